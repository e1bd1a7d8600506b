/*
 * Keeps a recording's parameters in one INI file through a single QSettings. create and open check
 * the directory and build the object with a writing flag. The setters store values under the four
 * keys, and the getters read them back as text, so a missing or malformed value falls to 0. Only
 * an object made by create syncs in its destructor and warns when the write failed. zone() reads
 * the three zone values through storedDouble and lets SarvikDeviceInfo::isUsableZone decide
 * whether they form a zone.
 */
#include "RecordingParameterFile.hpp"

#include "core/SarvikDeviceInfo.hpp"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <cmath>

// The name the file has in every session directory; filePathIn joins it to the directory given.
const QString RecordingParameterFile::fileName = QStringLiteral("sarvik_dax_recording.par");
const QString RecordingParameterFile::downConversionKey = QStringLiteral("DownConversion");
const QString RecordingParameterFile::detectionZoneStartKey = QStringLiteral("DetectionZoneStart");
const QString RecordingParameterFile::detectionZoneEndKey = QStringLiteral("DetectionZoneEnd");
const QString RecordingParameterFile::detectionZoneStepKey = QStringLiteral("DetectionZoneStep");

namespace {

QString filePathIn(const QString& directory)
{
    return QDir(directory).filePath(RecordingParameterFile::fileName);
}

} // namespace

std::unique_ptr<RecordingParameterFile> RecordingParameterFile::create(const QString& directory)
{
    // Three refusals: an empty directory, a relative one such as "logs/session", and a path that
    // does not exist or is not a directory, each before any file is touched.
    if (directory.isEmpty() || QDir::isRelativePath(directory) || !QFileInfo(directory).isDir()) {
        qWarning().noquote() << "No directory to write recording metadata in: " + directory;
        return nullptr;
    }
    return std::unique_ptr<RecordingParameterFile>(new RecordingParameterFile(filePathIn(directory), true));
}

std::unique_ptr<RecordingParameterFile> RecordingParameterFile::open(const QString& directory)
{
    // Unlike create, the directory itself is not checked here: when it is missing, the isFile test
    // on the joined path fails and gives null all the same.
    if (directory.isEmpty() || QDir::isRelativePath(directory))
        return nullptr;
    const QString path = filePathIn(directory);
    if (!QFileInfo(path).isFile())
        return nullptr;
    return std::unique_ptr<RecordingParameterFile>(new RecordingParameterFile(path, false));
}

// m_writing decides whether the destructor syncs and checks the write; an object made by open only
// reads.
RecordingParameterFile::RecordingParameterFile(const QString& path, bool writing)
    : m_settings(path, QSettings::IniFormat)
    , m_writing(writing)
{ }

RecordingParameterFile::~RecordingParameterFile()
{
    if (!m_writing)
        return;
    // Syncing here, before the member is destroyed, is what lets status() show whether the write
    // of the set values failed.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        qWarning().noquote() << "Could not write recording metadata to" << m_settings.fileName();
}

QString RecordingParameterFile::path() const
{
    return m_settings.fileName();
}

void RecordingParameterFile::setDownConversion(int downConversion)
{
    m_settings.setValue(downConversionKey, downConversion);
}

void RecordingParameterFile::setDetectionZoneStart(double metres)
{
    m_settings.setValue(detectionZoneStartKey, metres);
}

void RecordingParameterFile::setDetectionZoneEnd(double metres)
{
    m_settings.setValue(detectionZoneEndKey, metres);
}

void RecordingParameterFile::setDetectionZoneStep(double metres)
{
    m_settings.setValue(detectionZoneStepKey, metres);
}

int RecordingParameterFile::downConversion() const
{
    bool ok = false;
    // Read as text and trimmed, so " 3 " counts as 3; a missing key gives empty text and text such
    // as "3x" fails toInt, and both read as 0.
    const int value = m_settings.value(downConversionKey).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

double RecordingParameterFile::detectionZoneStart() const
{
    return readDouble(detectionZoneStartKey);
}

double RecordingParameterFile::detectionZoneEnd() const
{
    return readDouble(detectionZoneEndKey);
}

double RecordingParameterFile::detectionZoneStep() const
{
    return readDouble(detectionZoneStepKey);
}

double RecordingParameterFile::readDouble(const QString& key) const
{
    // A value that storedDouble rejects becomes 0.0, so a caller cannot tell a missing value from
    // a stored 0.
    return storedDouble(key).value_or(0.0);
}

std::optional<double> RecordingParameterFile::storedDouble(const QString& key) const
{
    bool ok = false;
    // Trimmed text such as " 1.5 " reads as 1.5; text that does not parse is refused, and so is
    // any parsed result that is not finite.
    const double value = m_settings.value(key).toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<RecordingParameterFile::Zone> RecordingParameterFile::zone() const
{
    const std::optional<double> start = storedDouble(detectionZoneStartKey);
    const std::optional<double> end = storedDouble(detectionZoneEndKey);
    const std::optional<double> step = storedDouble(detectionZoneStepKey);
    // All three must parse and be finite before isUsableZone judges them together; one absent key
    // makes the whole zone absent, where the separate getters would give 0 for it.
    if (!start || !end || !step || !SarvikDeviceInfo::isUsableZone(*start, *end, *step))
        return std::nullopt;
    return Zone { *start, *end, *step };
}
