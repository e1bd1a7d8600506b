// Sending and checking: the reply checks, the status-code machinery,
// timeouts, the module trace channel and the exact payload of every command
// this object sends, over the simulated module.
#include "command/RadarInterface.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <new>

#include "simmodule/Messages.hpp"
#include "support/BoundedWait.hpp"
#include "support/LogChecks.hpp"
#include "support/SimulatedConnection.hpp"
#include "support/TestSupport.hpp"
#include <linkwell/SarvikException.hpp>
#include <linkwell/protocol_framing.h>

namespace {

using simmodule::Rule;
using testsupport::dump;
using testsupport::hex;
using testsupport::logged_at;
using testsupport::logged_error;
using testsupport::PayloadBuilder;
using testsupport::SimulatedConnection;
using testsupport::timeout_text;
using namespace std::chrono_literals;

// Runs f and returns what it threw: "type|text|code" ("SarvikException",
// "runtime_error") or "none".
std::string thrown_text(const std::function<void()>& f)
{
    // Only SarvikException and std::runtime_error are caught; any other thrown type leaves this
    // helper and fails the calling test. The SarvikException handler comes first so that its code
    // is part of the text, e.g. "SarvikException|refused|7".
    try {
        f();
        return "none";
    } catch (const Sarvik::SarvikException& e) {
        return std::string("SarvikException|") + e.what() + "|" + std::to_string(e.code);
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error|") + e.what();
    }
}

// True when some line ends with " error code: <code>".
bool logged_any_error_code(const testsupport::RecordingLogger& log)
{
    // Only the error lines are scanned. The timeout and other non-Sarvik checks use this to show
    // that try_and_catch logged no "error code" line for them.
    for (const auto& line : log.errors())
        if (line.find(" error code: ") != std::string::npos)
            return true;
    return false;
}

// ---- handle_ack, through module_reset ----------------------------------

struct AckCase {
    // Used as the gtest parameter name, so each label must be unique and a valid identifier.
    std::string label;
    // The bytes the simulated module sends back for module_reset; the first byte picks ack (0x10)
    // or error (0x20) in these cases.
    Bytes reply;
    std::string expected; // as thrown_text() writes it
    // Can differ from the code inside expected: a module error with code 0 must yield status 1.
    int status; // of the same call under try_and_catch
};

// Lets gtest print a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const AckCase& c, std::ostream* os)
{
    *os << c.label;
}

class HandleAck : public ::testing::TestWithParam<AckCase> { };

TEST_P(HandleAck, ChecksTheReply)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // The rule has no times() limit, so it answers both calls below with the same reply.
    connection.module().add_rule(Rule(simmodule::command::module_reset()).reply(GetParam().reply));

    // The same reply is checked twice, once in throwing form and once as the status try_and_catch
    // returns.
    EXPECT_EQ(GetParam().expected, thrown_text([&] { radar.module_reset(); }));
    EXPECT_EQ(GetParam().status, radar.try_and_catch([&] { radar.module_reset(); }));
    if (GetParam().expected != "none") {
        // Rebuilds the expected log line from the expected text. For example,
        // "SarvikException|module_reset: ...|7" gives text "module_reset: ...|7", and then the
        // line "module_reset: ... error code: 7".
        const std::string text = GetParam().expected.substr(GetParam().expected.find('|') + 1);
        const std::string line
            = text.substr(0, text.find('|')) + " error code: " + text.substr(text.find('|') + 1);
        EXPECT_TRUE(logged_error(connection.log(), line)) << line << "\n" << dump(connection.log());
    }
}

// Each refused case appends its expected code to this prefix.
const std::string refused = "SarvikException|module_reset: module reponded with QRB_SPR_ERROR|";

// The code after the error byte is read as four little-endian bytes: 01 02 00 00 gives 0x0201 =
// 513, and a trailing extra byte is ignored. With fewer than four code bytes, or none, the
// expected code is 32.
INSTANTIATE_TEST_SUITE_P(Replies, HandleAck,
    ::testing::Values(AckCase { "Ack", { 0x10 }, "none", 0 },
        AckCase { "AckWithMore", { 0x10, 0x01, 0x02 }, "none", 0 },
        AckCase { "ErrorWithCode", { 0x20, 0x07, 0x00, 0x00, 0x00 }, refused + "7", 7 },
        AckCase { "ErrorCodeLittleEndian", { 0x20, 0x01, 0x02, 0x00, 0x00, 0xFF }, refused + "513", 513 },
        AckCase { "ShortError", { 0x20, 0x01, 0x02 }, refused + "32", 32 },
        AckCase { "BareError", { 0x20 }, refused + "32", 32 },
        // A module error carrying code 0 must not read as success.
        AckCase { "ErrorWithCodeZero", { 0x20, 0x00, 0x00, 0x00, 0x00 }, refused + "0", 1 }),
    [](const auto& param_info) { return param_info.param.label; });

// Closing before the call makes the exchange come back empty at once, which module_reset reports
// as code 1.
TEST(HandleAckOnEmptyReply, FailsWithCodeOne)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    radar.close();
    EXPECT_EQ("SarvikException|module_reset response from module is empty|1",
        thrown_text([&] { radar.module_reset(); }));
    EXPECT_EQ(1, radar.try_and_catch([&] { radar.module_reset(); }));
    EXPECT_TRUE(logged_error(connection.log(), "module_reset response from module is empty error code: 1"));
}

// ---- try_and_catch and throw_if_error ------------------------------------

TEST(TryAndCatch, TurnsEveryFailureIntoAStatus)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    auto& log = connection.log();

    // A body that returns normally gives status 0.
    EXPECT_EQ(0, radar.try_and_catch([] {}));
    // Non-Sarvik failures (std exceptions, and even a thrown int) all give status 1 and log no
    // "error code" line.
    EXPECT_EQ(1, radar.try_and_catch([] { throw std::runtime_error("Timeout waiting for response\n"); }));
    EXPECT_EQ(1, radar.try_and_catch([] { throw std::bad_alloc(); }));
    EXPECT_EQ(1, radar.try_and_catch([] { throw 42; }));
    EXPECT_FALSE(logged_any_error_code(log)) << dump(log);

    // A SarvikException yields its own code and logs "<what> error code: <code>".
    EXPECT_EQ(7, radar.try_and_catch([] { throw Sarvik::SarvikException("load profile failed", 7); }));
    EXPECT_TRUE(logged_error(log, "load profile failed error code: 7"));
    // Code 0 is turned into status 1, so a failure is never read as success, though the logged
    // line still shows code 0.
    EXPECT_EQ(1, radar.try_and_catch([] { throw Sarvik::SarvikException("refused", 0); }));
    EXPECT_TRUE(logged_error(log, "refused error code: 0"));
}

TEST(ThrowIfError, ThrowsMethodFailedWithTheResult)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // throw_if_error passes a zero result through silently and throws "method failed" carrying any
    // other result as the code, here -3.
    EXPECT_EQ("none", thrown_text([&] { radar.throw_if_error([] { return 0; }); }));
    EXPECT_EQ(
        "SarvikException|method failed|-3", thrown_text([&] { radar.throw_if_error([] { return -3; }); }));
}

// ---- timeouts -----------------------------------------------------------

TEST(Timeouts, SilenceEndsInTheTimeoutErrorAfterTheDefaultTimeout)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // A rule with no reply keeps the module silent for every command starting 90 12.
    connection.module().add_rule(Rule({ 0x90, 0x12 })); // silence
    // The default timeout is in seconds, which the 1 s to 2 s window below bounds.
    radar.set_default_timeout(1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] { radar.get_z3_int(3); }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 2s);

    // The status form: 1, and no error line of its own.
    EXPECT_EQ(1, radar.try_and_catch([&] { radar.get_z3_int(3); }));
    EXPECT_FALSE(logged_any_error_code(connection.log()));
}

TEST(Timeouts, SinglePrefixCommandsRefusedByTheModuleTimeOut)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // The module refuses anything starting with 0x90 with code 7, yet each of these calls still
    // ends in the timeout error rather than a SarvikException.
    connection.module().add_rule(Rule({ 0x90 }).error(7));
    radar.set_default_timeout(1);
    // The setter, the getter and the raw send all take the same path here.
    EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] { radar.set_Z3_int(1, 2); }));
    EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] { radar.get_z3_float(1); }));
    EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] {
        radar.send_command_single({ 0x90, 0x99 }, { 0x11 });
    }));
}

TEST(Timeouts, ZeroTimeoutFailsWithoutAReply)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // The pong is held back 200 ms, so with a zero timeout the ping gives up before any reply
    // arrives.
    connection.module().add_rule(
        Rule(simmodule::command::ping()).after(200ms).reply(simmodule::pong_reply(5)));
    radar.set_default_timeout(0);
    EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] { radar.ping(); }));
}

// A module that answers one command too late and the next one at once: the
// late reply is dropped whatever the next command awaits, and the next
// command returns its own answer as soon as it has it. The next command may
// wait ten minutes; a stall is caught by the bounded wait, not by a clock.
TEST(Timeouts, ALateReplyNeverHoldsUpTheNextAnswer)
{
    // first triggers the late exchange, and next issues the command answered at once. The result
    // of next is returned as text so both value results and thrown failures can be compared.
    struct Case {
        const char* name;
        Bytes late_command; // answered after its timeout
        Bytes late_reply;
        std::function<void(RadarInterface&)> first;
        Bytes next_command; // answered at once
        Bytes next_reply;
        std::function<std::string(RadarInterface&)> next;
        std::string expected;
    };
    const Case cases[] = {
        { "a frame, then the system information", hex("90 17"),
            simmodule::get_reply(0x12, 0x17, Bytes(8, 0), 3),
            [](RadarInterface& r) { r.capture_single_normalized_frame(); },
            simmodule::command::get_system_info(1), simmodule::system_info_reply("SIM-P01-A"),
            [](RadarInterface& r) { return r.get_system_info(1); }, "SIM-P01-A" },
        { "the system information, then a refused setting", simmodule::command::get_system_info(1),
            simmodule::system_info_reply("LATE"), [](RadarInterface& r) { r.get_system_info(1); },
            simmodule::command::set_led_control(), simmodule::error_reply(7),
            [](RadarInterface& r) { return thrown_text([&] { r.set_led_control(1, 2); }); },
            "SarvikException|set_led_control failed|1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedConnection connection;
        auto& radar = connection.radar();
        // times(1) limits the late rule to a single answer, sent 1.5 s after the request, which is
        // past the 1 s timeout set below.
        connection.module().add_rule(Rule(c.late_command).times(1).after(1500ms).reply(c.late_reply));
        connection.module().add_rule(Rule(c.next_command).reply(c.next_reply));
        radar.set_default_timeout(1);
        // The first call must give up with the timeout before its late reply arrives.
        EXPECT_EQ(std::string("runtime_error|") + timeout_text, thrown_text([&] { c.first(radar); }));

        // 600 seconds: a next command that wrongly waits would hang for ten minutes unless the
        // bounded wait catches it.
        radar.set_default_timeout(600);
        // Run on its own thread so that this thread can watch for a stall and close the radar if
        // the call never returns.
        auto next = std::async(std::launch::async, [&] { return c.next(radar); });
        // On a stall the case is failed and its value checks are skipped, since the future's
        // result cannot be trusted.
        if (!testsupport::ended_without_stalling(next, [&] { radar.close(); })) {
            ADD_FAILURE() << "the next command waited for an answer it already had";
            continue;
        }
        // The second case expects code 1 even though the module's error reply carries 7.
        EXPECT_EQ(c.expected, next.get());
        // Exactly one drop is logged: the late reply, not the next command's answer.
        EXPECT_EQ(1, connection.log().count("dropping the late reply to a request that timed out"));
    }
}

// ---- the module trace channel --------------------------------------------

TEST(TraceChannel, LogsTheModulesTextAtLevelTwo)
{
    SimulatedConnection connection;
    // The text arrives unrequested, so the test waits for the log line before checking its level.
    connection.module().send_packet(simmodule::text_data_message(0x11, 0x22, "sensor ready"));
    EXPECT_TRUE(connection.log().wait_for("trace: sensor ready"));
    // Trace text is logged at level 2.
    EXPECT_TRUE(logged_at(connection.log(), 2, "trace: sensor ready"));
}

TEST(TraceChannel, LogsAFewHundredBytesOfALongTextAndItsLength)
{
    SimulatedConnection connection;
    const std::string text(10000, 't');
    connection.module().send_packet(simmodule::text_data_message(0x11, 0x22, text));
    // A 10000-byte text is cut to its first 200 bytes, followed by "... (10000 bytes)".
    const std::string logged = "trace: " + text.substr(0, 200) + "... (10000 bytes)";
    // The dump is cut to 1000 characters so a failure does not print the whole 10 KB line.
    EXPECT_TRUE(connection.log().wait_for(logged)) << dump(connection.log()).substr(0, 1000);
    EXPECT_TRUE(logged_at(connection.log(), 2, logged));
}

TEST(TraceChannel, ShortPacketsLogAnEmptyText)
{
    SimulatedConnection connection;
    // Exactly the header: no text. Shorter than the header: no text either,
    // and nothing read past the packet.
    connection.module().send_packet(simmodule::text_data_message(0, 0, ""));
    // A packet shorter than the header must still log the bare prefix without reading beyond its
    // four bytes.
    connection.module().send_packet(hex("a0 13 01 02"));
    // Both short packets must each give a "trace: " line with no text.
    EXPECT_TRUE(connection.log().wait_for("trace: ", 2)) << dump(connection.log());
}

TEST(TraceChannel, GetTraceReturnsTheQueuedText)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // The name of the queue that the delivered trace text is read from; any other name yields
    // nothing.
    const std::string strings = "2588cebf-cbcb-40af-b0ad-37d7e959ae1a";
    connection.deliver(simmodule::text_data_message(1, 2, "first"));
    connection.deliver(hex("a0 13 00"));
    // The first read takes the queued text, and the next read of the same queue comes back empty.
    EXPECT_EQ("first", radar.get_trace(strings));
    EXPECT_EQ("", radar.get_trace(strings));
    EXPECT_EQ("", radar.get_trace("no such queue"));
    // After close the queue yields an empty string rather than failing.
    radar.close();
    EXPECT_EQ("", radar.get_trace(strings));
}

// ---- every command's payload and result ----------------------------------

struct PayloadCase {
    std::string label;
    // The rule matches by prefix, so the full payload is checked separately against what was
    // received.
    Bytes prefix; // the rule answers commands starting with it
    // Each entry is added to the rule in order as a reply.
    std::vector<Bytes> replies; // what the module answers
    // The call's outcome is turned into text (a number, a string or thrown_text) so that one field
    // can compare every command.
    std::function<std::string(RadarInterface&)> call; // its result as text
    Bytes payload; // what the module must receive
    std::string result;
};

// PayloadBuilder's result converts to Bytes; u32 and f32 are written in the same layout the
// payload cases below expect.
Bytes u32_bytes(uint32_t v)
{
    return PayloadBuilder().u32(v);
}

Bytes f32_bytes(float v)
{
    return PayloadBuilder().f32(v);
}

std::string text(uint32_t v)
{
    return std::to_string(v);
}

std::vector<PayloadCase> command_cases()
{
    using simmodule::get_reply;
    // Ping always sends this fixed payload, whatever the test.
    const Bytes ping_payload = hex("01 ae ea aa ee");
    // The Ping case replies with 0x1234 and expects "4660", its decimal value. The refused and
    // short-pong cases expect ping to return 1 rather than throw.
    return {
        { "Ping", { 0x01 }, { simmodule::pong_reply(0x1234) },
            [](RadarInterface& r) { return text(r.ping()); }, ping_payload, "4660" },
        { "PingRefused", { 0x01 }, { simmodule::error_reply(9) },
            [](RadarInterface& r) { return text(r.ping()); }, ping_payload, "1" },
        { "PingShortPong", { 0x01 }, { { 0x01, 0x02 } }, [](RadarInterface& r) { return text(r.ping()); },
            ping_payload, "1" },
        { "ModuleReset", { 0x22 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return thrown_text([&] { r.module_reset(); }); }, { 0x22 }, "none" },
        { "SystemInfo", { 0x90, 0x58 }, { simmodule::system_info_reply("SN-1") },
            [](RadarInterface& r) { return r.get_system_info(6); }, { 0x90, 0x58, 0x06 }, "SN-1" },
        { "SystemInfoRefused", { 0x90, 0x58 }, { simmodule::error_reply(1) },
            [](RadarInterface& r) { return thrown_text([&] { r.get_system_info(2); }); },
            { 0x90, 0x58, 0x02 }, "runtime_error|error parsing reply in get_system_info" },
        { "SensorModeWithSubmode", { 0x20 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return thrown_text([&] { r.set_sensor_mode_and_submode(0x10, 5); }); },
            { 0x20, 0x10, 0x05 }, "none" },
        { "SensorModeWithoutSubmode", { 0x20 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return thrown_text([&] { r.set_sensor_mode_and_submode(0x01, 5); }); },
            { 0x20, 0x01 }, "none" },
        { "SensorModeRefused", { 0x20 }, { simmodule::error_reply(7) },
            [](RadarInterface& r) { return thrown_text([&] { r.set_sensor_mode(0x50); }); },
            { 0x20, 0x50, 0x00 }, "SarvikException|set sensor mode failed|1" },
        { "DebugLevel", { 0xB0 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return thrown_text([&] { r.set_debug_level(3); }); }, { 0xB0, 0x03 },
            "none" },
        { "SetZ3Float", { 0x90, 0x13 }, { get_reply(0x00, 0x13, u32_bytes(9)) },
            [](RadarInterface& r) { return text(r.set_Z3_float(5, 2.5f)); },
            PayloadBuilder().u8(0x90).u8(0x13).u32(5).f32(2.5f), "9" },
        { "SetZ3Int", { 0x90, 0x11 }, { get_reply(0x00, 0x11, u32_bytes(0)) },
            [](RadarInterface& r) { return text(r.set_Z3_int(5, 6)); },
            PayloadBuilder().u8(0x90).u8(0x11).u32(5).u32(6), "0" },
        { "SetZ3IntAnswerWithoutValue", { 0x90, 0x11 }, { get_reply(0x00, 0x11, {}) },
            [](RadarInterface& r) { return text(r.set_Z3_int(5, 6)); },
            PayloadBuilder().u8(0x90).u8(0x11).u32(5).u32(6), "1" },
        { "SetZ3Register", { 0x90, 0x15 }, { get_reply(0x00, 0x15, u32_bytes(3)) },
            [](RadarInterface& r) { return text(r.set_Z3_register(0x40, 0xA5)); },
            PayloadBuilder().u8(0x90).u8(0x15).u32(0x40).u32(0xA5), "3" },
        { "GetZ3Register", { 0x90, 0x16 }, { get_reply(0x11, 0x16, u32_bytes(0xCAFE)) },
            [](RadarInterface& r) { return text(r.get_z3_register(0x20)); },
            PayloadBuilder().u8(0x90).u8(0x16).u32(0x20), "51966" },
        { "GetZ3RegisterShortAnswer", { 0x90, 0x16 }, { get_reply(0x11, 0x16, { 1, 2 }) },
            [](RadarInterface& r) { return thrown_text([&] { r.get_z3_register(0x20); }); },
            PayloadBuilder().u8(0x90).u8(0x16).u32(0x20),
            "runtime_error|parse_reply failed in get_z3_register" },
        { "GetZ3Float", { 0x90, 0x14 }, { get_reply(0x12, 0x14, f32_bytes(-1.25f)) },
            [](RadarInterface& r) { return std::to_string(r.get_z3_float(3)); },
            PayloadBuilder().u8(0x90).u8(0x14).u32(3), std::to_string(-1.25f) },
        { "GetZ3FloatShortAnswer", { 0x90, 0x14 }, { get_reply(0x12, 0x14, { 1, 2, 3 }) },
            [](RadarInterface& r) { return thrown_text([&] { r.get_z3_float(3); }); },
            PayloadBuilder().u8(0x90).u8(0x14).u32(3), "runtime_error|error parsing reply inget_z3_float" },
        { "GetZ3Int", { 0x90, 0x12 }, { get_reply(0x11, 0x12, u32_bytes(77)) },
            [](RadarInterface& r) { return text(r.get_z3_int(8)); },
            PayloadBuilder().u8(0x90).u8(0x12).u32(8), "77" },
        { "TimingMeasurement", { 0x90, 0x20 }, { get_reply(0x00, 0x20, u32_bytes(12)) },
            [](RadarInterface& r) { return text(r.run_timing_measurement()); }, { 0x90, 0x20 }, "12" },
        { "SetFps", { 0x90, 0x51 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return text(r.set_fps(20)); },
            PayloadBuilder().u8(0x90).u8(0x51).u32(26).u32(20), "0" },
        { "SystemRunTest", { 0x90, 0x50 }, { simmodule::ack_reply() },
            [](RadarInterface& r) { return text(r.system_run_test(4)); }, { 0x90, 0x50, 0x04 }, "0" },
        { "CaptureFrame", { 0x90, 0x17 },
            { PayloadBuilder().u8(0x11).u8(0x12).u32(0x17).u32(0xABCD).u32(2).f32(1.5f).f32(-2.0f) },
            [](RadarInterface& r) {
                // The reply is a header, a u32 info word (0xABCD = 43981), a u32 float count (2)
                // and the floats. The result "43981:2:<-2.0>" checks the info word, the count and
                // the second float.
                const RawNormalizedFrame f = r.capture_single_normalized_frame();
                return text(f.info) + ":" + std::to_string(f.data.size()) + ":"
                    + std::to_string(f.data.at(1));
            },
            { 0x90, 0x17 }, "43981:2:" + std::to_string(-2.0f) },
        // The length field counts floats: 3 of them need 12 bytes, not 8.
        { "CaptureFrameShortAnswer", { 0x90, 0x17 },
            { PayloadBuilder().u8(0x11).u8(0x12).u32(0x17).u32(1).u32(3).f32(1.5f).f32(-2.0f) },
            [](RadarInterface& r) { return thrown_text([&] { r.capture_single_normalized_frame(); }); },
            { 0x90, 0x17 }, "runtime_error|parser error of reply in capture_single_normalized_frame" },
        { "SendCommandSingle", { 0x90, 0x99 }, { get_reply(0x00, 0x99, { 1 }) },
            [](RadarInterface& r) {
                // send_command_single sends only its first argument's bytes and returns the
                // module's reply unparsed.
                return testsupport::to_hex(r.send_command_single({ 0x90, 0x99, 0x7D }, { 0x11 }));
            },
            { 0x90, 0x99, 0x7D }, testsupport::to_hex(get_reply(0x00, 0x99, { 1 })) },
        // An error reply is handed back unexamined.
        { "SendCommandMulti", { 0x90, 0x98 }, { simmodule::error_reply(4) },
            [](RadarInterface& r) {
                // send_command_multi likewise returns the raw reply, here an error reply, without
                // raising anything.
                return testsupport::to_hex(
                    r.send_command_multi({ 0x90, 0x98 }, { { 0x11, 0x00 }, { 0x20 } }));
            },
            { 0x90, 0x98 }, testsupport::to_hex(simmodule::error_reply(4)) },
    };
}

void PrintTo(const PayloadCase& c, std::ostream* os)
{
    *os << c.label;
}

class Commands : public ::testing::TestWithParam<PayloadCase> { };

// Each case installs one rule answering its prefix, makes one call, and checks the result, the
// exact bytes received and that framing stayed intact.
TEST_P(Commands, SendTheirPayloadAndReadTheAnswer)
{
    const PayloadCase& c = GetParam();
    SimulatedConnection connection;
    Rule rule(c.prefix);
    for (const auto& reply : c.replies)
        rule.reply(reply);
    connection.module().add_rule(rule);
    // Clears anything the module received while the connection was set up, so received_at(0) is
    // this command.
    connection.module().clear_received();

    EXPECT_EQ(c.result, c.call(connection.radar()));
    // ASSERT stops here, so received_at(0) below never reads past an empty list.
    ASSERT_EQ(1u, connection.module().received_count());
    // Compared as hex so a mismatch prints readable bytes.
    EXPECT_EQ(testsupport::to_hex(c.payload), testsupport::to_hex(connection.module().received_at(0)));
    EXPECT_EQ(0u, connection.module().framing_errors());
}

// command_cases() is built once when the suite is instantiated, and the cases are named by their
// labels.
INSTANTIATE_TEST_SUITE_P(EachCommand, Commands, ::testing::ValuesIn(command_cases()),
    [](const auto& param_info) { return param_info.param.label; });

TEST(SendCommand, WritesTheBytesUnframed)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    connection.module().clear_received();
    // The caller frames the bytes itself; send_command writes them as given, returns 0 and awaits
    // no reply. The module's decoding yields back the three raw bytes.
    EXPECT_EQ(0, radar.send_command(testsupport::frame({ 0x90, 0x7E, 0x01 })));
    // Nothing is answered, so the test waits up to 5 s for the module to receive the packet.
    ASSERT_TRUE(connection.module().wait_for_received(1, 5s));
    EXPECT_EQ(Bytes({ 0x90, 0x7E, 0x01 }), connection.module().received_at(0));
}

// On a closed connection every exchange is answered emptily at once: the
// commands that would ignore their answer must not report success.
TEST(ClosedConnection, CommandsFailOnTheEmptyAnswer)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    radar.close();
    // The value-returning commands all give 1 on the empty answer.
    EXPECT_EQ(1u, radar.ping());
    EXPECT_EQ(1, radar.set_fps(10));
    EXPECT_EQ(1, radar.system_run_test(1));
    EXPECT_EQ(1, radar.set_Z3_int(1, 2));
    EXPECT_EQ(1, radar.set_Z3_float(1, 2));
    EXPECT_EQ(1, radar.set_Z3_register(1, 2));
    EXPECT_EQ(1, radar.run_timing_measurement());
    // Commands without a return value throw instead: a SarvikException with code 1, or a
    // runtime_error naming the failed parse.
    EXPECT_EQ(
        "SarvikException|set_debug_level returned error|1", thrown_text([&] { radar.set_debug_level(1); }));
    EXPECT_EQ("SarvikException|set sensor mode failed|1", thrown_text([&] { radar.set_sensor_mode(1); }));
    EXPECT_EQ("runtime_error|parse_reply failed in get_z3_register",
        thrown_text([&] { radar.get_z3_register(1); }));
    EXPECT_EQ(
        "runtime_error|error parsing reply inget_z3_float", thrown_text([&] { radar.get_z3_float(1); }));
    EXPECT_EQ("runtime_error|parser error of reply in capture_single_normalized_frame",
        thrown_text([&] { radar.capture_single_normalized_frame(); }));
    EXPECT_EQ("runtime_error|error parsing reply in get_system_info",
        thrown_text([&] { radar.get_system_info(0); }));
    // The raw send hands back the empty answer itself.
    EXPECT_TRUE(radar.send_command_single({ 0x01 }, { 0x01 }).empty());
}

// ---- settings and logging -------------------------------------------------

TEST(Settings, LogAndVersionPassThrough)
{
    SimulatedConnection connection;
    auto& radar = connection.radar();
    // log forwards to the connection's logger at the level given.
    radar.log(4, "a line of the caller");
    EXPECT_TRUE(logged_at(connection.log(), 4, "a line of the caller"));
    // set_log_level reports 0.
    EXPECT_EQ(0, radar.set_log_level(5));
    // git_sha and build_date return exactly what the library-wide version functions return.
    EXPECT_EQ(get_radar_com_version(), radar.git_sha());
    EXPECT_EQ(get_radar_com_build_date(), radar.build_date());
}

} // namespace
