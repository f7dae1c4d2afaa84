# bash completion for d88cut, d88info, d88put and d88fs: their options (and
# d88fs's verbs), D88 files
# (*.d88, *.D88, or any file where none is) for the images, folders for -C.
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

_d88cut() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} options
  case ${COMP_WORDS[0]##*/} in
    d88cut) options='-C --directory --image -n --no-clobber -h --help --version --' ;;
    d88put) options='-C --directory --image --dry-run -v --verbose -h --help --version --' ;;
    d88fs)
      options='--image --json -a --all -C --directory -n --no-clobber --as --attr --force -h --help --version --'
      if ((COMP_CWORD == 1)) && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'ls get put rm' -- "$cur")
        return
      fi
      if [[ $prev == --attr ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'ascii machine basic' -- "$cur")
        return
      fi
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

complete -o filenames -F _d88cut d88cut d88info d88put d88fs
