// The device search's probes where few can run at a time: a port listed
// after modules that are probed again at every search is probed all the
// same. (The device list and what the search finds as it goes are the
// device manager's tests.)
#include "device/PortSearch.hpp"

#include "device/FileDescriptors.hpp"
#include "support/DescriptorLimit.hpp"
#include "support/DeviceHarness.hpp"
#include "support/PseudoTerminalPorts.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace portsearch_test {

// A module that answers its ping only after a while: its probe holds the
// one probe that can run that long.
std::unique_ptr<simmodule::SimModule> pingAnsweredAfter(std::chrono::milliseconds delay)
{
    auto module = simulatedModule(simmodule::personality("osprey"));
    module->add_rule_first(
        simmodule::Rule(simmodule::command::ping()).after(delay).reply(simmodule::pong_reply(0xAAEEAEEA)));
    return module;
}

bool foundAt(const PortSearch& search, const simmodule::SimModule& module)
{
    const QString port = QString::fromStdString(module.pty_path());
    for (const SarvikDeviceInfo& record : search.found())
        if (record.portName == port)
            return true;
    return false;
}

// Two modules slow to answer listed before a third, with room for one probe
// at a time and a search ten times a second, as the device manager searches
// in a test: 0 when the third is found, else 1 and why on the standard error.
int lastPortFoundWithRoomForOneProbe()
{
    PseudoTerminalPorts ports;
    std::vector<std::unique_ptr<simmodule::SimModule>> modules;
    modules.push_back(pingAnsweredAfter(std::chrono::milliseconds(400)));
    modules.push_back(pingAnsweredAfter(std::chrono::milliseconds(400)));
    modules.push_back(simulatedModule(simmodule::personality("falcon")));
    for (const auto& module : modules)
        ports.add(*module);
    DescriptorLimit limit;
    // One probe fits, a second beside it does not.
    if (!limit.allow(PortSearch::descriptorsPerProbe + fileDescriptorsKeptFree + 2)) {
        std::fprintf(stderr, "failed: lowering the limit\n");
        return 1;
    }
    PortSearch search;
    QTimer searches;
    searches.setInterval(100);
    QObject::connect(&searches, &QTimer::timeout, &search, &PortSearch::search);
    search.search();
    searches.start();
    if (!waitUntil([&] { return foundAt(search, *modules[2]); })) {
        std::fprintf(
            stderr, "failed: the port listed last was never probed (%d found)\n", int(search.found().size()));
        return 1;
    }
    if (!foundAt(search, *modules[0]) || !foundAt(search, *modules[1])) {
        std::fprintf(stderr, "failed: the slow modules found too\n");
        return 1;
    }
    searches.stop();
    search.stop();
    return 0;
}

} // namespace portsearch_test

// Each search lists the ports again and puts those no probe holds in line:
// the modules probed last search went first again, so that with one probe at
// a time the two slow ones took turns and the third was never probed. The
// limit lowered is the whole process's: a process of its own.
TEST(PortSearchTest, APortNotProbedYetGoesBeforePortsProbedAgain)
{
    EXPECT_EXIT(
        std::_Exit(portsearch_test::lastPortFoundWithRoomForOneProbe()), ::testing::ExitedWithCode(0), "");
}

// A device is chosen, or a recovery finds its module, while a search lists the
// ports on its thread: the waiting probes are cancelled, and that listing puts
// no port in line either. It did, and its probe held the module's port as the
// Device opened it ("unable to open file", the Device's configure failed).
TEST(PortSearchTest, AListingUnderWayWhenTheWaitingProbesAreCancelledProbesNothing)
{
    PseudoTerminalPorts ports;
    const auto module = simulatedModule(simmodule::personality("osprey"));
    ports.add(*module);
    PortSearch search;
    {
        PseudoTerminalPorts::ListingHold hold(ports);
        search.search();
        ASSERT_TRUE(waitUntil([&] { return ports.listingsHeld() == 1; }));
        search.cancelWaitingProbes();
    }
    ASSERT_TRUE(waitUntil([&] { return !search.isSearching(); }));
    EXPECT_EQ(0u, module->received_count()) << "the listing under way probed the port";
    EXPECT_TRUE(search.found().isEmpty());

    // The next search probes it.
    search.search();
    EXPECT_TRUE(waitUntil([&] { return portsearch_test::foundAt(search, *module); }));
}
