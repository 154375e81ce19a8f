#!/usr/bin/env bash
# The native Wayland window on an output of scale 2 (weston nested in a virtual X server): the
# window takes the same share of the output in the compositor's units, and its buffer has the
# output's own pixels, so that the picture is exactly the face that --snapshot draws scaled to
# those pixels (sharp, not enlarged by the compositor), in the window and in full screen.
#
#   bash wayland_scale.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_scale.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb

end_helpers() { stop_weston; }
begin_window_test
start_weston_x11 1280 800 2
unset CHRONOLUMINAX_WINDOW

env -u DISPLAY "$prog" --window --color amber >"$work/out" 2>"$work/err" &
prog_pid=$!
xdotool windowfocus "$weston_wid"
sleep 3
wkey space 0
park_pointer
# 640 x 400 units: the first window is 384 x 288 of them, 768 x 576 of the output's pixels.
wait_face_parked 100 --color amber || fail "at scale 2 the window never showed the face of --snapshot: $match"
read -r _ w h _ <<<"$match"
[ "$w $h" = "768 576" ] || fail "at scale 2 the window's picture is ${w}x$h pixels, not 768x576"
echo "scale 2, window: $match"
wkey F11
wait_face 50 0 0 1280 800 --color amber || fail "at scale 2 full screen does not show the face over the output: $match"
echo "scale 2, full screen: $match"
wkey Escape y
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "ESC, y ended with status $status"
echo "PASS"
