# The start that every window test shares: how it skips and fails, the tools it needs, the
# program's window backend, the helpers built beside the program, the X pieces (xvfb.bash), and
# the scratch folder with the end that clears it all up.
# Source it after setting prog; failures show the tail of $work/out and $work/err.

# shellcheck source-path=SCRIPTDIR source-path=SCRIPTDIR/lib source=xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.bash"

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*"
    if [ -n "${work:-}" ]; then
        for f in "$work"/out "$work"/err; do
            [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
        done
    fi
    exit 1
}

# Skips unless every named tool is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
    done
}

# Fails without the program, skips where it was built without a window (its window module,
# lib/chronoluminax/window.so beside it, links SDL2).
need_window_program() {
    [ -x "$prog" ] || fail "no program at $prog"
    if command -v ldd >/dev/null 2>&1 &&
        ! ldd "$(dirname "$prog")/lib/chronoluminax/window.so" 2>/dev/null | grep -q 'libSDL2'; then
        skip "the program was built without SDL2 (no window backend)"
    fi
}

# The path of a helper built beside the program (in CLX_BINARY_DIR or the program's folder),
# or nothing.
built_helper() {
    local dir
    for dir in "${CLX_BINARY_DIR:-}" "$(dirname "$prog")"; do
        [ -n "$dir" ] && [ -x "$dir/$1" ] && { echo "$dir/$1"; return; }
    done
}

# Makes the scratch folder $work and sets the environment the program runs in; at exit the
# program ($prog_pid), what the script's own end_helpers ends (when it defines one), every X
# server started and the folder are gone.
begin_window_test() {
    work=$(mktemp -d)
    prog_pid=""
    trap end_window_test EXIT
    # The system's graphics and D-Bus libraries keep some allocations past SDL_Quit; in a
    # sanitizer build that would turn every clean exit into a leak report.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    export SDL_AUDIODRIVER=dummy
}

end_window_test() {
    [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null
    if declare -F end_helpers >/dev/null; then end_helpers; fi
    stop_all_xvfb
    # CLX_KEEP_WORK=PREFIX keeps a copy of the scratch folder (screenshots, logs) as PREFIX.PID.
    [ -n "${CLX_KEEP_WORK:-}" ] && cp -r "$work" "$CLX_KEEP_WORK.$$"
    rm -rf "$work"
}
