// Fetches one small document over HTTP or HTTPS and keeps its bytes until the
// next download. A reply that fails, answers with an HTTP status outside 2xx,
// grows beyond maximumSize or is not complete within the time limit leaves the
// data empty: the reader of a downloaded document never sees a partial or an
// error page. Redirects are followed, up to maximumRedirects of them, only to
// an http or https address and never from https to http.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkReply;

class FileDownloader : public QObject {
    Q_OBJECT
public:
    // Larger replies are cut off and dropped: the documents fetched are a
    // few kilobytes, and the reply comes from the network.
    static constexpr qint64 maximumSize = 1024 * 1024;
    // What a reply holds at most before it is read: it reads no more from
    // the connection meanwhile, so that a body without a length stops
    // coming once it has passed maximumSize, also when this object's thread
    // is slow to read it.
    static constexpr qint64 readBufferSize = 64 * 1024;
    // A server that answers slowly, or never ends its answer, must not hold a
    // request open for the whole run: the whole download, redirects
    // included, gets this long.
    static constexpr std::chrono::milliseconds defaultTimeLimit { 30000 };
    // Enough for a moved document and a switch to https; a chain longer than
    // that is a loop or a misconfigured server.
    static constexpr int maximumRedirects = 5;

    explicit FileDownloader(QObject* parent = nullptr);

    // Starts a GET request; a download still running is abandoned without
    // a downloaded() of its own.
    void get(const QUrl& url);
    QByteArray downloadedData() const { return m_data; }

    // For the next get(); tests shorten it.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Whether a redirect from one address to the other is followed: only to
    // an http or https address with a host, and never from https down to
    // plain http, where the document could be altered on its way.
    static bool isRedirectFollowed(const QUrl& from, const QUrl& to);

signals:
    // The download ended, with the data or without (then they are empty).
    void downloaded();

private slots:
    void fileDownloaded(QNetworkReply* pReply);

private:
    enum class Dropped { No, Oversized, TimedOut, RedirectRefused };

    void request(const QUrl& url);
    // Starts the request for the address reply redirects to, when it is
    // followed; false when the reply is not a redirect that is.
    bool followRedirect(QNetworkReply* reply);
    void checkAnnouncedSize(QNetworkReply* reply);
    void readAvailable(QNetworkReply* reply);
    void timeLimitReached();
    void drop(QNetworkReply* reply, Dropped why);

    QNetworkAccessManager* m_manager; // a child, so that its replies are found below this object
    QNetworkReply* m_reply = nullptr;
    QUrl m_address; // of the running request: the one asked for, or where redirects led
    QByteArray m_data;
    Dropped m_dropped = Dropped::No;
    QUrl m_refusedRedirect;
    int m_redirects = 0; // followed so far
    QTimer m_deadline;
    std::chrono::milliseconds m_timeLimit = defaultTimeLimit;
};
