#!/bin/bash
# The program's wake-ups under Wine, counted from its own side (the waits that ended, which it
# writes to CLX_WAKEUPS_FILE at its end): two runs of the clock that differ only in how long the
# clock ran give the wake-ups a second of the running clock, without the start-up build's. A
# figure for the notes, printed, never asserted (Wine is not Windows). The test fails only when
# the figures are not written.
name=wakeups
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin 800x600

# The wake-ups of a run whose clock runs $1 seconds, with the keys $2 typed after the build,
# into `count`.
run_for() {
    wakeups_file="$work/wakeups"
    rm -f "$wakeups_file"
    start_clock "$exe"
    local wid
    wid=$(clock_window)
    click_into "$wid"
    xdotool key space
    sleep 3
    [ -n "$2" ] && xdotool key "$2"
    sleep "$1"
    wine "$host" close >/dev/null
    clock_wait 10
    [ "$status" = 0 ] || fail "the run ended with status $status"
    [ -s "$wakeups_file" ] || fail "the program wrote no count of its wake-ups"
    count=$(tr -d '\r\n' <"$wakeups_file")
}

run_for 2 ""; flash_short=$count
run_for 6 ""; flash_long=$count
run_for 2 0; solid_short=$count
run_for 6 0; solid_long=$count
awk -v a="$flash_short" -v b="$flash_long" -v c="$solid_short" -v d="$solid_long" 'BEGIN {
    printf "wake-ups, colon flashing: %.2f a second (%d in 2 s, %d in 6 s of the clock)\n", (b - a) / 4, a, b
    printf "wake-ups, colon solid: %.2f a second (%d in 2 s, %d in 6 s of the clock)\n", (d - c) / 4, c, d
}'
pass
