// The views inside the program's main frame: templates 137 and 203 open through the factories
// the views install, the views' commands are routed to the active view, the caption bar shows the
// document's full title.

#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/views/IWebViewHost.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CMFCCaptionBarX.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QToolBar>
#include <QPdfDocument>
#include <QPdfView>
#include <QWheelEvent>
#include <QTest>
#include <QWebEngineScript>

#include <functional>
#include <unistd.h>

namespace {

class MainFrameViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        ASSERT_TRUE(frame->OnCreate());
        frame->InstallViews();
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        platform::SetAppServices(previous);
    }
    QString Pdf(const QString& name)
    {
        const QString path = folder.Path(name);
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QRect(0, 0, 2000, 400), QStringLiteral("Irat"));
        return path;
    }

    // The services, with what was handed to the desktop's programs.
    class CServices : public platform::CHeadlessAppServices
    {
    public:
        using CHeadlessAppServices::CHeadlessAppServices;
        bool OpenWithDesktop(const QString& pathOrUrl) override
        {
            desktopOpens << pathOrUrl;
            return true;
        }
        QStringList desktopOpens;
    };

    testsupport::CTempFolder folder;
    CServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameViewsTest, PdfAndWebTemplatesOpenInTheirViews)
{
    ASSERT_NE(WebViewHost(), nullptr);
    for (int id : {32892, 32893, 32894, 32895, 33207})
        ASSERT_NE(frame->Action(id), nullptr) << id;
    EXPECT_TRUE(frame->findChild<QToolBar*>(QStringLiteral("IEToolbar"))->actions().contains(frame->Action(32892)));

    // A PDF: its document and view, Save off, printing on, the full title on the caption bar.
    const QString pdf = Pdf(QStringLiteral("Egy nagyon hosszú nevű irat.pdf"));
    platform::CDocument* doc = frame->FileOpen(pdf, QString(), 12011);
    ASSERT_TRUE(dynamic_cast<CAdobeReaderDoc*>(doc));
    ASSERT_TRUE(frame->ActiveChild());
    EXPECT_TRUE(qobject_cast<CAdobeReaderView*>(frame->ActiveChild()->ViewWidget()));
    EXPECT_EQ(frame->ActiveChild()->TemplateId(), CMainFrame::kTplPdf);
    EXPECT_FALSE(frame->QueryCommand(57603).enabled);
    EXPECT_TRUE(frame->QueryCommand(57607).enabled);
    EXPECT_FALSE(frame->QueryCommand(32892).enabled);
    ASSERT_TRUE(testsupport::ProcessEventsUntil(
        [&] { return frame->CaptionBar()->GetText() == QStringLiteral("Egy nagyon hosszú nevű irat"); }));

    // A page: the web view; 57603 off, the rebuild off while logged out, back off at the start.
    const QString page = folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>");
    doc = frame->FileOpen(page, QStringLiteral("Lap"), 12011);
    ASSERT_TRUE(dynamic_cast<CWebBrowserDoc*>(doc));
    auto* web = qobject_cast<CWebBrowserView*>(frame->ActiveChild()->ViewWidget());
    ASSERT_TRUE(web);
    EXPECT_FALSE(frame->QueryCommand(57603).enabled);
    EXPECT_TRUE(frame->QueryCommand(57604).enabled);
    EXPECT_FALSE(frame->QueryCommand(33207).enabled);
    EXPECT_FALSE(frame->QueryCommand(32892).enabled);
    EXPECT_TRUE(frame->QueryCommand(32895).enabled);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !web->IsLoading() && web->url().isLocalFile(); }));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->CaptionBar()->GetText() == QStringLiteral("Lap"); }));
}

TEST_F(MainFrameViewsTest, ThePdfViewOpensFittedAndThenFollowsTheZoomCommands)
{
    ASSERT_EQ(frame->SetZoomText(QStringLiteral("100%")), QStringLiteral("100%"));
    ASSERT_NE(frame->FileOpen(Pdf(QStringLiteral("Nagyitas.pdf")), QString(), 12011), nullptr);
    auto* view = qobject_cast<CAdobeReaderView*>(frame->ActiveChild()->ViewWidget());
    ASSERT_NE(view, nullptr);
    QPdfView* pages = view->PdfView();
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    ASSERT_TRUE(frame->QueryCommand(CMainFrame::kCmdZoomIn).enabled);

    // The menu's "Nagyítás" and "Kicsinyítés", then Ctrl+wheel over the pages: one level each.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWidget* target = pages->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    const struct
    {
        const char* step;
        std::function<void()> act;
        double zoom;
    } rows[] = {
        {"menu in", [&] { frame->Action(CMainFrame::kCmdZoomIn)->trigger(); }, 1.25},
        {"menu in", [&] { frame->Action(CMainFrame::kCmdZoomIn)->trigger(); }, 1.5},
        {"menu out", [&] { frame->Action(CMainFrame::kCmdZoomOut)->trigger(); }, 1.25},
        {"Ctrl+wheel up", [&] { wheel(120, Qt::ControlModifier); }, 1.5},
        {"Ctrl+wheel down", [&] { wheel(-120, Qt::ControlModifier); }, 1.25},
        {"Ctrl+wheel down", [&] { wheel(-120, Qt::ControlModifier); }, 1.0},
        {"wheel alone scrolls", [&] { wheel(-120, Qt::NoModifier); }, 1.0},
        {"Ctrl+wheel down", [&] { wheel(-120, Qt::ControlModifier); }, 0.75},
        {"below the last level", [&] { wheel(-120, Qt::ControlModifier); }, 0.75},
    };
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    int shot = 0;
    for (const auto& row : rows) {
        row.act();
        // Only for looking at: QUILLON_SHOTS names a folder for the frame's pictures.
        if (!shots.isEmpty()) {
            frame->resize(1200, 800);
            QCoreApplication::processEvents();
            frame->grab().save(QStringLiteral("%1/pdf-zoom-%2.png").arg(shots).arg(shot++));
        }
        EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::Custom) << row.step;
        EXPECT_DOUBLE_EQ(pages->zoomFactor(), row.zoom) << row.step;
        EXPECT_DOUBLE_EQ(frame->ZoomFactor(), row.zoom) << row.step;
    }
    frame->SetZoomText(QStringLiteral("100%"));
}

// Fájl > Mentés másként over a web page: the program's own save dialog, and the page written
// under the name typed.
TEST_F(MainFrameViewsTest, SaveAsOfAPageGoesThroughTheProgramsDialog)
{
    const QString page = folder.Write(QStringLiteral("lap.html"), "<html><body>lapszöveg</body></html>");
    ASSERT_NE(frame->FileOpen(page, QStringLiteral("Lap"), 12011), nullptr);
    auto* web = qobject_cast<CWebBrowserView*>(frame->ActiveChild()->ViewWidget());
    ASSERT_TRUE(web);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !web->IsLoading() && web->url().isLocalFile(); }));
    QStringList dialogs;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            if (!dialogs.contains(dialog->objectName()))
                dialogs << dialog->objectName();
    });
    watch.start();
    const QString saved = folder.Path(QStringLiteral("mentett.html"));
    testsupport::TypeIntoFileDialogs({saved});
    frame->Action(57604)->trigger();
    watch.stop();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("ProgramFileDialog")});
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
        return QString::fromUtf8(testsupport::ReadAll(saved)).contains(QStringLiteral("lapszöveg"));
    }));

    // Onto a link planted in the common documents folder: refused and said; the file the link
    // names stays as it was.
    const QString savedCommon = theConfig.m_strCommonDocumentsDir;
    theConfig.m_strCommonDocumentsDir = folder.Path(QStringLiteral("kozos/"));
    QDir().mkpath(theConfig.m_strCommonDocumentsDir);
    const QString secret = folder.Write(QStringLiteral("titok.html"), "titok");
    const QString planted = folder.Path(QStringLiteral("kozos/lap.html"));
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(planted).constData()), 0);
    services.ClearMessageBoxes();
    testsupport::TypeIntoFileDialogs({planted});
    frame->Action(57604)->trigger();
    const auto said = [&] {
        for (const auto& box : services.MessageBoxes())
            if (box.mainInstruction == LinkRefusedMessage() || box.content == LinkRefusedMessage())
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::ProcessEventsUntil(said));
    theConfig.m_strCommonDocumentsDir = savedCommon;
    EXPECT_EQ(testsupport::ReadAll(secret), QByteArray("titok"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
}

// A local page from a folder of the user's (not one of the program's page folders) links to
// files beside it. The user's click on each opens it as the program opens such a document: the
// next page in the same web view (still without script), the PDF in the PDF view, the Word
// document by the desktop's program (Word not built in); a link to a missing file is refused
// with the reason said. The page itself reads none of them.
TEST_F(MainFrameViewsTest, ALocalPagesLinksOpenTheFilesBesideIt)
{
    const bool savedWord = theConfig.m_bWordAvailable;
    theConfig.m_bWordAvailable = false;
    const QString dir = folder.Path(QStringLiteral("letoltesek"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const auto link = [](const char* id, const char* href) {
        return QStringLiteral("<a id='%1' href='%2' style='display:block;height:60px'>%1</a>")
            .arg(QString::fromLatin1(id), QString::fromLatin1(href));
    };
    const QString first = folder.Write(QStringLiteral("letoltesek/oldal1.html"),
                                       (QStringLiteral("<html><body>") + link("lap", "oldal2.html") + link("pdf", "proba3.pdf") +
                                        link("doc", "level.doc") + link("nincs", "nincs.pdf") + QStringLiteral("</body></html>"))
                                           .toUtf8());
    const QString second = folder.Write(QStringLiteral("letoltesek/oldal2.html"),
                                        "<html><body><p>masodik oldal</p></body></html>");
    Pdf(QStringLiteral("letoltesek/proba3.pdf"));
    const QString word = folder.Write(QStringLiteral("letoltesek/level.doc"), "doc");

    ASSERT_NE(frame->FileOpen(first, QString(), 12011), nullptr);
    CChildFrame* pageChild = frame->ActiveChild();
    auto* web = qobject_cast<CWebBrowserView*>(pageChild->ViewWidget());
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !web->IsLoading() && web->url() == QUrl::fromLocalFile(first); }));
    EXPECT_TRUE(web->IsRestricted());

    // The user's click on the link with the id (its place read by the program's own script world,
    // which runs on a page without script too).
    const auto click = [&](const char* id) {
        QVariantList centre;
        bool done = false;
        web->page()->runJavaScript(
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left+r.width/2,r.top+r.height/2];})()")
                .arg(QString::fromLatin1(id)),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                centre = v.toList();
                done = true;
            });
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return done; }));
        ASSERT_EQ(centre.size(), 2) << id;
        QWidget* target = web->focusProxy() ? web->focusProxy() : static_cast<QWidget*>(web);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
    };

    // The PDF: a PDF view of its own, in front.
    click("pdf");
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        auto* pdf = frame->ActiveChild() ? qobject_cast<CAdobeReaderView*>(frame->ActiveChild()->ViewWidget()) : nullptr;
        return pdf && pdf->PdfDocument()->pageCount() == 1;
    }));
    EXPECT_EQ(frame->ActiveChild()->Document()->GetPathName(), dir + QStringLiteral("/proba3.pdf"));
    frame->ActivateChild(pageChild);

    // The Word document: handed to the desktop's program; the page stays in front.
    click("doc");
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return services.desktopOpens.contains(word); }))
        << services.desktopOpens.join(u' ').toStdString();
    EXPECT_EQ(frame->ActiveChild(), pageChild);

    // A missing file: refused, and the reason said.
    services.ClearMessageBoxes();
    click("nincs");
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
        for (const auto& box : services.MessageBoxes())
            if (box.content == QStringLiteral("A hivatkozott fájl nem található: ") + dir + QStringLiteral("/nincs.pdf"))
                return true;
        return false;
    }));
    EXPECT_EQ(web->url(), QUrl::fromLocalFile(first));

    // The next page: in the same view, without script as the first.
    const int windows = int(frame->Children().size());
    click("lap");
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return !web->IsLoading() && web->url() == QUrl::fromLocalFile(second); }))
        << web->url().toString().toStdString();
    EXPECT_TRUE(web->IsRestricted());
    EXPECT_EQ(int(frame->Children().size()), windows);
    bool done = false;
    QString text;
    web->page()->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return done; }));
    EXPECT_TRUE(text.contains(QStringLiteral("masodik oldal"))) << text.toStdString();
    theConfig.m_bWordAvailable = savedWord;
}

} // namespace
