// pppd record files: PPP traffic logged as an HDLC-framed byte stream is
// cut into frames at the flag bytes and written, still framed, one record
// per frame, in the format of pppd's record option (read by pppdump and by
// Wireshark). A file is a plain sequence of records, no file header; the
// records of the two directions interleave in the order their frames were
// completed.
//
// Record, multi-byte fields big-endian:
//
//   offset  size  content
//   0       1     0x07: reset time, the absolute time follows
//   1       4     seconds since 1970-01-01 00:00 UTC (low 32 bits)
//   5       1     0x06: short time step in tenths of a second follows
//   6       1     the tenths of the same time (0 to 9)
//   7       1     direction: 0x01 sent, 0x02 received
//   8       2     n, the number of data bytes that follow
//   10      n     the frame as logged: opening 0x7E, the bytes with their
//                 0x7D escapes and FCS untouched, closing 0x7E
//
// A record holds at most kPPPBinSize - kPPPRecordHeadSize (8182) data
// bytes: a longer frame is cut there, its closing flag included.
//
// The file is an output file of the run (Pakettor/OutputFile.h): never
// opened through a link or over anything but a regular file, every failure
// to open, write or close it reported and failing the run. Within a run it
// is among the run's bounded open files (cOpenFiles), so any number of
// loggers hold a few descriptors at most.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Pakettor/OutputFile.h"
#include "System/Path.h"

// The legacy PPP log codes, the first of each pair sent data, the second
// received data. The PPP-in-HDLC log point hands its loggers the codes 1
// (sent) and 0 (received) instead.
enum CommonLogCodes : std::uint32_t {
    LOG_PPP_L_SENT = 0x109C,
    LOG_PPP_L_RECEIVED = 0x109D,
    LOG_PPP_UM_SENT = 0x1123,
    LOG_PPP_UM_RECEIVED = 0x1113,
    LOG_PPP_RM_SENT = 0x1124,
    LOG_PPP_RM_RECEIVED = 0x1114,
    LOG_PPP_AN_SENT = 0x1125,
    LOG_PPP_AN_RECEIVED = 0x1115,
};

constexpr unsigned int kPPPRecordResetTimeOffset = 0;
constexpr unsigned int kPPPRecordSecondsOffset = kPPPRecordResetTimeOffset + 1;
constexpr unsigned int kPPPRecordTimeStepOffset = kPPPRecordSecondsOffset + 4;
constexpr unsigned int kPPPRecordTenthsOffset = kPPPRecordTimeStepOffset + 1;
constexpr unsigned int kPPPRecordDirectionOffset = kPPPRecordTenthsOffset + 1;
constexpr unsigned int kPPPRecordLengthOffset = kPPPRecordDirectionOffset + 1;
constexpr unsigned int kPPPRecordHeadSize = kPPPRecordLengthOffset + 2; // 10

constexpr unsigned char kPPPRecordResetTime = 0x07;
constexpr unsigned char kPPPRecordTimeStep = 0x06;
constexpr char kPPPDirectionSent = 1;
constexpr char kPPPDirectionReceived = 2;

constexpr unsigned int kPPPBinSize = 8192;
constexpr unsigned int kPPPMaxRecordData = kPPPBinSize - kPPPRecordHeadSize; // 8182

// ProcessPacket's result when the file cannot be opened.
constexpr unsigned int kPPPOpenFailed = 0xFFFFFFFF;

// The buffer of one record under construction: the head, then the frame.
class cPPPDataBin
{
public:
    // Length and state 0; the buffer is allocated here. Should that fail,
    // the bin stays without one and takes nothing.
    explicit cPPPDataBin(char direction);
    ~cPPPDataBin();

    cPPPDataBin(const cPPPDataBin&) = delete;
    cPPPDataBin& operator=(const cPPPDataBin&) = delete;

    // Starts a record at the raw DIAG time stamp t: the head, length 10.
    void SetTime(unsigned long long t);
    // Stores c behind the bytes used; dropped once the buffer is full.
    void Append(unsigned char c);
    // Fills in the data length and writes the bytes used; false when the
    // bin is empty or the write falls short. The bin is not reset.
    bool WriteBuffer(FILE* file);
    // The same into an output file, whose failure is reported.
    bool WriteBuffer(cOutputFile& file);

    // t as a FILETIME: t's 100 ns ticks since 1980-01-06 plus the ticks
    // from 1601-01-01 to then.
    static void CDMATimeToFILETIME(const unsigned long long& t, unsigned long long& out);

private:
    friend class cPPPLogger;

    // Fills in the data length: the record is ready to be written.
    void closeRecord();

    static constexpr std::uint32_t kOutsideFrame = 0;
    static constexpr std::uint32_t kInsideFrame = 1;

    std::uint32_t m_length; // bytes used: head plus data
    std::uint32_t m_state;  // the owning logger's frame state
    std::unique_ptr<unsigned char[]> m_buffer;
    char m_direction;
};

// One pppd record file fed by log packets of two codes, one per direction.
// The file is created on the first complete frame and closed with the logger.
class cPPPLogger
{
public:
    // Packets of `first` are sent data, of `second` received data. Opens
    // nothing. With the run's open files the file is one of them: closed
    // when others are used more recently, reopened for appending.
    cPPPLogger(const System::Path& path, CommonLogCodes first, CommonLogCodes second,
               cOpenFiles* openFiles = nullptr);
    // The same over a file already open, with an empty path; the logger
    // closes that file when it goes.
    cPPPLogger(FILE* file, CommonLogCodes first, CommonLogCodes second);
    // Closes the file (a failure is reported); a frame still being
    // assembled is not written.
    ~cPPPLogger();

    cPPPLogger(const cPPPLogger&) = delete;
    cPPPLogger& operator=(const cPPPLogger&) = delete;

    // Takes one log packet's payload of the given code. Returns the length
    // for one of the logger's codes, 0 for another code or an empty
    // payload, kPPPOpenFailed when the file cannot be opened (the rest of
    // the payload is then left unread and the frame waits for the next
    // closing flag; the first refusal is reported and fails the run).
    unsigned int ProcessPacket(const char* data, unsigned int length, unsigned long long time, CommonLogCodes code);

    // Whether p starts with the PPP control field 0x03, plain or escaped.
    bool IsControl(const unsigned char* p) const;

    const System::Path& GetPath() const { return m_file.getPath(); }

private:
    // The file ready for the next record: false when it cannot be opened
    // (the first refusal reported). A failed file is ready and takes nothing.
    bool openFile();

    CommonLogCodes m_firstCode;
    CommonLogCodes m_secondCode;
    cOutputFile m_file;
    cPPPDataBin m_receivedBin;
    cPPPDataBin m_sentBin;
    cOpenFiles* m_openFiles;
};
