/*
 * Converts stored recording records into linkwell messages for playback. from_disk checks the meta
 * version and the type mask, then switches on the data type. Binary types keep their stored bytes
 * behind a head: an app-data byte with a little-endian content id, or a data message byte with a
 * subtype. CSV types are parsed by csv_from_disk, following a table of Field kinds into
 * little-endian values after the format's head. Warnings go to standard output, or into the
 * caller's string while a WarningToCaller installs it in the thread-local target. An empty result
 * means no packet: a refused version or type, a header line, or a bad array field.
 */
#include <linkwell/DataPacketFormater.hpp>

#include <linkwell/DataType.hpp>
#include <linkwell/protocol_parser.h>

#include "common/LittleEndian.hpp"
#include "common/QuotedText.hpp"
#include "recording/RecordFormats.hpp"
#include "recording/StdoutReport.hpp"
#include "recording/TextNumbers.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sarvik {

namespace {

// Any meta version below this makes every conversion return empty, with a warning that names the
// version.
constexpr unsigned first_converted_version = 12;

// Where the warning of a conversion on this thread goes: standard output,
// or the text of a caller that tells it itself (a conversion warns at most
// once).
thread_local std::string* caller_warning = nullptr;

// A redirected warning overwrites the caller's text instead of appending to it, so that text holds
// only the latest warning of the conversion.
void warn(const std::string& text)
{
    if (caller_warning)
        *caller_warning = text;
    else
        report_line(text);
}

// Sends the warnings of this thread's conversions to the text while it
// lives.
class WarningToCaller {
public:
    // std::exchange installs the text and keeps the target it replaced, so nested redirections are
    // undone in reverse order as their destructors run.
    explicit WarningToCaller(std::string* text)
        : previous_(std::exchange(caller_warning, text))
    { }
    // The destructor also runs while an exception unwinds, so a conversion that throws still gives
    // the thread its previous target back.
    ~WarningToCaller() { caller_warning = previous_; }
    WarningToCaller(const WarningToCaller&) = delete;
    WarningToCaller& operator=(const WarningToCaller&) = delete;

private:
    std::string* previous_;
};

// The overload is picked by the argument's type, which is why callers write uint32_t { 0 } or cast
// sizes. Each overload writes four bytes, as the little_endian helpers encode them.
void append_32bits(Bytes& message, uint32_t value)
{
    little_endian::append_u32(message, value);
}

void append_32bits(Bytes& message, float value)
{
    little_endian::append_f32(message, value);
}

// The head of an application-data message of the content id.
Bytes appdata_head(uint32_t content_id)
{
    Bytes head;
    // The head is one message-type byte plus the four-byte content id.
    head.reserve(5);
    head.push_back(LINKWELL_MESSAGE_APPDATA);
    append_32bits(head, content_id);
    return head;
}

// The message of a binary record: the head and the stored bytes, in one
// allocation (playback makes one per packet).
Bytes with_head(const Bytes& head, const Bytes& record)
{
    Bytes message;
    message.reserve(head.size() + record.size());
    message.insert(message.end(), head.begin(), head.end());
    message.insert(message.end(), record.begin(), record.end());
    return message;
}

// Builds the same bytes as with_head(appdata_head(id), record), but without a temporary head
// vector. For example, a 100-byte record gives a 105-byte message.
Bytes with_appdata_head(uint32_t content_id, const Bytes& record)
{
    Bytes message;
    message.reserve(5 + record.size());
    message.push_back(LINKWELL_MESSAGE_APPDATA);
    append_32bits(message, content_id);
    message.insert(message.end(), record.begin(), record.end());
    return message;
}

// The fields of one stored CSV line, each up to the next ';' or the end of
// the line. Past the last field an empty field comes back, which no
// number conversion accepts.
class CsvFields {
public:
    // The view points into the line's bytes without copying them, so the Bytes must outlive this
    // object.
    explicit CsvFields(const Bytes& line)
        : line_(reinterpret_cast<const char*>(line.data()), line.size())
    { }

    std::string_view next()
    {
        if (position_ >= line_.size())
            return {};
        // find returns npos when no ';' follows, and min turns that into the line's end. Trace for
        // "12;3.5\n" (size 7): the first call gives "12" and sets position 3. The second gives
        // "3.5\n", newline included, and sets position 8. Every later call returns empty.
        const size_t end = std::min(line_.find(';', position_), line_.size());
        const std::string_view field = line_.substr(position_, end - position_);
        // Stepping past the ';' can move the position one beyond the size after the last field;
        // the check at the top of next handles that.
        position_ = end + 1;
        return field;
    }

private:
    std::string_view line_;
    size_t position_ = 0;
};

// Only a single trailing '\n' is removed; any other character before it stays.
std::string_view without_final_newline(std::string_view field)
{
    if (!field.empty() && field.back() == '\n')
        field.remove_suffix(1);
    return field;
}

// What a data line holds after its time stamp, field by field.
enum class Field {
    U32, // unsigned 32-bit number
    F32, // float
    U8, // signed decimal integer of which the low byte is kept
    F32Array, // "[1.5,2]": the items as floats
    Text, // the rest of the field: u32 length, then the bytes
    Zero, // a u32 0 that the line does not hold
};

// header_line is the exact stored header, final newline included. header_warning is the prefix of
// what is reported when a header differs. head starts every message. fields lists, in order, what
// follows the skipped time stamp.
struct CsvFormat {
    const char* header_line;
    const char* header_warning;
    Bytes head;
    std::vector<Field> fields;
};

// Appends the items of a bracketed array field; false (with its warning)
// when the field is not so bracketed.
bool append_array(Bytes& message, std::string_view field)
{
    field = without_final_newline(field);
    // "[]" passes this check and appends nothing. No item count is written here, only the items.
    if (field.size() < 2 || field.front() != '[' || field.back() != ']') {
        warn("WARNING: invalid string array: " + quoted_text(field));
        return false;
    }
    std::string_view items = field.substr(1, field.size() - 2);
    // Split as a stream reads items up to each ',': an empty list has no
    // item, and a ',' at the very end adds none.
    while (!items.empty()) {
        const size_t comma = items.find(',');
        // When no comma is left, substr takes the rest. For "[1.5,2]", the items "1.5" and "2" are
        // appended and the loop ends on empty. "[1,]" appends only 1.
        append_32bits(message, text_to_float(items.substr(0, comma)));
        items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
    }
    return true;
}

// Both header outcomes return empty; a caller can tell a matching header from a differing one only
// by whether a warning was set.
Bytes csv_from_disk(const CsvFormat& format, const Bytes& record)
{
    CsvFields fields(record);
    // next() consumes the first field on data lines too, so the time stamp is skipped and never
    // written into the message.
    if (fields.next() == "TimeStamp") {
        // A "header" longer than any header line is damage: said by its
        // length, never quoted (it may be megabytes).
        if (record.size() > record_formats::longest_csv_header_line()) {
            warn(format.header_warning + std::to_string(record.size())
                + " bytes, longer than any header line");
            return {};
        }
        // The copy is made only after the length check, so it is bounded by the longest known
        // header line.
        const std::string line(record.begin(), record.end());
        if (line != format.header_line)
            warn(format.header_warning + line);
        return {};
    }
    // Each record starts from a fresh copy of the format's head, and its fields are appended after
    // it.
    Bytes message = format.head;
    for (Field kind : format.fields) {
        switch (kind) {
        case Field::U32:
            append_32bits(message, text_to_u32(fields.next()));
            break;
        case Field::F32:
            append_32bits(message, text_to_float(fields.next()));
            break;
        case Field::U8:
            // Only the low byte of the integer is kept: -1 becomes 0xFF, and 300 becomes 44.
            message.push_back(static_cast<uint8_t>(text_to_int(fields.next())));
            break;
        case Field::F32Array:
            // One bad array drops the whole line, including the values already appended for it.
            if (!append_array(message, fields.next()))
                return {};
            break;
        case Field::Text: {
            const std::string_view text = without_final_newline(fields.next());
            // The length prefix counts the bytes left after the newline is removed: "hello\n"
            // gives length 5, then "hello".
            append_32bits(message, static_cast<uint32_t>(text.size()));
            message.insert(message.end(), text.begin(), text.end());
            break;
        }
        case Field::Zero:
            // Zero writes its value without consuming a field, so the line's later columns keep
            // their order.
            append_32bits(message, uint32_t { 0 });
            break;
        }
    }
    return message;
}

using F = Field;

// In every table, the kinds that read a field (all but Zero) match the header's columns after
// TimeStamp one for one. Changing the order of the kinds changes the message layout.
const CsvFormat sleep_format { "TimeStamp;FrameCounter;State;RPM;ObjectDistance;SignalQuality;MovementSlow;"
                               "MovementFast\n",
    "WARNING: invalid header for sleep data: ", appdata_head(LINKWELL_CONTENT_ID_SLEEP_STATUS),
    { F::U32, F::U32, F::F32, F::F32, F::U32, F::F32, F::F32 } };

// The leading Zero puts a u32 0 in the message before the value of the State column.
const CsvFormat respiration_format { "TimeStamp;State;RPM;ObjectDistance;ObjectMovement;SignalQuality\n",
    "WARNING: invalid header for respiration data: ", appdata_head(LINKWELL_CONTENT_ID_RESPIRATION_STATUS),
    { F::Zero, F::U32, F::U32, F::F32, F::F32, F::U32 } };

// The head is the two-byte data message with the string subtype, not an app-data head. The Text
// field becomes a length-prefixed byte run.
const CsvFormat string_format { "TimeStamp;ContentId;Info;Message\n",
    "WARNING: invalid header for string data: ", { LINKWELL_MESSAGE_DATA, LINKWELL_DATA_SUBTYPE_STRING },
    { F::U32, F::U32, F::Text } };

// The Direction column is stored as one byte (U8); the other columns are four bytes each.
const CsvFormat presence_single_format { "TimeStamp;Counter;PresenceState;Distance;Direction;SignalQuality\n",
    "WARNING: invalid header for presence single data: ", appdata_head(LINKWELL_CONTENT_ID_PRESENCE_SINGLE),
    { F::U32, F::U32, F::F32, F::U8, F::U32 } };

const CsvFormat presence_movinglist_format {
    "TimeStamp;Counter;PresenceState;MovementIntervalCount;DetectionCount;MovementSlowItem;MovementFastItem;"
    "DetectionDistance;DetectionRadarCrossSection;DetectionVelocity\n",
    "WARNING: invalid header for presence moving list data: ",
    appdata_head(LINKWELL_CONTENT_ID_PRESENCE_MOVINGLIST),
    { F::U32, F::U32, F::U32, F::U32, F::F32Array, F::F32Array, F::F32Array, F::F32Array, F::F32Array }
};

// This format, the moving-list one and the normalized-movement one share the respiration warning
// prefix, so their header warnings do not tell them apart.
const CsvFormat respiration_detectionlist_format {
    "TimeStamp;Counter;DetectionCount;DetectionDistanceItems;DetectionRadarCrossSectionItems;"
    "DetectionVelocityItems\n",
    "WARNING: invalid header for respiration data: ",
    appdata_head(LINKWELL_CONTENT_ID_RESPIRATION_DETECTIONLIST),
    { F::U32, F::U32, F::F32Array, F::F32Array, F::F32Array }
};

const CsvFormat respiration_movinglist_format {
    "TimeStamp;Counter;MovementIntervalCount;MovementSlowItems;MovementFastItems\n",
    "WARNING: invalid header for respiration data: ",
    appdata_head(LINKWELL_CONTENT_ID_RESPIRATION_MOVINGLIST), { F::U32, F::U32, F::F32Array, F::F32Array }
};

const CsvFormat vitalsigns_format {
    "TimeStamp;FrameCounter;State;RPM;Distance;RespirationConfidence;HeartBPM;HeartDistance;HeartConfidence;"
    "NormalizedMovementSlow;NormalizedMovementFast;NormalizedMovementStart;NormalizedMovementEnd\n",
    "WARNING: invalid header for vital signs data: ", appdata_head(LINKWELL_CONTENT_ID_VITAL_SIGNS),
    { F::U32, F::U32, F::F32, F::F32, F::F32, F::F32, F::F32, F::F32, F::F32, F::F32, F::F32, F::F32 }
};

const CsvFormat sleepstage_format { "TimeStamp;FrameCounter;SleepStage;Confidence\n",
    "WARNING: invalid header for sleep stage data: ", appdata_head(LINKWELL_CONTENT_ID_SLEEP_STAGE),
    { F::U32, F::U32, F::U32 } };

const CsvFormat respiration_normalizedmovementlist_format {
    "TimeStamp;Counter;Start;BinLength;Count;NormalizedMovementSlowItems;NormalizedMovementFastItems\n",
    "WARNING: invalid header for respiration data: ",
    appdata_head(LINKWELL_CONTENT_ID_RESPIRATION_NORMALIZEDMOVEMENTLIST),
    { F::U32, F::F32, F::F32, F::U32, F::F32Array, F::F32Array }
};

} // namespace

// The version is only stored here; it is checked again on every from_disk call.
DataPacketFormater::DataPacketFormater(unsigned meta_version)
    : meta_version_(meta_version)
{ }

unsigned DataPacketFormater::supported_data_types()
{
    // The result is every bit in the mask except PerformanceStatusType's, so performance status
    // records are never converted.
    return 0x7FFFFF & ~unsigned { PerformanceStatusType };
}

Bytes DataPacketFormater::from_disk(unsigned data_type, const Bytes& record, std::string* warning) const
{
    // The text is cleared first so that an empty warning after the call means none was given. The
    // redirection lasts until this overload returns.
    warning->clear();
    const WarningToCaller to_caller(warning);
    return from_disk(data_type, record);
}

Bytes DataPacketFormater::from_disk(unsigned data_type, const Bytes& record) const
{
    if (meta_version_ < first_converted_version) {
        warn("WARNING: attempting to convert using unsupported meta version: "
            + meta_version_text(meta_version_));
        return {};
    }
    // A type with no bit in the mask is refused with a warning. A value that combines supported
    // bits (SleepDataType | RespirationDataType, say) passes this test and reaches the default
    // case, which returns empty without a warning.
    if ((data_type & supported_data_types()) == 0) {
        warn("WARNING: attempting to convert unsupported disk format: " + std::to_string(data_type)
            + " to packet");
        return {};
    }
    switch (data_type) {
    case BasebandApDataType:
        return baseband_ap_from_disk(record);
    case BasebandIqDataType:
        return baseband_iq_from_disk(record);
    case SleepDataType:
        return sleep_from_disk(record);
    case RespirationDataType:
        return respiration_from_disk(record);
    case StringDataType:
        return stringdata_from_disk(record);
    case PulseDopplerFloatDataType:
        return pulsedoppler_float_from_disk(record);
    case PulseDopplerByteDataType:
        return pulsedoppler_byte_from_disk(record);
    case NoiseMapFloatDataType:
        return noisemap_float_from_disk(record);
    case NoiseMapByteDataType:
        return noisemap_byte_from_disk(record);
    case FloatDataType:
        return float_from_disk(record);
    case ByteDataType:
        return byte_from_disk(record);
    case PresenceSingleDataType:
        return presence_single_from_disk(record);
    case PresenceMovingListDataType:
        return presence_movinglist_from_disk(record);
    case RespirationDetectionListDataType:
        return respiration_detectionlist_from_disk(record);
    case RespirationMovingListDataType:
        return respiration_movinglist_from_disk(record);
    case VitalSignsDataType:
        return vitalsigns_from_disk(record);
    case SleepStageDataType:
        return sleepstage_from_disk(record);
    case RespirationNormalizedMovementListDataType:
        return respiration_normalizedmovementlist_from_disk(record);
    case RadarRfDataType:
        return radar_rf_from_disk(record);
    case RadarRfNormalizedDataType:
        return radar_rf_normalized_from_disk(record);
    case RadarBasebandFloatDataType:
        return radar_baseband_float_from_disk(record);
    case RadarBasebandQ15DataType:
        return radar_baseband_q15_from_disk(record);
    default: // several types at once
        return {};
    }
}

// Binary app-data records are sent as stored; only the content id in the head differs between
// these types.
Bytes DataPacketFormater::baseband_ap_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_BASEBAND_AP, record);
}

Bytes DataPacketFormater::baseband_iq_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_BASEBAND_IQ, record);
}

Bytes DataPacketFormater::pulsedoppler_float_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_PULSEDOPPLER_FLOAT, record);
}

Bytes DataPacketFormater::pulsedoppler_byte_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_PULSEDOPPLER_BYTE, record);
}

Bytes DataPacketFormater::noisemap_float_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_NOISEMAP_FLOAT, record);
}

Bytes DataPacketFormater::noisemap_byte_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_NOISEMAP_BYTE, record);
}

// Float and byte records carry the two-byte data head with a subtype instead of a content id.
Bytes DataPacketFormater::float_from_disk(const Bytes& record) const
{
    return with_head({ LINKWELL_MESSAGE_DATA, LINKWELL_DATA_SUBTYPE_FLOAT }, record);
}

Bytes DataPacketFormater::byte_from_disk(const Bytes& record) const
{
    return with_head({ LINKWELL_MESSAGE_DATA, LINKWELL_DATA_SUBTYPE_BYTE }, record);
}

Bytes DataPacketFormater::radar_rf_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_RADAR_RF, record);
}

Bytes DataPacketFormater::radar_rf_normalized_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_RADAR_RF_NORMALIZED, record);
}

Bytes DataPacketFormater::radar_baseband_float_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_RADAR_BASEBAND_FLOAT, record);
}

Bytes DataPacketFormater::radar_baseband_q15_from_disk(const Bytes& record) const
{
    return with_appdata_head(LINKWELL_CONTENT_ID_RADAR_BASEBAND_Q15, record);
}

// Every CSV-backed type is its own table passed to csv_from_disk; changing a table changes the
// parsing of that type alone.
Bytes DataPacketFormater::sleep_from_disk(const Bytes& record) const
{
    return csv_from_disk(sleep_format, record);
}

Bytes DataPacketFormater::respiration_from_disk(const Bytes& record) const
{
    return csv_from_disk(respiration_format, record);
}

Bytes DataPacketFormater::stringdata_from_disk(const Bytes& record) const
{
    return csv_from_disk(string_format, record);
}

Bytes DataPacketFormater::presence_single_from_disk(const Bytes& record) const
{
    return csv_from_disk(presence_single_format, record);
}

Bytes DataPacketFormater::presence_movinglist_from_disk(const Bytes& record) const
{
    return csv_from_disk(presence_movinglist_format, record);
}

Bytes DataPacketFormater::respiration_detectionlist_from_disk(const Bytes& record) const
{
    return csv_from_disk(respiration_detectionlist_format, record);
}

Bytes DataPacketFormater::respiration_movinglist_from_disk(const Bytes& record) const
{
    return csv_from_disk(respiration_movinglist_format, record);
}

Bytes DataPacketFormater::vitalsigns_from_disk(const Bytes& record) const
{
    return csv_from_disk(vitalsigns_format, record);
}

Bytes DataPacketFormater::sleepstage_from_disk(const Bytes& record) const
{
    return csv_from_disk(sleepstage_format, record);
}

Bytes DataPacketFormater::respiration_normalizedmovementlist_from_disk(const Bytes& record) const
{
    return csv_from_disk(respiration_normalizedmovementlist_format, record);
}

} // namespace Sarvik
