#!/usr/bin/env bash
# What others may put where the program writes, end to end:
#   1. --record into a directory that others can write to, with something planted under the
#      name of the next frame (the clock held still with faketime, so that the name is known):
#      a link to a FIFO nobody reads, a link to a FIFO that a process reads, a link to a device,
#      a FIFO itself, a link to a file outside. Each time: status 1 at once, one line naming
#      the frame and what is in its place; nothing reaches the link's target, the frames before
#      are there, no temporary file is left.
#   2. --snapshot into a FIFO: with nobody reading, status 1 and one line at once (no hang);
#      with a reader, the reader gets the picture and the status is 0.
# Usage: bash planted_files.sh /path/to/chronoluminax
set -u
bin=${1:?usage: planted_files.sh /path/to/chronoluminax}
command -v faketime >/dev/null || { echo "SKIP: faketime is not installed"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# libfaketime is preloaded in front of a sanitized build's runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"

# With the clock held at noon, frame N of a run is frame-00000N-12.00.00.000.png.
planted=frame-000003-12.00.00.000.png
mkfifo "$work/fifo-unread" "$work/fifo-read"
printf 'victim\n' >"$work/victim"
cat "$work/fifo-read" >"$work/fifo-read.got" &
pids+=($!)

# case | what is planted | what a message says is in the frame's place
cases=(
  "fifo-link|ln -s $work/fifo-unread|a symbolic link"
  "read-fifo-link|ln -s $work/fifo-read|a symbolic link"
  "device-link|ln -s /dev/null|a symbolic link"
  "fifo|mkfifo|a FIFO"
  "file-link|ln -s $work/victim|a symbolic link"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name plant kind <<<"$c"
  dir=$work/$name
  mkdir "$dir"
  $plant "$dir/$planted"
  (
    timeout -k 1 10 faketime -f '2026-06-01 12:00:00' "$bin" --headless --record "$dir" </dev/null \
      >"$dir.out" 2>"$dir.err"
    echo $? >"$dir.status"
  ) &
done
for c in "${cases[@]}"; do
  IFS='|' read -r name plant kind <<<"$c"
  dir=$work/$name
  while [ ! -s "$dir.status" ]; do sleep 0.1; done
  status=$(cat "$dir.status")
  [ "$status" = 1 ] || fail "$name: status $status (expected 1): $(cat "$dir.err")"
  [ "$(wc -l <"$dir.err")" = 1 ] || fail "$name: not one line: $(cat "$dir.err")"
  want="chronoluminax: cannot write $dir/$planted: $kind is in its place"
  [ "$(cat "$dir.err")" = "$want" ] || fail "$name: said '$(cat "$dir.err")', expected '$want'"
  [ -f "$dir/frame-000002-12.00.00.000.png" ] || fail "$name: the frames before the planted name are missing"
  [ -z "$(find "$dir" -name '.*' -type f)" ] || fail "$name: a temporary file was left"
  echo "ok: $name: refused in one line"
done
[ "$(cat "$work/victim")" = victim ] || fail "the file behind a planted link was changed"
# The reader of the FIFO got nothing: it ends once the FIFO is opened for writing and closed.
exec 3>"$work/fifo-read"
exec 3>&-
wait "${pids[0]}"
[ ! -s "$work/fifo-read.got" ] || fail "a frame was written through a link into a FIFO"
pids=()
echo "ok: nothing reached the targets of the links"

# ---- 2. --snapshot into a FIFO ----
mkfifo "$work/snap-unread.png" "$work/snap-read.png"
timeout -k 1 10 "$bin" --snapshot "$work/snap-unread.png" </dev/null >/dev/null 2>"$work/snap.err"
status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$work/snap.err")" = 1 ] &&
  [ "$(cat "$work/snap.err")" = "chronoluminax: cannot write $work/snap-unread.png: no process is reading it" ] ||
  fail "--snapshot into a FIFO nobody reads: status $status, $(cat "$work/snap.err")"
cat "$work/snap-read.png" >"$work/snap.got" &
pids+=($!)
timeout -k 1 10 "$bin" --snapshot "$work/snap-read.png" </dev/null >/dev/null 2>"$work/snap.err"
status=$?
wait "${pids[0]}"
pids=()
[ "$status" = 0 ] && [ ! -s "$work/snap.err" ] || fail "--snapshot into a FIFO with a reader: status $status, $(cat "$work/snap.err")"
[ "$(head -c 8 "$work/snap.got" | od -A n -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the reader of the FIFO did not get a PNG"
echo "ok: --snapshot into a FIFO: refused without a reader, written to one"
echo PASS
