#include "Pakettor/Messages.h"

#include <string>

#include "Shared/Log.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

} // namespace

void PKTG_LogLine(const char* source, int line, const char* message)
{
    LogPrint(kLogInfo, kTagPakettor, "%s:%d: %s\n", source, line, message);
}

void PKTG_LogText(const char* source, int line, const Lang::String& message)
{
    std::string composed;
    composed.reserve(message.size());
    for (char c : message.str()) {
        if (c == kCarriageReturn)
            continue;
        if (c == kLineFeed)
            composed += kCarriageReturn;
        composed += c;
    }
    PKTG_LogLine(source, line, composed.c_str());
}
