// System::Io::readFully: reads from a stream until n elements have come or
// a read delivers none (the end), for readers of fixed-size fields over
// streams that may hand out less than asked. Returns the count read.
#pragma once

#include "System/Io/BasicStream.h"

namespace System::Io {

template <class T>
unsigned long long readFully(BasicStream<T>& in, T* data, unsigned long long n)
{
    unsigned long long done = 0;
    while (done < n) {
        unsigned long long const k = in.read(data + done, n - done);
        if (k == 0)
            break;
        done += k;
    }
    return done;
}

} // namespace System::Io
