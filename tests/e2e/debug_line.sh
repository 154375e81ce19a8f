#!/usr/bin/env bash
# CHRONOLUMINAX_DEBUG=1: each backend names what it chose in one line on standard error at
# start, and without the variable (or with 0) it writes nothing there.
#   1. headless: the backend, no route, its wait mode.
#   2. terminal (in tmux): the character set and colour depth of the terminal's profile, the
#      line written before the picture so that the picture stays whole.
#   3. window (in Xvfb): the video driver, the drawing route, the wait on the X connection.
# Usage: bash debug_line.sh /path/to/chronoluminax
set -u
prog=${1:?usage: debug_line.sh /path/to/chronoluminax}
# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "$0")/lib/window_test.bash"
need_tools timeout grep
begin_window_test
unset DISPLAY WAYLAND_DISPLAY

# 1. headless, with and without the variable
for value in 1 0 ""; do
    CHRONOLUMINAX_DEBUG=$value timeout -s TERM 1 "$prog" --headless </dev/null >"$work/out" 2>"$work/err"
    lines=$(grep -c '^chronoluminax: backend=' "$work/err")
    if [ "$value" = 1 ]; then
        grep -qx 'chronoluminax: backend=headless route=none wait=input+\(timer\|capped\) charset=none colours=none' "$work/err" ||
            fail "headless: no debug line"
        [ "$lines" = 1 ] || fail "headless: $lines debug lines"
    else
        [ -s "$work/err" ] && fail "headless with CHRONOLUMINAX_DEBUG='$value' wrote: $(head -c 200 "$work/err")"
    fi
done

# 2. terminal
if command -v tmux >/dev/null 2>&1; then
    sock="clx-debug-$$"
    tmux -L "$sock" -f /dev/null new-session -d -s clx -x 80 -y 30 \
        "env LC_ALL=C.UTF-8 TERM=xterm-256color CHRONOLUMINAX_DEBUG=1 $prog --terminal --blocks half 2>$work/terr"
    for ((i = 0; i < 100; i++)); do
        tmux -L "$sock" capture-pane -p -t clx | grep -q 'Chronoluminax\|any key' && break
        sleep 0.05
    done
    tmux -L "$sock" kill-server 2>/dev/null
    grep -qx 'chronoluminax: backend=terminal route=cells wait=terminal+\(timer\|capped\) charset=half colours=256' "$work/terr" ||
        fail "terminal: no debug line: $(cat "$work/terr")"
fi

# 3. window
if command -v Xvfb >/dev/null 2>&1 && [ -x "$(dirname "$prog")/lib/chronoluminax/window.so" ]; then
    start_xvfb 800 600
    CHRONOLUMINAX_DEBUG=1 timeout -s TERM 3 "$prog" --window >"$work/out" 2>"$work/err"
    grep -qx 'chronoluminax: backend=window video=x11 route=x11-image wait=x11-connection+\(timer\|capped\) charset=none colours=[a-z0-9]*' "$work/err" ||
        fail "window: no debug line"
    stop_xvfb
fi
echo "PASS: one debug line for the headless, terminal and window backends"
