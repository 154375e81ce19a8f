#!/usr/bin/env bash
# --snapshot end to end: the face at given times into PNG and PBM files and to standard
# output, on the 12-hour and the 24-hour dial, and the one-line errors for bad times and
# unwritable files.
# Usage: bash snapshot.sh /path/to/chronoluminax
set -u
bin=${1:?usage: snapshot.sh /path/to/chronoluminax}
for tool in od cmp; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Pixel x, y of a binary PBM (P4) of 640 x 200: a header of 11 bytes, then 80 bytes a row,
# the leftmost pixel in the high bit.
pbm_pixel() {
  local byte
  byte=$(od -A n -t u1 -j $((11 + $3 * 80 + $2 / 8)) -N 1 "$1" | tr -d ' ')
  echo $(((byte >> (7 - $2 % 8)) & 1))
}

for at in 10:58 12:34 9:56 11:07 23:59:30 00:00; do
  for ext in png pbm; do
    out=$work/face-${at//:/.}.$ext
    "$bin" --snapshot "$out" --at "$at" >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ "$status" = 0 ] || fail "--snapshot $out --at $at: status $status, $(cat "$work/stderr")"
    [ ! -s "$work/stderr" ] && [ ! -s "$work/stdout" ] || fail "--snapshot --at $at wrote messages"
    [ -s "$out" ] || fail "--snapshot --at $at wrote no file"
  done
  png=$work/face-${at//:/.}.png pbm=$work/face-${at//:/.}.pbm
  [ "$(head -c 8 "$png" | od -A n -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$(head -c 11 "$pbm")" = "$(printf 'P4\n640 200\n')" ] || fail "$pbm is not a 640 x 200 PBM"
  [ "$(wc -c <"$pbm")" = $((11 + 80 * 200)) ] || fail "$pbm has the wrong size"
done

# The colon's upper dot is at x 319 with a two-digit hour and at x 250 with a one-digit hour
# (the face moves left to stay centred); 23:59 is 11:59 on the dial.
for case in "10.58 319 250" "12.34 319 250" "11.07 319 250" "23.59.30 319 250" "00.00 319 250" \
            "9.56 250 319"; do
  set -- $case
  f=$work/face-$1.pbm
  [ "$(pbm_pixel "$f" "$2" 81)" = 1 ] || fail "the colon of $1 is not at x $2"
  [ "$(pbm_pixel "$f" "$3" 81)" = 0 ] || fail "the face of $1 has a colon dot at x $3"
done
# The 24-hour dial: hours 0-9 in the one-digit layout (colon at 250), 10-23 in the two-digit
# one; the same minute on the 12-hour dial where the two dials differ.
for case in "00:05 250 319" "9:30 250 319" "13:45 319 250" "23:59 319 250" "10:00 319 250"; do
  set -- $case
  f=$work/h24-${1//:/.}.pbm
  "$bin" --snapshot "$f" --24-hour --at "$1" || fail "--snapshot --24-hour --at $1 failed"
  [ "$(pbm_pixel "$f" "$2" 81)" = 1 ] || fail "the 24-hour colon of $1 is not at x $2"
  [ "$(pbm_pixel "$f" "$3" 81)" = 0 ] || fail "the 24-hour face of $1 has a colon dot at x $3"
done
"$bin" --snapshot "$work/h12-13.45.pbm" --at 13:45 || fail "--snapshot --at 13:45 failed"
"$bin" --snapshot "$work/h12-09.30.pbm" --at 09:30 || fail "--snapshot --at 09:30 failed"
! cmp -s "$work/h24-13.45.pbm" "$work/h12-13.45.pbm" || fail "13:45 looks the same on both dials"
cmp -s "$work/h24-9.30.pbm" "$work/h12-09.30.pbm" || fail "9:30 differs between the dials"
[ "$(pbm_pixel "$work/h12-13.45.pbm" 250 81)" = 1 ] || fail "13:45 on the 12-hour dial is not 1:45"
echo "ok: the 24-hour dial at 00:05, 9:30, 10:00, 13:45 and 23:59"

# "-" is standard output: the bytes of the file, PNG by default, PBM with --format pbm.
"$bin" --snapshot - --24-hour --at 13:45 >"$work/out.png" 2>"$work/stderr" || fail "--snapshot - failed: $(cat "$work/stderr")"
"$bin" --snapshot "$work/h24-13.45.png" --24-hour --at 13:45 || fail "--snapshot --24-hour --at 13:45 to PNG failed"
cmp -s "$work/out.png" "$work/h24-13.45.png" || fail "--snapshot - is not the PNG file's bytes"
"$bin" --snapshot - --format pbm --24-hour --at 00:05 >"$work/out.pbm" || fail "--snapshot - --format pbm failed"
cmp -s "$work/out.pbm" "$work/h24-00.05.pbm" || fail "--snapshot - --format pbm is not the PBM file's bytes"
[ ! -e ./- ] && [ ! -e "$work/-" ] || fail "--snapshot - wrote a file named -"
echo "ok: --snapshot - writes PNG, or PBM with --format pbm, to standard output"

# Different minutes are different faces; the same minute at another second is the same face.
! cmp -s "$work/face-10.58.pbm" "$work/face-11.07.pbm" || fail "10:58 and 11:07 look the same"
"$bin" --snapshot "$work/again.pbm" --at 10:58:41 || fail "--at 10:58:41 failed"
cmp -s "$work/face-10.58.pbm" "$work/again.pbm" || fail "10:58:00 and 10:58:41 differ"
# The time now, with no --at.
"$bin" --snapshot "$work/now.png" || fail "--snapshot without --at failed"
[ -s "$work/now.png" ] || fail "--snapshot without --at wrote no file"
echo "ok: faces at 10:58, 12:34, 9:56, 11:07, 23:59:30, 00:00 and now"

# Errors: one line on standard error, a non-zero status, no file.
expect_error() {
  local want=$1
  shift
  "$bin" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  [ "$status" = "$want" ] || fail "$*: status $status, expected $want"
  [ ! -s "$work/stdout" ] || fail "$*: wrote on standard output"
  [ -s "$work/stderr" ] || fail "$*: no message on standard error"
  grep -q '^chronoluminax: ' "$work/stderr" || fail "$*: message without the program's name"
}
for bad in 25:00 12:60 ab:cd 1:2:3:4 24:00 12:30:60 "" " 12:30" 12-30; do
  expect_error 2 --snapshot "$work/bad.png" --at "$bad"
  [ "$(head -n 1 "$work/stderr")" = "chronoluminax: bad time '$bad' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59" ] ||
    [ -z "$bad" ] || fail "--at '$bad': $(head -n 1 "$work/stderr")"
  [ ! -e "$work/bad.png" ] || fail "--at '$bad' wrote a file"
done
expect_error 2 --at 10:58
expect_error 2 --snapshot
mkdir "$work/folder.png"
for path in /nonexistent/dir/x.png /nonexistent/dir/x.pbm "$work/folder.png"; do
  expect_error 1 --snapshot "$path" --at 10:58
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "--snapshot $path: more than one line: $(cat "$work/stderr")"
  grep -qF "$path" "$work/stderr" || fail "--snapshot $path: the message does not name the file"
done
# Standard output that cannot take the image: one line naming it, status 1.
if [ -w /dev/full ]; then
  "$bin" --snapshot - --at 10:58 >/dev/full 2>"$work/stderr"
  status=$?
  [ "$status" = 1 ] || fail "--snapshot - onto a full disk: status $status"
  [ "$(cat "$work/stderr")" = "chronoluminax: cannot write standard output: No space left on device" ] ||
    fail "--snapshot - onto a full disk: $(cat "$work/stderr")"
fi
# libpng is loaded when the picture is written: one that cannot be loaded is said in one line,
# status 1, and leaves no file; a PBM needs no libpng.
mkdir "$work/lib"
echo "not a library" >"$work/lib/libpng16.so.16"
LD_LIBRARY_PATH=$work/lib expect_error 1 --snapshot "$work/nolib.png" --at 10:58
[ "$(cat "$work/stderr")" = "chronoluminax: cannot write $work/nolib.png: libpng could not be loaded: $work/lib/libpng16.so.16: file too short" ] ||
  fail "a libpng that cannot be loaded: $(cat "$work/stderr")"
[ ! -e "$work/nolib.png" ] || fail "a libpng that cannot be loaded left a file"
LD_LIBRARY_PATH=$work/lib "$bin" --snapshot "$work/nolib.pbm" --at 10:58 || fail "a PBM needs libpng"
cmp -s "$work/nolib.pbm" "$work/face-10.58.pbm" || fail "the PBM without libpng differs"
if command -v cc >/dev/null && cc -shared -o "$work/lib/libpng16.so.16" -x c /dev/null 2>/dev/null; then
  LD_LIBRARY_PATH=$work/lib expect_error 1 --snapshot - --at 10:58
  [ "$(cat "$work/stderr")" = "chronoluminax: cannot write standard output: libpng could not be loaded: libpng16.so.16 has no png_image_begin_read_from_stdio" ] ||
    fail "a libpng without its calls: $(cat "$work/stderr")"
fi
echo "ok: bad times and unwritable files give one line and a non-zero status"
echo PASS
