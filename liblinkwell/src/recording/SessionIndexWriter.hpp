// The index side of a recording session, on the recorder thread: the
// session directory and its sub-directories, the index file with its
// file-map journal, the entries of each written packet and closed data file,
// and the close that completes an index file, renames it and links the one
// before it to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "recording/AbstractMetaEntry.hpp"
#include "recording/MetaData.hpp"
#include "recording/SessionMetaData.hpp"
#include "recording/TaskClock.hpp"

namespace Sarvik {

class RecorderReports;
class SideFileWriter;

class SessionIndexWriter {
public:
    // Called when the session directory's name was taken by something else
    // since the session was set up: it gives the session a free name and
    // points its types at it.
    using RenameDirectory = std::function<void(SessionMetaData&)>;

    // Index files are opened, and entries and closes dated, at the moments
    // of the clock.
    SessionIndexWriter(RecorderReports& reports, SideFileWriter& side_files, RenameDirectory rename_directory,
        const TaskClock& clock);

    // Opens the session's index file and journal unless they are open,
    // making the session directory and sub-directory first; false with the
    // error text on failure.
    bool ensure_open(SessionMetaData& session, std::string& error);
    // Takes the entries of the bytes the packet put into the type's data
    // file (the session's current_bytes_written) into the session's
    // gathered entries, where they wait, with their bytes, for the flush of
    // the data files (DataFileWriter::flush).
    void write_entries(MetaData& meta, SessionMetaData& session);
    // Takes storage in the open index file for the entries of the records
    // the session has gathered, before they are written to their data
    // files: should those take the last room on the disk, their entries
    // still fit (see index_reserve in the source). False when the disk has
    // not that much room left (or no index file is open).
    bool make_room_for_entries(SessionMetaData& session);
    // Makes the gathered entries from `from` to `to` of the bytes that
    // reached their data files (those a failed write cut off are dropped),
    // in the order their bytes were written, entering a file into the file
    // map before its first entry, and writes them in blocks; with flush on
    // write, all of them at once. Their data files were flushed just before.
    void write_gathered_entries(SessionMetaData& session, size_t from, size_t to);
    // Tells the journal the name that a data file of the file map took at
    // its close, for a reader of an index file that is never closed.
    void note_final_name(SessionMetaData& session, int file_index, const std::string& name);
    // Writes the entries that wait in memory, then checks the directory.
    void write_waiting_entries(SessionMetaData& session);
    // Reports, once per session, that the directory of the open index file
    // is gone (removed, or replaced by another).
    void check_directory(SessionMetaData& session);
    // The close entry of the type's data file, when it has entries.
    void write_close_entry(const MetaData& meta, SessionMetaData& session);
    // Closes the index file; `continuing` when a later one of the session
    // follows. The session's data files are closed (and so flushed) before.
    void close(SessionMetaData& session, bool continuing);

    // Milliseconds from the opening of the session's index file to the
    // clock's moment.
    uint32_t epoch_offset(const SessionMetaData& session) const;

    // Index entries wait in memory until this many bytes of them are ready
    // (or the recorder has written what was queued), and go into the index
    // file in one write, into storage taken for them before.
    static constexpr size_t entry_block_size = 1024 * 1024;
    static constexpr size_t entries_per_block = entry_block_size / AbstractMetaEntry::EntrySize;
    // Where the disk has no room for the storage such a block needs, the
    // records are written in runs whose entries fill a block of this size.
    static constexpr size_t small_entry_block_size = 8 * 1024;
    static constexpr size_t entries_per_small_block = small_entry_block_size / AbstractMetaEntry::EntrySize;

private:
    bool create_session_directory(SessionMetaData& session, std::string& error);
    bool open_index_file(SessionMetaData& session, const std::string& directory, std::string& error);
    bool write_meta_entry(SessionMetaData& session, const AbstractMetaEntry& entry);
    // Adds a valid entry to the session's pending block; false for an
    // invalid one.
    bool add_meta_entry(SessionMetaData& session, const AbstractMetaEntry& entry);
    bool write_pending_entries(SessionMetaData& session);
    void append_to_journal(SessionMetaData& session, uint32_t file_index, const std::string& name);
    bool complete_index_file(SessionMetaData& session);
    // Keeps storage taken behind the end of the index file for the entries
    // that wait and `coming` bytes more, and the standing reserve; false
    // when it holds less than those entries and the smallest reserve.
    bool keep_reserve(SessionMetaData& session, int64_t coming = 0);
    // How many bytes of whole entries of the pending block reached the index
    // file in a write that failed part way.
    static int64_t whole_entries_written(SessionMetaData& session);
    // The bytes that the write entries among the first `length` bytes count.
    static int64_t bytes_counted(const Bytes& entries, int64_t length);
    void link_previous_index_file(
        const SessionMetaData& session, const std::string& previous, const std::string& next);

    RecorderReports& reports;
    SideFileWriter& side_files;
    RenameDirectory rename_directory;
    const TaskClock& clock;
};

// The working directory of a session: its directory and its current
// sub-directory.
std::string working_directory_of(const SessionMetaData& session);

} // namespace Sarvik
