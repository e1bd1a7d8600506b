/*
 * Checks once per run for a newer release. It reads a version document address from the settings
 * file, downloads the document with FileDownloader and scans its XML for this program's entries of
 * the Beta stage. It takes the Instance whose version matches the LatestVersion given before it,
 * and stores that release's version, description and web page, each cut to a fixed length.
 * newVersionAvailable is emitted only when that version is newer than the running one and the
 * running one is no snapshot.
 */
#include "OnlineUpgrade.hpp"

#include "core/ApplicationProperties.hpp"
#include "core/FileDownloader.hpp"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <optional>

const QString OnlineUpgrade::addressKey = QStringLiteral("OnlineUpgrade/VersionDocumentUrl");
const QString OnlineUpgrade::formatId = QStringLiteral("856CDEE0-AC65-401F-896A-E454CA63703A");

namespace {

const QString programName = QStringLiteral("SarvikZiruvavo");
const QString stageTaken = QStringLiteral("Beta");

using VersionTriple = std::array<quint32, 3>;

// "<major>.<minor>.<patch>", each a run of decimal digits that fits.
std::optional<VersionTriple> parseTriple(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    VersionTriple triple {};
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        // Only digits pass this test; ok then catches a run too large for 32 bits, such as
        // 4294967296.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        bool ok = false;
        triple[static_cast<size_t>(i)] = part.toUInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return triple;
}

QString attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toString();
}

} // namespace

OnlineUpgrade::OnlineUpgrade(QObject* parent)
    : QObject(parent)
    , m_downloader(new FileDownloader(this))
{
    connect(m_downloader, &FileDownloader::downloaded, this, &OnlineUpgrade::downloadComplete);
}

void OnlineUpgrade::checkForNewVersion()
{
    if (m_checked)
        return;
    // Set before anything can fail, so a missing or invalid address still uses up the one check of
    // the run.
    m_checked = true;
    const QString settingsFile = ApplicationProperties::settingsFileName();
    if (settingsFile.isEmpty())
        return;
    const QString address
        = QSettings(settingsFile, QSettings::IniFormat).value(addressKey).toString().trimmed();
    if (address.isEmpty())
        return;
    // StrictMode makes an address with characters that would need encoding invalid, so a mistyped
    // setting is reported below rather than fixed up.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning().noquote() << "Version check: not an http or https address:" << address;
        return;
    }
    m_downloader->get(url);
}

void OnlineUpgrade::downloadComplete()
{
    qDebug() << "Version document downloaded";
    // Cleared first, so a failed download or a document without a matching release leaves no
    // values behind from before.
    m_newVersion.clear();
    m_newDescription.clear();
    m_newWebpageUrl.clear();

    // Empty data from a failed download gives a reader that ends at once, so nothing is taken.
    QXmlStreamReader xml(m_downloader->downloadedData());
    bool ourApplication = false;
    QString latest;
    // Start elements in document order, at any depth. The entries that follow
    // an Application element belong to it until the next Application starts,
    // whether they are nested in it or follow it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("Versions")) {
            // A Versions element with another Format id stops the scan and leaves the fields
            // empty.
            if (attribute(xml, "Format") != formatId) {
                qDebug() << "Incompatible versions file.";
                return;
            }
        } else if (name == QLatin1String("Application")) {
            ourApplication = attribute(xml, "Name") == programName;
            // latest is reset for each Application, so a LatestVersion of another program is never
            // matched against this program's Instances.
            latest.clear();
        } else if (!ourApplication || attribute(xml, "Stage") != stageTaken) {
            continue;
        } else if (name == QLatin1String("LatestVersion")) {
            latest = attribute(xml, "Version");
        } else if (name == QLatin1String("Instance") && !latest.isEmpty()
            && attribute(xml, "Version") == latest) {
            takeRelease(xml);
            return;
        }
    }
}

void OnlineUpgrade::takeRelease(const QXmlStreamReader& instance)
{
    const QString version = attribute(instance, "Version");
    // The version is stored cut for display but compared uncut below.
    m_newVersion = shownText(version, maximumVersionLength);
    m_newDescription = shownText(attribute(instance, "Description"), maximumDescriptionLength);
    const QString webpage = attribute(instance, "WebpageUrl");
    m_newWebpageUrl = offeredWebpageUrl(webpage);
    // A refused address is logged cut to length, so a very long one cannot flood the log.
    if (m_newWebpageUrl.isEmpty() && !webpage.isEmpty())
        qDebug().noquote() << "Release web page not offered: not an http or https address:"
                           << shownText(webpage, maximumWebpageUrlLength);

    const QString running = QCoreApplication::applicationVersion();
    // A running version containing SNAPSHOT in any case is never offered an upgrade.
    if (running.toUpper().contains(QLatin1String("SNAPSHOT")) || !isNewerVersion(version, running))
        return;
    qDebug().noquote() << "New version:" + m_newVersion + ", current version: " + running;
    emit newVersionAvailable();
}

bool OnlineUpgrade::isNewerVersion(const QString& candidate, const QString& running)
{
    // The candidate needs exactly one hyphen: "2.1.0-BETA" splits into "2.1.0" and "BETA", while
    // "2.1.0" alone and "2.1.0-RC-1" are refused. The running version is only cut at its first
    // hyphen.
    const QStringList candidateParts = candidate.toUpper().split(QLatin1Char('-'));
    if (candidateParts.size() != 2)
        return false;
    const std::optional<VersionTriple> newer = parseTriple(candidateParts.first());
    const std::optional<VersionTriple> current = parseTriple(running.section(QLatin1Char('-'), 0, 0));
    // std::array compares element by element, so 2.10.0 is newer than 2.9.5, where a text
    // comparison would say the opposite.
    return newer && current && *newer > *current;
}

QString OnlineUpgrade::shownText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return QString();
    // Example with limit 5: "abcdefg" keeps four characters plus the ellipsis, five in all. If the
    // fourth is a high surrogate, it is dropped too, so that no half of a pair remains.
    int kept = limit - 1;
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}

QString OnlineUpgrade::offeredWebpageUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maximumWebpageUrlLength)
        return QString();
    // Tolerant, as a browser is: a space or a quote in the address is
    // percent-encoded below, so that what is offered is an address and
    // nothing else.
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    // toEncoded percent-encodes spaces and quotes, which can make the address longer than the
    // limit; hence the second length check.
    const QString encoded = QString::fromLatin1(url.toEncoded());
    return encoded.size() <= maximumWebpageUrlLength ? encoded : QString();
}
