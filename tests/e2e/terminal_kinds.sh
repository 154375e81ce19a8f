#!/usr/bin/env bash
# The terminal program on terminals of several kinds and sizes (UTF-8 at 40 x 12 down to 1 x 1,
# LC_ALL=C, TERM=linux, the three colour depths, TERM=dumb), its real output read by pyte, a
# terminal emulator: see terminal_kinds.py.
# Usage: bash terminal_kinds.sh /path/to/chronoluminax
set -u
bin=${1:?usage: terminal_kinds.sh /path/to/chronoluminax}
here=$(dirname "${BASH_SOURCE[0]}")
# Debian's python3-pyte is installed for the system's Python, which may not be the first on PATH.
for python in python3 /usr/bin/python3; do
  if command -v "$python" >/dev/null && "$python" -c 'import pyte' 2>/dev/null; then
    exec "$python" "$here/terminal_kinds.py" "$bin"
  fi
done
echo "SKIP: no Python with pyte (apt-get install python3-pyte)"
exit 77
