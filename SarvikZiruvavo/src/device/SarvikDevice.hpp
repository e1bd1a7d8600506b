// The worker that owns the library connection of one module and makes every
// library call for it. Its owner moves it to a QThread of its own and calls
// its slots as queued (or blocking queued) calls, so every slot runs on that
// thread. The module's data packets arrive through one subscription whose
// handler runs on the library's dispatcher thread; it hands them to a
// PacketRelay, which emits sigNewDataApp / sigNewDataFloat in arrival order
// on the thread that made the worker (its owner's). While that thread falls
// behind, at most the relay's bound waits for it: the oldest packets beyond
// it are dropped (droppedPackets).
//
// The worker keeps the connection (ModuleConnection) and the packets, and
// hands each feature to a piece of its own that lives on the same thread and
// gets the connection by reference: ModuleConfigurator (configure and the
// output switches), ModuleRecording (the recorder), ModuleStorage (noise maps
// and crash dumps on the module) and ModuleUpgrade (firmware). Its slots are
// the one door to all of them.
//
// The plain methods lastError, isOpen, setDataPlayer, setDeviceInfo,
// checkIdentityOnOpen, otherModule and
// setupRecordingErrorCallback / clearRecordingErrorCallback may also be called
// directly from the owner's thread: the connection, the module record, the
// player and the error text sit behind one lock that close takes as well, so
// such a call never meets a connection that is being deleted.
#pragma once

#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SarvikDeviceInfo.hpp"
#include "device/LibraryMetaTypes.hpp"
#include "device/ModuleConfigurator.hpp"
#include "device/ModuleConnection.hpp"
#include "device/ModuleRecording.hpp"
#include "device/ModuleStorage.hpp"
#include "device/ModuleUpgrade.hpp"
#include "device/PacketRelay.hpp"

#include <linkwell/Bytes.hpp>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Sarvik {
class DataPlayer;
}

class SarvikDevice : public QObject {
    Q_OBJECT

public:
    explicit SarvikDevice(SarvikDeviceInfo info, QObject* parent = nullptr);
    // Deletes a connection that is still open without idling the module: the
    // owner queues close() before it stops the worker's thread.
    ~SarvikDevice() override;

    // The failure of the last configure, upgrade or crash-dump call;
    // configure empties it when it succeeds.
    QString lastError() const { return m_connection.lastError(); }
    bool isOpen() const { return m_connection.isOpen(); }
    // The player of a playback module (not owned; it must outlive the
    // connection).
    void setDataPlayer(Sarvik::DataPlayer* player) { m_connection.setDataPlayer(player); }
    void setDeviceInfo(const SarvikDeviceInfo& info) { m_connection.setDeviceInfo(info); }
    // From now on every open identifies the module first and takes only the
    // record's, and the module on the open connection is not taken for it
    // (ModuleConnection::checkIdentityOnOpen); the record of another module
    // that answered instead, if one did: from then on nothing is opened.
    void checkIdentityOnOpen() { m_connection.checkIdentityOnOpen(); }
    std::optional<SarvikDeviceInfo> otherModule() const { return m_connection.otherModule(); }

    using UpgradeWaits = ModuleUpgrade::Waits;
    void setUpgradeWaits(const UpgradeWaits& waits) { m_upgrade.setWaits(waits); }

    // Data packets dropped because the owner's thread fell behind them, and
    // the packets waiting for it. Any thread.
    quint64 droppedPackets() const { return m_dataRelay->droppedPackets(); }
    int waitingPackets() const { return m_dataRelay->waitingPackets(); }

signals:
    // At the end of every configure. The zone is the one the module reports
    // after taking the new one (for playback: the recording's); zoneReported
    // is false when the routine read none.
    void configureFinished(bool success, bool zoneReported, float zoneStart, float zoneEnd);
    void upgradeFirmwareFinished(bool success);
    void firmwareUpgradeProgress(double percent);
    void firmwareUpgradeStatus(QString info);
    // Application data (0x50): the content id and the payload behind it.
    void sigNewDataApp(uint contentId, QByteArray data);
    // Float data (0xA0 0x12).
    void sigNewDataFloat(uint contentId, uint info, QList<qreal> data);
    // After every recording start of an embedded-platform module: the
    // session's directory, or an empty text when it did not appear in time.
    void recordingDirectoryReady(QString directory);
    // The recorder's first failure after setupRecordingErrorCallback.
    void recordingError(QString error);

public slots:
    // Idles the module (stops the frames of an embedded-platform module) and
    // deletes the connection; nothing while closed.
    void close();
    // Opens the module when needed and sends it the configuration by its
    // model's routine; configureFinished follows in every case.
    bool configure(const SarvikDeviceConfiguration& config);
    // Installs the Intel HEX image on the module (ModuleUpgrade). Reports
    // firmwareUpgradeStatus and firmwareUpgradeProgress on the way and
    // upgradeFirmwareFinished at the end; the failure text is then lastError.
    // Ends closed.
    bool upgradeFirmware(const QString& hexFileName, const QString& versionInfo);
    void setBasenameForDataType(Sarvik::DataType type, const QString& name);
    // The next recorder failure is reported once, as recordingError.
    void setupRecordingErrorCallback() { m_recording.setupErrorCallback(); }
    void clearRecordingErrorCallback() { m_recording.clearErrorCallback(); }
    // A start that fails is reported as recordingError as well.
    bool startRecording(
        Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options);
    void stopRecording(Sarvik::DataTypes dataTypes);
    // The GUI's output switches; a configure that asked for the output itself
    // takes precedence until a configure without it.
    void onBasebandEnabledChanged(bool enabled);
    void onPulseDopplerEnabledChanged(bool enabled);
    // The noise maps and the crash dump on the module (ModuleStorage); the
    // dump is written, byte for byte, to the file.
    bool loadNoiseMap();
    bool storeNoiseMap();
    bool deleteNoiseMap();
    bool storeCrashDumpToDisk(const QString& fileName);
    bool deleteCrashDumpOnModule();

private:
    bool onProtocolPacket(const Bytes& packet);
    bool emitAppData(const Bytes& packet);
    bool emitFloatData(const Bytes& packet);

    // Lives on the owner's thread (not a child: it must not move with the
    // worker); goes after the connection, whose dispatcher thread feeds it.
    std::unique_ptr<PacketRelay> m_dataRelay;
    ModuleConnection m_connection;
    // The feature pieces: children, so that they move with the worker to its
    // thread; they go before the connection.
    ModuleRecording m_recording;
    ModuleConfigurator m_configurator;
    ModuleStorage m_storage;
    ModuleUpgrade m_upgrade;
};
