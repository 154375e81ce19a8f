#!/usr/bin/env bash
# Every way the window can be lost under the running clock, on virtual X servers without a
# window manager:
#   1. the window destroyed by another program (xdotool windowclose), in a window and in full
#      screen: the run ends as closing the window does, status 0, and no word of Xlib's;
#   2. the program's connection closed by the X server (xdotool windowkill, as xkill does): one
#      line of the program's own, status 1;
#   3. the X server gone (Xvfb killed): the same line and status, within a second.
#
#   bash window_loss.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: window_loss.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
need_window_program
need_tools Xvfb xdotool xwininfo

begin_window_test

# Starts the program with arguments $@, lets its clock start, and waits a moment in it.
start_clock() {
    "$prog" "$@" >"$work/out" 2>"$work/err" &
    prog_pid=$!
    wid=$(find_window)
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --clearmodifiers space
    sleep 1
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
}

lost_line() {
    grep -qx "chronoluminax: lost the connection to the X server $DISPLAY" "$work/err" ||
        fail "$1: not the program's line: $(head -n 3 "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: more than one line: $(head -n 5 "$work/err")"
}

start_xvfb 1024 768

# ---- 1: the window destroyed under the program ----
for how in "window" "window in full screen"; do
    if [ "$how" = window ]; then start_clock --window; else start_clock --window --fullscreen; fi
    xdotool windowclose "$wid"
    wait_exit "$prog_pid" 50
    prog_pid=""
    [ "$status" -eq 0 ] || fail "windowclose ($how): status $status"
    no_xlib_text "$work/err" "windowclose ($how)"
    [ -s "$work/err" ] && fail "windowclose ($how): words on standard error: $(head -n 3 "$work/err")"
    echo "ok: the $how destroyed (xdotool windowclose): status 0 after $took_ms ms, nothing on standard error"
done

# ---- 2: the connection closed by the server ----
start_clock --window
xdotool windowkill "$wid"
wait_exit "$prog_pid" 50
prog_pid=""
[ "$status" -eq 1 ] || fail "windowkill: status $status"
lost_line windowkill
echo "ok: the connection closed (xdotool windowkill): status 1 after $took_ms ms: $(cat "$work/err")"

# ---- 3: the X server gone ----
start_clock --window
kill "$xvfb_pid"
wait_exit "$prog_pid" 10
prog_pid=""
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
[ "$status" -eq 1 ] || fail "X server killed: status $status"
lost_line "X server killed"
echo "ok: the X server killed: status 1 after $took_ms ms: $(cat "$work/err")"

echo "PASS"
