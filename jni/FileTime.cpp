#include "jni/FileTime.h"

#include <sys/time.h>

namespace {

// FILETIME ticks in one 1.25-ms DIAG unit.
constexpr u64 kTicksPerDiagUnit = 12500;

// Steps of the low 16 bits in one DIAG unit.
constexpr u64 kDiagFractionSteps = 49152;

} // namespace

FILETIME GetCurrentFiletime()
{
    struct timeval now = {};
    gettimeofday(&now, nullptr);
    return static_cast<u64>(now.tv_sec) * 10000000ULL + static_cast<u64>(now.tv_usec) * 10ULL +
           kFiletimeUnixEpoch;
}

void FiletimeToCDMA(FILETIME time, u64& diagTimeStamp)
{
    if (time < kFiletimeDiagEpoch) {
        diagTimeStamp = 0;
        return;
    }
    u64 d = time - kFiletimeDiagEpoch;
    diagTimeStamp = ((d / kTicksPerDiagUnit) << 16) + (d % kTicksPerDiagUnit) * kDiagFractionSteps / kTicksPerDiagUnit;
}
