#!/usr/bin/env bash
# Endless input to the headless clock, end to end. After a space that starts the clock, each
# kind of flood below is written to standard input for as long as the program reads it:
#   zeros         NUL bytes without end (</dev/zero)
#   mouse         mouse reports, old style and SGR, without end
#   unfinished    ESC [ 1 ; and then parameters that never reach a final byte
#   paste         a bracketed paste whose end marker never comes
# For each: the clock keeps its time (the recorded frames go on changing with the colon, in
# three different seconds), and SIGTERM ends the run at once with status 0.
# The four floods run at the same time.
# Usage: bash input_floods.sh /path/to/chronoluminax
set -u
bin=${1:?usage: input_floods.sh /path/to/chronoluminax}
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Writes a space, then the flood named by $1, until the reader goes away.
cat >"$work/flood.py" <<'PY'
import os, sys
kind = sys.argv[1]
head, body = {
    'zeros': (b'', b'\0' * 4096),
    'mouse': (b'', b'\x1b[M !!\x1b[<0;10;10M\x1b[<0;10;10m' * 128),
    'unfinished': (b'\x1b[1;', b'1;' * 2048),
    'paste': (b'\x1b[200~', b'pasted text without an end ' * 128),
}[kind]
out = sys.stdout.buffer
try:
    out.write(b' ' + head)
    out.flush()
    while True:
        out.write(body)
except (BrokenPipeError, OSError):
    os._exit(0)
PY

kinds=(zeros mouse unfinished paste)
for kind in "${kinds[@]}"; do
  mkdir "$work/$kind"
  python3 "$work/flood.py" "$kind" | "$bin" --headless --record "$work/$kind/frames" \
    >/dev/null 2>"$work/$kind/err" &
  echo $! >"$work/$kind/pid"
  pids+=("$(cat "$work/$kind/pid")")
done

# The seconds (HH.MM.SS) in which frames were recorded.
seconds_seen() { ls "$1" 2>/dev/null | sed -n 's/^frame-[0-9]*-\([0-9.]*\)\.[0-9]\{3\}\.png$/\1/p' | sort -u | wc -l; }

for kind in "${kinds[@]}"; do
  for ((i = 0; i < 150; i++)); do
    [ "$(seconds_seen "$work/$kind/frames")" -ge 3 ] && break
    sleep 0.1
  done
  [ "$(seconds_seen "$work/$kind/frames")" -ge 3 ] ||
    fail "$kind: the clock did not go on showing seconds under the flood ($(ls "$work/$kind/frames" 2>/dev/null | wc -l) frames)"
done

for kind in "${kinds[@]}"; do kill -TERM "$(cat "$work/$kind/pid")"; done
for kind in "${kinds[@]}"; do
  pid=$(cat "$work/$kind/pid")
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$kind: SIGTERM did not end the run under the flood"
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || fail "$kind: status $status after SIGTERM: $(cat "$work/$kind/err")"
  [ ! -s "$work/$kind/err" ] || fail "$kind: wrote on standard error: $(cat "$work/$kind/err")"
  echo "ok: $kind: the clock keeps its seconds and SIGTERM ends it"
done
pids=()
echo PASS
