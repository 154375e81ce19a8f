#!/usr/bin/env bash
# The program's own writes meeting a closed pipe or the file size limit, end to end:
#   1. --snapshot past `ulimit -f` (PBM and PNG) and --record past it: status 1, one line
#      "... File too large", no file and no temporary file left;
#   2. --snapshot - into a pipe whose reader has gone: status 1, one line "... Broken pipe";
#   3. --help and --version into that pipe behave as GNU tools do: ended by SIGPIPE without a
#      word; with SIGPIPE ignored, one line and status 1; into a full disk, one line and 1.
# Usage: bash write_faults.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: write_faults.sh /path/to/chronoluminax}")
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Runs the arguments with standard output a pipe whose read end is closed already; SIGPIPE as
# the shell has it, or ignored with CLX_IGNORE_PIPE=1. Prints the status, -N for signal N.
cat >"$work/closed_pipe.py" <<'PY'
import os, signal, subprocess, sys
r, w = os.pipe()
os.close(r)
ignore = os.environ.get('CLX_IGNORE_PIPE') == '1'
pre = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignore else None
print(subprocess.call(sys.argv[1:], stdout=w, stderr=open(os.environ['CLX_ERR'], 'w'), preexec_fn=pre))
PY
export CLX_ERR=$work/err

# Expects status $1 and one line on standard error holding $2.
expect() {
  local status=$1 want=$2 name=$3
  [ "$got" = "$status" ] || fail "$name: status $got (expected $status): $(cat "$work/err")"
  if [ -z "$want" ]; then
    [ ! -s "$work/err" ] || fail "$name: said $(cat "$work/err")"
  else
    [ "$(wc -l <"$work/err")" = 1 ] && grep -qF -- "$want" "$work/err" ||
      fail "$name: said '$(cat "$work/err")', expected one line holding '$want'"
  fi
  echo "ok: $name"
}

# ---- 1. the file size limit ----
# Runs the arguments under `ulimit -f $1` (the limit is the run's only: standard error goes
# through a pipe to $work/err) and sets $got to the status.
limited() {
  local blocks=$1 out
  shift
  out=$( (ulimit -f "$blocks"; timeout 20 "$@" </dev/null 2>&1 >/dev/null; echo "status=$?") )
  got=${out##*status=}
  printf '%s' "${out%status=*}" >"$work/err"
}
for c in "face.pbm 4" "face.png 0"; do
  read -r file blocks <<<"$c"
  mkdir "$work/limit-$file"
  cd "$work/limit-$file" || exit 1
  limited "$blocks" "$bin" --snapshot "$file"
  cd - >/dev/null || exit 1
  expect 1 "cannot write $file: File too large" "--snapshot $file past ulimit -f $blocks"
  [ -z "$(ls -A "$work/limit-$file")" ] || fail "--snapshot $file past the limit left $(ls -A "$work/limit-$file")"
done
limited 0 "$bin" --headless --record "$work/frames"
expect 1 ": File too large" "--record past ulimit -f 0"
[ -z "$(find "$work/frames" -name '.*' -type f)" ] || fail "--record past the limit left a temporary file"

# ---- 2 and 3. a closed pipe ----
got=$(python3 "$work/closed_pipe.py" "$bin" --snapshot -)
expect 1 "chronoluminax: cannot write standard output: Broken pipe" "--snapshot - into a closed pipe"
for option in --help --version; do
  got=$(python3 "$work/closed_pipe.py" "$bin" "$option")
  expect -13 "" "$option into a closed pipe: ended by SIGPIPE without a word"
  got=$(CLX_IGNORE_PIPE=1 python3 "$work/closed_pipe.py" "$bin" "$option")
  expect 1 "chronoluminax: cannot write to standard output: Broken pipe" "$option into a closed pipe, SIGPIPE ignored"
  got=$("$bin" "$option" >/dev/full 2>"$work/err"; echo $?)
  expect 1 "chronoluminax: cannot write to standard output: No space left on device" "$option into a full disk"
done
echo PASS
