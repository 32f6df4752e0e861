#include "Shared/Log.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<tLogSink> gLogSink{nullptr};

// The Android logger cuts lines at about 4 KiB; nothing longer is useful.
constexpr size_t kMaxLogLine = 4096;

} // namespace

void LogPrint(int priority, const char* tag, const char* format, ...)
{
    char line[kMaxLogLine];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);

    tLogSink sink = gLogSink.load(std::memory_order_acquire);
    if (sink)
        sink(priority, tag, line);
    else
        __android_log_write(priority, tag, line);
}

tLogSink SetLogSink(tLogSink sink)
{
    return gLogSink.exchange(sink, std::memory_order_acq_rel);
}

const char* ErrorText(int error)
{
    thread_local char text[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(error, text, sizeof text);
#else
    if (strerror_r(error, text, sizeof text) != 0)
        snprintf(text, sizeof text, "Unknown error %d", error);
    return text;
#endif
}
