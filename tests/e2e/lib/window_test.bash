# The start that every window test shares: how it skips and fails, the tools it needs, the
# program's window backend, and the helpers built beside the program.
# Source it after setting prog; failures show the tail of $work/out and $work/err.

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
