/*
 * Opens a recording through its meta file and controls its playback. open checks the file with a
 * DataReader, then reads a side parameter file into the shared record: the recording parameter
 * file when the profile is 0, the module parameter file otherwise. For nonzero profiles it also
 * reads the settings in the text header, then builds a DataPlayer, hands it to the worker and
 * keeps it. The control methods forward to m_player and return defaults when no player exists.
 * parameters and metaString cache their text until the next open clears it.
 */
#include "PlaybackControl.hpp"

#include "device/ModuleParameterFile.hpp"
#include "device/RecordingParameterFile.hpp"
#include "device/RecordingSummary.hpp"
#include "device/WorkerChannel.hpp"

#include <linkwell/DataReader.hpp>
#include <linkwell/DataType.hpp>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include <exception>

namespace {

// While a player is open, positionChanged fires every 250 ms so the pages can re-read position().
constexpr int positionInterval = 250;
// Zone step of the modules whose recordings carry a parameter file, metres.
constexpr double recordedZoneStep = SarvikDeviceInfo::defaultZoneStep;
// The application mask given to recordings with profile 0.
constexpr quint32 daxApplication = 0x100;
// The application data the program records behind its text header; the
// other types (baseband, pulse-Doppler, debug data) are recorded without.
constexpr Sarvik::DataTypes headedDataTypes = Sarvik::SleepDataType | Sarvik::RespirationDataType
    | Sarvik::PresenceSingleDataType | Sarvik::PresenceMovingListDataType
    | Sarvik::RespirationDetectionListDataType | Sarvik::RespirationMovingListDataType
    | Sarvik::VitalSignsDataType | Sarvik::RespirationNormalizedMovementListDataType;
// A header is a few hundred bytes; the user's description may make it
// longer, and what is cut off at this size holds no settings read here.
constexpr unsigned largestTextLogHeader = 64 * 1024;
// The settings a header names, as the record keeps them, and the range
// vector of the module parameter file.
const QString recordedZoneKey = QStringLiteral("DetectionZone");
const QString recordedSensitivityKey = QStringLiteral("Sensitivity");
const QString rangeVectorKey = QStringLiteral("RangeVec");

} // namespace

PlaybackControl::PlaybackControl(
    SarvikDeviceInfo& record, WorkerChannel& worker, std::function<void()> deactivate, QObject* parent)
    : QObject(parent)
    , m_record(record)
    , m_worker(worker)
    , m_deactivate(std::move(deactivate))
{
    m_positionTimer.setInterval(positionInterval);
    connect(&m_positionTimer, &QTimer::timeout, this, &PlaybackControl::positionChanged);
}

PlaybackControl::~PlaybackControl() = default;

// ---- The player's controls ------------------------------------------------------

bool PlaybackControl::loopModeEnabled() const
{
    // Without a player, loop mode reads as off.
    return m_player && m_player->get_loop_mode_enabled();
}

void PlaybackControl::setLoopModeEnabled(bool enabled)
{
    // An unchanged value, or no player, emits no signal.
    if (!m_player || enabled == m_player->get_loop_mode_enabled())
        return;
    m_player->set_loop_mode_enabled(enabled);
    emit loopModeEnabledChanged();
}

qint64 PlaybackControl::duration() const
{
    // -1 stands for no open recording; position() follows the same rule.
    return m_player ? m_player->get_duration() : -1;
}

qint64 PlaybackControl::position() const
{
    return m_player ? m_player->get_position() : -1;
}

void PlaybackControl::setPosition(qint64 ms)
{
    if (!m_player)
        return;
    // A nonzero result is a failure, but both signals still fire so views re-read the actual
    // position.
    if (m_player->set_position(ms) != 0)
        qWarning().noquote() << "WARNING: failed to set playback position to:" << ms;
    emit positionChanged();
    emit positionUpdatedManually();
}

Sarvik::DataPlayer::State PlaybackControl::state() const
{
    // Without a player, the state reads as State(0).
    return m_player ? m_player->get_state() : Sarvik::DataPlayer::State(0);
}

void PlaybackControl::setState(Sarvik::DataPlayer::State state)
{
    if (!m_player)
        return;
    m_player->set_state(state);
    emit stateChanged();
}

float PlaybackControl::rate() const
{
    return m_player ? m_player->get_playback_rate() : 1.0f;
}

void PlaybackControl::setRate(float rate)
{
    if (!m_player)
        return;
    m_player->set_playback_rate(rate);
    emit rateChanged();
}

void PlaybackControl::play()
{
    if (!m_player)
        return;
    m_player->play();
    // play reports a state change; stop below emits nothing.
    emit stateChanged();
}

void PlaybackControl::stop()
{
    if (m_player)
        m_player->stop();
}

// ---- What the pages show of the recording ------------------------------------------

QString PlaybackControl::parameters()
{
    if (!m_player || m_record.deviceType != SarvikDeviceInfo::PlaybackDevice)
        return QString();
    // The cached text is returned as is. An empty file caches nothing and is read again on every
    // call.
    if (!m_parameters.isEmpty())
        return m_parameters;
    const QString fileName = m_record.metadata.value(QStringLiteral("fileName")).toString();
    // The file name is set by readModuleParameterFile, so recordings with profile 0 show no
    // parameters here.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reading one byte past maxSize tells an oversized file apart from one exactly at the limit
    // without reading the whole file.
    const QByteArray text = file.read(ModuleParameterFile::maxSize + 1);
    if (text.size() > ModuleParameterFile::maxSize) {
        qWarning().noquote() << "WARNING: parameter file too large to show:" << fileName;
        return QString();
    }
    m_parameters = QString::fromLatin1(text);
    return m_parameters;
}

QString PlaybackControl::metaString()
{
    if (!m_player || m_record.deviceType != SarvikDeviceInfo::PlaybackDevice)
        return QString();
    if (!m_metaString.isEmpty())
        return m_metaString;
    const QString metaFile = QString::fromStdString(m_player->meta_filename());
    const std::optional<RecordingSummary> summary = RecordingSummary::read(metaFile);
    if (!summary) {
        qWarning().noquote() << "WARNING: failed to open recording meta file:" << metaFile;
        return QString();
    }
    m_metaString = summary->text();
    return m_metaString;
}

bool PlaybackControl::recordingHasDataTypes(quint32 mask) const
{
    if (!m_player)
        return false;
    const std::string metaFile = m_player->meta_filename();
    Sarvik::DataReader reader;
    // Each call opens a reader of its own, so the data types are read from the file on every call.
    if (reader.open(metaFile, -1) != 0) {
        qWarning().noquote() << "WARNING: failed to open recording meta file:"
                             << QString::fromStdString(metaFile);
        return false;
    }
    // Every bit of the mask must be present: for a mask of 0b101 and data types of 0b100, the
    // result is false.
    return (reader.get_data_types() & mask) == mask;
}

// ---- Opening a recording ---------------------------------------------------------

std::optional<quint32> PlaybackControl::supportedAppsForProfile(quint32 profileId)
{
    // A profile not listed here yields nullopt, and open refuses the recording with the profile's
    // id.
    switch (profileId) {
    case 0x47FABEBA:
        return 0x40;
    case 0x014D4AB8:
        return 0x10;
    case 0x064E57AD:
        return 0x20;
    // Recorded in a profile that no application plays back.
    case 0x6B5C1609:
        return 0x4000;
    case 0xA9E03260:
        return 0x400;
    case 0x4AC5D074:
        return 0x200;
    case 0:
        return daxApplication;
    default:
        return std::nullopt;
    }
}

QList<float> PlaybackControl::parseParameterLine(const QString& line, const QString& key)
{
    return ModuleParameterFile::parseLine(ModuleParameterFile::cleanLine(line), key).value_or(QList<float>());
}

bool PlaybackControl::refuse(const QString& reason)
{
    // Always false, so a caller can write return refuse(reason).
    m_error = reason;
    return false;
}

bool PlaybackControl::open(const QString& path)
{
    // All state from the previous recording is cleared first, so a refused open leaves no stale
    // text or metadata behind.
    m_error.clear();
    m_notice.clear();
    m_metaString.clear();
    m_parameters.clear();
    m_record.metadata.clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return refuse(QStringLiteral("no such file exists"));
    return openFile(path);
}

bool PlaybackControl::openFile(const QString& path)
{
    const std::string metaFile = path.toUtf8().toStdString();
    Sarvik::DataReader reader;
    if (reader.open(metaFile, -1) != 0)
        return refuse(QStringLiteral("invalid recording or corrupt data"));
    const quint32 version = reader.get_meta_version();
    if (version < 13)
        return refuse(QStringLiteral("unsupported version: %1 (requires >= 1.3)")
                          .arg(RecordingSummary::versionText(version)));
    const quint32 profile = reader.get_profile_id();
    const QString directory = QFileInfo(path).absolutePath();
    // Profile 0 takes its zone and down conversion from the recording parameter file in the same
    // directory.
    if (profile == 0) {
        const std::unique_ptr<RecordingParameterFile> parameters = RecordingParameterFile::open(directory);
        if (!parameters)
            return refuse(QStringLiteral("Recording with profile_id 0 but no DAX metadata found."));
        // A zone no radar chip could have sampled plays over the chip's
        // whole reach instead.
        const std::optional<RecordingParameterFile::Zone> zone = parameters->zone();
        if (zone) {
            m_record.zoneMin = zone->start;
            m_record.zoneMax = zone->end;
            m_record.zoneStep = zone->step;
        } else {
            m_record.zoneMin = SarvikDeviceInfo::radarReachStart;
            m_record.zoneMax = SarvikDeviceInfo::radarReachEnd;
            m_record.zoneStep = SarvikDeviceInfo::radarBinLength;
            noticeUnusableParameters({ RecordingParameterFile::detectionZoneStartKey,
                RecordingParameterFile::detectionZoneEndKey, RecordingParameterFile::detectionZoneStepKey });
        }
        // Any nonzero down conversion value counts as on.
        m_record.downconversion = parameters->downConversion() != 0;
        // The deactivate callback runs only once the side file has been found. Each branch calls
        // it before the record's applications are set.
        m_deactivate();
        m_record.supportedApps = daxApplication;
    } else {
        const QString sessionId = QString::fromStdString(reader.get_session_id());
        if (!readModuleParameterFile(ModuleParameterFile::pathFor(directory, sessionId)))
            return false;
        const std::optional<quint32> applications = supportedAppsForProfile(profile);
        if (!applications)
            return refuse(QStringLiteral("unsupported profile id: %1").arg(profile));
        m_record.supportedApps = *applications;
    }
    // The data types are stored for every profile, so pages can read them from the record.
    m_record.metadata.insert(QStringLiteral("dataTypes"), uint(reader.get_data_types()));
    if (profile != 0)
        readTextLogHeader(reader);

    std::unique_ptr<Sarvik::DataPlayer> player;
    try {
        // The player's constructor may throw; every kind of exception becomes the same refusal.
        player = std::make_unique<Sarvik::DataPlayer>(metaFile, -1);
    } catch (const std::exception& e) {
        qWarning().noquote() << "WARNING: cannot play the recording:" << e.what();
        return refuse(QStringLiteral("invalid recording or corrupt data"));
    } catch (...) {
        return refuse(QStringLiteral("invalid recording or corrupt data"));
    }
    // The failure callback is installed before the player reaches the worker.
    hearFailures(*player);
    // The worker's connection is closed (see Device::setRecordingUrl): it
    // takes the new player before the previous one goes.
    if (SarvikDevice* worker = m_worker.worker()) {
        // The worker gets a plain pointer; ownership stays here in m_player.
        worker->setDataPlayer(player.get());
        worker->setDeviceInfo(m_record);
    }
    // This move destroys the previous player, which the worker no longer uses by now.
    m_player = std::move(player);

    // Every open starts in loop mode at normal rate. setRate always emits rateChanged, while
    // setLoopModeEnabled emits only when the mode changes.
    setLoopModeEnabled(true);
    setRate(1.0f);
    m_positionTimer.start();
    emit durationChanged();
    return true;
}

// The player outlives every read of it, and this object the player: the call
// is queued to an object that is alive. A failure of a player replaced since
// is old news.
void PlaybackControl::hearFailures(Sarvik::DataPlayer& player)
{
    // Each player gets the next number. The callback may run on another thread, so it queues the
    // handling onto this object's thread.
    player.set_error_callback([this, number = ++m_playerNumber](const std::string& reason) {
        QMetaObject::invokeMethod(
            this, [this, number, text = QString::fromStdString(reason)] { onPlayerFailed(number, text); },
            Qt::QueuedConnection);
    });
}

void PlaybackControl::onPlayerFailed(quint64 player, const QString& reason)
{
    // A number that no longer matches belongs to a player that has since been replaced.
    if (player != m_playerNumber)
        return;
    qWarning().noquote() << "WARNING: playback stopped:" << reason;
    emit stateChanged();
    emit positionChanged();
    emit failed(reason);
}

bool PlaybackControl::readModuleParameterFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing file and one that cannot be opened are refused with different texts.
    if (!info.exists())
        return refuse(QStringLiteral("no parameter file"));
    QFile file(path);
    // Only a regular file: a pipe or a device would hold the reader up.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("failed to open parameter file"));
    // The size is checked before scanning, so an oversized file is never read.
    if (file.size() > ModuleParameterFile::maxSize)
        return refuse(QStringLiteral("parameter file too large"));
    // The file name recorded here is what parameters() reads later.
    m_record.metadata.insert(QStringLiteral("fileName"), path);
    m_deactivate();

    const ModuleParameterFile::Contents contents = ModuleParameterFile::scan(file);
    // Spans that cannot be a module's are left out: without its range vector
    // the recording plays over its zone span, and without that over the zone
    // a module that does not report one is taken to have.
    QStringList unusable;
    // The range vector goes only into the metadata, where recordedZone falls back on it when the
    // header names no zone.
    if (const auto& range = contents.rangeVector) {
        if (ModuleParameterFile::isUsableSpan(*range)) {
            qDebug() << "successfully read range vec: min =" << range->at(0) << "max =" << range->at(1);
            m_record.metadata.insert(rangeVectorKey, QVariantList { range->at(0), range->at(1) });
        } else {
            unusable << rangeVectorKey;
        }
    }
    // The zone step becomes recordedZoneStep whenever a zone span is present, usable or not.
    if (const auto& span = contents.zoneSpan) {
        if (ModuleParameterFile::isUsableSpan(*span)) {
            qDebug() << "successfully read zone span: min =" << span->at(0) << "max =" << span->at(1);
            m_record.zoneMin = span->at(0);
            m_record.zoneMax = span->at(1);
        } else {
            unusable << QStringLiteral("ZoneSpan");
            m_record.zoneMin = SarvikDeviceInfo::defaultZoneMin;
            m_record.zoneMax = SarvikDeviceInfo::defaultZoneMax;
        }
        m_record.zoneStep = recordedZoneStep;
    }
    // A scan error refuses the recording only after the usable values above are already in the
    // record.
    if (!contents.error.isEmpty())
        return refuse(contents.error);
    if (!unusable.isEmpty())
        noticeUnusableParameters(unusable);
    return true;
}

void PlaybackControl::readTextLogHeader(Sarvik::DataReader& reader)
{
    // The filter restricts reading to the headed data types; if it fails, no header settings are
    // read.
    if (reader.set_filter(headedDataTypes) != 0)
        return;
    QByteArray header(int(largestTextLogHeader), Qt::Uninitialized);
    unsigned size = 0;
    unsigned dataType = 0;
    long long epoch = 0;
    unsigned char isHeader = 0;
    // Only the first record is read, and it is used only if it is a header.
    if (reader.read_record(reinterpret_cast<unsigned char*>(header.data()), largestTextLogHeader, &size,
            &dataType, &epoch, &isHeader)
            != 0
        || !isHeader)
        return;
    // The buffer is cut to the bytes actually read, so none of its uninitialized tail is parsed.
    header.truncate(int(size));
    const TextLogHeader::ModuleSettings settings = TextLogHeader::moduleSettings(header);
    // The zone is kept only if it is usable at recordedZoneStep.
    if (settings.zone
        && SarvikDeviceInfo::isUsableZone(settings.zone->start, settings.zone->end, recordedZoneStep))
        m_record.metadata.insert(recordedZoneKey, QVariantList { settings.zone->start, settings.zone->end });
    if (settings.sensitivity)
        m_record.metadata.insert(recordedSensitivityKey, uint(*settings.sensitivity));
}

std::optional<TextLogHeader::Zone> PlaybackControl::recordedZone(const SarvikDeviceInfo& record)
{
    // The header's zone comes first: with DetectionZone [0.4, 2.0] and RangeVec [0.3, 3.0], the
    // result is 0.4 to 2.0.
    for (const QString& key : { recordedZoneKey, rangeVectorKey }) {
        const QVariantList zone = record.metadata.value(key).toList();
        if (zone.size() == 2)
            return TextLogHeader::Zone { zone.at(0).toDouble(), zone.at(1).toDouble() };
    }
    return std::nullopt;
}

std::optional<quint32> PlaybackControl::recordedSensitivity(const SarvikDeviceInfo& record)
{
    bool ok = false;
    // An absent key fails toUInt, which yields nullopt.
    const uint sensitivity = record.metadata.value(recordedSensitivityKey).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return quint32(sensitivity);
}

void PlaybackControl::noticeUnusableParameters(const QStringList& keys)
{
    // Each call replaces the earlier notice, so only the last set of unusable keys is kept.
    m_notice = QStringLiteral("The recording's parameter file holds values no module can have (%1): "
                              "it plays with defaults in their place.")
                   .arg(keys.join(QStringLiteral(", ")));
    qWarning().noquote() << "WARNING:" << m_notice;
}
