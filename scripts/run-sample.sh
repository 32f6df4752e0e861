#!/usr/bin/env bash
# Sets up the machine, builds the native configuration and runs the main
# job: a Java program plays the bundled modem session into an ISF file
# through libMistrel's JNI entry points, the file is read back, GeneratePCAP
# turns it into capture files beside it, and tshark shows what they hold.
# It ends with a summary of where the outputs are and what each holds.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh
# The build says nothing unless it fails.
build_log="$(mktemp)"
trap 'rm -f "$build_log"' EXIT
if ! { cmake --preset native && cmake --build --preset native; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "run-sample: the build failed" >&2
  exit 1
fi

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

# What each output is, by the names the capture generator gives.
describe() {
  local name="$1"
  case "$name" in
    *.isf) echo "the ISF item-store file the Java program wrote through the JNI entry points" ;;
    *.log) echo "the capture run's log: its warnings and errors" ;;
    *-L.ppp | *-UM.ppp | *-RM.ppp | *-AN.ppp)
      local kind="${name##*-}"
      echo "pppd records of the legacy ${kind%.ppp} PPP frames (pppdump, tshark)" ;;
    *_Flow\ 0x*.pcap)
      local flow="${name##*_Flow }"
      flow="${flow%.pcap}"
      case "$flow" in
        *_*) echo "libpcap capture of flow ${flow%%_*} after reset ${flow##*_} of its log point" ;;
        *) echo "libpcap capture of flow $flow, both directions (tshark, tcpdump)" ;;
      esac ;;
    *_Link\ *.pcap) echo "capture of one link, both directions" ;;
    *.pcap) echo "libpcap capture of one log point" ;;
    *) echo "" ;;
  esac
}

echo
echo "== outputs, in $root/$out/"
for file in "$out"/*; do
  printf '  %-60s %s\n' "$(basename "$file")" "$(describe "$(basename "$file")")"
done
echo "(README.md, Output files, tells how the names are made; they contain spaces, so quote them)"
