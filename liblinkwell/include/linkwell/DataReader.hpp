// Reads a recorded session record by record in the order of recording: its
// index file and the chain of later index files of the same session, with a
// data-type filter and seeks by time and by byte across the whole chain.
// Status results are 0 for success and 1 for failure; nothing is thrown.
// One thread at a time.
//
// A session that was never closed (its recording process was killed or
// crashed, its disk filled up, or it is still being recorded) is read too,
// read only: an index file that still has the header of a file being written
// opens with a warning line on standard output, its data files named by the
// journal beside it ("sarvik_recording_meta_tmp.writing"), and reads up to
// its last whole entry; its duration, size and data types come from those
// entries. Such a file without its journal, and a header that breaks the
// format (its size too must be its entries' running total), is refused.
// Only regular files are read, and every file that a recording names (data
// files, later index files) must lie inside the recording: a name in an
// index file that leads elsewhere refuses that index file, a data file that
// a symbolic link takes out of the recording is not read (below).
//
// A record that cannot be read costs only itself: reading passes over it
// and goes on with the others. That is a record whose data file is missing,
// cannot be read, leads outside the recording or is shorter than its
// records, and one whose index entry is damaged (an unknown kind, a data
// type or data file that is none of the recording's, an offset outside any
// file) or claims more than the largest record that is read, 32 MiB (a
// module's largest message is a packet of at most 19,998 bytes). Each such
// data file or index file is reported once, with a warning line on standard
// output; the types of the records passed over are kept
// (get_damaged_data_types; an entry that names no type adds none) and they
// are counted (get_damaged_record_count). A read passes over those that
// follow its record at once, and a seek those at the place it reaches, so
// that at_end() is true after the last record that can be read, also when
// damage holds the last records: a loop that reads while !at_end() ends
// without a failed read (a session none of whose records can be read still
// fails its first read).
#pragma once

#include <memory>
#include <string>

#include "DataRecord.hpp"
#include "DataType.hpp"
#include "linkwell_export.h"

namespace Sarvik {

class DataReaderPrivate;

class LINKWELL_API DataReader {
public:
    DataReader();
    ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    // Opens the index file and up to count index files of its chain in all
    // (a negative count follows the whole chain, which ends at a file it has
    // opened already). All or nothing: a file that cannot be opened, that
    // belongs to another session, or whose size would take the chain's past
    // the largest a long long holds, fails the whole open. Fails for an
    // empty name, a count of 0 and a reader that is open.
    int open(const std::string& meta_filename, int count);
    bool is_open() const;
    // Forgets everything but the filter.
    void close();
    bool at_end() const;

    // Refuses 0 and masks with bits above the 23 types, except 0xFFFFFFFF
    // (every type), with a line on standard output.
    int set_filter(DataTypes filter);
    DataTypes get_filter() const;

    // Reads the next record that passes the filter into the buffer, cut to
    // its length, and moves on whatever the length: a record longer than
    // the buffer is cut, and a read of length 0 (the buffer may then be
    // null) takes its record without its bytes. Each output that is given
    // is set to 0 first.
    int read_record(unsigned char* buffer, unsigned length, unsigned* size, unsigned* data_type,
        long long* epoch, unsigned char* is_user_header);
    // The same, but the reader stays where it was.
    int peek_record(unsigned char* buffer, unsigned length, unsigned* size, unsigned* data_type,
        long long* epoch, unsigned char* is_user_header);
    // The next record whole; is_valid is false when the read failed.
    DataRecord read_record();
    DataRecord peek_record();

    // Positions at the first record at or after ms from the start; a time on
    // the boundary of two index files selects the end of the earlier one.
    int seek_ms(long long ms);
    // Positions at the record that holds the byte of the recording's data.
    int seek_byte(long long byte);

    long long get_start_epoch() const; // ms since 1970-01-01 UTC; -1 before open
    long long get_duration() const; // ms, the sum over the index files; -1 before open
    long long get_size() const; // bytes; -1 before open
    DataTypes get_data_types() const;
    // The largest record of the index files, at most the largest record
    // that is read (32 MiB): a buffer this long holds any record a read
    // gives.
    unsigned get_max_record_size() const;
    std::string get_session_id() const;
    unsigned get_meta_version() const;
    unsigned get_profile_id() const;
    // The data types of the records that were passed over since the open
    // because they cannot be read; 0 while every record read so far was
    // there. It grows as reading meets them.
    DataTypes get_damaged_data_types() const;
    // How many records were passed over since the open, each counted once
    // (also when a seek back or a peek passes over it again).
    long long get_damaged_record_count() const;

private:
    // Playback reads through this.
    friend class DataPlayerPrivate;
    // read_record(), but a record whose index entry makes it longer than
    // longest(its stored data type, the complement of the type bit for a
    // user header) comes without its bytes, which are not read, and *unread
    // is the size its entry gives (0 for a record that came whole).
    DataRecord read_record_within(unsigned (*longest)(unsigned stored_data_type), unsigned* unread);

    std::unique_ptr<DataReaderPrivate> d;
};

} // namespace Sarvik
