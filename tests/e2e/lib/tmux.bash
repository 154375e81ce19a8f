# The tmux pieces of the end-to-end scripts that drive the terminal program in a pane, and the
# polling wait they share.
# Source it after setting bin (the program) and work (a scratch directory); call
# kill_tmux_servers from the script's cleanup. Each case runs in a tmux server of its own,
# whose socket name is in sock while the case runs.

tmux_sockets=()
sock=

# A new tmux socket name for case $1, in sock; kill_tmux_servers ends its server.
new_socket() {
  sock=clx-e2e-$$-$1
  tmux_sockets+=("$sock")
}

# Ends every tmux server that the script started.
kill_tmux_servers() {
  local s
  for s in "${tmux_sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null; done
}

# Says what failed and what the pane shows, then ends the script with status 1.
fail() {
  echo "FAIL: $*"
  if [ -n "${sock:-}" ]; then
    echo "--- the pane:"
    tmux -L "$sock" capture-pane -p -t clx 2>/dev/null
  fi
  exit 1
}

# Starts case $1 in a new tmux server with a pane of $2 x $3 cells: the program with
# arguments $4..., without a display, then, in the same pane, its exit status into
# $work/exit.$1, a marker (AFTER-THE-CLOCK) and the terminal's settings. The program's pid goes
# to $work/pid.$1 and its standard error to $work/err.$1.
start_pane() {
  local name=$1 cols=$2 rows=$3 arg
  shift 3
  new_socket "$name"
  {
    echo "echo \$\$ >$(printf %q "$work/pid.$name")"
    printf 'exec %q' "$bin"
    for arg in "$@"; do printf ' %q' "$arg"; done
    echo " 2>$(printf %q "$work/err.$name")"
  } >"$work/inner.$name"
  {
    echo "sh $(printf %q "$work/inner.$name")"
    echo "echo EXIT:\$? >$(printf %q "$work/exit.$name")"
    echo "clear; echo AFTER-THE-CLOCK; stty -a"
    echo "exec sleep 600"
  } >"$work/outer.$name"
  tmux -L "$sock" -f /dev/null new-session -d -s clx -x "$cols" -y "$rows" \
    "env -u DISPLAY -u WAYLAND_DISPLAY TERM=tmux-256color sh $(printf %q "$work/outer.$name")" ||
    fail "tmux could not start"
  tmux -L "$sock" set-option -t clx status off >/dev/null
}

# What the pane shows, wrapped lines joined.
pane() { tmux -L "$sock" capture-pane -p -J -t clx; }
# 1 while the pane is on the alternate screen, 0 on the main screen.
alternate_on() { tmux -L "$sock" display -p -t clx '#{alternate_on}'; }
# Types keys into the pane (tmux send-keys names: Space, Escape, Enter, y).
keys() { tmux -L "$sock" send-keys -t clx "$@"; }

# After the program of case $1: the pane is back on the main screen, showing the shell's
# output, in line mode with echo.
check_terminal_restored() {
  local name=$1 shown i
  # The shell prints its settings after the program; on a busy machine that takes a moment.
  for ((i = 0; i < 200; i++)); do
    shown=$(pane)
    grep -q AFTER-THE-CLOCK <<<"$shown" && grep -q speed <<<"$shown" && break
    sleep 0.1
  done
  grep -q AFTER-THE-CLOCK <<<"$shown" || fail "$name: the shell's output does not show"
  [ "$(alternate_on)" = 0 ] || fail "$name: the terminal is still on the alternate screen"
  grep -qE '(^| )icanon( |$)' <<<"$shown" || fail "$name: the terminal was left out of line mode"
  grep -qE '(^| )echo( |$)' <<<"$shown" || fail "$name: the terminal was left without echo"
}

# Runs the command $2... until it succeeds or $1 seconds have passed; 1 when time ran out.
poll() {
  local limit=$1 end
  shift
  end=$((SECONDS + limit))
  while :; do
    "$@" && return 0
    [ "$SECONDS" -ge "$end" ] && { "$@"; return; }   # one last look after the deadline
    sleep 0.1
  done
}
