/*
 * Turns a record read back from a recording into the binary packet the radar would have sent, and
 * then into the public structs a live message decodes to. can_convert checks the record and
 * chooses the refusal to report. to_binary_packet rebuilds the packet with the DataPacketFormater
 * of the record's meta version. to_sleep_data and to_vitalsigns_data pass that packet to decode,
 * which runs the same Parser as for a live message, so a stored and a live message give the same
 * struct.
 */
#include <linkwell/DataRecord.hpp>

#include <linkwell/DataPacketFormater.hpp>
#include <linkwell/DataType.hpp>

#include "common/throw_python_exception.hpp"
#include "log/ConsoleAndFileLogger.hpp"
#include "protocol/Parser.hpp"
#include "protocol/protocol_records.hpp"
#include "recording/RecordFormats.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Sarvik {

namespace {

// Records from meta files of a version below this are refused conversion.
constexpr unsigned first_converted_version = 12;

// The types that are stored in binary form only.
constexpr uint32_t binary_only_types = BasebandApDataType | BasebandIqDataType | PulseDopplerFloatDataType
    | PulseDopplerByteDataType | NoiseMapFloatDataType | NoiseMapByteDataType | FloatDataType | ByteDataType
    | RadarRfDataType | RadarRfNormalizedDataType | RadarBasebandFloatDataType | RadarBasebandQ15DataType;

// Decodes a rebuilt message with the same decoder as a live one; an empty
// packet (a refused conversion) decodes to nothing.
template <typename Codec, typename Public>
Public decode(
    const Bytes& packet, int (Parser::*parse)(const Parser::Packet&, ParseResult<Codec>*) const, bool* ok)
{
    // Cleared first, so every early return below leaves it false.
    if (ok)
        *ok = false;
    // A refused conversion is an empty packet: no parse is tried and a default-built struct is
    // returned.
    if (packet.empty())
        return {};
    // The parser needs a logger; this one takes its output, so a failed parse logs nothing.
    VoidLogger logger;
    const Parser parser(logger);
    ParseResult<Codec> result;
    (parser.*parse)(packet, &result);
    // A packet the parser rejects gives the default struct with ok still false.
    if (!result.valid)
        return {};
    if (ok)
        *ok = true;
    return to_public(result.record);
}

} // namespace

bool DataRecord::is_csv_header() const
{
    // Binary-only types never hold a text header. A record shorter than the ten-byte prefix, or
    // longer than the longest header line, is data, not a header.
    if ((data_type & binary_only_types) != 0 || data.size() < 10
        || data.size() > record_formats::longest_csv_header_line())
        return false;
    // Compares the first ten bytes with "timestamp;" ignoring case, so a record starting
    // "Timestamp;" or "TIMESTAMP;" counts as a header.
    return std::equal(data.begin(), data.begin() + 10, "timestamp;",
        [](uint8_t stored, char wanted) { return std::tolower(stored) == wanted; });
}

bool DataRecord::can_convert(uint32_t wanted_type) const
{
    const char* refusal = nullptr;
    // The checks are tried in this order, and only the first that holds is reported; a version too
    // old is named before an invalid or empty record.
    if (meta_version < first_converted_version)
        refusal = "unsupported meta file version";
    else if (!is_valid || data.empty())
        refusal = "cannot convert invalid disk record to binary";
    else if (is_user_header)
        refusal = "cannot convert user header to binary";
    else if (wanted_type != data_type)
        refusal = "cannot convert disk record to binary: type mismatch";
    else if ((wanted_type & DataPacketFormater::supported_data_types()) == 0)
        refusal = "cannot convert unsupported data type to binary";
    else if (is_csv_header())
        refusal = "cannot convert csv header to binary";
    // The refusal goes to throw_python_exception; if that returns, the result is false.
    if (refusal)
        throw_python_exception(refusal);
    return refusal == nullptr;
}

Bytes DataRecord::to_binary_packet(bool* ok) const
{
    if (ok)
        *ok = false;
    if (!can_convert(data_type))
        return {};
    Bytes packet;
    // A stored number that is no number fails this record, not the caller.
    try {
        // A fresh formatter per record, built for the record's meta version.
        packet = DataPacketFormater(meta_version).from_disk(data_type, data);
    } catch (const std::exception&) {
        packet.clear();
    }
    // An empty packet from the formatter, or one cleared by the catch above, is reported as a
    // failed conversion.
    if (packet.empty()) {
        throw_python_exception("failed to convert disk record to binary");
        return {};
    }
    if (ok)
        *ok = true;
    return packet;
}

Bytes DataRecord::packet_of(uint32_t wanted_type, bool* ok) const
{
    *ok = false;
    // ok must not be null here: it is written before the checks, so a refusal leaves it false.
    return can_convert(wanted_type) ? to_binary_packet(ok) : Bytes();
}

SleepData DataRecord::to_sleep_data(bool* ok) const
{
    bool converted = false;
    const Bytes packet = packet_of(SleepDataType, &converted);
    // The outcome the caller sees comes from decode's ok, which stays false for the empty packet
    // of a refusal.
    return decode<::SleepData, SleepData>(packet, &Parser::parse_sleep_status, ok);
}

VitalSignsData DataRecord::to_vitalsigns_data(bool* ok) const
{
    bool converted = false;
    const Bytes packet = packet_of(VitalSignsDataType, &converted);
    return decode<::VitalSignsData, VitalSignsData>(packet, &Parser::parse_vitalsigns_status, ok);
}

} // namespace Sarvik
