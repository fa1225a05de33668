# The Windows tests: GoogleTest built here from Debian's sources (package
# googletest), never downloaded; and, when cross-built, Wine running every
# test program, with a prefix of its own in the build folder.
include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestFromSource.cmake)

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

find_program(WINESERVER_PROGRAM wineserver REQUIRED)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_environment WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all)
# Test discovery at build time and ctest both start the test programs
# through this, so both find the prefix (gtest_discover_tests gives
# discovery no environment of its own).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${wine_environment} ${WINE_PROGRAM})

# Wine's first start makes the prefix and takes a while: done once, while
# the rest builds, and before any test program is linked and discovered.
set(wine_prefix_made ${WINE_PREFIX}/system.reg)
add_custom_command(OUTPUT ${wine_prefix_made}
  COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINE_PROGRAM} wineboot --init
  COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} ${WINESERVER_PROGRAM} --wait
  COMMENT "Making Wine's prefix in ${WINE_PREFIX}")
add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix_made})

# One Wine server for the whole test run.
add_test(NAME wine_server COMMAND ${CMAKE_COMMAND} -E env ${wine_environment}
  bash ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh ${WINE_PROGRAM} ${WINESERVER_PROGRAM})
set_tests_properties(wine_server PROPERTIES FIXTURES_SETUP wine_server)
# Now and then Wine's loader trips over an assertion of its own as the
# process exits, after the test has passed: what GoogleTest reports counts.
set(wine_test_passed "PASSED  ] 1 test")
set(system_discovery_options PROPERTIES FIXTURES_REQUIRED wine_server PASS_REGULAR_EXPRESSION ${wine_test_passed})
