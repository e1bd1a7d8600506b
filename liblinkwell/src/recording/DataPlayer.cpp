#include <linkwell/DataPlayer.hpp>

#include <linkwell/DataPacketFormater.hpp>
#include <linkwell/DataReader.hpp>
#include <linkwell/DataRecord.hpp>

#include "recording/DataTypeTable.hpp"
#include "recording/ElapsedTimer.hpp"
#include "recording/RecordFormats.hpp"
#include "recording/ReportThrottle.hpp"
#include "recording/StdoutReport.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Sarvik {

namespace {

// The bytes of a stored record that playback reads: none of a record that it
// never plays (a user header, a performance status), and none of one longer
// than any module message of its type is stored in, which is damage or
// forgery (and a packet no playback read could hold): such a record is
// refused from its index entry.
unsigned longest_played(unsigned stored_data_type)
{
    if (!is_single_data_type(stored_data_type) || stored_data_type == PerformanceStatusType)
        return 0;
    return static_cast<unsigned>(record_formats::longest_record(static_cast<DataType>(stored_data_type)));
}

} // namespace

class DataPlayerPrivate {
public:
    DataPlayerPrivate(const std::string& name, int chain_count)
        : meta_filename(name)
        , count(chain_count)
    { }

    // Everything below runs under the reader lock.
    int open_reader();
    void close_reader();
    // Takes over the requested state and does what the change asks of the
    // recording and the clock.
    void apply_state();
    bool too_early_to_return_packet() const;
    bool read_packet(unsigned char* buffer, unsigned length, unsigned* size);
    std::size_t read_packets(std::vector<Bytes>& packets, unsigned length);

    // What asking for the next packet came to: failed when nothing could be
    // produced because of the end, a stop or a bad record.
    enum class Take { packet, nothing, failed };
    // The next packet that is due, once the state has been applied. One
    // longer than room is refused with a warning, or, with hold_longer, held
    // back for a later read.
    Take take_packet(unsigned room, bool hold_longer, Bytes& packet);
    Take take_next_record(unsigned room, bool hold_longer, Bytes& packet);
    // What the converter makes of the record, and its warning (empty when
    // it has none); nothing when it throws.
    std::optional<Bytes> convert(const DataRecord& record, std::string* warning) const;
    Take release_pending(unsigned room, bool hold_longer, Bytes& packet);
    // Refuses a packet that the buffer cannot take.
    Take too_large(uint32_t data_type, size_t packet_size, unsigned length);
    // Under the reader lock.
    int seek(long long ms);

    // Whether a loop must wait before it starts the next pass.
    bool too_soon_for_next_pass() const;

    // Records that cannot be played (no packet can be made of them, or it
    // is larger than the read's buffer) are counted in the pass and told
    // through refusal_lines: the first in full (the lines given), the others
    // in a summary at most once a second and when the pass ends or playback
    // stops. Once a pass has ended with refusals, later passes meet the same
    // records and tell nothing more.
    void refuse(uint32_t data_type, size_t size, std::initializer_list<std::string> lines);
    std::string refusal_summary(uint64_t records) const;
    void tell_untold_refusals();
    // At the end of the recording, once per pass: tells the pass's
    // refusals, and ends playback (true) when a pass from the first record
    // refused records and made no packet at all, as a recording that can
    // no longer be read ends it.
    bool end_pass();

    // Ends playback that cannot go on because the recording can no longer
    // be read: the reason is printed and kept for the error callback, and
    // the player is stopped as stop() leaves it (a request made meanwhile is
    // overridden). fail takes the state lock, stop_after_failure needs it
    // held.
    void fail(const std::string& reason);
    void stop_after_failure(const std::string& reason);
    std::string cannot_open() const { return "the recording cannot be opened: " + meta_filename; }
    std::string cannot_read() const { return "the recording cannot be read: " + meta_filename; }
    std::string nothing_playable() const
    {
        return "the recording holds no record that can be played: " + meta_filename;
    }
    // Runs the call under the reader lock, then hands the reason of a
    // failure it met, if any, to the error callback.
    template <typename Call> auto with_reader_lock(Call call);
    void report_failure(const std::string& reason);

    // The state requests, under the state lock.
    void request(DataPlayer::State state);
    DataPlayer::State current_state() const { return pending_state.value_or(applied_state); }

    const std::string meta_filename;
    const int count;
    long long duration = 0;

    // A looped pass lasts at least this long in real time at any positive
    // rate: a recording whose records share one time (or lie a millisecond
    // apart) would otherwise start pass after pass at once, a flood of its
    // records and a busy reader thread, for as long as it plays.
    static constexpr std::chrono::milliseconds minimum_loop_pass { 100 };
    // When the pass being played began: play from the start, or a loop.
    std::chrono::steady_clock::time_point pass_began;

    // What the pass under way came to: from the reader's (re)opening, a
    // rewind or a seek to the end of the recording.
    struct Pass {
        // It began at the first record, not at a seek's position.
        bool from_start = true;
        bool ended = false;
        bool made_packet = false;
        uint64_t refused = 0;
    };
    Pass pass;
    // Records that are no messages (user headers, performance status, the
    // header lines of CSV files) that one read passes over at most, so that
    // no read holds the reader lock for a whole recording of them.
    static constexpr int most_passed_over_per_read = 64;

    ReportThrottle refusal_lines;
    bool refusals_told = false;
    uint32_t last_refused_type = 0;
    size_t last_refused_size = 0;

    DataPlayer::State applied_state = DataPlayer::StoppedState;
    std::optional<DataPlayer::State> pending_state;
    bool stop_requested = false;
    bool position_set_while_stopped = false;

    // Time of the record held back or released last, ms from the start.
    std::atomic<long long> current_record_ms { 0 };
    std::atomic<float> rate { 1.0f };
    std::atomic<bool> loop_mode { false };
    std::atomic<DataTypes> filter { 0xFFFFFFFF };

    std::unique_ptr<DataPacketFormater> converter;
    ElapsedTimer clock;
    DataReader reader;
    // A converted packet that is not due yet.
    DataRecord pending_packet;

    // Order: reader lock, then state lock. A state request and a change of
    // the loop mode take the reader lock too, so that they wait for a read
    // under way; get_state takes the state lock alone.
    mutable std::mutex reader_lock;
    mutable std::mutex state_lock;

    // The reason of the failure that stopped playback, under the reader
    // lock, until it is handed to the error callback.
    std::string failure;
    std::mutex callback_lock;
    DataPlayer::ErrorCallback error_callback;

    // Wakes a playback connection's idle read when the application acts.
    void notify_change();
    // How long the next read may wait before something can be due.
    std::chrono::microseconds idle_time(std::chrono::microseconds limit) const;
    mutable std::mutex change_lock;
    mutable std::condition_variable changed;
    unsigned long long change_count = 0;
};

int DataPlayerPrivate::open_reader()
{
    if (reader.open(meta_filename, count) != 0)
        return 1;
    converter = std::make_unique<DataPacketFormater>(reader.get_meta_version());
    return 0;
}

void DataPlayerPrivate::close_reader()
{
    tell_untold_refusals();
    reader.close();
    pass = Pass();
    clock.stop();
    pending_packet = DataRecord();
    // At a negative rate the position is the record's time: back at 0.
    current_record_ms = 0;
}

void DataPlayerPrivate::fail(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(state_lock);
    stop_after_failure(reason);
}

void DataPlayerPrivate::stop_after_failure(const std::string& reason)
{
    close_reader();
    report_line("WARNING: playback stopped: " + reason);
    failure = reason;
    pending_state.reset();
    stop_requested = false;
    position_set_while_stopped = false;
    applied_state = DataPlayer::StoppedState;
}

template <typename Call> auto DataPlayerPrivate::with_reader_lock(Call call)
{
    std::string failed;
    const auto result = [&] {
        std::lock_guard<std::mutex> lock(reader_lock);
        const auto called = call();
        failed = std::exchange(failure, std::string());
        return called;
    }();
    if (!failed.empty())
        report_failure(failed);
    return result;
}

void DataPlayerPrivate::report_failure(const std::string& reason)
{
    DataPlayer::ErrorCallback callback;
    {
        std::lock_guard<std::mutex> lock(callback_lock);
        callback = error_callback;
    }
    if (!callback)
        return;
    // The reader thread that meets the failure must go on reading.
    try {
        callback(reason);
    } catch (const std::exception& e) {
        report_line(std::string("WARNING: error callback failed: ") + e.what());
    } catch (...) {
        report_line("WARNING: error callback failed");
    }
}

void DataPlayerPrivate::request(DataPlayer::State state)
{
    const DataPlayer::State current = current_state();
    if (state == current)
        return;
    pending_state = state;
    switch (state) {
    case DataPlayer::PlayingState:
        clock.start(current == DataPlayer::PausedState || position_set_while_stopped);
        break;
    case DataPlayer::StoppedState:
        stop_requested = true;
        clock.stop();
        break;
    case DataPlayer::PausedState:
        clock.pause();
        break;
    }
    position_set_while_stopped = false;
}

void DataPlayerPrivate::apply_state()
{
    // The state lock stays held while the change acts on the clock, so that
    // a request made meanwhile acts on the clock after it, not before.
    std::lock_guard<std::mutex> lock(state_lock);
    DataPlayer::State old_state = applied_state;
    const DataPlayer::State new_state = current_state();
    pending_state.reset();
    applied_state = new_state;
    if (stop_requested) {
        stop_requested = false;
        // A stop followed by another request before this read: rewind now.
        if (new_state != DataPlayer::StoppedState) {
            close_reader();
            old_state = DataPlayer::StoppedState;
        }
    }
    if (old_state == new_state)
        return;
    switch (new_state) {
    case DataPlayer::PlayingState:
        if (!reader.is_open() && open_reader() != 0) {
            stop_after_failure(cannot_open());
            return;
        }
        clock.start(old_state == DataPlayer::PausedState);
        if (old_state == DataPlayer::StoppedState)
            pass_began = std::chrono::steady_clock::now();
        break;
    case DataPlayer::StoppedState:
        close_reader();
        break;
    case DataPlayer::PausedState:
        clock.pause();
        break;
    }
}

bool DataPlayerPrivate::too_early_to_return_packet() const
{
    const float r = rate;
    if (r < 0)
        return false;
    if (r == 0)
        return true;
    return clock.elapsed() < current_record_ms;
}

bool DataPlayerPrivate::read_packet(unsigned char* buffer, unsigned length, unsigned* size)
{
    apply_state();
    *size = 0;
    Bytes packet;
    const Take taken = take_packet(length, false, packet);
    if (taken != Take::packet)
        return taken == Take::failed;
    std::memcpy(buffer, packet.data(), packet.size());
    *size = static_cast<unsigned>(packet.size());
    return false;
}

// The state is applied once for all of them: they are what one read takes.
std::size_t DataPlayerPrivate::read_packets(std::vector<Bytes>& packets, unsigned length)
{
    apply_state();
    unsigned room = length;
    Bytes packet;
    for (bool first = true; room > 0; first = false) {
        if (take_packet(room, !first, packet) != Take::packet)
            break;
        room -= static_cast<unsigned>(packet.size());
        packets.push_back(std::move(packet));
        packet = Bytes();
    }
    return length - room;
}

DataPlayerPrivate::Take DataPlayerPrivate::take_packet(unsigned room, bool hold_longer, Bytes& packet)
{
    if (!reader.is_open())
        return Take::failed;
    const bool playing = applied_state == DataPlayer::PlayingState;
    if (reader.at_end()) {
        if (pending_packet.is_valid)
            return playing && room != 0 ? release_pending(room, hold_longer, packet) : Take::nothing;
        if (end_pass())
            return Take::failed;
        const bool loop = loop_mode;
        if (!loop || !playing)
            return loop ? Take::nothing : Take::failed;
        if (too_soon_for_next_pass())
            return Take::nothing;
        close_reader();
        if (open_reader() != 0) {
            fail(cannot_open());
            return Take::failed;
        }
        clock.start(false);
        pass_began = std::chrono::steady_clock::now();
    }
    if (!playing || room == 0)
        return Take::nothing;
    if (pending_packet.is_valid)
        return release_pending(room, hold_longer, packet);
    return take_next_record(room, hold_longer, packet);
}

// Unpaced playback (a negative rate) loops as fast as it is read: the
// caller asked for every packet at once.
bool DataPlayerPrivate::too_soon_for_next_pass() const
{
    return rate > 0 && std::chrono::steady_clock::now() - pass_began < minimum_loop_pass;
}

bool DataPlayerPrivate::end_pass()
{
    if (pass.ended)
        return false;
    pass.ended = true;
    if (pass.refused == 0)
        return false;
    if (!refusals_told) {
        tell_untold_refusals();
        refusals_told = true;
    }
    if (!pass.from_start || pass.made_packet)
        return false;
    fail(nothing_playable());
    return true;
}

void DataPlayerPrivate::refuse(uint32_t data_type, size_t size, std::initializer_list<std::string> lines)
{
    ++pass.refused;
    last_refused_type = data_type;
    last_refused_size = size;
    if (refusals_told)
        return;
    switch (refusal_lines.report(std::chrono::steady_clock::now())) {
    case ReportThrottle::Telling::InFull:
        for (const std::string& line : lines)
            if (!line.empty())
                report_line(line);
        break;
    case ReportThrottle::Telling::Summary:
        report_line(refusal_summary(refusal_lines.summarised()));
        break;
    case ReportThrottle::Telling::Counted:
        break;
    }
}

std::string DataPlayerPrivate::refusal_summary(uint64_t records) const
{
    return "WARNING: " + std::to_string(records) + (records == 1 ? " more record" : " more records")
        + " could not be played (last: data_type: " + std::to_string(last_refused_type)
        + ", size: " + std::to_string(last_refused_size) + ")";
}

void DataPlayerPrivate::tell_untold_refusals()
{
    if (const uint64_t untold = refusal_lines.flush())
        report_line(refusal_summary(untold));
}

// Reads records until one is taken, held back or refused, or a few that are
// no messages were passed over.
DataPlayerPrivate::Take DataPlayerPrivate::take_next_record(unsigned room, bool hold_longer, Bytes& packet)
{
    for (int passed_over = 0; passed_over < most_passed_over_per_read; ++passed_over) {
        if (reader.at_end())
            return Take::nothing;
        // Damaged records are passed over by the reader: a read that fails
        // meets files that were removed, cut or fail to read since the
        // reader opened them, and reading on would fail the same way.
        unsigned unread = 0;
        DataRecord record = reader.read_record_within(longest_played, &unread);
        if (!record.is_valid) {
            fail(cannot_read());
            return Take::failed;
        }
        // The close entry that ends a recording comes back as an empty
        // record; it was never a module message.
        if (record.data.empty() && unread == 0 && reader.at_end())
            return Take::nothing;
        if (record.is_user_header || record.data_type == PerformanceStatusType)
            continue;
        if (unread > 0) {
            refuse(record.data_type, unread,
                { "WARNING: record longer than any message of its type, left unread",
                    "data_type: " + std::to_string(record.data_type) + ", size: " + std::to_string(unread) });
            return Take::failed;
        }
        std::string warning;
        std::optional<Bytes> converted = convert(record, &warning);
        if (converted && converted->size() > room && !hold_longer)
            return too_large(record.data_type, converted->size(), room);
        if (converted && !converted->empty()) {
            pass.made_packet = true;
            current_record_ms = record.epoch - reader.get_start_epoch();
            if (converted->size() > room || too_early_to_return_packet()) {
                record.data = std::move(*converted);
                pending_packet = std::move(record);
                return Take::nothing;
            }
            packet = std::move(*converted);
            return Take::packet;
        }
        // The header line of a data file; one unlike its type's is refused
        // with its warning, and reading goes on.
        if (record.is_csv_header()) {
            if (!warning.empty())
                refuse(record.data_type, record.data.size(), { warning });
            continue;
        }
        refuse(record.data_type, record.data.size(),
            { warning, "WARNING: failed to convert bytes from disk to valid packet",
                "data_type: " + std::to_string(record.data_type)
                    + ", size: " + std::to_string(record.data.size()) });
        return Take::failed;
    }
    return Take::nothing;
}

std::optional<Bytes> DataPlayerPrivate::convert(const DataRecord& record, std::string* warning) const
{
    // A damaged CSV field throws from the number conversion; it costs that
    // record, never the playback.
    try {
        return converter->from_disk(record.data_type, record.data, warning);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

DataPlayerPrivate::Take DataPlayerPrivate::release_pending(unsigned room, bool hold_longer, Bytes& packet)
{
    if (too_early_to_return_packet())
        return Take::nothing;
    if (pending_packet.data.size() > room) {
        if (hold_longer)
            return Take::nothing;
        // The packet fitted the buffer it was read for; a caller that now
        // offers a smaller one loses it rather than its memory.
        const size_t size = pending_packet.data.size();
        const uint32_t data_type = pending_packet.data_type;
        pending_packet = DataRecord();
        return too_large(data_type, size, room);
    }
    packet = std::move(pending_packet.data);
    pending_packet = DataRecord();
    return Take::packet;
}

DataPlayerPrivate::Take DataPlayerPrivate::too_large(uint32_t data_type, size_t packet_size, unsigned length)
{
    refuse(data_type, packet_size,
        { "WARNING: buffer not large enough to fill packet of size: " + std::to_string(packet_size)
            + " (max size: " + std::to_string(length) + ")" });
    return Take::failed;
}

int DataPlayerPrivate::seek(long long ms)
{
    apply_state();
    if (!reader.is_open() && open_reader() != 0)
        return 1;
    if (reader.seek_ms(ms) != 0)
        return 1;
    clock.stop();
    clock.start(false);
    {
        std::lock_guard<std::mutex> state(state_lock);
        if (applied_state != DataPlayer::PlayingState)
            clock.pause();
        clock.set_elapsed(ms);
        position_set_while_stopped = applied_state == DataPlayer::StoppedState;
    }
    pending_packet = DataRecord();
    current_record_ms = ms;
    pass = Pass();
    pass.from_start = ms == 0;
    return 0;
}

void DataPlayerPrivate::notify_change()
{
    {
        std::lock_guard<std::mutex> lock(change_lock);
        ++change_count;
    }
    changed.notify_all();
}

std::chrono::microseconds DataPlayerPrivate::idle_time(std::chrono::microseconds limit) const
{
    const float r = rate;
    if (applied_state != DataPlayer::PlayingState || r == 0)
        return limit;
    if (!pending_packet.is_valid)
        return reader.is_open() && !reader.at_end() ? std::chrono::microseconds(0) : limit;
    if (r < 0)
        return std::chrono::microseconds(0);
    if (clock.state() != ElapsedTimer::Running)
        return limit;
    const double clock_ms = static_cast<double>(current_record_ms - clock.elapsed());
    const double wait_us = std::max(0.0, clock_ms / r * 1000.0);
    return wait_us < static_cast<double>(limit.count())
        ? std::chrono::microseconds(static_cast<long long>(wait_us))
        : limit;
}

DataPlayer::DataPlayer(const std::string& meta_filename, int count)
    : d(std::make_unique<DataPlayerPrivate>(meta_filename, count))
{
    d->reader.set_filter(d->filter);
    if (d->open_reader() != 0)
        throw std::runtime_error("failed to open recording" + meta_filename);
    d->duration = d->reader.get_duration();
}

DataPlayer::~DataPlayer() = default;

void DataPlayer::play()
{
    set_state(PlayingState);
}

void DataPlayer::pause()
{
    set_state(PausedState);
}

void DataPlayer::stop()
{
    set_state(StoppedState);
}

void DataPlayer::set_state(State state)
{
    if (state != StoppedState && state != PlayingState && state != PausedState)
        return;
    {
        // After the read under way, if any: nothing it takes comes after
        // the request has returned.
        std::lock_guard<std::mutex> reading(d->reader_lock);
        std::lock_guard<std::mutex> lock(d->state_lock);
        d->request(state);
    }
    d->notify_change();
}

DataPlayer::State DataPlayer::get_state() const
{
    std::lock_guard<std::mutex> lock(d->state_lock);
    return d->current_state();
}

int DataPlayer::set_filter(DataTypes filter)
{
    {
        std::lock_guard<std::mutex> lock(d->reader_lock);
        if (d->reader.set_filter(filter) != 0)
            return 1;
        d->filter = filter;
    }
    d->notify_change();
    return 0;
}

void DataPlayer::set_error_callback(ErrorCallback callback)
{
    std::lock_guard<std::mutex> lock(d->callback_lock);
    d->error_callback = std::move(callback);
}

DataTypes DataPlayer::get_filter() const
{
    return d->filter;
}

void DataPlayer::set_playback_rate(float rate)
{
    if (!d->clock.set_tick_rate(rate))
        return;
    d->rate.exchange(rate);
    d->notify_change();
}

float DataPlayer::get_playback_rate() const
{
    return d->rate;
}

void DataPlayer::set_loop_mode_enabled(bool enabled)
{
    {
        // A read under way that has begun a new pass ends first; every read
        // after it sees the new mode.
        std::lock_guard<std::mutex> reading(d->reader_lock);
        d->loop_mode.exchange(enabled);
    }
    d->notify_change();
}

bool DataPlayer::get_loop_mode_enabled() const
{
    return d->loop_mode;
}

int DataPlayer::set_position(long long ms)
{
    if (ms < 0 || ms > d->duration)
        return 1;
    const int status = d->with_reader_lock([&] { return d->seek(ms); });
    d->notify_change();
    return status;
}

long long DataPlayer::get_position() const
{
    if (d->rate < 0)
        return d->current_record_ms;
    return std::clamp<long long>(d->clock.elapsed(), 0, d->duration);
}

long long DataPlayer::get_duration() const
{
    return d->duration;
}

std::string DataPlayer::meta_filename() const
{
    return d->meta_filename;
}

int DataPlayer::open()
{
    std::lock_guard<std::mutex> lock(d->reader_lock);
    return d->open_reader();
}

bool DataPlayer::is_open() const
{
    std::lock_guard<std::mutex> lock(d->reader_lock);
    return d->reader.is_open();
}

bool DataPlayer::at_end() const
{
    std::lock_guard<std::mutex> lock(d->reader_lock);
    return d->reader.at_end() && !d->pending_packet.is_valid;
}

bool DataPlayer::read_packet(unsigned char* buffer, unsigned length, unsigned* size)
{
    return d->with_reader_lock([&] { return d->read_packet(buffer, length, size); });
}

std::size_t DataPlayer::read_packets(std::vector<std::vector<unsigned char>>& packets, unsigned length)
{
    return d->with_reader_lock([&] { return d->read_packets(packets, length); });
}

void DataPlayer::rewind()
{
    {
        std::lock_guard<std::mutex> lock(d->reader_lock);
        if (d->reader.seek_byte(0) == 0) {
            // A packet held back from further on would otherwise come before
            // the first records.
            d->pending_packet = DataRecord();
            d->pass = DataPlayerPrivate::Pass();
        }
    }
    d->notify_change();
}

unsigned long long DataPlayer::changes() const
{
    std::lock_guard<std::mutex> lock(d->change_lock);
    return d->change_count;
}

void DataPlayer::wait_for_packet(unsigned long long seen_changes, std::chrono::microseconds limit) const
{
    std::chrono::microseconds wait;
    {
        std::lock_guard<std::mutex> lock(d->reader_lock);
        wait = d->idle_time(limit);
    }
    std::unique_lock<std::mutex> lock(d->change_lock);
    d->changed.wait_for(lock, wait, [&] { return d->change_count != seen_changes; });
}

} // namespace Sarvik
