#!/usr/bin/env bash
# The native Wayland window under weston (nested in a virtual X server, whose keyboard and
# pointer give it a seat), in a session that has both WAYLAND_DISPLAY and DISPLAY: the window
# opens on the compositor, not on the X server; after the title screen it shows exactly the
# face that --snapshot draws, scaled as the window scales it, pixel for pixel; ESC asks to quit
# and "n" brings the clock back; F11, Alt+Enter and a double click go full screen, where the
# picture covers the output exactly and the pointer hides once still (and shows again when
# moved), and back to the same window; ESC and "y" typed at once end the run with status 0.
#
#   bash wayland_window.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_window.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb

end_helpers() { stop_weston; }
begin_window_test
start_weston_x11 1280 800
unset CHRONOLUMINAX_WINDOW

"$prog" --window >"$work/out" 2>"$work/err" &
prog_pid=$!
xdotool windowfocus "$weston_wid"

# The title screen waits for a key; then 0 keeps the colon lit, as the snapshot draws it.
sleep 3
wkey space 0
park_pointer
wait_face_parked 100 || fail "the window never showed the face of --snapshot: $match"
read -r _ w h x y <<<"$match"
# The first window: the largest 4:3 size in steps of 32 x 24 within three quarters of the output.
[ "$w $h" = "800 600" ] || fail "the first window is ${w}x$h, not 800x600"
echo "window: $match"
cp "$work/shot.png" "$work/window.png"
# Both displays were named: the window is the compositor's, none opened on the X server.
if xdotool search --name '^Chronoluminax$' >/dev/null 2>&1; then
    fail "with WAYLAND_DISPLAY and DISPLAY both set the window opened on the X server"
fi

# ESC asks to quit (the face goes), "n" brings the clock back, redrawn in full.
wkey Escape
wait_face_gone 50 || fail "ESC left the face on show for 5 s"
wkey n
park_pointer
wait_face_parked 50 || fail "after ESC, n the clock did not come back: $match"

# Full screen and back, by each of its three ways.
fullscreen_and_back() {
    local how=$1
    shift
    "$@"
    wait_face 50 0 0 1280 800 || fail "$how: full screen does not show the face over the whole output: $match"
    echo "$how, full screen: $match"
    cp "$work/shot.png" "$work/fullscreen.png"
    "$@"
    park_pointer
    wait_face_parked 50 || fail "$how: leaving full screen, the window did not come back: $match"
    [ "$match" = "match $w $h $x $y" ] || fail "$how: the window came back as $match, not $w $h at $x $y"
}
fullscreen_and_back F11 wkey F11
fullscreen_and_back Alt+Enter wkey alt+Return

# A double click in the window goes full screen; there the still pointer hides, so that the
# whole output shows the face, and a move shows it again.
xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click --repeat 2 --delay 80 1
sleep 2.5
wait_face 50 0 0 1280 800 || fail "a double click and a still pointer: not the face alone over the output: $match"
xdotool mousemove_relative 30 20
sleep 0.5
face_now "$work/face.pbm"
weston_shot "$work/shot.png"
"$face_match" "$work/shot.png" "$work/face.pbm" 0 0 1280 800 >/dev/null 2>&1 &&
    fail "the pointer did not show again when moved in full screen"
xdotool click --repeat 2 --delay 80 1
park_pointer
wait_face_parked 50 || fail "a second double click did not leave full screen: $match"

# Typed at once: ESC opens the prompt, y ends the run.
wkey Escape y
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "ESC, y ended with status $status"
[ -s "$work/err" ] && fail "the run wrote to standard error: $(head -n 3 "$work/err")"
echo "PASS"
