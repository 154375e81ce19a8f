#!/usr/bin/env bash
# The terminal program end to end, in a tmux pane:
#   1. title, a key, the clock (block characters, the colon flashing), ESC, the quit prompt,
#      y: exit status 0 and the terminal as it was (main screen, line mode with echo).
#   2. SIGTERM during the clock: the same clean end.
#   3. Without a display the program picks the terminal by itself; ESC on the title ends it.
#
# The pane is 80 x 30: with the usual cells (twice as tall as wide) that is the 4:3 picture
# with one terminal cell for each column of the 80 x 25 text grid, where printed text shows
# as characters. Text row r then falls on pane row (r - 1) * 30 / 25 (0-based), column c on
# pane column c - 1.
# Usage: bash terminal.sh /path/to/chronoluminax
set -u
bin=${1:?usage: terminal.sh /path/to/chronoluminax}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
export LC_ALL=C.UTF-8   # tmux and bash count characters, not bytes

work=$(mktemp -d)
sockets=()
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  if [ -n "${sock:-}" ]; then
    echo "--- the pane:"
    tmux -L "$sock" capture-pane -p -t clx 2>/dev/null
  fi
  exit 1
}

cols=80 rows=30
pane_row() { echo $((($1 - 1) * rows / 25)); }   # 0-based pane row of text row $1

# Starts case $1 in a new tmux server: the program with arguments $2..., then, in the same
# pane, its exit status into $work/exit.$1, a marker and the terminal's settings.
start_case() {
  local name=$1
  shift
  sock=clx-e2e-$$-$name
  sockets+=("$sock")
  {
    echo "echo \$\$ >$(printf %q "$work/pid.$name")"
    printf 'exec %q' "$bin"
    for arg in "$@"; do printf ' %q' "$arg"; done
    echo " 2>$(printf %q "$work/err.$name")"
  } >"$work/inner.$name"
  {
    echo "sh $(printf %q "$work/inner.$name")"
    echo "echo EXIT:\$? >$(printf %q "$work/exit.$name")"
    echo "clear; echo AFTER-THE-CLOCK; stty -a"
    echo "exec sleep 600"
  } >"$work/outer.$name"
  tmux -L "$sock" -f /dev/null new-session -d -s clx -x "$cols" -y "$rows" \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color sh $(printf %q "$work/outer.$name")" ||
    fail "tmux could not start"
  tmux -L "$sock" set-option -t clx status off >/dev/null
}

pane() { tmux -L "$sock" capture-pane -p -J -t clx; }
pane_line() { pane | sed -n "$(($1 + 1))p"; }
alternate_on() { tmux -L "$sock" display -p -t clx '#{alternate_on}'; }
keys() { tmux -L "$sock" send-keys -t clx "$@"; }

# Waits up to $4 seconds until pane row $1 (0-based) holds text $3 from column $2 (0-based).
wait_text() {
  local row=$1 col=$2 text=$3 limit=$4 i line
  for ((i = 0; i < limit * 10; i++)); do
    line=$(pane_line "$row")
    [ "${line:col:${#text}}" = "$text" ] && return 0
    sleep 0.1
  done
  return 1
}

# The number of non-ASCII (block) characters in the pane.
block_count() { pane | tr -d '\n -~' | wc -m; }

wait_clock() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(block_count)" -gt 100 ] && ! pane | grep -q CHRONOLUMINAX && return 0
    sleep 0.1
  done
  return 1
}

wait_file() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# After the program: exit status 0, nothing on standard error, and the pane back on the main
# screen in line mode with echo, showing the shell's output and no clock.
check_restored() {
  local name=$1 i
  wait_file "$work/exit.$name" 15 || fail "$name: the program did not end"
  [ "$(cat "$work/exit.$name")" = EXIT:0 ] || fail "$name: $(cat "$work/exit.$name"), $(cat "$work/err.$name")"
  [ ! -s "$work/err.$name" ] || fail "$name: standard error: $(cat "$work/err.$name")"
  for ((i = 0; i < 50; i++)); do pane | grep -q speed && break; sleep 0.1; done
  pane | grep -q AFTER-THE-CLOCK || fail "$name: the shell's output does not show"
  [ "$(alternate_on)" = 0 ] || fail "$name: the terminal is still on the alternate screen"
  [ "$(block_count)" = 0 ] || fail "$name: the clock still shows"
  pane | grep -qE '(^| )icanon( |$)' || fail "$name: the terminal was left out of line mode"
  pane | grep -qE '(^| )echo( |$)' || fail "$name: the terminal was left without echo"
}

# ---- 1. a whole run ----
start_case run --terminal
wait_text "$(pane_row 4)" 30 "CHRONOLUMINAX 2.51" 60 || fail "no title at row 4, column 31"
wait_text "$(pane_row 21)" 33 "Press any key" 1 || fail "no 'Press any key' at row 21, column 34"
[ "$(alternate_on)" = 1 ] || fail "the program does not use the alternate screen"
keys Space
wait_clock || fail "no clock after a key on the title screen"
first=$(pane)
changed=
for ((i = 0; i < 30; i++)); do
  sleep 0.1
  [ "$(pane)" != "$first" ] && { changed=yes; break; }
done
[ -n "$changed" ] || fail "the clock did not change for 3 seconds: the colon does not flash"
keys Escape
wait_text "$(pane_row 12)" 30 "Quit program? (Y/N)" 10 || fail "ESC did not bring the quit prompt"
[ "$(block_count)" = 0 ] || fail "the clock shows behind the quit prompt"
keys y
check_restored run
echo "ok: title, clock, quit prompt, y: status 0 and the terminal restored"

# ---- 2. SIGTERM during the clock ----
start_case term --terminal --blocks braille
wait_text "$(pane_row 4)" 30 "CHRONOLUMINAX 2.51" 60 || fail "term: no title"
keys Enter
wait_clock || fail "term: no clock"
kill -TERM "$(cat "$work/pid.term")" || fail "term: no process to signal"
check_restored term
echo "ok: SIGTERM on the clock: status 0 and the terminal restored"

# ---- 3. the terminal chosen without being asked for; ESC on the title ----
start_case auto
wait_text "$(pane_row 4)" 30 "CHRONOLUMINAX 2.51" 60 || fail "auto: no title on the terminal"
keys Escape
check_restored auto
echo "ok: without a display the terminal is chosen; ESC on the title ends the run"
echo PASS
