#!/bin/bash
# --headless on Windows (under Wine, no display): keys read from standard input as a terminal
# sends them; with --record the frames of the start-up build and the title screen are the very
# files the Linux program writes for the same input; keys typed ahead (any key, ESC, y) end the
# run with status 0 after the build.
name=headless
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin

# ESC, then the end of input, to a program recording into $1 that reads the FIFO $2, once its
# title screen is up: the build records a frame at least every few tenths of a second and the
# title waits for a key, so the title is up once no frame has come for 1.5 s. (A fixed wait was
# too short for Wine starting on a loaded machine: ESC came during the build.)
esc_at_title() {
    local dir=$1 count=-1 same=0 now i
    exec 4>"$2"
    for ((i = 0; i < 600 && same < 15; i++)); do
        now=$(find "$dir" -name 'frame-*.png' 2>/dev/null | wc -l)
        if [ "$now" -gt 0 ] && [ "$now" = "$count" ]; then same=$((same + 1)); else same=0; fi
        count=$now
        sleep 0.1
    done
    printf '\033' >&4
    exec 4>&-
}

# ESC on the title screen: the build, the title, the cleared screen; nothing that depends on
# the time of day.
mkfifo "$work/keys"
wine "$exe" --headless --record "$(winpath "$work/w")" <"$work/keys" >"$work/out" 2>&1 &
clock=$!
esc_at_title "$work/w" "$work/keys"
wait "$clock"
status=$?
[ "$status" = 0 ] || fail "ESC on the title screen ended with status $status"
"$bin/chronoluminax" --headless --record "$work/l" <"$work/keys" &
clock=$!
esc_at_title "$work/l" "$work/keys"
wait "$clock" || fail "the Linux program failed"
(cd "$work/w" && ls) | sed 's/-[0-9.]*\.png$//' >"$work/w.names"
(cd "$work/l" && ls) | sed 's/-[0-9.]*\.png$//' >"$work/l.names"
cmp -s "$work/w.names" "$work/l.names" ||
    fail "--record wrote $(wc -l <"$work/w.names") frames, the Linux program $(wc -l <"$work/l.names")"
paste <(cd "$work/w" && ls) <(cd "$work/l" && ls) | while read -r a b; do
    cmp -s "$work/w/$a" "$work/l/$b" || { echo "$a"; break; }
done >"$work/differ"
[ -s "$work/differ" ] && fail "the recorded frame $(cat "$work/differ") differs from the Linux program's"
echo "--headless --record: $(wc -l <"$work/w.names") frames, bit for bit the Linux program's; status 0"

# CHRONOLUMINAX_DEBUG=1: one line on standard error of what the run chose; without it, none.
printf '\033' | CHRONOLUMINAX_DEBUG=1 wine "$exe" --headless 2>&1 >/dev/null | tr -d '\r' | grep '^chronoluminax: ' >"$work/debug"
grep -qxE 'chronoluminax: backend=headless route=none wait=input\+waitable-timer(-high-resolution)? charset=none colours=none' "$work/debug" ||
    fail "CHRONOLUMINAX_DEBUG=1 gave no line of the choices: $(cat "$work/debug")"
printf '\033' | wine "$exe" --headless 2>&1 >/dev/null | grep '^chronoluminax: ' >"$work/debug"
[ -s "$work/debug" ] && fail "without CHRONOLUMINAX_DEBUG the run wrote: $(cat "$work/debug")"
echo "CHRONOLUMINAX_DEBUG=1: the line of the choices; without it, none"

# Typed ahead before the build ends: a key, ESC, y.
printf 'x\033y' | wine "$exe" --headless >"$work/out" 2>&1
status=$?
[ "$status" = 0 ] || fail "x, ESC, y typed ahead ended with status $status"
echo "x, ESC, y typed ahead: status 0"
pass
