// The log-to-capture converter: walks a stored log by log code and writes
// one capture file per link or flow, plus the PPP record files, into the
// output directory. Built once per run; the destructor closes every file
// the converter opened.
//
// Log codes and their records (payloads little-endian):
//
//   code            record                          handler
//   0x109C 0x109D   legacy PPP, kind L              parse_legacy_ppp_log_frame
//   0x1113 0x1123   legacy PPP, kind UM             parse_legacy_ppp_log_frame
//   0x1114 0x1124   legacy PPP, kind RM             parse_legacy_ppp_log_frame
//   0x1115 0x1125   legacy PPP, kind AN             parse_legacy_ppp_log_frame
//   0x0FEA          DIAG request                    parse_diag_request
//   0x11EB          DPL log frame                   parse_dpl_logframe
//   0x132B          QoS flow request                parse_qos_requested
//   0x132D          QoS flow state                  parse_qos_state
//   0x189E          interface description, status   parse_iface_desc_and_status
//   0x1FF0          DIAG response                   parse_diag_response
//   any other       skipped
//
// DPL log frame: the 8-byte _dpl_hdr (Pakettor/logpoint.h), then one
// segment. IID bits 25-28 all set mark a version-2 (uni-directional) frame.
// The interface id of an IID: IID bits 16-22 in bits 0-6, IID bit 23 or 28
// in bit 7; an id with bit 7 set is the dropped-packets twin of the id
// without it.
//
// DIAG request and response, subsystem command header, then per command:
//
//   +0  u8   0x4B (subsystem command)     request 4 (enable logging):
//   +1  u8   0x2A (subsystem id)            +4 u8 interface id, +5 u8 n,
//   +2  u16  subsystem command code         +6 n x {u32 IID, u32 snap length}
//                                         response 3 (description):
//                                           +4 u8 interface id, +5 text up to
//                                           a zero, the payload end or 32 bytes
//                                         response 4 (link types):
//                                           +4 u8 interface id, +5 u8 n,
//                                           +6 n x {u32 IID, u32 link type}
//
// QoS flow request and state: +0 u32 IID of the flow.
// Interface description and status, 8 to 68 bytes: +0 u32 word whose bits
// 16-23 are the interface id, +4 the text, up to a zero or the payload end.
//
// Every read of a record stays inside its payload. The first-frame flag
// (the first DPL frame with a full header of the process) belongs to the
// process, not to a converter; everything else here to the converter.
#pragma once

#include <cstdint>
#include <map>

#include "Lang/String.h"
#include "Pakettor/PPPLogger.h"
#include "Pakettor/RunBounds.h"
#include "Pakettor/RunState.h"
#include "Pakettor/logpoint.h"
#include "System/Path.h"

class FileManager;
class Interface;

// The record header of a log packet as the parsers receive it: u16 record
// length (the 12 header bytes included), u16 log code, u64 raw DIAG time
// stamp. The parsers act on the payload alone.
struct _log_hdr
{
    std::uint16_t len;
    std::uint16_t code;
    std::uint64_t ts;
};

class CDPL_DLFtoPCAP
{
public:
    // Creates the PPP loggers that the option bits leave and the run's file
    // manager; opens no file. May throw.
    CDPL_DLFtoPCAP(const System::Path& input, const System::Path& outputDirectory, const Lang::StringUtf16& title,
                   PKTG_log_settings_enum optionBits);
    // Closes every capture and record file; the file manager's pointer held
    // for the log points is cleared, so nothing dangles into the next run.
    virtual ~CDPL_DLFtoPCAP();

    CDPL_DLFtoPCAP(const CDPL_DLFtoPCAP&) = delete;
    CDPL_DLFtoPCAP& operator=(const CDPL_DLFtoPCAP&) = delete;

    // The walk, called once: true when every packet of the log was
    // converted and every output written whole. A packet that cannot be
    // fetched or handled is skipped (the error line and an Android line say
    // why) and the walk goes on; a log that cannot be opened or counted
    // ends it. After the last packet the packets in hand are written and
    // every output closed, so all their messages reach the run log. A
    // failure whose site has already ended the run (PKTG_RunFailure) passes
    // out.
    bool ParseRawDLF();

    // One DPL log frame: the payload, _dpl_hdr first.
    void parse_dpl_logframe(unsigned long long timeStamp, char* data, unsigned int length);
    // Gap detection of version-2 frames: on a gap every interface's packet
    // counter grows by the difference.
    void process_seq_number(unsigned int sequenceNumber);
    // The interface of the id, created on first use (a twin with its
    // dropped-packets description).
    Interface* getInterface(unsigned char id);
    // Gives the interface of the id its description: an existing one has the
    // sequence state cleared and is reset first, a new one is created.
    void set_iface_description(unsigned char id, char* description);
    // One legacy PPP frame to the logger of its code.
    void parse_legacy_ppp_log_frame(CommonLogCodes code, unsigned long long timeStamp, char* data,
                                    unsigned int length);
    // Clears the last sequence number and the repeat count.
    void reset();

    // The control records; each read bounded by the payload length.
    void parse_diag_request(_log_hdr& header, char* data, unsigned int length);
    void parse_diag_response(_log_hdr& header, char* data, unsigned int length);
    void parse_qos_requested(_log_hdr& header, char* data, unsigned int length);
    void parse_qos_state(_log_hdr& header, char* data, unsigned int length);
    void parse_iface_desc_and_status(char* data, unsigned int length);

private:
    // Frees what the converter owns, in the destructor's order.
    void release();
    // The packets of the log, each handed to its handler; false when one
    // failed or the log could not be read.
    bool walk();
    // A new interface of the id, stored in the map.
    Interface* createInterface(unsigned char id);
    // The interface and entry count of a DIAG record with entries, after
    // the length tests (the interface made between them); null when one
    // failed, its ensure text written.
    Interface* entriesRecord(const char* data, unsigned int length, int shortLine, int entriesLine,
                             const char* entriesExpression, unsigned int& entries);
    // The logger that a legacy PPP code feeds; null for another code.
    cPPPLogger* loggerOf(CommonLogCodes code) const;
    // Hands one packet to the handler of its log code.
    void dispatch(unsigned short code, unsigned long long timeStamp, unsigned short recordLength, char* payload,
                  unsigned int payloadLength);

    std::map<unsigned char, Interface*> m_interfaces;
    System::Path m_inputPath;
    System::Path m_outputPath;
    Lang::StringUtf16 m_title;
    FileManager* m_fileManager;
    cPPPLogger* m_LLogger;
    cPPPLogger* m_UMLogger;
    cPPPLogger* m_RMLogger;
    cPPPLogger* m_ANLogger;
    dpl_iface_desc_status m_ifaceDescStatus;
    dpl_logging_header_version m_headerVersion;
    std::uint32_t m_lastSeqNumber;
    std::uint32_t m_repeatCount;
    // What the run may hold and write, given to the DPL log points.
    cRunBounds m_bounds;
};
