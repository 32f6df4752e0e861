// The capture generator's tool level: the option bits of its command line,
// the process-wide tunables and text streams, and the operations of the
// main file (the command line, the usage text, the version line).
//
// Option bits, one per letter of the command line:
//
//   letter  bit  effect
//   d         1  none (the log reader is chosen by the input's extension)
//   l         2  no logger for legacy L PPP packets
//   u         4  no logger for UM PPP packets
//   r         8  no logger for RM PPP packets
//   a        16  no logger for AN PPP packets
//   v        32  the version line, then the process ends with status 0
//   h        64  the usage text, then the process ends with status 0 (wins over v)
//   t       128  the packet-dump launch after a successful conversion
//
// Process-wide state is unguarded: one run at a time, the caller serialises.
#pragma once

#include <cstdint>
#include <vector>

#include "Lang/String.h"
#include "Pakettor/PCAPMain.h"
#include "System/Path.h"
#include "Xtl/Ostream.h"

enum PKTG_log_settings_enum : std::uint32_t {
    PKTG_FORCE_DLF = 1,
    PKTG_NO_LEGACY_PPP = PKTG_FORCE_DLF << 1,
    PKTG_NO_UM_PPP = PKTG_NO_LEGACY_PPP << 1,
    PKTG_NO_RM_PPP = PKTG_NO_UM_PPP << 1,
    PKTG_NO_AN_PPP = PKTG_NO_RM_PPP << 1,
    PKTG_VERSION = PKTG_NO_AN_PPP << 1,
    PKTG_HELP = PKTG_VERSION << 1,
    PKTG_TSHARK = PKTG_HELP << 1,
};

inline PKTG_log_settings_enum& operator|=(PKTG_log_settings_enum& settings, PKTG_log_settings_enum bit)
{
    settings = static_cast<PKTG_log_settings_enum>(settings | static_cast<std::uint32_t>(bit));
    return settings;
}

// The text streams of the generator: debug and information lines go to
// log_stream, warnings, errors and ensure texts to error_stream. They are
// the standard output and error streams outside a run and the run log
// during one.
typedef Xtl::BasicOstream<char> PKTG_Ostream;
extern PKTG_Ostream* log_stream;
extern PKTG_Ostream* error_stream;

// The standard output and error streams as the generator's streams: they
// write through the buffers of std::cout and std::cerr.
PKTG_Ostream& PKTG_StandardOutput();
PKTG_Ostream& PKTG_StandardError();

// Set to 1 by a run that lacks its input or its output path; nothing reads it.
extern unsigned char gGUIMode;

// Tunables. Each keeps its value from run to run until an option sets it.
extern int PKTG_DebugLevel;                   // 2: warnings and errors; 3: debug lines too
extern long long PACKET_LOG_WINDOW_SIZE;      // sequence-number window ("--windowsize=")
extern long long MAX_SEQ_NUMBER;              // largest sequence number before the wrap
extern long long MAX_LOGPACKETS_SINCE_GOOD;   // frames outside the window before a reset ("--droptolerance=")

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
