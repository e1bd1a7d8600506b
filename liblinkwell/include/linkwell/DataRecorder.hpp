// Records the data streams of a module connection to session directories.
//
// A client starts recording a set of data types into a directory with a
// RecordingOptions; the recorder subscribes to the matching message streams
// of the connection, copies every matching packet on the connection's
// dispatcher thread and writes it on its own "recorder" thread into the
// session's files: a session directory (optionally split into numbered
// sub-directories), one data file per data type and split, and a binary
// index file per directory that DataReader opens. Types started with the same
// session id share one session.
//
// Every callback (file available, meta file available, error) runs on the
// "recorder" thread without any lock of the recorder held, so it may call the
// recorder. Failures of file work on that thread never reach a caller: they
// are logged and their text is handed to the error callback, in a few lines
// however many there are (see set_error_callback). The recorder goes on
// writing what it can: a packet that fails is lost, the next one is tried.
//
// Each record is dated by the moment its packet was handed over (process),
// in its index entry and in the time stamp of its CSV line alike; an index
// file's start and duration are those of the packets and the stop that
// opened and closed it. So a recording keeps the time line of the data
// however long the disk took to write it.
//
// A disk slower than the data costs a bounded amount of memory: at most
// 128 MiB of packets (each counted with about 50 bytes that describe it)
// wait for the "recorder" thread; packets handed over beyond that are
// dropped and told (see process). The recorder gathers the records of each
// data file and writes them together, whole records only, after each run of
// packets that waited together and whenever a session has gathered 1 MiB or
// about 30,000 records, so that a slow device costs a write per file and
// run rather than one per record; the index entries of records follow once
// the records are in their files, in as few writes. A stop or the
// destruction thus finishes within the time the disk needs for at most
// those 128 MiB. A data file that refuses a write or an open for want of
// room or of permission (a full disk or quota, a size limit, a file system
// turned read-only) is not tried again for the packets of its type that
// waited meanwhile: they are dropped at once, each told as one more failure
// of that write, so that a stop on a full disk ends within moments; a
// packet handed over after the failure is tried again.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Bytes.hpp"
#include "DataType.hpp"
#include "RecordingOptions.hpp"
#include "linkwell_export.h"

class Logger;
class RadarInterface;
template <typename Target, typename Mutex> class UniqueLocked;

namespace Sarvik {

class DataRecorderPrivate;

class LINKWELL_API DataRecorder {
public:
    using Connection = UniqueLocked<RadarInterface, std::recursive_mutex>;
    using FileAvailableCallback = std::function<void(DataType, const std::string&)>;
    using MetaFileAvailableCallback = std::function<void(const std::string&, const std::string&)>;
    using ErrorCallback = std::function<void(const std::string&)>;

    // A recorder on a module connection, which must hold a RadarInterface;
    // it logs through the connection's logger and must be destroyed before
    // the connection.
    explicit DataRecorder(Connection& connection);
    // A recorder without a connection, fed only through process().
    explicit DataRecorder(Logger& logger);
    // The same, logging errors to standard output.
    DataRecorder();
    // Stops every type, writes every packet already handed over (and not
    // dropped), closes and renames every file and index file, and only then
    // returns.
    ~DataRecorder();
    DataRecorder(const DataRecorder&) = delete;
    DataRecorder& operator=(const DataRecorder&) = delete;

    // Starts every type of the mask into `directory`: 0 when all started,
    // else 1 (also for the mask 0). A type already recording, an empty
    // directory and an empty or unsafe session id (one holding '/', '\' or
    // "..") refuse that type only. A mask with bits above the 23 types (not
    // 0xFFFFFFFF) starts its valid types and then throws
    // std::runtime_error.
    int start_recording(DataTypes mask, const std::string& directory, const RecordingOptions& options);
    // Stops every type of the mask; packets already handed over are still
    // written. Invalid masks throw as in start_recording.
    void stop_recording(DataTypes mask);
    bool is_recording(DataType type) const;
    // Hands one packet of a type over: true when the type is recording and
    // the packet is copied and queued; false otherwise, also when 128 MiB of
    // packets wait already (the disk is slower than the data): the packet is
    // dropped and counted, and each drop reaches the error callback as a
    // failure "packet of <type> dropped: ..." (see set_error_callback).
    // Never throws.
    bool process(DataType type, const Bytes& packet);

    // Called with the type and full name of each finished data file. One
    // callback per type: 1 when one is installed already, for the mask 0 or
    // an empty callback.
    int subscribe_to_file_available(DataTypes mask, const FileAvailableCallback& callback);
    void unsubscribe_to_file_available(DataTypes mask);
    // Called with the session id and full name of each finished index file.
    int subscribe_to_meta_file_available(const MetaFileAvailableCallback& callback);
    void unsubscribe_to_meta_file_available();
    // Receives the texts of recording failures: the first in full; while
    // failures go on (a full disk fails every packet), at most one a second,
    // "<n> more recording failures (last: <text>)" for those since the last
    // text; and such a summary of those not yet told when a type stops,
    // after which the next failure is told in full again. Each record a
    // failed write lost and each packet dropped counts as one failure. The
    // log lines of the failures are kept to the same few. An empty one
    // removes it.
    void set_error_callback(ErrorCallback callback);

    // The text that names a type's data files. Changing it closes the type's
    // current file; the next packet opens one under the new name. A base
    // name holding '/', '\' or ".." throws std::invalid_argument.
    void set_basename_for_data_type(DataType type, const std::string& basename);
    std::string get_basename_for_data_type(DataType type) const;
    void clear_basename_for_data_types(DataTypes mask);

    // The session directory (without sub-directory) that the type or the
    // session records into; empty when it records nothing.
    std::string get_recording_directory(DataType type) const;
    std::string get_recording_directory(const std::string& session_id) const;

    // Subscribes again, on the connection as it is now, everything the
    // recorder listens to: the radar settings and the stream of every type
    // being recorded. Opening a connection drops every earlier subscription,
    // so its owner calls this after each open. Nothing without a connection.
    void renew_subscriptions();

    // The name of a type as log and error texts show it, or
    // "<unknown data type>" for anything but a single type bit.
    static std::string data_type_to_string(DataType type);

private:
    std::unique_ptr<DataRecorderPrivate> d;
};

} // namespace Sarvik
