#!/usr/bin/env bash
# A freeze without a signal, end to end: the clock runs headless with --record (its time put
# at 10:20:50 by libfaketime, so that a minute turns soon) and is frozen with the cgroup
# freezer from 10:20:56 to 10:21:12, as a suspended machine or a paused virtual machine
# would stop it. The minute watch never sees the seconds 00 to 09; still, within a few
# seconds of the thaw a frame holds exactly the face of 10:21, as --snapshot --at draws it.
# Needs root and a cgroup freezer (version 1, or cgroup.freeze of version 2).
# Usage: bash freeze.sh /path/to/chronoluminax
set -u
bin=${1:?usage: freeze.sh /path/to/chronoluminax}
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || { echo "SKIP: libfaketime is not installed (faketime)"; exit 77; }
group=
if [ -w /sys/fs/cgroup/freezer ] && mkdir "/sys/fs/cgroup/freezer/clx-freeze-$$" 2>/dev/null; then
  group=/sys/fs/cgroup/freezer/clx-freeze-$$
  freeze() { echo FROZEN >"$group/freezer.state"; }
  thaw() { echo THAWED >"$group/freezer.state"; }
else
  for root in /sys/fs/cgroup /sys/fs/cgroup/unified; do
    if [ -e "$root/cgroup.procs" ] && mkdir "$root/clx-freeze-$$" 2>/dev/null; then
      if [ -e "$root/clx-freeze-$$/cgroup.freeze" ]; then group=$root/clx-freeze-$$; break; fi
      rmdir "$root/clx-freeze-$$"
    fi
  done
  freeze() { echo 1 >"$group/cgroup.freeze"; }
  thaw() { echo 0 >"$group/cgroup.freeze"; }
fi
[ -n "$group" ] || { echo "SKIP: no cgroup freezer can be made here (needs root and a freezer)"; exit 77; }
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
cleanup() {
  thaw 2>/dev/null
  [ -s "$work/pid" ] && kill -9 "$(cat "$work/pid")" 2>/dev/null
  sleep 0.2
  rmdir "$group" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls "$work/rec" 2>/dev/null | tail -6; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/lib/record_watch.bash"
# The newest frame is the face of 10:21 and came after $1 frames.
shows_1021() {
  [ "$(frames)" -gt "$1" ] || return 1
  python3 "$here/lib/png_pixels.py" "$(newest)" "$work/expected.png"
}

"$bin" --snapshot "$work/expected.png" --at 10:21 || fail "no snapshot"
mkfifo "$work/keys"
# A sanitizer build lets the preloaded library come before its own.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 TZ=UTC \
  FAKETIME="@2026-12-25 10:20:50" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$lib" \
  "$bin" --headless --record "$work/rec" <"$work/keys" 2>"$work/err" &
pid=$!
echo "$pid" >"$work/pid"
started=$SECONDS
exec 3>"$work/keys"
printf ' ' >&3
echo "$pid" >"$group/cgroup.procs" || fail "cannot put the clock in the freezer's group"
poll 60 recorded || fail "no frame recorded"
waited=$((SECONDS - started))
[ "$waited" -lt 9 ] || fail "the clock took until 10:20:59 to start; no freeze before the minute"
[ "$waited" -ge 6 ] || sleep $((6 - waited))
freeze
sleep 16
before=$(frames)
thaw
poll 5 shows_1021 "$before" || fail "after the thaw at 10:21:12 no frame shows 10:21"
echo "ok: frozen across 10:21 by $group, the face of 10:21 at once after the thaw"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "status $status: $(cat "$work/err")"
echo PASS
