#!/usr/bin/env bash
# A key let go never repeats. The compositor tells the window the keyboard's repeat delay and
# rate, and the window types the repeats of a held key itself; a key pressed while the clock
# sleeps with a solid colon is read at once, and the clock then holds to the end of the
# second's flash without reading the connection, so the key's release waits unread behind the
# hold. Here weston's repeat delay is 200 ms, shorter than the hold: ESC, pressed for 30 ms and
# let go just after the clock's second begins (the half second of the system clock, where the
# colon's flash lights), must open the quit prompt and leave it open (a repeated ESC would close
# it again at once, before it is ever shown), and "n" brings the clock back. Five times.
#
#   bash wayland_key_repeat.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_key_repeat.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb

end_helpers() { stop_weston; }
begin_window_test
weston_keyboard=$'repeat-delay=200\nrepeat-rate=1' start_weston_x11 1024 768
unset CHRONOLUMINAX_WINDOW

"$prog" --window >"$work/out" 2>"$work/err" &
prog_pid=$!
xdotool windowfocus "$weston_wid"
sleep 3
wkey space 0
park_pointer
wait_face_parked 100 || fail "the window never showed the face of --snapshot: $match"

# Sleeps until $1 nanoseconds after the next second of the system clock begins.
sleep_past_second() {
    local left=$((1000000000 - 10#$(date +%N) + $1))
    sleep "$((left / 1000000000)).$(printf '%09d' $((left % 1000000000)))"
}

for try in 1 2 3 4 5; do
    # The first second of the solid colon's sleep holds no flash: a second in.
    sleep 1.2
    sleep_past_second 550000000
    wkey Escape
    wait_face_gone 30 || fail "try $try: ESC let go during the hold did not leave the quit prompt on show"
    # Still asking a second later: no repeat of ESC answered the prompt.
    sleep 1
    face_now "$work/face.pbm"
    weston_shot "$work/shot.png"
    "$face_match" "$work/shot.png" "$work/face.pbm" >/dev/null 2>&1 &&
        fail "try $try: the quit prompt closed by itself after ESC"
    wkey n
    park_pointer
    wait_face_parked 50 || fail "try $try: after ESC, n the clock did not come back: $match"
done

wkey Escape y
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "ESC, y ended with status $status"
[ -s "$work/err" ] && fail "the run wrote to standard error: $(head -n 3 "$work/err")"
echo "PASS"
