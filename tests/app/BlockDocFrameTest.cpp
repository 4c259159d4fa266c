// The block-document frames in the program's frame over a recording page window: the frame
// the opening finishes (caption bar, hidden panes, unlocked view), the panes' show-once rule,
// the menus of the automation host's documents, one zoom per re-activation, the members pane's
// and the tree's selections.

#include "app/BlockDocFrame.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "pages/FormGlobals.h"
#include "pages/PageZoom.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "tests/blockdocs/FakeBlockPageWindow.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCCaptionBarX.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using blockviewtest::FakePageWindowFactory;

namespace {

class BlockDocFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
        // The frames are tested over the recording page window, not the real one.
        m_pages.Install();
    }
    void TearDown() override
    {
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetAppServices(m_previous);
        g_dZoom = 1.0;
    }
    // Opens a copy of the sample contract template; its frame.
    CSzerzodesmintaFrame* Open(const QString& name, int origin = 12011)
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        if (!m_frame->FileOpen(path, {}, origin))
            return nullptr;
        return dynamic_cast<CSzerzodesmintaFrame*>(CBlockDocFrame::Of(m_frame->ActiveChild()));
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    FakePageWindowFactory m_pages;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(BlockDocFrameTest, OpeningEndsInAnUnlockedViewUnderTheCaptionBarWithThePanesHidden)
{
    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Szerződés.vyx"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(m_pages.last, nullptr);
    EXPECT_EQ(m_pages.made.front().first, 119);
    CBlockDocView* view = frame->View();
    EXPECT_TRUE(view->IsInitialised());
    EXPECT_FALSE(view->IsLayoutLocked());
    // The page window showed page 0 and took the zoom once, at the unlocking.
    EXPECT_EQ(m_pages.last->changes.front(), 0);
    EXPECT_EQ(m_pages.last->zooms, std::vector<double>{1.0});

    auto* bar = frame->findChild<CMFCCaptionBarX*>(QStringLiteral("33201"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->HasButton());
    EXPECT_EQ(bar->GetButtonCommand(), 33182);
    EXPECT_EQ(bar->Button()->text(), QStringLiteral("Lábjegyzet kikapcsolása"));
    EXPECT_EQ(bar->GetButtonAlignment(), CMFCCaptionBarX::ALIGN_RIGHT);

    ASSERT_NE(frame->ActivitiesPane(), nullptr);
    ASSERT_NE(frame->MembersPaneDialog(), nullptr);
    EXPECT_EQ(frame->ActivitiesPane()->objectName(), QStringLiteral("369"));
    EXPECT_EQ(frame->MembersPaneDialog()->objectName(), QStringLiteral("370"));
    EXPECT_TRUE(frame->ActivitiesPane()->isHidden());
    EXPECT_TRUE(frame->MembersPaneDialog()->isHidden());
    EXPECT_EQ(frame->MembersPaneDialog()->minimumSize(), QSize(50, 100));
    // The Kft's member headings.
    EXPECT_EQ(frame->MembersPaneDialog()->Headings(), CMembersPaneDialog::HeadingsOf(18 - 13));
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("1. oldal - Szerződés"));
    // The document's host is the frame.
    EXPECT_EQ(frame->Document()->m_nFormCode, 18);
}

TEST_F(BlockDocFrameTest, APaneOpensByItselfOnlyUntilItsCommandOpenedIt)
{
    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Minta.vyx"));
    ASSERT_NE(frame, nullptr);
    struct Pane
    {
        int command;
        QDockWidget* pane;
        bool* flag;
        void (CSzerzodesmintaFrame::*automatic)();
    };
    const Pane panes[] = {
        {33183, frame->ActivitiesPane(), &frame->m_bAutoShowActivities, &CSzerzodesmintaFrame::ShowActivitiesAutomatically},
        {33184, frame->MembersPaneDialog(), &frame->m_bAutoShowMembers, &CSzerzodesmintaFrame::ShowMembersAutomatically},
    };
    for (const Pane& p : panes) {
        SCOPED_TRACE(p.command);
        ASSERT_TRUE(*p.flag);
        (frame->*p.automatic)();
        EXPECT_FALSE(p.pane->isHidden());
        EXPECT_FALSE(*p.flag);
        EXPECT_TRUE(m_frame->QueryCommand(p.command).checked);
        // The user closes it; the program does not open it again.
        ASSERT_TRUE(m_frame->OnCmdMsg(p.command));
        EXPECT_TRUE(p.pane->isHidden());
        (frame->*p.automatic)();
        EXPECT_TRUE(p.pane->isHidden());
    }
    // 33142 of the view opens the members pane as 33184 does.
    ASSERT_TRUE(m_frame->OnCmdMsg(CBlockDocView::kCmdMembersList));
    EXPECT_FALSE(frame->MembersPaneDialog()->isHidden());
}

TEST_F(BlockDocFrameTest, MenusOfAnAutomationDocumentLackSaveAsAndAlwaysTheBlockCommands)
{
    struct Case
    {
        int origin;
        bool saveAsHidden;
    };
    for (const Case& c : {Case{12007, true}, Case{12010, false}}) {
        SCOPED_TRACE(c.origin);
        const std::vector<int> hidden = CBlockDocFrame::HiddenMenuCommandsFor(c.origin);
        EXPECT_EQ(std::count(hidden.begin(), hidden.end(), 57604) == 1, c.saveAsHidden);
        EXPECT_EQ(std::count(hidden.begin(), hidden.end(), 33129), 1);
        EXPECT_EQ(std::count(hidden.begin(), hidden.end(), 33130), 1);
        EXPECT_EQ(std::count(hidden.begin(), hidden.end(), 33143), 0);
    }

    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Automatikus.vyx"), 12007);
    ASSERT_NE(frame, nullptr);
    // The main window's file menu, as it pops up.
    QMenu* file = m_frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    QAction* saveAs = m_frame->Action(57604);
    ASSERT_NE(saveAs, nullptr);
    // It leaves Save As out of itself; the shared action stays visible for the bars and keys.
    emit file->aboutToShow();
    EXPECT_FALSE(file->actions().contains(saveAs));
    EXPECT_TRUE(saveAs->isVisible());
    emit file->aboutToHide();
    EXPECT_TRUE(file->actions().contains(saveAs));

    // A popup of the page: the block commands go, "Tagnevek automatikus betöltése" stays.
    QMenu popup;
    for (int id : {57604, 33129, 33130, 33143}) {
        QAction* action = popup.addAction(QString::number(id));
        action->setData(id);
    }
    CBaseFrame::PreparePopupMenu(frame->View(), &popup);
    QStringList left;
    for (QAction* action : popup.actions())
        left << action->text();
    EXPECT_EQ(left, QStringList{QStringLiteral("33143")});
}

TEST_F(BlockDocFrameTest, AFrameActiveAgainAppliesTheZoomOnce)
{
    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Első.vyx"));
    ASSERT_NE(frame, nullptr);
    blockviewtest::FakeBlockPageWindow* page = m_pages.last;
    frame->OnMDIActivate(true);
    const size_t zooms = page->zooms.size();
    // Active already: no zoom.
    frame->OnMDIActivate(true);
    EXPECT_EQ(page->zooms.size(), zooms);
    // Another child was active in between: once.
    frame->OnMDIActivate(false);
    EXPECT_FALSE(frame->WasActive());
    frame->OnMDIActivate(true);
    EXPECT_EQ(page->zooms.size(), zooms + 1);
    frame->OnMDIActivate(true);
    EXPECT_EQ(page->zooms.size(), zooms + 1);

    // The main window's zoom reaches the block view too.
    ASSERT_TRUE(pagezoom::ApplyZoom(QStringLiteral("150%"), m_frame.get()));
    ASSERT_EQ(page->zooms.size(), zooms + 2);
    EXPECT_EQ(page->zooms.back(), 1.5);
}

TEST_F(BlockDocFrameTest, TheTreeAndTheMembersPaneSelectOnThePage)
{
    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Fa.vyx"));
    ASSERT_NE(frame, nullptr);
    blockviewtest::FakeBlockPageWindow* page = m_pages.last;
    CBlockTreeDoc* doc = frame->Document();
    ASSERT_GE(doc->m_DataBlocks.size(), 2u);

    // The members pane sends RM_SETSELONTREE to the frame: the page selects the block.
    platform::CNamedMessageEvent select(CBlockDocView::SetSelOnTreeMessage(), std::uintptr_t(doc->m_DataBlocks[1]->ID), -1);
    QApplication::sendEvent(frame, &select);
    EXPECT_EQ(page->treeSelections, std::vector<int>{doc->m_DataBlocks[1]->ID});

    // A selection on the block tree: the page goes to the block.
    QTreeView* tree = doc->BlockTreeWindow();
    ASSERT_NE(tree, nullptr);
    auto* model = qobject_cast<CBlockTreeModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    CDataBlock* block = doc->m_DataBlocks[1];
    tree->setCurrentIndex(model->IndexFromItem(block->TreeItem));
    EXPECT_EQ(page->wentTo, std::vector<CDataBlock*>{block});
}

} // namespace

TEST_F(BlockDocFrameTest, BlockCommandsPageNumberAndRefreshReachThePageWindow)
{
    CSzerzodesmintaFrame* frame = Open(QStringLiteral("Parancsok.vyx"));
    ASSERT_NE(frame, nullptr);
    auto* page = m_pages.last;
    ASSERT_NE(page, nullptr);

    // 33129 and 33130 follow the page window's update and run there only while enabled.
    page->enabledCommand = 33130;
    bool enabled = true;
    int checked = -1;
    ASSERT_TRUE(frame->QueryChildCommand(33129, enabled, checked));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(frame->QueryChildCommand(33130, enabled, checked));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(frame->OnChildCommand(33129));
    EXPECT_TRUE(frame->OnChildCommand(33130));
    EXPECT_EQ(page->commands, std::vector<int>{33130});

    // The document's page-number switch and its field refresh reach the page window.
    frame->ShowPageNumber(true);
    EXPECT_EQ(page->pageNumberShows, 1);
    CBlockTreeDoc* doc = frame->Document();
    ASSERT_FALSE(doc->m_DataBlocks.empty());
    CDataBlock* block = doc->m_DataBlocks.front();
    if (page->CurPageData() == nullptr) {
        page->pages.push_back(std::make_unique<CBlockPageData>());
        page->current = int(page->pages.size()) - 1;
    }
    page->CurPageData()->m_BlockMap.insert(block->ID, block);
    frame->RefreshControls(block);
    EXPECT_EQ(page->refreshedBlocks, std::vector<CDataBlock*>{block});
}
