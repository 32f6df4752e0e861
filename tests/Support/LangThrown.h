// What a call throws of the Lang exception family: the exception's own
// class and its two texts. Other exceptions pass through.
#pragma once

#include <string>
#include <typeinfo>

#include "Lang/Exception.h"

struct LangThrown
{
    std::type_info const* type = nullptr; // null when the call returned
    std::string what;
    std::string where;

    template <class E>
    bool Is() const
    {
        return type != nullptr && *type == typeid(E);
    }
};

template <class F>
LangThrown CatchLang(F&& f)
{
    try {
        f();
    } catch (Lang::Exception const& e) {
        return {&typeid(e), e.what(), e.where()};
    }
    return {};
}
