#!/usr/bin/env bash
# Sets up the machine, builds the native configuration and runs the main
# job: a Java program plays the bundled modem session into an ISF file
# through libMistrel's JNI entry points, and the file is read back.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake --preset native
cmake --build --preset native

build=build/native
out="$build/sample"
mkdir -p "$out"
java -Xcheck:jni -Djava.library.path="$build" -cp "$build/tools/classes" \
  ModemSession samples/modem-session.txt "$out/modem-session.isf"
"$build/tools/isf-summary" "$out/modem-session.isf"
