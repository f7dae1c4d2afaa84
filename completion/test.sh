#!/usr/bin/env bash
# Loads the bash completion and checks what it offers for a few partial
# command lines, in a folder of D88 files, other files and folders.
#
#   bash test.sh COMPLETION_FOLDER
set -euo pipefail
source "$1/d88cut.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir cut disks
touch game.d88 GAME2.D88 notes.txt

failed=0
passed=0
# offers "WORDS..." "EXPECTED": the words, the cursor on the last one.
offers() {
  local expected=$2
  read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _d88cut
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [[ $got == "$expected" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: '$1' offers '$got', not '$expected'"
  fi
}

offers 'd88cut --' '-- --directory --help --image --no-clobber --version '
offers 'd88cut --no' '--no-clobber '
offers 'd88cut -C ' 'cut disks '
offers 'd88cut --image 6' '6 60 61 62 63 '
offers 'd88cut ' 'GAME2.D88 cut disks game.d88 '
offers 'd88cut not' 'notes.txt '
offers 'd88info --' '-- --help --json --tracks --version '
offers 'd88put --d' '--directory --dry-run '
offers 'd88put -C cut game.d88 ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs ' 'get ls put rm '
offers 'd88fs put --attr ' 'ascii basic machine '
offers 'd88fs ls --j' '--json '
offers 'd88fs ls ' 'GAME2.D88 cut disks game.d88 '
echo "$passed passed, $failed failed"
((failed == 0))
