// The web views' host as the main frame installs it: the contents cache emptied for a rebuild,
// link downloads asked for over https, the "Documents" row of a form.

#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "integrations/online/CNorvikWq.h"
#include "integrations/views/IWebViewHost.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

namespace {

class MainFrameWebHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        savedTemp = theConfig.m_strTempDir;
        theConfig.m_strTempDir = folder.Path(QStringLiteral("temp/"));
        QDir().mkpath(theConfig.m_strTempDir);
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        // A fatal failure in SetUp skips the test body, so no test dereferences a null host;
        // TearDown still runs and restores the globals.
        ASSERT_TRUE(frame->OnCreate());
        frame->InstallViews();
        host = WebViewHost();
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        // The frame goes first, while the services and temp path it was created with are still in
        // place.
        frame.reset();
        theConfig.m_strTempDir = savedTemp;
        platform::SetAppServices(previous);
    }

    // Declared before services, whose initializer calls folder.Path(): members are built in this
    // order and destroyed in reverse.
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    std::unique_ptr<CMainFrame> frame;
    IWebViewHost* host = nullptr;
    QString savedTemp;
};

TEST_F(MainFrameWebHostTest, RebuildEmptiesTheCacheButNeverFollowsALinkOut)
{
    const QString cache = folder.Path(QStringLiteral("cache/"));
    const QString outside = folder.Path(QStringLiteral("outside"));
    QDir().mkpath(cache + QStringLiteral("sub/deeper"));
    QDir().mkpath(outside);
    folder.Write(QStringLiteral("cache/1-20261130.xml"), "<div/>");
    folder.Write(QStringLiteral("cache/sub/deeper/x.json"), "{}");
    folder.Write(QStringLiteral("outside/keep.txt"), "marad");
    // The link sits inside the cache but points at a directory beside it, so a recursive delete
    // that followed it would take keep.txt as well.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(cache + QStringLiteral("link")).constData()),
              0);

    const bool savedLoggedIn = theNorvikWq.m_loggedIn;
    const QString savedCache = theNorvikWq.m_centersFolder;
    const QString savedToken = theNorvikWq.m_token;
    theNorvikWq.m_loggedIn = true;
    theNorvikWq.m_centersFolder = cache;
    theNorvikWq.m_token.clear(); // the service is not asked: the rebuild itself fails
    // A non-fatal check, so the three globals below are restored even when it fails.
    EXPECT_FALSE(host->RebuildContents());
    theNorvikWq.m_loggedIn = savedLoggedIn;
    theNorvikWq.m_centersFolder = savedCache;
    theNorvikWq.m_token = savedToken;

    EXPECT_TRUE(QFileInfo(cache).isDir());
    // The folder itself must survive with nothing in it. Hidden and System widen the listing to
    // dot files and broken links, which would otherwise go unnoticed.
    EXPECT_TRUE(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
    EXPECT_EQ(testsupport::ReadAll(outside + QStringLiteral("/keep.txt")), "marad");
}

TEST_F(MainFrameWebHostTest, LinkDownloadsAreAskedForOverHttps)
{
    // One server speaking TLS only: a plain-http link reaches it only when asked for over https.
    FakeHttpServer server([](const FakeHttpRequest& request) {
        if (request.target == "/iratok/minta.pdf")
            return FakeHttpReply::Make(200, "%PDF-1.4 minta", "Content-Type: application/pdf\r\n");
        return FakeHttpReply::Make(404, "nincs");
    }, true);
    // qgetenv gives an empty array for an unset variable too, which is why the end of the test
    // unsets it in that case.
    const QByteArray savedCa = qgetenv("QUILLON_CA_FILE");
    qputenv("QUILLON_CA_FILE", FakeHttpServer::CaFile());

    QString local;
    EXPECT_EQ(host->Download(QStringLiteral("http://127.0.0.1:%1/iratok/minta.pdf").arg(server.Port()), local), 0);
    EXPECT_EQ(testsupport::ReadAll(local), "%PDF-1.4 minta");
    EXPECT_TRUE(local.startsWith(theConfig.m_strTempDir));
    // A failure is reported: the view then hands the link to the browser.
    QString missing;
    EXPECT_NE(host->Download(QStringLiteral("http://127.0.0.1:%1/iratok/nincs.pdf").arg(server.Port()), missing), 0);
    server.Stop();
    // A lower bound is enough: it makes Requests()[0] valid and allows for more than one request
    // per download.
    ASSERT_GE(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].target, "/iratok/minta.pdf");

    if (savedCa.isEmpty())
        qunsetenv("QUILLON_CA_FILE");
    else
        qputenv("QUILLON_CA_FILE", savedCa);
}

// The single row is stored under "kerelem.vyx" with id 7. Pasted into a quoted SQL literal, the
// name x' or '1'='1 would make the condition true for that row, so a false result shows it was
// compared as plain text.
TEST_F(MainFrameWebHostTest, FormsAreLookedUpInTheDocumentsTable)
{
    ASSERT_TRUE(theConfig.m_DefinitionsDb.open(folder.Path(QStringLiteral("defs.db"))));
    CDokuTbl table(theConfig.m_DefinitionsDb.getHandle());
    table.create();
    table.ClearRow();
    table.m_Name = QStringLiteral("kerelem.vyx");
    table.m_DbId = 7;
    table.m_Description = QStringLiteral("Változásbejegyzési kérelem");
    table.m_LcDescription = table.m_Description.toLower();
    table.m_Type = QStringLiteral("VYX0");
    ASSERT_TRUE(table.AddRow());

    QString description;
    // Starts at 0, so the 7 checked below can only come from the lookup.
    int dbId = 0;
    EXPECT_TRUE(host->LookupForm(QStringLiteral("kerelem.vyx"), description, dbId));
    EXPECT_EQ(description, QStringLiteral("Változásbejegyzési kérelem"));
    EXPECT_EQ(dbId, 7);
    // A quote in the name is a value, not SQL.
    EXPECT_FALSE(host->LookupForm(QStringLiteral("x' or '1'='1"), description, dbId));
    EXPECT_FALSE(host->LookupForm(QStringLiteral("nincs.vyx"), description, dbId));
    // theConfig outlives the test, so the database opened in this test's folder is closed here.
    theConfig.m_DefinitionsDb.close();
}

} // namespace
