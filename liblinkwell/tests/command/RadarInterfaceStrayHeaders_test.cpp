// A module that sends a stray header of a raw length or marker packet, whose
// length no packet can have (or more than a connection can hold): the
// connection reports it once and hears what the module sends next, data
// messages and replies alike.
#include "support/LogChecks.hpp"
#include "support/MessagePackets.hpp"
#include "support/SimulatedConnection.hpp"
#include "support/TestSupport.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Misbehaviour.hpp"
#include "simmodule/SimModule.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace stray_headers {

using simmodule::Transport;
using testsupport::SimulatedConnection;

struct StrayHeader {
    const char* name;
    Bytes wire;
};

void PrintTo(const StrayHeader& header, std::ostream* out)
{
    *out << header.name;
}

const StrayHeader stray_headers[] = {
    { "RawLength4GiB", simmodule::raw_length_header(0xFFFFFFFC) },
    { "Marker4GiB", simmodule::marker_header(0xFFFFFFFF) },
    // One byte more than a connection's 20,000-byte buffer can complete.
    { "RawLengthJustPastTheBuffer", simmodule::raw_length_header(19995) },
    { "MarkerJustPastTheBuffer", simmodule::marker_header(19996) },
};

class StrayHeaders : public ::testing::TestWithParam<std::tuple<StrayHeader, Transport>> { };

TEST_P(StrayHeaders, ThePacketsThatFollowArrive)
{
    const auto& [header, transport] = GetParam();
    SimulatedConnection c(transport);
    c.module().add_rule(simmodule::Rule(simmodule::command::ping()).reply(simmodule::pong_reply(7)));
    constexpr int count = 5;
    c.module().send_raw(header.wire);
    for (int i = 0; i < count; ++i)
        c.module().send_packet(testsupport::packets::vitalsigns_status());

    EXPECT_TRUE(testsupport::eventually([&] { return c.radar().peek_message_vital_signs() == count; }))
        << c.radar().peek_message_vital_signs() << " of " << count << " packets arrived";
    EXPECT_EQ(7u, c.radar().ping());
    EXPECT_EQ(1, c.log().count("Error parsing incoming data: out of buffer")) << testsupport::dump(c.log());
}

INSTANTIATE_TEST_SUITE_P(Headers, StrayHeaders,
    ::testing::Combine(::testing::ValuesIn(stray_headers), ::testing::Values(Transport::Tcp, Transport::Pty)),
    [](const ::testing::TestParamInfo<std::tuple<StrayHeader, Transport>>& param_info) {
        return std::string(std::get<0>(param_info.param).name)
            + (std::get<1>(param_info.param) == Transport::Tcp ? "_Tcp" : "_Pty");
    });

} // namespace stray_headers
