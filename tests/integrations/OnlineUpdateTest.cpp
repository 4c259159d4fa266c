// The update check and the installer download against a scripted HTTP server on 127.0.0.1.

#include "integrations/http/OnlineUpdate.h"
#include "platform/NamedMessages.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

namespace {

// Points the update server at the local one for the test's lifetime.
class UpdateServerScope
{
public:
    // Reads the old address in the initializer list, before the body overwrites it. Declare the
    // scope after its server: locals are destroyed in reverse order, so the old address is back
    // before the local server goes away.
    explicit UpdateServerScope(const FakeHttpServer& server) : m_previous(OnlineUpdateServer())
    {
        SetOnlineUpdateServer(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
    }
    ~UpdateServerScope() { SetOnlineUpdateServer(m_previous); }

private:
    QString m_previous;
};

// Collects the texts and lParams of one named message posted to the main thread.
class PostedTexts
{
public:
    // The callback captures this, so the object must stay where it was built until the destructor
    // unsubscribes. Create it before starting the work under test, or an early message may find no
    // subscriber.
    explicit PostedTexts(int message)
    {
        m_cookie = platform::CMainThreadMessages::Instance().Subscribe(message, [this](std::uintptr_t w, std::intptr_t l) {
            // One entry is pushed to both vectors for each message, so texts[i] and lParams[i]
            // belong together. An empty text is kept as well, because an empty link is itself an
            // answer that tests look for.
            texts.push_back(platform::TakePostedTexts(w).value(0));
            lParams.push_back(l);
        });
    }
    ~PostedTexts() { platform::CMainThreadMessages::Instance().Unsubscribe(m_cookie); }
    std::vector<QString> texts;
    std::vector<std::intptr_t> lParams;

private:
    int m_cookie;
};

// Joins every log that matches the pattern, so callers need not know the full file name. With no
// such file the result is empty and a contains() check on it fails.
QByteArray JournalText(const QString& folder)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("onlineupdate*.log")}, QDir::Files))
        all += testsupport::ReadAll(folder + u'/' + name);
    return all;
}

} // namespace

TEST(OnlineUpdateTest, ServerRepliesGiveTheirResultAndJournalLine)
{
    // The expected result is 0 for an accepted link, 1 for a readable answer that offers no
    // acceptable link, and 2 for an answer that cannot be used or a failed request. A null journal
    // means that the log is not looked at.
    struct Case
    {
        const char* name;
        FakeHttpReply reply;
        int result;
        const char* link;
        const char* journal;
    };
    // The borders between the codes matter here: "returnvalue=0" followed by an empty link gives
    // 1, while the same first line alone gives 2. A return value of 3 also gives 2, whatever its
    // link says.
    const std::vector<Case> cases = {
        {"link", FakeHttpReply::Make(200, "returnvalue=0\r\nlink=https://127.0.0.1/setup_q_121.exe\r\n"), 0,
         "https://127.0.0.1/setup_q_121.exe", nullptr},
        // Installers come only over https; an answer over plain http names only its own host.
        {"plain http link", FakeHttpReply::Make(200, "returnvalue=0\nlink=http://127.0.0.1/setup_q_121.exe\n"), 1, "",
         "A frissites cime nem fogadhato el: http://127.0.0.1/setup_q_121.exe"},
        {"https link elsewhere", FakeHttpReply::Make(200, "returnvalue=0\nlink=https://example.org/setup_q_121.exe\n"),
         1, "", "A frissites cime nem fogadhato el: https://example.org/setup_q_121.exe"},
        {"no address", FakeHttpReply::Make(200, "returnvalue=0\nlink=setup_q_121.exe\n"), 1, "",
         "A frissites cime nem fogadhato el"},
        {"empty link", FakeHttpReply::Make(200, "returnvalue=0\nlink=\n"), 1, "", "Nincs elerheto szoftverfrissites."},
        {"return value 3", FakeHttpReply::Make(200, "returnvalue=3\nlink=http://x/y.exe\n"), 2, "",
         "Hibas valaszfile. Elso sora: returnvalue=3"},
        {"one line", FakeHttpReply::Make(200, "returnvalue=0\n"), 2, "", "Hibas valaszfile."},
        {"no return value", FakeHttpReply::Make(200, "<html>hiba</html>\n"), 2, "", "Hibas valaszfile."},
        {"404", FakeHttpReply::Make(404, "nincs"), 2, "", "KestrinWendix::Command hibaval tert vissza."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and folder, so neither requests nor journal lines of an
        // earlier case can satisfy a later check. The handler holds c by reference, which is fine
        // because c outlives the server within one pass of the loop.
        FakeHttpServer server([&c](const FakeHttpRequest&) { return c.reply; });
        UpdateServerScope scope(server);
        testsupport::CTempFolder folder;
        const QString base = folder.Path(QString());
        // Starts with a stale value on purpose: in all cases but the first the link must come back
        // empty, which shows that the call clears it and does not merely leave it alone.
        QString link = QStringLiteral("old");
        EXPECT_EQ(LoadOnlineUpdateData(QStringLiteral("quillon"), QStringLiteral("2026-12"), 120, link, base + u'/', 2),
                  c.result);
        EXPECT_EQ(link, QString::fromLatin1(c.link));
        // An assertion that stops the test, since the next lines index the first request.
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests()[0].method, "GET");
        EXPECT_EQ(server.Requests()[0].target, "/cgi-bin/checkupdate?product=quillon&close=2026-12&build=120");
        // The reply file, whose name ends in the product, must be gone after success and failure
        // alike, while the journal's ini stays behind in both.
        EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("onlineupdate.bquillon"))));
        EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("dnljournalquillon.ini"))));
        if (c.journal) {
            // Only a part of the log has to match, so "Hibas valaszfile." is enough for the rows
            // whose first line is not quoted in the table.
            EXPECT_TRUE(JournalText(base).contains(c.journal)) << JournalText(base).toStdString();
        }
    }
}

TEST(OnlineUpdateTest, SilentServerAndBadTokensFail)
{
    FakeHttpServer server([](const FakeHttpRequest&) {
        FakeHttpReply reply;
        reply.silent = true;
        return reply;
    });
    UpdateServerScope scope(server);
    testsupport::CTempFolder folder;
    QString link;
    // A server that accepts the request but never answers must end in the same result 2 as a bad
    // answer, with no link and no reply file left over.
    EXPECT_EQ(LoadOnlineUpdateData(QStringLiteral("quillon"), QStringLiteral("2026"), 1, link, folder.Path(QString()), 1), 2);
    EXPECT_TRUE(link.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("onlineupdate.bquillon"))));

    // Products and close dates that would bend the request line or the file names ask nothing.
    const size_t before = server.Requests().size();
    // Each pair breaks one rule: "../x" would leave the folder through a file name, "q&build=1"
    // would add a second build parameter, the line break would end the request line early, and the
    // last close date is empty.
    for (const auto& [product, close] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("../x"), QStringLiteral("2026")},
             {QStringLiteral("q&build=1"), QStringLiteral("2026")},
             {QStringLiteral("quillon"), QStringLiteral("2026 HTTP/1.1\r\nX")},
             {QStringLiteral("quillon"), QString()}}) {
        EXPECT_EQ(LoadOnlineUpdateData(product, close, 1, link, folder.Path(QString()), 1), 2) << product.toStdString();
    }
    // An unchanged count shows that the values are refused before anything is sent; the result 2
    // alone could also come from a failed request.
    EXPECT_EQ(server.Requests().size(), before);
}

TEST(OnlineUpdateTest, CheckRemovesOldInstallersAndPostsTheLink)
{
    FakeHttpServer server([](const FakeHttpRequest& request) {
        // Matches the lower-case product only, although the version file says "Quillon". If the
        // check stopped lower-casing the name, the server would answer 404 and the posted link
        // would be empty.
        if (request.target.contains("product=quillon&close=2026-12&build=120"))
            return FakeHttpReply::Make(200, "returnvalue=0\nlink=https://127.0.0.1/setup_quillon_121.exe\n");
        return FakeHttpReply::Make(404, "nincs");
    });
    UpdateServerScope scope(server);
    testsupport::CTempFolder folder;
    // With build 120 in the version file, 119 and 120 count as old, 121 is newer and stays, and
    // setup_other_100.exe stays because it belongs to another product despite its low number.
    for (const char* name : {"setup_quillon_119.exe", "setup_quillon_120.exe", "setup_quillon_121.exe",
                             "setup_other_100.exe"})
        folder.Write(QString::fromLatin1(name), "MZ");
    // The section and one key are written in lower case here and capitalised in the other tests,
    // so the lookup has to ignore case.
    const QString ini = folder.Write(QStringLiteral("q_version.ini"),
                                     "[version]\r\nproductname=Quillon\r\nCloseDate=2026-12\r\nBuildNum=120\r\n");

    OnlineUpdateHelper helper;
    PostedTexts posted(OnlineUpdatePathMessage());
    QObject window;
    // The doubled slash at the end of the folder must not keep the clean-up from finding the
    // installers.
    ASSERT_TRUE(StartOnlineUpdateCheck(helper, ini, &window, folder.Path(QString()) + QStringLiteral("//")));
    // Checked before any events are processed: the old installers have to be gone by the time the
    // start call returns, not when the answer arrives.
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("setup_quillon_119.exe"))));
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("setup_quillon_120.exe"))));
    EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("setup_quillon_121.exe"))));
    EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("setup_other_100.exe"))));
    // The link arrives as a message to the main thread, which is this one, so events must be
    // pumped here; a plain wait would never see it.
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !posted.texts.empty(); }));
    EXPECT_EQ(posted.texts[0], QStringLiteral("https://127.0.0.1/setup_quillon_121.exe"));
    // The lParam carries the address of the helper that started the check, which lets a receiver
    // tell several helpers apart.
    EXPECT_EQ(posted.lParams[0], reinterpret_cast<std::intptr_t>(&helper));
    // Slot 0 belongs to the check and slot 1 to the download. After a successful wait the slot is
    // empty again, so the same helper can start another check below.
    EXPECT_TRUE(helper.WaitThread(0, 5000));
    EXPECT_FALSE(helper.m_threads[0]);

    // A failed check answers as well, with an empty link; the caller's values stand in for a
    // version file without keys.
    const QString empty = folder.Write(QStringLiteral("e_version.ini"), "[Version]\r\n");
    // The server knows only build 120, so this request for build 7 gets a 404. The start still
    // succeeds, because the failure shows up later, in the posted text.
    ASSERT_TRUE(StartOnlineUpdateCheck(helper, empty, &window, folder.Path(QString()), QStringLiteral("Quillon"),
                                       QStringLiteral("2025"), 7));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return posted.texts.size() == 2; }));
    EXPECT_TRUE(posted.texts[1].isEmpty());
    EXPECT_EQ(server.Requests().back().target, "/cgi-bin/checkupdate?product=quillon&close=2025&build=7");
}

TEST(OnlineUpdateTest, IncompleteOrUnsafeVersionsStartNoCheck)
{
    FakeHttpServer server([](const FakeHttpRequest&) { return FakeHttpReply::Make(404, "nincs"); });
    UpdateServerScope scope(server);
    testsupport::CTempFolder folder;
    // Build 1 is older than the 5 in most of the files below, so a clean-up that ran before the
    // version was validated would delete this installer.
    folder.Write(QStringLiteral("setup_quillon_1.exe"), "MZ");
    OnlineUpdateHelper helper;
    QObject window;
    // In order: build 0, no close date, the wrong section, a path in the product name, and a path
    // in the close date. The last two are complete, so only the check on their characters can stop
    // them.
    const std::vector<QByteArray> files = {
        "[Version]\nProductName=quillon\nCloseDate=2026\nBuildNum=0\n",
        "[Version]\nProductName=quillon\nBuildNum=5\n",
        "[Other]\nProductName=quillon\nCloseDate=2026\nBuildNum=5\n",
        "[Version]\nProductName=../quillon\nCloseDate=2026\nBuildNum=5\n",
        "[Version]\nProductName=quillon\nCloseDate=2026/../x\nBuildNum=5\n",
    };
    for (const QByteArray& text : files) {
        const QString ini = folder.Write(QStringLiteral("v_version.ini"), text);
        EXPECT_FALSE(StartOnlineUpdateCheck(helper, ini, &window, folder.Path(QString()))) << text.toStdString();
    }
    // Given values that are incomplete do not help either.
    EXPECT_FALSE(StartOnlineUpdateCheck(helper, folder.Path(QStringLiteral("none.ini")), &window,
                                        folder.Path(QString()), QStringLiteral("quillon"), QStringLiteral("2026"), 0));
    EXPECT_FALSE(helper.m_threads[0]);
    // No waiting is needed before this check: every start was refused and slot 0 holds no thread
    // that could still send something.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("setup_quillon_1.exe"))));
}

namespace {

// The download reports from its own thread while the test reads on the main one, hence the lock
// around the texts and the atomic numbers.
class RecordingProgress : public KvrWindowProgress
{
public:
    void ShowText(const QByteArray& text) override
    {
        std::lock_guard lock(mutex);
        this->texts.push_back(text);
    }
    void SetPosition(std::uint32_t position) override { last = position; }
    void SetTotal(std::uint32_t value) override { total = value; }
    std::mutex mutex;
    std::vector<QByteArray> texts;
    std::atomic<std::uint32_t> last{0};
    std::atomic<std::uint32_t> total{0};
};

} // namespace

TEST(OnlineUpdateTest, DownloadThreadPostsThePathAlsoAfterAFailure)
{
    const QByteArray installer(5000, 'x');
    FakeHttpServer server([&](const FakeHttpRequest& request) {
        // Only the lower-cased path is served. The link below is in mixed case, so a request that
        // kept its case would get the 404.
        if (request.target == "/upd/setup_quillon_121.exe")
            return FakeHttpReply::Make(200, installer);
        return FakeHttpReply::Make(404, "nincs");
    });
    testsupport::CTempFolder folder;
    OnlineUpdateHelper helper;
    PostedTexts posted(DownloadPathMessage());
    QObject window;
    // Shared ownership lets the test go on reading the numbers after it has handed the object to
    // the download.
    auto progress = std::make_shared<RecordingProgress>();
    const QString url = QStringLiteral("http://127.0.0.1:%1/Upd/Setup_Quillon_121.exe").arg(server.Port());
    // The 0 means only that the download was started; whether it worked is seen from the file at
    // the posted path.
    ASSERT_EQ(helper.StartDownload(url, &window, folder.Path(QString()), progress), 0);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !posted.texts.empty(); }));
    // The path goes lower-cased on the wire; the file keeps the link's name.
    EXPECT_EQ(QFileInfo(posted.texts[0]).fileName(), QStringLiteral("Setup_Quillon_121.exe"));
    EXPECT_EQ(testsupport::ReadAll(posted.texts[0]), installer);
    // Both the announced total and the last position must equal the installer's 5000 bytes by the
    // time the path is posted.
    EXPECT_EQ(progress->total.load(), 5000u);
    EXPECT_EQ(progress->last.load(), 5000u);
    EXPECT_EQ(posted.lParams[0], reinterpret_cast<std::intptr_t>(&helper));
    EXPECT_TRUE(helper.WaitThread(1, 5000));

    // The extra "x" makes a path the server does not know, so this download fails with a 404. It
    // also shows that a null progress is accepted.
    ASSERT_EQ(helper.StartDownload(url + QStringLiteral("x"), &window, folder.Path(QString()), nullptr), 0);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return posted.texts.size() == 2; }));
    // The full target path is posted even though nothing was saved. A receiver has to test whether
    // the file exists; a non-empty path is no sign of success.
    EXPECT_FALSE(QFileInfo::exists(posted.texts[1]));
    EXPECT_TRUE(posted.texts[1].endsWith(QStringLiteral("Setup_Quillon_121.exex")));
}

TEST(OnlineUpdateTest, UpdateServerIsHttpsWithItsPeerChecked)
{
    // Must come before the address is replaced below, since it is the built-in default that is
    // being checked.
    EXPECT_TRUE(OnlineUpdateServer().startsWith(QStringLiteral("https://")));
    FakeHttpServer server([](const FakeHttpRequest&) {
        // The link names the host "h", not the server's own. Over https that is accepted, while
        // the "https link elsewhere" case above gets result 1 for it from a plain http server.
        return FakeHttpReply::Make(200, "returnvalue=0\nlink=https://h/setup_quillon_9.exe\n");
    }, true);
    // UpdateServerScope builds an http address, so this test saves and restores the server by
    // hand. Keep the checks in between as EXPECT: a failing ASSERT would leave the function and
    // skip the restoring at the end.
    const QString previous = OnlineUpdateServer();
    SetOnlineUpdateServer(QStringLiteral("https://127.0.0.1:%1").arg(server.Port()));
    const QByteArray savedCa = qgetenv("QUILLON_CA_FILE");
    testsupport::CTempFolder folder;
    QString link;

    // An authority the client does not know: no answer is believed.
    qunsetenv("QUILLON_CA_FILE");
    EXPECT_EQ(LoadOnlineUpdateData(QStringLiteral("quillon"), QStringLiteral("2026"), 8, link, folder.Path(QString()), 2), 2);
    EXPECT_TRUE(link.isEmpty());

    qputenv("QUILLON_CA_FILE", FakeHttpServer::CaFile());
    // Server and request are the same as before and only the known authority differs, so the
    // change from 2 to 0 comes from the certificate check alone.
    EXPECT_EQ(LoadOnlineUpdateData(QStringLiteral("quillon"), QStringLiteral("2026"), 8, link, folder.Path(QString()), 2), 0);
    EXPECT_EQ(link, QStringLiteral("https://h/setup_quillon_9.exe"));

    // qgetenv returns an empty array for a variable that is not set, so empty is put back as
    // unset.
    if (savedCa.isEmpty())
        qunsetenv("QUILLON_CA_FILE");
    else
        qputenv("QUILLON_CA_FILE", savedCa);
    SetOnlineUpdateServer(previous);
}
