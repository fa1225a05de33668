#!/bin/bash
# Runs the Windows tests chosen by a GoogleTest filter as the unprivileged
# user nobody, under a Wine prefix of that user's own in HOME, with a source
# in a folder that nobody may write to. Exits 77 (skipped) unless root.
# Usage: run-unprivileged.sh HOME UNIT_TESTS WINE FILTER
set -euo pipefail
home=$1 tests=$2 wine=$3 filter=$4
user=nobody group=nogroup

if [ "$(id -u)" != 0 ]; then
  echo "needs root to run the tests as $user"
  exit 77
fi
mkdir -p "$home"
chown "$user:$group" "$home"
# Root's folder inside the user's own: the user may read it, not write to it.
locked="$home/locked"
mkdir -p "$locked"
chown root:root "$locked"
chmod 0755 "$locked"
printf 'Morvek' > "$locked/source"
chmod 0644 "$locked/source"

cd "$home"
as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups \
    env HOME="$home" WINEPREFIX="$home/wine-prefix" WINEDEBUG=-all "$@"
}
as_user bash "$(dirname "$0")/wine-prefix.sh" "$home/wine-prefix" "$wine"
# Wine sees the root of the file system as drive Z:.
as_user MORVEK_UNWRITABLE_SOURCE="Z:${locked//\//\\}\\source" "$wine" "$tests" --gtest_filter="$filter"
