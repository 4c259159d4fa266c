// The main frame as a user drives it: the tab groups from the tabs' right-click menu (the menu's
// texts, both groups' windows filling their areas, the keys acting on the window of the group
// with the focus, moving back to one group), the menu-bar menus that leave a child's unwanted
// items out without silencing the shared commands, and the open requests for a file of a kind
// the program does not know; the warnings option on the error list's field; Save As onto another
// open document's file.

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CKvrEditorFrame.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockTreeDoc.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/ErrorListPane.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "platform/Document.h"
#include "platform/HeadlessAppServices.h"
#include "tests/app/TabGroupsDriver.h"
#include "tests/support/TestSupport.h"
#include "validation/CheckerInterfaces.h"
#include "validation/SAX2XMLHandler.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CShellTreeDlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Qt's window-system entry points (exported by Qt Gui as private API; their header is not
// installed): how the platform reports that another program took the activation and gave it back.
QT_BEGIN_NAMESPACE
class Q_GUI_EXPORT QWindowSystemInterface
{
public:
    struct SynchronousDelivery
    {
    };
    template <typename Delivery>
    static void handleApplicationStateChanged(Qt::ApplicationState newState, bool forcePropagate = false);
    template <typename Delivery>
    static void handleWindowActivated(QWindow* window, Qt::FocusReason reason = Qt::OtherFocusReason);
};
QT_END_NAMESPACE

using testsupport::CTempFolder;

namespace {

// A plain document (no view of its own) whose save question agrees.
class GroupsDoc : public platform::CDocument
{
public:
    bool OnOpenDocument(const QString& path) override
    {
        SetPathName(path);
        return true;
    }
    bool OnSaveDocument(const QString&) override { return true; }
    bool SaveModified() override { return true; }
};

struct GroupsFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
    }
    void TearDown() override
    {
        g_bDesignerMode = false;
        platform::SetAppServices(previous);
    }

    std::unique_ptr<CMainFrame> MakeFrame(bool server = false)
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), server);
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1280, 860);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }
    // A copy of the sample form under its own name (one file is one window).
    QString Sample(const QString& name) const
    {
        const QString path = folder.Path(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        return path;
    }
    static CKvrEditorDoc* FormOf(CChildFrame* child)
    {
        return child ? dynamic_cast<CKvrEditorDoc*>(child->Document()) : nullptr;
    }
    static void Settle() { tabgroups::Settle(); }
    static QTabBar* Tabs(QMdiArea* area) { return tabgroups::Tabs(area); }
    static QStringList RightClickTab(QMdiArea* area, CChildFrame* child, const QString& pick)
    {
        return tabgroups::RightClickTab(area, child, pick);
    }
    // Windows A, B and C (plain documents); C moved into a second group by its tab's menu.
    std::vector<CChildFrame*> ThreeWindowsTheLastInTheSecondGroup(CMainFrame& frame)
    {
        for (const char* title : {"A", "B", "C"}) {
            auto doc = std::make_unique<GroupsDoc>();
            doc->SetPathName(folder.Path(QString::fromUtf8(title) + QStringLiteral(".pdf")));
            doc->SetTitle(QString::fromUtf8(title));
            frame.AddDocumentWindow(CMainFrame::kTplPdf, std::move(doc), QString::fromUtf8(title));
        }
        const std::vector<CChildFrame*> children = frame.Children();
        if (children.size() == 3)
            RightClickTab(frame.MdiArea(), children[2], QStringLiteral("Párhuzamos nézet"));
        return children;
    }
    // Forms A ("Aelso") and B ("Bmasik"), B moved beside A into a second group by its tab's menu.
    std::pair<CChildFrame*, CChildFrame*> TwoFormsInTwoGroups(CMainFrame& frame)
    {
        EXPECT_NE(frame.FileOpen(Sample(QStringLiteral("Aelso.vyx")), QStringLiteral("Aelso"), 12011), nullptr);
        EXPECT_NE(frame.FileOpen(Sample(QStringLiteral("Bmasik.vyx")), QStringLiteral("Bmasik"), 12011), nullptr);
        const std::vector<CChildFrame*> children = frame.Children();
        if (children.size() != 2)
            return {nullptr, nullptr};
        RightClickTab(frame.MdiArea(), children[1], QStringLiteral("Párhuzamos nézet"));
        EXPECT_EQ(frame.TabGroupOf(children[1]), 1);
        return {children[0], children[1]};
    }
    // The user switches to another program and back: the program's state alone (as a platform
    // that reports it), or the frame's window losing the activation and getting it back too.
    static void SwitchAwayAndBack(CMainFrame& frame, bool windowToo)
    {
        using Sync = QWindowSystemInterface::SynchronousDelivery;
        if (windowToo)
            QWindowSystemInterface::handleWindowActivated<Sync>(nullptr, Qt::ActiveWindowFocusReason);
        QWindowSystemInterface::handleApplicationStateChanged<Sync>(Qt::ApplicationInactive);
        Settle();
        QWindowSystemInterface::handleApplicationStateChanged<Sync>(Qt::ApplicationActive);
        if (windowToo)
            QWindowSystemInterface::handleWindowActivated<Sync>(frame.windowHandle(), Qt::ActiveWindowFocusReason);
        Settle();
        EXPECT_EQ(QApplication::activeWindow(), &frame);
    }
    // The child that holds the keyboard focus (null: none).
    static CChildFrame* FocusedChild()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* child = qobject_cast<CChildFrame*>(w))
                return child;
        return nullptr;
    }
    // The window fills its group's area (maximised, as large as the area's viewport).
    static void ExpectFills(CChildFrame* child, QMdiArea* area, const char* what)
    {
        ASSERT_NE(area, nullptr) << what;
        EXPECT_TRUE(child->isMaximized()) << what;
        EXPECT_EQ(child->size(), area->viewport()->size()) << what;
        EXPECT_FALSE(child->isMinimized()) << what;
    }
};

} // namespace

// "Párhuzamos nézet" on B's tab puts B into a second group beside A; each group's window fills
// its area; Ctrl+S, Ctrl+P and Ctrl+F4 act on the window of the group that has the focus, in
// either group; moving back leaves one group with both windows whole.
TEST_F(GroupsFixture, TabMenuGroupsAndTheKeysOfTheFocusedGroup)
{
    auto frame = MakeFrame();
    ASSERT_NE(frame->FileOpen(Sample(QStringLiteral("Aelso.vyx")), QStringLiteral("A"), 12011), nullptr);
    ASSERT_NE(frame->FileOpen(Sample(QStringLiteral("Bmasik.vyx")), QStringLiteral("B"), 12011), nullptr);
    std::vector<CChildFrame*> children = frame->Children();
    ASSERT_EQ(children.size(), 2u);
    CChildFrame* a = children[0];
    CChildFrame* b = children[1];
    // Print is recorded, not run: which window it acts on.
    QStringList printed;
    frame->AddCommandTarget(
        [&](int id) {
            if (id != 57607)
                return false;
            CChildFrame* active = frame->ActiveChild();
            printed << (active && active->Document() ? active->Document()->GetTitle() : QString());
            return true;
        },
        true);

    // The menu of B's tab: only items with their texts; the new group beside the first.
    const QStringList offered = RightClickTab(frame->MdiArea(), b, QStringLiteral("Párhuzamos nézet"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Párhuzamos &nézet")});
    QMdiArea* second = frame->SecondMdiArea();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame->TabGroupOf(b), 1);
    EXPECT_EQ(frame->TabGroupOf(a), 0);
    ExpectFills(a, frame->MdiArea(), "A in the first group");
    ExpectFills(b, second, "B in the second group");
    EXPECT_EQ(frame->ActiveChild(), b);
    EXPECT_TRUE(frame->CaptionText().endsWith(QStringLiteral("B"))) << frame->CaptionText().toStdString();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("B - Quillon"));

    // Keys in B's page window (the second group): B is saved and printed, A is not.
    // The copies are the user's own documents now (a fresh template is saved under a new name).
    for (CChildFrame* child : {a, b}) {
        FormOf(child)->m_bFreshTemplate = false;
        FormOf(child)->SetModifiedFlag(true);
    }
    CKvrEditorView* bView = qobject_cast<CKvrEditorView*>(b->ViewWidget());
    ASSERT_NE(bView, nullptr);
    bView->PageWindow()->setFocus();
    Settle();
    // The commands' state as the idle update sets it.
    frame->UpdateCommandUI();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(FormOf(b)->IsModified());
    EXPECT_TRUE(FormOf(a)->IsModified());
    EXPECT_EQ(printed, QStringList{QStringLiteral("B")});

    // A click into A (its group's active window already) makes it the active child.
    CKvrEditorView* aView = qobject_cast<CKvrEditorView*>(a->ViewWidget());
    ASSERT_NE(aView, nullptr);
    QTest::mouseClick(aView->PageWindow(), Qt::LeftButton, {}, QPoint(5, 5));
    Settle();
    EXPECT_EQ(frame->ActiveChild(), a);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("A - Quillon"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed.last(), QStringLiteral("A"));
    FormOf(a)->SetModifiedFlag(false);

    // Back to one group from B's tab: both windows whole in the first group, no stray strip.
    const QStringList back = RightClickTab(second, b, QStringLiteral("Mozgatás az előző fül csoportba"));
    EXPECT_EQ(back, QStringList{QStringLiteral("Mozgatás az &előző fül csoportba")});
    testsupport::ProcessEventsUntil([&] { return frame->SecondMdiArea() == nullptr; });
    EXPECT_EQ(frame->SecondMdiArea(), nullptr);
    EXPECT_EQ(frame->findChild<QSplitter*>(QStringLiteral("TabGroups"))->count(), 1);
    EXPECT_EQ(frame->TabGroupOf(b), 0);
    ExpectFills(b, frame->MdiArea(), "B back in the first group");
    EXPECT_EQ(Tabs(frame->MdiArea())->count(), 2);
    EXPECT_EQ(frame->ActiveChild(), b);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("B - Quillon"));

    // Again beside, then Ctrl+F4 in B's group closes B and leaves A, and the second group goes.
    RightClickTab(frame->MdiArea(), b, QStringLiteral("Párhuzamos nézet"));
    ASSERT_NE(frame->SecondMdiArea(), nullptr);
    bView->PageWindow()->setFocus();
    Settle();
    QPointer<CChildFrame> bAlive(b);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    testsupport::ProcessEventsUntil([&] { return bAlive.isNull() && frame->SecondMdiArea() == nullptr; });
    EXPECT_TRUE(bAlive.isNull());
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(frame->Children()[0], a);
    EXPECT_EQ(frame->ActiveChild(), a);
    EXPECT_EQ(frame->SecondMdiArea(), nullptr);
    ExpectFills(a, frame->MdiArea(), "A alone");
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// Next and previous window go round the windows of both groups, by their keys as a user types
// them in the window in front (Ctrl+Tab and Ctrl+F6 forward, with Shift back).
TEST_F(GroupsFixture, NextWindowKeysGoThroughBothGroups)
{
    const struct
    {
        const char* name;
        Qt::Key next;
        Qt::Key previous;
    } ways[] = {{"Ctrl+Tab", Qt::Key_Tab, Qt::Key_Backtab}, {"Ctrl+F6", Qt::Key_F6, Qt::Key_F6}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto frame = MakeFrame();
        const std::vector<CChildFrame*> children = ThreeWindowsTheLastInTheSecondGroup(*frame);
        ASSERT_EQ(children.size(), 3u);
        ASSERT_EQ(frame->TabGroupOf(children[2]), 1);
        const auto title = [&] { return frame->ActiveChild()->Document()->GetTitle(); };
        EXPECT_EQ(title(), QStringLiteral("C"));
        frame->UpdateCommandUI();
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), way.next, Qt::ControlModifier);
            Settle();
            order << title();
            // The keyboard went with the window.
            EXPECT_EQ(FocusedChild(), frame->ActiveChild()) << title().toStdString();
        }
        EXPECT_EQ(order, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QTest::keyClick(QApplication::focusWidget(), way.previous, Qt::ControlModifier | Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(title(), QStringLiteral("B"));
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
    }
}

// Ablakok > "Ablakok..." picks a window of the second group, twice: once while another window is
// the active one and again after the first group's window was taken back, when the picked window
// is still in front of its own group (so its group sends no activation of its own).
TEST_F(GroupsFixture, WindowsDialogActivatesAWindowOfTheSecondGroup)
{
    auto frame = MakeFrame();
    const std::vector<CChildFrame*> children = ThreeWindowsTheLastInTheSecondGroup(*frame);
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(frame->TabGroupOf(children[2]), 1);
    const auto title = [&] { return frame->ActiveChild()->Document()->GetTitle(); };
    // The dialog's list: the wanted window double clicked, as a user picks it.
    const auto pick = [&](const QString& wanted) {
        bool found = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* list = dialog ? dialog->findChild<QListWidget*>(QStringLiteral("WindowsList")) : nullptr;
            if (!list) {
                if (dialog)
                    dialog->reject();
                return;
            }
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(wanted)) {
                    found = true;
                    QWidget* viewport = list->viewport();
                    const QPoint at = list->visualItemRect(list->item(i)).center();
                    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
                    break;
                }
            if (dialog->isVisible())
                dialog->reject();
        });
        // Ablakok > "Ablakok..." as a user opens it: the menu's title, then the item.
        auto* windows = frame->menuBar()->findChild<QMenu*>(QStringLiteral("MenuAblakok"));
        ASSERT_NE(windows, nullptr);
        QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                          frame->menuBar()->actionGeometry(windows->menuAction()).center());
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return windows->isVisible(); }));
        QAction* item = frame->Action(CMainFrame::kCmdWindowManager);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(windows->actions().contains(item));
        QTest::mouseClick(windows, Qt::LeftButton, {}, windows->actionGeometry(item).center());
        Settle();
        EXPECT_TRUE(found) << wanted.toStdString();
        frame->activateWindow();
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return QApplication::activeWindow() == frame.get(); }));
        Settle();
    };
    frame->ActivateChild(children[0]);
    ASSERT_EQ(title(), QStringLiteral("A"));
    pick(QStringLiteral("C"));
    EXPECT_EQ(title(), QStringLiteral("C"));
    pick(QStringLiteral("A"));
    EXPECT_EQ(title(), QStringLiteral("A"));
    pick(QStringLiteral("C"));
    EXPECT_EQ(title(), QStringLiteral("C")) << "the window in front of the second group";
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// With A in the first group and B in the second, the window the user chose last stays the
// active one when the user switches to another program and back (the program's state alone, and
// the frame's window with it): title, caption, navigation tab and keyboard; Ctrl+F4 closes it.
// When A goes, the second group takes the first's place with B as it was.
TEST_F(GroupsFixture, SwitchingToAnotherProgramAndBackKeepsTheActiveWindow)
{
    const struct
    {
        const char* name;
        bool chooseA; // else B
        bool windowToo;
    } rows[] = {{"B, program state", false, false}, {"A, program state", true, false},
                {"B, window and program", false, true}, {"A, window and program", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto frame = MakeFrame();
        auto [a, b] = TwoFormsInTwoGroups(*frame);
        ASSERT_TRUE(a && b);
        CChildFrame* chosen = row.chooseA ? a : b;
        CChildFrame* other = row.chooseA ? b : a;
        const QString name = row.chooseA ? QStringLiteral("Aelso") : QStringLiteral("Bmasik");
        // The user clicks into the chosen window's page.
        auto* view = qobject_cast<CKvrEditorView*>(chosen->ViewWidget());
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->PageWindow(), Qt::LeftButton, {}, QPoint(5, 5));
        Settle();
        ASSERT_EQ(frame->ActiveChild(), chosen);
        ASSERT_EQ(frame->windowTitle(), name + QStringLiteral(" - Quillon"));

        SwitchAwayAndBack(*frame, row.windowToo);
        EXPECT_EQ(frame->ActiveChild(), chosen);
        EXPECT_EQ(frame->windowTitle(), name + QStringLiteral(" - Quillon"));
        EXPECT_TRUE(frame->CaptionText().endsWith(name)) << frame->CaptionText().toStdString();
        auto* nav = frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->currentWidget(), FormOf(chosen)->PageBar()->Widget());
        EXPECT_EQ(FocusedChild(), chosen);

        // The groups' own activations are over: a click into the other window's page (in front
        // of its group, which sends no activation for it) chooses that window, and a click back
        // into the chosen one chooses it again.
        for (CChildFrame* click : {other, chosen}) {
            auto* clicked = qobject_cast<CKvrEditorView*>(click->ViewWidget());
            ASSERT_NE(clicked, nullptr);
            QTest::mouseClick(clicked->PageWindow(), Qt::LeftButton, {}, QPoint(5, 5));
            Settle();
            const QString title = click->Document()->GetTitle();
            EXPECT_EQ(frame->ActiveChild(), click) << title.toStdString();
            EXPECT_EQ(frame->windowTitle(), title + QStringLiteral(" - Quillon"));
            EXPECT_TRUE(frame->CaptionText().endsWith(title)) << frame->CaptionText().toStdString();
            EXPECT_EQ(FocusedChild(), click) << title.toStdString();
        }

        // Ctrl+F4 where the keyboard is: the chosen window closes, the other stays.
        frame->UpdateCommandUI();
        QPointer<CChildFrame> gone(chosen);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return gone.isNull() && !frame->SecondMdiArea(); }));
        ASSERT_EQ(frame->Children(), std::vector<CChildFrame*>{other});
        EXPECT_EQ(frame->ActiveChild(), other);
        // One group left, whichever emptied: the other window as it was, filling the frame.
        EXPECT_EQ(frame->TabGroupOf(other), 0);
        EXPECT_EQ(frame->findChild<QSplitter*>(QStringLiteral("TabGroups"))->count(), 1);
        ExpectFills(other, frame->MdiArea(), "the window left");
        EXPECT_EQ(FocusedChild(), other);
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
    }
}

// A click on the front tab of the other group makes its window the active one, with the
// keyboard (its group sends no activation for a window already in front there).
TEST_F(GroupsFixture, AClickOnTheOtherGroupsFrontTabChoosesItsWindow)
{
    auto frame = MakeFrame();
    auto [a, b] = TwoFormsInTwoGroups(*frame);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(frame->ActiveChild(), b);
    for (CChildFrame* child : {a, b}) {
        QMdiArea* area = child->mdiArea();
        QTabBar* tabs = Tabs(area);
        ASSERT_NE(tabs, nullptr);
        const int index = int(area->subWindowList(QMdiArea::CreationOrder).indexOf(child));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        Settle();
        EXPECT_EQ(frame->ActiveChild(), child) << child->Document()->GetTitle().toStdString();
        EXPECT_EQ(frame->windowTitle(), child->Document()->GetTitle() + QStringLiteral(" - Quillon"));
        EXPECT_EQ(FocusedChild(), child);
    }
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// A switch through the navigation pane takes the keyboard into the window it activates (here a
// contract template, whose tree page gives no focus of its own): a popup menu shown and closed
// afterwards leaves that window the active one.
TEST_F(GroupsFixture, NavigationPaneSwitchKeepsItsWindowThroughAPopupMenu)
{
    auto frame = MakeFrame();
    InstallBlockDocuments(*frame);
    const QString contract = folder.Path(QStringLiteral("Szerzodes.vyx2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), contract));
    QFile(contract).setPermissions(QFile(contract).permissions() | QFileDevice::WriteOwner);
    auto* block = dynamic_cast<CBlockTreeDoc*>(frame->FileOpen(contract, {}, 12011));
    ASSERT_NE(block, nullptr);
    CChildFrame* a = frame->ActiveChild();
    ASSERT_NE(frame->FileOpen(Sample(QStringLiteral("Bmasik.vyx")), QStringLiteral("Bmasik"), 12011), nullptr);
    CChildFrame* b = frame->ActiveChild();
    ASSERT_NE(a, b);
    RightClickTab(frame->MdiArea(), b, QStringLiteral("Párhuzamos nézet"));
    ASSERT_EQ(frame->TabGroupOf(b), 1);
    ASSERT_EQ(frame->ActiveChild(), b);
    ASSERT_EQ(FocusedChild(), b);
    auto* nav = frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
    ASSERT_NE(nav, nullptr);
    // The contract template's tab of the navigation pane, clicked as a user clicks it.
    const int index = nav->indexOf(block->BlockTreeWindow());
    ASSERT_GE(index, 0);
    QTabBar* navTabs = nav->tabBar();
    // The pane's captions stand one under the other, a row each.
    const int row = navTabs->fontMetrics().height() + 10;
    QTest::mouseClick(navTabs, Qt::LeftButton, {}, QPoint(navTabs->width() / 2, index * row + row / 2));
    Settle();
    ASSERT_EQ(nav->currentIndex(), index);
    ASSERT_EQ(frame->ActiveChild(), a);
    EXPECT_EQ(FocusedChild(), a);

    // A popup menu (the toolbars' menu) shown and closed with Escape.
    QToolBar* bar = frame->findChildren<QToolBar*>().value(0);
    ASSERT_NE(bar, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = true;
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bar, &event);
    Settle();
    // The frame active again once the menu is gone (the window manager's part offscreen).
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    Settle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(frame->ActiveChild(), a);
    EXPECT_EQ(FocusedChild(), a);
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// Only for looking at, under a real display (QUILLON_SHOTS names a folder for the pictures): two
// groups, B chosen, then another program's window takes the keyboard (a second process of this
// test) and the frame is activated again; the frame is shot before and after.
TEST_F(GroupsFixture, ShotOfTwoGroupsAfterAnotherProgram)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "QUILLON_SHOTS and an X display not given";
    auto frame = MakeFrame();
    frame->move(0, 0);
    auto [a, b] = TwoFormsInTwoGroups(*frame);
    ASSERT_TRUE(a && b);
    auto* view = qobject_cast<CKvrEditorView*>(b->ViewWidget());
    QTest::mouseClick(view->PageWindow(), Qt::LeftButton, {}, QPoint(5, 5));
    Settle();
    ASSERT_EQ(frame->ActiveChild(), b);
    const auto shoot = [&](const QString& name) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + u'/' + name);
    };
    shoot(QStringLiteral("groups-1-chosen-b.png"));
    QProcess other;
    other.setProgram(QCoreApplication::applicationFilePath());
    other.setArguments({QStringLiteral("--gtest_filter=GroupsOtherProgram.OtherProgramWindowForTheShots")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_OTHER_WINDOW"), QStringLiteral("1"));
    other.setProcessEnvironment(env);
    other.start();
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_TRUE(testsupport::ProcessEventsUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    shoot(QStringLiteral("groups-2-other-program.png"));
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return other.state() == QProcess::NotRunning; }));
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    Settle();
    QTest::qWait(300);
    shoot(QStringLiteral("groups-3-back.png"));
    EXPECT_EQ(frame->ActiveChild(), b);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Bmasik - Quillon"));
    EXPECT_TRUE(frame->CaptionText().endsWith(QStringLiteral("Bmasik"))) << frame->CaptionText().toStdString();
    EXPECT_EQ(FocusedChild(), b);
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// The other program's window of the shots above: shown, given the keyboard, gone after a while.
TEST(GroupsOtherProgram, OtherProgramWindowForTheShots)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_OTHER_WINDOW"))
        GTEST_SKIP() << "started by the shots only";
    QLabel window(QStringLiteral("Másik program"));
    window.setWindowTitle(QStringLiteral("Másik program"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(500, 300);
    window.move(600, 400);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(1500);
}

// Fájl shown over an own-folder form (server mode, designer on) leaves "Új" and the recent files
// out of that menu only: Ctrl+N and the toolbar's "Új" still act, the items are back when the
// menu hides; a contract template's options menu on the bars holds 33143 after Eszközök was
// shown over a form.
TEST_F(GroupsFixture, MenusLeaveItemsOutWithoutSilencingTheSharedCommands)
{
    g_bDesignerMode = true;
    auto frame = MakeFrame(true);
    int newCommands = 0;
    frame->AddCommandTarget(
        [&](int id) {
            if (id != CMainFrame::kCmdFileNew)
                return false;
            ++newCommands;
            return true;
        },
        true);
    ASSERT_NE(frame->FileOpen(Sample(QStringLiteral("Sajat.vyx")), QStringLiteral("Saját"), 12010), nullptr);
    QAction* fileNew = frame->Action(CMainFrame::kCmdFileNew);
    ASSERT_NE(fileNew, nullptr);
    auto* fileMenu = frame->menuBar()->findChild<QMenu*>(QStringLiteral("MenuFájl"));
    ASSERT_NE(fileMenu, nullptr);
    const int itemsBefore = int(fileMenu->actions().size());
    const int newAt = int(fileMenu->actions().indexOf(fileNew));
    ASSERT_GE(newAt, 0);

    // Fájl as a user opens it: a click on its title in the menu bar.
    const QRect title = frame->menuBar()->actionGeometry(fileMenu->menuAction());
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, title.center());
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return fileMenu->isVisible(); }));
    EXPECT_FALSE(fileMenu->actions().contains(fileNew));
    EXPECT_TRUE(fileNew->isVisible());
    QTest::keyClick(fileMenu, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(fileMenu->actions().size(), itemsBefore);
    EXPECT_EQ(fileMenu->actions().indexOf(fileNew), newAt);

    // Ctrl+N in the page window and the toolbar's button.
    EXPECT_TRUE(fileNew->isVisible());
    EXPECT_TRUE(fileNew->isEnabled());
    // The frame active again once the menu is gone (the window manager's part offscreen). The
    // key is typed in the documents tree (in designer mode the page window takes every key).
    frame->UpdateCommandUI();
    frame->activateWindow();
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return QApplication::activeWindow() == frame.get(); }));
    QWidget* tree = frame->ShellTreeDlg(348) ? static_cast<QWidget*>(frame->ShellTreeDlg(348)->Tree()) : nullptr;
    ASSERT_NE(tree, nullptr);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(newCommands, 1);
    QToolBar* standard = nullptr;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        if (bar->actions().contains(fileNew))
            standard = bar;
    ASSERT_NE(standard, nullptr);
    auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(fileNew));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(newCommands, 2);

    // Eszközök over the form (33143 left out), then a contract template in front: the bars'
    // options menu holds 33143, shown.
    auto* tools = frame->menuBar()->findChild<QMenu*>(QStringLiteral("MenuEszközök"));
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, frame->menuBar()->actionGeometry(tools->menuAction()).center());
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return tools->isVisible(); }));
    EXPECT_FALSE(tools->actions().contains(frame->Action(CMainFrame::kCmdLoadMemberNames)));
    QTest::keyClick(tools, Qt::Key_Escape);
    Settle();
    auto contract = std::make_unique<GroupsDoc>();
    contract->SetPathName(folder.Path(QStringLiteral("Minta.vyx2")));
    frame->AddDocumentWindow(CMainFrame::kTplSzerzodesminta, std::move(contract), QStringLiteral("Szerződés"));
    std::unique_ptr<QMenu> options(frame->MakeOptionsMenu(frame.get()));
    QAction* members = frame->Action(CMainFrame::kCmdLoadMemberNames);
    ASSERT_TRUE(options->actions().contains(members));
    EXPECT_TRUE(members->isVisible());
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}

// A file of a kind the program does not know: the menu's open and the hand-over from a second
// start say so with the file's name; FileOpen alone stays silent.
TEST_F(GroupsFixture, UnknownKindIsSaidToTheUserWhoAskedForIt)
{
    CKvrEditorApp app(services.Profile());
    auto frame = MakeFrame();
    const QString odd = folder.Write(QStringLiteral("proba.qqq"), "x");
    const QString message = QStringLiteral("A megadott fájltípust a program nem tudja kezelni!");
    EXPECT_EQ(frame->FileOpen(odd, {}, 12011), nullptr);
    EXPECT_TRUE(services.MessageBoxes().empty());

    frame->SetFileChooser([&](const QString&, const QString&) { return odd; });
    services.ScriptAnswer({12011, false});
    frame->OnFileOpen();
    ASSERT_FALSE(services.MessageBoxes().empty());
    EXPECT_EQ(services.MessageBoxes().back().mainInstruction, message);
    EXPECT_EQ(services.MessageBoxes().back().content, QStringLiteral("proba.qqq"));

    services.ClearMessageBoxes();
    EXPECT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), QStringLiteral("proba.qqq"),
                                  QFileInfo(odd).absolutePath()));
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes()[0].mainInstruction, message);
    EXPECT_TRUE(frame->Children().empty());
}

// 33208 with the error list showing a field that was edited (not a head): the field is checked
// into the list again, its warning row there while warnings are shown and gone while they are
// not.
TEST_F(GroupsFixture, ShowWarningChecksTheListedFieldIntoTheList)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(false);
    app.InstallShellHandlers();
    CKvrEditorApp::InstallFormServices();
    auto frame = MakeFrame();
    // A change-registration form: urlap / vk:VáltozásbejegyzésiKérelem / vk:Adatlap with the
    // company identifier head, whose registry number is too short (a warning).
    auto made = std::make_unique<CKvrEditorDocCbVb>();
    CKvrEditorDocCbVb* doc = made.get();
    doc->m_eFormDocType = kFormChangeRegistration;
    doc->m_strVersion = QStringLiteral("3.15.9");
    doc->m_strXmlName = QStringLiteral("urlap");
    doc->SetPathName(folder.Path(QStringLiteral("valtozas.vyx")));
    auto* request = new CKvrNode(QStringLiteral("vk:VáltozásbejegyzésiKérelem"));
    for (const char* prefix : {"vk", "ca", "cgjsz", "nev", "tc"})
        request->SetAttribute(QStringLiteral("xmlns:") + QString::fromUtf8(prefix),
                              QStringLiteral("urn:quillon:test:") + QString::fromUtf8(prefix));
    doc->AddChild(request);
    auto* sheet = new CKvrNode(QStringLiteral("vk:Adatlap"));
    request->AddChild(sheet);
    auto* page = new CDocPageSettings(0, doc, doc->NewBackgrounds());
    page->m_nPageId = 1;
    page->m_bTemplate = false;
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    doc->AddDocumentPage(page);
    sheet->AddChild(page);
    std::uint16_t nextId = 1;
    const auto place = [&](CVyxCtrl* control, const QString& xmlName, int tag) {
        control->m_ControlId = CKvrNode::ControlId(nextId++, 1);
        control->m_strXmlName = xmlName;
        control->m_eXmlTagType = tag;
        control->m_rcPos = CVyxRect{1000, 28000 - 900 * nextId, 9000, 27300 - 900 * nextId};
        page->AddControl(control);
        return control;
    };
    const auto edit = [&](const QString& xmlName, const QString& value) {
        auto* control = new CVyxCtrlEdit(nullptr, page, nextId, -1);
        place(control, xmlName, kTagNormal);
        control->m_strValue = value;
        return control;
    };
    auto* head = new CVyxCtrlGroup(nullptr, page, nextId, -1);
    head->m_eSubType = CVyxCtrlGroup::kControlBlock;
    place(head, QStringLiteral("ca:CégAzonosító"), kTagSingleHead);
    page->AddChild(head);
    CVyxCtrlEdit* registryNumber = edit(QStringLiteral("cgjsz:Cégjegyzékszám"), QStringLiteral("12"));
    head->AddChild(registryNumber);
    head->AddChild(edit(QStringLiteral("nev:Név"), QStringLiteral("Minta Kft.")));
    head->AddChild(edit(QStringLiteral("ca:Adószám"), QStringLiteral("12345676242")));
    // A schema that takes any request under "urlap", so only the content rules grade the head.
    QDir().mkpath(folder.Path(QStringLiteral("xsd")));
    XsdImport::SetSchemaFolder(folder.Path(QStringLiteral("xsd")));
    doc->m_strSchemaPath = folder.Write(
        QStringLiteral("xsd/urlap.xsd"),
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"urlap\"><xs:complexType>"
        "<xs:sequence><xs:any namespace=\"##any\" processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
        "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    auto* child = dynamic_cast<CKvrEditorFrame*>(
        frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(made), QStringLiteral("Változás")));
    ASSERT_NE(child, nullptr);
    // The registry number was edited: the list shows it (and remembers it).
    CErrorListPane* errors = child->ErrorPane();
    errors->ShowFor(registryNumber);
    ASSERT_TRUE(errors->isVisible());
    ASSERT_EQ(errors->RememberedKey(), registryNumber->m_ControlId.Value);
    errors->Rows()->DeleteAllItems();

    const auto warningShown = [&] { return app.Settings().Flag(CAppSettings::optShowWarning); };
    const auto listed = [&](const QString& text) {
        for (int r = 0; r < errors->ItemCount(); ++r)
            if (errors->List()->GetItemText(r, 2) == text)
                return true;
        return false;
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(frame->OnCmdMsg(33208));
        // The head's error stays listed either way; the warning only while warnings are shown.
        EXPECT_TRUE(listed(QStringLiteral("A cég címe nincs megadva")));
        EXPECT_EQ(listed(QStringLiteral("A cég cégjegyzékszáma hibás")), warningShown()) << "warnings shown: " << warningShown();
    }
    XsdImport::SetSchemaFolder({});
    for (CChildFrame* c : frame->Children())
        c->SetCloseWithoutAsking(true);
}

// Save As of A onto B's file, B open in another window: refused with its message, B's file and
// window untouched, A keeps its own path.
TEST_F(GroupsFixture, SaveAsOntoAnotherOpenDocumentsFileIsRefused)
{
    auto frame = MakeFrame();
    const QString aPath = Sample(QStringLiteral("Aelso.vyx"));
    const QString bPath = Sample(QStringLiteral("Bmasik.vyx"));
    auto* a = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(aPath, QStringLiteral("A"), 12011));
    auto* b = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(bPath, QStringLiteral("B"), 12011));
    ASSERT_TRUE(a && b);
    frame->ActivateChild(frame->Children()[0]);
    ASSERT_EQ(frame->ActiveChild()->Document(), a);
    const QByteArray bBefore = testsupport::ReadAll(bPath);
    // The folder question: any place; the file dialog: B's file, as a user picks it.
    services.ScriptAnswer({12011, false});
    int dialogs = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        ++dialogs;
        dialog->selectFile(bPath);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
    poll.stop();
    EXPECT_EQ(dialogs, 1);
    ASSERT_FALSE(services.MessageBoxes().empty());
    EXPECT_EQ(services.MessageBoxes().back().mainInstruction,
              QStringLiteral("A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá."));
    EXPECT_TRUE(testsupport::ReadAll(bPath) == bBefore);
    EXPECT_TRUE(CMainFrame::SameDocumentPath(a->GetPathName(), aPath));
    EXPECT_EQ(frame->Children().size(), 2u);
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
}
