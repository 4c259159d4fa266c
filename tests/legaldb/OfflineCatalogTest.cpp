// The offline view over a hand-filled catalog: the contents page from the databases' centre
// files and the export of stored documents into the temporary folder.
#include "ContentsTestSupport.h"

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "legaldb/COffline.h"

#include <QFile>

#include <cstring>

namespace {

// Fills the global catalog with hand-made databases and checks what theOffline writes from it: the
// contents page and an exported picture. SetUp points the configured temporary folder at "out"
// inside the test's own folder, and TearDown puts the old one back, so the output can be inspected
// there. The document table lives in an in-memory database, so each test starts with an empty one.
class OfflineCatalogTest : public legaldbtest::ContentsTest
{
protected:
    void SetUp() override
    {
        ContentsTest::SetUp();
        m_savedTemp = theConfig.m_strTempDir;
        m_dir.MakeDir("out");
        theConfig.m_strTempDir = QString::fromStdString(m_dir.Path("out/"));
        m_db.open(QStringLiteral(":memory:"));
        // The table object is temporary, but the table it creates stays in the database; a test
        // makes its own object on the same handle.
        CDokuTbl(m_db.getHandle()).create();
    }
    void TearDown() override
    {
        theConfig.m_strTempDir = m_savedTemp;
        // Building the page sets these two global fields, so they are cleared for the next test.
        theConfig.m_strContentsPage.clear();
        theConfig.m_bIndexAvailable = false;
        ContentsTest::TearDown();
    }

    // Adds a catalog entry and returns its index. Name and label are raw bytes in the DOS code
    // page: 0xA0 comes out as "á" and 0x94 as "ö".
    int AddNamedDb(int number, const std::string& folder, const char* name, const char* label)
    {
        const int index = AddDb(number, m_dir.Path(folder), m_dir.Path(folder));
        std::strcpy(xl_catalog[index]->name, name);
        std::strcpy(xl_catalog[index]->date_label, label);
        return index;
    }

    QString m_savedTemp;
    sql::Database m_db;
};

TEST_F(OfflineCatalogTest, ContentsPageOverTheInstalledDatabases)
{
    // Database 12 is listed before 5 in the catalog; 7 has no centre file; the centre of 5 is
    // stored in upper case.
    AddNamedDb(12, "db12/", "Tizenkett\x94", "");
    AddNamedDb(5, "db5/", "Adatb\xA0zis", "2024.03.01");
    AddNamedDb(7, "db7/", "Hetes", "");
    m_dir.Write("db5/05CENT_IRAT.MN1", "1 IRAT 0 D5.HTM ~Otos\r\n");
    m_dir.Write("db7/other.mn1", "1 IRAT 0 D7.HTM ~Hetes\r\n");
    m_dir.Write("db12/12cent_irat.mn1", "1 FEJLEC 0 ~Fej\r\n1.1 SZOVEG 0 D12.HTM ~Tizenkettes\r\n");
    CDokuTbl documents(m_db.getHandle());
    ASSERT_TRUE(theOffline.MakeIndexHtml("\xEF\xBB\xBF<body></body>", documents));
    const QString path = QString::fromStdString(m_dir.Path("out/contents.html"));
    EXPECT_EQ(theConfig.m_strContentsPage, path);
    EXPECT_TRUE(theConfig.m_bIndexAvailable);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first three bytes are the UTF-8 byte order mark given with the template.
    const QString page = QString::fromUtf8(file.readAll().mid(3));
    // Databases appear by number, not in catalog order, and 7 gets no heading. The 2 in "c2-1"
    // thus matches the place of database 12 on the page. An empty label leaves out the dash, and
    // link targets are in lower case.
    EXPECT_EQ(page, QStringLiteral("<body><div id=\"content\"><h1>Adatbázis - 2024.03.01</h1>"
                                   "<ul class=\"0szint\"><li><a href=\"d5.htm\">Otos</a></li></ul><br />"
                                   "<h1>Tizenkettö</h1><h2 onClick=\"divOpenClose('c2-1');\">Fej</h2>"
                                   "<div id=\"c2-1\" style=\"display:none\"><ul class=\"1szint\">"
                                   "<li><a href=\"d12.htm\">Tizenkettes</a></li></ul></div></div>\r\n</body>"));
}

TEST_F(OfflineCatalogTest, ExportKeepsAnEarlierCopyAndLeavesNoTemporaryFile)
{
    const std::string folder = legaldbtest::Fixture("pictures/pair") + "/";
    AddDb(5, folder, folder, folder);
    const QByteArray expected = legaldbtest::ReadAll(legaldbtest::Fixture("pictures/expected/kep1.bml"));
    const QString target = QString::fromStdString(m_dir.Path("out/Kep1.BMP"));

    // The name goes in as the document's name and comes back as the full path of the exported
    // file.
    QString name = QStringLiteral("Kep1.BMP");
    ASSERT_EQ(theOffline.ExportDocument(name, 5), 0);
    EXPECT_EQ(name, target);
    EXPECT_EQ(legaldbtest::ReadAll(target.toStdString()), expected);

    // A second export of that name opens the earlier copy.
    {
        // Different content makes a repeated export visible. The block closes the file, so the
        // text is on disk before the next call.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    name = QStringLiteral("Kep1.BMP");
    ASSERT_EQ(theOffline.ExportDocument(name, 5), 0);
    EXPECT_EQ(name, target);
    EXPECT_EQ(legaldbtest::ReadAll(target.toStdString()), QByteArray("earlier"));
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u',').toStdString();

    // One pair has an unknown document in a known database, the other a known document in an
    // unknown database. Both must fail and leave the name as it was.
    for (const auto& [file, db] : {std::pair{"none.bmp", 5}, std::pair{"Kep1.BMP", 99}}) {
        name = QString::fromUtf8(file);
        EXPECT_EQ(theOffline.ExportDocument(name, db), -1) << file;
        EXPECT_EQ(name, QString::fromUtf8(file));
    }
}

} // namespace
