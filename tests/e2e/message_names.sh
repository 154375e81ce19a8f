#!/usr/bin/env bash
# Names with control bytes in them (ESC, BEL, a line end) reach standard error escaped as
# \xHH, in one line, wherever a message names them: a --snapshot file, a --record directory,
# the window module's path (from where the program was put).
# Usage: bash message_names.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: message_names.sh /path/to/chronoluminax}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

odd=$'\e]0;T\a\nx'          # a title change, a bell and a line end
shown='\x1b]0;T\x07\x0ax'   # as a message shows it
mkdir -p "$work/copy$odd/bin"
cp "$bin" "$work/copy$odd/bin/chronoluminax"

# Runs $3 with the arguments $4..., expecting status 1 and one line that holds $2.
check() {
  local name=$1 want=$2 status
  shift 2
  DISPLAY=:59318 timeout 20 "$@" </dev/null >/dev/null 2>"$work/err"
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status: $(cat -v "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$name: not one line: $(cat -v "$work/err")"
  LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" && fail "$name: control bytes written raw: $(cat -v "$work/err")"
  grep -qF -- "$want" "$work/err" || fail "$name: said $(cat -v "$work/err"), expected it to hold $want"
  echo "ok: $name: the name is escaped"
}

printf 'a file\n' >"$work/file$odd"
#     case     what the line holds                                                 the run
check snapshot "cannot write $work/missing/$shown.png: No such file or directory" "$bin" --snapshot "$work/missing/$odd.png"
check record   "cannot record into '$work/file$shown/sub': "                     "$bin" --headless --record "$work/file$odd/sub"
check module   "the window module $work/copy$shown/lib/"                            "$work/copy$odd/bin/chronoluminax" --window
echo PASS
