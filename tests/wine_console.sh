#!/bin/sh
# d88cut.exe under wine, with a pseudo-terminal for its console: its messages
# reach the console through WriteConsoleW and show right (here, as UTF-8 on
# the terminal), while into a pipe they stay Shift-JIS bytes. The console is
# d88cut's alone, as when Explorer starts it: it says how many files went where
# and waits for the Enter that this script types.
#
#   wine_console.sh D88CUT_EXE SAMPLE WINEPREFIX
set -eu
exe=$1 sample=$2 prefix=$3
if ! command -v script >/dev/null 2>&1; then
  echo "skipped: script (util-linux) is not installed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run="env -u D88CUT_RAW WINEPREFIX='$prefix' WINEDEBUG=-all wine '$exe' 'Z:$sample'"
# Enter typed before the console reads is lost: type it again each second.
enter() { for _ in $(seq 100); do sleep 1; printf '\r' || return 0; done; }
(cd "$work" && enter | timeout 120 script -qec "$run" /dev/null > console.txt)
(cd "$work" && sh -c "$run" > pipe.txt < /dev/null)
status=0
for line in 'Disk A を認識しました.' 'Disk B (エキサイト) を認識しました.'; do
  grep -qF "$line" "$work/console.txt" || { echo "not shown on the console: $line"; status=1; }
  grep -qF "$line" "$work/pipe.txt" && { echo "not Shift-JIS in a pipe: $line"; status=1; }
done
grep -q "$(printf 'Disk A \202\360')" "$work/pipe.txt" || { echo "no Shift-JIS bytes in the pipe"; status=1; }
for line in '26 files were written to the folder' 'Press Enter to close this window.'; do
  grep -qF "$line" "$work/console.txt" || { echo "no farewell: $line"; status=1; }
  grep -qF "$line" "$work/pipe.txt" && { echo "a farewell into a pipe: $line"; status=1; }
done
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
