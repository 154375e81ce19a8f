#!/usr/bin/env bash
# An X server that takes the connection and never answers, end to end:
#   1. a socket that only listens (accepts, says nothing), under --window and under the
#      automatic choice: status 1 after a few seconds, one line "the X server :N does not
#      answer";
#   2. SIGTERM while the program waits for that answer: status 0 at once, nothing said;
#   3. an Xvfb stopped with SIGSTOP: the same line, status 1; and stopped under a running
#      clock, SIGTERM ends the run within a few seconds: at once with status 0 where nothing
#      waits on the server, or, where a call does, after 3 s with the line and status 1;
#   4. no library's line: with XDG_RUNTIME_DIR unset and a display that cannot be reached, the
#      program's own line is the only one on standard error.
# Usage: bash silent_display.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: silent_display.sh /path/to/chronoluminax}")
for tool in python3 Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$(dirname "$bin")/lib/chronoluminax/window.so" ] || { echo "SKIP: the program was built without the window module"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
  [ -n "${socket:-}" ] && rm -f "$socket"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# ---- a display that only listens ----
mkdir -p /tmp/.X11-unix
for ((number = 59400; number < 59500; number++)); do
  [ -e "/tmp/.X11-unix/X$number" ] || break
done
socket=/tmp/.X11-unix/X$number
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(16)
kept = []
while True:
    kept.append(s.accept()[0])   # taken, and never answered
' "$socket" &
pids+=($!)
for ((i = 0; i < 100; i++)); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || fail "the listening socket did not appear"

# Runs the program with DISPLAY=$1 and the arguments after; sets status and leaves stderr.
run_on() {
  local display=$1
  shift
  DISPLAY=$display timeout -k 1 12 "$bin" "$@" </dev/null >/dev/null 2>"$work/err"
  status=$?
}
for how in --window auto; do
  args=("$how")
  [ "$how" = auto ] && args=()
  run_on ":$number" "${args[@]}"
  [ "$status" = 1 ] || fail "$how on a silent display: status $status: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "chronoluminax: the X server :$number does not answer (waited 3 seconds)" ] ||
    fail "$how on a silent display said: $(cat "$work/err")"
  echo "ok: $how: a display that does not answer is one line and status 1"
done

DISPLAY=:$number "$bin" --window </dev/null >/dev/null 2>"$work/err" &
clock=$!
pids+=("$clock")
sleep 0.5
kill -TERM "$clock"
for ((i = 0; i < 20; i++)); do kill -0 "$clock" 2>/dev/null || break; sleep 0.05; done
kill -0 "$clock" 2>/dev/null && fail "SIGTERM did not end a run waiting for a silent display"
wait "$clock"
status=$?
[ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "SIGTERM while waiting for the display: status $status, $(cat "$work/err")"
echo "ok: SIGTERM ends the wait for a silent display at once, status 0"

# ---- a stopped X server ----
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for ((i = 0; i < 200; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
kill -STOP "$xvfb"
stopped=":$(head -n 1 "$work/display")"
run_on "$stopped" --window
kill -CONT "$xvfb"
[ "$status" = 1 ] && [ "$(cat "$work/err")" = "chronoluminax: the X server $stopped does not answer (waited 3 seconds)" ] ||
  fail "a stopped X server: status $status, $(cat "$work/err")"
echo "ok: a stopped X server is one line and status 1"

DISPLAY=$stopped "$bin" --window </dev/null >/dev/null 2>"$work/err" &
clock=$!
pids+=("$clock")
# The moment its window shows, while the making of the window may still wait on the server
# for replies (or later, on the title screen, waiting for a key).
for ((i = 0; i < 1000; i++)); do
  DISPLAY=$stopped xdotool search --name Chronoluminax >/dev/null 2>&1 && break
  sleep 0.01
done
DISPLAY=$stopped xdotool search --name Chronoluminax >/dev/null 2>&1 || fail "the window never opened: $(cat "$work/err")"
kill -STOP "$xvfb"
kill -TERM "$clock"
for ((i = 0; i < 200; i++)); do kill -0 "$clock" 2>/dev/null || break; sleep 0.05; done
kill -0 "$clock" 2>/dev/null && { kill -CONT "$xvfb"; fail "SIGTERM did not end a clock whose X server is stopped"; }
wait "$clock"
status=$?
kill -CONT "$xvfb"
{ [ "$status" = 0 ] && [ ! -s "$work/err" ]; } ||
  { [ "$status" = 1 ] && [ "$(cat "$work/err")" = "chronoluminax: the X server $stopped does not answer (waited 3 seconds)" ]; } ||
  fail "SIGTERM with the X server stopped: status $status, $(cat "$work/err")"
echo "ok: SIGTERM with the X server stopped under the clock ends the run within seconds (status $status)"

# ---- no library's line ----
rm -f "$socket"
env -u XDG_RUNTIME_DIR DISPLAY=":$number" LSAN_OPTIONS="${LSAN_OPTIONS:-}:detect_leaks=0" \
  timeout -k 1 30 "$bin" --window </dev/null >/dev/null 2>"$work/err"
status=$?
grep -q XDG_RUNTIME_DIR "$work/err" && fail "a library's line reached standard error: $(cat "$work/err")"
[ "$status" != 0 ] && [ "$(wc -l <"$work/err")" -le 2 ] && grep -q '^chronoluminax: ' "$work/err" ||
  fail "an unreachable display: status $status, $(cat "$work/err")"
echo "ok: without XDG_RUNTIME_DIR only the program's own words reach standard error"
echo PASS
