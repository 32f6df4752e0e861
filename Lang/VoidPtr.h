// Value wrappers that hold one untyped pointer: writable (VoidPtr) and
// read-only (const_VoidPtr). A writable pointer converts to a read-only one.
#pragma once

namespace Lang {

class VoidPtr
{
public:
    VoidPtr(void* pointer = nullptr) : mPointer(pointer) {}

    void* get() const { return mPointer; }
    unsigned char* bytes() const { return static_cast<unsigned char*>(mPointer); }
    bool isNull() const { return mPointer == nullptr; }

private:
    void* mPointer;
};

class const_VoidPtr
{
public:
    const_VoidPtr(void const* pointer = nullptr) : mPointer(pointer) {}
    const_VoidPtr(VoidPtr const& pointer) : mPointer(pointer.get()) {}

    void const* get() const { return mPointer; }
    unsigned char const* bytes() const { return static_cast<unsigned char const*>(mPointer); }
    bool isNull() const { return mPointer == nullptr; }

private:
    void const* mPointer;
};

} // namespace Lang
