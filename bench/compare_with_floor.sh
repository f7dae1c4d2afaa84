#!/usr/bin/env bash
# Compares a whole run of d88cut on the sample with the yardstick FLOOR, a
# program built apart from this project that copies the same sectors from
# memory: system calls by kind (strace -c -f) and the median wall time over
# paired runs.
#
#   bench/compare_with_floor.sh BUILD_DIR FLOOR [PAIRS]
#
# BUILD_DIR is a build with -DD88CUT_BENCH=ON.
set -euo pipefail
build=$(realpath "$1")
floor=$(realpath "$2")
pairs=${3:-500}
tool="$build/d88cut/d88cut"
sample="$build/sample.d88"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$tool" "$floor"; do
  echo "== system calls of $(basename "$program")"
  (cd "$work" && strace -c -f -o "$work/strace.txt" "$program" "$sample" > /dev/null)
  cat "$work/strace.txt"
done
echo "== wall time, A = d88cut, B = yardstick"
(cd "$work" && "$build/bench/paired_runs" "$pairs" "$tool" "$sample" -- "$floor" "$sample")
