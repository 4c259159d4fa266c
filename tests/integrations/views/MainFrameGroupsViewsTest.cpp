// The tab groups with every kind of window in the program's frame: each fills its group's area
// from the moment it is moved there, in either group; the caption bar names the active window
// after a message box, with a form behind another tab; the caption bar, the toolbar and the
// navigation pane follow the active window through closes, tab clicks, opens and moves.

#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/MainFrameWord.h"
#include "blockdocs/BlockTreeDoc.h"
#include "config/CConfig.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/word/CMsWordDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "platform/ZipArchive.h"
#include "tests/app/TabGroupsDriver.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/integrations/views/ViewFiles.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CShellTreeDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

class GroupsViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        platform::CLibreOfficeRunner::SetProgramOverride(m_soffice.Program());
        m_saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                                  theConfig.m_bWordAvailable);
        QDir().mkpath(m_folder.Path(QStringLiteral("own")));
        QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
        theConfig.m_strUserDocumentsDir = m_folder.Path(QStringLiteral("own/"));
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
        theConfig.m_bWordAvailable = true;
        theConfig.m_bEmbeddingWord = true;
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->InstallViews();
        InstallBlockDocuments(*m_frame);
        InstallWordDocuments(*m_frame);
        m_frame->resize(1400, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void TearDown() override
    {
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                 theConfig.m_bWordAvailable) = m_saved;
        platform::CLibreOfficeRunner::SetProgramOverride({});
        SetMsWordHost(nullptr);
        platform::SetAppServices(m_previous);
    }
    QString Copy(const QString& from, const QString& name) const { return viewstest::CopyInto(m_folder, from, name); }
    QString Pdf(const QString& name) const { return viewstest::WritePdf(m_folder, name); }
    QString WordContainer(const QString& name) const { return viewstest::WriteWordContainer(name); }
    CChildFrame* Open(const QString& path, const QString& title, int origin = 12011)
    {
        EXPECT_NE(m_frame->FileOpen(path, title, origin), nullptr) << path.toStdString();
        return m_frame->ActiveChild();
    }
    // The window is maximised in its group and as large as the group's area, and its view fills
    // the window's content (a web page's drawing surface too).
    static void ExpectFills(CChildFrame* child, QMdiArea* area, const std::string& what)
    {
        ASSERT_NE(child, nullptr) << what;
        ASSERT_NE(area, nullptr) << what;
        EXPECT_EQ(child->mdiArea(), area) << what;
        EXPECT_TRUE(child->isMaximized()) << what;
        EXPECT_EQ(child->geometry(), area->viewport()->rect()) << what;
        QWidget* view = child->widget();
        ASSERT_NE(view, nullptr) << what;
        EXPECT_EQ(view->geometry(), child->contentsRect()) << what;
        if (auto* web = qobject_cast<CWebBrowserView*>(child->ViewWidget()); web && web->focusProxy()) {
            QWidget* surface = web->focusProxy();
            EXPECT_EQ(surface->mapTo(web, QPoint(0, 0)), QPoint(0, 0)) << what;
            EXPECT_EQ(surface->size(), web->size()) << what;
        }
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    wordtest::CFakeSoffice m_soffice;
    std::tuple<QString, QString, bool, bool> m_saved;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

// Each kind of window opens in the first group beside a form and goes into a new group by its
// tab's menu and back; then the form goes beside it and back. Every window fills its group's
// area at each step, without a tab being picked first.
TEST_F(GroupsViews, EveryKindFillsItsGroupFromTheMove)
{
    CChildFrame* form = Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Urlap.vyx")), QStringLiteral("Űrlap"));
    ASSERT_NE(form, nullptr);
    const struct
    {
        const char* kind;
        std::function<CChildFrame*()> open;
    } kinds[] = {
        {"block", [&] { return Open(Copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), QStringLiteral("Szerzodes.vyx2")), {}); }},
        {"web",
         [&] {
             CChildFrame* child = Open(m_folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>"),
                                       QStringLiteral("Lap"));
             auto* web = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
             EXPECT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
             return child;
         }},
        {"pdf", [&] { return Open(Pdf(QStringLiteral("Irat.pdf")), {}); }},
        {"word", [&] { return Open(WordContainer(QStringLiteral("Berlet.vyx")), QStringLiteral("Bérlet"), 12010); }},
    };
    // Every window of both groups fills its group's area.
    const auto allFill = [&](const std::string& step) {
        for (CChildFrame* child : m_frame->Children())
            ExpectFills(child, child->mdiArea(), step + ": " + child->Document()->GetTitle().toStdString());
    };
    const auto oneGroupAgain = [&] {
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return !m_frame->SecondMdiArea(); }));
        EXPECT_EQ(m_frame->findChild<QSplitter*>(QStringLiteral("TabGroups"))->count(), 1);
    };
    // Only for looking at: QUILLON_SHOTS names a folder for a picture of the screen after each
    // move beside (under a real display).
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    const auto shoot = [&](const QString& name) {
        if (shots.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
            return;
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + u'/' + name);
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        CChildFrame* child = kind.open();
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(m_frame->TabGroupOf(child), 0);
        allFill("opened");
        tabgroups::RightClickTab(m_frame->MdiArea(), child, QStringLiteral("Párhuzamos nézet"));
        ASSERT_EQ(m_frame->TabGroupOf(child), 1);
        allFill("moved beside");
        shoot(QStringLiteral("groups-%1-beside.png").arg(QString::fromUtf8(kind.kind)));
        tabgroups::RightClickTab(m_frame->SecondMdiArea(), child, QStringLiteral("Mozgatás az előző fül csoportba"));
        oneGroupAgain();
        allFill("back");
        // The form beside it, and back.
        tabgroups::RightClickTab(m_frame->MdiArea(), form, QStringLiteral("Párhuzamos nézet"));
        ASSERT_EQ(m_frame->TabGroupOf(form), 1);
        allFill("the form beside");
        // The moved form is the active window: the caption bar names its page, not the window
        // left in front of the first group.
        EXPECT_EQ(m_frame->ActiveChild(), form);
        EXPECT_EQ(m_frame->CaptionBar()->GetText(), QStringLiteral("1. oldal - Űrlap"));
        shoot(QStringLiteral("groups-%1-form-beside.png").arg(QString::fromUtf8(kind.kind)));
        tabgroups::RightClickTab(m_frame->SecondMdiArea(), form, QStringLiteral("Mozgatás az előző fül csoportba"));
        oneGroupAgain();
        allFill("the form back");
    }
}

// A message box over a web page, with a form behind another tab (one group) or in front of the
// other group: the caption bar names the page once the box is gone, not the form.
TEST_F(GroupsViews, TheCaptionNamesTheActiveWebPageAfterAMessageBox)
{
    for (const bool twoGroups : {false, true}) {
        SCOPED_TRACE(twoGroups ? "two groups" : "one group");
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty() && !m_frame->SecondMdiArea(); }));
        CChildFrame* form =
            Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Urlap%1.vyx").arg(int(twoGroups))), QStringLiteral("Űrlap"));
        ASSERT_NE(form, nullptr);
        CChildFrame* page = Open(m_folder.Write(QStringLiteral("lap%1.html").arg(int(twoGroups)), "<html><body>lap</body></html>"),
                                 QStringLiteral("Lap"));
        ASSERT_NE(page, nullptr);
        auto* web = qobject_cast<CWebBrowserView*>(page->ViewWidget());
        ASSERT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
        if (twoGroups) {
            tabgroups::RightClickTab(m_frame->MdiArea(), page, QStringLiteral("Párhuzamos nézet"));
            ASSERT_EQ(m_frame->TabGroupOf(page), 1);
        }
        ASSERT_EQ(m_frame->ActiveChild(), page);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->CaptionBar()->GetText() == QStringLiteral("Lap"); }));

        // A message box over the frame, answered; the frame active again.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quillon"), QStringLiteral("Kész."), QMessageBox::Ok,
                        m_frame.get());
        QTimer::singleShot(50, &box, [&box] { box.accept(); });
        box.exec();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        tabgroups::Settle();
        EXPECT_EQ(m_frame->ActiveChild(), page);
        EXPECT_EQ(m_frame->CaptionBar()->GetText(), QStringLiteral("Lap"));
    }
}

namespace {

// A point on the item's label (a click beside the text is no click on the item).
QPoint TreeLabelPoint(CTreeCtrlEx* tree, QTreeWidgetItem* item)
{
    const QRect rect = tree->visualItemRect(item);
    for (int x = rect.left(); x < rect.right(); x += 2) {
        unsigned flags = 0;
        if (tree->HitTest(QPoint(x, rect.center().y()), &flags) == item && (flags & TVHT_ONITEMLABEL))
            return QPoint(x + 4, rect.center().y());
    }
    return rect.center();
}

// The buttons of the standard bar a user sees: shown on the bar, by command id.
std::vector<int> ShownStandardButtons(CMainFrame& frame)
{
    std::vector<int> shown;
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("Standard"));
    if (!bar || !bar->isVisible())
        return shown;
    for (int id : {int(CMainFrame::kCmdFileOpen), int(CMainFrame::kCmdZoomIn), int(CMainFrame::kCmdZoomOut), 33142,
                   int(CMainFrame::kCmdHelp)}) {
        QAction* action = frame.Action(id);
        QWidget* button = action ? bar->widgetForAction(action) : nullptr;
        if (button && button->isVisible() && bar->rect().contains(button->geometry()))
            shown.push_back(id);
    }
    return shown;
}

} // namespace

// The caption bar, the standard toolbar's buttons and the navigation pane's current button are
// those of the active window after each change a user makes: Ctrl+F4 on a form with another
// kind of window behind it, a click on a tab of the second group, a form opened from the own
// documents' tree over a PDF, a form moved beside a contract template.
TEST_F(GroupsViews, CaptionToolbarAndNavigationFollowTheActiveWindow)
{
    QDir().mkpath(theConfig.m_strUserDocumentsDir);
    auto* nav = m_frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
    ASSERT_NE(nav, nullptr);
    // What each window shows on the caption bar and as the pane's page (null: the documents page).
    struct Shows
    {
        QString caption;
        std::function<QWidget*()> page;
    };
    std::map<CChildFrame*, Shows> shows;
    int serial = 0;
    const auto form = [&](const QString& title) {
        const QString name = QStringLiteral("%1%2.vyx").arg(title).arg(++serial);
        CChildFrame* child = Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), name), title);
        auto* doc = child ? dynamic_cast<CKvrEditorDoc*>(child->Document()) : nullptr;
        EXPECT_NE(doc, nullptr);
        if (doc)
            shows[child] = {QStringLiteral("1. oldal - ") + title,
                            [doc] { return doc->PageBar() ? doc->PageBar()->Widget() : nullptr; }};
        return child;
    };
    const auto block = [&] {
        CChildFrame* child =
            Open(Copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), QStringLiteral("Szerzodes%1.vyx2").arg(++serial)), {});
        auto* doc = child ? dynamic_cast<CBlockTreeDoc*>(child->Document()) : nullptr;
        EXPECT_NE(doc, nullptr);
        if (doc)
            shows[child] = {QStringLiteral("1. oldal - ") + doc->GetTitle(), [doc] { return doc->BlockTreeWindow(); }};
        return child;
    };
    const auto pdf = [&] {
        const QString name = QStringLiteral("Irat%1").arg(++serial);
        CChildFrame* child = Open(Pdf(name + QStringLiteral(".pdf")), {});
        if (child)
            shows[child] = {name, [&] { return nav->widget(0); }};
        return child;
    };
    const auto web = [&] {
        CChildFrame* child = Open(m_folder.Write(QStringLiteral("lap%1.html").arg(++serial), "<html><body>lap</body></html>"),
                                  QStringLiteral("Lap"));
        auto* view = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
        EXPECT_TRUE(view && testsupport::ProcessEventsUntil([&] { return !view->IsLoading(); }));
        if (child)
            shows[child] = {QStringLiteral("Lap"), [&] { return nav->widget(0); }};
        return child;
    };
    const auto ctrlF4 = [&] {
        CChildFrame* active = m_frame->ActiveChild();
        ASSERT_NE(active, nullptr);
        active->SetCloseWithoutAsking(true);
        QPointer<CChildFrame> gone(active);
        m_frame->UpdateCommandUI();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return gone.isNull(); }));
        shows.erase(active);
    };
    const auto clickTab = [&](CChildFrame* child) {
        QMdiArea* area = child->mdiArea();
        QTabBar* tabs = tabgroups::Tabs(area);
        ASSERT_NE(tabs, nullptr);
        const int index = int(area->subWindowList(QMdiArea::CreationOrder).indexOf(child));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    };
    // Everything follows the active window: its caption, the standard bar with the buttons its
    // kind keeps (none while a PDF or web page hides the bar), its page as the pane's current
    // page and bold button alike.
    const auto expectFollows = [&](const std::string& step) {
        tabgroups::Settle();
        CChildFrame* active = m_frame->ActiveChild();
        ASSERT_NE(active, nullptr) << step;
        ASSERT_TRUE(shows.count(active)) << step;
        const Shows& want = shows[active];
        EXPECT_EQ(m_frame->CaptionBar()->GetText(), want.caption) << step;
        std::vector<int> buttons;
        const int kind = active->TemplateId();
        if (kind != CMainFrame::kTplPdf && kind != CMainFrame::kTplWeb) {
            const std::vector<int> removed = CMainFrame::ToolbarRemovals(175, false, kind);
            for (int id : {int(CMainFrame::kCmdFileOpen), int(CMainFrame::kCmdZoomIn), int(CMainFrame::kCmdZoomOut),
                           33142, int(CMainFrame::kCmdHelp)})
                if (std::find(removed.begin(), removed.end(), id) == removed.end())
                    buttons.push_back(id);
        }
        EXPECT_EQ(ShownStandardButtons(*m_frame), buttons) << step;
        QWidget* page = want.page();
        ASSERT_NE(page, nullptr) << step;
        EXPECT_EQ(nav->currentWidget(), page) << step;
        EXPECT_EQ(nav->tabBar()->currentIndex(), nav->indexOf(page)) << step;
    };

    // A form opened from the own documents' tree by a double click on its name.
    int treeForms = 0;
    const auto openFromTree = [&] {
        const QString name = QStringLiteral("Fafa%1.vyx").arg(++treeForms);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), theConfig.m_strUserDocumentsDir + name));
        m_frame->RefreshShellTree(12010, true);
        CMFCShellTreeCtrlX* tree = m_frame->ShellTreeDlg(348)->Tree();
        HTREEITEM root = tree->GetRootItem();
        ASSERT_NE(root, nullptr);
        HTREEITEM item = nullptr;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                item = root->child(i);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        const QPoint at = TreeLabelPoint(tree, item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        tabgroups::Settle();
        CChildFrame* opened = m_frame->ActiveChild();
        ASSERT_TRUE(opened && opened->TemplateId() == CMainFrame::kTplForm);
        auto* doc = dynamic_cast<CKvrEditorDoc*>(opened->Document());
        ASSERT_NE(doc, nullptr);
        shows[opened] = {QStringLiteral("1. oldal - Fafa%1").arg(treeForms), [doc] { return doc->PageBar()->Widget(); }};
    };

    const struct
    {
        const char* name;
        std::function<void()> arrange; // the windows, the last one opened active
        std::function<void()> change;  // what the user does
    } rows[] = {
        {"Ctrl+F4 on a form, a form behind it", [&] { form(QStringLiteral("Elso")), form(QStringLiteral("Masodik")); },
         ctrlF4},
        {"Ctrl+F4 on a form, a web page behind it", [&] { web(), form(QStringLiteral("Urlap")); }, ctrlF4},
        {"Ctrl+F4 on a form, a PDF behind it", [&] { pdf(), form(QStringLiteral("Urlap")); }, ctrlF4},
        {"Ctrl+F4 on a form, a contract template behind it", [&] { block(), form(QStringLiteral("Urlap")); }, ctrlF4},
        {"two groups, a PDF in front of the second, a click on the form's tab there",
         [&] {
             form(QStringLiteral("Elso"));
             CChildFrame* second = form(QStringLiteral("Masodik"));
             tabgroups::RightClickTab(m_frame->MdiArea(), second, QStringLiteral("Párhuzamos nézet"));
             ASSERT_EQ(m_frame->TabGroupOf(second), 1);
             CChildFrame* paper = pdf();
             if (m_frame->TabGroupOf(paper) != 1)
                 tabgroups::RightClickTab(m_frame->MdiArea(), paper, QStringLiteral("Mozgatás a következő fül csoportba"));
             ASSERT_EQ(m_frame->TabGroupOf(paper), 1);
             expectFollows("the PDF in front of the second group");
         },
         [&] {
             for (const auto& [child, what] : shows)
                 if (m_frame->TabGroupOf(child) == 1 && child->TemplateId() == CMainFrame::kTplForm)
                     return clickTab(child);
             FAIL() << "no form in the second group";
         }},
        {"a PDF, then a form opened from the own documents' tree", [&] { pdf(); }, openFromTree},
        {"a form in the first group, a PDF in front of the second, then a form from the tree",
         [&] {
             form(QStringLiteral("Elso"));
             CChildFrame* paper = pdf();
             tabgroups::RightClickTab(m_frame->MdiArea(), paper, QStringLiteral("Párhuzamos nézet"));
             ASSERT_EQ(m_frame->TabGroupOf(paper), 1);
         },
         openFromTree},
        {"Párhuzamos nézet on a form beside a contract template and a PDF",
         [&] { block(), pdf(), form(QStringLiteral("Urlap")); },
         [&] {
             tabgroups::RightClickTab(m_frame->MdiArea(), m_frame->ActiveChild(), QStringLiteral("Párhuzamos nézet"));
             ASSERT_EQ(m_frame->TabGroupOf(m_frame->ActiveChild()), 1);
         }},
        {"Párhuzamos nézet on a form from the tree beside a contract template", [&] { block(), openFromTree(); },
         [&] {
             tabgroups::RightClickTab(m_frame->MdiArea(), m_frame->ActiveChild(), QStringLiteral("Párhuzamos nézet"));
             ASSERT_EQ(m_frame->TabGroupOf(m_frame->ActiveChild()), 1);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (CChildFrame* child : m_frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty() && !m_frame->SecondMdiArea(); }));
        shows.clear();
        row.arrange();
        expectFollows("arranged");
        row.change();
        expectFollows("changed");
    }
}

// A zoom, however the user asks for it (Ctrl++ and Ctrl+- on the focused window, Nézet >
// Nagyítás, the toolbar's zoom box, Ctrl+wheel over a PDF), reaches the page windows of every
// form, those behind the window in front too, and leaves that window in front with the keyboard
// focus in it: a PDF, a web page, a contract template, and a form itself.
TEST_F(GroupsViews, AZoomLeavesTheWindowInFrontAndZoomsEveryForm)
{
    ASSERT_EQ(m_frame->SetZoomText(QStringLiteral("100%")), QStringLiteral("100%"));
    std::vector<CKvrEditorPageDlg*> pages;
    for (const char* name : {"Urlap1.vyx", "Urlap2.vyx"}) {
        CChildFrame* form = Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QString::fromLatin1(name)), QStringLiteral("Űrlap"));
        ASSERT_NE(form, nullptr);
        auto* page = form->findChild<CKvrEditorPageDlg*>();
        ASSERT_NE(page, nullptr);
        pages.push_back(page);
    }
    auto* combo = m_frame->findChild<QComboBox*>(QStringLiteral("ZoomCombo"));
    ASSERT_NE(combo, nullptr);

    const auto focusIn = [](CChildFrame* child) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == child || child->isAncestorOf(focus));
    };
    const auto key = [](int k) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(k), Qt::ControlModifier);
    };
    const auto wheel = [](CChildFrame* child) {
        auto* pdf = qobject_cast<CAdobeReaderView*>(child->ViewWidget());
        ASSERT_NE(pdf, nullptr);
        QWidget* target = pdf->PdfView()->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    };
    const auto pick = [&](const QString& text) {
        // A pick in the box: the box has the focus, the arrow key moves to the entry. A box that
        // does not reach it within one key per entry fails the step instead of being pressed on.
        combo->setFocus(Qt::MouseFocusReason);
        for (int k = 0; k <= combo->count() && combo->currentText() != text; ++k)
            QTest::keyClick(combo, combo->currentIndex() > CMainFrame::ZoomTexts().indexOf(text) ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(combo->currentText(), text) << "the zoom box did not reach the entry";
    };

    struct Front
    {
        const char* what;
        std::function<CChildFrame*()> open;
        bool pdf = false;
    };
    const Front fronts[] = {
        {"PDF", [&] { return Open(Pdf(QStringLiteral("Irat.pdf")), {}); }, true},
        {"web page",
         [&] {
             CChildFrame* child = Open(m_folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>"),
                                       QStringLiteral("Lap"));
             auto* web = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
             EXPECT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
             return child;
         }},
        {"contract template",
         [&] { return Open(Copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), QStringLiteral("Szerzodes.vyx2")), {}); }},
        {"form", [&] { return Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Urlap3.vyx")), {}); }},
    };
    for (const Front& f : fronts) {
        SCOPED_TRACE(f.what);
        CChildFrame* front = f.open();
        ASSERT_NE(front, nullptr);
        tabgroups::Settle();
        ASSERT_EQ(m_frame->ActiveChild(), front);
        front->ViewWidget()->setFocus();
        tabgroups::Settle();

        struct Step
        {
            const char* how;
            std::function<void()> act;
            double zoom;
        };
        std::vector<Step> steps = {
            {"Ctrl++", [&] { key(Qt::Key_Plus); }, 1.25},
            {"Nézet > Nagyítás", [&] { m_frame->Action(CMainFrame::kCmdZoomIn)->trigger(); }, 1.5},
            {"Ctrl+-", [&] { key(Qt::Key_Minus); }, 1.25},
            {"zoom box 200%", [&] { pick(QStringLiteral("200%")); }, 2.0},
            {"Nézet > Kicsinyítés", [&] { m_frame->Action(CMainFrame::kCmdZoomOut)->trigger(); }, 1.5},
        };
        if (f.pdf)
            steps.push_back({"Ctrl+wheel", [&] { wheel(front); }, 2.0});
        steps.push_back({"zoom box 100%", [&] { pick(QStringLiteral("100%")); }, 1.0});
        for (const Step& step : steps) {
            SCOPED_TRACE(step.how);
            step.act();
            tabgroups::Settle();
            EXPECT_EQ(m_frame->ActiveChild(), front);
            EXPECT_EQ(front->mdiArea()->activeSubWindow(), front);
            EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return focusIn(front); }));
            EXPECT_DOUBLE_EQ(m_frame->ZoomFactor(), step.zoom);
            for (CKvrEditorPageDlg* page : pages)
                EXPECT_DOUBLE_EQ(page->GetZoom(), step.zoom);
        }
        front->SetCloseWithoutAsking(true);
        front->close();
        tabgroups::Settle();
    }
}
