#!/usr/bin/env bash
# The clock as a screensaver, on a virtual X server: a window made by another program (x11_probe,
# standing for a screensaver's) handed over with --window-id or XSCREENSAVER_WINDOW.
#   1. --window-id: the clock draws into that window and starts without waiting for a key; it
#      asks the window for none of its keys or pointer events, and a key pressed there reaches
#      the window's owner and leaves the clock running; when the window is destroyed the clock
#      ends with status 0 and no word of Xlib's;
#   2. XSCREENSAVER_WINDOW with no option: the same window; SIGTERM (how a screensaver ends its
#      hack) ends it with status 0 and the window cleared;
#   3. --window-id of no window: a clear message, error 5 at place 1001, status 5.
#
#   bash screensaver.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: screensaver.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
need_window_program
need_tools Xvfb xdotool xwininfo xwd
probe=$(built_helper x11_probe)
measure=$(built_helper xwd_box)
[ -n "$probe" ] || skip "the x11_probe helper is not built (libx11-dev, libxss-dev, libxfixes-dev)"
[ -n "$measure" ] || skip "the xwd_box tool is not built"

begin_window_test
owner_pid=""
end_helpers() { [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null; }
unset XSCREENSAVER_WINDOW

# A window of another program, 800 x 600; its id in $owned, its owner's output in $work/owner.
make_owned_window() {
    "$probe" window 800 600 >"$work/owner" 2>&1 &
    owner_pid=$!
    local i
    for ((i = 0; i < 100; i++)); do
        owned=$(head -n 1 "$work/owner" 2>/dev/null)
        [[ $owned == 0x* ]] && return 0
        sleep 0.05
    done
    fail "the probe made no window: $(cat "$work/owner")"
}

# The lit box of the owned window (800 x 600, so the 4:3 box is the whole window), as
# "W H X0 Y0 X1 Y1" or "W H none".
shot() {
    xwd -silent -id "$owned" >"$work/shot.xwd" 2>/dev/null && "$measure" "$work/shot.xwd"
}

# Waits up to 10 s for the face of the running clock in the owned window: a band about 81 of
# the 200 surface rows tall and at least 300 of the 640 columns wide (a numeral being built is
# 111 columns wide, the title screen's text 152 rows tall, the quit prompt 8 rows).
wait_for_clock() {
    local i w h x0 y0 x1 y1
    for ((i = 0; i < 100; i++)); do
        read -r w h x0 y0 x1 y1 <<<"$(shot)"
        if [ "${x0:-none}" != none ] && [ -n "${y1:-}" ]; then
            local rows=$(((y1 - y0 + 1) * 200 / h)) columns=$(((x1 - x0 + 1) * 640 / w))
            if [ "$rows" -ge 60 ] && [ "$rows" -le 100 ] && [ "$columns" -ge 300 ]; then
                last="$w $h $x0 $y0 $x1 $y1"
                return 0
            fi
        fi
        kill -0 "$prog_pid" 2>/dev/null || fail "$1: the program ended early"
        sleep 0.1
    done
    fail "$1: no clock face in the window (last: $w $h $x0 ${y0:-} ${x1:-} ${y1:-})"
}

start_xvfb 1024 768

# ---- 1: --window-id ----
make_owned_window
"$prog" --window-id "$owned" >"$work/out" 2>"$work/err" </dev/null &
prog_pid=$!
wait_for_clock "--window-id"
echo "ok: --window-id $owned: the clock runs in the window without a key: $last"

# The events someone asks of the window: the owner's and the clock's together.
xwininfo -events -id "$owned" >"$work/events"
wanted=$(sed -n '/Someone wants these events:/,/Do not propagate/p' "$work/events")
for event in PointerMotion ButtonRelease KeyRelease EnterWindow LeaveWindow FocusChange KeymapState; do
    grep -qw "$event" <<<"$wanted" && fail "--window-id: the window's $event events are asked for: $wanted"
done
grep -qw StructureNotify <<<"$wanted" || fail "--window-id: nobody watches the window's structure"
echo "ok: the clock asks the window only for its structure and exposure"

xdotool key --window "$owned" Escape 2>/dev/null
for ((i = 0; i < 20; i++)); do grep -q '^key ' "$work/owner" && break; sleep 0.05; done
grep -q '^key ' "$work/owner" || fail "--window-id: the window's owner did not hear the key"
sleep 0.5
wait_for_clock "--window-id, after a key in the window"
echo "ok: a key in the window goes to its owner; the clock goes on: $last"

xdotool windowclose "$owned"
wait_exit "$prog_pid" 30
prog_pid=""
[ "$status" -eq 0 ] || fail "--window-id: status $status after the window was destroyed"
no_xlib_text "$work/err" "--window-id"
[ -s "$work/err" ] && fail "--window-id: words on standard error: $(head -n 3 "$work/err")"
wait "$owner_pid" 2>/dev/null
owner_pid=""
echo "ok: the window destroyed: status 0 after $took_ms ms"

# ---- 2: XSCREENSAVER_WINDOW ----
make_owned_window
XSCREENSAVER_WINDOW=$owned "$prog" >"$work/out" 2>"$work/err" </dev/null &
prog_pid=$!
wait_for_clock "XSCREENSAVER_WINDOW"
kill -TERM "$prog_pid"
wait_exit "$prog_pid" 30
prog_pid=""
[ "$status" -eq 0 ] || fail "XSCREENSAVER_WINDOW: status $status after SIGTERM"
read -r _ _ lit _ <<<"$(shot)"
[ "$lit" = none ] || fail "XSCREENSAVER_WINDOW: the window was left lit after the end: $(shot)"
echo "ok: XSCREENSAVER_WINDOW=$owned: the clock runs there; SIGTERM: status 0, the window cleared"
xdotool windowclose "$owned"
wait "$owner_pid" 2>/dev/null
owner_pid=""

# ---- 3: no such window ----
"$prog" --window-id 0x1fffff00 >"$work/out" 2>"$work/err" </dev/null &
prog_pid=$!
wait_exit "$prog_pid" 100
prog_pid=""
[ "$status" -eq 5 ] || fail "--window-id of no window: status $status"
grep -q "there is no window 0x1fffff00" "$work/err" || fail "--window-id of no window: $(cat "$work/err")"
grep -qx "Error 5 at pgm-ctr: 1001" "$work/err" || fail "--window-id of no window: no report line"
no_xlib_text "$work/err" "--window-id of no window"
echo "ok: --window-id of no window: status 5: $(tr '\n' ' ' <"$work/err")"

echo "PASS"
