// The device manager at its own pace, one search a second. Two figures:
// - the CPU the whole process takes while the manager browses with nothing
//   attached, on this machine's own serial ports, over 30 seconds (goal: at
//   most 1 % of a core); SARVIK_BENCH_IDLE_SECONDS sets another span;
// - how long after a module appears the search that finds it begins, and
//   its Device is in the list, the module (a simulated one on a
//   pseudo-terminal) appearing at eight points spread over the search
//   interval (goal: within one interval, 1000 ms, for the slowest of them;
//   the list also waits for the module's identification);
// - how long after the search starts a module is in the list when 0, 1 or 3
//   ports that answer nothing (ports of a module's USB ids, enumerated before
//   the module's) are listed beside it, against the module alone in the same
//   run (goal: each silent port adds nothing, within one interval); with it
//   when the playback entry is first in the list, and how long the manager
//   takes to go (quitting) 300 ms into a search, while the silent ports are
//   being probed;
// - the descriptors and threads the process holds at the most, beyond those
//   it held before, while the manager searches 24 ports of simulated modules
//   from its start until all 24 are listed, and how long that takes (a
//   figure to compare between builds: each probe and each listed Device
//   costs descriptors and threads, and a process that runs out of
//   descriptors cannot go on).
#include "device/Device.hpp"
#include "device/DeviceManager.hpp"
#include "device/PortLister.hpp"
#include "device/SystemPortLister.hpp"

#include "RatioReporter.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"
#include "support/PseudoTerminalPorts.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds searchInterval = 1000ms;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Handles events until the condition holds or the time is up; whether it held.
template <typename Condition> bool runEventsUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A plain event loop: the process sleeps until the manager has something to do.
void runEventsFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// The system's ports, counting the searches that ask for them.
class CountingSystemPorts : public PortLister {
public:
    CountingSystemPorts() { PortLister::install(this); }
    ~CountingSystemPorts() override { PortLister::install(nullptr); }
    QList<SerialPortEntry> availablePorts() const override
    {
        ++searches;
        return m_system.availablePorts();
    }
    mutable std::atomic<int> searches { 0 };

private:
    SystemPortLister m_system;
};

double idleCpuPercent = -1;
double idleSearches = -1;

void manager_browsing_nothing_attached(benchmark::State& state)
{
    const qint64 seconds = qEnvironmentVariableIsSet("SARVIK_BENCH_IDLE_SECONDS")
        ? qEnvironmentVariableIntValue("SARVIK_BENCH_IDLE_SECONDS")
        : 30;
    for (auto _ : state) {
        const CountingSystemPorts ports;
        DeviceManager manager;
        manager.onQmlCompleted();
        // The first search takes the system's list, as the program's does at start.
        runEventsUntil([&] { return ports.searches > 0 && !manager.isSearching(); }, 10s);
        const int before = ports.searches;
        const double cpuBefore = processCpuSeconds();
        const auto began = std::chrono::steady_clock::now();
        runEventsFor(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        idleCpuPercent = (processCpuSeconds() - cpuBefore) / wall * 100;
        idleSearches = ports.searches - before;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = idleCpuPercent;
        state.counters["searches"] = idleSearches;
        state.counters["ports"] = double(ports.availablePorts().size());
    }
}
BENCHMARK(manager_browsing_nothing_attached)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The test's port list, counting the searches.
class CountingTestPorts : public PseudoTerminalPorts {
public:
    QList<SerialPortEntry> availablePorts() const override
    {
        ++searches;
        QList<SerialPortEntry> ports = PseudoTerminalPorts::availablePorts();
        if (!ports.isEmpty() && !seenAt.load())
            seenAt = std::chrono::steady_clock::now().time_since_epoch().count();
        return ports;
    }
    mutable std::atomic<int> searches { 0 };
    // When a search first saw a port; 0: not yet.
    mutable std::atomic<std::chrono::steady_clock::rep> seenAt { 0 };
};

std::vector<double> latencies;
std::vector<double> searchDelays;

void module_listed_after_it_appears(benchmark::State& state)
{
    CountingTestPorts ports;
    simmodule::SimModule module(simmodule::Transport::Pty);
    simmodule::apply_personality(module, simmodule::personality("osprey"), 5.0);
    DeviceManager manager;
    manager.onQmlCompleted();
    const auto listed = [&manager](int count) { return manager.deviceList().size() == count; };
    runEventsUntil([&] { return listed(1) && !manager.isSearching(); }, 10s);
    int trial = 0;
    for (auto _ : state) {
        // A search has just ended: the module comes a spread-out part of the
        // interval later.
        const int searches = ports.searches;
        runEventsUntil([&] { return ports.searches > searches && !manager.isSearching(); }, 5s);
        runEventsFor(searchInterval * (trial++ % 8) / 8);
        ports.seenAt = 0;
        const auto appeared = std::chrono::steady_clock::now();
        ports.add(module);
        if (!runEventsUntil([&] { return listed(2); }, 10s)) {
            state.SkipWithError("the module was never listed");
            break;
        }
        const double latency
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - appeared).count();
        latencies.push_back(latency);
        const std::chrono::steady_clock::time_point seen { std::chrono::steady_clock::duration(
            ports.seenAt) };
        searchDelays.push_back(std::chrono::duration<double>(seen - appeared).count());
        state.SetIterationTime(latency);
        ports.clear();
        runEventsUntil([&] { return listed(1); }, 10s);
    }
}
BENCHMARK(module_listed_after_it_appears)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// One run of each row: a fresh manager, started as the program starts it.
struct SilentPortsFigures {
    int silentPorts = 0;
    std::vector<double> listed; // the module in the list, seconds
    std::vector<double> playback; // the playback entry in the list
    std::vector<double> gone; // the manager destroyed
};
std::vector<SilentPortsFigures> silentPortsFigures;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void module_listed_beside_silent_ports(benchmark::State& state)
{
    const int silentCount = int(state.range(0));
    SilentPortsFigures figures;
    figures.silentPorts = silentCount;
    PseudoTerminalPorts ports;
    simmodule::SimModule module(simmodule::Transport::Pty);
    simmodule::apply_personality(module, simmodule::personality("osprey"), 5.0);
    ports.add(module);
    // What a process makes once, on its first search (threads, the library's
    // first connection), is paid here, untimed, for every row alike.
    {
        DeviceManager warmUp;
        warmUp.onQmlCompleted();
        runEventsUntil([&] { return warmUp.deviceList().size() == 2 && !warmUp.isSearching(); }, 10s);
    }
    // The silent ports are enumerated before the module's.
    ports.clear();
    std::vector<std::unique_ptr<simmodule::SimModule>> silent;
    for (int i = 0; i < silentCount; ++i) {
        silent.push_back(std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty));
        ports.add(*silent.back());
    }
    ports.add(module);
    for (auto _ : state) {
        auto manager = std::make_unique<DeviceManager>();
        const auto began = std::chrono::steady_clock::now();
        manager->onQmlCompleted();
        double playback = -1;
        const bool listed = runEventsUntil(
            [&] {
                if (playback < 0 && !manager->deviceList().isEmpty())
                    playback = secondsSince(began);
                return manager->deviceList().size() == 2;
            },
            120s);
        if (!listed) {
            state.SkipWithError("the module was never listed");
            break;
        }
        const double latency = secondsSince(began);
        // Quitting while the ports are being probed: a search under way, a
        // moment after it began.
        runEventsUntil([&] { return manager->isSearching(); }, 5s);
        runEventsFor(300ms);
        const auto quitting = std::chrono::steady_clock::now();
        manager.reset();
        figures.gone.push_back(secondsSince(quitting));
        figures.listed.push_back(latency);
        figures.playback.push_back(playback);
        state.SetIterationTime(latency);
    }
    state.counters["silent_ports"] = silentCount;
    silentPortsFigures.push_back(figures);
}
BENCHMARK(module_listed_beside_silent_ports)
    ->Arg(0)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Entries of a /proc/self folder: the process's descriptors or threads.
int entriesOf(const char* folder)
{
    return int(
        QDir(QLatin1String(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// The most descriptors and threads the process held while it lives, beyond
// those it held when it was made, sampled every few milliseconds.
class ResourcePeaks {
public:
    ResourcePeaks()
        : m_baseDescriptors(entriesOf("/proc/self/fd"))
        , m_baseThreads(entriesOf("/proc/self/task"))
        , m_sampler([this] { sample(); })
    { }
    ~ResourcePeaks() { stop(); }
    ResourcePeaks(const ResourcePeaks&) = delete;
    ResourcePeaks& operator=(const ResourcePeaks&) = delete;

    void stop()
    {
        m_stop = true;
        if (m_sampler.joinable())
            m_sampler.join();
    }
    // Less the sampler's own thread.
    int threads() const { return m_threads - m_baseThreads - 1; }
    int descriptors() const { return m_descriptors - m_baseDescriptors; }

private:
    void sample()
    {
        while (!m_stop) {
            m_descriptors = std::max(m_descriptors.load(), entriesOf("/proc/self/fd"));
            m_threads = std::max(m_threads.load(), entriesOf("/proc/self/task"));
            std::this_thread::sleep_for(2ms);
        }
    }

    const int m_baseDescriptors;
    const int m_baseThreads;
    std::atomic<int> m_descriptors { 0 };
    std::atomic<int> m_threads { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_sampler;
};

struct ManyPortsFigures {
    int ports = 0;
    int descriptors = -1;
    int threads = -1;
    double listed = -1; // seconds until every module was in the list
};
ManyPortsFigures manyPortsFigures;

void many_ports_searched(benchmark::State& state)
{
    const int count = int(state.range(0));
    const char* const models[] = { "osprey", "falcon", "merlin", "gannet", "corvid", "dax" };
    PseudoTerminalPorts ports;
    std::vector<std::unique_ptr<simmodule::SimModule>> modules;
    for (int i = 0; i < count; ++i) {
        modules.push_back(std::make_unique<simmodule::SimModule>(simmodule::Transport::Pty));
        simmodule::apply_personality(*modules.back(), simmodule::personality(models[i % 6]), 5.0);
        ports.add(*modules.back());
    }
    for (auto _ : state) {
        ResourcePeaks peaks;
        const auto began = std::chrono::steady_clock::now();
        auto manager = std::make_unique<DeviceManager>();
        manager->onQmlCompleted();
        const bool listed = runEventsUntil([&] { return manager->deviceList().size() == count + 1; }, 120s);
        const double took = secondsSince(began);
        manager.reset();
        peaks.stop();
        if (!listed) {
            state.SkipWithError("not every module was listed");
            break;
        }
        manyPortsFigures = { count, peaks.descriptors(), peaks.threads(), took };
        state.SetIterationTime(took);
        state.counters["descriptors"] = peaks.descriptors();
        state.counters["threads"] = peaks.threads();
    }
}
BENCHMARK(many_ports_searched)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

double slowest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void reportSilentPorts()
{
    const auto alone = std::find_if(silentPortsFigures.begin(), silentPortsFigures.end(),
        [](const SilentPortsFigures& f) { return f.silentPorts == 0 && !f.listed.empty(); });
    for (const SilentPortsFigures& f : silentPortsFigures) {
        if (f.listed.empty())
            continue;
        std::cout << "A module beside " << f.silentPorts << " silent port(s): listed after "
                  << mean(f.listed) * 1000 << " ms on average, " << slowest(f.listed) * 1000
                  << " ms at the slowest";
        if (alone != silentPortsFigures.end() && mean(alone->listed) > 0)
            std::cout << " (" << mean(f.listed) / mean(alone->listed) << " x the module alone)";
        std::cout << "; the playback entry after " << mean(f.playback) * 1000
                  << " ms; the manager, destroyed 300 ms into a search, gone after " << slowest(f.gone) * 1000
                  << " ms at the slowest (goal: listed within " << searchInterval.count()
                  << " ms: " << bench::verdict(slowest(f.listed) * 1000 <= double(searchInterval.count()))
                  << ")\n";
    }
}

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::cerr << message.toStdString() << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter(bench::console_options(argc, argv));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral("2.7.3"));
    qInstallMessageHandler(quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << '\n';
    if (idleCpuPercent >= 0) {
        std::cout << "Browsing with nothing attached: " << idleCpuPercent << " % of a core, " << idleSearches
                  << " searches (goal <= 1 %: " << bench::verdict(idleCpuPercent <= 1) << ")\n";
    }
    const auto report = [](const char* what, const std::vector<double>& times) {
        if (times.empty())
            return;
        const double slowest = *std::max_element(times.begin(), times.end());
        double sum = 0;
        for (double time : times)
            sum += time;
        std::cout << what << sum / double(times.size()) * 1000 << " ms on average, " << slowest * 1000
                  << " ms at the slowest (goal <= " << searchInterval.count()
                  << " ms: " << bench::verdict(slowest * 1000 <= double(searchInterval.count())) << ")\n";
    };
    report("A module appears: the search that finds it begins after ", searchDelays);
    report("A module appears: listed after ", latencies);
    reportSilentPorts();
    if (manyPortsFigures.ports > 0)
        std::cout << manyPortsFigures.ports << " ports searched: at the most " << manyPortsFigures.descriptors
                  << " descriptors and " << manyPortsFigures.threads
                  << " threads more than before the search; every module listed after "
                  << manyPortsFigures.listed * 1000 << " ms\n";
    benchmark::Shutdown();
    return 0;
}
