#!/usr/bin/env bash
# Installing into a prefix: the program and its window module (which the installed program
# finds), its manual page, the desktop entry naming the icon, the
# icon at every size of the icon theme (the PNG's own width and height checked), and the
# AppStream metadata (licence, home page, developer, screenshots of docs/, this version's
# release) and xscreensaver's settings of the clock (well formed, named after the program, with
# a description, every option one the program takes); desktop-file-validate, appstreamcli
# validate --pedantic and xmllint accept what is installed.
#
#   bash install.sh /path/to/chronoluminax        exit 0 passed, 1 failed, 77 skipped
# Needs CLX_BINARY_DIR, the build directory to install from.
set -u

prog=${1:?usage: install.sh /path/to/chronoluminax}
build=${CLX_BINARY_DIR:-$(dirname "$prog")}

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}

[ -f "$build/CMakeCache.txt" ] || skip "no build directory at $build"
for tool in cmake desktop-file-validate appstreamcli od xmllint; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$work/install.log")"

for file in bin/chronoluminax share/man/man1/chronoluminax.1.gz share/applications/chronoluminax.desktop \
    share/metainfo/org.chronoluminax.chronoluminax.metainfo.xml; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done

# A PNG's width and height are the two big-endian words after its IHDR tag.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/chronoluminax.png
    [ -s "$icon" ] || fail "no icon at ${size}x${size}"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is not a PNG"
    got=$(png_size "$icon")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
echo "ok: the icon at 16 to 512 pixels under share/icons/hicolor"

if [ -f "$(dirname "$prog")/lib/chronoluminax/window.so" ]; then
    modules=$(find "$prefix" -path '*/chronoluminax/window.so')
    [ -n "$modules" ] && [ "$(wc -l <<<"$modules")" = 1 ] || fail "not one window module installed: $modules"
    # Without a display the installed program's --window reaches the module's video system
    # (error 5 at 1001) rather than a missing module (status 1).
    DISPLAY=:59317 WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11 "$prefix/bin/chronoluminax" --window </dev/null >/dev/null 2>"$work/err"
    status=$?
    grep -q 'window module' "$work/err" && fail "the installed program does not find its module: $(cat "$work/err")"
    [ "$status" = 5 ] || fail "the installed program's --window without a display: status $status, $(cat "$work/err")"
    echo "ok: the window module at ${modules#"$prefix"/}, found by the installed program"
fi

grep -qx 'Icon=chronoluminax' "$prefix/share/applications/chronoluminax.desktop" ||
    fail "the desktop entry does not name the icon"
desktop-file-validate "$prefix/share/applications/chronoluminax.desktop" >"$work/dfv" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/dfv")"
[ -s "$work/dfv" ] && fail "desktop-file-validate has remarks: $(cat "$work/dfv")"
echo "ok: desktop-file-validate accepts the desktop entry"

appstreamcli validate --no-net "$prefix/share/metainfo/org.chronoluminax.chronoluminax.metainfo.xml" \
    >"$work/as" 2>&1 || fail "appstreamcli validate: $(cat "$work/as")"
appstreamcli validate-tree --no-net "$prefix" >"$work/tree" 2>&1 ||
    fail "appstreamcli validate-tree: $(cat "$work/tree")"
appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/org.chronoluminax.chronoluminax.metainfo.xml" \
    >"$work/as-pedantic" 2>&1 || fail "appstreamcli validate --pedantic: $(cat "$work/as-pedantic")"
echo "ok: appstreamcli validate (--pedantic) and validate-tree accept the metadata: $(tail -n 1 "$work/as")"

# What a software centre shows beyond the name: each field read back by its XPath.
meta=$prefix/share/metainfo/org.chronoluminax.chronoluminax.metainfo.xml
version=$("$prefix/bin/chronoluminax" --version)
version=${version#chronoluminax }
while IFS='|' read -r xpath want; do
    got=$(xmllint --xpath "$xpath" "$meta" 2>/dev/null)
    [ "$got" = "$want" ] || fail "the metadata's $xpath is '$got', not '$want'"
done <<EOF2
string(/component/project_license)|MIT
string(/component/url[@type="homepage"])|https://chronoluminax.example.org/
boolean(normalize-space(/component/developer_name))|true
string(/component/releases/release[1]/@version)|$version
boolean(/component/screenshots/screenshot[@type="default"]/caption)|true
EOF2
# Every screenshot is one of docs/, by its name.
shots=$(xmllint --xpath '/component/screenshots/screenshot/image/text()' "$meta" 2>/dev/null | tr ' ' '\n')
[ -n "$shots" ] || fail "the metadata has no screenshots"
for url in $shots; do
    [ -f "$CLX_SOURCE_DIR/docs/${url##*/}" ] || fail "the screenshot $url is not one of docs/"
done
echo "ok: licence, home page, developer, release $version and screenshots of docs/ ($(wc -w <<<"$shots") of them)"

# xscreensaver's settings of the clock, where the window backend is built.
if [ -f "$(dirname "$prog")/lib/chronoluminax/window.so" ]; then
    hack=$prefix/share/xscreensaver/config/chronoluminax.xml
    [ -s "$hack" ] || fail "share/xscreensaver/config/chronoluminax.xml is not installed"
    xmllint --noout "$hack" 2>"$work/xml" || fail "xmllint: $(cat "$work/xml")"
    [ "$(xmllint --xpath 'string(/screensaver/@name)' "$hack")" = chronoluminax ] ||
        fail "the settings do not name the program chronoluminax"
    [ -n "$(xmllint --xpath 'normalize-space(/screensaver/_description)' "$hack")" ] ||
        fail "the settings have no description (xscreensaver shows \"No description available.\")"
    # Each setting's options, as xscreensaver puts them on the program's command line, are
    # taken by the program.
    sets=$(xmllint --xpath '//@arg-set' "$hack" | sed 's/ arg-set="\([^"]*\)"/\1\n/g' | grep -v '^$')
    [ -n "$sets" ] || fail "the settings offer no option"
    while read -r args; do
        # shellcheck disable=SC2086
        "$prefix/bin/chronoluminax" $args --help >/dev/null 2>"$work/err" ||
            fail "the program refuses the setting '$args': $(cat "$work/err")"
    done <<<"$sets"
    echo "ok: xscreensaver's settings are well formed, describe the clock and offer: $(tr '\n' ';' <<<"$sets")"
fi
echo "PASS"
