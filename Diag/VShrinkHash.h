// Diag::VShrink3Hash and Diag::VShrink4Hash: the reference-counted
// message-hash tables of VShrink3 and VShrink4 messages, held as
// Rc::Pointer and passed from the log-file facade through the memory-device
// readers to the response conversion. A hashed message carries a 32-bit
// hash in place of its format text and source file name; the table maps the
// hash back to both.
//
// The VShrink hash file: UTF-8 lines, each ended by LF (a CR before it is
// dropped), classified by the first code point:
//
//   first character      kind      treatment
//   none                 blank     skipped
//   '#'                  comment   skipped
//   '<'                  tag       <version>N sets the version (any case);
//                                  <date>, <crc> and all others ignored
//   a decimal digit      entry     hash ":" file name ":" format
//   anything else        other     skipped (also ill-formed UTF-8)
//
// An entry line is cut at its first two colons; with one colon the file
// name is the text after it and the format the whole line; with none all
// three are the whole line. The hash text is read by Text::stringToNumber:
// an integer gives its low 32 bits, a floating-point number within the
// unsigned 64-bit range its truncation's low 32 bits, anything else
// (no number, infinity, "9e99") kNoNumberHash. The first line of a hash
// wins; loading never removes an entry, so two files merge.
//
// Each table's recursive mutex guards its map: insertion, lookup, size,
// clear and the walk of print. Entries are shared between threads and never
// change after they are built.
#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <string_view>
#include <unordered_map>

#include "Lang/String.h"
#include "Mem/RefCount.h"
#include "System/Io/BasicStreamReader.h"
#include "System/Path.h"
#include "System/Threading/Mutex.h"
#include "Xtl/Ostream.h"

namespace Diag {

class VShrink3Hash : public Rc::IRefCount
{
public:
    // The hash of an entry line whose hash text is no number.
    static constexpr std::uint32_t kNoNumberHash = 0xFFFFFFFF;

    class Entry : public Rc::IRefCount
    {
    public:
        // File name "UnknownFile", empty format.
        explicit Entry(std::uint32_t const& hash);
        // The three fields of an entry line.
        Entry(std::uint32_t hash, Lang::String const& fileName, Lang::String const& format);
        virtual ~Entry() = default;

        // The entry of one entry line.
        static Rc::Pointer<Entry> fromString(Lang::String const& line);

        std::uint32_t getHash() const { return m_hash; }
        Lang::String getFileName() const { return m_fileName; }
        // The format, or for an empty one the not-found text
        // "`VSR MSG: Hash <%08X> not found." of the hash. The text is made on
        // each call and not stored, so a shared entry never changes.
        Lang::String getFormat() const;
        // hash ":" file name ":" format, without a line end.
        void print(Xtl::BasicOstream<char>& out) const;

        bool operator==(Entry const& other) const;
        bool operator!=(Entry const& other) const { return !(*this == other); }

    private:
        std::uint32_t m_hash;
        Lang::String m_fileName;
        Lang::String m_format;
    };

    VShrink3Hash() = default;
    virtual ~VShrink3Hash() = default;

    // Reads the hash file at path into the table. A path that cannot be
    // opened throws the file layer's exception; the table is then unchanged.
    void load(System::Path const& path);
    // Every line of the stream.
    void parse(std::istream& in);
    // Every line the reader delivers.
    void parse(Rc::Pointer<System::Io::BasicStreamReader<Lang::Platform::Utf8>> const& reader);
    // One line, by its kind.
    void parseLine(Lang::String const& line);
    // One tag line.
    void parseTag(Lang::String const& line);

    // The stored entry of the hash, or a new entry of it that is not stored.
    Rc::Pointer<Entry> getEntry(std::uint32_t const& hash) const;
    std::uint32_t getVersion() const { return m_version.load(std::memory_order_relaxed); }
    unsigned long long size() const;
    // The whole table as a hash file.
    void print(Xtl::BasicOstream<char>& out) const;

private:
    // The version is read and written without the lock; it is atomic so
    // that a reader on another thread sees a whole value.
    std::atomic<std::uint32_t> m_version{0};
    std::unordered_map<std::uint32_t, Rc::Pointer<Entry>> m_entries;
    mutable System::Threading::Mutex m_lock;
};

class VShrink4Hash : public Rc::IRefCount
{
public:
    class Entry : public Rc::IRefCount
    {
    public:
        Entry(std::uint32_t hash, Lang::String const& fileName, Lang::String const& format, std::uint16_t line,
              std::uint16_t ssid, std::uint32_t ssMask);
        virtual ~Entry() = default;

        std::uint32_t getVshrinkHash() const { return m_hash; }
        Lang::String getFileName() const { return m_fileName; }
        Lang::String getFormat() const { return m_format; }
        std::uint16_t getLine() const { return m_line; }
        std::uint16_t getSsid() const { return m_ssid; }
        std::uint32_t getSsMak() const { return m_ssMask; }
        // hash ":" file name ":" format, as a VShrink3 entry prints.
        void print(Xtl::BasicOstream<char>& out) const;

        // Hash, file name and format compared.
        bool operator==(Entry const& other) const;
        bool operator!=(Entry const& other) const { return !(*this == other); }

    private:
        std::uint32_t m_hash;
        Lang::String m_fileName;
        Lang::String m_format;
        std::uint16_t m_line;
        std::uint16_t m_ssid;
        std::uint32_t m_ssMask;
    };

    VShrink4Hash() = default;
    virtual ~VShrink4Hash() = default;

    // Opens the file at path for reading and closes it again; the file's
    // layout is not read. Fails as VShrink3Hash::load does.
    void load(System::Path const& path);
    unsigned long long size() const;
    void clear();
    void stop() { m_stopped.store(true, std::memory_order_relaxed); }

private:
    struct KeyHash
    {
        std::size_t operator()(Lang::String const& key) const
        {
            return std::hash<std::string_view>()(std::string_view(key.data(), key.size()));
        }
    };

    std::atomic<bool> m_stopped{false};
    std::unordered_map<Lang::String, Rc::Pointer<Entry>, KeyHash> m_entries;
    mutable System::Threading::Mutex m_lock;
};

} // namespace Diag
