#!/usr/bin/env bash
# Job control and late signals of the terminal program, end to end:
#   1. under an interactive bash in tmux: SIGTSTP from outside, bg, then fg, on the title
#      screen, with a solid colon and at the quit prompt: bash sends a running job no SIGCONT
#      on fg, and the clock still takes the terminal back and shows what it showed (a clock
#      that only waits for a key or for the minute would never look);
#   2. SIGTTIN and SIGTTOU from another process: the clock stops with the terminal put back
#      as found (main screen, cursor shown, line mode), as for SIGTSTP, and fg takes it again;
#   3. an ending signal and then a crash signal from another process, back to back: the first
#      ending counts (status 0), the terminal as it was.
#
# Every wait polls against a deadline, long enough for a sanitizer build on a busy machine;
# a step that the clock takes at once is given a few seconds.
# Usage: bash job_control.sh /path/to/chronoluminax
set -u
bin=${1:?usage: job_control.sh /path/to/chronoluminax}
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
soon=4       # seconds for a step the clock takes at once

on() { sock=clx-e2e-$$-$1; }
shows() { pane | grep -q -- "$1"; }
blocks() { [ "$(pane | tr -d '\n -~' | wc -m)" -gt 100 ]; }
cursor_shown() { tmux -L "$sock" display -p -t clx '#{cursor_flag}'; }
state_of() { awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
stopped() { [ "$(state_of "$1")" = T ]; }
running() { local s; s=$(state_of "$1"); [ -n "$s" ] && [ "$s" != T ]; }
ended() { [ -z "$(state_of "$1")" ] || [ "$(state_of "$1")" = Z ]; }
modes_of() { stty -a -F "$(tmux -L "$sock" display -p -t clx '#{pane_tty}')"; }
raw_modes() {
  local m
  m=$(modes_of)
  grep -qE '(^| )-icanon( |;|$)' <<<"$m" && grep -qE '(^| )-echo( |;|$)' <<<"$m"
}
taken() { raw_modes && [ "$(alternate_on)" = 1 ] && [ "$(cursor_shown)" = 0 ]; }
given_back() { [ "$(alternate_on)" = 0 ] && [ "$(cursor_shown)" = 1 ]; }

# ---- 3 first: its panes start at once and run beside the rest ----
late=(TERM:SEGV HUP:ABRT INT:BUS)
for c in "${late[@]}"; do start_pane "${c/:/-}" 80 25 --terminal; done

# ---- 1 and 2: under an interactive bash ----
new_socket bash
tmux -L "$sock" -f /dev/null new-session -d -s clx -x 80 -y 25 \
  "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color PS1='PROMPT\$ ' bash --norc --noprofile -i" ||
  fail "tmux could not start"
tmux -L "$sock" set-option -t clx status off >/dev/null
poll "$step" shows 'PROMPT\$' || fail "bash: no prompt"
keys "sh -c 'echo \$\$ >$work/pid.bash; exec $bin --terminal 2>$work/err.bash'" Enter
poll "$startup" shows "Press any key" || fail "bash: no title screen"
pid=$(cat "$work/pid.bash")

# SIGTSTP from outside, bg, fg; then what `$1` says must show again at once.
stop_bg_fg() {
  local where=$1 check=$2
  kill -TSTP "$pid"
  poll "$step" stopped "$pid" || fail "$where: SIGTSTP did not stop the clock ($(state_of "$pid"))"
  poll "$step" given_back || fail "$where: stopped without the terminal put back"
  keys clear Enter
  keys bg Enter
  poll "$step" running "$pid" || fail "$where: bg did not continue the clock"
  poll "$step" shows 'PROMPT\$' || fail "$where: the shell has no prompt after bg"
  keys fg Enter
  poll "$soon" taken || fail "$where: fg of the running clock did not take the terminal back ($(modes_of | head -c 200))"
  poll "$soon" eval "$check" || fail "$where: after fg the clock does not show again"
}
stop_bg_fg "title screen" 'shows "Press any key"'
keys Space
poll "$step" blocks || fail "bash: no clock after a key"
keys 0
sleep 0.5
stop_bg_fg "solid colon" blocks
keys Escape
poll "$step" shows "Quit program" || fail "bash: ESC brings no prompt"
stop_bg_fg "quit prompt" 'shows "Quit program"'
echo "ok: fg of the running clock takes the terminal back at the title, with a solid colon and at the prompt"

for sig in TTIN TTOU; do
  kill -s "$sig" "$pid"
  poll "$step" stopped "$pid" || fail "SIG$sig: the clock did not stop ($(state_of "$pid"))"
  poll "$step" given_back || fail "SIG$sig: stopped on the alternate screen or with the cursor hidden"
  poll "$step" shows Stopped || fail "SIG$sig: the shell does not report the stop"
  keys fg Enter
  poll "$step" taken || fail "SIG$sig: fg did not take the terminal back"
  poll "$step" eval 'shows "Quit program"' || fail "SIG$sig: after fg the prompt does not show again"
done
keys y
poll "$step" ended "$pid" || fail "bash: y did not end the clock"
keys 'echo EXIT:$?' Enter
poll "$step" shows EXIT:0 || fail "bash: the clock did not end with status 0 ($(pane | grep EXIT:))"
[ ! -s "$work/err.bash" ] || fail "bash: standard error: $(cat "$work/err.bash")"
echo "ok: SIGTTIN and SIGTTOU from outside stop the clock with the terminal put back, and fg takes it again"

# ---- 3: the ending signal, then a crash signal ----
for c in "${late[@]}"; do
  on "${c/:/-}"
  poll "$startup" shows "Press any key" || fail "$c: no title screen"
  keys Space
done
for c in "${late[@]}"; do
  on "${c/:/-}"
  poll "$step" blocks || fail "$c: no clock after a key"
  p=$(cat "$work/pid.${c/:/-}")
  kill -s "${c%:*}" "$p"
  kill -s "${c#*:}" "$p"
done
for c in "${late[@]}"; do
  on "${c/:/-}"
  poll "$step" test -s "$work/exit.${c/:/-}" || fail "$c: the program did not end"
  status=$(sed 's/EXIT://' "$work/exit.${c/:/-}")
  [ "$status" = 0 ] || fail "SIG${c%:*} then SIG${c#*:}: status $status ($(head -c 300 "$work/err.${c/:/-}"))"
  check_terminal_restored "$c"
done
echo "ok: a crash signal from another process after an ending signal changes nothing: status 0"
echo PASS
