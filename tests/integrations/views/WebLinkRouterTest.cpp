// The link decisions of the web-browser view, the shown titles of its documents and the link
// between a form and its data page, without a browser.

#include "integrations/views/CWebLinkRouter.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "platform/DocExt.h"
#include "platform/HtmlChildLink.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <unistd.h>

using viewstest::FakeWebViewHost;

namespace {

// Feeds hand-written links to CWebLinkRouter and compares two things: the decision it returns and
// what it asked of FakeWebViewHost, which records rebuilds, opens, lookups, messages and temporary
// files. Most tests are tables whose rows share one host and router, so a row sets the host's
// answers and clears the records it counts before routing. The later tests need no fixture: they
// check the static helpers for sources and paths, document titles, the extension table and the
// two-way pointer between a form and its page. The texts here are the messages expected when a
// form cannot be fetched.
constexpr char16_t kNotAllowed[] = u"Ön nem jogosult ezen nyomtatvány használatára!";
constexpr char16_t kNotFound[] = u"A nyomtatvány nem található a betöltött adatbázisok dolumentumai között";
constexpr char16_t kDownloadFailed[] = u"Hiba lépett fel a letöltés során!";

class WebLinkRouterTest : public ::testing::Test
{
protected:
    // The initialisers depend on the order of the members: temp is made from folder, host from
    // temp, and router keeps the address of host. The added slash lets the tests join temp and a
    // file name directly.
    WebLinkRouterTest() : temp(folder.Path(QString()) + u'/'), host(temp), router(&host) {}

    QString PageUrl(const QString& name) const { return QUrl::fromLocalFile(temp + name).toString(); }
    // The search term and the result page's path are the same for all calls, and ResultPageLinks
    // expects to find both in the recorded rebuild. The router changes state, so the page it
    // settled on is read from there afterwards.
    CWebLinkDecision Route(const QString& url, bool trusted = true)
    {
        return router.BeforeNavigate(url, trusted, state, QStringLiteral("adó"), temp + QStringLiteral("search.html"));
    }

    testsupport::CTempFolder folder;
    QString temp;
    FakeWebViewHost host;
    CWebLinkRouter router;
    CWebPageState state;
};

TEST_F(WebLinkRouterTest, ResultPageLinks)
{
    // rebuiltPage is the page asked of the host, pageAfter the one the state ends on; they part
    // when the build fails. Page numbers in links count from one and the state's from zero: with
    // 45 hits "$PAGE3$" rebuilds page 2, "$PAGE9$" is brought down to 2 and "$PAGE0$" up to 0.
    struct Case
    {
        const char* link;
        int current;
        int hits;
        int buildResult;
        CWebLinkDecision::Action action;
        int rebuiltPage; // -1: nothing rebuilt
        int pageAfter;
    };
    // 45 hits: pages 0, 1, 2.
    const Case cases[] = {
        {"$NEXT$", 2, 45, 0, CWebLinkDecision::Cancel, -1, 2},    // on the last page
        {"$PREV$", 0, 45, 0, CWebLinkDecision::Cancel, -1, 0},    // on the first page
        {"$NEXT$", 0, 45, 0, CWebLinkDecision::Cancel, 1, 1},
        {"$END$", 0, 45, 0, CWebLinkDecision::Cancel, 2, 2},
        {"$HOME$", 2, 45, 0, CWebLinkDecision::Cancel, 0, 0},
        {"$PAGE3$", 0, 45, 0, CWebLinkDecision::Cancel, 2, 2},
        {"$PAGE9$", 0, 45, 0, CWebLinkDecision::Cancel, 2, 2},    // kept on the last page
        {"$PAGE0$", 1, 45, 0, CWebLinkDecision::Cancel, 0, 0},    // kept on the first page
        {"$PAGEx$", 1, 45, 0, CWebLinkDecision::Cancel, -1, 1},   // no number: nothing rebuilt
        {"$PAGE$", 1, 45, 0, CWebLinkDecision::Cancel, -1, 1},
        {"$NEXT$", 0, 45, -1, CWebLinkDecision::Cancel, 1, 0},    // failed rebuild keeps the page
        {"$HOME$", -1, 45, 0, CWebLinkDecision::Follow, -1, -1},  // before a search: an ordinary link
        {"$HOME$", 0, -1, 0, CWebLinkDecision::Follow, -1, 0},    // no hits
        {"$next$", 0, 45, 0, CWebLinkDecision::Follow, -1, 0},    // names compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " from page " + std::to_string(c.current));
        host.rebuilds.clear();
        host.buildResult = c.buildResult;
        // Set anew for each row, because a successful rebuild has moved currentPage on.
        state = {c.current, c.hits};
        const CWebLinkDecision d = Route(PageUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(state.currentPage, c.pageAfter);
        // No rebuild also means no reload: the link is either swallowed, as "$NEXT$" on the last
        // page, or left to the browser.
        if (c.rebuiltPage < 0) {
            EXPECT_TRUE(host.rebuilds.empty());
            EXPECT_FALSE(d.reload);
        } else {
            ASSERT_EQ(host.rebuilds.size(), 1u);
            EXPECT_EQ(host.rebuilds[0].page, c.rebuiltPage);
            EXPECT_EQ(host.rebuilds[0].term, QStringLiteral("adó"));
            EXPECT_EQ(host.rebuilds[0].path, temp + QStringLiteral("search.html"));
            // The view is told to reload only after a build that returned 0. With -1 the "$NEXT$"
            // row still records a request for page 1, but the state stays on page 0 and nothing is
            // reloaded.
            EXPECT_EQ(d.reload, c.buildResult == 0);
        }
    }
}

TEST_F(WebLinkRouterTest, WebLinksChooseWhatIsDownloaded)
{
    struct Case
    {
        const char* url;
        bool word;
        bool designer;
        bool trusted;
        CWebLinkDecision::Action action;
        const char* address;
        const char16_t* title;
        int kind;
    };
    // The address is lower-cased and loses its query, while the query becomes the title with its
    // case kept and its percent codes decoded: "Irat.PDF?C%C3%ADm" gives "irat.pdf" and "Cím". A
    // malformed code as in "%zz%" passes through unchanged. Designer mode leaves a PDF to the
    // browser but not a ".vyx", and a ".doc" is downloaded only where Word is present.
    const Case cases[] = {
        {"http://h/Irat.PDF?C%C3%ADm", false, false, true, CWebLinkDecision::Download, "http://h/irat.pdf", u"Cím", 3},
        {"www.X.PDF", false, false, true, CWebLinkDecision::Download, "www.x.pdf", u"", 3},
        {"http://h/a.pdf", false, true, true, CWebLinkDecision::Follow, "", u"", 0},      // designer on
        {"http://h/a.vyx", false, true, true, CWebLinkDecision::Download, "http://h/a.vyx", u"", 8},
        {"http://h/a.vyx3", false, false, true, CWebLinkDecision::Download, "http://h/a.vyx3", u"", 13},
        {"http://h/a.doc", false, false, true, CWebLinkDecision::Follow, "", u"", 0},     // no Word
        {"http://h/a.doc", true, false, true, CWebLinkDecision::Download, "http://h/a.doc", u"", 1},
        {"http://h/a.html", false, false, true, CWebLinkDecision::Follow, "", u"", 0},
        {"http://h/a.vyx", false, false, false, CWebLinkDecision::Follow, "", u"", 0},    // remote page
        {"http://h/%zz%.vyx", false, false, true, CWebLinkDecision::Download, "http://h/%zz%.vyx", u"", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        host.word = c.word;
        host.designer = c.designer;
        const CWebLinkDecision d = Route(QString::fromLatin1(c.url), c.trusted);
        EXPECT_EQ(d.action, c.action);
        // Address, title and kind are compared for downloads only; the empty texts and zeros in
        // the Follow rows are fillers that nothing checks.
        if (d.action == CWebLinkDecision::Download) {
            EXPECT_EQ(d.address, QString::fromLatin1(c.address));
            EXPECT_EQ(d.title, QString::fromUtf16(c.title));
            EXPECT_EQ(d.kind, c.kind);
        }
    }
    // Choosing a download opens nothing yet. That is the work of OpenDownloaded, which is given
    // the file once it is on disk.
    EXPECT_TRUE(host.opens.empty());
}

TEST_F(WebLinkRouterTest, OrdinaryLinksOpenFilesAndFetchForms)
{
    // An existing file: opened as a copy with origin 12011, its path cleared for a form.
    const QString form = folder.Write(QStringLiteral("minta.vyx"), "x");
    // The part after the question mark is not part of the file's path; it becomes the title of the
    // opened document.
    EXPECT_EQ(Route(QUrl::fromLocalFile(form).toString() + QStringLiteral("?Minta")).action, CWebLinkDecision::Cancel);
    ASSERT_EQ(host.opens.size(), 1u);
    EXPECT_EQ(host.opens[0].path, form);
    EXPECT_EQ(host.opens[0].title, QStringLiteral("Minta"));
    EXPECT_EQ(host.opens[0].origin, 12011);
    EXPECT_TRUE(host.docs[0]->GetPathName().isEmpty());

    // Pages and names without a kind are the browser's.
    for (const char* name : {"lap.html", "adat.xml", "README", "?csak"})
        EXPECT_EQ(Route(PageUrl(QString::fromLatin1(name))).action, CWebLinkDecision::Follow) << name;
    // A missing file elsewhere is too.
    EXPECT_EQ(Route(QStringLiteral("file:///nincs/ilyen/irat.vyx")).action, CWebLinkDecision::Follow);
    // None of the links so far asked the databases for a form, not even the missing ".vyx" outside
    // the temporary folder, so the count below starts from zero.
    EXPECT_EQ(host.lookups.size(), 0u);

    // A missing file in the temporary folder is a form of the loaded databases: fetched (online:
    // registered for deletion, origin 12012) and opened under its description.
    host.online = true;
    // The form is looked up, stored and opened under its name in lower case: "KERELEM.vyx" becomes
    // "kerelem.vyx" in the temporary folder. The navigation is cancelled because the program opens
    // the document itself.
    EXPECT_EQ(Route(PageUrl(QStringLiteral("KERELEM.vyx"))).action, CWebLinkDecision::Cancel);
    ASSERT_EQ(host.lookups.size(), 1u);
    EXPECT_EQ(host.lookups[0], QStringLiteral("kerelem.vyx"));
    ASSERT_EQ(host.opens.size(), 2u);
    EXPECT_EQ(host.opens[1].path, temp + QStringLiteral("kerelem.vyx"));
    EXPECT_EQ(host.opens[1].title, host.formDescription);
    EXPECT_EQ(host.opens[1].origin, 12012);
    // Only the fetched form is registered for deletion; "minta.vyx", opened earlier from the same
    // folder, is the user's file and is not in the list.
    ASSERT_EQ(host.tempFiles.size(), 1u);
    EXPECT_EQ(host.tempFiles[0], temp + QStringLiteral("kerelem.vyx"));
    EXPECT_TRUE(host.messages.empty());
}

// A link the user clicked on a local page from elsewhere (one the program did not write): pages
// are loaded by the view itself; other documents in the page's folder are opened through the
// program's open; a missing file, another document elsewhere, or one of a kind the program does
// not open is refused with the reason said.
TEST_F(WebLinkRouterTest, LinksOfALocalPageFromElsewhereOpenTheFilesBesideIt)
{
    // A folder apart from the fixture's own, so that the page does not count as lying in the
    // temporary folder the router was given.
    testsupport::CTempFolder outside;
    const QString dir = outside.Path(QStringLiteral("letoltes"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/al")));
    const QString page = QUrl::fromLocalFile(dir + QStringLiteral("/oldal1.html")).toString();
    const auto write = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    };
    // The files that are to be refused exist as well, so their refusal cannot come from a missing
    // file; "nincs.pdf" is the one left out on purpose. The last two names lie one level above the
    // page's folder.
    for (const char* name : {"/oldal1.html", "/oldal2.html", "/proba3.pdf", "/level.doc", "/al/minta.vyx",
                             "/script.sh", "/../titok.pdf", "/../kint.html"})
        write(dir + QString::fromLatin1(name));
    // The link's own path is inside the page's folder but its target is outside. The row for
    // "csapda.pdf" expects the same refusal as for the target itself, so comparing the paths as
    // written would not be enough.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.Path(QStringLiteral("titok.pdf"))).constData(),
                        QFile::encodeName(dir + QStringLiteral("/csapda.pdf")).constData()),
              0);

    // Every refusal shows this as its main text; the reason comes as the second text and differs
    // from row to row.
    const QString refused = QStringLiteral("A hivatkozás nem nyitható meg.");
    struct Case
    {
        const char* link; // relative to the page's folder, or a whole address
        CWebLinkDecision::Action action;
        const char* opened;       // the file opened through the program's open
        const char16_t* message;  // the reason said (its beginning)
    };
    // Four outcomes: Load for another page, even one above the folder; Cancel with a file opened
    // by the program; Cancel with a message; and Follow, where the router does nothing and the
    // browser goes on.
    const Case cases[] = {
        {"oldal2.html", CWebLinkDecision::Load, nullptr, nullptr},
        {"proba3.pdf", CWebLinkDecision::Cancel, "proba3.pdf", nullptr},
        {"level.doc", CWebLinkDecision::Cancel, "level.doc", nullptr},
        {"al/minta.vyx", CWebLinkDecision::Cancel, "al/minta.vyx", nullptr},
        {"../kint.html", CWebLinkDecision::Load, nullptr, nullptr},                // a page: rights of its own
        {"oldal1.html#resz", CWebLinkDecision::Follow, nullptr, nullptr},          // within the page
        {"al", CWebLinkDecision::Follow, nullptr, nullptr},                        // a folder
        {"http://127.0.0.1/a.pdf", CWebLinkDecision::Follow, nullptr, nullptr},    // the browser's
        {"nincs.pdf", CWebLinkDecision::Cancel, nullptr, u"A hivatkozott fájl nem található: "},
        {"../titok.pdf", CWebLinkDecision::Cancel, nullptr, u"A helyi oldal hivatkozása csak"},
        {"csapda.pdf", CWebLinkDecision::Cancel, nullptr, u"A helyi oldal hivatkozása csak"},
        {"file:///etc/passwd", CWebLinkDecision::Cancel, nullptr, u"A helyi oldal hivatkozása csak"},
        {"script.sh", CWebLinkDecision::Cancel, nullptr, u"Ezt a fájltípust a program nem nyitja meg: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        host.opens.clear();
        host.messages.clear();
        const QString link = QString::fromLatin1(c.link);
        // A colon marks a whole address, used as it stands. Other links are resolved against the
        // page as a browser does it, so "../kint.html" from "letoltes/oldal1.html" names the file
        // beside the "letoltes" folder.
        const QString url = link.contains(u':') ? link : QUrl(page).resolved(QUrl(link)).toString();
        const CWebLinkDecision d = router.LocalPageLink(url, page);
        EXPECT_EQ(d.action, c.action);
        if (c.action == CWebLinkDecision::Load) {
            // The address to load has its dots already resolved, hence cleanPath on the expected
            // side.
            EXPECT_EQ(QUrl(d.address).toLocalFile(), QDir::cleanPath(dir + u'/' + link));
        }
        if (c.opened) {
            ASSERT_EQ(host.opens.size(), 1u);
            EXPECT_EQ(host.opens[0].path, dir + u'/' + QString::fromLatin1(c.opened));
            EXPECT_EQ(host.opens[0].origin, 12011);
        } else {
            EXPECT_TRUE(host.opens.empty());
        }
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].first, refused);
            EXPECT_TRUE(host.messages[0].second.startsWith(QString::fromUtf16(c.message)))
                << host.messages[0].second.toStdString();
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(WebLinkRouterTest, FormFetchFailuresShowTheirMessages)
{
    // The first five fields are the host's answers, the last two the texts the user should see. An
    // unknown form and one with DbId 0 end in the same message.
    struct Case
    {
        bool found;
        int dbId;
        bool online;
        int result;
        const char16_t* error;
        const char16_t* main;
        const char16_t* content;
    };
    // Has to equal the description the fake host gives for the form: it is the second text
    // wherever the fetch brings no error text of its own. So result 28 with an empty error shows
    // this description, and 29 shows "Időtúllépés" instead.
    const char16_t* desc = u"Cégbejegyzési kérelem";
    const Case cases[] = {
        {false, 4, true, 0, u"", kNotAllowed, kNotFound},          // unknown form
        {true, 0, true, 0, u"", kNotAllowed, kNotFound},           // DbId 0
        {true, 4, true, 28, u"", kDownloadFailed, desc},
        {true, 4, true, 29, u"Időtúllépés", kDownloadFailed, u"Időtúllépés"},
        {true, 4, true, 32, u"Lejárt előfizetés", kNotAllowed, u"Lejárt előfizetés"},
        {true, 4, true, 27, u"", u"", desc},
        {true, 4, false, -1, u"", kNotAllowed, desc},               // offline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        host.messages.clear();
        host.formFound = c.found;
        host.formDbId = c.dbId;
        host.online = c.online;
        host.fetchResult = c.result;
        host.fetchError = QString::fromUtf16(c.error);
        // The link is cancelled even when the fetch fails, so the browser does not go on to a file
        // that is not there. One message is expected for each failure, and no document is opened
        // in any row.
        EXPECT_EQ(Route(PageUrl(QStringLiteral("urlap.vyx"))).action, CWebLinkDecision::Cancel);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].first, QString::fromUtf16(c.main));
        EXPECT_EQ(host.messages[0].second, QString::fromUtf16(c.content));
    }
    EXPECT_TRUE(host.opens.empty());
}

TEST_F(WebLinkRouterTest, DownloadedFilesAreRenamedOpenedAndKeptOrDeleted)
{
    // A PDF with a title: renamed to it, kept until exit.
    const QString pdf = folder.Write(QStringLiteral("irat.pdf"), "%PDF");
    // The title becomes the file name and the extension is kept: "irat.pdf" with the title "Cím"
    // is moved to "Cím.pdf". The list of temporary files must hold the new name, as the old one no
    // longer exists.
    ASSERT_TRUE(router.OpenDownloaded(pdf, QStringLiteral("Cím"), eDocExtPdf));
    const QString renamed = temp + QStringLiteral("Cím.pdf");
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_FALSE(QFile::exists(pdf));
    ASSERT_EQ(host.opens.size(), 1u);
    EXPECT_EQ(host.opens[0].path, renamed);
    EXPECT_EQ(host.opens[0].title, QStringLiteral("Cím"));
    EXPECT_EQ(host.opens[0].origin, 12011);
    EXPECT_EQ(host.tempFiles, std::vector<QString>{renamed});

    // Never over an existing file, and never out of the folder.
    const QString second = folder.Write(QStringLiteral("masik.pdf"), "%PDF 2");
    // "Cím.pdf" is taken by now, so the file is opened under its own name and the earlier one
    // keeps its contents.
    router.OpenDownloaded(second, QStringLiteral("Cím"), eDocExtPdf);
    EXPECT_EQ(testsupport::ReadAll(renamed), QByteArray("%PDF"));
    EXPECT_EQ(host.opens[1].path, second);
    const QString third = folder.Write(QStringLiteral("harmadik.pdf"), "%PDF 3");
    // A title with path parts must not move the file elsewhere. The check is on the folder of the
    // opened file; the name it ends up with is left open.
    router.OpenDownloaded(third, QStringLiteral("../../kint"), eDocExtPdf);
    EXPECT_EQ(QFileInfo(host.opens[2].path).absolutePath() + u'/', temp);

    // A form container is opened, then deleted at once.
    const QString vyx = folder.Write(QStringLiteral("urlap.vyx"), "PK");
    router.OpenDownloaded(vyx, QString(), eDocExtVyx);
    ASSERT_EQ(host.opens.size(), 4u);
    // The host notes at the moment of the open whether the file is there. Together with the next
    // check this fixes the order: open first, delete afterwards.
    EXPECT_TRUE(host.opens[3].existed);
    EXPECT_FALSE(QFile::exists(vyx));
}

TEST(WebLinkRouterStatic, TrustedSourcesAndFilePaths)
{
    const QStringList folders{QStringLiteral("/tmp/quillon-lap/")};
    const QStringList hosts{QStringLiteral("norvik.example")};
    // own is the path of a form's data page, or empty. The same address appears with and without
    // it, and only the first is trusted.
    struct Case
    {
        const char* page;
        const char* own;
        bool trusted;
    };
    // A plain comparison of beginnings would fail two rows: the path with ".." starts with the
    // listed folder but resolves outside it, and one host merely begins with the listed name. Host
    // names match whatever their case, but only over https.
    const Case cases[] = {
        {"file:///tmp/quillon-lap/contents.html", "", true},
        {"file:///tmp/quillon-lap/../masik/lap.html", "", false},
        {"file:///home/u/adat.xml", "/home/u/adat.xml", true},    // a form's data page
        {"file:///home/u/adat.xml", "", false},
        {"https://norvik.example/talalat", "", true},
        {"https://NORVIK.example/talalat", "", true},
        {"http://norvik.example/talalat", "", false},             // the host, but not over https
        {"https://norvik.example.evil/talalat", "", false},
        {"http://mas.example/", "", false},
        {"data:text/html,x", "", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWebLinkRouter::IsTrustedSource(QString::fromLatin1(c.page), folders, QString::fromLatin1(c.own),
                                                  hosts),
                  c.trusted)
            << c.page;

    QString title;
    EXPECT_EQ(CWebLinkRouter::LocalPathOfUrl(QStringLiteral("file:///tmp/a b/x.pdf?Cím"), &title),
              QStringLiteral("/tmp/a b/x.pdf"));
    EXPECT_EQ(title, QStringLiteral("Cím"));
    // Emptied so that the next check proves something: with the question mark in first place there
    // is no path before it, so the whole text is returned as the path and no title is set.
    title.clear();
    EXPECT_EQ(CWebLinkRouter::LocalPathOfUrl(QStringLiteral("?x"), &title), QStringLiteral("?x"));
    EXPECT_TRUE(title.isEmpty());
    // A null title is allowed when the caller does not want it. The "localhost" part is dropped
    // and the backslash turned into a slash.
    EXPECT_EQ(CWebLinkRouter::LocalPathOfUrl(QStringLiteral("file://localhost/c\\d.vyx"), nullptr),
              QStringLiteral("/c/d.vyx"));
}

TEST(WebBrowserDocTitle, ShortTitlesAndFilterExtensions)
{
    // shown is at most 20 characters of the title followed by "...", full is the title uncut.
    // "Huszonöt karakteres cím" is cut after its 20th character, the second space, while a title
    // of exactly 20 stays whole. An extension named by the filter is dropped from both, in either
    // case, but only at the very end: "Irat.pdf.txt" keeps its name.
    struct Case
    {
        const char16_t* title;
        const char16_t* filter;
        const char16_t* shown;
        const char16_t* full;
    };
    const Case cases[] = {
        {u"Huszonöt karakteres cím", CWebBrowserDoc::kFilter, u"Huszonöt karakteres ...", u"Huszonöt karakteres cím"},
        {u"Pontosan húsz betű!!", CWebBrowserDoc::kFilter, u"Pontosan húsz betű!!", u"Pontosan húsz betű!!"},
        {u"lap.htm", CWebBrowserDoc::kFilter, u"lap.htm", u"lap.htm"},      // one token: kept
        {u"Irat.PDF", CAdobeReaderDoc::kFilter, u"Irat", u"Irat"},
        {u"Irat.pdf.txt", CAdobeReaderDoc::kFilter, u"Irat.pdf.txt", u"Irat.pdf.txt"},
        {u"", CAdobeReaderDoc::kFilter, u"", u""},
    };
    for (const Case& c : cases) {
        QString full;
        EXPECT_EQ(ShortDocumentTitle(QString::fromUtf16(c.title), QString::fromUtf16(c.filter), &full),
                  QString::fromUtf16(c.shown));
        EXPECT_EQ(full, QString::fromUtf16(c.full));
    }
    CAdobeReaderDoc pdf;
    // The extension goes before the length is measured, so ".pdf" appears neither in the short
    // title nor in the full one.
    pdf.SetTitle(QStringLiteral("Egy nagyon hosszú nevű irat.pdf"));
    EXPECT_EQ(pdf.GetTitle(), QStringLiteral("Egy nagyon hosszú ne..."));
    EXPECT_EQ(pdf.FullTitle(), QStringLiteral("Egy nagyon hosszú nevű irat"));
}

TEST(DocExtTable, KeysAreLowerCaseExtensions)
{
    struct Case
    {
        const char* ext;
        bool known;
        int kind;
    };
    const Case cases[] = {{"pdf", true, 3}, {"PDF", false, -5}, {"vyx3", true, 13}, {"vyx3x", false, -5},
                          {"xml", true, 7}, {"txt", false, -5}};
    for (const Case& c : cases) {
        // A value that is no kind in this table, so a failed lookup can be seen to leave the
        // caller's variable alone. "PDF" fails because the lookup does not fold case, and "vyx3x"
        // because the whole key must match.
        int kind = -5;
        EXPECT_EQ(LookupDocExt(QString::fromLatin1(c.ext), kind), c.known) << c.ext;
        EXPECT_EQ(kind, c.kind) << c.ext;
    }
}

// A form that records what its data page tells it.
struct LinkTestParent : platform::CHtmlChildParent
{
    void OnHtmlClicked(const QString& name, bool checked) override { clicks.push_back({name, checked}); }
    void OnHtmlChildClosed() override { ++closed; }
    std::vector<std::pair<QString, bool>> clicks;
    int closed = 0;
};

TEST(HtmlChildLink, EitherSideMayGoFirst)
{
    {
        // The page closes first: the form hears of it and holds no pointer to it.
        LinkTestParent parent;
        // On the heap so that the page can be destroyed in the middle of the block: the count of 1
        // after the reset shows that destruction does not report a second close.
        auto page = std::make_unique<CWebBrowserDoc>();
        page->LinkHtmlParent(&parent);
        EXPECT_EQ(parent.HtmlChild(), page.get());
        page->OnCloseDocument();
        EXPECT_EQ(parent.closed, 1);
        EXPECT_EQ(parent.HtmlChild(), nullptr);
        EXPECT_EQ(page->HtmlParent(), nullptr);
        page.reset();
        EXPECT_EQ(parent.closed, 1);
    }
    {
        // The form goes first: the page is left without a parent.
        CWebBrowserDoc page;
        {
            // The inner block ends the form's life while the page is still there. Its end must
            // clear the page's pointer, or the OnCloseDocument call below would reach a form that
            // is gone.
            LinkTestParent parent;
            page.LinkHtmlParent(&parent);
        }
        EXPECT_EQ(page.HtmlParent(), nullptr);
        page.OnCloseDocument();
    }
    {
        // A second page of the same form replaces the first.
        LinkTestParent parent;
        // Declared after the form, so both pages are destroyed before it. Linking the second
        // clears the first one's pointer too, which leaves the first with no form to report its
        // close to.
        CWebBrowserDoc first, second;
        first.LinkHtmlParent(&parent);
        second.LinkHtmlParent(&parent);
        EXPECT_EQ(first.HtmlParent(), nullptr);
        EXPECT_EQ(parent.HtmlChild(), &second);
    }
}

} // namespace
