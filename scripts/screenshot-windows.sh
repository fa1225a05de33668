#!/bin/bash
# Photographs the main window under Wine on a virtual screen, for the
# README: docs/main-window-windows.png. Needs a Windows build in
# ${BUILD:-build-windows} (see scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build-windows}"
session=tests/window/win32/wine-session.sh
state="$PWD/$build/screenshot"
# Wine's loader for the build's architecture, as its tests use it.
WINE=$(sed -n 's/^MORVEK_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
export WINE
"$session" start "$state"
trap '"$session" stop "$state"' EXIT
"$session" run "$state" "$build/bin/morvekcodec.exe" & program=$!
sleep 3
DISPLAY=":$(cat "$state/display")" import -window root "$state/screen.png"
kill $program
convert "$state/screen.png" -crop 260x320+310+215 +repage -bordercolor '#3c3c3c' -border 8 docs/main-window-windows.png
