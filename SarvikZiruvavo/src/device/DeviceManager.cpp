#include "DeviceManager.hpp"

#include "device/DeviceSearch.hpp"
#include "device/FileDescriptors.hpp"
#include "device/ModuleUpgrade.hpp"
#include "firmware/FirmwareManager.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSignalBlocker>
#include <QTextStream>

#include <algorithm>
#include <climits>

namespace {

// What the device menu says while `leftOut` module ports are left out for
// want of descriptors, with the process's limit on open files.
QString leftOutNotice(int leftOut, int limit)
{
    // A limit that lists every module with room to spare, as the usual
    // default is; twice a larger one.
    const int suggested = std::max(1024, limit > INT_MAX / 2 ? limit : 2 * limit);
    return QStringLiteral(
        "The device search left out %1: the program may have no more than %2 files open "
        "at once. To list every module, raise that limit (for example with \"ulimit -n %3\" "
        "in the shell that starts the program) and start the program again.")
        .arg(leftOut == 1 ? QStringLiteral("1 serial port") : QStringLiteral("%1 serial ports").arg(leftOut))
        .arg(limit)
        .arg(suggested);
}

QString readImageList()
{
    QFile file(QStringLiteral(":/fw-images.xml"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    return stream.readAll();
}

} // namespace

DeviceManager::DeviceManager(QObject* parent)
    : DeviceManager(Options(), parent)
{ }

DeviceManager::DeviceManager(const Options& options, QObject* parent)
    : QObject(parent)
    , m_sleepAnalysisPlugin(options.sleepAnalysisPlugin)
    , m_firmwareManager(std::make_unique<FirmwareManager>())
    , m_recoveryWindow(options.recoveryWindow)
    , m_programDirectory(options.programDirectory)
    , m_appFactory(options.appFactory)
{
    connect(&m_search, &PortSearch::listed, this, &DeviceManager::onDeviceListReady);
    connect(&m_search, &PortSearch::probed, this, &DeviceManager::onModuleProbed);
    connect(&m_search, &PortSearch::passedOverChanged, this, &DeviceManager::updateSearchNotice);
    m_onlineUpgrade = new OnlineUpgrade(this);
    connect(m_onlineUpgrade, &OnlineUpgrade::newVersionAvailable, this, &DeviceManager::newVersionAvailable);
    connect(this, &DeviceManager::upgradeComplete, this, &DeviceManager::onUpgradeComplete);
    connect(this, &DeviceManager::upgradeFailed, this, &DeviceManager::onUpgradeComplete);
    m_searchTimer.setInterval(options.searchInterval);
    connect(&m_searchTimer, &QTimer::timeout, this, &DeviceManager::automaticDeviceSearch);
    m_recoveryTimer.setSingleShot(true);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &DeviceManager::onActiveDeviceRecoveryTimeout);
    const QString imageList = readImageList();
    if (!imageList.isEmpty())
        m_firmwareManager->loadImageList(imageList);
    // A listed image that the upgrade would refuse (a placeholder, a damaged
    // file) is not offered: the menus say then what they say when there is
    // no image, instead of promising a version that cannot be installed.
    const QStringList refused = m_firmwareManager->removeImagesThatDoNotLoad(
        [](const QString& path) { return ModuleUpgrade::canInstall(path); });
    for (const QString& path : refused)
        qWarning().noquote() << "WARNING: firmware image not offered, it cannot be loaded:" << path;
}

DeviceManager::~DeviceManager()
{
    m_searchTimer.stop();
    m_recoveryTimer.stop();
    // The probes under way end with the step each is in; once they have let
    // go of the ports, no list is taken from them.
    m_search.disconnect(this);
    m_search.stop();
    const QList<Device*> devices = m_devices;
    m_devices.clear();
    m_activeDevice = nullptr;
    for (Device* device : devices)
        delete device;
    // Devices taken out of the list whose deferred deletion has not run yet
    // go now, while the firmware manager they know still exists.
    qDeleteAll(findChildren<Device*>(QString(), Qt::FindDirectChildrenOnly));
}

// ---- Properties ------------------------------------------------------------------

QQmlListProperty<Device> DeviceManager::devices()
{
    return QQmlListProperty<Device>(this, nullptr, &DeviceManager::deviceCount, &DeviceManager::deviceAt);
}

int DeviceManager::deviceCount(QQmlListProperty<Device>* list)
{
    return static_cast<DeviceManager*>(list->object)->m_devices.size();
}

Device* DeviceManager::deviceAt(QQmlListProperty<Device>* list, int index)
{
    return static_cast<DeviceManager*>(list->object)->m_devices.value(index);
}

QObject* DeviceManager::activeDevice() const
{
    return m_activeDevice.data();
}

QString DeviceManager::swInfo() const
{
    return QStringLiteral("About:\nSW Version: ") + QCoreApplication::applicationVersion();
}

QQmlListProperty<FirmwareImage> DeviceManager::firmwareImages()
{
    return QQmlListProperty<FirmwareImage>(
        this, nullptr, &DeviceManager::firmwareImageCount, &DeviceManager::firmwareImageAt);
}

QList<FirmwareImage*> DeviceManager::activeFirmwareImages() const
{
    if (!m_activeDevice)
        return {};
    return m_firmwareManager->imagesOfClass(m_activeDevice->firmwareClass());
}

int DeviceManager::firmwareImageCount(QQmlListProperty<FirmwareImage>* list)
{
    return static_cast<DeviceManager*>(list->object)->activeFirmwareImages().size();
}

FirmwareImage* DeviceManager::firmwareImageAt(QQmlListProperty<FirmwareImage>* list, int index)
{
    return static_cast<DeviceManager*>(list->object)->activeFirmwareImages().value(index);
}

SarvikDeviceInfo DeviceManager::playbackDeviceInfo()
{
    SarvikDeviceInfo info;
    info.displayName = QStringLiteral("Sarvik Playback");
    info.portName = QStringLiteral("from recording");
    info.connectionKind = QStringLiteral("Playback");
    info.description = QStringLiteral("%1, %2").arg(info.connectionKind, info.portName);
    const QString playback = QStringLiteral("playback");
    info.firmwareVersion = playback;
    info.firmwareId = playback;
    info.itemNumber = playback;
    info.extraInfo = playback;
    info.orderCode = playback;
    info.serialNumber = playback;
    info.buildInfo = playback;
    info.supportedApps = 0x1;
    info.connectionMode = SarvikDeviceInfo::NormalMode;
    info.deviceType = SarvikDeviceInfo::PlaybackDevice;
    info.identified = true;
    return info;
}

// ---- Searching -------------------------------------------------------------------

void DeviceManager::onQmlCompleted()
{
    m_recovering = false;
    // The playback entry needs no search: it is there from the first moment,
    // whatever the ports take to answer.
    if (!m_activeDevice && m_devices.isEmpty())
        showDevices(currentDeviceInfos());
    m_searchTimer.start();
    QTimer::singleShot(0, this, &DeviceManager::automaticDeviceSearch);
    m_onlineUpgrade->checkForNewVersion();
    QTimer::singleShot(0, this, &DeviceManager::loadSleepAnalysisPlugin);
}

void DeviceManager::automaticDeviceSearch()
{
    const bool browsing = !m_activeDevice && !m_recovering;
    const bool recoveringActive = m_activeDevice && m_recovering;
    if (!browsing && !recoveringActive)
        return;
    const QSignalBlocker blocker(m_searchTimer);
    m_search.search();
    // The next tick comes a whole interval after this search began.
    if (m_searchTimer.isActive())
        m_searchTimer.start();
}

QList<SarvikDeviceInfo> DeviceManager::currentDeviceInfos() const
{
    QList<SarvikDeviceInfo> infos = m_search.found();
    infos.prepend(playbackDeviceInfo());
    return infos;
}

void DeviceManager::onModuleProbed(const SarvikDeviceInfo& record)
{
    if (m_activeDevice && m_recovering && record.identified
        && isSameModule(record, m_activeDevice->moduleInfo())) {
        m_activeDevice->updateWorkerDeviceInfo(record);
        m_searchTimer.stop();
        m_search.cancelWaitingProbes();
        m_recoveryTimer.stop();
        // Recovery is over: once the device is given up later, the search
        // has to run again.
        m_recovering = false;
        emit activeDeviceChanged(m_activeDevice.data());
        emit activeDeviceRecovered(true);
        return;
    }
    onDeviceListReady();
}

void DeviceManager::onDeviceListReady()
{
    if (m_activeDevice) {
        // The list stays as it was while a module is in use; what was found
        // meanwhile shows once it is given up.
        if (!m_recovering && currentDeviceInfos() != m_lastDeviceInfos)
            qWarning() << "ignoring new device list: device already selected";
        return;
    }
    showDevices(currentDeviceInfos());
}

void DeviceManager::showDevices(const QList<SarvikDeviceInfo>& infos)
{
    if (infos == m_lastDeviceInfos)
        return;
    // Each Device made anew starts its worker's thread, whose event loop
    // takes a descriptor, while the old ones still hold theirs; a thread
    // that finds none aborts the program. The list shown stays until there
    // are enough: the next list tries again.
    if (!canSpareFileDescriptors(int(infos.size()))) {
        if (!m_listHeldBack)
            qWarning().noquote() << QStringLiteral(
                "WARNING: the device list is not updated now: too few file "
                "descriptors free (%1) for %2 entries; it is tried again later")
                                        .arg(freeFileDescriptors())
                                        .arg(infos.size());
        m_listHeldBack = true;
        updateSearchNotice();
        return;
    }
    m_listHeldBack = false;
    const QList<Device*> old = m_devices;
    m_devices.clear();
    m_lastDeviceInfos = infos;
    for (const SarvikDeviceInfo& info : qAsConst(m_lastDeviceInfos)) {
        Device* device = new Device(info, m_firmwareManager.get(), this, m_appFactory);
        connect(device, &Device::anotherModuleAnswered, this, &DeviceManager::onAnotherModuleAnswered);
        m_devices.append(device);
    }
    emit devicesChanged();
    for (Device* device : old)
        deleteDevice(device);
    updateSearchNotice();
}

void DeviceManager::updateSearchNotice()
{
    int leftOut = m_search.passedOver();
    if (m_listHeldBack) {
        const QList<SarvikDeviceInfo> found = m_search.found();
        leftOut += int(std::count_if(found.begin(), found.end(),
            [this](const SarvikDeviceInfo& info) { return !m_lastDeviceInfos.contains(info); }));
    }
    const QString notice = leftOut > 0 ? leftOutNotice(leftOut, fileDescriptorLimit()) : QString();
    if (notice == m_searchNotice)
        return;
    m_searchNotice = notice;
    emit searchNoticeChanged();
}

// ---- Activation --------------------------------------------------------------------

void DeviceManager::setDeviceActivatedAt(int index, bool activate)
{
    if (index < 0 || index >= m_devices.size())
        return;
    // A recovery is for the device being given up: its time-out must not
    // remove the device chosen next.
    const bool recoveryAbandoned = m_activeDevice && m_recovering;
    Device* chosen = activate ? m_devices.at(index) : nullptr;
    if (m_activeDevice) {
        Device* previous = m_activeDevice;
        m_activeDevice = nullptr;
        previous->setActive(false);
        if (previous->isModuleReplaced()) {
            dropReplacedDevice(previous);
            if (chosen == previous)
                chosen = nullptr;
        }
    }
    if (recoveryAbandoned) {
        m_recovering = false;
        m_recoveryTimer.stop();
    }
    if (chosen) {
        m_searchTimer.stop();
        m_search.cancelWaitingProbes();
        m_activeDevice = chosen;
        m_activeDevice->setActive(true);
    } else {
        m_searchTimer.start();
    }
    emit activeDeviceChanged(m_activeDevice.data());
    if (recoveryAbandoned)
        emit activeDeviceRecovered(false);
}

void DeviceManager::clearActiveDevice()
{
    if (m_activeDevice) {
        setDeviceActivatedAt(m_devices.indexOf(m_activeDevice.data()), false);
    } else if (!m_searchTimer.isActive()) {
        m_searchTimer.start();
    }
}

// ---- Recovery and upgrades ------------------------------------------------------------

void DeviceManager::recoverActiveDevice()
{
    m_recovering = true;
    m_searchTimer.start();
    m_recoveryTimer.start(m_recoveryWindow);
}

void DeviceManager::onActiveDeviceRecoveryTimeout()
{
    m_recovering = false;
    m_lastDeviceInfos.clear();
    dropActiveDevice();
    emit activeDeviceRecovered(false);
}

void DeviceManager::followUpgradeOf(Device& device)
{
    connect(&device, &Device::upgradeComplete, this, &DeviceManager::upgradeComplete, Qt::UniqueConnection);
    connect(&device, &Device::upgradeFailed, this, &DeviceManager::upgradeFailed, Qt::UniqueConnection);
}

void DeviceManager::onUpgradeComplete()
{
    dropActiveDevice();
}

void DeviceManager::dropActiveDevice()
{
    Device* device = m_activeDevice.data();
    clearActiveDevice();
    if (!device)
        return;
    m_lastDeviceInfos.clear();
    m_devices.removeAll(device);
    emit devicesChanged();
    device->deleteLater();
}

void DeviceManager::onAnotherModuleAnswered()
{
    auto* device = qobject_cast<Device*>(sender());
    if (device)
        m_search.forget(device->moduleInfo().portName);
}

void DeviceManager::dropReplacedDevice(Device* device)
{
    const int index = m_devices.indexOf(device);
    if (index < 0)
        return;
    m_devices.removeAt(index);
    m_search.forget(device->moduleInfo().portName);
    // The list and its records stay in step: the next list that differs
    // from them is shown.
    if (index < m_lastDeviceInfos.size())
        m_lastDeviceInfos.removeAt(index);
    emit devicesChanged();
    device->deleteLater();
    QTimer::singleShot(0, this, &DeviceManager::automaticDeviceSearch);
}

void DeviceManager::deleteDevice(Device* device)
{
    // One waiting for its worker goes once its wait has ended.
    if (device->isWaitingForWorker())
        device->deleteLater();
    else
        delete device;
}

// ---- Sleep-analysis plug-in -------------------------------------------------------------

void DeviceManager::loadSleepAnalysisPlugin()
{
    if (!m_sleepAnalysisPlugin || m_sleepAnalysisPlugin->isLoaded())
        return;
    const QString directory
        = m_programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDirectory;
    if (m_sleepAnalysisPlugin->load(directory))
        emit hasSleepAnalysisPluginChanged();
}
