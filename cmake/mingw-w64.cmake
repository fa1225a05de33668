# Cross-builds the Windows programs with Debian's MinGW-w64 (posix threads)
# for the processor MORVEK_WINDOWS_ARCH (i686 or x86_64), set by the
# toolchain description of each architecture, and runs their tests under
# Wine, which runs both 32-bit and 64-bit programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MORVEK_WINDOWS_ARCH})
set(mingw_triplet ${MORVEK_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the compiler's own run-time libraries linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine's loader for programs of this architecture. Debian keeps the 64-bit
# one out of the PATH; its `wine` starts the 32-bit loader when wine32 is
# installed.
if(MORVEK_WINDOWS_ARCH STREQUAL "x86_64")
  find_program(MORVEK_WINE NAMES wine64 PATHS /usr/lib/wine REQUIRED)
else()
  find_program(MORVEK_WINE NAMES wine REQUIRED)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVEK_WINE})
