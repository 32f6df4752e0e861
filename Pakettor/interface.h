// One data interface of the modem: the log points of every identifier seen
// on it, the pairing of the two directions, link types announced before
// their log point exists, the numbering of frames where the logging header
// asks for it, and the routing of each frame to its log point. A reset of
// the interface starts every log point of it over.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Lang/String.h"
#include "Pakettor/logpoint.h"

class Interface
{
public:
    explicit Interface(unsigned char id);
    // Deletes the log points in ascending identifier order (a DPL log point
    // writes its packet in hand first).
    ~Interface();

    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // Routes one frame to the log point of its identifier, creating it when
    // missing, and numbers it where the version asks for it.
    void logData(_dpl_hdr& header, char* data, unsigned int length, unsigned long long timeStamp,
                 dpl_iface_desc_status status, dpl_logging_header_version version);

    // The log point of iid, created when missing (snap length 0 = 65503).
    LogPoint* enableUniDirLogging(unsigned int iid, unsigned int snapLen);
    // The same, and the other direction's (bit 30 inverted), the two paired.
    LogPoint* enableBiDirLogging(unsigned int iid, unsigned int snapLen);
    // A new log point for iid; an existing one is refused with a warning and returned.
    LogPoint* createNewLogPoint(unsigned int iid, unsigned int snapLen);
    // The log point of iid, or null.
    LogPoint* getLogPoint(unsigned int iid);

    // Applies an announced link type now, or when iid's log point is created.
    void setLinkType(unsigned int iid, unsigned int linkType);
    // A copy of the NUL-terminated text (null: empty).
    void setDescription(char* text);
    // The description, or "iface " and the interface number.
    Lang::String getName() const;
    const std::string& getDescription() const { return m_description; }
    unsigned char getId() const { return m_id; }

    void reset();
    unsigned int getNumberOfResets() const { return m_numberOfResets; }
    // newFlow() on iid's log point, when it has one.
    void setFlowLogging(unsigned int iid);
    // Adds n to the uni-directional frame counter, modulo 65536.
    void IncrementPktCountBy(unsigned int n);
    // Writes the packet each DPL log point holds, in ascending identifier
    // order as the destructor does; one that cannot be written is reported
    // and dropped. False when one could not be written.
    bool finishPackets();

private:
    std::map<std::uint32_t, LogPoint*> m_logPoints;
    std::string m_description;
    std::uint8_t m_id;
    std::uint32_t m_numberOfResets;
    std::uint16_t m_pktCount;
    std::uint16_t m_bidirPktCount;
    std::map<std::uint32_t, std::uint32_t> m_linkTypes;
};
