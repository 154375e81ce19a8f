# The pieces of the Windows end-to-end scripts: the programs of the Windows build
# (build/windows) run under Wine, in a prefix of their own made from the one the test run
# prepared (tests/windows/prefix.sh), on an Xvfb of their own. A script sources this file after
# setting `name`; it calls win_begin and ends with pass. Exit status 0 passed, 1 failed, 77
# skipped (with the reason on standard output).

src=${CLX_SOURCE_DIR:?CLX_SOURCE_DIR names the source folder}
bin=${CLX_BINARY_DIR:?CLX_BINARY_DIR names the test build folder}
win="$src/build/windows"
exe="$win/chronoluminax.exe"
scr="$win/chronoluminax.scr"
host="$win/tests/preview_host.exe"
template="$bin/wine/template"

skip() { echo "skipped: $*"; exit 77; }
fail() {
    echo "FAILED: $*"
    [ -n "${work:-}" ] && [ -f "$work/out" ] && { echo "--- the program's output:"; cat "$work/out"; }
    exit 1
}
pass() { echo "passed: ${name:-}"; exit 0; }

# A Windows path for a file of this machine (Wine's Z: drive).
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

xvfb_pid=
clock_pid=
win_end() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-/nonexistent}" ]; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "${work:-}" ] && rm -rf "$work"
}

# Sets up: the folder $work, a prefix of its own (hard links to the prepared one, the registry
# its own files), and, with an argument "WxH", an Xvfb of that size as DISPLAY.
win_begin() {
    command -v wine >/dev/null || skip "wine is not installed"
    [ -x "$exe" ] || [ -f "$exe" ] || skip "the Windows build is missing ($exe)"
    [ -d "$template/drive_c" ] || skip "no Wine prefix was prepared ($template)"
    work="$bin/windows-tests/$name"
    rm -rf "$work"
    mkdir -p "$work"
    trap win_end EXIT
    cp -al "$template" "$work/prefix"
    local reg
    for reg in "$work"/prefix/*.reg; do cp --remove-destination "$template/$(basename "$reg")" "$reg"; done
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all
    unset WAYLAND_DISPLAY
    if [ -n "${1:-}" ]; then
        command -v Xvfb >/dev/null || skip "Xvfb is not installed"
        command -v xdotool >/dev/null || skip "xdotool is not installed"
        Xvfb -displayfd 9 -screen 0 "${1}x24" -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        local i
        for ((i = 0; i < 200; i++)); do
            [ -s "$work/display" ] && break
            sleep 0.05
        done
        [ -s "$work/display" ] || skip "Xvfb did not start"
        export DISPLAY=":$(head -n 1 "$work/display")"
    else
        unset DISPLAY
    fi
}

# Starts the clock (the program and its arguments) in the background: clock_pid.
start_clock() {
    CLX_WAKEUPS_FILE=${wakeups_file:-} wine "$@" >"$work/out" 2>&1 &
    clock_pid=$!
}

# The X window of the clock, once it is there (up to 20 s); focused and clicked once, so that
# typed keys go to it.
clock_window() {
    local wid
    wid=$(timeout 20 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window titled Chronoluminax appeared"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
    echo "$wid"
}

# Clicks once in the middle of X window $1, which gives Wine's window the keyboard.
click_into() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# The status of the clock once it has ended, waiting up to $1 seconds, into `status` (124: still
# running, and then ended). Not in a subshell: only this shell can wait for the clock.
clock_wait() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$clock_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$clock_pid" 2>/dev/null; then
        status=124
        kill "$clock_pid" 2>/dev/null
        return
    fi
    status=0
    wait "$clock_pid" || status=$?
}

# The client area of the clock's window into $1 (PPM); prints "W H full|windowed".
shoot() { wine "$host" shoot "$(winpath "$1")" | tr -d '\r'; }

# The clock's window shows exactly the face of this minute (with a solid colon), at the size
# "W H" and kind ("full" or "windowed") given as $1 $2 $3; $4 names the step. The picture is
# looked at again, every 0.3 s for up to $5 tries (20: what a busy machine may need to finish
# the build or a change of size; 1: this very moment).
expect_face() {
    local want="$1 $2 $3" got try tries=${5:-20} last=
    for ((try = 1; try <= tries; try++)); do
        ((try > 1)) && sleep 0.3
        "$bin/chronoluminax" --snapshot "$work/before.png" || fail "no snapshot"
        got=$(shoot "$work/shot.ppm") || fail "$4: no picture of the window"
        "$bin/chronoluminax" --snapshot "$work/after.png" || fail "no snapshot"
        # A minute that turned meanwhile: once more.
        cmp -s "$work/before.png" "$work/after.png" || { ((tries < 3)) && tries=3; continue; }
        if [ "$got" != "$want" ]; then
            last="the window is '$got', not '$want'"
            continue
        fi
        "$bin/sharp_scale" "$work/before.png" "$1" "$2" "$work/want.ppm" "${colour:-white}" || fail "sharp_scale failed"
        if cmp -s "$work/want.ppm" "$work/shot.ppm"; then
            echo "$4: $got, the face exactly"
            return 0
        fi
        last="the ${1}x$2 window does not show the face as the shared fit scales it ($(cmp "$work/want.ppm" "$work/shot.ppm" | head -n 1))"
    done
    fail "$4: $last"
}

# The first size the window should have in a usable area of W x H: the largest 4:3 size in
# steps of 32 x 24 within three quarters of each side.
first_size() {
    local steps=$(($1 * 3 / 4 / 32)) down=$(($2 * 3 / 4 / 24))
    ((down < steps)) && steps=$down
    echo "$((steps * 32)) $((steps * 24))"
}
