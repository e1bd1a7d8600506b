// What a data file stores for one module message of each type: one golden
// record per writer, the messages each writer refuses (short, foreign or
// with counts that claim more than the message holds) and the warning a
// recorder logs for them, the pulse-Doppler start, the CSV time stamp, the
// longest record of each type and the radar settings file, also under a
// comma-decimal locale.
#include "recording/RecordFormats.hpp"

#include <linkwell/DataRecorder.hpp>

#include "link/ByteProtocol.hpp"

#include "support/LogChecks.hpp"
#include "support/MessagePackets.hpp"
#include "support/ProcessLocale.hpp"
#include "support/RecordingLogger.hpp"
#include "support/SessionFiles.hpp"
#include "support/TestSupport.hpp"
#include "support/TimeZone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

using Sarvik::BasebandApDataType;
using Sarvik::BasebandIqDataType;
using Sarvik::ByteDataType;
using Sarvik::DataRecorder;
using Sarvik::DataType;
using Sarvik::FloatDataType;
using Sarvik::NoiseMapByteDataType;
using Sarvik::NoiseMapFloatDataType;
using Sarvik::PerformanceStatusType;
using Sarvik::PresenceMovingListDataType;
using Sarvik::PresenceSingleDataType;
using Sarvik::PulseDopplerByteDataType;
using Sarvik::PulseDopplerFloatDataType;
using Sarvik::RadarBasebandFloatDataType;
using Sarvik::RadarBasebandQ15DataType;
using Sarvik::RadarRfDataType;
using Sarvik::RadarRfNormalizedDataType;
using Sarvik::RecordingOptions;
using Sarvik::RespirationDataType;
using Sarvik::RespirationDetectionListDataType;
using Sarvik::RespirationMovingListDataType;
using Sarvik::RespirationNormalizedMovementListDataType;
using Sarvik::SleepDataType;
using Sarvik::SleepStageDataType;
using Sarvik::StringDataType;
using Sarvik::VitalSignsDataType;
using testsupport::comma_locale;
using testsupport::packets::appdata;
namespace record_formats = Sarvik::record_formats;
using testsupport::locale_name;
using testsupport::PayloadBuilder;
using testsupport::text_of;
using testsupport::TimeZone;
using testsupport::UnderLocale;

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// 2017-01-31 14:25:01.047 UTC.
const system_clock::time_point moment = system_clock::time_point(milliseconds(1485872701047));

PayloadBuilder data_message(uint8_t sub_type)
{
    // The head is 0xA0 followed by the sub type, two bytes in all. The golden records use 0x10 for
    // byte data, 0x12 for float data and 0x13 for string data, and a record stores what follows
    // these two bytes.
    return std::move(PayloadBuilder().u8(0xA0).u8(sub_type));
}

// Each call starts with a fresh false flag, so a pulse-Doppler or noise-map message is stored only
// if it begins a sweep. That is why the longest messages give those types a step of 0.
record_formats::Record format(DataType type, const Bytes& message)
{
    bool started = false;
    return record_formats::format(type, message, moment, started);
}

Bytes performance_message()
{
    // Head of 14 bytes: 0xA0 0x50, the kind word 5, a word 0xAA, and 92, the payload size the
    // writer checks. The 23 words that follow fill exactly those 92 bytes, so the message is 106
    // bytes.
    PayloadBuilder b;
    b.u8(0xA0).u8(0x50).u32(5).u32(0xAA).u32(92);
    for (uint32_t offset = 14; offset < 106; offset += 4)
        b.u32(offset == 98 ? static_cast<uint32_t>(-7) : 1000 + offset);
    return b;
}

// One message and the exact text its writer must store, traced by name.
struct Golden {
    const char* name;
    DataType type;
    Bytes message;
    std::string record; // after "<time stamp>;" for CSV types
};

// The UTC text of moment. It matches only because the Writers fixture sets the zone to UTC0.
const std::string stamp = "2017-01-31T14:25:01.047+00:00";

std::vector<Golden> golden_records()
{
    // Binary writers copy the bytes after the head unchanged, so the same four bytes come back as
    // the record.
    const Bytes data { 1, 2, 0x7D, 0xFF };
    // The numbers show the text rules. 12.345678 prints as 12.3457 and 1e-7 as 1e-07, six
    // significant digits. The first respiration word, 99, is not written. 0x1234 prints as 4660,
    // and the string keeps its ';'. In the moving list, 2 intervals give two slow and two fast
    // items, and 1 detection gives one distance, one cross section and one velocity.
    return {
        { "BasebandAp", BasebandApDataType, appdata(0x0D).bytes(data), text_of(data) },
        { "BasebandApTakesIq", BasebandApDataType, appdata(0x0C).bytes(data), text_of(data) },
        { "BasebandIq", BasebandIqDataType, appdata(0x0C).bytes(data), text_of(data) },
        { "FloatData", FloatDataType, data_message(0x12).bytes(data), text_of(data) },
        { "ByteData", ByteDataType, data_message(0x10).bytes(data), text_of(data) },
        { "RadarRf", RadarRfDataType, appdata(0xC1A3117E).bytes(data), text_of(data) },
        { "RadarRfNormalized", RadarRfNormalizedDataType, appdata(0xB13B8F12).bytes(data), text_of(data) },
        { "RadarBasebandFloat", RadarBasebandFloatDataType, appdata(0x026F1379).bytes(data), text_of(data) },
        { "RadarBasebandQ15", RadarBasebandQ15DataType, appdata(0xEC8D0AA5).bytes(data), text_of(data) },
        { "Sleep", SleepDataType,
            appdata(0x2375A16C).u32(7).u32(2).f32(14.5f).f32(12.345678f).u32(90).f32(0.1f).f32(100.0f),
            "7;2;14.5;12.3457;90;0.1;100\n" },
        { "Respiration", RespirationDataType,
            appdata(0x2375FE26).u32(99).u32(3).u32(12).f32(1.5f).f32(0.25f).u32(80), "3;12;1.5;0.25;80\n" },
        { "StringData", StringDataType,
            data_message(0x13).u32(0x1234).u32(7).u32(11).text("hello;world", false),
            "4660;7;hello;world\n" },
        { "PresenceSingle", PresenceSingleDataType, appdata(0x723BFA1E).u32(5).u32(1).f32(2.5f).u8(3).u32(60),
            "5;1;2.5;3;60\n" },
        { "PresenceMovingList", PresenceMovingListDataType,
            appdata(0x723BFA1F)
                .u32(9)
                .u32(1)
                .u32(2)
                .u32(1)
                .f32(0.5f)
                .f32(1.5f)
                .f32(2)
                .f32(3)
                .f32(4)
                .f32(5)
                .f32(6),
            "9;1;2;1;[0.5,1.5];[2,3];[4];[5];[6]\n" },
        { "PresenceMovingListWithoutDetections", PresenceMovingListDataType,
            appdata(0x723BFA1F).u32(9).u32(0).u32(0).u32(0), "9;0;0;0;[];[];[];[];[]\n" },
        { "RespirationDetectionList", RespirationDetectionListDataType,
            appdata(0x610A3B02).u32(4).u32(2).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6),
            "4;2;[1,2];[3,4];[5,6]\n" },
        { "RespirationDetectionListEmpty", RespirationDetectionListDataType,
            appdata(0x610A3B02).u32(4).u32(0), "4;0;[];[];[]\n" },
        { "RespirationMovingList", RespirationMovingListDataType,
            appdata(0x610A3B00).u32(8).u32(1).f32(0.125f).f32(-2.5f), "8;1;[0.125];[-2.5]\n" },
        { "RespirationMovingListEmpty", RespirationMovingListDataType, appdata(0x610A3B00).u32(8).u32(0),
            "8;0;[];[]\n" },
        { "VitalSigns", VitalSignsDataType,
            appdata(0x20020102)
                .u32(1)
                .u32(2)
                .f32(3)
                .f32(4)
                .f32(5)
                .f32(6)
                .f32(7)
                .f32(8)
                .f32(9.5f)
                .f32(10)
                .f32(11)
                .f32(1e-7f),
            "1;2;3;4;5;6;7;8;9.5;10;11;1e-07\n" },
        { "SleepStage", SleepStageDataType, appdata(0x41083A02).u32(1).u32(2).u32(0xFFFFFFFF),
            "1;2;4294967295\n" },
        { "NormalizedMovementList", RespirationNormalizedMovementListDataType,
            appdata(0xC3A331CF).u32(3).f32(0.5f).f32(0.1f).u32(2).f32(1).f32(2).f32(3).f32(4),
            "3;0.5;0.1;2;[1,2];[3,4]\n" },
        { "NormalizedMovementListEmpty", RespirationNormalizedMovementListDataType,
            appdata(0xC3A331CF).u32(3).f32(0.5f).f32(0.1f).u32(0), "3;0.5;0.1;0;[];[]\n" },
    };
}

class Writers : public UnderLocale {
protected:
    // POSIX zone UTC0 keeps the CSV stamp equal to stamp, whatever the machine's zone.
    TimeZone utc { "UTC0" };
};

TEST_P(Writers, StoreEachTypesRecord)
{
    // Run under both the C and the comma-decimal locale. The same texts (14.5, not 14,5) show that
    // writers do not follow the process locale.
    for (const auto& g : golden_records()) {
        SCOPED_TRACE(g.name);
        const auto record = format(g.type, g.message);
        // A type counts as CSV when it has a header line. Only CSV records start with the time
        // stamp and ';'.
        const bool csv = !record_formats::csv_header_line(g.type).empty();
        EXPECT_EQ(csv ? stamp + ";" + g.record : g.record, text_of(record.bytes()));
        // No golden message should draw a note.
        EXPECT_EQ("", record.note);
    }
}

TEST_P(Writers, StoreThePerformanceStatusAsATextBlock)
{
    // The timestamp line comes from moment, not from the message. The other lines map to their
    // offsets, as set up in performance_message.
    const auto record = format(PerformanceStatusType, performance_message());
    EXPECT_EQ("Radar performance status\n"
              "  |- timestamp: 14:25:01.47\n"
              "  |- frame stitch: 1038\n"
              "  |- radar sweep: 1014\n"
              "  |- radar capture frame: 1018\n"
              "  |- radar normalized frame: 1022\n"
              "  |- app do primary: 1026\n"
              "  |- app do secondary: 1030\n"
              "  |- overflow radar trigger: 1046\n"
              "  |- overflow primary: 1050\n"
              "  |- overflow output: 1054\n"
              "  |- fps: 1042\n"
              "  |- idle ticks: 1090\n"
              "  |- period system ticks: -7\n"
              "  |- com TX buffer high watermark: 1094\n"
              "  |- mem sys stack untouched: 1058\n"
              "  |- mem OS heap: 1062\n"
              "  |- mem task radar: 1066\n"
              "  |- mem task app engine primary: 1070\n"
              "  |- mem task app engine secondary: 1074\n"
              "  |- mem task system: 1078\n"
              "  |- mem task uart RX: 1082\n"
              "  |- mem task uart TX: 1086\n",
        text_of(record.bytes()));
}

// Every Writers test runs once per locale, and locale_name names each run.
INSTANTIATE_TEST_SUITE_P(Locales, Writers, testing::Values("C", comma_locale), locale_name);

// What a recorder logs about one message of the type: the texts of its
// error-level lines, and whether it wrote any file.
struct Recorded {
    std::vector<std::string> errors;
    bool wrote_files;
};

// Runs a real DataRecorder on one message in a temporary directory. The recorder's scope ends
// before the directory is listed, so the check sees what the recorder left once it is gone.
Recorded record_one(DataType type, const Bytes& message)
{
    testsupport::TempDir dir;
    testsupport::RecordingLogger log;
    {
        DataRecorder recorder(log);
        RecordingOptions options;
        // A fixed session id keeps the run repeatable.
        options.set_session_id("6a1c52e0-7777-4888-9999-aaaabbbbcccc");
        // Starting must succeed, so any later error is about the message alone.
        EXPECT_EQ(0, recorder.start_recording(type, dir.path(), options));
        recorder.process(type, message);
    }
    // Any name in the directory counts as a written file. Every case below expects none, so
    // starting alone must leave the directory empty.
    return { log.errors(), !testsupport::names_in(dir.path()).empty() };
}

TEST(Writers, RefuseWhatTheMessageDoesNotHold)
{
    // A note is reported for a message that has a known shape but wrong sizes. A refusal is
    // reported for a message that is malformed, and only a refusal becomes a recorder error line.
    struct RefusedMessage {
        const char* name;
        DataType type;
        Bytes message;
        std::string note;
        // Why the message is malformed; empty for one that is skipped on
        // purpose or refused with a note.
        std::string refusal;
    };
    // Counts of 0xFFFFFFFF check that the needed size is computed without wrapping. For the moving
    // list, 21 head bytes + 8·huge for intervals + 12·huge for detections = 21 + 20·4294967295 =
    // 85899345921.
    const uint32_t huge = 0xFFFFFFFF;
    const std::string foreign = "unexpected head";
    // One byte short: 105 bytes give an actual payload of 105 − 14 = 91 against the declared 92.
    Bytes performance = performance_message();
    performance.pop_back();
    Bytes other_performance = performance_message();
    // Changes the low byte of the little-endian kind word from 5 to 4, so the head no longer
    // matches and is refused as foreign.
    other_performance[2] = 4;
    // Sizes count the 5-byte appdata head. A single presence message needs 5+4+4+4+1+4 = 22.
    // Respiration sizes are measured after the head: 29 − 5 = 24 expected, and 26 − 5 = 21 when
    // the last word is one byte. The short performance message of 7 bytes gives 7 − 14 = −7.
    const std::vector<RefusedMessage> cases = {
        { "EmptyByteData", ByteDataType, data_message(0x10), "", "" },
        { "EmptyBaseband", BasebandApDataType, appdata(0x0D), "", "" },
        { "ForeignContentId", PresenceSingleDataType,
            appdata(0x723BFA1F).u32(5).u32(1).f32(2.5f).u8(3).u32(60), "", foreign },
        { "PresenceSingleShort", PresenceSingleDataType,
            appdata(0x723BFA1E).u32(5).u32(1).f32(2.5f).u8(3).u8(0), "", "needs 22 bytes" },
        { "PresenceSingleNotAppData", PresenceSingleDataType,
            PayloadBuilder().u8(0x51).u32(0x723BFA1E).u32(5).u32(1).f32(2.5f).u8(3).u32(60), "", foreign },
        { "MovingListCountsOverflow", PresenceMovingListDataType,
            appdata(0x723BFA1F).u32(9).u32(1).u32(huge).u32(huge), "", "needs 85899345921 bytes" },
        { "MovingListOneValueShort", PresenceMovingListDataType,
            appdata(0x723BFA1F).u32(9).u32(1).u32(1).u32(0).f32(1), "", "needs 29 bytes" },
        { "MovingListHead", PresenceMovingListDataType, appdata(0x723BFA1F).u32(9).u32(1).u32(0), "",
            "needs 21 bytes" },
        { "DetectionListCount", RespirationDetectionListDataType, appdata(0x610A3B02).u32(4).u32(huge), "",
            "needs 51539607553 bytes" },
        { "RespirationMovingListCount", RespirationMovingListDataType, appdata(0x610A3B00).u32(8).u32(huge),
            "", "needs 34359738373 bytes" },
        { "NormalizedMovementListCount", RespirationNormalizedMovementListDataType,
            appdata(0xC3A331CF).u32(3).f32(0.5f).f32(0.1f).u32(huge), "", "needs 34359738381 bytes" },
        { "Sleep32Bytes", SleepDataType,
            appdata(0x2375A16C).u32(7).u32(2).f32(1).f32(2).u32(3).f32(4).u8(0).u8(0).u8(0), "",
            "needs 33 bytes" },
        { "SleepStage16Bytes", SleepStageDataType, appdata(0x41083A02).u32(1).u32(2).u8(0).u8(0).u8(0), "",
            "needs 17 bytes" },
        { "VitalSignsShort", VitalSignsDataType, appdata(0x20020102).u32(1).u32(2), "", "needs 53 bytes" },
        { "PulseDoppler16Bytes", PulseDopplerFloatDataType,
            appdata(0x10).u32(0xAB).u32(0xCD).u8(0).u8(0).u8(0), "", "needs 17 bytes" },
        { "PulseDopplerBeforeItsStart", PulseDopplerFloatDataType,
            appdata(0x10).u32(0xAB).u32(0xCD).u32(3).u8(1), "", "" },
        { "RespirationState4", RespirationDataType,
            appdata(0x2375FE26).u32(9).u32(4).u32(1).f32(1).f32(1).u32(1), "", "" },
        { "RespirationSize", RespirationDataType,
            appdata(0x2375FE26).u32(9).u32(3).u32(1).f32(1).f32(1).u8(0),
            "invalid respiration binary, expected size: 24, actual: 21", "" },
        { "StringLength", StringDataType, data_message(0x13).u32(1).u32(2).u32(5).text("abc", false),
            "expected string message with length: 5, actual: 3", "" },
        { "StringShorterThanItsHead", StringDataType, data_message(0x13).u32(1).u32(2).u8(0).u8(0).u8(0), "",
            "needs 14 bytes" },
        { "PerformanceSize", PerformanceStatusType, performance,
            "invalid performance status binary, expected size: 92, actual: 91", "" },
        { "PerformanceShort", PerformanceStatusType, PayloadBuilder().u8(0xA0).u8(0x50).u32(5).u8(1),
            "invalid performance status binary, expected size: 92, actual: -7", "" },
        { "PerformanceOtherKind", PerformanceStatusType, other_performance, "", foreign },
        { "RadarWrongHead", RadarRfDataType, data_message(0x10).u32(0xC1A3117E).u8(1), "", foreign },
        { "FloatDataAsByteData", ByteDataType, data_message(0x12).u8(1), "", foreign },
    };
    // Each case must give an empty record with exactly the expected note and refusal. Both fields
    // are compared, even when empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = format(c.type, c.message);
        EXPECT_TRUE(record.empty()) << text_of(record.bytes());
        EXPECT_EQ(c.note, record.note);
        EXPECT_EQ(c.refusal, record.refusal);

        // A recorder warns about a malformed message, once, and writes
        // nothing for it.
        const Recorded recorded = record_one(c.type, c.message);
        EXPECT_FALSE(recorded.wrote_files);
        std::vector<std::string> expected;
        // Only refusals are logged. The log line gives the type name, the message size and the
        // refusal text in parentheses. Notes and silent skips produce no error.
        if (!c.refusal.empty())
            expected.push_back(DataRecorder::data_type_to_string(c.type) + ": message of "
                + std::to_string(c.message.size()) + " bytes refused (" + c.refusal + ")");
        EXPECT_EQ(expected, recorded.errors);
    }
}

TEST(Writers, PulseDopplerRecordingBeginsWithTheFirstMessageOfASweep)
{
    // Builds a 5-byte appdata head, two words, the step and one value byte. Step 0 marks the first
    // message of a sweep.
    const auto message = [](uint32_t content_id, uint32_t step, uint8_t value) -> Bytes {
        return appdata(content_id).u32(0xAB).u32(0xCD).u32(step).u8(value);
    };
    struct Type {
        DataType type;
        uint32_t content_id;
    };
    for (const Type t : { Type { PulseDopplerFloatDataType, 0x10 }, Type { PulseDopplerByteDataType, 0x11 },
             Type { NoiseMapFloatDataType, 0x12 }, Type { NoiseMapByteDataType, 0x13 } }) {
        SCOPED_TRACE(t.type);
        // The flag is shared by the calls below, so the order of the calls matters.
        bool started = false;
        const auto stored
            = [&](const Bytes& m) { return !record_formats::format(t.type, m, moment, started).empty(); };
        // Step 3 before any start is dropped, and the flag stays false.
        EXPECT_FALSE(stored(message(t.content_id, 3, 1)));
        // Flipping the low bit gives a neighbouring content id, e.g. 0x10 becomes 0x11. Its step 0
        // must not start this type's recording.
        EXPECT_FALSE(stored(message(t.content_id ^ 1, 0, 1))) << "another type's sweep start";
        EXPECT_FALSE(started);
        const Bytes first = message(t.content_id, 0, 2);
        // The stored record is everything after the 5-byte head: both words, the step and the
        // value.
        EXPECT_EQ(Bytes(first.begin() + 5, first.end()),
            record_formats::format(t.type, first, moment, started).bytes());
        EXPECT_TRUE(started);
        // Once started, any later step is stored.
        EXPECT_TRUE(stored(message(t.content_id, 5, 3)));
        // Cutting the start message to 16 bytes falls below the 17 bytes needed. It is refused
        // even after the start.
        EXPECT_FALSE(stored(Bytes(first.begin(), first.begin() + 16))) << "16 bytes";
    }
}

TEST(CsvTimeStamp, ShowsLocalTimeWithMillisecondsAndTheOffsetFromUtc)
{
    struct Case {
        const char* tz;
        std::string text;
    };
    // POSIX zone signs are inverted: XXX-01:30 is 1 h 30 ahead of UTC, so 14:25 becomes 15:55 with
    // +01:30. XXX+05 is five hours behind, giving 09:25 with -05:00.
    for (const Case& c : { Case { "UTC0", "2017-01-31T14:25:01.047+00:00" },
             Case { "XXX-01:30", "2017-01-31T15:55:01.047+01:30" },
             Case { "XXX+05", "2017-01-31T09:25:01.047-05:00" } }) {
        const TimeZone zone(c.tz);
        EXPECT_EQ(c.text, record_formats::csv_time_stamp(moment)) << c.tz;
    }
    const TimeZone zone("UTC0");
    // A whole second still shows its milliseconds as .000.
    EXPECT_EQ("2017-01-31T14:25:01.000+00:00",
        record_formats::csv_time_stamp(system_clock::time_point(milliseconds(1485872701000))));
}

TEST(CsvHeaders, NameTheFieldsOfEachCsvType)
{
    EXPECT_EQ("TimeStamp;Counter;PresenceState;MovementIntervalCount;DetectionCount;MovementSlowItem;"
              "MovementFastItem;DetectionDistance;DetectionRadarCrossSection;DetectionVelocity\n",
        record_formats::csv_header_line(PresenceMovingListDataType));
    EXPECT_EQ("TimeStamp;FrameCounter;SleepStage;Confidence\n",
        record_formats::csv_header_line(SleepStageDataType));
    // Types that are not CSV have an empty header. The writers test uses this emptiness to decide
    // whether a stamp comes first.
    EXPECT_EQ("", record_formats::csv_header_line(PerformanceStatusType));
    EXPECT_EQ("", record_formats::csv_header_line(ByteDataType));
    EXPECT_STREQ("txt", record_formats::file_extension(PerformanceStatusType));
    EXPECT_STREQ("csv", record_formats::file_extension(VitalSignsDataType));
    EXPECT_STREQ("dat", record_formats::file_extension(RadarBasebandQ15DataType));
    // A DataType value these functions do not know has no extension, only nullptr.
    EXPECT_EQ(nullptr, record_formats::file_extension(static_cast<DataType>(3)));
}

// The longest message a live link delivers: a framed packet that fills the
// receiver's buffer but for its checksum and the end byte's place.
constexpr size_t longest_framed_message = ByteProtocol::buffer_size - 2;

// Float values whose texts are the longest the writers make.
float longest_float_value(size_t i)
{
    // Cycled by i % 4. At six significant digits each prints with a sign and either an exponent or
    // leading zeros, e.g. -1.17549e-38.
    const float values[] = { -1.17549435e-38f, -0.000123456791f, -3.40282347e+38f, -1.23456789e-10f };
    return values[i % 4];
}

// The message grown to the longest message, each list item a long float.
Bytes with_long_floats(PayloadBuilder message)
{
    // Adds floats while another 4 bytes still fit within longest_framed_message, so the message
    // ends up at most 3 bytes short of it.
    for (size_t i = 0; message.build().size() + 4 <= longest_framed_message; ++i)
        message.f32(longest_float_value(i));
    return message;
}

// Per type, the message of the longest record its writer makes: every number
// at its longest text, lists and texts as long as the message can hold.
std::vector<std::pair<DataType, Bytes>> longest_messages()
{
    const uint32_t most = 0xFFFFFFFF;
    // Pads the head with 0x7D bytes until the message is exactly longest_framed_message long.
    const auto binary = [](PayloadBuilder head) {
        return head.bytes(Bytes(longest_framed_message - head.build().size(), 0x7D)).build();
    };
    // Every integer is at its most digits and every float one of the long values.
    PayloadBuilder sleep = appdata(0x2375A16C).u32(most).u32(most);
    sleep.f32(longest_float_value(0)).f32(longest_float_value(1)).u32(most);
    sleep.f32(longest_float_value(2)).f32(longest_float_value(3));
    PayloadBuilder vital = appdata(0x20020102).u32(most).u32(most);
    // Ten floats follow the two words. VitalSigns needs 5 + 8 + 40 = 53 bytes.
    for (size_t i = 0; i < 10; ++i)
        vital.f32(longest_float_value(i));
    Bytes performance = performance_message();
    // Words from offset 14 up to 98 become all ones. The word at 98 gets only its top byte set to
    // 0x80, which makes it the most negative signed value and its longest text.
    for (size_t at = 14; at < 102; at += 4)
        for (size_t i = 0; i < 4; ++i)
            performance[at + i] = at == 98 ? (i == 3 ? 0x80 : 0) : 0xFF;
    // Counts that take the message's room: 8 bytes per interval, 12 per
    // detection.
    const auto room = [](size_t fixed, size_t per_item) {
        // For example, room(21, 8) is as many 8-byte intervals as fit after the 21 fixed bytes of
        // a moving list.
        return static_cast<uint32_t>((longest_framed_message - fixed) / per_item);
    };
    // The 14 bytes left are the string message's head: 2 head bytes and three words.
    const std::string text(longest_framed_message - 14, 'x');
    return {
        { BasebandApDataType, binary(appdata(0x0D)) },
        { BasebandIqDataType, binary(appdata(0x0C)) },
        { PulseDopplerFloatDataType, binary(appdata(0x10).u32(1).u32(2).u32(0)) },
        { PulseDopplerByteDataType, binary(appdata(0x11).u32(1).u32(2).u32(0)) },
        { NoiseMapFloatDataType, binary(appdata(0x12).u32(1).u32(2).u32(0)) },
        { NoiseMapByteDataType, binary(appdata(0x13).u32(1).u32(2).u32(0)) },
        { FloatDataType, binary(data_message(0x12)) },
        { ByteDataType, binary(data_message(0x10)) },
        { RadarRfDataType, binary(appdata(0xC1A3117E)) },
        { RadarRfNormalizedDataType, binary(appdata(0xB13B8F12)) },
        { RadarBasebandFloatDataType, binary(appdata(0x026F1379)) },
        { RadarBasebandQ15DataType, binary(appdata(0xEC8D0AA5)) },
        { SleepDataType, sleep },
        { RespirationDataType,
            appdata(0x2375FE26)
                .u32(most)
                .u32(most)
                .u32(most)
                .f32(longest_float_value(0))
                .f32(longest_float_value(1))
                .u32(most) },
        { StringDataType,
            data_message(0x13)
                .u32(most)
                .u32(most)
                .u32(static_cast<uint32_t>(text.size()))
                .text(text, false) },
        { PresenceSingleDataType,
            appdata(0x723BFA1E).u32(most).u32(most).f32(longest_float_value(0)).u8(255).u32(most) },
        { PresenceMovingListDataType,
            with_long_floats(appdata(0x723BFA1F).u32(most).u32(most).u32(room(21, 8)).u32(0)) },
        { RespirationDetectionListDataType,
            with_long_floats(appdata(0x610A3B02).u32(most).u32(room(13, 12))) },
        { RespirationMovingListDataType, with_long_floats(appdata(0x610A3B00).u32(most).u32(room(13, 8))) },
        { VitalSignsDataType, vital },
        { SleepStageDataType, appdata(0x41083A02).u32(most).u32(most).u32(most) },
        { RespirationNormalizedMovementListDataType,
            with_long_floats(appdata(0xC3A331CF)
                                 .u32(most)
                                 .f32(longest_float_value(0))
                                 .f32(longest_float_value(1))
                                 .u32(room(21, 8))) },
        { PerformanceStatusType, performance },
    };
}

// A record longer than its type's longest is no module message's, so a
// player passes over it without reading it; a bound too short would lose
// real records, one far too long would let a forged index cost much.
TEST(LongestRecords, HoldTheRecordOfTheLongestMessageOfEachType)
{
    // A fixed zone keeps the length of the stamp the same from run to run.
    const TimeZone zone("XXX-01:30");
    std::vector<std::pair<DataType, Bytes>> messages = longest_messages();
    // There is one message per data type with a writer, and all 23 must be present.
    ASSERT_EQ(23u, messages.size());
    for (const auto& [type, message] : messages) {
        SCOPED_TRACE(DataRecorder::data_type_to_string(type));
        ASSERT_LE(message.size(), longest_framed_message);
        const auto record = format(type, message);
        // Each longest message must be accepted, or the bound check below would prove nothing.
        ASSERT_FALSE(record.empty()) << record.refusal;
        const size_t longest = record_formats::longest_record(type);
        EXPECT_LE(record.size, longest);
        // The bound may exceed the longest real record by less than 64 bytes, which keeps it
        // tight. std::min stops the subtraction from wrapping if the record is longer than the
        // bound.
        EXPECT_LT(longest - std::min(longest, record.size), 64u) << record.size;
        // A header line must also fit within the bound.
        EXPECT_LE(record_formats::csv_header_line(type).size(), longest);
    }
    // An unknown type has a bound of 0.
    EXPECT_EQ(0u, record_formats::longest_record(static_cast<DataType>(3)));
}

class RadarSettings : public UnderLocale { };

// A name line followed by a block of the given size. put writes little-endian and drops bytes past
// the block's end, so a short block still ends up with partial values.
Bytes settings_with(size_t block_size, int32_t pg_select)
{
    PayloadBuilder b;
    b.text("name\n", false);
    Bytes block(block_size, 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4 && at + i < block.size(); ++i)
            block[at + i] = uint8_t(v >> (8 * i));
    };
    float f = 2.5f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Offset 44 holds the sampling rate, 2.5.
    put(44, bits);
    // Offset 992 holds PGselect, the index into the carrier frequency table.
    put(992, static_cast<uint32_t>(pg_select));
    // There are 13 frequencies at 1020 + 4i, and the i-th has float bits of 2.5 plus i. The table
    // ends at 1020 + 52 = 1072, the exact block size, so PGselect 0 shows 2.5 and 12 is the last
    // entry inside the block.
    for (size_t i = 0; i < 13; ++i)
        put(1020 + 4 * i, bits + uint32_t(i));
    b.bytes(block);
    return b;
}

TEST_P(RadarSettings, AreWrittenOnlyFromAWholeBlock)
{
    // A whole 1072-byte block with PGselect 0 gives a text that starts with the GUID line and both
    // 2.5 values.
    const std::string text = record_formats::radar_settings_text(settings_with(1072, 0));
    EXPECT_EQ(
        0u, text.find("[MainSection]\nGUID=name\n\n[ChipSettings]\nSamplingRate=2.5\nCarrierFrequency=2.5\n"))
        << text;
    // Fields left zeroed in the block still appear, here as 0.
    EXPECT_NE(std::string::npos, text.find("\nFrameStitch=0\n"));

    // Why settings give no text, or what their text leaves out.
    struct Problem {
        Bytes settings;
        std::string problem;
        bool has_text;
    };
    for (const auto& p : { Problem { settings_with(1072, 12), "", true },
             Problem { settings_with(1071, 0), "settings block of 1071 bytes, needs 1072", false },
             Problem { settings_with(0, 0), "settings block of 0 bytes, needs 1072", false },
             Problem { { 'n', 'a', 'm', 'e' }, "no name line", false },
             Problem { settings_with(1072, 13), "PGselect 13 outside 0 to 12, no carrier frequency", true },
             Problem {
                 settings_with(1072, -1), "PGselect -1 outside 0 to 12, no carrier frequency", true } }) {
        // Starts from a non-empty value, so a run with no problem must clear it to empty.
        std::string problem = "left over";
        EXPECT_EQ(p.has_text, !record_formats::radar_settings_text(p.settings, &problem).empty())
            << p.problem;
        EXPECT_EQ(p.problem, problem);
    }

    EXPECT_EQ("", record_formats::radar_settings_text(settings_with(1071, 0)));
    // A block longer than 1072 bytes is refused just as a shorter one is.
    EXPECT_EQ("", record_formats::radar_settings_text(settings_with(1073, 0)));
    EXPECT_EQ("", record_formats::radar_settings_text({}));
    EXPECT_EQ("", record_formats::radar_settings_text({ 'n', 'a', 'm', 'e' })) << "no line break";
    Bytes nameless = settings_with(1072, 0);
    // Removing "name" leaves the line break first, so the name is empty and no text results.
    nameless.erase(nameless.begin(), nameless.begin() + 4);
    EXPECT_EQ("", record_formats::radar_settings_text(nameless));

    // A PGselect outside the 13 carrier frequencies reads nothing outside the
    // block and shows no frequency.
    for (int32_t pg : { -1, 13, 0x7FFFFFFF })
        EXPECT_NE(std::string::npos,
            record_formats::radar_settings_text(settings_with(1072, pg))
                .find("\nCarrierFrequency=\nPulsesPerStep="))
            << pg;
}

// Runs the settings test under both locales, so 2.5 must never print as 2,5.
INSTANTIATE_TEST_SUITE_P(Locales, RadarSettings, testing::Values("C", comma_locale), locale_name);

} // namespace
