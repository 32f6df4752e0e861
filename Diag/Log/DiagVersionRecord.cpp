#include "Diag/Log/DiagVersionRecord.h"

#include <cstring>

#include "Shared/ByteOrder.h"

namespace Diag::Log {

namespace {

constexpr char kBuildDate[] = "Oct 26 2017";

} // namespace

void DiagVersionRecord::initialize(unsigned short major, unsigned short minor, Lang::String const& versionText,
                                   Lang::String const& tool, System::Time::DateTime const& versionTime)
{
    // Everything after the version numbers.
    std::memset(reinterpret_cast<unsigned char*>(this) + CLEARED_OFFSET, 0, SIZE - CLEARED_OFFSET);
    PutLE16(majorVersion, major);
    PutLE16(minorVersion, minor);
    // Empty texts leave their fields zero.
    if (!versionText.empty())
        version.assign(versionText.data(), versionText.size());
    if (!tool.empty())
        toolName.assign(tool.data(), tool.size());
    // Character by character, with a zero byte after it.
    buildDate.assign(kBuildDate, sizeof(kBuildDate) - 1);
    // A zero time leaves the time fields zero.
    if (!versionTime.isZero()) {
        PutLE32(time, versionTime.toTime32());
        PutLE16(millisecond, static_cast<unsigned short>(versionTime.getMillisecond()));
    }
}

} // namespace Diag::Log
