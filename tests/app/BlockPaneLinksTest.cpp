// The page's fields linked to the frame's panes: a contract template's frame over a small
// document and a recording page window, its activity and members lists as pick lists (a row
// clicked or chosen with Enter reaches the linked field), the panes' auto-show, and both ways a
// link may outlive its other end; a nonprofit frame answers without panes.

#include "app/BlockDocFrame.h"
#include "app/BlockPaneLinks.h"
#include "app/CMainFrame.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "pages/FormGlobals.h"
#include "pages/TeaorPaneDialog.h"
#include "platform/HeadlessAppServices.h"
#include "tests/blockdocs/BlockTestSupport.h"
#include "tests/blockdocs/FakeBlockPageWindow.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Pane = IBlockPaneLinks::Pane;

namespace {

// Root 0 > TársaságiSzerződés 1 > Tagok 2 > TagAdatai 3 (copyable), TevékenységiKörök 4 >
// Főtevékenység 5 with an activity-code field.
const QString kLinksTemplate = uR"(<Template><Block ID="0" Type="0"><Controls/><Blocks>
<Block ID="1" Type="0"><Settings><Name>TársaságiSzerződés</Name></Settings><Controls/><Blocks>
<Block ID="2" Type="1"><Settings><Name>Tagok</Name></Settings><Controls/><Blocks>
<Block ID="3" Type="2" EnableCopy="1"><Settings><Name>TagAdatai</Name></Settings>
<Controls><Control ID="0" Name="Név" Type="1"><Text>......</Text></Control>
<Control ID="1" Name="Lakcím" Type="1"><Text>......</Text></Control></Controls></Block></Blocks></Block>
<Block ID="4" Type="1"><Settings><Name>TevékenységiKörök</Name></Settings><Controls/><Blocks>
<Block ID="5" Type="0"><Settings><Name>Főtevékenység</Name></Settings>
<Controls><Control ID="0" Name="Főtevékenység" Type="4"><Text>......</Text></Control></Controls></Block>
</Blocks></Block></Blocks></Block></Blocks></Block></Template>)"_s;

// The page's body as the edit window of a field: counts the chosen values.
class CountingEditWindow : public IBlockEditWindow
{
public:
    void OnControlValueChosen() override { ++chosen; }
    int chosen = 0;
};

// The screen rectangle of the row showing the text (the list laid out and shown).
QRect RowRect(CMFCListCtrlX* list, const QString& text)
{
    const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QRect() : list->visualRect(found.front());
}

class BlockPaneLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        blocktest::XmlPtr templ = blocktest::ParseBlockXml(kLinksTemplate);
        ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
        doc.OnDeleteWholeDocument();
        m_first = doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
        ASSERT_NE(m_first, nullptr);
        m_second = doc.AddBlock(m_first);
        ASSERT_NE(m_second, nullptr);
        m_first->FindControl(u"Név"_s)->SetValue(u"Kiss Anna"_s);
        m_first->FindControl(u"Lakcím"_s)->SetValue(u"1111 Budapest, Fő utca 2."_s);
        m_second->FindControl(u"Név"_s)->SetValue(u"Nagy Béla"_s);
        m_second->FindControl(u"Lakcím"_s)->SetValue(u"2000 Szentendre, Duna part 1."_s);
        CDataBlock* activity = doc.FindBlockByPath(u"TársaságiSzerződés/TevékenységiKörök/Főtevékenység"_s);
        ASSERT_NE(activity, nullptr);
        m_code = activity->FindControl(u"Főtevékenység"_s);
        ASSERT_NE(m_code, nullptr);
        ASSERT_EQ(m_code->Type, 4);

        frame = std::make_unique<CSzerzodesmintaFrame>(&doc, nullptr);
        frame->resize(1000, 700);
        frame->OnDocumentOpened(&doc, true);
        page = m_pages.last;
        ASSERT_NE(page, nullptr);
        page->Paginate({int(doc.m_DataBlocks.size())});
        links = frame->PaneLinks();
        ASSERT_NE(links, nullptr);

        // Two activities; the members pane lists both members.
        CMFCListCtrlX* activities = frame->ActivitiesPane()->List();
        activities->DeleteAllItems();
        while (activities->GetColumnCount() < 2)
            activities->InsertColumn(activities->GetColumnCount(), u"Oszlop"_s);
        const QStringList rows[] = {{u"6201"_s, u"Számítógépes programozás"_s},
                                    {u"6920"_s, u"Számviteli, könyvvizsgálói, adószakértői tevékenység"_s}};
        for (const QStringList& row : rows) {
            const int item = activities->InsertItem(activities->GetItemCount(), row[0]);
            activities->SetItemText(item, 1, row[1]);
        }
        ASSERT_TRUE(frame->MembersPaneDialog()->UpdateMember(m_first, 0));
        ASSERT_TRUE(frame->MembersPaneDialog()->UpdateMember(m_second, 0));
    }
    void TearDown() override
    {
        CloseFrame();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetAppServices(m_previous);
        g_dZoom = 1.0;
    }
    // A shown frame deleted as it stands: its docks hide while it goes.
    void CloseFrame() { frame.reset(); }
    CMFCListCtrlX* ListOf(Pane pane) const
    {
        return pane == Pane::Activities ? frame->ActivitiesPane()->List() : frame->MembersPaneDialog()->List();
    }
    // Shows the pane and clicks the row with the text.
    void ClickRow(Pane pane, const QString& text)
    {
        links->RunShowCommand(pane);
        frame->show();
        CMFCListCtrlX* list = ListOf(pane);
        ASSERT_TRUE(list->isVisible());
        const QRect rect = RowRect(list, text);
        ASSERT_TRUE(rect.isValid()) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(u"profile.ini"_s)};
    platform::IAppServices* m_previous = nullptr;
    blockviewtest::FakePageWindowFactory m_pages;
    // The document outlives the frame, as in the program's child window.
    CSzerzodesmintaDoc doc;
    std::unique_ptr<CSzerzodesmintaFrame> frame;
    blockviewtest::FakeBlockPageWindow* page = nullptr;
    IBlockPaneLinks* links = nullptr;
    CDataBlock* m_first = nullptr;
    CDataBlock* m_second = nullptr;
    CSzerCtrl* m_code = nullptr;
};

TEST_F(BlockPaneLinksTest, EachPaneListIsAPickListOverItsOwnRows)
{
    IBlockPickList* activities = links->PickList(Pane::Activities);
    IBlockPickList* members = links->PickList(Pane::Members);
    ASSERT_NE(activities, nullptr);
    ASSERT_NE(members, nullptr);
    EXPECT_NE(activities, members);
    EXPECT_EQ(links->PickList(Pane::Activities), activities);
    EXPECT_EQ(links->RowCount(Pane::Activities), 2);
    EXPECT_EQ(links->RowCount(Pane::Members), 2);

    EXPECT_EQ(activities->GetItemText(1, 0), u"6920"_s);
    EXPECT_EQ(activities->GetItemText(5, 0), QString());
    // A member row's data carries the member's number in its high word: the block comes back.
    const int nagy = frame->MembersPaneDialog()->RowOf(m_second);
    ASSERT_GE(nagy, 0);
    EXPECT_EQ(members->GetItemText(nagy, 0), u"Nagy Béla"_s);
    EXPECT_EQ(members->FindMemberBlock(std::uint16_t(members->GetItemData(nagy) >> 16)), m_second);
    EXPECT_EQ(activities->FindMemberBlock(std::uint16_t(members->GetItemData(nagy) >> 16)), nullptr);

    // The list's own prefix search, ignoring case.
    EXPECT_EQ(activities->FindItemByPrefix(u"számv"_s, 1), 1);
    EXPECT_EQ(activities->FindItemByPrefix(u"99"_s, 0), -1);
}

TEST_F(BlockPaneLinksTest, AnActivityChosenInTheListFillsTheLinkedCodeField)
{
    CountingEditWindow edit;
    links->SetCurrentControl(Pane::Activities, m_code);
    EXPECT_EQ(m_code->ListCtrl, links->PickList(Pane::Activities));
    EXPECT_EQ(ListOf(Pane::Activities)->Owner(), m_code);
    m_code->EditWnd = &edit;

    ClickRow(Pane::Activities, u"6920"_s);
    EXPECT_EQ(m_code->EditText, u"6920'08 Számviteli, könyvvizsgálói, adószakértői tevékenység"_s);
    EXPECT_EQ(edit.chosen, 1);

    // Enter on the list chooses its selected row.
    CMFCListCtrlX* list = ListOf(Pane::Activities);
    list->SelectItem(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(m_code->EditText, u"6201'08 Számítógépes programozás"_s);
    EXPECT_EQ(edit.chosen, 2);

    // Unlinked, the list tells the field nothing more.
    links->SetCurrentControl(Pane::Activities, nullptr);
    EXPECT_EQ(list->Owner(), nullptr);
    ClickRow(Pane::Activities, u"6920"_s);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(m_code->EditText, u"6201'08 Számítógépes programozás"_s);
    EXPECT_EQ(edit.chosen, 2);
}

TEST_F(BlockPaneLinksTest, AMemberChosenForANameFillsTheEditedBlockAndSelectsIt)
{
    page->pages.front()->m_pSelBlock = m_first;
    CSzerCtrl* name = m_first->FindControl(u"Név"_s);
    links->SetCurrentControl(Pane::Members, name);
    doc.SetModifiedFlag(false);

    ClickRow(Pane::Members, u"Nagy Béla"_s);
    // The person's name and address went into the block being edited.
    EXPECT_EQ(name->EditText, u"Nagy Béla"_s);
    EXPECT_EQ(m_first->FindControl(u"Lakcím"_s)->EditText, u"2000 Szentendre, Duna part 1."_s);
    EXPECT_EQ(m_second->FindControl(u"Név"_s)->EditText, u"Nagy Béla"_s);
    EXPECT_TRUE(doc.IsModified());
    // The page took the focus and selects the filled block on the tree.
    EXPECT_EQ(page->BodyCtrl()->window()->focusWidget(), page->BodyCtrl());
    EXPECT_EQ(page->treeSelections, std::vector<int>{m_first->ID});
}

TEST_F(BlockPaneLinksTest, AMemberChoiceWithoutAnEditedBlockChangesNothing)
{
    CSzerCtrl* name = m_first->FindControl(u"Név"_s);
    links->SetCurrentControl(Pane::Members, name);
    doc.SetModifiedFlag(false);
    ClickRow(Pane::Members, u"Nagy Béla"_s);
    EXPECT_EQ(name->EditText, u"Kiss Anna"_s);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(page->treeSelections.empty());
}

TEST_F(BlockPaneLinksTest, ClearOwnerUnhooksOnlyTheListsOwner)
{
    IBlockPickList* list = links->PickList(Pane::Activities);
    CSzerCtrl* stranger = m_first->FindControl(u"Név"_s);
    links->SetCurrentControl(Pane::Activities, m_code);
    list->ClearOwner(stranger);
    EXPECT_EQ(ListOf(Pane::Activities)->Owner(), m_code);
    list->ClearOwner(m_code);
    EXPECT_EQ(ListOf(Pane::Activities)->Owner(), nullptr);
}

TEST_F(BlockPaneLinksTest, AFieldDeletedWhileItOwnsTheListIsNeverCalled)
{
    CMFCListCtrlX* list = ListOf(Pane::Activities);
    std::unique_ptr<CSzerCtrl> field(CreateSzerCtrl(4));
    links->SetCurrentControl(Pane::Activities, field.get());
    ASSERT_EQ(list->Owner(), field.get());
    field.reset();
    EXPECT_EQ(list->Owner(), nullptr);
    // The click goes to the list's own notification, not to the deleted field.
    QSignalSpy clicks(list, &CMFCListCtrlX::itemClicked);
    ClickRow(Pane::Activities, u"6201"_s);
    EXPECT_EQ(clicks.count(), 1);
    list->SelectItem(0);
    QTest::keyClick(list, Qt::Key_Return);
}

TEST_F(BlockPaneLinksTest, TheFrameClosingUnlinksTheFieldsTheDocumentKeeps)
{
    CSzerCtrl* name = m_first->FindControl(u"Név"_s);
    links->SetCurrentControl(Pane::Members, name);
    links->SetCurrentControl(Pane::Activities, m_code);
    // A copy of a linked field holds the pick list without owning it.
    CSzerCtrl* copy = m_second->FindControl(u"Név"_s);
    copy->ListCtrl = name->ListCtrl;
    ASSERT_NE(name->ListCtrl, nullptr);
    ASSERT_NE(m_code->ListCtrl, nullptr);

    CloseFrame();
    EXPECT_EQ(name->ListCtrl, nullptr);
    EXPECT_EQ(copy->ListCtrl, nullptr);
    EXPECT_EQ(m_code->ListCtrl, nullptr);
    // The fields go with the document after the test, without reaching the frame's lists.
}

TEST_F(BlockPaneLinksTest, EachPaneOpensByItselfThroughItsOwnCommandOnlyOnce)
{
    struct Case
    {
        Pane pane;
        QDockWidget* dock;
        bool* flag;
    };
    const Case cases[] = {
        {Pane::Activities, frame->ActivitiesPane(), &frame->m_bAutoShowActivities},
        {Pane::Members, frame->MembersPaneDialog(), &frame->m_bAutoShowMembers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pane));
        EXPECT_TRUE(links->ShowsAutomatically(c.pane));
        EXPECT_FALSE(links->IsShown(c.pane));
        links->RunShowCommand(c.pane);
        EXPECT_TRUE(links->IsShown(c.pane));
        EXPECT_FALSE(c.dock->isHidden());
        EXPECT_FALSE(*c.flag);
        EXPECT_FALSE(links->ShowsAutomatically(c.pane));
        // A shown pane is never closed by it; once the user closed it, it stays closed.
        links->RunShowCommand(c.pane);
        EXPECT_TRUE(links->IsShown(c.pane));
        c.dock->hide();
        links->RunShowCommand(c.pane);
        EXPECT_FALSE(links->IsShown(c.pane));
    }
}

TEST_F(BlockPaneLinksTest, NonprofitFramesHaveNoPanesButMaximiseTheMainWindow)
{
    CMainFrame main(u"Quillon"_s, false);
    CNonprofitNyomtatvanyDoc nonprofitDoc;
    auto nonprofit = std::make_unique<CNonprofitNyomtatvanyFrame>(&nonprofitDoc, nullptr);
    IBlockPaneLinks* plain = nonprofit->PaneLinks();
    ASSERT_NE(plain, nullptr);
    std::unique_ptr<CSzerCtrl> field(CreateSzerCtrl(4));
    for (Pane pane : {Pane::Activities, Pane::Members}) {
        SCOPED_TRACE(int(pane));
        EXPECT_EQ(plain->PickList(pane), nullptr);
        EXPECT_EQ(plain->RowCount(pane), 0);
        EXPECT_FALSE(plain->ShowsAutomatically(pane));
        EXPECT_FALSE(plain->IsShown(pane));
        plain->RunShowCommand(pane);
        plain->SetCurrentControl(pane, field.get());
        EXPECT_EQ(field->ListCtrl, nullptr);
    }

    // Both families show the main window maximised; a hidden main window stays hidden.
    for (IBlockPaneLinks* each : {plain, links}) {
        main.hide();
        each->MaximiseMainWindow();
        EXPECT_FALSE(main.isVisible());
        main.showNormal();
        ASSERT_FALSE(main.isMaximized());
        each->MaximiseMainWindow();
        EXPECT_TRUE(main.isMaximized());
    }
    nonprofit.reset();
}

} // namespace
