#!/usr/bin/env bash
# How a run of the native Wayland window ends, and which window system it takes. Under weston
# nested in a virtual X server: SIGTERM ends it with status 0 and nothing said; weston killed
# under it ends it at once with one line naming the compositor and status 1; with both
# WAYLAND_DISPLAY and DISPLAY set, CHRONOLUMINAX_WINDOW=x11 opens the window on the X server
# instead, and a value other than wayland or x11 is refused in one line, status 1.
#
#   bash wayland_ends.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_ends.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb

end_helpers() { stop_weston; }
begin_window_test
start_weston_x11 800 600
unset CHRONOLUMINAX_WINDOW

# Shown, then ended by each way, with its status and its words on standard error.
run_until_shown() {
    "$@" >"$work/out" 2>"$work/err" &
    prog_pid=$!
    local i box=
    for ((i = 0; i < 100; i++)); do
        # Lit pixels on weston's output: the numerals being built, or the title.
        if xwd -silent -id "$weston_wid" >"$work/weston.xwd" 2>/dev/null; then
            # (wider than the pointer, which weston draws too)
            box=$("$measure" "$work/weston.xwd")
            read -r _ _ x0 _ x1 _ <<<"$box"
            [ "$x0" != none ] && [ $((x1 - x0)) -gt 100 ] && break
        fi
        kill -0 "$prog_pid" 2>/dev/null || fail "$*: the program ended early: $(head -n 3 "$work/err")"
        sleep 0.1
    done
    [ "$x0" != none ] && [ $((x1 - x0)) -gt 100 ] || fail "$*: the window showed nothing"
}

while IFS='|' read -r name how want_status want_err; do
    run_until_shown "$prog" --window
    case $how in
        term) kill -TERM "$prog_pid" ;;
        compositor) kill -KILL "$weston_pid"; wait "$weston_pid" 2>/dev/null; weston_pid= ;;
    esac
    wait_exit "$prog_pid" 50
    prog_pid=
    [ "$status" -eq "$want_status" ] || fail "$name: status $status, not $want_status ($(head -n 3 "$work/err"))"
    lines=$(wc -l <"$work/err")
    if [ -z "$want_err" ]; then
        [ "$lines" -eq 0 ] || fail "$name: standard error has $(head -n 3 "$work/err")"
    else
        [ "$lines" -eq 1 ] && grep -qx "$want_err" "$work/err" ||
            fail "$name: standard error is not the one line '$want_err': $(head -n 5 "$work/err")"
    fi
    echo "$name: status $status $(cat "$work/err")"
done <<ROWS
SIGTERM|term|0|
weston killed|compositor|1|chronoluminax: lost the connection to the Wayland compositor $WAYLAND_DISPLAY
ROWS

# The choice of window system with both displays named. weston is gone; the X server is left.
CHRONOLUMINAX_WINDOW=x11 "$prog" --window >"$work/out" 2>"$work/err" &
prog_pid=$!
find_window >/dev/null
kill -TERM "$prog_pid"
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "CHRONOLUMINAX_WINDOW=x11: status $status ($(head -n 3 "$work/err"))"
echo "CHRONOLUMINAX_WINDOW=x11: the window opened on the X server"

CHRONOLUMINAX_WINDOW=mir "$prog" --window >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "CHRONOLUMINAX_WINDOW is 'mir'; it can be wayland or x11" "$work/err" ||
    fail "CHRONOLUMINAX_WINDOW=mir: status $status, $(head -n 3 "$work/err")"
echo "PASS"
