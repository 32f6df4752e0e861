#!/usr/bin/env bash
# Builds and runs the whole test suite in every configuration:
#   native  release with debug info
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan    ThreadSanitizer, the concurrency tests (it builds only those)
#   libcxx  clang with libc++ (Android's C++ library), GoogleTest built
#           from source against it, no benchmarks
#   arm64   cross-compiled for 64-bit Arm, run under qemu-user
# Every configuration given runs, even after one has failed; a line per
# configuration says how it went, and the script fails if any failed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  # fuzz: every fuzz target for a short budget (fuzz/README.md).
  presets=(native asan tsan libcxx arm64 fuzz)
fi

# One configuration: configure, build, test; stops at its first failing step.
run_preset() {
  local preset="$1"
  cmake --preset "$preset" &&
    cmake --build --preset "$preset" &&
    ctest --preset "$preset"
}

results=()
failed=0
for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  if run_preset "$preset"; then
    results+=("$preset: passed")
  else
    results+=("$preset: FAILED")
    failed=1
  fi
done

echo "=== results ==="
printf '%s\n' "${results[@]}"
exit "$failed"
