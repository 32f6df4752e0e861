#!/usr/bin/env bash
# Sets up the machine, builds the native configuration and runs the main job
# on the bundled sample.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake --preset native
cmake --build --preset native

./build/native/tools/frame-item samples/log-packet.hex
