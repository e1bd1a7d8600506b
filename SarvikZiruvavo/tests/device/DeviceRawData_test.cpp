// The module's raw outputs through its Device: baseband frames decoded on the
// Device's scale, the GUI's baseband switch, and pulse-Doppler rows assembled
// into matrices that a 3-D surface series takes.
#include "device/Device.hpp"

#include "support/DeviceHarness.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"
#include "support/WirePayloads.hpp"

#include "simmodule/Personality.hpp"

#include <QSignalSpy>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

using QtDataVisualization::QSurface3DSeries;

// Reads the four bytes at offset as a little-endian word, then copies that bit pattern into a
// float with memcpy instead of casting the pointer.
float f32At(const QByteArray& data, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(data.constData() + offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Builds a presence profile for the zone 0.5 to 4.0 with only the requested output bits set: 0x1
// for baseband, 0 for none, and 0x40 or 0x80 for the surface tests.
SarvikDeviceConfiguration withOutputs(quint32 outputDataTypes)
{
    SarvikDeviceConfiguration config;
    config.profileKind = SarvikDeviceConfiguration::PresenceKind;
    config.zoneStart = 0.5f;
    config.zoneEnd = 4.0f;
    config.outputDataTypes = outputDataTypes;
    return config;
}

// The amplitudes the module sent in each amplitude/phase frame, by frame
// counter, from the payloads the Device relays.
std::map<uint, QList<float>> sentAmplitudes(const QSignalSpy& relayed)
{
    // Payloads are read as a frame counter at byte 0, a bin count at byte 4, and float amplitudes
    // from byte 24 on. Other message types and payloads under 24 bytes are skipped. A repeated
    // counter keeps the later frame.
    std::map<uint, QList<float>> frames;
    for (const QList<QVariant>& signal : relayed) {
        const QByteArray payload = signal.at(1).toByteArray();
        if (signal.at(0).toUInt() != 0x0D || payload.size() < 24)
            continue;
        const quint32 bins = qFromLittleEndian<quint32>(payload.constData() + 4);
        QList<float> amplitudes;
        for (quint32 k = 0; k < bins; ++k)
            amplitudes.append(f32At(payload, 24 + 4 * int(k)));
        frames[qFromLittleEndian<quint32>(payload.constData())] = amplitudes;
    }
    return frames;
}

// Each decoded frame against what was sent: the amplitudes as the scale
// shows them.
void expectFramesOnScale(const QSignalSpy& decoded, const QSignalSpy& relayed, bool logarithmic)
{
    // The decoded frames are matched to sent frames by counter, so it does not matter which
    // relayed frames arrived before or after the spies started.
    const std::map<uint, QList<float>> sent = sentAmplitudes(relayed);
    ASSERT_GE(decoded.count(), 2);
    for (const QList<QVariant>& frame : decoded) {
        EXPECT_EQ(0x0Du, frame.at(0).toUInt());
        const auto amplitudes = frame.at(4).value<QList<qreal>>();
        const auto phases = frame.at(5).value<QList<qreal>>();
        const auto raw = sent.find(frame.at(1).toUInt());
        ASSERT_NE(sent.end(), raw) << "frame " << frame.at(1).toUInt() << " was not relayed";
        ASSERT_EQ(raw->second.size(), amplitudes.size());
        EXPECT_EQ(32, phases.size());
        for (int k = 0; k < amplitudes.size(); ++k) {
            // On the linear scale a sent value of 100 should show as sqrt(100) = 10. On the
            // logarithmic scale it should show as 10·log10(100) = 20. The tolerance is relative,
            // 1e-4 of the expected value.
            const double expected
                = logarithmic ? 10.0 * std::log10(raw->second.at(k)) : std::sqrt(raw->second.at(k));
            EXPECT_NEAR(expected, amplitudes.at(k), 1e-4 * std::fabs(expected)) << "bin " << k;
        }
        // The same fixed values are checked on every frame, whichever scale is in use.
        EXPECT_NEAR(0.0514, frame.at(2).toDouble(), 1e-6);
        EXPECT_NEAR(0.3, frame.at(3).toDouble(), 1e-6);
    }
}

TEST(DeviceRawDataTest, BasebandFramesAreDecodedOnTheDevicesScale)
{
    DeviceOverModule osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10);
    Device& device = *osprey.device();
    QSignalSpy relayed(&device, &Device::sigNewDataApp);
    QSignalSpy decoded(&device, &Device::sigNewBasebandFrame);
    ASSERT_TRUE(device.configure(withOutputs(0x1)).success);
    // Two frames are needed because expectFramesOnScale asserts at least two.
    ASSERT_TRUE(waitUntil([&] { return decoded.count() >= 2; }));
    expectFramesOnScale(decoded, relayed, false);

    // Only the decoded spy is cleared. The relayed spy keeps every raw payload, so frames decoded
    // after the switch can still be found by their counter.
    device.setBasebandScale(Device::LogarithmicBasebandScale);
    decoded.clear();
    ASSERT_TRUE(waitUntil([&] { return decoded.count() >= 2; }));
    expectFramesOnScale(decoded, relayed, true);
}

// The GUI's switch turns amplitude/phase frames on through the worker; a
// change of the active application turns them off again.
TEST(DeviceRawDataTest, GuiBasebandSwitchReachesTheModule)
{
    FakeAppFactory factory;
    DeviceOverModule osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10, &factory);
    Device& device = *osprey.device();
    // Configuring with no outputs means baseband starts off. Clearing the received log afterwards
    // leaves only what the switch itself sends.
    device.setActive(true);
    ASSERT_TRUE(device.configure(withOutputs(0)).success);
    QSignalSpy decoded(&device, &Device::sigNewBasebandFrame);
    osprey.clearReceived();

    device.setBasebandEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return decoded.count() >= 1; }));
    EXPECT_TRUE(osprey.received({ wire::outputControl(0x0D, 1) }));

    osprey.clearReceived();
    // Activating the app at index 0 must clear the flag and also send the module a disable command
    // for the same output.
    device.setDeviceAppActivatedAt(0, true);
    EXPECT_FALSE(device.basebandEnabled());
    EXPECT_TRUE(osprey.received({ wire::outputControl(0x0D, 0) }));
}

// The name becomes the suffix of the test name, and outputDataType is the output bit the test
// requests.
struct SurfaceRow {
    const char* name;
    quint32 outputDataType;
};

class DeviceSurfaceTest : public ::testing::TestWithParam<SurfaceRow> { };

// Matrices of 8 range rows of 2 x 16 values, for both Doppler instances; the
// module's values lie between -60 and 20 dB.
TEST_P(DeviceSurfaceTest, PulseDopplerMatricesReachTheSurfaceSeries)
{
    DeviceOverModule osprey(simmodule::personality("osprey"), SarvikDeviceInfo::OspreyDevice, 0x10);
    Device& device = *osprey.device();
    QSignalSpy available(&device, &Device::sigNewPulseDopplerSurfaceDataAvailable);
    ASSERT_TRUE(device.configure(withOutputs(GetParam().outputDataType)).success);
    // Scans every surface-available signal recorded so far for one whose first argument is the
    // given Doppler instance.
    const auto instanceSeen = [&](uint instance) {
        for (const QList<QVariant>& signal : available)
            if (signal.at(0).toUInt() == instance)
                return true;
        return false;
    };
    // Waiting for both instances ensures instance 1 has data before it is drawn.
    ASSERT_TRUE(waitUntil([&] { return instanceSeen(0) && instanceSeen(1); }));

    QSurface3DSeries series;
    device.updatePulseDopplerArray(&series, 1);
    const QtDataVisualization::QSurfaceDataProxy* proxy = series.dataProxy();
    // The 32 columns are 2 × 16 values. X runs from -8 to 7.5 in steps of 0.5, since 31 steps of
    // 0.5 add up to 15.5. Z starts at 0.3 and grows by 0.25 per row, reaching 2.05 at row 7.
    ASSERT_EQ(8, proxy->rowCount());
    ASSERT_EQ(32, proxy->columnCount());
    for (int row = 0; row < proxy->rowCount(); ++row) {
        EXPECT_NEAR(-8.0, proxy->itemAt(row, 0)->x(), 1e-5);
        EXPECT_NEAR(7.5, proxy->itemAt(row, 31)->x(), 1e-5);
        EXPECT_NEAR(0.3 + 0.25 * row, proxy->itemAt(row, 0)->z(), 1e-5);
        for (int column = 0; column < proxy->columnCount(); ++column) {
            const float y = proxy->itemAt(row, column)->y();
            // Y values are allowed 0.01 of slack beyond the -60 to 20 dB range.
            EXPECT_TRUE(y >= -60.01f && y <= 20.01f) << row << "," << column << ": " << y;
        }
    }

    // Resetting empties the series' proxy. The null call then only checks that the device
    // tolerates having no series.
    device.resetPulseDopplerArray(&series);
    EXPECT_EQ(0, proxy->rowCount());
    device.resetPulseDopplerArray(nullptr);

    // Dropped: a viewer that asks finds nothing.
    device.setPulseDopplerEnabled(false);
    // Disabling, reconfiguring without outputs and resetting leaves the device with no stored
    // Doppler data.
    ASSERT_TRUE(device.configure(withOutputs(0)).success);
    device.resetPulseDopplerData();
    // The log is created just before the update, so the count covers only that call's warning.
    MessageLog log;
    device.updatePulseDopplerArray(&series, 0);
    EXPECT_EQ(1,
        log.count(
            QStringLiteral("WARNING: attempting to update pulse doppler array while no data available")));
    EXPECT_EQ(0, proxy->rowCount());
}

// Runs the surface test once for byte output (0x80) and once for float output (0x40). Each run is
// named after its row, for example Bytes.
INSTANTIATE_TEST_SUITE_P(Values, DeviceSurfaceTest,
    ::testing::Values(SurfaceRow { "Bytes", 0x80 }, SurfaceRow { "Floats", 0x40 }),
    [](const ::testing::TestParamInfo<SurfaceRow>& row) { return std::string(row.param.name); });

} // namespace
