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
group=
for root in /sys/fs/cgroup /sys/fs/cgroup/unified; do
    if [ -e "$root/cgroup.procs" ] && mkdir "$root/clx-win-freeze-$$" 2>/dev/null; then
        if [ -e "$root/clx-win-freeze-$$/cgroup.freeze" ]; then group=$root/clx-win-freeze-$$; break; fi
        rmdir "$root/clx-win-freeze-$$"
    fi
done
if [ -n "$group" ]; then
    freeze() { echo 1 >"$group/cgroup.freeze"; }
    thaw() { echo 0 >"$group/cgroup.freeze"; }
elif [ -w /sys/fs/cgroup/freezer ] && mkdir "/sys/fs/cgroup/freezer/clx-win-freeze-$$" 2>/dev/null; then
    group=/sys/fs/cgroup/freezer/clx-win-freeze-$$
    freeze() { echo FROZEN >"$group/freezer.state"; }
    thaw() { echo THAWED >"$group/freezer.state"; }
else
    skip "no cgroup freezer can be made here (needs root and a freezer)"
fi
win_begin
end_freeze() {
    thaw 2>/dev/null
    [ -n "$clock_pid" ] && kill -9 "$clock_pid" 2>/dev/null
    sleep 0.2
    # The group is empty once the clock is gone (its processes move back when they end).
    rmdir "$group" 2>/dev/null
    win_end
}
trap end_freeze EXIT
here="$src/tests/e2e"
# shellcheck source=../e2e/lib/record_watch.bash
source "$here/lib/record_watch.bash"
# The newest frame is the face of 10:21 and came after $1 frames.
shows_1021() {
    [ "$(frames)" -gt "$1" ] || return 1
    python3 "$here/lib/png_pixels.py" "$(newest)" "$work/expected.png"
}

"$bin/chronoluminax" --snapshot "$work/expected.png" --at 10:21 || fail "no snapshot from the Linux program"
mkfifo "$work/keys"
TZ=UTC FAKETIME="@2026-12-25 10:20:40" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
    wine "$exe" --headless --record "$(winpath "$work/rec")" <"$work/keys" >"$work/out" 2>&1 &
clock_pid=$!
started=$SECONDS
exec 3>"$work/keys"
printf ' ' >&3
echo "$clock_pid" >"$group/cgroup.procs" || fail "cannot put the clock in the freezer's group"
poll 60 recorded || fail "no frame recorded"
waited=$((SECONDS - started))
[ "$waited" -lt 17 ] || fail "the clock took until 10:20:57 to start; no freeze before the minute"
[ "$waited" -ge 14 ] || sleep $((14 - waited))
# Frozen from about 10:20:54 to 10:21:10.
freeze
sleep 16
before=$(frames)
thaw
poll 5 shows_1021 "$before" || fail "after the thaw at about 10:21:10 no frame shows 10:21"
echo "frozen across 10:21 by $group; the face of 10:21 at once after the thaw"
exec 3>&-
kill -TERM "$clock_pid" 2>/dev/null
pass
