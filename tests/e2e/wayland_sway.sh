#!/usr/bin/env bash
# The native Wayland window under sway (headless, no input devices), which offers what weston
# does not: the screensaver is held off (idle inhibition) only while the window is full screen,
# and the compositor's close (swaymsg kill, as a title bar's close button sends it) ends the run
# with status 0.
#
#   bash wayland_sway.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_sway.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools sway swaymsg setpriv

sway_pid=
end_helpers() { [ -n "$sway_pid" ] && kill -KILL "$sway_pid" 2>/dev/null; }
begin_window_test
nobody_runtime
unset CHRONOLUMINAX_WINDOW WAYLAND_DISPLAY DISPLAY
printf 'output HEADLESS-1 resolution 800x600\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_nobody[@]}" sway -c "$work/sway.conf" >"$work/compositor.log" 2>&1 &
sway_pid=$!
wait_wlroots_socket "$sway_pid"
for ((i = 0; i < 100; i++)); do
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$SWAYSOCK" ] && break
    sleep 0.05
done
[ -n "$SWAYSOCK" ] || skip "sway made no IPC socket"
export SWAYSOCK
sway_do() { "${as_nobody[@]}" swaymsg "$@" 2>&1; }

# The window's idle inhibition as sway reports it, once the window is there.
inhibited() {
    sway_do -t get_tree | awk -F': ' '/"app_id": "chronoluminax"/ { found = 1 } found && /"inhibit_idle"/ { gsub(/[ ,]/, "", $2); print $2; exit }'
}

"${as_nobody[@]}" "$prog" --window >"$work/out" 2>"$work/err" &
prog_pid=$!
for ((i = 0; i < 100; i++)); do
    [ -n "$(inhibited)" ] && break
    kill -0 "$prog_pid" 2>/dev/null || fail "the program ended early: $(head -n 3 "$work/err")"
    sleep 0.1
done
while read -r step want; do
    [ "$step" = window ] || sway_do "[app_id=chronoluminax] fullscreen $step" >/dev/null
    for ((i = 0; i < 30; i++)); do
        [ "$(inhibited)" = "$want" ] && break
        sleep 0.1
    done
    [ "$(inhibited)" = "$want" ] || fail "full screen $step: sway has inhibit_idle $(inhibited), not $want"
    echo "$step: inhibit_idle $want"
done <<'ROWS'
window false
enable true
disable false
ROWS

sway_do '[app_id=chronoluminax] kill' >/dev/null
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "the compositor's close ended the run with status $status: $(head -n 3 "$work/err")"
[ -s "$work/err" ] && fail "the run wrote to standard error: $(head -n 3 "$work/err")"
echo "PASS"
