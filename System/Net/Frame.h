// System::Net::Frame: one DIAG frame, its bytes in a shared byte buffer,
// as the frame streams read and write it. Two kinds implement it:
//   Hdlc::Frame     the unescaped body, plus the FCS until snipCrc() moves it
//                   out of the bytes
//   NonHdlc::Frame  the payload of an unframed frame; its version and length
//                   header are kept apart
//
// The class stays abstract (the counting operations of Rc::IRefCount are
// missing): a frame is made as Rc::Heap<X> or Rc::Local<X> and travels as
// Rc::Pointer<Frame>.
#pragma once

#include "Lang/Containers/BasicSharedBuffer.h"

namespace System::Net {

class Frame : public Rc::IRefCount
{
public:
    typedef Lang::Containers::BasicSharedBuffer<unsigned char> Buffer;

    virtual ~Frame() = default;

    // Empties the frame; release also gives up the storage.
    virtual void clear(bool release) = 0;
    virtual void append(unsigned char const* data, unsigned long long n) const = 0;
    virtual bool empty() const = 0;
    virtual unsigned long long size() const = 0;
    // The first byte; an empty frame throws Lang::OutOfRangeException.
    virtual unsigned char* getBytes() const = 0;
    virtual void attach(Rc::Pointer<Buffer> const& bytes) = 0;
    // Hands the bytes out; the frame goes on with a new empty buffer.
    virtual Rc::Pointer<Buffer> detach(bool withCrc) = 0;
    virtual Rc::Pointer<Buffer> const& get() const = 0;
    virtual void snipCrc() = 0;
    virtual bool isCrcOk() const = 0;

protected:
    // Appends n bytes to an owned buffer. When the capacity is short it
    // becomes n for an empty-storage buffer, else the capacity doubled until
    // size + n fits.
    static void appendBytes(Buffer& buffer, unsigned char const* data, unsigned long long n);
};

namespace Private {

// The part both frame kinds share: the bytes in one buffer and the
// operations that only look at it.
class BufferFrame : public Frame
{
public:
    bool empty() const override { return m_buffer->size() == 0; }
    unsigned long long size() const override { return m_buffer->size(); }
    unsigned char* getBytes() const override { return &m_buffer->at(0); }
    Rc::Pointer<Buffer> const& get() const override { return m_buffer; }

    ~BufferFrame() override = default;

protected:
    // A new empty owned buffer.
    BufferFrame() { m_buffer.create(); }

    Rc::Pointer<Buffer> m_buffer;
};

} // namespace Private

} // namespace System::Net
