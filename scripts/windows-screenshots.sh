#!/bin/bash
# Screenshots of the Windows build under Wine, for the notes and the README: the window, full
# screen, the screensaver running, and the installer's pages. Needs `make windows-package` and
# the prefix of the tests (make test), Xvfb, xdotool and ImageMagick.
#   scripts/windows-screenshots.sh OUTPUT_FOLDER
set -u
out=${1:?usage: windows-screenshots.sh OUTPUT_FOLDER}
src=$(cd "$(dirname "$0")/.." && pwd)
win="$src/build/windows"
template="$src/build/test/wine/template"
[ -d "$template" ] || { echo "no prefix: run make test first"; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
cp -al "$template" "$work/prefix"
for reg in "$work"/prefix/*.reg; do cp --remove-destination "$template/$(basename "$reg")" "$reg"; done
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k; kill $xvfb; rm -rf "$work"' EXIT
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
focus() {
    local wid
    wid=$(timeout 20 xdotool search --sync --name "$1" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# The window: the title screen, the clock, full screen.
wine "$win/chronoluminax.exe" >/dev/null 2>&1 &
focus '^Chronoluminax$'
sleep 3
shot windows-title
xdotool key space
sleep 3
shot windows-window
xdotool key F11
sleep 1.5
shot windows-fullscreen
xdotool key Escape y
wineserver -w

# The screensaver, running.
wine "$win/chronoluminax.scr" /s >/dev/null 2>&1 &
sleep 4
shot windows-screensaver
xdotool mousemove 10 10 mousemove 300 300
wineserver -w

# The installer's pages, Enter on each (the defaults: for everyone, Program Files).
wine "$win"/chronoluminax-*-setup.exe >/dev/null 2>&1 &
focus 'Chronoluminax.*Setup'
sleep 1
for page in welcome install-mode folder; do
    shot "windows-installer-$page"
    xdotool key Return
    sleep 1.5
done
sleep 2
shot windows-installer-finish
# Leave the finish page without starting the clock.
xdotool key space Return
wineserver -w

# The preview, as the screensaver draws it into a window made for it in the same process (Wine
# shows nothing drawn across processes), enlarged 3 times.
CLX_PREVIEW_SHOT="Z:${work//\//\\}\\preview.ppm" wine "$win/tests/win_preview_test.exe" >/dev/null 2>&1
convert "$work/preview.ppm" -scale 300% "$out/windows-preview.png" && echo "$out/windows-preview.png"
