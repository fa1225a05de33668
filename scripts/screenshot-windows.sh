#!/bin/bash
# Photographs the main window and the file manager program's progress
# window under Wine on a virtual screen, for the README:
# docs/main-window-windows.png and docs/progress-window-windows.png. Needs
# a Windows build in ${BUILD:-build-windows} (see scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build-windows}"
session=tests/window/win32/wine-session.sh
state="$PWD/$build/screenshot"
# Wine's loader for the build's architecture, as its tests use it.
WINE=$(sed -n 's/^MORVEK_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
export WINE
"$session" start "$state"
trap '"$session" stop "$state"; rm -f "$state/holiday.jpg"*' EXIT
# A source large enough that its encrypt is still at work when photographed.
head -c 40000000 /dev/urandom > "$state/holiday.jpg"
photograph() {
  local name=$1
  shift
  "$session" run "$state" "$@" & program=$!
  # Wine takes its time to start on a busy machine: the window is waited
  # for (a minute at most), then given a second to be painted.
  local display=":$(cat "$state/display")"
  for ((tries = 0; tries < 600; tries++)); do
    DISPLAY=$display xdotool search --onlyvisible --name '^MorvekCoDec$' > /dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  DISPLAY=$display import -window root "$state/$name.png"
  kill $program
}
photograph main-window "$build/bin/morvekcodec.exe"
convert "$state/main-window.png" -crop 260x320+310+215 +repage -bordercolor '#3c3c3c' -border 8 docs/main-window-windows.png
source="Z:$state/holiday.jpg"
photograph progress-window "$build/bin/morvekcodec-filemanager.exe" encrypt "${source//\//\\}"
convert "$state/progress-window.png" -trim +repage -bordercolor '#3c3c3c' -border 8 docs/progress-window-windows.png
