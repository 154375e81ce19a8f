#!/usr/bin/env bash
# The manual page and the README against the program: the page lints clean with mandoc at the
# warning level, carries a full date and the program's version, and the page and the README
# both name every option that --help lists, short forms included.
# Usage: bash manual.sh /path/to/chronoluminax
set -u
bin=${1:?usage: manual.sh /path/to/chronoluminax}
src=${CLX_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
page=$src/docs/chronoluminax.1
readme=$src/README.md
command -v mandoc >/dev/null || { echo "SKIP: mandoc is not installed (apt-get install mandoc)"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$page" ] || fail "no manual page at $page"

lint=$(mandoc -T lint -W warning "$page" 2>&1)
status=$?
[ "$status" = 0 ] && [ -z "$lint" ] || fail "mandoc -T lint -W warning (status $status):
$lint"
echo "ok: mandoc -T lint -W warning finds nothing"

# .TH NAME SECTION DATE SOURCE MANUAL, the date in full (YYYY-MM-DD), the source the version.
th=$(grep -m 1 '^\.TH ' "$page")
[[ $th =~ ^\.TH\ CHRONOLUMINAX\ 1\ ([0-9]{4}-[0-9]{2}-[0-9]{2})\ \"([^\"]*)\" ]] ||
  fail "the title line has no full date and source: $th"
date -d "${BASH_REMATCH[1]}" >/dev/null 2>&1 || fail "the page's date ${BASH_REMATCH[1]} is not a date"
version=$("$bin" --version)
[ "${BASH_REMATCH[2]}" = "$version" ] || fail "the page is of '${BASH_REMATCH[2]}', the program says '$version'"
echo "ok: dated ${BASH_REMATCH[1]}, $version"

# Every option of --help, as the page (with its \- hyphens undone) and the README write it.
options=$("$bin" --help | grep -oE '(^|[ [,|])--?[A-Za-z0-9][A-Za-z0-9-]*' | grep -oE -- '--?[A-Za-z0-9-]+' | sort -u)
[ "$(wc -l <<<"$options")" -ge 12 ] || fail "--help lists too few options: $options"
plain_page=$(sed 's/\\-/-/g' "$page")
missing=
for option in $options; do
  grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$plain_page" || missing+=" page:$option"
  grep -qF -- "\`$option" "$readme" || missing+=" README:$option"
done
[ -z "$missing" ] || fail "options of --help missing from:$missing"
# "--", which ends the options, in both.
grep -qxE -- '\.B -- *' <<<"$plain_page" && grep -qF -- '`--`' "$readme" ||
  fail "the page or the README does not say what -- does"
echo "ok: the page and the README name all $(wc -l <<<"$options") options of --help, and --"
echo PASS
