#!/bin/bash
# Installs what is missing, then builds and runs every test, plainly and
# under AddressSanitizer and UndefinedBehaviorSanitizer; makes and checks
# the Debian package, and its entries in real file managers; cross-builds
# the Windows programs for 64-bit and 32-bit Windows, runs their tests
# under Wine and makes their downloads.
# Warnings are errors here. Each stage's time is shown.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== stage '$name' took $((SECONDS - start)) s"
}

stage install-deps scripts/install-deps.sh

# With the tests, also in a folder that scripts/start.sh made for the programs alone.
stage build scripts/build.sh build -DMORVEK_WERROR=ON -DBUILD_TESTING=ON
stage test ctest --test-dir build --output-on-failure -j 2
stage package scripts/check-package.sh build
stage file-managers scripts/check-file-managers.sh build

stage build-sanitize scripts/build.sh build-sanitize -DMORVEK_WERROR=ON -DMORVEK_SANITIZE=ON
stage test-sanitize env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j 2

# Everything again with clang, and the decoder's fuzz target on its seed corpus.
stage build-fuzz env CXX=clang++ scripts/build.sh build-fuzz -DMORVEK_WERROR=ON -DMORVEK_FUZZ=ON
stage fuzz ctest --test-dir build-fuzz -L fuzz --output-on-failure

# The Windows programs, cross-built with MinGW-w64 for 64-bit and for
# 32-bit Windows; their tests run under Wine, the window's on a virtual
# display of their own; and their downloads, a zip and an installer for
# each: MorvekCoDec-<version>-win64.zip and -x64.msi, -win32.zip and -x86.msi.
stage build-windows scripts/build.sh build-windows -DMORVEK_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Now and then Wine fails to start a test program at all (no output, in well
# under a second): a test that fails under Wine is run once more.
wine_retry=(--repeat until-pass:2)
stage test-windows ctest --test-dir build-windows --output-on-failure -j 2 "${wine_retry[@]}"
stage build-windows-i686 scripts/build.sh build-windows-i686 -DMORVEK_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
stage test-windows-i686 ctest --test-dir build-windows-i686 --output-on-failure -j 2 "${wine_retry[@]}"
stage package-windows scripts/check-windows-download.sh build-windows build-windows-i686
