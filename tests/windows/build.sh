#!/bin/bash
# The Windows build for the tests: the tree of `make windows` (build/windows), the program, its
# screensaver, the core's tests and the packages, built once for every Windows test.
#   bash build.sh SOURCE_DIR JOBS        exit 0 built, 77 skipped
src=${1:?usage: build.sh SOURCE_DIR JOBS}
jobs=${2:-8}
command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null ||
    { echo "skipped: no mingw-w64 compiler (g++-mingw-w64-x86-64)"; exit 77; }
cd "$src" || exit 1
start=$(date +%s.%N)
cmake --preset windows >/dev/null || exit 1
cmake --build --preset windows -j "$jobs" || exit 1
cmake --build --preset windows --target windows_package || exit 1
printf 'Windows build in %.1f s\n' "$(echo "$(date +%s.%N) - $start" | bc)"
