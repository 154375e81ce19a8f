#!/bin/bash
# The keys of the Windows window (under Wine): ESC on the title screen ends at once; a burst
# typed ahead during the start-up build (any key, ESC, y) is kept, in order, and ends the run
# with status 0 once the numerals are built, with no other key.
name=keys
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin 1024x768

# ESC on the title screen.
start_clock "$exe"
wid=$(clock_window)
click_into "$wid"
sleep 3
xdotool key Escape
clock_wait 10
[ "$status" = 0 ] || fail "ESC on the title screen ended with status $status"
echo "ESC on the title screen: status 0"

# The burst, typed while the numerals are being drawn.
start_clock "$exe"
wid=$(clock_window)
click_into "$wid"
xdotool key --delay 20 x Escape y
clock_wait 20
[ "$status" = 0 ] || fail "x, ESC, y typed ahead ended with status $status (124: still running)"
echo "x, ESC, y typed ahead during the build: status 0"

# A burst of colon keys and cursor keys typed ahead changes nothing of the run's end: the
# last of them (0) makes the colon solid, and the face is then the snapshot's.
start_clock "$exe"
wid=$(clock_window)
click_into "$wid"
xdotool key --delay 10 space 1 Left 9 F1 Home 5 Up 2 0
sleep 3.5
read -r _ _ ww wh < <(wine "$host" monitor | tr -d '\r')
expect_face $(first_size "$ww" "$wh") windowed "after a typed-ahead burst ending in 0"
# Then at once, and half a second later: a flashing colon would be off in one of them.
expect_face $(first_size "$ww" "$wh") windowed "at once" 1
sleep 0.5
expect_face $(first_size "$ww" "$wh") windowed "half a second later" 1
xdotool key Escape y
clock_wait 10
[ "$status" = 0 ] || fail "ESC, y ended with status $status"
pass
