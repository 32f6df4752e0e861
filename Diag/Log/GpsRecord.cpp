#include "Diag/Log/GpsRecord.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <string>

#include "Lang/BufferCast.h"
#include "Variant/Atom.h"
#include "Xtl/Format.h"

namespace Diag {

namespace {

constexpr char kTimeFormat[] = "%010.03f";
constexpr char kSecondsFormat[] = "%6d";
constexpr char kLongitudeFormat[] = "%+010.5f";
constexpr char kLatitudeFormat[] = "%+09.5f";
constexpr char kAltitudeFormat[] = "%+08f";
constexpr char kWholeFormat[] = "%03.0f";

// Where hhmmss sits in the time text, and the six characters the seconds
// since midnight replace.
constexpr unsigned long long kHoursAt = 0;
constexpr unsigned long long kMinutesAt = 2;
constexpr unsigned long long kSecondsAt = 4;
constexpr unsigned long long kPartWidth = 2;
constexpr unsigned long long kSecondsWidth = 6;

// The integer digits of the texts without their points: the point goes back
// after the sign and two (latitude) or three (longitude) digits.
constexpr unsigned long long kLatitudePoint = 3;
constexpr unsigned long long kLongitudePoint = 4;
constexpr unsigned long long kDecimals = 5;

constexpr unsigned long long kSecondsPerMinute = 60;
constexpr unsigned long long kMinutesPerHour = 60;
constexpr unsigned long long kSecondsPerHour = kSecondsPerMinute * kMinutesPerHour;
// hhmmss: hours x 10000 + minutes x 100 + seconds.
constexpr double kHourScale = 10000;
constexpr double kMinuteScale = 100;

constexpr unsigned char kByteMask = 0xFF;

double getDouble(unsigned char const (&field)[8])
{
    return std::bit_cast<double>(GetLE64(field));
}

void putDouble(unsigned char* at, double value)
{
    PutLE64(at, std::bit_cast<unsigned long long>(value));
}

std::string text(Lang::String const& s)
{
    return std::string(s.data(), s.size());
}

// One value formatted by the framework's printf (Xtl::format): a zero
// gets no '+', and a value halfway between two last digits rounds up.
template <class T>
std::string formatted(char const* format, T value)
{
    return text(Xtl::format(format, value));
}

template <class Field>
void store(Field& field, std::string const& value)
{
    field.assign(value.data(), value.size());
}

// The text's number through a String8 Atom: minus infinity when it is none.
double toDouble(std::string const& value)
{
    Lang::Atom atom;
    atom.set(value.c_str());
    return atom.asFloat64();
}

unsigned long long toUnsigned(std::string const& value)
{
    Lang::Atom atom;
    atom.set(value.c_str());
    return atom.asUint64();
}

// t truncated toward zero as an unsigned count, clamped to the type's range
// (NaN and negatives give 0).
unsigned long long truncateClamped(double t)
{
    constexpr double kLimit = 18446744073709551616.0; // 2^64
    if (!(t > 0))
        return 0;
    if (t >= kLimit)
        return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(t);
}

// A signed text with its leading blank made a plus sign.
std::string signedText(char const* format, double value)
{
    std::string s = formatted(format, value);
    if (!s.empty() && s[0] == ' ')
        s[0] = '+';
    return s;
}

std::string withoutPoint(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    return s;
}

// The text with a point put back at position at, at most five decimals after it.
double withPoint(std::string const& s, unsigned long long at)
{
    return toDouble(s.substr(0, at) + "." + s.substr(at, kDecimals));
}

// A decimal text read in base 10: leading zeros dropped (after a sign), so
// that 046 is not taken for octal.
double decimalToDouble(std::string s)
{
    unsigned long long const digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    unsigned long long zeros = 0;
    while (digits + zeros + 1 < s.size() && s[digits + zeros] == '0')
        ++zeros;
    s.erase(digits, zeros);
    return toDouble(s);
}

} // namespace

void GpsCommand::toLogPacket(std::vector<unsigned char>& out) const
{
    out.resize(Log::GpsRecord::RECORD_LENGTH);
    Log::Record* const record = reinterpret_cast<Log::Record*>(out.data());
    record->setLength(static_cast<unsigned short>(Log::GpsRecord::RECORD_LENGTH));
    record->setLogId(Log::LogId::GpsLogId);
    Log::GpsRecord* const gps = reinterpret_cast<Log::GpsRecord*>(out.data() + Log::Record::HEADER_SIZE);

    // Time: hhmmss.sss becomes seconds since midnight and the same decimals.
    std::string timeText = formatted(kTimeFormat, getDouble(time));
    unsigned long long const hours = toUnsigned(timeText.substr(kHoursAt, kPartWidth));
    unsigned long long const minutes = toUnsigned(timeText.substr(kMinutesAt, kPartWidth));
    unsigned long long const seconds = toUnsigned(timeText.substr(kSecondsAt, kPartWidth));
    // Unsigned: texts that are no numbers give the largest value, and the sum wraps.
    unsigned long long const sinceMidnight = (hours * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds;
    std::string const secondsText = formatted(kSecondsFormat, static_cast<int>(sinceMidnight));
    timeText = formatted(kTimeFormat, getDouble(time));
    timeText.replace(0, kSecondsWidth, secondsText);
    store(gps->time, timeText);

    store(gps->longitude, withoutPoint(signedText(kLongitudeFormat, getDouble(longitude))));
    store(gps->latitude, withoutPoint(signedText(kLatitudeFormat, getDouble(latitude))));
    store(gps->altitude, signedText(kAltitudeFormat, getDouble(altitude)));
    store(gps->heading, formatted(kWholeFormat, getDouble(heading)));
    store(gps->speed, formatted(kWholeFormat, getDouble(speed) * SPEED_FACTOR));
    gps->firstAuxiliary = static_cast<unsigned char>(GetLE32(firstAuxiliary) & kByteMask);
    gps->secondAuxiliary = static_cast<unsigned char>(GetLE32(secondAuxiliary) & kByteMask);
}

void GpsCommand::fromLogPacket(Log::Record const* record, std::vector<unsigned char>& out)
{
    fromLogPacket(record, record->getPayload(), out);
}

void GpsCommand::fromLogPacket(Log::Record const* record, unsigned char const* payload,
                               std::vector<unsigned char>& out)
{
    out.resize(SIZE);
    Log::GpsRecord const* const gps =
        Lang::buffer_cast<Log::GpsRecord const*>(payload, record->getPayloadLength());

    // Every value is read before out is written, so a failure leaves out as resized.
    double const t = toDouble(text(gps->time.toString()));
    unsigned long long const whole = truncateClamped(t);
    double const timeValue = (t - static_cast<double>(whole)) +
                             static_cast<double>(whole / kSecondsPerHour) * kHourScale +
                             static_cast<double>((whole / kSecondsPerMinute) % kMinutesPerHour) * kMinuteScale +
                             static_cast<double>(whole % kSecondsPerMinute);
    double const latitudeValue = withPoint(text(gps->latitude.toString()), kLatitudePoint);
    double const longitudeValue = withPoint(text(gps->longitude.toString()), kLongitudePoint);
    double const altitudeValue = toDouble(text(gps->altitude.toString()));
    double const headingValue = decimalToDouble(text(gps->heading.toString()));
    // The C library's atof, within the field.
    double const speedValue = std::strtod(text(gps->speed.toString()).c_str(), nullptr) / SPEED_FACTOR;

    GpsCommand* const command = reinterpret_cast<GpsCommand*>(out.data());
    putDouble(command->latitude, latitudeValue);
    putDouble(command->longitude, longitudeValue);
    putDouble(command->altitude, altitudeValue);
    putDouble(command->heading, headingValue);
    putDouble(command->speed, speedValue);
    putDouble(command->time, timeValue);
    PutLE32(command->secondAuxiliary, gps->secondAuxiliary);
    PutLE32(command->firstAuxiliary, gps->firstAuxiliary);
}

} // namespace Diag
