/*
 * Checks what a default-constructed SarvikDeviceConfiguration holds, and that a copy made by the
 * meta-type system under its registered name keeps every field, as happens when the configuration
 * crosses threads as a queued argument.
 */
#include "core/SarvikDeviceConfiguration.hpp"

#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

TEST(SarvikDeviceConfigurationTest, FreshConfigurationAsksForNothingBeyondTheDefaults)
{
    // Default construction alone must give no output or debug types, noise map control 7, no
    // split, an empty debug folder and recording off.
    const SarvikDeviceConfiguration config;
    EXPECT_EQ(0u, config.outputDataTypes);
    EXPECT_EQ(7u, config.noiseMapControl);
    EXPECT_EQ(0u, config.ioPinFeature);
    EXPECT_EQ(0u, config.debugDataTypes);
    EXPECT_EQ(Sarvik::PreferredSplitSize::NoSplit, config.debugSplitSize.get_type());
    EXPECT_TRUE(config.debugDirectory.isEmpty());
    EXPECT_FALSE(config.debugRecording);
}

// The configuration crosses to the worker's thread as a queued argument, a
// copy made by the meta-type system.
TEST(SarvikDeviceConfigurationTest, TravelsByItsRegisteredNameWithEveryField)
{
    // Called twice to show that a repeated registration does no harm and the name still resolves.
    registerSarvikDeviceConfiguration();
    registerSarvikDeviceConfiguration();
    // Looked up by name, as queued connections do; an unregistered name gives UnknownType.
    const int type = QMetaType::type("SarvikDeviceConfiguration");
    ASSERT_NE(QMetaType::UnknownType, type);

    // Each field gets a value that differs from its default, so a field dropped in the copy would
    // show.
    SarvikDeviceConfiguration config;
    config.outputDataTypes = 0x41;
    config.zoneStart = 0.4f;
    config.zoneEnd = 9.5f;
    config.profileKind = SarvikDeviceConfiguration::HeartrateKind;
    config.sensitivity = 9;
    config.ledMode = 1;
    config.moduleDebugLevel = 2;
    config.frequencyBand = 4;
    config.noiseMapControl = 3;
    config.ioPinFeature = 5;
    config.downconversion = 1;
    config.debugDataTypes = 0x30;
    config.debugSplitSize.set_byte_count(20000);
    config.debugDirectory = QStringLiteral("/tmp/debug");
    config.debugRecording = true;

    // Given a source pointer, create copy-constructs a new object that the test owns until
    // destroy.
    void* copy = QMetaType::create(type, &config);
    const auto& travelled = *static_cast<const SarvikDeviceConfiguration*>(copy);
    EXPECT_EQ(0x41u, travelled.outputDataTypes);
    EXPECT_EQ(0.4f, travelled.zoneStart);
    EXPECT_EQ(9.5f, travelled.zoneEnd);
    // The copy's profileKind is expected to hold 8, the number this test pins for HeartrateKind.
    EXPECT_EQ(8u, travelled.profileKind);
    EXPECT_EQ(9u, travelled.sensitivity);
    EXPECT_EQ(1u, travelled.ledMode);
    EXPECT_EQ(2u, travelled.moduleDebugLevel);
    EXPECT_EQ(4u, travelled.frequencyBand);
    EXPECT_EQ(3u, travelled.noiseMapControl);
    EXPECT_EQ(5u, travelled.ioPinFeature);
    EXPECT_EQ(1u, travelled.downconversion);
    EXPECT_EQ(0x30u, travelled.debugDataTypes);
    EXPECT_EQ(20000, travelled.debugSplitSize.get_byte_count());
    EXPECT_EQ(QStringLiteral("/tmp/debug"), travelled.debugDirectory);
    EXPECT_TRUE(travelled.debugRecording);
    // Reached even after failed EXPECTs, which do not return, so the copy is always freed.
    QMetaType::destroy(type, copy);
}

} // namespace
