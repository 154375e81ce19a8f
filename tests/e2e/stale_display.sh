#!/usr/bin/env bash
# A DISPLAY that names no X server must not give an invisible clock: --window stops with a
# clear message, and with no options the program says where else it can run. An X server that
# refuses the connection (it asks for a cookie that the user's XAUTHORITY does not hold): one
# line saying so with the server's own reason, and no line of Xlib's besides.
set -u
bin=${1:?usage: stale_display.sh PATH-TO-chronoluminax}
"$bin" --help 2>/dev/null | grep -q -- '--window' || { echo "skipped: built without the window"; exit 77; }

# Find a display number with no server behind it.
n=97
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

fail() { echo "FAIL: $*"; exit 1; }

out=$(DISPLAY=":$n" timeout 20 "$bin" --window </dev/null 2>&1)
status=$?
[ $status -eq 124 ] && fail "--window with no X server kept running"
[ $status -ne 0 ] || fail "--window with no X server exited 0"
grep -q "no display could be reached" <<<"$out" || fail "no clear message: $out"

out=$(DISPLAY=":$n" timeout 20 "$bin" </dev/null 2>&1 | cat)
grep -q -- "--headless" <<<"$out" || fail "no options, no display, no terminal: $out"

if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
    work=$(mktemp -d)
    trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    xauth -f "$work/cookie" add :0 . "$(mcookie)" 2>/dev/null
    Xvfb -displayfd 9 -auth "$work/cookie" -screen 0 640x480x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    d=":$(head -n 1 "$work/display")"
    # The sanitizers' leak report of the display libraries is not the program's output.
    out=$(ASAN_OPTIONS=detect_leaks=0 XAUTHORITY="$work/none" DISPLAY="$d" timeout 20 "$bin" --window </dev/null 2>&1)
    status=$?
    [ $status -ne 0 ] && [ $status -ne 124 ] || fail "--window refused by the X server ended with status $status"
    first=$(head -n 1 <<<"$out")
    [[ "$first" == "chronoluminax: window: cannot start the video system: the X server $d refused the connection: "?* ]] ||
        fail "not one clear line for a refused connection: $out"
    [ "$(grep -c "Authorization required" <<<"$out")" = 1 ] || fail "the server's reason is not said once: $out"
    echo "refused by the X server: $first"
fi
echo "stale display: refused with a clear message"
