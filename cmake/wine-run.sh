#!/bin/sh
# Runs a Windows program under wine for the build and the tests, and starts
# it again where wine started nothing. On a loaded machine, a wine that
# begins while the last one's wineserver goes away can exit at once, before
# the program has run, with no line of its own (WINEDEBUG=-all) or of the
# program's: that is no verdict on the program. A program that ran is never
# run twice: a status of 0, or any line written, ends the run as it ended.
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
attempt=1
while :; do
  wine "$@" > "$out" 2> "$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -ge 3 ]; then break; fi
  attempt=$((attempt + 1))
  sleep 1
done
cat "$out"
cat "$err" >&2
exit "$status"
