// Replays a recorded session as if a module were attached. The player has no
// thread of its own: the reader thread of a connection made for playback asks
// it for packets, and it releases each stored record, turned back into the
// module message it was recorded from, once the playback clock has reached
// the record's time. The application drives it from its own thread.
//
// The player stays its creator's: it must outlive every connection that
// plays it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataType.hpp"
#include "linkwell_export.h"

class PlaybackModuleIo;

namespace Sarvik {

class DataPlayerPrivate;

class LINKWELL_API DataPlayer {
public:
    enum State { StoppedState = 0, PlayingState = 1, PausedState = 2 };

    // Opens the recording (count as for DataReader::open) and is stopped at
    // its first record. Throws std::runtime_error "failed to open recording"
    // followed directly by the name when the recording cannot be opened.
    DataPlayer(const std::string& meta_filename, int count);
    ~DataPlayer();
    DataPlayer(const DataPlayer&) = delete;
    DataPlayer& operator=(const DataPlayer&) = delete;

    // Requests act on the playback clock at once and on the recording at the
    // connection's next read (or the next set_position). A request made
    // while the connection reads returns once that read has ended, so that
    // nothing the read takes comes after it: once stop() has returned, no
    // more of the stopped pass is read. Stop rewinds: the next play starts
    // at the first record, or where set_position put it.
    void play();
    void pause();
    void stop();
    void set_state(State state);
    // The state requested last, also before it has been applied.
    State get_state() const;

    // 0 accepted, 1 refused (0, or bits above the 23 types but not all).
    int set_filter(DataTypes filter);
    DataTypes get_filter() const;

    // Above 0 the speed factor; 0 freezes playback; below 0 releases every
    // packet as soon as the connection reads. Not a number, positive
    // infinity and a positive rate too small to advance the playback clock
    // (such as 1e-40) are refused: the rate and the position stay.
    void set_playback_rate(float rate);
    float get_playback_rate() const;

    // Whether playback starts again at the first record after the last. At
    // a positive rate a pass lasts at least 100 ms, so that a recording of
    // no length does not start pass after pass at once. Made while the
    // connection reads, the change returns once that read has ended: once
    // the loop is turned off, no new pass begins.
    void set_loop_mode_enabled(bool enabled);
    bool get_loop_mode_enabled() const;

    // Moves to the first record at or after ms from the recording's start;
    // 0 positioned, 1 for a time outside 0 .. duration or a failed seek.
    int set_position(long long ms);
    // ms from the recording's start, at most the duration.
    long long get_position() const;
    long long get_duration() const;
    std::string meta_filename() const;

    // Records that cannot be played (no module message can be made of their
    // bytes, or it does not fit the connection's read buffer) are passed
    // over. A record whose index entry makes it longer than any module
    // message of its type is stored in is one of them, passed over without
    // its bytes being read (as user headers and performance status records
    // are, which are never played). The first is told on standard output in
    // full, the others are counted and told in a line "WARNING: <n> more
    // records could not be played (last: data_type: <type>, size: <bytes>)"
    // at most once a second and when the pass through the recording ends or
    // playback stops; once a pass has ended with such records, the passes
    // after it (a loop) tell nothing more of them.
    //
    // Playback that cannot go on because the recording can no longer be read
    // (its index or data files were removed, cut or fail to read, or it
    // cannot be opened again for a loop or a play after a stop), or because
    // a pass from its first record to its end could play none of its
    // records (its data files hold zeros, say), stops, as stop() does: the
    // next play() starts again from the first record. The reason ("the
    // recording cannot be read: ", "the recording cannot be opened: " or
    // "the recording holds no record that can be played: " and the index
    // file's name) is printed on standard output after "WARNING: playback
    // stopped: " and handed to this callback, on the thread whose read or
    // set_position met the failure (a playback connection's reader thread),
    // without any lock of the player held, so that it may call the player.
    // An empty function removes it.
    using ErrorCallback = std::function<void(const std::string&)>;
    void set_error_callback(ErrorCallback callback);

private:
    // The playback connection's I/O reads packets through the operations
    // below, on the connection's reader thread.
    friend class ::PlaybackModuleIo;

    // Opens the recording again after a stop; 1 when it is open already.
    int open();
    bool is_open() const;
    // No record is left to read and none is held back.
    bool at_end() const;
    // Places the next packet that is due into the buffer and gives its size
    // (0 when nothing is due). Never waits, and reads at most one record
    // that is a message and a few that are none. True when nothing could be
    // produced because of the end, a stop, a record that cannot be played
    // or a recording that can no longer be read (which stops playback, see
    // set_error_callback).
    bool read_packet(unsigned char* buffer, unsigned length, unsigned* size);
    // Appends the packets that are due, as read_packet would place them one
    // by one, while their sizes add up to at most length; the first that does
    // not fit behind others is held back for the next read. Never waits.
    // Returns their bytes.
    std::size_t read_packets(std::vector<std::vector<unsigned char>>& packets, unsigned length);
    // Moves the recording back to its first record; the clock runs on.
    void rewind();
    // Counts the calls that may make a packet due sooner (state, position,
    // rate, filter, loop mode, rewind).
    unsigned long long changes() const;
    // Waits, at most the limit, until the packet held back is due or the
    // count of changes is no longer the one seen; at once when a next
    // record is waiting to be read.
    void wait_for_packet(unsigned long long seen_changes, std::chrono::microseconds limit) const;

    std::unique_ptr<DataPlayerPrivate> d;
};

} // namespace Sarvik
