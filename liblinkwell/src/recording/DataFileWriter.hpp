// The data files of a recording, on the recorder thread: opening a type's
// file under a ".writing" name with its headers (user header, CSV header
// line, the radar settings file beside baseband data), writing records into
// it with their byte counts for the index, and closing it under its final
// name.
//
// Records are gathered: a write puts them into the file's buffer in memory,
// and flush() writes a file's buffer in one write, so that a slow device
// costs one system call per file and flush instead of one per record. The
// index entries of gathered records wait with them and are made only once
// their bytes are in the file, so that the index never points past what a
// data file holds; a buffer only ever holds whole records, and what a failed
// write leaves of a record is cut off again.
//
// A data file that refuses a write or an open for want of room or of
// permission (a full disk, a quota, a size limit, a file system turned
// read-only) is not tried again for the packets of its type that waited
// meanwhile: they are dropped (drop_refused), so that a backlog on a full
// disk ends at once instead of failing write after write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "recording/MetaData.hpp"
#include "recording/SessionMetaData.hpp"
#include "recording/TaskClock.hpp"

namespace Sarvik {

class RecorderReports;
class SessionIndexWriter;
class SideFileWriter;

class DataFileWriter {
public:
    DataFileWriter(RecorderReports& reports, SessionIndexWriter& index, SideFileWriter& side_files,
        const TaskClock& clock);

    // Opens the type's data file under the base name unless it is open with
    // its headers; false with the error text on failure (an open refused
    // for want of room or permission also marks the type, see
    // drop_refused).
    bool ensure_open(
        MetaData& meta, SessionMetaData& session, const std::string& basename, std::string& error);
    // Gathers bytes for the type's data file and counts them for the index:
    // under the type, or its complement for the user header. False (and
    // reported) when the file or the session's index file is not open;
    // the bytes reach the file at the next flush().
    bool write(MetaData& meta, SessionMetaData& session, const uint8_t* data, size_t size, bool header);
    // Drops a packet of the type taken at `taken` (steady clock) when its
    // data file refused a write or an open later than that, telling it as
    // one more failure of the refusal's text; false (and nothing done)
    // otherwise.
    bool drop_refused(const MetaData& meta, std::chrono::steady_clock::time_point taken);
    // Whether the session has gathered enough to be flushed before its next
    // packet: gather_bytes, or as many entries as fit in a block of the
    // index file (SessionIndexWriter::entries_per_block).
    static bool flush_due(const SessionMetaData& session);
    // Writes what the session's data files have gathered, each file's in one
    // write, in the order they began gathering, and then hands the entries
    // of the records now in their files to the index file writer, which has
    // made room for them before; where it could not (the disk is nearly
    // full), in runs of a few hundred entries instead, each followed by its
    // entries. A write that fails keeps the records it wrote whole and cuts
    // off the rest and what the file gathered behind them, which get no
    // entries; each record lost is reported as one failure, and a write
    // refused for want of room or permission marks the type (drop_refused).
    void flush(SessionMetaData& session);
    // Closes the type's data file under its final name (an empty one is
    // removed) and announces it, after flushing the session.
    void close(MetaData& meta, SessionMetaData& session);

    // A session's gathered bytes are flushed once they reach this many.
    static constexpr int64_t gather_bytes = 1024 * 1024;

private:
    bool ensure_header(MetaData& meta, SessionMetaData& session);
    // Writes the first `length` bytes the type's file has gathered; a
    // failure gives up all of them (see flush).
    void write_gathered(MetaData& meta, SessionMetaData& session, size_t length);
    // How many of the bytes the type's file has gathered belong to the
    // gathered entries from `from` to `to`.
    static size_t run_length(const MetaData& meta, const SessionMetaData& session, size_t from, size_t to);
    std::string rename(MetaData& meta);
    // Marks the type when its file's last failure refuses writes.
    static void note_refusal(MetaData& meta, const std::string& failure);

    RecorderReports& reports;
    SessionIndexWriter& index;
    SideFileWriter& side_files;
    const TaskClock& clock;
};

} // namespace Sarvik
