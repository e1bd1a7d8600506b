// The base of the two raw applications, BasebandApp (a module's "Baseband"
// entry) and DaxApp (the embedded platforms): the module streams raw frames
// under the baseband profile, and the application keeps no values of its
// own. What they share: the zone (the module's limits, up to the longest
// zone the application offers), the state (connected while frames arrive,
// no connection once the device-alive timer runs out, which it does for a
// module, not for a recording played back; not known during an execute and
// after a failed one, whatever frames come), the steps of execute
// (refused while the Device waits for its worker; the zone the module
// reports, put on the settings page's grid, becomes the application's and
// is stored), the settings under the application's group and the shared
// "Logging/" keys, and a recording of one data type at a time. A subclass
// says what the module streams and what of it is recorded. A recording
// played back plays over the zone it was recorded with and stores nothing
// (DeviceApp::storesSettings).
#pragma once

#include "apps/DeviceApp.hpp"
#include "apps/ZoneGrid.hpp"

#include <linkwell/DataType.hpp>

#include <QMetaObject>
#include <QSettings>
#include <QString>
#include <QStringList>

class RawApp : public DeviceApp {
    Q_OBJECT
    Q_PROPERTY(RawState state READ state NOTIFY stateChanged)

public:
    enum RawState { ConnectedState = 0, UnknownState = 1, NoConnectionState = 2 };
    Q_ENUM(RawState)

    // The profile the module runs for either.
    static constexpr quint32 basebandProfileId = 0x57DABF09;

    // What sets the two apart.
    struct Kind {
        // The application's name and settings group.
        const char* group;
        // The longest zone the application offers, metres.
        double longestZone;
        // The output a recording needs, as the refusal of a recording of
        // nothing names it.
        const char* output;
        // Every data type its recordings may hold: what stopping stops.
        Sarvik::DataTypes recordedTypes;
    };

    // Stops a running recording.
    ~RawApp() override;

    RawState state() const { return m_state; }

    QString appName() const override;
    quint32 profileId() const override;
    void connectToDevice() override;
    void disconnectFromDevice() override;
    double detectionZoneMin() const override;
    double detectionZoneMax() const override;
    double detectionZoneMinLength() const override;
    double detectionZoneMaxLength() const override;
    double detectionZoneIncrement() const override;

public slots:
    void saveSettings() override;
    void loadSettings() override;
    // A recording that would record nothing (no output chosen) is refused
    // (refuseRecordingOfNothing) and not shown as running.
    void recordLog(bool enabled) override;

signals:
    void stateChanged();

protected:
    // Reads the zone (the default zone where none is stored) and
    // "Logging/ApplicationOutput" from the settings file; a recording played
    // back takes its zone limits as its zone, and its recording keys too.
    RawApp(Device* parent, const Kind& kind);

    // -- What a subclass adds.
    // Connects the Device's signal of the module's frames to the
    // application; its receiver calls frameArrived for each frame.
    virtual QMetaObject::Connection connectFrames() = 0;
    // The outputs (and whatever else of its own) the configuration asks for.
    virtual void addToConfiguration(SarvikDeviceConfiguration& config) const = 0;
    // What a recording would record now.
    struct RecordedOutput {
        // The data type; 0 when no output is chosen.
        Sarvik::DataTypes type;
        // The debug lines that say which outputs it records.
        QStringList lines;
    };
    virtual RecordedOutput recordedOutput() const = 0;
    // The output settings under "Logging/".
    virtual void saveOutputs(QSettings& settings) const = 0;
    virtual void loadOutputs(const QSettings& settings);
    // What a successful execute stores, once the zone the module uses is
    // the application's: the zone.
    virtual void storeApplied(QSettings& settings, const ZoneGrid::Zone& zone);

    // A frame came: the module is connected, and the timer starts over.
    // Nothing while the frames do not follow the module (followsTheModule:
    // during an execute and after a failed one).
    void frameArrived();

    void resetValues() override;
    void showUnknownState() override;
    SarvikDeviceConfiguration configuration() const override;
    void onConfigured(const SarvikDeviceConfiguration& sent, float zoneStart, float zoneEnd) override;

private slots:
    void onDeviceTimeout();

private:
    void setState(RawState state);

    const Kind& m_kind;
    RawState m_state = UnknownState;
    QMetaObject::Connection m_frameConnection;
};
