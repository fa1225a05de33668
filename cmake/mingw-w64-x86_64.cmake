# The Windows programs for 64-bit Windows (x86_64).
set(MORVEK_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
