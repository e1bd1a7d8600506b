// The device search and module identification against simulated modules on
// pseudo-terminals, listed through the test's own port list.
#include "core/ApplicationProperties.hpp"
#include "core/SarvikDeviceInfo.hpp"
#include "device/ConnectionFactory.hpp"
#include "device/DeviceSearch.hpp"
#include "device/LoggerIo.hpp"
#include "device/ModuleIdentity.hpp"
#include "support/DeviceHarness.hpp"
#include "support/MessageLog.hpp"
#include "support/PseudoTerminalPorts.hpp"
#include "support/QtPrinters.hpp"

#include "simmodule/Messages.hpp"
#include "simmodule/Personality.hpp"
#include "simmodule/SimModule.hpp"

#include <linkwell/Linkwell.hpp>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace {

using simmodule::Personality;
using simmodule::personality;
using simmodule::Rule;
using simmodule::SimModule;
using simmodule::file_type::crash_dump;

// The exact warning that fillDeviceInfo logs when a ping answer falls through its switch. The
// not-identified rows expect it only for an unknown pong and a refused ping. The log-level test
// leaves it out of the steps it compares, because the bootloader module refuses the ping.
const QString caseNotHandled
    = QStringLiteral("case not handled in switch void fillDeviceInfo(Sarvik::Linkwell&, SarvikDeviceInfo*)");

// Every field, one per line, so that a difference shows by name.
QString describe(const SarvikDeviceInfo& r)
{
    QString out;
    // Each value goes through QVariant::toString, so strings, numbers, enums and flags all come
    // out as text in one form. Two records that print the same are treated as equal.
    const auto line = [&out](const char* name, const QVariant& value) {
        out += QString::fromLatin1(name) + QStringLiteral("=") + value.toString() + QStringLiteral("\n");
    };
    line("bootloaderVersion", r.bootloaderVersion);
    line("bootloaderModuleId", r.bootloaderModuleId);
    line("bootloaderTail", r.bootloaderTail);
    line("displayName", r.displayName);
    line("connectionKind", r.connectionKind);
    line("firmwareVersion", r.firmwareVersion);
    line("firmwareId", r.firmwareId);
    line("itemNumber", r.itemNumber);
    line("extraInfo", r.extraInfo);
    line("orderCode", r.orderCode);
    line("serialNumber", r.serialNumber);
    line("buildInfo", r.buildInfo);
    line("description", r.description);
    line("portName", r.portName);
    line("baudRate", r.baudRate);
    line("zoneMin", r.zoneMin);
    line("zoneMax", r.zoneMax);
    line("zoneStep", r.zoneStep);
    // Only the number of metadata entries is compared, not their content.
    line("metadata", r.metadata.size());
    // Printed in hex so that a mismatched application mask can be read against the hex masks
    // written in the cases and the version table.
    line("supportedApps", QStringLiteral("0x%1").arg(r.supportedApps, 0, 16));
    line("connectionMode", r.connectionMode);
    line("deviceType", r.deviceType);
    line("hasCrashDump", r.hasCrashDump);
    line("identified", r.identified);
    line("txFrequencyKnown", r.txFrequencyKnown);
    line("txFrequencyBand", r.txFrequencyBand);
    line("downconversion", r.downconversion);
    line("firmwareAtLeast1_5_10", r.firmwareAtLeast1_5_10);
    line("firmwareClass", r.firmwareClass);
    return out;
}

// Counts the received commands that begin with the prefix. The size test comes first so that
// std::equal never reads past a command shorter than the prefix. For example, the prefix {0x90,
// 0x64} counts {0x90, 0x64, 0x01} but not {0x90}.
size_t countOf(const SimModule& module, const Bytes& prefix)
{
    size_t n = 0;
    for (const Bytes& command : module.received())
        n += command.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), command.begin());
    return n;
}

// What fillDeviceInfo makes of the module over a connection of the test's.
SarvikDeviceInfo identify(SimModule& module)
{
    // The connection is a local, so it is destroyed when identify returns. That happens before the
    // caller reads what the module received, or opens the port again.
    Sarvik::Linkwell connection(module.pty_path(), 0, new LoggerIo);
    SarvikDeviceInfo info;
    fillDeviceInfo(connection, &info);
    return info;
}

// Starts from a copy of the named stock personality and lets the caller change its fields in
// place. The stock personality is left as it was.
Personality personalityWith(const char* name, const std::function<void(Personality&)>& change)
{
    Personality p = personality(name);
    change(p);
    return p;
}

// ---- one module, the whole record ------------------------------------------

// An application module as its maker ships it, identified in normal mode.
SarvikDeviceInfo applicationModule(quint32 deviceType, const QString& orderCode)
{
    // The fields every shipped application module shares. Each case built on it overwrites only
    // the fields where its module differs.
    SarvikDeviceInfo r;
    r.displayName = QStringLiteral("Sarvik ") + orderCode;
    r.connectionKind = QStringLiteral("USB");
    r.firmwareVersion = QStringLiteral("1.6.2");
    r.firmwareId = orderCode;
    r.orderCode = orderCode;
    r.buildInfo = QStringLiteral("SIMULATED BUILD 2024-05-02");
    r.baudRate = 115200;
    // This mask is 0x3E60, the one the version table gives a Falcon at 1.6 and a Merlin at 2.0.
    // The Merlin case keeps it at firmware 1.6.2.
    r.supportedApps = 0x60 | 0xE00 | 0x1000 | 0x2000;
    r.connectionMode = SarvikDeviceInfo::NormalMode;
    r.deviceType = deviceType;
    r.identified = true;
    r.txFrequencyKnown = true;
    r.txFrequencyBand = 3;
    r.firmwareAtLeast1_5_10 = true;
    r.firmwareClass = 1;
    return r;
}

// Both members are functions, so each parameterised run builds its own personality and expected
// record, and no run sees another's changes.
struct RecordCase {
    const char* name;
    std::function<Personality()> module;
    std::function<SarvikDeviceInfo()> expected;
};

// gtest uses this to print the parameter in messages. Without it, a struct of std::function
// members would be shown as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row gives a module and the full record the search must make of it. portName and description
// are left out because they depend on the pseudo-terminal and are filled in by the test.
const RecordCase recordCases[] = {
    { "Corvid",
        [] {
            // A Corvid is never asked for crash dumps.
            return personalityWith("corvid", [](Personality& p) { p.files.store(crash_dump, 0, { 1 }); });
        },
        [] {
            // Corvid firmware 1.4.2 is below 1.5.10, so the gate flag is false and the class 0.
            // Its mask 0x100A is what the version table gives a Corvid of item number 000095 below
            // 1.6. hasCrashDump stays false although a dump is stored.
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::CorvidDevice, QStringLiteral("CORVID"));
            r.firmwareVersion = QStringLiteral("1.4.2");
            r.itemNumber = QStringLiteral("000095-101");
            r.serialNumber = QStringLiteral("SIMC0000001");
            r.supportedApps = 0x2 | 0x8 | 0x1000;
            r.firmwareAtLeast1_5_10 = false;
            r.firmwareClass = 0;
            return r;
        } },
    { "OspreyWithACrashDump",
        [] {
            return personalityWith("osprey", [](Personality& p) {
                p.firmware_version = "1.6.0";
                p.files.store(crash_dump, 3, { 1, 2, 3 });
            });
        },
        [] {
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::OspreyDevice, QStringLiteral("OSPREY"));
            // The stored dump shows twice: in the display name and in hasCrashDump. The mask
            // 0x3010 matches the table's Osprey row at 1.6.0.
            r.displayName = QStringLiteral("Sarvik OSPREY (Log file generated)");
            r.hasCrashDump = true;
            r.firmwareVersion = QStringLiteral("1.6.0");
            r.itemNumber = QStringLiteral("000120-101");
            r.serialNumber = QStringLiteral("SIMO0000001");
            // double(0.3f) is used because the module reports its limits as floats. The record
            // holds the widened float, not the decimal 0.3, and the comparison is exact.
            r.zoneMin = double(0.3f);
            r.zoneMax = 7.5;
            r.zoneStep = double(0.1f);
            r.supportedApps = 0x10 | 0x1000 | 0x2000;
            return r;
        } },
    // The order code is compared without regard to case and shown upper-cased.
    { "FalconWhoseOrderCodeIsInLowerCase",
        [] {
            return personalityWith("falcon", [](Personality& p) {
                // The firmware id and serial number come back upper-cased as well: "falcon fw"
                // becomes FALCON FW and "simf-1" becomes SIMF-1. Firmware 1.5.10 passes the gate,
                // and the mask 0x1060 matches the table's Falcon rows below 1.6.
                p.order_code = "falcon";
                p.firmware_id = "falcon fw";
                p.firmware_version = "1.5.10";
                p.serial_number = "simf-1";
            });
        },
        [] {
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::FalconDevice, QStringLiteral("FALCON"));
            r.firmwareId = QStringLiteral("FALCON FW");
            r.firmwareVersion = QStringLiteral("1.5.10");
            r.itemNumber = QStringLiteral("000140-101");
            r.serialNumber = QStringLiteral("SIMF-1");
            r.zoneMin = double(0.4f);
            r.zoneMax = 2.5;
            r.zoneStep = double(0.05f);
            r.supportedApps = 0x60 | 0x1000;
            return r;
        } },
    { "MerlinInMixedCase",
        [] { return personalityWith("merlin", [](Personality& p) { p.order_code = "MeRlIn"; }); },
        [] {
            // Nothing but the order code's case changes, so the record is the shared one with the
            // Merlin's own item number, serial number and limits.
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::MerlinDevice, QStringLiteral("MERLIN"));
            r.firmwareId = QStringLiteral("MERLIN");
            r.itemNumber = QStringLiteral("000150-101");
            r.serialNumber = QStringLiteral("SIMM0000001");
            r.zoneMin = double(0.4f);
            r.zoneMax = 3.0;
            r.zoneStep = double(0.05f);
            return r;
        } },
    { "GannetWithoutZoneLimitsOnTheHighBand",
        [] {
            return personalityWith("gannet", [](Personality& p) {
                // With no zone limits, the defaults 0.4, 9.4 and 0.0514 are used. An empty item
                // number or build comes back as "(unknown)". A centre frequency of 4 gives band 4.
                p.zone_limits.reset();
                p.tx_center_frequency = 4;
                p.item_number = "";
                p.build_info = "";
            });
        },
        [] {
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::GannetDevice, QStringLiteral("GANNET"));
            r.itemNumber = QStringLiteral("(unknown)");
            r.buildInfo = QStringLiteral("(unknown)");
            r.serialNumber = QStringLiteral("SIMG0000001");
            // Plain doubles here, unlike the float-widened values elsewhere, because these are the
            // program's defaults and not values read from the module.
            r.zoneMin = 0.4;
            r.zoneMax = 9.4;
            r.zoneStep = 0.0514;
            r.txFrequencyBand = 4;
            return r;
        } },
    { "GannetWithoutFrequencyBand",
        [] { return personalityWith("gannet", [](Personality& p) { p.tx_center_frequency.reset(); }); },
        [] {
            // With no centre frequency, txFrequencyKnown is false, yet the band stays at the 3 the
            // shared record sets.
            SarvikDeviceInfo r = applicationModule(SarvikDeviceInfo::GannetDevice, QStringLiteral("GANNET"));
            r.itemNumber = QStringLiteral("000160-101");
            r.serialNumber = QStringLiteral("SIMG0000001");
            r.zoneMin = double(0.4f);
            r.zoneMax = 4.0;
            r.zoneStep = double(0.05f);
            r.txFrequencyKnown = false;
            r.txFrequencyBand = 3;
            return r;
        } },
    { "EmbeddedPlatform", [] { return personality("dax"); },
        [] {
            // Not built from applicationModule: the embedded platform has no order code, item
            // number, build or baud rate in its record. It sets downconversion, and its zone
            // starts below zero.
            SarvikDeviceInfo r;
            r.displayName = QStringLiteral("Sarvik Embedded Platform (DAX)");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareVersion = QStringLiteral("3.2.1");
            r.firmwareId = QStringLiteral("DAX");
            r.serialNumber = QStringLiteral("SIM-CORE-0001");
            r.zoneMin = -0.4;
            r.zoneMax = 30.0;
            r.zoneStep = 0.05144032835;
            r.supportedApps = 0x100;
            r.connectionMode = SarvikDeviceInfo::NormalMode;
            r.deviceType = SarvikDeviceInfo::DaxDevice;
            r.identified = true;
            r.txFrequencyKnown = true;
            r.txFrequencyBand = 4;
            r.downconversion = true;
            r.firmwareClass = 2;
            return r;
        } },
    { "EmbeddedPlatformWithAnotherBootloaderAndNoChipSettings",
        [] {
            // A lower-case firmware id still gives DAX. With no chip centre frequency,
            // txFrequencyKnown is false. Downconversion 0 leaves the flag false. firmwareClass is
            // left unset here, where the plain DAX case expects 2.
            return personalityWith("dax", [](Personality& p) {
                p.firmware_id = "dax";
                p.bootloader_name = "SARVIK BOOTLOADER";
                p.chip_tx_center_frequency.reset();
                p.downconversion = 0;
                p.files.store(crash_dump, 0, { 1 }); // not asked for
            });
        },
        [] {
            SarvikDeviceInfo r;
            r.displayName = QStringLiteral("Sarvik Embedded Platform (DAX)");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareVersion = QStringLiteral("3.2.1");
            r.firmwareId = QStringLiteral("DAX");
            r.serialNumber = QStringLiteral("SIM-CORE-0001");
            r.zoneMin = -0.4;
            r.zoneMax = 30.0;
            r.zoneStep = 0.05144032835;
            r.supportedApps = 0x100;
            r.connectionMode = SarvikDeviceInfo::NormalMode;
            r.deviceType = SarvikDeviceInfo::DaxDevice;
            r.identified = true;
            r.txFrequencyBand = 3;
            return r;
        } },
    { "SafeModeWithACrashDump",
        [] {
            // A safe-mode record carries only its name, link kind, firmware id and mode. Even the
            // stored crash dump adds just the flag, not the display-name marker.
            return personalityWith("safe-mode", [](Personality& p) { p.files.store(crash_dump, 0, { 9 }); });
        },
        [] {
            SarvikDeviceInfo r;
            r.displayName = QStringLiteral("Sarvik Safe Mode");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareId = QStringLiteral("SAFEMODE");
            r.connectionMode = SarvikDeviceInfo::SafeMode;
            r.hasCrashDump = true;
            r.identified = true;
            return r;
        } },
    { "SafeMode", [] { return personality("safe-mode"); },
        [] {
            SarvikDeviceInfo r;
            r.displayName = QStringLiteral("Sarvik Safe Mode");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareId = QStringLiteral("SAFEMODE");
            r.connectionMode = SarvikDeviceInfo::SafeMode;
            r.identified = true;
            return r;
        } },
    { "FalconInItsBootloader", [] { return personality("bootloader"); },
        [] {
            // In the bootloader, the firmware fields are "(unknown)". The model comes from the
            // bootloader's module id, and the serial number text stays in bootloaderTail.
            SarvikDeviceInfo r;
            r.bootloaderVersion = QStringLiteral("1.4.0");
            r.bootloaderModuleId = QStringLiteral("Falcon");
            r.bootloaderTail = QStringLiteral("SIMF0000001");
            r.displayName = QStringLiteral("Sarvik Falcon (bootloader mode)");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareVersion = r.firmwareId = r.extraInfo = r.orderCode = r.serialNumber
                = QStringLiteral("(unknown)");
            r.baudRate = 115200;
            r.connectionMode = SarvikDeviceInfo::BootloaderMode;
            r.deviceType = SarvikDeviceInfo::FalconDevice;
            r.identified = true;
            r.firmwareClass = 1;
            return r;
        } },
    // Its id runs to the end of the text, so the module can be found by it.
    { "EmbeddedPlatformInTheOpenBootloader", [] { return personality("open-bootloader"); },
        [] {
            // Here the module id is the whole serial number and bootloaderTail stays empty, as the
            // comment above says.
            SarvikDeviceInfo r;
            r.bootloaderVersion = QStringLiteral("2.0.1");
            r.bootloaderModuleId = QStringLiteral("SIM-CORE-0001");
            r.displayName = QStringLiteral("Sarvik Open Bootloader");
            r.connectionKind = QStringLiteral("USB");
            r.firmwareVersion = r.firmwareId = r.extraInfo = r.orderCode = r.serialNumber
                = QStringLiteral("(unknown)");
            r.baudRate = 115200;
            r.connectionMode = SarvikDeviceInfo::BootloaderMode;
            r.deviceType = SarvikDeviceInfo::DaxDevice;
            r.identified = true;
            r.firmwareClass = 2;
            return r;
        } },
};

// Each run gets its own port list, so searchDevices sees only the one port the test adds.
class ModuleRecordTest : public ::testing::TestWithParam<RecordCase> {
protected:
    PseudoTerminalPorts ports;
};

TEST_P(ModuleRecordTest, EveryFieldOfTheRecord)
{
    // Attaching the module to the fixture's list is what makes the search find exactly one port.
    const auto module = simulatedModule(GetParam().module());
    const QString port = ports.add(*module).systemLocation;
    SarvikDeviceInfo expected = GetParam().expected();
    expected.portName = port;
    expected.description = QStringLiteral("USB, ") + port;

    const QList<SarvikDeviceInfo> found = searchDevices();
    ASSERT_EQ(1, found.size());
    EXPECT_EQ(describe(expected), describe(found.front()));
    EXPECT_TRUE(PseudoTerminalPorts::isFree(port)); // every probe let the port go
}

// The case names become the test names, so they must stay free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleRecordTest, ::testing::ValuesIn(recordCases),
    [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

// ---- identification over an open connection --------------------------------

TEST(FillDeviceInfoTest, VersionGatesAndItemNumbersDecideTheApplications)
{
    // Rows sit either side of each gate. 1.5.9 against 1.5.10 shows the version parts are compared
    // as numbers. 1.2.0 against 1.2.1 moves an Osprey from 0x10 to 0x1010. A suffix, as in
    // 1.6.0-rc2, still counts as 1.6. For Corvids, item numbers 000095 and 000132-001 carry the
    // 0x8 bit, while 000131-001, x000095 and an empty one do not.
    const struct {
        const char* model;
        const char* firmware;
        const char* itemNumber;
        quint32 apps;
        bool atLeast1_5_10;
    } rows[] = {
        { "osprey", "1.6.0", "000120", 0x3010, true },
        { "osprey", "1.5.10", "000120", 0x1010, true },
        { "osprey", "1.5.9", "000120", 0x1010, false },
        { "osprey", "1.2.1", "000120", 0x1010, false },
        { "osprey", "1.2.0", "000120", 0x10, false },
        { "falcon", "1.5.10", "000140", 0x1060, true },
        { "falcon", "1.5.99", "000140", 0x1060, true },
        { "falcon", "1.6", "000140", 0x3E60, true },
        { "falcon", "1.6.0-rc2", "000140", 0x3E60, true },
        { "merlin", "2.0", "000150", 0x3E60, true },
        { "gannet", "1.2.1", "000160", 0x1060, false },
        { "gannet", "", "000160", 0x60, false }, // "(unknown)" is no version
        { "corvid", "1.2.0", "000132-001", 0xA, false },
        { "corvid", "1.6.0", "000092", 0x300A, true }, // no low-memory apps on a Corvid
        { "corvid", "1.2.1", "000095", 0x100A, false },
        { "corvid", "1.2.1", "000131-001", 0x1002, false },
        { "corvid", "1.2.1", "x000095", 0x1002, false },
        { "corvid", "1.2.1", "", 0x1002, false },
    };
    // One test runs all rows, so each expectation carries a label naming its row.
    for (const auto& row : rows) {
        const auto module = simulatedModule(personalityWith(row.model, [&](Personality& p) {
            p.firmware_version = row.firmware;
            p.item_number = row.itemNumber;
        }));
        const SarvikDeviceInfo info = identify(*module);
        const std::string label = std::string(row.model) + " " + row.firmware + " " + row.itemNumber;
        // Without identification the mask is meaningless, so the whole test stops at the first
        // such row.
        ASSERT_TRUE(info.identified) << label;
        EXPECT_EQ(row.apps, info.supportedApps) << label;
        EXPECT_EQ(row.atLeast1_5_10, info.firmwareAtLeast1_5_10) << label;
    }
}

TEST(FillDeviceInfoTest, ModulesThatAreNotIdentifiedInNormalMode)
{
    // Rules set per row are tried before the personality's own. Only the unknown pong and the
    // refused ping log the caseNotHandled warning; every other refusal fails without a warning.
    const struct {
        const char* what;
        Personality module;
        std::vector<Rule> rules; // tried before the personality's
        bool warning;
    } rows[] = {
        { "pong of a module not to be listed", personality("not-listed"), {}, false },
        { "unknown pong", personalityWith("osprey", [](Personality& p) { p.pong = 0x12345678; }), {}, true },
        { "ping refused", personality("falcon"), { Rule(simmodule::command::ping()).error(3) }, true },
        { "firmware id refused", personality("falcon"),
            { Rule(simmodule::command::get_system_info(2)).error(1) }, false },
        { "unknown order code", personalityWith("falcon", [](Personality& p) { p.order_code = "Heron"; }), {},
            false },
        { "empty order code", personalityWith("falcon", [](Personality& p) { p.order_code = ""; }), {},
            false },
        { "order code refused", personality("falcon"),
            { Rule(simmodule::command::get_system_info(1)).error(1) }, false },
        { "item number refused", personality("falcon"),
            { Rule(simmodule::command::get_system_info(0)).error(1) }, false },
        { "firmware version refused", personality("falcon"),
            { Rule(simmodule::command::get_system_info(3)).error(1) }, false },
        { "serial number refused", personality("corvid"),
            { Rule(simmodule::command::get_system_info(6)).error(1) }, false },
        { "build information refused", personality("gannet"),
            { Rule(simmodule::command::get_system_info(4)).error(1) }, false },
        { "embedded platform version refused", personality("dax"),
            { Rule(simmodule::command::get_system_info(3)).error(1) }, false },
        { "safe mode firmware id refused", personality("safe-mode"),
            { Rule(simmodule::command::get_system_info(2)).error(1) }, false },
    };
    for (const auto& row : rows) {
        const auto module = simulatedModule(row.module);
        // add_rule_first puts each row's rule ahead of the personality's answers, so the refusal
        // wins over the normal reply.
        for (const Rule& rule : row.rules)
            module->add_rule_first(rule);
        // Made per row so that one row's warnings are not counted against the next.
        MessageLog log;
        const SarvikDeviceInfo info = identify(*module);
        EXPECT_FALSE(info.identified) << row.what;
        EXPECT_EQ(row.warning ? QStringList { caseNotHandled } : QStringList(), log.warnings()) << row.what;
    }
}

TEST(FillDeviceInfoTest, AModuleNotToBeListedIsAskedNothingAfterThePing)
{
    // A pong that marks a module not to be listed ends identification at once.
    const auto module = simulatedModule(personality("not-listed"));
    EXPECT_FALSE(identify(*module).identified);
    // The ping as the library sends it, with its fixed value.
    EXPECT_EQ((std::vector<Bytes> { { 0x01, 0xAE, 0xEA, 0xAA, 0xEE } }), module->received());
}

// System information 8 and 9 are not needed to use the module: when the
// module does not answer them at all, identification still goes on.
TEST(FillDeviceInfoTest, EmbeddedPlatformThatDoesNotAnswerItsCoreIdOrBootloaderIsStillIdentified)
{
    const auto module = simulatedModule(personality("dax"));
    // A rule with no answer set and tried first leaves each of these requests unanswered, where
    // the personality would have answered it.
    module->add_rule_first(Rule(simmodule::command::get_system_info(8)));
    module->add_rule_first(Rule(simmodule::command::get_system_info(9)));
    MessageLog log;
    const SarvikDeviceInfo info = identify(*module);
    EXPECT_TRUE(info.identified);
    EXPECT_EQ(quint32(SarvikDeviceInfo::DaxDevice), info.deviceType);
    // With neither answer, the serial number stays empty and the firmware class 0, where the plain
    // embedded platform gets SIM-CORE-0001 and 2.
    EXPECT_TRUE(info.serialNumber.isEmpty());
    EXPECT_EQ(0u, info.firmwareClass);
    EXPECT_EQ(1, log.count(QStringLiteral("Failed getting system core id.")));
    EXPECT_EQ(1, log.count(QStringLiteral("Unable to identify bootloder from DAX.")));
    EXPECT_TRUE(info.txFrequencyKnown); // asked after both
}

TEST(FillDeviceInfoTest, EmbeddedPlatformThatRefusesItsCoreIdOrBootloaderIsStillIdentified)
{
    // Here the values are absent rather than unanswered. The record and the two log lines come out
    // the same as when the module stays silent.
    const auto module = simulatedModule(personalityWith("dax", [](Personality& p) {
        p.core_id.reset();
        p.bootloader_name.reset();
    }));
    MessageLog log;
    const SarvikDeviceInfo info = identify(*module);
    EXPECT_TRUE(info.identified);
    EXPECT_TRUE(info.serialNumber.isEmpty());
    EXPECT_EQ(0u, info.firmwareClass);
    EXPECT_EQ(1, log.count(QStringLiteral("Failed getting system core id.")));
    EXPECT_EQ(1, log.count(QStringLiteral("Unable to identify bootloder from DAX.")));
}

TEST(FillDeviceInfoTest, ZoneLimitsThatCannotBeReadAreLoggedAndDefaulted)
{
    // An Osprey without zone limits; everything else about it is as shipped.
    const auto module
        = simulatedModule(personalityWith("osprey", [](Personality& p) { p.zone_limits.reset(); }));
    MessageLog log;
    const SarvikDeviceInfo info = identify(*module);
    EXPECT_EQ(1, log.count(QStringLiteral("WARNING: failed to get detection zone limits")));
    // These literals are the defaults that the next test reads as SarvikDeviceInfo::defaultZone*
    // and that its notice prints. The comparison is exact.
    EXPECT_EQ(0.4, info.zoneMin);
    EXPECT_EQ(9.4, info.zoneMax);
    EXPECT_EQ(0.0514, info.zoneStep);
}

// Limits that no module can have are refused as if the module had reported
// none, and the user is told which it reported; limits a module can have are
// taken as they are, without a word.
TEST(FillDeviceInfoTest, ZoneLimitsNoModuleCanHaveGiveTheDefaultsAndANotice)
{
    // Each row breaks one rule: a huge range with a tiny step, NaN, minimum above maximum, a zero
    // step, a 0.2 m step in a 0.1 m zone, and a 40 m maximum.
    const struct {
        const char* what;
        simmodule::ZoneLimits reported;
        const char* reportedText;
    } refused[] = {
        { "far beyond the radar, with a step of nothing", { 1e30f, 1e38f, 1e-30f },
            "1e+30 m to 1e+38 m in steps of 1e-30 m" },
        { "not a number", { std::nanf(""), 5.0f, 0.05f }, "nan m to 5 m in steps of 0.05 m" },
        { "the wrong way round", { 5.0f, 0.4f, 0.05f }, "5 m to 0.4 m in steps of 0.05 m" },
        { "no step", { 0.4f, 5.0f, 0.0f }, "0.4 m to 5 m in steps of 0 m" },
        { "a step longer than the zone", { 0.4f, 0.5f, 0.2f }, "0.4 m to 0.5 m in steps of 0.2 m" },
        { "beyond the radar's reach", { 0.4f, 40.0f, 0.05f }, "0.4 m to 40 m in steps of 0.05 m" },
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.what);
        const auto module = simulatedModule(
            personalityWith("falcon", [&](Personality& p) { p.zone_limits = row.reported; }));
        MessageLog log;
        const SarvikDeviceInfo info = identify(*module);
        EXPECT_TRUE(info.identified);
        EXPECT_EQ(SarvikDeviceInfo::defaultZoneMin, info.zoneMin);
        EXPECT_EQ(SarvikDeviceInfo::defaultZoneMax, info.zoneMax);
        EXPECT_EQ(SarvikDeviceInfo::defaultZoneStep, info.zoneStep);
        // The reported limits appear in shortest form (1e+30, nan, 0.4). The defaults that follow
        // them are fixed text.
        const QString notice
            = QStringLiteral("The module reports detection-zone limits no module can have (%1): "
                             "it is offered with the defaults (0.4 m to 9.4 m in steps of "
                             "0.0514 m).")
                  .arg(QLatin1String(row.reportedText));
        EXPECT_EQ(notice, info.notice);
        // The same notice also goes to the log, once, behind "WARNING: ".
        EXPECT_EQ(1, log.count(QStringLiteral("WARNING: ") + notice));
    }

    // An ordinary Falcon, the contrast case: its own float limits are taken as they are, with no
    // notice and no warning.
    const auto falcon = simulatedModule(personality("falcon"));
    MessageLog log;
    const SarvikDeviceInfo info = identify(*falcon);
    EXPECT_EQ(double(0.4f), info.zoneMin);
    EXPECT_EQ(2.5, info.zoneMax);
    EXPECT_EQ(double(0.05f), info.zoneStep);
    EXPECT_EQ(QString(), info.notice);
    EXPECT_TRUE(log.warnings().isEmpty());
}

// ---- the identity alone ------------------------------------------------------

// Whether `part` is `whole` with some of its elements left out.
bool isSubsequence(const std::vector<Bytes>& part, const std::vector<Bytes>& whole)
{
    // Greedy search: each element of part must be found after the match before it. The ++next
    // stops one element of whole from matching twice. So {a, b} is found in {a, c, b} but {b, a}
    // is not, and an empty part always is.
    auto next = whole.begin();
    for (const Bytes& element : part) {
        next = std::find(next, whole.end(), element);
        if (next == whole.end())
            return false;
        ++next;
    }
    return true;
}

// readModuleIdentity asks a module only the reads of the search that tell
// modules apart, in the search's order, and finds in them what the search
// finds: a module that holds a crash dump is not searched for it, nor asked
// its item number, zone limits or frequency band.
TEST(ReadModuleIdentityTest, AsksOnlyWhatTellsModulesApartAndFindsWhatTheSearchFinds)
{
    // Every personality gets a stored crash dump, so the test can show that readModuleIdentity
    // never searches for it.
    const struct {
        const char* personality;
        // ping, firmware id, then order code, version, serial number and
        // build; an embedded platform's version and core id; nothing more
        // in safe mode.
        size_t reads;
    } rows[] = { { "osprey", 6 }, { "falcon", 6 }, { "corvid", 6 }, { "dax", 4 }, { "safe-mode", 2 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.personality);
        const auto module = simulatedModule(
            personalityWith(row.personality, [](Personality& p) { p.files.store(crash_dump, 0, { 1 }); }));
        // The search runs first and its requests are kept. clear_received then makes the second
        // list hold only readModuleIdentity's requests.
        const SarvikDeviceInfo searched = identify(*module);
        const std::vector<Bytes> searchReads = module->received();
        module->clear_received();
        SarvikDeviceInfo identity;
        {
            Sarvik::Linkwell connection(module->pty_path(), 0, new LoggerIo);
            readModuleIdentity(connection, &identity);
        }
        const std::vector<Bytes> identityReads = module->received();

        ASSERT_TRUE(searched.identified);
        EXPECT_TRUE(identity.identified);
        // An empty list means both reads agree on everything that tells modules apart.
        EXPECT_EQ(QStringList(), identityDifferences(searched, identity));
        // The names may differ only by the crash-dump marker, since identity reading never looks
        // for a dump.
        EXPECT_EQ(QString(searched.displayName).remove(crashDumpMarker), identity.displayName);
        EXPECT_EQ(row.reads, identityReads.size());
        EXPECT_LT(identityReads.size(), searchReads.size());
        EXPECT_TRUE(isSubsequence(identityReads, searchReads));
        // Counted after clear_received, so this covers readModuleIdentity alone, whatever the
        // search before it asked.
        EXPECT_EQ(0u, countOf(*module, { 0x90, 0x64, 0x50, 0x4D, 0x55, 0x04 })) << "crash-dump search";
    }
}

// What tells two modules apart, as the user is told it.
TEST(ReadModuleIdentityTest, DifferencesAreToldInTheUsersWords)
{
    // The module the user chose. Each row changes a copy of it and checks what the user is told.
    SarvikDeviceInfo chosen;
    chosen.displayName = QStringLiteral("Sarvik OSPREY");
    chosen.deviceType = SarvikDeviceInfo::OspreyDevice;
    chosen.connectionMode = SarvikDeviceInfo::NormalMode;
    chosen.orderCode = QStringLiteral("OSPREY");
    chosen.serialNumber = QStringLiteral("SIMO0000001");
    chosen.firmwareId = QStringLiteral("OSPREY");
    chosen.firmwareVersion = QStringLiteral("1.6.2");
    chosen.buildInfo = QStringLiteral("SIMULATED BUILD");
    chosen.portName = QStringLiteral("/dev/ttyUSB0");
    const struct {
        const char* what;
        std::function<void(SarvikDeviceInfo&)> change;
        const char* told;
    } rows[] = {
        { "the same module on another port, with a crash dump now",
            [](SarvikDeviceInfo& m) {
                // A new port and a crash dump are not part of the identity, so this row expects no
                // difference at all.
                m.portName = QStringLiteral("/dev/ttyUSB1");
                m.hasCrashDump = true;
                m.displayName += crashDumpMarker;
            },
            "" },
        { "another build", [](SarvikDeviceInfo& m) { m.buildInfo = QStringLiteral("OTHER"); }, "firmware" },
        { "safe mode",
            [](SarvikDeviceInfo& m) {
                // Resetting the whole record makes model, serial number, firmware and mode all
                // differ at once.
                m = SarvikDeviceInfo();
                m.displayName = QStringLiteral("Sarvik Safe Mode");
                m.connectionMode = SarvikDeviceInfo::SafeMode;
                m.firmwareId = QStringLiteral("SAFEMODE");
            },
            "model, serial number, firmware and mode" },
        { "another bootloader",
            [](SarvikDeviceInfo& m) {
                // The serial number found only in the bootloader text, together with another
                // bootloader version, counts as both a serial-number and a firmware difference.
                m.bootloaderTail = QStringLiteral("SerialNumber = \"SIMF0000002\"");
                m.bootloaderVersion = QStringLiteral("1.4.1");
            },
            "serial number and firmware" },
    };
    for (const auto& row : rows) {
        SarvikDeviceInfo answered = chosen;
        row.change(answered);
        const QString differs = identityDifferences(chosen, answered).join(QStringLiteral(", "));
        const QString description = otherModuleDescription(chosen, answered);
        // An empty told string marks the row where the modules must count as the same.
        if (*row.told == 0) {
            EXPECT_TRUE(differs.isEmpty()) << row.what << ": " << differs.toStdString();
            continue;
        }
        EXPECT_TRUE(description.endsWith(QStringLiteral("(not the chosen module's %1)").arg(row.told)))
            << row.what << ": " << description.toStdString();
    }
}

// ---- the crash-dump flag -----------------------------------------------------

TEST(CrashDumpTest, OnlyNewerModelsAndSafeModeAreAskedAndAFileMakesTheFlag)
{
    // Both passes store a file of another type. With no dump, a search that is asked must still
    // find nothing.
    for (const bool dump : { false, true }) {
        const auto module = simulatedModule(personalityWith("falcon", [&](Personality& p) {
            if (dump)
                p.files.store(crash_dump, 0, { 1 });
            p.files.store(simmodule::file_type::noise_map_first, 0, { 2 }); // another type is no dump
        }));
        // One connection serves all 48 calls. clear_received before each call keeps the count to
        // that call.
        Sarvik::Linkwell connection(module->pty_path(), 0, new LoggerIo);
        for (quint32 type = 0; type <= 7; ++type) {
            for (const quint32 mode : { 1u, 2u, 3u }) {
                module->clear_received();
                // Asked for types 2 to 5 in any mode, and for every type in mode 3. So type 1 in
                // mode 3 is asked, while type 6 in mode 1 is not.
                const bool asked = (type >= 2 && type <= 5) || mode == 3;
                EXPECT_EQ(asked && dump, hasCrashDumpOnModule(connection, type, mode))
                    << "type " << type << " mode " << mode << " dump " << dump;
                EXPECT_EQ(asked ? 1u : 0u, countOf(*module, { 0x90, 0x64, 0x50, 0x4D, 0x55, 0x04 }))
                    << "type " << type << " mode " << mode;
            }
        }
    }
}

TEST(CrashDumpTest, ARefusedSearchIsNoDump)
{
    const auto module = simulatedModule(
        personalityWith("gannet", [](Personality& p) { p.files.store(crash_dump, 0, { 1 }); }));
    // Tried first, this rule makes the module answer the crash-dump search with an error. The
    // stored dump then does not raise the flag.
    module->add_rule_first(Rule({ 0x90, 0x64 }).error(5));
    Sarvik::Linkwell connection(module->pty_path(), 0, new LoggerIo);
    EXPECT_FALSE(
        hasCrashDumpOnModule(connection, SarvikDeviceInfo::GannetDevice, SarvikDeviceInfo::NormalMode));
}

// ---- the port walk -------------------------------------------------------------

class DeviceSearchTest : public ::testing::Test {
protected:
    // setLogLevel is static, so a level raised in one test would otherwise carry into the tests
    // after it.
    void TearDown() override { ApplicationProperties::setLogLevel(0); }

    // The default port carries the module's USB ids, so the search probes it. The vector owns the
    // modules. Growing it moves only the pointers, so references returned earlier stay valid.
    SimModule& attach(const Personality& personality, SerialPortEntry port = PseudoTerminalPorts::usbPort())
    {
        modules.push_back(simulatedModule(personality));
        ports.add(*modules.back(), port);
        return *modules.back();
    }
    static QString pathOf(const SimModule& module) { return QString::fromStdString(module.pty_path()); }

    PseudoTerminalPorts ports;
    std::vector<std::unique_ptr<SimModule>> modules;
};

TEST_F(DeviceSearchTest, KeepsPortsOfModuleUsbIdsOnlyAndLabelsThemByTheirDescription)
{
    using P = PseudoTerminalPorts;
    // The description is a module's, but without USB ids the port must not be probed.
    SerialPortEntry noIds = P::usbPort(QStringLiteral("Sarvik Serial"));
    noIds.hasUsbIds = false;
    // kind is the label the description should get. Rows with foreign vendor or product ids, or
    // none, are listed by the system but never probed.
    const struct {
        SerialPortEntry port;
        const char* kind; // nullptr: not probed
    } rows[] = {
        { P::usbPort(QStringLiteral("FT232R USB UART"), QString(), 0x0403, 0x6001), "USB" },
        { P::usbPort(QStringLiteral("Sarvik Serial"), QStringLiteral("A1B2")), "USB" },
        { P::usbPort(QStringLiteral("Bossa Program Port"), QString(), 0x03EB, 0x6124), "USB" },
        { P::usbPort(QStringLiteral("Standard Serial over Bluetooth link"), QString(), 0x03EB, 0x6014),
            "Bluetooth" },
        { P::usbPort(QStringLiteral("Bluetooth USB"), QString(), 0x03EB, 0x6014), "Bluetooth" },
        { P::usbPort(QStringLiteral("Communications Port")), "Serial" },
        { P::usbPort(QStringLiteral("usb serial")), "Serial" }, // the marks are case-sensitive
        { P::usbPort(QStringLiteral("ASF example")), "USB" },
        { P::usbPort(QStringLiteral("Wren")), "USB" },
        { P::usbPort(QStringLiteral("Osprey")), "USB" },
        { P::usbPort(QStringLiteral("Corvid")), "USB" },
        { P::usbPort(QStringLiteral("Falcon")), "USB" },
        { P::usbPort(QStringLiteral("Merlin")), "USB" },
        { P::usbPort(QStringLiteral("Z7TEST")), "USB" },
        { P::usbPort(QStringLiteral("Sarvik Bootloader")), "USB" },
        { P::usbPort(QStringLiteral("Sarvik Serial"), QString(), 0x0403, 0x6014), nullptr },
        { P::usbPort(QStringLiteral("Sarvik Serial"), QString(), 0x03EB, 0x2405), nullptr },
        { P::usbPort(QStringLiteral("Sarvik Serial"), QString(), 0x0404, 0x6001), nullptr },
        { noIds, nullptr },
    };
    QStringList expected;
    for (const auto& row : rows) {
        const SimModule& module = attach(personality("falcon"), row.port);
        if (row.kind) {
            // The expected description is "kind, path", plus ", serial" when the port has a serial
            // number, as with A1B2.
            expected << QString::fromLatin1(row.kind) + QStringLiteral(", ") + pathOf(module)
                    + (row.port.serialNumber.isEmpty() ? QString()
                                                       : QStringLiteral(", ") + row.port.serialNumber);
        }
    }

    QStringList found;
    for (const SarvikDeviceInfo& info : searchDevices()) {
        found << info.description;
        // The description must agree with the separate fields: its first part with connectionKind,
        // its second with portName.
        EXPECT_EQ(info.description.section(QLatin1Char(','), 0, 0), info.connectionKind);
        EXPECT_EQ(info.description.section(QStringLiteral(", "), 1, 1), info.portName);
    }
    EXPECT_EQ(expected, found); // in the order of the list
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Modules and rows share an index. A module received anything exactly when its port was
        // meant to be listed, and every probe closed its port again.
        EXPECT_EQ(rows[i].kind != nullptr, modules[i]->received_count() > 0) << i;
        EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(*modules[i]))) << i;
    }
}

TEST_F(DeviceSearchTest, FindsEveryKindOfModuleInOneWalk)
{
    // One of each kind, found in the order they were attached.
    for (const char* name : { "osprey", "bootloader", "dax", "safe-mode", "open-bootloader", "corvid" })
        attach(personality(name));
    QStringList names;
    for (const SarvikDeviceInfo& info : searchDevices())
        names << info.displayName;
    EXPECT_EQ(
        (QStringList { QStringLiteral("Sarvik OSPREY"), QStringLiteral("Sarvik Falcon (bootloader mode)"),
            QStringLiteral("Sarvik Embedded Platform (DAX)"), QStringLiteral("Sarvik Safe Mode"),
            QStringLiteral("Sarvik Open Bootloader"), QStringLiteral("Sarvik CORVID") }),
        names);
    for (const auto& module : modules)
        EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(*module)));
}

// The two-part version is refused each time: three attempts, then the port
// is left out; the module is asked in normal mode and in its bootloader.
TEST_F(DeviceSearchTest, BootloaderTextThatIsNotRecognisedIsRetriedAndLeftOut)
{
    SimModule& module = attach(personalityWith(
        "bootloader", [](Personality& p) { p.bootloader_info = "SARVIK BOOTLOADER V:1.2 H:Falcon"; }));
    // The port gives no result after three rounds, each of one ping and one bootloader query.
    EXPECT_TRUE(searchDevices().isEmpty());
    EXPECT_EQ(3u, countOf(module, simmodule::command::ping()));
    EXPECT_EQ(3u, countOf(module, simmodule::command::bootloader_info()));
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(module)));
}

TEST_F(DeviceSearchTest, ModuleNotToBeListedIsLeftOutAfterThreeAttempts)
{
    // Left out the same way: each of three rounds asks both the ping and the bootloader query.
    SimModule& module = attach(personality("not-listed"));
    EXPECT_TRUE(searchDevices().isEmpty());
    EXPECT_EQ(3u, countOf(module, simmodule::command::ping()));
    EXPECT_EQ(3u, countOf(module, simmodule::command::bootloader_info()));
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(module)));
}

TEST_F(DeviceSearchTest, SilentPortIsLeftOutAfterThreeAttempts)
{
    // With its rules cleared, the first module answers nothing. The second Falcon shows the search
    // still goes on past it.
    SimModule& silent = attach(personality("falcon"));
    silent.clear_rules();
    SimModule& falcon = attach(personality("falcon"));
    const QList<SarvikDeviceInfo> found = searchDevices();
    ASSERT_EQ(1, found.size());
    EXPECT_EQ(pathOf(falcon), found.front().portName);
    EXPECT_EQ(3u, countOf(silent, simmodule::command::ping()));
    EXPECT_EQ(3u, countOf(silent, simmodule::command::bootloader_info()));
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(silent)));
}

// As a port that a module's own connection holds: it is enumerated, its
// probes cannot open it, and the search goes on to the next port.
TEST_F(DeviceSearchTest, PortHeldByAnotherConnectionIsSkippedWithoutAHang)
{
    SimModule& held = attach(personality("osprey"));
    SimModule& free = attach(personality("gannet"));
    // The holder opens the port before the search starts and keeps it for the whole test.
    Sarvik::Linkwell holder(held.pty_path(), 0, new LoggerIo);
    // Level 1 makes the search log its open failures, so the three attempts can be counted.
    ApplicationProperties::setLogLevel(1);
    MessageLog log;

    // Run on another thread with a 60-second limit, so a search that hangs fails the test instead
    // of blocking it.
    auto search = std::async(std::launch::async, [] { return searchDevices(); });
    ASSERT_EQ(std::future_status::ready, search.wait_for(std::chrono::seconds(60)));
    const QList<SarvikDeviceInfo> found = search.get();
    ASSERT_EQ(1, found.size());
    EXPECT_EQ(pathOf(free), found.front().portName);
    // Nothing reached the held module, since no probe ever opened its port.
    EXPECT_EQ(0u, held.received_count());
    EXPECT_EQ(3, log.count(QStringLiteral("Failed to open port")));
    uint32_t pong = 0;
    EXPECT_EQ(0, holder.get_corvid().ping(&pong)); // the holder was not disturbed
}

TEST_F(DeviceSearchTest, LogsItsStepsFromLogLevelOneOnAndHandsTheLibraryItsLevel)
{
    const SimModule& osprey = attach(personality("osprey"));
    const SimModule& bootloader = attach(personality("bootloader"));
    // The library's own lines begin with seconds and six decimals, then " : ", as in "12.345678 :
    // ...". The search's step messages do not.
    const QRegularExpression libraryLine(QStringLiteral("^\\d+\\.\\d{6} : "));
    // At level 0 the search logs no steps. At level 1 it logs them in port order, and the library,
    // handed the same level, logs lines of its own.
    for (const int level : { 0, 1 }) {
        ApplicationProperties::setLogLevel(level);
        MessageLog log;
        ASSERT_EQ(2, searchDevices().size());
        QStringList steps;
        int libraryLines = 0;
        for (const QString& message : log.messages()) {
            if (libraryLine.match(message).hasMatch())
                ++libraryLines;
            else if (message != caseNotHandled) // the bootloader refuses the ping
                steps << message;
        }
        if (level == 0) {
            EXPECT_EQ(QStringList(), steps);
            continue;
        }
        EXPECT_EQ((QStringList { QStringLiteral("Checking port: ") + pathOf(osprey),
                      QStringLiteral("Found device in normal mode"),
                      QStringLiteral("Checking port: ") + pathOf(bootloader),
                      QStringLiteral("Checking if device is in bootloader mode"),
                      QStringLiteral("Found device in bootloader mode") }),
            steps);
        EXPECT_GT(libraryLines, 0);
    }
}

TEST_F(DeviceSearchTest, PortsComeAndGoWhileASearchRuns)
{
    const SimModule& first = attach(personality("falcon"));
    // Five whole searches run on another thread while the port list changes under them.
    auto search = std::async(std::launch::async, [] {
        int found = 0;
        for (int i = 0; i < 5; ++i)
            found += searchDevices().size();
        return found;
    });
    // Two hundred ports are added and removed at once. Without USB ids they are never probed.
    for (int i = 0; i < 200; ++i) {
        // Without a module's USB ids, so the search passes it by.
        SerialPortEntry gone = PseudoTerminalPorts::usbPort();
        gone.hasUsbIds = false;
        gone.systemLocation = QStringLiteral("/dev/no-such-port-%1").arg(i);
        ports.add(gone);
        ports.remove(gone.systemLocation);
    }
    ASSERT_EQ(std::future_status::ready, search.wait_for(std::chrono::seconds(60)));
    // Each of the five searches finds only the one Falcon, so the sum is 5.
    EXPECT_EQ(5, search.get());
    // Once the list is cleared, the search finds nothing, and the Falcon's port was left free.
    ports.clear();
    EXPECT_TRUE(searchDevices().isEmpty());
    EXPECT_TRUE(PseudoTerminalPorts::isFree(pathOf(first)));
}

} // namespace
