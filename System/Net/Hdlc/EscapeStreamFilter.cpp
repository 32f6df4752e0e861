#include "System/Net/Hdlc/EscapeStreamFilter.h"

namespace System::Net::Hdlc {

EscapeStreamFilter::EscapeStreamFilter(Rc::Pointer<System::Io::BasicStream<unsigned char>> const& stream)
    : BasicStreamFilter<unsigned char>(stream), m_escapePending(false), m_frameComplete(false), m_frameAborted(false)
{
}

unsigned long long EscapeStreamFilter::read(unsigned char* out, unsigned long long n)
{
    // Each call starts with the frame neither complete nor aborted.
    m_frameComplete = false;
    m_frameAborted = false;
    unsigned long long written = 0;
    System::Io::BasicStream<unsigned char>& raw = *getStream();
    for (unsigned long long consumed = 0; consumed < n; ++consumed) {
        // One byte at a time, so that nothing past the frame's flag is taken.
        unsigned char byte;
        if (raw.read(&byte, 1) == 0)
            return written;
        if (byte == kEscape) {
            // An escape applies to the next byte.
            m_escapePending = true;
        } else if (byte == kFlag) {
            // Every flag ends the frame; one right after an escape aborts it.
            out[written++] = kFlag;
            m_frameAborted = m_escapePending;
            m_escapePending = false;
            m_frameComplete = true;
            return written;
        } else {
            // Any other byte, unescaped when an escape came before it.
            if (m_escapePending) {
                byte ^= kEscapeMask;
                m_escapePending = false;
            }
            out[written++] = byte;
        }
    }
    // A pending escape applies to the first byte of the next call.
    return written;
}

unsigned long long EscapeStreamFilter::write(unsigned char const* data, unsigned long long n)
{
    System::Io::BasicStream<unsigned char>& raw = *getStream();
    unsigned long long written = 0;
    for (unsigned long long i = 0; i < n; ++i) {
        unsigned char const byte = data[i];
        if (byte == kEscape || byte == kFlag) {
            unsigned char const escaped[2] = {kEscape, static_cast<unsigned char>(byte ^ kEscapeMask)};
            raw.write(&escaped[0], 1);
            raw.write(&escaped[1], 1);
            written += 2;
        } else {
            raw.write(&byte, 1);
            ++written;
        }
    }
    return written;
}

} // namespace System::Net::Hdlc
