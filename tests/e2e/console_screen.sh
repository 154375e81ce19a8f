#!/usr/bin/env bash
# The terminal program on terminals with and without an alternate screen. The shell prints a
# line, runs the clock (--terminal), which ESC on its title screen ends, and prints a marker
# where its cursor was left:
#   - where TERM's terminfo entry has no alternate screen (TERM=linux, the Linux console) the
#     clock never asks for one: the screen is cleared at the start and at the end, and the
#     shell's next output starts at the top-left (row 1, column 1), in tmux and in GNU screen;
#   - in GNU screen without altscreen, which ignores the request of a TERM that has one
#     (TERM=screen), the same;
#   - in tmux with TERM=xterm-256color the alternate screen is used and the shell's earlier
#     line is there again after the clock, the marker on the line below it.
# Every wait polls against a deadline long enough for a sanitizer build on a busy machine.
# Usage: bash console_screen.sh /path/to/chronoluminax
set -u
bin=${1:?usage: console_screen.sh /path/to/chronoluminax}
command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
command -v screen >/dev/null || { echo "SKIP: GNU screen is not installed (apt-get install screen)"; exit 77; }
export LC_ALL=C.UTF-8

work=$(mktemp -d)
# shellcheck source-path=SCRIPTDIR source=lib/tmux.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux.bash"
screens=()
cleanup() {
  kill_tmux_servers
  local s
  for s in "${screens[@]}"; do screen -S "$s" -X quit >/dev/null 2>&1; done
  rm -rf "$work"
}
trap cleanup EXIT
startup=60

# The shell's part of each case: a line before, the clock, the marker where the cursor is.
shell_line() {
  printf 'printf "EARLIER-LINE\\n"; %q --terminal 2>%q; printf "MARK"; exec sleep 600' "$bin" "$work/err.$1"
}

# Case $1 in a multiplexer $2 (tmux or screen) with TERM=$3; what the screen shows goes to
# $work/shown.$1 through show.
start() {
  local name=$1 mux=$2 term=$3
  case $mux in
    tmux)
      new_socket "$name"
      tmux -L "$sock" -f /dev/null new-session -d -s clx -x 80 -y 25 \
        "env -u DISPLAY -u WAYLAND_DISPLAY TERM=$term sh -c $(printf %q "$(shell_line "$name")")" ||
        fail "$name: tmux could not start"
      tmux -L "$sock" set-option -t clx status off >/dev/null ;;
    screen)
      printf 'altscreen off\nstartup_message off\n' >"$work/screenrc"
      screens+=("clx-e2e-$$-$name")
      screen -dmS "clx-e2e-$$-$name" -c "$work/screenrc" \
        env -u DISPLAY -u WAYLAND_DISPLAY TERM="$term" sh -c "$(shell_line "$name")" ||
        fail "$name: screen could not start" ;;
  esac
}
show() {
  local name=$1 mux=$2
  case $mux in
    tmux) tmux -L "clx-e2e-$$-$name" capture-pane -p -t clx >"$work/shown.$name" 2>/dev/null ;;
    screen) rm -f "$work/shown.$name"
      screen -S "clx-e2e-$$-$name" -p 0 -X hardcopy "$work/shown.$name" >/dev/null 2>&1
      for _ in 1 2 3 4 5 6 7 8 9 10; do [ -f "$work/shown.$name" ] && break; sleep 0.05; done ;;
  esac
  [ -f "$work/shown.$name" ]
}
send_escape() {
  case $2 in
    tmux) tmux -L "clx-e2e-$$-$1" send-keys -t clx Escape ;;
    screen) screen -S "clx-e2e-$$-$1" -p 0 -X stuff $'\033' ;;
  esac
}
title_shows() { show "$1" "$2" && grep -q 'CHRONOLUMINAX' "$work/shown.$1"; }
mark_shows() { show "$1" "$2" && grep -q 'MARK' "$work/shown.$1"; }

# name | multiplexer | TERM | where the marker is: "top" (row 1, column 1, the earlier line
# gone) or "below" (the earlier line on row 1 again, the marker at row 2, column 1)
cases=(
  "tmux-linux|tmux|linux|top"
  "screen-linux|screen|linux|top"
  "screen-screen|screen|screen|top"
  "tmux-xterm|tmux|xterm-256color|below"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name mux term _ <<<"$c"
  start "$name" "$mux" "$term"
done
for c in "${cases[@]}"; do
  IFS='|' read -r name mux term want <<<"$c"
  sock=
  [ "$mux" = tmux ] && sock=clx-e2e-$$-$name
  poll "$startup" title_shows "$name" "$mux" ||
    fail "$name: no title screen: $(cat "$work/shown.$name" "$work/err.$name" 2>/dev/null)"
  if [ "$mux" = tmux ]; then
    on=$(tmux -L "$sock" display -p -t clx '#{alternate_on}')
    case $want in
      top) [ "$on" = 0 ] || fail "$name: the clock asked for an alternate screen that TERM=$term does not have" ;;
      below) [ "$on" = 1 ] || fail "$name: the clock is not on the alternate screen of TERM=$term" ;;
    esac
  fi
  send_escape "$name" "$mux"
  poll 30 mark_shows "$name" "$mux" || fail "$name: the shell's marker does not show: $(cat "$work/shown.$name")"
  first=$(sed -n 1p "$work/shown.$name")
  second=$(sed -n 2p "$work/shown.$name")
  case $want in
    top)
      [ "${first:0:4}" = MARK ] ||
        fail "$name: the shell's next output is not at the top-left: row 1 is '$first', the screen: $(cat "$work/shown.$name")" ;;
    below)
      [ "$first" = EARLIER-LINE ] && [ "${second:0:4}" = MARK ] ||
        fail "$name: the main screen did not come back as it was: $(cat "$work/shown.$name")" ;;
  esac
  grep -q 'CHRONOLUMINAX' "$work/shown.$name" && fail "$name: the clock's title was left on the screen"
  echo "ok: $name (TERM=$term in $mux): the shell's next output $([ "$want" = top ] && echo "at row 1, column 1" || echo "below its earlier line")"
done
echo PASS
