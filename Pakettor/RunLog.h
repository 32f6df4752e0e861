// The run log's stream: a text file in the output directory, opened for
// output with truncation, so a file of that name is replaced. Constructed
// unopened; open throws Lang::ErrnoException ("Failed to Open File " and
// the quoted path) when the file cannot be created.
#pragma once

#include <fstream>

#include "Pakettor/Pakettor.h"
#include "System/Path.h"

class PKTG_RunLogStream : public PKTG_Ostream
{
public:
    PKTG_RunLogStream();
    ~PKTG_RunLogStream() override;

    PKTG_RunLogStream(const PKTG_RunLogStream&) = delete;
    PKTG_RunLogStream& operator=(const PKTG_RunLogStream&) = delete;

    void open(const System::Path& path);
    // Writes out what is pending and closes the file.
    void close();

private:
    std::filebuf m_buffer;
};
