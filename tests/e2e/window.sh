#!/usr/bin/env bash
# The clock in a desktop window, on a virtual X server: the window appears with its title, the
# numerals are built, the title screen fills a centred 4:3 box in windows of several shapes
# (black bars beside or above and below), F11 toggles full screen without counting as a key,
# a key starts the clock, ESC asks to quit, "n" brings the clock back, ESC and "y" in one burst
# end the run with status 0. A second run checks that SIGTERM ends it cleanly as well, and a
# third (with the window_demo tool) that a held key repeats and that each kind of key is read
# once, in order, with its PC character or scan code.
#
#   bash window.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: window.sh /path/to/chronoluminax}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
need_window_program
need_tools Xvfb xdotool xwd

# The screenshot meter is a tool of this project, built beside the program.
measure=$(built_helper xwd_box)
[ -n "$measure" ] || skip "the xwd_box tool is not built"

begin_window_test
start_xvfb 1600 1000

# ---- helpers ----
# Prints "W H X0 Y0 X1 Y1" (or "W H none") for the window as it is shown now.
shot() {
    xwd -silent -id "$wid" >"$work/shot.xwd" 2>/dev/null || return 1
    "$measure" "$work/shot.xwd"
}

# The centred 4:3 box of a W x H window, rounded as the window backend rounds it: "BX BY BW BH".
box_for() {
    local w=$1 h=$2 bw bh
    if [ $((w * 3)) -le $((h * 4)) ]; then
        bw=$w
        bh=$(((w * 6 + 4) / 8))
        [ "$bh" -gt "$h" ] && bh=$h
    else
        bh=$h
        bw=$(((h * 8 + 3) / 6))
        [ "$bw" -gt "$w" ] && bw=$w
    fi
    echo "$(((w - bw) / 2)) $(((h - bh) / 2)) $bw $bh"
}

# Checks the lit box of the last shot, in surface pixels, against ranges for each edge:
# lit_within NAME LEFT_MIN LEFT_MAX TOP_MIN TOP_MAX RIGHT_MIN RIGHT_MAX BOTTOM_MIN BOTTOM_MAX.
# Prints the reason and returns 1 when it does not fit.
lit_within() {
    local name=$1
    shift
    # shellcheck disable=SC2086
    set -- $last "$@"
    local w=$1 h=$2
    if [ "$3" = none ]; then
        echo "$name: nothing lit in the ${w}x${h} window"
        return 1
    fi
    local bx by bw bh
    read -r bx by bw bh <<<"$(box_for "$w" "$h")"
    awk -v w="$w" -v h="$h" -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" \
        -v bx="$bx" -v by="$by" -v bw="$bw" -v bh="$bh" -v name="$name" \
        -v l0="$7" -v l1="$8" -v t0="$9" -v t1="${10}" -v r0="${11}" -v r1="${12}" -v b0="${13}" -v b1="${14}" '
    BEGIN {
        # The edges of the lit box in surface pixels (640 x 200 over the 4:3 box).
        left = (x0 - bx) * 640 / bw; right = (x1 + 1 - bx) * 640 / bw - 1
        top = (y0 - by) * 200 / bh; bottom = (y1 + 1 - by) * 200 / bh - 1
        # Nothing may be lit in the bars (one pixel of smoothing allowed at the box edge).
        if (x0 < bx - 1 || y0 < by - 1 || x1 > bx + bw || y1 > by + bh) {
            printf "%s: lit pixels outside the 4:3 box %d,%d %dx%d of the %dx%d window: %d,%d-%d,%d\n", \
                name, bx, by, bw, bh, w, h, x0, y0, x1, y1; exit 1
        }
        if (left < l0 || left > l1 || top < t0 || top > t1 || right < r0 || right > r1 || bottom < b0 || bottom > b1) {
            printf "%s: in the %dx%d window the lit box is at surface x %.1f-%.1f, y %.1f-%.1f; wanted x %s-%s..%s-%s, y %s-%s..%s-%s\n", \
                name, w, h, left, right, top, bottom, l0, l1, r0, r1, t0, t1, b0, b1; exit 1
        }
    }'
}

# Waits (up to $2 tenths of a second) until the shown picture passes check $1 (a function).
# The last measurement is left in $last.
wait_for() {
    local check=$1 tenths=$2 i
    for ((i = 0; i < tenths; i++)); do
        if last=$(shot) && "$check" >"$work/why" 2>&1; then
            return 0
        fi
        kill -0 "$prog_pid" 2>/dev/null || fail "the program ended early ($(cat "$work/why" 2>/dev/null))"
        sleep 0.1
    done
    fail "$(cat "$work/why")"
}

# The title screen: text from column 9 to 72 and from row 4 to row 21 of the 80 x 25 grid,
# cells x 64-583 and y 24-175; the exact ink depends on the 8 x 8 glyphs.
title_shown() { lit_within "title screen" 62 72 22 27 560 585 160 177; }
# The quit prompt: "Quit program? (Y/N)" at row 12, columns 31-49: cells x 240-391, y 88-95.
prompt_shown() { lit_within "quit prompt" 238 248 86 90 376 393 91 97; }
# The clock: numerals across the middle, lit only inside the box, well taller than text.
clock_shown() {
    local out
    out=$(lit_within "clock" -2 642 -2 201 -2 642 -2 201) || { echo "$out"; return 1; }
    # shellcheck disable=SC2086
    set -- $last
    local bh
    bh=$(box_for "$1" "$2" | cut -d' ' -f4)
    if [ $(((${6} - ${4}) * 200 / bh)) -lt 40 ] || [ $(((${6} - ${4}) * 200 / bh)) -gt 120 ]; then
        echo "clock: lit rows $4-$6 of a box $bh tall do not look like the numerals"
        return 1
    fi
}

size_is() {
    # shellcheck disable=SC2086
    set -- $last
    [ "$1 $2" = "$want_size" ] || { echo "window is $1x$2, not $want_size"; return 1; }
}
resized_title() { size_is && title_shown; }

send() { xdotool key --clearmodifiers "$@"; }

start_program() {
    "$prog" --window >"$work/out" 2>"$work/err" &
    prog_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window titled Chronoluminax appeared"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
}

# ---- run 1: the whole dialogue ----
start_program
# The build of the numerals takes about two seconds, then the title screen waits for a key.
wait_for title_shown 300
echo "title screen in the first window: $last"

for size in "1280 720" "800 800" "1000 300"; do
    read -r w h <<<"$size"
    xdotool windowsize "$wid" "$w" "$h"
    want_size="$w $h"
    wait_for resized_title 50
    echo "title screen at ${w}x${h}: $last"
done

# F11 toggles full screen (and back); it is no key of the program, so the title screen stays.
send F11
sleep 0.5
send F11
sleep 0.7
last=$(shot) && title_shown >"$work/why" || fail "after F11: $(cat "$work/why")"

send space
wait_for clock_shown 100
echo "clock: $last"

send Escape
wait_for prompt_shown 50
echo "quit prompt: $last"

send n
wait_for clock_shown 50
echo "clock again after n: $last"

# ESC and y in one burst, as a fast typist gives them: the quit prompt reads its answer.
send --delay 0 Escape y
wait_exit "$prog_pid" 100
prog_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after ESC, y"
echo "ended with status 0 after ESC and y in one burst"

# ---- run 2: SIGTERM ends the run like "yes" at the quit prompt ----
start_program
wait_for title_shown 300
kill -TERM "$prog_pid"
wait_exit "$prog_pid" 50
prog_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
echo "ended with status 0 after SIGTERM"

# ---- run 3: every kind of key reaches the type-ahead buffer once, as a PC keyboard gives it ----
# window_demo (a tool built beside the program) shows a test pattern in the same window backend
# and writes each key it reads as "key" and its character codes.
demo="$(dirname "$prog")/window_demo"
[ -x "$demo" ] || demo="${CLX_BINARY_DIR:-}/window_demo"
if [ -x "$demo" ]; then
    "$demo" >"$work/out" 2>"$work/err" &
    prog_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "window_demo showed no window"
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.3
    # A key held down repeats (the X server's auto-repeat): each repeat is a key of its own.
    xdotool keydown --clearmodifiers a
    sleep 1.2
    xdotool keyup a
    # Printable keys come from text input only; F11 and Alt+Enter toggle full screen and are
    # no keys; text outside ASCII 32-126 is dropped.
    send a A space 7 Return KP_Enter BackSpace Tab F1 F10 F11 F11 F12 Home Up Prior Left Right \
        End Down Next Insert Delete KP_Home alt+Return alt+Return
    xdotool type --delay 20 '~ü€'
    send Escape
    wait_exit "$prog_pid" 100
    prog_pid=""
    [ "$status" -eq 0 ] || fail "window_demo ended with status $status"
    want="key 97
key 65
key 32
key 55
key 13
key 13
key 8
key 9
key 0 59
key 0 68
key 0 134
key 0 71
key 0 72
key 0 73
key 0 75
key 0 77
key 0 79
key 0 80
key 0 81
key 0 82
key 0 83
key 0 71
key 126
key 27"
    # The leading run of "a": the held key's, then the one of the table below.
    run_of_a=$(sed '/^key 97$/!q' "$work/out" | grep -c -x "key 97")
    held=$((run_of_a - 1))
    [ "$held" -ge 3 ] || fail "a key held for 1.2 s gave $held keys, not its repeats"
    got=$(sed "1,${held}d" "$work/out")
    [ "$got" = "$want" ] || fail "keys read in the window:
$got
wanted:
$want"
    echo "a held key read $held times; every other key read once, in order, with the PC codes"
else
    echo "window_demo is not built: the key table was not checked"
fi

echo "PASS"
