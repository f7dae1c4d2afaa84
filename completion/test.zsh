# Loads the zsh completion into an interactive zsh on a pseudo-terminal and
# checks what it offers for a few partial command lines, as test.sh does for
# bash's: in a folder of D88 files, other files and folders, and
# disks/fat8.d88, whose names d88fs get and rm offer by running D88FS.
#
#   zsh -f test.zsh COMPLETION_FOLDER [D88FS FAT8_IMAGE]
zmodload zsh/zpty 2> /dev/null || { print 'skipped: zsh has no zsh/zpty'; exit 0 }
folder=${1:A}
work=$(mktemp -d)
bin=$(mktemp -d)
trap 'zpty -d shell 2> /dev/null; rm -rf $work $bin' EXIT
d88fs=''
if (( $# >= 3 )) && $2 --version > /dev/null 2>&1; then
  d88fs=${2:A}
  # The completion runs d88fs as the command line names it.
  ln -s $d88fs $bin/d88fs
  mkdir $work/disks
  cp $3 $work/disks/fat8.d88
fi
cd $work
mkdir -p cut disks
touch game.d88 GAME2.D88 notes.txt
out=$bin/offered

# The shell under test: Tab completes, writes each word that a completion
# function offers (what compadd matches) to $out, then "done", and clears the
# line. Words that compadd only sorts out for a function (-O, -A, -D) are none.
zpty shell "PATH=${(q)bin}:\$PATH zsh -f -i"
zpty -w shell "PS1='' RPS1=''; unsetopt autolist; bindkey -e; fpath=(${(q)folder} \$fpath)"
zpty -w shell "autoload -Uz compinit && compinit -u -D"
zpty -w shell 'compadd() {
  (( ${@[(I)-[OAD]]} )) && { builtin compadd "$@"; return }
  local -a offered_words
  builtin compadd -O offered_words "$@"
  (( $#offered_words )) && print -rl -- $offered_words >> '${(q)out}'
  builtin compadd "$@"
}'
zpty -w shell 'offer() { : >| '${(q)out}'; zle complete-word; print done >> '${(q)out}'; BUFFER= }'
zpty -w shell 'zle -N offer; bindkey "^I" offer'

failed=0
passed=0
# offers "WORDS..." "EXPECTED": what Tab after WORDS offers, sorted, each
# once.
offers() {
  local words=$1 expected=$2 got chunk
  : >| $out
  zpty -n -w shell "$words"$'\t'
  local -i tries
  for (( tries = 0; tries < 400; tries++ )); do
    while zpty -r -t shell chunk; do :; done  # what the terminal shows: not looked at
    [[ -f $out && $(tail -n 1 $out) == done ]] && break
    sleep 0.05
  done
  got=$(grep -vx done $out | LC_ALL=C sort -u | tr '\n' ' ')
  if [[ $got == $expected ]]; then
    (( passed += 1 ))
  else
    (( failed += 1 ))
    print -r -- "FAILED: '$words' offers '$got', not '$expected'"
  fi
}

offers 'd88cut --' '--directory --help --image --no-clobber --version '
offers 'd88fs ' 'attr cat get ls mv put rm '
offers 'd88fs g' 'get '
offers 'd88fs -' '--help --version -h '
# Each verb its own options, and the ones of every command.
offers 'd88fs ls --' '--all --fs --help --image --json --version '
offers 'd88fs ls -' '--all --fs --help --image --json --version -a -h '
offers 'd88fs get --' '--all --directory --fill --fs --help --image --no-clobber --text --version '
offers 'd88fs put --' '--as --attr --exec --force --fs --help --image --load --rewrite-flagged --text --version '
offers 'd88fs rm --' '--force --fs --help --image --rewrite-flagged --version '
offers 'd88fs put --attr ' 'ascii basic binary data file hidden machine random system '
offers 'd88fs ls --fs ' 'fat12 fat8 fbasic hu '
offers 'd88fs get -C ' 'cut disks '
# The operands: the image, put's and rm's NEW, put's files of the folder.
offers 'd88fs ls ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs put game.d88 ' 'GAME2.D88 cut disks game.d88 '
offers 'd88fs put game.d88 new.d88 ' 'GAME2.D88 cut disks game.d88 notes.txt '
offers 'd88fs put --as X.BAS game.d88 new.d88 n' 'notes.txt '
if [[ -n $d88fs ]]; then
  # The names on the disk, not the deleted one, of the image given.
  offers 'd88fs get disks/fat8.d88 ' 'GAME.BIN HELLO.BAS README ﾃｽﾄ.DAT '
  offers 'd88fs get disks/fat8.d88 G' 'GAME.BIN '
  offers 'd88fs cat disks/fat8.d88 G' 'GAME.BIN '
  offers 'd88fs get -C cut -n disks/fat8.d88 R' 'README '
  offers 'd88fs get --image 0 disks/fat8.d88 R' 'README '
  offers 'd88fs get --image 1 disks/fat8.d88 R' ''
  offers 'd88fs get notes.txt ' ''
  offers 'd88fs rm --force disks/fat8.d88 new.d88 ' 'GAME.BIN HELLO.BAS README ﾃｽﾄ.DAT '
  offers 'd88fs put disks/fat8.d88 new.d88 ' 'GAME2.D88 cut disks game.d88 notes.txt '
else
  print 'skipped: the names on the disk, as no D88FS and FAT8_IMAGE that run were given'
fi
print "$passed passed, $failed failed"
(( failed == 0 ))
