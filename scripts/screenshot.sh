#!/bin/bash
# Photographs the main window and the file manager program's progress
# window on a virtual screen with a plain window manager, for the README:
# docs/main-window.png and docs/progress-window.png. Needs a build in
# ${BUILD:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A source large enough that its encrypt is still at work when photographed.
head -c 40000000 /dev/urandom > "$work/holiday.jpg"
BUILD="${BUILD:-build}" WORK="$work" xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash -c '
  twm -f /dev/null >/dev/null 2>&1 & sleep 1
  photograph() {
    "$@" & program=$!
    sleep 2
    import -window root "$WORK/$name.png"
    kill $program
  }
  name=main-window photograph "$BUILD/program/morvekcodec"
  name=progress-window photograph "$BUILD/program/morvekcodec-filemanager" encrypt "$WORK/holiday.jpg"
'
for name in main-window progress-window; do
  convert "$work/$name.png" -trim +repage -bordercolor '#3c3c3c' -border 8 "docs/$name.png"
done
