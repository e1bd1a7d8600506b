// The one object through which the user interface sees the modules, published
// to QML as "deviceManager". While no module is in use it searches the serial
// ports once a second, in the background, and keeps a list of Devices built
// from what the search found, always led by the playback entry (a recording
// played as if it were a module), which is listed as soon as the user
// interface is up. One device at a time is active; while one is, no search
// runs, except to find the active module again after it vanished (recovery).
// It also offers the firmware images that fit the active module, owns the
// once-per-run check for a newer release and has the optional sleep-analysis
// plug-in loaded (OptionalPlugin, handed down from main with the factory of
// the applications, which feed it).
//
// Everything runs on the GUI thread; only the search's listing of the ports
// and its probes run on threads of their own (PortSearch: each port probed
// on its own, a few at a time, so that a port that answers nothing holds
// back few others, and the list follows each probe as it ends). Destroying
// the manager stops the search's probes after the step each is in and waits
// for them, and deletes every Device (each closes its module and stops its
// worker).
//
// Every Device runs a worker thread, which takes a descriptor: a new list,
// whose Devices are all made anew, is shown only when the process can spare
// a descriptor for each (FileDescriptors.hpp); until then the list shown
// stays, with one warning, and the next list tries again. The search, too,
// probes only what descriptors allow. So a process with a low limit on open
// files lists what fits instead of aborting, and searchNotice tells the
// user, for as long as it lasts, how many ports it left out and which limit
// to raise.
//
// A Device on whose module's port another module answered in its place
// (Device::isModuleReplaced: at its first configure, a reconnection, its
// crash-dump step or a firmware installation) no longer stands for what is
// there: the search forgets what it found on that port, so that its next
// probe decides what is listed there, and once the Device is given up (the
// user goes back to the device menu, or the installation ended) it leaves
// the list at once and a search runs, which lists the new module.
//
// It owns its Devices (DeviceOwner): a Device that installs firmware waits
// while isSearching() is true, and the end of its upgrade, its own
// upgradeComplete() or upgradeFailed(reason), the manager relays as its
// signals of the same names; either drops the active Device, and the next
// search lists the module anew.
#pragma once

#include "core/OnlineUpgrade.hpp"
#include "core/SarvikDeviceInfo.hpp"
#include "device/Device.hpp"
#include "device/DeviceOwner.hpp"
#include "device/OptionalPlugin.hpp"
#include "device/PortSearch.hpp"
#include "firmware/FirmwareImage.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class DeviceAppFactory;
class FirmwareManager;

class DeviceManager : public QObject, public DeviceOwner {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<Device> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(QObject* activeDevice READ activeDevice NOTIFY activeDeviceChanged)
    Q_PROPERTY(QString swInfo READ swInfo CONSTANT)
    Q_PROPERTY(OnlineUpgrade* onlineUpgrade READ onlineUpgrade CONSTANT)
    Q_PROPERTY(bool hasSleepAnalysisPlugin READ hasSleepAnalysisPlugin NOTIFY hasSleepAnalysisPluginChanged)
    Q_PROPERTY(QQmlListProperty<FirmwareImage> firmwareImages READ firmwareImages CONSTANT)
    Q_PROPERTY(QString searchNotice READ searchNotice NOTIFY searchNoticeChanged)

public:
    // What the program leaves as it is and a test may change.
    struct Options {
        // Between two searches while no device is in use.
        std::chrono::milliseconds searchInterval { 1000 };
        // How long recovery looks for the active module before it gives up.
        std::chrono::milliseconds recoveryWindow { 15000 };
        // Where the "plugins" folder is looked for; empty: the program's folder.
        QString programDirectory;
        // Makes the Devices' applications; null: the Devices make none. Must
        // outlive the manager.
        const DeviceAppFactory* appFactory = nullptr;
        // The sleep-analysis plug-in to load once the user interface is up;
        // null: none. Must outlive the manager.
        OptionalPlugin* sleepAnalysisPlugin = nullptr;
    };

    explicit DeviceManager(QObject* parent = nullptr);
    explicit DeviceManager(const Options& options, QObject* parent = nullptr);
    ~DeviceManager() override;

    QQmlListProperty<Device> devices();
    QObject* activeDevice() const;
    // "About:\nSW Version: " and the program's version.
    QString swInfo() const;
    OnlineUpgrade* onlineUpgrade() const { return m_onlineUpgrade; }
    bool hasSleepAnalysisPlugin() const { return m_sleepAnalysisPlugin && m_sleepAnalysisPlugin->isLoaded(); }
    // The images of the active device's firmware class, newest first; none
    // while no device is active. Taken anew at every read.
    QQmlListProperty<FirmwareImage> firmwareImages();
    // Empty, or while the search leaves module ports out for want of
    // descriptors (ports it passed over and no probe has checked, modules
    // found that the list held back lacks), how many, the limit on open
    // files and a larger one to start the program with. Changes only when
    // one of those does.
    QString searchNotice() const { return m_searchNotice; }

    // -- for program code

    // The search is listing the ports or probing one.
    bool isSearching() const override { return m_search.isSearching(); }
    // Relays the Device's upgradeComplete and upgradeFailed.
    void followUpgradeOf(Device& device) override;
    // Recovery of the active device runs.
    bool isRecovering() const { return m_recovering; }
    FirmwareManager* firmwareManager() const { return m_firmwareManager.get(); }
    // The Devices in list order (the playback entry first, once the user
    // interface is up).
    QList<Device*> deviceList() const { return m_devices; }
    // The record of the playback entry that leads the device list.
    static SarvikDeviceInfo playbackDeviceInfo();

signals:
    void devicesChanged();
    void activeDeviceChanged(QObject* device);
    void upgradeComplete();
    void upgradeFailed(QString reason);
    void newVersionAvailable();
    void hasSleepAnalysisPluginChanged();
    void activeDeviceRecovered(bool recovered);
    void searchNoticeChanged();

public slots:
    // Deactivates the active device, if any; then makes the device at index
    // the active one (activate), or starts browsing again. An index outside
    // the list is ignored. Deactivation ends a recovery of the device, which
    // then reports activeDeviceRecovered(false), and takes a device whose
    // module was replaced out of the list (nothing is activated when that
    // was the one at index).
    void setDeviceActivatedAt(int index, bool activate);
    // The user interface is up: searching, the version check and the
    // plug-in loading start.
    void onQmlCompleted();
    void clearActiveDevice();
    // The active module stopped answering: search for it (on any port) for
    // the recovery window; activeDeviceRecovered tells the outcome.
    void recoverActiveDevice();

private slots:
    // The search listed the ports or ended a probe: the list follows.
    void onDeviceListReady();
    // A probe ended: it may have found the module being recovered.
    void onModuleProbed(const SarvikDeviceInfo& record);
    // The sending Device met another module on its module's port.
    void onAnotherModuleAnswered();
    void automaticDeviceSearch();
    void onUpgradeComplete();
    void loadSleepAnalysisPlugin();
    void onActiveDeviceRecoveryTimeout();

private:
    // The list this manager shows now when nothing is active: the playback
    // entry and the modules found.
    QList<SarvikDeviceInfo> currentDeviceInfos() const;
    // Makes the Devices anew from `infos` unless they are those listed.
    void showDevices(const QList<SarvikDeviceInfo>& infos);
    // Sets searchNotice from what the search and the list left out now.
    void updateSearchNotice();
    // Takes the active device out of the list and deletes it once control is
    // back in the event loop.
    void dropActiveDevice();
    // Takes a Device whose module was replaced out of the list, with its
    // record, has the search forget its port, deletes the Device once
    // control is back in the event loop, and starts a search.
    void dropReplacedDevice(Device* device);
    void deleteDevice(Device* device);

    static int deviceCount(QQmlListProperty<Device>* list);
    static Device* deviceAt(QQmlListProperty<Device>* list, int index);
    static int firmwareImageCount(QQmlListProperty<FirmwareImage>* list);
    static FirmwareImage* firmwareImageAt(QQmlListProperty<FirmwareImage>* list, int index);
    QList<FirmwareImage*> activeFirmwareImages() const;

    PortSearch m_search;
    bool m_recovering = false;
    QList<Device*> m_devices;
    QPointer<Device> m_activeDevice;
    QTimer m_searchTimer;
    QTimer m_recoveryTimer;
    OnlineUpgrade* m_onlineUpgrade = nullptr;
    OptionalPlugin* m_sleepAnalysisPlugin = nullptr;
    // Goes after every Device, which may ask it to its end.
    std::unique_ptr<FirmwareManager> m_firmwareManager;
    QList<SarvikDeviceInfo> m_lastDeviceInfos;
    // A list was not shown for want of descriptors, and a warning said so.
    bool m_listHeldBack = false;
    QString m_searchNotice;
    std::chrono::milliseconds m_recoveryWindow;
    QString m_programDirectory;
    const DeviceAppFactory* m_appFactory = nullptr;
};
