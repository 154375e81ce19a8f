#!/usr/bin/env bash
# Signals and job control of the terminal program, end to end in tmux panes:
#   1. a table over the signals, each sent from outside to a clock running in a pane of its
#      own: every signal that would end the process ends the run as "yes" does (status 0), a
#      crash signal ends it by that signal; either way the terminal is as it was (line mode,
#      echo, CR to NL, flow control, main screen, cursor shown). SIGTSTP where no shell could
#      continue the process (a pane without job control) does not leave it stopped: the
#      clock goes on and keeps the terminal.
#   2. 200 SIGINTs back to back: status 0, the terminal as it was.
#   3. under an interactive bash: SIGTSTP from outside (the terminal back as found), bg (the
#      clock runs on and leaves the terminal to the shell), fg (raw mode, the alternate screen,
#      no cursor, the clock drawn again), SIGSTOP and fg (raw mode again though bash put its
#      own modes back), ESC y: status 0; then a pasted run of ^C bytes: status 0.
#
# Every wait polls against a deadline, long enough for a sanitizer build on a busy machine.
# Usage: bash signals.sh /path/to/chronoluminax
set -u
bin=${1:?usage: signals.sh /path/to/chronoluminax}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
# shellcheck source-path=SCRIPTDIR source=lib/tmux.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux.bash"
cleanup() {
  local p
  kill_tmux_servers
  for p in "$work"/pid.*; do [ -s "$p" ] && kill -9 "$(cat "$p")" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

startup=60   # seconds for the start-up drawing of the numerals to reach the title
step=20      # seconds for any later step

on() { sock=clx-e2e-$$-$1; }   # the tmux server of case $1
shows() { pane | grep -q -- "$1"; }
blocks() { [ "$(pane | tr -d '\n -~' | wc -m)" -gt 100 ]; }
cursor_shown() { tmux -L "$sock" display -p -t clx '#{cursor_flag}'; }
state_of() { awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
stopped() { [ "$(state_of "$1")" = T ]; }
running() { local s; s=$(state_of "$1"); [ -n "$s" ] && [ "$s" != T ]; }
ended() { [ -z "$(state_of "$1")" ] || [ "$(state_of "$1")" = Z ]; }
# The terminal's settings read from outside: "raw" when the clock's modes are in force.
modes_of() { stty -a -F "$(tmux -L "$sock" display -p -t clx '#{pane_tty}')"; }
raw_modes() {
  local m
  m=$(modes_of)
  grep -qE '(^| )-icanon( |;|$)' <<<"$m" && grep -qE '(^| )-echo( |;|$)' <<<"$m" &&
    grep -qE '(^| )-icrnl( |;|$)' <<<"$m" && grep -qE '(^| )-ixon( |;|$)' <<<"$m"
}

# After the program of case $1, in a pane of start_pane: the shell's "stty -a" shows line
# mode, echo, CR to NL and flow control as they were; the main screen; the cursor shown.
check_as_found() {
  local name=$1 shown mode
  poll "$step" shows speed || fail "$name: the shell's terminal settings do not show"
  shown=$(pane)
  for mode in icanon echo icrnl ixon; do
    grep -qE "(^| )$mode( |;|\$)" <<<"$shown" || fail "$name: the terminal was left with -$mode"
  done
  [ "$(alternate_on)" = 0 ] || fail "$name: the terminal is still on the alternate screen"
  [ "$(cursor_shown)" = 1 ] || fail "$name: the cursor was left hidden"
}

# ---- 1 and 2: the table, every case in a pane of its own at the same time ----
ending=(HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PIPE IO PWR RTMIN)
crash=(SEGV ABRT)
cases=("${ending[@]}" "${crash[@]}" TSTP burst)
for c in "${cases[@]}"; do start_pane "$c" 80 25 --terminal; done
for c in "${cases[@]}"; do
  on "$c"
  poll "$startup" shows "Press any key" || fail "$c: no title screen"
  keys Space
done
for c in "${cases[@]}"; do
  on "$c"
  poll "$step" blocks || fail "$c: no clock after a key"
  pid=$(cat "$work/pid.$c")
  case $c in
    burst) for ((i = 0; i < 200; i++)); do kill -INT "$pid" 2>/dev/null; done ;;
    RTMIN) kill -s RTMIN "$pid" ;;
    *) kill -s "$c" "$pid" ;;
  esac
done
table=()
for c in "${cases[@]}"; do
  on "$c"
  pid=$(cat "$work/pid.$c")
  if [ "$c" = TSTP ]; then
    # Nothing could continue a stopped process here: the stop is refused and the clock
    # takes its terminal back at once.
    sleep 1
    running "$pid" || fail "TSTP: the clock is $(state_of "$pid") after a stop nobody can continue"
    raw_modes || fail "TSTP: the clock runs on without raw mode: $(modes_of)"
    [ "$(alternate_on)" = 1 ] || fail "TSTP: the clock runs on off the alternate screen"
    [ "$(cursor_shown)" = 0 ] || fail "TSTP: the clock runs on with the cursor shown"
    keys Escape
    poll "$step" shows "Quit program" || fail "TSTP: ESC brings no prompt afterwards"
    keys y
  fi
  poll "$step" test -s "$work/exit.$c" || fail "$c: the program did not end"
  status=$(sed 's/EXIT://' "$work/exit.$c")
  if [[ " ${crash[*]} " = *" $c "* ]]; then
    # Ended by the signal raised again (a sanitizer build reports it and exits with 1).
    [ "$status" != 0 ] || fail "$c: status 0 after a crash signal"
  else
    [ "$status" = 0 ] || fail "$c: status $status, $(cat "$work/err.$c")"
    [ ! -s "$work/err.$c" ] || fail "$c: standard error: $(cat "$work/err.$c")"
  fi
  check_as_found "$c"
  table+=("SIG$c:$status")
done
echo "ok: status and terminal restored after each signal: ${table[*]}"

# ---- 3: job control under an interactive bash ----
new_socket bash
tmux -L "$sock" -f /dev/null new-session -d -s clx -x 80 -y 25 \
  "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color PS1='PROMPT\$ ' bash --norc --noprofile -i" ||
  fail "tmux could not start"
tmux -L "$sock" set-option -t clx status off >/dev/null
poll "$step" shows 'PROMPT\$' || fail "bash: no prompt"
run_clock() {
  keys "sh -c 'echo \$\$ >$work/pid.bash; exec $bin --terminal 2>$work/err.bash'" Enter
  poll "$startup" shows "Press any key" || fail "bash: no title screen"
  pid=$(cat "$work/pid.bash")
  keys Space
  poll "$step" blocks || fail "bash: no clock after a key"
}
run_clock
raw_modes || fail "bash: the clock runs without raw mode: $(modes_of)"

kill -TSTP "$pid"
poll "$step" stopped "$pid" || fail "bash: SIGTSTP did not stop the clock ($(state_of "$pid"))"
poll "$step" shows Stopped || fail "bash: the shell does not report the stop"
[ "$(alternate_on)" = 0 ] || fail "bash: stopped on the alternate screen"
[ "$(cursor_shown)" = 1 ] || fail "bash: stopped with the cursor hidden"

keys bg Enter
poll "$step" running "$pid" || fail "bash: bg did not continue the clock ($(state_of "$pid"))"
sleep 1   # a clock that took the terminal from the background would show by now
running "$pid" || fail "bash: the clock in the background stopped again ($(state_of "$pid")): it touched the terminal"
[ "$(alternate_on)" = 0 ] && ! blocks || fail "bash: the clock in the background drew on the shell's terminal"

keys fg Enter
poll "$step" blocks || fail "bash: fg did not bring the clock back"
poll "$step" raw_modes || fail "bash: after fg the clock runs without raw mode: $(modes_of)"
[ "$(alternate_on)" = 1 ] || fail "bash: after fg the clock is not on the alternate screen"
[ "$(cursor_shown)" = 0 ] || fail "bash: after fg the cursor shows"
! shows 'PROMPT\$' || fail "bash: after fg the shell's lines still show under the clock"

kill -STOP "$pid"
poll "$step" shows Stopped || fail "bash: the shell does not report SIGSTOP"
keys fg Enter
poll "$step" raw_modes || fail "bash: after SIGSTOP and fg the clock runs without raw mode: $(modes_of)"
poll "$step" eval '! shows Stopped' || fail "bash: after SIGSTOP and fg the clock was not drawn again"
keys Escape
poll "$step" shows "Quit program" || fail "bash: after SIGSTOP and fg ESC brings no prompt"
keys y
poll "$step" ended "$pid" || fail "bash: y did not end the clock"
keys 'echo EXIT:$?' Enter
poll "$step" shows EXIT:0 || fail "bash: the clock did not end with status 0 ($(pane | grep EXIT:))"
[ "$(alternate_on)" = 0 ] && [ "$(cursor_shown)" = 1 ] || fail "bash: the terminal was not put back at the end"
[ ! -s "$work/err.bash" ] || fail "bash: standard error: $(cat "$work/err.bash")"
echo "ok: under bash: SIGTSTP gives the terminal back, bg leaves it alone, fg and SIGSTOP+fg take it again, ESC y: status 0"

keys clear Enter
run_clock
# A paste of ^C bytes: one SIGINT after another while the clock ends.
ctrl_c=()
for ((i = 0; i < 60; i++)); do ctrl_c+=(C-c); done
keys "${ctrl_c[@]}"
poll "$step" ended "$pid" || fail "bash: ^C did not end the clock"
keys 'echo EXIT:$?' Enter
poll "$step" shows EXIT:0 || fail "bash: a run of ^C gave $(pane | grep EXIT:)"
[ "$(alternate_on)" = 0 ] && [ "$(cursor_shown)" = 1 ] || fail "bash: the terminal was not put back after ^C"
echo "ok: a pasted run of ^C ends the clock with status 0"
echo PASS
