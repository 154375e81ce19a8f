#!/usr/bin/env bash
# The clock stepped to 1970 and back under the running program (a machine without a clock
# battery boots at 1970, then the network sets the time), end to end under libfaketime with a
# timestamp file: headless with --record, the step back comes during the colon's hold, the
# step forward again seven seconds later. Frames go on after each step, the last ones the
# face of the time now as --snapshot --at draws it. (libfaketime moves the monotonic clock
# with the wall clock; a hold measured from its start on that clock lasted decades.)
# Usage: bash time_steps.sh /path/to/chronoluminax
set -u
bin=${1:?usage: time_steps.sh /path/to/chronoluminax}
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$lib" ] || { echo "SKIP: libfaketime is not installed (faketime)"; exit 77; }
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
cleanup() {
  [ -s "$work/pid" ] && kill -9 "$(cat "$work/pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls "$work/rec" 2>/dev/null | tail -8; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/lib/record_watch.bash"
# Sleeps to .700 of the second: inside the hold of the colon lit at .500 (key 5).
to_hold() {
  local ms
  ms=$((10#$(date +%N) / 1000000))
  sleep "$(printf '0.%03d' $(((1700 - ms) % 1000)))"
}
# A frame after the first $1 whose time in its name begins with $2.
frame_at() { find "$work/rec" -name "frame-*-$2*.png" | sort | awk -v n="$1" -F- '$2 + 0 > n' | grep -q .; }
# The newest frame is the face of the time now and came after $1 frames.
shows_now() {
  local before=$1 f
  [ "$(frames)" -gt "$before" ] || return 1
  f=$(newest)
  TZ=UTC "$bin" --snapshot "$work/expected.png" --at "$(TZ=UTC date +%H:%M)" || return 1
  python3 "$here/lib/png_pixels.py" "$f" "$work/expected.png"
}

echo "+0" >"$work/stamp"
mkfifo "$work/keys"
# A sanitizer build lets the preloaded library come before its own.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
  TZ=UTC FAKETIME_TIMESTAMP_FILE="$work/stamp" FAKETIME_NO_CACHE=1 LD_PRELOAD="$lib" \
  "$bin" --headless --record "$work/rec" <"$work/keys" 2>"$work/err" &
echo $! >"$work/pid"
exec 3>"$work/keys"
printf ' ' >&3
poll 60 recorded || fail "no frame recorded"
sleep 3
to_hold
before=$(frames)
echo "@1970-01-01 00:00:05" >"$work/stamp"
poll 5 frame_at "$before" 00.00. || fail "no frame after the step to 1970"
echo "ok: the clock runs on after a step to 1970 during the hold"
sleep 5
to_hold
before=$(frames)
echo "+0" >"$work/stamp"
poll 5 shows_now "$before" || fail "no frame of the time now after the step back from 1970"
echo "ok: the clock shows the time now after the step forward again"
kill -TERM "$(cat "$work/pid")"
wait "$(cat "$work/pid")"
status=$?
[ "$status" = 0 ] || fail "status $status: $(cat "$work/err")"
echo PASS
