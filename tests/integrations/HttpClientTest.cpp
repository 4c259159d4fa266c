// The HTTP client against scripted servers on 127.0.0.1: results per reply, what goes out on the
// wire, progress, journal, HTTPS peer checks, redirects and the curl-program transport.

#include "integrations/http/CurlExitTexts.h"
#include "integrations/http/KestrinWendix.h"
#include "platform/Paths.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <unistd.h>
#include <cstring>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

namespace {

// The port as text, the form in which Init takes it.
QString HttpLocalPort(const FakeHttpServer& server)
{
    return QString::number(server.Port());
}

// One request through a fresh client; the reply file is written into the folder.
struct HttpClientRun
{
    int result = 0;
    QByteArray file;
};

// Sends one request line with a client and folder of its own, so no connection, setting or file
// carries over from one run to the next. A null body means none is sent.
HttpClientRun HttpRunOnce(const FakeHttpServer& server, const QString& line, const char* body = nullptr,
                int receiveTimeout = 7200000, bool secure = false)
{
    testsupport::CTempFolder folder;
    const QString out = folder.Path(QStringLiteral("reply.bin"));
    KestrinWendix http;
    http.receiveTimeout = receiveTimeout;
    http.secure = secure;
    // Set for plain HTTP as well; it matters only when secure is on, where it makes the test
    // server's certificate acceptable.
    http.caFile = QString::fromLocal8Bit(FakeHttpServer::CaFile());
    http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server));
    HttpClientRun run;
    run.result = http.Command(line, out, body, QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
    // Read while the temporary folder still exists; the folder belongs to this call, so only the
    // bytes go back to the caller.
    run.file = testsupport::ReadAll(out);
    return run;
}

// Keeps what the client reports, in the order it comes, and can cancel the transfer from inside a
// report, the way a user would in the middle of a download.
class HttpRecordingProgress : public KvrWindowProgress
{
public:
    void ShowText(const QByteArray& text) override { texts.push_back(text); }
    void SetPosition(std::uint32_t position) override
    {
        positions.push_back(position);
        // 0 means no cancel. Otherwise the first position at or above the limit sets the inherited
        // flag, and it is left to the client to notice it.
        if (cancelAt && position >= cancelAt)
            cancelled = true;
    }
    void SetTotal(std::uint32_t value) override { total = value; }

    std::vector<QByteArray> texts;
    std::vector<std::uint32_t> positions;
    // Holds the last total reported; 0 as long as none came.
    std::uint32_t total = 0;
    std::uint32_t cancelAt = 0;
};

} // namespace

TEST(HttpRequestLineTest, MethodAndPath)
{
    struct Case { const char* line; const char* method; const char* path; };
    // GET is the default and comes back as an empty method, the same as a line with no method at
    // all. An ending of HTTP/1.0 or HTTP/1.1 is cut off, while "PUT /a HTTP/2" keeps its ending as
    // part of the path.
    const Case cases[] = {
        {"GET /mobil/?a=b", "", "/mobil/?a=b"},
        {"POST /mobil/sorbel HTTP/1.1", "POST", "/mobil/sorbel"},
        {"PATCH /x HTTP/1.0", "PATCH", "/x"},
        {"PUT /a HTTP/2", "PUT", "/a HTTP/2"},
        {"PUT /y", "PUT", "/y"},
        {"/plain/path", "", "/plain/path"},
        {"POST /api/creationDocument HTTP/1.1", "POST", "/api/creationDocument"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const KvrRequestLine parsed = ParseRequestLine(QString::fromLatin1(c.line));
        EXPECT_EQ(parsed.method, QString::fromLatin1(c.method)) << c.line;
        EXPECT_EQ(parsed.path, QString::fromLatin1(c.path)) << c.line;
    }
}

// Pins down three things for each kind of reply: the result of Command, how often the request was
// sent, and which bytes stay in the reply file, also after a failure.
TEST(HttpClientTest, ResultsPerReply)
{
    struct Case
    {
        const char* name;
        FakeHttpReply reply;
        int result;
        // The number of requests the server saw: 1 means no repeat, 6 means the first send and
        // five more.
        int sends;
        QByteArray file;
    };
    FakeHttpReply chunked;
    // Chunk sizes are written before the data: 5 for "hello", 6 for " world", and 0 ends the body,
    // which gives "hello world" in the file.
    chunked.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
    FakeHttpReply brokenChunks;
    // The chunk announces 5 bytes but the connection closes after 3, so the file keeps "hel" and
    // the result is -1.
    brokenChunks.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel";
    brokenChunks.close = true;
    FakeHttpReply shortBody;
    // Ten bytes are announced and five arrive before the close. The five stay in the file, yet the
    // run counts as failed.
    shortBody.raw = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345";
    shortBody.close = true;
    FakeHttpReply noStatus;
    noStatus.raw = "hello there\r\n\r\n";
    noStatus.close = true;
    FakeHttpReply overshoot;
    // Here more bytes come than announced: of "abcde" only the first 3 belong to the body, and the
    // run is a success.
    overshoot.raw = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabcde";
    overshoot.close = true;
    FakeHttpReply silent;
    silent.silent = true;

    // A 404 gives 399 - 404 = -5 and is tried again. A 503 gives 0, so the caller has to look at
    // the body to notice it. An empty or broken body gives -1 without a repeat, and 399 stands for
    // no usable reply at all, after the repeats.
    const Case cases[] = {
        {"200", FakeHttpReply::Make(200, "{\"status\":\"OK\"}"), 0, 1, "{\"status\":\"OK\"}"},
        {"404 every time", FakeHttpReply::Make(404, "<h1>nincs</h1>"), 399 - 404, 6, "<h1>nincs</h1>"},
        {"503 is not sent again", FakeHttpReply::Make(503, "busy"), 0, 1, "busy"},
        {"empty 200", FakeHttpReply::Make(200, ""), -1, 1, ""},
        {"no length, read to the close", FakeHttpReply::Make(200, "until close", {}, false), 0, 1, "until close"},
        {"chunked", chunked, 0, 1, "hello world"},
        {"broken chunking", brokenChunks, -1, 1, "hel"},
        {"short body", shortBody, -1, 1, "12345"},
        {"no status line", noStatus, 399, 6, ""},
        {"bytes beyond the length are dropped", overshoot, 0, 1, "abc"},
        {"silent server", silent, 399, 6, ""},
    };
    for (const Case& c : cases) {
        FakeHttpServer server([&](const FakeHttpRequest&) { return c.reply; });
        // Only the silent server waits for the receive time-out; the others answer at once.
        const HttpClientRun run =
            HttpRunOnce(server, QStringLiteral("POST /mobil/"), "a=1", c.reply.silent ? 200 : 7200000);
        // Stopped before the requests are counted, so that the number is final.
        server.Stop();
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(int(server.Requests().size()), c.sends) << c.name;
        // After six 404 replies the page is in the file once: a repeat replaces what the earlier
        // one wrote.
        EXPECT_EQ(run.file, c.file) << c.name;
    }
}

TEST(HttpClientTest, WhatGoesOnTheWire)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "ok"); });
    // The body is already escaped by the caller and must arrive byte for byte, with "%20" neither
    // decoded nor escaped again.
    EXPECT_EQ(HttpRunOnce(server, QStringLiteral("POST /mobil/"), "cmd=Connect&user=a%20b").result, 0);
    EXPECT_EQ(HttpRunOnce(server, QStringLiteral("PUT /x HTTP/1.1")).result, 0);
    EXPECT_EQ(HttpRunOnce(server, QStringLiteral("PATCH /y HTTP/1.1"), "z").result, 0);
    EXPECT_EQ(HttpRunOnce(server, QStringLiteral("GET /mobil/?cmd=a&b=%C3%A1")).result, 0);
    server.Stop();
    const auto requests = server.Requests();
    // ASSERT, since the lines below read the requests by index, in the order in which the four
    // runs were made.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].requestLine, "POST /mobil/ HTTP/1.1");
    EXPECT_EQ(requests[0].body, "cmd=Connect&user=a%20b");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("User-Agent"), "kestrinwendix2005");
    // With an Expect header a client may hold the body back until the server agrees to take it;
    // none is sent here.
    EXPECT_TRUE(requests[0].Header("Expect").isEmpty());
    EXPECT_EQ(requests[1].requestLine, "GET /x HTTP/1.1"); // a PUT without body goes as GET
    EXPECT_EQ(requests[2].requestLine, "PATCH /y HTTP/1.1");
    EXPECT_EQ(requests[2].body, "z");
    // The escapes in the address go out as they came in; escaping them again would turn "%C3" into
    // "%25C3".
    EXPECT_EQ(requests[3].requestLine, "GET /mobil/?cmd=a&b=%C3%A1 HTTP/1.1");
}

TEST(HttpClientTest, ProgressTextsPositionsAndCancel)
{
    // Big enough to arrive in several pieces, so that the cancel in the second half can fall
    // before the end.
    const QByteArray big(200000, 'x');
    FakeHttpServer server([&](const FakeHttpRequest&) { return FakeHttpReply::Make(200, big); });
    testsupport::CTempFolder folder;
    {
        HttpRecordingProgress progress;
        // Init takes the address of this pointer, so the pointer is declared before the client and
        // outlives it.
        KvrWindowProgress* target = &progress;
        KestrinWendix http;
        http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server), nullptr, &target);
        EXPECT_EQ(http.Command(QStringLiteral("GET /f"), folder.Path(QStringLiteral("a"))), 0);
        EXPECT_EQ(progress.total, 200000u);
        // back() on an empty vector is undefined, hence ASSERT; the same holds for the texts
        // below.
        ASSERT_FALSE(progress.positions.empty());
        // The last position has to equal the total, so that a progress bar ends up full.
        EXPECT_EQ(progress.positions.back(), 200000u);
        ASSERT_GE(progress.texts.size(), 3u);
        EXPECT_EQ(progress.texts.front(), KestrinWendix::TextConnecting(false));
        EXPECT_EQ(progress.texts.back(), KestrinWendix::TextDone(false));
        // The text is in a single-byte DOS code page and not UTF-8: \x94 is ö and \x82 is é. A hex
        // escape runs on as long as hex digits follow, so a changed text needs care where the next
        // letter is one of a to f.
        EXPECT_EQ(progress.texts.back(), QByteArray("Let\x94lt\x82s v\x82get\x82rt ..."));
    }
    {
        HttpRecordingProgress progress;
        // The very first report above 0 bytes cancels, which leaves part of the file written.
        progress.cancelAt = 1;
        KvrWindowProgress* target = &progress;
        KestrinWendix http;
        http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server), nullptr, &target);
        EXPECT_EQ(http.Command(QStringLiteral("GET /f"), folder.Path(QStringLiteral("b"))), -1);
        const qint64 kept = QFileInfo(folder.Path(QStringLiteral("b"))).size();
        EXPECT_GT(kept, 0); // the partial file stays for the caller
        EXPECT_LT(kept, 200000);
    }
}

TEST(HttpClientTest, KeepAliveBetweenCommandsOfOneObject)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "ok"); });
    testsupport::CTempFolder folder;
    KestrinWendix http;
    http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(http.Command(QStringLiteral("GET /k"), folder.Path(QStringLiteral("k"))), 0);
    // The client gives up its kept connection first, then the server is stopped.
    http.CloseConnection();
    server.Stop();
    EXPECT_EQ(server.Requests().size(), 3u);
    // Three requests over one connection: a client that connected anew for each command would show
    // 3 here.
    EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpClientTest, JournalNeverHoldsPasswords)
{
    // Asks for a logon as long as the request carries none, so the page "welcome" proves that the
    // credentials were sent.
    FakeHttpServer server([](const FakeHttpRequest& r) {
        return r.Header("Authorization").isEmpty() ? FakeHttpReply::Make(401, "who?", "WWW-Authenticate: Basic realm=\"q\"\r\n")
                                                   : FakeHttpReply::Make(200, "welcome");
    });
    testsupport::CTempFolder folder;
    // The journal reads its folder, level and file name from this file, so the log lands in the
    // test's own folder and can be read back.
    const QString config = folder.Write(QStringLiteral("j.ini"),
                                        "JOURNALPATH=" + folder.Path(QString()).toUtf8()
                                            + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=http_.log\r\n");
    KvrFileJournal journal;
    journal.Init(config);
    KestrinWendix http;
    const QString user = QStringLiteral("anna"), pass = QStringLiteral("Titok-123"), proxy = QString();
    const QString host = QStringLiteral("127.0.0.1"), port = HttpLocalPort(server);
    // The form of Init that takes pointers is used because it carries the user and the password; a
    // null pointer leaves a setting out.
    ASSERT_EQ(http.Init(&host, &port, &user, &pass, nullptr, nullptr, nullptr, &journal, nullptr), 0);
    EXPECT_EQ(http.Command(QStringLiteral("GET /secret"), folder.Path(QStringLiteral("r"))), 0);
    server.Stop();
    EXPECT_EQ(testsupport::ReadAll(folder.Path(QStringLiteral("r"))), "welcome");
    // The last request is looked at because a 401 may have come before it. Basic authentication is
    // "user:password" in Base64.
    EXPECT_EQ(server.Requests().back().Header("Authorization"), "Basic " + QByteArray("anna:Titok-123").toBase64());
    const QByteArray log = testsupport::ReadAll(journal.FileName());
    // Eight stars stand for a password of nine characters, so the journal does not give away its
    // length either.
    EXPECT_TRUE(log.contains("KvrWendix user logon: <anna/********>.")) << log.constData();
    EXPECT_FALSE(log.contains("Titok-123"));
}

// A peer is accepted only if its certificate comes from a known authority and also names the host
// that was asked for; each of the two failing cases breaks one of these conditions.
TEST(HttpClientTest, HttpsPeersAreChecked)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "secret page"); }, true);
    testsupport::CTempFolder folder;
    struct Case { const char* name; QString host; bool withCa; int result; };
    // The same server and port in all three rows. "localhost" reaches it too, but the certificate
    // does not hold that name.
    const Case cases[] = {
        {"trusted authority, right address", QStringLiteral("127.0.0.1"), true, 0},
        {"unknown authority", QStringLiteral("127.0.0.1"), false, 399},
        {"name not in the certificate", QStringLiteral("localhost"), true, 399},
    };
    for (const Case& c : cases) {
        KestrinWendix http;
        http.secure = true;
        // No repeats: a refused certificate would be refused again, and one attempt is enough for
        // the result.
        http.resendCount = 0;
        http.caFile = c.withCa ? QString::fromLocal8Bit(FakeHttpServer::CaFile()) : QString();
        http.Init(c.host, HttpLocalPort(server));
        // A file of its own for each case, so the page from the first run cannot be mistaken for a
        // leak in a later one.
        const QString out = folder.Path(QString::fromLatin1(c.name));
        EXPECT_EQ(http.Command(QStringLiteral("POST /mobil/"), out, "pass=titok"), c.result) << c.name;
        if (c.result != 0) {
            EXPECT_FALSE(testsupport::ReadAll(out).contains("secret")) << c.name;
        }
    }
    // Only the trusted run got as far as a request.
    server.Stop();
    // The refused peers never saw the request, and so not the body with the password either: the
    // connection was given up during the TLS handshake.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Covers two rules for redirects in the built-in transport: one from HTTPS to HTTP is not
// followed, and one to another host is followed without the logon.
TEST(HttpClientTest, RedirectsNeverLeaveHttpsNorCarryCredentialsAway)
{
    FakeHttpServer plain([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "plain"); });
    const QByteArray plainUrl = "http://127.0.0.1:" + QByteArray::number(plain.Port()) + "/down";
    FakeHttpServer secureServer([&](const FakeHttpRequest&) {
        return FakeHttpReply::Make(302, "", "Location: " + plainUrl + "\r\n");
    }, true);
    // Following the redirect would have ended with the "plain" page and result 0, so a result
    // other than 0 is demanded along with an untouched target server.
    EXPECT_NE(HttpRunOnce(secureServer, QStringLiteral("GET /x"), nullptr, 7200000, true).result, 0);
    EXPECT_TRUE(plain.Requests().empty());

    // Another host (by name) never sees the credentials.
    const QByteArray otherUrl = "http://localhost:" + QByteArray::number(plain.Port()) + "/other";
    FakeHttpServer first([&](const FakeHttpRequest&) { return FakeHttpReply::Make(302, "", "Location: " + otherUrl + "\r\n"); });
    testsupport::CTempFolder folder;
    KestrinWendix http;
    const QString user = QStringLiteral("anna"), pass = QStringLiteral("titok");
    const QString host = QStringLiteral("127.0.0.1"), port = HttpLocalPort(first);
    http.Init(&host, &port, &user, &pass, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(http.Command(QStringLiteral("GET /x"), folder.Path(QStringLiteral("o"))), 0);
    plain.Stop();
    // The one request proves that the redirect was followed; without it the missing header below
    // would say nothing.
    ASSERT_EQ(plain.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests()[0].Header("Authorization").isEmpty());
}

TEST(CurlExitTextsTest, RowsAndLookup)
{
    int rows = 0;
    // The table has no length of its own: a row with code 0 ends it, so 0 cannot have a text.
    for (const CurlExitText* row = CurlExitTexts(); row->code != 0; ++row) {
        ++rows;
        EXPECT_NE(row->code, 50);
        // 159 characters is the longest text a row may have; longer ones are cut, as the check for
        // code 4 shows.
        EXPECT_LE(std::strlen(row->text), 159u);
    }
    // Must be adjusted when a row is added or removed; the closing row is not counted.
    EXPECT_EQ(rows, 62);
    EXPECT_STREQ(LookupCurlExitText(6), "Couldn't resolve host. The given remote host was not resolved.");
    EXPECT_STREQ(LookupCurlExitText(18), "Partial file. Only a part of the file was transfered.");
    EXPECT_EQ(std::strlen(LookupCurlExitText(4)), 159u); // the long text is cut
    // A code without a row gives an empty string and not null, so callers can print the answer
    // unchecked.
    EXPECT_STREQ(LookupCurlExitText(50), "");
    EXPECT_STREQ(LookupCurlExitText(999), "");
}

// The curl program is looked for during Init, so a wrong path is reported before any command runs.
// No server is needed here.
TEST(CurlProgramTest, MissingProgramFailsInit)
{
    KestrinWendix http;
    http.useCurl = true;
    http.curlPath = "/nonexistent/curl";
    EXPECT_EQ(http.Init(QStringLiteral("127.0.0.1"), QStringLiteral("80")), -1);
    EXPECT_FALSE(http.curlReady);
}

// Sends awkward bodies through the curl program and checks that they arrive unchanged, and that
// neither the logs nor the leftover files hold a body or a password.
TEST(CurlProgramTest, BodiesCredentialsAndRunLog)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "reply"); });
    testsupport::CTempFolder folder;
    const QString config = folder.Write(QStringLiteral("j.ini"), "JOURNALPATH=" + folder.Path(QString()).toUtf8()
                                                                      + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=c_.log\r\n");
    KvrFileJournal journal;
    journal.Init(config);
    // If this body were pasted between quotes on a command line, its own quote would end the
    // argument and the rest would become an option that writes a file.
    const QByteArray injected = "a=1\" --output \"/tmp/quillon-injected";
    const QByteArray login = "user=anna&pass=Login-Titok";
    const QByteArray large(2047, 'l');
    QStringList privateFolders;
    // curl takes a data argument starting with "@" as the name of a file to send. The last body
    // must therefore arrive as these very characters and not as the content of that file.
    for (const QByteArray& body : {injected, login, large, QByteArray("@/etc/passwd")}) {
        KestrinWendix http;
        http.useCurl = true;
        // Keeps each private folder after its client is destroyed, because the logs are examined
        // only after the loop.
        http.keepCurlFiles = true;
        // A quote inside the password tests the quoting of the logon in the same way as the first
        // body tests that of the data.
        const QString user = QStringLiteral("anna"), pass = QStringLiteral("Ti\"tok");
        const QString host = QStringLiteral("127.0.0.1"), port = HttpLocalPort(server);
        ASSERT_EQ(http.Init(&host, &port, &user, &pass, nullptr, nullptr, nullptr, &journal, nullptr), 0);
        EXPECT_TRUE(http.curlReady);
        const QString out = folder.Path(QStringLiteral("curl.out"));
        EXPECT_EQ(http.Command(QStringLiteral("POST /mobil/"), out, body.constData(),
                               QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n")),
                  0);
        EXPECT_EQ(testsupport::ReadAll(out), "reply");
        // The name has to be taken here, while the client still exists.
        privateFolders << http.CurlFolder();
    }
    server.Stop();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].body, injected);
    EXPECT_EQ(requests[1].body, login);
    EXPECT_EQ(requests[2].body, large);
    EXPECT_EQ(requests[3].body, "@/etc/passwd");
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/quillon-injected")));
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + QByteArray("anna:Ti\"tok").toBase64());
    // The curl transport introduces itself differently from the built-in one, which sends
    // "kestrinwendix2005".
    EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/4.0");

    // The run log stays in a private folder of each client (mode 0700, kept here on request), with
    // the command line and the exit code, never a body or the password; no body file stays. The
    // journal's command line names the body file, not the body.
    for (const QString& privateFolder : privateFolders) {
        ASSERT_FALSE(privateFolder.isEmpty());
        // Clears the owner's bits and demands that nothing is left, so any right for the group or
        // others fails the test. Qt reports the current user's rights in separate User bits, and
        // these have to be cleared as well.
        EXPECT_EQ(QFileInfo(privateFolder).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                               QFileDevice::WriteUser | QFileDevice::ExeUser),
                  QFileDevice::Permissions());
        const QDir dir(privateFolder);
        const QStringList logs = dir.entryList({QStringLiteral("curl_kvr_output1_*.txt")});
        // One command per client gives one log; logs[0] is read next, hence ASSERT.
        ASSERT_EQ(logs.size(), 1);
        const QByteArray log = testsupport::ReadAll(dir.filePath(logs[0]));
        EXPECT_TRUE(log.contains("********** curl ********** "));
        EXPECT_TRUE(log.contains("exit: 0\r\n"));
        // With --data-ascii curl strips line breaks from a body it reads from a file, while
        // --data-binary sends the bytes as they are.
        EXPECT_TRUE(log.contains("--data-binary"));
        EXPECT_FALSE(log.contains("--data-ascii"));
        EXPECT_FALSE(log.contains("Ti\"tok"));
        EXPECT_FALSE(log.contains("Login-Titok"));
        EXPECT_FALSE(log.contains("--output \"/tmp/quillon-injected"));
        // The body file is deleted even with keepCurlFiles, since it holds what the log must not.
        EXPECT_TRUE(dir.entryList({QStringLiteral("curl_kvr_input_*")}).isEmpty());
        // Nobody else deletes the kept folders, so the test does it after the checks.
        QDir(privateFolder).removeRecursively();
    }
    const QByteArray journalText = testsupport::ReadAll(journal.FileName());
    EXPECT_TRUE(journalText.contains("curl parancssor: ")) << journalText.toStdString();
    EXPECT_FALSE(journalText.contains("Login-Titok"));
    EXPECT_FALSE(journalText.contains("Ti\"tok"));
    // Nothing of the transport lands in the shared temporary folder itself.
    const QDir temp(platform::KnownFolderPath(platform::KnownFolder::Temp));
    // The pattern contains this process's number, so files left by other running programs do not
    // disturb the check.
    EXPECT_TRUE(temp.entryList({QStringLiteral("curl_kvr_*_p%1_*").arg(unsigned(getpid()))}).isEmpty());

    // Without keepCurlFiles the private folder goes with the client.
    QString gone;
    {
        KestrinWendix http;
        http.useCurl = true;
        FakeHttpServer again([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "x"); });
        ASSERT_EQ(http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(again)), 0);
        EXPECT_EQ(http.Command(QStringLiteral("POST /mobil/"), folder.Path(QStringLiteral("o2")), "pass=x"), 0);
        gone = http.CurlFolder();
        EXPECT_TRUE(QFileInfo(gone).isDir());
    }
    // Checked first because an empty path does not exist either, and the next line would then pass
    // without proving anything.
    EXPECT_FALSE(gone.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// When curl ends with a partial file it is started again to fetch the rest. The server here never
// completes a reply, so the limit on the number of runs is what ends the command.
TEST(CurlProgramTest, PartialFilesResumeUpToTenRuns)
{
    // Every run breaks off early: the first as a whole reply, the resumed ones as ranges.
    FakeHttpServer server([](const FakeHttpRequest& r) {
        FakeHttpReply partial;
        const QByteArray range = r.Header("Range"); // "bytes=N-"
        // Skips the six characters of "bytes=" and drops the closing dash: "bytes=11-" has 9
        // characters, so 2 are taken from position 6, which gives 11.
        const int from = range.mid(6, range.size() - 7).toInt();
        // The first reply announces 100 bytes and sends 11. The next run then asks from 11 and
        // gets 4 more of the 89 announced, the one after it asks from 15, and so on.
        partial.raw = range.isEmpty()
                          ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part")
                          : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from)
                                + "-99/100\r\nContent-Length: " + QByteArray::number(100 - from) + "\r\n\r\nmore";
        partial.close = true;
        return partial;
    });
    testsupport::CTempFolder folder;
    KestrinWendix http;
    http.useCurl = true;
    ASSERT_EQ(http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server)), 0);
    // The result is 0 although ten runs bring only 11 + 9 * 4 = 47 of the 100 bytes, so here it
    // does not stand for a complete file.
    EXPECT_EQ(http.Command(QStringLiteral("GET /big"), folder.Path(QStringLiteral("big"))), 0);
    server.Stop();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_TRUE(requests[0].Header("Range").isEmpty());
    EXPECT_FALSE(requests[1].Header("Range").isEmpty()); // " -C - " from the second run on
}

// The port is whatever the test server got, so the https address has to come from the secure flag
// here.
TEST(CurlProgramTest, HttpsUrlForPort443AndTheSecureFlag)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "tls"); }, true);
    testsupport::CTempFolder folder;
    KestrinWendix http;
    http.useCurl = true;
    http.secure = true;
    http.caFile = QString::fromLocal8Bit(FakeHttpServer::CaFile());
    ASSERT_EQ(http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(server)), 0);
    EXPECT_EQ(http.Command(QStringLiteral("GET /t"), folder.Path(QStringLiteral("t"))), 0);
    EXPECT_EQ(testsupport::ReadAll(folder.Path(QStringLiteral("t"))), "tls");
    // Changed after Init without calling it again: the setting is read anew for each command.
    http.caFile.clear(); // an unknown authority: curl refuses the peer
    // A refused peer gives -1 with the curl program, where the built-in transport gives 399.
    EXPECT_EQ(http.Command(QStringLiteral("GET /t"), folder.Path(QStringLiteral("u"))), -1);
}

// Three sources of the proxy setting are tried: the environment, none at all, and the caller. The
// two servers answer with different texts, so the reply file shows which way a request went.
TEST(HttpClientTest, ProxyFromTheEnvironmentOrTheCaller)
{
    FakeHttpServer target([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "direct"); });
    FakeHttpServer proxy([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "via proxy"); });
    testsupport::CTempFolder folder;
    const QString out = folder.Path(QStringLiteral("p"));
    // The variable belongs to the whole process, so the value from before has to be restored for
    // later tests.
    const QByteArray saved = qgetenv("http_proxy");
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.Port()));

    // The system settings: the environment's proxy.
    {
        KestrinWendix http;
        http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(target));
        EXPECT_EQ(http.Command(QStringLiteral("GET /a"), out), 0);
        EXPECT_EQ(testsupport::ReadAll(out), "via proxy");
    }
    // manualProxy without an address: straight to the server.
    {
        KestrinWendix http;
        // The environment variable is still set at this point; the flag alone must make the client
        // ignore it.
        http.manualProxy = true;
        http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(target));
        EXPECT_EQ(http.Command(QStringLiteral("GET /b"), out), 0);
        EXPECT_EQ(testsupport::ReadAll(out), "direct");
    }
    // Restored before the last part, so that the proxy used there can only come from the caller's
    // settings.
    qputenv("http_proxy", saved);
    // qgetenv gives an empty value for a missing variable as well, and setting it to empty is not
    // the same as removing it.
    if (saved.isEmpty())
        qunsetenv("http_proxy");

    // The caller's proxy with its credentials, never written to the journal.
    const QString config = folder.Write(QStringLiteral("j.ini"), "JOURNALPATH=" + folder.Path(QString()).toUtf8()
                                                                      + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=p_.log\r\n");
    KvrFileJournal journal;
    journal.Init(config);
    ProxySettings settings;
    settings.manual = true;
    settings.address = QStringLiteral("127.0.0.1:") + QString::number(proxy.Port());
    settings.user = QStringLiteral("proxyuser");
    settings.password = QStringLiteral("Proxy-Titok");
    KestrinWendix http;
    // The caller's settings switch manualProxy on by themselves, as the next check shows.
    http.Init(QStringLiteral("127.0.0.1"), HttpLocalPort(target), &journal, nullptr, &settings);
    EXPECT_TRUE(http.manualProxy);
    EXPECT_EQ(http.Command(QStringLiteral("GET /c"), out), 0);
    proxy.Stop();
    const auto requests = proxy.Requests();
    // "/a" and "/c" went through the proxy and "/b" did not, so the request with the caller's
    // credentials is the second one.
    ASSERT_EQ(requests.size(), 2u);
    // A proxy is asked with the full address of the target, where a server itself would get just
    // "/c".
    EXPECT_EQ(requests[1].target, "http://127.0.0.1:" + QByteArray::number(target.Port()) + "/c");
    // The proxy's logon travels in a header of its own, apart from a logon for the server.
    EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic " + QByteArray("proxyuser:Proxy-Titok").toBase64());
    const QByteArray log = testsupport::ReadAll(journal.FileName());
    EXPECT_TRUE(log.contains("KvrWendix proxy logon: <proxyuser/********>."));
    EXPECT_FALSE(log.contains("Proxy-Titok"));
}

// The same rule as for the built-in transport, checked with the curl program: the redirect is
// followed, but the logon stays with the first host.
TEST(CurlProgramTest, RedirectsKeepCredentialsHome)
{
    FakeHttpServer other([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "elsewhere"); });
    const QByteArray otherUrl = "http://localhost:" + QByteArray::number(other.Port()) + "/away";
    FakeHttpServer first([&](const FakeHttpRequest&) { return FakeHttpReply::Make(302, "", "Location: " + otherUrl + "\r\n"); });
    testsupport::CTempFolder folder;
    KestrinWendix http;
    http.useCurl = true;
    const QString user = QStringLiteral("anna"), pass = QStringLiteral("titok");
    const QString host = QStringLiteral("127.0.0.1"), port = HttpLocalPort(first);
    ASSERT_EQ(http.Init(&host, &port, &user, &pass, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(http.Command(QStringLiteral("GET /x"), folder.Path(QStringLiteral("r"))), 0);
    // This text can only come from the second server, so the redirect really was followed.
    EXPECT_EQ(testsupport::ReadAll(folder.Path(QStringLiteral("r"))), "elsewhere");
    first.Stop();
    other.Stop();
    ASSERT_EQ(other.Requests().size(), 1u);
    // The first server never asked for a logon, so the header shows that the credentials are sent
    // unasked; their absence at the other host is therefore due to the redirect.
    EXPECT_FALSE(first.Requests().at(0).Header("Authorization").isEmpty());
    EXPECT_TRUE(other.Requests()[0].Header("Authorization").isEmpty());
}
