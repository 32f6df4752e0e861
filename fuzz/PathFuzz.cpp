// System::Path normalisation over arbitrary UTF-8 text, then its parts,
// joins, name and extension changes and ordering. Normalisation either
// gives a path whose root lies inside its text or throws one of the
// documented errors; every part is a piece of the text.
//
// Input: one byte, the length of the first text (modulo the rest); the
// first text, then the second.
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "System/Path.h"

using System::Path;

namespace {

// A path from UTF-8 text, or false for a text that normalisation refuses.
bool Make(std::vector<std::uint8_t> const& bytes, Path& path)
{
    try {
        path = Path(Lang::String(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
        return true;
    } catch (Lang::Exception const&) {
    } catch (std::invalid_argument const&) {
    } catch (std::range_error const&) {
    }
    return false;
}

void CheckShape(Path const& path)
{
    FUZZ_CHECK(path.getRootLength() <= path.str().size());
    FUZZ_CHECK(path.getRootKind() <= 3);
    FUZZ_CHECK((path.getRootKind() == 0) == (path.getRootLength() == 0));
}

void CheckPart(Path const& path, Path const& part)
{
    CheckShape(part);
    FUZZ_CHECK(part.str().size() <= path.str().size());
}

void Parts(Path const& path)
{
    CheckShape(path);
    CheckPart(path, path.getRoot());
    CheckPart(path, path.getRootedDirectory());
    CheckPart(path, path.getName());
    CheckPart(path, path.getTitle());
    CheckPart(path, path.getExtension());
    (void)path.toString();
}

template <class Change>
void Try(Change change)
{
    try {
        change();
    } catch (Lang::Exception const&) {
    } catch (std::invalid_argument const&) {
    } catch (std::range_error const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A fixed home for the expansion of a leading '~'.
    static const bool home = (setenv("HOME", "/home/fuzz", 1), true);
    (void)home;
    fuzz::Input in(data, size);
    std::size_t split = in.byte();
    std::vector<std::uint8_t> rest = in.rest();
    split = rest.empty() ? 0 : split % (rest.size() + 1);
    std::vector<std::uint8_t> first(rest.begin(), rest.begin() + static_cast<long>(split));
    std::vector<std::uint8_t> second(rest.begin() + static_cast<long>(split), rest.end());

    Path a;
    Path b;
    bool haveA = Make(first, a);
    bool haveB = Make(second, b);
    if (haveA)
        Parts(a);
    if (!haveA || !haveB)
        return 0;
    Parts(b);
    (void)(a < b);
    (void)(b < a);
    Try([&] { Parts(a + b); });
    Try([&] {
        Path named(a);
        named.setName(b.getName());
        Parts(named);
    });
    Try([&] {
        Path changed(a);
        changed.setExtension(b.getExtension());
        Parts(changed);
    });
    Try([&] {
        Path reset(a);
        reset.set(b.str());
        FUZZ_CHECK(reset.str() == Path(b.str()).str());
    });
    return 0;
}
