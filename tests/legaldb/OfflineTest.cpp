// The offline view over installations written by the tests: the installation check, the
// contents page from centre files, the paged search page and the document export.
#include "ContentsTestSupport.h"
#include "LegalDbTestSupport.h"

#include "config/CConfig.h"
#include "core/GeneralHelpers.h"
#include "config/KvrCommonTable.h"
#include "legaldb/COffline.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using legaldbtest::CInstall;

namespace {

// The template starts with a UTF-8 byte order mark, as ReadPage expects of the pages the builders
// write. The builders put their content directly before "</body>", so the "vége" paragraph shows
// on which side it landed.
const QByteArray kOfflineTemplate = "\xEF\xBB\xBF<html><body><p>vége</p></body></html>";

// Returns a written page as text without its byte order mark. A file that does not open gives an
// empty string and no failure of its own, so a caller that only checks for absent text would pass
// on it; pair such checks with one for text that must be there.
QString ReadPage(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The check above only records a failure and goes on, so these three bytes are cut even when
    // they are not the mark.
    return QString::fromUtf8(bytes.mid(3));
}

// Gives each test a folder to write installations in and a database with an empty documents table.
// The view (theOffline) and the settings (theConfig) are globals that outlive a test, so a test
// that changes more of them than the legal database folder has to put them back itself.
class OfflineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An in-memory database belongs to its one connection, so no rows pass from one test to
        // the next. Tests that go through ProcessIndexHtml use theConfig.m_DefinitionsDb instead
        // of this one.
        m_db.open(QStringLiteral(":memory:"));
        m_db.RegisterStringComp(false);
        CDokuTbl(m_db.getHandle()).create();
    }
    // Runs after a failed ASSERT too, so the folder set by one test does not reach the next.
    void TearDown() override { theConfig.SetLegalDbFolder(QString()); }

    // Every row of the documents table as "name|db|description|type", by name.
    QStringList Rows()
    {
        // Opened sorted by name, so that the expected lists do not depend on the order in which
        // the build added its rows. Names compare by character: "doc123.htm" comes before
        // "doc2.htm".
        CDokuTbl table(m_db.getHandle());
        table.open({}, sql::Order::By(QStringLiteral("Name")));
        QStringList rows;
        for (int i = 0; i < table.recordCount(); ++i) {
            table.getRecord(i);
            // Description and type are filled in by one call: Qt then does not search the inserted
            // description for further place markers, so a text such as "%4" in it would stay as it
            // is.
            rows << QStringLiteral("%1|%2|%3|%4").arg(table.m_Name).arg(table.m_DbId).arg(table.m_Description, table.m_Type);
        }
        return rows;
    }

    // Adds one row for each description, named by its position: the first is "doc0.htm", the
    // second "doc1.htm". SearchPagesFollowTheWholeHungarianOrder counts on that numbering. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void AddRows(const QStringList& descriptions)
    {
        CDokuTbl table(m_db.getHandle());
        int n = 0;
        for (const QString& description : descriptions) {
            table.ClearRow();
            table.m_Name = QStringLiteral("doc%1.htm").arg(n++);
            table.m_DbId = 1;
            table.m_Description = description;
            // The lower-case copy has to be kept in step by whoever adds a row; the searches below
            // type their keyword in capitals and still expect hits on mixed-case descriptions.
            table.m_LcDescription = description.toLower();
            table.m_Type = QStringLiteral("IRAT");
            ASSERT_TRUE(table.AddRow());
        }
    }

    CInstall m_dir;
    sql::Database m_db;
};

// An installation counts as found only when norvik.ini has a [norvik] section, in whatever case,
// whose Regdir and Progdir both name existing folders.
TEST_F(OfflineTest, FindInstallationNeedsTheIniAndBothFolders)
{
    m_dir.MakeDir("reg");
    m_dir.MakeDir("prog");
    const std::string reg = m_dir.Path("reg");
    const std::string prog = m_dir.Path("prog");
    struct Case
    {
        const char* label;
        std::string ini; // empty: no ini file
        bool found;
    };
    // The "progdir a file" row points at norvik.ini itself, which exists by the time of the check:
    // an existing path is not enough, it has to be a folder.
    const Case cases[] = {
        {"no ini", "", false},
        {"both folders", "[norvik]\r\nRegdir=" + reg + "\r\nProgdir=" + prog + "\r\n", true},
        {"any case", "[NORVIK]\r\nREGDIR = " + reg + "\r\nprogdir=" + prog + "\r\n", true},
        {"regdir missing", "[norvik]\r\nRegdir=" + m_dir.Path("none") + "\r\nProgdir=" + prog + "\r\n", false},
        {"progdir missing", "[norvik]\r\nRegdir=" + reg + "\r\nProgdir=" + m_dir.Path("none") + "\r\n", false},
        {"progdir a file", "[norvik]\r\nRegdir=" + reg + "\r\nProgdir=" + m_dir.Path("ini/norvik.ini") + "\r\n", false},
        {"other section", "[other]\r\nRegdir=" + reg + "\r\nProgdir=" + prog + "\r\n", false},
    };
    theConfig.SetLegalDbFolder(QString::fromStdString(m_dir.Path("ini")));
    for (const Case& c : cases) {
        // Each case starts without the ini of the case before it, so a row with an empty text
        // really tests the absent file.
        QFile::remove(QString::fromStdString(m_dir.Path("ini/norvik.ini")));
        if (!c.ini.empty())
            m_dir.Write("ini/norvik.ini", QByteArray::fromStdString(c.ini));
        // The marker shows that the out parameter is written only on success; on failure the
        // caller keeps the value it had.
        QString progDir = QStringLiteral("untouched");
        EXPECT_EQ(theOffline.FindInstallation(&progDir), c.found) << c.label;
        EXPECT_EQ(progDir, c.found ? QString::fromStdString(prog) : QStringLiteral("untouched")) << c.label;
    }
}

// Two reasons to refuse a build, tested one after the other: the designer mode probe answers true,
// then the program folder does not exist.
TEST_F(OfflineTest, ProcessIndexHtmlGivesUpWithoutAnInstallation)
{
    theOffline.SetDesignerModeProbe([] { return true; });
    EXPECT_FALSE(theOffline.ProcessIndexHtml());
    // The probe is taken off again because theOffline is global, and because the second refusal
    // must come from the installation alone.
    theOffline.SetDesignerModeProbe(nullptr);
    theConfig.SetLegalDbFolder(QString::fromStdString(m_dir.Path("ini")));
    m_dir.Write("ini/norvik.ini", QByteArray::fromStdString("[Norvik]\r\nProgdir=" + m_dir.Path("none") + "\r\n"));
    // A refused start leaves the earlier contents page in force. This differs from a build that
    // starts and then finds nothing to link, which clears the setting (see
    // ProcessIndexHtmlOverAnInstallation).
    theConfig.m_strContentsPage = QStringLiteral("old.html");
    EXPECT_FALSE(theOffline.ProcessIndexHtml());
    EXPECT_EQ(theConfig.m_strContentsPage, QStringLiteral("old.html")); // nothing started, nothing changed
}

TEST_F(OfflineTest, ContentsPageFromTwoCentreFiles)
{
    // CWI-2 bytes, CR LF lines, a trailing "@…~" part, a level skipped, an unknown kind, a file
    // linked twice and a title that looks like markup.
    const std::string first = m_dir.Write("db1/01cent_irat.mn1",
                                          "1 FEJLEC 0 ~  ELSO RESZ  \r\n"
                                          "1.1 IRAT 0 DOC11.HTM ~F\xA0jl dokumentum\r\n"
                                          "1.2 FEJLEC 0 ~masodik\r\n"
                                          "1.2.3 IRAT 0 DOC123.HTM ~Mely dokumentum@ref 12~\r\n"
                                          "1.2.3.4.5 IRAT 0 DEEP.HTM ~Melyebb\r\n"
                                          "1.3 SZOVEG 0 DOC11.HTM ~Ismetelt\r\n"
                                          "1.4 EGYEB 0 SKIP.HTM ~Kihagyott\r\n"
                                          "1.5 IRAT 0 XSS.HTM ~<script>alert(1)</script>\r\n"
                                          "csak@valami~\r\n");
    // This file ends its line with a bare LF, unlike the first one, and both forms have to be
    // read.
    const std::string second = m_dir.Write("db2/02cent_irat.mn1", "1 IRAT 0 DOC2.HTM ~Masodik adatbazis\n");
    const std::string output = m_dir.Path("contents.html");
    CDokuTbl documents(m_db.getHandle());
    ASSERT_TRUE(theOffline.BuildIndexPage(kOfflineTemplate,
                                          {{1, QStringLiteral("Elso"), QString::fromStdString(first)},
                                           {2, QStringLiteral("Masodik"), QString::fromStdString(second)}},
                                          documents, QString::fromStdString(output)));
    const QString page = ReadPage(output);
    // A block's id is "c", the database number and the heading's code with dashes for dots:
    // heading 1.2 of database 1 gives c1-1-2. Its tag is one level below its depth, so code 1 is
    // h2 and 1.2 is h3. The list class counts the open blocks around it: 0szint directly under the
    // title, 2szint inside 1.2. The entry 1.2.3.4.5 has no heading of its own above it and joins
    // the list of 1.2, the nearest one.
    const QString expected =
        "<div id=\"content\"><h1>Elso</h1>"
        "<h2 onClick=\"divOpenClose('c1-1');\">Elso resz</h2><div id=\"c1-1\" style=\"display:none\">"
        "<ul class=\"1szint\"><li><a href=\"doc11.htm\">Fájl dokumentum</a></li></ul>"
        "<h3 onClick=\"divOpenClose('c1-1-2');\">Masodik</h3><div id=\"c1-1-2\" style=\"display:none\">"
        "<ul class=\"2szint\"><li><a href=\"doc123.htm\">Mely dokumentum</a></li>"
        "<li><a href=\"deep.htm\">Melyebb</a></li></ul></div>"
        "<ul class=\"1szint\"><li><a href=\"doc11.htm\">Ismetelt</a></li>"
        "<li><a href=\"xss.htm\">&lt;script&gt;alert(1)&lt;/script&gt;</a></li></ul></div>"
        "<br /><h1>Masodik</h1><ul class=\"0szint\"><li><a href=\"doc2.htm\">Masodik adatbazis</a></li></ul>"
        "</div>\r\n";
    // The whole page is compared, so stray output for the skipped EGYEB line or for the line
    // without a code would show here.
    EXPECT_EQ(page, QStringLiteral("<html><body><p>vége</p>") + expected + QStringLiteral("</body></html>"));
    // The second link to doc11.htm adds no second row, and the row keeps the title of the first.
    // The table holds the raw titles, markup included; escaping happens only when a page is
    // written, so code that shows a row must escape it.
    EXPECT_EQ(Rows(), (QStringList{"deep.htm|1|Melyebb|IRAT", "doc11.htm|1|Fájl dokumentum|IRAT",
                                   "doc123.htm|1|Mely dokumentum|IRAT", "doc2.htm|2|Masodik adatbazis|IRAT",
                                   "xss.htm|1|<script>alert(1)</script>|IRAT"}));
}

// A line may still go into a block that a later heading closed in the file (its level's entry is
// that block's): its link stays in that block, before everything written after the block.
TEST_F(OfflineTest, ContentsLinksOfAnEarlierBlockStayInIt)
{
    // Heading 2 closes the blocks of 1 and 1.1 but replaces only the entry of its own level. For
    // 2.1.1 the second level still points at the block of 1.1, so A goes there; 2.1 looks at the
    // first level and goes under 2; 2.1.2 goes to the block of 1.1 again.
    const std::string centre = m_dir.Write("db1/01cent_irat.mn1",
                                           "1 FEJLEC 0 ~egy\r\n"
                                           "1.1 FEJLEC 0 ~egy-egy\r\n"
                                           "2 FEJLEC 0 ~ketto\r\n"
                                           "2.1.1 IRAT 0 A.HTM ~A\r\n"
                                           "2.1 IRAT 0 B.HTM ~B\r\n"
                                           "2.1.2 IRAT 0 C.HTM ~C & D\r\n");
    const std::string output = m_dir.Path("contents.html");
    CDokuTbl documents(m_db.getHandle());
    ASSERT_TRUE(theOffline.BuildIndexPage(kOfflineTemplate, {{1, QStringLiteral("T"), QString::fromStdString(centre)}},
                                          documents, QString::fromStdString(output)));
    // A and C stand in one list although B was read between them: a late link continues the
    // block's existing list instead of opening a new one.
    EXPECT_EQ(ReadPage(output),
              QStringLiteral("<html><body><p>vége</p><div id=\"content\"><h1>T</h1>"
                             "<h2 onClick=\"divOpenClose('c1-1');\">Egy</h2><div id=\"c1-1\" style=\"display:none\">"
                             "<h3 onClick=\"divOpenClose('c1-1-1');\">Egy-egy</h3>"
                             "<div id=\"c1-1-1\" style=\"display:none\"><ul class=\"2szint\">"
                             "<li><a href=\"a.htm\">A</a></li><li><a href=\"c.htm\">C &amp; D</a></li></ul></div></div>"
                             "<h2 onClick=\"divOpenClose('c1-2');\">Ketto</h2><div id=\"c1-2\" style=\"display:none\">"
                             "<ul class=\"1szint\"><li><a href=\"b.htm\">B</a></li></ul></div>"
                             "</div>\r\n</body></html>"));
    EXPECT_EQ(Rows(), (QStringList{"a.htm|1|A|IRAT", "b.htm|1|B|IRAT", "c.htm|1|C & D|IRAT"}));
}

// A build fails as a whole when a listed centre file does not open or when no document comes out
// of it, and in both cases it leaves no output file.
TEST_F(OfflineTest, ContentsPageFailuresAndTemplateWithoutBody)
{
    const std::string centre = m_dir.Write("db1/01cent_irat.mn1", "1 IRAT 0 A.HTM ~A\r\n");
    // A centre with headings alone: it is read without trouble but yields no document.
    const std::string headings = m_dir.Write("db3/03cent_irat.mn1", "1 FEJLEC 0 ~Csak fejlec\r\n");
    const std::string output = m_dir.Path("contents.html");
    CDokuTbl documents(m_db.getHandle());
    // A listed centre that cannot be opened ends the build; no document row: no page.
    EXPECT_FALSE(theOffline.BuildIndexPage(kOfflineTemplate, {{1, "A", QString::fromStdString(m_dir.Path("none"))}},
                                           documents, QString::fromStdString(output)));
    EXPECT_FALSE(theOffline.BuildIndexPage(kOfflineTemplate, {{3, "C", QString::fromStdString(headings)}}, documents,
                                           QString::fromStdString(output)));
    EXPECT_FALSE(m_dir.Exists("contents.html"));
    // Without a "</body>" to write before, the content goes ahead of the whole template. This
    // template has no byte order mark, yet ReadPage still expects one, so the builder has to put
    // it there itself.
    ASSERT_TRUE(theOffline.BuildIndexPage("<p>no body</p>", {{1, "A", QString::fromStdString(centre)}}, documents,
                                          QString::fromStdString(output)));
    EXPECT_TRUE(ReadPage(output).startsWith(QStringLiteral("<div id=\"content\"><h1>A</h1>")));
    EXPECT_TRUE(ReadPage(output).endsWith(QStringLiteral("</div>\r\n<p>no body</p>")));
}

TEST_F(OfflineTest, ContentsPageSurvivesHostileCentreFiles)
{
    // 2,000 headings each one level deeper, a 1 MB line, binary bytes and a line without tokens.
    QByteArray deep;
    // The code grows by ".1" each turn: the first heading is "1", the last has 2000 parts, and the
    // link after the loop has 2001 parts and so belongs in the innermost block. A build that
    // recursed once for each level would be strained here.
    QByteArray code = "1";
    for (int i = 0; i < 2000; ++i) {
        deep += code + " FEJLEC 0 ~h\r\n";
        code += ".1";
    }
    deep += code + " IRAT 0 BOTTOM.HTM ~Legalul\r\n";
    deep += "1 IRAT 0 LONG.HTM ~" + QByteArray(1 << 20, 'x') + "\r\n";
    // The length is given because the text holds a zero byte, at which a constructor that measures
    // the string would stop. The 26 bytes count the line break.
    deep += QByteArray("1 IRAT 0 BIN.HTM ~a\x01\xff\x00zz\r\n", 26);
    deep += "~\r\n@~\r\n\r\n";
    const std::string centre = m_dir.Write("db1/01cent_irat.mn1", deep);
    const std::string output = m_dir.Path("contents.html");
    CDokuTbl documents(m_db.getHandle());
    ASSERT_TRUE(theOffline.BuildIndexPage(kOfflineTemplate, {{1, "A", QString::fromStdString(centre)}}, documents,
                                          QString::fromStdString(output)));
    const QString page = ReadPage(output);
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"bottom.htm\">Legalul</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"long.htm\">") + QString(1 << 20, u'x') + QStringLiteral("</a>")));
    // One row each for bottom.htm, long.htm and bin.htm; the 2000 headings and the lines without
    // tokens add none.
    EXPECT_EQ(Rows().size(), 3);
}

TEST_F(OfflineTest, SearchPagesAndLinks)
{
    QStringList many;
    // The number is padded to two digits, so that sorting by description is the same as counting:
    // "Találat 04" comes before "Találat 10".
    for (int i = 0; i < 45; ++i)
        many << QStringLiteral("Találat %1").arg(i, 2, 10, QChar(u'0'));
    AddRows(many);
    const std::string output = m_dir.Path("search.html");
    const QString path = QString::fromStdString(output);
    struct Case
    {
        int page;
        const char* counted;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The page argument counts from 0 while the shown numbers and the $PAGEn$ links count from 1,
    // with 20 hits on a page. Page 1 of 45 hits therefore shows 21-40, that is Találat 20 to
    // Találat 39, and marks link 2 as active. Three pages fit into the row of links, so neither
    // $HOME$ nor $END$ appears. A page number out of range is moved to the nearest page: 99
    // becomes 2, -3 becomes 0.
    const Case cases[] = {
        {1, "45 (21-40)",
         {"<a href=\"$PAGE1$\"> 1 </a>", "<a href=\"$PAGE2$\" class=\"active\"> 2 </a>", "$PAGE3$", "$PREV$", "$NEXT$",
          "Találat 20", "Találat 39"},
         {"$PAGE4$", "$END$", "$HOME$", "Találat 19<", "Találat 40"}},
        {2, "45 (41-45)", {"$PREV$", "Találat 44"}, {"$NEXT$", "$END$"}},
        {99, "45 (41-45)", {"$PREV$"}, {"$NEXT$"}}, // clamped to the last page
        {-3, "45 (1-20)", {"$NEXT$", "Találat 00"}, {"$PREV$"}},
    };
    for (const Case& c : cases) {
        int count = -1;
        // The keyword is in capitals with an accented letter, so matching has to ignore case
        // beyond ASCII, which SQLite's built-in LIKE does not do. The heading of the page repeats
        // the keyword as typed.
        ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QStringLiteral("TALÁLAT"), c.page,
                                            &count, path),
                  0);
        EXPECT_EQ(count, 45);
        const QString page = ReadPage(output);
        EXPECT_TRUE(page.contains(QStringLiteral("<h1>Keresés: TALÁLAT</h1>"))) << c.page;
        EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"talalt\">Talált dokumentumok száma: ") + c.counted + "</p>"))
            << c.page;
        for (const char* text : c.present)
            EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << c.page << " " << text;
        for (const char* text : c.absent)
            EXPECT_FALSE(page.contains(QString::fromUtf8(text))) << c.page << " " << text;
    }
    // The output still holds the page of the last case, which was moved to page 0, so its list
    // starts with the first row.
    EXPECT_TRUE(ReadPage(output).contains(
        QStringLiteral("<ul class=\"1szint\"><br /><li><a href=\"doc0.htm\"> <br />Találat 00</a></li>")));

    int count = -1;
    // A search without hits is a success: it returns 0 and writes a page that has the count but no
    // range and no page links.
    ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QStringLiteral("nincs"), 0, &count, path), 0);
    EXPECT_EQ(count, 0);
    const QString none = ReadPage(output);
    EXPECT_TRUE(none.contains(QStringLiteral(">Talált dokumentumok száma: 0</p>")));
    EXPECT_FALSE(none.contains(QStringLiteral("$PAGE")));
    EXPECT_FALSE(none.contains(QStringLiteral("$NEXT$")));
    // An empty template is the failure, with -1. The count pointer may be null.
    EXPECT_EQ(COffline::BuildSearchPage(QByteArray(), m_db.getHandle(), QStringLiteral("x"), 0, nullptr, path), -1);
}

// 500 hits at 20 a page make 25 pages, more than the 20 links shown at once. On page 0 the links
// are 1 to 20 and $END$ leads past them. On page 20 the window has stopped at the end, links 6 to
// 25, so $HOME$ appears and $END$ goes.
TEST_F(OfflineTest, SearchWindowOfManyPages)
{
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("Sor %1").arg(i, 3, 10, QChar(u'0'));
    AddRows(many);
    const QString path = QString::fromStdString(m_dir.Path("search.html"));
    // 25 pages: the window of 20 links moves with the page.
    ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QStringLiteral("sor"), 0, nullptr, path), 0);
    QString page = ReadPage(m_dir.Path("search.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("$PAGE20$")));
    EXPECT_FALSE(page.contains(QStringLiteral("$PAGE21$")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"$END$\"> &gt;&gt; </a>")));
    EXPECT_FALSE(page.contains(QStringLiteral("$HOME$")));
    ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QStringLiteral("sor"), 20, nullptr, path), 0);
    page = ReadPage(m_dir.Path("search.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"$HOME$\"> &lt;&lt; </a>")));
    // The five pages before the window are reached through $HOME$ only; link 6 is the first one
    // shown.
    EXPECT_FALSE(page.contains(QStringLiteral("$PAGE5$\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("$PAGE6$")));
    EXPECT_TRUE(page.contains(QStringLiteral("$PAGE25$")));
    EXPECT_FALSE(page.contains(QStringLiteral("$END$")));
}

TEST_F(OfflineTest, SearchKeywordIsLiteralAndOrderIsHungarian)
{
    AddRows({QStringLiteral("B iratminta"), QStringLiteral("Ágnes 100% kész"), QStringLiteral("Ab_c"),
             QStringLiteral("Abxc"), QStringLiteral("O'Neil")});
    const std::string output = m_dir.Path("search.html");
    struct Case
    {
        const char* keyword;
        int hits;
    };
    // As a wildcard "_" or "%" would hit all five rows; taken literally each hits one. The quote
    // must be found in "O'Neil" and must not end the SQL text, or the fourth keyword would hit
    // every row instead of none. The case with five hits has to stay last, because the order check
    // below reads the page it leaves.
    for (const Case& c : {Case{"_", 1}, Case{"%", 1}, Case{"'", 1}, Case{"' OR 1=1 --", 0}, Case{"", 5}}) {
        int count = -1;
        ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QString::fromUtf8(c.keyword), 0,
                                            &count, QString::fromStdString(output)),
                  0);
        EXPECT_EQ(count, c.hits) << c.keyword;
    }
    const QString page = ReadPage(output);
    const qsizetype ab = page.indexOf(QStringLiteral("Ab_c"));
    const qsizetype agnes = page.indexOf(QStringLiteral("Ágnes"));
    const qsizetype b = page.indexOf(QStringLiteral("B iratminta"));
    // "Á" sorts with "A", so the next letter decides and "Ab_c" comes before "Ágnes". A comparison
    // by character code would put "Ágnes" after "B iratminta".
    EXPECT_TRUE(ab >= 0 && ab < agnes && agnes < b) << page.toStdString();
}

// Every page of a search lists the hits that sorting them all in the Hungarian order gives for
// its place (equal descriptions in the table's order), page after page and after the rows
// change; the order kept for the paging is the connection's own.
TEST_F(OfflineTest, SearchPagesFollowTheWholeHungarianOrder)
{
    using namespace Qt::StringLiterals;
    // Accents, double letters, case and digits, with repeated descriptions.
    const QStringList words = {u"Irat cs"_s,  u"irat C"_s,    u"Irat á"_s,  u"Irat a"_s,   u"IRAT zs"_s,
                               u"Irat z"_s,   u"irat ö"_s,    u"Irat ő"_s,  u"Irat 10"_s,  u"Irat 9"_s,
                               u"Irat ccs"_s, u"Irat o"_s,    u"irat ó"_s,  u"Irat - b"_s, u"Irat  b"_s};
    QStringList descriptions;
    // Enough hits that later pages read the order on from where an earlier page left it, through
    // runs of equal descriptions.
    for (int i = 0; i < 530; ++i)
        descriptions << words[(i * 7) % words.size()] + (i % 3 == 0 ? QString() : QStringLiteral(" %1").arg(i % 4));
    // This row has no "irat" in it and must not be found. It takes the name doc530.htm, so the row
    // added later is number 531.
    descriptions << QStringLiteral("Más dokumentum");
    AddRows(descriptions);
    // Works out the expected result without the database: filter, sort by CompareHungarian, and
    // name each hit by its index, as AddRows does.
    const auto expectedOrder = [&](const QStringList& all) {
        std::vector<int> order;
        for (int i = 0; i < all.size(); ++i)
            if (all[i].toLower().contains(u"irat"))
                order.push_back(i);
        // The sort must be stable, because equal descriptions are expected in the order in which
        // their rows were added.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return CompareHungarian(all[a], all[b], false) < 0; });
        QStringList names;
        for (const int i : order)
            names << QStringLiteral("doc%1.htm").arg(i);
        return names;
    };
    const std::string output = m_dir.Path("search.html");
    // Builds one page over the given connection and returns the document names on it in order. The
    // pattern takes only links that open a list item.
    const auto pageNames = [&](sqlite3* db, int page) {
        EXPECT_EQ(COffline::BuildSearchPage(kOfflineTemplate, db, QStringLiteral("IRAT"), page, nullptr,
                                            QString::fromStdString(output)),
                  0);
        QStringList names;
        static const QRegularExpression link(QStringLiteral("<li><a href=\"([^\"]+)\">"));
        for (const QRegularExpressionMatch& m : link.globalMatch(ReadPage(output)))
            names << m.captured(1);
        return names;
    };
    QStringList expected = expectedOrder(descriptions);
    ASSERT_EQ(expected.size(), 530);
    // The pages are asked for out of order, forwards, backwards and with long jumps, so a kept
    // order is both reused and extended. Page 26 is the last: 530 hits leave ten for it, and mid()
    // gives just those ten.
    for (const int page : {2, 0, 12, 26, 1, 13}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pageNames(m_db.getHandle(), page), expected.mid(page * 20, 20));
    }

    // A row that sorts into page 4, added between two pages: the next pages follow the new rows.
    descriptions << QStringLiteral("IRAT 0 első");
    // The row is added through a table object of its own and not through the view, so the search
    // has to notice the change by itself.
    CDokuTbl added(m_db.getHandle());
    added.ClearRow();
    added.m_Name = QStringLiteral("doc531.htm");
    added.m_DbId = 1;
    added.m_Description = descriptions.back();
    added.m_LcDescription = descriptions.back().toLower();
    added.m_Type = QStringLiteral("IRAT");
    ASSERT_TRUE(added.AddRow());
    expected = expectedOrder(descriptions);
    // Page 1 lies before the new row's place; page 3 holds the row and what it pushed on by one
    // place.
    EXPECT_EQ(pageNames(m_db.getHandle(), 1), expected.mid(20, 20));
    // Guards the test data: if the word list changed, the new row could sort onto another page and
    // the check after this would prove less. Index 3 is the fourth page.
    EXPECT_EQ(expected.indexOf(QStringLiteral("doc531.htm")) / 20, 3);
    EXPECT_EQ(pageNames(m_db.getHandle(), 3), expected.mid(60, 20));
    EXPECT_EQ(pageNames(m_db.getHandle(), 0), expected.mid(0, 20));

    // Another connection with other rows gets its own order.
    sql::Database other;
    other.open(QStringLiteral(":memory:"));
    CDokuTbl table(other.getHandle());
    table.create();
    table.ClearRow();
    table.m_Name = QStringLiteral("masik.htm");
    table.m_DbId = 1;
    table.m_Description = QStringLiteral("Irat a másikban");
    table.m_LcDescription = table.m_Description.toLower();
    table.m_Type = QStringLiteral("IRAT");
    ASSERT_TRUE(table.AddRow());
    // Same keyword, other connection, asked between two pages of the first: neither may be
    // answered from the other's order.
    EXPECT_EQ(pageNames(other.getHandle(), 0), QStringList{QStringLiteral("masik.htm")});
    EXPECT_EQ(pageNames(m_db.getHandle(), 1), expected.mid(20, 20));
}

// A name has to be a plain file name: empty names, parent folders, separators of either kind and a
// leading blank are all refused with -1. The argument also carries the result, being replaced by
// the full path on success, so it must stay as it was on failure.
TEST_F(OfflineTest, ExportRefusesNamesOutsideTheTemporaryFolder)
{
    for (const char* bad : {"", "../secret.htm", "sub/doc.htm", "..", "a\\b.htm", " doc.htm"}) {
        QString name = QString::fromUtf8(bad);
        EXPECT_EQ(theOffline.ExportDocument(name, 1), -1) << bad;
        EXPECT_EQ(name, QString::fromUtf8(bad));
    }
}

} // namespace

namespace {

TEST_F(OfflineTest, ProcessIndexHtmlOverAnInstallation)
{
    const QString savedTemp = theConfig.m_strTempDir;
    m_dir.MakeDir("out");
    m_dir.MakeDir("cd");
    theConfig.m_strTempDir = QString::fromStdString(m_dir.Path("out/"));
    // The full build works on this database and not on the fixture's. Nothing in the test creates
    // the documents table in it; Init or the build has to.
    theConfig.m_DefinitionsDb.open(QStringLiteral(":memory:"));
    theConfig.SetLegalDbFolder(QString::fromStdString(m_dir.Path("ini")));
    // Only the program folder is named here. The build is expected to do without Regdir.
    m_dir.Write("ini/norvik.ini", QByteArray::fromStdString("[NORVIK]\r\nprogdir=" + m_dir.Path("prog") + "\r\n"));
    // The database number chooses the files: 5 gives the names starting with "05" in CIMDIR. The
    // name and the part of 05datum.dat before "#" make up the title, "Adatbazis 5 - 2024.03.01".
    m_dir.Write("prog/dvddatabase.ini",
                QByteArray::fromStdString("CDDRIVE=" + m_dir.Path("cd") + "\r\nTMPDIR=" + m_dir.Path("tmp") +
                                          "\r\nDATABASENO=5\r\nDATABASENAME=Adatbazis 5\r\nCIMDIR=" + m_dir.Path("db5/") +
                                          "\r\n"));
    m_dir.Write("db5/05cimmut.mn1", legaldbtest::TitleHeader(75, 10) + "titles\r\n");
    m_dir.Write("db5/05datum.dat", "2024.03.01#release\r\n");
    const std::string centre = m_dir.Write("db5/05cent_irat.mn1", "1 IRAT 0 D5.HTM ~Otos\r\n");

    theOffline.Init();
    ASSERT_TRUE(theOffline.ProcessIndexHtml());
    const QString path = QString::fromStdString(m_dir.Path("out/contents.html"));
    EXPECT_EQ(theConfig.m_strContentsPage, path);
    EXPECT_TRUE(theConfig.m_bIndexAvailable);
    const QString page = ReadPage(path.toStdString());
    // ProcessIndexHtml brings its own template. The page must hold the function that the headings'
    // onClick calls by name, or the closed blocks could not be opened.
    EXPECT_TRUE(page.contains(QStringLiteral("function divOpenClose(id)")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Adatbazis 5 - 2024.03.01</h1><ul class=\"0szint\">"
                                             "<li><a href=\"d5.htm\">Otos</a></li></ul></div>\r\n</body>")));
    CDokuTbl documents(theConfig.m_DefinitionsDb.getHandle());
    EXPECT_EQ(documents.totalRecordCount(), 1);

    // Without a centre file nothing is linked: the rows are gone and the contents page is off.
    QFile::remove(QString::fromStdString(centre));
    // This build starts, unlike the refused ones, and so clears what the last one left: the old
    // rows would otherwise still be found by a search whose contents page is gone.
    EXPECT_FALSE(theOffline.ProcessIndexHtml());
    EXPECT_EQ(theConfig.m_strContentsPage, QString());
    EXPECT_FALSE(theConfig.m_bIndexAvailable);
    EXPECT_EQ(documents.totalRecordCount(), 0);
    theOffline.Exit();
    theConfig.m_DefinitionsDb.close();
    theConfig.m_strTempDir = savedTemp;
}

// A contents build that waits in a centre file that does not answer (a named pipe without a
// writer) holds no lock of the view: the search page and the document export answer meanwhile,
// and the build goes on once the file answers.
TEST_F(OfflineTest, AWaitingCentreFileHoldsNoLockOfTheView)
{
    const QString savedTemp = theConfig.m_strTempDir;
    m_dir.MakeDir("out");
    theConfig.m_strTempDir = QString::fromStdString(m_dir.Path("out/"));
    theConfig.m_DefinitionsDb.open(QStringLiteral(":memory:"));
    legaldbtest::WriteStartInstallation(m_dir, "install/", "Jogszabalyok", QByteArray());
    theConfig.SetLegalDbFolder(QString::fromStdString(m_dir.Path("install/ini")));
    const std::string centre = m_dir.Path("install/db05/05cent_irat.mn1");
    // The ordinary file has to go first, since mkfifo fails on a name that exists.
    ASSERT_EQ(::unlink(centre.c_str()), 0);
    ASSERT_EQ(::mkfifo(centre.c_str(), 0600), 0);
    // The file answers with its line and its end, whatever the test found.
    bool answered = false;
    // Lets the waiting build go on. It works once only: a second call would find no reader and
    // spend all its tries.
    const auto answer = [&] {
        if (std::exchange(answered, true))
            return;
        // A writer can open a FIFO only while its reader has it open: try until the build's
        // open stands (bounded, so a failing test still ends).
        int fd = -1;
        for (int turn = 0; turn < 1000 && fd < 0; ++turn) {
            // Without a reader a non-blocking open fails at once, where a plain one would hang the
            // test if the build never came to the file. A thousand tries 10 ms apart give it about
            // ten seconds.
            fd = ::open(centre.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd >= 0) {
            // The line is far smaller than a pipe's buffer, so the write does not wait. Closing
            // the pipe afterwards gives the build its end of file, without which it would go on
            // waiting for more lines.
            const QByteArray line = "1 IRAT 0 BERLET.HTM ~Berleti szerzodes\r\n";
            [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), std::size_t(line.size()));
            ::close(fd);
        }
    };

    theOffline.Init();
    // Set by the builder's thread; its final value counts only after the join.
    std::atomic<bool> built{false};
    std::thread builder([&] { built = theOffline.ProcessIndexHtml(); });
    // The build waits in the file for a while: no other file read takes that long.
    int waiting = 0;
    // InFileRead may be true for a moment during any short read, so six sightings in a row, 50 ms
    // apart, are needed and one miss starts the count again. The loop gives up after about 15
    // seconds.
    for (int turn = 0; turn < 300 && waiting < 6; ++turn) {
        waiting = theOffline.InFileRead() ? waiting + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // From here to the join only EXPECT may be used: an ASSERT would return while the builder
    // thread is still joinable, and destroying such a thread ends the whole program.
    EXPECT_EQ(waiting, 6) << "the build never waited in the centre file";

    const QString searchPath = QString::fromStdString(m_dir.Path("out/search.html"));
    // Goes through the view's own MakeSearchHtml, which could wait on a lock of the view; the
    // static BuildSearchPage would not test that. Only finishing in time counts, so the result is
    // not looked at.
    auto search = std::async(std::launch::async, [&] {
        int count = -1;
        return theOffline.MakeSearchHtml(QStringLiteral("szerzodes"), 0, &count, searchPath);
    });
    auto exported = std::async(std::launch::async, [&] {
        // No such document exists, and none is needed: the call has to come back, whatever its
        // answer.
        QString name = QStringLiteral("nincs.htm");
        return theOffline.ExportDocument(name, 5);
    });
    // The centre file is not answered until both waits are over, so a call that needs the build's
    // lock runs into the five seconds instead of finishing late and passing.
    EXPECT_EQ(search.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the search waited for the build";
    EXPECT_EQ(exported.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the export waited for the build";
    // Must come before the join, which would otherwise wait for a build that itself waits for this
    // answer.
    answer();
    builder.join();
    search.wait();
    exported.wait();
    EXPECT_TRUE(built);
    EXPECT_TRUE(ReadPage(m_dir.Path("out/contents.html")).contains(QStringLiteral("<a href=\"berlet.htm\">")));
    theOffline.Exit();
    theConfig.m_DefinitionsDb.close();
    theConfig.m_strTempDir = savedTemp;
}

TEST_F(OfflineTest, ContentsAndExportOverAMappedDrive)
{
    // The title folder and the library's temporary folder are on drive Q:, which the profile maps
    // to "medium". The working folder holds a folder literally named "Q:" with a centre file of
    // its own: it must never be read, nor anything written there.
    const QString savedTemp = theConfig.m_strTempDir;
    const QString savedWork = QDir::currentPath();
    // The drive mapping lives in the profile of these services. They are local to the test, so the
    // former ones must be set again before it ends.
    platform::CHeadlessAppServices services(QString::fromStdString(m_dir.Path("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    services.Profile().WriteProfileString(QStringLiteral("LegalDb\\Drives"), QStringLiteral("Q"),
                                          QString::fromStdString(m_dir.Path("medium")));
    m_dir.MakeDir("out");
    m_dir.MakeDir("medium/tmp");
    m_dir.Write("work/Q:/db05/05cent_irat.mn1", "1 IRAT 0 DECOY.HTM ~Csali\r\n");
    m_dir.MakeDir("work/Q:/tmp");
    // With this working folder, a path such as Q:/db05 that is taken literally as a relative one
    // would find the decoy instead of failing unnoticed.
    QDir::setCurrent(QString::fromStdString(m_dir.Path("work")));
    theConfig.m_strTempDir = QString::fromStdString(m_dir.Path("out/"));
    theConfig.m_DefinitionsDb.open(QStringLiteral(":memory:"));
    theConfig.SetLegalDbFolder(QString::fromStdString(m_dir.Path("ini")));
    m_dir.Write("ini/norvik.ini", QByteArray::fromStdString("[Norvik]\r\nRegdir=Q:\\\r\nProgdir=" + m_dir.Path("prog") +
                                                            "\r\n"));
    // The paths say DB05 while the folder on disk is db05, so the lookup has to ignore case as
    // well as map the drive and turn the backslashes.
    m_dir.Write("prog/dvddatabase.ini", "TMPDIR=Q:\\tmp\\\r\nINIDIR=Q:\\tmp\\\r\nDATABASENO=5\r\n"
                                        "DATABASENAME=Adatbazis 5\r\nCIMDIR=Q:\\DB05\\\r\nDATDIR=Q:\\DB05\\\r\n");
    m_dir.Write("medium/db05/05cimmut.mn1", legaldbtest::TitleHeader(75, 10) + "titles\r\n");
    m_dir.Write("medium/db05/05datum.dat", "2024.03.01#release\r\n");
    m_dir.Write("medium/db05/05cent_irat.mn1", "1 IRAT 0 D5.HTM ~Otos\r\n1 IRAT 0 KEP1.BMP ~Kep\r\n");
    // The picture's data for the export below: kep1.bmp is a link in the centre file but has no
    // file of that name on the medium.
    for (const char* pair : {"pictbml1.ptr", "pictbml1.dat"})
        m_dir.Write(std::string("medium/db05/") + pair,
                    legaldbtest::ReadAll(legaldbtest::Fixture("pictures/pair/") + pair));

    theOffline.Init();
    EXPECT_TRUE(theOffline.FindInstallation());
    ASSERT_TRUE(theOffline.ProcessIndexHtml());
    const QString page = ReadPage(m_dir.Path("out/contents.html"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Adatbazis 5 - 2024.03.01</h1><ul class=\"0szint\">"
                                             "<li><a href=\"d5.htm\">Otos</a></li><li><a href=\"kep1.bmp\">Kep</a></li>")))
        << page.toStdString();
    // Links are written in lower case, so the decoy's DECOY.HTM would appear as "decoy".
    EXPECT_FALSE(page.contains(QStringLiteral("decoy")));

    // A document link: extracted into the installation's temporary folder, taken over into the
    // program's, registered for deletion; nothing stays behind on the drive.
    QString name = QStringLiteral("kep1.bmp");
    ASSERT_EQ(theOffline.ExportDocument(name, 5), 0);
    EXPECT_EQ(name, QString::fromStdString(m_dir.Path("out/kep1.bmp")));
    EXPECT_EQ(legaldbtest::ReadAll(name.toStdString()),
              legaldbtest::ReadAll(legaldbtest::Fixture("pictures/expected/kep1.bml")));
    EXPECT_TRUE(services.TempFiles().Files().contains(name));
    // Hidden files are listed too, so that a leftover under a dotted name would show.
    EXPECT_EQ(QDir(QString::fromStdString(m_dir.Path("medium/tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(QString::fromStdString(m_dir.Path("work/Q:/tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    // On a system where the backslash is an ordinary character, an unconverted path would create
    // one file with a name like "Q:\tmp\..." right here; the folder "Q:" must still be the only
    // entry.
    EXPECT_EQ(QDir(QString::fromStdString(m_dir.Path("work"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Q:")});

    // An unmapped drive is a missing folder, whatever the working folder holds.
    services.Profile().Remove(QStringLiteral("LegalDb\\Drives"), QStringLiteral("Q"));
    // Paths resolved under the old mapping may still be kept; without this the drive could seem to
    // be there after its mapping is gone.
    io_reset_path_cache();
    EXPECT_FALSE(theOffline.FindInstallation());
    EXPECT_FALSE(theOffline.ProcessIndexHtml());

    theOffline.Exit();
    // Nothing resolved through this test's profile may reach a later test, so the cache is emptied
    // again before the former services come back.
    io_reset_path_cache();
    QDir::setCurrent(savedWork);
    platform::SetAppServices(previous);
    theConfig.m_DefinitionsDb.close();
    theConfig.m_strTempDir = savedTemp;
    // The refused build above leaves these settings as they were, still naming the page of this
    // test's folder, so they are reset by hand.
    theConfig.m_strContentsPage.clear();
    theConfig.m_bIndexAvailable = false;
}

} // namespace

TEST_F(OfflineTest, ContentsAndSearchPagesTakeOnlyPlainNamesAndNumericIds)
{
    // Names become links and codes become ids in a script call of a page that runs script:
    // a script name or another place leaves its line out, a heading whose code is not digits
    // and dots is skipped; the rest is built.
    const std::string centre = m_dir.Write("db1/01cent_irat.mn1",
                                           "1 FEJLEC 0 ~Rendes\r\n"
                                           "1.1 IRAT 0 JAVASCRIPT:alert('x') ~Szkript\r\n"
                                           "1.2 IRAT 0 data:text/html,x ~Adat\r\n"
                                           "1.3 IRAT 0 ..\\..\\titok.htm ~Visszaper\r\n"
                                           "1.4 IRAT 0 A\"B'C.HTM ~Idezojel\r\n"
                                           "1.5 IRAT 0 HTTPS://NORVIK.EXAMPLE/X.HTM ~Weblap\r\n"
                                           "1.x');alert(1);(' FEJLEC 0 ~Rossz fejlec\r\n"
                                           "1.6 IRAT 0 JO.HTM ~Jo\r\n");
    const std::string output = m_dir.Path("contents.html");
    CDokuTbl documents(m_db.getHandle());
    ASSERT_TRUE(theOffline.BuildIndexPage(kOfflineTemplate, {{1, QStringLiteral("A"), QString::fromStdString(centre)}},
                                          documents, QString::fromStdString(output)));
    const QString page = ReadPage(output);
    EXPECT_TRUE(page.contains(QStringLiteral("<h2 onClick=\"divOpenClose('c1-1');\">Rendes</h2>"))) << page.toStdString();
    // The attribute stands in double quotes, so only that quote has to be escaped; the apostrophe
    // may stay. Both are allowed in a name.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"a&quot;b'c.htm\">Idezojel</a>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"https://norvik.example/x.htm\">Weblap</a>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"jo.htm\">Jo</a>")));
    // Compared without regard to case, because names are lower-cased on their way to the page.
    // "alert" covers both the script name and the heading whose code tried to close the call.
    for (const char* gone : {"javascript", "data:", "titok", "Rossz fejlec", "alert"})
        EXPECT_FALSE(page.contains(QString::fromLatin1(gone), Qt::CaseInsensitive)) << gone;
    // A line left off the page leaves no row either, so a search cannot bring its name back.
    EXPECT_EQ(Rows(), (QStringList{"a\"b'c.htm|1|Idezojel|IRAT", "https://norvik.example/x.htm|1|Weblap|IRAT",
                                   "jo.htm|1|Jo|IRAT"}));

    // A row that came into the table another way is left off the search page.
    CDokuTbl table(m_db.getHandle());
    table.ClearRow();
    // Written straight into the table, past the checks of the contents build, so the search page
    // has to judge names for itself.
    table.m_Name = QStringLiteral("javascript:alert(1)");
    table.m_DbId = 1;
    table.m_Description = QStringLiteral("Jo rossz");
    table.m_LcDescription = QStringLiteral("jo rossz");
    table.m_Type = QStringLiteral("IRAT");
    ASSERT_TRUE(table.AddRow());
    const std::string search = m_dir.Path("search.html");
    int count = 0;
    ASSERT_EQ(COffline::BuildSearchPage(kOfflineTemplate, m_db.getHandle(), QStringLiteral("jo"), 0, &count,
                                        QString::fromStdString(search)),
              0);
    const QString results = ReadPage(search);
    // The plain hit is still listed: one refused name costs its own entry and not the page.
    EXPECT_TRUE(results.contains(QStringLiteral("href=\"jo.htm\""))) << results.toStdString();
    EXPECT_FALSE(results.contains(QStringLiteral("javascript"), Qt::CaseInsensitive));
}
