# The Windows tests: GoogleTest built here from Debian's sources (package
# googletest), never downloaded; and, when cross-built, Wine running every
# test program, with a prefix of its own in the build folder.
include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestFromSource.cmake)

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# Wine runs 32-bit programs only where the machine runs 32-bit Linux
# programs (Wine's 32-bit half is one), by its kernel or by an emulator that
# binfmt_misc hands them to (scripts/install-deps.sh registers QEMU's where
# the kernel refuses them): where neither does, the test programs are built
# but not run, and one skipped test says why.
execute_process(COMMAND ${MORVEK_WINE} --version RESULT_VARIABLE wine_status OUTPUT_QUIET ERROR_QUIET)
if(wine_status EQUAL 0)
  set(MORVEK_WINE_RUNS ON CACHE INTERNAL "Wine runs this architecture's programs here")
else()
  set(MORVEK_WINE_RUNS OFF CACHE INTERNAL "Wine runs this architecture's programs here")
  # An i386 program of Debian's own, from libc6:i386, which wine32 brings.
  set(i386_program /lib/ld-linux.so.2)
  execute_process(COMMAND ${i386_program} --version RESULT_VARIABLE i386_status OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${i386_program})
    set(wine_cause "Wine's 32-bit half (wine32:i386) is not installed")
  elseif(i386_status EQUAL 0)
    set(wine_cause "32-bit programs run here, but not Wine's 32-bit half (an emulator older than QEMU 10 cannot run it)")
  else()
    set(wine_cause "the kernel refuses 32-bit programs (${i386_program} does not run) and no emulator is \
registered for them with binfmt_misc (scripts/install-deps.sh registers QEMU's)")
  endif()
  set(wine_missing "${MORVEK_WINE} cannot start on this machine (${wine_status}), so the ${CMAKE_SYSTEM_PROCESSOR} \
Windows tests are built but not run: ${wine_cause}")
  message(WARNING "${wine_missing}")
  add_test(NAME windows_tests_under_wine COMMAND bash -c "echo \"\$1\"; exit 77" skip "${wine_missing}")
  set_tests_properties(windows_tests_under_wine PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()

find_program(WINESERVER_PROGRAM wineserver REQUIRED)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_environment WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all)
# Test discovery at build time and ctest both start the test programs
# through this, so both find the prefix (gtest_discover_tests gives
# discovery no environment of its own).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${wine_environment} ${MORVEK_WINE})

# Wine's first start makes the prefix and takes a while: done once, while
# the rest builds, and before any test program is linked and discovered.
# Every build checks that the prefix was made by the Wine installed now, and
# makes it afresh when not; only then does the file below change.
set(wine_prefix_made ${WINE_PREFIX}/.made-by)
set(wine_prefix_checked ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix-checked)
set_source_files_properties(${wine_prefix_checked} PROPERTIES SYMBOLIC ON)
add_custom_command(OUTPUT ${wine_prefix_made} ${wine_prefix_checked}
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh ${WINE_PREFIX} ${MORVEK_WINE}
  COMMENT "Checking Wine's prefix in ${WINE_PREFIX}")
add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix_made} ${wine_prefix_checked})

# One Wine server for the whole test run.
add_test(NAME wine_server COMMAND ${CMAKE_COMMAND} -E env ${wine_environment}
  bash ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh ${MORVEK_WINE} ${WINESERVER_PROGRAM})
set_tests_properties(wine_server PROPERTIES FIXTURES_SETUP wine_server)
# Now and then Wine's loader trips over an assertion of its own as the
# process exits, after the test has passed: what GoogleTest reports counts.
set(wine_test_passed "PASSED  ] 1 test")
