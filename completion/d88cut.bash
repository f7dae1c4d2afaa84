# bash completion for d88cut, d88info, d88put, d88fs and d88conv: their
# options (for d88fs, its verbs and each verb's own options), D88 files
# (*.d88, *.D88, or any file where none is) for the images, any file for
# d88conv's, its formats for --to, folders for -C, and for d88fs get and rm
# the names of the files on the disk.
# Installed once under each command's name, as bash-completion looks them up.

# The files that `cur` may name: D88 files, and any file where none is; the
# folders on the way in any case.
_d88cut_images() {
  local cur=$1
  mapfile -t COMPREPLY < <(compgen -f -X '!*.[dD]88' -- "$cur")
  ((${#COMPREPLY[@]})) || mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  local folders
  mapfile -t folders < <(compgen -d -- "$cur")
  COMPREPLY+=("${folders[@]}")
}

# The names of the files of the disk IMAGE, not the deleted ones, that start
# with `cur`: from `PROGRAM ls --json`, of image INDEX only if one is given.
# A name that JSON has to escape is left out rather than offered wrong;
# FAT8's names have none.
_d88fs_names() {
  local program=$1 image=$2 cur=$3 index=$4 json name
  local re='"name":"([^"\\]*)"[^{}]*"deleted":false'
  local -A seen=()
  json=$("${program/#\~/$HOME}" ls --json ${index:+--image "$index"} -- "${image/#\~/$HOME}" 2> /dev/null) || true
  while [[ $json =~ $re ]]; do
    name=${BASH_REMATCH[1]}
    json=${json#*"${BASH_REMATCH[0]}"}
    [[ $name == "$cur"* && -z ${seen[$name]+set} ]] || continue
    seen[$name]=1
    COMPREPLY+=("$name")
  done
}

# d88fs's completion of `cur`: `common` the options before the verb, then the
# verbs' lines as _d88cut gives them.
_d88fs() {
  local cur=$1 common=$2 line verb kinds opts word
  shift 2
  local -A takes=() operands=()
  local valued=' '  # the options of any verb that take a value
  for line in "$@"; do
    IFS=: read -r verb kinds opts <<< "$line"
    takes[$verb]=${opts//=/}
    operands[$verb]=$kinds
    for word in $opts; do [[ $word == *= ]] && valued+="${word%=} "; done
  done
  # The operands before the cursor, the verb first; options may stand
  # anywhere before "--", as d88fs reads them.
  local -a given=()
  local i ended='' value_of='' index=''
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $ended || $word != -?* ]]; then
      given+=("$word")
    elif [[ $word == -- ]]; then
      ended=1
    elif [[ $valued == *" $word "* ]]; then
      # bash splits --image=0 into --image, = and 0.
      [[ ${COMP_WORDS[i + 1]-} == = ]] && ((i += 1))
      ((i + 1 == COMP_CWORD)) && value_of=$word
      [[ $word == --image ]] && index=${COMP_WORDS[i + 1]}
      ((i++))
    elif [[ $word == --image=* ]]; then
      index=${word#*=}
    fi
  done
  [[ $index =~ ^[0-9]+$ ]] || index=''
  case $value_of in
    --attr) mapfile -t COMPREPLY < <(compgen -W 'ascii machine basic file hidden system binary data random' -- "$cur") ;;
    --fs) mapfile -t COMPREPLY < <(compgen -W 'fat8 fat12 hu fbasic' -- "$cur") ;;
    --image) mapfile -t COMPREPLY < <(compgen -W "$(echo {0..63})" -- "$cur") ;;
    -C | --directory) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
  esac
  [[ -z $value_of ]] || return 0
  if ((${#given[@]} == 0)); then
    if [[ $cur == -* && ! $ended ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$common" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "${!takes[*]}" -- "$cur")
    fi
    return
  fi
  verb=${given[0]}
  [[ ${takes[$verb]+set} ]] || return 0
  if [[ $cur == -* && ! $ended ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${takes[$verb]} $common" -- "$cur")
    return
  fi
  # The operand at the cursor, by its place after the verb.
  local -a kind
  read -r -a kind <<< "${operands[$verb]}"
  local at=$((${#given[@]} - 1)) last=$((${#kind[@]} - 1))
  if ((at > last)); then
    [[ ${kind[last]} == *... ]] || return 0
    at=$last
  fi
  case ${kind[at]%...} in
    image) _d88cut_images "$cur" ;;
    file) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    name) _d88fs_names "${COMP_WORDS[0]}" "${given[1]}" "$cur" "$index" ;;
  esac
}

_d88cut() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} options
  case ${COMP_WORDS[0]##*/} in
    d88cut) options='-C --directory --image -n --no-clobber -h --help --version --' ;;
    d88put) options='-C --directory --image --dry-run -v --verbose -h --help --version --' ;;
    d88conv)
      options='--image --to --geometry --lossy -h --help --version --'
      case $prev in
        --to) mapfile -t COMPREPLY < <(compgen -W 'D88 raw FDI DCP NFD NFD-r1 IMD' -- "$cur"); return ;;
        --geometry) return ;;  # CxHxSxN, which nothing completes
      esac
      if [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
      fi
      ;;
    d88fs)
      # Before the verb, only what every command takes; then a line for each
      # verb: its name, its operands (IMAGE.d88 as "image", "file" any file,
      # "name" a name on the disk, "newname" one to be given, which nothing
      # completes; "..." for any number of the last) and its
      # options, "=" after those that take a value.
      options='-h --help --version --'
      _d88fs "$cur" "$options" \
        'ls:image:--image= --fs= --json -a --all' \
        'get:image name...:--image= --fs= -C= --directory= -n --no-clobber -a --all --text --fill=' \
        'put:image image file...:--image= --fs= --as= --attr= --text --force --rewrite-flagged --load= --exec=' \
        'rm:image image name...:--image= --fs= --force --rewrite-flagged' \
        'cat:image name...:--image= --fs= --text --fill=' \
        'mv:image image name newname:--image= --fs= --force --rewrite-flagged' \
        'attr:image image name:--image= --fs= --attr= --read-only --writable --force --rewrite-flagged'
      return
      ;;
    *) options='--tracks --json -h --help --version --' ;;
  esac
  case $prev in
    -C | --directory)
      [[ $options == *--directory* ]] && { mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return; }
      ;;
    --image)
      [[ $options == *--image* ]] && { mapfile -t COMPREPLY < <(compgen -W "$(echo {0..63})" -- "$cur"); return; }
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  _d88cut_images "$cur"
}

complete -o filenames -F _d88cut d88cut d88info d88put d88fs d88conv
