#!/bin/bash
# Starts one Wine server for the whole test run, so that each test program
# starts at once; it ends by itself half a minute after the last program
# has ended. A server still running from test discovery is let go first,
# after the prefix is checked to be this Wine's.
# Usage: wine-server.sh WINE WINESERVER (with WINEPREFIX set)
set -euo pipefail
wine=$1 wineserver=$2

"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" "$wine"
"$wineserver" --wait
# The server, and Wine's own services that the first program starts, keep
# every descriptor they are started with, and ctest waits until the output
# of a test ends: they get none of ctest's. (Bash keeps its script on 255.)
for descriptor in /proc/$$/fd/*; do
  descriptor=${descriptor##*/}
  if [ "$descriptor" -gt 2 ] && [ "$descriptor" != 255 ]; then eval "exec $descriptor>&-"; fi
done
exec < /dev/null > /dev/null 2>&1
"$wineserver" --persistent=30
"$wine" cmd.exe /c exit
