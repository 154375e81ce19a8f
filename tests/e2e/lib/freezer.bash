# The cgroup freezer for the scripts that freeze a recording clock across a turn of the minute,
# as a suspended machine or a paused virtual machine stops it: a group of its own (cgroup v2's
# cgroup.freeze, or the version 1 freezer), freeze and thaw, and the run frozen across 10:21.
# Source it after record_watch.bash; it uses work (with expected.png, the face of 10:21) and
# fail.

freezer_group=
freezer_v1=

# Makes the group named $1; false where none can be made (it needs root and a freezer).
make_freezer() {
    local root
    if [ -w /sys/fs/cgroup/freezer ] && mkdir "/sys/fs/cgroup/freezer/$1" 2>/dev/null; then
        freezer_group=/sys/fs/cgroup/freezer/$1
        freezer_v1=1
        return 0
    fi
    for root in /sys/fs/cgroup /sys/fs/cgroup/unified; do
        if [ -e "$root/cgroup.procs" ] && mkdir "$root/$1" 2>/dev/null; then
            if [ -e "$root/$1/cgroup.freeze" ]; then
                freezer_group=$root/$1
                return 0
            fi
            rmdir "$root/$1"
        fi
    done
    return 1
}

freeze() {
    if [ -n "$freezer_v1" ]; then echo FROZEN >"$freezer_group/freezer.state"; else echo 1 >"$freezer_group/cgroup.freeze"; fi
}

thaw() {
    if [ -n "$freezer_v1" ]; then echo THAWED >"$freezer_group/freezer.state"; else echo 0 >"$freezer_group/cgroup.freeze"; fi
}

# Thaws and removes the group (once its processes are gone).
remove_freezer() {
    [ -n "$freezer_group" ] || return 0
    thaw 2>/dev/null
    rmdir "$freezer_group" 2>/dev/null
}

# The newest frame is the face of 10:21 and came after $1 frames.
shows_1021() {
    [ "$(frames)" -gt "$1" ] || return 1
    python3 "$(dirname "${BASH_SOURCE[0]}")/png_pixels.py" "$(newest)" "$work/expected.png"
}

# The clock $1, started at $2 (bash's SECONDS then) with its time put at 10:20:$3, goes into
# the group; once it has recorded a frame it is frozen from about 10:20:54 (later if it started
# later, but before 10:20:58) for 16 s, across 10:21, which the minute watch then never sees.
# Within 5 s of the thaw a frame must show exactly the face of 10:21.
freeze_across_1021() {
    local pid=$1 started=$2 at=$3 now before
    echo "$pid" >"$freezer_group/cgroup.procs" || fail "cannot put the clock in the freezer's group"
    poll 60 recorded || fail "no frame recorded"
    now=$((at + SECONDS - started))
    [ "$now" -lt 58 ] || fail "the clock took until 10:20:$now to start; no freeze before the minute"
    [ "$now" -ge 54 ] || sleep $((54 - now))
    freeze
    sleep 16
    before=$(frames)
    thaw
    poll 5 shows_1021 "$before" || fail "after the thaw at about 10:21:10 no frame shows 10:21"
    echo "frozen across 10:21 by $freezer_group; the face of 10:21 at once after the thaw"
}
