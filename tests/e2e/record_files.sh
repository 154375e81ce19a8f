#!/usr/bin/env bash
# Files under --record and --snapshot, end to end:
#   1. a recording into a file system of 64 KB: the run ends when it is full, with status 1 and
#      one line naming the frame that could not be written; every file left is a whole PNG (no
#      file under 100 bytes, no temporary file);
#   2. a snapshot into the full file system: status 1, one line naming the file, no file;
#   3. --record into a path that cannot be used (a file, a read-only file system, '', a name
#      too long): status 1 and one line "chronoluminax: cannot record into '...': reason",
#      before any display is opened, and nothing written.
# Mounting needs root; where it is not allowed the cases that need a mount are left out, the
# others run, and the script ends with status 77 (skipped) naming what it could not do.
# Usage: bash record_files.sh /path/to/chronoluminax
set -u
bin=${1:?usage: record_files.sh /path/to/chronoluminax}
work=$(mktemp -d)
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Mounts a tmpfs with options $2 at $1; false when this machine does not allow it.
mount_small() {
  mkdir -p "$1"
  mount -t tmpfs -o "$2" tmpfs "$1" 2>"$work/mount.err" || return 1
  mounts+=("$1")
}

# Runs the program with arguments $2..., expecting status $1, nothing on standard output and
# exactly one line on standard error, which goes to $line.
expect_one_line() {
  local want=$1 status
  shift
  timeout 60 "$bin" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = "$want" ] || fail "$*: status $status (expected $want): $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$*: wrote on standard output"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$*: not one line on standard error: $(cat "$work/err")"
  line=$(cat "$work/err")
}

skipped=()

# ---- 1 and 2: a file system that fills up ----
small=$work/small
if mount_small "$small" size=64k; then
  expect_one_line 1 --headless --record "$small"
  [[ $line =~ ^chronoluminax:\ cannot\ write\ $small/frame-[0-9]{6}-[0-9]{2}\.[0-9]{2}\.[0-9]{2}\.[0-9]{3}\.png:\ No\ space\ left\ on\ device$ ]] ||
    fail "a full disk under --record: $line"
  written=$(find "$small" -type f -name 'frame-*.png' | wc -l)
  [ "$written" -ge 1 ] || fail "no frame was written before the disk was full"
  short=$(find "$small" -type f -size -100c)
  [ -z "$short" ] || fail "files under 100 bytes were left: $short"
  hidden=$(find "$small" -type f -name '.*')
  [ -z "$hidden" ] || fail "temporary files were left: $hidden"
  for f in "$small"/frame-*.png; do
    [ "$(head -c 8 "$f" | od -A n -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "${f##*/} is not a PNG"
  done
  echo "ok: a full disk under --record: $written whole frames, then: $line"

  expect_one_line 1 --snapshot "$small/face.png" --at 10:58
  [ "$line" = "chronoluminax: cannot write $small/face.png: No space left on device" ] ||
    fail "a snapshot into a full disk: $line"
  [ -z "$(find "$small" -type f \( -name 'face*' -o -name '.face*' \))" ] || fail "a snapshot into a full disk left a file"
  echo "ok: a snapshot into a full disk: $line"
else
  skipped+=("the full disk ($(head -n 1 "$work/mount.err"))")
fi

# ---- 3: a recording directory that cannot be used ----
touch "$work/a-file"
long=$work/$(printf 'x%.0s' {1..300})
check_record_path() {
  local dir=$1 reason=$2
  expect_one_line 1 --headless --record "$dir"
  [ "$line" = "chronoluminax: cannot record into '$dir': $reason" ] || fail "--record '$dir': $line"
}
check_record_path "$work/a-file" "not a directory"
check_record_path "$work/a-file/frames" "Not a directory"
check_record_path "" "no directory named"
check_record_path "$long" "File name too long"
[ ! -e "$long" ] || fail "a directory was made for a name too long"
read_only=
if mount_small "$work/ro" ro,size=16k; then
  check_record_path "$work/ro" "Read-only file system"
  check_record_path "$work/ro/frames" "Read-only file system"
  read_only=", a read-only file system"
else
  skipped+=("the read-only file system ($(head -n 1 "$work/mount.err"))")
fi
# Said before anything is opened: the terminal is not even looked at.
expect_one_line 1 --terminal --record "$work/a-file"
[ "$line" = "chronoluminax: cannot record into '$work/a-file': not a directory" ] || fail "--terminal --record a file: $line"
echo "ok: --record into a file, a path under a file, '', a name too long$read_only: status 1, one line"

if [ ${#skipped[@]} -gt 0 ]; then
  for s in "${skipped[@]}"; do echo "SKIP: $s: mounting is not allowed here"; done
  exit 77
fi
echo PASS
