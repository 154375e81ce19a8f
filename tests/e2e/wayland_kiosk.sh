#!/usr/bin/env bash
# The clock as the one program of a kiosk: cage runs `chronoluminax --fullscreen`, and the
# window fills cage's output at once, in full screen, where the still pointer hides: after the
# title screen the whole output is exactly the face that --snapshot draws. cage runs nested (wlroots' wayland backend) in a weston whose
# kiosk shell gives cage's output all of its own, in a virtual X server that gives both a seat;
# cage sets both WAYLAND_DISPLAY and DISPLAY (its Xwayland), and the window is the native one.
# ESC and y end the clock, and cage with it, status 0.
#
#   bash wayland_kiosk.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_kiosk.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb cage setpriv

cage_pid=
end_helpers() {
    [ -n "$cage_pid" ] && kill -KILL "$cage_pid" 2>/dev/null
    stop_weston
}
begin_window_test
weston_shell=kiosk-shell.so start_weston_x11 1024 768 1 noparking
# cage runs as nobody (it refuses root) and reaches weston's socket by its path.
weston_socket="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
chmod 711 "$XDG_RUNTIME_DIR"
chmod 777 "$weston_socket"
nobody_runtime
unset CHRONOLUMINAX_WINDOW
: >"$work/err"
: >"$work/err.env"
chmod 666 "$work/err" "$work/err.env"
WAYLAND_DISPLAY=$weston_socket WLR_BACKENDS=wayland WLR_RENDERER=pixman \
    "${as_nobody[@]}" cage -- sh -c 'echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY DISPLAY=$DISPLAY" >"$1.env"; exec "$0" --fullscreen 2>"$1"' \
    "$prog" "$work/err" >"$work/compositor.log" 2>&1 &
cage_pid=$!
prog_pid=$cage_pid
xdotool windowfocus "$weston_wid"
sleep 4
wkey space 0
# The pointer moves onto the clock and then keeps still: in full screen it hides.
xdotool mousemove_relative 5 5
wait_face 100 0 0 1024 768 || fail "in cage the clock does not fill the output with the face of --snapshot: $match"
echo "cage: $match ($(cat "$work/err.env"))"
cp "$work/shot.png" "$work/kiosk.png"
wkey Escape y
wait_exit "$cage_pid" 50
cage_pid=
prog_pid=
[ "$status" -eq 0 ] || fail "cage ended with status $status after ESC, y: $(tail -n 3 "$work/compositor.log")"
[ -s "$work/err" ] && fail "the clock wrote to standard error: $(head -n 3 "$work/err")"
echo "PASS"
