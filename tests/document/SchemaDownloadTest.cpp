// The download of single files (DownloadFile of the HTTP client) and the form document's schema
// files fetched through it from a scripted HTTPS server on 127.0.0.1.

#include "document/KvrEditorDoc.h"
#include "document/SchemaFiles.h"
#include "integrations/http/DownloadFile.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

namespace {

const QByteArray kDownloadSchema = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";

// Serves "/schema/*.xsd" except "missing"; records nothing else.
FakeHttpReply DownloadTestReply(const FakeHttpRequest& request)
{
    if (request.target.contains("missing"))
        return FakeHttpReply::Make(404, "nincs");
    return FakeHttpReply::Make(200, kDownloadSchema);
}

// The test authority is trusted for the whole test (the client reads it when it is made).
class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedCa = qgetenv("QUILLON_CA_FILE");
        qputenv("QUILLON_CA_FILE", FakeHttpServer::CaFile());
    }
    void TearDown() override
    {
        if (m_savedCa.isEmpty())
            qunsetenv("QUILLON_CA_FILE");
        else
            qputenv("QUILLON_CA_FILE", m_savedCa);
    }
    QByteArray m_savedCa;
};

} // namespace

TEST_F(DownloadTest, FilesArriveWholeOrNotAtAll)
{
    FakeHttpServer server(DownloadTestReply, true);
    testsupport::CTempFolder folder;
    const QString base = QStringLiteral("https://127.0.0.1:%1/Schema/").arg(server.Port());
    const QString target = folder.Path(QStringLiteral("a.xsd"));

    QString local;
    EXPECT_EQ(DownloadFile(base + QStringLiteral("a.xsd"), local, folder.Path(QString()) + u'/', 4), 0);
    EXPECT_EQ(QFileInfo(local).absoluteFilePath(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(testsupport::ReadAll(target), kDownloadSchema);
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("tmp_a.xsd"))));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/Schema/a.xsd"); // the path keeps its case

    // There already: not fetched again.
    EXPECT_EQ(DownloadFile(base + QStringLiteral("a.xsd"), local, folder.Path(QString()), 4), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The folder's own journal says so.
    const QStringList logs = QDir(folder.Path(QString())).entryList({QStringLiteral("onlineupdate*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QByteArray log = testsupport::ReadAll(folder.Path(logs.front()));
    EXPECT_TRUE(log.contains("DownloadFile indul")) << log.toStdString();
    EXPECT_TRUE(log.contains("A file mar letezik.")) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.Path(QStringLiteral("dnljournal.ini"))));

    // Lower case asked: the path goes lower-cased.
    EXPECT_EQ(DownloadFile(base + QStringLiteral("B.xsd"), local, folder.Path(QString()), 4, nullptr, nullptr, true), 0);
    EXPECT_EQ(server.Requests().back().target, "/schema/b.xsd");

    // A failure leaves neither the file nor the temporary one.
    EXPECT_EQ(DownloadFile(base + QStringLiteral("missing.xsd"), local, folder.Path(QString()), 4), 2);
    EXPECT_EQ(QFileInfo(local).fileName(), QStringLiteral("missing.xsd"));
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("tmp_missing.xsd"))));

    // Names that are no plain file name, and unknown schemes, fetch nothing.
    const size_t before = server.Requests().size();
    for (const QString& url : {base, base + QStringLiteral(".."), QStringLiteral("ftp://127.0.0.1/c.xsd"),
                               QStringLiteral("c.xsd"), base + QStringLiteral("x\\..\\y.xsd")})
        EXPECT_EQ(DownloadFile(url, local, folder.Path(QString()), 4), 2) << url.toStdString();
    EXPECT_EQ(server.Requests().size(), before);
}

// A busy server (503) sends its own page: the client gives 0 for it, but that page is no
// download. Nothing stands under the name afterwards, so the next try asks the server again and
// takes the file once it comes.
TEST_F(DownloadTest, AServersErrorPageIsNeverKeptAsTheFile)
{
    std::atomic<int> busy{2};
    FakeHttpServer server([&busy](const FakeHttpRequest&) {
        if (busy.fetch_sub(1) > 0)
            return FakeHttpReply::Make(503, "<html><body>503 Service Unavailable</body></html>");
        return FakeHttpReply::Make(200, "MZ installer");
    });
    testsupport::CTempFolder folder;
    const QString url = QStringLiteral("http://127.0.0.1:%1/update/setup-4.5.0.exe").arg(server.Port());
    const QString target = folder.Path(QStringLiteral("setup-4.5.0.exe"));
    QString local;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(DownloadFile(url, local, folder.Path(QString()), 4), 2);
        EXPECT_EQ(QFileInfo(local).absoluteFilePath(), QFileInfo(target).absoluteFilePath());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("tmp_setup-4.5.0.exe"))));
        EXPECT_EQ(server.Requests().size(), std::size_t(attempt)) << "each try reaches the server";
    }
    EXPECT_EQ(DownloadFile(url, local, folder.Path(QString()), 4), 0);
    EXPECT_EQ(testsupport::ReadAll(target), QByteArray("MZ installer"));
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(DownloadTest, AnUnknownPeerIsRefused)
{
    qunsetenv("QUILLON_CA_FILE");
    FakeHttpServer server(DownloadTestReply, true);
    testsupport::CTempFolder folder;
    QString local;
    EXPECT_EQ(DownloadFile(QStringLiteral("https://127.0.0.1:%1/schema/a.xsd").arg(server.Port()), local,
                           folder.Path(QString()), 4),
              2);
    EXPECT_FALSE(QFileInfo::exists(local));
}

TEST_F(DownloadTest, SchemaFilesComeThroughTheDownloader)
{
    FakeHttpServer server(DownloadTestReply, true);
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                          QStringLiteral("https://127.0.0.1:%1/schema/").arg(server.Port()));
    const SchemaDownloader old = SetSchemaDownloader(
        [](const QString& url, QString& localPath, const QString& target, int timeout, bool lowerCase) {
            return DownloadFile(url, localPath, target, timeout, nullptr, nullptr, lowerCase);
        });

    CKvrEditorDoc doc;
    doc.m_strSchemaFolder = folder.Path(QStringLiteral("xsd"));
    doc.m_eFormDocType = kFormFoundingDeed;
    doc.m_strVersion = QStringLiteral("4.5.0");
    doc.m_strXmlVersion = QStringLiteral("20250301");
    doc.SettleSchemaFiles(true);
    const QString expected = QDir(doc.m_strSchemaFolder).filePath(QStringLiteral("szerzodes_minta-20250301.xsd"));
    EXPECT_EQ(doc.m_strSchemaPath, expected);
    EXPECT_EQ(testsupport::ReadAll(expected), kDownloadSchema);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/schema/szerzodes_minta/szerzodes_minta-20250301.xsd");
    EXPECT_TRUE(services.MessageBoxes().empty());
    // The download's status text is shown while it runs and goes when it ends.
    ASSERT_GE(services.StatusTexts().size(), 2);
    EXPECT_TRUE(services.StatusTexts().contains(QStringLiteral("XSD fájl letöltése")));
    EXPECT_EQ(services.StatusTexts().back(), QStringLiteral("Kész"));

    // Missing on the server: the message, and no schema.
    CKvrEditorDoc missing;
    missing.m_strSchemaFolder = doc.m_strSchemaFolder;
    missing.m_eFormDocType = kFormFoundingDeed;
    missing.m_strVersion = QStringLiteral("4.3.0");
    missing.m_strXmlVersion = QStringLiteral("99"); // "letesitookirat-99" is served; make it 404
    services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                          QStringLiteral("https://127.0.0.1:%1/missing/").arg(server.Port()));
    missing.SettleSchemaFiles(true);
    EXPECT_TRUE(missing.m_strSchemaPath.isEmpty());
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes()[0].content,
              QStringLiteral("Nem sikerült a séma letöltése, a kitöltésnél ez hibát okozhat!"));
    EXPECT_EQ(services.StatusTexts().back(), QStringLiteral("Kész"));

    SetSchemaDownloader(old);
    platform::SetAppServices(previous);
}
