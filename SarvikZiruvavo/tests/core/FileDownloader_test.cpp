#include "core/FileDownloader.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QByteArray versionsDocument = "<Versions Format=\"x\"/>\n";

class FileDownloaderTest : public ::testing::Test {
protected:
    // Whatever the environment says about proxies, the tests talk to 127.0.0.1 directly.
    void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Downloads from url and gives the data kept, after exactly one downloaded().
    QByteArray download(const QUrl& url)
    {
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        downloader.get(url);
        EXPECT_TRUE(done.wait(LocalHttpServer::answerWaitMs)) << url.toString().toStdString();
        EXPECT_EQ(done.count(), 1);
        return downloader.downloadedData();
    }

    LocalHttpServer server;
    FileDownloader downloader;
};

// A body of exactly size bytes.
QByteArray bodyOf(qint64 size)
{
    return QByteArray(static_cast<int>(size), 'x');
}

TEST_F(FileDownloaderTest, KeepsTheWholeBodyOfASuccessfulReplyUpToTheLimit)
{
    ASSERT_TRUE(server.isListening());
    const struct {
        const char* what;
        QByteArray body;
        bool announceLength;
    } table[] = {
        { "a document", versionsDocument, true },
        { "a document without its length", versionsDocument, false },
        { "an empty body", QByteArray(), true },
        { "exactly the limit", bodyOf(FileDownloader::maximumSize), true },
        { "exactly the limit, unannounced", bodyOf(FileDownloader::maximumSize), false },
    };
    for (const auto& row : table) {
        server.setReply(200, row.body, row.announceLength);
        MessageLog log;
        const QByteArray data = download(server.url());
        EXPECT_EQ(data.size(), row.body.size()) << row.what;
        EXPECT_TRUE(data == row.body) << row.what;
        // The log says that it ended well (Qt's text for no error is "Unknown error").
        EXPECT_EQ(log.count(QStringLiteral("Download of %1 ended: complete").arg(server.url().toString())), 1)
            << row.what << ": " << log.messages().join('\n').toStdString();
    }
    EXPECT_EQ(server.requests().first(), QStringLiteral("GET /versions.xml HTTP/1.1"));
}

TEST_F(FileDownloaderTest, LeavesTheDataEmptyWhenTheReplyFailsOrIsTooLarge)
{
    ASSERT_TRUE(server.isListening());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/versions.xml").arg(closed.serverPort()));
    closed.close();

    const struct {
        const char* what;
        LocalHttpServer::Answer answer;
        int status;
        QByteArray body;
        bool announceLength;
        QUrl url;
    } table[] = {
        { "not found", LocalHttpServer::Answer::Reply, 404, versionsDocument, true, server.url() },
        { "server error", LocalHttpServer::Answer::Reply, 500, versionsDocument, true, server.url() },
        { "redirect without an address", LocalHttpServer::Answer::Reply, 301, versionsDocument, true,
            server.url() },
        { "no content status", LocalHttpServer::Answer::Reply, 204, QByteArray(), true, server.url() },
        { "one byte over, announced", LocalHttpServer::Answer::Reply, 200,
            bodyOf(FileDownloader::maximumSize + 1), true, server.url() },
        { "one byte over, unannounced", LocalHttpServer::Answer::Reply, 200,
            bodyOf(FileDownloader::maximumSize + 1), false, server.url() },
        { "far over, unannounced", LocalHttpServer::Answer::Reply, 200,
            bodyOf(8 * FileDownloader::maximumSize), false, server.url() },
        { "closed without a reply", LocalHttpServer::Answer::CloseWithoutReply, 200, QByteArray(), true,
            server.url() },
        { "connection refused", LocalHttpServer::Answer::Reply, 200, versionsDocument, true, refused },
    };
    for (const auto& row : table) {
        // A good download first, so that an empty result shows the failure dropped it.
        server.setReply(200, versionsDocument);
        ASSERT_EQ(download(server.url()), versionsDocument) << row.what;

        server.setReply(row.status, row.body, row.announceLength);
        server.setAnswer(row.answer);
        EXPECT_TRUE(download(row.url).isEmpty()) << row.what;
    }
}

// A server on a thread of its own that answers every request with a body
// sent in chunks (no length announced) as fast as the connection takes it,
// up to `total` bytes, and counts what it handed to the connection. It goes
// on while the thread that downloads is busy elsewhere.
class ChunkedStreamServer {
public:
    static constexpr int chunkSize = 64 * 1024;

    explicit ChunkedStreamServer(qint64 total)
        : m_total(total)
    {
        m_server.moveToThread(&m_thread);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.listen(QHostAddress::LocalHost, 0); }, Qt::BlockingQueuedConnection);
    }

    ~ChunkedStreamServer()
    {
        QMetaObject::invokeMethod(
            &m_server,
            [this, home = QThread::currentThread()] {
                m_server.close();
                qDeleteAll(m_server.findChildren<QTcpSocket*>());
                m_server.moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/versions.xml").arg(m_server.serverPort()));
    }
    // Body bytes the connection has taken so far.
    qint64 sent() const { return m_sent; }
    bool allSent() const { return m_sent >= m_total; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                m_headBytes = socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n"
                                            "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                pump(socket);
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
                m_written += written;
                m_sent = std::max<qint64>(0, m_written - m_headBytes - m_framing);
                pump(socket);
            });
        }
    }

    // Keeps a little queued ahead of the connection, so that the connection
    // decides the pace.
    void pump(QTcpSocket* socket)
    {
        while (m_queued < m_total && socket->bytesToWrite() < 4 * chunkSize) {
            const int size = int(std::min<qint64>(chunkSize, m_total - m_queued));
            const QByteArray head = QByteArray::number(size, 16) + "\r\n";
            socket->write(head + QByteArray(size, 'x') + "\r\n");
            m_framing += head.size() + 2;
            m_queued += size;
            if (m_queued == m_total) {
                socket->write("0\r\n\r\n");
                m_framing += 5;
                socket->disconnectFromHost();
            }
        }
    }

    const qint64 m_total;
    QThread m_thread;
    QTcpServer m_server;
    // On the server's thread only.
    bool m_answered = false;
    qint64 m_headBytes = 0;
    qint64 m_framing = 0;
    qint64 m_queued = 0;
    qint64 m_written = 0;
    std::atomic<qint64> m_sent { 0 };
};

// A document sent in chunks, without its length, is cut off as soon as the
// body passes the limit: the download stops reading from the connection,
// also while the downloading thread is busy with other work (the program's
// window being drawn) and cannot look at the bytes as they come.
TEST_F(FileDownloaderTest, StopsReadingAChunkedBodyOnceItPassesTheLimit)
{
    using namespace std::chrono_literals;
    constexpr qint64 total = 64 * FileDownloader::maximumSize;
    ChunkedStreamServer stream(total);
    MessageLog log;
    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    downloader.get(stream.url());
    // Busy, handling no events, until the server has sent it all or can send
    // no more (its connection has not taken a byte for a while).
    qint64 last = -1;
    for (auto still = std::chrono::steady_clock::now(); !stream.allSent();) {
        std::this_thread::sleep_for(20ms);
        if (stream.sent() != last) {
            last = stream.sent();
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still > 500ms) {
            break;
        }
    }
    ASSERT_TRUE(done.wait(LocalHttpServer::answerWaitMs));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(downloader.downloadedData().isEmpty());
    EXPECT_EQ(downloader.downloadedData().capacity(), 0) << "what was read is kept";
    EXPECT_EQ(
        log.count(QStringLiteral("Download of %1 dropped: larger than").arg(stream.url().toString())), 1)
        << log.messages().join('\n').toStdString();
    // What the connection took beyond the limit is what the system buffers
    // hold between the two ends; the body read whole would be all of it.
    EXPECT_LT(stream.sent(), total / 2) << stream.sent() << " bytes taken from the connection";
}

TEST_F(FileDownloaderTest, ASecondRequestAbandonsTheFirstWithoutASignalOfItsOwn)
{
    ASSERT_TRUE(server.isListening());
    LocalHttpServer silent;
    ASSERT_TRUE(silent.isListening());
    silent.setAnswer(LocalHttpServer::Answer::Hold);
    server.setReply(200, versionsDocument);

    QSignalSpy done(&downloader, &FileDownloader::downloaded);
    downloader.get(silent.url());
    downloader.get(server.url());
    ASSERT_TRUE(done.wait(LocalHttpServer::answerWaitMs));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(downloader.downloadedData(), versionsDocument);
}

TEST_F(FileDownloaderTest, GivesUpOnAnAnswerThatNeverEnds)
{
    ASSERT_TRUE(server.isListening());
    using namespace std::chrono_literals;
    const struct {
        const char* what;
        LocalHttpServer::Answer answer;
    } table[] = {
        { "no answer at all", LocalHttpServer::Answer::Hold },
        { "a body that never ends, a byte at a time", LocalHttpServer::Answer::Trickle },
    };
    downloader.setTimeLimit(700ms);
    for (const auto& row : table) {
        server.setAnswer(row.answer);
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(download(server.url()).isEmpty()) << row.what;
        // Not a timing check: a download that ran into the test's own
        // patience did not end by the limit.
        EXPECT_LT(took.elapsed(), LocalHttpServer::answerWaitMs / 2) << row.what;

        // The next download is not cut short by the time that one took.
        server.setReply(200, versionsDocument);
        EXPECT_EQ(download(server.url()), versionsDocument) << row.what;
    }
}

TEST_F(FileDownloaderTest, FollowsRedirectsWithinTheLimitToHttpAddressesOnly)
{
    ASSERT_TRUE(server.isListening());
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.isListening());
    elsewhere.setReply(200, versionsDocument);
    server.setReply(200, versionsDocument);
    const auto here = [this](const char* path) { return server.url(QLatin1String(path)).toEncoded(); };
    // /chain<n> leads through n redirects to the document.
    server.setRedirect(QStringLiteral("/chain1"), 302, here("/versions.xml"));
    for (int n = 2; n <= FileDownloader::maximumRedirects + 1; ++n)
        server.setRedirect(QStringLiteral("/chain%1").arg(n), 302,
            server.url(QStringLiteral("/chain%1").arg(n - 1)).toEncoded());
    server.setRedirect(QStringLiteral("/moved"), 301, here("/versions.xml"));
    server.setRedirect(QStringLiteral("/see-other"), 303, here("/versions.xml"));
    server.setRedirect(QStringLiteral("/temporary"), 307, here("/versions.xml"));
    server.setRedirect(QStringLiteral("/permanent"), 308, here("/versions.xml"));
    server.setRedirect(QStringLiteral("/relative"), 302, "/versions.xml");
    server.setRedirect(QStringLiteral("/elsewhere"), 302, elsewhere.url().toEncoded());
    server.setRedirect(QStringLiteral("/loop"), 302, here("/loop"));
    server.setRedirect(QStringLiteral("/file"), 302, "file:///etc/hostname");
    server.setRedirect(QStringLiteral("/ftp"), 302, "ftp://127.0.0.1/versions.xml");
    server.setRedirect(QStringLiteral("/no-host"), 302, "http:///versions.xml");

    const QByteArray none;
    const struct {
        QString path;
        QByteArray data;
    } table[] = {
        { QStringLiteral("/chain1"), versionsDocument },
        { QStringLiteral("/moved"), versionsDocument },
        { QStringLiteral("/see-other"), versionsDocument },
        { QStringLiteral("/temporary"), versionsDocument },
        { QStringLiteral("/permanent"), versionsDocument },
        { QStringLiteral("/relative"), versionsDocument },
        { QStringLiteral("/elsewhere"), versionsDocument },
        { QStringLiteral("/chain%1").arg(FileDownloader::maximumRedirects), versionsDocument },
        { QStringLiteral("/chain%1").arg(FileDownloader::maximumRedirects + 1), none },
        { QStringLiteral("/loop"), none },
        { QStringLiteral("/file"), none },
        { QStringLiteral("/ftp"), none },
        { QStringLiteral("/no-host"), none },
    };
    for (const auto& row : table) {
        // A good download first, so that an empty result shows the redirect dropped it.
        ASSERT_EQ(download(server.url()), versionsDocument) << row.path.toStdString();
        EXPECT_EQ(download(server.url(row.path)), row.data) << row.path.toStdString();
    }
}

TEST_F(FileDownloaderTest, DecidesWhichRedirectsToFollow)
{
    const struct {
        const char* from;
        const char* to;
        bool followed;
    } table[] = {
        { "http://a.example/v.xml", "http://b.example/v.xml", true },
        { "http://a.example/v.xml", "https://a.example/v.xml", true },
        { "https://a.example/v.xml", "https://b.example:8443/v.xml", true },
        { "https://a.example/v.xml", "http://a.example/v.xml", false },
        { "HTTPS://a.example/v.xml", "HTTP://a.example/v.xml", false },
        { "https://a.example/v.xml", "HTTPS://a.example/v.xml", true },
        { "http://a.example/v.xml", "file:///etc/passwd", false },
        { "https://a.example/v.xml", "ftp://a.example/v.xml", false },
        { "https://a.example/v.xml", "data:text/xml,<Versions/>", false },
        { "https://a.example/v.xml", "https:///v.xml", false },
        { "https://a.example/v.xml", "", false },
    };
    for (const auto& row : table)
        EXPECT_EQ(
            FileDownloader::isRedirectFollowed(QUrl(QLatin1String(row.from)), QUrl(QLatin1String(row.to))),
            row.followed)
            << row.from << " -> " << row.to;
}

// https cannot be served here without a certificate; that the redirect is
// followed shows in the connection the downloader opens to its address.
TEST_F(FileDownloaderTest, FollowsARedirectUpToHttps)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS support in this Qt";
    ASSERT_TRUE(server.isListening());
    QTcpServer secure;
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&secure, &QTcpServer::newConnection, [&secure, &connections] {
        while (QTcpSocket* socket = secure.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    server.setRedirect(QStringLiteral("/secure"), 301,
        QStringLiteral("https://127.0.0.1:%1/versions.xml").arg(secure.serverPort()).toLatin1());
    EXPECT_TRUE(download(server.url(QStringLiteral("/secure"))).isEmpty());
    EXPECT_EQ(connections, 1);
}

} // namespace
