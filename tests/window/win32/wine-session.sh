#!/bin/bash
# A virtual X display and a Wine folder for the Windows window tests.
#   wine-session.sh start DIR      starts Xvfb and prepares the Wine folder DIR/prefix
#   wine-session.sh run DIR PROGRAM [ARGUMENT...]   runs a Windows program there
#   wine-session.sh stop DIR       stops Wine and the display
# WINE names Wine's loader for the programs' architecture (default: wine).
set -euo pipefail
command="$1" state="$2"
shift 2
wine=${WINE:-wine}
# No .NET or HTML engine to install, and no debugger: a program that crashes
# ends instead of waiting for one.
export WINEPREFIX="$state/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
case "$command" in
start)
  # A session left behind by an interrupted run goes first.
  [[ -f "$state/xvfb.pid" ]] && "$0" stop "$state"
  mkdir -p "$state"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do [[ -s "$state/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$state/display")"
  "$(dirname "$0")/../../win32/wine-prefix.sh" "$WINEPREFIX" "$wine"
  # No window manager on the display: Wine places and frames its windows
  # itself, and does not wait for a manager when a window goes.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  ;;
run)
  DISPLAY=":$(cat "$state/display")" exec "$wine" "$@"
  ;;
stop)
  wineserver -k 2>/dev/null || true
  [[ -f "$state/xvfb.pid" ]] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
  rm -f "$state/xvfb.pid" "$state/display"
  ;;
esac
