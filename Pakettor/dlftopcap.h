// The log-to-capture converter: walks a stored log by log code and writes
// one capture file per link or flow, plus the PPP record files, into the
// output directory. Built once per run; the destructor closes every file
// the converter opened.
#pragma once

#include "Lang/String.h"
#include "Pakettor/Pakettor.h"
#include "System/Path.h"

class CDPL_DLFtoPCAP
{
public:
    // Creates the PPP loggers that the option bits leave and the run's file
    // manager; opens no file. May throw.
    CDPL_DLFtoPCAP(const System::Path& input, const System::Path& outputDirectory, const Lang::StringUtf16& title,
                   PKTG_log_settings_enum optionBits);
    // Closes every capture and record file; the file manager's pointer held
    // for the log points is cleared, so nothing dangles into the next run.
    ~CDPL_DLFtoPCAP();

    CDPL_DLFtoPCAP(const CDPL_DLFtoPCAP&) = delete;
    CDPL_DLFtoPCAP& operator=(const CDPL_DLFtoPCAP&) = delete;

    // The walk, called once: true when the log was converted.
    bool ParseRawDLF();
};
