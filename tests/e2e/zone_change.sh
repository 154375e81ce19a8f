#!/usr/bin/env bash
# A change of the time zone's file, end to end: the clock runs headless with --record, a
# solid colon, and TZ naming a file of its own; the file is rewritten in place with another
# zone, then replaced by a file moved over it. Each time a frame comes within a few seconds
# (no minute turns meanwhile) and holds exactly the face of the new zone's time, as
# --snapshot --at draws it: the change is seen at once, not at a minute's look at the file.
# Usage: bash zone_change.sh /path/to/chronoluminax
set -u
bin=${1:?usage: zone_change.sh /path/to/chronoluminax}
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
for z in UTC Asia/Kolkata America/St_Johns; do
  [ -f "/usr/share/zoneinfo/$z" ] || { echo "SKIP: the zone $z is not installed (tzdata)"; exit 77; }
done
here=$(dirname "${BASH_SOURCE[0]}")
work=$(mktemp -d)
cleanup() {
  [ -s "$work/pid" ] && kill -9 "$(cat "$work/pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; ls "$work/rec" 2>/dev/null | tail -5; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/lib/record_watch.bash"
# Away from a minute turn: the seconds 05 to 45 of the zone's minute.
mid_minute() {
  local s
  while s=$(TZ="$work/zone" date +%S); [ "${s#0}" -lt 5 ] || [ "${s#0}" -gt 45 ]; do sleep 0.5; done
}
# The newest frame is the face of the zone's time now, and came after $1 frames.
shows_zone_face() {
  local before=$1 f
  [ "$(frames)" -gt "$before" ] || return 1
  f=$(newest)
  TZ="$work/zone" "$bin" --snapshot "$work/expected.png" --at "$(TZ="$work/zone" date +%H:%M)" || return 1
  python3 "$here/lib/png_pixels.py" "$f" "$work/expected.png"
}

cp /usr/share/zoneinfo/UTC "$work/zone"
mkfifo "$work/keys"
TZ="$work/zone" "$bin" --headless --record "$work/rec" <"$work/keys" 2>"$work/err" &
echo $! >"$work/pid"
exec 3>"$work/keys"
printf ' ' >&3
poll 60 recorded || fail "no frame recorded"
sleep 2
printf '0' >&3   # solid: from now on a frame only when the face changes
sleep 2

mid_minute
before=$(frames)
cat /usr/share/zoneinfo/Asia/Kolkata >"$work/zone"
poll 5 shows_zone_face "$before" || fail "the zone file rewritten in place: no frame of the new zone's face"
echo "ok: the zone file rewritten in place shows at once"

mid_minute
before=$(frames)
cp /usr/share/zoneinfo/America/St_Johns "$work/zone.new"
mv "$work/zone.new" "$work/zone"
poll 5 shows_zone_face "$before" || fail "a zone file moved over the old one: no frame of the new zone's face"
echo "ok: a zone file moved over the old one shows at once"

kill -TERM "$(cat "$work/pid")"
wait "$(cat "$work/pid")"
status=$?
[ "$status" = 0 ] || fail "status $status: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
echo PASS
