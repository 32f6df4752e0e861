// Diag::VShrink3Hash and Diag::VShrink4Hash: the reference-counted
// message-hash tables of VShrink3 and VShrink4 messages, held as
// Rc::Pointer and passed from the log-file facade through the memory-device
// readers to the response conversion. Their lookups come with the
// message-hash tables; until then a table is only passed on.
#pragma once

#include "Mem/RefCount.h"

namespace Diag {

class VShrink3Hash : public Rc::IRefCount
{
public:
    virtual ~VShrink3Hash() = default;
};

class VShrink4Hash : public Rc::IRefCount
{
public:
    virtual ~VShrink4Hash() = default;
};

} // namespace Diag
