#include "Pakettor/Messages.h"

#include "Shared/Log.h"
#include "Xtl/StringStream.h"

void PKTG_LogLine(const char* source, int line, const char* message)
{
    LogPrint(kLogInfo, kTagPakettor, "%s:%d: %s\n", source, line, message);
}

void PKTG_LogText(const char* source, int line, const Lang::String& message)
{
    Xtl::BasicOstringStream<Lang::Platform::Utf8> composed(std::ios_base::out);
    composed << message.c_str();
    PKTG_LogLine(source, line, composed.str().c_str());
}
