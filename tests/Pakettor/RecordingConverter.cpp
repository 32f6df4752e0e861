/*
 * Defines the converter's constructor, destructor and ParseRawDLF so that they convert nothing:
 * they follow the script in gConverter and record there what they were given and how the log
 * streams stood. The script has to be set before a converter is built, since the constructor
 * already reads it.
 */
#include "RecordingConverter.h"

#include <stdexcept>

#include "Lang/Exception.h"
#include "Pakettor/FileNameList.h"
#include "Pakettor/RunFailure.h"
#include "Pakettor/dlftopcap.h"
#include "PakettorSupport.h"

// The counts only go up in this code, so they carry over from one converter to the next.
ConverterScript gConverter;

namespace {

void throwAs(ConverterThrow kind)
{
    switch (kind) {
    case ConverterThrow::None:
        return;
    case ConverterThrow::LangException:
        throw Lang::Exception(Lang::String(gConverter.thrownText.c_str()));
    case ConverterThrow::StdException:
        throw std::runtime_error(gConverter.thrownText);
    case ConverterThrow::Other:
        // An int is no std::exception, so only a handler for int or a catch-all takes it.
        throw 42;
    case ConverterThrow::RunFailure:
        PKTG_FailRun();
    }
}

} // namespace

CDPL_DLFtoPCAP::CDPL_DLFtoPCAP(const System::Path& input, const System::Path& outputDirectory,
                               const Lang::StringUtf16& title, PKTG_log_settings_enum optionBits)
{
    // Throwing first leaves built and the recorded arguments untouched; the destructor then
    // doesn't run, so destroyed stays in step.
    throwAs(gConverter.constructorThrows);
    ++gConverter.built;
    gConverter.input = Utf8(input);
    gConverter.output = Utf8(outputDirectory);
    gConverter.title = Lang::String(title).c_str();
    gConverter.bits = optionBits;
    gConverter.windowSize = PACKET_LOG_WINDOW_SIZE;
    gConverter.streamsOnRunLogWhileBuilt = log_stream != &PKTG_StandardOutput() && log_stream == error_stream;
}

CDPL_DLFtoPCAP::~CDPL_DLFtoPCAP()
{
    ++gConverter.destroyed;
    gConverter.streamsStandardWhenDestroyed = log_stream == &PKTG_StandardOutput() && error_stream == &PKTG_StandardError();
    if (gConverter.destructorFailsRun)
        PKTG_MarkRunFailed();
}

bool CDPL_DLFtoPCAP::ParseRawDLF()
{
    if (!gConverter.walkLogLine.empty())
        *log_stream << gConverter.walkLogLine << std::endl;
    if (!gConverter.walkErrorLine.empty())
        *error_stream << gConverter.walkErrorLine << std::endl;
    if (!gConverter.writtenFile.empty())
        FileNameList::getInstance().insertFileName(System::Path(gConverter.writtenFile.c_str()));
    // Comes after the output and the file name, so a walk that throws has already left both
    // behind.
    throwAs(gConverter.walkThrows);
    if (gConverter.walkFailsRun)
        PKTG_MarkRunFailed();
    return gConverter.walkResult;
}
