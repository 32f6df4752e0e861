// The capture generator's tool level: one run (the body of PCAP_main),
// its command line, the usage text, the version line and how the process
// ends after -h and -v. What the run shares with the generator's other
// files (the option bits, the tunables, the text streams) is in
// Pakettor/RunState.h, which the other files include instead of this one.
#pragma once

#include <vector>

#include "Lang/String.h"
#include "Pakettor/RunState.h"
#include "System/Path.h"

// One capture run, the body of PCAP_main: every step under one handler
// that logs what it catches and gives 1.
int PKTG_Main(int argc, char** argv);

// Reads the arguments after the program name into the two paths (passed
// empty) and the option bits (added to what settings holds); the launch
// options go to FileNameList, the numbers of "--windowsize=" and
// "--droptolerance=" to their tunables. Returns false when an argument was
// refused; every refusal has been logged. At most argc entries, and never
// more than the vector holds, are looked at.
bool parse_command_line(const int& argc, const std::vector<Lang::String>& arguments, System::Path& input,
                        System::Path& output, PKTG_log_settings_enum& settings);

// Logs the usage text with the program name.
void PKTG_Help(const char* programName);

// Writes the version line to the standard output stream (no line end, no flush).
void PKTG_Version();

// Sets bit d when the extension is exactly "dlf" (case matters).
void process_input_filename(const Lang::StringUtf16& extension, PKTG_log_settings_enum& settings);

// How the process ends after -h and -v: std::exit unless replaced. When a
// replacement returns, PCAP_main returns the status it was given.
typedef void (*PKTG_ExitFunction)(int status);
// Installs the function (null restores std::exit) and returns the old one.
PKTG_ExitFunction PKTG_SetExit(PKTG_ExitFunction exitFunction);
