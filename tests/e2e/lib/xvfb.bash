# The X pieces of the end-to-end scripts that drive the window: virtual X servers, the program's
# window and its geometry, screenshots. window_test.bash sources it; the functions use prog (the
# program), work (the scratch folder), skip and fail, and its end calls stop_all_xvfb.

xvfb_pids=()
xvfb_pid=

# Starts an Xvfb of $1 x $2 pixels on a display number it picks itself, and points DISPLAY at it.
start_xvfb() {
    local file="$work/display.${#xvfb_pids[@]}" i
    # -noreset: the server does not reset when its last client leaves, which for a moment
    # refuses the next client (a clock started just after another ended).
    Xvfb -displayfd 9 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 9>"$file" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    xvfb_pids+=("$xvfb_pid")
    for ((i = 0; i < 200; i++)); do
        [ -s "$file" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || skip "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
        sleep 0.05
    done
    [ -s "$file" ] || skip "Xvfb gave no display number"
    export DISPLAY=":$(head -n 1 "$file")"
    unset WAYLAND_DISPLAY
}

# Ends the X server started last.
stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

stop_all_xvfb() {
    local p
    for p in "${xvfb_pids[@]}"; do kill "$p" 2>/dev/null; done
}

# "X Y W H" of window $1 as the server has it now.
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { if (w != "") print x, y, w, h }'
}

# Waits up to $3 tenths of a second until window $1 has the geometry $2 ("X Y W H"); fails with
# the name $4 otherwise.
wait_geometry() {
    local wid=$1 want=$2 tenths=$3 name=$4 i got=
    for ((i = 0; i < tenths; i++)); do
        got=$(geometry "$wid")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$name: the window is at $got (x y width height), not $want"
}

# The id of the program's window, once it has appeared (up to 20 s).
find_window() {
    local wid
    wid=$(timeout 20 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window titled Chronoluminax appeared"
    echo "$wid"
}

# Waits up to $2 tenths of a second for process $1 to end; its status goes to $status and the
# time it took after this call began, in milliseconds, to $took_ms.
wait_exit() {
    local pid=$1 tenths=$2 i start
    start=$(date +%s%N)
    for ((i = 0; i < tenths * 5; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.02
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end within $((tenths / 10)).$((tenths % 10)) s"
    wait "$pid"
    status=$?
    took_ms=$((($(date +%s%N) - start) / 1000000))
}

# Xlib's own words, which the program must never leave on its standard error ($1).
no_xlib_text() {
    if grep -qE 'X Error|Xlib|XIO|X connection to|failed request' "$1"; then
        fail "$2: Xlib's words on standard error: $(head -n 3 "$1")"
    fi
}
