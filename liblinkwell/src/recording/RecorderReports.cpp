/*
 * Holds the client's callbacks and passes a recorder's failures, refusals and finished files on to
 * the client and the log. Callback slots are written under `mutex`. Each call site copies its
 * callback under the lock and runs it after the lock is released. A failure goes through
 * report_error to the ReportThrottle `errors`, which decides between telling it in full, telling a
 * summary, or only counting it. flush_errors tells what is still counted, and refusal warnings are
 * counted per source by `refusals`.
 */
#include "recording/RecorderReports.hpp"

#include <chrono>

#include "log/ConsoleAndFileLogger.hpp"

namespace Sarvik {

RecorderReports::RecorderReports(Logger& logger)
    : logger_(logger)
{ }

void RecorderReports::set_error_callback(DataRecorder::ErrorCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex);
    error_callback = std::move(callback);
}

bool RecorderReports::add_file_available(DataType type, const DataRecorder::FileAvailableCallback& callback)
{
    std::lock_guard<std::mutex> lock(mutex);
    // emplace leaves an existing entry untouched, so a second registration for the same type
    // returns false and the first callback stays.
    return file_available_callbacks.emplace(type, callback).second;
}

void RecorderReports::remove_file_available(DataType type)
{
    std::lock_guard<std::mutex> lock(mutex);
    file_available_callbacks.erase(type);
}

bool RecorderReports::set_meta_file_available(const DataRecorder::MetaFileAvailableCallback& callback)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A second callback is refused rather than swapped in; clear_meta_file_available must come
    // first.
    if (meta_file_available_callback)
        return false;
    meta_file_available_callback = callback;
    return true;
}

void RecorderReports::clear_meta_file_available()
{
    std::lock_guard<std::mutex> lock(mutex);
    meta_file_available_callback = nullptr;
}

void RecorderReports::report_error(const std::string& text, uint64_t count)
{
    // Kept even when the failure is only counted, so a later summary names the most recent
    // failure, not the last one told in full.
    last_error = text;
    switch (errors.report(std::chrono::steady_clock::now(), count)) {
    case ReportThrottle::Telling::InFull:
        call_error_callback(text);
        break;
    case ReportThrottle::Telling::Summary:
        tell_error_summary(errors.summarised());
        break;
    case ReportThrottle::Telling::Counted:
        break;
    }
}

void RecorderReports::flush_errors()
{
    // Zero means nothing is pending, so no summary is sent; three counted failures give "3 more
    // recording failures (last: <text>)".
    const uint64_t untold = errors.flush();
    if (untold)
        tell_error_summary(untold);
}

void RecorderReports::tell_error_summary(uint64_t count)
{
    const std::string summary = std::to_string(count)
        + (count == 1 ? " more recording failure" : " more recording failures") + " (last: " + last_error
        + ")";
    warn(summary);
    call_error_callback(summary);
}

void RecorderReports::call_error_callback(const std::string& text)
{
    DataRecorder::ErrorCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = error_callback;
    }
    if (!callback)
        return;
    // A throwing error callback is only logged at level 0, so reporting an error never throws back
    // into the recorder thread.
    try {
        callback(text);
    } catch (const std::exception& e) {
        logger_.log(0, std::string("error callback failed: ") + e.what());
    } catch (...) {
        logger_.log(0, "error callback failed");
    }
}

void RecorderReports::warn(const std::string& text)
{
    lstream line = logger_.serror();
    line << text;
    line.flush();
}

void RecorderReports::warn_failure(const std::string& text)
{
    // While the throttle counts rather than tells, the per-failure log line is held back too, so
    // the log floods no more than the callback.
    if (!errors.quiet(std::chrono::steady_clock::now()))
        warn(text);
}

void RecorderReports::log_failure(const std::string& text)
{
    if (!errors.quiet(std::chrono::steady_clock::now()))
        logger_.log(0, text);
}

void RecorderReports::warn_refused(const std::string& source, size_t size, const std::string& reason)
{
    // An empty line means the refusal was only counted, to be told later by flush_refusals.
    const std::string line = refusals.refused(source, size, reason, std::chrono::steady_clock::now());
    if (!line.empty())
        warn(line);
}

void RecorderReports::flush_refusals(const std::string& source)
{
    const std::string line = refusals.flush(source);
    if (!line.empty())
        warn(line);
}

// A client's callback that throws must not leave a file half closed: the
// failure is reported and the work goes on.
void RecorderReports::call_back(const char* name, const std::function<void()>& call)
{
    std::string failure;
    try {
        call();
        return;
    } catch (const std::exception& e) {
        failure = std::string(name) + " callback failed: " + e.what();
    } catch (...) {
        failure = std::string(name) + " callback failed";
    }
    // A failing client callback counts as a recording failure itself, throttled like any other.
    log_failure(failure);
    report_error(failure);
}

void RecorderReports::announce_file(DataType type, const std::string& filename)
{
    DataRecorder::FileAvailableCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = file_available_callbacks.find(type);
        if (found != file_available_callbacks.end())
            callback = found->second;
    }
    if (callback)
        call_back("file available", [&] { callback(type, filename); });
}

void RecorderReports::announce_meta_file(const std::string& session_id, const std::string& filename)
{
    DataRecorder::MetaFileAvailableCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = meta_file_available_callback;
    }
    if (callback)
        call_back("meta file available", [&] { callback(session_id, filename); });
}

} // namespace Sarvik
