#!/usr/bin/env bash
# Builds and runs the whole test suite in every configuration:
#   native  release with debug info
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan    ThreadSanitizer, the concurrency tests
#   arm64   cross-compiled for 64-bit Arm, run under qemu-user
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  # fuzz: every fuzz target for a short budget (fuzz/README.md).
  presets=(native asan tsan arm64 fuzz)
fi

for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
