#!/bin/bash
# Makes the Windows installer OUTPUT (.msi) with wixl from morvekcodec.wxs
# beside this script, out of TREE, the installed tree of one build (bin/
# with both programs, LICENSE, README.txt), with the program's icon ICON.
# Usage: make-installer.sh x86|x64 VERSION TREE ICON OUTPUT
set -euo pipefail
arch=$1 version=$2 tree=$3 icon=$4 output=$5
description=$(realpath "$(dirname "$0")/morvekcodec.wxs")
icon=$(realpath --relative-to="$tree" "$icon")
output=$(realpath "$output")
# wixl takes only paths relative to the folder it runs in.
cd "$tree"
wixl --arch "$arch" -D Arch="$arch" -D Version="$version" -D SourceDir=. -D Icon="$icon" \
  -o "$output" "$description"
