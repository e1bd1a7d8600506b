// A Device's typed calls into its worker, over a worker on its own thread and
// a simulated module: the observer hears each call with its arguments before
// it is made; a queued call carries copies of its arguments, which the worker
// may read after the caller's frame has gone (the address sanitizer build
// fails on a reference into that frame); a blocking call returns once the
// worker has run it, with the slot's answer; without a worker nothing is
// called and nothing observed.
#include "device/WorkerChannel.hpp"

#include "support/WirePayloads.hpp"
#include "support/WorkerHarness.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct ObservedWorkerCall {
    QByteArray name;
    QVariantList arguments;
    bool workerOpen = false;
};

TEST(WorkerChannelTest, CallsReachTheWorkerWithCopiesAndAreObservedFirst)
{
    ModuleWorker fixture(SarvikDeviceInfo::OspreyDevice);
    WorkerChannel channel(&fixture.worker());
    QList<ObservedWorkerCall> observed;
    channel.setObserver([&](const QByteArray& name, const QVariantList& arguments) {
        observed.append({ name, arguments, fixture.worker().isOpen() });
    });
    QSignalSpy finished(&fixture.relay(), &WorkerSignals::configureFinished);
    {
        SarvikDeviceConfiguration config;
        config.profileKind = SarvikDeviceConfiguration::PresenceKind;
        config.zoneStart = 1.0f;
        config.zoneEnd = 3.0f;
        ASSERT_TRUE(channel.post("configure", &SarvikDevice::configure, config));
    }
    ASSERT_TRUE(waitForSignals(finished, 1));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << fixture.worker().lastError().toStdString();
    // The zone the module was sent is the caller's.
    const std::vector<wire::Bytes> received = fixture.module().received();
    EXPECT_NE(
        received.end(), std::find(received.begin(), received.end(), wire::setDetectionZone(1.0f, 3.0f)));

    EXPECT_TRUE(channel.ask("deleteCrashDumpOnModule", &SarvikDevice::deleteCrashDumpOnModule));
    EXPECT_TRUE(channel.await("close", &SarvikDevice::close));
    EXPECT_FALSE(fixture.worker().isOpen());

    ASSERT_EQ(3, observed.size());
    EXPECT_EQ("configure", observed.at(0).name);
    ASSERT_EQ(1, observed.at(0).arguments.size());
    EXPECT_EQ(3.0f, observed.at(0).arguments.at(0).value<SarvikDeviceConfiguration>().zoneEnd);
    EXPECT_FALSE(observed.at(0).workerOpen);
    EXPECT_EQ("deleteCrashDumpOnModule", observed.at(1).name);
    EXPECT_TRUE(observed.at(1).arguments.isEmpty());
    EXPECT_EQ("close", observed.at(2).name);
    EXPECT_TRUE(observed.at(2).workerOpen);
}

TEST(WorkerChannelTest, WithoutAWorkerNothingIsCalledOrObserved)
{
    WorkerChannel channel(nullptr);
    int observed = 0;
    channel.setObserver([&](const QByteArray&, const QVariantList&) { ++observed; });
    EXPECT_FALSE(channel.post("stopRecording", &SarvikDevice::stopRecording, Sarvik::DataTypes(0x30)));
    EXPECT_FALSE(channel.ask("loadNoiseMap", &SarvikDevice::loadNoiseMap));
    EXPECT_FALSE(channel.await("close", &SarvikDevice::close));
    EXPECT_EQ(0, observed);
}

} // namespace
