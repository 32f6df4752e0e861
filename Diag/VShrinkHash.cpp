/*
 * Turns the lines of a hash file into a map from 32-bit hash to shared entry, answers lookups by
 * hash and writes the table back as text that can be parsed again. VShrink3Hash::load and both
 * parse overloads feed parseLine, which skips the line, passes it to parseTag, or builds an entry
 * and inserts it. The entry is built before the table's lock is taken, so lookups can run during a
 * load and find what has been stored so far. VShrink4Hash keeps a separate table with its own
 * lock, and its entries print through the same helper.
 */
#include "Diag/VShrinkHash.h"

#include <cmath>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Lang/Platform/CharacterClass.h"
#include "Lang/Platform/Utf8.h"
#include "System/Time/DateTime.h"
#include "Xtl/FileStreams/Fstream.h"
#include "Xtl/Format.h"
#include "Xtl/Getline.h"
#include "Xtl/NumberParser.h"
#include "Xtl/StringStream.h"

namespace Diag {

namespace {

typedef std::lock_guard<System::Threading::Mutex> Guard;

constexpr char kColon = ':';
constexpr wchar_t kCommentStart = L'#';
constexpr wchar_t kTagStart = L'<';
constexpr wchar_t kTagEnd = L'>';
constexpr wchar_t kLineEnd = L'\n';
constexpr char const kNotFoundFormat[] = "`VSR MSG: Hash <%08X> not found.";

// The file name of an entry that no line gave; one text for the process.
Lang::String const kUnknownFileName("UnknownFile");

// A floating-point hash text at or past 2^64 (or not a number at all) has
// no unsigned 64-bit truncation.
constexpr double kUint64Limit = 18446744073709551616.0;

// The 32-bit hash of a hash text.
std::uint32_t hashOf(Lang::String const& text)
{
    Text::NumberReading const reading = Text::stringToNumber(text.c_str(), text.c_str() + text.size());
    // The cast keeps the low 32 bits, so the text 4294967297 (2^32 + 1) gives hash 1.
    if (reading.type == Lang::TypeCode::Int64)
        return static_cast<std::uint32_t>(reading.slot);
    if (reading.type == Lang::TypeCode::Float64) {
        double const value = reading.asFloat64();
        // Converting a double outside the target's range is undefined, so the range is tested
        // first. Values between -1 and 0 pass because they truncate to 0; a NaN fails both
        // comparisons and falls through to kNoNumberHash.
        if (value > -1.0 && value < kUint64Limit)
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    }
    return VShrink3Hash::kNoNumberHash;
}

// An entry line without its line end: hash ":" file name ":" format.
void printEntry(Xtl::BasicOstream<char>& out, std::uint32_t hash, Lang::String const& fileName,
                Lang::String const& format)
{
    out << static_cast<unsigned long>(hash) << kColon;
    // write takes an explicit length, so a zero byte in the text does not cut it short and no
    // field width pads it.
    out.write(fileName.data(), static_cast<std::streamsize>(fileName.size()));
    out << kColon;
    out.write(format.data(), static_cast<std::streamsize>(format.size()));
}

// The printed file's head, lines 1 to 10; the version line follows.
void printHead(Xtl::BasicOstream<char>& out)
{
    // Each line of the head starts with '#', so parseLine skips the head as comments when a
    // printed file is loaded again.
    constexpr std::size_t kRuleWidth = 77;
    constexpr std::size_t kTitlePadding = 16;
    std::string const rule(kRuleWidth, '#');
    out << rule << '\n';
    out << "# VSHRINK Hash File" << std::string(kTitlePadding, ' ') << '\n';
    out << rule << '\n';
    out << "#\n";
    out << "# GENERAL DESCRIPTION\n";
    out << "#\n";
    out << "# Copyright (c) " << System::Time::DateTime::now().getYear() << " Vellicor. All Rights Reserved.\n";
    out << "#\n";
    out << "# Export of this technology or software is regulated by the U.S. Government.\n";
    out << "# Diversion contrary to U.S. law prohibited.\n";
}

} // namespace

// ---- VShrink3Hash::Entry

VShrink3Hash::Entry::Entry(std::uint32_t const& hash) : m_hash(hash), m_fileName(kUnknownFileName), m_format() {}

VShrink3Hash::Entry::Entry(std::uint32_t hash, Lang::String const& fileName, Lang::String const& format)
    : m_hash(hash), m_fileName(fileName), m_format(format)
{
}

Rc::Pointer<VShrink3Hash::Entry> VShrink3Hash::Entry::fromString(Lang::String const& line)
{
    // This byte search cannot hit the inside of a multi-byte UTF-8 character, whose bytes are all
    // 0x80 or above.
    Lang::String::size_type const first = line.find(kColon);
    Lang::String::size_type const second = first == Lang::String::npos ? first : line.find(kColon, first + 1);

    Lang::String hashText = line;
    Lang::String fileName = line;
    Lang::String format = line;
    if (first != Lang::String::npos) {
        hashText = line.substr(0, first);
        if (second == Lang::String::npos) {
            fileName = line.substr(first + 1);
        } else {
            // For "12:a.c:x=%d:%d", first is 2 and second is 6, so the name is the 3 characters
            // "a.c" and the format is "x=%d:%d"; colons after the second stay in the format.
            fileName = line.substr(first + 1, second - first - 1);
            format = line.substr(second + 1);
        }
    }
    Rc::Pointer<Entry> entry;
    entry.create(hashOf(hashText), fileName, format);
    return entry;
}

Lang::String VShrink3Hash::Entry::getFormat() const
{
    // A stored line such as "12:a.c:" also has an empty format, so this text alone does not prove
    // that the hash is absent from the table.
    if (m_format.empty())
        return Xtl::format(kNotFoundFormat, static_cast<unsigned>(m_hash));
    return m_format;
}

// Prints the stored format, not getFormat(), so the not-found text never gets into a printed file
// and an empty format is read back as empty.
void VShrink3Hash::Entry::print(Xtl::BasicOstream<char>& out) const { printEntry(out, m_hash, m_fileName, m_format); }

// Compares contents, not identity: two separate entries that getEntry makes for the same missing
// hash are equal.
bool VShrink3Hash::Entry::operator==(Entry const& other) const
{
    return m_hash == other.m_hash && m_fileName == other.m_fileName && m_format == other.m_format;
}

// ---- VShrink3Hash

void VShrink3Hash::load(System::Path const& path)
{
    Xtl::BasicIfileStream<Lang::Platform::Utf8> in(path, std::ios_base::in);
    parse(in);
}

void VShrink3Hash::parse(std::istream& in)
{
    Lang::String line;
    while (Lang::getline(in, line, kLineEnd))
        parseLine(line);
}

void VShrink3Hash::parse(Rc::Pointer<System::Io::BasicStreamReader<Lang::Platform::Utf8>> const& reader)
{
    // The end is asked before each line, so the last line is used too.
    while (!reader->isEnd())
        parseLine(reader->readLine());
}

void VShrink3Hash::parseLine(Lang::String const& line)
{
    // Blank lines are skipped.
    if (line.empty())
        return;

    // The first code point decides; ill-formed UTF-8 is a line of no kind.
    wchar_t first = 0;
    // An exception leaving here would end the parse loop and lose the remaining lines, so a
    // decoding failure costs just this line.
    try {
        char const* p = line.data();
        first = Lang::Platform::Utf8::toChar(p, line.data() + line.size());
    } catch (std::invalid_argument const&) {
        return;
    } catch (std::range_error const&) {
        return;
    }
    if (first == kCommentStart)
        return;
    if (first == kTagStart) {
        parseTag(line);
        return;
    }
    // The test is on the very first character, so an entry line indented by a space is skipped.
    if (!Lang::Platform::isDigit(first))
        return;

    // A digit starts an entry, kept unless its hash is already held.
    Rc::Pointer<Entry> const entry = Entry::fromString(line);
    Guard const guard(m_lock);
    // emplace leaves an existing entry in place: after "7:a.c:x", the line "7:b.c:y" changes
    // nothing.
    m_entries.emplace(entry->getHash(), entry);
}

void VShrink3Hash::parseTag(Lang::String const& line)
{
    // Past the '<'.
    Xtl::BasicIstringStream<Lang::Platform::Utf8> in(line);
    // Drops the first character without checking it; the caller must pass a line that starts with
    // '<'.
    in.get();

    // The name, up to the '>', compared without regard to case.
    Lang::String name;
    Lang::getline(in, name, kTagEnd);
    std::string lowered(name.data(), name.size());
    for (char& c : lowered) {
        // Only ASCII letters are changed, so the result does not depend on the locale and the
        // bytes of multi-byte characters stay intact.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }

    // The tag's own text. A version without a readable number leaves
    // the version as it was.
    if (lowered == "version") {
        unsigned int version = 0;
        // For "<Version>3</version>" the stream now stands after the first '>', and the number
        // ends at the next '<'.
        if (in >> version)
            m_version.store(version, std::memory_order_relaxed);
    } else if (lowered == "date") {
        Lang::String ignored;
        Lang::getline(in, ignored, kTagStart);
    } else if (lowered == "crc") {
        unsigned int ignored = 0;
        in >> ignored;
    }
}

Rc::Pointer<VShrink3Hash::Entry> VShrink3Hash::getEntry(std::uint32_t const& hash) const
{
    {
        // The inner scope releases the lock before a placeholder is built. On a hit, the pointer
        // is copied while the lock is still held, so the caller's entry outlives a later change to
        // the map.
        Guard const guard(m_lock);
        auto const found = m_entries.find(hash);
        if (found != m_entries.end())
            return found->second;
    }
    // The placeholder is not inserted, so misses do not grow the table and a later load can still
    // supply the real entry.
    Rc::Pointer<Entry> entry;
    entry.create(hash);
    return entry;
}

unsigned long long VShrink3Hash::size() const
{
    Guard const guard(m_lock);
    return m_entries.size();
}

void VShrink3Hash::print(Xtl::BasicOstream<char>& out) const
{
    printHead(out);
    out << "<version>" << static_cast<unsigned long>(getVersion()) << "</version>" << std::endl;

    // Held for the whole walk, because an insertion could rehash the map and invalidate the
    // iteration; a slow stream therefore delays lookups and loads. The entries come out in the
    // map's unspecified order, which does not matter on reloading since each hash occurs once.
    Guard const guard(m_lock);
    for (auto const& [hash, entry] : m_entries) {
        entry->print(out);
        out << std::endl;
    }
}

// ---- VShrink4Hash

VShrink4Hash::Entry::Entry(std::uint32_t hash, Lang::String const& fileName, Lang::String const& format,
                           std::uint16_t line, std::uint16_t ssid, std::uint32_t ssMask)
    : m_hash(hash), m_fileName(fileName), m_format(format), m_line(line), m_ssid(ssid), m_ssMask(ssMask)
{
}

void VShrink4Hash::Entry::print(Xtl::BasicOstream<char>& out) const { printEntry(out, m_hash, m_fileName, m_format); }

// Entries that differ only in line, ssid or mask count as equal, and they also print the same.
bool VShrink4Hash::Entry::operator==(Entry const& other) const
{
    return m_hash == other.m_hash && m_fileName == other.m_fileName && m_format == other.m_format;
}

void VShrink4Hash::load(System::Path const& path)
{
    Xtl::BasicIfileStream<Lang::Platform::Utf8> in(path, std::ios_base::in);
}

unsigned long long VShrink4Hash::size() const
{
    Guard const guard(m_lock);
    return m_entries.size();
}

void VShrink4Hash::clear()
{
    Guard const guard(m_lock);
    // Drops the table's references only; an entry that someone else still holds through an
    // Rc::Pointer stays alive.
    m_entries.clear();
}

} // namespace Diag
