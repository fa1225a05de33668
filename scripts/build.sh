#!/bin/bash
# Configures and builds into the folder $1 with the CMake options that follow.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# As many jobs as the machine has cores.
cmake --build "$dir" -j "$(nproc)"
