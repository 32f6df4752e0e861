// The one way the library writes to the Android log.
//
// Every line names a literal source file and line number through its first
// two conversions ("%s:%d: ..."). All calls come through LogPrint so that
// tests can install a sink and see the exact text of each line.
#pragma once

// Android log priorities used by the library.
constexpr int kLogInfo = 4;

// Log tags.
constexpr const char* kTagMistrel = "libMistrel";
constexpr const char* kTagUtils = "tallomar-utils";
constexpr const char* kTagPakettor = "libPakettor";

// Formats one line and hands it to the sink, or to the Android log when
// no sink is installed.
void LogPrint(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Receives each formatted line instead of the Android log.
typedef void (*tLogSink)(int priority, const char* tag, const char* text);

// Installs a sink (null restores the Android log) and returns the old one.
tLogSink SetLogSink(tLogSink sink);

// strerror that is safe to call from several threads; the text lives in
// a per-thread buffer until the next call on the same thread.
const char* ErrorText(int error);
