#!/bin/bash
# Measures the console front end against the machine's own limits, in one
# run: encrypt against a durable write of as many bytes (dd with fsync) and
# against the same bytes written from memory with no coding at all, decrypt
# (on as many threads as it takes here, which is printed) against cat
# reading the coded file, the peak resident set of both, the
# dispatch of window events during a decrypt, and the in-memory kernels
# alone. Both commands force their output to the disk before they report
# success; the cost of that is dd with fsync against dd without. Every
# figure is the median of several alternating runs. Last, the file
# manager's program: how soon Cancel ends a long command, and what its
# progress window costs twenty small files.
#
#   bench/run.sh [--size MiB] [--runs N] [--dir DIR] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

size_mib=64
runs=5
scratch_parent=/var/tmp
build=build-bench
while (($#)); do
  case "$1" in
    --size) size_mib="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --dir) scratch_parent="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: $0 [--size MiB] [--runs N] [--dir DIR] [--build DIR]" >&2; exit 2 ;;
  esac
done

build_log=$(mktemp)
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" &&
       cmake --build "$build" --target morvekcodec-cli measure_run decode_threads dispatch_bench kernel_bench write_from_memory cancel_bench; } > "$build_log" 2>&1; then
  cat "$build_log" >&2
  exit 1
fi
rm -f "$build_log"
cli="$build/program/morvekcodec-cli"
measure="$build/bench/measure_run"

scratch=$(mktemp -d "$scratch_parent/morvek-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
source_file="$scratch/source"
coded="$source_file"_coded
decoded="$coded"_decoded
written="$scratch/written"
source_bytes=$((size_mib * 1048576))
coded_bytes=$((4 + 48 * source_bytes))

# The median of column $1 of the file $2, and the largest value of a column.
median() { awk -v c="$1" '{ print $c }' "$2" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { awk -v c="$1" '$c > m { m = $c } END { print m }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
# Runs a command under measure_run once the page cache has stored what came
# before, and appends its wall seconds, processor seconds and peak KiB to
# the file named first.
timed() {
  local results="$1"; shift
  sync
  "$measure" "$@" >> "$results"
}

echo "machine: $(nproc) cores of $(lscpu | sed -n 's/^Model name: *//p'), $(free -g | awk '/^Mem:/ { print $2 }') GiB," \
  "kernel $(uname -r), $(df -T "$scratch_parent" | awk 'NR == 2 { print $2 }') on $(df "$scratch_parent" | awk 'NR == 2 { print $1 }')"
head -c "$source_bytes" /dev/urandom > "$source_file"
echo "source: $size_mib MiB of random bytes; coded file: $coded_bytes bytes; $runs alternating runs each; in $scratch_parent"
decode_threads=$("$build/bench/decode_threads")
echo "the decrypt decodes on $decode_threads threads; load average before the runs: $(cut -d ' ' -f 1-3 /proc/loadavg)"

for ((run = 1; run <= runs; run++)); do
  rm -f "$written" "$coded"
  timed "$scratch/dd" dd if=/dev/zero of="$written" bs=1M count="$coded_bytes" iflag=count_bytes
  rm -f "$written"
  timed "$scratch/dd-fsync" dd if=/dev/zero of="$written" bs=1M count="$coded_bytes" iflag=count_bytes conv=fsync
  rm -f "$written"
  timed "$scratch/memory" "$build/bench/write_from_memory" "$written" "$coded_bytes"
  rm -f "$written"
  timed "$scratch/encrypt" "$cli" encrypt "$source_file"
done
[[ $(stat -c %s "$coded") == "$coded_bytes" ]] || { echo "coded file has the wrong length" >&2; exit 1; }

for ((run = 1; run <= runs; run++)); do
  rm -f "$decoded"
  timed "$scratch/cat" cat "$coded"
  timed "$scratch/decrypt" "$cli" decrypt "$coded"
done
cmp -s "$source_file" "$decoded" || { echo "the decoded file differs from the source" >&2; exit 1; }
rm -f "$decoded"

line() {  # name
  printf '  %-9s %7.3f s wall %7.3f s processor\n' "$1" "$(median 1 "$scratch/$1")" "$(median 2 "$scratch/$1")"
}
against() {  # name, baseline name, target or nothing
  local target=${3:+target <= $3}
  printf '  %-22s %6s wall %6s processor   %s\n' "$1 / $2" \
    "$(ratio "$(median 1 "$scratch/$1")" "$(median 1 "$scratch/$2")")" \
    "$(ratio "$(median 2 "$scratch/$1")" "$(median 2 "$scratch/$2")")" "$target"
}

echo
echo "whole runs, medians (the round trip is byte-equal)"
for name in dd dd-fsync memory encrypt cat decrypt; do line "$name"; done
echo
against encrypt dd-fsync 1.05
against encrypt memory
against decrypt cat 1.00
printf '  (the decrypt on %s threads, cat on one)\n' "$decode_threads"
against dd-fsync dd
printf '  peak resident set: encrypt %s, decrypt %s   target <= 16 MiB\n' \
  "$(mib "$(largest 3 "$scratch/encrypt")")" "$(mib "$(largest 3 "$scratch/decrypt")")"
# The in-memory write's bytes per second of processor time, as the kernel's rate is counted.
write_rate=$(awk -v b="$coded_bytes" -v s="$(median 2 "$scratch/memory")" 'BEGIN { printf "%.0f", b / s }')
echo
echo "window events during a decrypt"
"$build/bench/dispatch_bench" "$coded" "$runs"

echo
echo "in-memory kernels"
"$build/bench/kernel_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_out="$scratch/kernels.csv" --benchmark_out_format=csv 2> /dev/null | grep -E '^(Encode|Decode).*_median'
# The encode kernel's coded bytes per second, from the column of that name.
encode_rate=$(awk -F, '$1 == "name" { for (i = 1; i <= NF; i++) if ($i == "\"coded_bytes/s\"") column = i }
  $1 == "\"EncodeBytes_median\"" { print $column }' "$scratch/kernels.csv")
echo "  cells made by the encode kernel / bytes written from memory: $(ratio "$encode_rate" "$write_rate")   target >= 5"

echo
echo "the file manager's program"
QT_QPA_PLATFORM=offscreen "$build/bench/cancel_bench" "$scratch"
