/*
 * Defines the simulated modules the tool can play, and turns one into command rules plus generated
 * data streams on a SimModule. apply_personality stops every stream, then installs either the
 * bootloader rules alone or application_rules and the personality's streams. application_rules
 * creates a ModuleState, and chip_rules a ChipState, each shared through a shared_ptr by the rule
 * lambdas that read and change it. set_sensor_mode starts and stops the streams, load_profile
 * switches the stream set, and the output and chip settings restart the raw and chip streams. Each
 * generator is a function of packet index and rate only, its time being index / rate.
 */
#include "simmodule/Personality.hpp"

#include "simmodule/Flash.hpp"
#include "simmodule/Messages.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace simmodule {

namespace {

// Run is the mode a ModuleState starts in, so apply_personality's streams run at once;
// set_sensor_mode restarts them only on a change into this value.
constexpr uint8_t sensor_mode_run = 0x01;
constexpr double pi = 3.14159265358979323846;
// Number of intervals in each moving list the generators fill.
constexpr size_t movement_intervals = 8;

// Parameter id of the detection-zone set and get commands below, repeated in the get reply.
constexpr uint32_t detection_zone_parameter = 0x96A10A1C;

// Output ids of the raw outputs and their bits in ModuleState::outputs.
constexpr uint32_t output_baseband_iq = 0x0C;
constexpr uint32_t output_baseband_ap = 0x0D;
constexpr uint32_t output_pulse_doppler_float = 0x10;
constexpr uint32_t output_pulse_doppler_byte = 0x11;
// Index i here is bit i of ModuleState::outputs. The baseband ids sort below the pulse-Doppler
// ids, and set_output_control relies on that to pick the stream kind.
constexpr uint32_t raw_output_ids[]
    = { output_baseband_iq, output_baseband_ap, output_pulse_doppler_float, output_pulse_doppler_byte };

// A pulse-Doppler matrix of the stream: range rows of two halves of values.
constexpr uint32_t doppler_rows = 8;
constexpr uint32_t doppler_half_width = 16;
// Instances alternate matrix by matrix, so one frame is 2 instances x 8 rows x 2 halves = 32
// packets of pulse_doppler_row_at.
constexpr uint32_t doppler_instances = 2;
constexpr uint32_t baseband_bins = 32;

// State of one applied application personality, shared by its rule lambdas. Each scalar is atomic
// so a rule can read or set it on its own; the two zone floats change together and so sit under
// zone_mutex.
struct ModuleState {
    std::atomic<uint8_t> sensor_mode { sensor_mode_run };
    std::atomic<uint8_t> led_mode { 0 };
    std::atomic<bool> has_profile { false };
    std::atomic<uint32_t> profile_id { 0 };
    // The set started on the next change into run; load_profile may replace it, but streams
    // already running keep going until then.
    std::atomic<Streams> streams { Streams::None };
    // Bit i: raw_output_ids[i] is switched on.
    std::atomic<uint32_t> outputs { 0 };
    std::mutex zone_mutex;
    std::array<float, 2> zone {};
};

// The radar chip of a module with ChipFrames: what the host set.
struct ChipState {
    // Guards every field below, both in the rules and in each chip frame as it is generated.
    std::mutex mutex;
    // An empty optional makes the matching chip get answer error 1 until the host sets a byte.
    std::optional<uint8_t> downconversion;
    std::optional<uint8_t> tx_center_frequency;
    // Zero means no chip stream; only a finite positive rate starts one.
    float fps = 0;
    float area_start = 0;
    float area_end = 0;
};

// Little-endian, and bytes past the end read as zero: 01 02 03 04 gives 0x04030201, while a
// three-byte payload read at offset 1 gives 0x00000302.
uint32_t u32_at(const Bytes& payload, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && offset + i < payload.size(); ++i)
        value |= uint32_t(payload[offset + i]) << (8 * i);
    return value;
}

double seconds(uint64_t index, double rate_hz)
{
    // At 17 packets per second, packet 34 is at 2.0 s.
    return static_cast<double>(index) / rate_hz;
}

// Someone walks in and out: present for 20 s, away for 10 s.
bool present_at(double t)
{
    // t = 25 s gives 25, absent; t = 35 s gives 5, present again.
    return std::fmod(t, 30.0) < 20.0;
}

float presence_distance(double t)
{
    // Swings between 0.9 m and 2.7 m with a 12 s period.
    return static_cast<float>(1.8 + 0.9 * std::sin(2 * pi * t / 12.0));
}

Bytes presence_single_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    PresenceSingle m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.presence_state = present_at(t) ? 1 : 0;
    // Distance, direction and quality are filled in only while someone is present.
    if (m.presence_state) {
        m.distance = presence_distance(t);
        m.direction = std::cos(2 * pi * t / 12.0) > 0 ? 2 : 1; // moving away : approaching
        // Quality stays within 70 to 90.
        m.signal_quality = 70 + static_cast<uint32_t>(20 * std::fabs(std::sin(t)));
    }
    return presence_single_message(m);
}

Bytes presence_moving_list_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    const bool present = present_at(t);
    PresenceMovingList m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.presence_state = present ? 1 : 0;
    for (size_t i = 0; i < movement_intervals; ++i) {
        // While someone is present each interval swings between 0 and 1, offset by its index;
        // otherwise it sits at a 0.02 floor. The fast value is always 0.6 of the slow one.
        const double level = present ? 0.5 + 0.5 * std::sin(t + static_cast<double>(i)) : 0.02;
        m.movement_slow.push_back(static_cast<float>(level));
        m.movement_fast.push_back(static_cast<float>(level * 0.6));
    }
    if (present) {
        m.detection_distance.push_back(presence_distance(t));
        m.detection_radar_cross_section.push_back(0.8f);
        // The time derivative of presence_distance, so the speed is at most about 0.47 m/s and the
        // velocity is positive while the distance grows.
        m.detection_velocity.push_back(static_cast<float>(0.9 * 2 * pi / 12.0 * std::cos(2 * pi * t / 12.0)));
    }
    return presence_moving_list_message(m);
}

Bytes respiration_status_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationStatus m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.sensor_state = 1;
    // lround of 2 sin(...) is -2 to 2, so the rate is a whole 12 to 16 per minute over a 60 s
    // cycle.
    m.respiration_rate = 14 + static_cast<uint32_t>(std::lround(2 * std::sin(2 * pi * t / 60.0)));
    m.distance = static_cast<float>(1.2 + 0.02 * std::sin(2 * pi * t / 4.3));
    m.movement = static_cast<float>(0.05 + 0.05 * std::fabs(std::sin(t / 7.0)));
    m.signal_quality = 75 + static_cast<uint32_t>(15 * std::fabs(std::sin(t / 11.0)));
    return respiration_status_message(m);
}

Bytes respiration_moving_list_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationMovingList m;
    m.frame_counter = static_cast<uint32_t>(index);
    // Breathing shows as slow movement in the interval that holds the chest.
    for (size_t i = 0; i < movement_intervals; ++i) {
        // Interval 3 swings from 0.2 to 1.0 at 14 cycles a minute; every other interval stays at
        // 0.03.
        const double breathing = i == 3 ? 0.6 + 0.4 * std::sin(2 * pi * t * 14.0 / 60.0) : 0.03;
        m.movement_slow.push_back(static_cast<float>(breathing));
        m.movement_fast.push_back(static_cast<float>(breathing * 0.2));
    }
    return respiration_moving_list_message(m);
}

// The older module's sleeper: the module initialises for 3 s (its progress
// in the rate's low byte), then in every minute the person breathes for
// 40 s, turns over (5 s of movement, 5 s of the module tracking it) and
// lies still, breathing, for the rest.
enum OlderState : uint32_t { breathing = 0, movement = 1, movement_tracking = 2, initializing = 4 };

constexpr double initializing_seconds = 3.0;

uint32_t older_state_at(double t)
{
    // t = 2 s is initializing; t = 48 s is 45 s into its minute, so movement_tracking; t = 63 s is
    // 0 s in, so breathing.
    if (t < initializing_seconds)
        return initializing;
    const double minute = std::fmod(t - initializing_seconds, 60.0);
    if (minute >= 40.0 && minute < 45.0)
        return movement;
    if (minute >= 45.0 && minute < 50.0)
        return movement_tracking;
    return breathing;
}

double older_rpm_at(double t)
{
    // 11 to 15 breaths a minute over a 300 s cycle.
    return 13.0 + 2.0 * std::sin(2 * pi * t / 300.0);
}

Bytes older_respiration_status_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationStatus m;
    // This module's counter starts at 1, where the other generators start at 0.
    m.frame_counter = static_cast<uint32_t>(index + 1);
    m.sensor_state = older_state_at(t);
    m.distance = static_cast<float>(0.9 + 0.01 * std::sin(2 * pi * t / 9.0));
    m.signal_quality = 60 + static_cast<uint32_t>(30 * std::fabs(std::sin(t / 13.0)));
    switch (m.sensor_state) {
    case initializing:
        // Rises from 0 to 99 during the three seconds: at t = 1.5 s it is 50.
        m.respiration_rate = static_cast<uint32_t>(100.0 * t / initializing_seconds);
        m.signal_quality = 0;
        break;
    case breathing:
        m.respiration_rate = static_cast<uint32_t>(std::lround(older_rpm_at(t)));
        // The chest's excursion, the breathing pattern the host charts.
        m.movement = static_cast<float>(1.5 * std::sin(2 * pi * t * older_rpm_at(t) / 60.0));
        break;
    // movement and movement_tracking share this larger, faster swing; the rate keeps the
    // RespirationStatus default.
    default:
        m.movement = static_cast<float>(3.5 * std::sin(2 * pi * t / 1.7));
        break;
    }
    return respiration_status_message(m);
}

Bytes older_sleep_status_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    SleepStatus m;
    m.frame_counter = static_cast<uint32_t>(index + 1);
    m.sensor_state = older_state_at(t);
    m.respiration_rate = static_cast<float>(older_rpm_at(t));
    m.distance = static_cast<float>(0.9 + 0.01 * std::sin(2 * pi * t / 9.0));
    m.signal_quality = 60 + static_cast<uint32_t>(30 * std::fabs(std::sin(t / 13.0)));
    // Both non-breathing states count as moving; initializing does not.
    const bool moving = m.sensor_state == movement || m.sensor_state == movement_tracking;
    m.movement_slow = static_cast<float>(moving ? 0.8 + 0.1 * std::sin(t) : 0.05);
    m.movement_fast = static_cast<float>(moving ? 0.4 + 0.2 * std::fabs(std::sin(3 * t)) : 0.01);
    return sleep_status_message(m);
}

// The sleeper the newer respiration modules watch: lies still, breathing,
// for 48 s of every minute, then moves (6 s) and is tracked while settling
// (6 s).
constexpr uint32_t breathing_state = 0;
constexpr uint32_t movement_state = 1;
constexpr uint32_t movement_tracking_state = 2;
// 16 bins from 0.4 m, 0.25 m each, so the list spans 0.4 m to 4.4 m.
constexpr size_t normalized_bins = 16;
constexpr float normalized_start = 0.4f;
constexpr float normalized_bin_length = 0.25f;

uint32_t sleeper_state(double t)
{
    const double s = std::fmod(t, 60.0);
    // t = 50 s is movement, 55 s is movement_tracking, and 61 s wraps to 1 s and is breathing
    // again.
    return s < 48.0 ? breathing_state : s < 54.0 ? movement_state : movement_tracking_state;
}

double sleeper_rpm(double t)
{
    // 12 to 14 breaths a minute over a 90 s cycle.
    return 13.0 + std::sin(2 * pi * t / 90.0);
}

float sleeper_distance(double t)
{
    return static_cast<float>(1.5 + 0.01 * std::sin(2 * pi * t / 7.0));
}

// Movement as the share of cells above the threshold: low while breathing.
float sleeper_movement(double t, double scale)
{
    // Breathing gives 2 to 3 and the other states 40; the fast values pass scale 0.5, so they get
    // 1 to 1.5 or 20.
    const double level = sleeper_state(t) == breathing_state ? 2.0 + std::fabs(std::sin(t)) : 40.0;
    return static_cast<float>(level * scale);
}

Bytes sleep_status_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    SleepStatus m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.sensor_state = sleeper_state(t);
    m.respiration_rate = static_cast<float>(sleeper_rpm(t));
    m.distance = sleeper_distance(t);
    m.signal_quality = 70 + static_cast<uint32_t>(20 * std::fabs(std::sin(t / 13.0)));
    m.movement_slow = sleeper_movement(t, 1.0);
    m.movement_fast = sleeper_movement(t, 0.5);
    return sleep_status_message(m);
}

Bytes vital_signs_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    VitalSigns m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.sensor_state = sleeper_state(t);
    m.respiration_rate = static_cast<float>(sleeper_rpm(t));
    m.respiration_distance = sleeper_distance(t);
    // Confidence drops while the sleeper moves, for both respiration and heart.
    m.respiration_confidence = m.sensor_state == breathing_state ? 0.9f : 0.2f;
    m.heart_rate = static_cast<float>(58.0 + 3.0 * std::sin(2 * pi * t / 45.0));
    m.heart_distance = m.respiration_distance;
    m.heart_confidence = m.sensor_state == breathing_state ? 0.8f : 0.1f;
    m.movement_slow = sleeper_movement(t, 1.0);
    m.movement_fast = sleeper_movement(t, 0.5);
    m.movement_start = normalized_start;
    // 0.4 + 0.25 x 16 = 4.4 m, the end of the normalized bins.
    m.movement_end = normalized_start + normalized_bin_length * normalized_bins;
    return vital_signs_message(m);
}

// The chest rises and falls: the breathing pattern.
Bytes sleeper_respiration_status_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationStatus m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.sensor_state = sleeper_state(t);
    m.respiration_rate = static_cast<uint32_t>(std::lround(sleeper_rpm(t)));
    m.distance = sleeper_distance(t);
    // An excursion of at most 2.5 either way, at the current breathing rate.
    m.movement = static_cast<float>(2.5 * std::sin(2 * pi * t * sleeper_rpm(t) / 60.0));
    m.signal_quality = 80;
    return respiration_status_message(m);
}

Bytes sleeper_moving_list_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationMovingList m;
    m.frame_counter = static_cast<uint32_t>(index);
    for (size_t i = 0; i < movement_intervals; ++i) {
        const bool chest = i == 3;
        // Interval 3 follows the sleeper's movement; the others hold constant values.
        m.movement_slow.push_back(chest ? sleeper_movement(t, 1.0) : 0.5f);
        m.movement_fast.push_back(chest ? sleeper_movement(t, 0.5) : 0.2f);
    }
    return respiration_moving_list_message(m);
}

Bytes sleeper_normalized_moving_list_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    NormalizedMovingList m;
    m.frame_counter = static_cast<uint32_t>(index);
    m.start = normalized_start;
    m.bin_length = normalized_bin_length;
    const size_t chest
        = static_cast<size_t>((sleeper_distance(t) - normalized_start) / normalized_bin_length);
    for (size_t i = 0; i < normalized_bins; ++i) {
        const bool near = i + 1 >= chest && i <= chest + 1;
        const double power = near ? 20.0 + 5.0 * std::sin(t) : 0.05 * static_cast<double>(i % 3);
        m.movement_slow.push_back(static_cast<float>(power));
        m.movement_fast.push_back(static_cast<float>(power * 0.3));
    }
    return normalized_moving_list_message(m);
}

// The body first, then where the breathing is seen.
Bytes sleeper_detection_list_at(uint64_t index, double rate_hz)
{
    const double t = seconds(index, rate_hz);
    RespirationDetectionList m;
    m.frame_counter = static_cast<uint32_t>(index);
    const float distance = sleeper_distance(t);
    // The breathing is placed 5 cm past the body.
    m.distance = { distance, distance + 0.05f };
    m.radar_cross_section = { 0.8f, 0.3f };
    m.velocity = { 0.0f, 0.0f };
    return respiration_detection_list_message(m);
}

// The name passed to start_stream, and the generator that makes the packet at an index.
struct Stream {
    const char* name;
    Bytes (*make)(uint64_t index, double rate_hz);
};

std::vector<Stream> streams_of(Streams streams)
{
    // Names repeat across sets, so a stream keeps its name whichever module sends it; None gives
    // no streams.
    switch (streams) {
    case Streams::Presence:
        return { { "presence_single", presence_single_at },
            { "presence_moving_list", presence_moving_list_at } };
    case Streams::Respiration:
        return { { "respiration_status", respiration_status_at },
            { "respiration_moving_list", respiration_moving_list_at } };
    case Streams::OlderRespiration:
        return { { "respiration_status", older_respiration_status_at } };
    case Streams::OlderSleep:
        return { { "respiration_status", older_respiration_status_at },
            { "sleep_status", older_sleep_status_at } };
    case Streams::VitalSigns:
        return { { "sleep_status", sleep_status_at }, { "vital_signs", vital_signs_at },
            { "respiration_status", sleeper_respiration_status_at },
            { "respiration_moving_list", sleeper_moving_list_at },
            { "normalized_moving_list", sleeper_normalized_moving_list_at },
            { "detection_list", sleeper_detection_list_at } };
    case Streams::None:
        break;
    }
    return {};
}

void start_streams(SimModule& module, Streams streams, double rate_hz)
{
    for (const Stream& stream : streams_of(streams)) {
        // A lambda captures variables, not members, so the function pointer is copied out first;
        // it stays valid after the vector of streams is gone.
        auto make = stream.make;
        module.start_stream(stream.name,
            DataSource::generate([make, rate_hz](uint64_t index) { return make(index, rate_hz); }), rate_hz);
    }
}

bool output_on(const ModuleState& state, uint32_t output_id)
{
    // An id that is not a raw output is reported as off.
    for (size_t i = 0; i < std::size(raw_output_ids); ++i)
        if (raw_output_ids[i] == output_id)
            return (state.outputs.load() >> i) & 1;
    return false;
}

// A target about 1.8 m away, as the presence stream sees it.
Bytes baseband_frame_at(uint64_t index, double rate_hz, bool iq)
{
    // Bins start at 0.3 m and are 0.0514 m long: at 1.8 m the peak sits at (1.8 - 0.3) / 0.0514,
    // about bin 29.
    const double t = seconds(index, rate_hz);
    BasebandFrame frame;
    frame.frame_counter = static_cast<uint32_t>(index);
    frame.bin_length = 0.0514f;
    frame.range_offset = 0.3f;
    const double target = (presence_distance(t) - 0.3) / 0.0514;
    for (uint32_t k = 0; k < baseband_bins; ++k) {
        const double d = static_cast<double>(k) - target;
        // A Gaussian of height 1000 over a floor of 10, centred on the target bin.
        const double amplitude = 10.0 + 1000.0 * std::exp(-d * d / 8.0);
        // fmod gives 0 to 2 pi, so the phase runs from -pi up to pi.
        const double phase = std::fmod(0.3 * k + t, 2 * pi) - pi;
        frame.first.push_back(static_cast<float>(iq ? amplitude * std::cos(phase) : amplitude));
        // IQ sends the two Cartesian parts; the other kind sends amplitude and phase.
        frame.second.push_back(static_cast<float>(iq ? amplitude * std::sin(phase) : phase));
    }
    return baseband_frame_message(iq ? content::baseband_iq : content::baseband_amplitude_phase, frame);
}

// Packet `index` of the pulse-Doppler stream: per frame, the matrix of
// instance 0 and then that of instance 1, row by row, each row's negative
// frequencies first.
Bytes pulse_doppler_row_at(uint64_t index, bool byte_values)
{
    // Packet 37: instance (37 / 16) % 2 = 0, row (37 / 2) % 8 = 2, odd so the positive half, and
    // frame 37 / 32 = 1.
    const uint64_t halves_per_matrix = 2 * doppler_rows;
    PulseDopplerHalfRow row;
    row.instance = static_cast<uint32_t>((index / halves_per_matrix) % doppler_instances);
    row.range_index = static_cast<uint32_t>((index / 2) % doppler_rows);
    row.range_count = doppler_rows;
    const bool first_half = index % 2 == 0;
    row.frequency_step = 0.5f;
    // The first half starts at -8 and steps by 0.5 up to -0.5; the second half covers 0 to 7.5.
    row.frequency_start = first_half ? -0.5f * doppler_half_width : 0.0f;
    row.range = 0.3f + 0.25f * static_cast<float>(row.range_index);
    row.byte_offset = -80.0f;
    row.byte_step = 0.5f;
    const uint64_t frame = index / (halves_per_matrix * doppler_instances);
    for (uint32_t k = 0; k < doppler_half_width; ++k) {
        // A peak that wanders through the rows frame by frame.
        const bool peak
            = row.range_index == frame % doppler_rows && k == (first_half ? doppler_half_width - 2 : 2);
        // The peak is at bin 14 of the negative half or bin 2 of the positive half, in row frame %
        // 8.
        const uint8_t level = static_cast<uint8_t>(peak ? 200 : 40 + (k * 7 + row.range_index * 3) % 20);
        row.byte_values.push_back(level);
        // Each float is the byte's decibel value as power: level 200 gives 10^((100 - 80) / 10) =
        // 100, and level 40 gives 10^-6.
        row.values.push_back(std::pow(10.0f, (level * row.byte_step + row.byte_offset) / 10.0f));
    }
    return pulse_doppler_row_message(
        byte_values ? content::pulse_doppler_byte : content::pulse_doppler_float, row);
}

// Bit flags for the kinds argument of start_raw_streams.
enum RawStream : unsigned { baseband_stream = 1, pulse_doppler_stream = 2 };

void update_baseband_stream(SimModule& module, const ModuleState& state, double rate_hz)
{
    // IQ wins when both baseband outputs are on.
    const bool iq = output_on(state, output_baseband_iq);
    if (!iq && !output_on(state, output_baseband_ap)) {
        module.stop_stream("baseband");
        return;
    }
    module.start_stream("baseband",
        DataSource::generate([rate_hz, iq](uint64_t index) { return baseband_frame_at(index, rate_hz, iq); }),
        rate_hz);
}

void update_pulse_doppler_stream(SimModule& module, const ModuleState& state, double rate_hz)
{
    const bool float_rows = output_on(state, output_pulse_doppler_float);
    if (!float_rows && !output_on(state, output_pulse_doppler_byte)) {
        module.stop_stream("pulse_doppler");
        return;
    }
    module.start_stream("pulse_doppler", DataSource::generate([float_rows](uint64_t index) {
        return pulse_doppler_row_at(index, !float_rows);
    }),
        rate_hz * 2 * doppler_rows * doppler_instances);
}

// Streams the raw outputs of the kinds given that are switched on, while the
// sensor runs; a kind switched off stops. A stream (re)starts at its first
// packet: a whole frame, or the first row of a matrix.
void start_raw_streams(SimModule& module, const ModuleState& state, double rate_hz, unsigned kinds)
{
    // Outside run nothing starts; the next change into run starts the raw streams of both kinds.
    if (state.sensor_mode.load() != sensor_mode_run)
        return;
    if (kinds & baseband_stream)
        update_baseband_stream(module, state, rate_hz);
    if (kinds & pulse_doppler_stream)
        update_pulse_doppler_stream(module, state, rate_hz);
}

float f32_at(const Bytes& payload, size_t offset)
{
    // Reinterprets the four little-endian bytes as a float; memcpy copies the bits without
    // breaking aliasing rules.
    const uint32_t bits = u32_at(payload, offset);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The detection zone a module uses for the one asked for: the zone widened
// to whole steps of its limits' grid (min + k x step), the start down to a
// grid point and the end up to one, within the limits and at least one step
// long. A value within a thousandth of a step of a grid point is on it, so a
// zone already on the grid stays as it is. Nothing for a start or end that is
// not a finite number.
std::optional<std::array<float, 2>> zone_on_grid(const ZoneLimits& limits, float start, float end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return std::nullopt;
    const double min = limits.min;
    const double step = limits.step;
    const double span = double(limits.max) - min;
    // With no positive step or span there is no grid: both ends are only clamped to the limits,
    // and the end is kept no lower than the start.
    if (!(step > 0) || !(span > 0)) {
        const float low = std::clamp(start, limits.min, std::max(limits.min, limits.max));
        const float high = std::clamp(end, limits.min, std::max(limits.min, limits.max));
        return std::array<float, 2> { low, std::max(low, high) };
    }
    constexpr double on_point = 1e-3;
    // Index of the last grid point: limits 0.4 to 2.5 m by 0.05 give 42.
    const double last = std::floor(span / step + on_point);
    const auto steps = [&](float metres) { return (double(metres) - min) / step; };
    double first = std::clamp(std::floor(steps(start) + on_point), 0.0, last);
    // A start of 0.43 m becomes floor(0.6) = 0, that is 0.4 m; an end of 1.01 m becomes ceil(12.2)
    // = 13, that is 1.05 m. An end below the start is taken as the start.
    double second = std::clamp(std::ceil(steps(std::max(start, end)) - on_point), 0.0, last);
    // A zone of no length grows by one step: 1.0 to 1.0 m gives points 12 and 13, and at the top
    // 42 and 42 become 41 and 42.
    if (second <= first) {
        if (first < last)
            second = first + 1;
        else if (last >= 1)
            first = last - 1;
    }
    // Its limits are decimal metres and so are its grid points: to the
    // micrometre, as the error of the single-precision step grows with k.
    const auto point = [&](double k) { return static_cast<float>(std::round((min + k * step) * 1e6) / 1e6); };
    return std::array<float, 2> { point(first), point(second) };
}

// The number of bins of a frame area.
uint32_t bins_of(const ChipFrames& chip, float start, float end)
{
    // Both ends count: an area ten bin lengths long has 11 bins.
    return static_cast<uint32_t>(std::lround((end - start) / chip.bin_length)) + 1;
}

// Which way a frame area end moves onto the chip's bins.
enum class BinSide { Down, Up };

// A frame area end on the chip's bins and within its limits. The area the
// chip uses covers the one asked for with whole bins: the start moves down to
// a bin and the end up to one, a value within a thousandth of a bin of one
// being on it. (A host that asks for an end half a bin below the one it
// wants so gets that one, where rounding to the nearest bin would leave the
// choice to a rounding error.)
float on_bin(const ChipFrames& chip, float metres, BinSide side)
{
    constexpr double on_a_bin = 1e-3;
    // Index of the last bin within the chip's area limits.
    const double limit_bins = std::floor((chip.area_max - chip.area_min) / chip.bin_length + on_a_bin);
    double bin = 0;
    // A NaN or infinite end lands on bin 0, the area minimum.
    if (std::isfinite(metres)) {
        const double bins = (double(metres) - chip.area_min) / chip.bin_length;
        bin = side == BinSide::Down ? std::floor(bins + on_a_bin) : std::ceil(bins - on_a_bin);
    }
    bin = std::clamp(bin, 0.0, limit_bins);
    return static_cast<float>(chip.area_min + bin * chip.bin_length);
}

void update_chip_stream(SimModule& module, const ChipFrames& chip, const std::shared_ptr<ChipState>& state)
{
    // The lock is released before start_stream or stop_stream is called.
    float fps = 0;
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        fps = state->fps;
    }
    // Zero, negative or non-finite stops the chip stream; the chip_fps set stores 0 in those
    // cases.
    if (!(fps > 0) || !std::isfinite(fps)) {
        module.stop_stream("chip_frames");
        return;
    }
    // Each frame is made with the settings of the moment it is sent.
    module.start_stream("chip_frames", DataSource::generate([chip, state](uint64_t index) {
        uint32_t bins = 0;
        bool downconverted = false;
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            bins = bins_of(chip, state->area_start, state->area_end);
            // An unset downconversion counts as off.
            downconverted = state->downconversion.value_or(0) != 0;
        }
        return float_data_message(content::chip_frame, static_cast<uint32_t>(index),
            chip_frame_values(chip.pattern, index, bins, downconverted));
    }),
        fps);
}

std::vector<Rule> chip_rules(SimModule& module, const Personality& personality)
{
    // Requires personality.chip; application_rules calls this only when it is set.
    const ChipFrames chip = *personality.chip;
    auto state = std::make_shared<ChipState>();
    state->downconversion = personality.downconversion;
    state->tx_center_frequency = personality.chip_tx_center_frequency;
    // The frame area starts at 0.4 m to 5.0 m, moved outward onto bins.
    state->area_start = on_bin(chip, 0.4f, BinSide::Down);
    state->area_end = on_bin(chip, 5.0f, BinSide::Up);
    // The rules keep this plain pointer, so they may only run while this module exists.
    SimModule* target = &module;

    std::vector<Rule> rules;
    // A setting the personality refuses to read stays refused until the host
    // sets it.
    const auto byte_setting = [&rules, state](uint32_t parameter, std::optional<uint8_t> ChipState::*field) {
        // byte_setting captures rules by reference and is called only below, while this function
        // runs. The set stores byte 6 of the command, or 0 if the command is shorter.
        rules.push_back(Rule(command::chip_set(parameter)).reply_with([state, field](const Bytes& c) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            (*state).*field = c.size() > 6 ? c[6] : 0;
            return std::vector<Bytes> { ack_reply() };
        }));
        rules.push_back(
            Rule(command::chip_get(parameter)).reply_with([state, field, parameter](const Bytes&) {
                const std::lock_guard<std::mutex> lock(state->mutex);
                const std::optional<uint8_t>& value = (*state).*field;
                // Error 1 until a byte is known, either from the personality or from a set.
                return std::vector<Bytes> { value ? byte_reply(parameter, *value) : error_reply(1) };
            }));
    };
    byte_setting(parameter::chip_downconversion, &ChipState::downconversion);
    byte_setting(parameter::chip_tx_center_frequency, &ChipState::tx_center_frequency);
    rules.push_back(
        Rule(command::chip_set(parameter::chip_frame_area)).reply_with([state, chip](const Bytes& c) {
            // Two floats at offsets 6 and 10 need 14 bytes.
            if (c.size() < 14)
                return std::vector<Bytes> { error_reply(1) };
            const float start = on_bin(chip, f32_at(c, 6), BinSide::Down);
            const float end = on_bin(chip, f32_at(c, 10), BinSide::Up);
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->area_start = start;
            // An end below the start gives an area one bin long.
            state->area_end = std::max(start, end);
            return std::vector<Bytes> { ack_reply() };
        }));
    rules.push_back(Rule(command::chip_get(parameter::chip_frame_area)).reply_with([state](const Bytes&) {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return std::vector<Bytes> { f32_reply(
            parameter::chip_frame_area, { state->area_start, state->area_end }) };
    }));
    rules.push_back(
        Rule(command::chip_set(parameter::chip_fps)).reply_with([state, chip, target](const Bytes& c) {
            if (c.size() < 10)
                return std::vector<Bytes> { error_reply(1) };
            {
                const std::lock_guard<std::mutex> lock(state->mutex);
                const float fps = f32_at(c, 6);
                // Anything but a finite positive rate is stored as 0, which stops the chip stream
                // below.
                state->fps = std::isfinite(fps) && fps > 0 ? fps : 0;
            }
            // Each accepted set restarts the stream at its first frame with the new rate.
            update_chip_stream(*target, chip, state);
            return std::vector<Bytes> { ack_reply() };
        }));
    rules.push_back(Rule(command::chip_get(parameter::chip_fps)).reply_with([state](const Bytes&) {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return std::vector<Bytes> { f32_reply(parameter::chip_fps, { state->fps }) };
    }));
    return rules;
}

// An answer when there is a value, error 1 when there is none.
template <typename T, typename Reply>
Rule reply_or_refuse(const Bytes& prefix, const std::optional<T>& value, Reply reply)
{
    return value ? Rule(prefix).reply(reply(*value)) : Rule(prefix).error(1);
}

std::vector<Rule> application_rules(SimModule& module, const Personality& personality, double rate_hz)
{
    auto state = std::make_shared<ModuleState>();
    std::vector<Rule> rules;

    // A fixed pong when the personality has one; otherwise the ping's u32 at offset 1 is echoed.
    if (personality.pong) {
        rules.push_back(Rule(command::ping()).reply(pong_reply(*personality.pong)));
    } else {
        rules.push_back(Rule(command::ping()).reply_with([](const Bytes& command) {
            return std::vector<Bytes> { pong_reply(u32_at(command, 1)) };
        }));
    }
    const std::string* const texts[] = { &personality.item_number, &personality.order_code,
        &personality.firmware_id, &personality.firmware_version, &personality.build_info,
        &personality.app_id_list, &personality.serial_number };
    // Codes 0 to 6 follow the order of texts. Codes 8 and 9 exist only when set, and any other
    // system-info request, 7 included, gets error 1 from the rule after them.
    for (uint8_t code = 0; code < std::size(texts); ++code)
        rules.push_back(Rule(command::get_system_info(code)).reply(system_info_reply(*texts[code])));
    if (personality.core_id)
        rules.push_back(Rule(command::get_system_info(8)).reply(system_info_reply(*personality.core_id)));
    if (personality.bootloader_name)
        rules.push_back(
            Rule(command::get_system_info(9)).reply(system_info_reply(*personality.bootloader_name)));
    rules.push_back(Rule(command::get_system_info()).error(1));

    // The reply uses reported_zone_limits when set, but zone_on_grid below still uses zone_limits.
    rules.push_back(reply_or_refuse(command::get_detection_zone_limits(),
        personality.reported_zone_limits ? personality.reported_zone_limits : personality.zone_limits,
        [](const ZoneLimits& limits) {
            return f32_reply(parameter::detection_zone_limits, { limits.min, limits.max, limits.step });
        }));
    rules.push_back(reply_or_refuse(command::get_tx_center_frequency(), personality.tx_center_frequency,
        [](uint32_t band) { return u32_reply(parameter::tx_center_frequency, band); }));
    // Only a personality with chip frames gets the chip settings and the chip frame stream.
    if (personality.chip) {
        for (Rule& rule : chip_rules(module, personality))
            rules.push_back(std::move(rule));
    }
    rules.push_back(
        reply_or_refuse(command::chip_get_tx_center_frequency(), personality.chip_tx_center_frequency,
            [](uint8_t band) { return byte_reply(parameter::chip_tx_center_frequency, band); }));
    rules.push_back(reply_or_refuse(command::chip_get_downconversion(), personality.downconversion,
        [](uint8_t on) { return byte_reply(parameter::chip_downconversion, on); }));

    // Its files answer the file commands; a recording that starts asks for
    // the parameter file and the profile id, and a missing one is refused at
    // once instead of leaving the host to wait for its reply timeout.
    for (Rule& rule : personality.files.rules())
        rules.push_back(std::move(rule));
    state->streams = personality.streams;
    // A listed profile id switches the stream set, which takes effect at the next change into run;
    // an unlisted id is acked and changes nothing. The id is stored only when the personality has
    // a profile.
    if (!personality.profile_streams.empty()) {
        const auto profile_streams = personality.profile_streams;
        rules.push_back(
            Rule(command::load_profile()).reply_with([state, profile_streams](const Bytes& command) {
                const uint32_t id = u32_at(command, 1);
                for (const auto& [profile, streams] : profile_streams)
                    if (profile == id)
                        state->streams = streams;
                if (state->has_profile)
                    state->profile_id = id;
                return std::vector<Bytes> { ack_reply() };
            }));
    }
    // A personality with a profile id reports it, and takes any new id from load_profile.
    if (personality.profile_id) {
        state->has_profile = true;
        state->profile_id = *personality.profile_id;
        rules.push_back(Rule(command::load_profile()).reply_with([state](const Bytes& command) {
            state->profile_id = u32_at(command, 1);
            return std::vector<Bytes> { ack_reply() };
        }));
    }
    rules.push_back(Rule(command::get_profile_id()).reply_with([state](const Bytes&) {
        // Error 1 for a personality without a profile.
        if (!state->has_profile)
            return std::vector<Bytes> { error_reply(1) };
        return std::vector<Bytes> { u32_reply(0x74, state->profile_id.load()) };
    }));

    if (personality.zone_limits) {
        const ZoneLimits limits = *personality.zone_limits;
        const bool on_grid = personality.zone_on_grid;
        // The zone starts as the whole range of the limits.
        state->zone = { limits.min, limits.max };
        const Bytes zone_prefix = PayloadWriter().u8(0x10).u8(0x10).u32(detection_zone_parameter).take();
        rules.push_back(Rule(zone_prefix).reply_with([state, limits, on_grid](const Bytes& command) {
            // A set too short for two floats is acked without changing the zone.
            if (command.size() >= 14) {
                const float start = f32_at(command, 6);
                const float end = f32_at(command, 10);
                std::array<float, 2> zone { start, end };
                // Only zone_on_grid personalities move the zone onto the grid, and a non-finite
                // end gets error 1 there; others store the zone as sent.
                if (on_grid) {
                    const std::optional<std::array<float, 2>> used = zone_on_grid(limits, start, end);
                    if (!used)
                        return std::vector<Bytes> { error_reply(1) };
                    zone = *used;
                }
                const std::lock_guard<std::mutex> lock(state->zone_mutex);
                state->zone = zone;
            }
            return std::vector<Bytes> { ack_reply() };
        }));
        const Bytes get_zone = PayloadWriter().u8(0x10).u8(0x11).u32(detection_zone_parameter).take();
        rules.push_back(Rule(get_zone).reply_with([state](const Bytes&) {
            const std::lock_guard<std::mutex> lock(state->zone_mutex);
            return std::vector<Bytes> { f32_reply(
                detection_zone_parameter, { state->zone[0], state->zone[1] }) };
        }));
    }

    // Run streams the data, any other mode pauses it. The streams restart
    // from frame 0 on each run, as a module that restarts its measurement.
    const bool raw_outputs = personality.raw_outputs;
    SimModule* target = &module;
    rules.push_back(Rule(command::set_sensor_mode())
                        .reply_with([state, raw_outputs, target, rate_hz](const Bytes& command) {
                            // A command with no mode byte counts as mode 0, not run.
                            const uint8_t mode = command.size() > 1 ? command[1] : 0;
                            // exchange returns the old mode, so a second run while running leaves
                            // the streams going.
                            const uint8_t before = state->sensor_mode.exchange(mode);
                            if (mode == sensor_mode_run && before != sensor_mode_run) {
                                // Starts the stream set current at this moment, so a profile
                                // loaded earlier takes effect here.
                                start_streams(*target, state->streams.load(), rate_hz);
                                if (raw_outputs)
                                    start_raw_streams(
                                        *target, *state, rate_hz, baseband_stream | pulse_doppler_stream);
                            } else if (mode != sensor_mode_run) {
                                // Stops every stream of the module, the raw ones included.
                                target->stop_all_streams();
                            }
                            return std::vector<Bytes> { ack_reply() };
                        }));
    if (raw_outputs) {
        rules.push_back(
            Rule(command::set_output_control()).reply_with([state, target, rate_hz](const Bytes& command) {
                // Output id at offset 2, on or off at offset 6; an id not in raw_output_ids is
                // acked and changes nothing.
                const uint32_t output = u32_at(command, 2);
                const bool on = u32_at(command, 6) != 0;
                for (size_t i = 0; i < std::size(raw_output_ids); ++i) {
                    if (raw_output_ids[i] == output) {
                        if (on)
                            state->outputs |= 1u << i;
                        else
                            state->outputs &= ~(1u << i);
                        // Only the stream of that id's kind is restarted or stopped.
                        start_raw_streams(*target, *state, rate_hz,
                            output < output_pulse_doppler_float ? baseband_stream : pulse_doppler_stream);
                    }
                }
                return std::vector<Bytes> { ack_reply() };
            }));
    }
    rules.push_back(Rule(command::get_sensor_mode()).reply_with([state](const Bytes&) {
        return std::vector<Bytes> { byte_reply(0x26, state->sensor_mode.load()) };
    }));
    rules.push_back(Rule(command::set_led_control()).reply_with([state](const Bytes& command) {
        if (command.size() > 1)
            state->led_mode = command[1];
        return std::vector<Bytes> { ack_reply() };
    }));
    rules.push_back(Rule(command::get_led_control()).reply_with([state](const Bytes&) {
        // The reply's parameter id is read from the get command itself, bytes 2 to 5.
        return std::vector<Bytes> { byte_reply(
            u32_at(command::get_led_control(), 2), state->led_mode.load()) };
    }));
    // An empty prefix: acks requests the rules above leave unanswered.
    rules.push_back(Rule({}).ack());
    return rules;
}

Personality demo(const char* name, const char* serial_number, Streams streams)
{
    // No pong, zone limits, band or profile: pings are echoed and the zone limits and band are
    // refused.
    Personality p;
    p.name = name;
    // Any stream set but Presence gets the respiration strings.
    p.item_number = std::string("SIM-") + (streams == Streams::Presence ? "PRESENCE" : "RESPIRATION") + "-01";
    p.order_code = streams == Streams::Presence ? "SIM-P01-A" : "SIM-R01-A";
    p.firmware_id = name;
    p.firmware_version = streams == Streams::Presence ? "1.4.2" : "2.1.0";
    p.build_info = "simulated build";
    p.app_id_list = name;
    p.serial_number = serial_number;
    p.streams = streams;
    return p;
}

// An application module in normal mode, as the model's maker ships it.
Personality model(const char* name, const char* order_code, const char* item_number,
    const char* serial_number, std::optional<ZoneLimits> zone_limits, Streams streams)
{
    // Each model answers with a fixed pong, reports band 3 and uses its order code as firmware id
    // and app list.
    Personality p;
    p.name = name;
    p.pong = pong::normal;
    p.item_number = item_number;
    p.order_code = order_code;
    p.firmware_id = order_code;
    p.firmware_version = "1.6.2";
    p.build_info = "simulated build 2024-05-02";
    p.app_id_list = order_code;
    p.serial_number = serial_number;
    p.zone_limits = zone_limits;
    p.tx_center_frequency = 3;
    p.streams = streams;
    return p;
}

Personality embedded_platform()
{
    // No stream set, zone limits or profile; its chip frames give it the chip settings and the
    // chip stream.
    Personality p;
    p.name = "dax";
    p.pong = pong::normal;
    p.item_number = "000201-001";
    p.order_code = "DAX";
    p.firmware_id = "DAX";
    p.firmware_version = "3.2.1";
    p.build_info = "simulated build 2024-05-02";
    p.serial_number = "SIMD0000001";
    p.core_id = "sim-core-0001";
    p.bootloader_name = "SARVIK OPENBOOTLOADER";
    p.chip_tx_center_frequency = 4;
    p.downconversion = 1;
    p.chip = ChipFrames();
    return p;
}

// Osprey, Falcon, Merlin and Gannet run a profile, keep a parameter file and
// stream their raw outputs.
Personality with_profile(Personality p, uint32_t profile_id, std::pair<float, float> range_vector)
{
    // Set before module_parameter_file, which returns an empty file unless both zone_limits and
    // range_vector are present.
    p.profile_id = profile_id;
    p.range_vector = range_vector;
    p.raw_outputs = true;
    p.files.store(file_type::parameter_file, 0, module_parameter_file(p));
    return p;
}

// Profiles the modules start with: presence, adult respiration.
constexpr uint32_t presence_profile = 0x014D4AB8;
constexpr uint32_t adult_respiration_profile = 0x064E57AD;
// The older module's two profiles.
constexpr uint32_t corvid_sleep_profile = 0x00F17B17;
constexpr uint32_t corvid_respiration_profile = 0x1423A2D6;

std::vector<Personality> all_personalities()
{
    Personality corvid
        = model("corvid", "Corvid", "000095-101", "SIMC0000001", std::nullopt, Streams::Respiration);
    corvid.firmware_version = "1.4.2";
    // The stream set from model is replaced; the two profiles switch between the two older stream
    // sets.
    corvid.streams = Streams::OlderRespiration;
    corvid.profile_streams = { { corvid_sleep_profile, Streams::OlderSleep },
        { corvid_respiration_profile, Streams::OlderRespiration } };
    corvid.own_rate_hz = 20;

    Personality safe_mode = model(
        "safe-mode", "Falcon", "000140-101", "SIMS0000001", ZoneLimits { 0.4f, 2.5f, 0.05f }, Streams::None);
    safe_mode.pong = pong::safe_mode;
    safe_mode.firmware_id = "SAFEMODE";

    Personality not_listed = model("not-listed", "Osprey", "000120-101", "SIMN0000001",
        ZoneLimits { 0.3f, 7.5f, 0.1f }, Streams::Presence);
    not_listed.pong = pong::not_listed;

    // A Falcon whose firmware reports zone limits no module can have: it
    // measures on the Falcon's own grid all the same.
    Personality absurd_limits = with_profile(model("absurd-limits", "Falcon", "000140-101", "SIMA0000001",
                                                 ZoneLimits { 0.4f, 2.5f, 0.05f }, Streams::VitalSigns),
        adult_respiration_profile, { 0.3f, 2.9f });
    // Only the limits get reports these; the zone is still moved onto the 0.4 m to 2.5 m grid from
    // zone_limits.
    absurd_limits.reported_zone_limits = ZoneLimits { 1e30f, 1e38f, 1e-30f };

    Personality bootloader;
    // Only bootloader_info is set, which makes apply_personality install the bootloader rules and
    // no streams.
    bootloader.name = "bootloader";
    bootloader.bootloader_info = "SARVIK BOOTLOADER V:1.4.0 H:Falcon R:SIMF0000001";
    Personality open_bootloader;
    open_bootloader.name = "open-bootloader";
    open_bootloader.bootloader_info = "SARVIK OPENBOOTLOADER V:2.0.1 ID:SIM-CORE-0001";

    // Built fresh on every call; personality_names and personality search this list in order.
    return {
        demo("presence", "SIMP0000001", Streams::Presence),
        demo("respiration", "SIMR0000001", Streams::Respiration),
        corvid,
        with_profile(model("osprey", "Osprey", "000120-101", "SIMO0000001", ZoneLimits { 0.3f, 7.5f, 0.1f },
                         Streams::Presence),
            presence_profile, { 0.2f, 7.9f }),
        with_profile(model("falcon", "Falcon", "000140-101", "SIMF0000001", ZoneLimits { 0.4f, 2.5f, 0.05f },
                         Streams::VitalSigns),
            adult_respiration_profile, { 0.3f, 2.9f }),
        with_profile(model("merlin", "Merlin", "000150-101", "SIMM0000001", ZoneLimits { 0.4f, 3.0f, 0.05f },
                         Streams::VitalSigns),
            adult_respiration_profile, { 0.3f, 3.4f }),
        with_profile(model("gannet", "Gannet", "000160-101", "SIMG0000001", ZoneLimits { 0.4f, 4.0f, 0.05f },
                         Streams::VitalSigns),
            adult_respiration_profile, { 0.3f, 4.4f }),
        embedded_platform(),
        safe_mode,
        not_listed,
        absurd_limits,
        bootloader,
        open_bootloader,
    };
}

} // namespace

std::vector<float> chip_frame_values(FramePattern pattern, uint64_t index, uint32_t bins, bool downconverted)
{
    // Two values per bin when downconverted, eight otherwise: 10 bins give 20 or 80 values.
    const size_t count = downconverted ? 2 * size_t { bins } : 8 * size_t { bins };
    std::vector<float> values(count, 0.0f);
    switch (pattern) {
    case FramePattern::Zeros:
        break;
    case FramePattern::Ramp:
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(i + 1);
        break;
    case FramePattern::Target: {
        // Ranges in bins: the reflector's envelope over a faint floor, a
        // phase that turns with the frame and with the range.
        const double t = static_cast<double>(index) / 17.0;
        // t is index / 17, and the target moves between 1.5 m and 2.5 m once every 10 units of t,
        // about bins 29 to 49.
        const double target = (2.0 + 0.5 * std::sin(2 * pi * t / 10.0)) / 0.05144032835;
        const auto envelope = [target](double bin) {
            const double d = bin - target;
            return 0.002 + std::exp(-d * d / 18.0);
        };
        if (downconverted) {
            // In the downconverted layout the first bins values are the cosine parts and the next
            // bins the sine parts.
            for (uint32_t k = 0; k < bins; ++k) {
                const double phase = 0.9 * k + 0.7 * t;
                values[k] = static_cast<float>(envelope(k) * std::cos(phase));
                values[bins + k] = static_cast<float>(envelope(k) * std::sin(phase));
            }
        } else {
            // Eight samples per bin, under a carrier of four samples per period.
            for (size_t j = 0; j < count; ++j)
                values[j] = static_cast<float>(envelope(j / 8.0) * std::cos(2 * pi * j / 4.0 + 0.7 * t));
        }
        break;
    }
    }
    return values;
}

std::vector<std::string> frame_pattern_names()
{
    // The same names frame_pattern accepts.
    return { "target", "ramp", "zeros" };
}

std::optional<FramePattern> frame_pattern(const std::string& name)
{
    if (name == "target")
        return FramePattern::Target;
    if (name == "ramp")
        return FramePattern::Ramp;
    if (name == "zeros")
        return FramePattern::Zeros;
    // An unknown name gives nothing, not a default.
    return std::nullopt;
}

Bytes module_parameter_file(const Personality& personality)
{
    // Without zone limits and a range vector the file is empty.
    if (!personality.zone_limits || !personality.range_vector)
        return {};
    char text[512];
    const int length = std::snprintf(text, sizeof text,
        "# %s module parameters\n"
        "FrameRate = 17;\n"
        "RangeVec = {%g, %g};\n"
        "ZoneSpan = {%g, %g};\n"
        "ZoneStep = %g;\n",
        personality.order_code.c_str(), static_cast<double>(personality.range_vector->first),
        static_cast<double>(personality.range_vector->second),
        static_cast<double>(personality.zone_limits->min), static_cast<double>(personality.zone_limits->max),
        static_cast<double>(personality.zone_limits->step));
    if (length <= 0)
        return {};
    // snprintf returns the length the whole text would need, so the copy stops at the 511
    // characters it wrote.
    return Bytes(text, text + std::min<size_t>(static_cast<size_t>(length), sizeof text - 1));
}

std::vector<std::string> personality_names()
{
    std::vector<std::string> names;
    for (const Personality& p : all_personalities())
        names.push_back(p.name);
    return names;
}

Personality personality(const std::string& name)
{
    // The first match by name; each call rebuilds the list, so the entry moved out is a fresh
    // copy.
    for (Personality& p : all_personalities())
        if (p.name == name)
            return std::move(p);
    throw std::invalid_argument("unknown personality \"" + name + "\"");
}

void apply_personality(SimModule& module, const Personality& personality, double rate_hz)
{
    // Rejects zero, negative, NaN and infinite rates before anything changes.
    if (!(rate_hz > 0) || !std::isfinite(rate_hz))
        throw std::invalid_argument("rate must be a positive number of packets per second");
    // Old streams stop first, so none survive a change of personality, even a change into a
    // bootloader.
    module.stop_all_streams();
    if (personality.bootloader_info) {
        // A bootloader knows its own three requests only.
        BootloaderScript script;
        script.info = *personality.bootloader_info;
        // Each apply builds a fresh script, so its flash starts empty.
        module.set_rules(bootloader_rules(script));
        return;
    }
    module.set_rules(application_rules(module, personality, rate_hz));
    // The streams start at once, matching the run mode a new ModuleState starts in.
    start_streams(module, personality.streams, rate_hz);
}

void apply_personality(SimModule& module, const std::string& name, double rate_hz)
{
    apply_personality(module, personality(name), rate_hz);
}

} // namespace simmodule
