// Reads one session index file: checks it on open, reads its entries and,
// through the data files its file map names, its records in order, skips
// records of types outside a filter, and seeks by time and by byte.
//
// A recording comes from disk, from another machine or from a crash, so
// nothing in it is trusted: a file whose header breaks the format is refused
// on open, with a line on standard output; an entry met while reading that
// cannot be read, or that claims a record larger than MaxRecordSize, costs
// its own record only (reading passes over it and goes on with the next);
// never a crash, a hang, a read out of bounds or memory taken for bytes that
// are not there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <linkwell/Bytes.hpp>

#include "recording/AbstractMetaEntry.hpp"
#include "recording/MetaFileHeader.hpp"
#include "recording/UnicodeFile.hpp"

// One entry as read back.
struct MetaEntry {
    uint32_t epoch_offset = 0;
    uint32_t data_type = 0;
    uint32_t bytes_written = 0;
    uint32_t filename_index = 0;
    int64_t offset = 0;
    int64_t total_bytes_recorded = 0;
    uint8_t type = 0;
};

class RecordingMetaFile {
public:
    // Beside an index file while it is written: the names of its data files.
    static constexpr const char* JournalName = "sarvik_recording_meta_tmp.writing";

    // The largest record that is read: 32 MiB. A module's largest message
    // is a framed packet of at most 19,998 bytes (the receive buffer of a
    // live link holds 20,000), so a record (a stored packet, the CSV lines
    // of one, or the user header an application writes) stays far below
    // it; an entry that claims more is damaged, and a forged one cannot make
    // a reader take more memory than this for a record.
    static constexpr uint32_t MaxRecordSize = 32 * 1024 * 1024;

    // Results of read_record besides a byte count.
    static constexpr int ReadFailed = -1; // closed, at the end, or a read error
    static constexpr int NoEntry = -2; // no further entry could be read
    // The record's data file is missing, unreadable, outside the recording
    // or too short to hold it: the record is passed over (its type and time
    // are given, no bytes), and damage() says which file and why. Nothing is
    // printed: the caller reports each such file once.
    static constexpr int DataFileDamaged = -3;
    // The record's entry cannot be read (an unknown kind, a data type or
    // file that is none of the recording's, an offset outside any file) or
    // claims a record larger than MaxRecordSize: passed over as above, its
    // type given when the entry names one (else 0); damage() names the
    // index file.
    static constexpr int EntryDamaged = -4;
    // A close entry ended the file: no record, its type and time are given.
    static constexpr int EndedByClose = -5;

    // What a record passed over could not be read from: its data file, or,
    // for a damaged entry, this index file.
    struct Damage {
        std::string path;
        std::string reason;
        // The record was never passed over before by this object: a seek
        // back, or a peek and the read after it, pass over it again.
        bool first_time = false;
    };

    // Stores the name and opens the file.
    explicit RecordingMetaFile(const std::string& meta_filename);
    ~RecordingMetaFile();
    RecordingMetaFile(const RecordingMetaFile&) = delete;
    RecordingMetaFile& operator=(const RecordingMetaFile&) = delete;

    // Opens and checks the file and positions it at the first entry; each
    // refusal prints its line on standard output. True at once when open.
    bool open();
    bool is_open() const { return m_file.is_open(); }
    // Closes the index file and every data file; the header stays readable.
    void close();

    const MetaFileHeader& header() const { return m_header; }
    std::string session_id() const { return m_session_id; }
    std::string meta_filename() const { return m_meta_filename; }
    // The next index file of the session, resolved against this file's
    // directory; empty when none is linked.
    std::string next_meta_filename() const { return m_next_meta_filename; }
    std::vector<std::string> file_map() const { return m_file_map; }

    // The data-type mask that reading and skipping obey (not checked here).
    void set_filter(uint32_t filter) { m_filter = filter; }
    uint32_t filter() const { return m_filter; }

    // The offset of the next entry; -1 when closed.
    int64_t position() const;
    // Moves to an entry boundary from the first entry to one past the last;
    // a position outside is taken as the nearest end.
    void set_position(int64_t position);
    // True once no record that passes the filter is left.
    bool at_end() const;

    // Decodes the next entry and moves past it; false when none is left or
    // it cannot be read (a damaged entry is passed over: the next call gives
    // the one after it).
    bool read_meta_entry(MetaEntry* entry);
    // Copies the next record that passes the filter into the buffer, cut to
    // its length, and gives its stored data type (the complement of the type
    // bit for a user header) and its time in ms since 1970. Returns the
    // number of bytes copied, ReadFailed, NoEntry, DataFileDamaged,
    // EntryDamaged or EndedByClose. Each result but ReadFailed and NoEntry
    // moves past the record, whatever the length: a read of length 0 takes
    // its record and copies nothing. Only a record that its data file holds
    // whole is read, also when the length would take part of it.
    int read_record(char* buffer, uint32_t length, uint32_t* data_type, int64_t* epoch);
    // The longest record of a stored data type (for a user header the
    // complement of its type bit) whose bytes a reading wants.
    using Longest = uint32_t (*)(uint32_t stored_data_type);
    // The same into a vector that holds the record (at most max_length
    // bytes) and grows as its bytes are read, not at once to the size that
    // the entry claims. With longest given, a record that its entry makes
    // longer than longest(its stored data type) is taken without its bytes
    // (none is read) and *unread is the size its entry gives; else 0.
    int read_record(Bytes& record, uint32_t max_length, uint32_t* data_type, int64_t* epoch,
        Longest longest = nullptr, uint32_t* unread = nullptr);

    // After DataFileDamaged or EntryDamaged: what the record passed over
    // could not be read from.
    const Damage& damage() const { return m_damage; }
    // Passes over the next record that passes the filter when it cannot be
    // read: its entry is damaged or its data file cannot give it. Returns
    // DataFileDamaged or EntryDamaged then, as read_record does; else 0, the
    // position kept (the record can be read, no record is left, or a failing
    // read is ahead, which the next read reports).
    int pass_over_damaged_record(uint32_t* data_type, int64_t* epoch);

    // Positions at the first entry whose epoch offset is at least ms; false
    // (position kept) when closed or ms lies beyond the duration.
    bool seek_ms(uint32_t ms);
    // Positions at the entry whose stretch holds the byte; false (position
    // kept) when closed or the byte lies outside 0 .. bytes recorded.
    bool seek_byte(int64_t byte);
    // Closes the data files and positions one past the last entry.
    void fast_forward_to_eof();
    // Positions at the next record that passes the filter, or at the end.
    void fast_forward_to_next_data_record_with_filter();

    void print_header() const;

private:
    struct DataFile {
        std::unique_ptr<UnicodeFile> file;
        int64_t position = 0;
        int64_t size = 0;
        // The file's bytes from ahead_start on, read in one go: small
        // records come from here, so a recording of many small records costs
        // a system call per window instead of one per record.
        std::vector<char> ahead;
        int64_t ahead_start = 0;
    };
    static constexpr int64_t ReadAheadSize = 64 * 1024;
    // Larger records are read straight into the caller's buffer.
    static constexpr uint32_t ReadAheadRecordSize = 16 * 1024;
    // A record read into a vector grows by at most this much per read.
    static constexpr uint32_t GrowthSize = 1024 * 1024;
    // Entries are read ahead in chunks of whole entries.
    static constexpr size_t ChunkSize = 124 * AbstractMetaEntry::EntrySize;

    bool refuse(const std::string& message);
    bool read_header();
    bool read_file_map();
    // A file that was never closed: its file map from the journal beside it,
    // its entries up to the last whole one.
    bool recover();
    void read_journal(UnicodeFile& journal);
    void scan_entries();
    bool read_link(std::string* link);
    void resolve_link(const std::string& link);
    // Whether the resolved link leads to a file inside the directory it is
    // relative to once symbolic links are followed (a name that leads
    // nowhere yet counts as inside: it fails when read). A data file is
    // checked when it is opened: one that leads outside costs its own
    // records.
    bool link_inside(const std::string& link) const;
    // The header's bytes recorded is the running total of its last entry
    // (0 without entries).
    bool total_agrees();

    int64_t end_of_entries() const
    {
        return m_last_entry_offset + static_cast<int64_t>(AbstractMetaEntry::EntrySize);
    }
    bool read_at(int64_t position, char* buffer, size_t size, const char* read_failure);
    bool fill_chunk();
    // Fills every field; false when the entry breaks the format.
    bool decode_entry(const char* raw, MetaEntry* entry) const;

    // What reading makes of an entry.
    enum class Role {
        Record, // a record that passes the filter
        Close, // closes its data file
        Skipped, // a record of another type, or a damaged close entry
        Damaged, // a record that cannot be read from its entry
    };
    Role role_of(const MetaEntry& entry, bool whole) const;
    // Decodes the entry at the chunk's cursor, which stays there; false when
    // no entry is left or the chunk cannot be read.
    bool peek_entry(MetaEntry* entry, Role* role);

    int read_next_record(char* buffer, uint32_t length, Bytes* grow, uint32_t* data_type, int64_t* epoch,
        Longest longest, uint32_t* unread);
    // Moves past a record that was read or passed over, as reading does.
    void move_past(const MetaEntry& entry);
    // Passes over the entry's record, whose entry (EntryDamaged) or data
    // file (DataFileDamaged) cannot give it: gives its type (0 for an entry
    // that names none) and time, moves past it and notes what was damaged.
    int pass_over(const MetaEntry& entry, int result, uint32_t* data_type, int64_t* epoch);
    // Passes over the record when it cannot be read; 0 when it can.
    int pass_over_unreadable(const MetaEntry& entry, Role role, uint32_t* data_type, int64_t* epoch);
    // The entry's data file when it holds the whole record; null when it
    // cannot give it.
    DataFile* data_file_holding(const MetaEntry& entry);
    // The data file open for reading; null when it cannot be read (the
    // reason in m_unreadable, so that it is not tried again for each of its
    // records).
    DataFile* data_file(uint32_t index);
    std::string data_file_path(uint32_t index) const;
    // Reads size bytes at the offset, which the file holds.
    bool read_data(DataFile& file, int64_t offset, char* buffer, uint32_t size);
    bool read_direct(DataFile& file, int64_t offset, char* buffer, uint32_t size);
    // The same into the vector, grown as the bytes are read.
    bool read_growing(DataFile& file, int64_t offset, Bytes& record, uint32_t size);
    void close_data_file(uint32_t index);
    void close_data_files();

    // The entry field at a byte offset of the entry at the position.
    bool read_entry_field(int64_t position, size_t field_offset, size_t size, char* out);
    template <typename AtOrAfter>
    bool find_first_entry(int64_t guess_index, AtOrAfter at_or_after, int64_t* found);
    bool apply_seek(int64_t position);

    UnicodeFile m_file;
    std::string m_meta_filename;
    MetaFileHeader m_header;
    std::string m_session_id;
    std::string m_next_meta_filename;
    std::vector<std::string> m_file_map;
    // The file was never closed and is read as far as its entries go.
    bool m_unfinished = false;
    std::vector<DataFile> m_data_files;
    // Per data file: why it cannot be read; empty while it can.
    std::vector<std::string> m_unreadable;
    Damage m_damage;
    // Per entry, whether its record was passed over; kept over a close and
    // an open, sized when the first record is passed over (one bit per
    // entry: far less than the entries take in the file).
    std::vector<bool> m_passed_over;
    int64_t m_first_entry_offset = 0;
    int64_t m_last_entry_offset = 0;
    int64_t m_last_entry_index = -1;
    uint32_t m_filter = 0xFFFFFFFF;

    // The read-ahead chunk holds the entries from m_chunk_position -
    // m_chunk_end; its cursor is at the next entry.
    std::array<char, ChunkSize> m_chunk {};
    size_t m_chunk_cursor = 0;
    size_t m_chunk_end = 0;
    int64_t m_chunk_position = 0;
    // The index file's own read position; -1 when unknown after a failure.
    int64_t m_file_position = -1;
    // Entries that seeks look at, cached a chunk at a time.
    std::array<char, ChunkSize> m_window {};
    int64_t m_window_start = -1;
    size_t m_window_size = 0;
};
