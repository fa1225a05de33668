#!/bin/bash
# The Windows console program's peak resident set under Wine, for a small
# and a large source, encrypt and decrypt: flat memory gives ratios near 1.
# Both round trips are checked byte for byte. Needs the Windows build (with
# its Wine prefix) and measure_run of the Linux benchmarks.
#
#   bench/windows-memory.sh [--small MiB] [--large MiB] [--windows DIR] [--build DIR] [--dir DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

small_mib=1
large_mib=16
windows=build-windows
build=build-bench
scratch_parent=/var/tmp
while (($#)); do
  case "$1" in
    --small) small_mib="$2"; shift 2 ;;
    --large) large_mib="$2"; shift 2 ;;
    --windows) windows="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --dir) scratch_parent="$2"; shift 2 ;;
    *) echo "usage: $0 [--small MiB] [--large MiB] [--windows DIR] [--build DIR] [--dir DIR]" >&2; exit 2 ;;
  esac
done

cli="$PWD/$windows/bin/morvekcodec-cli.exe"
[[ -f $cli ]] || { echo "no $cli: build the Windows programs first" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target measure_run > /dev/null
export WINEPREFIX="$PWD/$windows/wine-prefix" WINEDEBUG=-all
# Wine's loader for the build's architecture, as its tests use it.
wine=$(sed -n 's/^MORVEK_WINE:FILEPATH=//p' "$windows/CMakeCache.txt")

scratch=$(mktemp -d "$scratch_parent/morvek-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$wine" cmd.exe /c exit  # Wine's server and services, started before anything is measured

peak() {  # command name, source file: the peak KiB of that run
  "$build/bench/measure_run" "$wine" "$cli" "$1" "$2" | awk '{ print $3 }'
}
declare -A kib
for size in "$small_mib" "$large_mib"; do
  source_file="$scratch/source-$size"
  head -c $((size * 1048576)) /dev/urandom > "$source_file"
  kib[encrypt-$size]=$(peak encrypt "$source_file")
  kib[decrypt-$size]=$(peak decrypt "$source_file"_coded)
  cmp -s "$source_file" "$source_file"_coded_decoded || { echo "the $size MiB round trip differs" >&2; exit 1; }
  rm -f "$source_file"*
done

echo "morvekcodec-cli.exe under $("$wine" --version), peak resident set (Wine's own libraries included)"
for command in encrypt decrypt; do
  small=${kib[$command-$small_mib]} large=${kib[$command-$large_mib]}
  awk -v c="$command" -v s="$small" -v l="$large" -v sm="$small_mib" -v lm="$large_mib" \
    'BEGIN { printf "  %s: %.1f MiB at %d MiB, %.1f MiB at %d MiB: %.3f   target <= 1.05\n", c, s / 1024, sm, l / 1024, lm, l / s }'
done
