// A failure that ends the capture run but never the host process: an output
// stream that is not good after it was opened, a packet segment whose copy
// cannot be allocated. The site writes its ensure text and its log line,
// then calls PKTG_FailRun, which marks the run failed and throws
// PKTG_RunFailure; PCAP_main catches it and returns 1 without logging it
// again. Where nothing may be thrown (a destructor), the site calls
// PKTG_MarkRunFailed alone: the run's result is then 1 whatever the
// conversion reported, so a failure met after the result is known is never
// reported as success.
//
// The mark belongs to the run state and is defined with it, in
// Pakettor/RunState.cpp; it keeps a header of its own because the files that
// mark a failure need nothing else of the run state.
#pragma once

#include <exception>

class PKTG_RunFailure : public std::exception
{
public:
    const char* what() const noexcept override;
};

// Clears the mark; PCAP_main calls it when a run starts.
void PKTG_ClearRunFailed();

// Marks the run under way failed.
void PKTG_MarkRunFailed();

// Whether the run under way has been marked failed.
bool PKTG_RunFailed();

// Marks the run failed and throws PKTG_RunFailure.
[[noreturn]] void PKTG_FailRun();
