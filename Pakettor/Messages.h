// Android-log lines of the capture generator: information priority, tag
// "libPakettor", "%s:%d: %s\n" with the generator's source file, the line
// and the message. The message is always an argument, never a format: it
// may hold exception texts, paths and modem descriptions.
#pragma once

#include <string>

#include "Lang/String.h"

// One line with the message as it stands.
void PKTG_LogLine(const char* source, int line, const char* message);

// One line with the message composed in text mode, as the run and the
// command line write theirs: every line feed becomes a carriage return and
// a line feed, and every carriage return of the message is dropped.
void PKTG_LogText(const char* source, int line, const Lang::String& message);

// The generator's own message forms on its text streams, each ended by a
// line feed and a flush:
//
//   form     stream        when                    text
//   debug    log_stream    PKTG_DebugLevel >= 3    "Debug in " source ":" line " : " text
//   warning  error_stream  PKTG_DebugLevel >= 2    "Warning in " source ":" line " : " text
//   error    error_stream  PKTG_DebugLevel >= 2    "Error in " source ":" line " : " text
//   ensure   error_stream  always                  " Error Ensured Expression: \"" expression
//                                                  "\" not true at line: " line " in file " source
//
// A warning and an error also go to the Android log, whatever the level, as
// the text alone (PKTG_LogLine). An ensure text never stops the run itself.
void PKTG_Debug(const char* source, int line, const std::string& text);
// Whether PKTG_Debug writes: a debug text costly to build is built only then.
bool PKTG_DebugEnabled();
void PKTG_Warning(const char* source, int line, const std::string& text);
void PKTG_Error(const char* source, int line, const std::string& text);
void PKTG_Ensure(const char* source, int line, const char* expression);

// The message of the exception being handled, called inside a handler: the
// what() of a Lang::Exception, of another std::exception (taken through
// Lang::Exception), "Unknown Exception" for anything else.
Lang::String PKTG_CaughtMessage();
