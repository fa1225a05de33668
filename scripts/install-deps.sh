#!/bin/bash
# Installs the Debian packages that are missing: with "program", only what
# building and starting the program needs (scripts/start.sh); without, also
# everything the tests, the packages and the Windows programs need
# (scripts/test.sh), and an emulator for 32-bit programs where the kernel
# refuses them.
# Usage: install-deps.sh [program]
set -euo pipefail

# The programs, built, and the window on a virtual display where there is no
# display.
program=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core xvfb xauth)
# The tests, the benchmarks and the fuzz target, plainly and with the sanitizers.
tests=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev util-linux)
# The Debian package, made and checked.
debian_package=(help2man dpkg-dev lintian appstream man-db bsdextrautils desktop-file-utils libxml2-utils libglib2.0-bin shared-mime-info imagemagick)
# The file managers whose menus scripts/check-file-managers.sh tries, with
# what the package recommends for them, the session and accessibility buses
# it reads them through (GTK 2's modules for that bus among them), and the
# clicks.
file_managers=(nemo nemo-python caja python3-caja thunar pcmanfm libfm-modules pcmanfm-qt dolphin nautilus python3-nautilus
  dbus-x11 at-spi2-core libatk-adaptor libgail-common python3-pyatspi xdotool)
# The Windows programs, cross-built, run under Wine in both architectures
# (wine32:i386 is the 32-bit half), and their zips and installers.
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 googletest unzip wixl)
# The pictures of the docs: the screenshots and the icon (with ImageMagick, above).
pictures=(twm)

case "${1:-}" in
program)
  packages=("${program[@]}") for_windows=false
  ;;
"")
  packages=("${program[@]}" "${tests[@]}" "${debian_package[@]}" "${windows[@]}" "${pictures[@]}") for_windows=true
  ;;
*)
  echo "usage: install-deps.sh [program]" >&2
  exit 2
  ;;
esac

# wine32:i386 is a package of Debian's i386 architecture, which apt knows of
# only once it is added and the lists are updated.
update=false
if $for_windows && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  update=true
fi

# Those of the packages named that are not installed yet.
missing() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
  done
}
mapfile -t missing < <(missing "${packages[@]}")
# The file managers without what they recommend, as the check tries them:
# a desktop's worth of programs that nothing here uses.
mapfile -t missing_file_managers < <($for_windows && missing "${file_managers[@]}")
if ((${#missing[@]} + ${#missing_file_managers[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  ((${#missing[@]} == 0)) || apt-get install -y "${missing[@]}"
  ((${#missing_file_managers[@]} == 0)) || apt-get install -y --no-install-recommends "${missing_file_managers[@]}"
elif $update; then
  apt-get update
fi

# Wine's 32-bit half is a 32-bit Linux program. Where none can run (the
# kernel refuses them and the emulator cannot be had or registered), the
# 32-bit Windows tests are skipped, saying so, and everything else runs.
if $for_windows && ! "$(dirname "$0")/install-i386-emulator.sh"; then
  echo "install-deps: this machine runs no 32-bit programs, so the 32-bit Windows tests will be skipped" >&2
fi
