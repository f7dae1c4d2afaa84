#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (each fuzz/*_fuzzer program) in
# turn, from its corpus folder and the seeds, sharing SECONDS between them
# (at most a minute each, so that a new target needs no line here and all of
# them together keep to SECONDS), and prints each target's rate: inputs a
# second. A target that takes inputs longer than 64 KiB says so in
# fuzz/TARGET.options (`max_len = N`, as OSS-Fuzz reads it). CI's fuzzing is
# one run of this script.
#
#   bench/fuzz_rates.sh BUILD_DIR [SECONDS [CORPUS_DIR]]
#
# BUILD_DIR is a build of the fuzz preset. CORPUS_DIR/TARGET is kept between
# runs; without it each target starts from the seeds alone, in a folder that
# goes afterwards. SECONDS is 60 by default.
set -euo pipefail
here=$(cd "$(dirname "$0")/../fuzz" && pwd)
build=$1
seconds=${2:-60}
corpus=${3:-}
log=$(mktemp)
fresh=""
if [ -z "$corpus" ]; then
  fresh=$(mktemp -d)
  corpus=$fresh
fi
trap 'rm -f "$log"; [ -z "$fresh" ] || rm -rf "$fresh"' EXIT
targets=()
for program in "$build"/fuzz/*_fuzzer; do
  [ -x "$program" ] && targets+=("$program")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target in $build/fuzz" >&2
  exit 1
fi
each=$((seconds / ${#targets[@]}))
[ "$each" -gt 60 ] && each=60
[ "$each" -lt 1 ] && each=1
rates=""
for program in "${targets[@]}"; do
  target=$(basename "$program")
  length=65536
  if [ -f "$here/$target.options" ]; then
    length=$(sed -n 's/^max_len *= *\([0-9]*\)$/\1/p' "$here/$target.options")
  fi
  mkdir -p "$corpus/$target"
  echo "== $target, $each s, inputs up to $length bytes"
  "$program" -max_total_time="$each" -max_len="$length" -timeout=30 -close_fd_mask=2 \
    -rss_limit_mb=4096 -print_final_stats=1 -dict="$here/signatures.dict" "$corpus/$target" \
    "$build/fuzz/seeds" 2>&1 | tee "$log" || true
  # A finding ends the run with a crash file and a status other than 0.
  if ! grep -q '^Done ' "$log"; then
    echo "$target stopped: see the lines above" >&2
    exit 1
  fi
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rates+=$(printf '%-24s %s' "$target" "$rate")$'\n'
done
echo "== inputs a second, $each s each"
printf '%s' "$rates"
