#!/bin/bash
# Installs the Debian package made in ${1:-build} into this system and tries
# its entries in Nemo, Caja, Thunar, PCManFM, PCManFM-Qt, Dolphin and GNOME
# Files on a virtual display (scripts/check-file-managers.py, which the
# further arguments reach), as a user of its own that it creates, since
# some file managers refuse root. Removes the package and the user again at the end; leaves
# the output of the session and the file managers in BUILD/file-manager-logs.
# Run as root; it needs no display.
# Usage: check-file-managers.sh [BUILD] [--screenshot FILE] [FILE MANAGER...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

fail() {
  echo "check-file-managers: $*" >&2
  exit 1
}

[[ $EUID == 0 ]] || fail "run this as root: it installs the package"
version=$(dpkg-parsechangelog -l packaging/linux/changelog -S Version)
deb="$build/morvekcodec_${version}_$(dpkg --print-architecture).deb"
[[ -f $deb ]] || fail "$deb not made: run scripts/check-package.sh $build first"
dpkg-query -W -f='${Status}' morvekcodec 2>/dev/null | grep -q "install ok installed" &&
  fail "morvekcodec is installed already; this check installs and removes its own"

user=morvek-file-managers
home=$(mktemp -d)
cleanup() {
  # Whatever the session left running (the user's processes are all this
  # script's).
  local pids
  pids=$(ps -u "$user" -o pid= 2>/dev/null || true)
  [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  for _ in {1..50}; do
    ps -u "$user" >/dev/null 2>&1 || break
    sleep 0.1
  done
  userdel "$user" 2>/dev/null || true
  rm -rf "$home"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq morvekcodec >>"$logs/apt.log" 2>&1 || true
}
# What apt, the session and the file managers print, kept for a look
# after a failure.
logs=$(realpath "$build")/file-manager-logs
rm -rf "$logs"
mkdir "$logs"
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >"$logs/apt.log" 2>&1 ||
  fail "installing $deb failed: see $logs/apt.log"
# A user left by a run that was killed goes first.
! id "$user" >/dev/null 2>&1 || userdel "$user"
useradd --home-dir "$home" --no-create-home --shell /bin/bash "$user"
chown "$user:" "$home" "$logs"
arguments=(--logs "$logs")
screenshot=""
while (($#)); do
  if [[ $1 == --screenshot && $# -gt 1 ]]; then
    screenshot=$2
    arguments+=(--screenshot "$logs/menu.png")
    shift 2
  else
    arguments+=("$1")
    shift
  fi
done

# A session as a desktop would start it, with accessibility on for GTK and
# Qt, so that the menus and boxes can be read.
runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$home/runtime" XDG_CURRENT_DESKTOP=X-Generic \
  QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 GTK_A11Y=atspi \
  bash -c 'mkdir -m 700 "$XDG_RUNTIME_DIR" && exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    dbus-run-session -- /usr/bin/python3 scripts/check-file-managers.py "$@"' bash "${arguments[@]}" 2>"$logs/session.log"
[[ -z $screenshot ]] || cp "$logs/menu.png" "$screenshot"
