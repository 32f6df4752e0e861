// The process-wide list of the files a conversion wrote or set up (capture
// files, PPP record files), and the options of the packet-dump launch that
// the command line stores: "-tR" with a filter, "-tV", "-tt" with a
// time-stamp format. Nothing clears it between conversions; the launch is
// the only reader that takes paths out. The list takes no lock: one
// conversion at a time.
#pragma once

#include <set>

#include "Lang/String.h"
#include "System/Path.h"

class FileNameList
{
public:
    // The one instance, made on first use (concurrent first calls make one).
    static FileNameList& getInstance();

    // Adds the path unless an equal one is there.
    void insertFileName(const System::Path& path);
    // Takes the first path (in path order) out; an empty path when none is left.
    System::Path extractFileName();
    unsigned long long getFileNameCount() const;

    void setTimeStampValue(const Lang::String& value);
    const Lang::String& getTimeStampValue() const;

    void setReadOption(bool on);
    bool getReadOption() const;

    // The read value (the filter) is given out only while the read option is set.
    void setReadValue(const Lang::String& value);
    Lang::String getReadValue() const;

    void setVerboseOption(bool on);
    bool getVerboseOption() const;

private:
    FileNameList() = default;
    FileNameList(const FileNameList&) = delete;
    FileNameList& operator=(const FileNameList&) = delete;

    bool m_readOption = false;
    bool m_verboseOption = false;
    std::set<System::Path> m_fileNames;
    Lang::String m_timeStampValue;
    Lang::String m_readValue;
};
