#!/usr/bin/env bash
# Holds d88fs get, d88conv and the JSON of d88info and d88fs ls against the
# least that a program can do for the same result, in paired runs taken in
# alternation (bench/paired_runs: the median of the per-pair wall-time
# ratios, so that a shared machine's noise falls on both):
#
#   - d88fs get of every file of a full PC-9801 2HD MS-DOS (FAT12) disk and of
#     a full Sharp X1 2HD Hu-BASIC disk (bench/make_full_disks) against
#     `floor fat12` and `floor hu` (each file written as `floor safe` writes
#     it: a new temporary, created exclusively, renamed over its name), over
#     the files of a run before, with the system calls of each; and against
#     mtools' mcopy taking every file of the same FAT12 disk out of its raw
#     image (mtools writes into the file of the name, no temporary);
#   - d88conv of that disk from D88 to HDM and of the HDM back to D88
#     against `floor copy` of a file of the size written (read, a new
#     temporary written, flushed, closed, renamed, its folder flushed);
#     and d88conv's peak memory (GNU time's %M) converting one disk of 64
#     to HDM, beside that of converting the disk alone;
#   - d88info --json on a container of 64 disks (32 copies of the sample)
#     and d88fs ls --json of each full disk against sha1sum over the same
#     bytes: each gives the SHA-1 of every image (d88info two more of each,
#     of its content and of its raw dump; d88fs one of every file).
#
#   bench/compare_get_conv_json.sh BUILD_DIR [PAIRS]
#
# BUILD_DIR is a build of the bench preset. PAIRS (100 unless given) is
# the pairs of each comparison; d88info's, of half a second a pair, take a
# fifth of them (at least 3).
set -euo pipefail
build=$(realpath "$1")
pairs=${2:-100}
json_pairs=$((pairs / 5 > 3 ? pairs / 5 : 3))
fs="$build/d88fs/d88fs"
conv="$build/d88conv/d88conv"
floor="$build/bench/floor"
paired="$build/bench/paired_runs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_full_disks" "$work/fat12.d88" "$work/hu.d88"
# The raw image of the FAT12 disk, for mtools and for d88conv's way back.
"$conv" "$work/fat12.d88" "$work/fat12.hdm" 2> /dev/null
# A D88 of the size that d88conv makes of the HDM, for the floor to copy.
"$conv" "$work/fat12.hdm" "$work/back.d88" 2> /dev/null

for system in fat12 hu; do
  mkdir "$work/get-$system"
  # A run before, so that every run replaces files, as the pairs do.
  (cd "$work/get-$system" && "$fs" get "$work/$system.d88" > /dev/null)
  for program in "$fs get" "$floor $system"; do
    echo "== system calls of $(basename "${program% *}") ${program##* }, a full $system disk, over the files of a run before"
    # shellcheck disable=SC2086  # the program and its verb or mode
    (cd "$work/get-$system" && strace -c -f -o "$work/strace.txt" $program "$work/$system.d88" > /dev/null 2>&1)
    tail -1 "$work/strace.txt"
  done
  echo "== wall time, A = d88fs get, B = floor $system, a full $system disk"
  (cd "$work/get-$system" && "$paired" "$pairs" "$fs" get "$work/$system.d88" -- \
    "$floor" "$system" "$work/$system.d88")
done

# mcopy -o replaces without asking, -m keeps each file's time from the disk,
# as d88fs get sets it; -s would take folders too (the disk has none).
mcopy=$(command -v mcopy)
mkdir "$work/mtools"
"$mcopy" -i "$work/fat12.hdm" -o -m -s '::*' "$work/mtools/"
echo "== wall time, A = d88fs get (the D88), B = mcopy -i (the raw image), a full FAT12 disk"
"$paired" "$pairs" "$fs" get -C "$work/get-fat12" "$work/fat12.d88" -- \
  "$mcopy" -i "$work/fat12.hdm" -o -m -s '::*' "$work/mtools/"

mkdir "$work/conv"
echo "== wall time, A = d88conv D88 to HDM, B = floor copy of the HDM, a 2HD disk"
(cd "$work/conv" && "$paired" "$pairs" "$conv" "$work/fat12.d88" out.hdm -- \
  "$floor" copy "$work/fat12.hdm" floor.hdm)
echo "== wall time, A = d88conv HDM to D88, B = floor copy of the D88, a 2HD disk"
(cd "$work/conv" && "$paired" "$pairs" "$conv" "$work/fat12.hdm" out.d88 -- \
  "$floor" copy "$work/back.d88" floor.d88)
for _ in $(seq 64); do cat "$work/fat12.d88"; done > "$work/64-fat12.d88"
echo "== peak memory of d88conv --image 63 of 64 disks ($(du -h --apparent-size "$work/64-fat12.d88" | cut -f1)) to HDM, then of the disk alone"
(cd "$work/conv" && /usr/bin/time -f '%M KB' "$conv" --image 63 "$work/64-fat12.d88" 63.hdm 2>&1 |
  grep -v '^d88conv: note')
(cd "$work/conv" && /usr/bin/time -f '%M KB' "$conv" "$work/fat12.d88" one.hdm 2>&1 | grep -v '^d88conv: note')
cmp "$work/conv/63.hdm" "$work/conv/one.hdm"

sha1sum=$(command -v sha1sum)
for _ in $(seq 32); do cat "$build/sample.d88"; done > "$work/64.d88"
echo "== wall time, A = d88info --json, B = sha1sum, 64 disks"
"$paired" "$json_pairs" "$build/d88info/d88info" --json "$work/64.d88" -- "$sha1sum" "$work/64.d88"
for system in fat12 hu; do
  echo "== wall time, A = d88fs ls --json, B = sha1sum, a full $system disk"
  "$paired" "$pairs" "$fs" ls --json "$work/$system.d88" -- "$sha1sum" "$work/$system.d88"
done

# d88fs put of one file (FILE00.DAT, one byte changed) into each full disk
# followed by a hole to 2^31 - 1 bytes, the largest container d88fs takes:
# its wall time, its peak memory and the blocks the new file takes (a
# container of more than 32 MB is never held: the system copies it, holes
# kept).
mkdir "$work/put"
for system in fat12 hu; do
  cp "$work/$system.d88" "$work/sparse-$system.d88"
  truncate -s 2147483647 "$work/sparse-$system.d88"
  cp "$work/get-$system/FILE00.DAT" "$work/put/"
  printf 'X' | dd of="$work/put/FILE00.DAT" bs=1 count=1 conv=notrunc 2> /dev/null
  echo "== d88fs put on the full $system disk followed by a hole to 2 GiB"
  (cd "$work/put" && /usr/bin/time -f 'wall %e s, peak memory %M KB' "$fs" put \
    "$work/sparse-$system.d88" new.d88 FILE00.DAT > /dev/null && du -h new.d88 && rm new.d88)
done
