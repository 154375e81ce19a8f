#!/usr/bin/env bash
# The native Wayland window on a compositor without a seat (weston's headless backend: no
# keyboard, no pointer): no crash; nobody can answer the title screen, so the clock starts at
# once and shows exactly the face that --snapshot draws, here full screen over the output; a
# signal ends it with status 0 and nothing said.
#
#   bash wayland_noseat.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_noseat.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools weston-screenshooter

end_helpers() { stop_weston; }
begin_window_test
start_weston_headless 800 600
unset CHRONOLUMINAX_WINDOW

"$prog" --window --fullscreen >"$work/out" 2>"$work/err" &
prog_pid=$!
# The colon flashes (no key can make it solid): the face matches while it is lit.
wait_face 150 0 0 800 600 || fail "without a seat the clock did not show the face of --snapshot: $match"
echo "no seat, full screen: $match"
kill -TERM "$prog_pid"
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "SIGTERM without a seat: status $status"
[ -s "$work/err" ] && fail "the run wrote to standard error: $(head -n 3 "$work/err")"
echo "PASS"
