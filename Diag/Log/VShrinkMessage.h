// The hashed forms of a DIAG extended message, after their command code;
// packed, little-endian. A hashed message carries a 32-bit hash in place of
// the format text and the source file name; the message-hash tables
// (Diag/VShrinkHash.h) map the hash back to both.
//
// VShrink3 (command 0x92):
//
//   offset  0                             19      23
//           extended-message header       hash    arguments (A x u32, A the
//           (type, A, -, stamp, line,     (u32)   header's argument count)
//            subsystem id, mask)
//
// The header is that of Diag::ExtendedMessageResponseRecord, so a rewritten
// message keeps it as it came and puts the arguments, the format text and
// the file name behind it.
//
// VShrink4 (command 0x99): 17 bytes of which no field is read.
//
// Both views are made with Lang::buffer_cast, which requires the fixed
// part; the arguments behind a VShrink3 view are not part of the cast and
// must be checked against the message's end before they are read.
#pragma once

#include <cstdint>

#include "Diag/Log/ExtendedMessage.h"
#include "Shared/ByteOrder.h"

namespace Diag {

struct VShrink3ExtendedMessageResponseRecord
{
    static constexpr unsigned long long HASH_OFFSET = ExtendedMessageResponseRecord::FIXED_SIZE;
    static constexpr unsigned long long HASH_SIZE = 4;
    static constexpr unsigned long long FIXED_SIZE = HASH_OFFSET + HASH_SIZE;

    ExtendedMessageResponseRecord header;
    unsigned char hash[HASH_SIZE];

    std::uint32_t getHash() const { return GetLE32(hash); }
    unsigned getArgumentCount() const { return header.argumentCount; }
    // The bytes the arguments take behind the fixed part.
    unsigned long long getArgumentsSize() const
    {
        return ExtendedMessageResponseRecord::ARGUMENT_SIZE * getArgumentCount();
    }
};

static_assert(sizeof(VShrink3ExtendedMessageResponseRecord) == VShrink3ExtendedMessageResponseRecord::FIXED_SIZE &&
                  alignof(VShrink3ExtendedMessageResponseRecord) == 1,
              "the record is packed");

struct VShrink4ExtendedMessageResponseRecord
{
    static constexpr unsigned long long FIXED_SIZE = 17;

    unsigned char fields[FIXED_SIZE];
};

static_assert(sizeof(VShrink4ExtendedMessageResponseRecord) == VShrink4ExtendedMessageResponseRecord::FIXED_SIZE &&
                  alignof(VShrink4ExtendedMessageResponseRecord) == 1,
              "the record is packed");

} // namespace Diag
