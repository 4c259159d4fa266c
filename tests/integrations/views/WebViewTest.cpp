// The web-browser view offscreen: the click script and its channel, link clicks on pages the
// program made and on remote pages (downloads from a scripted server), result-page links, and
// what a finished load does to the title and the caption.

#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "platform/DocExt.h"
#include "platform/HtmlChildLink.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TestSupport.h"
#include "widgets/CBaseFrame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>
#include <QTest>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;
using viewstest::FakeWebViewHost;

namespace {

struct WebTestParent : platform::CHtmlChildParent
{
    void OnHtmlClicked(const QString& name, bool checked) override { clicks.push_back({name, checked}); }
    std::vector<std::pair<QString, bool>> clicks;
};

class WebViewTest : public ::testing::Test
{
protected:
    WebViewTest()
        : temp(folder.Path(QString()) + u'/'), host(temp),
          server([this](const FakeHttpRequest& request) { return Serve(request); })
    {
    }
    ~WebViewTest() override
    {
        delete view;
        server.Stop();
    }

    // Every reply closes its connection: the server serves one connection at a time, and the
    // browser would keep its own open.
    FakeHttpReply Serve(const FakeHttpRequest& request)
    {
        FakeHttpReply reply = Answer(request);
        reply.close = true;
        return reply;
    }
    FakeHttpReply Answer(const FakeHttpRequest& request)
    {
        const QByteArray path = request.target;
        if (path.endsWith("/hianyzik.vyx"))
            return FakeHttpReply::Make(404, "nincs", "Content-Type: text/plain\r\n");
        if (path.endsWith(".pdf"))
            return FakeHttpReply::Make(200, "%PDF-1.4 test", "Content-Type: application/pdf\r\n");
        if (path.endsWith(".vyx"))
            return FakeHttpReply::Make(200, "PK form", "Content-Type: application/octet-stream\r\n");
        if (path.endsWith("/remote.html"))
            return FakeHttpReply::Make(200, Links(), "Content-Type: text/html; charset=utf-8\r\n");
        return FakeHttpReply::Make(404, "nincs", "Content-Type: text/plain\r\n");
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()); }
    QByteArray Links() const
    {
        return QStringLiteral("<html><head><title>Lap</title></head><body>"
                              "<p><a id='pdf' href='%1irat.pdf?C%C3%ADm'>pdf</a></p>"
                              "<p><a id='vyx' href='%1urlap.vyx'>vyx</a></p>"
                              "<p><a id='doc' href='%1level.doc'>doc</a></p>"
                              "<p><a id='bad' href='%1hianyzik.vyx'>hiányzik</a></p>"
                              "<p><a id='next' href='$NEXT$'>tovább</a></p>"
                              "</body></html>")
            .arg(Base())
            .toUtf8();
    }

    // Opens a page file of the temporary folder in a new view and waits until it has loaded and
    // its click script connected.
    void Open(const QString& path, const QString& title, int origin = 12011)
    {
        doc = std::make_unique<CWebBrowserDoc>();
        doc->SetOrigin(origin);
        doc->OnOpenDocument(path);
        doc->SetTitle(title);
        view = new CWebBrowserView(doc.get(), nullptr);
        view->resize(800, 600);
        view->show();
        loads = 0;
        QObject::connect(view, &QWebEngineView::loadFinished, [this] { ++loads; });
        view->OnInitialUpdate();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([this] { return loads > 0 && view->Bridge()->IsConnected(); }));
    }
    QVariant Js(const QString& script)
    {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        testsupport::ProcessEventsUntil([&] { return done; });
        return result;
    }
    // A real (trusted) click in the middle of the element.
    void Click(const QString& id)
    {
        const QVariantList centre = Js(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                      ".getBoundingClientRect();return [r.left+r.width/2,"
                                                      "r.top+r.height/2];})()")
                                           .arg(id))
                                        .toList();
        ASSERT_EQ(centre.size(), 2);
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    }
    // Lets the page and the channel settle: a round trip through the page.
    void Settle()
    {
        Js(QStringLiteral("1"));
        QTest::qWait(200);
    }

    testsupport::CTempFolder folder;
    QString temp;
    FakeWebViewHost host;
    FakeHttpServer server;
    std::unique_ptr<CWebBrowserDoc> doc;
    CWebBrowserView* view = nullptr;
    int loads = 0;
};

TEST_F(WebViewTest, CheckBoxClicksReachTheForm)
{
    const QString page = folder.Write(
        QStringLiteral("adat.html"),
        "<html><body>"
        "<p><label id='l3'><input type='checkbox' id='a3' name='A.3'> <span id='s3'>harmadik</span></label></p>"
        "<p><input type='checkbox' id='a0' name='A.0'></p>"
        "<p><input type='checkbox' id='ax' name='A.x'></p>"
        "<p><input type='checkbox' id='nodot' name='A'></p>"
        "<p><input type='text' id='t' name='T.5'></p>"
        "</body></html>");
    Open(page, QStringLiteral("Adatok"), 12013);
    WebTestParent parent;
    doc->LinkHtmlParent(&parent);

    Click(QStringLiteral("a3"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !parent.clicks.empty(); }));
    EXPECT_EQ(parent.clicks[0], std::make_pair(QStringLiteral("A.3"), true));

    // Names whose second token is no number above 0 send nothing; neither does a text field, nor
    // a click made by a page script.
    for (const char* id : {"a0", "ax", "nodot", "t"})
        Click(QString::fromLatin1(id));
    Js(QStringLiteral("document.getElementById('a3').click()"));
    Settle();
    EXPECT_EQ(parent.clicks.size(), 1u);

    // A click on the label's text: the browser passes the user's click on to the box (the
    // scripted click above had cleared it).
    Click(QStringLiteral("s3"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return parent.clicks.size() == 2; }));
    EXPECT_EQ(parent.clicks[1], std::make_pair(QStringLiteral("A.3"), true));

    // Page scripts do not see the channel: it lives in the program's own script world.
    EXPECT_EQ(Js(QStringLiteral("typeof qt === 'undefined' && typeof QWebChannel === 'undefined'")).toBool(), true);

    // Without a form the click is dropped.
    doc->UnlinkHtmlParent();
    Click(QStringLiteral("a3"));
    Settle();
    EXPECT_EQ(parent.clicks.size(), 2u);
}

TEST_F(WebViewTest, DataXmlShowsThroughItsStylesheetWithWorkingCheckBoxes)
{
    folder.Write(QStringLiteral("adat.xsl"),
                 "<?xml version='1.0' encoding='UTF-8'?>"
                 "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                 "<xsl:output method='html' encoding='UTF-8'/>"
                 "<xsl:template match='/'><html><body><xsl:for-each select='Adatok/Rovat'>"
                 "<p><input type='checkbox' id='{@Kod}' name='{@Kod}'/><xsl:value-of select='.'/></p>"
                 "</xsl:for-each></body></html></xsl:template></xsl:stylesheet>");
    const QString data = folder.Write(QStringLiteral("adat.xml"),
                                      "<?xml version='1.0' encoding='UTF-8'?>"
                                      "<?xml-stylesheet type='text/xsl' href='adat.xsl'?>"
                                      "<Adatok><Rovat Kod='B.2'>Cégnév</Rovat></Adatok>");
    Open(data, QStringLiteral("adat.xml"), 12013);
    WebTestParent parent;
    doc->LinkHtmlParent(&parent);
    Click(QStringLiteral("B.2"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !parent.clicks.empty(); }));
    EXPECT_EQ(parent.clicks[0], std::make_pair(QStringLiteral("B.2"), true));
}

TEST_F(WebViewTest, LinksOnProgramPagesDownloadAndOpen)
{
    const QString page = folder.Write(QStringLiteral("contents.html"), Links());
    Open(page, QStringLiteral("Tartalomjegyzék"));
    int finished = 0;
    bool lastOk = false;
    QObject::connect(view, &CWebBrowserView::downloadFinished, [&](bool ok) {
        ++finished;
        lastOk = ok;
    });

    // A PDF with a title: downloaded by the program, renamed, kept, opened; the page stays.
    Js(QStringLiteral("document.getElementById('pdf').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return finished == 1; }));
    EXPECT_TRUE(lastOk);
    ASSERT_EQ(host.opens.size(), 1u);
    EXPECT_EQ(host.opens[0].path, temp + QStringLiteral("Cím.pdf"));
    EXPECT_EQ(host.opens[0].title, QStringLiteral("Cím"));
    EXPECT_EQ(host.opens[0].origin, 12011);
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("Cím.pdf")));
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(page));

    // A form container: opened, then deleted.
    Js(QStringLiteral("document.getElementById('vyx').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return finished == 2; }));
    ASSERT_EQ(host.opens.size(), 2u);
    EXPECT_TRUE(host.opens[1].existed);
    EXPECT_FALSE(QFile::exists(host.opens[1].path));

    // A failed download: the browser is given the address itself, once.
    loads = 0;
    Js(QStringLiteral("document.getElementById('bad').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return finished == 3; }));
    EXPECT_FALSE(lastOk);
    const QUrl missing(Base() + QStringLiteral("hianyzik.vyx"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return view->url() == missing && loads > 0; }));
    // The server may record the browser's request after the page has loaded.
    const auto byBrowser = [&] {
        int count = 0;
        for (const FakeHttpRequest& r : server.Requests())
            count += r.target.endsWith("/hianyzik.vyx") && r.Header("User-Agent").contains("QtWebEngine");
        return count;
    };
    testsupport::ProcessEventsUntil([&] { return byBrowser() >= 1; });
    EXPECT_EQ(byBrowser(), 1);
    EXPECT_EQ(host.downloads.size(), 3u);
    EXPECT_EQ(host.opens.size(), 2u);

    // Without Word a .doc link is the browser's: the program downloads nothing.
    loads = 0;
    view->load(QUrl::fromLocalFile(page));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    Js(QStringLiteral("document.getElementById('doc').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return view->url() == QUrl(Base() + QStringLiteral("level.doc")); }));
    EXPECT_EQ(host.downloads.size(), 3u);
    EXPECT_EQ(host.opens.size(), 2u);
}

TEST_F(WebViewTest, RemotePagesOnlyBrowse)
{
    const QString page = folder.Write(QStringLiteral("start.html"), "<html><body>start</body></html>");
    Open(page, QStringLiteral("Start"));
    loads = 0;
    view->load(QUrl(Base() + QStringLiteral("remote.html")));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    Js(QStringLiteral("document.getElementById('vyx').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        for (const FakeHttpRequest& r : server.Requests())
            if (r.target.endsWith("/urlap.vyx"))
                return true;
        return false;
    }));
    Settle();
    EXPECT_TRUE(host.downloads.empty());
    EXPECT_TRUE(host.opens.empty());

    // Its host allowed, the page is still only browsed over plain http (anyone on the way could
    // have written it); over https it is trusted.
    host.hosts = QStringList{QStringLiteral("127.0.0.1")};
    const auto vyxRequests = [&] {
        int count = 0;
        for (const FakeHttpRequest& r : server.Requests())
            count += r.target.endsWith("/urlap.vyx");
        return count;
    };
    Js(QStringLiteral("document.getElementById('vyx').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return vyxRequests() == 2; }));
    Settle();
    EXPECT_TRUE(host.downloads.empty());

    FakeHttpServer secure([this](const FakeHttpRequest& request) { return Serve(request); }, true);
    QObject::connect(view->page(), &QWebEnginePage::certificateError, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError accepted = error; // the test's own authority
        accepted.acceptCertificate();
    });
    loads = 0;
    view->load(QUrl(QStringLiteral("https://127.0.0.1:%1/remote.html").arg(secure.Port())));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    int finished = 0;
    QObject::connect(view, &CWebBrowserView::downloadFinished, [&](bool) { ++finished; });
    Js(QStringLiteral("document.getElementById('vyx').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return finished == 1; }));
    EXPECT_EQ(host.opens.size(), 1u);
    secure.Stop();
}

TEST_F(WebViewTest, ResultPageLinksRebuildAndReload)
{
    const QString page = folder.Write(QStringLiteral("search_ado_0.html"), Links());
    Open(page, QStringLiteral("adó"));
    ASSERT_TRUE(CWebBrowserView::ShowResultPage(view, 45, false));
    EXPECT_EQ(view->PageState().currentPage, 0);
    EXPECT_EQ(view->PageState().hitCount, 45);

    loads = 0;
    Js(QStringLiteral("document.getElementById('next').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    ASSERT_EQ(host.rebuilds.size(), 1u);
    EXPECT_EQ(host.rebuilds[0].page, 1);
    EXPECT_EQ(host.rebuilds[0].term, QStringLiteral("adó"));
    EXPECT_EQ(host.rebuilds[0].path, page);
    EXPECT_EQ(view->PageState().currentPage, 1);
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(page));

    // Not a view of ours: nothing to set.
    QWidget other;
    EXPECT_FALSE(CWebBrowserView::ShowResultPage(&other, 3, true));
}

TEST_F(WebViewTest, LoadedPagesSetTitleCaptionAndCommands)
{
    const QString first = folder.Write(QStringLiteral("elso.html"), "<html><head><title>Első</title></head>"
                                                                       "<body><a id='b' href='masodik.html?Második lap'>"
                                                                       "tovább</a></body></html>");
    folder.Write(QStringLiteral("masodik.html"), "<html><body>második</body></html>");
    Open(first, QStringLiteral("Tartalomjegyzék.htm"));
    EXPECT_EQ(host.statusTexts.back(), QStringLiteral("Kész"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Tartalomjegyzék.htm"));
    EXPECT_EQ(host.captions.back(), QStringLiteral("Tartalomjegyzék.htm"));

    bool enabled = true;
    ASSERT_TRUE(view->UpdateCommand(CWebBrowserView::kCmdFileSave, enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(view->UpdateCommand(CWebBrowserView::kCmdBack, enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(view->UpdateCommand(CWebBrowserView::kCmdRebuildContents, enabled));
    EXPECT_FALSE(enabled); // logged out
    EXPECT_FALSE(view->UpdateCommand(57601, enabled));

    // A file link's title after '?' becomes the document's title.
    loads = 0;
    Js(QStringLiteral("document.getElementById('b').click()"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Második lap"));
    EXPECT_EQ(host.captions.back(), QStringLiteral("Második lap"));
    ASSERT_TRUE(view->UpdateCommand(CWebBrowserView::kCmdBack, enabled));
    EXPECT_TRUE(enabled);

    // The contents command brings the document's own page again.
    EXPECT_TRUE(view->OnCommand(CWebBrowserView::kCmdContents));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return view->url() == QUrl::fromLocalFile(first); }));

    // The rebuild of the contents (logged in): splash around it, the page reloaded.
    host.online = true;
    loads = 0;
    EXPECT_TRUE(view->OnCommand(CWebBrowserView::kCmdRebuildContents));
    EXPECT_EQ(host.contentsRebuilds, 1);
    EXPECT_EQ(host.splashes, 0);
    EXPECT_EQ(host.statusTexts.back(), QStringLiteral("Index frissítése"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return loads > 0; }));
    host.rebuildContentsResult = false;
    view->OnCommand(CWebBrowserView::kCmdRebuildContents);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().first, QStringLiteral("Az index frissítése nem sikerült!"));

    // The page shows something.
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(WebViewTest, FrameActivationShowsTheFullTitle)
{
    const QString page = folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>");
    doc = std::make_unique<CWebBrowserDoc>();
    doc->OnOpenDocument(page);
    doc->SetTitle(QStringLiteral("Egy nagyon hosszú című weblap"));
    QMdiArea area;
    area.resize(900, 700);
    auto* frame = new CBaseFrame;
    view = new CWebBrowserView(doc.get(), frame);
    frame->setWidget(view);
    area.addSubWindow(frame);
    area.show();
    frame->showMaximized();
    area.setActiveSubWindow(frame);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !host.captions.empty(); }));
    EXPECT_EQ(host.captions.back(), QStringLiteral("Egy nagyon hosszú című weblap"));
    EXPECT_GE(host.buttonRemovals, 1);
    EXPECT_FALSE(frame->windowIcon().isNull());
    // The view goes while its frame is active: the caption is emptied.
    delete frame;
    view = nullptr;
    EXPECT_EQ(host.captions.back(), QString());
}

} // namespace
