// The walk the targets of the log readers share: every packet and item of
// an opened log, whose records and payloads must lie inside the views that
// hand them out. Every payload byte is read (summed into a checksum the
// compiler cannot drop), so that AddressSanitizer sees a payload that
// reaches past the view's buffer.
#pragma once

#include <stdexcept>

#include "Diag/Log/File.h"
#include "Diag/Log/Item.h"
#include "Diag/Log/Packet.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"

namespace fuzz {

// The sum of the bytes [begin, end), kept where the optimiser must write it.
inline void Checksum(unsigned char const* begin, unsigned char const* end)
{
    static unsigned volatile sink;
    unsigned sum = 0;
    for (unsigned char const* p = begin; p < end; ++p)
        sum += *p;
    sink = sink + sum;
}

inline void ReadAll(Rc::Pointer<Diag::Log::File> const& file)
{
    unsigned long long const count = file->getPacketCount();
    for (unsigned long long n = 0; n < count; ++n) {
        try {
            Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(n);
            FUZZ_CHECK(packet->getLength() >= Diag::Log::Record::HEADER_SIZE);
            FUZZ_CHECK(packet->getEndPayload() >= packet->getPayload());
            Checksum(packet->getPayload(), packet->getEndPayload());
            Rc::Pointer<Diag::Log::Item> const item = file->getItem(n);
            if (item->getPayload() != nullptr) {
                FUZZ_CHECK(item->getEndPayload() - item->getPayload() ==
                           static_cast<long long>(item->getPayloadLength()));
                Checksum(item->getPayload(), item->getEndPayload());
            }
        } catch (Lang::Exception const&) {
            // A record its view refuses.
        } catch (std::invalid_argument const&) {
            // An annotation text that is not well-formed UTF-8 (the strings' rule).
        } catch (std::range_error const&) {
            // An annotation text cut off inside a character (the strings' rule).
        } catch (std::out_of_range const&) {
            // A GPS fix whose latitude or longitude text is too short
            // (Diag::GpsCommand::fromLogPacket's rule); only such a record.
            FUZZ_CHECK(file->getPacket(n)->getLogId() == Diag::Log::LogId::GpsLogId);
        }
    }
}

} // namespace fuzz
