// The block-document view over a recording page window: page keys at the ends and on pages
// without blocks, a zoom asked for while the view is locked, centring, the changed page with
// deleted blocks, and the address dialog left with Cancel.

#include "blockdocs/BlockDocView.h"

#include "blockdocs/BlockTreeDoc.h"
#include "core/XMLTree.h"
#include "platform/NamedMessages.h"
#include "pages/FormGlobals.h"
#include "tests/blockdocs/BlockTestSupport.h"
#include "tests/blockdocs/FakeBlockPageWindow.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using blockviewtest::FakeBlockPageWindow;
using blockviewtest::FakePageWindowFactory;

namespace {

// Root 0 > TársaságiSzerződés 1 > Tagok 2 > TagAdatai 3 (copyable, two copies), Záró 4.
const QString kViewTemplate = uR"(<Template><Block ID="0" Type="0"><Controls/><Blocks>
<Block ID="1" Type="0"><Settings><Name>TársaságiSzerződés</Name></Settings><Controls/><Blocks>
<Block ID="2" Type="1"><Settings><Name>Tagok</Name></Settings><Controls/><Blocks>
<Block ID="3" Type="2" EnableCopy="1"><Settings><Name>TagAdatai</Name></Settings>
<Controls><Control ID="0" Name="Név" Type="1"><Text>......</Text></Control>
<Control ID="1" Name="Lakcím" Type="5"><Text>lakcím</Text></Control></Controls></Block></Blocks></Block>
<Block ID="4" Type="0"><Settings><Name>Záró</Name></Settings><Controls/></Block>
</Blocks></Block></Blocks></Block></Template>)"_s;

class BlockDocViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dZoom = 1.0;
        CSzerzodesmintaView::s_bZoomPending = false;
        blocktest::XmlPtr templ = blocktest::ParseBlockXml(kViewTemplate);
        ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
        doc.m_strBaseTitle = u"Szerződés"_s;
        doc.OnDeleteWholeDocument();
        doc.SetTitle(u"Szerződés"_s);
        // A second member: root, company, members, two members, closing: six blocks.
        ASSERT_NE(doc.AddBlock(doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s)), nullptr);
        ASSERT_EQ(doc.m_DataBlocks.size(), 6u);
        view = std::make_unique<CSzerzodesmintaView>(&doc);
        view->resize(800, 600);
        view->show();
        view->OnInitialUpdate();
        page = factory.last;
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        view.reset();
        g_dZoom = 1.0;
    }

    CSzerzodesmintaDoc doc;
    FakePageWindowFactory factory;
    std::unique_ptr<CSzerzodesmintaView> view;
    FakeBlockPageWindow* page = nullptr;
};

TEST_F(BlockDocViewTest, PageKeysStopAtTheEndsAndSkipTheTreeOnPagesWithoutBlocks)
{
    view->LockLayout(false);
    // Pages: [root, company], [] (no blocks), [members, member, member, closing].
    page->Paginate({2, 0, 4});
    const int membersId = doc.m_DataBlocks[2]->ID;
    const int rootId = doc.m_DataBlocks[0]->ID;
    struct Case
    {
        int start;
        int key;
        int expectedPage;
        int expectedTree; // -1: the tree is not touched
    };
    const Case cases[] = {
        {0, Qt::Key_PageUp, 0, -1},     // first page: nothing
        {2, Qt::Key_PageDown, 2, -1},   // last page: nothing
        {0, Qt::Key_End, 2, membersId}, // the last page's first block
        {2, Qt::Key_Home, 0, rootId},
        {0, Qt::Key_PageDown, 1, -1}, // a page without blocks: the page changes, the tree stays
        {1, Qt::Key_PageDown, 2, membersId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " key " << c.key);
        page->current = c.start;
        page->changes.clear();
        page->treeSelections.clear();
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &key);
        EXPECT_EQ(page->current, c.expectedPage);
        EXPECT_EQ(page->changes.empty(), c.expectedPage == c.start);
        if (c.expectedTree < 0)
            EXPECT_TRUE(page->treeSelections.empty());
        else
            EXPECT_EQ(page->treeSelections, std::vector<int>{c.expectedTree});
    }

    // The page commands and their rules at both ends.
    CBlockCmdState state;
    page->current = 0;
    ASSERT_TRUE(view->OnUpdateCommand(CBlockDocView::kCmdPrevPage, state));
    EXPECT_FALSE(state.enabled);
    ASSERT_TRUE(view->OnUpdateCommand(CBlockDocView::kCmdLastPage, state));
    EXPECT_TRUE(state.enabled);
    ASSERT_TRUE(view->OnCommand(CBlockDocView::kCmdLastPage));
    EXPECT_EQ(page->current, 2);
    ASSERT_TRUE(view->OnUpdateCommand(CBlockDocView::kCmdNextPage, state));
    EXPECT_FALSE(state.enabled);
    page->changes.clear();
    ASSERT_TRUE(view->OnCommand(CBlockDocView::kCmdNextPage));
    EXPECT_TRUE(page->changes.empty());
}

TEST_F(BlockDocViewTest, AZoomAskedForWhileLockedIsAppliedForcedOnUnlock)
{
    // The initial update leaves the view locked: the forced zoom of the update waits.
    EXPECT_TRUE(view->IsLayoutLocked());
    EXPECT_TRUE(page->zooms.empty());
    EXPECT_TRUE(CSzerzodesmintaView::s_bZoomPending);
    g_dZoom = 1.5;
    view->SetEnlarge(true);
    EXPECT_TRUE(page->zooms.empty());

    view->LockLayout(false);
    ASSERT_EQ(page->zooms, std::vector<double>{1.5});
    EXPECT_FALSE(CSzerzodesmintaView::s_bZoomPending);
    // A4 at 150 %.
    const QSize a4 = view->PageSizeAt(1.0);
    EXPECT_EQ(page->size(), QSize(int(std::lround(a4.width() * 1.5)), int(std::lround(a4.height() * 1.5))));

    // The same zoom again, not forced: nothing; the zoom message always applies it and scrolls
    // to the top left.
    view->SetEnlargeFunc(false);
    EXPECT_EQ(page->zooms.size(), 1u);
    view->verticalScrollBar()->setValue(200);
    platform::CNamedMessageEvent zoomMessage(CBlockDocView::ChangeEnlargeMessage(), 0, 0);
    QApplication::sendEvent(view.get(), &zoomMessage);
    EXPECT_EQ(page->zooms.size(), 2u);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);

    // The pending request is the family's: another view of the class consumes it.
    view->LockLayout(true);
    view->SetEnlarge(true);
    EXPECT_TRUE(CSzerzodesmintaView::s_bZoomPending);
    EXPECT_FALSE(CNonprofitNyomtatvanyView::s_bZoomPending);
}

TEST_F(BlockDocViewTest, ANarrowPageIsCentredAndAWidePageStartsAtTheGap)
{
    view->LockLayout(false);
    const int gap = g_nPageMargin;
    ASSERT_GT(gap, 0);
    view->resize(1500, 1400);
    QApplication::processEvents();
    const QSize client = view->viewport()->size();
    const QSize pageSize = page->size();
    ASSERT_LT(pageSize.width() + gap, client.width());
    EXPECT_EQ(page->pos().x(), (client.width() - pageSize.width() - gap) / 2);

    // At 500 % the page is wider and taller than the client: it starts at the gap, and the
    // scroll size is the page plus three gaps.
    g_dZoom = 5.0;
    view->SetEnlarge(true);
    EXPECT_EQ(page->pos(), QPoint(gap, gap));
    EXPECT_EQ(view->Canvas()->size(), page->size() + QSize(3 * gap, 3 * gap));
}

TEST_F(BlockDocViewTest, ChangedPageComparesIdsAndSurvivesDeletedBlocks)
{
    view->LockLayout(false);
    page->Paginate({2, 2, 2});
    EXPECT_EQ(view->GetChangedPage(), -1);

    // The second member goes: the pages still name it (a freed block, never read).
    CDataBlock* second = doc.m_DataBlocks[4];
    ASSERT_EQ(second->GetType(), 2);
    doc.DeleteBlock(second);
    ASSERT_EQ(doc.m_DataBlocks.size(), 5u);
    EXPECT_EQ(view->GetChangedPage(), 2);

    // More laid-out blocks than the document has (the root twice on page 1): the walk runs
    // out of blocks there and answers the shown page, not the page it ran out on.
    const std::vector<CDataBlock*>& blocks = doc.m_DataBlocks;
    const auto lay = [&](int index, const std::vector<CDataBlock*>& onPage) {
        CBlockPageData& record = *page->pages[size_t(index)];
        record.m_Blocks = onPage;
        record.m_BlockMap.clear();
        for (CDataBlock* block : onPage)
            record.m_BlockMap.insert(block->ID, block);
    };
    lay(0, {});
    lay(1, {blocks[0], blocks[0], blocks[1], blocks[2]});
    lay(2, {blocks[3], blocks[4]});
    page->current = 0;
    EXPECT_EQ(view->GetChangedPage(), 0);
    page->current = 3;
    EXPECT_EQ(view->GetChangedPage(), -1);
}

TEST_F(BlockDocViewTest, AddressDialogCancelRedrawsTheFieldUnchangedAndRestoresTheSelection)
{
    view->LockLayout(false);
    CDataBlock* member = doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    ASSERT_NE(member, nullptr);
    auto* address = dynamic_cast<CSzerCtrlAddress*>(member->FindControl(u"Lakcím"_s));
    ASSERT_NE(address, nullptr);
    address->Address = u"<tc:TagoltCím><tc:Település>Budapest</tc:Település></tc:TagoltCím>"_s;
    page->selControl = address;
    CRichEditCtrlX* body = page->BodyCtrl();
    body->setPlainText(u"Az első tag lakcíme: lakcím."_s);
    QTextCursor selection = body->textCursor();
    selection.setPosition(21);
    selection.setPosition(27, QTextCursor::KeepAnchor);
    body->setTextCursor(selection);

    // The country row is offered for type 9 only.
    for (int type : {5, 9}) {
        SCOPED_TRACE(type);
        address->Type = type;
        page->updated.clear();
        bool countryRow = false;
        bool sawDialog = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CTagoltcimPropertyDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            sawDialog = true;
            countryRow = dialog->Row(0) != nullptr;
            // A second click while the dialog is open opens no second one.
            view->OnBtnClickedAdress();
            dialog->OnCommand(CTagoltcimPropertyDlg::kCmdExit);
        });
        view->OnBtnClickedAdress();
        EXPECT_TRUE(sawDialog);
        EXPECT_EQ(countryRow, type == 9);
        EXPECT_EQ(address->Address, u"<tc:TagoltCím><tc:Település>Budapest</tc:Település></tc:TagoltCím>"_s);
        EXPECT_EQ(page->updated, std::vector<CSzerCtrl*>{nullptr});
        EXPECT_EQ(body->textCursor().anchor(), 21);
        EXPECT_EQ(body->textCursor().position(), 27);
        EXPECT_FALSE(CSzerzodesmintaView::s_bAddressDialogOpen);
    }
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(BlockDocViewTest, WithoutAPageWindowTheViewShowsABlankSheet)
{
    SetBlockPageWindowFactory({});
    CNonprofitNyomtatvanyDoc other;
    CNonprofitNyomtatvanyView blank(&other);
    blank.resize(600, 400);
    blank.OnInitialUpdate();
    blank.LockLayout(false);
    ASSERT_NE(blank.PageWidget(), nullptr);
    EXPECT_EQ(blank.PageWidget()->objectName(), u"BlockPageBlank"_s);
    EXPECT_EQ(blank.PageWidget()->size(), blank.PageSizeAt(1.0));
    EXPECT_EQ(blank.GetChangedPage(), -1);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&blank, &end);
    CBlockCmdState state;
    ASSERT_TRUE(blank.OnUpdateCommand(CBlockDocView::kCmdNextPage, state));
    EXPECT_FALSE(state.enabled);
    // The members list is the contract templates' only.
    EXPECT_FALSE(blank.OnUpdateCommand(CBlockDocView::kCmdMembersList, state));
}

} // namespace
