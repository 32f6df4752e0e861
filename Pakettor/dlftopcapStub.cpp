// Stands in for the converter until it is built: it opens nothing, writes
// nothing and every conversion fails.
#include "Pakettor/dlftopcap.h"

CDPL_DLFtoPCAP::CDPL_DLFtoPCAP(const System::Path&, const System::Path&, const Lang::StringUtf16&,
                               PKTG_log_settings_enum)
{
}

CDPL_DLFtoPCAP::~CDPL_DLFtoPCAP() = default;

bool CDPL_DLFtoPCAP::ParseRawDLF()
{
    return false;
}
