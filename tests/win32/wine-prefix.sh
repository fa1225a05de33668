#!/bin/bash
# Makes the Wine prefix PREFIX with the Wine loader WINE, unless it is there
# and was made by this same Wine. A prefix made by another Wine, or by this
# one before its 32-bit half (wine32) was installed or removed or could
# start (on a kernel that refuses 32-bit programs, before an emulator ran
# them), is made afresh: the 32-bit half of the system inside the prefix is
# made only when the prefix is, and without it every 32-bit program fails
# with "could not load kernel32.dll".
# Usage: wine-prefix.sh PREFIX [WINE]
set -euo pipefail
prefix=$1 wine=${2:-${WINE:-wine}}
made_by="$prefix/.made-by"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The Wine that makes a prefix: its version, Debian's packages of both
# halves, with their versions, and whether the 32-bit half starts.
wine32_loader=/usr/lib/wine/wine
this_wine=$(
  "$wine" --version
  dpkg-query -W -f '${Package}:${Architecture} ${Version} ${db:Status-Status}\n' \
    libwine:amd64 libwine:i386 wine64 wine32:i386 2>/dev/null || true
  if "$wine32_loader" --version > /dev/null 2>&1; then echo "32-bit half starts"; else echo "32-bit half does not start"; fi
)
if [[ -f $made_by && $(cat "$made_by") == "$this_wine" ]]; then
  exit 0
fi
if [[ -e $prefix ]]; then
  echo "wine-prefix: $prefix was made by another Wine, or before its 32-bit half started; making it afresh"
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
"$wine" wineboot --init >/dev/null 2>&1
wineserver --wait
printf '%s\n' "$this_wine" > "$made_by"
