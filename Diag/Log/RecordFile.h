// What the two formats of back-to-back log records, DLF and VLF, share:
// the stream their open makes, the file-backed index of record offsets, the
// reading of a packet's bytes with those of the last packet kept, and the
// DIAG command an item view derives from a stored log record.
//
// openRecordStream: read access opens an existing file for reading; any
// other access deletes a file of that name and starts an empty one for
// reading and writing (the flags are those of that open). The file is read
// and written through a 1 MiB stream buffer, the stream returned.
//
// The command of a record, by its log code (L its length):
//
//   log code              command id                  command payload
//   0x1FEA (request)      first payload byte,         the record's payload from
//   0x1FF0, 0x1FFA        0x10 when L < 13            its second byte (absent
//   0x1FEB                0x79                        when L < 13)
//   0x1FEC, 0x1018        0x1F                        the response form
//   0x1FFB                0x60                        the response form
//   any other code        0x10                        the response form
//
// Only 0x1FEA is a request. A format may present further codes its own way
// (DLF: GPS fixes and annotations) before asking here.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "Diag/Command.h"
#include "Diag/Log/Record.h"
#include "Lang/Containers/LargeVector.h"
#include "System/Io/BasicStream.h"
#include "System/Io/File.h"
#include "System/Path.h"
#include "System/Time/DateTime.h"

namespace Diag::Log {

class FileImpl;

} // namespace Diag::Log

namespace Diag::Log::Private {

constexpr unsigned long long RECORD_STREAM_BUFFER_SIZE = 1048576;

Rc::Pointer<System::Io::BasicStream<unsigned char>> openRecordStream(
    System::Path const& path, System::Io::FileAccessMode const& access,
    System::Io::File::Flags::Enum createFlags = System::Io::File::Flags::Enum(0));

// The file offsets of the records, in file order.
typedef Lang::Containers::large_vector<unsigned long long, 4096> RecordIndex;

inline void appendIndexEntry(RecordIndex& index, unsigned long long entry)
{
    unsigned long long const count = index.size();
    index.resize(count + 1);
    index.set(count, entry);
}

// Reads the bytes of a file packet into its packet buffer and keeps those of
// the last packet read, with its index entry. The facade fetches a packet a
// second time for its time stamp, right after its caller did: that fetch is
// served from the kept bytes and the stream is not sought back (each seek
// drops the stream buffer's 1 MiB read-ahead), so reading in order stays in
// sequence. The span of an entry stays the same while the index stands; the
// reader forgets the bytes on appends and close. A short read is not kept:
// it is repeated against the stream.
class PacketSpanReader
{
public:
    typedef System::Io::BasicStream<unsigned char> Stream;
    // A part of the packet buffer; a packet's span fills its pieces in turn.
    typedef std::span<unsigned char> Piece;

    PacketSpanReader();

    // Fills the pieces with the span at entry, from the kept bytes when they
    // are that span, else from stream: sought to entry only when position is
    // not entry, each piece read in full or up to the end, position moved on
    // by the bytes read. Bytes not delivered are left as they were.
    void read(Stream& stream, unsigned long long& position, unsigned long long entry,
              std::initializer_list<Piece> pieces);
    void forget();

private:
    unsigned long long m_entry;
    std::vector<unsigned char> m_bytes;
    bool m_valid;
};

// The log codes whose record holds a command, command code first.
bool isCommandFirst(unsigned short logId);

CommandDirection recordDirection(Record const* record);
CommandId recordCommandId(Record const* record);
// The command payload of a command-first record, null when it is absent.
unsigned char const* commandFirstPayload(Record const* record);

// A request or response appended to a DLF or VLF file: turned into records
// by a response writer built for the call (empty names, new empty hash
// tables, the process-wide publisher), which appends them to file. A
// request is stored under 0x1FEA without the caller's ids, a response by
// its command code (0x1FF0 when it is stored whole).
void appendCommand(FileImpl& file, CommandDirection const& direction, Rc::Pointer<Command> const& command,
                   System::Time::DateTime const& pcTime, unsigned char subscriptionId, unsigned short processorId);

} // namespace Diag::Log::Private
