// Mem::CheckedPointer<T>: a plain, non-owning pointer that may be null and
// refuses to be dereferenced while it is.
#pragma once

#include <typeinfo>

namespace Mem {

namespace Private {

// The throw of a dereference of a null checked pointer; `pointer` is the
// type of the pointer member itself (T*).
[[noreturn]] void throwNullPointer(std::type_info const& pointer);

} // namespace Private

template <class T>
class CheckedPointer
{
public:
    CheckedPointer(T* pointer = nullptr) : m_ptr(pointer) {}

    explicit operator bool() const { return m_ptr != nullptr; }

    T* operator->() const
    {
        if (m_ptr == nullptr)
            Private::throwNullPointer(typeid(m_ptr));
        return m_ptr;
    }

private:
    T* m_ptr;
};

} // namespace Mem
