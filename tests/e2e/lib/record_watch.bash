# Watching the frames a headless clock records into $work/rec, for the scripts that run one.
# Source it after setting work.

# Runs the command after $1 every tenth of a second until it succeeds; false after $1 seconds.
poll() {
  local limit=$1 end
  shift
  end=$((SECONDS + limit))
  while ! "$@"; do [ "$SECONDS" -ge "$end" ] && return 1; sleep 0.1; done
}
frames() { find "$work/rec" -name 'frame-*.png' 2>/dev/null | wc -l; }
recorded() { [ "$(frames)" -gt 0 ]; }
newest() { find "$work/rec" -name 'frame-*.png' | sort | tail -1; }
