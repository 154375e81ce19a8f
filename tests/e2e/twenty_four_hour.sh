#!/usr/bin/env bash
# --24-hour on every backend. The local time is put in the afternoon with TZ, so that the
# hour of the day (13-23) and the hour on the 12-hour dial differ; the clock, started with a
# key, must then show in a frame recorded with --record exactly the face that
# --snapshot --24-hour draws for that minute, and never the 12-hour face.
# The window part needs Xvfb and xdotool, the terminal part tmux; a missing one is skipped.
# Usage: bash twenty_four_hour.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: twenty_four_hour.sh /path/to/chronoluminax}")
command -v cmp >/dev/null || { echo "SKIP: cmp is not installed"; exit 77; }
work=$(mktemp -d)
prog_pid=
xvfb_pid=
cleanup() {
  [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exec 3>&- 2>/dev/null
  kill_tmux_servers 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/lib/tmux.bash"

# A zone that puts the local hour at 15 now (POSIX TZ: "CLX-N" is N hours east of UTC).
utc_hour=$((10#$(date -u +%H)))
export TZ="CLX-$(((15 - utc_hour + 24) % 24))"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy

# The snapshot of minute HH.MM on dial $2 (24 or 12), made once.
face() {
  local f=$work/face-$2-$1.png
  if [ ! -e "$f" ]; then
    if [ "$2" = 24 ]; then
      "$bin" --snapshot "$f" --24-hour --at "${1/./:}" || fail "--snapshot --24-hour --at $1 failed"
    else
      "$bin" --snapshot "$f" --at "${1/./:}" || fail "--snapshot --at $1 failed"
    fi
  fi
  echo "$f"
}

# The minute before, of and after the time in a frame's name: the face may have read the
# time a little before the frame was named.
minutes_near() {
  local name=$1 m d
  [[ $name =~ -([0-9]{2})\.([0-9]{2})\.[0-9]{2}\.[0-9]{3}\.png$ ]] || return 1
  m=$((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
  for d in 0 -1 1; do
    printf '%02d.%02d\n' $(((m + d + 1440) % 1440 / 60)) $(((m + d + 1440) % 60))
  done
}

# Presses keys with $2 (a command) until a frame in $1 shows the 24-hour face of its minute,
# for at most 60 seconds; fails on a frame with the 12-hour face.
await_24_hour_face() {
  local dir=$1 press=$2 i f m
  for ((i = 0; i < 120; i++)); do
    $press
    sleep 0.5
    for f in "$dir"/frame-*.png; do
      [ -e "$f" ] || continue
      while read -r m; do
        if cmp -s "$f" "$(face "$m" 12)"; then fail "$backend: frame ${f##*/} shows the 12-hour face of $m"; fi
        if cmp -s "$f" "$(face "$m" 24)"; then matched="${f##*/} = --24-hour --at ${m/./:}"; return 0; fi
      done < <(minutes_near "$f")
    done
  done
  fail "$backend: no frame showed the 24-hour face; frames: $(ls "$dir" | tail -n 3 | tr '\n' ' ')"
}

ran=()

# ---- headless ----
backend=headless
mkfifo "$work/keys"
env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --headless --24-hour --record "$work/headless" \
  <"$work/keys" >"$work/out.headless" 2>"$work/err.headless" &
prog_pid=$!
exec 3>"$work/keys"
press_headless() { printf ' ' >&3; }
await_24_hour_face "$work/headless" press_headless
kill -TERM "$prog_pid"
wait "$prog_pid"
status=$?
prog_pid=
exec 3>&-
[ "$status" = 0 ] || fail "headless: status $status, $(cat "$work/err.headless")"
echo "ok: headless, TZ=$TZ: $matched"
ran+=(headless)

# ---- terminal, in a tmux pane ----
if command -v tmux >/dev/null; then
  backend=terminal
  start_pane term 100 40 --terminal --24-hour --record "$work/terminal"
  press_terminal() { keys Space; }
  await_24_hour_face "$work/terminal" press_terminal
  keys Escape
  sleep 0.3
  keys y
  for ((i = 0; i < 100; i++)); do [ -s "$work/exit.term" ] && break; sleep 0.1; done
  [ "$(cat "$work/exit.term" 2>/dev/null)" = EXIT:0 ] ||
    fail "terminal: the run did not end with status 0: $(cat "$work/exit.term" "$work/err.term" 2>/dev/null)"
  echo "ok: terminal, TZ=$TZ: $matched"
  ran+=(terminal)
  sock=
else
  echo "skipped: terminal (tmux is not installed)"
fi

# ---- window, on a virtual X server ----
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null &&
  { ! command -v ldd >/dev/null || ldd "$(dirname "$bin")/lib/chronoluminax/window.so" 2>/dev/null | grep -q libSDL2; }; then
  backend=window
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb gave no display number: $(tail -n 3 "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY
  "$bin" --window --24-hour --record "$work/window" >"$work/out.window" 2>"$work/err.window" &
  prog_pid=$!
  wid=$(timeout 20 xdotool search --sync --name '^Chronoluminax$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || fail "window: no window titled Chronoluminax appeared: $(cat "$work/err.window")"
  press_window() { xdotool key --window "$wid" space 2>/dev/null; }
  await_24_hour_face "$work/window" press_window
  kill -TERM "$prog_pid"
  wait "$prog_pid"
  status=$?
  prog_pid=
  [ "$status" = 0 ] || fail "window: status $status, $(cat "$work/err.window")"
  echo "ok: window, TZ=$TZ: $matched"
  ran+=(window)
else
  echo "skipped: window (no Xvfb, xdotool or SDL2 in this build)"
fi

echo "PASS: ${ran[*]}"
