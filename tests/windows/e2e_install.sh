#!/bin/bash
# The installer (under Wine): run silently (/S) it puts the program under Program Files, the
# screensaver in the system folder, a Start-menu entry and its uninstaller, and registers them;
# the installed program starts and draws the face the Linux program draws; the uninstaller
# takes away everything it put down. The same for one user (/CurrentUser). And the zip holds
# the program, the screensaver and the README.
name=install
# shellcheck source-path=SCRIPTDIR source=lib.bash
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
setup=$(ls "$win"/chronoluminax-*-setup.exe 2>/dev/null | head -n 1)
zipfile=$(ls "$win"/chronoluminax-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$setup" ] || skip "the installer was not built (makensis missing?)"
win_begin

drive="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronoluminax'
userkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Chronoluminax'

# Everything under drive_c and the registry's keys of ours, for the before and after.
listing() {
    (cd "$drive" && find . -path ./users/*/Temp -prune -o -path ./windows/temp -prune -o -print | LC_ALL=C sort)
}
wineserver -w
listing >"$work/before.txt"

# --- for everyone ---
wine "$setup" /S || fail "the installer ended with status $?"
wineserver -w
listing >"$work/installed.txt"
comm -13 "$work/before.txt" "$work/installed.txt" >"$work/added.txt"
echo "installed for everyone:"
sed 's/^/    /' "$work/added.txt"
for f in "./Program Files/Chronoluminax/chronoluminax.exe" "./Program Files/Chronoluminax/README.txt" \
         "./Program Files/Chronoluminax/uninstall.exe" "./windows/system32/chronoluminax.scr" \
         "./ProgramData/Microsoft/Windows/Start Menu/Programs/Chronoluminax.lnk"; do
    grep -qxF "$f" "$work/added.txt" || fail "the installer did not put down $f"
done
wine reg query "$key" /v InstallLocation >/dev/null 2>&1 || fail "the installer did not register its uninstaller"
cmp -s "$drive/Program Files/Chronoluminax/chronoluminax.exe" "$exe" || fail "the installed program is not the one built"

# The installed program starts and draws what the Linux program draws.
installed='C:\Program Files\Chronoluminax\chronoluminax.exe'
[ "$(wine "$installed" --version | tr -d '\r')" = "$("$bin/chronoluminax" --version)" ] ||
    fail "the installed program does not start"
wine "$installed" --snapshot "$(winpath "$work/installed.png")" --at 10:08 || fail "the installed program's snapshot failed"
"$bin/chronoluminax" --snapshot "$work/linux.png" --at 10:08
cmp -s "$work/installed.png" "$work/linux.png" || fail "the installed program's face differs from the Linux program's"
echo "the installed program starts and draws the face bit for bit"

# The uninstaller copies itself away and runs from there; wineserver -w waits for it.
wine "C:\\Program Files\\Chronoluminax\\uninstall.exe" /S || fail "the uninstaller ended with status $?"
wineserver -w
listing >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >"$work/left.txt" ||
    fail "the uninstaller left things behind or took others away:$(cat "$work/left.txt")"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left its registry key"
echo "uninstalled: nothing left"

# --- for one user ---
wine "$setup" /S /CurrentUser || fail "the installer for one user ended with status $?"
wineserver -w
listing >"$work/user.txt"
comm -13 "$work/before.txt" "$work/user.txt" >"$work/added.txt"
echo "installed for one user:"
sed 's/^/    /' "$work/added.txt"
grep -q "/Programs/Chronoluminax/chronoluminax.exe$" "$work/added.txt" || fail "no program in the user's programs folder"
grep -q "/Programs/Chronoluminax/chronoluminax.scr$" "$work/added.txt" || fail "no screensaver beside the program"
grep -q "/Start Menu/Programs/Chronoluminax.lnk$" "$work/added.txt" || fail "no Start-menu entry of the user"
grep -q "system32/chronoluminax.scr" "$work/added.txt" && fail "a user's install wrote to the system folder"
wine reg query "$userkey" >/dev/null 2>&1 || fail "the user's install is not registered"
location=$(wine reg query "$userkey" /v InstallLocation | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
wine "$location\\uninstall.exe" /S || fail "the user's uninstaller ended with status $?"
wineserver -w
listing >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >"$work/left.txt" ||
    fail "the user's uninstaller left things behind:$(cat "$work/left.txt")"
echo "uninstalled for one user: nothing left"

# --- the zip ---
if [ -n "$zipfile" ] && command -v unzip >/dev/null; then
    [ "$(unzip -Z1 "$zipfile" | LC_ALL=C sort | tr '\n' ' ')" = "README.txt chronoluminax.exe chronoluminax.scr " ] ||
        fail "the zip holds: $(unzip -Z1 "$zipfile" | tr '\n' ' ')"
    echo "the zip: the program, the screensaver, the README"
fi
pass
