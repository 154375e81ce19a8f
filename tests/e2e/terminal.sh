#!/usr/bin/env bash
# The terminal program end to end, in a tmux pane:
#   1. title, a key, the clock (block characters, the colon flashing), ESC, the quit prompt,
#      y: exit status 0 and the terminal as it was (main screen, line mode with echo).
#   2. SIGTERM during the clock: the same clean end.
#   3. Without a display the program picks the terminal by itself; ESC on the title ends it.
#   4. ESC and y sent in one call (one write, as a fast typist or a multiplexer sends them)
#      are two keys: the quit prompt and its answer end the run.
#
# The pane is 80 x 25, the usual terminal: with cells twice as tall as wide its 4:3 picture is
# 67 x 25 cells, and the 80 x 25 text grid is laid over the whole pane, so text row r, column c
# shows at pane row r, column c (capture-pane line r - 1, character c - 1).
#
# Every wait polls against a deadline of wall-clock seconds, long enough for a sanitizer build
# on a busy machine (ctest runs the tests side by side): the script fails on what the pane
# shows, never because the program was merely slow.
# Usage: bash terminal.sh /path/to/chronoluminax
set -u
bin=${1:?usage: terminal.sh /path/to/chronoluminax}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
export LC_ALL=C.UTF-8   # tmux and bash count characters, not bytes

work=$(mktemp -d)
# shellcheck source-path=SCRIPTDIR source=lib/tmux.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux.bash"
cleanup() {
  kill_tmux_servers
  rm -rf "$work"
}
trap cleanup EXIT

cols=80 rows=25
startup=60   # seconds for the start-up drawing of the numerals to reach the title
step=30      # seconds for any later step: a key answered, a frame written, the run ended

# Starts case $1 in a new tmux server on the usual terminal: the program with arguments $2...,
# then, in the same pane, its exit status into $work/exit.$1, a marker and the terminal's
# settings.
start_case() {
  local name=$1
  shift
  start_pane "$name" "$cols" "$rows" "$@"
}

pane_line() { pane | sed -n "$(($1 + 1))p"; }

# True when pane row $1 (0-based) holds text $3 from column $2 (0-based).
has_text() {
  local line
  line=$(pane_line "$1")
  [ "${line:$2:${#3}}" = "$3" ]
}
# Waits up to $4 seconds until pane row $1 (0-based) holds text $3 from column $2 (0-based).
wait_text() { poll "$4" has_text "$1" "$2" "$3"; }

# The number of non-ASCII (block) characters in the pane.
block_count() { pane | tr -d '\n -~' | wc -m; }
no_blocks() { [ "$(block_count)" = 0 ]; }

clock_shows() { [ "$(block_count)" -gt 100 ] && ! pane | grep -q CHRONOLUMINAX; }
wait_clock() { poll "$step" clock_shows; }

pane_differs() { [ "$(pane)" != "$1" ]; }

wait_file() { poll "$2" test -s "$1"; }
settings_show() { pane | grep -q speed; }   # stty -a has run after the program

# After the program: exit status 0, nothing on standard error, and the pane back on the main
# screen in line mode with echo, showing the shell's output and no clock.
check_restored() {
  local name=$1
  wait_file "$work/exit.$name" "$step" || fail "$name: the program did not end"
  [ "$(cat "$work/exit.$name")" = EXIT:0 ] || fail "$name: $(cat "$work/exit.$name"), $(cat "$work/err.$name")"
  [ ! -s "$work/err.$name" ] || fail "$name: standard error: $(cat "$work/err.$name")"
  poll "$step" settings_show || fail "$name: the shell's terminal settings do not show"
  check_terminal_restored "$name"
  [ "$(block_count)" = 0 ] || fail "$name: the clock still shows"
}

# ---- 1. a whole run ----
start_case run --terminal
wait_text 3 30 "CHRONOLUMINAX 2.51" "$startup" || fail "no title at row 4, column 31"
wait_text 20 33 "Press any key" "$step" || fail "no 'Press any key' at row 21, column 34"
wait_text 8 9 "This program generates a running chronoluminax which displays" "$step" ||
  fail "no first instruction line at row 9, column 10"
poll "$step" no_blocks || fail "the title screen shows blocks beside its text"
[ "$(alternate_on)" = 1 ] || fail "the program does not use the alternate screen"
keys Space
wait_clock || fail "no clock after a key on the title screen"
poll "$step" pane_differs "$(pane)" || fail "the clock did not change for $step seconds: the colon does not flash"
keys Escape
wait_text 11 30 "Quit program? (Y/N)" "$step" || fail "ESC did not bring the quit prompt to row 12, column 31"
poll "$step" no_blocks || fail "the clock shows behind the quit prompt"
keys y
check_restored run
echo "ok: title, clock, quit prompt, y: status 0 and the terminal restored"

# ---- 2. SIGTERM during the clock ----
start_case term --terminal --blocks braille
wait_text 3 30 "CHRONOLUMINAX 2.51" "$startup" || fail "term: no title"
keys Enter
wait_clock || fail "term: no clock"
kill -TERM "$(cat "$work/pid.term")" || fail "term: no process to signal"
check_restored term
echo "ok: SIGTERM on the clock: status 0 and the terminal restored"

# ---- 3. the terminal chosen without being asked for; ESC on the title ----
start_case auto
wait_text 3 30 "CHRONOLUMINAX 2.51" "$startup" || fail "auto: no title on the terminal"
keys Escape
check_restored auto
echo "ok: without a display the terminal is chosen; ESC on the title ends the run"

# ---- 4. ESC and y together ----
start_case together --terminal
wait_text 3 30 "CHRONOLUMINAX 2.51" "$startup" || fail "together: no title"
keys Space
wait_clock || fail "together: no clock"
keys Escape y
check_restored together
echo "ok: ESC and y in one write end the run: status 0 and the terminal restored"
echo PASS
