/*
 * Defines the run's shared streams, tunables and failure mark; the stream pointers start at the
 * standard streams, and the mark stays set until cleared.
 */
#include "Pakettor/RunState.h"

#include <iostream>

#include "Pakettor/RunFailure.h"

PKTG_Ostream& PKTG_StandardOutput()
{
    // Built on first call, so the initialisers of the stream pointers below can already use it.
    static PKTG_Ostream standardOutput(std::cout.rdbuf());
    return standardOutput;
}

PKTG_Ostream& PKTG_StandardError()
{
    // Flushed after every insertion, as std::cerr is.
    static PKTG_Ostream standardError(std::cerr.rdbuf());
    standardError.setf(std::ios_base::unitbuf);
    return standardError;
}

PKTG_Ostream* log_stream = &PKTG_StandardOutput();
PKTG_Ostream* error_stream = &PKTG_StandardError();
unsigned char gGUIMode = 0;

int PKTG_DebugLevel = 2;
long long PACKET_LOG_WINDOW_SIZE = 1000;
long long MAX_SEQ_NUMBER = 65535;
long long MAX_LOGPACKETS_SINCE_GOOD = 0;

namespace {

bool gRunFailed = false;

} // namespace

const char* PKTG_RunFailure::what() const noexcept
{
    return "Capture run failed";
}

void PKTG_ClearRunFailed()
{
    gRunFailed = false;
}

void PKTG_MarkRunFailed()
{
    gRunFailed = true;
}

bool PKTG_RunFailed()
{
    return gRunFailed;
}

void PKTG_FailRun()
{
    // Set before the throw, so the failure stands even if a handler swallows the exception.
    PKTG_MarkRunFailed();
    throw PKTG_RunFailure();
}
