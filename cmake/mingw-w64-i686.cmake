# The Windows programs for 32-bit Windows (i686), which 64-bit Windows runs too.
set(MORVEK_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
