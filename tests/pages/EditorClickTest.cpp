// The page window's answer to a click released inside an in-place editor: another text field of
// the page gets the click replayed; the edited field and its chain keep it.

#include "tests/pages/PageTestSupport.h"

#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"

#include <QApplication>

namespace {

class EditorClick : public pagetest::CDocFixture
{
protected:
    void TearDown() override
    {
        m_view.reset();
        CDocFixture::TearDown();
    }
    // Text fields one below the other: field of row i covers 96…192 × 96(i+1)…96(i+1)+48 pixels.
    CVyxCtrlEdit* Field(CDocPageSettings* page, std::uint16_t id, int row)
    {
        CVyxCtrlEdit* edit = Edit(page, id, QStringLiteral("Mezo%1").arg(id));
        const int top = 29700 - 2540 * (row + 1);
        edit->m_rcPos = CVyxRect{2540, top, 5080, top - 1270};
        edit->m_bReadOnly = false;
        return edit;
    }
    static QPoint Centre(int row) { return {144, 96 * (row + 1) + 24}; }
    CKvrEditorPageDlg& Show()
    {
        return pagetest::ShowDocumentView(m_view, *m_doc, 900, 900);
    }
    std::unique_ptr<CKvrEditorView> m_view;
};

} // namespace

TEST_F(EditorClick, AnotherFieldGetsTheClickTheChainKeepsIt)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* first = Field(page, 1001, 0);
    CVyxCtrlEdit* second = Field(page, 1002, 1);
    CVyxCtrlEdit* other = Field(page, 1003, 2);
    auto* multi = Make<CVyxCtrlEditMulti>(page, 1004);
    multi->m_rcPos = CVyxRect{2540, 29700 - 2540 * 4, 5080, 29700 - 2540 * 4 - 1270};
    first->m_idConnectedNext = CKvrNode::ControlId(1002, 1);
    second->m_idConnectedPrev = CKvrNode::ControlId(1001, 1);
    CKvrEditorPageDlg& window = Show();
    ASSERT_EQ(window.GetCurrentPage(), page);

    EXPECT_FALSE(window.ForwardEditorClick(Centre(0), first));  // the edited field itself
    EXPECT_FALSE(window.ForwardEditorClick(Centre(1), first));  // its chain
    EXPECT_FALSE(window.ForwardEditorClick(Centre(0), second)); // the chain from its second field
    EXPECT_FALSE(window.ForwardEditorClick(QPoint(600, 800), first)); // no field
    EXPECT_FALSE(window.ForwardEditorClick(Centre(3), first));  // not a text field
    EXPECT_FALSE(window.ForwardEditorClick(Centre(2), nullptr));

    ASSERT_TRUE(first->OnClicked());
    ASSERT_NE(first->m_pEditor, nullptr);
    EXPECT_TRUE(window.ForwardEditorClick(Centre(2), first)); // replayed: the other field opens
    EXPECT_EQ(first->m_pEditor, nullptr);
    EXPECT_NE(other->m_pEditor, nullptr);
    EXPECT_EQ(window.GetKeyboardControl(), other);
    // The text field holds its editor by a plain pointer: closed before the window goes.
    window.EndEdit(false);
    EXPECT_EQ(other->m_pEditor, nullptr);
}

TEST_F(EditorClick, TextSizeChangeRefontsAnOpenMultiLineEditor)
{
    CDocPageSettings* page = NewPage(1);
    auto* multi = Make<CVyxCtrlEditMulti>(page, 1004);
    multi->m_rcPos = CVyxRect{2540, 27000, 8000, 24000};
    multi->m_lf.lfHeight = -12;
    CKvrEditorPageDlg& window = Show();
    ASSERT_TRUE(multi->OnClicked());
    ASSERT_FALSE(multi->m_pEditor.isNull());
    window.SetTextSizeCommand(kCmdTextLargest);
    const int expected = std::abs(window.ScaleFontHeight(-12, true));
    EXPECT_NE(expected, 12);
    EXPECT_EQ(multi->m_pEditor->font().pixelSize(), expected);
    window.EndEdit(false); // the page's end of editing keeps the typed text
    EXPECT_TRUE(multi->m_pEditor.isNull());
}
