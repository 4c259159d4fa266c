// The form child frame: the menu filter's table and the menus as shown, two frames in one MDI
// area with their panes, the activity-pane command and its show-automatically flag, the tree
// lock and the shortcuts tree's jump to a control.

#include "app/CKvrEditorFrame.h"

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/ErrorListPane.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/TeaorPaneDialog.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "tests/support/TestSupport.h"
#include "validation/CheckerInterfaces.h"
#include "widgets/CMFCListCtrlX.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlStatic.h"
#include "controls/VyxCtrlTypes.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the frame's menu filter as a plain table check, then drives a real main frame whose form
// documents are built in memory and opened through it. The fixture installs recording services and
// resets the form globals before each test, so the frames read and save their state in a temporary
// profile. Tests act through commands, menus, tree clicks and the page window, and read the result
// back from the panes, the menus and that profile. Posted events must be delivered before results
// that depend on them are checked. Child frames are closed and waited for before the main frame
// and the services go.
bool Hidden(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(KvrEditorFrameRules, MenuFilterByOriginAndFormType)
{
    // Each row gives an origin, a form type, ids the filter must return and ids it must not. An id
    // in neither list is not checked: the row 12007/8, for example, says nothing about 33143. Rows
    // sharing one key separate the two influences. Type 8 with 12011 shows 57604 while type 8 with
    // 12007 hides it, so that id depends on the origin; 59689 is hidden in both, and shown for
    // type 0 with 12007, so it depends on the type.
    struct Case
    {
        int origin;
        int type;
        std::vector<int> hidden;
        std::vector<int> shown;
    } cases[] = {
        {12007, 0, {57604, 57616, 57600, 59685, 59690, 33143}, {59689, 32880, 32874, 32882, 32867, 33209, 33208}},
        {12011, 1, {59685, 59690, 33143}, {57604, 57616, 57600, 59689, 32880, 32874, 32882, 32867, 33209, 33208}},
        {12009, 3, {57616, 57600, 59685, 59690, 32880, 32874, 32882, 33143}, {57604, 59689, 32867, 33209, 33208}},
        {12011, 8, {59689, 32867, 33209, 33208, 33143}, {57604, 57616, 57600, 59685, 59690, 32880, 32874, 32882}},
        {12007, 8, {57604, 57616, 57600, 59689, 32867, 33209, 33208}, {59685, 59690, 32880}},
        {12012, 1, {57616, 57600}, {57604, 32880, 32867}},
    };
    for (const Case& c : cases) {
        // The filter is static and takes only the two numbers, so the whole table runs without a
        // window, a document or the fixture.
        const std::vector<int> ids = CKvrEditorFrame::HiddenMenuCommandsFor(c.origin, c.type);
        for (int id : c.hidden)
            EXPECT_TRUE(Hidden(ids, id)) << c.origin << '/' << c.type << " hides " << id;
        for (int id : c.shown)
            EXPECT_FALSE(Hidden(ids, id)) << c.origin << '/' << c.type << " shows " << id;
    }
}

// Headless services that record what was handed to the desktop.
class DesktopRecordingServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    // Nothing is launched; the address is only noted, and the true result lets the caller go on as
    // after a successful opening.
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return true;
    }
    QStringList opened;
};

// Member order matters: the services take their profile path from the folder, so the folder must
// be constructed first, and it is destroyed last.
struct KvrEditorFrameFixture : ::testing::Test
{
    testsupport::CTempFolder folder;
    DesktopRecordingServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;

    // Designer mode and zoom are globals shared by the whole test process, so they are set here
    // rather than taken as an earlier test left them.
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
    }
    // Runs after the test body's locals are gone but before the members are destroyed, so the main
    // frame still finds these services while it closes, and the global pointer never outlives
    // them.
    void TearDown() override { platform::SetAppServices(previous); }

    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        // An ASSERT cannot stand in a function that returns a value, so a failed creation is
        // recorded and the frame is returned all the same.
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1200, 900);
        frame->show();
        return frame;
    }
    // A form document of the type with one page and one field.
    static std::unique_ptr<CKvrEditorDoc> MakeDoc(int type, CVyxCtrl** field = nullptr)
    {
        // The page goes to the document and the edit to the page as raw pointers that nothing here
        // deletes. The pointer handed out through `field` is therefore only good while the
        // document lives.
        auto doc = std::make_unique<CKvrEditorDoc>();
        doc->m_eFormDocType = type;
        auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = 1;
        page->m_bTemplate = false;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        doc->AddDocumentPage(page);
        auto* edit = new CVyxCtrlEdit(nullptr, page, 1000, 0);
        edit->m_ControlId = CKvrNode::ControlId(1000, 1);
        edit->m_strXmlName = QStringLiteral("mező");
        // The edit is entered twice: AddControl puts it among the page's controls, AddChild makes
        // it a child node in the tree. Nested controls in the last test make the difference plain:
        // AddControl goes to the page for each of them, AddChild to the actual parent.
        page->AddControl(edit);
        page->AddChild(edit);
        if (field)
            *field = edit;
        return doc;
    }
    static CKvrEditorFrame* Open(CMainFrame& frame, int type, int origin, const QString& title,
                                 CVyxCtrl** field = nullptr)
    {
        CChildFrame* child = frame.AddDocumentWindow(CMainFrame::kTplForm, MakeDoc(type, field), title);
        // The origin is set only after the window exists, so whatever depends on it has to be
        // worked out later, as the menus are at each showing.
        dynamic_cast<CKvrEditorDoc*>(child->Document())->SetDocOrigin(origin);
        // Gives null if the main frame made another kind of child, which is why callers assert on
        // the result before using it.
        return dynamic_cast<CKvrEditorFrame*>(child);
    }
    static QMenu* Menu(CMainFrame& frame, const QString& name) { return frame.menuBar()->findChild<QMenu*>(name); }
    // Shows the menu as the user would and tells whether the command's item is visible.
    static bool ShownInMenu(CMainFrame& frame, QMenu* menu, int id)
    {
        // Emitting the signal runs the update that precedes a showing without opening a popup,
        // which would wait for input.
        emit menu->aboutToShow();
        // The recent files are a submenu, so that id is looked up through the submenu's own
        // action; other ids have an action in the frame.
        QAction* action = id == CMainFrame::kCmdMruFirst ? frame.findChild<QMenu*>(QStringLiteral("MenuRecent"))->menuAction()
                                                         : frame.Action(id);
        // True needs all three: an action exists, it belongs to this very menu, and it is visible.
        // An item missing from the menu thus counts as not shown, just like a hidden one.
        return action && menu->actions().contains(action) && action->isVisible();
    }
};

TEST_F(KvrEditorFrameFixture, TwoFramesInOneMdiAreaEachWithTheirPanes)
{
    auto frame = MakeFrame();
    CVyxCtrl* fieldA = nullptr;
    CKvrEditorFrame* a = Open(*frame, 0, 12011, QStringLiteral("A"), &fieldA);
    ASSERT_NE(a, nullptr);
    CKvrEditorFrame* b = Open(*frame, 2, 12007, QStringLiteral("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(frame->ActiveChild(), b);
    EXPECT_TRUE(b->IsActiveFrame());
    EXPECT_FALSE(a->IsActiveFrame());

    // Each frame: the view inside, the panes by object name, hidden at first.
    for (CKvrEditorFrame* f : {a, b}) {
        ASSERT_NE(qobject_cast<CKvrEditorView*>(f->ViewWidget()), nullptr);
        EXPECT_EQ(f->ViewWidget()->parentWidget(), f->Inner());
        auto* teaor = f->findChild<CTeaorPaneDialog*>(QStringLiteral("369"));
        auto* errors = f->findChild<CErrorListPane*>(QStringLiteral("377"));
        ASSERT_NE(teaor, nullptr);
        ASSERT_NE(errors, nullptr);
        EXPECT_TRUE(teaor->isHidden());
        EXPECT_TRUE(errors->isHidden());
        EXPECT_TRUE(errors->isFloating());
        // With no allowed area the error pane can only float; the user cannot dock it.
        EXPECT_EQ(errors->allowedAreas(), Qt::NoDockWidgetArea);
        EXPECT_EQ(f->Inner()->dockWidgetArea(teaor), Qt::RightDockWidgetArea);
        EXPECT_GE(teaor->minimumWidth(), 300);
        // The page window reaches its own frame's pane list.
        CKvrEditorPageDlg* window = qobject_cast<CKvrEditorView*>(f->ViewWidget())->PageWindow();
        EXPECT_EQ(window->GetTeaorListCtrl(), teaor->List());
    }
    EXPECT_EQ(frame->ActiveFormView(), qobject_cast<CKvrEditorView*>(b->ViewWidget()));

    // The activity command: enabled for company registration and founding deeds only.
    EXPECT_FALSE(frame->QueryCommand(CKvrEditorFrame::kCmdViewTevekenysegiKorok).enabled) << "type 2";
    // Frame A has type 0 and B type 2, so the same command changes its state merely by the switch
    // of the active window.
    frame->MdiArea()->setActiveSubWindow(a);
    EXPECT_TRUE(a->IsActiveFrame());
    EXPECT_FALSE(b->IsActiveFrame());
    CMainFrame::CommandState s = frame->QueryCommand(CKvrEditorFrame::kCmdViewTevekenysegiKorok);
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.checkable);
    EXPECT_FALSE(s.checked);

    // The field asks for the pane: shown once on its own; then the user's command decides.
    CKvrEditorPageDlg* window = qobject_cast<CKvrEditorView*>(a->ViewWidget())->PageWindow();
    // The flag starts true, so the first request shows the pane and clears the flag. The command
    // then hides the pane, and the second request finds the flag false and leaves it hidden.
    window->ShowTeaorPaneAutomatically();
    EXPECT_FALSE(a->TeaorPane()->isHidden());
    EXPECT_FALSE(a->ShowTeaorAutomatically());
    EXPECT_TRUE(frame->QueryCommand(CKvrEditorFrame::kCmdViewTevekenysegiKorok).checked);
    frame->OnCmdMsg(CKvrEditorFrame::kCmdViewTevekenysegiKorok);
    EXPECT_TRUE(a->TeaorPane()->isHidden());
    window->ShowTeaorPaneAutomatically();
    EXPECT_TRUE(a->TeaorPane()->isHidden()) << "a hidden pane stays hidden after that";
    EXPECT_TRUE(b->ShowTeaorAutomatically()) << "the other frame's flag is its own";

    // Activation hides the error pane of the frame becoming active.
    a->ErrorPane()->show();
    // A is already active, so the test goes over to B and back to make A become active anew.
    frame->MdiArea()->setActiveSubWindow(b);
    frame->MdiArea()->setActiveSubWindow(a);
    EXPECT_TRUE(a->ErrorPane()->isHidden());

    // The menus follow the active frame at each showing.
    QMenu* file = Menu(*frame, QStringLiteral("MenuFájl"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ShownInMenu(*frame, file, CMainFrame::kCmdFileSaveAs)) << "A: system folder";
    EXPECT_TRUE(ShownInMenu(*frame, file, CMainFrame::kCmdMruFirst));
    frame->MdiArea()->setActiveSubWindow(b);
    EXPECT_FALSE(ShownInMenu(*frame, file, CMainFrame::kCmdFileSaveAs)) << "B: automation host";
    EXPECT_FALSE(ShownInMenu(*frame, file, CMainFrame::kCmdMruFirst));
    frame->MdiArea()->setActiveSubWindow(a);
    EXPECT_TRUE(ShownInMenu(*frame, file, CMainFrame::kCmdFileSaveAs)) << "recomputed";
    QMenu* view = Menu(*frame, QStringLiteral("MenuNézet"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ShownInMenu(*frame, view, CKvrEditorFrame::kCmdViewTevekenysegiKorok));

    // The converter button hands a web address to the desktop's browser.
    auto* converter = a->TeaorPane()->findChild<QPushButton*>(QStringLiteral("11228"));
    ASSERT_NE(converter, nullptr);
    // click() runs the connected slots before it returns, so the recorded list can be read at
    // once.
    converter->click();
    ASSERT_EQ(services.opened.size(), 1);
    EXPECT_TRUE(services.opened.front().startsWith(QStringLiteral("https://")));

    // Set on each child before the close, so that closing does not wait for an answer nobody would
    // give.
    for (CChildFrame* child : frame->Children())
        child->SetCloseWithoutAsking(true);
    frame->MdiArea()->closeAllSubWindows();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
    // Outside a running event loop, processEvents does not carry out deferred deletions, so they
    // are sent explicitly. The profile is read only after this, when the panes have really been
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The panes saved their state as the frames went.
    EXPECT_TRUE(services.Profile().HasValue(QStringLiteral("LocalSettings3\\TeaorPane-369"), QStringLiteral("SortColumn")));
    EXPECT_TRUE(services.Profile().HasValue(QStringLiteral("LocalSettings3\\ErrorListPane-377"), QStringLiteral("Floating")));
}

TEST_F(KvrEditorFrameFixture, TreeLockKeysAndShortcutsTree)
{
    auto frame = MakeFrame();
    CVyxCtrl* field = nullptr;
    CKvrEditorFrame* a = Open(*frame, 0, 12011, QStringLiteral("A"), &field);
    ASSERT_NE(a, nullptr);

    // The lock never goes below 0.
    EXPECT_TRUE(a->IsUserTreeSelection());
    // Checks the floor from below: if this unlock counted down to -1, the two locks that follow
    // would reach only 1. Later, three unlocks against two locks must again end at 0.
    a->UnlockTreeSelect();
    EXPECT_EQ(a->TreeSelectLock(), 0);
    a->LockTreeSelect();
    a->LockTreeSelect();
    EXPECT_FALSE(a->IsUserTreeSelection());
    a->UnlockTreeSelect();
    a->UnlockTreeSelect();
    a->UnlockTreeSelect();
    EXPECT_EQ(a->TreeSelectLock(), 0);

    // A click on a page item goes down to its first control; the page window jumps with the lock
    // raised, and lowers it again.
    auto* tree = new QTreeWidget;
    auto* pageItem = new QTreeWidgetItem(tree, {QStringLiteral("1. oldal")});
    auto* groupItem = new QTreeWidgetItem(pageItem, {QStringLiteral("Rovat")});
    auto* fieldItem = new QTreeWidgetItem(groupItem, {QStringLiteral("mező")});
    auto* emptyItem = new QTreeWidgetItem(tree, {QStringLiteral("üres")});
    CKvrEditorDoc* doc = dynamic_cast<CKvrEditorDoc*>(a->Document());
    CDocPageSettings* page = doc->GetDocumentPage(0);
    CKvrNode xmlNode; // a node that is no control
    // The callback maps an item to its node: the page item to the page, the group to a node that
    // is no control, the field item to the edit, and the empty item to null. It captures locals by
    // reference, and the main frame, declared first, is destroyed after them, so the child frame
    // has to be closed before the test ends.
    a->SetShortcutsTree(tree, [&](QTreeWidgetItem* item) -> CKvrNode* {
        if (item == pageItem)
            return page;
        if (item == groupItem)
            return &xmlNode;
        if (item == fieldItem)
            return field;
        return nullptr;
    });
    // The tree is found below the frame under this object name, so it has a parent there and the
    // test does not delete it.
    EXPECT_EQ(a->findChild<QTreeWidget*>(QStringLiteral("346")), tree);
    EXPECT_FALSE(a->OnShortcutsTreeClick(emptyItem));
    a->LockTreeSelect();
    EXPECT_FALSE(a->OnShortcutsTreeClick(pageItem)) << "locked: the program's own selection";
    a->UnlockTreeSelect();
    CKvrEditorPageDlg* window = qobject_cast<CKvrEditorView*>(a->ViewWidget())->PageWindow();
    ASSERT_TRUE(a->OnShortcutsTreeClick(pageItem));
    // Delivers what was posted to the page window, so the checks below see the state after the
    // jump.
    QCoreApplication::sendPostedEvents(window);
    EXPECT_EQ(a->TreeSelectLock(), 0);
    EXPECT_EQ(window->GetCurrentPage(), page);
    a->SetCloseWithoutAsking(true);
    a->close();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
}

TEST_F(KvrEditorFrameFixture, ShotOfTheFrameWithBothPanesAndADrag)
{
    // Only for looking at: QUILLON_SHOTS names the folder the screen pictures go to.
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    QTemporaryDir configDir;
    CConfig config;
    config.m_strTempDir = configDir.path() + QStringLiteral("/");
    // Built from the temporary path, so that one must be set first, with its closing slash.
    config.m_strCacheDir = config.m_strTempDir + QStringLiteral("cache/");
    config.ProcessList();
    // The tables are loaded by a worker; the activity pane can be filled from them only once it
    // has finished, here within 60 seconds.
    ASSERT_TRUE(config.WaitForWorker(60000));
    auto frame = MakeFrame();
    frame->resize(1500, 950);
    frame->move(0, 0);
    // A company-registration page with its activity section: head, sub-head, code and name.
    auto doc = std::make_unique<CKvrEditorDoc>();
    doc->m_eFormDocType = 0;
    auto* page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
    page->m_nPageId = 1;
    page->m_bTemplate = false;
    page->m_fPaperHeight = 29700;
    page->m_fPaperWidth = 21000;
    doc->AddDocumentPage(page);
    // Sets id, name and position and enters the control in the page's list, but not in the node
    // tree; the AddChild calls below do that. It returns the base type, hence the casts at each
    // call.
    const auto make = [&](CVyxCtrl* c, std::uint16_t id, const QString& xml, CVyxRect r) {
        c->m_ControlId = CKvrNode::ControlId(id, 1);
        c->m_strXmlName = xml;
        c->m_rcPos = r;
        page->AddControl(c);
        return c;
    };
    auto* caption = static_cast<CVyxCtrlStatic*>(make(new CVyxCtrlStatic(nullptr, page, 999, 0), 999, {},
                                                      CVyxRect{1500, 27800, 19000, 27000}));
    caption->SetValue(QStringLiteral("9. A cég tevékenységi köre(i)"));
    auto* head = static_cast<CVyxCtrlGroup*>(make(new CVyxCtrlGroup(nullptr, page, 1000, 0), 1000,
                                                  QStringLiteral("r9:CégTevékenységiKöre"), CVyxRect{1500, 26800, 19000, 22000}));
    head->m_eSubType = CVyxCtrlGroup::kControlBlock;
    head->m_eXmlTagType = kTagHead;
    // The rectangles nest like the nodes: this one, 1700 to 18800 across, lies inside the head's
    // 1500 to 19000, and the code and name fields lie inside this one.
    auto* sub = static_cast<CVyxCtrlGroup*>(make(new CVyxCtrlGroup(nullptr, page, 1001, 0), 1001,
                                                 QStringLiteral("r9:Alrovat1"), CVyxRect{1700, 26500, 18800, 22300}));
    sub->m_eSubType = CVyxCtrlGroup::kControlBlock;
    auto* code = static_cast<CVyxCtrlEdit*>(make(new CVyxCtrlEdit(nullptr, page, 1002, 0), 1002,
                                                 QStringLiteral("teaor:TEÁOR25"), CVyxRect{2000, 25800, 4500, 25000}));
    // A starting value that the drop at the end has to replace.
    code->m_strValue = QStringLiteral("0000");
    auto* name = static_cast<CVyxCtrlEdit*>(make(new CVyxCtrlEdit(nullptr, page, 1003, 0), 1003,
                                                 QStringLiteral("r9:TevékenységiKörMegnevezés"),
                                                 CVyxRect{5000, 25800, 18500, 25000}));
    name->m_strValue = QStringLiteral("—");
    page->AddChild(caption);
    page->AddChild(head);
    head->AddChild(sub);
    sub->AddChild(code);
    sub->AddChild(name);
    // The document moves into the window and `doc` is empty from here on; the raw pointers to the
    // page and controls stay usable while the window keeps the document.
    CChildFrame* child = frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("Cégbejegyzés"));
    auto* a = dynamic_cast<CKvrEditorFrame*>(child);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->TeaorPane()->Fill(&config));
    frame->OnCmdMsg(CKvrEditorFrame::kCmdViewTevekenysegiKorok);
    // The error pane after a section check.
    CErrorListPane* errors = a->ErrorPane();
    errors->Rows()->AppendRow({QStringLiteral("r9:CégTevékenységiKöre"), 3, QStringLiteral("9/1"),
                               QStringLiteral("TEÁOR25: Hiányos TEÁOR kitöltés!")});
    errors->Rows()->AppendRow({QStringLiteral("r9:CégTevékenységiKöre"), 2, QStringLiteral("9/2"),
                               QStringLiteral("Főtevékenység nincs megjelölve.")});
    errors->ShowFor(head);
    errors->setGeometry(QRect(frame->mapToGlobal(QPoint(120, 620)), QSize(640, 150)));
    // Handles events for a fixed 400 ms, so that windows are laid out and painted before the
    // screen is grabbed.
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Grabs the whole screen, since the floating error pane is a window of its own and would be
    // missing from a picture of the frame. Saving does not create the folder, so it must exist.
    ASSERT_TRUE(screen->grabWindow(0).save(shots + QStringLiteral("/frame_panes.png")));
    // A drag of an activity row onto the activity section.
    CTeaorPaneDialog* teaor = a->TeaorPane();
    teaor->List()->SelectItem(5);
    teaor->List()->scrollTo(teaor->List()->model()->index(5, 0));
    ASSERT_TRUE(teaor->BeginDrag(teaor->List()->mapToGlobal(QPoint(30, 40))));
    CKvrEditorPageDlg* window = qobject_cast<CKvrEditorView*>(a->ViewWidget())->PageWindow();
    // The centre of the code field in screen coordinates; the move, the cursor and the drop all
    // use this one point, so the drop lands where the picture shows the drag.
    const QPoint over = window->mapToGlobal(code->GetRect().ToQRect().center());
    teaor->DragMove(over);
    QCursor::setPos(over);
    settle();
    ASSERT_TRUE(screen->grabWindow(0).save(shots + QStringLiteral("/frame_drag.png")));
    teaor->Drop(over);
    settle();
    ASSERT_TRUE(screen->grabWindow(0).save(shots + QStringLiteral("/frame_dropped.png")));
    // Column 0 of the dragged row 5 must now stand in the code field instead of "0000".
    EXPECT_EQ(code->GetValue(), teaor->List()->GetItemText(5, 0));
    for (CChildFrame* c : frame->Children())
        c->SetCloseWithoutAsking(true);
    frame->MdiArea()->closeAllSubWindows();
    testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
