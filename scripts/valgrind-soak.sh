#!/usr/bin/env bash
# A long real run of the terminal clock under valgrind memcheck: start the program in a tmux
# session, leave the clock running for SECONDS (default 600), answer the quit prompt with
# ESC then y, and report valgrind's summary. Exit status 0 when valgrind found no error and
# no definite or indirect leak, 99 when it did, 77 when a tool is missing.
#
#   scripts/valgrind-soak.sh [SECONDS] [PROGRAM]
#
# PROGRAM defaults to build/h-robust-vg/chronoluminax; build it without the sanitizers, e.g.
#   cmake -S . -B build/h-robust-vg -DCMAKE_BUILD_TYPE=Debug -DCLX_SANITIZE=OFF -DCLX_TESTS=OFF
#   cmake --build build/h-robust-vg --target chronoluminax
set -u

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
program=${2:-$root/build/h-robust-vg/chronoluminax}

for tool in valgrind tmux; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if [[ ! -x $program ]]; then
    echo "no program at $program (build it without sanitizers first)"
    exit 2
fi
if nm -C "$program" 2>/dev/null | grep -q __asan_init; then
    echo "$program is built with AddressSanitizer; valgrind needs a build without it"
    exit 2
fi

work=$(mktemp -d)
session="clx-vg-$$"
log="$work/valgrind.log"
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT

# The exit status of valgrind, written by the shell inside the session when it ends.
tmux new-session -d -s "$session" -x 120 -y 40 \
    "${CLX_VG_ENV:-} valgrind --leak-check=full --error-exitcode=99 --errors-for-leak-kinds=definite,indirect \
     --log-file='$log' '$program' --terminal; echo \$? > '$work/status'; sleep 600"

# Wait for the title screen: the numerals are built first, slowly under valgrind.
for _ in $(seq 1 240); do
    if tmux capture-pane -p -t "$session" | grep -q "Press any key"; then break; fi
    sleep 0.5
done
if ! tmux capture-pane -p -t "$session" | grep -q "Press any key"; then
    echo "the title screen did not come within two minutes; the screen shows:"
    tmux capture-pane -p -t "$session" | head -n 40
    exit 1
fi
tmux send-keys -t "$session" " "
echo "clock started at $(date +%T); running for $seconds s"

elapsed=0
while (( elapsed < seconds )); do
    step=$(( seconds - elapsed < 30 ? seconds - elapsed : 30 ))
    sleep "$step"
    elapsed=$(( elapsed + step ))
    if [[ -e $work/status ]]; then
        echo "the program ended by itself after about $elapsed s"
        break
    fi
done

tmux send-keys -t "$session" Escape
sleep 1
tmux send-keys -t "$session" y
for _ in $(seq 1 120); do
    [[ -e $work/status ]] && break
    sleep 0.5
done
if [[ ! -e $work/status ]]; then
    echo "the program did not end after ESC y"
    exit 1
fi
status=$(cat "$work/status")
echo "valgrind exit status: $status"
sed -n '/HEAP SUMMARY/,$p' "$log" | sed 's/^==[0-9]*== //'
if [[ $status != 0 ]]; then
    echo "---- errors ----"
    grep -v '^==[0-9]*== *$' "$log" | sed 's/^==[0-9]*== //' | head -n 80
    exit 99
fi
exit 0
