// Lang::Enumeration<Traits>: the value of a traits class's enumeration
// (Traits::Enum), kept in 32 bits. It derives from the traits class, so the
// enumerators read as members of the wrapper: SeekFrom::Begin.
#pragma once

#include <cstdint>

namespace Lang {

template <class Traits>
class Enumeration : public Traits
{
public:
    typedef typename Traits::Enum Enum;

    Enumeration(Enum value) : m_value(static_cast<std::int32_t>(value)) {}

    operator Enum() const { return static_cast<Enum>(m_value); }

private:
    std::int32_t m_value;
};

} // namespace Lang
