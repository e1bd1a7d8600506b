// The base of every sensor application: one object per application that a
// module's firmware supports, made by its Device when the Device is activated
// and owned by it. It holds what every application has in common (detection
// zone, sensitivity, LED control, frequency band, the user's recording
// choices, the baseband output choice, the recording flag and the frame
// counter), declares the operations through which the Device and the QML
// pages drive an application, turns the user's split choice into the
// library's split size, composes the "About" text and the text log header
// that applications hand to the recorder, and offers the steps every
// application's execute shares (see "For the applications" below). It lives
// on the GUI thread.
//
// The Device drives it: it initialises each new application once, connects
// the one the user picks to its data and disconnects it again, and has it
// configure the module again when a connection is to be re-established.
#pragma once

#include "core/SarvikDeviceConfiguration.hpp"
#include "device/ConfigureResult.hpp"
#include "device/DeviceAppInterface.hpp"

#include <linkwell/Bytes.hpp>
#include <linkwell/PreferredSplitSize.hpp>
#include <linkwell/RecordingOptions.hpp>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class Device;
class QSettings;
class SleepAnalysisInterface;
class SleepAnalysisPlugin;

class DeviceApp : public DeviceAppInterface {
    Q_OBJECT
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString descriptiveName READ descriptiveName CONSTANT)
    Q_PROPERTY(double detectionZoneStart READ detectionZoneStart WRITE setDetectionZoneStart NOTIFY
            detectionZoneStartChanged)
    Q_PROPERTY(double detectionZoneEnd READ detectionZoneEnd WRITE setDetectionZoneEnd NOTIFY
            detectionZoneEndChanged)
    Q_PROPERTY(double detectionZoneMin READ detectionZoneMin CONSTANT)
    Q_PROPERTY(double detectionZoneMax READ detectionZoneMax CONSTANT)
    Q_PROPERTY(double detectionZoneMinLength READ detectionZoneMinLength CONSTANT)
    Q_PROPERTY(double detectionZoneMaxLength READ detectionZoneMaxLength CONSTANT)
    Q_PROPERTY(double detectionZoneIncrement READ detectionZoneIncrement CONSTANT)
    Q_PROPERTY(double defaultDetectionZoneStart READ defaultDetectionZoneStart CONSTANT)
    Q_PROPERTY(double defaultDetectionZoneEnd READ defaultDetectionZoneEnd CONSTANT)
    Q_PROPERTY(uint sensitivity READ sensitivity WRITE setSensitivity NOTIFY sensitivityChanged)
    Q_PROPERTY(uint ledControl READ ledControl WRITE setLedControl NOTIFY ledControlChanged)
    Q_PROPERTY(
        FrequencyBand frequencyBand READ frequencyBand WRITE setFrequencyBand NOTIFY frequencyBandChanged)
    Q_PROPERTY(FrequencyBand moduleFrequencyBand READ moduleFrequencyBand CONSTANT)
    Q_PROPERTY(
        QString logDescription READ logDescription WRITE setLogDescription NOTIFY logDescriptionChanged)
    Q_PROPERTY(QString logPath READ logPath WRITE setLogPath NOTIFY logPathChanged)
    Q_PROPERTY(uint logSplitSize READ logSplitSize WRITE setLogSplitSize NOTIFY logSplitSizeChanged)
    Q_PROPERTY(int logSplitUnit READ logSplitUnit WRITE setLogSplitUnit NOTIFY logSplitUnitChanged)
    Q_PROPERTY(bool basebandOutputEnabled READ basebandOutputEnabled WRITE setBasebandOutputEnabled NOTIFY
            basebandOutputEnabledChanged)
    Q_PROPERTY(bool basebandAmplitudePhaseOutputEnabled READ basebandAmplitudePhaseOutputEnabled WRITE
            setBasebandAmplitudePhaseOutputEnabled NOTIFY basebandAmplitudePhaseOutputEnabledChanged)
    Q_PROPERTY(bool extendedBreathingTelegramEnabled READ extendedBreathingTelegramEnabled WRITE
            setExtendedBreathingTelegramEnabled NOTIFY extendedBreathingTelegramEnabledChanged)
    Q_PROPERTY(bool recordingEnabled READ recordingEnabled WRITE recordLog NOTIFY recordingEnabledChanged)
    Q_PROPERTY(uint frameCounter READ frameCounter NOTIFY frameCounterChanged)
    Q_PROPERTY(QString swInfo READ swInfo CONSTANT)

public:
    enum LogSplitUnit { Minutes = 0, KiloByte = 1, MegaByte = 2 };
    Q_ENUM(LogSplitUnit)
    enum FrequencyBand { LowFrequencyBand = 3, HighFrequencyBand = 4 };
    Q_ENUM(FrequencyBand)
    enum InitializationResult {
        InitializationFailed = 0,
        InitializationSucceeded = 1,
        InitializationIntentionalReset = 2,
    };
    Q_ENUM(InitializationResult)

    // The interval of the device-alive timer the applications create.
    static constexpr int deviceAliveInterval = 4000;
    // The worker's error text of a configure that failed because the module
    // was told to run: the module resets itself then, on purpose.
    static const char* const intentionalResetError;

    // Exists only because QML type registration needs a default constructor;
    // calling it stops the program.
    DeviceApp();
    // The Device is the application's parent and owner; never null.
    explicit DeviceApp(Device* parent);
    ~DeviceApp() override;

    Device* device() const { return m_device; }
    // The sleep-analysis plug-in of the run, which the program's factory
    // hands every application it makes (before initialize); none: the
    // application runs without. It must outlive the application.
    void setSleepAnalysisPlugin(const SleepAnalysisPlugin* plugin) { m_sleepAnalysisPlugin = plugin; }

    // Called once by the Device on each new application, right after making
    // it; applications read their stored settings here.
    void initialize() override;
    virtual QString appName() const;
    virtual QString descriptiveName() const;
    virtual quint32 profileId() const;
    // Connects the Device's data signals to the application (when it becomes
    // the active one), and undoes that.
    void connectToDevice() override;
    void disconnectFromDevice() override;
    // Configures the module again, as execute(true); false when that failed.
    bool reconnect() override;
    // The zone limits the application allows, metres; 0 in the base.
    virtual double detectionZoneMin() const;
    virtual double detectionZoneMax() const;
    virtual double detectionZoneMinLength() const;
    virtual double detectionZoneMaxLength() const;
    virtual double detectionZoneIncrement() const;
    // The zone the application starts with where the settings file holds
    // none, and the one the settings page's "Defaults" gives: from the zone
    // minimum, as long as the application allows, ending on a point of the
    // page's grid (ZoneGrid::longest), so that the page shows it as it is.
    double defaultDetectionZoneStart() const;
    double defaultDetectionZoneEnd() const;
    // The "About" text: the module, its firmware, the program's version (the
    // application's, as main sets it) and, once the sleep-analysis plug-in
    // it was given is loaded, the plug-in's.
    virtual QString swInfo() const;
    // Switching one baseband output on switches the other off first: its
    // change signal fires before the caller's.
    virtual void setBasebandOutputEnabled(bool enabled);
    virtual bool basebandOutputEnabled() const;
    virtual void setBasebandAmplitudePhaseOutputEnabled(bool enabled);
    virtual bool basebandAmplitudePhaseOutputEnabled() const;

    double detectionZoneStart() const { return m_detectionZoneStart; }
    void setDetectionZoneStart(double start)
    {
        assign(m_detectionZoneStart, start, &DeviceApp::detectionZoneStartChanged);
    }
    double detectionZoneEnd() const { return m_detectionZoneEnd; }
    void setDetectionZoneEnd(double end)
    {
        assign(m_detectionZoneEnd, end, &DeviceApp::detectionZoneEndChanged);
    }
    uint sensitivity() const { return m_sensitivity; }
    void setSensitivity(uint sensitivity)
    {
        assign(m_sensitivity, quint32(sensitivity), &DeviceApp::sensitivityChanged);
    }
    uint ledControl() const { return m_ledControl; }
    void setLedControl(uint value) { assign(m_ledControl, quint32(value), &DeviceApp::ledControlChanged); }
    FrequencyBand frequencyBand() const { return FrequencyBand(m_frequencyBand); }
    void setFrequencyBand(FrequencyBand band)
    {
        assign(m_frequencyBand, quint8(band), &DeviceApp::frequencyBandChanged);
    }
    // The band the module reported it transmits in (the low band where it
    // reported none): the application's band at first, and on "Defaults".
    FrequencyBand moduleFrequencyBand() const;
    QString logDescription() const { return m_logDescription; }
    void setLogDescription(const QString& description)
    {
        assign(m_logDescription, description, &DeviceApp::logDescriptionChanged);
    }
    // The directory the user set, or the default log folder while none is set.
    QString logPath() const;
    void setLogPath(const QString& path) { assign(m_logPath, path, &DeviceApp::logPathChanged); }
    uint logSplitSize() const { return m_logSplitSize; }
    void setLogSplitSize(uint size)
    {
        assign(m_logSplitSize, quint32(size), &DeviceApp::logSplitSizeChanged);
    }
    int logSplitUnit() const { return m_logSplitUnit; }
    // A unit other than Minutes, KiloByte and MegaByte is refused with a
    // warning; nothing changes then.
    void setLogSplitUnit(int unit);
    bool extendedBreathingTelegramEnabled() const { return m_extendedBreathingTelegramEnabled; }
    void setExtendedBreathingTelegramEnabled(bool enabled)
    {
        assign(
            m_extendedBreathingTelegramEnabled, enabled, &DeviceApp::extendedBreathingTelegramEnabledChanged);
    }
    bool recordingEnabled() const { return m_recordingEnabled; }
    uint frameCounter() const { return m_frameCounter; }
    void setFrameCounter(quint32 frameCounter)
    {
        assign(m_frameCounter, frameCounter, &DeviceApp::frameCounterChanged);
    }
    // The directory the running recording goes to; empty while none runs.
    QString recordingPath() const { return m_recordingPath; }
    // Whether the application's own data are recorded ("Logging/ApplicationOutput").
    bool applicationOutputEnabled() const { return m_applicationOutputEnabled; }

    // The file split of recordings: logSplitSize in logSplitUnit, counted in
    // 64 bits (a kilobyte is 1000 bytes, a megabyte 1000000).
    Sarvik::PreferredSplitSize preferredLogSize() const;

    // The device-alive timer, once the application made it; tests shorten
    // its interval.
    QTimer* deviceTimer() const { return m_deviceTimer; }
    void setDeviceTimerInterval(int milliseconds);

    Q_INVOKABLE void setLogUrl(QUrl url);
    Q_INVOKABLE QString defaultLogPath();
    // Whether the directory the user set holds characters outside ASCII
    // (never the default folder).
    Q_INVOKABLE bool logPathContainsNonAscii();

public slots:
    // Configures the module for the application through its Device, in the
    // steps every application shares; what an application adds are the
    // hooks under "The steps of execute" below:
    //   1. refusesExecute (in the base: while the Device waits for its
    //      worker, for this application's configure or another's): nothing
    //      changes, nothing is emitted, the result is InitializationFailed.
    //   2. A running recording stops, and so does the device-alive timer.
    //      From here until a configure succeeds (6), followsTheModule is
    //      false.
    //   3. Unless tryReconnect: resetValues, showUnknownState, initializing.
    //      A reconnection leaves the state as it is here (the no-connection
    //      state, while the page reconnects).
    //   4. configuration() goes to the module (configureDevice), which is
    //      asked for the zone it uses while asksForTheZone. When the
    //      Device went meanwhile, and the application with it, or let the
    //      application go (it was deactivated, as when the user returns to
    //      the device menu while a reconnection waits), execute returns
    //      InitializationFailed at once and touches nothing: no timer starts
    //      and no recording resumes.
    //   5. Unless tryReconnect: initialized, with the result and the
    //      worker's error text (none when the configure was refused).
    //   6. afterConfigure. Then, when it succeeded, on a reconnection
    //      showUnknownState, and "... app executed successfully.",
    //      onConfigured, and the timer starts while watchesTheModule; when
    //      it failed, on a reconnection the timer starts while
    //      watchesTheModule (the time-out keeps the connection state current
    //      while the user tries again; a page that tries every 2 s keeps
    //      showing no connection as long as the module stays away), then
    //      "ERROR: ... app execute failed!".
    //   7. The recording stopped in 2 goes on in a new session.
    // The result is InitializationSucceeded, InitializationFailed, or
    // InitializationIntentionalReset where reportsIntentionalReset. (A
    // stand-in that configures nothing, as the tests' fakes are, replaces it
    // whole.)
    virtual DeviceApp::InitializationResult execute(bool tryReconnect = false);
    virtual void saveSettings();
    virtual void loadSettings();
    // Switches the recording flag (and the directory it goes to); starting
    // and stopping the recordings is the application's, which calls this
    // first.
    virtual void recordLog(bool enabled);
    void debug(QString strLog);
    void onSigNewBasebandFrame(uint contentId, uint frameCounter, double binLength, double rangeOffset,
        QList<qreal> amplitudeValues, QList<qreal> phaseValues);

signals:
    void detectionZoneStartChanged(double start);
    void detectionZoneEndChanged(double end);
    void sensitivityChanged(uint sensitivity);
    void ledControlChanged(uint value);
    void logDescriptionChanged(QString description);
    void logPathChanged(QString path);
    void logSplitSizeChanged(uint size);
    void logSplitUnitChanged();
    void initializing();
    void initialized(DeviceApp::InitializationResult result, QString errorString = QString());
    void basebandOutputEnabledChanged();
    void basebandAmplitudePhaseOutputEnabledChanged();
    void extendedBreathingTelegramEnabledChanged();
    void recordingEnabledChanged();
    void frameCounterChanged();
    void frequencyBandChanged();
    void recordingError(QString error);
    // The settings file could not be written, with the text to show. Said
    // once: not again until a write has succeeded again.
    void settingsNotSaved(QString message);

protected:
    // -- The steps of execute (see execute): the base's refuse while the
    // Device waits for its worker, change nothing else, ask for the zone,
    // watch a module (not a recording played back) and report a failure as
    // InitializationFailed.

    // Whether execute must leave everything as it is: in the base, while
    // the Device waits for its worker (the module is being configured),
    // with a warning that says so.
    virtual bool refusesExecute();
    // Before a full execute: the Device closes the module connection and the
    // live values are cleared.
    virtual void resetValues();
    // Before a full execute's configure, and after a reconnection's that
    // succeeded: the application's state is not known.
    virtual void showUnknownState();
    // The configuration execute sends. The base's holds what every
    // application sends alike: the sensitivity, the LED mode, the module's
    // debug level and the debug recording (prepareDebugRecording).
    virtual SarvikDeviceConfiguration configuration() const;
    // Right after the configure returned, whatever came of it.
    virtual void afterConfigure();
    // What follows a successful configure: `sent` is the configuration, and
    // zoneStart and zoneEnd the detection zone the module reports it uses
    // (the zone sent while it reports none).
    virtual void onConfigured(const SarvikDeviceConfiguration& sent, float zoneStart, float zoneEnd);
    // Whether the configure asks the module for the zone it uses.
    virtual bool asksForTheZone() const;
    // Whether the device-alive timer watches the module after a configure:
    // in the base, for a module, not for a recording played back, which
    // pauses and ends at the user's word (its silence is no lost module,
    // and a reconnection would play it again from its start).
    virtual bool watchesTheModule() const;
    // Whether a configure that failed with intentionalResetError reports
    // InitializationIntentionalReset: the module resets itself then, on
    // purpose.
    virtual bool reportsIntentionalReset() const;

    // -- For the applications: the steps their hooks and recordLog share.

    // Makes the device-alive timer: a child QTimer of deviceAliveInterval,
    // not started, whose time-out calls onTimeout.
    template <typename Receiver> QTimer* createDeviceTimer(Receiver* receiver, void (Receiver::*onTimeout)());
    // Whether the application keeps its settings in the settings file. A
    // recording played back does not: the file's keys are the modules'
    // (a presence recording's lie under "Presence/", as an Osprey's do),
    // and watching a recording must not change what a module is configured
    // with. Its application holds the recording's module settings and what
    // the user applied to it, while the recording is open.
    bool storesSettings() const;
    // Writes what was set on settings to the settings file. A file that
    // cannot be written (read-only, immutable, on a full disk) is logged and
    // reported as settingsNotSaved once for the whole program, until a
    // write succeeds again; the values still hold for this run. Whether the
    // file was written.
    bool syncSettings(QSettings& settings);
    // Refuses a recording whose chosen outputs leave nothing to record
    // (`reason` says which are missing): nothing starts, the user hears it
    // as recordingError ("nothing to record: <reason>"), where the other
    // recording failures show, and the switch that asked reads the flag
    // again (recordingEnabledChanged).
    void refuseRecordingOfNothing(const QString& reason);
    // Ends an execute that stopped a running recording: it goes on in a new
    // session. Without a connection there is nothing to record, and the
    // recording made until then, closed when execute stopped it, stays as it
    // is: when the module was unplugged (its port is gone) the user hears
    // that it was lost, as recordingError; when another module answered in
    // its place, the Device's anotherModuleAnswered is what the user hears
    // of it, and nothing more.
    void resumeRecording();
    // Restarts the device-alive timer when it runs (a data packet came).
    void restartDeviceTimer();
    // Whether the module's data packets tell what the module does for the
    // application: true until an execute starts, false from then until one
    // succeeds. Meanwhile, and after a failed execute, packets still come of
    // the run the configure stopped (a streaming module sent them before it
    // took the stop), and a module that refused its configuration runs
    // nothing the application asked for: the applications leave their state
    // and the device-alive timer alone for them.
    bool followsTheModule() const { return m_followsTheModule; }
    // The sleep-analysis plug-in the application was given, once it is
    // loaded; else null.
    SleepAnalysisInterface* sleepAnalysisPlugin() const;

    enum class ConfigureOutcome {
        Succeeded,
        Failed,
        // Another execute of this application was configuring; nothing sent.
        Refused,
        // The Device went while configure waited, and with it this
        // application, or it let this application go: the caller returns at
        // once and touches nothing.
        Gone,
    };
    // What a configure came to, and the detection zone the module reports it
    // uses after it (the zone sent while it reports none, or when it was not
    // asked).
    struct Configured {
        ConfigureOutcome outcome;
        float zoneStart;
        float zoneEnd;
    };
    // Sends the configuration through the Device and waits for the worker.
    // One at a time: a second call while one waits is refused at once. A
    // deleteLater on this application while it waits takes effect only once
    // the caller has returned to the event loop.
    Configured configureDevice(const SarvikDeviceConfiguration& config, bool askForTheZone = true);
    // What execute reports for a configure: an intentional reset when the
    // worker reported intentionalResetError.
    static InitializationResult resultOf(bool ok, const QString& errorString);
    // The debug lines every execute ends with: "%1 app executed
    // successfully." or "ERROR: %1 app execute failed!".
    void reportExecuted(bool ok);
    // 9 when the program logs at a level above 0, else 5.
    static quint8 moduleDebugLevel();
    // Prepares the configuration's debug recording when the program logs at
    // a level above 0: the log folder, the Device's debug data types and
    // the file split; invalid options are warned about and leave it off.
    void prepareDebugRecording(SarvikDeviceConfiguration& config) const;
    // Recording options with a fresh session id and the file split
    // (a byte split raised to at least 10000 bytes).
    Sarvik::RecordingOptions recordingOptions() const;
    // The text log header as lines, each without its line end; extraLines
    // go between the sensitivity line and the closing dashed line.
    QStringList textLogHeaderLines(const QStringList& extraLines = QStringList()) const;
    // The header as the recorder stores it: Latin-1, each line ended by "\n".
    QByteArray textLogHeader(const QStringList& extraLines = QStringList()) const;
    static Bytes textLogHeaderBytes(const QByteArray& header);
    // "true" or "false", as the recording's debug lines name the data types.
    static QString flagText(bool value);

    // Stores the value and reports whether it changed.
    template <typename T> static bool assign(T& member, const T& value)
    {
        if (member == value)
            return false;
        member = value;
        return true;
    }
    // A property's setter: stores the value and, when it changed, emits the
    // property's change signal, with the new value when the signal takes it.
    template <typename T, typename App> void assign(T& member, const T& value, void (App::*changed)())
    {
        if (assign(member, value))
            (static_cast<App*>(this)->*changed)();
    }
    template <typename T, typename App, typename Arg>
    void assign(T& member, const T& value, void (App::*changed)(Arg))
    {
        if (assign(member, value))
            (static_cast<App*>(this)->*changed)(value);
    }
    // The setter of one of two switches that exclude each other: switching it
    // on switches the other off first (through setOther), so that the two
    // are never on together and the other's change signal fires first.
    template <typename App>
    void assignExclusive(bool& member, bool value, void (App::*changed)(), void (App::*setOther)(bool))
    {
        if (member == value)
            return;
        if (value)
            (static_cast<App*>(this)->*setOther)(false);
        assign(member, value, changed);
    }

    bool event(QEvent* event) override;

    Device* m_device;
    QTimer* m_deviceTimer = nullptr;
    double m_detectionZoneStart = 0.0;
    double m_detectionZoneEnd = 0.0;
    quint32 m_sensitivity = 5;
    quint32 m_frameCounter = 0;
    quint32 m_ledControl = 2;
    QString m_logDescription;
    QString m_logPath;
    QString m_recordingPath;
    quint32 m_logSplitSize = 15;
    qint32 m_logSplitUnit = Minutes;
    bool m_basebandOutputEnabled = false;
    bool m_basebandAmplitudePhaseOutputEnabled = false;
    bool m_extendedBreathingTelegramEnabled = false;
    bool m_recordingEnabled = false;
    // Every application's constructor sets these two.
    double m_detectionZoneMaxLength = 0.0;
    double m_detectionZoneMin = 0.0;
    quint8 m_frequencyBand = LowFrequencyBand;
    // Every application's constructor sets it from "Logging/ApplicationOutput".
    bool m_applicationOutputEnabled = false;

private slots:
    void onRecordingError(QString error);

private:
    const SleepAnalysisPlugin* m_sleepAnalysisPlugin = nullptr;
    bool m_configuring = false;
    bool m_deleteAfterConfigure = false;
    bool m_followsTheModule = true;
};

template <typename Receiver>
QTimer* DeviceApp::createDeviceTimer(Receiver* receiver, void (Receiver::*onTimeout)())
{
    m_deviceTimer = new QTimer(this);
    m_deviceTimer->setInterval(deviceAliveInterval);
    QObject::connect(m_deviceTimer, &QTimer::timeout, receiver, onTimeout);
    return m_deviceTimer;
}
