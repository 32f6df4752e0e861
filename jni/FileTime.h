// FILETIME (100-ns ticks since 1601-01-01 UTC) and the 64-bit DIAG time
// stamp the modem uses:
//
//   63                              16 15               0
//   +---------------------------------+------------------+
//   | 1.25-ms units since 1980-01-06  | fraction of the  |
//   | 00:00:00 UTC                    | unit, /49,152    |
//   +---------------------------------+------------------+
#pragma once

#include "Shared/Types.h"

// FILETIME of 1970-01-01 00:00:00 UTC.
constexpr FILETIME kFiletimeUnixEpoch = 116444736000000000ULL;

// FILETIME of 1980-01-06 00:00:00 UTC, the start of DIAG time.
constexpr FILETIME kFiletimeDiagEpoch = 119604384000000000ULL;

// The wall clock as a FILETIME (gettimeofday at microsecond resolution).
FILETIME GetCurrentFiletime();

// Times before the DIAG epoch give 0; both parts of the stamp truncate.
void FiletimeToCDMA(FILETIME time, u64& diagTimeStamp);
