#!/usr/bin/env bash
# The Debian packages: a release build beside the tests makes them with CPack, as `make package`
# does: chronoluminax (the program, its manual page, the desktop files, no library of the
# desktop in its Depends) and chronoluminax-window (the window module and the screensaver's
# settings), which the first recommends. Each one's control data names it, its version and
# architecture, and its Depends holds the package of every shared library its files link;
# lintian --pedantic finds no error and no warning in either; each carries the copyright and
# the changelog; everything is under /usr and owned by root; unpacked into a scratch root, the
# program there gives --version and --snapshot images identical to the tested program's and
# finds its module.
# Usage: bash package.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: package.sh /path/to/chronoluminax}")
src=${CLX_SOURCE_DIR:?CLX_SOURCE_DIR: the source tree}
for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg readelf cmp file lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (apt-get install dpkg-dev file lintian)"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- the packages, from a release build kept beside the tests (so a rerun only relinks) ----
build=${CLX_BINARY_DIR:-$work}/package-build
cmake -S "$src" --preset release -B "$build" -DCLX_BENCH=OFF >"$work/configure.log" 2>&1 ||
  fail "configuring the release build: $(tail -n 20 "$work/configure.log")"
rm -f "$build"/chronoluminax*.deb
cmake --build "$build" --target package -j 4 >"$work/build.log" 2>&1 ||
  fail "building the package: $(tail -n 30 "$work/build.log")"
version=$("$bin" --version)
version=${version#chronoluminax }
arch=$(dpkg --print-architecture)
deb=$build/chronoluminax_${version}_${arch}.deb
window_deb=$build/chronoluminax-window_${version}_${arch}.deb
debs=("$build"/chronoluminax*.deb)
[ "${debs[*]}" = "$window_deb $deb" ] || fail "the packages built are not $deb and $window_deb: ${debs[*]}"
echo "ok: built ${deb##*/} and ${window_deb##*/}"

# ---- lintian, as a distribution's reviewer runs it ----
lintian --pedantic --fail-on error,warning "$deb" "$window_deb" >"$work/lintian" 2>&1 ||
  fail "lintian --pedantic: $(grep -v 'running with root privileges' "$work/lintian")"
echo "ok: lintian --pedantic finds no error or warning"

# Package names in a relation field, one a line, without versions or alternatives' bars.
names() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*)//; s/^ *//; s/ *$//; s/:.*//' | grep -v '^$'; }
for d in "$deb" "$window_deb"; do
  name=${d##*/}; name=${name%%_*}
  [ "$(dpkg-deb -f "$d" Package)" = "$name" ] || fail "Package of ${d##*/} is '$(dpkg-deb -f "$d" Package)'"
  [ "$(dpkg-deb -f "$d" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$d" Version) of $name, the program is $version"
  [ "$(dpkg-deb -f "$d" Architecture)" = "$arch" ] || fail "Architecture $(dpkg-deb -f "$d" Architecture) of $name, the machine is $arch"
  [ -n "$(dpkg-deb -f "$d" Maintainer)" ] && [ -n "$(dpkg-deb -f "$d" Description)" ] ||
    fail "$name has no maintainer or description"
  # The changelog's latest entry is this version; the copyright is the machine-readable one.
  gzip -dc <(dpkg-deb --fsys-tarfile "$d" | tar -xOf - "./usr/share/doc/$name/changelog.gz") 2>/dev/null |
    head -n 1 | grep -q "^chronoluminax ($version) " || fail "$name's changelog does not start with $version"
  dpkg-deb --fsys-tarfile "$d" | tar -xOf - "./usr/share/doc/$name/copyright" 2>/dev/null |
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$name has no machine-readable copyright"
  for script in preinst postinst prerm postrm; do
    dpkg-deb -I "$d" "$script" >/dev/null 2>&1 && fail "$name has a $script script"
  done
done
depends=$(dpkg-deb -f "$deb" Depends)
window_depends=$(dpkg-deb -f "$window_deb" Depends)
names "$depends" | grep -E '^lib(sdl|x11|xss|xext|wayland|xcursor|xkb|decor)' &&
  fail "the program's package pulls in the desktop: Depends $depends"
names "$(dpkg-deb -f "$deb" Recommends)" | grep -qx chronoluminax-window ||
  fail "chronoluminax does not recommend chronoluminax-window (Recommends: $(dpkg-deb -f "$deb" Recommends))"
grep -qF "chronoluminax (= $version)" <<<"$window_depends" ||
  fail "chronoluminax-window does not depend on the program of its version: $window_depends"
echo "ok: control data, copyright and changelog of both, no maintainer scripts, Recommends"

# ---- contents ----
for d in "$deb" "$window_deb"; do
  while read -r owner path; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    case $path in ./usr/* | ./usr/) ;; *) fail "$path is outside /usr" ;; esac
    case $path in ./usr/local/*) fail "$path is under /usr/local" ;; esac
  done < <(dpkg-deb -c "$d" | awk '{ print $2, $6 }')
done
dpkg-deb -c "$deb" >"$work/contents"
dpkg-deb -c "$window_deb" >"$work/window-contents"
grep -q 'window\.so$' "$work/contents" && fail "chronoluminax holds the window module"
module_path=$(awk '{ print $6 }' "$work/window-contents" | grep -E '^\./usr/lib/.*chronoluminax/window\.so$')
[ "$(wc -l <<<"$module_path")" = 1 ] && [ -n "$module_path" ] || fail "chronoluminax-window holds no window module (or more than one): $module_path"
# What each package holds, by name: the first the program and the files of the desktop, the
# second the module and xscreensaver's settings of the clock.
for want in "$deb -rwxr-xr-x ./usr/bin/chronoluminax" "$deb -rw-r--r-- ./usr/share/man/man1/chronoluminax.1.gz" \
            "$deb -rw-r--r-- ./usr/share/applications/chronoluminax.desktop" \
            "$deb -rw-r--r-- ./usr/share/metainfo/org.chronoluminax.chronoluminax.metainfo.xml" \
            "$window_deb -rw-r--r-- $module_path" \
            "$window_deb -rw-r--r-- ./usr/share/xscreensaver/config/chronoluminax.xml"; do
  read -r d entry <<<"$want"
  dpkg-deb -c "$d" | awk '{ print $1, $6 }' | grep -qxF -- "$entry" || fail "${d##*/} lacks $entry"
done
echo "ok: program, manual page, desktop entry and metainfo in chronoluminax; the window module (${module_path#.}) and the screensaver's settings in chronoluminax-window; all under /usr, owned by root"

# ---- unpacked in a scratch root ----
root=$work/root
dpkg-deb -x "$deb" "$root" && dpkg-deb -x "$window_deb" "$root" || fail "dpkg-deb -x failed"
prog=$root/usr/bin/chronoluminax
[ "$("$prog" --version)" = "chronoluminax $version" ] || fail "the packaged program says '$("$prog" --version)'"
file -b "$prog" | grep -q 'stripped' && ! file -b "$prog" | grep -q 'not stripped' || fail "the packaged program is not stripped"

# Every shared library the program or its window module links, where the loader finds it,
# comes from a package that Depends names.
command -v ldd >/dev/null || fail "ldd is not installed"
module=$root/${module_path#./}
file -b "$module" | grep -q 'stripped' && ! file -b "$module" | grep -q 'not stripped' || fail "the packaged window module is not stripped"
# The package that holds the library at $1 (by its path, or by the file it links to).
owner_of() {
  local owner
  owner=$(dpkg -S "$1" 2>/dev/null || dpkg -S "$(realpath "$1")" 2>/dev/null)
  echo "${owner%%:*}"
}
for pair in "$prog:$depends" "$module:$window_depends"; do
  elf=${pair%%:*}
  elf_depends=${pair#*:}
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "${elf#"$root"} links no shared library at all"
  for soname in $needed; do
    path=$(ldd "$elf" | awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }')
    # The dynamic loader itself (needed where the C++ runtime is linked in, for its
    # thread-local storage) is named by its path, without "=>".
    [ -n "$path" ] || path=$(ldd "$elf" | awk -v so="$soname" '$1 ~ "/" so "$" { print $1 }')
    [ -n "$path" ] || fail "the loader does not find $soname for ${elf#"$root"}"
    owner=$(owner_of "$path")
    [ -n "$owner" ] || fail "no installed package holds $path ($soname)"
    names "$elf_depends" | grep -qxF -- "$owner" || fail "$soname of ${elf#"$root"} is in $owner, which its package's Depends ($elf_depends) lacks"
  done
done
readelf -d "$prog" | grep -q 'NEEDED.*libSDL2' && fail "the program itself links SDL2: terminal runs would load it"
# libpng is loaded by the program when it reads or writes a picture, not linked, so that a clock
# that writes none maps none of it; Depends still names the package that holds it.
readelf -d "$prog" | grep -q 'NEEDED.*libpng' && fail "the program links libpng: every run would map it"
png_path=$(ldconfig -p | awk '$1 == "libpng16.so.16" && /x86-64/ { print $NF; exit }')
[ -n "$png_path" ] || fail "the loader does not find libpng16.so.16"
owner=$(owner_of "$png_path")
[ -n "$owner" ] || fail "no installed package holds $png_path (libpng16.so.16)"
names "$depends" | grep -qxF -- "$owner" || fail "libpng16.so.16, which the program loads, is in $owner, which its package's Depends ($depends) lacks"
echo "ok: Depends of chronoluminax: $depends"
echo "ok: Depends of chronoluminax-window: $window_depends"

for args in "--24-hour --at 13:45" "--at 13:45" "--24-hour --at 00:05" "--at 09:30:15"; do
  # shellcheck disable=SC2086
  "$prog" --snapshot "$work/packaged.png" $args 2>"$work/err" || fail "packaged --snapshot $args: $(cat "$work/err")"
  # shellcheck disable=SC2086
  "$bin" --snapshot "$work/tested.png" $args || fail "tested --snapshot $args failed"
  cmp -s "$work/packaged.png" "$work/tested.png" || fail "the packaged and the tested program draw $args differently"
  # shellcheck disable=SC2086
  "$prog" --snapshot - --format pbm $args >"$work/packaged.pbm" || fail "packaged --snapshot - $args failed"
  [ "$(wc -c <"$work/packaged.pbm")" = $((11 + 80 * 200)) ] || fail "packaged --snapshot - $args is not a 640 x 200 PBM"
done
echo "ok: the unpacked program gives its version and the snapshots of the tested one"

# The unpacked program finds the module at its place: --window with no display reaches the
# module's video system (error 5 at 1001), not a missing module (status 1).
DISPLAY=:59317 WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11 "$prog" --window </dev/null >/dev/null 2>"$work/err"
status=$?
grep -q 'window module' "$work/err" && fail "the unpacked program does not find its window module: $(cat "$work/err")"
[ "$status" = 5 ] || fail "the unpacked program's --window without a display: status $status, $(cat "$work/err")"
echo "ok: the unpacked program loads the window module from its place"

# The program carries its own C++ runtime, so that terminal and headless runs map no libstdc++;
# the module has the shared one. What the module throws (a run that ends, a display that will
# not open) is still caught by the program: on a display, SIGTERM ends the run with status 0.
readelf -d "$prog" | grep -q 'NEEDED.*libstdc++' && fail "the packaged program links libstdc++"
if command -v Xvfb >/dev/null; then
  Xvfb :59318 -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X59318 ] && break; sleep 0.1; done
  DISPLAY=:59318 WAYLAND_DISPLAY= "$prog" --window </dev/null >/dev/null 2>"$work/err" &
  clock=$!
  sleep 2
  kill -TERM "$clock"
  wait "$clock"
  status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  [ "$status" = 0 ] && [ ! -s "$work/err" ] || fail "the unpacked program's window ended by SIGTERM: status $status, $(cat "$work/err")"
  echo "ok: the unpacked program's window ends on SIGTERM with status 0"
fi

# The manual page is the source's, and the desktop entry starts a program the package holds.
gzip -dc "$root/usr/share/man/man1/chronoluminax.1.gz" | cmp -s - "$src/docs/chronoluminax.1" ||
  fail "the packaged manual page is not docs/chronoluminax.1"
entry=$root/usr/share/applications/chronoluminax.desktop
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/usr/bin/$exec_program" ] || fail "the desktop entry runs '$exec_program', which the package does not hold"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop-file-validate: $(cat "$work/validate")"
fi
icon=$(sed -n 's/^Icon=//p' "$entry")
if [ -n "$icon" ]; then
  find "$root/usr/share/icons" "$root/usr/share/pixmaps" -name "$icon.*" 2>/dev/null | grep -q . ||
    fail "the desktop entry names the icon '$icon', which the package does not hold"
  echo "ok: the package holds the icon '$icon' of its desktop entry"
fi
echo "ok: manual page and desktop entry"
echo PASS
