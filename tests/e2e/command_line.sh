#!/usr/bin/env bash
# The command line as a user meets it: a table of command lines, good and bad, each with its
# exit status and every line it writes on standard error (and, where it matters, what it
# writes on standard output).
# Usage: bash command_line.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: command_line.sh /path/to/chronoluminax}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# row STATUS STDERR [--stdout TEXT] -- ARG...
#   STATUS  the exit status
#   STDERR  the whole of standard error, lines joined by '|'; empty for nothing at all
#   TEXT    a line that standard output must hold; without --stdout it must be empty
# The program runs without a display and with standard input from /dev/null.
row() {
  local want_status=$1 want_err=$2 want_out=
  shift 2
  if [ "$1" = --stdout ]; then want_out=$2; shift 2; fi
  [ "$1" = -- ] && shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin" "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$? problem=
  local err
  err=$(paste -sd '|' "$work/err")
  if [ "$status" != "$want_status" ]; then
    problem="status $status, expected $want_status"
  elif [ "$err" != "$want_err" ]; then
    problem="standard error:
    got:      $err
    expected: $want_err"
  elif [ -z "$want_out" ] && [ -s "$work/out" ]; then
    problem="unexpected output on standard output: $(head -c 200 "$work/out")"
  elif [ -n "$want_out" ] && ! grep -qxF -- "$want_out" "$work/out"; then
    problem="standard output lacks the line '$want_out'"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: chronoluminax $*: $problem"
    failures=$((failures + 1))
  else
    echo "ok: chronoluminax $* -> $status"
  fi
}

try="Try 'chronoluminax --help' for more information."
bad_name="for --snapshot does not end in .png or .pbm (or give - for standard output)"
version=$("$bin" --version)

# ---- good command lines ----
row 0 "" --stdout "Usage: chronoluminax [--window | --terminal | --headless] [OPTION]..." -- --help
row 0 "" --stdout "  -h, --help          show this help and exit" -- -h
row 0 "" --stdout "  -V, --version       show the version and exit" -- --help --bogus
row 0 "" --stdout "  --                  end of the options" -- --help
row 0 "" --stdout "$version" -- --version
row 0 "" --stdout "$version" -- -V
row 0 "" -- --snapshot face.png --at 13:45 --24-hour
row 0 "" -- --snapshot FACE.PBM --at 9:30 --
row 0 "" -- --snapshot=face.pbm --format=pbm --24-hour
row 0 "" -- --24-hour --at 00:05 --snapshot face2.png
[ -s face.png ] && [ -s FACE.PBM ] && [ -s face.pbm ] && [ -s face2.png ] ||
  { echo "FAIL: a snapshot did not write its file"; failures=$((failures + 1)); }

# Standard output: PNG unless --format pbm.
"$bin" --snapshot - --at 13:45 --24-hour >stdout.png 2>err || { echo "FAIL: --snapshot -: $(cat err)"; failures=$((failures + 1)); }
"$bin" --snapshot - --format pbm --at 13:45 --24-hour >stdout.pbm 2>err || { echo "FAIL: --snapshot - --format pbm: $(cat err)"; failures=$((failures + 1)); }
[ "$(head -c 4 stdout.png | od -A n -t x1 | tr -d ' ')" = 89504e47 ] || { echo "FAIL: --snapshot - is not PNG"; failures=$((failures + 1)); }
[ "$(head -c 3 stdout.pbm)" = "$(printf 'P4\n')" ] || { echo "FAIL: --snapshot - --format pbm is not PBM"; failures=$((failures + 1)); }
cmp -s stdout.png face.png || { echo "FAIL: --snapshot - differs from the file of the same face"; failures=$((failures + 1)); }
[ ! -e ./- ] || { echo "FAIL: --snapshot - wrote a file named -"; failures=$((failures + 1)); }

# ---- usage errors: the fault, the pointer to --help, status 2 ----
row 2 "chronoluminax: unknown option '--bogus'|$try" -- --bogus
row 2 "chronoluminax: unknown option '-x'|$try" -- -x
row 2 "chronoluminax: unknown option '--24-hours'|$try" -- --24-hours
row 2 "chronoluminax: option '--f' is ambiguous; possibilities: --fullscreen, --format|$try" -- --f
row 2 "chronoluminax: option --color colours a PNG snapshot; a PBM has one bit a pixel and no colour|$try" -- --snapshot x.pbm --color amber
row 2 "chronoluminax: unexpected argument 'clock'|$try" -- clock
row 2 "chronoluminax: unexpected argument '--help'|$try" -- -- --help
row 2 "chronoluminax: unexpected argument 'x'|$try" -- --window -- x
row 2 "chronoluminax: option --24-hour takes no value|$try" -- --24-hour=yes
row 2 "chronoluminax: unknown colour 'red' for --color; use white, green or amber|$try" -- --color red
row 2 "chronoluminax: option --color needs a colour: white, green or amber|$try" -- --color
row 2 "chronoluminax: options --window and --terminal choose different backends; give one|$try" -- --window --terminal
row 2 "chronoluminax: option --blocks is only for the terminal, not for --window|$try" -- --window --blocks half
row 2 "chronoluminax: option --at is only for --snapshot|$try" -- --at 10:58
row 2 "chronoluminax: bad time '25:00' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59|$try" -- --snapshot x.png --at 25:00
row 2 "chronoluminax: file name 'x.jpg' $bad_name|$try" -- --snapshot x.jpg
row 2 "chronoluminax: file name 'face' $bad_name|$try" -- --snapshot face
row 2 "chronoluminax: option --format pbm does not match the file name 'x.png'|$try" -- --snapshot x.png --format pbm
row 2 "chronoluminax: unknown format 'gif' for --format; use png or pbm|$try" -- --snapshot - --format gif
row 2 "chronoluminax: option --format is only for --snapshot|$try" -- --format pbm
row 2 "chronoluminax: option --snapshot needs a file name|$try" -- --snapshot
row 2 "chronoluminax: option --snapshot writes one image without a display; it cannot be combined with --headless|$try" -- --snapshot x.png --headless
[ ! -e x.png ] && [ ! -e x.jpg ] || { echo "FAIL: a usage error wrote a file"; failures=$((failures + 1)); }

# ---- failures: one line, status 1 ----
row 1 "chronoluminax: cannot write /nonexistent/x.png: No such file or directory" -- --snapshot /nonexistent/x.png --at 10:00
row 1 "chronoluminax: no desktop display and no terminal to show the clock on; use --headless to run without a display, or --snapshot FILE to write the face to an image" --
if [ -w /dev/full ]; then
  "$bin" --snapshot - --at 10:00 >/dev/full 2>err
  status=$?
  [ "$status" = 1 ] && [ "$(cat err)" = "chronoluminax: cannot write standard output: No space left on device" ] ||
    { echo "FAIL: --snapshot - onto a full disk: status $status, $(cat err)"; failures=$((failures + 1)); }
fi

[ "$failures" = 0 ] || { echo "FAIL: $failures command lines"; exit 1; }
echo PASS
