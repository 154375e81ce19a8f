#!/bin/bash
# chronoluminax.scr as the system runs a screensaver (under Wine): /p HWND draws the clock
# into a window that the test made, the face as the shared fit scales it to that window, and
# ends with status 0 when that window goes; /s covers the screen with the clock at once and
# ends on a move of the pointer; /c says there is nothing to set.
name=screensaver
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin 1024x768

# /p: the screensaver's window appears inside the window that the test made, and the run ends
# with status 0 when that window goes. (What it draws there Wine does not show across two
# processes; win_preview_test checks the picture with the preview drawn in its own process.)
wine "$host" preview "$(winpath "$scr")" "$(winpath "$work/preview.ppm")" 3000 1 >"$work/out" 2>&1
status=$?
[ "$status" = 3 ] && fail "/p made no window inside the preview window"
[ "$status" = 0 ] || fail "/p ended with status $status when its window went"
echo "/p: a window inside the given one; status 0 when that window went"
wine "$win/tests/win_preview_test.exe" --gtest_brief=1 >"$work/out" 2>&1 || fail "the preview's picture: $(cat "$work/out")"
echo "/p: the face drawn into the given window as the shared fit scales it"

# /s: full screen at once (no title screen); the pointer's move ends it.
xdotool mousemove 500 400
start_clock "$scr" /s
sleep 4
found=
for attempt in 1 2 3 4 5 6; do
    "$bin/chronoluminax" --snapshot "$work/before.png"
    got=$(shoot "$work/saver.ppm")
    [ "$got" = "1024 768 full" ] || fail "/s: the screensaver's window is '$got', not '1024 768 full'"
    "$bin/sharp_scale" "$work/before.png" 1024 768 "$work/want.ppm"
    if cmp -s "$work/want.ppm" "$work/saver.ppm"; then found=yes; break; fi
    sleep 0.3
done
[ -n "$found" ] || fail "/s: the screen never showed the face as --snapshot draws it"
echo "/s: the face over the whole screen"
xdotool mousemove 700 600
clock_wait 10
[ "$status" = 0 ] || fail "/s ended with status $status after the pointer moved (124: still running)"
echo "/s: status 0 when the pointer moved"

# /c: a message, nothing to set; Enter closes it.
start_clock "$scr" /c
box=$(timeout 15 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
[ -n "$box" ] || fail "/c showed no message"
xdotool windowfocus "$box" 2>/dev/null
click_into "$box"
xdotool key Return
clock_wait 10
[ "$status" = 0 ] || fail "/c ended with status $status"
echo "/c: a message, status 0"
pass
