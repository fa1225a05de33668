#!/bin/bash
# Photographs the main window on a virtual screen with a plain window
# manager, for the README: docs/main-window.png. Needs a build in
# ${BUILD:-build}.
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash -c '
  twm -f /dev/null >/dev/null 2>&1 & sleep 1
  "${BUILD:-build}/program/morvekcodec" & program=$!
  sleep 2
  import -window root /tmp/morvek-screen.png
  kill $program
'
convert /tmp/morvek-screen.png -trim +repage -bordercolor '#3c3c3c' -border 8 docs/main-window.png
rm -f /tmp/morvek-screen.png
