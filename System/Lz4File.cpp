#include "System/Lz4File.h"

#include <lz4.h>

#include <climits>
#include <memory>

#include "Lang/Throw.h"

namespace System {

namespace {

// The most one block may decode to.
constexpr int kOutputLimit = 262144;

constexpr char kSource[] = "System/Lz4File";
// The fixed line numbers that the location texts of this file's throws
// carry: frozen values, never to be updated to this source's own lines.
constexpr int kDecompressErrorLine = 22;
constexpr int kShortWriteLine = 46;

[[noreturn]] void throwLz4Error()
{
    LANG_THROW_IN(kSource, kDecompressErrorLine, "decompress", Lang::Exception("Error decompressing LZ4 data"));
}

} // namespace

Lz4File::Lz4File() = default;

Lz4File::~Lz4File() = default;

void Lz4File::decompress(Rc::Pointer<Io::BasicStream<unsigned char>> const& in,
                         Rc::Pointer<Io::BasicStream<unsigned char>> const& out, unsigned long long n)
{
    // The library takes the compressed size as an int.
    if (n > static_cast<unsigned long long>(INT_MAX))
        throwLz4Error();
    std::unique_ptr<char[]> const input(new char[n]);
    if (in->read(reinterpret_cast<unsigned char*>(input.get()), n) != n)
        throwLz4Error();
    std::unique_ptr<char[]> const output(new char[kOutputLimit]);
    int const decoded = LZ4_decompress_safe(input.get(), output.get(), static_cast<int>(n), kOutputLimit);
    if (decoded < 0)
        throwLz4Error();
    unsigned long long const count = static_cast<unsigned long long>(decoded);
    if (out->write(reinterpret_cast<unsigned char const*>(output.get()), count) != count)
        LANG_THROW_IN(kSource, kShortWriteLine, "decompress", Lang::Exception("Did not write all bytes"));
}

} // namespace System
