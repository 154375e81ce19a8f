#!/usr/bin/env bash
# The flashing colon of the native Wayland window under weston (nested in a virtual X server)
# at output scale $2 (default 1): once the clock runs, every screenshot is, pixel for pixel,
# either the face of --snapshot (the colon lit) or that face with the colon's dots put out,
# and both are seen; in the window and in full screen, and at scale 1 after the quit prompt. The
# colon's edges change no buffer: the window's commits then attach none, and the compositor
# gives none back (only a minute turning changes the picture's buffer). ESC, y end with 0.
#
#   bash wayland_dots.sh /path/to/chronoluminax [SCALE]    exit 0 passed, 1 failed, 77 skipped
set -u

prog=${1:?usage: wayland_dots.sh /path/to/chronoluminax [SCALE]}
scale=${2:-1}

# shellcheck source-path=SCRIPTDIR source=lib/window_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/window_test.bash"
# shellcheck source-path=SCRIPTDIR source=lib/wayland_test.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib/wayland_test.bash"
need_wayland_program
need_tools Xvfb python3 bc

end_helpers() { stop_weston; }
begin_window_test
start_weston_x11 1280 800 "$scale"
unset CHRONOLUMINAX_WINDOW

# The client's own log of its requests and the events it got (WAYLAND_DEBUG) is its standard error.
WAYLAND_DEBUG=client "$prog" --window >"$work/out" 2>"$work/client.log" &
prog_pid=$!
xdotool windowfocus "$weston_wid"
sleep 3
wkey space
park_pointer
wait_face_parked 100 || fail "the window never showed the face of --snapshot: $match"
read -r _ w h x y <<<"$match"
echo "window: $match"

# The face with the colon's dots put out: the dots' box (11 surface pixels either side of the
# colon's x, rows 76 to 122) cleared, the colon's x being 319 with a two-digit hour, else 250.
dark_face() {
    python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
head = b"P4\n640 200\n"
assert data.startswith(head), "not a 640 x 200 PBM"
rows = bytearray(data[len(head):])
ink = lambda x, y: rows[y * 80 + x // 8] >> (7 - x % 8) & 1
cx = 319 if ink(319, 81) else 250
for y in range(76, 123):
    for x in range(cx - 11, cx + 12):
        rows[y * 80 + x // 8] &= ~(1 << (7 - x % 8)) & 0xFF
open(sys.argv[2], "wb").write(head + bytes(rows))
PY
}

lines() { wc -l <"$work/client.log"; }

# The minute the clock shows at this moment plus $1 seconds: it reads the time rounded to the
# second, so its minute turns half a second before the wall clock's.
clock_minute() { date -d "@$(echo "$(date +%s.%N) + 0.5 + $1" | bc)" +%H%M; }

# Takes screenshots a little apart (a few tenths of a second at random, so that they do not keep
# step with the colon), at least 6 and until each state was seen twice, at most 24: each must
# be the face lit or put out (in the box $2..., none: the window as found), both must be seen;
# meanwhile no buffer changes hands unless a minute turned. $1 names the phase.
flashes_exactly() {
    local where=$1 i lit=0 out=0 from to minute0 minute1 faces=
    shift
    from=$(lines)
    minute0=$(clock_minute -0.3)
    for ((i = 0; i < 24; i++)); do
        [ "$i" -ge 6 ] && [ "$lit" -ge 2 ] && [ "$out" -ge 2 ] && break
        # The faces of this minute (a new one where the minute turned).
        if [ "$faces" != "$(date +%H%M)" ]; then
            faces=$(date +%H%M)
            face_now "$work/face.pbm" || fail "no snapshot of the face"
            dark_face "$work/face.pbm" "$work/dark.pbm" || fail "no face with the colon put out"
        fi
        weston_shot "$work/shot.png" || fail "$where: no screenshot"
        # A minute turning between the faces and the screenshot: the faces of the new one.
        if ! "$face_match" "$work/shot.png" "$work/face.pbm" "$@" >/dev/null 2>&1 &&
            ! "$face_match" "$work/shot.png" "$work/dark.pbm" "$@" >/dev/null 2>&1; then
            face_now "$work/face.pbm" || fail "no snapshot of the face"
            dark_face "$work/face.pbm" "$work/dark.pbm" || fail "no face with the colon put out"
        fi
        if "$face_match" "$work/shot.png" "$work/face.pbm" "$@" >/dev/null 2>&1; then
            lit=$((lit + 1))
        elif m=$("$face_match" "$work/shot.png" "$work/dark.pbm" "$@" 2>&1); then
            out=$((out + 1))
            cp "$work/shot.png" "$work/dark-shot.png"
        else
            cp "$work/shot.png" "$work/neither.png"
            fail "$where: a screenshot is neither the face nor the face with its colon put out: $m"
        fi
        sleep "0.$((RANDOM % 4))"
    done
    to=$(lines)
    minute1=$(clock_minute 0.3)
    echo "$where: $lit screenshots lit, $out put out"
    [ "$lit" -ge 2 ] && [ "$out" -ge 2 ] || fail "$where: the colon did not flash ($lit lit, $out put out)"
    [ "$minute0" = "$minute1" ] || { echo "$where: a minute turned, the buffers not checked"; return 0; }
    # The window's surface is the one its xdg_surface is made for; after the first colon edges
    # (which find what blinks) its commits attach no buffer, and none comes back.
    read -r commits attached released < <(awk -v from="$from" -v to="$to" '
        /-> xdg_wm_base@[0-9]+\.get_xdg_surface/ { s = $NF; sub(/\)$/, "", s) }
        NR <= from || NR > to { next }
        s != "" && index($0, "-> " s ".attach(") { a++ }
        s != "" && index($0, "-> " s ".commit(") { c++ }
        / wl_buffer@[0-9]+\.release\(\)/ && !/ -> / { r++ }
        END { print c + 0, a + 0, r + 0 }' "$work/client.log")
    echo "$where: $commits commits, $attached with a buffer, $released buffers given back"
    [ "$commits" -ge 4 ] || fail "$where: only $commits commits of the window while it flashed"
    [ "$attached" -eq 0 ] || fail "$where: $attached of the colon's commits attached a buffer"
    [ "$released" -eq 0 ] || fail "$where: the compositor gave $released buffers back during the colon's edges"
}

# A couple of edges to find what blinks, then the window as it stands.
sleep 2.5
park_pointer
flashes_exactly window
cp "$work/dark-shot.png" "$work/window-dark.png" 2>/dev/null

# Full screen: the dots are drawn again for the new size, and back.
wkey F11
wait_face 100 0 0 1280 800 || fail "full screen does not show the face over the whole output: $match"
sleep 2.5
flashes_exactly "full screen" 0 0 1280 800
wkey F11
park_pointer
wait_face_parked 100 || fail "leaving full screen, the window did not come back: $match"
[ "$match" = "match $w $h $x $y" ] || fail "the window came back as $match, not $w $h at $x $y"

# The prompt hides the colon (neither face shows); after "n" the clock flashes as before (at
# scale 1: the prompt is the same at scale 2).
if [ "$scale" -eq 1 ]; then
    wkey Escape
    gone=
    for ((i = 0; i < 50; i++)); do
        sleep 0.1
        face_now "$work/face.pbm"
        dark_face "$work/face.pbm" "$work/dark.pbm"
        weston_shot "$work/shot.png" || continue
        "$face_match" "$work/shot.png" "$work/face.pbm" >/dev/null 2>&1 && continue
        "$face_match" "$work/shot.png" "$work/dark.pbm" >/dev/null 2>&1 && continue
        gone=1
        break
    done
    [ -n "$gone" ] || fail "ESC left the face (lit or put out) on show for 5 s"
    wkey n
    park_pointer
    wait_face_parked 100 || fail "after ESC, n the clock did not come back: $match"
    sleep 1.5
    flashes_exactly "after the prompt"
fi

wkey Escape y
wait_exit "$prog_pid" 50
prog_pid=
[ "$status" -eq 0 ] || fail "ESC, y ended with status $status"
echo "PASS"
