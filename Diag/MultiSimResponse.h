// Diag::MultiSimResponseV1 and Diag::MultiSimResponseV2: the two multi-SIM
// headers that follow the marker byte 0x98 in front of a DIAG command, as
// packed records of bytes (all values little-endian, read byte by byte):
//
//   version 1, 7 bytes          version 2, 13 bytes (+ the ulog name)
//   +0  u8   version 1          +0  u8   version 2
//   +1  u16  processor id       +1  u16  processor id
//   +3  u32  subscription id    +3  u8   n, the length of the ulog name
//                               +4  u8   ulog time-offset type
//                               +5  u64  ulog time offset
//                               +13 n    ulog name (after the record)
#pragma once

#include "Shared/ByteOrder.h"

namespace Diag {

// The byte in front of either header.
constexpr unsigned char kMultiSimMarker = 0x98;

struct MultiSimResponseV1
{
    unsigned char version;
    unsigned char processorId[2];
    unsigned char subscriptionId[4];

    unsigned short getProcessorId() const { return GetLE16(processorId); }
    unsigned int getSubscriptionId() const { return GetLE32(subscriptionId); }
};

static_assert(sizeof(MultiSimResponseV1) == 7, "the record is packed");

struct MultiSimResponseV2
{
    unsigned char version;
    unsigned char processorId[2];
    unsigned char ulogNameLength;
    unsigned char ulogTimeOffsetType;
    unsigned char ulogTimeOffset[8];

    unsigned short getProcessorId() const { return GetLE16(processorId); }
    unsigned long long getUlogTimeOffset() const { return GetLE64(ulogTimeOffset); }
};

static_assert(sizeof(MultiSimResponseV2) == 13, "the record is packed");

} // namespace Diag
