#!/usr/bin/env bash
# Sets up the machine, builds the native configuration and runs the main
# job: a Java program plays the bundled modem session into an ISF file
# through libMistrel's JNI entry points, the file is read back, GeneratePCAP
# turns it into capture files beside it, and tshark shows what they hold.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
cmake --preset native
cmake --build --preset native

build=build/native
out="$build/sample"
rm -rf "$out"
mkdir -p "$out"
java -Xcheck:jni -Djava.library.path="$build" -cp "$build/tools/classes" \
  ModemSession samples/modem-session.txt "$out/modem-session.isf"
"$build/tools/isf-summary" "$out/modem-session.isf"

# tshark reads both the libpcap files and the pppd record files; its note
# on running as root is no part of what it reads.
shopt -s nullglob
for capture in "$out"/*.pcap "$out"/*.ppp; do
  echo
  echo "== $(basename "$capture")"
  tshark -n -r "$capture" 2> >(grep -v '^Running as user "root"' >&2)
done
echo
echo "== $(basename "$out/modem-session.log") (the capture run's warnings)"
if [ -s "$out/modem-session.log" ]; then cat "$out/modem-session.log"; else echo "(none)"; fi
