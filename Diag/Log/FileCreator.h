// Diag::Log::FileCreator: turns DIAG requests and responses into log
// packets of a target log file. It is the one place that decides which log
// record a response becomes:
//
//   command  written as
//   0x10     the log item it carries, under the item's own log code
//   0x60     one packet per event, code 0x1FFB, each event in full form
//   0x79     the extended message whole, code 0x1FEB
//   0x92     a hashed message expanded through the VShrink3 table, 0x1FEB
//   0x99     a VShrink4 hashed message, checked and stored whole, 0x1FF0
//   0x98     the inner frame of a multi-SIM frame, written in turn
//   0x9B     the inner frames of a compressed frame, written in turn
//   other    the whole command under the caller's log code (raw packet)
//
// Requests are never dispatched: each is one raw packet. The writer only
// appends through FileImpl::appendPacket, so one conversion serves every
// writable format. It holds no state that changes after construction: its
// operations are const and may run on several threads at once as far as
// the target file, the commands and the publisher allow. The publisher is
// not owned and must outlive the writer.
//
// Inner frames of multi-SIM and compressed frames go back through the
// dispatch one level deeper; past CompressedFrame::kMaxNestingDepth levels
// a frame is stored raw with a warning, so a crafted recording cannot make
// the conversion recurse without bound; so is a compressed frame past the
// decompressions one outermost compressed frame may make (a count and a
// total of bytes), so that nested frames cannot multiply the output, and
// one past the budget of a whole conversion (InflationBudget), so that a
// small recording of many frames cannot inflate into gigabytes.
#pragma once

#include "Diag/Command.h"
#include "Diag/Log/FileImpl.h"
#include "Diag/Log/Record.h"
#include "Diag/VShrinkHash.h"
#include "Lang/String.h"
#include "Mem/RefCount.h"
#include "System/Time/DateTime.h"
#include "messaging/IMessagePublisher.h"

namespace Diag::Log {

// The decompressed bytes one conversion may produce in all, in proportion
// to the recording it converts: BYTES_PER_RECORDING_BYTE for each of its
// bytes and BASE_BYTES more (real recordings stay far inside it). While a
// budget is open on a thread, every compressed frame the response writer
// unwraps on that thread, nested ones included, is charged the bytes of
// its entries; once the budget is spent, each further compressed frame is
// stored raw with a warning, and reached() tells the conversion to say so
// once more in its summary. Budgets nest: the innermost one open counts.
class InflationBudget
{
public:
    static constexpr unsigned long long BYTES_PER_RECORDING_BYTE = 16;
    static constexpr unsigned long long BASE_BYTES = 1ull << 20;

    // The budget of a recording of that many bytes (the largest value when
    // it would not fit).
    static unsigned long long forRecording(unsigned long long recordingBytes);

    explicit InflationBudget(unsigned long long bytes);
    ~InflationBudget();

    InflationBudget(InflationBudget const&) = delete;
    InflationBudget& operator=(InflationBudget const&) = delete;

    unsigned long long getBytes() const { return m_bytes; }
    // Whether a compressed frame was refused for it.
    bool reached() const { return m_reached; }

private:
    friend class FileCreator;

    // The innermost budget open on this thread, or null.
    static InflationBudget* current();

    unsigned long long const m_bytes;
    unsigned long long m_spent;
    bool m_reached;
    InflationBudget* const m_outer;
};

class FileCreator
{
public:
    // Empty tool name and version, two new empty hash tables and the
    // process-wide publisher.
    FileCreator();
    // Shares the tables; an empty table is replaced by a new empty one and
    // a null publisher by the process-wide one.
    FileCreator(Lang::String const& toolName, unsigned short majorVersion, unsigned short minorVersion,
                Lang::String const& version, Rc::Pointer<VShrink3Hash> const& vshrink3,
                Rc::Pointer<VShrink4Hash> const& vshrink4, App::IMessagePublisher* publisher);
    virtual ~FileCreator();

    // Dispatch by command code (table above); logId serves only the raw
    // packet.
    void writeResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                       System::Time::DateTime const& pcTime, LogId const& logId, unsigned char subscriptionId,
                       unsigned short processorId) const;
    // One raw packet under logId, ids 255 and 255.
    void writeRequest(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                      System::Time::DateTime const& pcTime, LogId const& logId) const;
    void writeLogResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                          System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                          unsigned short processorId) const;
    void writeEventResponse(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                            System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                            unsigned short processorId) const;

    // Tool header: annotation and DIAG version packets.
    void writeHeader(Rc::Pointer<FileImpl> const& file, Lang::String const& text,
                     System::Time::DateTime const& time) const;
    void writeAnnotationPacket(Rc::Pointer<FileImpl> const& file, Lang::String const& text,
                               System::Time::DateTime const& time, unsigned char subscriptionId,
                               unsigned short processorId) const;
    void writeDiagVersionPacket(Rc::Pointer<FileImpl> const& file, System::Time::DateTime const& versionTime,
                                System::Time::DateTime const& packetTime) const;

    // Extended messages and their hashed forms.
    void writeExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                              System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                              unsigned short processorId) const;
    void writeVShrink3ExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                      System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                      unsigned short processorId) const;
    void writeVShrink4ExtendedMessage(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                      System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                      unsigned short processorId) const;

    // Nested frames: the inner frame's ids come from the multi-SIM header.
    void writeMultiSimFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                            System::Time::DateTime const& pcTime) const;
    void writeCompressedFrame(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                              System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                              unsigned short processorId) const;

private:
    // The dispatch and the nested writers at a nesting depth (0 for a
    // frame of the recording itself).
    void writeResponseAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                         System::Time::DateTime const& pcTime, LogId const& logId, unsigned char subscriptionId,
                         unsigned short processorId, unsigned depth) const;
    void writeMultiSimFrameAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                              System::Time::DateTime const& pcTime, unsigned depth) const;
    void writeCompressedFrameAt(Rc::Pointer<FileImpl> const& file, Rc::Pointer<Command> const& command,
                                System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                                unsigned short processorId, unsigned depth) const;

    // The pieces every conversion builds its packets from.
    //
    // The header of a record with payloadLength bytes after it. A record
    // longer than the 16-bit length field holds (65,535 bytes, header
    // included) is refused with Lang::OutOfRangeException
    // "length (<n>) out of range [0, 65535]", thrown as from function;
    // nothing is ever cut.
    static Record makeHeader(unsigned long long payloadLength, LogId const& logId, TimeStamp const& stamp,
                             char const* function);
    // The time stamp of a PC time (mode 2); the zero time gives 0.
    static TimeStamp toTimeStamp(System::Time::DateTime const& pcTime);
    // Append a header and its payload, or a record whose payload lies right
    // behind its header, with the packet's PC time: the record's own time
    // stamp converted back in mode 2, so the two always agree.
    static void appendStamped(FileImpl& file, Record const& header, unsigned char const* payload,
                              unsigned char subscriptionId, unsigned short processorId);
    static void appendStamped(FileImpl& file, Record const* record, unsigned char subscriptionId,
                              unsigned short processorId);
    // The whole command, code first, as one record under logId with the
    // time stamp of the PC time.
    static void writeRawPacket(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                               LogId const& logId, unsigned char subscriptionId, unsigned short processorId,
                               char const* function);
    // A hashed message that cannot be converted, after its report: the
    // whole command under log code 0 with the time stamp of the PC time
    // (also an empty command, which no dispatch hands on).
    static void writeUnconvertedMessage(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                                        unsigned char subscriptionId, unsigned short processorId,
                                        char const* function);

    // A multi-SIM or compressed frame that is not opened: a Warning saying
    // why (summary, reason) and the whole command as one raw 0x1FF0 packet.
    void storeUnopened(FileImpl& file, Command const& command, System::Time::DateTime const& pcTime,
                       unsigned char subscriptionId, unsigned short processorId, char const* summary,
                       Lang::String const& reason) const;

    Lang::String m_toolName;
    unsigned short m_majorVersion;
    unsigned short m_minorVersion;
    Lang::String m_version;
    Rc::Pointer<VShrink3Hash> m_vshrink3;
    Rc::Pointer<VShrink4Hash> m_vshrink4;
    App::IMessagePublisher* m_publisher;
};

} // namespace Diag::Log
