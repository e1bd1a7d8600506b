/*
 * Manages each data type's file in a recording session: it opens the file under a temporary name
 * with its headers, buffers records in memory, writes the buffers out in step with the index file,
 * and closes the file under its final name. write() only adds bytes to a MetaData buffer and
 * updates the session's counters. flush() writes those buffers and then passes the matching
 * entries to SessionIndexWriter. For each type, MetaData::file_size counts gathered bytes as well
 * as written ones, so the file offset of the first gathered byte is always file_size minus
 * gathered.size(). close() flushes the whole session before it writes the type's close entry.
 */
#include "recording/DataFileWriter.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "log/ConsoleAndFileLogger.hpp"
#include "recording/RecordFormats.hpp"
#include "recording/RecorderReports.hpp"
#include "recording/RecordingNames.hpp"
#include "recording/SessionIndexWriter.hpp"
#include "recording/SideFileWriter.hpp"
#include <linkwell/DataRecorder.hpp>
#include <linkwell/RecordingTime.hpp>

namespace Sarvik {

namespace {

// Suffix a file carries while open; rename() strips exactly this many characters, so close() calls
// it only when has_extension() confirms the suffix.
const std::string writing_extension = ".writing";

std::string display(DataType type)
{
    return DataRecorder::data_type_to_string(type);
}

// A text shorter than the prefix compares unequal, so the result is false rather than out of
// range.
bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string describe_failure(const UnicodeFile& file)
{
    return file.filename() + ": " + file.error_text();
}

} // namespace

// Keeps references only, so the four objects must outlive this writer.
DataFileWriter::DataFileWriter(RecorderReports& reports_, SessionIndexWriter& index_,
    SideFileWriter& side_files_, const TaskClock& clock_)
    : reports(reports_)
    , index(index_)
    , side_files(side_files_)
    , clock(clock_)
{ }

bool DataFileWriter::write(
    MetaData& meta, SessionMetaData& session, const uint8_t* data, size_t size, bool header)
{
    // Both checks come before any counter changes, so a refused write leaves the session
    // untouched.
    if (!meta.file.is_open()) {
        reports.report_error("failed writing file " + meta.file.filename() + ": it is not open.");
        return false;
    }
    std::string error;
    if (!index.ensure_open(session, error)) {
        reports.report_error(error);
        return false;
    }
    // A file joins session.gathering once, with its first non-empty write since the last flush;
    // that list sets the order flush() writes files in.
    if (meta.gathered.empty() && size > 0)
        session.gathering.push_back(&meta);
    meta.gathered.insert(meta.gathered.end(), data, data + size);
    session.gathered_bytes += static_cast<int64_t>(size);
    meta.last_write_at = clock.steady();
    meta.has_written = true;
    meta.file_size += static_cast<int64_t>(size);
    session.bytes_recorded += static_cast<int64_t>(size);
    // Header bytes are counted apart from records by complementing the type; for example, type 3
    // is counted under key 0xFFFFFFFC.
    const uint32_t key = header ? ~static_cast<uint32_t>(meta.data_type) : meta.data_type;
    session.current_bytes_written[key] += static_cast<uint32_t>(size);
    return true;
}

bool DataFileWriter::drop_refused(const MetaData& meta, std::chrono::steady_clock::time_point taken)
{
    // A packet taken at exactly the moment of refusal is still dropped.
    if (taken > meta.refused_at)
        return false;
    reports.report_error(meta.refusal);
    return true;
}

void DataFileWriter::note_refusal(MetaData& meta, const std::string& failure)
{
    // Other failures leave the type unmarked, so later packets still try the file.
    if (!meta.file.refuses_writes())
        return;
    // The real clock, not the task's: every packet handed over before the
    // failure was seen waits for a file that takes nothing.
    meta.refused_at = std::chrono::steady_clock::now();
    meta.refusal = failure;
}

bool DataFileWriter::flush_due(const SessionMetaData& session)
{
    // Either limit triggers a flush; for example, 1 MiB of bytes from a single huge record is
    // enough even with only one entry.
    return session.gathered_bytes >= gather_bytes
        || session.gathered_entries.size() >= SessionIndexWriter::entries_per_block;
}

void DataFileWriter::flush(SessionMetaData& session)
{
    const std::vector<SessionMetaData::GatheredEntry>& entries = session.gathered_entries;
    // In one run when the index file has room kept for all the entries; else
    // (the disk is nearly full) in runs of a small block of entries, each
    // followed by its entries, so that the data files meet the full disk
    // while the index file still has room for the entries of what they took.
    const bool room = index.make_room_for_entries(session);
    const size_t run = room ? entries.size() : SessionIndexWriter::entries_per_small_block;
    size_t from = 0;
    // The loop body runs at least once, even with no entries, so bytes with no entry (such as a
    // lone header) are still written, as the last run.
    do {
        const size_t to = std::min(entries.size(), from + run);
        // The last run also writes bytes that have no entry.
        const bool last = to == entries.size();
        for (MetaData* meta : session.gathering)
            write_gathered(
                *meta, session, last ? meta->gathered.size() : run_length(*meta, session, from, to));
        index.write_gathered_entries(session, from, to);
        if (!room)
            index.write_waiting_entries(session);
        from = to;
    } while (from < entries.size());
    session.gathered_entries.clear();
    session.gathering.clear();
    session.gathered_bytes = 0;
}

// Example: file_size 1000 with 300 bytes gathered gives start 700; entries in range at offsets 700
// (100 bytes) and 800 (50 bytes) give end 850, so the length is 150. A file with no entries in the
// range gets 0, and write_gathered() then does nothing.
size_t DataFileWriter::run_length(
    const MetaData& meta, const SessionMetaData& session, size_t from, size_t to)
{
    const int64_t start = meta.file_size - static_cast<int64_t>(meta.gathered.size());
    int64_t end = start;
    for (size_t i = from; i < to; ++i) {
        const SessionMetaData::GatheredEntry& entry = session.gathered_entries[i];
        if (entry.meta == &meta)
            end = std::max(end, entry.offset + entry.bytes);
    }
    return static_cast<size_t>(end - start);
}

void DataFileWriter::write_gathered(MetaData& meta, SessionMetaData& session, size_t length)
{
    Bytes& gathered = meta.gathered;
    if (gathered.empty() || length == 0)
        return;
    const auto size = static_cast<int64_t>(gathered.size());
    const int64_t start = meta.file_size - size;
    if (!meta.file.write(gathered.data(), length)) {
        const std::string failure = "failed writing file " + describe_failure(meta.file);
        note_refusal(meta, failure);
        meta.file.clear();
        // The write moved the position past what it wrote. All of it written
        // is a flush to the device that failed, which keeps nothing. What
        // was gathered behind it is given up with it.
        const int64_t reached = meta.file.tellp() - start;
        // If the position is behind start, unknown, or past everything written, nothing counts as
        // kept and every pending record is lost.
        const bool cut_short = reached >= 0 && reached < static_cast<int64_t>(length);
        int64_t kept = start;
        uint64_t lost = 0;
        for (const SessionMetaData::GatheredEntry& entry : session.gathered_entries) {
            // Entries before start point into bytes an earlier flush already wrote.
            if (entry.meta != &meta || entry.offset < start)
                continue;
            const int64_t end = entry.offset + entry.bytes;
            // Example: start 700, length 150, tellp 790 gives reached 90; the entry at 700 with
            // 100 bytes ends 100 bytes in, past 90, so it is lost and kept stays 700.
            if (cut_short && end - start <= reached)
                kept = std::max(kept, end);
            else
                ++lost;
        }
        // What was written before stays readable, and nothing of a record
        // cut short stays behind it, where a reader of the file (a CSV file
        // is read as it is) would take it for a record; the next write goes
        // in its place.
        meta.file.truncate(kept);
        meta.file.seekp(kept);
        // This also removes the gathered bytes that were never attempted, since file_size included
        // them.
        session.bytes_recorded -= meta.file_size - kept;
        meta.file_size = kept;
        // Reported at least once, even when the lost bytes had no entries (for example, header
        // bytes).
        reports.report_error(failure, std::max<uint64_t>(lost, 1));
        gathered.clear();
    } else if (length == gathered.size()) {
        gathered.clear();
    } else {
        // The remaining bytes belong to entries of later runs and move to the front of the buffer.
        gathered.erase(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // A record far larger than the usual leaves no buffer of its size behind.
    if (gathered.empty() && gathered.capacity() > 4 * static_cast<size_t>(gather_bytes))
        Bytes().swap(gathered);
}

bool DataFileWriter::ensure_open(
    MetaData& meta, SessionMetaData& session, const std::string& basename, std::string& error)
{
    if (meta.file.is_open()) {
        // An open file with no valid header is closed and replaced by a fresh one.
        if (ensure_header(meta, session))
            return true;
        close(meta, session);
    }
    // Reset so that ensure_header() writes the headers into the new file.
    meta.file_size = 0;
    const std::string stem = meta.directory + "/" + basename + "_";
    const std::string name = unused_name(stem + current_date_time_to_string(), writing_extension);
    reports.logger().log(3, "open new file for data type:" + display(meta.data_type));
    reports.logger().log(3, "  |-- file: " + name);
    meta.file.set_filename(name);
    if (!meta.file.open(std::ios::out | std::ios::trunc | std::ios::binary)) {
        error = "failed to open file: " + name;
        note_refusal(meta, error);
        reports.log_failure(error);
        return false;
    }
    if (!ensure_header(meta, session)) {
        error = "failed to verify valid header for file: " + name;
        reports.log_failure(error);
        return false;
    }
    meta.file_opened_at = clock.steady();
    const bool baseband = meta.data_type == BasebandApDataType || meta.data_type == BasebandIqDataType;
    if (baseband && !meta.radar_settings_written)
        side_files.write_radar_settings(meta, unused_name(stem + current_date_time_to_string(), ".ini"));
    return true;
}

bool DataFileWriter::ensure_header(MetaData& meta, SessionMetaData& session)
{
    // Any bytes, written or gathered, mean the headers have already gone in.
    if (meta.file_size != 0)
        return true;
    const Bytes& user_header = meta.user_header;
    if (!user_header.empty() && !write(meta, session, user_header.data(), user_header.size(), true)) {
        reports.log_failure("failed to write user header to file: " + meta.file.filename());
        return false;
    }
    // A type with no file extension is treated as unhandled and throws before its CSV line is
    // written.
    if (!record_formats::file_extension(meta.data_type)) {
        const std::string text = "internal error: case not handled in switch:ensure_file_header";
        reports.logger().log(0, text);
        throw std::runtime_error(text);
    }
    const std::string line = record_formats::csv_header_line(meta.data_type);
    return line.empty()
        || write(meta, session, reinterpret_cast<const uint8_t*>(line.data()), line.size(), false);
}

void DataFileWriter::close(MetaData& meta, SessionMetaData& session)
{
    if (!meta.file.is_open())
        return;
    // The close entry goes behind the entries of every record gathered
    // before it.
    flush(session);
    const std::string name = meta.file.filename();
    reports.logger().log(3, "closing file: " + name);
    if (!meta.file.close())
        reports.report_error("failed to close file " + describe_failure(meta.file));
    // Zero bytes means nothing was written or gathered since the open; the file is removed with no
    // close entry and no announcement.
    if (meta.file_size == 0) {
        reports.logger().log(3, "removing empty file: " + name);
        try {
            meta.file.delete_file();
        } catch (const std::exception& e) {
            reports.report_error(std::string("failed to delete file: ") + e.what());
        }
        meta.file.clear_filename();
        meta.session_filename_index = -1;
        return;
    }
    index.write_close_entry(meta, session);
    const int file_index = meta.session_filename_index;
    // If the rename fails, the temporary name is kept and recorded.
    const std::string closed = meta.file.has_extension(writing_extension) ? rename(meta) : name;
    const std::string prefix = meta.directory + "/";
    // The session's filename slot is updated only when the index is valid and the path lies under
    // the type's directory; it is stored relative to that directory.
    if (file_index >= 0 && static_cast<size_t>(file_index) < session.filenames.size()
        && starts_with(closed, prefix)) {
        session.filenames[static_cast<size_t>(file_index)] = closed.substr(prefix.size());
        if (closed != name)
            index.note_final_name(session, file_index, closed.substr(prefix.size()));
    }
    reports.announce_file(meta.data_type, closed);
    meta.file.clear_filename();
    meta.session_filename_index = -1;
}

std::string DataFileWriter::rename(MetaData& meta)
{
    const std::string name = meta.file.filename();
    const char* extension = record_formats::file_extension(meta.data_type);
    if (!extension) {
        const std::string text = "internal error: case not handled in switch:close_file";
        reports.logger().log(0, text);
        throw std::runtime_error(text);
    }
    // The stem is the open name without its suffix; the final name falls back to the stem plus the
    // extension when final_data_file_name throws.
    const std::string stem = name.substr(0, name.size() - writing_extension.size());
    std::string final_name;
    try {
        final_name = final_data_file_name(stem, extension);
    } catch (const std::exception&) {
        final_name = stem + "." + extension;
    }
    reports.logger().log(3, "renaming file to: " + final_name);
    if (meta.file.rename(final_name))
        return final_name;
    reports.log_failure("warning: failed to rename file!");
    reports.report_error("failed to rename file!");
    return name;
}

} // namespace Sarvik
