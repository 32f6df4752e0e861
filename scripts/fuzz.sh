#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (built by the fuzz preset):
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# One target, or all of them in parallel (FUZZ_JOBS at a time, default the
# number of cores), each for SECONDS (default 600) on top of its seeds in
# fuzz/corpus/TARGET. The inputs it finds grow the working corpus in
# build/fuzz/corpus/TARGET, which later runs start from. A target fails on a
# crash, a sanitizer report, a broken check, an input that runs past its
# timeout or memory past its limit (both from fuzz/CMakeLists.txt); the
# input is left in build/fuzz/artifacts/TARGET/. The script fails if any
# target did.
#
# FUZZ_NO_BUILD=1 skips configuring and building (ctest sets it);
# FUZZ_BUILD_DIR names the build tree (default build/fuzz).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

target="${1:-all}"
seconds="${2:-600}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
jobs="${FUZZ_JOBS:-$(nproc)}"

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
fi

list="$build/fuzz/targets.txt"
if [ ! -f "$list" ]; then
  echo "fuzz.sh: no target list at $list (configure the fuzz preset first)" >&2
  exit 2
fi

# One target: its line of the list gives max_len, rss_limit_mb and timeout.
run_one() {
  local name="$1" line max_len="" rss timeout
  line="$(grep "^$name " "$list" || true)"
  read -r _ max_len rss timeout <<<"$line" || true
  if [ -z "$max_len" ]; then
    echo "fuzz.sh: no target $name" >&2
    return 2
  fi
  local corpus="$build/fuzz/corpus/$name" artifacts="$build/fuzz/artifacts/$name"
  local log="$build/fuzz/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  local dict=()
  if [ -f "fuzz/dict/$name.dict" ]; then dict=(-dict="fuzz/dict/$name.dict"); fi
  local status=0
  "$build/fuzz/$name" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$rss" -timeout="$timeout" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  local execs cov edges
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)"
  edges="$(grep -o '([0-9]* inline 8-bit counters)' "$log" | head -1 | grep -o '[0-9]*' | head -1 || true)"
  if [ "$status" -eq 0 ]; then
    echo "$name: passed, ${execs:-?} executions, coverage ${cov:-?} of ${edges:-?} edges"
  else
    echo "$name: FAILED (exit $status), see $log and $artifacts/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)' "$log" | head -5 || true
  fi
  return "$status"
}

if [ "$target" != all ]; then
  run_one "$target"
  exit
fi

names=()
while read -r name _; do
  case "$name" in '#'*|'') continue ;; esac
  names+=("$name")
done <"$list"

failed=0
running=0
pids=()
for name in "${names[@]}"; do
  run_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
