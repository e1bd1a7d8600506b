#include "QmlTypes.hpp"

#include "apps/AdultRespirationApp.hpp"
#include "apps/DeviceApp.hpp"
#include "apps/PresenceApp.hpp"
#include "apps/ProgramAppFactory.hpp"
#include "apps/RespirationApp.hpp"
#include "apps/SleepAnalysisPlugin.hpp"
#include "apps/SleepApp.hpp"
#include "charts/ColormapChart.hpp"
#include "core/KeyboardFocusVisibility.hpp"
#include "core/OnlineUpgrade.hpp"
#include "core/RecordingName.hpp"
#include "core/WindowGraphicsRelease.hpp"
#include "device/Device.hpp"
#include "device/DeviceAppInterface.hpp"
#include "device/DeviceManager.hpp"
#include "firmware/FirmwareImage.hpp"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QQmlEngine>

namespace {

// A table entry: the module URI and type name, plus the function that registers them. Most entries
// use registerAs<T>; the keyboard-focus entry registers a singleton instead.
struct QmlType {
    QmlTypeName name;
    int (*registerAs)(const char* uri, const char* name);
};

// Registers T as a creatable type at version 1.0 and returns the type id, which the loop in
// registerQmlTypes discards.
template <typename T> int registerAs(const char* uri, const char* name)
{
    return qmlRegisterType<T>(uri, 1, 0, name);
}

// One for each engine, over the whole application's events; the engine owns it.
int registerKeyboardFocus(const char* uri, const char* name)
{
    return qmlRegisterSingletonType<KeyboardFocusVisibility>(
        uri, 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
            return new KeyboardFocusVisibility(QCoreApplication::instance());
        });
}

// In this order.
const QmlType programTypes[] = {
    { { "com.sarvik.rvi.device", "Device" }, &registerAs<Device> },
    { { "com.sarvik.rvi.deviceapp", "DeviceApp" }, &registerAs<DeviceApp> },
    { { "com.sarvik.rvi.respiration", "RespirationApp" }, &registerAs<RespirationApp> },
    { { "com.sarvik.rvi.respiration.adult", "AdultRespirationApp" }, &registerAs<AdultRespirationApp> },
    { { "com.sarvik.rvi.presence", "PresenceApp" }, &registerAs<PresenceApp> },
    { { "com.sarvik.rvi.sleep", "SleepApp" }, &registerAs<SleepApp> },
    { { "com.sarvik.rvi.presence", "OnlineUpgrade" }, &registerAs<OnlineUpgrade> },
    { { "com.sarvik.colormapchart", "SvColormapChart" }, &registerAs<ColormapChart> },
    { { "com.sarvik.rvi.firmwareimage", "FirmwareImage" }, &registerAs<FirmwareImage> },
    { { "com.sarvik.windowgraphics", "SvWindowGraphicsRelease" }, &registerAs<WindowGraphicsRelease> },
    { { "com.sarvik.keyboardfocus", "SvKeyboardFocus" }, &registerKeyboardFocus },
    { { "com.sarvik.recordingname", "SvRecordingName" }, &registerAs<RecordingName> },
};

// The text font the pages ask for by name, and the free font the program
// carries in its place (CONTRIBUTING.md, "Fonts").
const char* const textFontFamily = "Avenir Next";

// Regular comes before bold, so the regular face's family is the one substituted when it loads; if
// only the bold file loads, its family is used instead.
const char* const textFontFiles[] = { ":/fonts/Lato-Regular.ttf", ":/fonts/Lato-Bold.ttf" };
const char* const iconFontFile = ":/fonts/fontawesome-webfont.ttf";

// addApplicationFont returns -1 when the resource can't be loaded, and applicationFontFamilies(-1)
// returns an empty list, so a missing file adds no families.
QStringList addFont(const char* file)
{
    return QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QString::fromLatin1(file)));
}

} // namespace

QStringList loadFonts()
{
    QStringList families;
    for (const char* file : textFontFiles)
        families += addFont(file);
    // If neither text file loaded, no substitution is made and the requested family goes through
    // Qt's normal font matching.
    if (!families.isEmpty())
        QFont::insertSubstitution(QString::fromLatin1(textFontFamily), families.first());
    families += addFont(iconFontFile);
    // When the regular and bold files report the same family, it is listed only once.
    families.removeDuplicates();
    return families;
}

void registerQmlTypes()
{
    // Registration follows the table's order. Two entries share the "com.sarvik.rvi.presence" URI,
    // so PresenceApp and OnlineUpgrade are imported from the same module.
    for (const QmlType& type : programTypes)
        type.registerAs(type.name.uri, type.name.name);
    // What a Device lists its applications as; QML reaches each
    // application's own properties on the object itself.
    qmlRegisterAnonymousType<DeviceAppInterface>("com.sarvik.rvi.device", 1);
}

// Built from the same table, so it lists every registered name except the anonymous
// DeviceAppInterface, which has no table entry.
std::vector<QmlTypeName> qmlTypeNames()
{
    std::vector<QmlTypeName> names;
    for (const QmlType& type : programTypes)
        names.push_back(type.name);
    return names;
}

std::unique_ptr<QObject> createDeviceManager()
{
    // For the whole run: every manager made hands them down to its Devices.
    static SleepAnalysisPlugin sleepAnalysis;
    // The factory holds the plug-in's address, so the applications it builds and the manager's own
    // option refer to the same sleep analysis.
    static const ProgramAppFactory applications(&sleepAnalysis);
    DeviceManager::Options options;
    options.appFactory = &applications;
    options.sleepAnalysisPlugin = &sleepAnalysis;
    // Options holds only pointers to the two statics, so the statics must outlive any manager made
    // here.
    return std::make_unique<DeviceManager>(options);
}
