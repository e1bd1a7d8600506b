// What a module that misbehaves sends: get replies garbled so that they do
// not decode, and stray headers of the unframed packet forms that announce a
// length no packet can have. A module that behaves never sends them; tests
// script them (Rule::reply, SimModule::send_raw) to see how a host takes
// bytes it cannot trust.
#pragma once

#include "simmodule/Framing.hpp"

#include <cstdint>
#include <vector>

namespace simmodule {

// How a get reply (11, type, u32 id, u32 info, u32 length, data) is garbled.
enum class Garbling {
    // The length field 0xFFFFFFFC: far past the end of the reply.
    LengthPastEnd,
    // The length field one more than the data carries: for a list, one value
    // more than it holds.
    LengthOneMore,
    // The reply ends inside its info field, before its length.
    CutInHeader,
};

// Every garbling, in the order above.
const std::vector<Garbling>& every_garbling();
const char* garbling_name(Garbling garbling);

// The get reply garbled. The reply must hold its whole 14-byte header;
// std::invalid_argument otherwise.
Bytes garbled(const Bytes& get_reply, Garbling garbling);

// The header of a raw length packet (51, u32 length) and of a marker packet
// (7C 7C 7C 7C, u32 length), to send unframed (SimModule::send_raw): with no
// data after them, a stray header a host must not wait on.
Bytes raw_length_header(uint32_t length);
Bytes marker_header(uint32_t length);

} // namespace simmodule
