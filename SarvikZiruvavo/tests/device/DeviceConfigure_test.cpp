// Configuring a module through its Device over a simulated module: the
// result and the zone the module reports, and what may happen while
// configure waits for the worker in its nested event loop: a second
// configure, a reconnection, the applications let go, the application or the
// Device itself going; and what the pages hear of the wait.
#include "device/Device.hpp"

#include "support/DeviceHarness.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"
#include "support/WirePayloads.hpp"

#include "simmodule/Personality.hpp"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class DeviceConfigureTest : public ::testing::Test {
protected:
    DeviceConfigureTest()
        : osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10, &factory)
    { }

    FakeAppFactory factory;
    DeviceOverModule osprey;
};

TEST_F(DeviceConfigureTest, ConfigureReturnsTrueAndTheZoneTheModuleReports)
{
    Device& device = *osprey.device();
    const ConfigureResult result = device.configure(presenceConfiguration(1.0f, 3.5f));
    EXPECT_TRUE(result.success);
    ASSERT_TRUE(result.reportedZone);
    EXPECT_EQ(1.0f, result.reportedZone->start);
    EXPECT_EQ(3.5f, result.reportedZone->end);
    EXPECT_EQ(QString(), device.errorString());
    EXPECT_TRUE(device.isConnected());
    const QList<SarvikDeviceConfiguration> sent = osprey.calls().configurations();
    ASSERT_EQ(1, sent.size());
    EXPECT_EQ(3.5f, sent.at(0).zoneEnd);
    EXPECT_EQ(SarvikDeviceConfiguration::PresenceKind, sent.at(0).profileKind);

    // With the connection open, the noise map requests reach the module.
    osprey.clearReceived();
    EXPECT_TRUE(device.loadNoiseMap());
    EXPECT_TRUE(device.storeNoiseMap());
    EXPECT_TRUE(osprey.received({ wire::loadNoiseMap(), wire::storeNoiseMap() }));
}

TEST_F(DeviceConfigureTest, FailedConfigureReturnsFalseAndLogsTheWorkersText)
{
    Device& device = *osprey.device();
    osprey.module().add_rule_first(simmodule::Rule(wire::sensitivity(5)).error(7));
    MessageLog log;
    const ConfigureResult result = device.configure(presenceConfiguration(1.0f, 3.5f));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(QStringLiteral("failed to set sensitivity"), device.errorString());
    EXPECT_EQ(1, log.count(QStringLiteral("ERROR: failed to set sensitivity")));
    // The zone was read back before the failing step.
    ASSERT_TRUE(result.reportedZone);
    EXPECT_EQ(1.0f, result.reportedZone->start);
}

TEST_F(DeviceConfigureTest, SecondConfigureWhileOneWaitsIsRefused)
{
    Device& device = *osprey.device();
    MessageLog log;
    bool nestedResult = true;
    // Posted before the first configure: it runs inside that configure's loop.
    QTimer::singleShot(
        0, &device, [&] { nestedResult = device.configure(presenceConfiguration(0.5f, 2.0f)).success; });
    EXPECT_TRUE(device.configure(presenceConfiguration(1.0f, 3.0f)).success);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: configure refused")));
    EXPECT_EQ(1, osprey.calls().configurations().size());
    EXPECT_FALSE(device.isWaitingForWorker());
    // Once it has returned, the next one is taken.
    EXPECT_TRUE(device.configure(presenceConfiguration(0.5f, 2.0f)).success);
}

TEST_F(DeviceConfigureTest, WaitIsToldWhenItBeginsAndOnceItsCallerHasReturned)
{
    Device& device = *osprey.device();
    QSignalSpy told(&device, &Device::waitingForWorkerChanged);
    bool waitingInside = false;
    int toldInside = -1;
    QMetaObject::invokeMethod(
        &device,
        [&] {
            waitingInside = device.property("waitingForWorker").toBool();
            toldInside = told.count();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(device.configure(presenceConfiguration(1.0f, 3.0f)).success);
    EXPECT_TRUE(waitingInside);
    EXPECT_EQ(1, toldInside);
    EXPECT_FALSE(device.property("waitingForWorker").toBool());
    // The caller is still at work on what the configure gave it.
    EXPECT_EQ(1, told.count());
    ASSERT_TRUE(waitUntil([&] { return told.count() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(2, told.count());
}

// The page asks for a reconnection every 2 s; one that comes while the
// module is being configured must not close the connection that configure
// sets up.
TEST_F(DeviceConfigureTest, ReconnectionWhileAConfigureWaitsIsRefusedAndTouchesNothing)
{
    Device& device = *osprey.device();
    device.setActive(true);
    device.setDeviceAppActivatedAt(0, true);
    factory.clear();
    osprey.calls().clear();
    MessageLog log;
    bool nested = true;
    QMetaObject::invokeMethod(
        &device, [&] { nested = device.tryReconnect(); }, Qt::QueuedConnection);
    EXPECT_TRUE(device.configure(presenceConfiguration(1.0f, 3.0f)).success);
    EXPECT_FALSE(nested);
    EXPECT_EQ(QList<QByteArray> { "configure" }, osprey.calls().methods());
    EXPECT_TRUE(factory.calls().isEmpty()) << factory.calls().join(", ").toStdString();
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: reconnect refused")));
    EXPECT_TRUE(device.isConnected());
}

// The user goes back to the device menu (and perhaps chooses the module
// again) while a configure waits: the applications it was for are let go.
TEST_F(DeviceConfigureTest, ConfigureSaysWhetherTheApplicationsWereLetGoMeanwhile)
{
    const struct {
        const char* meanwhile;
        std::function<void(Device&)> act;
        bool released;
    } rows[] = {
        { "nothing", [](Device&) {}, false },
        { "deactivated", [](Device& device) { device.setActive(false); }, true },
        { "deactivated and activated again",
            [](Device& device) {
                device.setActive(false);
                device.setActive(true);
            },
            true },
    };
    Device& device = *osprey.device();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.meanwhile);
        device.setActive(true);
        QMetaObject::invokeMethod(
            &device, [&] { row.act(device); }, Qt::QueuedConnection);
        const ConfigureResult result = device.configure(presenceConfiguration(1.0f, 3.0f));
        EXPECT_TRUE(result.success);
        EXPECT_EQ(row.released, result.applicationsReleased);
        device.setActive(false);
        runDeferredDeletes();
    }
}

TEST_F(DeviceConfigureTest, ApplicationDeactivatedWhileItsConfigureWaitsGoesAfterIt)
{
    Device& device = *osprey.device();
    device.setActive(true);
    FakeDeviceApp* app = FakeAppFactory::applicationsOf(device).at(0);
    QPointer<FakeDeviceApp> guard(app);
    bool returnedToApplication = false;
    app->onExecute = [&](FakeDeviceApp& self) {
        const SarvikDeviceConfiguration config = presenceConfiguration(0.7f, 2.5f);
        // The module vanishes while the application waits: the device list
        // deactivates its Device.
        // Posted before configure posts its request, the call runs inside the
        // wait, ahead of the worker's answer (a 0 ms timer could lose that race
        // and run after the wait).
        QMetaObject::invokeMethod(
            &device, [&] { device.setActive(false); }, Qt::QueuedConnection);
        const ConfigureResult configured = device.configure(config);
        returnedToApplication = true;
        EXPECT_FALSE(device.isDeviceActive());
        return self.keep(configured);
    };
    EXPECT_EQ(DeviceApp::InitializationSucceeded, app->execute());
    EXPECT_TRUE(returnedToApplication);
    ASSERT_FALSE(guard.isNull()) << "deleted under the loop";
    EXPECT_EQ(0.7f, app->reportedZoneStart);
    EXPECT_EQ(2.5f, app->reportedZoneEnd);
    EXPECT_TRUE(FakeAppFactory::applicationsOf(device).isEmpty());
    runDeferredDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DeviceConfigureTest, DeviceDeletedLaterWhileConfigureWaitsGoesAfterIt)
{
    QPointer<Device> device = osprey.device();
    QMetaObject::invokeMethod(
        device, [&] { device->deleteLater(); }, Qt::QueuedConnection);
    const ConfigureResult result = device->configure(presenceConfiguration(1.2f, 3.0f));
    EXPECT_TRUE(result.success);
    ASSERT_FALSE(device.isNull());
    ASSERT_TRUE(result.reportedZone);
    EXPECT_EQ(1.2f, result.reportedZone->start);
    runDeferredDeletes();
    EXPECT_TRUE(device.isNull());
}

// Qt drops a second deleteLater of an object whose first one was delivered
// when other events for it are pending, which happens now and then as the
// worker's signals come in: a Device whose deletion was held back by the wait
// must still go, every time.
TEST_F(DeviceConfigureTest, DeviceDeletedLaterWhileConfigureWaitsAlwaysGoes)
{
    for (int run = 0; run < 20; ++run) {
        DeviceOverModule module(
            simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10, &factory);
        QPointer<Device> device = module.device();
        QMetaObject::invokeMethod(
            device, [&] { device->deleteLater(); }, Qt::QueuedConnection);
        EXPECT_TRUE(device->configure(presenceConfiguration(1.25f, 3.0f)).success);
        runDeferredDeletes();
        ASSERT_TRUE(device.isNull()) << "run " << run;
    }
}

// Whoever deletes a Device under the loop breaks the rule, but the Device
// survives it: the loop ends, and configure neither touches the Device nor
// reports a zone.
TEST_F(DeviceConfigureTest, DeviceDeletedUnderTheLoopEndsItUntouched)
{
    Device* device = osprey.device();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [device] { delete device; }, Qt::QueuedConnection);
    const ConfigureResult result = device->configure(presenceConfiguration(1.0f, 3.0f));
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.reportedZone);
    EXPECT_EQ(nullptr, osprey.device());
}

TEST_F(DeviceConfigureTest, DeletingTheDeviceIdlesTheModuleAndClosesTheConnection)
{
    ASSERT_TRUE(osprey.device()->configure(presenceConfiguration(1.0f, 3.0f)).success);
    osprey.clearReceived();
    delete osprey.device();
    // The Device closes the connection on its way out, waiting for the
    // worker to have done so.
    EXPECT_TRUE(osprey.received({ wire::sensorMode(0x11) }));
}

} // namespace
