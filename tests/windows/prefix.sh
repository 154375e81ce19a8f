#!/bin/bash
# Prepares the Wine prefix of the Windows tests, FOLDER/template: made fresh by wineboot with an
# X server there (so that Wine takes the screen's size from the start), and the X11 driver set
# to Managed=N, without which closing a window waits 2 s for a window manager that is not there.
#   bash prefix.sh FOLDER        exit 0 done, 77 skipped
dir=${1:?usage: prefix.sh FOLDER}
command -v wine >/dev/null || { echo "skipped: wine is not installed"; exit 77; }
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
rm -rf "$dir"
mkdir -p "$dir"
Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp 9>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for ((i = 0; i < 200; i++)); do [ -s "$dir/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$dir/display")" WINEPREFIX="$dir/template" WINEDEBUG=-all
start=$(date +%s.%N)
wineboot -i >"$dir/wineboot.log" 2>&1 || { echo "wineboot failed:"; tail "$dir/wineboot.log"; exit 1; }
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
    { echo "cannot set Managed=N"; exit 1; }
wineserver -w
printf 'prefix made in %.1f s\n' "$(echo "$(date +%s.%N) - $start" | bc)"
