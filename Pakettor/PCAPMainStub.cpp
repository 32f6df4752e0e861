// Stands in for the capture-file generator until it is built: every run
// fails and says why.
#include "Pakettor/PCAPMain.h"

#include "Shared/Log.h"

namespace {

// Where the stand-in's log line says it comes from.
constexpr const char* kSource = "Pakettor/PCAPMainStub";
constexpr int kLineNotBuilt = 9;

} // namespace

int PCAP_main(int argc, char** argv)
{
    LogPrint(kLogInfo, kTagPakettor, "%s:%d: capture generation is not built; %s not converted\n",
             kSource, kLineNotBuilt, argc > 1 && argv[1] != nullptr ? argv[1] : "(no input)");
    return 1;
}
