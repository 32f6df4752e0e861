// The tool-version item: a DIAG log packet (code 0x1FFD) that opens every
// ISF file and names the writing tool, 165 bytes:
//
//   +0   u8   0x10, log packet           +20  7 bytes  build number text
//   +1   u8   0                          +27  40 bytes tool name, zero-padded
//   +2   u16  161, length after +4       +67  18 bytes build date, zero-padded
//   +4   u16  161                        +85  u32 wall clock, s since 1970
//   +6   u16  log code 0x1FFD            +89  u16 minutes west of Greenwich
//   +8   u64  DIAG time stamp            +91  u16 daylight-saving type
//   +16  u16  major version              +93  u16 milliseconds of the clock
//   +18  u16  minor version              +95  70 zero bytes
#include <sys/time.h>

#include <cstring>
#include <string>

#include "Shared/StringUtils.h"
#include "jni/ISFStore.h"

namespace {

constexpr const char* kSource = "jni/ISFStore";

// Line numbers the log lines of this file name, as the app's log has them.
// Fixed values of the output: frozen, never to be updated to this source's
// own lines.
constexpr int kLineVersion = 1540;      // the version text
constexpr int kLineVersionParts = 1558; // the version's major, minor and build parts

constexpr const char* kToolName = "VLX-Tallomar";
constexpr const char* kToolVersion = "3.00.013";
constexpr const char* kToolBuildDate = "Feb 13 2018";

constexpr u32 kToolVersionLength = 165;
constexpr u16 kToolVersionLogCode = 0x1FFD;

constexpr u32 kMajorOffset = 16;
constexpr u32 kMinorOffset = 18;
constexpr u32 kBuildOffset = 20;
constexpr u32 kBuildField = 7;
constexpr u32 kNameOffset = 27;
constexpr u32 kDateOffset = 67;
constexpr u32 kClockOffset = 85;

} // namespace

sSharedBuffer* cISFStore::GenerateToolVersion(u64 diagTimeStamp)
{
    u8* image = new u8[kToolVersionLength]();
    image[0] = 0x10;
    PutLE16(image + 2, kToolVersionLength - 4);
    PutLE16(image + 4, kToolVersionLength - 4);
    PutLE16(image + 6, kToolVersionLogCode);
    PutLE64(image + 8, diagTimeStamp);

    LogPrint(kLogInfo, kTagMistrel, "%s:%d: VERSION %s\n", kSource, kLineVersion, kToolVersion);

    // "major.minor.build", split at the first and the last dot.
    std::string version = kToolVersion;
    size_t first = version.find('.');
    size_t last = version.rfind('.');
    if (first != std::string::npos) {
        std::string majorText = version.substr(0, first);
        std::string minorText = first < last ? version.substr(first + 1, last - first - 1) : std::string();
        std::string build = version.substr(last + 1);
        unsigned int major = 0;
        unsigned int minor = 0;
        if (FromString(majorText.c_str(), major) && FromString(minorText.c_str(), minor)) {
            LogPrint(kLogInfo, kTagMistrel, "%s:%d: MAJOR %lu, MINOR %lu, BUILD %s\n", kSource, kLineVersionParts,
                     static_cast<unsigned long>(major), static_cast<unsigned long>(minor), build.c_str());
            PutLE16(image + kMajorOffset, static_cast<u16>(major));
            PutLE16(image + kMinorOffset, static_cast<u16>(minor));
            if (build.size() <= kBuildField)
                memcpy(image + kBuildOffset, build.data(), build.size());
        }
    }

    // Both texts are far shorter than their fields, so a terminator follows.
    memcpy(image + kNameOffset, kToolName, strlen(kToolName));
    memcpy(image + kDateOffset, kToolBuildDate, strlen(kToolBuildDate));

    struct timeval clock;
    struct timezone zone;
    if (gettimeofday(&clock, &zone) == 0) {
        PutLE32(image + kClockOffset, static_cast<u32>(clock.tv_sec));
        PutLE16(image + kClockOffset + 4, static_cast<u16>(zone.tz_minuteswest));
        PutLE16(image + kClockOffset + 6, static_cast<u16>(zone.tz_dsttime));
        PutLE16(image + kClockOffset + 8, static_cast<u16>(clock.tv_usec / 1000));
    }

    return new sSharedBuffer(kToolVersionLength, image, kProtocolFromTarget);
}
