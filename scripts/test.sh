#!/bin/bash
# Installs what is missing, then builds and runs every test, plainly and
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows
# programs' tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j 2

scripts/build.sh build-sanitize -DMORVEK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j 2

# Everything again with clang, and the decoder's fuzz target on its seed corpus.
CXX=clang++ scripts/build.sh build-fuzz -DMORVEK_FUZZ=ON
ctest --test-dir build-fuzz -L fuzz --output-on-failure

# The Windows programs, cross-built with MinGW-w64 and tested under Wine,
# and their download, MorvekCoDec-<version>-win64.zip.
CMAKE_BUILD_PARALLEL_LEVEL=2 scripts/build.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
ctest --test-dir build-windows --output-on-failure -j 2
(cd build-windows && cpack)
