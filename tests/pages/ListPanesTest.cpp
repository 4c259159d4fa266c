// The list panes of the form frame: the pane state in the profile, the error rows' navigation
// over a recording navigator, a click after the document closed, the activity list from list 39,
// and drags of an activity row onto a form's activity section, onto another field and onto a
// contract template's blocks (through a fake block view).

#include "tests/pages/PageTestSupport.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/pages/PageViewTestSupport.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxCtrlGroup.h"
#include "pages/ErrorListPane.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/TeaorPaneDialog.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "validation/CheckerInterfaces.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

using pagetest::CDocFixture;

namespace {

// ---- the error rows

// A navigator over a made-up document: heads by name with their serial numbers, sub-heads,
// row values and pages; it records where it was sent.
class RecordingNavigator : public ITestReportNavigator
{
public:
    struct Head
    {
        QString name;
        QString serial; // empty: no serial-number control
        int page = 0;
        int tagType = 0;
        QString rowPerson; // the "row/person" text
    };
    // Node handles are addresses of these entries, so the vector must not grow or be reassigned
    // while a handle is in use. A test fills it before the navigation starts.
    std::vector<Head> heads;
    int kind = 0;
    // Set to false, it stands for a closed document; navigation must then leave the log empty,
    // without even the activation.
    bool document = true;
    bool tree = false;
    std::vector<QString> log;

    bool HasDocument() const override { return document; }
    int FormDocType() const override { return kind; }
    bool HasStructureTree() const override { return tree; }
    void ActivateFrame() override { log.push_back(QStringLiteral("activate")); }
    // Gives the heads in the order of the vector. The cases that expect the first head depend on
    // it: "header" stands there with pages 20 and 21, and 20 is expected.
    QList<Node> FindHeads(const QString& name) override
    {
        QList<Node> out;
        for (const Head& h : heads)
            if (h.name == name)
                out << &h;
        return out;
    }
    // An empty serial reports false, as for a head without the control; the text is still
    // assigned, so it ends up empty in that case.
    bool SorszamText(Node head, QString& text) override
    {
        const auto* h = static_cast<const Head*>(head);
        text = h->serial;
        return !h->serial.isEmpty();
    }
    // A head's sub-head is the head's address + 1 byte (a distinct handle that names it).
    Node Subhead(Node head) override { return static_cast<const char*>(head) + 1; }
    // Knows one path, and expects the head's own handle: the result is that address + 2, which
    // XmlText and PageNumber can trace back to the head.
    Node FindByXmlPath(Node node, const QString& path) override
    {
        return path == u"row/person" ? static_cast<const char*>(node) + 2 : nullptr;
    }
    // Precondition: the node comes from FindByXmlPath on a head. For another handle HeadOf(node,
    // 2) finds no entry, and its result is used here without a test.
    QString XmlText(Node node) override { return HeadOf(node, 2)->rowPerson; }
    // Tries the three kinds of handle in turn: the head, its sub-head (+ 1) and its person text (+
    // 2). The sub-head's page is raised by 100 so that the log tells it from the head: for the
    // second "Székhely" the head gives 2 and the sub-head 102. An unknown handle gives -1.
    int PageNumber(Node node) override
    {
        for (int offset = 0; offset < 3; ++offset)
            if (const Head* h = HeadOf(node, offset))
                return h->page + (offset == 1 ? 100 : 0);
        return -1;
    }
    // The tag type belongs to the head's own handle; a sub-head or person handle gives 0.
    int XmlTagType(Node node) override
    {
        const Head* h = HeadOf(node, 0);
        return h ? h->tagType : 0;
    }
    // The tree answers are empty because these tests run with the tree flag off, so navigation has
    // to find its way by heads and serial numbers.
    TreeItem TreeItemOf(Node) override { return nullptr; }
    QList<TreeItem> TreeChildren(TreeItem) override { return {}; }
    QString TreeItemText(TreeItem) override { return {}; }
    Node TreeItemControl(TreeItem) override { return nullptr; }
    void GoToControl(Node control) override { log.push_back(QStringLiteral("go %1").arg(PageNumber(control))); }
    // A page command is 0x4000 plus the page number. Taking the base off keeps the log readable:
    // 0x4066 is logged as "page 102". GoToControl logs "go" instead, so the two ways of moving
    // stay distinguishable.
    void SendPageCommand(int command) override { log.push_back(QStringLiteral("page %1").arg(command - 0x4000)); }

private:
    // Finds the entry whose address plus the offset equals the handle. Shifted handles are
    // compared here and not read through; an entry is larger than three bytes, so the offsets 0 to
    // 2 of neighbouring entries cannot meet.
    const Head* HeadOf(Node node, int offset) const
    {
        for (const Head& h : heads)
            if (static_cast<const char*>(node) == reinterpret_cast<const char*>(&h) + offset)
                return &h;
        return nullptr;
    }
};

TEST(ErrorRows, ClickGoesToTheFieldTheRowNames)
{
    // In the company cases the part of the position after the slash picks the head by its serial
    // number: "3/2" leads to the "Székhely" numbered 2, and "3/9" matches no head, so the frame is
    // activated and nothing else happens.
    struct Case
    {
        const char* name;
        int kind;
        const char* section;
        const char* position;
        const char* description;
        const char* expected; // the last log entry; "" for nothing after activation
    } cases[] = {
        {"company: sub-head of the head numbered 2", 1, "Székhely", "3/2", "", "page 102"},
        {"company: head sequence goes to the head", 1, "Sorozat", "5/1", "", "page 7"},
        {"company: label without a tree shows the sub-head's page", 1, "Székhely", "3/1", "Név: hiányzik", "page 101"},
        {"company: unknown serial number", 1, "Székhely", "3/9", "", ""},
        {"company: no serial at all", 1, "Székhely", "3", "", ""},
        {"company: empty position goes to the first head", 0, "Székhely", "", "", "page 1"},
        {"payment order: the row of that person", 4, "persons", "P2", "", "page 12"},
        {"payment order: header goes to the first head", 4, "header", "x", "", "page 20"},
        {"payment order: unknown section", 4, "bogus", "x", "", "activate-only"},
        {"no head of that name", 1, "Nincs ilyen", "1/1", "", "activate-only"},
        {"other form types with a position", 7, "Székhely", "3/2", "", ""},
    };
    for (const Case& c : cases) {
        RecordingNavigator nav;
        nav.kind = c.kind;
        // Names come in pairs where the choice matters: two "Székhely" differ by serial number,
        // two "persons" by their row text, two "header" by order alone. Taking the wrong one would
        // show as another page in the log.
        nav.heads = {{QStringLiteral("Székhely"), QStringLiteral("1"), 1, 0, {}},
                     {QStringLiteral("Székhely"), QStringLiteral("2"), 2, 0, {}},
                     {QStringLiteral("Sorozat"), QStringLiteral("1"), 7, kTagHeadSequence, {}},
                     {QStringLiteral("persons"), {}, 11, 0, QStringLiteral("P1")},
                     {QStringLiteral("persons"), {}, 12, 0, QStringLiteral("P2")},
                     {QStringLiteral("header"), {}, 20, 0, {}},
                     {QStringLiteral("header"), {}, 21, 0, {}}};
        NavigateErrorRow(nav, QString::fromUtf8(c.section), QString::fromUtf8(c.position),
                         QString::fromUtf8(c.description));
        // Must be fatal: front() and back() below are undefined on an empty log.
        ASSERT_FALSE(nav.log.empty()) << c.name;
        EXPECT_EQ(nav.log.front(), QStringLiteral("activate")) << c.name;
        const QString expected = QString::fromUtf8(c.expected);
        // The empty text and "activate-only" are checked alike: the activation is the single
        // entry. The other cases compare the last entry, so steps logged in between would not fail
        // them.
        if (expected == u"activate-only" || expected.isEmpty())
            EXPECT_EQ(nav.log.size(), 1u) << c.name;
        else
            EXPECT_EQ(nav.log.back(), expected) << c.name;
    }
    // A navigator whose document went does nothing at all.
    RecordingNavigator gone;
    gone.document = false;
    NavigateErrorRow(gone, QStringLiteral("Székhely"), {}, {});
    EXPECT_TRUE(gone.log.empty());
}

// ---- the panes over a document

class ListPanes : public CDocFixture
{
protected:
    // The base fixture comes first because it provides the services and the document. A fatal
    // failure here makes gtest skip the test body, so the tests can count on a processed
    // configuration whose worker has finished within the wait.
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_config = std::make_unique<CConfig>();
        m_archive = configtest::Pack({});
        m_config->SetArchives(m_archive, m_contents);
        ASSERT_EQ(m_config->ProcessList(), 0);
        ASSERT_TRUE(m_config->WaitForWorker(30000));
    }
    // The view goes before the configuration and before the base fixture's own teardown, since it
    // shows the document that the base fixture set up.
    void TearDown() override
    {
        m_view.reset();
        m_config.reset();
        CDocFixture::TearDown();
    }
    // The activity list; extra rows (code|name lines) go after the three of every test.
    void ActivityList(const QString& extra = {})
    {
        // The rows are given out of order on purpose. Sorted by column 0 they become 0111, 6201,
        // 6910, and the tests select by these places: row 1 is 6201 and row 2 is 6910. An extra
        // row with code 9999 lands at the end. The final argument is the list's number, under
        // which the pane looks it up.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral(
                                         "#Columns=2\n#ColumnName=TEÁOR,Megnevezés\n#ColumnWidth=60,320\n#SortColumn=0\n"
                                         "6201|Számítógépes programozás\n0111|Gabonafélék termesztése\n"
                                         "6910|Jogi tevékenység\n") + extra),
                                     QStringLiteral("teaor25.txt"), 39);
    }
    platform::CProfileStore& Profile() { return m_services.Profile(); }

    std::unique_ptr<CConfig> m_config;
    QByteArray m_archive;
    QByteArray m_contents;
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(ListPanes, PaneStateInTheProfile)
{
    ActivityList();
    CTeaorPaneDialog pane;
    ASSERT_TRUE(pane.Fill(m_config.get()));
    // The key is made of the path, the pane's name and its number; a second number other than -1
    // follows in hexadecimal, so 369 with 0x2a ends in "3692a". The error pane, given -1, falls
    // back to its own number 377.
    const QString key = QStringLiteral("LocalSettings3\\TeaorPane-369");
    EXPECT_EQ(pane.StateKey(QStringLiteral("Anything\\"), 369, -1), key) << "the application's path, whatever given";
    EXPECT_EQ(pane.StateKey({}, 369, 0x2a), QStringLiteral("LocalSettings3\\TeaorPane-3692a"));
    CErrorListPane errors;
    EXPECT_EQ(errors.StateKey(QStringLiteral("P\\"), -1, -1), QStringLiteral("P\\ErrorListPane-377"));

    // No state yet: nothing loaded, failure reported.
    EXPECT_FALSE(pane.LoadState({}, 369, -1));
    // Designer mode writes nothing and reports success.
    g_bDesignerMode = true;
    // The flag is global, so it is switched back at once. EXPECT rather than ASSERT matters here:
    // a fatal failure would leave the test with designer mode still on for the tests after it.
    EXPECT_TRUE(pane.SaveState({}, 369, -1));
    g_bDesignerMode = false;
    EXPECT_FALSE(Profile().HasValue(key, QStringLiteral("SortColumn")));

    // Sorted by the name, descending: saved, loaded into a new pane and sorted again.
    pane.List()->OnColumnClick(1);
    // The second click on the same column turns the order round, which gives a state different
    // from the list's default of column 0, ascending. A pane that loaded nothing could not pass
    // the checks below.
    pane.List()->OnColumnClick(1);
    ASSERT_EQ(pane.List()->SortColumnIndex(), 1);
    ASSERT_FALSE(pane.List()->SortAscending());
    ASSERT_TRUE(pane.SaveState({}, 369, -1));
    CTeaorPaneDialog again;
    ASSERT_TRUE(again.Fill(m_config.get()));
    ASSERT_TRUE(again.LoadState({}, 369, -1));
    EXPECT_EQ(again.List()->SortColumnIndex(), 1);
    EXPECT_FALSE(again.List()->SortAscending());
    // Descending by name puts "Számítógépes" before "Jogi" and "Gabonafélék", so this shows that
    // the rows were really sorted again and not just the column number restored.
    EXPECT_EQ(again.List()->GetItemText(0, 1), QStringLiteral("Számítógépes programozás"));

    // Garbage: a sort column outside the columns reads as 0, an unreadable placement is ignored.
    Profile().WriteProfileInt(key, QStringLiteral("SortColumn"), 7);
    // The length is given explicitly: two control bytes and seven letters make 9. The letter g is
    // no hexadecimal digit, so the second escape ends before it.
    Profile().WriteProfileBinary(key, QStringLiteral("Placement"), QByteArray("\x01\x02garbage", 9));
    Profile().WriteProfileString(key, QStringLiteral("DockArea"), QStringLiteral("x"));
    CTeaorPaneDialog garbage;
    ASSERT_TRUE(garbage.Fill(m_config.get()));
    // Loading still succeeds, unlike the case with no state at all: the key exists, and each
    // unusable value falls back on its own, to column 0, dock area 0 and an empty rectangle.
    EXPECT_TRUE(garbage.LoadState({}, 369, -1));
    EXPECT_EQ(garbage.List()->SortColumnIndex(), 0);
    EXPECT_EQ(garbage.LoadedDockArea(), 0);
    EXPECT_TRUE(garbage.FloatRect().isEmpty());
}

TEST_F(ListPanes, ActivityListFromList39)
{
    CTeaorPaneDialog missing;
    // Filled before the list is parsed: the missing list is reported by the return value and
    // leaves the pane without rows.
    EXPECT_FALSE(missing.Fill(m_config.get())) << "no list 39";
    EXPECT_EQ(missing.List()->GetItemCount(), 0);

    ActivityList();
    CTeaorPaneDialog pane;
    ASSERT_TRUE(pane.Fill(m_config.get()));
    CMFCListCtrlX* list = pane.List();
    EXPECT_EQ(pane.objectName(), QStringLiteral("369"));
    EXPECT_EQ(list->objectName(), QStringLiteral("11065"));
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumnTitle(0), QStringLiteral("TEÁOR"));
    EXPECT_EQ(list->GetColumnWidth(1), 320);
    ASSERT_EQ(list->GetItemCount(), 3);
    // The code given second in the definition stands first here, which proves the sort by code.
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("0111"));
    EXPECT_EQ(list->GetItemText(2, 1), QStringLiteral("Jogi tevékenység"));
    EXPECT_TRUE(pane.IsDragEnabled());
    auto* link = pane.findChild<QWidget*>(QStringLiteral("11227"));
    ASSERT_NE(link, nullptr);
    // isHidden is the right question because the pane itself was not shown: isVisible would be
    // false for its children anyway, while isHidden tells that this one was hidden explicitly.
    EXPECT_TRUE(link->isHidden());
    EXPECT_NE(pane.findChild<QWidget*>(QStringLiteral("11228")), nullptr);
}

TEST_F(ListPanes, ErrorRowClickAfterTheDocumentClosedDoesNothing)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlGroup* head = Group(page, 1000, QStringLiteral("ck:CégSzékhelye"), kTagHead);
    page->AddChild(head);
    CErrorListPane pane;
    int activations = 0;
    CTestReportNavigator::Hooks hooks;
    // The hooks stand in for the real frame. Counting activations is enough, because navigation
    // activates the frame before it looks for a field.
    hooks.activateFrame = [&](CKvrEditorDoc&) { ++activations; };
    hooks.sendPageCommand = [](CKvrEditorDoc&, int) { return true; };
    pane.SetNavigatorHooks(hooks);
    pane.CheckControl(head);
    // The check may have added rows of its own; they are cleared so that row 0 is surely the one
    // made below. CheckControl has to come earlier, as it ties the pane to the document.
    pane.Rows()->DeleteAllItems();
    pane.Rows()->AppendRow({QStringLiteral("ck:CégSzékhelye"), 3, {}, QStringLiteral("Hiba")});
    ASSERT_EQ(pane.ItemCount(), 1);
    EXPECT_EQ(pane.List()->GetItemImage(0), 3);
    EXPECT_EQ(pane.List()->GetItemText(0, 2), QStringLiteral("Hiba"));
    pane.OnRowClicked(0);
    EXPECT_EQ(activations, 1);
    // The document goes while the pane lives on. Controls taken from it, such as head, must not be
    // used after this.
    m_doc.reset();
    pane.OnRowClicked(0);
    EXPECT_EQ(activations, 1) << "the document is gone";
    pane.OnRowClicked(5); // a row that does not exist
    EXPECT_EQ(activations, 1);
}

TEST_F(ListPanes, ErrorPaneKeepsTheCheckedControlOnlyWhileShown)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlGroup* head = Group(page, 1000, QStringLiteral("ck:CégSzékhelye"), kTagHead);
    page->AddChild(head);
    CErrorListPane pane;
    pane.CheckControl(head);
    // Key 0 means that nothing is remembered. The check itself still runs on a hidden pane; only a
    // shown one keeps the control's id, and hiding it drops the id again.
    EXPECT_EQ(pane.RememberedKey(), 0u) << "hidden: not kept";
    pane.ShowFor(head);
    EXPECT_EQ(pane.RememberedKey(), head->m_ControlId.Value);
    pane.hide();
    EXPECT_EQ(pane.RememberedKey(), 0u);
}

// ---- drags

// The activity section of a company form: head, sub-head with the code and the name, and an
// unrelated field below it.
class ActivityDrag : public ListPanes
{
protected:
    // The order counts: the list has to be parsed before the pane is filled, and the controls
    // placed and linked before the view shows the page. A derived fixture chooses the kind of
    // fields through m_bActivityFields, which is read here.
    void SetUp() override
    {
        ListPanes::SetUp();
        ActivityList(m_bActivityFields ? QStringLiteral("9999|") + TooLong() + u'\n' : QString());
        page = NewPage(1);
        head = Group(page, 1000, QStringLiteral("r9:CégTevékenységiKöre"), kTagHead);
        auto* sub = Group(page, 1001, QStringLiteral("r9:Alrovat1"));
        if (m_bActivityFields) {
            // As a company form has them: the code and a one-line activity-name chain.
            auto* c = Make<CVyxCtrlEditStdTeaorCode>(page, 1002, QStringLiteral("teaor:TEÁOR25"));
            auto* n = Make<CVyxCtrlEditStdTeaorName>(page, 1003, QStringLiteral("r9:TevékenységiKörMegnevezés"));
            c->m_eSubType = kEditTeaor;
            n->m_eSubType = kEditTeaorName;
            for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(c), static_cast<CVyxCtrlEdit*>(n)}) {
                f->m_bReadOnly = false;
                // By the LOGFONT rule a negative height asks for the character height itself. Both
                // fields get the same one, so a name's fit does not depend on a default font.
                f->m_lf.lfHeight = -16;
            }
            // Old values are put in so that a refused drop can be told from one that wrote or
            // emptied a field.
            c->m_strValue = QStringLiteral("1111");
            n->m_strValue = QStringLiteral("Régi");
            // The chain is linked both ways, and a link needs the page's id besides the control's.
            // With one direction missing, the two fields would not agree on being one chain.
            c->m_idConnectedNext = CKvrNode::ControlId(n->GetId(), page->m_nPageId);
            n->m_idConnectedPrev = CKvrNode::ControlId(c->GetId(), page->m_nPageId);
            code = c;
            name = n;
        } else {
            code = Edit(page, 1002, QStringLiteral("teaor:TEÁOR25"), QStringLiteral("1111"));
            name = Edit(page, 1003, QStringLiteral("r9:TevékenységiKörMegnevezés"), QStringLiteral("Régi"));
        }
        other = Edit(page, 1004, QStringLiteral("r9:Egyéb"), QStringLiteral("marad"));
        // Vertical positions grow upwards, so the bottom is top - 1500. The code field covers
        // 26000 to 24500 and the name field starts at 25000; they overlap, but the code's centre
        // at 25250 lies above the name field, so a drop there hits the code.
        const auto place = [](CVyxCtrl* c, int top) { c->m_rcPos = CVyxRect{2000, top, 15000, top - 1500}; };
        place(head, 27000);
        place(sub, 26500);
        place(code, 26000);
        place(name, 25000);
        place(other, 15000);
        // The code and the name hang two levels below the head, while the unrelated field sits
        // directly on the page. A drop target found by climbing from the field is therefore the
        // head for the first two and none for the third.
        page->AddChild(head);
        head->AddChild(sub);
        sub->AddChild(code);
        sub->AddChild(name);
        page->AddChild(other);
        CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
        m_view->move(0, 0);
        window = &w;
        pane = std::make_unique<CTeaorPaneDialog>();
        ASSERT_TRUE(pane->Fill(m_config.get()));
        pane->SetFormView(m_view.get());
        pane->setFloating(true);
        // The form's window stands at the screen's origin and the pane starts at x = 1000, so that
        // the pane does not cover the fields: drops are resolved by the widget found at a screen
        // point.
        pane->setGeometry(1000, 0, 320, 400);
        pane->show();
        // Lets the show and move events through before screen coordinates are taken from the
        // windows.
        QCoreApplication::processEvents();
        pane->List()->SelectItem(1); // 6201
    }
    // The pane goes first, because it was given a plain pointer to the view that the base fixture
    // destroys next.
    void TearDown() override
    {
        pane.reset();
        ListPanes::TearDown();
    }
    // The centre of the control's rectangle in the window, turned into screen coordinates as a
    // real pointer would report them.
    QPoint Global(CVyxCtrl* control) const { return window->mapToGlobal(control->GetRect().ToQRect().center()); }
    static QString TooLong()
    {
        return QStringLiteral("Díszítő- és építőkő, mészkő, gipsz, kréta, pala bányászata, valamint a kitermelt "
                              "kő zúzása, őrlése, osztályozása, mosása és szállítása a bánya területén belül");
    }

    bool m_bActivityFields = false; // set by a fixture before SetUp
    CDocPageSettings* page = nullptr;
    CVyxCtrlGroup* head = nullptr;
    CVyxCtrlEdit* code = nullptr;
    CVyxCtrlEdit* name = nullptr;
    CVyxCtrlEdit* other = nullptr;
    CKvrEditorPageDlg* window = nullptr;
    std::unique_ptr<CTeaorPaneDialog> pane;
};

TEST_F(ActivityDrag, DropOnTheActivitySectionFillsIt)
{
    // A check of the setup: if another window covered the field, the drop below would fail for a
    // reason unrelated to the pane.
    ASSERT_EQ(QApplication::widgetAt(Global(code)), window);
    ASSERT_TRUE(pane->BeginDrag(pane->List()->mapToGlobal(QPoint(20, 20))));
    ASSERT_NE(pane->DragImageWindow(), nullptr);
    EXPECT_TRUE(pane->DragImageWindow()->isVisible());
    EXPECT_EQ(pane->DragText(), QStringLiteral("6201  Számítógépes programozás"));
    pane->DragMove(Global(code));
    EXPECT_EQ(pane->DragCursor(), Qt::WhatsThisCursor);
    // The image hangs below and to the right of the pointer by (10, 14), so the pointer is not
    // over the image itself and the widget underneath can be found.
    EXPECT_EQ(pane->DragImageWindow()->pos(), Global(code) + QPoint(10, 14));
    // The pointer is on the code field, yet the target is the section's head: the whole section
    // takes the row, so the name is filled along with the code.
    EXPECT_EQ(pane->GetDropTarget(window, window->mapFromGlobal(Global(code))), static_cast<void*>(head));
    pane->Drop(Global(code));
    EXPECT_FALSE(pane->IsDragging());
    EXPECT_EQ(pane->DragCursor(), Qt::ArrowCursor);
    EXPECT_EQ(code->GetValue(), QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
    EXPECT_EQ(other->GetValue(), QStringLiteral("marad"));
    EXPECT_TRUE(page->m_bModified);
}

TEST_F(ActivityDrag, DropOnAnotherFieldDropsNothing)
{
    ASSERT_TRUE(pane->BeginDrag(pane->List()->mapToGlobal(QPoint(20, 20))));
    pane->DragMove(Global(other));
    EXPECT_EQ(pane->DragCursor(), Qt::ForbiddenCursor);
    // Drop is called in spite of the forbidden cursor: the refusal has to hold at the release too,
    // not merely in what the cursor shows.
    pane->Drop(Global(other));
    EXPECT_EQ(code->GetValue(), QStringLiteral("1111"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Régi"));
    EXPECT_EQ(other->GetValue(), QStringLiteral("marad"));
    EXPECT_FALSE(page->m_bModified);
    // Nothing selected: no drag at all.
    pane->List()->SelectItem(-1);
    EXPECT_FALSE(pane->BeginDrag(QPoint(0, 0)));
}

// The section's name field as company forms have it, a one-line chain: a row whose name it cannot
// hold is refused whole with a beep and a message, as typing it would be; a row that fits goes in.
class ActivityChainDrag : public ActivityDrag
{
protected:
    // Done in the constructor because gtest calls SetUp after it; in the test body the flag would
    // come too late to change the fields or add the long row.
    ActivityChainDrag() { m_bActivityFields = true; }
};

TEST_F(ActivityChainDrag, ADropTheNameFieldCannotHoldIsRefusedWhole)
{
    // Code 9999 sorts behind the other three, so the last row is the long one. The next check
    // makes sure that the list holds the name uncut.
    pane->List()->SelectItem(pane->List()->GetItemCount() - 1); // 9999, the long name
    ASSERT_EQ(pane->List()->GetItemText(pane->List()->GetItemCount() - 1, 1), TooLong());
    ASSERT_TRUE(pane->BeginDrag(pane->List()->mapToGlobal(QPoint(20, 20))));
    // Clears what the setup may have shown, so that the count of one below belongs to this drop.
    m_services.ClearMessageBoxes();
    pane->Drop(Global(code));
    // The code alone would fit, yet it stays as it was: the row must be checked as a whole before
    // anything is written.
    EXPECT_EQ(code->GetValue(), QStringLiteral("1111"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Régi"));
    EXPECT_FALSE(page->m_bModified);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].content, EditValueTooLongMessage());

    // The same fields then take a short name, which shows that the refusal came from the length
    // and not from the way the fields are set up.
    pane->List()->SelectItem(1); // 6201
    ASSERT_TRUE(pane->BeginDrag(pane->List()->mapToGlobal(QPoint(20, 20))));
    pane->Drop(Global(code));
    EXPECT_EQ(code->GetValue(), QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
}

// A read-only form (an old or damaged one is opened so) takes no drop.
TEST_F(ActivityDrag, ReadOnlyFormTakesNoDrop)
{
    // Set after the form is shown. The drag still starts, as the pane does not depend on the form;
    // the refusal comes when the pointer reaches the field.
    m_doc->m_bReadOnly = true;
    ASSERT_TRUE(pane->BeginDrag(pane->List()->mapToGlobal(QPoint(20, 20))));
    pane->DragMove(Global(code));
    EXPECT_EQ(pane->DragCursor(), Qt::ForbiddenCursor);
    pane->Drop(Global(code));
    EXPECT_EQ(code->GetValue(), QStringLiteral("1111"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Régi"));
    EXPECT_FALSE(page->m_bModified);
}

// The user's own drag: the left button pressed on the row, the mouse moved past the drag distance
// and over the activity section's field, released there; the moves and the release go where Qt
// sends them (to the pane once it holds the mouse).
TEST_F(ActivityDrag, AMouseDragOntoTheActivitySectionFillsIt)
{
    // An item view receives its mouse events on the viewport, so the press has to go there and not
    // to the list widget.
    QWidget* viewport = pane->List()->viewport();
    const QRect row = pane->List()->visualRect(pane->List()->model()->index(1, 0));
    ASSERT_TRUE(row.isValid());
    const QPoint start = row.center();
    // Builds the event with both positions from one screen point, so they cannot disagree. For a
    // move, button is NoButton and buttons holds the left one; for the release it is the other way
    // round.
    const auto send = [](QWidget* to, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                         Qt::MouseButtons buttons) {
        QMouseEvent event(type, to->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    // sendEvent delivers to exactly the widget it is given and ignores a mouse grab, so the
    // grabber is looked up before each event, as Qt's own delivery would do.
    const auto target = [&] { return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : viewport; };
    send(viewport, QEvent::MouseButtonPress, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(pane->IsDragging());
    // A move within the drag distance starts nothing.
    send(viewport, QEvent::MouseMove, viewport->mapToGlobal(start + QPoint(1, 0)), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(pane->IsDragging());
    // Two pixels past the platform's drag distance, read from Qt and not fixed, since it can
    // differ between settings.
    send(viewport, QEvent::MouseMove, viewport->mapToGlobal(start + QPoint(QApplication::startDragDistance() + 2, 0)),
         Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(pane->IsDragging());
    EXPECT_EQ(pane->DragText(), QStringLiteral("6201  Számítógépes programozás"));
    send(target(), QEvent::MouseMove, Global(other), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(pane->DragCursor(), Qt::ForbiddenCursor);
    send(target(), QEvent::MouseMove, Global(code), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(pane->DragCursor(), Qt::WhatsThisCursor);
    send(target(), QEvent::MouseButtonRelease, Global(code), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(pane->IsDragging());
    // A grab left behind would keep taking the mouse away from other widgets after the drag.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(code->GetValue(), QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
    EXPECT_EQ(other->GetValue(), QStringLiteral("marad"));
    EXPECT_TRUE(page->m_bModified);
}

// A contract template's view: blocks by point, their paths, empty blocks counted down.
class FakeBlockView : public IActivityBlockView
{
public:
    explicit FakeBlockView(QWidget* window) : m_window(window) {}
    QWidget* View() const override { return m_window; }
    QWidget* RichEditWindow() const override { return m_window; }
    // Blocks are told apart by height alone: above y = 100 is the activity block, from 100 on the
    // other. The handles are addresses of two members and serve just for comparison.
    Block BlockFromPoint(const QPoint& point) override { return point.y() < 100 ? &m_activity : &m_other; }
    QString GetBlockPath(Block block) override
    {
        return block == &m_activity ? QStringLiteral("TársaságiSzerződés/TevékenységiKörök/Főtevékenység")
                                    : QStringLiteral("TársaságiSzerződés/Tagok/Tag");
    }
    // Each call uses up one empty block and records the text meant for it; at zero it gives null
    // and records nothing, so texts counts the blocks really filled.
    Block GetNextEmptyActivityBlock(Block, const QString& text) override
    {
        if (emptyBlocks <= 0)
            return nullptr;
        --emptyBlocks;
        texts << text;
        return &m_activity;
    }
    // A fixed id, recognisable again as the parameter of the message that the rich text window
    // receives.
    int BlockId(Block) override { return 42; }
    void SetModified() override { ++modified; }
    void SetEnlarge(bool) override {}

    int emptyBlocks = 0;
    int modified = 0;
    QStringList texts;

private:
    QWidget* m_window;
    int m_activity = 0;
    int m_other = 0;
};

// Records the named messages a window receives.
class MessageWindow : public QWidget
{
public:
    std::vector<std::pair<int, std::uintptr_t>> messages;

protected:
    // Keeps the number and first parameter of a named message and reports it as handled; other
    // events go on to QWidget, so that the window still shows and lays out normally.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::CNamedMessageEvent::EventType()) {
            const auto* m = static_cast<platform::CNamedMessageEvent*>(e);
            messages.emplace_back(m->Message(), m->WParam());
            return true;
        }
        return QWidget::event(e);
    }
};

TEST_F(ListPanes, DropOnAContractTemplateFillsTheNextEmptyActivityBlock)
{
    ActivityList();
    // The window and the block view are declared before the pane, which holds a pointer to the
    // view, so the pane is destroyed before either of them.
    MessageWindow rich;
    rich.setGeometry(0, 0, 400, 300);
    rich.show();
    FakeBlockView blocks(&rich);
    CTeaorPaneDialog pane;
    ASSERT_TRUE(pane.Fill(m_config.get()));
    pane.SetBlockView(&blocks);
    pane.List()->SelectItem(2); // 6910
    EXPECT_EQ(pane.GetDropTarget(&rich, QPoint(10, 200)), nullptr) << "not an activity block";
    ASSERT_NE(pane.GetDropTarget(&rich, QPoint(10, 10)), nullptr);
    // Under a real pointer the widget is the text's viewport, a child placed inside the text: its
    // points count in the text's coordinates.
    QWidget viewport(&rich);
    viewport.setGeometry(4, 90, 392, 206);
    EXPECT_NE(pane.GetDropTarget(&viewport, QPoint(10, 5)), nullptr) << "95 in the text: the activity block";
    EXPECT_EQ(pane.GetDropTarget(&viewport, QPoint(10, 15)), nullptr) << "105 in the text: another block";
    // A window outside the template's text is no target, even at a point that would lie in the
    // activity block.
    QWidget elsewhere;
    EXPECT_EQ(pane.GetDropTarget(&elsewhere, QPoint(10, 5)), nullptr);

    // No empty block left: the warning, until its check box is ticked; nothing changes.
    const auto drop = [&] {
        // A failed ASSERT leaves the lambda, not the test; the checks after each call then report
        // the missing drop. The release point (10, 10) lies in the activity block.
        ASSERT_TRUE(pane.BeginDrag(QPoint(1100, 100)));
        pane.Drop(rich.mapToGlobal(QPoint(10, 10)));
    };
    m_services.ClearMessageBoxes();
    // The answers are scripted before the drop because the box is answered while Drop runs. The
    // second value is the state of the check box: unticked here, so the next drop warns again.
    m_services.ScriptAnswer({platform::IDOK, false});
    drop();
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes().front().mainInstruction, QStringLiteral("Nincs elég üres blokk az adatok bemásolásához!"));
    EXPECT_EQ(m_services.MessageBoxes().front().verificationText, QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
    m_services.ScriptAnswer({platform::IDOK, true});
    drop();
    EXPECT_EQ(m_services.MessageBoxes().size(), 2u);
    // The default of 1 tells a stored 0 from a missing value: without the entry the read would
    // give 1 and fail.
    EXPECT_EQ(Profile().GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                      QStringLiteral("00D19387-7FA5-4E80-8E0E-D99E1D00DB58"), 1),
              0);
    drop();
    EXPECT_EQ(m_services.MessageBoxes().size(), 2u) << "not shown again";
    EXPECT_EQ(blocks.modified, 0);
    // The message to the window travels by the event queue. Without delivering it here, the empty
    // list would prove nothing, as a message could still be waiting.
    QCoreApplication::sendPostedEvents(&rich);
    EXPECT_TRUE(rich.messages.empty());

    // A block is left: it takes "code'08 name", the view selects it on its tree.
    blocks.emptyBlocks = 1;
    // The same drop as before, now with one empty block: the text is written, the document marked
    // once and no warning shown.
    drop();
    ASSERT_EQ(blocks.texts.size(), 1);
    EXPECT_EQ(blocks.texts.front(), QStringLiteral("6910'08 Jogi tevékenység"));
    EXPECT_EQ(blocks.modified, 1);
    QCoreApplication::sendPostedEvents(&rich);
    ASSERT_EQ(rich.messages.size(), 1u);
    // The registered number of the name is compared, since such numbers are given out at run time;
    // the parameter is the id of the filled block.
    EXPECT_EQ(rich.messages.front().first, platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE")));
    EXPECT_EQ(rich.messages.front().second, 42u);
}

} // namespace
