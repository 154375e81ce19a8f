#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz"), runs every saved regression input and corpus
# seed once, then fuzzes every target at the same time for SECONDS (default 60), each on a copy
# of its corpus. Fails when any input crashes, trips a sanitizer or a check, or runs too long;
# the reproducer is printed and kept. Without clang or the libFuzzer runtime it says so and
# succeeds, so that a machine without them can still run the rest of CI.
#
# Usage: scripts/run-fuzz.sh [SECONDS]
# Environment: CLX_FUZZ_BUILD_DIR (default build/fuzz), JOBS (build parallelism).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
build="${CLX_FUZZ_BUILD_DIR:-build/fuzz}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 4)}"

skip() {
  echo "run-fuzz: SKIPPED: $*" >&2
  exit 0
}

command -v clang++ >/dev/null 2>&1 || skip "clang++ not found (apt-get install clang libclang-rt-14-dev)"
probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
  >"$probe_dir/probe.log" 2>&1; then
  sed 's/^/  /' "$probe_dir/probe.log" | head -5 >&2
  skip "clang++ cannot link a libFuzzer target: the fuzzer runtime is missing (apt-get install libclang-rt-14-dev)"
fi

targets=()
for src in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzz: no fuzz/*_fuzz.cpp" >&2; exit 1; }

echo "run-fuzz: building ${targets[*]} in $build"
CXX=clang++ cmake --preset fuzz -B "$build" >"$probe_dir/configure.log" 2>&1 ||
  { cat "$probe_dir/configure.log" >&2; exit 1; }
cmake --build "$build" --target "${targets[@]}" -j "$jobs" >"$probe_dir/build.log" 2>&1 ||
  { tail -40 "$probe_dir/build.log" >&2; exit 1; }

# Every regression input and seed once: libFuzzer runs file arguments once each and fails on
# the first that crashes.
status=0
for t in "${targets[@]}"; do
  name="${t%_fuzz}"
  files=()
  for dir in "fuzz/regressions/$name" "fuzz/corpus/$name"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f -print0 | sort -z)
  done
  [ ${#files[@]} -gt 0 ] || continue
  if "$build/$t" -timeout=5 -rss_limit_mb=2048 "${files[@]}" >"$probe_dir/$t.replay.log" 2>&1; then
    echo "run-fuzz: $t: ${#files[@]} saved inputs pass"
  else
    failed="$(grep -o "^Running: .*" "$probe_dir/$t.replay.log" | tail -1 | sed 's/^Running: //')"
    echo "run-fuzz: FAIL: $t on saved input ${failed:-?}" >&2
    grep -E "ERROR|SUMMARY|runtime error|fuzz check failed" "$probe_dir/$t.replay.log" | head -5 >&2
    echo "  reproduce: $build/$t ${failed:-fuzz/regressions/$name/*}" >&2
    status=1
  fi
done
[ "$status" = 0 ] || exit 1

# The targets at once, one process each, on copies of their corpora.
work="$(mktemp -d "${TMPDIR:-/tmp}/clx-fuzz.XXXXXX")"
trap 'rm -rf "$probe_dir" "$work"' EXIT
echo "run-fuzz: fuzzing each target for ${seconds} s in $work"
bin_dir="$(cd "$build" && pwd)"
pids=()
for t in "${targets[@]}"; do
  name="${t%_fuzz}"
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$t/corpus/"
  (
    cd "$work/$t"
    exec "$bin_dir/$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -max_len=4096 -jobs=1 -workers=1 -print_final_stats=1 \
      -artifact_prefix="$work/$t/artifacts/" corpus >run.log 2>&1
  ) &
  pids+=($!)
done

artifacts="$build/fuzz-artifacts"
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  found=("$work/$t/artifacts/"*)
  [ -e "${found[0]}" ] || found=()
  if [ "$rc" = 0 ] && [ ${#found[@]} = 0 ]; then
    runs="$(grep -ho "stat::number_of_executed_units: *[0-9]*" "$work/$t"/fuzz-*.log 2>/dev/null |
      grep -o "[0-9]*$" | tail -1)"
    echo "run-fuzz: $t: no findings in ${seconds} s (${runs:-?} inputs)"
    continue
  fi
  status=1
  mkdir -p "$artifacts/$t"
  echo "run-fuzz: FAIL: $t (status $rc)" >&2
  grep -hE "ERROR|SUMMARY|runtime error|fuzz check failed" "$work/$t"/fuzz-*.log 2>/dev/null | head -5 >&2
  cp "$work/$t"/fuzz-*.log "$artifacts/$t/" 2>/dev/null || true
  for a in "${found[@]}"; do
    cp "$a" "$artifacts/$t/"
    echo "  reproducer: $artifacts/$t/$(basename "$a")" >&2
    echo "  reproduce:  $build/$t $artifacts/$t/$(basename "$a")" >&2
  done
  [ ${#found[@]} -gt 0 ] || echo "  no reproducer written; see $artifacts/$t/" >&2
done
exit "$status"
