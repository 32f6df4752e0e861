// The bytes of an item-store buffer, for comparing them with Bytes.
#pragma once

#include "Shared/SharedBuffer.h"
#include "Support/Bytes.h"

inline Bytes BytesOf(const sSharedBuffer* buffer)
{
    if (buffer == nullptr || buffer->data == nullptr)
        return {};
    return Bytes(buffer->data, buffer->data + buffer->length);
}
