// Diag::Log::FileCreator::writeResponse over arbitrary responses, meant for
// multi-SIM (0x98) and compressed (0x9B) frames nested in each other, into
// a file that keeps no packets but reads every byte of each one. Every
// record's length field covers its header and payload, and the packets of
// one response stay within what its decompressions may yield.
// Exceptions of the Lang family are a refused response; the others count
// as findings.
//
// Input: byte 0 selects the PC time (bit 0: zero or a fixed time) and the
// ids (bit 1: 255/255 or 3/4); the rest is the response, command code first.
#include <cstring>

#include "Diag/CompressedFrame.h"
#include "Diag/Log/FileCreator.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "QuietLog.h"

namespace {

typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

// Drops the messages.
class NullPublisher : public App::IMessagePublisher
{
public:
    void send(Rc::Pointer<App::Message> const&) override {}
    void send(App::MessageLevel const&, Lang::String const&, Lang::String const&, Lang::String const&) override {}
    void report(Lang::Exception const&, Lang::String const&) override {}
};

// Counts the packets and their bytes, and reads each byte once so that the
// sanitizer sees a payload that reaches past its buffer.
class CountingFile : public Diag::Log::FileImpl
{
public:
    using FileImpl::appendItem;
    using FileImpl::appendPacket;

    unsigned long long packets = 0;
    unsigned long long bytes = 0;
    unsigned checksum = 0;

    void close() override {}
    unsigned long long getItemCount() override { return packets; }
    Rc::Pointer<Diag::Log::ItemImpl> getItem(unsigned long long) override { fuzz::fail("getItem"); }
    unsigned long long getPacketCount() override { return packets; }
    Rc::Pointer<Diag::Log::PacketImpl> getPacket(unsigned long long) override { fuzz::fail("getPacket"); }

    void appendItem(Diag::CommandDirection const&, Rc::Pointer<Diag::Command> const&, System::Time::DateTime const&,
                    unsigned char, unsigned short) override
    {
        fuzz::fail("appendItem");
    }

    void appendItem(Diag::CommandDirection const&, Diag::CommandId const&, unsigned char const*, unsigned long long,
                    System::Time::DateTime const&, unsigned char, unsigned short) override
    {
        fuzz::fail("appendItem");
    }

    void appendPacket(Diag::Log::Record const* record, unsigned char const* payload, System::Time::DateTime const&,
                      unsigned char, unsigned short) override
    {
        unsigned long long const length = record->getLength();
        FUZZ_CHECK(length >= Diag::Log::Record::HEADER_SIZE);
        unsigned long long const n = length - Diag::Log::Record::HEADER_SIZE;
        for (unsigned long long i = 0; i < n; ++i)
            checksum += payload[i];
        ++packets;
        bytes += length;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::QuietLog();
    fuzz::Input input(data, size);
    std::uint8_t const flags = input.byte();
    std::vector<std::uint8_t> const response = input.rest();

    Rc::Pointer<Buffer> buffer;
    buffer.create();
    buffer->assign(response.data(), response.size());
    Rc::Pointer<Diag::Command> command;
    command.create(buffer);

    NullPublisher publisher;
    Diag::Log::FileCreator const creator(Lang::String(), 0, 0, Lang::String(), Rc::Pointer<Diag::VShrink3Hash>(),
                                         Rc::Pointer<Diag::VShrink4Hash>(), &publisher);
    Rc::Pointer<CountingFile> file;
    file.create();
    System::Time::DateTime const pcTime =
        (flags & 1) != 0 ? System::Time::DateTime::fromTicks(133000000000000000ll) : System::Time::DateTime();
    unsigned char const subscriptionId = (flags & 2) != 0 ? 3 : 255;
    unsigned short const processorId = (flags & 2) != 0 ? 4 : 255;
    try {
        creator.writeResponse(file, command, pcTime, Diag::Log::LogId::ResponseLogId, subscriptionId, processorId);
    } catch (Lang::Exception const&) {
        // Refused; the packets before it stay.
    }
    // Each packet takes at least one byte of the response or of the
    // entries decompressed for it, which stop once they pass twice the cap
    // (the last decompression adding at most the cap), apart from one whole
    // frame per decompression that fails.
    unsigned long long const entryBytes = 3 * Diag::CompressedFrame::kMaxInflatedSize;
    FUZZ_CHECK(file->packets <= entryBytes + response.size() + Diag::CompressedFrame::kMaxNestingDepth + 1);
    return 0;
}
