// What the files of the capture generator share of a run: the option bits
// of the command line, the process-wide tunables, the two text streams and
// the GUI flag. They are defined in RunState.cpp, below every other file of
// the generator, so that a file reaches them without the main file
// (Pakettor.h). The run-failure mark is declared in Pakettor/RunFailure.h
// and defined in RunState.cpp as well.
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
