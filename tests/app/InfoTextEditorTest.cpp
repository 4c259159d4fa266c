// The info-text opener the program installs on its page windows: a right click on an information
// block in designer mode opens the main frame's one editor window, bound to that block with its
// text loaded; saving writes the footnote back and marks the page and the document modified; a
// block whose document is closed is neither read nor written.

#include "app/CMainFrame.h"
#include "app/InfoTextEditor.h"

#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"
#include "widgets/CRulerRichEditCtrl.h"
#include "widgets/CRulerRichEditCtrlDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class InfoTextOpener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = true;
        g_dZoom = 1.0;
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        g_bDesignerMode = false;
        platform::SetAppServices(previous);
    }

    // A form with one designer page; its groups are added before the form's window opens.
    std::unique_ptr<CKvrEditorDoc> MakeForm(CDocPageSettings*& page)
    {
        auto doc = std::make_unique<CKvrEditorDoc>();
        doc->m_eFormDocType = 0;
        doc->m_strVersion = QStringLiteral("2.9");
        doc->SetTitle(QStringLiteral("Minta"));
        page = new CDocPageSettings(0, doc.get(), doc->NewBackgrounds());
        page->m_nPageId = 1;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        doc->AddDesignerPage(page, nullptr);
        return doc;
    }
    CKvrEditorDoc* Show(std::unique_ptr<CKvrEditorDoc> doc)
    {
        CKvrEditorDoc* raw = doc.get();
        child = frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("Minta"));
        QApplication::processEvents();
        return raw;
    }
    // A group at a pixel rectangle (96 dpi, zoom 1).
    CVyxCtrlGroup* AddGroup(CDocPageSettings* page, std::uint16_t id, int x, int y, int subType, const QString& rtf)
    {
        auto* group = new CVyxCtrlGroup(nullptr, page, id, -1);
        group->m_ControlId = CKvrNode::ControlId(id, page->m_nPageId);
        const auto hm = [](int px) { return int(std::lround(px * 2540.0 / 96.0)); };
        group->m_rcPos = CVyxRect{hm(x), 29700 - hm(y), hm(x + 120), 29700 - hm(y + 60)};
        group->m_eSubType = subType;
        group->m_strFootNote = rtf;
        EXPECT_GE(page->AddControl(group), 0);
        return group;
    }
    CKvrEditorPageDlg* PageWindow()
    {
        auto* view = qobject_cast<CKvrEditorView*>(child->ViewWidget());
        return view ? view->PageWindow() : nullptr;
    }
    void RightClick(CVyxCtrlGroup* group)
    {
        CKvrEditorPageDlg* window = PageWindow();
        ASSERT_NE(window, nullptr);
        // A menu instead of the editor counts as a miss and never waits for the user.
        window->SetDesignerMenuRunner([this](QMenu&, const QPoint&) {
            ++menus;
            return 0;
        });
        const QPoint at = group->GetRect().Normalized().ToQRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
        QApplication::sendEvent(window, &event);
    }
    QPushButton* Button(CRulerRichEditCtrlDlg* dialog, int id)
    {
        return dialog->findChild<QPushButton*>(QString::number(id));
    }

    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    std::unique_ptr<CMainFrame> frame;
    CChildFrame* child = nullptr;
    int menus = 0;
};

TEST_F(InfoTextOpener, RightClickOpensTheOneEditorBoundToTheBlockAndSaveWritesItBack)
{
    CDocPageSettings* page = nullptr;
    auto form = MakeForm(page);
    CVyxCtrlGroup* first = AddGroup(page, 1001, 100, 100, CVyxCtrlGroup::kInfoBlock,
                                    QStringLiteral("{\\rtf1 Az els\\'f5 megjegyz\\'e9s\\par}"));
    CVyxCtrlGroup* second = AddGroup(page, 1002, 100, 300, CVyxCtrlGroup::kInfoBlock, QString());
    CKvrEditorDoc* doc = Show(std::move(form));
    EXPECT_EQ(infotext::Editor(frame.get()), nullptr);

    RightClick(first);
    CRulerRichEditCtrlDlg* dialog = infotext::Editor(frame.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parent(), nullptr);
    EXPECT_EQ(infotext::BoundGroup(frame.get()), first);
    EXPECT_EQ(dialog->Editor()->GetText(), QStringLiteral("Az első megjegyzés"));
    // The designer's selection of the block marks the page, and so the document, modified; only
    // the saved text is looked at below.
    doc->SetModifiedFlag(false);
    // QUILLON_INFOTEXT_SHOT=/tmp/x renders the frame and the editor as the user sees them.
    if (const QString shot = qEnvironmentVariable("QUILLON_INFOTEXT_SHOT"); !shot.isEmpty()) {
        frame->grab().save(shot + QStringLiteral("-frame.png"));
        dialog->grab().save(shot + QStringLiteral("-editor.png"));
    }

    dialog->Editor()->SetText(QStringLiteral("Javított megjegyzés"));
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SAVE)->click();
    EXPECT_TRUE(first->m_strFootNote.startsWith(QStringLiteral("{\\rtf")));
    EXPECT_TRUE(first->m_strFootNote.contains(QStringLiteral("Jav\\'edtott"))) << first->m_strFootNote.toStdString();
    EXPECT_TRUE(page->m_bModified);
    EXPECT_TRUE(doc->IsModified());

    // Show puts the text into the block's pop-up; a second Show closes it.
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click();
    EXPECT_EQ(CVyxCtrlGroup::FootNoteOwner(), first);
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click();
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);

    // The same window serves the next block, emptied for a block without text.
    RightClick(second);
    EXPECT_EQ(infotext::Editor(frame.get()), dialog);
    EXPECT_EQ(infotext::BoundGroup(frame.get()), second);
    EXPECT_EQ(dialog->Editor()->GetText(), QString());

    // Esc hides it and detaches the block; the first one opens it again.
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(infotext::BoundGroup(frame.get()), nullptr);
    RightClick(first);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Editor()->GetText(), QStringLiteral("Javított megjegyzés"));
}

TEST_F(InfoTextOpener, ShowMarksTheFormModifiedOnlyWhenTheTextChanged)
{
    CDocPageSettings* page = nullptr;
    auto form = MakeForm(page);
    CVyxCtrlGroup* info = AddGroup(page, 1001, 100, 100, CVyxCtrlGroup::kInfoBlock,
                                   QStringLiteral("{\\rtf1 Megjegyz\\'e9s\\par}"));
    CKvrEditorDoc* doc = Show(std::move(form));
    RightClick(info);
    CRulerRichEditCtrlDlg* dialog = infotext::Editor(frame.get());
    ASSERT_NE(dialog, nullptr);
    // Selecting the block in the designer marks the form; only what Show does is looked at here.
    doc->SetModifiedFlag(false);
    page->m_bChanged = false;
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click(); // shown as loaded
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    EXPECT_FALSE(doc->IsModified());
    page->m_bChanged = false;
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click(); // closes it
    dialog->Editor()->SetText(QStringLiteral("Új megjegyzés"));
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click();
    EXPECT_TRUE(info->m_strFootNote.contains(QStringLiteral("megjegyz")));
    EXPECT_TRUE(page->m_bChanged);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(InfoTextOpener, ADeletedBlocksTextReachesNoOtherControl)
{
    CDocPageSettings* page = nullptr;
    auto form = MakeForm(page);
    CVyxCtrlGroup* info = AddGroup(page, 1001, 100, 100, CVyxCtrlGroup::kInfoBlock,
                                   QStringLiteral("{\\rtf1 Megjegyz\\'e9s\\par}"));
    Show(std::move(form));
    RightClick(info);
    CRulerRichEditCtrlDlg* dialog = infotext::Editor(frame.get());
    ASSERT_NE(dialog, nullptr);
    // The block goes; a control of another kind takes its id (and maybe its memory).
    delete page->RemoveControl(1001);
    auto* edit = CVyxCtrl::CreateByType(nullptr, page, kVyxEdit, 1001, -1, 0, 0, 1.0);
    ASSERT_NE(edit, nullptr);
    edit->m_ControlId = CKvrNode::ControlId(1001, page->m_nPageId);
    ASSERT_GE(page->AddControl(edit), 0);
    EXPECT_EQ(infotext::BoundGroup(frame.get()), nullptr);
    dialog->Editor()->SetText(QStringLiteral("Sehová"));
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SAVE)->click();
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click();
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    EXPECT_TRUE(edit->GetValue().isEmpty()); // nothing of the text reached the new control
    EXPECT_EQ(page->FindControlByID(1001), edit);
}

TEST_F(InfoTextOpener, ControlBlocksAndNonGroupsOpenNothing)
{
    CDocPageSettings* page = nullptr;
    auto form = MakeForm(page);
    CVyxCtrlGroup* block = AddGroup(page, 1001, 100, 100, CVyxCtrlGroup::kControlBlock, QString());
    Show(std::move(form));
    RightClick(block);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(infotext::Editor(frame.get()), nullptr);
    // Not a group at all: the opener refuses it.
    EXPECT_EQ(infotext::Open(frame.get(), PageWindow(), nullptr), nullptr);
    EXPECT_EQ(infotext::Editor(frame.get()), nullptr);
}

TEST_F(InfoTextOpener, ABlockWhoseFormIsClosedIsNeitherReadNorWritten)
{
    CDocPageSettings* page = nullptr;
    auto form = MakeForm(page);
    CVyxCtrlGroup* info = AddGroup(page, 1001, 100, 100, CVyxCtrlGroup::kInfoBlock,
                                   QStringLiteral("{\\rtf1 Megjegyz\\'e9s\\par}"));
    Show(std::move(form));
    RightClick(info);
    CRulerRichEditCtrlDlg* dialog = infotext::Editor(frame.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(infotext::BoundGroup(frame.get()), info);
    // The form's window goes, with its document and the block.
    child->SetCloseWithoutAsking(true);
    delete child;
    child = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(infotext::BoundGroup(frame.get()), nullptr);
    dialog->Editor()->SetText(QStringLiteral("Sehová"));
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SAVE)->click();
    Button(dialog, CRulerRichEditCtrlDlg::IDC_SHOW)->click();
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    // The editor goes with the frame.
    QPointer<CRulerRichEditCtrlDlg> guard(dialog);
    frame.reset();
    EXPECT_FALSE(guard);
}

} // namespace
