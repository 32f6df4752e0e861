// System::Time::Span::fromString and DateTime::fromString over arbitrary
// text. What parses is written back in the text form at 7 digits (every
// tick) and must read back as the same value: a span by its magnitude (the
// text form of a negative span has a sign the parser does not take), a
// point in time when it lies in a year the field constructor accepts.
//
// An ill-formed UTF-8 text throws the string layer's errors
// (std::invalid_argument, std::range_error for a sequence cut off).
//
// Input: a byte choosing the reader (even Span, odd DateTime), then the
// text, every byte a unit.
#include <stdexcept>

#include "FuzzSupport.h"
#include "Lang/Exception.h"
#include "System/Time/DateTime.h"
#include "System/Time/Span.h"

namespace {

using System::Time::DateTime;
using System::Time::Span;

// Every tick of a span or point in time.
constexpr unsigned kTickDigits = 7;

void ReadSpan(Lang::String const& text)
{
    Span span;
    try {
        span = Span::fromString(text);
    } catch (Lang::Exception const&) {
        return; // "Invalid Time::Span string..."
    } catch (std::invalid_argument const&) {
        return; // an illegal UTF-8 sequence
    } catch (std::range_error const&) {
        return; // a UTF-8 sequence cut off by the end
    }
    if (span.isNull())
        return; // its text is "(null)"
    Span const magnitude = span.toTicks() < 0 ? -span : span;
    Lang::String const written = magnitude.toString(kTickDigits, 0, false);
    FUZZ_CHECK(Span::fromString(written).toTicks() == magnitude.toTicks());
}

void ReadDateTime(Lang::String const& text)
{
    DateTime time = DateTime::null();
    try {
        time = DateTime::fromString(text);
    } catch (Lang::Exception const&) {
        return; // a bad time part, or a date field out of range
    } catch (std::out_of_range const&) {
        return; // no time part
    } catch (std::invalid_argument const&) {
        return; // an illegal UTF-8 sequence
    } catch (std::range_error const&) {
        return; // a UTF-8 sequence cut off by the end
    }
    // The time part is added without a range test, so the sum may leave
    // the valid range.
    if (!time.isValid() || time.getYear() > DateTime::MAX_DATETIME_YEAR)
        return;
    Lang::String const written = time.toString(kTickDigits);
    FUZZ_CHECK(DateTime::fromString(written).toTimeSpan().toTicks() == time.toTimeSpan().toTicks());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    bool const dateTime = (in.byte() & 1) != 0;
    std::vector<std::uint8_t> const units = in.rest();
    Lang::String const text(reinterpret_cast<char const*>(units.data()), units.size());
    if (dateTime)
        ReadDateTime(text);
    else
        ReadSpan(text);
    return 0;
}
