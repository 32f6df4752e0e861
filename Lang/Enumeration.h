// Lang::Enumeration<Traits>: the value of a traits class's enumeration
// (Traits::Enum), kept in 32 bits. It derives from the traits class, so the
// enumerators read as members of the wrapper: SeekFrom::Begin.
//
// print(out) writes the name that Traits::toString(Enum) gives the value
// and, when out has its showpoint flag set, " (", the number and ")"; it is
// there for traits that name their values.
#pragma once

#include <cstdint>
#include <ios>

namespace Lang {

template <class Traits>
class Enumeration : public Traits
{
public:
    typedef typename Traits::Enum Enum;

    Enumeration(Enum value) : m_value(static_cast<std::int32_t>(value)) {}

    operator Enum() const { return static_cast<Enum>(m_value); }

    template <class Out>
    Out& print(Out& out) const
    {
        out << Traits::toString(static_cast<Enum>(m_value));
        if (out.flags() & std::ios_base::showpoint)
            out << " (" << m_value << ")";
        return out;
    }

private:
    std::int32_t m_value;
};

} // namespace Lang
