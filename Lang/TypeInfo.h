// Lang::TypeInfo: a std::type_info as a value, ordered by the standard
// before() relation, so that types can key ordered maps.
#pragma once

#include <typeinfo>

namespace Lang {

class TypeInfo
{
public:
    TypeInfo(std::type_info const& type) : m_type(&type) {}

    bool operator<(TypeInfo const& other) const { return m_type->before(*other.m_type); }
    bool operator==(TypeInfo const& other) const { return *m_type == *other.m_type; }

    std::type_info const& get() const { return *m_type; }
    char const* name() const { return m_type->name(); }

private:
    std::type_info const* m_type;
};

} // namespace Lang
