// An in-memory log format for the tests of the log model. Its packets are
// whole records kept as bytes; item n is packet n's payload seen as a
// command (first byte the command id). What happens to it is written to a
// FakeLog that outlives it: the calls of each kind, the append forms in
// the order they ran, and whether the object was deleted.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Diag/Log/FileImpl.h"
#include "Lang/Exception.h"
#include "Lang/OutOfRangeException.h"
#include "Support/LogRecords.h"

struct FakeLog
{
    std::vector<std::vector<unsigned char>> records;
    unsigned char subscriptionId = 255;
    unsigned short processorId = 255;

    // Which of the two item forms does the work: "command" (the command form,
    // the pointer form building a command) or "pointer" (the other way).
    std::string itemWork = "command";
    bool closeThrows = false;

    int getPacketCalls = 0;
    int closeCalls = 0; // closes that ran (a second close after a good one does nothing)
    bool deleted = false;
    bool closed = false;
    // "command <dir> <bytes>", "buffer <dir> <id> <size>", "pointer <dir> <id> <bytes>",
    // "record", "payload behind <length>" (right behind the header) or
    // "payload apart <length>".
    std::vector<std::string> appends;

    // What appendPacket was handed beside each record, in record order.
    struct Beside
    {
        long long pcTicks;
        unsigned char subscriptionId;
        unsigned short processorId;
    };
    std::vector<Beside> beside;
};

// A record of the given length field, log code and time stamp, with
// payload bytes 1, 2, 3, ... up to the length (none below 13).
inline std::vector<unsigned char> MakeRecord(unsigned short length, unsigned short logId, unsigned long long stamp)
{
    Bytes payload;
    for (unsigned n = 1; kLogRecordHeader + n <= length; ++n)
        payload.push_back(static_cast<unsigned char>(n));
    return BadLogRecord(length, logId, stamp, payload);
}

inline std::string Hex(unsigned char const* p, unsigned long long n)
{
    static char const digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned long long i = 0; i < n; ++i) {
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}

class FakePacketImpl : public Diag::Log::PacketImpl
{
public:
    FakePacketImpl(unsigned long long index, std::vector<unsigned char> bytes, FakeLog const& log)
        : m_index(index), m_bytes(std::move(bytes)), m_subscriptionId(log.subscriptionId),
          m_processorId(log.processorId)
    {
    }

    unsigned long long getLogIndex() const override { return m_index; }
    Diag::Log::Record const* getRecord() const override
    {
        return reinterpret_cast<Diag::Log::Record const*>(m_bytes.data());
    }
    unsigned char getSubscriptionId() const override { return m_subscriptionId; }
    unsigned short getProcessorId() const override { return m_processorId; }
    System::Time::DateTime getPcTime() const override { return System::Time::DateTime::fromTicks(1000 + m_index); }

private:
    unsigned long long m_index;
    std::vector<unsigned char> m_bytes;
    unsigned char m_subscriptionId;
    unsigned short m_processorId;
};

class FakeItemImpl : public Diag::Log::ItemImpl
{
public:
    FakeItemImpl(unsigned long long index, std::vector<unsigned char> bytes) : m_index(index), m_bytes(std::move(bytes))
    {
    }

    unsigned long long getLogIndex() const override { return m_index; }
    Diag::CommandDirection getDirection() const override { return Diag::CommandDirection::Response; }
    Diag::CommandId getCommandId() const override { return static_cast<Diag::CommandId::Enum>(m_bytes[12]); }
    unsigned long long getPayloadLength() const override { return m_bytes.size() - 13; }
    unsigned char const* getPayload() const override { return m_bytes.data() + 13; }
    unsigned char const* getEndPayload() const override { return m_bytes.data() + m_bytes.size(); }
    unsigned char getSubscriptionId() const override { return 1; }
    unsigned short getProcessorId() const override { return 2; }
    System::Time::DateTime getPcTime() const override { return System::Time::DateTime::fromTicks(77); }

private:
    unsigned long long m_index;
    std::vector<unsigned char> m_bytes;
};

class FakeFileImpl : public Diag::Log::FileImpl
{
public:
    using FileImpl::appendItem;
    using FileImpl::appendPacket;

    explicit FakeFileImpl(FakeLog& log) : m_log(log) {}

    ~FakeFileImpl() override { m_log.deleted = true; }

    void close() override
    {
        // Like every format, a second close does nothing.
        if (m_log.closed)
            return;
        ++m_log.closeCalls;
        if (m_log.closeThrows)
            throw Lang::Exception("close failed");
        m_log.closed = true;
    }

    unsigned long long getItemCount() override { return m_log.records.size(); }

    Rc::Pointer<Diag::Log::ItemImpl> getItem(unsigned long long index) override
    {
        if (index >= m_log.records.size())
            throw Lang::OutOfRangeException("item", index);
        Rc::Pointer<FakeItemImpl> item;
        item.create(index, m_log.records[index]);
        return item;
    }

    unsigned long long getPacketCount() override { return m_log.records.size(); }

    Rc::Pointer<Diag::Log::PacketImpl> getPacket(unsigned long long index) override
    {
        ++m_log.getPacketCalls;
        if (index >= m_log.records.size())
            throw Lang::OutOfRangeException("packet", index);
        Rc::Pointer<FakePacketImpl> packet;
        packet.create(index, m_log.records[index], m_log);
        return packet;
    }

    void appendItem(Diag::CommandDirection const& direction, Rc::Pointer<Diag::Command> const& command,
                    System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                    unsigned short processorId) override
    {
        if (m_log.itemWork == "pointer") {
            appendCommandAsItem(direction, command, pcTime, subscriptionId, processorId);
            return;
        }
        m_log.appends.push_back("command " + std::to_string(+static_cast<Diag::CommandDirection::Enum>(direction)) +
                                " " + Hex(command->getData(), command->getSize()));
    }

    void appendItem(Diag::CommandDirection const& direction, Diag::CommandId const& commandId,
                    Rc::Pointer<Buffer> const& payload, System::Time::DateTime const& pcTime,
                    unsigned char subscriptionId, unsigned short processorId) override
    {
        m_log.appends.push_back("buffer " + std::to_string(payload->size()));
        FileImpl::appendItem(direction, commandId, payload, pcTime, subscriptionId, processorId);
    }

    void appendItem(Diag::CommandDirection const& direction, Diag::CommandId const& commandId,
                    unsigned char const* payload, unsigned long long length, System::Time::DateTime const& pcTime,
                    unsigned char subscriptionId, unsigned short processorId) override
    {
        if (m_log.itemWork == "command") {
            appendItemAsCommand(direction, commandId, payload, length, pcTime, subscriptionId, processorId);
            return;
        }
        m_log.appends.push_back("pointer " + std::to_string(+static_cast<Diag::CommandDirection::Enum>(direction)) +
                                " " + std::to_string(+static_cast<Diag::CommandId::Enum>(commandId)) + " " +
                                Hex(payload, length));
    }

    void appendPacket(Diag::Log::Record const* record, System::Time::DateTime const& pcTime,
                      unsigned char subscriptionId, unsigned short processorId) override
    {
        m_log.appends.push_back("record");
        FileImpl::appendPacket(record, pcTime, subscriptionId, processorId);
    }

    // Stores the record's header and then its payload as one record.
    void appendPacket(Diag::Log::Record const* record, unsigned char const* payload,
                      System::Time::DateTime const& pcTime, unsigned char subscriptionId,
                      unsigned short processorId) override
    {
        m_log.beside.push_back(FakeLog::Beside{pcTime.toTimeSpan().toTicks(), subscriptionId, processorId});
        unsigned char const* const header = reinterpret_cast<unsigned char const*>(record);
        m_log.appends.push_back(std::string(payload == header + 12 ? "payload behind " : "payload apart ") +
                                std::to_string(record->getPayloadLength()));
        std::vector<unsigned char> bytes(header, header + 12);
        bytes.insert(bytes.end(), payload, payload + record->getPayloadLength());
        m_log.records.push_back(bytes);
    }

private:
    FakeLog& m_log;
};

inline Rc::Pointer<Diag::Log::FileImpl> MakeFake(FakeLog& log)
{
    Rc::Pointer<FakeFileImpl> impl;
    impl.create(log);
    return impl;
}
