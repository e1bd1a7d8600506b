#include "FileDownloader.hpp"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

bool isHttpScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

FileDownloader::FileDownloader(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &FileDownloader::fileDownloaded);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &FileDownloader::timeLimitReached);
}

bool FileDownloader::isRedirectFollowed(const QUrl& from, const QUrl& to)
{
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty() || !isHttpScheme(toScheme))
        return false;
    return !(fromScheme == QLatin1String("https") && toScheme == QLatin1String("http"));
}

void FileDownloader::get(const QUrl& url)
{
    if (QNetworkReply* previous = m_reply) {
        m_reply = nullptr;
        previous->abort();
    }
    m_redirects = 0;
    m_refusedRedirect.clear();
    // One limit for the whole download, the redirects included.
    m_deadline.start(m_timeLimit);
    request(url);
}

void FileDownloader::request(const QUrl& url)
{
    m_data.clear();
    m_dropped = Dropped::No;
    m_address = url;
    // Redirects are followed here (followRedirect), each a request of its
    // own, so that this class decides on each. The network access manager's
    // way of asking (its user-verified redirect policy) broke a chain after
    // two or three redirects from a server that closes the connection after
    // each answer (status 100, "Unknown error").
    QNetworkReply* reply = m_manager->get(QNetworkRequest(url));
    m_reply = reply;
    // Without a bound on its buffer the reply takes in whatever the server
    // sends, as fast as it comes, until this thread next looks at it: a body
    // of unannounced length (sent in chunks) was taken whole before the limit
    // below applied. Bounded, the reply stops reading from the connection
    // until what it holds has been read here.
    reply->setReadBufferSize(readBufferSize);
    // Read as the bytes come, so that no more than the limit is ever held.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { checkAnnouncedSize(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readAvailable(reply); });
}

bool FileDownloader::followRedirect(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || m_dropped != Dropped::No || !reply->hasRawHeader("Location"))
        return false;
    const QUrl target = m_address.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    if (!isRedirectFollowed(m_address, target) || m_redirects == maximumRedirects) {
        m_refusedRedirect = target;
        m_dropped = Dropped::RedirectRefused;
        return false;
    }
    ++m_redirects;
    request(target);
    return true;
}

void FileDownloader::checkAnnouncedSize(QNetworkReply* reply)
{
    if (reply != m_reply || m_dropped != Dropped::No)
        return;
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > maximumSize)
        drop(reply, Dropped::Oversized);
}

void FileDownloader::readAvailable(QNetworkReply* reply)
{
    if (reply != m_reply || m_dropped != Dropped::No)
        return;
    m_data += reply->read(maximumSize + 1 - m_data.size());
    if (m_data.size() > maximumSize)
        drop(reply, Dropped::Oversized);
}

void FileDownloader::timeLimitReached()
{
    if (m_reply && m_dropped == Dropped::No)
        drop(m_reply, Dropped::TimedOut);
}

void FileDownloader::drop(QNetworkReply* reply, Dropped why)
{
    m_dropped = why;
    m_data.clear();
    m_data.squeeze();
    reply->abort();
}

void FileDownloader::fileDownloaded(QNetworkReply* pReply)
{
    pReply->deleteLater();
    if (pReply != m_reply)
        return;
    m_reply = nullptr;
    if (pReply->error() == QNetworkReply::NoError && followRedirect(pReply))
        return;
    m_deadline.stop();
    if (m_dropped == Dropped::No) {
        m_data += pReply->read(maximumSize + 1 - m_data.size());
        if (m_data.size() > maximumSize)
            m_dropped = Dropped::Oversized;
    }
    const QString address = m_address.toString();
    const QVariant status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool httpFailure = status.isValid() && (status.toInt() < 200 || status.toInt() > 299);
    switch (m_dropped) {
    case Dropped::Oversized:
        qDebug().noquote() << "Download of" << address << "dropped: larger than" << maximumSize << "bytes";
        break;
    case Dropped::TimedOut:
        qDebug().noquote() << "Download of" << address << "failed: not complete within" << m_timeLimit.count()
                           << "ms";
        break;
    case Dropped::RedirectRefused:
        qDebug().noquote() << "Download of" << address << "failed: redirect to"
                           << m_refusedRedirect.toString() << "not followed after" << m_redirects
                           << "redirects";
        break;
    case Dropped::No:
        if (httpFailure)
            qDebug().noquote() << "Download of" << address << "failed: HTTP status" << status.toInt();
        break;
    }
    // Qt's text of a reply without an error is "Unknown error".
    qDebug().noquote() << "Download of" << address << "ended:"
                       << (pReply->error() == QNetworkReply::NoError ? QStringLiteral("complete")
                                                                     : pReply->errorString());
    if (m_dropped != Dropped::No || httpFailure || pReply->error() != QNetworkReply::NoError)
        m_data.clear();
    emit downloaded();
}
