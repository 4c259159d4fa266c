// The page window's input while filling: Tab through the fields, the page keys, clicks and
// double clicks on check boxes, and the messages that show a page or a control by id.

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlDate.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

using pagetest::CDocFixture;

class PageInput : public CDocFixture
{
protected:
    void TearDown() override
    {
        m_view.reset();
        CDocFixture::TearDown();
    }
    // Check boxes one below the other: box i covers 96…192 × 96(i+1)…96(i+1)+48 pixels.
    CVyxCtrlCheck* Box(CDocPageSettings* page, std::uint16_t id, int row)
    {
        auto* box = Make<CVyxCtrlCheck>(page, id, QStringLiteral("Box%1").arg(id));
        const int top = 29700 - 2540 * (row + 1);
        box->m_rcPos = CVyxRect{2540, top, 5080, top - 1270};
        return box;
    }
    static QPoint Centre(int row) { return {144, 96 * (row + 1) + 24}; }
    CKvrEditorPageDlg& Show()
    {
        return pagetest::ShowDocumentView(m_view, *m_doc);
    }
    static void Send(CKvrEditorPageDlg& page, int message, std::uintptr_t wParam)
    {
        platform::CNamedMessageEvent event(message, wParam, 0);
        QApplication::sendEvent(&page, &event);
    }
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(PageInput, TabStepsThroughTheFieldsWithoutWrappingAndSkipsRefusingOnes)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlCheck* a = Box(page, 1001, 0);
    CVyxCtrlCheck* b = Box(page, 1002, 1);
    CVyxCtrlCheck* c = Box(page, 1003, 2);
    CVyxCtrlCheck* d = Box(page, 1004, 3);
    c->m_bReadOnly = true; // refuses activation
    CKvrEditorPageDlg& window = Show();
    ASSERT_EQ(window.GetCurrentPage(), page);
    EXPECT_EQ(window.GetKeyboardControl(), nullptr);

    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.GetKeyboardControl(), a);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.GetKeyboardControl(), b);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.GetKeyboardControl(), d); // the read-only box is passed over
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.GetKeyboardControl(), d); // no wrap
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window.GetKeyboardControl(), b);
    // Tab from an in-place editor reaches the window through OnKeyDown.
    window.OnKeyDown(Qt::Key_Tab, 1, int(Qt::ShiftModifier));
    EXPECT_EQ(window.GetKeyboardControl(), a);
    window.OnKeyDown(Qt::Key_Tab, 1, int(Qt::ShiftModifier));
    EXPECT_EQ(window.GetKeyboardControl(), a);
    EXPECT_TRUE(window.hasFocus() || !QApplication::focusWidget());
}

TEST_F(PageInput, PageKeysChangeThePageWithinTheDocument)
{
    NewPage(1);
    NewPage(2);
    NewPage(3);
    CKvrEditorPageDlg& window = Show();
    ASSERT_EQ(window.GetCurrentPageIndex(), 0);
    const struct
    {
        Qt::Key key;
        int expected;
    } rows[] = {
        {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2},
        {Qt::Key_Home, 0},   {Qt::Key_End, 2},      {Qt::Key_PageUp, 1},   {Qt::Key_Escape, 1},
    };
    for (const auto& row : rows) {
        QTest::keyClick(&window, row.key);
        EXPECT_EQ(window.GetCurrentPageIndex(), row.expected) << row.key;
    }
    // In designer mode the page keys are the designer's.
    g_bDesignerMode = true;
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(window.GetCurrentPageIndex(), 1);
}

TEST_F(PageInput, ClicksToggleDoubleClicksClearAndTheirReleaseIsNoClick)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlCheck* a = Box(page, 1001, 0);
    CVyxCtrlCheck* locked = Box(page, 1002, 1);
    locked->m_bReadOnly = true;
    CKvrEditorPageDlg& window = Show();
    ASSERT_FALSE(a->m_bChecked);

    QTest::mouseClick(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_TRUE(a->m_bChecked);
    EXPECT_EQ(window.GetKeyboardControl(), a);
    EXPECT_TRUE(page->m_bChanged);

    // A click beside every control clears the keyboard control.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(600, 600));
    EXPECT_EQ(window.GetKeyboardControl(), nullptr);
    EXPECT_TRUE(a->m_bChecked);

    // A read-only box does not toggle.
    QTest::mouseClick(&window, Qt::LeftButton, {}, Centre(1));
    EXPECT_FALSE(locked->m_bChecked);

    // A double click: the first click toggles off, the second press is the double click which
    // clears, its release toggles nothing.
    a->m_bChecked = true;
    QTest::mousePress(&window, Qt::LeftButton, {}, Centre(0));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_FALSE(a->m_bChecked);
    a->m_bChecked = true;
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(Centre(0)), window.mapToGlobal(QPointF(Centre(0))),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &doubleClick);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_FALSE(a->m_bChecked);
    // The next click is a click again.
    QTest::mouseClick(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_TRUE(a->m_bChecked);

    // A read-only document takes no clicks.
    m_doc->m_bReadOnly = true;
    QTest::mouseClick(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_TRUE(a->m_bChecked);
}

TEST_F(PageInput, MessagesShowAPageOrAControlByIdAndIgnoreUnknownOnes)
{
    NewPage(1);
    CDocPageSettings* second = NewPage(7);
    Box(second, 1001, 0);
    NewPage(9);
    CKvrEditorPageDlg& window = Show();
    const int byId = CKvrEditorPageDlg::ChangePageThrowIdMessage();
    const int byControl = CKvrEditorPageDlg::ChangePageThrowControlMessage();
    EXPECT_EQ(byId, platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEPAGETHROWID")));
    EXPECT_EQ(byControl, platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEPAGETHROWCONTROL")));

    const struct
    {
        int message;
        std::uintptr_t wParam;
        int expected;
    } rows[] = {
        {byId, kCmdPageBase + 9, 2},
        {byId, kCmdPageBase + 55, 2},               // unknown page id: nothing
        {byId, std::uintptr_t(-1), 2},              // outside int
        {byControl, (7u << 16) | 1001u, 1},
        {byControl, (99u << 16) | 1001u, 1},        // unknown page
        {byControl, (1u << 16) | 4242u, 0},         // the page is shown, the control is not there
    };
    for (const auto& row : rows) {
        Send(window, row.message, row.wParam);
        EXPECT_EQ(window.GetCurrentPageIndex(), row.expected) << row.wParam;
    }
}

TEST_F(PageInput, ADoubleClickOnAContinuationFieldClearsItsChain)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* first = Edit(page, 1001, QStringLiteral("Nev"), QStringLiteral("abc"));
    CVyxCtrlEdit* next = Edit(page, 1002, {});
    first->m_rcPos = CVyxRect{2540, 29700 - 2540, 5080, 29700 - 3810};
    next->m_rcPos = CVyxRect{2540, 29700 - 5080, 5080, 29700 - 6350};
    next->m_eSubType = kEditTextNextItem;
    first->m_idConnectedNext = next->m_ControlId;
    next->m_idConnectedPrev = first->m_ControlId;
    CKvrEditorPageDlg& window = Show();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(Centre(1)), window.mapToGlobal(QPointF(Centre(1))),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &doubleClick);
    EXPECT_TRUE(first->m_strValue.isEmpty());
}

} // namespace

// A date the user chose to correct ("Érvénytelen dátum!" answered yes) is opened again by the next
// Tab or click instead of moving on.
TEST_F(PageInput, ADateAwaitingCorrectionIsOpenedAgainByTabAndClick)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlCheck* box = Box(page, 1001, 0);
    auto* date = Make<CVyxCtrlDate>(page, 1002, QStringLiteral("Kelt"));
    date->m_eSubType = kDateTotal;
    const int top = 29700 - 2540 * 3;
    date->m_rcPos = CVyxRect{2540, top, 10160, top - 1270};
    CKvrEditorPageDlg& window = Show();

    date->m_bReEdit = true;
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_NE(date->m_pEditor, nullptr) << "opened again";
    EXPECT_FALSE(date->m_bReEdit);
    EXPECT_EQ(window.GetKeyboardControl(), nullptr) << "Tab did not move on";
    date->EndEdit(true);

    date->m_bReEdit = true;
    QTest::mouseClick(&window, Qt::LeftButton, {}, Centre(0));
    EXPECT_NE(date->m_pEditor, nullptr);
    EXPECT_FALSE(box->m_bChecked) << "the click went no further";
    date->EndEdit(true);
}
