# GoogleTest and GoogleMock built from Debian's sources (/usr/src/googletest)
# with this build's compiler, for a system that has no GoogleTest package of
# its own: the Windows cross build. Its targets are those find_package gives
# (GTest::gtest, GTest::gtest_main, GTest::gmock).
if(NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Windows threads: MinGW's POSIX threads are not GoogleTest's on Windows.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest brings its own warning flags; this project's are for its own code.
  foreach(target gtest gtest_main gmock gmock_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
  endforeach()
endif()
