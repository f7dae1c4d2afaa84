#!/usr/bin/env bash
# Compares whole runs of d88cut on the sample with bench/floor, the least a
# program can do to cut the same files (it maps the container and writes each
# file in one call): system calls by kind (strace -c -f), in a fresh folder and
# over files that exist already, and the median of the per-pair wall-time
# ratios over runs taken in alternation.
#
#   bench/compare_with_floor.sh BUILD_DIR [PAIRS]
#
# BUILD_DIR is a build of the bench preset (it has bench/floor and bench/paired_runs).
set -euo pipefail
build=$(realpath "$1")
pairs=${2:-500}
tool="$build/d88cut/d88cut"
floor="$build/bench/floor"
sample="$build/sample.d88"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for program in "$tool" "$floor"; do
  for where in "a fresh folder" "over the files of a run before"; do
    [ "$where" = "a fresh folder" ] && rm -rf "$work/cut" && mkdir "$work/cut"
    echo "== system calls of $(basename "$program"), in $where"
    (cd "$work/cut" && strace -c -f -o "$work/strace.txt" "$program" "$sample" > /dev/null 2>&1)
    cat "$work/strace.txt"
  done
done
echo "== wall time, A = d88cut, B = floor"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$tool" "$sample" -- "$floor" "$sample")
