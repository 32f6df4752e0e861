// The capture-file generator's entry, called as a command-line tool would
// be: PCAP_main(3, {"Pakettor", input log file, output directory}).
// Returns 0 on success and 1 on failure; the arguments are only read.
// After -h or -v (which the JNI entry never passes) the process ends with
// status 0.
#pragma once

int PCAP_main(int argc, char** argv);
