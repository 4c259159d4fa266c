// The legal-database commands against the scripted service: the contents page and its cache,
// the "Documents" rows, the search-result pages and the document download.

#include "config/KvrCommonTable.h"
#include "core/JsonValue.h"
#include "core/XMLTree.h"
#include "tests/integrations/OnlineTestSupport.h"
#include "tests/support/FakeOnlineService.h"

#include <QDir>
#include <QFile>

using testsupport::FakeHttpReply;
using testsupport::FakeOnlineService;

namespace {

// Builds contents pages, search pages and downloads from a scripted service and compares them with
// golden files, table rows and the number of requests made. A build runs in a fixed order:
// GetDatabases fills m_databases, the "Documents" table is emptied, then MakeIndexHtml fetches or
// reuses each database's tree and writes the page, the rows and the cache files. Because the
// client and its cache folder live through a whole test, a later build shows what the cache saved.
// The page path, the table and the index flag are in the global theConfig, so the fixture resets
// them at the end.
QByteArray ContentsTemplate()
{
    // The smallest template that has both things the builder looks at: the UTF-8 mark at the start
    // and "</body>", in front of which the block is put.
    return "\xEF\xBB\xBF<html><head><title>T</title></head><body>\r\n</body></html>";
}

// A failed ASSERT leaves only this helper, and the calling test goes on. Opening with WriteOnly
// empties an existing file first.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The generated block of a page: from the content div to the end of the line it ends.
QString PageBlock(const QString& page)
{
    // The whole block is one line, so the first CR LF after the opening div ends it. If either end
    // is missing the result is empty, and the golden comparison fails.
    const qsizetype from = page.indexOf(QStringLiteral("<div id=\"content\">"));
    const qsizetype to = page.indexOf(QStringLiteral("\r\n"), from);
    return from < 0 || to < 0 ? QString() : page.mid(from, to - from);
}

void ExpectGolden(const QString& block, const char* name)
{
    const QString path = testsupport::DataPath(QStringLiteral("contents/") + QString::fromLatin1(name));
    // With the variable set, the present output becomes the expected file and the comparison below
    // then passes by itself. Such a run proves nothing; the changed file has to be read by a
    // person.
    if (qEnvironmentVariableIsSet("QUILLON_WRITE_GOLDEN")) {
        // The file is closed at the end of this block, so its content is on disk before ReadAll
        // below opens it again. The final newline is added both here and in the comparison.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(block.toUtf8() + '\n');
    }
    EXPECT_EQ(block + u'\n', QString::fromUtf8(testsupport::ReadAll(path))) << name;
}

// Each page must start with the three-byte UTF-8 mark. It is cut off here so that callers can
// compare the text from its first real character.
QString ReadPage(const QString& path)
{
    const QByteArray bytes = testsupport::ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << path.toStdString();
    return QString::fromUtf8(bytes.mid(3));
}

// Database 1 (closed on a date): a heading chain eight levels deep, a leaf under each of the
// first two, a DEMO leaf, a title with inline markup and one with a script tag.
const char kCenterOne[] = R"({"children":[
 {"text":"Cégeljárás","children":[
   {"text":"Alapítás &amp; változás","children":[
     {"text":"Három","children":[{"text":"Négy","children":[{"text":"Öt","children":[
       {"text":"Hat","children":[{"text":"Hét","children":[{"text":"Nyolc","children":[
         {"text":"Mély lap","fn":"DEEP.DOC","type":"VYX0"}]}]}]}]}]}]},
     {"text":"Bejegyzés &lt;b&gt;kérelem&lt;/b&gt;","fn":"KERELEM.DOC","type":"DOC0"},
     {"text":"Minta","fn":"demo.doc","type":"demo"},
     {"text":"&lt;script&gt;alert(1)&lt;/script&gt;","fn":"x.doc","type":"DOC0"}]}]}]})";
// The smallest tree with a row: one heading, one leaf. It belongs to database 2, and a later test
// also gives it to database 1 as the mended reply.
const char kCenterTwo[] = R"({"children":[{"text":"Szerződések","children":[
 {"text":"Adásvétel","fn":"adasvetel.doc","type":"DOC0"}]}]})";

} // namespace

// Adds a running service, a client that counts as logged in and an open definitions database to
// OnlineTest. The tests call the client's methods directly and watch the service's call counts.
class OnlineContentsTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        // The order matters: the service has to run before its port is known, the port has to be
        // set before Init, and the table has to exist before a build empties and fills it.
        OnlineTest::SetUp();
        m_service = std::make_unique<FakeOnlineService>(QStringLiteral("anna"), QStringLiteral("titok"),
                                                        CNorvikWq::SignSecretEntry(), QByteArray());
        PointAt(m_service->Port());
        m_client.Init(false);
        // The token is set by hand, so no Connect call gets into the service's list of calls.
        m_client.m_token = QStringLiteral("tok-7f3a");
        ASSERT_TRUE(theConfig.m_DefinitionsDb.open(m_folder.Path(QStringLiteral("defs.db"))));
        CDokuTbl(theConfig.m_DefinitionsDb.getHandle()).create();
        // The list is deliberately out of order and its last entry has no number. The tests expect
        // database 1 first on the page and two databases in all. Database 2 has no close date,
        // which keeps it out of the cache.
        m_service->SetDatabases(R"([{"DBNum":"2","displayName":"Szerződésminták","closeDate":""},
            {"DBNum":"1","displayName":"Cégiratok","closeDate":"2026.11.30"},{"DBNum":"","displayName":"x"}])");
        m_service->SetCenter(1, kCenterOne);
        m_service->SetCenter(2, kCenterTwo);
    }
    void TearDown() override
    {
        // theConfig outlives the fixture. A page path or flag left set would make the next test
        // see a page it never built.
        theConfig.m_DefinitionsDb.close();
        theConfig.m_strContentsPage.clear();
        theConfig.m_bIndexAvailable = false;
        m_service.reset();
        OnlineTest::TearDown();
    }

    // False means that the list could not be read or that no page came out. The table is emptied
    // only after the list has arrived, so the rows seen afterwards come from this build alone.
    bool Build()
    {
        if (m_client.GetDatabases() != 0)
            return false;
        CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
        documents.deleteRecords();
        return m_client.MakeIndexHtml(ContentsTemplate(), documents);
    }
    // Reads the table into a map from file name to "database|description|lower-case
    // description|type". Two records with the same name would fall together, so the size counts
    // distinct names.
    std::map<QString, QString> Rows()
    {
        CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
        documents.open();
        std::map<QString, QString> rows;
        for (int i = 0; i < documents.recordCount(); ++i) {
            documents.getRecord(i);
            // The three texts go into one arg call, which fills all its markers in a single pass.
            // Chained calls would take the "%3" inside a description such as "100%1 kész %3" for a
            // marker.
            rows[documents.m_Name] = QStringLiteral("%1|%2|%3|%4").arg(documents.m_DbId).arg(
                documents.m_Description, documents.m_LcDescription, documents.m_Type);
        }
        return rows;
    }

    std::unique_ptr<FakeOnlineService> m_service;
    CNorvikWq m_client;
};

// The entry without a number is dropped, which leaves two, and an empty close date becomes an
// invalid one. A good reply is also kept as a file. A well-formed reply without a result gives 31;
// a truncated one and an HTTP error both give 21.
TEST_F(OnlineContentsTest, DatabaseListAndErrors)
{
    ASSERT_EQ(m_client.GetDatabases(), 0);
    ASSERT_EQ(m_client.m_databases.size(), 2u);
    EXPECT_EQ(m_client.m_databases[1].displayName, QStringLiteral("Cégiratok"));
    EXPECT_EQ(m_client.m_databases[1].closeDate.date(), QDate(2026, 11, 30));
    EXPECT_FALSE(m_client.m_databases[2].closeDate.isValid());
    EXPECT_TRUE(QFile::exists(m_client.m_centersFolder + QStringLiteral("GetDatabases.json")));

    m_service->Override(QStringLiteral("GetDatabases"), [] { return FakeHttpReply::Make(200, "{\"status\":\"OK\"}"); });
    EXPECT_EQ(m_client.GetDatabases(), 31);
    m_service->Override(QStringLiteral("GetDatabases"), [] { return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"res"); });
    EXPECT_EQ(m_client.GetDatabases(), 21);
    m_service->Override(QStringLiteral("GetDatabases"), [] { return FakeHttpReply::Make(500, "down"); });
    EXPECT_EQ(m_client.GetDatabases(), 21);
}

// The request count runs through the whole test: 2 for the first build, 3 with database 1 cached,
// 4 after its block is damaged, 6 when both are fetched again, 7 for the new close date. Database
// 2 adds one in every build that lists it, because it has no date. The steps depend on each other
// and cannot be reordered.
TEST_F(OnlineContentsTest, PageBlocksRowsAndCache)
{
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), 2);
    EXPECT_EQ(theConfig.m_strContentsPage, theConfig.m_strTempDir + QStringLiteral("contents.html"));
    EXPECT_TRUE(theConfig.m_bIndexAvailable);
    // A database that got onto the page is marked as selected; the search later asks for the
    // selected ones only.
    EXPECT_TRUE(m_client.m_databases[1].selected && m_client.m_databases[2].selected);
    const QString page = ReadPage(theConfig.m_strContentsPage);
    ExpectGolden(PageBlock(page), "online-index.html");

    // Database 1 first, dated; database 2 second with a break before it and "c2" ids.
    const qsizetype first = page.indexOf(QStringLiteral("<h1>Cégiratok - 2026. november 30.</h1>"));
    const qsizetype second = page.indexOf(QStringLiteral("<br/><h1>Szerződésminták</h1>"));
    ASSERT_GE(first, 0) << page.toStdString();
    ASSERT_GT(second, first) << page.toStdString();
    EXPECT_TRUE(page.indexOf(QStringLiteral("</body>")) > second);
    EXPECT_TRUE(page.contains(QStringLiteral("onClick=\"divOpenClose('c2-1');\"")));
    // An id lists the position at each level: c1-1-1 is the first heading under the first heading
    // of the first block. The div with that id starts closed and divOpenClose opens it.
    EXPECT_TRUE(page.contains(QStringLiteral("<div id=\"c1-1-1\" style=\"display:none\">")));
    // Depth 8 and 9: h6 with a left margin of ten pixels per level.
    EXPECT_TRUE(page.contains(QStringLiteral("<h6 style=\"margin: 0px 0px 0px 90px\"")));
    // The service sent DEEP.DOC; names are lower-cased for the link and for the row alike, so that
    // the two match.
    EXPECT_TRUE(page.contains(QStringLiteral("<ul class=\"8szint\"><li><a href=\"deep.doc\">Mély lap</a>")));
    // Consecutive leaves share one list; a DEMO leaf adds nothing.
    EXPECT_TRUE(page.contains(QStringLiteral("<ul class=\"2szint\"><li><a href=\"kerelem.doc\">")));
    // The reply has the type as "demo" in small letters, so the type is compared without regard to
    // case.
    EXPECT_FALSE(page.contains(QStringLiteral("demo.doc")));
    // Inline markup of the service becomes elements; a script tag stays text.
    EXPECT_TRUE(page.contains(QStringLiteral("Bejegyzés <b>kérelem</b>")));
    // The service's text is decoded once and escaped once on output. Skipping the decoding would
    // give "&amp;amp;" here.
    EXPECT_TRUE(page.contains(QStringLiteral("Alapítás &amp; változás")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));

    auto rows = Rows();
    // Five leaves were sent for database 1 and 2 together, and the demo one is left out: deep.doc,
    // kerelem.doc, x.doc and adasvetel.doc remain.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[QStringLiteral("kerelem.doc")], QStringLiteral("1|Bejegyzés <b>kérelem</b>|bejegyzés <b>kérelem</b>|DOC0"));
    EXPECT_EQ(rows[QStringLiteral("adasvetel.doc")], QStringLiteral("2|Adásvétel|adásvétel|DOC0"));
    EXPECT_EQ(rows.count(QStringLiteral("demo.doc")), 0u);

    // Cached: no request for the dated database (the undated one never matches its cache), the
    // same page and rows; a description with ';' survives the file.
    const QString csvPath = m_client.m_centersFolder + QStringLiteral("Documents.csv");
    QByteArray csv = testsupport::ReadAll(csvPath);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // A line holds name, database, description and type. With a ';' inside the description the
    // type can be found only behind the last one. The edit also shows where the second build gets
    // its rows: the new description can come from this file alone.
    csv.replace("deep.doc;1;Mély lap;VYX0", "deep.doc;1;Mély; lap;VYX0");
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    // The file must be closed before the build, otherwise the client could read it while part of
    // it is still in the buffer.
    file.close();
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), 3);
    // The page does not change although the description did: the cached block supplies the page,
    // Documents.csv supplies the rows.
    EXPECT_EQ(ReadPage(theConfig.m_strContentsPage), page);
    rows = Rows();
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[QStringLiteral("deep.doc")], QStringLiteral("1|Mély; lap|mély; lap|VYX0"));

    // A block that does not load is rebuilt from the cached reply, without a request.
    WriteBytes(m_client.m_centersFolder + QStringLiteral("1-20261130.xml"), "<div><h1>csonka");
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), 4);
    EXPECT_EQ(ReadPage(theConfig.m_strContentsPage), page);

    // A line without a type makes every database fetched again.
    csv.replace(";DOC0\r\n", ";\r\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), 6);
    EXPECT_EQ(Rows().size(), 4u);

    // A newer close date replaces the cached files of the older one.
    m_service->SetDatabases(R"([{"DBNum":"1","displayName":"Cégiratok","closeDate":"2026.12.10"}])");
    ASSERT_TRUE(Build());
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), 7);
    EXPECT_FALSE(QFile::exists(m_client.m_centersFolder + QStringLiteral("1-20261130.xml")));
    EXPECT_TRUE(QFile::exists(m_client.m_centersFolder + QStringLiteral("1-20261210.xml")));
}

// A percent sign could be lost in two ways: "%1" and "%3" could be taken as place markers when the
// line is put together, and "%2b" could be decoded as in an address. Both the row and the file
// must keep them as they are.
TEST_F(OnlineContentsTest, CachedRowsKeepPercentSignsThroughTheFile)
{
    ASSERT_TRUE(Build());
    // A row whose name and description hold place markers, written and read back twice.
    const QString csvPath = m_client.m_centersFolder + QStringLiteral("Documents.csv");
    QByteArray csv = testsupport::ReadAll(csvPath);
    csv.append(QStringLiteral("a%2b.doc;1;100%1 kész %3;DOC0\r\n").toUtf8());
    WriteBytes(csvPath, csv);
    // The first round reads the line appended above and writes the file anew; the second reads
    // what the client itself wrote. A fault in writing alone would show only in the second.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Build());
        const auto rows = Rows();
        ASSERT_EQ(rows.count(QStringLiteral("a%2b.doc")), 1u) << "round " << round;
        EXPECT_EQ(rows.at(QStringLiteral("a%2b.doc")), QStringLiteral("1|100%1 kész %3|100%1 kész %3|DOC0"));
    }
    EXPECT_TRUE(testsupport::ReadAll(csvPath).contains(QStringLiteral("a%2b.doc;1;100%1 kész %3;DOC0\r\n").toUtf8()));
}

// ProcessIndexHtml does the whole job by itself: it reads the list, empties the table and uses the
// program's own template. The row planted for database 9 belongs to no listed database and has to
// disappear.
TEST_F(OnlineContentsTest, RebuildEmptiesTheRowsAndUsesTheTemplate)
{
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    documents.ClearRow();
    documents.m_Name = QStringLiteral("regi.doc");
    documents.m_DbId = 9;
    documents.m_Type = QStringLiteral("DOC0");
    ASSERT_TRUE(documents.AddRow());

    ASSERT_TRUE(m_client.ProcessIndexHtml());
    EXPECT_EQ(Rows().count(QStringLiteral("regi.doc")), 0u);
    EXPECT_EQ(Rows().size(), 4u);
    const QString page = ReadPage(theConfig.m_strContentsPage);
    const qsizetype block = page.indexOf(QStringLiteral("<div id=\"content\">"));
    // The template's script stands before the block that calls it.
    EXPECT_GT(block, page.indexOf(QStringLiteral("function divOpenClose")));
    // "</div>" is six characters and CR LF two, so a difference of 8 puts "</body>" right behind
    // the generated block, with nothing in between.
    EXPECT_EQ(page.indexOf(QStringLiteral("</body>")), page.indexOf(QStringLiteral("</div>\r\n</body>")) + 8);
}

// Goes from total failure to partial failure. A build gives up only when there is nothing to show;
// one database that cannot be read must not cost the user the others.
TEST_F(OnlineContentsTest, FailuresGiveNoPage)
{
    // Logged out: nothing is asked.
    m_client.m_token.clear();
    EXPECT_FALSE(m_client.ProcessIndexHtml());
    EXPECT_TRUE(m_service->Calls().empty());

    // No databases and no cached rows: no page.
    m_client.m_token = QStringLiteral("tok-7f3a");
    m_service->SetDatabases("[]");
    EXPECT_FALSE(Build());
    EXPECT_TRUE(theConfig.m_strContentsPage.isEmpty());

    // One database fails (broken reply), the other still appears and only it is selected.
    m_service->SetDatabases(R"([{"DBNum":"1","displayName":"A","closeDate":"2026.11.30"},
                                {"DBNum":"2","displayName":"B","closeDate":""}])");
    m_service->SetCenter(1, "{\"children\":[{\"text\":\"x\",\"children\":[");
    // The build succeeds with database 2 alone. Database 1 stays unselected, so a search will not
    // ask for it.
    ASSERT_TRUE(Build());
    EXPECT_FALSE(m_client.m_databases[1].selected);
    EXPECT_TRUE(m_client.m_databases[2].selected);
    const QString page = ReadPage(theConfig.m_strContentsPage);
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>B</h1>")));
    // The break belongs between two blocks. B is second in the list but first on the page, so it
    // must not get one.
    EXPECT_FALSE(page.contains(QStringLiteral("<br/><h1>B")));
    // The broken reply is not kept: the next build asks again, and a mended reply is used.
    EXPECT_FALSE(QFile::exists(m_client.m_centersFolder + QStringLiteral("1-20261130.json")));
    m_service->SetCenter(1, kCenterTwo);
    const int before = m_service->Count(QStringLiteral("GetCenter"));
    ASSERT_TRUE(Build());
    // Both are requested: database 1 because its broken reply was not cached, database 2 because
    // it has no date. A kept broken reply would give +1 and leave the page without database 1
    // until its date changed.
    EXPECT_EQ(m_service->Count(QStringLiteral("GetCenter")), before + 2);
    EXPECT_TRUE(m_client.m_databases[1].selected);

    // A client without a cache folder leaves the working folder alone.
    {
        const QString work = m_folder.Path(QStringLiteral("work"));
        QDir().mkpath(work);
        const QString saved = QDir::currentPath();
        // With an empty cache folder the client's file names would be relative and land in the
        // working folder. The two files planted there carry names that a clean-up of old cache
        // files could match.
        ASSERT_TRUE(QDir::setCurrent(work));
        WriteBytes(work + QStringLiteral("/1-20261130.xml"), "<div/>");
        WriteBytes(work + QStringLiteral("/adat.json"), "{}");
        // No Init is called, so this client never gets a cache folder. It is given database 1 with
        // the same close date as in the name of the planted XML file.
        CNorvikWq bare;
        bare.m_databases[1] = m_client.m_databases[1];
        CDokuTbl none(theConfig.m_DefinitionsDb.getHandle());
        bare.MakeIndexHtml(ContentsTemplate(), none);
        // The working folder belongs to the whole process. It is put back before the checks, so
        // that later tests do not run in the scratch folder.
        QDir::setCurrent(saved);
        EXPECT_TRUE(QFile::exists(work + QStringLiteral("/1-20261130.xml")));
        EXPECT_TRUE(QFile::exists(work + QStringLiteral("/adat.json")));
    }

    // A template without "</body>": the block comes first.
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    // The template's own UTF-8 mark has to be taken off before the block goes in front of it.
    // Otherwise it would end up in the middle of the page, and the exact ending checked below
    // would not match.
    ASSERT_TRUE(m_client.MakeIndexHtml("\xEF\xBB\xBF<p>sablon</p>", documents));
    EXPECT_TRUE(ReadPage(theConfig.m_strContentsPage).startsWith(QStringLiteral("<div id=\"content\">")));
    EXPECT_TRUE(ReadPage(theConfig.m_strContentsPage).endsWith(QStringLiteral("</div>\r\n<p>sablon</p>")));
}

// Feeds BuildCenterNode directly with far more levels than a real table of contents has. It must
// return true, stop adding levels at its limit and build nothing below that.
TEST_F(OnlineContentsTest, DeepTreeBuildsWithoutRecursion)
{
    constexpr int kDepth = 10000;
    QByteArray json;
    // Each level opens an object and an array, so the text is nested 20000 deep and the parser has
    // to cope with that as well.
    for (int i = 0; i < kDepth; ++i)
        json += "{\"text\":\"h\",\"children\":[";
    json += "{\"text\":\"lap\",\"fn\":\"mely.doc\",\"type\":\"DOC0\"}";
    for (int i = 0; i < kDepth; ++i)
        json += "]}";
    JsonValue node = JsonValue::Parse(QString::fromLatin1(json));
    const XMLTree tree(nullptr, true);
    std::unique_ptr<XMLNode> div(tree.CreateNode(QStringLiteral("div")));
    // The builder gets the address of this pointer and may move it to where the next node belongs.
    // It owns nothing; div does. The later calls go on with it as the first one left it.
    XMLNode* current = div.get();
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    DbInfo db;
    db.dbNum = 7;
    EXPECT_TRUE(m_client.BuildCenterNode(tree, db, node, &current, 2, QStringLiteral("c1"), 0, documents));
    // The levels past the deepest one built are left out (ids grow with the depth).
    EXPECT_EQ(Rows().count(QStringLiteral("mely.doc")), 0u);
    QString text;
    tree.ToString(div.get(), text, {}, {}, -1);
    // Each id repeats the path to its heading, two characters per level. Without a limit 10000
    // levels would need about 2 x 10000 x 10000 / 2, or 100 million characters, for one set of
    // ids.
    EXPECT_LT(text.size(), 5'000'000);
    // At ten pixels per level the last heading stands at level 500. The first one past it would
    // have 5010px.
    EXPECT_TRUE(text.contains(QStringLiteral("<h6 style=\"margin: 0px 0px 0px 5000px\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("margin: 0px 0px 0px 5010px")));

    // Within the limit the leaf at the bottom is built.
    QByteArray shallow;
    for (int i = 0; i < 300; ++i)
        shallow += "{\"text\":\"h\",\"children\":[";
    // 600 spaces are added as room for the 300 closing pairs. The loop below overwrites them two
    // at a time from the end, and since "]}" is also two characters long, nothing moves.
    shallow += "{\"text\":\"lap\",\"fn\":\"mely.doc\",\"type\":\"DOC0\"}" + QByteArray(300 * 2, ' ');
    for (int i = 0; i < 300; ++i)
        shallow.replace(shallow.size() - 2 * (i + 1), 2, "]}");
    JsonValue within = JsonValue::Parse(QString::fromLatin1(shallow));
    EXPECT_TRUE(m_client.BuildCenterNode(tree, db, within, &current, 2, QStringLiteral("c2"), 0, documents));
    // The table was not emptied since the deep tree, where the count was 0, so this row comes from
    // the shallow tree.
    EXPECT_EQ(Rows().count(QStringLiteral("mely.doc")), 1u);

    // A leaf without a type: false, nothing added for it.
    JsonValue leaf = JsonValue::Parse(u"{\"text\":\"t\",\"fn\":\"a.doc\"}");
    EXPECT_FALSE(m_client.BuildCenterNode(tree, db, leaf, &current, 2, QStringLiteral("c1"), 0, documents));
    EXPECT_EQ(Rows().count(QStringLiteral("a.doc")), 0u);
}

// A page holds 20 hits and pages count from 0, so 45 hits make three: 0, 1 and 2. The page asked
// for is brought into that range, then multiplied by 20: 99 becomes 2 and starts at 40, -3 becomes
// 0.
TEST_F(OnlineContentsTest, SearchPages)
{
    ASSERT_EQ(m_client.GetDatabases(), 0);
    // GetDatabases only reads the list. The selection normally comes from building the contents
    // page, which this test skips, so it is made by hand; it becomes "1,2" in the request.
    m_client.m_databases[1].selected = true;
    m_client.m_databases[2].selected = true;
    m_service->SetHits(45);
    const QString output = theConfig.m_strTempDir + QStringLiteral("talalat.html");

    struct Case { int asked; int from; const char* range; bool prev; bool next; };
    const Case cases[] = {
        {2, 40, "45 (41-45)", true, false},
        {0, 0, "45 (1-20)", false, true},
        {99, 40, "45 (41-45)", true, false}, // past the end: the last page
        {-3, 0, "45 (1-20)", false, true},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the 45 can only come from the call. The calls further down pass
        // nullptr, so the count is optional.
        int hits = -1;
        ASSERT_EQ(m_client.GetTextResults(QStringLiteral("bérleti <szerződés>"), c.asked, &hits, output), 0) << c.asked;
        EXPECT_EQ(hits, 45);
        const auto calls = m_service->Calls();
        // Only the last request is looked at, which leaves open how many the client needs to find
        // the last page.
        EXPECT_EQ(calls.back().value(QStringLiteral("from")), QString::number(c.from)) << c.asked;
        EXPECT_EQ(calls.back().value(QStringLiteral("dbnum")), QStringLiteral("1,2"));
        EXPECT_EQ(calls.back().value(QStringLiteral("publisher")), QStringLiteral("VYX0,DOC0,0VYX,0DOC"));
        const QString page = ReadPage(output);
        EXPECT_TRUE(page.contains(QStringLiteral("Talált dokumentumok száma: ") + QString::fromLatin1(c.range)))
            << page.toStdString();
        // The markers stay in the finished page as link targets. PREV is missing on the first page
        // and NEXT on the last.
        EXPECT_EQ(page.contains(QStringLiteral("$PREV$")), c.prev) << c.asked;
        EXPECT_EQ(page.contains(QStringLiteral("$NEXT$")), c.next) << c.asked;
        EXPECT_TRUE(page.contains(QStringLiteral("<h1>Keresés: bérleti &lt;szerződés&gt;</h1>")));
        // The links to pages are numbered from 1, unlike the argument: three pages give $PAGE3$
        // and no $PAGE4$.
        EXPECT_TRUE(page.contains(QStringLiteral("href=\"$PAGE3$\"")));
        EXPECT_FALSE(page.contains(QStringLiteral("$PAGE4$")));
        EXPECT_TRUE(page.contains(QStringLiteral("divOpenClose"))); // the template around it
        if (c.asked == 2)
            ExpectGolden(PageBlock(page), "online-search-3-of-45.html");
    }
    // Hits are added to the "Documents" rows too, although no contents page was built.
    EXPECT_TRUE(Rows().count(QStringLiteral("doc41.doc")));

    // No hits; a hit without a document id or titles.
    m_service->SetHits(0);
    EXPECT_EQ(m_client.GetTextResults(QStringLiteral("x"), 0, nullptr, output), 35);
    m_service->Override(QStringLiteral("GetTextResults"), [] {
        return FakeOnlineService::Ok(R"({"hit-count":1,"items":[{"docid":"","azcim":"","jszcim":"","dbnum":"3"},)"
                                     R"({"docid":"B.DOC","azcim":"Cím","jszcim":"<i>al</i><img src=x>","dbnum":"3"}]})");
    });
    ASSERT_EQ(m_client.GetTextResults(QStringLiteral("x"), 0, nullptr, output), 0);
    const QString page = ReadPage(output);
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"Ismeretlen.doc\">?\?\?</a>"))) << page.toStdString();
    // The two titles are joined by a line break. Simple markup such as <i> becomes an element,
    // while the img tag is escaped and shows as text. Two items are printed although the reply
    // counts one.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"b.doc\">Cím <br><i>al</i>&lt;img src=x&gt;</a>")));
    m_service->Override(QStringLiteral("GetTextResults"), [] { return FakeOnlineService::Ok("{}"); });
    // A result without the expected fields gives 31, a reply that is no JSON gives 25, and no hits
    // give 35, so a caller can tell an empty search from a failed one.
    EXPECT_EQ(m_client.GetTextResults(QStringLiteral("x"), 0, nullptr, output), 31);
    m_service->Override(QStringLiteral("GetTextResults"), [] { return FakeHttpReply::Make(200, "<html>"); });
    EXPECT_EQ(m_client.GetTextResults(QStringLiteral("x"), 0, nullptr, output), 25);
}

// The name is both input and output. On success it becomes the full path of the saved file in the
// temp folder; on failure it keeps what the caller passed, and the error text says why.
TEST_F(OnlineContentsTest, FileDownload)
{
    const QByteArray document = QByteArray("PK\x03\x04", 4) + QByteArray(3000, 'd');
    m_service->SetFile(QStringLiteral("minta.doc"), document);
    m_service->SetFile(QStringLiteral("rovid.doc"), "kis dokumentum");

    QString name = QStringLiteral("minta.doc");
    QString error;
    ASSERT_EQ(m_client.GetFile(name, 1, error), 0) << error.toStdString();
    EXPECT_EQ(name, theConfig.m_strTempDir + QStringLiteral("minta.doc"));
    EXPECT_EQ(testsupport::ReadAll(name), document);
    // The file name travels in the parameter called officeversion.
    EXPECT_EQ(m_service->Calls().back().value(QStringLiteral("officeversion")), QStringLiteral("minta.doc"));

    // A short reply that is no JSON is the document itself; a JSON reply is the service's error.
    name = QStringLiteral("rovid.doc");
    ASSERT_EQ(m_client.GetFile(name, 1, error), 0);
    EXPECT_EQ(testsupport::ReadAll(name), "kis dokumentum");
    name = QStringLiteral("nincs.doc");
    // 32 is also the code for a name refused by the client itself, so only the error text tells
    // the two apart.
    EXPECT_EQ(m_client.GetFile(name, 1, error), 32);
    EXPECT_EQ(error, QStringLiteral("Nincs jogosultság (FILE)"));
    EXPECT_EQ(name, QStringLiteral("nincs.doc"));

    // Names that are not one plain file name: refused before any request.
    const std::size_t before = m_service->Calls().size();
    // The name is appended to the temp folder, so it must not contain a separator, a drive or
    // stream colon, or be "..". An empty name would point at the folder itself.
    for (const char* bad : {"../kint.doc", "al/minta.doc", "/etc/passwd", "..", "", "a:b.doc"}) {
        name = QString::fromLatin1(bad);
        EXPECT_EQ(m_client.GetFile(name, 1, error), 32) << bad;
        EXPECT_EQ(error, QStringLiteral("Érvénytelen fájlnév: ") + QString::fromLatin1(bad));
    }
    // The count has not moved, so the names were refused before anything was sent.
    EXPECT_EQ(m_service->Calls().size(), before);
    EXPECT_FALSE(QFile::exists(m_folder.Path(QStringLiteral("kint.doc"))));
}

// Checks the same rule in both places where the service's names turn into links: the contents page
// and the search results. An entry that breaks it is left out entirely, title included, without
// failing the page.
TEST_F(OnlineContentsTest, LinksFromTheServiceAreNamesOrWebAddresses)
{
    // The pages run with script and file access: a name that would be a script or another
    // place leaves its entry out of the page and the rows; the rest of the page is built.
    m_service->SetCenter(1, R"json({"children":[{"text":"Iratok","children":[
        {"text":"Rendes","fn":"RENDES.DOC","type":"DOC0"},
        {"text":"Szkript","fn":"JavaScript:alert('x')","type":"DOC0"},
        {"text":"Adat","fn":"data:text/html,<b>x</b>","type":"DOC0"},
        {"text":"Fájl","fn":"file:///etc/passwd","type":"DOC0"},
        {"text":"Másik gép","fn":"//gep/irat.doc","type":"DOC0"},
        {"text":"Idézőjel","fn":"a\"b'c.doc","type":"DOC0"},
        {"text":"Weblap","fn":"https://norvik.example/Lap.doc","type":"DOC0"}]}]})json");
    ASSERT_TRUE(Build());
    const QString page = ReadPage(theConfig.m_strContentsPage);
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"rendes.doc\">Rendes</a>"))) << page.toStdString();
    // The double quote is escaped because it would end the href attribute. The apostrophe may
    // stay, since the attribute is enclosed in double quotes.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"a&quot;b'c.doc\">Idézőjel</a>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"https://norvik.example/lap.doc\">Weblap</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("adasvetel.doc")));
    // The search ignores case because the reply writes "JavaScript:" with capitals. The titles are
    // looked for as well, to show that no entry without a link stays behind.
    for (const char* gone : {"javascript", "data:", "file:", "//gep", "Szkript", "Másik gép"})
        EXPECT_FALSE(page.contains(QString::fromUtf8(gone), Qt::CaseInsensitive)) << gone;
    auto rows = Rows();
    // Three of the seven leaves are kept, the plain name, the one with quotes and the web address,
    // and adasvetel.doc of database 2 makes four.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows.count(QStringLiteral("rendes.doc")) && rows.count(QStringLiteral("a\"b'c.doc")));

    ASSERT_EQ(m_client.GetDatabases(), 0);
    m_client.m_databases[1].selected = true;
    // Of the five hits two may stay: the plain name and the www address. The doubled backslash is
    // JSON's way to write one, so the last id is c\d.doc, refused because of the separator.
    m_service->Override(QStringLiteral("GetTextResults"), [] {
        return FakeOnlineService::Ok(R"({"hit-count":5,"items":[)"
                                     R"({"docid":"javascript:alert(1)//'","azcim":"Rossz","dbnum":"1"},)"
                                     R"({"docid":"vbscript:x","azcim":"Rossz2","dbnum":"1"},)"
                                     R"({"docid":"JÓ.DOC","azcim":"Jó","dbnum":"1"},)"
                                     R"({"docid":"www.norvik.example/b.doc","azcim":"Web","dbnum":"1"},)"
                                     R"({"docid":"c\\d.doc","azcim":"Rossz3","dbnum":"1"}]})");
    });
    const QString output = theConfig.m_strTempDir + QStringLiteral("talalat.html");
    ASSERT_EQ(m_client.GetTextResults(QStringLiteral("x"), 0, nullptr, output), 0);
    const QString results = ReadPage(output);
    // Lower-casing covers accented letters: JÓ.DOC becomes jó.doc, in the link and in the row.
    EXPECT_TRUE(results.contains(QStringLiteral("<a href=\"jó.doc\">Jó</a>"))) << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("<a href=\"www.norvik.example/b.doc\">Web</a>")));
    for (const char* gone : {"javascript", "vbscript", "Rossz", "c\\d.doc"})
        EXPECT_FALSE(results.contains(QString::fromUtf8(gone), Qt::CaseInsensitive)) << gone;
    // The rows follow the page: a hit that was left out must not get into the table either, where
    // its name could be taken for a document later.
    rows = Rows();
    EXPECT_TRUE(rows.count(QStringLiteral("jó.doc")));
    EXPECT_FALSE(rows.count(QStringLiteral("vbscript:x")));
}
