# The Wayland pieces of the end-to-end scripts: weston nested in a virtual X server (its x11
# backend gives it a seat: the X server's keyboard and pointer), weston without any input
# (its headless backend: no seat), screenshots of either, and the face the window must show.
# Source it after window_test.bash; it uses prog, work, skip and fail, and ends what it started
# through end_helpers.

weston_pid=
weston_wid=
# How screenshots are taken: x11 (xwd of the output's window) or screenshooter (weston's own,
# for its headless backend).
shot_by=x11

# Skips unless the program has its Wayland window module and the tools are there.
need_wayland_program() {
    need_window_program
    [ -f "$(dirname "$prog")/lib/chronoluminax/wayland.so" ] ||
        skip "the program was built without the Wayland window (no lib/chronoluminax/wayland.so)"
    need_tools weston xwd xdotool
    face_match=$(built_helper face_match)
    measure=$(built_helper xwd_box)
    [ -n "$face_match" ] && [ -n "$measure" ] || skip "the face_match and xwd_box tools are not built"
}

# A private runtime folder, as a login session has one.
wayland_runtime() {
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# weston's settings: a plain desktop colour behind the window, no panel, no animations, so
# that a screenshot shows the window alone on one colour. weston_keyboard, when set, is the
# [keyboard] section's lines (repeat-delay=..., repeat-rate=...).
weston_config() {
    cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
    [ -z "${weston_keyboard:-}" ] || printf '[keyboard]\n%s\n' "$weston_keyboard" >>"$work/weston.ini"
}

# Waits until the socket $1 of a weston just started exists (up to 10 s).
wait_socket() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ -S "$XDG_RUNTIME_DIR/$1" ] && return 0
        kill -0 "$weston_pid" 2>/dev/null || skip "weston did not start: $(tail -n 3 "$work/weston.log")"
        sleep 0.05
    done
    skip "weston made no socket $1: $(tail -n 3 "$work/weston.log")"
}

# Starts weston on its x11 backend, an output of $1 x $2 pixels at scale $3 (default 1), in an
# Xvfb a little larger, and points
# WAYLAND_DISPLAY at it; weston_shell=kiosk-shell.so makes every window full screen. DISPLAY
# stays set, as in a desktop session that has both. The pointer is parked in a corner, unless
# $4 is noparking.
start_weston_x11() {
    local w=$1 h=$2 scale=${3:-1} socket="wl-clx-$$-${#xvfb_pids[@]}"
    start_xvfb $((w + 64)) $((h + 64))
    wayland_runtime
    weston_config
    # weston takes the output's size in its own units: the pixels divided by the scale.
    weston --backend=x11-backend.so --use-pixman --config="$work/weston.ini" --socket="$socket" \
        --shell="${weston_shell:-desktop-shell.so}" \
        --width=$((w / scale)) --height=$((h / scale)) --scale="$scale" --idle-time=0 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    wait_socket "$socket"
    export WAYLAND_DISPLAY=$socket
    weston_wid=$(timeout 10 xdotool search --sync --class '^Weston Compositor$' 2>/dev/null | head -n 1)
    [ -n "$weston_wid" ] || fail "weston's output window did not appear"
    [ "${4:-}" = noparking ] || park_pointer
}

# Puts weston's pointer in the bottom-right corner of its output, where little of it shows.
park_pointer() {
    local g
    g=$(xwininfo -id "$weston_wid" | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w - 1, h - 1 }')
    # A weston that started under the X pointer may keep its own pointer at 0,0 however the X
    # pointer then moves inside its output's window (about one start in three here); leaving
    # the window and entering it again puts it where X has it. So the pointer leaves (the X
    # screen is larger than the output) and enters at the corner; twice, so that a move a busy
    # weston misses still leaves it there.
    # shellcheck disable=SC2086
    set -- $g
    local k
    for k in 1 2; do
        xdotool mousemove $(($1 + 24)) $(($2 + 24))
        sleep 0.1
        xdotool mousemove "$1" "$2"
        sleep 0.1
    done
    sleep 0.2
}

# Starts weston without a seat (its headless backend), an output of $1 x $2 pixels; its
# screenshots come from weston-screenshooter, which --debug allows.
start_weston_headless() {
    local socket="wl-clx-$$-headless"
    wayland_runtime
    weston_config
    weston --backend=headless-backend.so --use-pixman --debug --config="$work/weston.ini" \
        --socket="$socket" --width="$1" --height="$2" --idle-time=0 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    shot_by=screenshooter
    wait_socket "$socket"
    export WAYLAND_DISPLAY=$socket
    unset DISPLAY
}

stop_weston() {
    [ -n "$weston_pid" ] || return 0
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
    weston_pid=
}

# Writes what weston shows now to $1 (PNG).
weston_shot() {
    case $shot_by in
        screenshooter)
            local dir="$work/screenshooter" f
            rm -rf "$dir"
            mkdir -p "$dir"
            (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1) || return 1
            f=$(ls "$dir"/*.png 2>/dev/null | head -n 1)
            [ -n "$f" ] && mv "$f" "$1"
            ;;
        *)
            xwd -silent -id "$weston_wid" >"$work/weston.xwd" 2>/dev/null || return 1
            "$measure" "$work/weston.xwd" "$1" >/dev/null
            ;;
    esac
}

# The face as --snapshot draws it at the time of day now, to $1.
face_now() { "$prog" --snapshot "$1" "${@:2}" 2>>"$work/err"; }

# Waits up to $1 tenths of a second until the screenshot matches the face of this minute
# (face_match's arguments after the face in $2...); the last answer is in $match.
wait_face() {
    local tenths=$1 i
    shift
    match="no screenshot could be taken"
    for ((i = 0; i < tenths; i++)); do
        face_now "$work/face.pbm" || fail "no snapshot of the face"
        if weston_shot "$work/shot.png" && match=$("$face_match" "$work/shot.png" "$work/face.pbm" "$@" 2>&1); then
            return 0
        fi
        kill -0 "$prog_pid" 2>/dev/null || fail "the program ended early: $(tail -n 3 "$work/err")"
        sleep 0.1
    done
    return 1
}

# Waits up to $1 tenths of a second until the screenshot no longer shows the face of this
# minute (the quit prompt took its place); false if it stays.
wait_face_gone() {
    local i
    for ((i = 0; i < $1; i++)); do
        sleep 0.1
        face_now "$work/face.pbm"
        weston_shot "$work/shot.png" || continue
        "$face_match" "$work/shot.png" "$work/face.pbm" >/dev/null 2>&1 || return 0
    done
    return 1
}

# wait_face for a window that does not cover the output: the compositor's pointer belongs in
# the corner, off the window, and a busy weston under load may miss the moves that put it
# there, leaving its arrow over the picture. So every second without a match it is parked
# again. (Not for full screen, where the program itself must hide a still pointer.)
wait_face_parked() {
    local tenths=$1 left
    shift
    for ((left = tenths; left > 0; left -= 10)); do
        wait_face $((left < 10 ? left : 10)) "$@" && return 0
        park_pointer
    done
    return 1
}

# Sends keys to weston's output window, which hands them to the focused surface.
wkey() { xdotool key --window "$weston_wid" --delay 60 "$@"; }

# wlroots compositors (cage, sway) refuse to run as root: they and the clock run as nobody, with
# a runtime folder of nobody's own.
# (An array, not a function: a function started in the background is a subshell, whose pid is
# not the compositor's.)
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)

nobody_runtime() {
    chmod 711 "$work"
    export XDG_RUNTIME_DIR="$work/runtime-nobody"
    mkdir -p "$XDG_RUNTIME_DIR"
    chown 65534:65534 "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # The program must be reachable for nobody.
    "${as_nobody[@]}" test -x "$prog" || skip "nobody cannot run $prog"
}

# Waits up to 10 s for a socket of a wlroots compositor (pid $1) in the runtime folder and
# points WAYLAND_DISPLAY at it.
wait_wlroots_socket() {
    local pid=$1 i s
    for ((i = 0; i < 200; i++)); do
        s=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)
        if [ -n "$s" ]; then
            export WAYLAND_DISPLAY=$s
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || skip "the compositor did not start: $(tail -n 3 "$work/compositor.log")"
        sleep 0.05
    done
    skip "the compositor made no socket: $(tail -n 3 "$work/compositor.log")"
}
