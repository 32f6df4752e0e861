// The walk the targets of the log readers share: every packet and item of
// an opened log, whose records and payloads must lie inside the views that
// hand them out.
#pragma once

#include <stdexcept>

#include "Diag/Log/File.h"
#include "Diag/Log/Item.h"
#include "Diag/Log/Packet.h"
#include "FuzzSupport.h"
#include "Lang/Exception.h"

namespace fuzz {

inline void ReadAll(Rc::Pointer<Diag::Log::File> const& file)
{
    unsigned long long const count = file->getPacketCount();
    for (unsigned long long n = 0; n < count; ++n) {
        try {
            Rc::Pointer<Diag::Log::Packet> const packet = file->getPacket(n);
            FUZZ_CHECK(packet->getLength() >= Diag::Log::Record::HEADER_SIZE);
            FUZZ_CHECK(packet->getEndPayload() >= packet->getPayload());
            Rc::Pointer<Diag::Log::Item> const item = file->getItem(n);
            if (item->getPayload() != nullptr)
                FUZZ_CHECK(item->getEndPayload() - item->getPayload() ==
                           static_cast<long long>(item->getPayloadLength()));
        } catch (Lang::Exception const&) {
            // A record its view refuses.
        } catch (std::invalid_argument const&) {
            // An annotation text that is not well-formed UTF-8 (the strings' rule).
        } catch (std::range_error const&) {
            // An annotation text cut off inside a character (the strings' rule).
        }
    }
}

} // namespace fuzz
