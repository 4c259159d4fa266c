// The page window's filling keys (taken before the frame's shortcuts, arrows swallowed while
// nothing is selected, Delete), the find requests (not found, read-only documents, F3) and the
// footnote pop-up closed by a page change.

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "pages/PageDialogs.h"
#include "widgets/ColorEdit.h"
#include "widgets/CHistoryCombo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace {

using pagetest::CDocFixture;

class PageFillingInput : public CDocFixture
{
protected:
    void TearDown() override
    {
        CVyxCtrlGroup::CloseFootNoteDlg();
        m_view.reset();
        CDocFixture::TearDown();
    }
    CKvrEditorPageDlg& Show()
    {
        // Smaller than the page: the view can scroll.
        return pagetest::ShowDocumentView(m_view, *m_doc, 500, 300);
    }
    CVyxCtrlEdit* Field(CDocPageSettings* page, std::uint16_t id, const QString& value, int row)
    {
        CVyxCtrlEdit* edit = Edit(page, id, QStringLiteral("F%1").arg(id), value);
        edit->m_bReadOnly = false;
        const int top = 29700 - 2540 * (row + 1);
        edit->m_rcPos = CVyxRect{2540, top, 12000, top - 800};
        return edit;
    }
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static bool Overridden(CKvrEditorPageDlg& w, int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent event(QEvent::ShortcutOverride, key, mods);
        event.ignore();
        QApplication::sendEvent(&w, &event);
        return event.isAccepted();
    }
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(PageFillingInput, KeysThePageTakesNeverReachTheFrame)
{
    NewPage(1);
    NewPage(2);
    CKvrEditorPageDlg& w = Show();
    int selected = 0;
    w.Hooks().selectionCount = [&] { return selected; };
    struct Row
    {
        int key;
        Qt::KeyboardModifiers mods;
        int selection;
        bool taken;
    };
    const Row rows[] = {
        {Qt::Key_Tab, Qt::NoModifier, 0, true},      {Qt::Key_Escape, Qt::NoModifier, 0, true},
        {Qt::Key_PageDown, Qt::NoModifier, 0, true}, {Qt::Key_Home, Qt::NoModifier, 0, true},
        {Qt::Key_Delete, Qt::NoModifier, 0, true},   {Qt::Key_E, Qt::ControlModifier, 0, true},
        {Qt::Key_T, Qt::ControlModifier, 0, true},   {Qt::Key_F, Qt::ControlModifier, 0, true},
        {Qt::Key_Down, Qt::NoModifier, 0, true},     {Qt::Key_Left, Qt::NoModifier, 0, true},
        {Qt::Key_Down, Qt::NoModifier, 1, false},    // a selection: the arrow goes on
        {Qt::Key_S, Qt::ControlModifier, 0, false},  // saving is the frame's
        {Qt::Key_A, Qt::ControlModifier, 0, false},  {Qt::Key_F1, Qt::NoModifier, 0, false}, // the frame's help
        {Qt::Key_F3, Qt::NoModifier, 0, false},      // no find dialog open
        {Qt::Key_Delete, Qt::ControlModifier, 0, false},
    };
    for (const Row& row : rows) {
        selected = row.selection;
        EXPECT_EQ(Overridden(w, row.key, row.mods), row.taken) << row.key << " " << int(row.mods);
    }
    // In designer mode every key is the page's, the frame's Ctrl+S and F1 included (it posts them).
    selected = 0;
    g_bDesignerMode = true;
    EXPECT_TRUE(Overridden(w, Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(Overridden(w, Qt::Key_S, Qt::ControlModifier));
    g_bDesignerMode = false;

    // A frame action on Delete and one on Ctrl+F: neither fires while the page has the keys.
    QWidget frame;
    QAction del(QStringLiteral("Törlés"), &frame);
    del.setShortcut(Qt::Key_Delete);
    del.setShortcutContext(Qt::ApplicationShortcut);
    frame.addAction(&del);
    QAction find(QStringLiteral("Keresés"), &frame);
    find.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find.setShortcutContext(Qt::ApplicationShortcut);
    frame.addAction(&find);
    int fired = 0;
    QObject::connect(&del, &QAction::triggered, [&] { ++fired; });
    QObject::connect(&find, &QAction::triggered, [&] { ++fired; });
    w.activateWindow();
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Delete);
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(fired, 0);
    EXPECT_NE(w.FindDialog(), nullptr); // Ctrl+F reached the page
    // F3 is now the dialog's.
    EXPECT_TRUE(Overridden(w, Qt::Key_F3, Qt::NoModifier));
    w.Hooks().selectionCount = nullptr;
}

// An open editor keeps its own keys and passes the page's on: the section keys and find are
// taken before the frame's shortcuts (the text stays), F3 with the find dialog open is its next
// step, and save and help are left to the frame's shortcuts as on the page.
TEST_F(PageFillingInput, KeysTypedInAnOpenEditorReachThePageOrTheFrame)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("alma"), 0);
    CKvrEditorPageDlg& w = Show();
    g_bDesignerMode = false;
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool toFrame;
    } rows[] = {
        {Qt::Key_E, Qt::ControlModifier, false}, {Qt::Key_T, Qt::ControlModifier, false},
        {Qt::Key_F, Qt::ControlModifier, false}, {Qt::Key_F3, Qt::NoModifier, false}, // find dialog open by now
        {Qt::Key_S, Qt::ControlModifier, true},  {Qt::Key_F1, Qt::NoModifier, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QKeySequence(row.key | int(row.mods)).toString().toStdString());
        if (!field->m_pEditor) {
            ASSERT_TRUE(field->SetActive(true));
        }
        CColorEdit* editor = field->m_pEditor;
        ASSERT_NE(editor, nullptr);
        QKeyEvent probe(QEvent::ShortcutOverride, row.key, row.mods);
        probe.ignore();
        QApplication::sendEvent(editor, &probe);
        EXPECT_EQ(probe.isAccepted(), !row.toFrame);
        m_services.ClearMessageBoxes();
        QTest::keyClick(editor, Qt::Key(row.key), row.mods);
        Pump();
        if (row.key == Qt::Key_F) {
            ASSERT_NE(w.FindDialog(), nullptr);
            w.FindDialog()->TextCombo()->lineEdit()->setText(QStringLiteral("szilva"));
        }
        if (row.key == Qt::Key_F3) { // no match: the dialog's step reports it
            EXPECT_EQ(m_services.MessageBoxes().size(), 1u);
        }
        if (field->m_pEditor) {
            EXPECT_EQ(field->m_pEditor->toPlainText(), QStringLiteral("alma"));
        }
    }
    w.EndEdit(false);
}

TEST_F(PageFillingInput, ArrowsWithNothingSelectedDoNotScrollAndDeleteMarksOnlyASelection)
{
    CDocPageSettings* page = NewPage(1);
    CKvrEditorPageDlg& w = Show();
    QScrollBar* bar = m_view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 0);

    int selected = 0;
    int cleared = 0;
    w.Hooks().selectionCount = [&] { return selected; };
    w.Hooks().clearSelection = [&] { ++cleared; selected = 0; };
    page->m_bChanged = false;
    m_doc->SetModifiedFlag(false);
    QTest::keyClick(&w, Qt::Key_Delete);
    EXPECT_FALSE(page->m_bChanged);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(cleared, 1);
    selected = 2;
    QTest::keyClick(&w, Qt::Key_Delete);
    EXPECT_TRUE(page->m_bChanged);
    EXPECT_EQ(cleared, 2);
    w.Hooks().selectionCount = nullptr; // the locals go before the window
    w.Hooks().clearSelection = nullptr;
}

TEST_F(PageFillingInput, FindReportsNothingFoundAndStartsAnewAndReadOnlyOpensNothing)
{
    CDocPageSettings* first = NewPage(1);
    Field(first, 1001, QStringLiteral("alma"), 0);
    CDocPageSettings* second = NewPage(2);
    CVyxCtrlEdit* target = Field(second, 2001, QStringLiteral("körte"), 0);
    CKvrEditorPageDlg& w = Show();
    w.OnCommand(57636);
    CFindDlg* dlg = w.FindDialog();
    ASSERT_NE(dlg, nullptr);
    QLineEdit* text = dlg->TextCombo()->lineEdit();
    ASSERT_NE(text, nullptr);

    text->setText(QStringLiteral("szilva"));
    m_services.ClearMessageBoxes();
    dlg->OnFindNext();
    Pump();
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams box = m_services.MessageBoxes()[0];
    EXPECT_EQ(box.title, QStringLiteral("Keresés"));
    EXPECT_EQ(box.mainInstruction, QStringLiteral("A keresett szöveg nem található!"));
    EXPECT_EQ(box.icon, platform::TD_ERROR_ICON);
    EXPECT_EQ(box.commonButtons, platform::TDCBF_CLOSE_BUTTON);
    EXPECT_FALSE(w.FindPosition().Active()); // the next request starts a new search

    // A read-only document moves to the match and opens nothing; F3 on the page is the next step.
    m_doc->m_bReadOnly = true;
    text->setText(QStringLiteral("KÖRTE"));
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_F3);
    Pump();
    EXPECT_EQ(w.GetCurrentPage(), second);
    EXPECT_EQ(w.GetCurrentControl(), nullptr);
    EXPECT_EQ(target->m_pEditor, nullptr);

    // Writable: the match opens for editing and marks its page.
    m_doc->m_bReadOnly = false;
    second->m_bChanged = false;
    w.FindPosition() = PageFindPosition{};
    dlg->OnFindNext();
    Pump();
    EXPECT_EQ(w.GetCurrentControl(), target);
    EXPECT_EQ(w.GetKeyboardControl(), target);
    EXPECT_TRUE(second->m_bChanged);
    w.EndEdit(false);
}

TEST_F(PageFillingInput, APageChangeClosesTheFootnotePopup)
{
    CDocPageSettings* page = NewPage(1);
    NewPage(2);
    auto* info = Group(page, 1001, QStringLiteral("Info"));
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    info->m_strFootNote = QStringLiteral("{\\rtf1 Ez egy megjegyz\\'e9s.}");
    CKvrEditorPageDlg& w = Show();
    g_bGroupShowRemarks = true;
    info->ShowFootNote(false);
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    ASSERT_TRUE(w.ChangePage(1, false, true));
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr);
}

TEST_F(PageFillingInput, EditorMenuCommandsAlignAndScrollTheOpenField)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* field = Field(page, 1001, QStringLiteral("szöveg"), 0);
    CVyxCtrlEdit* other = Field(page, 1002, QStringLiteral("más"), 1);
    CKvrEditorPageDlg& w = Show();
    ASSERT_TRUE(field->OnClicked());
    w.SetCurrentControl(field);
    ASSERT_NE(field->m_pEditor, nullptr);
    w.SendCommand(32871); // "Középre"
    EXPECT_EQ(field->m_nHAlign, 0); // not before the editor's menu has returned
    Pump();
    EXPECT_EQ(field->m_nHAlign, 1);
    EXPECT_NE(field->m_pEditor, nullptr); // reopened
    EXPECT_EQ(other->m_nHAlign, 0);       // a field without an open editor keeps its own

    w.SendCommand(32912); // "Scroll engedélyezve": on, and the alignment goes left
    Pump();
    EXPECT_TRUE(field->m_bHScroll);
    EXPECT_EQ(field->m_nHAlign, 0);
    EXPECT_NE(field->m_pEditor, nullptr);
    EXPECT_EQ(w.GetCurrentControl(), field);
    field->m_nHAlign = 2;
    w.SendCommand(32912); // off: the alignment stays
    Pump();
    EXPECT_FALSE(field->m_bHScroll);
    EXPECT_EQ(field->m_nHAlign, 2);
    w.EndEdit(false);
}

} // namespace
