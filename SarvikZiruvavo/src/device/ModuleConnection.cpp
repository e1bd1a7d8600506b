#include "ModuleConnection.hpp"

#include "device/ConnectionFactory.hpp"
#include "device/DeviceSearch.hpp"
#include "device/LibraryCalls.hpp"
#include "device/LibraryQueues.hpp"
#include "device/ModuleIdentity.hpp"
#include "device/PacketRelay.hpp"

#include <linkwell/Linkwell.hpp>

#include <QDebug>
#include <QThread>

namespace {

constexpr uint32_t goodPong = 0xAAEEAEEA;
constexpr uint32_t otherGoodPong = 0xFFEEFEEF;
const char* const appDataSubscription = "_qz_app_data_456432";

bool acceptedPong(uint32_t pong)
{
    return pong == goodPong || pong == otherGoodPong;
}

} // namespace

ModuleConnection::ModuleConnection(SarvikDeviceInfo info, PacketRelay& relay, PacketHandler handler)
    : m_relay(relay)
    , m_handler(std::move(handler))
    , m_deviceInfo(std::move(info))
{ }

ModuleConnection::~ModuleConnection()
{
    discard();
}

QString ModuleConnection::lastError() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void ModuleConnection::setLastError(const QString& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = text;
}

bool ModuleConnection::isOpen() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_linkwell != nullptr;
}

void ModuleConnection::setDataPlayer(Sarvik::DataPlayer* player)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_dataPlayer = player;
}

Sarvik::DataPlayer* ModuleConnection::dataPlayer() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataPlayer;
}

void ModuleConnection::setDeviceInfo(const SarvikDeviceInfo& info)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceInfo = info;
}

SarvikDeviceInfo ModuleConnection::deviceInfo() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceInfo;
}

void ModuleConnection::setPortName(const QString& portName)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceInfo.portName = portName;
}

void ModuleConnection::withRecorder(const std::function<void(Sarvik::DataRecorder&)>& call)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_linkwell)
        call(m_linkwell->get_data_recorder());
}

void ModuleConnection::checkIdentityOnOpen()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_checkIdentity = true;
    m_identityKnown = false;
}

bool ModuleConnection::identityToCheck() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_checkIdentity && !m_identityKnown;
}

void ModuleConnection::forgetIdentity()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_identityKnown = false;
}

std::optional<SarvikDeviceInfo> ModuleConnection::otherModule() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_otherModule;
}

void ModuleConnection::setOtherModule(const SarvikDeviceInfo& other)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_otherModule = other;
}

// ---- Open, reset and close ------------------------------------------------------

bool ModuleConnection::open(bool idleFirst)
{
    const SarvikDeviceInfo info = deviceInfo();
    if (info.deviceType == SarvikDeviceInfo::UnknownDevice
        && info.connectionMode != SarvikDeviceInfo::SafeMode)
        return false;
    // The record no longer stands for what is on the port.
    if (otherModule())
        return false;
    return logFailures([&] {
        if (!m_linkwell && !create(info))
            return false;
        if (identityToCheck() && !recordsModuleAnswers(info))
            return false;
        attachHandlers(info.deviceType);
        return moduleAnswers(info.deviceType, idleFirst);
    });
}

bool ModuleConnection::recordsModuleAnswers(const SarvikDeviceInfo& info)
{
    SarvikDeviceInfo answered;
    try {
        readModuleIdentity(*m_linkwell, &answered);
    } catch (...) {
        discard();
        throw;
    }
    // Nothing was found out: tried again at the next open.
    if (!answered.identified) {
        discard();
        return false;
    }
    answered.portName = info.portName;
    const bool same = identityDifferences(info, answered).isEmpty();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (same)
            m_identityKnown = true;
        else
            m_otherModule = answered;
    }
    if (same)
        return true;
    qWarning().noquote() << QStringLiteral(
        "WARNING: another module answered on %1: %2, in place of %3, serial number %4, firmware %5; "
        "nothing is sent to it")
                                .arg(info.portName, otherModuleDescription(info, answered), info.displayName,
                                    info.serialNumber, info.firmwareVersion);
    discard();
    return false;
}

bool ModuleConnection::create(const SarvikDeviceInfo& info)
{
    std::unique_ptr<Sarvik::Linkwell> connection(createLinkwell(info, dataPlayer()));
    if (!connection) {
        qWarning().noquote() << "Failed to create linkwell";
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_linkwell = std::move(connection);
    m_identityKnown = false;
    return true;
}

void ModuleConnection::attachHandlers(quint32 deviceType)
{
    Sarvik::Transport& transport = m_linkwell->get_transport();
    unsubscribeLibraryQueues(transport);
    // A recording can wait for the owner to take its packets (the library
    // then holds the player back); a live module cannot.
    m_relay.setWaitsForRoom(deviceType == SarvikDeviceInfo::PlaybackDevice);
    const auto handler = [this](Bytes packet) { return m_handler(packet); };
    if (deviceType == SarvikDeviceInfo::PlaybackDevice || deviceType == SarvikDeviceInfo::DaxDevice)
        transport.subscribe(floatDataQueueName, Bytes { 0xA0 }, handler);
    if (deviceType != SarvikDeviceInfo::DaxDevice)
        transport.subscribe(appDataSubscription, Bytes { 0x50 }, handler);
}

bool ModuleConnection::moduleAnswers(quint32 deviceType, bool idleFirst)
{
    if (deviceType == SarvikDeviceInfo::PlaybackDevice)
        return true;
    uint32_t pong = 0;
    if (deviceType == SarvikDeviceInfo::DaxDevice)
        return m_linkwell->get_dax().ping(&pong) == 0 && acceptedPong(pong);
    Sarvik::Corvid& module = m_linkwell->get_corvid();
    // Only the older module must stop its processing before it answers reliably.
    if (idleFirst && module.set_sensor_mode_idle() != 0 && deviceType == SarvikDeviceInfo::CorvidDevice)
        return false;
    return module.ping(&pong) == 0 && acceptedPong(pong);
}

bool ModuleConnection::resetCorvid()
{
    if (!ensureOpen())
        return false;
    return logFailures([&] {
        Sarvik::Corvid& module = m_linkwell->get_corvid();
        module.set_sensor_mode_idle();
        const int status = module.reset();
        // The library reopens the connection after the reset and subscribes
        // its default queues again.
        attachHandlers(SarvikDeviceInfo::CorvidDevice);
        if (status != 0)
            return false;
        QThread::sleep(1);
        uint32_t pong = 0;
        if (module.ping(&pong) != 0 || pong != goodPong)
            return false;
        // The library opened the port anew: whatever answers there is
        // identified again before it is configured.
        forgetIdentity();
        return !identityToCheck() || recordsModuleAnswers(deviceInfo());
    });
}

void ModuleConnection::close()
{
    if (!m_linkwell)
        return;
    if (m_beforeClose)
        m_beforeClose();
    const quint32 deviceType = deviceInfo().deviceType;
    // A module not known to be the record's gets nothing.
    if (identityToCheck()) {
        discard();
        return;
    }
    logFailures([&] {
        if (deviceType == SarvikDeviceInfo::DaxDevice)
            m_linkwell->get_dax().z7driver_set_fps(0.0f);
        // A playback connection drops commands: each would only wait out the
        // reply time-out. An unidentified module is left as it is.
        else if (deviceType != SarvikDeviceInfo::UnknownDevice
            && deviceType != SarvikDeviceInfo::PlaybackDevice)
            m_linkwell->get_corvid().set_sensor_mode_idle();
        return true;
    });
    discard();
}

void ModuleConnection::discard()
{
    // The owner's thread may be waiting for this close: a dispatcher thread
    // that waits for the owner to take its packets would never be joined.
    m_relay.setWaitsForRoom(false);
    std::unique_ptr<Sarvik::Linkwell> connection;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        connection = std::move(m_linkwell);
    }
    // Deleting it stops and joins the connection's threads, outside the lock.
    connection.reset();
}
