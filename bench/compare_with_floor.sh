#!/usr/bin/env bash
# Compares whole runs of d88cut on the sample with bench/floor, the least a
# program can do to cut the same files (it maps the container and writes each
# file in one call), and with its safe form (`floor safe`: each file written
# to a new temporary, created exclusively, and renamed over its name): system
# calls by kind (strace -c -f), in a fresh folder and over files that exist
# already, and the median of the per-pair wall-time ratios over runs taken in
# alternation.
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

for program in "$tool" "$floor" "$floor safe"; do
  for where in "a fresh folder" "over the files of a run before"; do
    [ "$where" = "a fresh folder" ] && rm -rf "$work/cut" && mkdir "$work/cut"
    echo "== system calls of $(basename "$program"), in $where"
    # shellcheck disable=SC2086  # "floor safe" is the program and its mode
    (cd "$work/cut" && strace -c -f -o "$work/strace.txt" $program "$sample" > /dev/null 2>&1)
    tail -1 "$work/strace.txt"
  done
done
echo "== wall time, A = d88cut, B = floor"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$tool" "$sample" -- "$floor" "$sample")
echo "== wall time, A = d88cut, B = floor safe"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$tool" "$sample" -- "$floor" safe "$sample")

# d88info against d88cut on the same container: it reads what the cut
# reads and every track's records, and writes no file.
echo "== wall time, A = d88info, B = d88cut, the sample"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$build/d88info/d88info" "$sample" -- \
  "$tool" "$sample")

# d88put against the floor's put: the 26 files that the cut above left, put
# back into the sample, and into two images of a container of 64.
put="$build/d88put/d88put"
# An edit, so that each put writes a container other than the sample.
printf 'X' | dd of="$work/cut/PROG" bs=1 count=1 conv=notrunc 2> /dev/null
echo "== system calls of d88put, the sample"
(cd "$work/cut" && strace -c -f -o "$work/strace.txt" "$put" "$sample" "$work/new.d88" > /dev/null 2>&1)
cat "$work/strace.txt"
echo "== wall time, A = d88put, B = floor put, the sample"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$put" "$sample" "$work/new.d88" -- \
  "$floor" put "$sample" "$work/new.d88")
for _ in $(seq 32); do cat "$sample"; done > "$work/64.d88"
echo "== wall time, A = d88put --image 62 --image 63, B = floor put, 64 images"
(cd "$work/cut" && "$build/bench/paired_runs" "$pairs" "$put" --image 62 --image 63 "$work/64.d88" \
  "$work/new.d88" -- "$floor" put "$work/64.d88" "$work/new.d88" 62 63)

# d88fs get of every file of a full 2HD disk BASIC disk against `floor fat8`,
# which writes each file as `floor safe` does.
fs="$build/d88fs/d88fs"
"$build/bench/make_full_fat8" "$work/full.d88"
rm -rf "$work/fs" && mkdir "$work/fs"
echo "== system calls of d88fs get, a full 2HD disk"
(cd "$work/fs" && strace -c -f -o "$work/strace.txt" "$fs" get "$work/full.d88" > /dev/null 2>&1)
tail -1 "$work/strace.txt"
echo "== system calls of floor fat8"
(cd "$work/fs" && strace -c -f -o "$work/strace.txt" "$floor" fat8 "$work/full.d88" > /dev/null 2>&1)
tail -1 "$work/strace.txt"
echo "== wall time, A = d88fs get, B = floor fat8, a full 2HD disk"
(cd "$work/fs" && "$build/bench/paired_runs" "$pairs" "$fs" get "$work/full.d88" -- \
  "$floor" fat8 "$work/full.d88")

# d88put on a sparse container of 2^31 - 1 bytes (the sample, then a hole to
# the largest size d88put takes): its wall time, its peak memory and the
# blocks the new file takes, and the same of a dry run.
cp "$sample" "$work/sparse.d88"
truncate -s 2147483647 "$work/sparse.d88"
# The same of d88fs put, on the FAT8 sample followed by a hole as large.
cp "$build/fat8.d88" "$work/sparse-fat8.d88"
truncate -s 2147483647 "$work/sparse-fat8.d88"
"$fs" get -C "$work/fs" "$work/sparse-fat8.d88" HELLO.BAS > /dev/null
printf 'X' | dd of="$work/fs/HELLO.BAS" bs=1 count=1 conv=notrunc 2> /dev/null
# Runs the command after NEW, then says its wall time, its peak memory (GNU
# time's, from the rusage of a child that it forked: a forking interpreter's
# own pages would count as the child's) and the blocks that NEW takes.
measured() {
  local made=$1
  shift
  /usr/bin/time -f 'wall %e s, peak memory %M KB' "$@" > /dev/null
  if [ -e "$made" ]; then
    du -h "$made"
    rm "$made"
  fi
}
new="$work/sparse-new.d88"
for dry in "" --dry-run; do
  echo "== d88put ${dry:-(a put)} on a sparse container of 2 GiB"
  # shellcheck disable=SC2086  # an empty $dry is no argument
  (cd "$work/cut" && measured "$new" "$put" $dry "$work/sparse.d88" "$new")
done
echo "== d88fs put on the FAT8 sample followed by a hole to 2 GiB"
(cd "$work/fs" && measured "$new" "$fs" put "$work/sparse-fat8.d88" "$new" HELLO.BAS)
