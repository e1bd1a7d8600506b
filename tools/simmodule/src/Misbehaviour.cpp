/*
 * Builds malformed replies and headers for testing how a host copes with broken framing. garbled
 * takes a complete get reply of at least 14 bytes, with a four-byte little-endian length at offset
 * 10. It returns a copy whose length is huge or one too large, or the reply cut to its first nine
 * bytes. every_garbling and garbling_name let a test walk every kind by name.
 */
#include "simmodule/Misbehaviour.hpp"

#include "simmodule/PayloadWriter.hpp"

#include <stdexcept>

namespace simmodule {

namespace {

constexpr size_t length_field_offset = 10;
constexpr size_t header_size = 14;
// Byte 9 is the last byte of the info field.
constexpr size_t cut_in_header_size = 9;

uint32_t length_field(const Bytes& reply)
{
    uint32_t length = 0;
    for (size_t i = 0; i < 4; ++i)
        length |= uint32_t { reply[length_field_offset + i] } << (8 * i);
    return length;
}

Bytes with_length_field(Bytes reply, uint32_t length)
{
    for (size_t i = 0; i < 4; ++i)
        reply[length_field_offset + i] = static_cast<uint8_t>(length >> (8 * i));
    return reply;
}

} // namespace

const std::vector<Garbling>& every_garbling()
{
    static const std::vector<Garbling> all { Garbling::LengthPastEnd, Garbling::LengthOneMore,
        Garbling::CutInHeader };
    return all;
}

const char* garbling_name(Garbling garbling)
{
    switch (garbling) {
    case Garbling::LengthPastEnd:
        return "LengthPastEnd";
    case Garbling::LengthOneMore:
        return "LengthOneMore";
    case Garbling::CutInHeader:
        return "CutInHeader";
    }
    return "?";
}

Bytes garbled(const Bytes& get_reply, Garbling garbling)
{
    // Throws for anything shorter than the header, so the offsets used below are always in range.
    if (get_reply.size() < header_size)
        throw std::invalid_argument("garbled: not a whole get reply");
    switch (garbling) {
    case Garbling::LengthPastEnd:
        return with_length_field(get_reply, 0xFFFFFFFC);
    case Garbling::LengthOneMore:
        // A length of 100 becomes 101; 0xFFFFFFFF wraps to 0 in uint32_t arithmetic.
        return with_length_field(get_reply, length_field(get_reply) + 1);
    case Garbling::CutInHeader:
        return Bytes(get_reply.begin(), get_reply.begin() + cut_in_header_size);
    }
    return get_reply;
}

Bytes raw_length_header(uint32_t length)
{
    return PayloadWriter().u8(0x51).u32(length).take();
}

Bytes marker_header(uint32_t length)
{
    return PayloadWriter().u8(0x7C).u8(0x7C).u8(0x7C).u8(0x7C).u32(length).take();
}

} // namespace simmodule
