#!/usr/bin/env bash
# Two builds of the clock side by side: N clocks of each, flashing, in one tmux server at
# 100 x 40 (or headless: its keys from a pipe, its output to /dev/null), for S seconds; prints each build's mean
# processor time per clock, from /proc/PID/schedstat, and every clock's own figure. For telling
# whether a change moved the processor time of an edge, where two runs of bench/measure.py
# differ by more than the change (start it under stress-ng for a figure under load).
#
#   bash bench/side_by_side.sh OLD NEW [N=4] [S=90] [terminal|headless]
set -eu
old=${1:?usage: side_by_side.sh OLD NEW [N] [SECONDS] [terminal|headless]}
new=${2:?usage: side_by_side.sh OLD NEW [N] [SECONDS] [terminal|headless]}
n=${3:-4}
seconds=${4:-90}
mode=${5:-terminal}
command -v tmux >/dev/null || { echo "side_by_side: tmux is not installed" >&2; exit 2; }
socket=clx-side-by-side-$$
tm() { tmux -L "$socket" "$@"; }
trap 'tm kill-server 2>/dev/null || true' EXIT
for i in $(seq "$n"); do
    for which in old new; do
        bin=${!which}
        if [ "$mode" = terminal ]; then
            tm new-session -d -s "$which$i" -x 100 -y 40 "exec $(printf %q "$bin") --terminal"
        else
            # Its keys from a pipe, as a service's clock takes them: a space after 3 s starts it.
            tm new-session -d -s "$which$i" -x 100 -y 40 \
                "(sleep 3; printf ' '; exec sleep 1000000) | $(printf %q "$bin") --headless >/dev/null"
        fi
    done
done
sleep 4
if [ "$mode" = terminal ]; then
    for i in $(seq "$n"); do for which in old new; do tm send-keys -t "$which$i" space; done; done
fi
sleep 3
declare -A start
clocks=()
for i in $(seq "$n"); do
    for which in old new; do
        pid=$(tm list-panes -t "$which$i" -F '#{pane_pid}')
        [ "$mode" = terminal ] || pid=$(pgrep -P "$pid" -x "$(basename "${!which}" | cut -c1-15)" | head -n 1)
        clocks+=("$which:$pid")
        start[$pid]=$(cut -d' ' -f1 "/proc/$pid/schedstat")
    done
done
sleep "$seconds"
for c in "${clocks[@]}"; do
    which=${c%%:*}
    pid=${c#*:}
    now=$(cut -d' ' -f1 "/proc/$pid/schedstat")
    echo "$which $(((now - start[$pid]) / 1000))"
done | awk -v s="$seconds" '
    { sum[$1] += $2; count[$1]++; each[$1] = each[$1] " " sprintf("%.4f", $2 / s / 1e4) }
    END { for (w in sum) printf "%s: %.4f %% of a core per clock (each:%s)\n", w, sum[w] / count[w] / s / 1e4, each[w] }' | sort
