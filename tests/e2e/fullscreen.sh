#!/usr/bin/env bash
# Full screen on every desktop, on virtual X servers:
#   1. no window manager (a kiosk): --fullscreen covers the screen; the screensaver is held off
#      and the still pointer hides there; F11, Alt+Enter and a double click leave and enter full
#      screen, and leaving comes back to the window's size and place, also after a move; in a
#      window the screensaver runs and the pointer stays; the window carries its icon;
#   2. a 3840 x 2160 screen: the first window is three quarters of it, 4:3, centred;
#   3. with a window manager (openbox, when installed): F11 in and out, back to size and place.
#
#   bash fullscreen.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: fullscreen.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
need_window_program
need_tools Xvfb xdotool xwininfo xprop xset
# The screensaver's state and the pointer's image come from a probe built beside the program.
probe=$(built_helper x11_probe)

begin_window_test
wm_pid=""
end_helpers() { [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; }

# Keys go to the window with the input focus; without a window manager that follows the
# pointer, which a move of the window can leave outside it, so the clock's window takes the
# focus first.
send() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
    xdotool key --clearmodifiers "$@"
}

start_program() {
    "$prog" "$@" >"$work/out" 2>"$work/err" &
    prog_pid=$!
    wid=$(find_window)
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

end_program() {
    kill -TERM "$prog_pid"
    wait_exit "$prog_pid" 50
    prog_pid=""
    [ "$status" -eq 0 ] || fail "$1: status $status after SIGTERM"
    no_xlib_text "$work/err" "$1"
}

# Waits up to $2 tenths of a second until the probe's answer to $1 is $3; fails naming $4.
wait_probe() {
    local what=$1 tenths=$2 want=$3 name=$4 i got=
    for ((i = 0; i < tenths; i++)); do
        got=$("$probe" "$what")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$name: the $what is $got, not $want"
}

# Checks that the probe's answer to $1 stays $2 for $3 tenths of a second; fails naming $4.
stays_probe() {
    local what=$1 want=$2 tenths=$3 name=$4 i got
    for ((i = 0; i < tenths; i++)); do
        got=$("$probe" "$what")
        [ "$got" = "$want" ] || fail "$name: the $what became $got"
        sleep 0.1
    done
}

# ---- 1: no window manager ----
start_xvfb 1600 1000
full="0 0 1600 1000"
# The first window: 992 x 744 (three quarters of 1600 x 1000 in steps of 32 x 24), centred.
windowed="304 128 992 744"

start_program --window --fullscreen
wait_geometry "$wid" "$full" 50 "--fullscreen without a window manager"
echo "ok: --fullscreen without a window manager covers the screen: $full"
# The icon at every size a taskbar or a task switcher may pick, read back from _NET_WM_ICON.
icons=$(xprop -len 1000000 -id "$wid" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | tr '\n' ' ')
[ "$icons" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] ||
    fail "the window's _NET_WM_ICON holds '$icons', not 16, 32, 48, 64, 128 and 256 pixels"
echo "ok: the window carries its icon at ${icons% }"

if [ -n "$probe" ]; then
    # The screensaver comes after one idle second (set while the program holds the server, which
    # forgets it when its last client leaves).
    xset s 1 1
    stays_probe screensaver off 22 "full screen"
    # The pointer (in the middle of the screen, over the window) has been still for 2 s.
    wait_probe cursor 10 hidden "full screen, pointer still for two seconds"
    xdotool mousemove 200 200
    wait_probe cursor 10 visible "full screen, pointer moved"
    wait_probe cursor 30 hidden "full screen, pointer still again"
    echo "ok: full screen: the screensaver is held off; the pointer hides after 2 s, shows when moved"
else
    echo "x11_probe is not built: the screensaver and the pointer were not checked"
fi

send F11
wait_geometry "$wid" "$windowed" 50 "F11 out of full screen"
if [ -n "$probe" ]; then
    xdotool mousemove 800 500
    wait_probe screensaver 30 on "in a window"
    [ "$("$probe" cursor)" = visible ] || fail "in a window: the pointer was hidden"
fi
send F11
wait_geometry "$wid" "$full" 50 "F11 into full screen"
send F11
wait_geometry "$wid" "$windowed" 50 "F11 out of full screen again"
echo "ok: F11 out, in and out: $windowed, $full, $windowed"

send alt+Return
wait_geometry "$wid" "$full" 50 "Alt+Enter into full screen"
send alt+Return
wait_geometry "$wid" "$windowed" 50 "Alt+Enter out of full screen"
echo "ok: Alt+Enter in and out"

# A burst of presses, each switching while the last switch may still be under way: none is
# lost (an odd count ends in full screen). A switch waits for the X server's replies, which can
# take the next press off the connection; the clock must still see it.
send --delay 150 F11 F11 F11 F11 F11 F11 F11 F11 F11 F11 F11
wait_geometry "$wid" "$full" 50 "eleven F11 in a burst"
send F11
wait_geometry "$wid" "$windowed" 50 "F11 out after the burst"
echo "ok: eleven F11 in a burst, none lost"

# Back to a place of the user's choosing, not to the first one.
xdotool windowmove "$wid" 40 30
moved="40 30 992 744"
wait_geometry "$wid" "$moved" 30 "moving the window"
send F11
wait_geometry "$wid" "$full" 50 "F11 into full screen after a move"
send F11
wait_geometry "$wid" "$moved" 50 "F11 back to the moved window"
echo "ok: F11 comes back to the moved window: $moved"

xdotool mousemove 500 400 click --repeat 2 --delay 80 1
wait_geometry "$wid" "$full" 50 "a double click into full screen"
xdotool mousemove 500 400 click --repeat 2 --delay 80 1
wait_geometry "$wid" "$moved" 50 "a double click out of full screen"
echo "ok: a double click in and out"
end_program "no window manager"
stop_xvfb

# ---- 2: a 4K screen ----
start_xvfb 3840 2160
start_program --window
# Three quarters of 3840 x 2160 is 2880 x 1620: 67 steps of 32 x 24, centred.
wait_geometry "$wid" "848 276 2144 1608" 50 "the first window on a 3840 x 2160 screen"
echo "ok: the first window on a 3840 x 2160 screen: 848 276 2144 1608"
end_program "4K"
stop_xvfb

# ---- 3: with a window manager ----
if ! command -v openbox >/dev/null 2>&1; then
    echo "openbox is not installed: full screen under a window manager was not checked"
    echo "PASS"
    exit 0
fi
start_xvfb 1600 1000
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"
start_program --window
# openbox has framed the window (on a busy machine that can take more than a moment).
for ((i = 0; i < 100; i++)); do
    xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
    sleep 0.1
done
# A user presses F11 on a window that is shown and has the focus: on a busy machine openbox may
# still be mapping it after the frame is there, and a focus asked of a window not yet shown fails.
for ((i = 0; i < 100; i++)); do
    xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsViewable' &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && break
    xdotool windowfocus "$wid" 2>/dev/null
    sleep 0.1
done
sleep 0.5
first=$(geometry "$wid")
send F11
wait_geometry "$wid" "$full" 50 "F11 into full screen under openbox"
send F11
wait_geometry "$wid" "$first" 50 "F11 out of full screen under openbox"
xdotool windowmove "$wid" 100 80
sleep 0.5
moved=$(geometry "$wid")
[ "$moved" != "$first" ] || fail "openbox did not move the window"
send F11
wait_geometry "$wid" "$full" 50 "F11 into full screen after a move under openbox"
send F11
wait_geometry "$wid" "$moved" 50 "F11 back to the moved window under openbox"
echo "ok: under openbox F11 goes to $full and back to $first, and after a move back to $moved"
end_program "openbox"

echo "PASS"
