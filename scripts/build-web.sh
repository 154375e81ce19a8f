#!/usr/bin/env bash
# Builds the web page with Debian's Emscripten: build/web/chronoluminax.html, one file with
# the WebAssembly inlined. CLX_WERROR=ON makes warnings errors (the test build sets it);
# JOBS sets the parallel compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v emcmake >/dev/null; then
  echo "build-web: Emscripten is not installed (apt-get install emscripten)" >&2
  exit 1
fi
# Debian's Emscripten finds its JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Started from a make rule, the jobserver of that make is not ours to use.
unset MAKEFLAGS MFLAGS MAKELEVEL
dir=build/web
mkdir -p "$dir"
if ! emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCLX_WERROR="${CLX_WERROR:-OFF}" \
    >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  exit 1
fi
cmake --build "$dir" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
