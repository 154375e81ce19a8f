#!/usr/bin/env bash
# The window's waits while the colon is solid (key 0), when the clock sleeps on its X connection
# until the next minute: what must end that sleep at once does.
#   1. a key: ESC brings the quit prompt (a recorded frame) within two seconds, and N the clock;
#   2. SIGTERM: the run ends within two seconds, status 0.
# A minute turning would end the sleep too, so the steps start well inside a minute.
#
#   bash window_waits.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: window_waits.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
need_window_program
need_tools Xvfb xdotool

begin_window_test

frames() { find "$work/frames" -name 'frame-*.png' 2>/dev/null | wc -l; }
# Waits (up to 2 s) for more than $1 frames; true when they came.
more_frames() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ "$(frames)" -gt "$1" ] && return 0
        sleep 0.02
    done
    return 1
}
# Until the second of the minute is below 45, so that the next steps end before it turns.
inside_a_minute() {
    while [ "$((10#$(date +%S)))" -ge 45 ]; do sleep 0.5; done
}

start_xvfb 880 660
"$prog" --window --record "$work/frames" >"$work/out" 2>"$work/err" &
prog_pid=$!
wid=$(find_window)
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
inside_a_minute
xdotool key --clearmodifiers space
sleep 1
xdotool key --clearmodifiers 0
# The solid colon's flash ends its hold within a second; from there the clock sleeps.
sleep 1.5
n=$(frames)
xdotool key --clearmodifiers Escape
more_frames "$n" || fail "ESC during the solid colon's sleep brought no quit prompt within 2 s"
sleep 0.3
n=$(frames)
xdotool key --clearmodifiers n
more_frames "$n" || fail "N at the quit prompt brought no clock within 2 s"
echo "ok: a key ends the solid colon's sleep at once"

xdotool key --clearmodifiers 0
sleep 1.5
inside_a_minute
kill -TERM "$prog_pid"
wait_exit "$prog_pid" 20
prog_pid=""
[ "$status" = 0 ] || fail "SIGTERM during the solid colon's sleep: status $status"
echo "ok: SIGTERM ends the solid colon's sleep at once (${took_ms} ms), status 0"
echo PASS
