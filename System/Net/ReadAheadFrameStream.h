// System::Net::Private::ReadAheadFrameStream: what the two frame streams
// share for reading. The byte stream is read ahead, kReadAheadSize bytes at
// a time, into a buffer of the frame stream's own, and the frames are cut
// from there: a frame costs a few copies in memory, not a call into the
// byte stream for every field or every byte.
//
//   buffer           position                end
//   | handed out     | read-ahead            |                  |
//                                            the byte stream stands here
//
// A read of the byte stream that delivers nothing is its end for now: the
// next fill asks again, so a recording that grows goes on where it stopped.
//
// Positions are the frame stream's own, as the buffered byte stream gives
// them (System::Io::BasicStreamBuffer): the position query (offset 0 from
// SeekFrom::Current) keeps the read-ahead and counts it out; any other seek
// drops it, one from SeekFrom::Current counted from the frame stream's
// position. close() drops it too, so that a read after close meets the
// closed byte stream at once.
#pragma once

#include <memory>

#include "System/Io/BasicStreamAdapter.h"
#include "System/Net/Frame.h"

namespace System::Net::Private {

class ReadAheadFrameStream : public System::Io::BasicStreamAdapter<System::Net::Frame, unsigned char>
{
public:
    typedef System::Io::BasicStream<unsigned char> ByteStream;

    // The most bytes one fill reads from the byte stream.
    static constexpr unsigned long long kReadAheadSize = 32768;

    void close() override;

    unsigned long long seek(long long offset, Lang::Enumeration<System::Io::SeekFromEnumerationTraits> origin) override;

    ~ReadAheadFrameStream() override;

protected:
    // A null stream throws Lang::NullPointerException
    // "Output stream pointer is NULL".
    explicit ReadAheadFrameStream(Rc::Pointer<ByteStream> const& stream);

    // The read-ahead not handed out yet: [readPosition(), readEnd()).
    unsigned char* readPosition() const { return m_position; }
    unsigned char* readEnd() const { return m_end; }
    // Hands out the read-ahead before position, which lies within it.
    void advance(unsigned char* position) { m_position = position; }

    // True when read-ahead is there, read from the byte stream when none
    // was left; false when the byte stream has nothing more now.
    bool fill();

    // Up to n bytes through the read-ahead, read on until n have come or
    // the byte stream has nothing more (System::Io::readFully); returns
    // the count.
    unsigned long long readBytes(unsigned char* data, unsigned long long n);

private:
    // A second reference to the byte stream, through which the frames are
    // read (the adapter's own one goes with close()).
    Rc::Pointer<ByteStream> m_input;
    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned char* m_position;
    unsigned char* m_end;
};

} // namespace System::Net::Private
