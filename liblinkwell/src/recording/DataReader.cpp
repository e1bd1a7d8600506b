#include <linkwell/DataReader.hpp>

#include "common/QuotedText.hpp"
#include "recording/DataTypeTable.hpp"
#include "recording/RecordingMetaFile.hpp"
#include "recording/StdoutReport.hpp"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace Sarvik {

namespace {

// A record passed over: its entry or its data file cannot give it.
bool passed_over(int result)
{
    return result == RecordingMetaFile::DataFileDamaged || result == RecordingMetaFile::EntryDamaged;
}

} // namespace

class DataReaderPrivate {
public:
    // One record's outputs as the index file gives them.
    struct Read {
        unsigned size = 0;
        unsigned data_type = 0;
        long long epoch = 0;
        unsigned char is_user_header = 0;
        // The size of a record taken without its bytes, 0 for one read.
        unsigned unread = 0;
    };

    int open(const std::string& meta_filename, int count);
    void close();
    bool is_open() const { return !file_list.empty(); }
    bool at_end() const;
    RecordingMetaFile* reach_file();
    // A record passed over because its entry (EntryDamaged) or its data
    // file (DataFileDamaged) cannot give it; data_type 0 when the entry
    // names no type.
    void note_damage(const RecordingMetaFile::Damage& damage, int result, uint32_t data_type);
    // Passes over the records ahead that cannot be read, into later index
    // files too: at_end() then holds once no record is left that can be
    // read.
    void pass_over_damaged();
    // Reads into the buffer, or, when record is given, into it whole, but
    // for the bytes of a record longer than longest gives (when given).
    int read(char* buffer, uint32_t length, Bytes* record, Read* out,
        RecordingMetaFile::Longest longest = nullptr);
    DataRecord read_record(RecordingMetaFile::Longest longest, unsigned* unread);
    template <typename Reading> int peek(Reading reading);
    template <typename Share, typename Seek>
    int seek(long long value, long long total, Share share, Seek seek);

    int32_t current_file_index = -1;
    uint32_t meta_version = 0;
    int64_t start_epoch = -1;
    int64_t duration = -1;
    int64_t size = -1;
    uint32_t filter = every_data_type;
    uint32_t data_types = 0;
    uint32_t max_record_size = 0;
    uint32_t profile_id = 0;
    // The types of the records passed over since the open, and how many.
    uint32_t damaged_data_types = 0;
    long long damaged_records = 0;
    // The files reported as damaged; kept, like the filter, over a close
    // and a new open, so that a recording played in a loop reports each of
    // its damaged files once, not once per pass.
    std::set<std::string> reported_damage;
    std::string session_id;
    std::vector<std::unique_ptr<RecordingMetaFile>> file_list;
    Bytes record;
};

int DataReaderPrivate::open(const std::string& meta_filename, int count)
{
    if (meta_filename.empty() || is_open() || count == 0)
        return 1;
    std::vector<std::unique_ptr<RecordingMetaFile>> opened;
    std::vector<std::optional<FileIdentity>> seen;
    std::string expected_id;
    int64_t total_duration = 0;
    int64_t total_size = 0;
    uint32_t types = 0;
    uint32_t largest = 0;
    std::string name = meta_filename;
    for (;;) {
        auto file = std::make_unique<RecordingMetaFile>(name);
        if (!file->is_open())
            return 1;
        if (opened.empty())
            expected_id = file->session_id();
        if (file->session_id().empty() || file->session_id() != expected_id) {
            report_line("failed to open meta file: " + name + ": invalid session id");
            report_line("expected id: " + quoted_text(expected_id)
                + ", actual id: " + quoted_text(file->session_id()));
            return 1;
        }
        const MetaFileHeader& header = file->header();
        // Each file's total is its entries' own; a chain of forged ones
        // could still add up past what the size can hold.
        if (header.bytes_recorded > INT64_MAX - total_size) {
            report_line("failed to open meta file: " + name + ": invalid format");
            return 1;
        }
        total_duration += header.duration;
        total_size += header.bytes_recorded;
        types |= header.data_types;
        largest = std::max(largest, header.max_record_size);
        file->set_filter(filter);
        file->close();
        seen.push_back(UnicodeFile::identity(name));
        opened.push_back(std::move(file));

        if (count == 1)
            break;
        if (count > 0)
            --count;
        name = opened.back()->next_meta_filename();
        if (name.empty())
            break;
        // A link back to a file of this chain would go round for ever.
        const std::optional<FileIdentity> next = UnicodeFile::identity(name);
        if (next && std::find(seen.begin(), seen.end(), next) != seen.end())
            break;
    }
    const MetaFileHeader& first = opened.front()->header();
    current_file_index = 0;
    meta_version = first.version;
    start_epoch = first.created;
    profile_id = first.profile_id;
    duration = total_duration;
    size = total_size;
    data_types = types;
    // No record larger than this is read, whatever a header claims: a
    // buffer this large holds any record the reader gives.
    max_record_size = std::min(largest, RecordingMetaFile::MaxRecordSize);
    session_id = expected_id;
    file_list = std::move(opened);
    return 0;
}

void DataReaderPrivate::close()
{
    file_list.clear();
    current_file_index = -1;
    meta_version = 0;
    start_epoch = -1;
    duration = -1;
    size = -1;
    data_types = 0;
    max_record_size = 0;
    profile_id = 0;
    damaged_data_types = 0;
    damaged_records = 0;
    session_id.clear();
    record.clear();
}

void DataReaderPrivate::note_damage(const RecordingMetaFile::Damage& damage, int result, uint32_t data_type)
{
    damaged_data_types |= std::bitset<32>(data_type).count() == 31 ? ~data_type : data_type;
    if (damage.first_time)
        ++damaged_records;
    const char* what = result == RecordingMetaFile::EntryDamaged ? "their index entries" : "their data file";
    if (reported_damage.insert(damage.path).second)
        report_line(std::string("WARNING: records left out, ") + what
            + " cannot be read: " + quoted_text(damage.path) + ": " + damage.reason);
}

void DataReaderPrivate::pass_over_damaged()
{
    while (!at_end()) {
        RecordingMetaFile* file = reach_file();
        if (!file)
            return;
        uint32_t type = 0;
        int64_t epoch = 0;
        const int result = file->pass_over_damaged_record(&type, &epoch);
        if (!passed_over(result))
            return;
        note_damage(file->damage(), result, type);
    }
}

bool DataReaderPrivate::at_end() const
{
    if (!is_open())
        return false;
    if ((data_types & filter) == 0)
        return true;
    if (current_file_index + 1 < static_cast<int32_t>(file_list.size()))
        return false;
    return file_list.back()->at_end();
}

// The current index file, opened, or the first later one that is not at its
// end; earlier ones are closed as they are left.
RecordingMetaFile* DataReaderPrivate::reach_file()
{
    RecordingMetaFile* file = file_list[static_cast<size_t>(current_file_index)].get();
    if (!file->open())
        return nullptr;
    while (file->at_end() && current_file_index + 1 < static_cast<int32_t>(file_list.size())) {
        file->close();
        file = file_list[static_cast<size_t>(++current_file_index)].get();
        if (!file->open())
            return nullptr;
    }
    return file->at_end() ? nullptr : file;
}

int DataReaderPrivate::read(
    char* buffer, uint32_t length, Bytes* into, Read* out, RecordingMetaFile::Longest longest)
{
    *out = Read();
    for (;;) {
        if (!is_open() || at_end())
            return 1;
        RecordingMetaFile* file = reach_file();
        if (!file)
            return 1;
        uint32_t type = 0;
        int64_t epoch = 0;
        int n = into ? file->read_record(*into, length, &type, &epoch, longest, &out->unread)
                     : file->read_record(buffer, length, &type, &epoch);
        // The other records are still read.
        if (passed_over(n)) {
            note_damage(file->damage(), n, type);
            continue;
        }
        // A close entry that ended an index file is no record while another
        // file follows; after the last one it is a record without bytes.
        if (n == RecordingMetaFile::EndedByClose) {
            if (!at_end())
                continue;
            n = 0;
        }
        if (n < 0)
            return 1;
        if (std::bitset<32>(type).count() == 31) {
            type = ~type;
            out->is_user_header = 1;
        }
        out->size = static_cast<unsigned>(n);
        out->data_type = type;
        out->epoch = epoch;
        // Records that cannot be read and come next are passed over now, not
        // by the next read: when they are the last, the reader is at its end
        // after this record.
        pass_over_damaged();
        return 0;
    }
}

// Reads, then puts the reader back where it was, across an index-file
// boundary too.
template <typename Reading> int DataReaderPrivate::peek(Reading reading)
{
    if (!is_open() || at_end())
        return 1;
    const int32_t index = current_file_index;
    RecordingMetaFile* file = file_list[static_cast<size_t>(index)].get();
    const bool was_open = file->is_open();
    const int64_t position = file->position();
    const int status = reading();
    if (current_file_index != index) {
        file_list[static_cast<size_t>(current_file_index)]->close();
        current_file_index = index;
    }
    if (was_open && file->open())
        file->set_position(position);
    else if (!was_open)
        file->close();
    return status;
}

// Chooses the index file whose running share of the total reaches the value
// and lets it seek to the rest.
template <typename Share, typename Seek>
int DataReaderPrivate::seek(long long value, long long total, Share share, Seek seek_in_file)
{
    if (!is_open() || value < 0 || value > total)
        return 1;
    long long before = 0;
    size_t chosen = file_list.size() - 1;
    for (size_t i = 0; i < file_list.size(); ++i) {
        const long long part = share(file_list[i]->header());
        if (before + part >= value) {
            chosen = i;
            break;
        }
        before += part;
    }
    if (chosen != static_cast<size_t>(current_file_index))
        file_list[static_cast<size_t>(current_file_index)]->close();
    current_file_index = static_cast<int32_t>(chosen);
    RecordingMetaFile& file = *file_list[chosen];
    if (!file.open() || !seek_in_file(file, value - before))
        return 1;
    // As after a read.
    pass_over_damaged();
    return 0;
}

DataReader::DataReader()
    : d(std::make_unique<DataReaderPrivate>())
{ }

DataReader::~DataReader() = default;

int DataReader::open(const std::string& meta_filename, int count)
{
    return d->open(meta_filename, count);
}

bool DataReader::is_open() const
{
    return d->is_open();
}

void DataReader::close()
{
    d->close();
}

bool DataReader::at_end() const
{
    return d->at_end();
}

int DataReader::set_filter(DataTypes filter)
{
    if (filter == 0) {
        report_line("invalid filter: 0 in func: set_filter: must be non-zero");
        return 1;
    }
    if (!is_valid_data_types(filter)) {
        report_line("invalid filter: " + std::to_string(filter) + " in func: set_filter");
        return 1;
    }
    d->filter = filter;
    for (const auto& file : d->file_list)
        file->set_filter(filter);
    return 0;
}

DataTypes DataReader::get_filter() const
{
    return d->filter;
}

namespace {

// Hands a record's outputs to the caller's pointers that are given.
void give(const DataReaderPrivate::Read& read, unsigned* size, unsigned* data_type, long long* epoch,
    unsigned char* is_user_header)
{
    if (size)
        *size = read.size;
    if (data_type)
        *data_type = read.data_type;
    if (epoch)
        *epoch = read.epoch;
    if (is_user_header)
        *is_user_header = read.is_user_header;
}

} // namespace

int DataReader::read_record(unsigned char* buffer, unsigned length, unsigned* size, unsigned* data_type,
    long long* epoch, unsigned char* is_user_header)
{
    DataReaderPrivate::Read read;
    const int status
        = buffer || length == 0 ? d->read(reinterpret_cast<char*>(buffer), length, nullptr, &read) : 1;
    give(read, size, data_type, epoch, is_user_header);
    return status;
}

int DataReader::peek_record(unsigned char* buffer, unsigned length, unsigned* size, unsigned* data_type,
    long long* epoch, unsigned char* is_user_header)
{
    give(DataReaderPrivate::Read(), size, data_type, epoch, is_user_header);
    return d->peek([&] { return read_record(buffer, length, size, data_type, epoch, is_user_header); });
}

DataRecord DataReaderPrivate::read_record(RecordingMetaFile::Longest longest, unsigned* unread)
{
    DataRecord result;
    Read out;
    // Each record comes whole: its data file holds it, and it is no larger
    // than the largest record that is read, so a damaged entry cannot ask
    // for more memory than that.
    result.is_valid = read(nullptr, UINT_MAX, &record, &out, longest) == 0;
    result.data_type = out.data_type;
    result.epoch = out.epoch;
    result.is_user_header = out.is_user_header != 0;
    result.meta_version = meta_version;
    if (result.is_valid) {
        record.resize(out.size);
        result.data = std::move(record);
    }
    if (unread)
        *unread = result.is_valid ? out.unread : 0;
    return result;
}

DataRecord DataReader::read_record()
{
    return d->read_record(nullptr, nullptr);
}

DataRecord DataReader::read_record_within(unsigned (*longest)(unsigned stored_data_type), unsigned* unread)
{
    return d->read_record(longest, unread);
}

DataRecord DataReader::peek_record()
{
    DataRecord record;
    d->peek([&] {
        record = read_record();
        return record.is_valid ? 0 : 1;
    });
    return record;
}

int DataReader::seek_ms(long long ms)
{
    return d->seek(
        ms, d->duration, [](const MetaFileHeader& h) { return static_cast<long long>(h.duration); },
        [](RecordingMetaFile& file, long long offset) {
            return file.seek_ms(static_cast<uint32_t>(offset));
        });
}

int DataReader::seek_byte(long long byte)
{
    return d->seek(
        byte, d->size, [](const MetaFileHeader& h) { return static_cast<long long>(h.bytes_recorded); },
        [](RecordingMetaFile& file, long long offset) { return file.seek_byte(offset); });
}

long long DataReader::get_start_epoch() const
{
    return d->start_epoch;
}
long long DataReader::get_duration() const
{
    return d->duration;
}
long long DataReader::get_size() const
{
    return d->size;
}
DataTypes DataReader::get_data_types() const
{
    return d->data_types;
}
unsigned DataReader::get_max_record_size() const
{
    return d->max_record_size;
}
std::string DataReader::get_session_id() const
{
    return d->session_id;
}
unsigned DataReader::get_meta_version() const
{
    return d->meta_version;
}
unsigned DataReader::get_profile_id() const
{
    return d->profile_id;
}
DataTypes DataReader::get_damaged_data_types() const
{
    return d->damaged_data_types;
}
long long DataReader::get_damaged_record_count() const
{
    return d->damaged_records;
}

} // namespace Sarvik
