#!/bin/bash
# Installs what building and starting the program needs, when missing,
# builds the program, and starts it. A build folder made here gets the
# programs alone; one that the test command made keeps its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh program
programs_alone=()
[[ -f build/CMakeCache.txt ]] || programs_alone=(-DBUILD_TESTING=OFF)
scripts/build.sh build "${programs_alone[@]}"
# Without a display the window opens on a virtual one.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a build/program/morvekcodec
fi
exec build/program/morvekcodec
