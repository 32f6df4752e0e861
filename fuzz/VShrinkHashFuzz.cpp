// The message-hash table over an arbitrary hash file. Parsing never throws;
// every entry line is found again under its hash with the fields it gave;
// the table holds no more entries than lines; and, for a text without
// carriage returns (a CR left at a line's end is read back without it), the
// printed table parses back to the same version and entries.
//
// Input: the hash-file text.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "Diag/VShrinkHash.h"
#include "FuzzSupport.h"
#include "Xtl/Getline.h"
#include "Xtl/StringStream.h"

namespace {

typedef Diag::VShrink3Hash Table;

Rc::Pointer<Table> parsed(std::string const& text)
{
    Rc::Pointer<Table> table;
    table.create();
    std::istringstream in(text);
    table->parse(in);
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    Rc::Pointer<Table> const table = parsed(text);

    // The lines as parse saw them, each also handed to parseLine alone.
    std::istringstream in(text);
    std::set<std::uint32_t> hashes;
    unsigned long long lines = 0;
    for (Lang::String line; Lang::getline(in, line, L'\n');) {
        ++lines;
        Rc::Pointer<Table> single;
        single.create();
        single->parseLine(line);
        FUZZ_CHECK(single->size() <= 1);
        if (single->size() == 1) {
            Rc::Pointer<Table::Entry> const entry = Table::Entry::fromString(line);
            FUZZ_CHECK(*single->getEntry(entry->getHash()) == *entry);
            hashes.insert(entry->getHash());
        }
    }
    FUZZ_CHECK(table->size() == hashes.size());
    FUZZ_CHECK(table->size() <= lines);
    for (std::uint32_t hash : hashes)
        (void)table->getEntry(hash)->getFormat();

    if (text.find('\r') == std::string::npos) {
        Xtl::BasicOstringStream<Lang::Platform::Utf8> out(std::ios_base::binary);
        table->print(out);
        Lang::String const printed = out.rdbuf()->str();
        Rc::Pointer<Table> const back = parsed(std::string(printed.data(), printed.size()));
        FUZZ_CHECK(back->getVersion() == table->getVersion());
        FUZZ_CHECK(back->size() == table->size());
        for (std::uint32_t hash : hashes)
            FUZZ_CHECK(*back->getEntry(hash) == *table->getEntry(hash));
    }
    return 0;
}
