// Lang::FastDelegate: an object and one of its member functions, called
// together. Two forms:
//
//   FastDelegate<Object, Method>   the exact types, as Rc::Pointer's
//                                  operator->* makes them
//   FastDelegate<R (Args...)>      any object and member function callable
//                                  with Args, by signature alone; the pair is
//                                  kept as a Lang::DelegateMemento
//
// A memento holds the object pointer, the bytes of the member-function
// pointer and the call path that knows both types. Two mementos are equal
// when the object and the member function are. A memento goes back only
// into a delegate of the signature it was made with; an empty delegate is
// never called.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

namespace Lang {

template <class... Params>
class FastDelegate;

template <class Object, class Method>
class FastDelegate<Object, Method>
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

class DelegateMemento
{
public:
    DelegateMemento() : m_object(nullptr), m_method{}, m_call(nullptr) {}

    bool operator==(DelegateMemento const& other) const
    {
        return m_object == other.m_object && std::memcmp(m_method, other.m_method, sizeof m_method) == 0;
    }

    bool empty() const { return m_call == nullptr; }

private:
    template <class... Params>
    friend class FastDelegate;

    // Room for a member-function pointer of any class (two words in the
    // Itanium C++ ABI), zero past its own bytes so that equal pointers
    // compare equal.
    static constexpr unsigned long long kMethodSize = 2 * sizeof(void*);

    void* m_object;
    alignas(void*) unsigned char m_method[kMethodSize];
    // The typed call, stored as a plain function pointer.
    void (*m_call)();
};

template <class R, class... Args>
class FastDelegate<R(Args...)>
{
public:
    FastDelegate() = default;

    template <class Object, class Method>
        requires std::is_member_function_pointer_v<Method>
    FastDelegate(Object* object, Method method)
    {
        static_assert(sizeof(Method) <= DelegateMemento::kMethodSize, "a member-function pointer fits the memento");
        m_memento.m_object = const_cast<void*>(static_cast<void const*>(object));
        std::memcpy(m_memento.m_method, &method, sizeof method);
        m_memento.m_call = reinterpret_cast<void (*)()>(&call<Object, Method>);
    }

    explicit FastDelegate(DelegateMemento const& memento) : m_memento(memento) {}

    DelegateMemento const& getMemento() const { return m_memento; }

    R operator()(Args... args) const
    {
        return reinterpret_cast<Call>(m_memento.m_call)(m_memento, std::forward<Args>(args)...);
    }

    bool operator==(FastDelegate const& other) const { return m_memento == other.m_memento; }

    bool empty() const { return m_memento.empty(); }

private:
    typedef R (*Call)(DelegateMemento const&, Args...);

    template <class Object, class Method>
    static R call(DelegateMemento const& memento, Args... args)
    {
        Method method;
        std::memcpy(&method, memento.m_method, sizeof method);
        return (static_cast<Object*>(memento.m_object)->*method)(std::forward<Args>(args)...);
    }

    DelegateMemento m_memento;
};

} // namespace Lang
