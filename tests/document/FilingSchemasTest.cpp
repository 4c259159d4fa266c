// The document's main schema and its imports from a scripted HTTPS schema host on 127.0.0.1:
// same-day reuse without a request, the ".bak" rules of the main file and of renewed imports,
// the supervisory-board name fix, import cycles, and imports outside the registry's folders.

#include "document/KvrEditorDoc.h"
#include "document/SchemaFiles.h"
#include "integrations/http/DownloadFile.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;

// A schema whose root declares the namespaces (prefix, URI) and holds the marker text.
QByteArray FilingSchemaText(const QList<QPair<QByteArray, QByteArray>>& namespaces, const QByteArray& marker)
{
    QByteArray text = "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
    for (const auto& [prefix, uri] : namespaces)
        text += " xmlns:" + prefix + "=\"" + uri + "\"";
    return text + "><!--" + marker + "--></schema>";
}

class FilingSchemasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedCa = qgetenv("QUILLON_CA_FILE");
        qputenv("QUILLON_CA_FILE", FakeHttpServer::CaFile());
        m_server = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest& r) { return Reply(r); }, true);
        base = QStringLiteral("https://127.0.0.1:%1/schema/").arg(m_server->Port());
        m_oldBase = XsdImport::RegistrySchemaBase();
        XsdImport::SetRegistrySchemaBase(base);
        m_previous = platform::SetAppServices(&m_services);
        m_oldDownloader = SetSchemaDownloader(
            [](const QString& url, QString& localPath, const QString& folder, int timeout, bool lowerCase) {
                return DownloadFile(url, localPath, folder, timeout, nullptr, nullptr, lowerCase);
            });
        doc.m_strSchemaFolder = m_folder.Path(QStringLiteral("xsd"));
    }
    void TearDown() override
    {
        SetSchemaDownloader(m_oldDownloader);
        platform::SetAppServices(m_previous);
        XsdImport::SetRegistrySchemaBase(m_oldBase);
        m_server.reset();
        if (m_savedCa.isEmpty())
            qunsetenv("QUILLON_CA_FILE");
        else
            qputenv("QUILLON_CA_FILE", m_savedCa);
    }

    // main imports a (which imports b, which imports a again), the supervisory-board schema
    // under its old name, the signature namespace and a traversing URI.
    FakeHttpReply Reply(const FakeHttpRequest& request)
    {
        const QByteArray form = base.toUtf8() + "cegnyomtatvany/";
        const QByteArray marker = QByteArray::number(m_version.load());
        if (m_failing.load())
            return FakeHttpReply::Make(500, "<html>hiba</html>");
        if (request.target == "/schema/cegnyomtatvany/cegnyomtatvany-1.0.xsd")
            return FakeHttpReply::Make(
                200, FilingSchemaText({{"ny", form + "cegnyomtatvany-1.0#"},
                                       {"a", form + "common/a-1.0#"},
                                       {"fb", base.toUtf8() + "szerzodes_minta/felugyelobizottsag-20250301#"},
                                       {"ds", "http://www.w3.org/2000/09/xmldsig#"},
                                       {"t", base.toUtf8() + "../../etc/passwd#"}},
                                      "main " + marker));
        if (request.target == "/schema/cegnyomtatvany/common/a-1.0.xsd")
            return FakeHttpReply::Make(200, FilingSchemaText({{"b", form + "common/b-1.0#"}}, "a " + marker));
        if (request.target == "/schema/cegnyomtatvany/common/b-1.0.xsd")
            return FakeHttpReply::Make(200, FilingSchemaText({{"a", form + "common/a-1.0#"}}, "b " + marker));
        if (request.target == "/schema/szerzodes_minta/felugyelo_bizottsag-20250301.xsd")
            return FakeHttpReply::Make(200, FilingSchemaText({}, "fb " + marker));
        return FakeHttpReply::Make(404, "nincs");
    }
    QStringList Targets()
    {
        QStringList targets;
        for (const FakeHttpRequest& request : m_server->Requests())
            targets << QString::fromUtf8(request.target);
        return targets;
    }
    QString Xsd(const QString& name) const { return QDir(doc.m_strSchemaFolder).filePath(name); }
    static void Yesterday(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }

    QString base;
    CKvrEditorDoc doc;
    std::atomic<int> m_version{1};
    std::atomic<bool> m_failing{false};
    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    std::unique_ptr<FakeHttpServer> m_server;

private:
    QByteArray m_savedCa;
    QString m_oldBase;
    platform::IAppServices* m_previous = nullptr;
    SchemaDownloader m_oldDownloader;
};

TEST_F(FilingSchemasTest, MainSchemaAndImportsOncePerDay)
{
    const QString form = base + QStringLiteral("cegnyomtatvany/");
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    EXPECT_EQ(doc.m_strSchemaPath, Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd")));
    // Each import once, the cycle back to a ends; nothing outside the registry is fetched.
    EXPECT_EQ(Targets(), (QStringList{QStringLiteral("/schema/cegnyomtatvany/cegnyomtatvany-1.0.xsd"),
                                      QStringLiteral("/schema/cegnyomtatvany/common/a-1.0.xsd"),
                                      QStringLiteral("/schema/szerzodes_minta/felugyelo_bizottsag-20250301.xsd"),
                                      QStringLiteral("/schema/cegnyomtatvany/common/b-1.0.xsd")}));
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("common/b-1.0.xsd"))).contains("b 1"));
    EXPECT_TRUE(QFileInfo::exists(Xsd(QStringLiteral("felugyelo_bizottsag-20250301.xsd"))));
    EXPECT_FALSE(QFileInfo::exists(Xsd(QStringLiteral("szerzodes_minta"))));
    EXPECT_TRUE(m_services.MessageBoxes().empty());

    // The list: every import once in the order found (the own namespace and the schema
    // language's are declarations too); the renamed board schema keeps the name it was found under.
    QStringList prefixes;
    for (const auto& record : doc.m_SchemaImportRecords)
        prefixes << record.prefix;
    ASSERT_EQ(prefixes, (QStringList{QStringLiteral("xs"), QStringLiteral("a"), QStringLiteral("fb"),
                                     QStringLiteral("ds"), QStringLiteral("t"), QStringLiteral("b")}));
    EXPECT_EQ(doc.m_SchemaImportRecords[2].localPath, QStringLiteral("szerzodes_minta/felugyelobizottsag-20250301.xsd"));
    EXPECT_TRUE(doc.m_SchemaImportRecords[4].localPath.isEmpty());
    EXPECT_EQ(CKvrEditorDoc::FindXsdImport(doc.m_SchemaImportRecords,
                                           {doc.m_SchemaImportRecords[1].uri, QStringLiteral("elsewhere"),
                                            doc.m_SchemaImportRecords[1].localPath, QStringLiteral("a")}),
              1);
    EXPECT_EQ(CKvrEditorDoc::FindXsdImport(doc.m_SchemaImportRecords,
                                           {doc.m_SchemaImportRecords[1].uri, {}, doc.m_SchemaImportRecords[1].localPath,
                                            QStringLiteral("other")}),
              -1);
    EXPECT_EQ(doc.m_SchemaImports.size(), doc.m_SchemaImportRecords.size());

    // The same day again: no request, the same list.
    const size_t imports = doc.m_SchemaImportRecords.size();
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    EXPECT_EQ(m_server->Requests().size(), 4u);
    EXPECT_EQ(doc.m_SchemaImportRecords.size(), imports);

    // A missing import alone is fetched again.
    QFile::remove(Xsd(QStringLiteral("common/b-1.0.xsd")));
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    EXPECT_EQ(Targets().mid(4), QStringList{QStringLiteral("/schema/cegnyomtatvany/common/b-1.0.xsd")});

    // A stale main file renews everything; the old copies wait as ".bak" during the download.
    m_version = 2;
    Yesterday(Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd")));
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    EXPECT_EQ(m_server->Requests().size(), 9u);
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd"))).contains("main 2"));
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd.bak"))).contains("main 1"));
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("common/a-1.0.xsd"))).contains("a 2"));
}

// The host fails while the files are stale: the old main file and the old imports come back
// from their ".bak" copies, the message is shown, and the document keeps a schema path.
TEST_F(FilingSchemasTest, FailedRenewalPutsTheOldFilesBack)
{
    const QString form = base + QStringLiteral("cegnyomtatvany/");
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    ASSERT_EQ(m_server->Requests().size(), 4u);
    Yesterday(Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd")));
    m_failing = true;
    m_version = 2;
    doc.DownloadSchema(form, QStringLiteral("cegnyomtatvany-1.0"), QStringLiteral("ny"));
    EXPECT_EQ(doc.m_strSchemaPath, Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd")));
    EXPECT_TRUE(testsupport::ReadAll(doc.m_strSchemaPath).contains("main 1"));
    EXPECT_FALSE(QFileInfo::exists(Xsd(QStringLiteral("cegnyomtatvany-1.0.xsd.bak"))));
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("common/a-1.0.xsd"))).contains("a 1"));
    EXPECT_TRUE(testsupport::ReadAll(Xsd(QStringLiteral("common/b-1.0.xsd"))).contains("b 1"));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction + m_services.MessageBoxes()[0].content,
              QStringLiteral("Nem sikerült a séma letöltése, a kitöltésnél ez hibát okozhat!"));
    // Nothing was left in the folder that was not there before.
    EXPECT_TRUE(QDir(doc.m_strSchemaFolder).entryList({QStringLiteral("tmp_*"), QStringLiteral("*.bak")}, QDir::Files).isEmpty());
}

// Broken and cyclic schemas never hang or crash: a main file that is no XML gives no imports.
TEST_F(FilingSchemasTest, BrokenSchemaFilesGiveNoImports)
{
    QDir().mkpath(doc.m_strSchemaFolder);
    m_folder.Write(QStringLiteral("xsd/kaputt.xsd"), "<schema xmlns:a=\"");
    doc.DownloadSchemaImports(Xsd(QStringLiteral("kaputt.xsd")), QStringLiteral("urn:x#"), QStringLiteral("x"), false);
    EXPECT_TRUE(doc.m_SchemaImportRecords.empty());
    doc.DownloadSchemaImports(Xsd(QStringLiteral("missing.xsd")), QStringLiteral("urn:x#"), QStringLiteral("x"), false);
    EXPECT_TRUE(m_server->Requests().empty());
}

} // namespace
