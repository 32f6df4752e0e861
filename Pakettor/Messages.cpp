/*
 * Sends the generator's messages to two places: its own text streams, gated by PKTG_DebugLevel,
 * and the Android log, which ignores that level. The stream forms share writeForm, apart from the
 * ensure text, and the log lines all end in PKTG_LogLine. PKTG_CaughtMessage turns whatever
 * exception is in flight into text that can be passed to them.
 */
#include "Pakettor/Messages.h"

#include <exception>

#include "Lang/Exception.h"
#include "Pakettor/RunState.h"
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

namespace {

// Both thresholds are inclusive: level 2 writes warnings and errors, level 3 adds debug texts.
constexpr int kDebugLevelForDebug = 3;
constexpr int kDebugLevelForWarnings = 2;

void writeForm(PKTG_Ostream& stream, const char* form, const char* source, int line, const std::string& text)
{
    stream << form << source << ":" << line << " : " << text << "\n";
    stream.flush();
}

} // namespace

void PKTG_Debug(const char* source, int line, const std::string& text)
{
    // The level is tested before log_stream is dereferenced, so a quiet run never touches the
    // stream here.
    if (PKTG_DebugEnabled())
        writeForm(*log_stream, "Debug in ", source, line, text);
}

bool PKTG_DebugEnabled()
{
    return PKTG_DebugLevel >= kDebugLevelForDebug;
}

void PKTG_Warning(const char* source, int line, const std::string& text)
{
    if (PKTG_DebugLevel >= kDebugLevelForWarnings)
        writeForm(*error_stream, "Warning in ", source, line, text);
    PKTG_LogLine(source, line, text.c_str());
}

void PKTG_Error(const char* source, int line, const std::string& text)
{
    if (PKTG_DebugLevel >= kDebugLevelForWarnings)
        writeForm(*error_stream, "Error in ", source, line, text);
    PKTG_LogLine(source, line, text.c_str());
}

void PKTG_Ensure(const char* source, int line, const char* expression)
{
    *error_stream << " Error Ensured Expression: \"" << expression << "\" not true at line: " << line << " in file "
                  << source << "\n";
    error_stream->flush();
}

Lang::String PKTG_CaughtMessage()
{
    try {
        // Rethrows the current exception so the handlers below can sort it by type; with none
        // being handled, this would end the process through std::terminate.
        throw;
    } catch (const Lang::Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return Lang::Exception(e, Lang::Exception::defaultLocation()).what();
    } catch (...) {
        return Lang::Exception::defaultMessage();
    }
}
