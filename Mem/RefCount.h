// Intrusive reference counting. A shared class derives from Rc::IRefCount
// (or Rc::IRefCountEx) and never counts by itself: the form in which an
// object is created decides.
//   Rc::Heap<T>   on the heap: an atomic 64-bit count that starts at 1; the
//                 release that takes it to 0 deletes the object (after
//                 finalize() for an IRefCountEx);
//   Rc::Local<T>  on the stack or inside another object: counting does
//                 nothing and returns -1; never freed through a release.
// Rc::Pointer<T> is the owning pointer; dereferencing an empty one throws
// Lang::NullPointerException.
#pragma once

#include <atomic>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Lang/FastDelegate.h"

namespace Rc {

// The counting operations, each returning the count after it. There is no
// virtual destructor here: each derived class declares its own after its
// own virtual operations.
class IRefCount
{
public:
    virtual long long addRef() const = 0;
    virtual long long getRef() const = 0;
    virtual long long release() const = 0;

protected:
    ~IRefCount() = default;
};

// An object that is finalised (closes itself) on its last release, before
// it is deleted. The counting layer never calls initialize().
class IRefCountEx : public IRefCount
{
public:
    virtual void initialize() = 0;
    virtual void finalize() = 0;

protected:
    ~IRefCountEx() = default;
};

template <class T>
class Heap final : public T
{
public:
    template <class... Args>
    explicit Heap(Args&&... args) : T(std::forward<Args>(args)...), m_count(1)
    {
    }

    long long addRef() const override { return m_count.fetch_add(1) + 1; }

    long long getRef() const override { return m_count.load(); }

    long long release() const override
    {
        long long const count = m_count.fetch_sub(1) - 1;
        if (count != 0)
            return count;
        // The last reference: no other thread holds the object, so the
        // stores below need no read-modify-write.
        if constexpr (std::is_base_of_v<IRefCountEx, T>) {
            // Pointers that finalize() makes and drops count from 1 and
            // back, without a second destruction.
            m_count.store(1, std::memory_order_relaxed);
            try {
                const_cast<Heap*>(this)->finalize();
            } catch (...) {
                // Destruction goes on.
            }
        }
        m_count.store(0, std::memory_order_relaxed);
        delete this;
        return 0;
    }

private:
    mutable std::atomic<long long> m_count;
};

template <class T>
class Local : public T
{
public:
    template <class... Args>
    explicit Local(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    long long addRef() const override { return -1; }
    long long getRef() const override { return -1; }
    long long release() const override { return -1; }
};

namespace Private {

// The throw of a dereference of an empty pointer ("Mem/RefCount", line).
// The callers' lines are fixed values of the output: frozen, never to be
// updated to this header's own lines.
[[noreturn]] void throwNullPointer(std::type_info const& pointee, int line, char const* function);

} // namespace Private

template <class T>
class Pointer
{
public:
    Pointer() : m_ptr(nullptr) {}

    Pointer(T* object) : m_ptr(object)
    {
        if (m_ptr != nullptr)
            m_ptr->addRef();
    }

    Pointer(Pointer const& other) : Pointer(other.get()) {}

    // A pointer to a derived class.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Pointer(Pointer<U> const& other) : Pointer(static_cast<T*>(other.get()))
    {
    }

    ~Pointer() { reset(); }

    Pointer& operator=(Pointer const& other)
    {
        assign(other.get());
        return *this;
    }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Pointer& operator=(Pointer<U> const& other)
    {
        assign(static_cast<T*>(other.get()));
        return *this;
    }

    Pointer& operator=(T* object)
    {
        assign(object);
        return *this;
    }

    // The pointer is empty before the release, which may destroy an object
    // that holds this very pointer.
    void reset()
    {
        T* const old = m_ptr;
        m_ptr = nullptr;
        if (old != nullptr)
            old->release();
    }

    // A new Heap<T>(args...), held by this pointer alone (count 1). A
    // failing constructor frees the storage and leaves the pointer as it was.
    // The pointer takes over the creator's count rather than adding one and
    // dropping the other: that way no release of the new object is in
    // sight of the compiler, whose use-after-free analysis cannot see the
    // count and would warn about every later copy of the pointer.
    template <class... Args>
    Pointer& create(Args&&... args)
    {
        Heap<T>* const object = new Heap<T>(std::forward<Args>(args)...);
        T* const old = m_ptr;
        m_ptr = object;
        if (old != nullptr)
            old->release();
        return *this;
    }

    T* get() const { return m_ptr; }

    explicit operator bool() const { return m_ptr != nullptr; }

    T& operator*() const
    {
        if (m_ptr == nullptr)
            Private::throwNullPointer(typeid(T), 716, "operator*");
        return *m_ptr;
    }

    T* operator->() const
    {
        if (m_ptr == nullptr)
            Private::throwNullPointer(typeid(T), 725, "operator->");
        return m_ptr;
    }

    // The held object bound to one of its member functions.
    template <class Method>
        requires std::is_member_function_pointer_v<Method>
    Lang::FastDelegate<T, Method> operator->*(Method method) const
    {
        if (m_ptr == nullptr)
            Private::throwNullPointer(typeid(T), 735, "operator->*");
        return Lang::FastDelegate<T, Method>(m_ptr, method);
    }

private:
    // The new object gains its reference before the old one loses its own,
    // so assigning a pointer to the object it holds changes nothing; the
    // pointer holds the new object before the old one is released.
    void assign(T* object)
    {
        if (object == m_ptr)
            return;
        if (object != nullptr)
            object->addRef();
        T* const old = m_ptr;
        m_ptr = object;
        if (old != nullptr)
            old->release();
    }

    T* m_ptr;
};

} // namespace Rc
