// Block documents in the program's frame: the sample contract template opened by name (also as
// ".vyx2"), its company-form class, the block tree's navigation page, Save and Save As routed to
// it with their rules, and the close question.

#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockTreeDoc.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class BlockDocsFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
    }
    void TearDown() override
    {
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetAppServices(m_previous);
    }
    QString Sample(const QString& name) const
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        return path;
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(BlockDocsFrame, SampleOpensByEitherNameAsItsCompanyFormWithItsTreePage)
{
    for (const QString& name : {QStringLiteral("Szerződés.vyx"), QStringLiteral("Szerződés.vyx2")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Sample(name);
        auto* doc = dynamic_cast<CKftSzerzodesmintaDoc*>(m_frame->FileOpen(path, {}, 12011));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_nFormCode, 18);
        EXPECT_EQ(doc->m_strXmlEntry, QStringLiteral("szerzodesminta_kft.xml"));
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_EQ(doc->m_strRootPath, QStringLiteral("TársaságiSzerződés/"));
        ASSERT_NE(doc->BlockTreeWindow(), nullptr);
        EXPECT_GE(doc->m_nShortcutsBarPage, 0);
        EXPECT_TRUE(m_frame->findChild<QTreeView*>(QStringLiteral("800")) != nullptr);
    }
    EXPECT_EQ(m_frame->Children().size(), 2u);
}

TEST_F(BlockDocsFrame, SaveCommandsFollowTheActiveBlockDocument)
{
    const QString path = Sample(QStringLiteral("Minta.vyx"));
    auto* doc = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(path, {}, 12010));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(m_frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
    EXPECT_TRUE(m_frame->QueryCommand(CMainFrame::kCmdFileSaveAs).enabled);
    doc->m_strDocId = QStringLiteral("azonosito");
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(m_frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(m_frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);

    // Save As asks where to; the answer "none" (a cancelled box) leaves the document alone.
    m_services.ScriptAnswer({platform::IDCANCEL, false});
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Hová mentse a fájlt?"));
    EXPECT_EQ(doc->m_strDocId, QStringLiteral("azonosito"));

    // The close question: keep editing leaves the window open.
    doc->SetModifiedFlag(true);
    m_services.ScriptAnswer({2, false});
    CChildFrame* child = m_frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    child->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Menti a(z) 'Minta' változtatásait?"));
    m_services.ScriptAnswer({7, false});
    child->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_frame->Children().empty());
}

// Two contract templates: a click on the other one's tab brings its block tree forward in the
// navigation pane and its name onto the caption bar; a click on the pane's other page brings that
// document's window forward.
TEST_F(BlockDocsFrame, NavigationPaneAndCaptionFollowTheTabsOfTwoBlockDocuments)
{
    auto* first = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(Sample(QStringLiteral("Első.vyx2")), {}, 12011));
    auto* second = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(Sample(QStringLiteral("Második.vyx2")), {}, 12011));
    ASSERT_TRUE(first && second);
    auto* nav = m_frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"));
    ASSERT_NE(nav, nullptr);
    const std::vector<CChildFrame*> children = m_frame->Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(nav->currentWidget(), second->BlockTreeWindow());

    // The first one's tab, as a click on it does.
    children[0]->mdiArea()->setActiveSubWindow(children[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->ActiveChild(), children[0]);
    EXPECT_EQ(nav->currentWidget(), first->BlockTreeWindow());
    EXPECT_TRUE(m_frame->CaptionText().contains(first->GetTitle())) << m_frame->CaptionText().toStdString();

    // The second one's page in the pane: its window comes forward.
    nav->setCurrentWidget(second->BlockTreeWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->ActiveChild(), children[1]);
    EXPECT_TRUE(m_frame->CaptionText().contains(second->GetTitle())) << m_frame->CaptionText().toStdString();
    for (CChildFrame* child : m_frame->Children())
        child->SetCloseWithoutAsking(true);
}
