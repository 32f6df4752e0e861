/*
 * Keeps a sorted set of paths and a few launch options in one shared object, so the code that adds
 * paths and the code that drains them need not hold a reference to each other.
 */
#include "Pakettor/FileNameList.h"

FileNameList& FileNameList::getInstance()
{
    static FileNameList instance;
    return instance;
}

void FileNameList::insertFileName(const System::Path& path)
{
    m_fileNames.insert(path);
}

System::Path FileNameList::extractFileName()
{
    if (m_fileNames.empty())
        return System::Path();
    // Copied before the erase, which destroys the element the iterator points at.
    System::Path first = *m_fileNames.begin();
    m_fileNames.erase(m_fileNames.begin());
    return first;
}

unsigned long long FileNameList::getFileNameCount() const
{
    return m_fileNames.size();
}

void FileNameList::setTimeStampValue(const Lang::String& value)
{
    m_timeStampValue = value;
}

const Lang::String& FileNameList::getTimeStampValue() const
{
    return m_timeStampValue;
}

void FileNameList::setReadOption(bool on)
{
    m_readOption = on;
}

bool FileNameList::getReadOption() const
{
    return m_readOption;
}

void FileNameList::setReadValue(const Lang::String& value)
{
    m_readValue = value;
}

Lang::String FileNameList::getReadValue() const
{
    // Switching the option off only hides the value; it comes back when the option is set again.
    return m_readOption ? m_readValue : Lang::String();
}

void FileNameList::setVerboseOption(bool on)
{
    m_verboseOption = on;
}

bool FileNameList::getVerboseOption() const
{
    return m_verboseOption;
}
