/*
 * Routes the PPP frames of one link direction into a cPPPLogger. The constructor claims a file
 * name and builds the logger, logData chooses whose logger and which of the two codes a payload
 * gets, and a reset swaps in a new logger. A log point may write through its partner's m_logger,
 * read afresh for each payload, so a partner's reset takes effect at once.
 */
#include "Pakettor/PPPinHDLCLogPoint.h"

#include <stdexcept>

#include "Pakettor/FileNameList.h"
#include "Pakettor/PPPLogger.h"
#include "Pakettor/filemanager.h"

namespace {

// The logger's codes: its first code carries sent data, its second received data.
constexpr CommonLogCodes kSentCode = static_cast<CommonLogCodes>(1);
// Neither 1 nor 0 is an enumerator of CommonLogCodes; its fixed underlying type keeps both casts
// well defined.
constexpr CommonLogCodes kReceivedCode = static_cast<CommonLogCodes>(0);

FileManager& fileManager(FileManager* manager)
{
    if (manager == nullptr)
        throw std::logic_error("No file manager for the capture files");
    return *manager;
}

} // namespace

PPPinHDLCLogPoint::PPPinHDLCLogPoint(Interface* interface, unsigned int iid, unsigned int snapLen)
    : LogPoint(interface, iid, snapLen), m_logger(nullptr)
{
    FileManager& files = fileManager(m_fileManager);
    System::Path path = files.claimFileName(interface, this);
    FileNameList::getInstance().insertFileName(path);
    m_logger = new cPPPLogger(path, kSentCode, kReceivedCode, &files.openFiles());
}

PPPinHDLCLogPoint::~PPPinHDLCLogPoint()
{
    delete m_logger;
}

unsigned int PPPinHDLCLogPoint::logData(_dpl_hdr&, char* data, unsigned int length, unsigned long long timeStamp)
{
    m_firstPacket = false;
    if ((m_iid & kIidDirectionBit) != 0)
        return m_logger->ProcessPacket(data, length, timeStamp, kSentCode);
    // Uni-directional logging leaves a log point unpaired; its frames are
    // then kept in its own file rather than lost.
    auto* other = dynamic_cast<PPPinHDLCLogPoint*>(m_otherDirection);
    // The cast gives null for a missing partner and for one of another class alike, so both cases
    // fall back to the own logger.
    cPPPLogger* logger = other != nullptr ? other->m_logger : m_logger;
    return logger->ProcessPacket(data, length, timeStamp, kReceivedCode);
}

void PPPinHDLCLogPoint::logDataExt(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                                   dpl_iface_desc_status)
{
    logData(header, data, length, timeStamp);
}

void PPPinHDLCLogPoint::resetThisLogPoint()
{
    // Fetched first, so that a missing manager throws before the count or the logger is touched.
    FileManager& files = fileManager(m_fileManager);
    m_firstPacket = true;
    // Must come before claimFileName below, since the new name depends on the count.
    ++m_numberOfResets;
    delete m_logger;
    // Should the name claim or the allocation below throw, the destructor then deletes null, not
    // the old logger a second time.
    m_logger = nullptr;
    m_logger = new cPPPLogger(files.claimFileName(m_interface, this), kSentCode, kReceivedCode, &files.openFiles());
}
