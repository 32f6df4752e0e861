// Lang::FastDelegate: an object and one of its member functions, called
// together, as Rc::Pointer's operator->* makes them.
#pragma once

#include <utility>

namespace Lang {

template <class Object, class Method>
class FastDelegate
{
public:
    FastDelegate(Object* object, Method method) : m_object(object), m_method(method) {}

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        return (m_object->*m_method)(std::forward<Args>(args)...);
    }

private:
    Object* m_object;
    Method m_method;
};

} // namespace Lang
