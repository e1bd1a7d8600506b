/*
 * Wires one module's connection to the feature pieces and to the packet relay. The constructor
 * hands the connection a packet handler, builds the recorder, configurator, storage and upgrade
 * pieces over that connection, and forwards their signals and the relay's as its own. Most slots
 * pass straight to one piece; configure and upgradeFirmware also emit their finished signals.
 * Packets from the dispatcher thread go through onProtocolPacket, which picks application or float
 * data by the first byte, checks the lengths and posts the contents to the relay. The destructor
 * stops directory lookups before it discards the connection.
 */
#include "SarvikDevice.hpp"

#include "core/PayloadReader.hpp"

#include <QMetaMethod>

#include <algorithm>

namespace {

// A float-data packet: 0xA0 0x12, content id, info, count, then the floats.
constexpr size_t floatDataHead = 14;

// Looked up once and kept, so the isSignalConnected check made for each packet costs no fresh
// signal lookup.
const QMetaMethod& appDataSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&SarvikDevice::sigNewDataApp);
    return signal;
}

const QMetaMethod& floatDataSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&SarvikDevice::sigNewDataFloat);
    return signal;
}

} // namespace

// Member order matters here: the relay is made before the connection that feeds it, and the pieces
// after the connection they hold by reference.
SarvikDevice::SarvikDevice(SarvikDeviceInfo info, QObject* parent)
    : QObject(parent)
    , m_dataRelay(std::make_unique<PacketRelay>())
    , m_connection(
          std::move(info), *m_dataRelay, [this](const Bytes& packet) { return onProtocolPacket(packet); })
    , m_recording(m_connection, this)
    , m_configurator(m_connection, m_recording)
    , m_storage(m_connection)
    , m_upgrade(m_connection, this)
{
    // Every directory lookup holds the recorder.
    m_connection.setBeforeClose([this] { m_recording.stopDirectoryLookups(); });
    // Emitted on the relay's thread, where the receivers are.
    connect(
        m_dataRelay.get(), &PacketRelay::appData, this, &SarvikDevice::sigNewDataApp, Qt::DirectConnection);
    // Direct connections: the worker re-emits the relay's signals on the relay's own thread,
    // without queueing them a second time.
    connect(m_dataRelay.get(), &PacketRelay::floatData, this, &SarvikDevice::sigNewDataFloat,
        Qt::DirectConnection);
    // The pieces' signals are the worker's, emitted on the thread they come
    // from (the recorder's failures on the recorder's).
    connect(&m_recording, &ModuleRecording::recordingDirectoryReady, this,
        &SarvikDevice::recordingDirectoryReady, Qt::DirectConnection);
    connect(&m_recording, &ModuleRecording::recordingError, this, &SarvikDevice::recordingError,
        Qt::DirectConnection);
    connect(&m_upgrade, &ModuleUpgrade::progress, this, &SarvikDevice::firmwareUpgradeProgress,
        Qt::DirectConnection);
    connect(
        &m_upgrade, &ModuleUpgrade::status, this, &SarvikDevice::firmwareUpgradeStatus, Qt::DirectConnection);
    registerSarvikDeviceConfiguration();
    registerLibraryMetaTypes();
    // sigNewDataFloat carries a QList<qreal>; it is registered under that name so that queued
    // connections to the signal can copy it.
    qRegisterMetaType<QList<qreal>>("QList<qreal>");
}

SarvikDevice::~SarvikDevice()
{
    // Directory lookups are stopped before the connection goes, the same order that the
    // before-close hook keeps in close.
    m_recording.stopDirectoryLookups();
    // The recorder's error callback reaches m_recording, which goes first.
    m_connection.discard();
}

void SarvikDevice::close()
{
    m_connection.close();
}

bool SarvikDevice::configure(const SarvikDeviceConfiguration& config)
{
    const ConfigureResult result = m_configurator.configure(config);
    const ConfigureResult::Zone zone = result.reportedZone.value_or(ConfigureResult::Zone());
    // Without a reported zone, zoneReported is false and start and end come from a default Zone,
    // so receivers must check the flag before using them.
    emit configureFinished(result.success, result.reportedZone.has_value(), zone.start, zone.end);
    return result.success;
}

bool SarvikDevice::upgradeFirmware(const QString& hexFileName, const QString& versionInfo)
{
    const bool success = m_upgrade.install(hexFileName, versionInfo);
    emit upgradeFirmwareFinished(success);
    return success;
}

void SarvikDevice::setBasenameForDataType(Sarvik::DataType type, const QString& name)
{
    m_recording.setBasenameForDataType(type, name);
}

bool SarvikDevice::startRecording(
    Sarvik::DataTypes dataTypes, const QString& logPath, const Sarvik::RecordingOptions& options)
{
    return m_recording.start(dataTypes, logPath, options);
}

void SarvikDevice::stopRecording(Sarvik::DataTypes dataTypes)
{
    m_recording.stop(dataTypes);
}

void SarvikDevice::onBasebandEnabledChanged(bool enabled)
{
    m_configurator.setBasebandRequested(enabled);
}

void SarvikDevice::onPulseDopplerEnabledChanged(bool enabled)
{
    m_configurator.setPulseDopplerRequested(enabled);
}

bool SarvikDevice::loadNoiseMap()
{
    return m_storage.loadNoiseMap();
}

bool SarvikDevice::storeNoiseMap()
{
    return m_storage.storeNoiseMap();
}

bool SarvikDevice::deleteNoiseMap()
{
    return m_storage.deleteNoiseMap();
}

bool SarvikDevice::storeCrashDumpToDisk(const QString& fileName)
{
    return m_storage.storeCrashDumpToDisk(fileName);
}

bool SarvikDevice::deleteCrashDumpOnModule()
{
    return m_storage.deleteCrashDumpOnModule();
}

// ---- Data packets (library dispatcher thread) -------------------------------

bool SarvikDevice::onProtocolPacket(const Bytes& packet)
{
    // Five bytes is the least either handler reads: the type byte and the u32 at offset 1.
    // Anything shorter, or of another type, is answered with false.
    if (packet.size() < 5)
        return false;
    switch (packet[0]) {
    case 0x50:
        return emitAppData(packet);
    case 0xA0:
        return emitFloatData(packet);
    default:
        return false;
    }
}

bool SarvikDevice::emitAppData(const Bytes& packet)
{
    // With no receiver, the packet is neither copied nor posted, and false is answered as for an
    // unknown packet.
    if (!isSignalConnected(appDataSignal()))
        return false;
    const auto* payload = reinterpret_cast<const char*>(packet.data()) + 5;
    // The content id is the u32 after the type byte, and the payload is everything from byte 5 on;
    // for example, a 12-byte packet posts 7 bytes.
    m_dataRelay->postAppData(PayloadReader(packet).u32At(1), QByteArray(payload, int(packet.size() - 5)));
    return true;
}

bool SarvikDevice::emitFloatData(const Bytes& packet)
{
    if (!isSignalConnected(floatDataSignal()) || packet[1] != 0x12 || packet.size() < floatDataHead)
        return false;
    // The count comes from the module: it is bounded by the floats the
    // packet really carries, and a packet that claims values but carries
    // none shows nothing.
    const PayloadReader fields(packet);
    const uint32_t count = fields.u32At(10);
    // Only whole floats count: a 23-byte packet holds (23-14)/4 = 2, so with a claimed count of 5
    // only 2 are taken.
    const size_t present = (packet.size() - floatDataHead) / 4;
    const size_t taken = std::min<size_t>(count, present);
    // A packet whose count is zero still posts, with an empty list.
    if (taken == 0 && count != 0)
        return false;
    QList<qreal> values;
    values.reserve(int(taken));
    for (size_t i = 0; i < taken; ++i)
        values.append(fields.f32At(qint64(floatDataHead + 4 * i)));
    // The content id sits at offset 2 and the info at offset 6, each a u32 after the two type
    // bytes; the count takes bytes 10 to 13.
    m_dataRelay->postFloatData(fields.u32At(2), fields.u32At(6), values);
    return true;
}
