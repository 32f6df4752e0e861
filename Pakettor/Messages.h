// Android-log lines of the capture generator: information priority, tag
// "libPakettor", "%s:%d: %s\n" with the generator's source file, the line
// and the message. The message is always an argument, never a format: it
// may hold exception texts, paths and modem descriptions.
#pragma once

#include "Lang/String.h"

// One line with the message as it stands.
void PKTG_LogLine(const char* source, int line, const char* message);

// One line with the message composed in text mode, as the run and the
// command line write theirs: every line feed becomes a carriage return and
// a line feed, and every carriage return of the message is dropped.
void PKTG_LogText(const char* source, int line, const Lang::String& message);
