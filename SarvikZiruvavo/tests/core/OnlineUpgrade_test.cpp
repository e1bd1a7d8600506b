/*
 * Tests OnlineUpgrade against a LocalHttpServer on the loopback address. Each test writes the
 * server's address into a settings file, sets what the server answers, builds an OnlineUpgrade and
 * waits for its FileDownloader to emit downloaded. It then checks how often newVersionAvailable
 * fired, the version, description and web page texts, and what was logged. SetUp turns off any
 * proxy, writes the settings file and registers it with ApplicationProperties. TearDown
 * unregisters it so later tests start with no settings file. Most tests are tables of rows, and
 * each row gets its own OnlineUpgrade, so no state carries from one row to the next.
 */
#include "core/ApplicationProperties.hpp"
#include "core/FileDownloader.hpp"
#include "core/OnlineUpgrade.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/MessageLog.hpp"
#include "support/QtPrinters.hpp"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// The format id a version document must carry. RejectsADocumentOfAnotherFormat shows that the same
// id in lower case is rejected.
const QString format = QStringLiteral("856CDEE0-AC65-401F-896A-E454CA63703A");

// A version document whose beta release of the program is version.
QByteArray document(const QString& version, const QString& formatId = format)
{
    // The decoy entries come first: another program's beta, this program's Release latest version,
    // and a Release instance. A check that reads the wrong entry would surface those texts instead
    // of the beta instance's. The non-ASCII description checks that the reply is decoded as UTF-8.
    // %1 is the version and %2 the format id.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Versions Format=\"%2\">\n"
        " <Application Name=\"OtherProgram\">\n"
        "  <LatestVersion Stage=\"Beta\" Version=\"9.9.9-1\"/>\n"
        "  <Instance Stage=\"Beta\" Version=\"9.9.9-1\" Description=\"other\" WebpageUrl=\"o\"/>\n"
        " </Application>\n"
        " <Application Name=\"SarvikZiruvavo\">\n"
        "  <LatestVersion Stage=\"Release\" Version=\"2.7.2-0\"/>\n"
        "  <LatestVersion Stage=\"Beta\" Version=\"%1\"/>\n"
        "  <Instance Stage=\"Release\" Version=\"%1\" Description=\"release\" WebpageUrl=\"r\"/>\n"
        "  <Instance Stage=\"Beta\" Version=\"%1\" Description=\"Faster — and ünïcode\"\n"
        "            WebpageUrl=\"https://example.com/releases/%1\"/>\n"
        " </Application>\n"
        "</Versions>\n")
        .arg(version, formatId)
        .toUtf8();
}

// Wraps body in a Versions root that has the expected format id, for rows that need their own
// layout of elements.
QByteArray xml(const char* body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Versions Format=\"") + format.toLatin1()
        + "\">" + body + "</Versions>\n";
}

// A document padded with a comment to exactly size bytes.
QByteArray paddedTo(const QByteArray& text, qint64 size)
{
    // The padding is counted in bytes, since text is already UTF-8 encoded.
    const QByteArray open = "<!--", close = "-->";
    // For example, a 900-byte text padded to 1000 bytes gets 1000 - 900 - 4 - 3 = 93 filler bytes,
    // so the result is 900 + 4 + 93 + 3 = 1000 bytes.
    const qint64 padding = size - text.size() - open.size() - close.size();
    return text + open + QByteArray(static_cast<int>(padding), 'p') + close;
}

class OnlineUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, a system proxy could take the requests meant for the loopback server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.isListening());
        // By default the check asks for the server's root URL; some tests point it at another
        // path.
        setAddress(server.url().toString());
    }
    void TearDown() override { ApplicationProperties::setSettingsFileName(QString()); }

    // An invalid address leaves the key out of the file. clear() removes whatever an earlier row
    // wrote.
    void setAddress(const QVariant& address)
    {
        const QString file = folder.filePath(QStringLiteral("settings.ini"));
        QSettings settings(file, QSettings::IniFormat);
        settings.clear();
        if (address.isValid())
            settings.setValue(OnlineUpgrade::addressKey, address);
        // The file must be written to disk before OnlineUpgrade reads it through
        // ApplicationProperties.
        settings.sync();
        ApplicationProperties::setSettingsFileName(file);
    }

    // Requests still running on the check's network access manager.
    static int runningRequests(const OnlineUpgrade& upgrade)
    {
        // findChildren searches recursively, so this counts running replies anywhere among the
        // upgrade's descendants.
        int running = 0;
        for (const QNetworkReply* reply : upgrade.findChildren<QNetworkReply*>())
            running += reply->isRunning() ? 1 : 0;
        return running;
    }

    // Runs one check against the server's current answer; false when the
    // download did not end in time.
    bool check(OnlineUpgrade& upgrade)
    {
        // With no downloader child there is nothing to wait for, so false makes the caller's
        // ASSERT_TRUE fail.
        auto* downloader = upgrade.findChild<FileDownloader*>();
        if (!downloader)
            return false;
        // The spy is attached before the call, so an emission during checkForNewVersion is still
        // recorded.
        QSignalSpy done(downloader, &FileDownloader::downloaded);
        upgrade.checkForNewVersion();
        return done.wait(LocalHttpServer::answerWaitMs);
    }

    QTemporaryDir folder;
    LocalHttpServer server;
};

// newer means one newVersionAvailable emission and one "New version:" log line are expected.
struct Document {
    const char* what;
    QByteArray reply;
    bool newer;
    QString version; // the texts after the check: empty unless a release was matched
    QString description;
    QString webpage;
};

Document matched(const char* what, const QString& version, bool newer)
{
    // The web page is offered as an address: a space in it percent-encoded.
    return { what, document(version), newer, version, QStringLiteral("Faster — and ünïcode"),
        QStringLiteral("https://example.com/releases/") + QString(version).replace(QLatin1Char(' '), "%20") };
}

// A reply that matches no beta instance of this program: no texts are set and no signal is
// emitted.
Document unmatched(const char* what, const QByteArray& reply)
{
    return { what, reply, false, QString(), QString(), QString() };
}

// The matched rows with newer false still expect the texts to be filled in. So the texts come from
// the matched beta instance whether or not its version is later, and only the signal and the log
// line depend on the comparison.
TEST_F(OnlineUpgradeTest, AnnouncesOnlyALaterBetaReleaseOfThisProgram)
{
    // Every expected result in the table compares against 2.7.3, so the test stops if the
    // application version differs.
    ASSERT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("2.7.3"));
    // The pair of rows pins the size limit: exactly maximumSize bytes is read, one byte more gives
    // no result.
    const QByteArray atTheLimit = paddedTo(document(QStringLiteral("2.7.4-1")), FileDownloader::maximumSize);
    const QByteArray overTheLimit
        = paddedTo(document(QStringLiteral("2.7.4-1")), FileDownloader::maximumSize + 1);
    const Document table[] = {
        matched("next patch", QStringLiteral("2.7.4-1"), true),
        matched("next minor", QStringLiteral("2.8.0-beta"), true),
        matched("next major", QStringLiteral("3.0.0-1"), true),
        matched("numbers compared as numbers", QStringLiteral("10.0.0-rc"), true),
        matched("two-digit patch", QStringLiteral("2.7.10-1"), true),
        matched("lower-case suffix", QStringLiteral("2.7.4-snapshot"), true),
        matched("equal", QStringLiteral("2.7.3-1"), false),
        matched("older patch", QStringLiteral("2.7.2-9"), false),
        matched("older minor", QStringLiteral("2.6.9-9"), false),
        matched("older major, later minor and patch", QStringLiteral("1.7.4-1"), false),
        matched("older major, much later minor", QStringLiteral("1.99.0-1"), false),
        matched("no suffix", QStringLiteral("2.7.4"), false),
        matched("two suffixes", QStringLiteral("2.7.4-1-2"), false),
        matched("two numbers", QStringLiteral("2.8-1"), false),
        matched("four numbers", QStringLiteral("2.7.4.1-1"), false),
        matched("not a number", QStringLiteral("2.x.4-1"), false),
        matched("letters after a number", QStringLiteral("2.7.4a-1"), false),
        matched("empty number", QStringLiteral("2..4-1"), false),
        matched("space in a number", QStringLiteral("2.7. 4-1"), false),
        matched("signed number", QStringLiteral("2.+8.0-1"), false),
        matched("number too large", QStringLiteral("2.7.99999999999-1"), false),
        unmatched("another format id", document(QStringLiteral("2.7.4-1"), QStringLiteral("OTHER-FORMAT"))),
        unmatched("instance before its latest version",
            xml("<Application Name=\"SarvikZiruvavo\">"
                "<Instance Stage=\"Beta\" Version=\"2.7.4-1\" Description=\"d\" WebpageUrl=\"w\"/>"
                "<LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/></Application>")),
        unmatched("instance of another version",
            xml("<Application Name=\"SarvikZiruvavo\"><LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/>"
                "<Instance Stage=\"Beta\" Version=\"2.7.5-1\" Description=\"d\" "
                "WebpageUrl=\"w\"/></Application>")),
        unmatched("instance without a version before any latest version",
            xml("<Application Name=\"SarvikZiruvavo\">"
                "<Instance Stage=\"Beta\" Description=\"d\" WebpageUrl=\"w\"/></Application>")),
        unmatched("release stage only",
            xml("<Application Name=\"SarvikZiruvavo\"><LatestVersion Stage=\"Release\" Version=\"2.7.4-1\"/>"
                "<Instance Stage=\"Release\" Version=\"2.7.4-1\" Description=\"d\" WebpageUrl=\"w\"/>"
                "</Application>")),
        unmatched("another program only",
            xml("<Application Name=\"sarvikziruvavo\"><LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/>"
                "<Instance Stage=\"Beta\" Version=\"2.7.4-1\" Description=\"d\" WebpageUrl=\"w\"/>"
                "</Application>")),
        unmatched("another program's entries after this program's",
            xml("<Application Name=\"SarvikZiruvavo\"><LatestVersion Stage=\"Beta\" Version=\"2.7.2-1\"/>"
                "</Application><Application Name=\"OtherProgram\">"
                "<LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/>"
                "<Instance Stage=\"Beta\" Version=\"2.7.4-1\" Description=\"d\" WebpageUrl=\"w\"/>"
                "</Application>")),
        unmatched("broken before the instance",
            xml("<Application Name=\"SarvikZiruvavo\"><LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/>"
                "<Broken <Instance Stage=\"Beta\" Version=\"2.7.4-1\" Description=\"d\" WebpageUrl=\"w\"/>"
                "</Application>")),
        unmatched("not xml", "<html><body>Moved</body>"),
        unmatched("plain text", "2.7.4-1\n"),
        unmatched("empty reply", QByteArray()),
        unmatched("one byte over the limit", overTheLimit),
        { "entries after their application element",
            xml("<Application Name=\"SarvikZiruvavo\"/><LatestVersion Stage=\"Beta\" Version=\"2.7.2-1\"/>"
                "<LatestVersion Stage=\"Beta\" Version=\"2.7.4-1\"/>"
                "<Instance Stage=\"Beta\" Version=\"2.7.4-1\" Description=\"d\" "
                "WebpageUrl=\"https://example.com/w\"/>"),
            true, QStringLiteral("2.7.4-1"), QStringLiteral("d"), QStringLiteral("https://example.com/w") },
        { "exactly at the limit", atTheLimit, true, QStringLiteral("2.7.4-1"),
            QStringLiteral("Faster — and ünïcode"), QStringLiteral("https://example.com/releases/2.7.4-1") },
    };
    // "numbers compared as numbers" expects 10.0.0 to be later than 2.7.3, which a comparison of
    // text would get wrong because "10" sorts before "2". "older major, much later minor" shows
    // the major number decides first. Versions without exactly three plain numbers and one suffix
    // are never announced. The "entries after their application element" row shows that a later
    // LatestVersion replaces an earlier one.
    for (const Document& row : table) {
        SCOPED_TRACE(row.what);
        server.setReply(200, row.reply, true);
        OnlineUpgrade upgrade;
        QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
        MessageLog log;
        ASSERT_TRUE(check(upgrade));
        EXPECT_EQ(available.count(), row.newer ? 1 : 0);
        EXPECT_EQ(upgrade.newVersion(), row.version);
        EXPECT_EQ(upgrade.newDescription(), row.description);
        EXPECT_EQ(upgrade.newWebpageUrl(), row.webpage);
        // The expected line has no space after the colon.
        EXPECT_EQ(log.count(QStringLiteral("New version:") + row.version
                      + QStringLiteral(", current version: 2.7.3")),
            row.newer ? 1 : 0);
    }
}

// The id differs from format only in letter case, and the document is still refused with
// "Incompatible versions file.".
TEST_F(OnlineUpgradeTest, RejectsADocumentOfAnotherFormat)
{
    server.setReply(
        200, document(QStringLiteral("2.7.4-1"), QStringLiteral("856cdee0-ac65-401f-896a-e454ca63703a")));
    OnlineUpgrade upgrade;
    QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
    MessageLog log;
    ASSERT_TRUE(check(upgrade));
    EXPECT_EQ(available.count(), 0);
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Incompatible versions file.")));
}

// In every case downloaded is still emitted, so check returns true, but nothing is announced and
// no warning is logged.
TEST_F(OnlineUpgradeTest, AFailedRequestStaysSilent)
{
    const struct {
        const char* what;
        LocalHttpServer::Answer answer;
        int status;
    } table[] = {
        { "not found", LocalHttpServer::Answer::Reply, 404 },
        { "server error", LocalHttpServer::Answer::Reply, 503 },
        { "closed without a reply", LocalHttpServer::Answer::CloseWithoutReply, 200 },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // The body would announce a newer release if it were read.
        server.setReply(row.status, document(QStringLiteral("2.7.4-1")));
        server.setAnswer(row.answer);
        OnlineUpgrade upgrade;
        QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
        MessageLog log;
        ASSERT_TRUE(check(upgrade));
        EXPECT_EQ(available.count(), 0);
        EXPECT_TRUE(upgrade.newVersion().isEmpty());
        EXPECT_TRUE(upgrade.newDescription().isEmpty());
        EXPECT_TRUE(upgrade.newWebpageUrl().isEmpty());
        EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();
    }
}

// Two calls before the answer arrives leave one running request, and a call after it starts none.
// The server records exactly one GET, at the path taken from the settings file.
TEST_F(OnlineUpgradeTest, ChecksOncePerRunAtTheAddressOfTheSettingsFile)
{
    server.setReply(200, document(QStringLiteral("2.7.4-1")));
    setAddress(server.url(QStringLiteral("/downloads/versions.xml")).toString());
    OnlineUpgrade upgrade;
    QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
    upgrade.checkForNewVersion();
    upgrade.checkForNewVersion();
    EXPECT_EQ(runningRequests(upgrade), 1);
    ASSERT_TRUE(available.wait(LocalHttpServer::answerWaitMs));
    upgrade.checkForNewVersion();
    EXPECT_EQ(runningRequests(upgrade), 0);
    EXPECT_EQ(server.requests(), QStringList { QStringLiteral("GET /downloads/versions.xml HTTP/1.1") });
    EXPECT_EQ(available.count(), 1);
}

// A missing, empty or blank address is skipped with no warning. An address that is not http or
// https, or that has no host or does not parse, is skipped with exactly one warning. No case
// creates a network reply.
TEST_F(OnlineUpgradeTest, MakesNoRequestWithoutAnHttpAddress)
{
    const struct {
        const char* what;
        QVariant address; // invalid: no key
        bool settingsFile;
        bool warned;
    } table[] = {
        { "no settings file", QVariant(), false, false },
        { "no key", QVariant(), true, false },
        { "empty address", QString(), true, false },
        { "blank address", QStringLiteral("   "), true, false },
        { "a file", QStringLiteral("file:///etc/passwd"), true, true },
        { "another scheme", QStringLiteral("ftp://127.0.0.1/versions.xml"), true, true },
        { "no scheme", QStringLiteral("127.0.0.1/versions.xml"), true, true },
        { "no host", QStringLiteral("https:///versions.xml"), true, true },
        { "not an address", QStringLiteral("http://exa mple.com/versions.xml"), true, true },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        setAddress(row.address);
        // setAddress always writes and registers a file, so the registration is cleared here to
        // leave no settings file at all.
        if (!row.settingsFile)
            ApplicationProperties::setSettingsFileName(QString());
        OnlineUpgrade upgrade;
        MessageLog log;
        upgrade.checkForNewVersion();
        EXPECT_EQ(runningRequests(upgrade), 0);
        EXPECT_TRUE(upgrade.findChildren<QNetworkReply*>().isEmpty());
        EXPECT_EQ(log.warnings().size(), row.warned ? 1 : 0) << log.warnings().join('\n').toStdString();
    }
}

TEST_F(OnlineUpgradeTest, ASnapshotBuildIsNeverToldOfANewerRelease)
{
    const QString version = QCoreApplication::applicationVersion();
    // Even a suffix of "Snapshot" with a capital S counts: the build is never told of 3.0.0-1.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.7.3-Snapshot"));
    server.setReply(200, document(QStringLiteral("3.0.0-1")));
    OnlineUpgrade upgrade;
    QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
    const bool ended = check(upgrade);
    // Restored before the assertion, so a failed ASSERT cannot leave the changed version for later
    // tests.
    QCoreApplication::setApplicationVersion(version);
    ASSERT_TRUE(ended);
    EXPECT_EQ(available.count(), 0);
    // The texts are still read from the document; only the announcement is withheld.
    EXPECT_EQ(upgrade.newVersion(), QStringLiteral("3.0.0-1"));
}

// A version document whose beta release of the program has these texts,
// each written as an attribute value would carry any text.
QByteArray releaseDocument(const QString& version, const QString& description, const QString& webpage)
{
    // QXmlStreamWriter escapes quotes, angle brackets and ampersands in attribute values, so
    // hostile text reaches the parser as the exact text of the attribute.
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Versions"));
    writer.writeAttribute(QStringLiteral("Format"), format);
    writer.writeStartElement(QStringLiteral("Application"));
    writer.writeAttribute(QStringLiteral("Name"), QStringLiteral("SarvikZiruvavo"));
    writer.writeEmptyElement(QStringLiteral("LatestVersion"));
    writer.writeAttribute(QStringLiteral("Stage"), QStringLiteral("Beta"));
    writer.writeAttribute(QStringLiteral("Version"), version);
    writer.writeEmptyElement(QStringLiteral("Instance"));
    writer.writeAttribute(QStringLiteral("Stage"), QStringLiteral("Beta"));
    writer.writeAttribute(QStringLiteral("Version"), version);
    writer.writeAttribute(QStringLiteral("Description"), description);
    writer.writeAttribute(QStringLiteral("WebpageUrl"), webpage);
    // writeEndDocument closes the Application and Versions elements that are still open.
    writer.writeEndDocument();
    return out;
}

// Release notes of many lines, about size characters long.
QString longReleaseNotes(int size)
{
    QString notes;
    // Whole lines are appended until the size is reached, so the result can be longer than size by
    // at most one line.
    for (int line = 0; notes.size() < size; ++line)
        notes += QStringLiteral("Line %1 of the release notes: faster charts, fewer surprises.\n").arg(line);
    return notes;
}

// The first limit - 1 characters of text and an ellipsis.
QString cutWithEllipsis(const QString& text, int limit)
{
    // The result is limit characters long: for example, "abcdefg" with limit 5 gives "abcd…".
    return text.left(limit - 1) + QChar(0x2026);
}

// Whether two texts are equal; a difference is told by sizes and beginnings,
// not by printing a megabyte.
::testing::AssertionResult sameText(const QString& actual, const QString& expected)
{
    // Prints at most 80 characters of each text, so a failure on a huge text stays readable.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << actual.size() << " characters \"" << actual.left(80).toStdString() << "\" instead of "
        << expected.size() << " characters \"" << expected.left(80).toStdString() << '"';
}

// Rows with a huge text expect it cut to its limit with an ellipsis. Markup in the description is
// kept as plain text. A web page address that is not http or https, has no host or is very long
// becomes empty, while the release is still announced. An answer that trickles or never comes ends
// at the time limit with nothing announced.
TEST_F(OnlineUpgradeTest, ShowsOnlyABoundedAndHarmlessPartOfAHostileDocument)
{
    using namespace std::chrono_literals;
    const QString version = QStringLiteral("2.8.0-1");
    const QString notes = QStringLiteral("Sleep stages for babies.");
    const QString page = QStringLiteral("https://example.com/releases/2.8.0-1");
    const QString hugeNotes = longReleaseNotes(945 * 1000);
    const QString hugeWord(900 * 1000, QLatin1Char('W'));
    const QString hugeVersion = QStringLiteral("2.8.0-") + QString(100 * 1000, QLatin1Char('x'));
    const QString markup
        = QStringLiteral("<b>notes</b> <font size=\"7\">BIG</font> &amp; <a href=\"x\">y</a>");
    const QString pageWithMarkup = QStringLiteral(
        "https://example.com/x\"><font size=\"7\">INJECTED</font><a href=\"https://example.com/");
    const QString hugePage = QStringLiteral("https://example.com/") + QString(5000, QLatin1Char('p'));
    const auto releasing = [](const QString& v, const QString& d, const QString& w) {
        // The document is built once and captured by value. The returned function sets up only the
        // first server and ignores the second.
        return [document = releaseDocument(v, d, w)](
                   LocalHttpServer& site, LocalHttpServer&) { site.setReply(200, document); };
    };

    const int descriptionLimit = OnlineUpgrade::maximumDescriptionLength;
    const struct {
        const char* what;
        // Sets up the server of the version document, and another one.
        std::function<void(LocalHttpServer&, LocalHttpServer&)> serve;
        bool newer;
        QString version, description, webpage;
    } table[] = {
        { "an ordinary release", releasing(version, notes, page), true, version, notes, page },
        { "a huge description", releasing(version, hugeNotes, page), true, version,
            cutWithEllipsis(hugeNotes, descriptionLimit), page },
        { "one huge word", releasing(version, hugeWord, page), true, version,
            cutWithEllipsis(hugeWord, descriptionLimit), page },
        { "a huge version", releasing(hugeVersion, notes, page), true,
            cutWithEllipsis(hugeVersion, OnlineUpgrade::maximumVersionLength), notes, page },
        { "markup in the description, kept as text", releasing(version, markup, page), true, version, markup,
            page },
        { "markup in the web page address, percent-encoded", releasing(version, notes, pageWithMarkup), true,
            version, notes,
            QStringLiteral(
                "https://example.com/x%22%3E%3Cfont%20size=%227%22%3EINJECTED%3C/font%3E%3Ca%20href=%22"
                "https://example.com/") },
        { "a file as the web page", releasing(version, notes, QStringLiteral("file:///etc/passwd")), true,
            version, notes, QString() },
        { "a script as the web page", releasing(version, notes, QStringLiteral("javascript:alert(1)")), true,
            version, notes, QString() },
        { "another scheme as the web page",
            releasing(version, notes, QStringLiteral("smb://example.com/share")), true, version, notes,
            QString() },
        { "a web page without a host", releasing(version, notes, QStringLiteral("https:///r")), true, version,
            notes, QString() },
        { "a huge web page address", releasing(version, notes, hugePage), true, version, notes, QString() },
        { "an http web page", releasing(version, notes, QStringLiteral(" http://example.com/r ")), true,
            version, notes, QStringLiteral("http://example.com/r") },
        { "redirected over http",
            [&](LocalHttpServer& site, LocalHttpServer& elsewhere) {
                // The second server holds the real document; the first server answers its own path
                // with a 302 pointing there, and the row expects the redirect to be followed.
                elsewhere.setReply(200, releaseDocument(version, notes, page));
                site.setRedirect(site.url().path(), 302, elsewhere.url().toEncoded());
            },
            true, version, notes, page },
        { "an answer that never ends",
            [](LocalHttpServer& site, LocalHttpServer&) { site.setAnswer(LocalHttpServer::Answer::Trickle); },
            false, QString(), QString(), QString() },
        { "no answer",
            [](LocalHttpServer& site, LocalHttpServer&) { site.setAnswer(LocalHttpServer::Answer::Hold); },
            false, QString(), QString(), QString() },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // New servers for each row, so a redirect, trickle or hold set by one row cannot affect
        // the next.
        LocalHttpServer site, elsewhere;
        ASSERT_TRUE(site.isListening() && elsewhere.isListening());
        setAddress(site.url().toString());
        row.serve(site, elsewhere);
        OnlineUpgrade upgrade;
        // Bounds the trickling and held answers, so their download still ends and check returns
        // true.
        upgrade.findChild<FileDownloader*>()->setTimeLimit(700ms);
        QSignalSpy available(&upgrade, &OnlineUpgrade::newVersionAvailable);
        ASSERT_TRUE(check(upgrade));
        EXPECT_EQ(available.count(), row.newer ? 1 : 0);
        EXPECT_TRUE(sameText(upgrade.newVersion(), row.version));
        EXPECT_TRUE(sameText(upgrade.newDescription(), row.description));
        EXPECT_TRUE(sameText(upgrade.newWebpageUrl(), row.webpage));
    }
}

} // namespace
