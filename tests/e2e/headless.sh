#!/usr/bin/env bash
# The headless program end to end: keys on standard input, frames recorded with --record.
#   1. space, ESC, y: exit status 0, numbered and timed frames that show the title screen, the
#      clock face exactly as --snapshot draws it, the flashing colon, the quit prompt and at
#      last the cleared screen.
#   2. SIGTERM on the title screen ends the run cleanly (status 0, last frame cleared).
#   3. The end of standard input does not end the clock, and the clock then does not spin.
#   4. With no display, no terminal and no --headless the program says what to use instead.
#   5. A frame that cannot be written ends the run with one line naming the file, status 1.
#   6. ESC and y typed fast end the run, whatever the phase of the colon: ESC y in one write,
#      and ESC, 0.3 s, y, with the ESC at phases all round the second (several in the hold).
#      These trials run beside cases 3 to 5.
# Usage: bash headless.sh /path/to/chronoluminax
set -u
bin=${1:?usage: headless.sh /path/to/chronoluminax}
for tool in python3 mkfifo cmp; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for f in "$work"/pid.esc-*; do [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  exec 3>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A small PNG reader: counts the lit pixels of a rectangle, or says whether the frame is blank.
cat >"$work/png.py" <<'EOF'
import struct, sys, zlib

def load(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(path + ': not a PNG')
    pos, idat, palette = 8, b'', None
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'PLTE':
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = max(1, channels * depth // 8)
    stride = (w * channels * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    def value(x, y):
        if depth < 8:
            per = 8 // depth
            byte = rows[y][x // per]
            return (byte >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1)
        return rows[y][x * bpp]
    def lit(x, y):
        v = value(x, y)
        if ctype == 3:
            return sum(palette[v]) > 3 * 127
        if ctype in (2, 6):
            return sum(rows[y][x * bpp:x * bpp + 3]) > 3 * 127
        return v > (1 << depth) // 2
    return w, h, lit

cmd, path = sys.argv[1], sys.argv[2]
w, h, lit = load(path)
if cmd == 'count':   # count FILE x0 y0 x1 y1 (inclusive)
    x0, y0, x1, y1 = map(int, sys.argv[3:7])
    print(sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if lit(x, y)))
elif cmd == 'alone':  # alone FILE x0 y0 x1 y1: lit pixels inside the rectangle, none outside
    x0, y0, x1, y1 = map(int, sys.argv[3:7])
    inside = outside = 0
    for y in range(h):
        for x in range(w):
            if lit(x, y):
                if x0 <= x <= x1 and y0 <= y <= y1: inside += 1
                else: outside += 1
    print('yes' if inside > 0 and outside == 0 else 'no')
elif cmd == 'size':
    print(w, h)
EOF
lit_in() { python3 "$work/png.py" count "$@"; }

# The newest frame of a recording directory, or nothing.
newest() { ls "$1" 2>/dev/null | sort | tail -n 1; }

# True when frame $1 shows the title screen: its first and its last line.
is_title() {
  [ "$(lit_in "$1" $title_rect 2>/dev/null || echo 0)" -gt 0 ] &&
    [ "$(lit_in "$1" $press_rect 2>/dev/null || echo 0)" -gt 0 ]
}

# Waits up to $3 seconds until the newest frame of directory $2 passes test $1 (a function
# given the frame's path).
wait_for_frame() {
  local test=$1 dir=$2 limit=$3 f i
  for ((i = 0; i < limit * 10; i++)); do
    f=$(newest "$dir")
    if [ -n "$f" ] && "$test" "$dir/$f"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds until the newest frame of $1 is the title screen.
wait_for_title() { wait_for_frame is_title "$@"; }

# True when frame $1 shows only the quit prompt.
is_prompt() { [ "$(python3 "$work/png.py" alone "$1" $prompt_rect 2>/dev/null)" = yes ]; }

# Waits up to $2 seconds until the newest frame of $1 is the quit prompt.
wait_for_prompt() { wait_for_frame is_prompt "$@"; }

# Starts the program in the background on input $1, recording into $2; sets pid and run.
runs=0
start() {
  runs=$((runs + 1))
  run=$runs
  "$bin" --headless --record "$2" <"$1" >"$work/out.$run" 2>"$work/err.$run" &
  pid=$!
  pids+=("$pid")
}

# Waits up to $1 seconds for the program to end (an ended child stays a zombie until it is
# waited for, and kill -0 still finds it); sets status.
wait_exit() {
  local limit=$1 i
  for ((i = 0; i < limit * 10; i++)); do
    case $(ps -o stat= -p "$pid" 2>/dev/null) in
      "" | Z*) wait "$pid"; status=$?; return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}

# Text cells of the 80 x 25 grid are 8 x 8 pixels: row r, column c starts at x 8(c-1), y 8(r-1).
title_rect="240 24 383 31"     # "CHRONOLUMINAX 2.51" at row 4, column 31
press_rect="264 160 367 167"   # "Press any key" at row 21, column 34
prompt_rect="240 88 391 95"    # "Quit program? (Y/N)" at row 12, column 31
whole_rect="0 0 639 199"

# ---- 1. a whole run driven by keys on standard input ----
frames=$work/frames
mkfifo "$work/keys"
start "$work/keys" "$frames"
exec 3>"$work/keys"   # keep the input open between keys

wait_for_title "$frames" 60 || fail "the title screen never appeared; stderr: $(cat "$work/err.1")"
printf ' ' >&3
sleep 2.5
printf '\033' >&3
wait_for_prompt "$frames" 10 || fail "ESC on the clock did not bring the quit prompt"
printf 'y' >&3
wait_exit 20 || fail "the program did not end after y at the quit prompt (state: $(ps -o stat=,wchan= -p "$pid"); last frames: $(ls "$frames" | tail -n 3 | tr "\n" " "))"
exec 3>&-
[ "$status" = 0 ] || fail "exit status $status after y, stderr: $(cat "$work/err.1")"
[ ! -s "$work/err.1" ] || fail "unexpected output on standard error: $(cat "$work/err.1")"
[ ! -s "$work/out.1" ] || fail "unexpected output on standard output: $(cat "$work/out.1")"

mapfile -t names < <(ls "$frames" | sort)
[ "${#names[@]}" -ge 5 ] || fail "only ${#names[@]} frames were written"
n=0
for name in "${names[@]}"; do
  n=$((n + 1))
  [[ $name =~ ^frame-([0-9]{6,})-([01][0-9]|2[0-3])\.[0-5][0-9]\.[0-5][0-9]\.[0-9]{3}\.png$ ]] ||
    fail "frame name without number and time: $name"
  [ $((10#${BASH_REMATCH[1]})) = "$n" ] || fail "frame $name is not number $n of the sequence"
done
[ "$(python3 "$work/png.py" size "$frames/${names[0]}")" = "640 200" ] || fail "frames are not 640 x 200"

# The title, then the clock face, the quit prompt, and the cleared screen as the last frame.
title_at=-1 prompt_at=-1
for ((i = 0; i < ${#names[@]}; i++)); do
  f=$frames/${names[i]}
  if [ "$title_at" -lt 0 ] && is_title "$f"; then title_at=$i; fi
  if [ "$title_at" -ge 0 ] && [ "$prompt_at" -lt 0 ] && is_prompt "$f"; then prompt_at=$i; fi
done
[ "$title_at" -ge 0 ] || fail "no frame shows the title text"
[ "$prompt_at" -gt "$title_at" ] || fail "no frame after the title shows the quit prompt"
last=$frames/${names[${#names[@]} - 1]}
[ "$(lit_in "$last" $whole_rect)" = 0 ] || fail "the last frame ${last##*/} is not a cleared screen"
[ "$prompt_at" = $((${#names[@]} - 2)) ] || fail "the cleared screen does not follow the quit prompt"

# The first frame after the title is the clock as it starts: the same image --snapshot makes
# for that minute. Its name has the time it was shown; the face may have read the minute just
# before or (rounding up to the next second) just after it.
clock=${names[title_at + 1]}
[[ $clock =~ -([0-9]{2})\.([0-9]{2})\. ]] || fail "bad frame name $clock"
shown=$((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
matched=
for delta in 0 1 -1; do
  m=$(((shown + delta + 1440) % 1440))
  at=$(printf '%02d:%02d' $((m / 60)) $((m % 60)))
  "$bin" --snapshot "$work/face-$at.png" --at "$at" || fail "--snapshot --at $at failed"
  if cmp -s "$work/face-$at.png" "$frames/$clock"; then matched=$at; break; fi
done
[ -n "$matched" ] || fail "frame $clock is not the clock face of its minute"
# The colon flashes: between the face and the prompt there are frames with it off and on again.
[ $((prompt_at - title_at - 1)) -ge 3 ] ||
  fail "only $((prompt_at - title_at - 1)) clock frames in 2.5 seconds: the colon did not flash"
echo "ok: ${#names[@]} frames; title at ${names[title_at]}, face $matched at $clock, prompt at ${names[prompt_at]}"

# ---- 2. SIGTERM on the title screen ----
frames2=$work/frames2
mkfifo "$work/keys2"
start "$work/keys2" "$frames2"
exec 3>"$work/keys2"
wait_for_title "$frames2" 60 || fail "case 2: the title screen never appeared"
kill -TERM "$pid"
wait_exit 10 || fail "SIGTERM did not end the program"
exec 3>&-
[ "$status" = 0 ] || fail "exit status $status after SIGTERM, stderr: $(cat "$work/err.2")"
last=$(newest "$frames2")
[ "$(lit_in "$frames2/$last" $whole_rect)" = 0 ] || fail "SIGTERM did not clear the screen"
echo "ok: SIGTERM ends the run with a cleared screen and status 0"

# ---- 6. ESC and y typed fast, at every phase of the colon (started here, checked at the end) ----
# A trial: the title, a space, the clock; then, at `phase` thousandths into a real second, ESC
# and y, in one write (gap 0) or `gap` seconds apart. The rounded second changes at half past
# the real one, so the colon lights there and, at the starting on-time of 0.5 s, is held until
# the next whole second: phases 500 to 999 put the ESC in the hold. y can end the run only at
# the quit prompt, so an end with status 0 and a cleared last frame shows that both keys were
# read, in order. The trial's verdict goes to $work/result.esc-NAME.
not_title() { ! is_title "$1"; }
esc_trial() {
  local name=$1 phase=$2 gap=$3 dir=$work/esc-$1 fifo=$work/esc-keys-$1 p i at st last
  verdict() { echo "$*" >"$work/result.esc-$name"; kill "$p" 2>/dev/null; exit 0; }
  mkfifo "$fifo"
  "$bin" --headless --record "$dir" <"$fifo" >"$work/out.esc-$name" 2>"$work/err.esc-$name" &
  p=$!
  echo "$p" >"$work/pid.esc-$name"
  exec 3>"$fifo"
  wait_for_title "$dir" 60 || verdict "no title screen"
  printf ' ' >&3
  wait_for_frame not_title "$dir" 30 || verdict "no clock after a space on the title screen"
  now=${EPOCHREALTIME#*.}
  sleep "0.$(printf %06d $(((10#$phase * 1000 - 10#$now + 1000000) % 1000000)))"
  at=${EPOCHREALTIME#*.}
  if [ "$gap" = 0 ]; then
    printf '\033y' >&3
  else
    printf '\033' >&3
    sleep "$gap"
    printf y >&3
  fi
  for ((i = 0; i < 200; i++)); do
    case $(ps -o stat= -p "$p" 2>/dev/null) in "" | Z*) break ;; esac
    sleep 0.1
  done
  case $(ps -o stat= -p "$p" 2>/dev/null) in
    "" | Z*) ;;
    *) verdict "did not end after ESC at .${at:0:3} s and y (last frames: $(ls "$dir" | tail -n 2 | tr "\n" " "))" ;;
  esac
  wait "$p"
  st=$?
  [ "$st" = 0 ] || verdict "exit status $st, stderr: $(cat "$work/err.esc-$name")"
  last=$(newest "$dir")
  [ "$(lit_in "$dir/$last" $whole_rect)" = 0 ] || verdict "the last frame $last is not a cleared screen"
  verdict "ok ESC at .${at:0:3} s"
}
esc_trials=()
for phase in 000 125 250 375 500 625 750 875; do
  esc_trial "gap-$phase" "$phase" 0.3 &
  esc_trials+=("gap-$phase:$!")
  pids+=("$!")
done
for phase in 250 750; do
  esc_trial "together-$phase" "$phase" 0 &
  esc_trials+=("together-$phase:$!")
  pids+=("$!")
done

# ---- 3. the end of standard input ----
frames3=$work/frames3
mkfifo "$work/keys3"
start "$work/keys3" "$frames3"
exec 3>"$work/keys3"
wait_for_title "$frames3" 60 || fail "case 3: the title screen never appeared"
printf ' ' >&3
exec 3>&-    # end of input right after the key
sleep 1.5
case $(ps -o stat= -p "$pid") in "" | Z*) fail "the end of standard input ended the clock" ;; esac
# Processor time (user + system, in clock ticks) over three seconds of clock after the end of
# input: a clock that kept polling the ended input would use all of it.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
if [ -r "/proc/$pid/stat" ]; then
  hz=$(getconf CLK_TCK)
  before=$(ticks "$pid")
  sleep 3
  after=$(ticks "$pid")
  [ $((after - before)) -lt "$hz" ] ||
    fail "the clock used $((after - before)) of $((3 * hz)) ticks after the end of input: it spins"
fi
clock_frames=$(ls "$frames3" | wc -l)
kill -TERM "$pid"
wait_exit 10 || fail "case 3: SIGTERM did not end the program"
[ "$status" = 0 ] || fail "case 3: exit status $status, stderr: $(cat "$work/err.3")"
[ "$clock_frames" -gt 3 ] || fail "case 3: the clock did not run after the end of input"
echo "ok: the clock runs on after the end of standard input without spinning"

# ---- 4. nowhere to show the clock ----
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" </dev/null >"$work/out.none" 2>"$work/err.none"
status=$?
[ "$status" = 1 ] || fail "with no display and no terminal: status $status"
[ "$(wc -l <"$work/err.none")" = 1 ] || fail "with no display and no terminal: $(cat "$work/err.none")"
grep -q -- --headless "$work/err.none" && grep -q -- --snapshot "$work/err.none" ||
  fail "the message does not name --headless and --snapshot: $(cat "$work/err.none")"
[ ! -s "$work/out.none" ] || fail "with no display and no terminal: output on standard output"
echo "ok: with nowhere to show the clock the message names --headless and --snapshot"

# ---- 5. the recording directory goes away during the run ----
frames5=$work/frames5
mkfifo "$work/keys5"
start "$work/keys5" "$frames5"
exec 3>"$work/keys5"
wait_for_title "$frames5" 60 || fail "case 5: the title screen never appeared"
rm -rf "$frames5"
printf ' ' >&3    # the clock face is a new frame
wait_exit 10 || fail "case 5: the program went on after a frame could not be written"
exec 3>&-
[ "$status" = 1 ] || fail "case 5: status $status after a failed frame"
[ "$(wc -l <"$work/err.$run")" = 1 ] && grep -q "^chronoluminax: .*$frames5/frame-" "$work/err.$run" ||
  fail "case 5: the message does not name the frame: $(cat "$work/err.$run")"
echo "ok: a frame that cannot be written ends the run with status 1 and names the file"

# ---- 6. (continued) the verdicts of the ESC trials ----
ended=() failed=()
for trial in "${esc_trials[@]}"; do
  name=${trial%%:*}
  wait "${trial##*:}"
  verdict=$(cat "$work/result.esc-$name" 2>/dev/null || echo "no verdict")
  if [[ $verdict == ok* ]]; then ended+=("$name: ${verdict#ok }"); else failed+=("$name: $verdict"); fi
done
[ "${#failed[@]}" = 0 ] || fail "case 6: ${#failed[@]} of ${#esc_trials[@]} trials failed: $(printf '\n  %s' "${failed[@]}")"
echo "ok: ESC and y ended all ${#ended[@]} runs with status 0 ($(IFS=,; echo "${ended[*]}"))"
echo PASS
