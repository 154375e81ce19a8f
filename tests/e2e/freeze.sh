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
source "$(dirname "${BASH_SOURCE[0]}")/lib/record_watch.bash"
source "$(dirname "${BASH_SOURCE[0]}")/lib/freezer.bash"
make_freezer "clx-freeze-$$" || { echo "SKIP: no cgroup freezer can be made here (needs root and a freezer)"; exit 77; }
work=$(mktemp -d)
cleanup() {
  thaw 2>/dev/null
  [ -s "$work/pid" ] && kill -9 "$(cat "$work/pid")" 2>/dev/null
  sleep 0.2
  remove_freezer
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls "$work/rec" 2>/dev/null | tail -6; exit 1; }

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
freeze_across_1021 "$pid" "$started" 50
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "status $status: $(cat "$work/err")"
echo PASS
