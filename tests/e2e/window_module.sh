#!/usr/bin/env bash
# The window backend is a module of its own, loaded only when a window is wanted:
#   1. a headless run and a terminal-less automatic choice map no library of SDL or X11;
#   2. --window without the module beside the program (a copy of the program elsewhere) says in
#      one line which file is missing, status 1; the automatic choice then goes on without it;
#   3. a file in the module's place that is not the module is refused in one line, status 1:
#      text, a shared object of another program, the module cut short at several lengths (its
#      segments end past the end of the file: mapping it would end the program by SIGBUS), an
#      empty file and a FIFO.
# Usage: bash window_module.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: window_module.sh /path/to/chronoluminax}")
module=$(dirname "$bin")/lib/chronoluminax/window.so
[ -f "$module" ] || { echo "SKIP: the program was built without the window module"; exit 77; }
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# ---- 1. what a run without a window maps ----
mkfifo "$work/in"
DISPLAY= WAYLAND_DISPLAY= "$bin" --headless <"$work/in" >/dev/null 2>"$work/err" &
pid=$!
exec 3>"$work/in"
# Mapped once the program waits for its first key (the numerals are drawn by then).
for ((i = 0; i < 200; i++)); do
  grep -q 'libpng' "/proc/$pid/maps" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = S ] && break
  sleep 0.05
done
maps=$(cat "/proc/$pid/maps") || fail "the headless run ended: $(cat "$work/err")"
grep -qE 'libSDL2|libX11|libxcb|window\.so' <<<"$maps" &&
  fail "a headless run maps the window's libraries: $(grep -oE '[^ /]*(SDL2|X11|xcb|window)[^ ]*' <<<"$maps" | sort -u | tr '\n' ' ')"
kill -TERM "$pid"
wait "$pid"
status=$?
pid=
exec 3>&-
[ "$status" = 0 ] || fail "SIGTERM on the headless run gave status $status"
echo "ok: a headless run maps no library of SDL or X11"

# ---- 2. the module missing ----
mkdir -p "$work/alone"
cp "$bin" "$work/alone/chronoluminax"
DISPLAY=:59317 "$work/alone/chronoluminax" --window </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "--window without the module: status $status ($(cat "$work/err"))"
[ "$(wc -l <"$work/err")" = 1 ] || fail "--window without the module says more than one line: $(cat "$work/err")"
# The installed place, beside the program's folder: lib/chronoluminax/, or under the machine's
# own library folder (lib/x86_64-linux-gnu/chronoluminax/).
grep -qE "^chronoluminax: the window module $work/lib/([a-z0-9_]+-[a-z0-9_-]+/)?chronoluminax/window\.so is missing" "$work/err" ||
  fail "--window without the module says: $(cat "$work/err")"
# The automatic choice takes the module's absence as no display: without a terminal, the
# message that names --headless.
DISPLAY=:59317 "$work/alone/chronoluminax" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] && grep -q -- '--headless' "$work/err" ||
  fail "the automatic choice without the module: status $status, $(cat "$work/err")"
echo "ok: without the module, one line names the missing file"

# ---- 3. something else in the module's place ----
mkdir -p "$work/alone/lib/chronoluminax"
printf 'not a shared object\n' >"$work/alone/lib/chronoluminax/window.so"
DISPLAY=:59317 "$work/alone/chronoluminax" --window </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] &&
  grep -qF "chronoluminax: cannot load the window module $work/alone/lib/chronoluminax/window.so: " "$work/err" ||
  fail "a broken module: status $status, $(cat "$work/err")"
if command -v cc >/dev/null; then
  printf 'int clx_window_module_missing;\n' | cc -shared -fPIC -x c -o "$work/alone/lib/chronoluminax/window.so" - &&
    {
      DISPLAY=:59317 "$work/alone/chronoluminax" --window </dev/null >"$work/out" 2>"$work/err"
      status=$?
      [ "$status" = 1 ] && grep -qF "belongs to another build of the program" "$work/err" ||
        fail "a shared object that is not the module: status $status, $(cat "$work/err")"
    }
fi
size=$(stat -c %s "$module")
for cut in 20000 $((size / 2)) $((size - 4096)); do
  head -c "$cut" "$module" >"$work/alone/lib/chronoluminax/window.so"
  DISPLAY=:59317 timeout 20 "$work/alone/chronoluminax" --window </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] &&
    grep -qF "chronoluminax: cannot load the window module $work/alone/lib/chronoluminax/window.so: " "$work/err" ||
    fail "the module cut at $cut of $size bytes: status $status, $(cat "$work/err")"
done
for other in empty fifo; do
  rm -f "$work/alone/lib/chronoluminax/window.so"
  case $other in
    empty) : >"$work/alone/lib/chronoluminax/window.so" ;;
    fifo) mkfifo "$work/alone/lib/chronoluminax/window.so" ;;
  esac
  DISPLAY=:59317 timeout 20 "$work/alone/chronoluminax" --window </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] &&
    grep -qF "chronoluminax: cannot load the window module $work/alone/lib/chronoluminax/window.so: " "$work/err" ||
    fail "an $other file in the module's place: status $status, $(cat "$work/err")"
done
echo "ok: a file that is not the module is refused in one line"
echo PASS
