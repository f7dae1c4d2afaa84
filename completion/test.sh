#!/usr/bin/env bash
# Loads the bash completion and checks what it offers for a few partial
# command lines, in a folder of D88 files, other files and folders, and
# disks/fat8.d88, whose names d88fs get and rm offer by running D88FS.
#
#   bash test.sh COMPLETION_FOLDER [D88FS FAT8_IMAGE]
set -euo pipefail
source "$1/d88cut.bash"
work=$(mktemp -d)
bin=$(mktemp -d)
trap 'rm -rf "$work" "$bin"' EXIT
d88fs=''
if (($# >= 3)) && "$2" --version > /dev/null 2>&1; then
  d88fs=$2
  # The completion runs d88fs as the command line names it.
  ln -s "$(cd "$(dirname "$d88fs")" && pwd)/$(basename "$d88fs")" "$bin/d88fs"
  PATH=$bin:$PATH
  mkdir "$work/disks"
  cp "$3" "$work/disks/fat8.d88"
fi
cd "$work"
mkdir -p cut disks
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
  local got=''
  ((${#COMPREPLY[@]} == 0)) || got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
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
offers 'd88conv --' '-- --geometry --help --image --lossy --to --version '
offers 'd88conv --to ' 'D88 DCP FDI IMD NFD NFD-r1 raw '
offers 'd88conv --geometry ' ''
offers 'd88conv no' 'notes.txt '
offers 'd88put -C cut game.d88 ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs ' 'attr cat get ls mv put rm '
offers 'd88fs put --attr ' 'ascii basic binary data file hidden machine random system '
offers 'd88fs ls --fs ' 'fat12 fat8 fbasic hu '
offers 'd88fs ls --j' '--json '
offers 'd88fs ls ' 'GAME2.D88 cut disks game.d88 '
# Each verb its own options, and the ones of every command; before the
# verb, only those.
offers 'd88fs --' '-- --help --version '
offers 'd88fs ls --' '-- --all --fs --help --image --json --version '
offers 'd88fs ls -' '-- --all --fs --help --image --json --version -a -h '
offers 'd88fs get --' '-- --all --directory --fill --fs --help --image --no-clobber --text --version '
offers 'd88fs put --' '-- --as --attr --exec --force --fs --help --image --load --rewrite-flagged --text --version '
offers 'd88fs rm --' '-- --force --fs --help --image --rewrite-flagged --version '
offers 'd88fs put --a' '--as --attr '
offers 'd88fs ls --a' '--all '
offers 'd88fs ls -- --' ''
offers 'd88fs g' 'get '
offers 'd88fs --image 0 ' 'attr cat get ls mv put rm '
# The values of options, wherever they stand.
offers 'd88fs get -C ' 'cut disks '
offers 'd88fs get --image 6' '6 60 61 62 63 '
offers 'd88fs --attr ' 'ascii basic binary data file hidden machine random system '
offers 'd88fs put --attr = ' 'ascii basic binary data file hidden machine random system '
offers 'd88fs put --image = 0 ' 'GAME2.D88 cut disks game.d88 '
# The operands: the image, put's and rm's NEW, put's files of the folder;
# nothing after ls's one image.
offers 'd88fs get ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs put game.d88 ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs put game.d88 new.d88 ' 'GAME2.D88 cut disks game.d88 notes.txt '
offers 'd88fs put game.d88 new.d88 notes.txt n' 'notes.txt '
offers 'd88fs put --as X.BAS --attr basic game.d88 new.d88 ' 'GAME2.D88 cut disks game.d88 notes.txt '
offers 'd88fs ls game.d88 ' ''
if [[ $d88fs ]]; then
  # The names on the disk, not the deleted one, of the image given.
  offers 'd88fs get disks/fat8.d88 ' 'GAME.BIN HELLO.BAS README ﾃｽﾄ.DAT '
  offers 'd88fs get disks/fat8.d88 HELLO.BAS ' 'GAME.BIN HELLO.BAS README ﾃｽﾄ.DAT '
  offers 'd88fs get disks/fat8.d88 G' 'GAME.BIN '
  offers 'd88fs cat disks/fat8.d88 G' 'GAME.BIN '
  offers 'd88fs get disks/fat8.d88 ﾃ' 'ﾃｽﾄ.DAT '
  offers 'd88fs get disks/fat8.d88 %' ''
  offers 'd88fs get -C cut -n disks/fat8.d88 R' 'README '
  offers 'd88fs get --image 0 disks/fat8.d88 R' 'README '
  offers 'd88fs get --image=0 disks/fat8.d88 R' 'README '
  offers 'd88fs get --image = 0 disks/fat8.d88 R' 'README '
  offers 'd88fs get --image = 1 disks/fat8.d88 R' ''
  offers 'd88fs get --image 1 disks/fat8.d88 ' ''
  offers 'd88fs --image 0 get disks/fat8.d88 H' 'HELLO.BAS '
  offers 'd88fs get -- disks/fat8.d88 H' 'HELLO.BAS '
  offers 'd88fs get notes.txt ' ''
  offers 'd88fs rm disks/fat8.d88 ' 'GAME2.D88 cut disks game.d88 '
  offers 'd88fs rm --force disks/fat8.d88 new.d88 ' 'GAME.BIN HELLO.BAS README ﾃｽﾄ.DAT '
  offers 'd88fs put disks/fat8.d88 new.d88 ' 'GAME2.D88 cut disks game.d88 notes.txt '
else
  echo "skipped: the names on the disk, as no D88FS and FAT8_IMAGE that run were given"
fi
echo "$passed passed, $failed failed"
((failed == 0))
