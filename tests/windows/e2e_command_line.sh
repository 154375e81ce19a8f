#!/bin/bash
# The Windows program's command line (under Wine, no display): --snapshot writes the very
# bytes the Linux program writes (PNG and PBM, to a file and to standard output), the usage and
# its errors say what Linux says with the same statuses, and the options that cannot work on
# Windows are refused in one line with status 1.
name=command_line
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
win_begin

# Snapshots: "ARGUMENTS|FILE" rows.
while IFS='|' read -r args file; do
    # shellcheck disable=SC2086
    wine "$exe" --snapshot "$(winpath "$work/w-$file")" $args >"$work/out" 2>&1 || fail "--snapshot $file $args failed"
    # shellcheck disable=SC2086
    "$bin/chronoluminax" --snapshot "$work/l-$file" $args || fail "the Linux program's --snapshot $args failed"
    cmp -s "$work/w-$file" "$work/l-$file" || fail "--snapshot $file $args differs from the Linux program's file"
done <<'ROWS'
--at 10:08|a.png
--at 0:05 --24-hour|b.png
--at 23:59:59|c.png
--at 12:00 --24-hour|d.png
--at 1:11|e.pbm
--at 9:56|f.PNG
ROWS
wine "$exe" --snapshot - --at 7:42 >"$work/w-stdout.png" 2>"$work/out" || fail "--snapshot - failed"
"$bin/chronoluminax" --snapshot - --at 7:42 >"$work/l-stdout.png"
cmp -s "$work/w-stdout.png" "$work/l-stdout.png" || fail "--snapshot - differs from the Linux program's"
wine "$exe" --snapshot - --format pbm --at 7:42 >"$work/w-stdout.pbm" 2>"$work/out" || fail "--snapshot - --format pbm failed"
"$bin/chronoluminax" --snapshot - --format pbm --at 7:42 >"$work/l-stdout.pbm"
cmp -s "$work/w-stdout.pbm" "$work/l-stdout.pbm" || fail "--snapshot - --format pbm differs"
echo "snapshots: bit for bit the Linux program's"

# The same words and status as on Linux: "ARGUMENTS|STATUS" rows.
while IFS='|' read -r args want; do
    # shellcheck disable=SC2086
    wine "$exe" $args >"$work/w-out" 2>"$work/w-err"
    got=$?
    # shellcheck disable=SC2086
    "$bin/chronoluminax" $args >"$work/l-out" 2>"$work/l-err"
    [ "$got" = "$want" ] || fail "'$args' ended with status $got, not $want: $(cat "$work/w-err")"
    tr -d '\r' <"$work/w-out" | cmp -s - "$work/l-out" || fail "'$args' wrote something else than on Linux"
    tr -d '\r' <"$work/w-err" | cmp -s - "$work/l-err" || fail "'$args' said something else than on Linux: $(cat "$work/w-err")"
done <<'ROWS'
--help|0
--version|0
--bogus|2
--at 10:00|2
--snapshot x.gif|2
--color pink|2
--window --headless|2
--snapshot x.png --at 25:00|2
ROWS
echo "usage and its errors: as on Linux"

# Refused on Windows, one line, status 1: "ARGUMENTS|WORDS" rows.
while IFS='|' read -r args words; do
    # shellcheck disable=SC2086
    wine "$exe" $args >"$work/w-out" 2>"$work/w-err"
    got=$?
    [ "$got" = 1 ] || fail "'$args' ended with status $got, not 1"
    [ "$(wc -l <"$work/w-err")" = 1 ] || fail "'$args' said more than one line: $(cat "$work/w-err")"
    grep -q "^chronoluminax: .*$words" "$work/w-err" || fail "'$args' said: $(cat "$work/w-err")"
done <<'ROWS'
--terminal|--terminal is not available on Windows
--window-id 0x400001|X11 window
--terminal --blocks ascii|--terminal is not available
ROWS
# A --record folder that cannot be used is said before any window opens.
: >"$work/a-file"
wine "$exe" --record "$(winpath "$work/a-file")" >"$work/w-out" 2>"$work/w-err"
got=$?
[ "$got" = 1 ] || fail "--record onto a file ended with status $got, not 1"
grep -q "^chronoluminax: cannot record into" "$work/w-err" || fail "--record onto a file said: $(cat "$work/w-err")"
echo "refusals: one line, status 1"
pass
