#!/usr/bin/env bash
# The Debian package: a release build beside the tests makes it with CPack, as `make package`
# does; its control data names the program, its version and architecture, and Depends holds
# the package of every shared library the program and its window module link; it holds the
# program, its window module, the manual page and the desktop entry (and the icon the entry
# names, if it names one), all under /usr
# and owned by root; unpacked into a scratch root, the program there gives --version and
# --snapshot images identical to the tested program's.
# Usage: bash package.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: package.sh /path/to/chronoluminax}")
src=${CLX_SOURCE_DIR:?CLX_SOURCE_DIR: the source tree}
for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg readelf cmp file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (apt-get install dpkg-dev file)"; exit 77; }
done
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- the package, from a release build kept beside the tests (so a rerun only relinks) ----
build=${CLX_BINARY_DIR:-$work}/package-build
cmake -S "$src" --preset release -B "$build" -DCLX_BENCH=OFF >"$work/configure.log" 2>&1 ||
  fail "configuring the release build: $(tail -n 20 "$work/configure.log")"
rm -f "$build"/chronoluminax_*.deb
cmake --build "$build" --target package -j 4 >"$work/build.log" 2>&1 ||
  fail "building the package: $(tail -n 30 "$work/build.log")"
debs=("$build"/chronoluminax_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $build: ${debs[*]}"
deb=${debs[0]}
echo "ok: built ${deb##*/}"

# ---- control data ----
version=$("$bin" --version)
version=${version#chronoluminax }
arch=$(dpkg --print-architecture)
[ "$(dpkg-deb -f "$deb" Package)" = chronoluminax ] || fail "Package is '$(dpkg-deb -f "$deb" Package)'"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version), the program is $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture $(dpkg-deb -f "$deb" Architecture), the machine is $arch"
[ "${deb##*/}" = "chronoluminax_${version}_${arch}.deb" ] || fail "the file is named ${deb##*/}"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] && [ -n "$(dpkg-deb -f "$deb" Description)" ] ||
  fail "the package has no maintainer or description"
depends=$(dpkg-deb -f "$deb" Depends)
# Package names in Depends, one a line, without versions or alternatives' bars.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/^ *//; s/ *$//; s/:.*//' | grep -v '^$')

# ---- contents ----
dpkg-deb -c "$deb" >"$work/contents"
awk '{ print $2, $6 }' "$work/contents" >"$work/owners-paths"
while read -r owner path; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case $path in ./usr/* | ./usr/) ;; *) fail "$path is outside /usr" ;; esac
  case $path in ./usr/local/*) fail "$path is under /usr/local" ;; esac
done <"$work/owners-paths"
module_path=$(awk '{ print $6 }' "$work/contents" | grep -E '^\./usr/lib/.*chronoluminax/window\.so$')
[ "$(wc -l <<<"$module_path")" = 1 ] && [ -n "$module_path" ] || fail "the package holds no window module (or more than one): $module_path"
for want in "-rwxr-xr-x ./usr/bin/chronoluminax" "-rw-r--r-- ./usr/share/man/man1/chronoluminax.1.gz" \
            "-rw-r--r-- $module_path" \
            "-rw-r--r-- ./usr/share/applications/chronoluminax.desktop"; do
  awk '{ print $1, $6 }' "$work/contents" | grep -qxF -- "$want" || fail "the package lacks $want"
done
echo "ok: program, window module (${module_path#.}), manual page and desktop entry under /usr, owned by root"

# ---- unpacked in a scratch root ----
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
prog=$root/usr/bin/chronoluminax
[ "$("$prog" --version)" = "chronoluminax $version" ] || fail "the packaged program says '$("$prog" --version)'"
file -b "$prog" | grep -q 'stripped' && ! file -b "$prog" | grep -q 'not stripped' || fail "the packaged program is not stripped"

# Every shared library the program or its window module links, where the loader finds it,
# comes from a package that Depends names.
command -v ldd >/dev/null || fail "ldd is not installed"
module=$root/${module_path#./}
file -b "$module" | grep -q 'stripped' && ! file -b "$module" | grep -q 'not stripped' || fail "the packaged window module is not stripped"
for elf in "$prog" "$module"; do
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "${elf#"$root"} links no shared library at all"
  for soname in $needed; do
    path=$(ldd "$elf" | awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }')
    [ -n "$path" ] || fail "the loader does not find $soname for ${elf#"$root"}"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null)
    owner=${owner%%:*}
    [ -n "$owner" ] || fail "no installed package holds $path ($soname)"
    grep -qxF -- "$owner" <<<"$depends_names" || fail "$soname of ${elf#"$root"} is in $owner, which Depends ($depends) lacks"
  done
done
readelf -d "$prog" | grep -q 'NEEDED.*libSDL2' && fail "the program itself links SDL2: terminal runs would load it"
echo "ok: Depends: $depends"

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
