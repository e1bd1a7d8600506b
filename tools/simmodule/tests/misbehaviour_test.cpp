// The garbled replies and stray headers of a module that misbehaves.
#include "TestClient.hpp"
#include "simmodule/Messages.hpp"
#include "simmodule/Misbehaviour.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

using simtest::to_hex;
using namespace simmodule;

TEST(Misbehaviour, GarbledRepliesBreakOnlyWhatTheySay)
{
    // A float reply carrying 1.0f, with a payload of four bytes, so each garbling can be checked
    // against a known length.
    const Bytes good = f32_reply(0x96A10A1D, { 1.0f });
    const struct {
        Garbling garbling;
        const char* expected;
    } cases[] = {
        { Garbling::LengthPastEnd, "11 12 1d 0a a1 96 00 00 00 00 fc ff ff ff 00 00 80 3f" },
        { Garbling::LengthOneMore, "11 12 1d 0a a1 96 00 00 00 00 05 00 00 00 00 00 80 3f" },
        { Garbling::CutInHeader, "11 12 1d 0a a1 96 00 00 00" },
    };
    // Keeps the table in step with every_garbling(), so a new Garbling with no expected row fails
    // here instead of going unchecked.
    ASSERT_EQ(std::size(cases), every_garbling().size());
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, to_hex(garbled(good, c.garbling))) << garbling_name(c.garbling);
    // The test requires garbling the length of a reply that has none (an ack) to throw, not to
    // return bytes.
    EXPECT_THROW(garbled(ack_reply(), Garbling::LengthPastEnd), std::invalid_argument);
}

TEST(Misbehaviour, StrayHeadersAnnounceTheirLengthOnly)
{
    // Each header carries only its length, little-endian, with no payload after it.
    EXPECT_EQ("51 fc ff ff ff", to_hex(raw_length_header(0xFFFFFFFC)));
    EXPECT_EQ("7c 7c 7c 7c 00 00 00 01", to_hex(marker_header(0x01000000)));
}
