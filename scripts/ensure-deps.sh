#!/usr/bin/env bash
# Installs the Debian packages the project needs, when run as root; otherwise names the
# missing ones and the exact command that installs them, and lets the build go on with
# what is there.  Usage: ensure-deps.sh build|test|web|measure
set -u
# dpkg-dev (dpkg-shlibdeps) and file are what `make package` needs to build the .deb.
# libwayland-dev, wayland-protocols and libxkbcommon-dev build the native Wayland window.
want_build=(cmake g++ make pkg-config libpng-dev zlib1g-dev libsdl2-dev libx11-dev libxss-dev libgtest-dev
  libbenchmark-dev dpkg-dev file libwayland-dev wayland-protocols libxkbcommon-dev)
# mandoc checks the manual page; the X tools, openbox and the validators the desktop tests;
# python3-pyte (a terminal emulator) reads the terminal's output; lintian checks the packages,
# xmllint the screensaver's settings; GNU screen is a terminal without an alternate screen.
# faketime holds the clock still, so that the names of recorded frames are known before, and
# steps it under a run (to 1970 and back, near a minute turn); tzdata holds the zones that a
# test changes to. weston (nested in Xvfb, and headless without a seat), sway, and cage with
# the Xwayland it starts are the compositors of the Wayland window's tests.
want_test=(xvfb xauth xdotool tmux xterm x11-apps x11-utils x11-xserver-utils libxfixes-dev openbox
  desktop-file-utils appstream valgrind clang libclang-rt-14-dev mandoc python3-pyte faketime tzdata
  lintian libxml2-utils screen
  weston sway cage xwayland)
# The web page: Emscripten builds it, Chromium runs its tests.
want_web=(cmake make emscripten)
want_browser=(chromium)
# Windows: mingw-w64 cross-builds the program (zlib for its PNG files, GoogleTest's source for its
# tests), NSIS and zip make the packages, Wine runs them in the tests (with bc for the figures).
want_windows=(cmake make g++ g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest nsis zip)
want_wine=(wine wine64 unzip bc)
# bench/measure.py --floor: the terminals, the X server, the tracer and the load.
want_measure=(tmux xvfb xdotool strace stress-ng weston)
case "${1:-build}" in
  test) want=("${want_build[@]}" "${want_test[@]}" "${want_web[@]}" "${want_browser[@]}" "${want_windows[@]}"
              "${want_wine[@]}") ;;
  windows) want=("${want_windows[@]}") ;;
  web) want=("${want_web[@]}") ;;
  measure) want=("${want_build[@]}" "${want_measure[@]}") ;;
  *) want=("${want_build[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y -q "${missing[@]}" >/dev/null 2>&1; then
    apt-get update -q >/dev/null 2>&1 || true
    apt-get install -y -q "${missing[@]}" || echo "warning: could not install ${missing[*]}; going on with what is there" >&2
  fi
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
  echo "Going on with what is available; what needs them is skipped." >&2
fi
exit 0
