#!/usr/bin/env bash
# A DISPLAY that names no X server must not give an invisible clock: --window stops with a
# clear message, and with no options the program says where else it can run.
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
echo "stale display: refused with a clear message"
