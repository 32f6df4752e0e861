// Prints the sample session's DPL traffic as lines of a sample-session text
// (samples/modem-session.txt holds them): each line the delay, the protocol
// type and a DIAG item in hex.
#include <cstdio>

#include "Support/DplTraffic.h"

int main()
{
    DplTraffic::SessionBuilder session;
    DplTraffic::AddSampleTraffic(session);
    for (const std::string& line : DplTraffic::SessionLines(session.Entries()))
        std::printf("%s\n", line.c_str());
    return 0;
}
