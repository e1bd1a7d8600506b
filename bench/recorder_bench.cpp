// Recording through DataRecorder::process into a binary session against
// plain write() of the same bytes into one file, in the same run and the same
// directory: 256 MiB of 4 KiB byte-data packets, measured until the recorder
// has written everything (its destruction drains the queue and closes the
// files). Handed over at once, the packets wait in memory that the queue
// must first take from the system (up to its bound; a packet it drops is
// handed over again a moment later); handed over at the recorder's pace,
// that memory is used again. Beside it, for information: packets per second
// of 64-byte packets, the rate with flush on write (every write waits for
// the device, so it moves only 1 MiB), and a module's pace, two streams of
// 3,000 packets a second each for 3 s: the write calls that costs (those of
// the close after the stop included) per second of the streams, the growth
// of the resident size while they stream, and the time the recorder takes
// to close after the stop; and the close of a backlog of 2 x 100,000 such
// packets that waited while the disk took nothing: its write calls and its
// time. Under strace with these options the last two show a device that
// takes 2 ms a write: -f -qq --seccomp-bpf -o /dev/null
// -e trace=write,pwrite64 -e inject=write,pwrite64:delay_exit=2000 (and
// --benchmark_filter='3000|Backlog' for the program).
#include <linkwell/DataRecorder.hpp>

#include "log/ConsoleAndFileLogger.hpp"
#include "support/ProcessResources.hpp"

#include "RatioReporter.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t large_packet = 4096;
constexpr size_t large_count = 65536; // 256 MiB
constexpr size_t small_packet = 64;
constexpr size_t small_count = 500000;
constexpr size_t flushed_count = 256; // 1 MiB

// A directory of its own, removed afterwards.
struct Directory {
    Directory()
    {
        char pattern[] = "/tmp/linkwell-bench-recorder-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary directory");
        path = pattern;
    }
    ~Directory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// A byte-data message whose stored record is `size` bytes.
Bytes byte_message(size_t size)
{
    Bytes message(size + 2, 0x5A);
    message[0] = 0xA0;
    message[1] = 0x10;
    return message;
}

// The library as a client would run it: logging errors only.
Logger& quiet_logger()
{
    static StdoutLogger logger(0, new DefaultLoggerIo(false, false));
    return logger;
}

// Each iteration writes into a fresh directory; the one before is removed
// while the clock is stopped.
class Directories {
public:
    const std::string& next(benchmark::State& state)
    {
        state.PauseTiming();
        current_.reset();
        current_ = std::make_unique<Directory>();
        state.ResumeTiming();
        return current_->path;
    }

private:
    std::unique_ptr<Directory> current_;
};

void BM_PlainWrite(benchmark::State& state)
{
    const std::vector<char> record(large_packet, 0x5A);
    Directories directories;
    for (auto _ : state) {
        const std::string name = directories.next(state) + "/plain.dat";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (size_t i = 0; i < large_count; ++i)
            if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
                state.SkipWithError("short write");
        close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_count * large_packet));
}

// Hands `count` packets of `size` bytes to a recorder and waits until it has
// written them all.
void record(benchmark::State& state, size_t size, size_t count, bool flush)
{
    const Bytes message = byte_message(size);
    Sarvik::RecordingOptions options;
    options.set_flush_on_write(flush);
    Directories directories;
    double handover_seconds = 0;
    for (auto _ : state) {
        const std::string& directory = directories.next(state);
        auto recorder = std::make_unique<Sarvik::DataRecorder>(quiet_logger());
        recorder->start_recording(Sarvik::ByteDataType, directory, options);
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < count; ++i)
            while (!recorder->process(Sarvik::ByteDataType, message))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        handover_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        recorder.reset();
    }
    // How long handing the packets over took, of the whole time.
    state.counters["handover_ms"] = benchmark::Counter(handover_seconds * 1e3 / double(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * size));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_Recorder4KiB(benchmark::State& state)
{
    record(state, large_packet, large_count, false);
}

// The same 256 MiB handed over in rounds of 4 MiB, each after the recorder
// has written the round before (it splits its data file every 4 MiB and says
// so): the memory of the queue is used again instead of growing, as when the
// disk keeps pace with the module.
void BM_Recorder4KiBPaced(benchmark::State& state)
{
    constexpr size_t round = 1024; // packets, 4 MiB
    const Bytes message = byte_message(large_packet);
    Sarvik::RecordingOptions options;
    Sarvik::PreferredSplitSize split;
    split.set_byte_count(static_cast<long long>(round * large_packet));
    options.set_file_split_size(split);
    Directories directories;
    for (auto _ : state) {
        const std::string& directory = directories.next(state);
        std::mutex mutex;
        std::condition_variable changed;
        size_t files = 0;
        auto recorder = std::make_unique<Sarvik::DataRecorder>(quiet_logger());
        recorder->subscribe_to_file_available(
            Sarvik::ByteDataType, [&](Sarvik::DataType, const std::string&) {
                std::lock_guard<std::mutex> lock(mutex);
                ++files;
                changed.notify_all();
            });
        recorder->start_recording(Sarvik::ByteDataType, directory, options);
        for (size_t r = 0; r < large_count / round; ++r) {
            for (size_t i = 0; i < round; ++i)
                recorder->process(Sarvik::ByteDataType, message);
            if (r == 0)
                continue; // one round in flight while the next is handed over
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return files >= r; });
        }
        recorder.reset();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_count * large_packet));
}

void BM_Recorder64Bytes(benchmark::State& state)
{
    record(state, small_packet, small_count, false);
}

void BM_Recorder4KiBFlushOnWrite(benchmark::State& state)
{
    record(state, large_packet, flushed_count, true);
}

// Two streams at a module's pace: 3,000 packets a second each, 64-byte byte
// data and float data, for 3 s, then a stop and the recorder's destruction.
void BM_Recorder3000PerSecond(benchmark::State& state)
{
    constexpr int rate = 3000;
    constexpr int seconds = 3;
    constexpr auto tick = std::chrono::milliseconds(1);
    const Bytes bytes = byte_message(small_packet);
    Bytes floats = bytes;
    floats[1] = 0x12;
    Directories directories;
    double writes = 0;
    double growth = 0;
    double close_seconds = 0;
    long long dropped = 0;
    for (auto _ : state) {
        const std::string& directory = directories.next(state);
        auto recorder = std::make_unique<Sarvik::DataRecorder>(quiet_logger());
        recorder->start_recording(Sarvik::ByteDataType | Sarvik::FloatDataType, directory, {});
        const long long writes_before = testsupport::write_calls("/proc/self/io").value_or(0);
        const long long resident_before = testsupport::resident_bytes();
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        for (int sent = 0; sent < rate * seconds;) {
            next += tick;
            std::this_thread::sleep_until(next);
            const auto due = static_cast<int>(std::chrono::duration<double>(next - start).count() * rate);
            for (; sent < due && sent < rate * seconds; ++sent) {
                dropped += !recorder->process(Sarvik::ByteDataType, bytes);
                dropped += !recorder->process(Sarvik::FloatDataType, floats);
            }
        }
        growth += double(testsupport::resident_bytes() - resident_before);
        const auto stop = std::chrono::steady_clock::now();
        recorder->stop_recording(Sarvik::ByteDataType | Sarvik::FloatDataType);
        recorder.reset();
        const auto closed = std::chrono::steady_clock::now();
        writes += double(testsupport::write_calls("/proc/self/io").value_or(0) - writes_before);
        close_seconds += std::chrono::duration<double>(closed - stop).count();
        state.SetIterationTime(std::chrono::duration<double>(closed - start).count());
    }
    const double runs = double(state.iterations());
    state.counters["writes_per_s"] = benchmark::Counter(writes / runs / seconds);
    state.counters["resident_growth_MB_per_s"] = benchmark::Counter(growth / runs / seconds / 1e6);
    state.counters["close_ms"] = benchmark::Counter(close_seconds * 1e3 / runs);
    state.counters["dropped"] = benchmark::Counter(double(dropped) / runs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * rate * seconds);
}

// The close of a backlog: the recorder thread is held (a disk that takes no
// write for a while) while two streams hand over 100,000 64-byte packets
// each, the recording is stopped, and the thread let go: the time from then
// until the recorder has written and closed everything, and the write calls
// that took (each of which a slow device makes wait: under strace's delay
// injection above, the time shows it).
void BM_RecorderBacklogClose(benchmark::State& state)
{
    constexpr int packets = 100000;
    const Bytes bytes = byte_message(small_packet);
    Bytes floats = bytes;
    floats[1] = 0x12;
    Directories directories;
    double writes = 0;
    for (auto _ : state) {
        const std::string& directory = directories.next(state);
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool go = false;
        auto recorder = std::make_unique<Sarvik::DataRecorder>(quiet_logger());
        recorder->subscribe_to_file_available(
            Sarvik::ByteDataType, [&](Sarvik::DataType, const std::string&) {
                std::unique_lock<std::mutex> lock(mutex);
                if (held)
                    return;
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
            });
        recorder->start_recording(Sarvik::ByteDataType | Sarvik::FloatDataType, directory, {});
        // A new base name closes the first file, whose callback holds the
        // recorder thread.
        recorder->process(Sarvik::ByteDataType, bytes);
        recorder->set_basename_for_data_type(Sarvik::ByteDataType, "sarvik_databyte_held");
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return held; });
        }
        for (int i = 0; i < packets; ++i) {
            recorder->process(Sarvik::ByteDataType, bytes);
            recorder->process(Sarvik::FloatDataType, floats);
        }
        recorder->stop_recording(Sarvik::ByteDataType | Sarvik::FloatDataType);
        const long long writes_before = testsupport::write_calls("/proc/self/io").value_or(0);
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            go = true;
            changed.notify_all();
        }
        recorder.reset();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        writes += double(testsupport::write_calls("/proc/self/io").value_or(0) - writes_before);
    }
    state.counters["writes"] = benchmark::Counter(writes / double(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * packets);
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Recorder4KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Recorder4KiBPaced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Recorder64Bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Recorder4KiBFlushOnWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Recorder3000PerSecond)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_RecorderBacklogClose)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Keeps every run's rates so that the recorder's can be set against the
// plain write's once all have run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            for (const char* counter : { "bytes_per_second", "items_per_second", "writes_per_s",
                     "resident_growth_MB_per_s", "close_ms", "writes" })
                if (!run.error_occurred && run.counters.count(counter))
                    rates_[run.run_name.function_name][counter] = run.counters.at(counter).value;
        for (const auto& run : runs)
            if (!run.error_occurred)
                rates_[run.run_name.function_name]["ms"] = run.GetAdjustedRealTime();
    }

    double rate(const std::string& benchmark, const char* counter) const
    {
        const auto b = rates_.find(benchmark);
        if (b == rates_.end() || !b->second.count(counter))
            return 0;
        return b->second.at(counter);
    }

private:
    std::map<std::string, std::map<std::string, double>> rates_;
};

} // namespace

int main(int argc, char** argv)
{
    RateReporter reporter(bench::console_options(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.rate("BM_PlainWrite", "bytes_per_second");
    if (const double rate = reporter.rate("BM_Recorder4KiB", "bytes_per_second"); plain > 0 && rate > 0)
        std::printf(
            "recorder, 4 KiB packets   %6.2f GB/s, plain write() %6.2f GB/s, ratio %.3f (goal >= 0.5: %s)\n",
            rate / 1e9, plain / 1e9, rate / plain, bench::verdict(rate / plain >= 0.5));
    if (const double rate = reporter.rate("BM_Recorder4KiBPaced", "bytes_per_second"); plain > 0 && rate > 0)
        std::printf("  handed over at its pace %6.2f GB/s, ratio %.3f\n", rate / 1e9, rate / plain);
    if (const double packets = reporter.rate("BM_Recorder64Bytes", "items_per_second"); packets > 0)
        std::printf("recorder, 64-byte packets %6.2f million packets/s\n", packets / 1e6);
    if (const double rate = reporter.rate("BM_Recorder4KiBFlushOnWrite", "bytes_per_second"); rate > 0)
        std::printf("recorder, flush on write  %6.2f MB/s (for information)\n", rate / 1e6);
    if (const double writes = reporter.rate("BM_Recorder3000PerSecond", "writes_per_s"); writes > 0)
        std::printf("recorder, 2 x 3,000 packets/s: %.0f write calls/s, resident size %+.2f MB/s, "
                    "closed %.0f ms after the stop (for information)\n",
            writes, reporter.rate("BM_Recorder3000PerSecond", "resident_growth_MB_per_s"),
            reporter.rate("BM_Recorder3000PerSecond", "close_ms"));
    if (const double writes = reporter.rate("BM_RecorderBacklogClose", "writes"); writes > 0)
        std::printf("recorder, close of a backlog of 2 x 100,000 packets: %.0f write calls, %.0f ms "
                    "(for information)\n",
            writes, reporter.rate("BM_RecorderBacklogClose", "ms"));
    benchmark::Shutdown();
    return 0;
}
