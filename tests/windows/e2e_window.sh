#!/bin/bash
# The clock's own window on Windows (under Wine, on an Xvfb of 1600 x 1000): its first size,
# the face exactly as the shared fit scales --snapshot, in a window, in full screen (F11, Alt+Enter,
# a double click) and back, the quit prompt left with n, closing the window, the end of the
# session, and ESC, y.
name=window
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin 1600x1000

read -r mw mh ww wh < <(wine "$host" monitor | tr -d '\r')
[ "$mw $mh" = "1600 1000" ] || fail "Wine sees a monitor of ${mw}x$mh, not the X server's 1600x1000"
size=$(first_size "$ww" "$wh")

# 1: the first size, the clock, full screen in and out by each of its ways, the prompt; with
# CHRONOLUMINAX_DEBUG, the line of what the run chose.
CHRONOLUMINAX_DEBUG=1 start_clock "$exe"
wid=$(clock_window)
click_into "$wid"
xdotool key space
sleep 3            # the numerals are built
xdotool key 0      # a solid colon, so that the face is the snapshot's at any moment
sleep 0.5
expect_face $size windowed "the first window"
xdotool key F11
sleep 1
expect_face 1600 1000 full "full screen by F11"
xdotool key F11
sleep 1
expect_face $size windowed "back from full screen by F11"
xdotool key alt+Return
sleep 1
expect_face 1600 1000 full "full screen by Alt+Enter"
xdotool key alt+Return
sleep 1
expect_face $size windowed "back from full screen by Alt+Enter"
click_into "$wid"
xdotool click --repeat 2 --delay 80 1
sleep 1
expect_face 1600 1000 full "full screen by a double click"
xdotool click --repeat 2 --delay 80 1
sleep 1
expect_face $size windowed "back by a double click"
# ESC asks; n goes back to the clock, drawn in full, the colon as it was.
xdotool key Escape
prompt=
for ((i = 0; i < 20; i++)); do
    sleep 0.3
    shoot "$work/prompt.ppm" >/dev/null
    cmp -s "$work/prompt.ppm" "$work/shot.ppm" || { prompt=1; break; }
done
[ -n "$prompt" ] || fail "ESC did not bring the quit prompt"
xdotool key n
sleep 0.7
expect_face $size windowed "n at the quit prompt"
xdotool key Escape
sleep 0.3
xdotool key y
clock_wait 10
[ "$status" = 0 ] || fail "ESC, y ended with status $status"
echo "ESC, y: status 0"
grep -qE '^chronoluminax: backend=window video=win32 route=gdi-dib wait=messages\+waitable-timer(-high-resolution)? charset=none colours=rgb888.?$' "$work/out" ||
    fail "CHRONOLUMINAX_DEBUG=1 did not give the line of the window's choices"

# 2: closing the window, as its close button does.
start_clock "$exe" --fullscreen --color amber
wid=$(clock_window)
click_into "$wid"
xdotool key space
sleep 3
xdotool key 0
sleep 0.5
colour=amber expect_face 1600 1000 full "--fullscreen --color amber"
wine "$host" close || fail "cannot close the window"
clock_wait 10
[ "$status" = 0 ] || fail "closing the window ended with status $status"
echo "the window closed: status 0"

# 3: the end of the session (log-off, shut-down), during the start-up build.
start_clock "$exe"
clock_window >/dev/null
wine "$host" endsession || fail "cannot end the session"
clock_wait 10
[ "$status" = 0 ] || fail "the end of the session ended the run with status $status"
echo "the end of the session: status 0"
pass
