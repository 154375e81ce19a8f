#!/usr/bin/env bash
# The display lost under a running clock, end to end:
#   1. the tmux server killed while the terminal clock runs: the program is gone within a few
#      seconds (it does not linger, let alone spin);
#   2. the tmux window killed (the pane's terminal closed): the same;
#   3. SIGHUP to the terminal program: exit status 0, the terminal restored (main screen, line
#      mode with echo);
#   4. --terminal with standard output a pipe or /dev/full: refused at once with a clear
#      message, the report "Error 5 at pgm-ctr: 1001" and status 5, nothing looping;
#   5. the X server killed under --window: the program ends with a message, without spinning;
#   6. no terminal and no display (output to a file, input not a terminal): the message names
#      --headless and --snapshot, non-zero status;
#   7. --help and --version into a full disk: status 1 and one line.
# Usage: bash display_loss.sh /path/to/chronoluminax
set -u
bin=${1:?usage: display_loss.sh /path/to/chronoluminax}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
# shellcheck source-path=SCRIPTDIR source=lib/tmux.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux.bash"
xvfb_pid=
cleanup() {
  kill_tmux_servers
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${clock_pid:-}" ] && kill -9 "$clock_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Processor time (user + system, in clock ticks) of process $1 so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

# Waits up to $2 tenths of a second for process $1 to be gone; false if it is still there.
gone_within() {
  local pid=$1 tenths=$2 i
  for ((i = 0; i < tenths; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    # A zombie has ended; only its parent has not looked yet.
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts case $1 in a new tmux server running the terminal clock and lets the clock start; the
# program's pid goes to $work/pid.$1 and clock_pid, its exit status to $work/exit.$1, and after
# it the pane shows a marker and the terminal's settings.
start_case() {
  local name=$1 i
  start_pane "$name" 80 30 --terminal
  for ((i = 0; i < 200; i++)); do
    pane 2>/dev/null | grep -q "Press any key" && break
    sleep 0.1
  done
  pane | grep -q "Press any key" || fail "$name: no title screen"
  clock_pid=$(cat "$work/pid.$name")
  keys " "
  sleep 1.5
  kill -0 "$clock_pid" 2>/dev/null || fail "$name: the clock did not keep running"
}

# ---- 1 and 2: the terminal closed under the clock ----
for how in kill-server kill-window; do
  start_case "$how"
  before=$(cpu_ticks "$clock_pid")
  if [ "$how" = kill-server ]; then
    tmux -L "$sock" kill-server
  else
    tmux -L "$sock" kill-window -t clx
  fi
  if ! gone_within "$clock_pid" 50; then
    spent=$(($(cpu_ticks "$clock_pid") - before))
    sleep 2
    spent2=$(($(cpu_ticks "$clock_pid") - before))
    fail "$how: the program is still running 5 s after its terminal went away (cpu ticks $spent, then $spent2)"
  fi
  echo "ok: $how under the clock: the program ended"
done
clock_pid=

# ---- 3: SIGHUP ----
start_case hup
kill -HUP "$clock_pid"
gone_within "$clock_pid" 50 || fail "SIGHUP: still running after 5 s"
for ((i = 0; i < 50; i++)); do [ -s "$work/exit.hup" ] && break; sleep 0.1; done
grep -q "EXIT:0" "$work/exit.hup" || fail "SIGHUP: $(cat "$work/exit.hup" 2>/dev/null) $(cat "$work/err.hup")"
sleep 0.3
check_terminal_restored SIGHUP
echo "ok: SIGHUP ends the clock with status 0 and the terminal restored"
clock_pid=

# ---- 4: --terminal writing to a pipe or a full disk ----
# Input is a terminal (a tmux pane) but output is not: the program refuses at once.
new_socket pipe
cat >"$work/pipe.sh" <<EOF
timeout 10 '$bin' --terminal 2>'$work/err.pipe' | head -c 0; echo "\${PIPESTATUS[0]}" >'$work/exit.pipe'
timeout 10 '$bin' --terminal >/dev/full 2>'$work/err.full'; echo \$? >'$work/exit.full'
exec sleep 600
EOF
tmux -L "$sock" -f /dev/null new-session -d -s clx -x 80 -y 30 "env -u DISPLAY bash '$work/pipe.sh'" ||
  fail "tmux could not start"
for ((i = 0; i < 150; i++)); do [ -s "$work/exit.full" ] && break; sleep 0.1; done
for case in pipe full; do
  status=$(cat "$work/exit.$case" 2>/dev/null)
  [ -n "$status" ] || fail "--terminal into a $case: did not end within 15 s"
  [ "$status" = 124 ] && fail "--terminal into a $case: still running after 10 s"
  # A display that cannot open is fatal error 5: the reason, then the report line.
  [ "$status" = 5 ] || fail "--terminal into a $case: status $status, $(cat "$work/err.$case")"
  grep -q "not a terminal" "$work/err.$case" || fail "--terminal into a $case: no clear message: $(cat "$work/err.$case")"
  grep -qx "Error 5 at pgm-ctr: 1001" "$work/err.$case" || fail "--terminal into a $case: no report line: $(cat "$work/err.$case")"
done
echo "ok: --terminal into a pipe or /dev/full: refused, status 5: $(tr '\n' ' ' <"$work/err.full")"

# ---- 6: no terminal and no display ----
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$bin" </dev/null >"$work/out.file" 2>"$work/err.none")
status=$?
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "no terminal, no display: status $status"
grep -q -- --headless "$work/err.none" && grep -q -- --snapshot "$work/err.none" ||
  fail "no terminal, no display: the message does not name --headless and --snapshot: $(cat "$work/err.none")"
echo "ok: no terminal and no display: status $status: $(cat "$work/err.none")"

# ---- 7: --help and --version into a full disk ----
for opt in --help --version; do
  timeout 10 "$bin" "$opt" >/dev/full 2>"$work/err.opt"
  status=$?
  [ $status = 1 ] || fail "$opt into /dev/full: status $status"
  [ "$(wc -l <"$work/err.opt")" = 1 ] || fail "$opt into /dev/full: not one line: $(cat "$work/err.opt")"
done
echo "ok: --help and --version into /dev/full: status 1, one line: $(cat "$work/err.opt")"

# ---- 5: the X server killed under --window ----
if ! "$bin" --help 2>/dev/null | grep -q -- '--window'; then
  echo "skipped the window case: built without the window"
  exit 0
fi
if ! command -v Xvfb >/dev/null; then
  echo "skipped the window case: Xvfb is not installed"
  exit 0
fi
Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "skipped the window case: Xvfb gave no display number"; exit 0; }
display=":$(head -n 1 "$work/display")"
DISPLAY=$display "$bin" --window </dev/null >/dev/null 2>"$work/err.window" &
clock_pid=$!
sleep 4
kill -0 "$clock_pid" 2>/dev/null || fail "--window: the program did not keep running: $(cat "$work/err.window")"
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
before=$(cpu_ticks "$clock_pid")
if ! gone_within "$clock_pid" 50; then
  sleep 2
  spent=$(($(cpu_ticks "$clock_pid") - before))
  fail "--window: still running 7 s after the X server went away ($spent cpu ticks meanwhile)"
fi
wait "$clock_pid"
status=$?
clock_pid=
[ -s "$work/err.window" ] || fail "--window: ended (status $status) without a word"
echo "ok: X server killed under --window: status $status: $(head -n 2 "$work/err.window" | tr '\n' ' ')"
exit 0
