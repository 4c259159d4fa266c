// The in-place editors on a shown page window, driven by key events as the user types: Tab and
// Shift+Tab step through every editor kind (text field, multi-line field, date chain, the rich
// editor of paper lines) keeping what was typed and marking the document modified; Enter and
// Escape end the edit; a date the user chose to correct comes back with the keyboard focus.

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEditStd.h"
#include "widgets/MonthCalCtrlX.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "widgets/ColorEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

class EditorKeys : public pagetest::CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_doc->m_eFormDocType = kFormUnknown;
        m_doc->m_strVersion = QStringLiteral("4.5.0");
    }
    void TearDown() override
    {
        CVyxCtrlDate::s_askHook = nullptr;
        if (m_view)
            m_view->PageWindow()->EndEdit(true);
        Flush();
        m_view.reset();
        CDocFixture::TearDown();
    }
    CKvrEditorPageDlg& Show()
    {
        CKvrEditorPageDlg& window = pagetest::ShowDocumentView(m_view, *m_doc, 900, 900);
        m_view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        return window;
    }
    template <typename T>
    T* Field(CDocPageSettings* page, std::uint16_t id, int row, int subType = -1, int x = 96, int width = 300)
    {
        T* f = At<T>(page, id, x, 60 + 40 * row, width, 24);
        f->m_bReadOnly = false;
        if (subType >= 0)
            f->m_eSubType = subType;
        return f;
    }
    template <typename T>
    static void Link(const std::vector<T*>& chain, std::uint16_t pageId)
    {
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            chain[i]->m_idConnectedNext = CKvrNode::ControlId(chain[i + 1]->GetId(), pageId);
            chain[i + 1]->m_idConnectedPrev = CKvrNode::ControlId(chain[i]->GetId(), pageId);
        }
    }
    // Each character as a key press with its text, the way a keyboard layout delivers accents.
    static void Type(QWidget* target, const QString& text)
    {
        ASSERT_NE(target, nullptr);
        for (QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = Focus();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        Flush(); // closed editors go, as after the key's event handler
    }
    static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(EditorKeys, TabAndShiftTabStepThroughEveryEditorKindKeepingTheValues)
{
    CDocPageSettings* page = NewPage(1);
    auto* name = Field<CVyxCtrlEdit>(page, 1001, 0);
    auto* note = Field<CVyxCtrlEditMulti>(page, 1002, 1);
    note->m_rcPos.bottom -= 1500; // three lines high
    auto* year = Field<CVyxCtrlDate>(page, 1003, 3, kDateYear, 96, 60);
    auto* month = Field<CVyxCtrlDate>(page, 1004, 3, kDateMonth, 170, 40);
    auto* day = Field<CVyxCtrlDate>(page, 1005, 3, kDateDay, 220, 40);
    Link<CVyxCtrlDate>({year, month, day}, 1);
    auto* lines = Field<CVyxCtrlEditStdMulti>(page, 1006, 4, kEditMultiline);
    auto* line2 = Field<CVyxCtrlEditStdCont>(page, 1007, 5, kEditTextNextItem);
    Link<CVyxCtrlEdit>({lines, line2}, 1);
    auto* last = Field<CVyxCtrlEdit>(page, 1008, 7);
    CKvrEditorPageDlg& window = Show();
    ASSERT_EQ(window.GetCurrentPage(), page);
    ASSERT_FALSE(m_doc->IsModified());

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_NE(name->m_pEditor, nullptr);
    EXPECT_EQ(Focus(), name->m_pEditor);
    Type(Focus(), QStringLiteral("Kovács Őzike"));
    Key(Qt::Key_Tab); // ends the text field's edit from inside its editor
    EXPECT_EQ(name->m_pEditor, nullptr);
    EXPECT_EQ(name->GetValue(), QStringLiteral("Kovács Őzike"));
    EXPECT_TRUE(m_doc->IsModified()) << "typing leaves the document modified";
    EXPECT_TRUE(page->m_bModified);
    EXPECT_EQ(window.GetKeyboardControl(), note);
    ASSERT_FALSE(note->m_pEditor.isNull());
    EXPECT_EQ(Focus(), note->m_pEditor.data());

    Type(Focus(), QStringLiteral("első sor\nmásodik sor"));
    Key(Qt::Key_Tab);
    EXPECT_TRUE(note->m_pEditor.isNull());
    EXPECT_EQ(note->GetValue(), QStringLiteral("első sor\nmásodik sor"));
    EXPECT_EQ(window.GetKeyboardControl(), year);
    ASSERT_NE(year->m_pEditor, nullptr);
    EXPECT_EQ(Focus(), year->m_pEditor);

    Type(Focus(), QStringLiteral("2024")); // a whole year moves on to the month by itself
    EXPECT_EQ(Focus(), month->m_pEditor);
    Type(Focus(), QStringLiteral("05"));
    EXPECT_EQ(Focus(), day->m_pEditor);
    Type(Focus(), QStringLiteral("17"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(year->m_pEditor, nullptr);
    EXPECT_EQ(day->m_pEditor, nullptr);
    EXPECT_EQ(year->GetValue() + u'.' + month->GetValue() + u'.' + day->GetValue(), QStringLiteral("2024.05.17"));
    EXPECT_EQ(window.GetKeyboardControl(), lines);
    ASSERT_NE(lines->RichEditor(), nullptr);
    EXPECT_EQ(Focus(), lines->RichEditor());

    Type(Focus(), QStringLiteral("Tűzoltó utca"));
    Key(Qt::Key_Tab); // the continuation line is passed over
    EXPECT_EQ(lines->RichEditor(), nullptr);
    EXPECT_EQ(lines->GetValue(), QStringLiteral("Tűzoltó utca"));
    EXPECT_EQ(window.GetKeyboardControl(), last);
    ASSERT_NE(last->m_pEditor, nullptr);

    // Backwards from the last field: the paper lines, then the date chain from its first field.
    Type(Focus(), QStringLiteral("vége"));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(last->GetValue(), QStringLiteral("vége"));
    EXPECT_EQ(window.GetKeyboardControl(), lines);
    ASSERT_NE(lines->RichEditor(), nullptr);
    // The date's parts are controls of their own: each opens the chain at its first field.
    for (int part = 0; part < 4 && window.GetKeyboardControl() != note; ++part) {
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        if (window.GetKeyboardControl() != note) {
            EXPECT_EQ(window.GetKeyboardControl()->m_nType, kVyxDate);
            EXPECT_EQ(Focus(), year->m_pEditor);
            ASSERT_NE(year->m_pEditor, nullptr);
            EXPECT_EQ(year->m_pEditor->Text(), QStringLiteral("2024"));
        }
    }
    EXPECT_EQ(window.GetKeyboardControl(), note);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window.GetKeyboardControl(), name);
    ASSERT_NE(name->m_pEditor, nullptr);
    EXPECT_EQ(name->m_pEditor->Text(), QStringLiteral("Kovács Őzike"));

    // Every value is still there after the walk back.
    Key(Qt::Key_Escape);
    EXPECT_EQ(name->m_pEditor, nullptr);
    EXPECT_EQ(name->GetValue(), QStringLiteral("Kovács Őzike"));
    EXPECT_EQ(note->GetValue(), QStringLiteral("első sor\nmásodik sor"));
    EXPECT_EQ(day->GetValue(), QStringLiteral("17"));
    EXPECT_EQ(lines->GetValue(), QStringLiteral("Tűzoltó utca"));
    EXPECT_EQ(last->GetValue(), QStringLiteral("vége"));
}

// Enter and Escape end the edit from each editor kind; the page and the document are marked.
TEST_F(EditorKeys, EnterAndEscapeEndTheEditOfEveryKindAndMarkTheDocument)
{
    CDocPageSettings* page = NewPage(1);
    auto* name = Field<CVyxCtrlEdit>(page, 1001, 0);
    auto* note = Field<CVyxCtrlEditMulti>(page, 1002, 1);
    auto* date = Field<CVyxCtrlDate>(page, 1003, 3, kDateTotal);
    auto* lines = Field<CVyxCtrlEditStdMulti>(page, 1004, 4, kEditMultiline);
    CKvrEditorPageDlg& window = Show();
    const struct
    {
        CVyxCtrl* control;
        Qt::Key key;
    } cases[] = {{name, Qt::Key_Return}, {name, Qt::Key_Escape}, {note, Qt::Key_Escape},
                 {date, Qt::Key_Return}, {date, Qt::Key_Escape}, {lines, Qt::Key_Return},
                 {lines, Qt::Key_Escape}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->GetId());
        SCOPED_TRACE(int(c.key));
        m_doc->SetModifiedFlag(false);
        ASSERT_TRUE(c.control->SetActive(true));
        QWidget* editor = Focus();
        ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(editor) || qobject_cast<QTextEdit*>(editor));
        Key(c.key);
        EXPECT_NE(Focus(), editor);
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_EQ(name->m_pEditor, nullptr);
        EXPECT_TRUE(note->m_pEditor.isNull());
        EXPECT_EQ(date->m_pEditor, nullptr);
        EXPECT_EQ(lines->RichEditor(), nullptr);
    }
    (void)window;
}

// "Érvénytelen dátum!\nJavítja?" answered yes: the date's editor is open again, holds the
// keyboard focus with its text selected, and the step did not move on.
TEST_F(EditorKeys, ADateToCorrectTakesTheFocusWithItsTextSelected)
{
    CDocPageSettings* page = NewPage(1);
    auto* whole = Field<CVyxCtrlDate>(page, 1001, 0, kDateTotal);
    auto* year = Field<CVyxCtrlDate>(page, 1002, 2, kDateYear, 96, 60);
    auto* month = Field<CVyxCtrlDate>(page, 1003, 2, kDateMonth, 170, 40);
    auto* day = Field<CVyxCtrlDate>(page, 1004, 2, kDateDay, 220, 40);
    Link<CVyxCtrlDate>({year, month, day}, 1);
    for (CVyxCtrlDate* f : {year, month, day})
        f->m_bAutomaticFill = false; // the year stays empty
    auto* after = Field<CVyxCtrlEdit>(page, 1005, 4);
    CKvrEditorPageDlg& window = Show();
    int asked = 0;
    CVyxCtrlDate::s_askHook = [&](const QString& message) {
        EXPECT_EQ(message, QStringLiteral("Érvénytelen dátum!\nJavítja?"));
        ++asked;
        return true;
    };
    const auto expectReopened = [&](CVyxCtrlDate* first, const char* how) {
        SCOPED_TRACE(how);
        ASSERT_NE(first->m_pEditor, nullptr) << "opened again";
        EXPECT_EQ(Focus(), first->m_pEditor);
        EXPECT_EQ(first->m_pEditor->SelStart(), 0);
        EXPECT_EQ(first->m_pEditor->SelEnd(), first->m_pEditor->Text().size());
        EXPECT_EQ(after->m_pEditor, nullptr) << "the step did not move on";
    };

    // A whole date that reads as none, ended by Tab, Enter and a click beside it.
    for (const char* how : {"Tab", "Enter", "click"}) {
        ASSERT_TRUE(whole->SetActive(true));
        Type(Focus(), QStringLiteral("tegnapelőtt"));
        const int before = asked;
        if (QByteArrayView(how) == "Tab")
            Key(Qt::Key_Tab);
        else if (QByteArrayView(how) == "Enter")
            Key(Qt::Key_Return);
        else
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(700, 800));
        Flush();
        EXPECT_EQ(asked, before + 1);
        expectReopened(whole, how);
        // Typing goes into the reopened editor.
        Type(Focus(), QStringLiteral("2024.05.17."));
        EXPECT_EQ(whole->m_pEditor->Text(), QStringLiteral("2024.05.17."));
        Key(Qt::Key_Escape);
        EXPECT_EQ(whole->m_pEditor, nullptr);
        EXPECT_EQ(whole->GetValue(), QStringLiteral("2024. máj. 17.")); // the field's own picture
        whole->SetValue(QString());
    }

    // A date chain without its year: no real date.
    for (const char* how : {"Tab", "Enter", "click"}) {
        ASSERT_TRUE(year->SetActive(true));
        ASSERT_NE(month->m_pEditor, nullptr);
        month->m_pEditor->setFocus();
        Type(Focus(), QStringLiteral("05"));
        const int before = asked;
        if (QByteArrayView(how) == "Tab")
            Key(Qt::Key_Tab);
        else if (QByteArrayView(how) == "Enter")
            Key(Qt::Key_Return);
        else
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(700, 800));
        Flush();
        EXPECT_EQ(asked, before + 1);
        expectReopened(year, how);
        EXPECT_EQ(month->m_pEditor->Text(), QStringLiteral("05")) << "what was typed stays";
        Type(Focus(), QStringLiteral("2023"));
        EXPECT_EQ(Focus(), month->m_pEditor);
        Type(Focus(), QStringLiteral("05"));
        Type(Focus(), QStringLiteral("17"));
        Key(Qt::Key_Escape);
        EXPECT_EQ(asked, before + 1) << "a real date now";
        EXPECT_EQ(year->m_pEditor, nullptr);
        EXPECT_EQ(year->GetValue(), QStringLiteral("2023"));
        for (CVyxCtrlDate* f : {year, month, day})
            f->SetValue(QString());
    }
}

// Each way a value changes leaves the document modified: ticked, typed into a multi-line field
// and left by a click, pasted, picked in the date's calendar, filled from XML.
TEST_F(EditorKeys, EveryKindOfValueChangeLeavesTheDocumentModified)
{
    CDocPageSettings* page = NewPage(1);
    auto* box = Field<CVyxCtrlCheck>(page, 1001, 0, -1, 96, 24);
    auto* note = Field<CVyxCtrlEditMulti>(page, 1002, 1);
    auto* name = Field<CVyxCtrlEdit>(page, 1003, 3);
    auto* date = Field<CVyxCtrlDate>(page, 1004, 4, kDateTotal);
    CKvrEditorPageDlg& window = Show();
    const QPoint nowhere(700, 850);
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"ticked", [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, box->GetRect().Normalized().ToQRect().center()); }},
        {"multi-line typed, left by a click",
         [&] {
             ASSERT_TRUE(note->SetActive(true));
             m_doc->SetModifiedFlag(false); // opening is no change
             Type(Focus(), QStringLiteral("két\nsor"));
             QTest::mouseClick(&window, Qt::LeftButton, {}, nowhere);
             EXPECT_EQ(note->GetValue(), QStringLiteral("két\nsor"));
         }},
        {"pasted",
         [&] {
             ASSERT_TRUE(name->SetActive(true));
             m_doc->SetModifiedFlag(false);
             QApplication::clipboard()->setText(QStringLiteral("beillesztett érték"));
             Key(Qt::Key_V, Qt::ControlModifier);
             QTest::mouseClick(&window, Qt::LeftButton, {}, nowhere);
             EXPECT_EQ(name->GetValue(), QStringLiteral("beillesztett érték"));
         }},
        {"picked in the calendar",
         [&] {
             ASSERT_TRUE(date->SetActive(true));
             ASSERT_NE(date->m_pCalendar, nullptr);
             m_doc->SetModifiedFlag(false);
             const QDate other = QDate::currentDate().addDays(-40);
             date->m_pCalendar->setSelectedDate(other);
             emit date->m_pCalendar->clicked(other);
             QTest::mouseClick(&window, Qt::LeftButton, {}, nowhere);
             EXPECT_FALSE(date->GetValue().isEmpty());
         }},
        {"filled from XML",
         [&] {
             XMLNode* element = Parse(QStringLiteral("<X1003>kitöltve</X1003>"));
             name->SetFromXML(m_doc->Xml(), element);
             m_doc->Xml().DeleteNode(element);
             EXPECT_EQ(name->GetValue(), QStringLiteral("kitöltve"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->SetModifiedFlag(false);
        c.change();
        Flush();
        EXPECT_TRUE(m_doc->IsModified());
    }
}

} // namespace
