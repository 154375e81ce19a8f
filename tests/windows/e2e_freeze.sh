#!/bin/bash
# A freeze without a word of it, on Windows (under Wine): the clock runs --headless --record,
# its time put at 10:20:40 by libfaketime, and is frozen with the cgroup freezer across the
# turn of the minute, as a laptop's sleep or a paused virtual machine stops it. The minute
# watch never sees the seconds around 10:21:00; still, within a few seconds of the thaw a frame
# holds exactly the face of 10:21, as the Linux program's --snapshot --at draws it: the
# reading's steady clock (the system's tick count, which runs on through a sleep) shows the
# freeze. Needs root and a cgroup freezer.
name=freeze
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
command -v python3 >/dev/null || skip "python3 is not installed"
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || skip "libfaketime is not installed (faketime)"
# shellcheck source=../e2e/lib/record_watch.bash
source "$src/tests/e2e/lib/record_watch.bash"
# shellcheck source=../e2e/lib/freezer.bash
source "$src/tests/e2e/lib/freezer.bash"
win_begin
end_freeze() {
    thaw 2>/dev/null
    [ -n "$clock_pid" ] && kill -9 "$clock_pid" 2>/dev/null
    # The Wine processes the clock started are in the group too: it is empty once Wine has
    # ended them all (win_end waits for that).
    win_end
    remove_freezer
}
trap end_freeze EXIT
make_freezer "clx-win-freeze-$$" || skip "no cgroup freezer can be made here (needs root and a freezer)"
"$bin/chronoluminax" --snapshot "$work/expected.png" --at 10:21 || fail "no snapshot from the Linux program"
mkfifo "$work/keys"
TZ=UTC FAKETIME="@2026-12-25 10:20:40" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
    wine "$exe" --headless --record "$(winpath "$work/rec")" <"$work/keys" >"$work/out" 2>&1 &
clock_pid=$!
started=$SECONDS
exec 3>"$work/keys"
printf ' ' >&3
freeze_across_1021 "$clock_pid" "$started" 40
exec 3>&-
kill -TERM "$clock_pid" 2>/dev/null
pass
