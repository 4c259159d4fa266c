// The page's rich-edit control: marker searches over decoys, the caret clamp, bold and underline
// of control values, selecting controls, Home/End inside values and deleting selections.

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "widgets/CBaseDialogEx.h"
#include "widgets/RtfCodec.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

struct SearchCase
{
    const char16_t* text;
    int from;
    bool forward;
    TextRange expected;
};

TEST(RichEditCtrlX, BlockMarkerSearchSkipsDecoys)
{
    const SearchCase cases[] = {
        // A "~" of the text before the marker.
        {u"a~b@B0001~c", 0, true, {3, 10}},
        // "@B" four, five and seven characters before a "~" is text; six apart is the marker.
        {u"@B01~ @B123~ @B00004~ @B0003~", 0, true, {22, 29}},
        {u"@B01~ @B123~ @B00004~ @B0003~", 29, false, {22, 29}},
        // Backward past a decoy "~" that follows the marker.
        {u"@B0001~ x~ y", 12, false, {0, 7}},
        // Backward with no "@B" anywhere before the "~".
        {u"ab~cd", 5, false, {-1, -1}},
        {u"ab~cd", 0, true, {-1, -1}},
        // A position inside a block names the marker that closes it; after the last, none.
        {u"one@B0001~two@B0002~", 11, true, {13, 20}},
        {u"one@B0001~two@B0002~", 20, true, {-1, -1}},
        {u"", 0, true, {-1, -1}},
        {u"@B0001~", 99, false, {0, 7}},
    };
    CRichEditCtrlX edit;
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " from " + std::to_string(c.from));
        edit.StreamInString(QString::fromUtf16(c.text), SF_TEXT);
        EXPECT_EQ(edit.FindBlockMarker(c.from, c.forward), c.expected);
    }
}

TEST(RichEditCtrlX, ControlMarkerSearchSkipsOpeningsWithoutBracket)
{
    const SearchCase cases[] = {
        // "@C" whose eleventh character is not "[" is text.
        {u"@C00010002x @C00010003[v]C~", 0, true, {12, 27}},
        {u"x@C00010000[ab]C~y", 18, false, {1, 17}},
        {u"x@C00010000[ab]C~y @C0001 ]C~", 29, false, {1, 29}},
        // An opening without a closing is an empty range: nothing found.
        {u"@C00010000[ab", 0, true, {0, 0}},
        {u"]C~ no opening", 14, false, {-1, -1}},
        {u"@C00010000[ab]C~", 1, true, {-1, -1}},
    };
    CRichEditCtrlX edit;
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " from " + std::to_string(c.from));
        edit.StreamInString(QString::fromUtf16(c.text), SF_TEXT);
        EXPECT_EQ(edit.FindControlMarker(c.from, c.forward), c.expected);
    }
}

TEST(RichEditCtrlX, MarkersOfBlocksAndControlsById)
{
    CRichEditCtrlX edit;
    edit.StreamInString(u"@C00050000[a]C~ @C00050001[b]C~ @B0005~ @C00060001[c"_s, SF_TEXT);
    CDataBlock block;
    block.ID = 5;
    EXPECT_EQ(edit.FindBlockMarkerById(&block), TextRange(32, 39));
    EXPECT_EQ(edit.BlockIdOf({32, 39}), 5);
    EXPECT_EQ(edit.BlockIdOf({0, 3}), -1);
    // An ID past four hex digits has no marker, even where its digits stand in the text.
    block.ID = 0x50000;
    EXPECT_EQ(edit.FindBlockMarkerById(&block), TextRange(-1, -1));

    CSzerCtrl control;
    control.BlockID = 5;
    control.ID = 1;
    EXPECT_EQ(edit.FindControlMarkerOf(0, &control), TextRange(16, 31));
    EXPECT_EQ(edit.FindControlMarkerOf(17, &control), TextRange(-1, -1));
    // Without a closing: the opening alone.
    control.BlockID = 6;
    EXPECT_EQ(edit.FindControlMarkerOf(0, &control), TextRange(40, 51));

    EXPECT_EQ(edit.FindFirstOrLastControlMarker(true), TextRange(0, 15));
    EXPECT_EQ(edit.FindFirstOrLastControlMarker(false), TextRange(16, 31));
    EXPECT_EQ(edit.ControlAt(15, false), TextRange(-1, -1));
    EXPECT_EQ(edit.ControlAt(15, true), TextRange(0, 15));
    EXPECT_EQ(edit.ControlAt(20, false), TextRange(16, 31));
    EXPECT_EQ(edit.ControlAt(35, true), TextRange(-1, -1));
}

// A page with two controls of block 1 in hidden protected markers, written as RTF.
const char kPage[] = "{\\rtf1\\ansi Name: {\\v\\protect @C00010000[}{\\b Kiss}{\\v\\protect ]C~} lives at "
                     "{\\v\\protect @C00010001[}{\\b Budapest}{\\v\\protect ]C~}.{\\v\\protect @B0001~}\\par}";
// Positions in the page above.
constexpr int kFirstStart = 6, kFirstValue = 17, kFirstValueEnd = 21, kFirstEnd = 24;
constexpr int kSecondStart = 34, kSecondValue = 45, kSecondValueEnd = 53, kSecondEnd = 56;

class CountingDoc : public CSzerzodesmintaDoc
{
public:
    void UpdateAllMemberBlocks() override { ++memberUpdates; }
    int memberUpdates = 0;
};

class TestPage : public CBasePageDlg
{
public:
    TestPage() : CBasePageDlg(276) {}
    void RebuildPage() override {}
    // The control the opening at start names, as the page reads it.
    CSzerCtrl* GetControl(int start, int end) override
    {
        (void)end;
        const auto* body = findChild<CRichEditCtrlX*>();
        if (!block || !body)
            return nullptr;
        const QString opening = body->toPlainText().mid(start, CRichEditCtrlX::kOpeningLength);
        bool blockOk = false;
        bool idOk = false;
        const int blockId = opening.mid(2, 4).toInt(&blockOk, 16);
        const int id = opening.mid(6, 4).toInt(&idOk, 16);
        if (!opening.startsWith(u"@C") || !blockOk || !idOk || blockId != block->ID)
            return nullptr;
        return block->Controls.value(id);
    }
    CSzerCtrl* GetSelControl() override { return selected; }
    void OnSetSelOnTree(int blockId, int caret) override
    {
        trees.push_back({blockId, caret});
        processed.push_back(m_bProcessControl);
    }
    int OnChangeControl(int key, Qt::KeyboardModifiers) override
    {
        changes.push_back(key);
        return changeAnswer;
    }
    void PassKeyToView(int key, Qt::KeyboardModifiers) override { viewKeys.push_back(key); }
    void PassWheelToView(const QPoint& delta, Qt::KeyboardModifiers) override { wheels.push_back(delta); }
    void OnLButtonUp(const QPoint& point) override { buttonUps.push_back(point); }
    void UpdateControlValue(CSzerCtrl* control) override { updates.push_back(control); }

    CDataBlock* block = nullptr;
    CSzerCtrl* selected = nullptr;
    int PasteIntoControl(int selStart, int selEnd, bool fromKeyboard) override
    {
        pastes.push_back({selStart, selEnd});
        (void)fromKeyboard;
        return 0;
    }
    int changeAnswer = 0;
    std::vector<std::pair<int, int>> pastes;
    std::vector<std::pair<int, int>> trees;
    std::vector<bool> processed;
    std::vector<int> changes, viewKeys;
    std::vector<QPoint> wheels, buttonUps;
    std::vector<CSzerCtrl*> updates;
};

class RichEditPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        block = new CDataBlock;
        block->ID = 1;
        for (int i = 0; i < 2; ++i) {
            auto* control = new CSzerCtrl;
            control->BlockID = 1;
            control->ID = i;
            control->Type = 1;
            control->Text = i == 0 ? u"......"_s : u"cím"_s;
            control->EditText = i == 0 ? u"Kiss"_s : u"Budapest"_s;
            block->Controls.append(control);
        }
        doc.m_DataMap.insert(1, block);
        page.block = block;
        edit = new CRichEditCtrlX(&page);
        edit->SetDocument(&doc);
        ASSERT_GT(edit->StreamInString(QString::fromLatin1(kPage), SF_RTF), 0);
        ASSERT_EQ(edit->toPlainText(), u"Name: @C00010000[Kiss]C~ lives at @C00010001[Budapest]C~.@B0001~"_s);
    }
    QTextCharFormat FormatAt(int position) const
    {
        QTextCursor cursor(edit->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    void Select(int start, int end)
    {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    CSzerCtrl* Control(int i) const { return block->Controls.at(i); }

    CountingDoc doc;
    CDataBlock* block = nullptr; // owned by the document's map
    TestPage page;
    CRichEditCtrlX* edit = nullptr; // owned by the page
};

TEST_F(RichEditPage, CaretClampKeepsClicksInsideValues)
{
    const struct
    {
        int click, caret;
    } cases[] = {
        {kFirstStart, kFirstValue},        {kFirstStart + 5, kFirstValue}, {kFirstValue + 2, kFirstValue + 2},
        {kFirstEnd, kFirstValueEnd},       {kFirstEnd - 1, kFirstValueEnd}, {kFirstEnd + 3, kFirstEnd + 3},
        {kSecondStart + 1, kSecondValue},  {2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        EXPECT_EQ(edit->ClampCaret(c.click), c.caret);
        EXPECT_FALSE(edit->textCursor().hasSelection());
    }
}

TEST_F(RichEditPage, BoldUnderlineAndSelectionOfControls)
{
    edit->SetControlBold(Control(0), false);
    EXPECT_NE(FormatAt(kFirstValue).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt(kFirstValueEnd - 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(kSecondValue).fontWeight(), QFont::Bold);
    edit->SetControlBold(Control(0), true);
    EXPECT_EQ(FormatAt(kFirstValue).fontWeight(), QFont::Bold);
    EXPECT_NE(FormatAt(kFirstStart).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(kFirstStart).boolProperty(rtf::ProtectedProperty));

    // The partner's range joins in: from the first control's start to the second's end.
    Select(2, 3);
    Control(0)->Collaborated = 1;
    edit->SetControlUnderline(Control(0), true);
    EXPECT_TRUE(Control(0)->Underline);
    EXPECT_TRUE(Control(1)->Underline);
    for (int at : {kFirstStart, kFirstValue, kFirstEnd + 2, kSecondValueEnd, kSecondEnd - 1})
        EXPECT_TRUE(FormatAt(at).fontUnderline()) << at;
    EXPECT_FALSE(FormatAt(kSecondEnd).fontUnderline());
    EXPECT_FALSE(FormatAt(2).fontUnderline());
    EXPECT_EQ(edit->textCursor().selectionStart(), 2); // the user's selection stays
    EXPECT_EQ(edit->textCursor().selectionEnd(), 3);
    edit->SetControlUnderline(Control(0), false);
    EXPECT_FALSE(FormatAt(kFirstEnd + 2).fontUnderline());
    EXPECT_FALSE(Control(1)->Underline);
    Control(0)->Collaborated = 7;
    EXPECT_THROW(edit->SetControlUnderline(Control(0), true), std::invalid_argument);

    edit->SelectControl(Control(1), true);
    EXPECT_EQ(edit->textCursor().selectionStart(), kSecondValue);
    EXPECT_EQ(edit->textCursor().selectionEnd(), kSecondValueEnd);
    edit->SelectControl(Control(0), false);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().position(), kFirstEnd);
}

TEST_F(RichEditPage, HomeAndEndStayInTheControl)
{
    Select(kFirstValue + 2, kFirstValue + 2);
    EXPECT_TRUE(edit->MoveCaretToValueEnd());
    EXPECT_EQ(edit->textCursor().position(), kFirstValueEnd);
    EXPECT_TRUE(edit->MoveCaretToValueStart());
    EXPECT_EQ(edit->textCursor().position(), kFirstValue);
    // Between the controls the next one is not reached; after the last there is none.
    Select(kFirstEnd + 3, kFirstEnd + 3);
    EXPECT_FALSE(edit->MoveCaretToValueStart());
    EXPECT_EQ(edit->textCursor().position(), kFirstEnd + 3);
    Select(kSecondEnd + 1, kSecondEnd + 1);
    EXPECT_FALSE(edit->MoveCaretToValueEnd());
}

TEST_F(RichEditPage, DeleteSelectionRestoresTemplateTextOrRemovesOnlyFreeText)
{
    Select(3, 3);
    EXPECT_FALSE(edit->DeleteSelection());
    Select(0, 3); // touches no control
    EXPECT_FALSE(edit->DeleteSelection());
    EXPECT_EQ(doc.memberUpdates, 0);

    // Exactly the value: the template text, not bold, caret at the old start.
    Select(kFirstValue, kFirstValueEnd);
    EXPECT_TRUE(edit->DeleteSelection());
    EXPECT_EQ(edit->toPlainText(), u"Name: @C00010000[......]C~ lives at @C00010001[Budapest]C~.@B0001~"_s);
    EXPECT_NE(FormatAt(kFirstValue).fontWeight(), QFont::Bold);
    EXPECT_EQ(edit->textCursor().position(), kFirstValue);
    EXPECT_EQ(doc.memberUpdates, 1);

    // Inside a value: only those characters go. ("......" is two longer than "Kiss".)
    const int second = kSecondValue + 2;
    Select(second + 1, second + 3);
    EXPECT_TRUE(edit->DeleteSelection());
    EXPECT_EQ(edit->toPlainText(), u"Name: @C00010000[......]C~ lives at @C00010001[Bapest]C~.@B0001~"_s);
    EXPECT_EQ(edit->textCursor().position(), second + 1);

    // Over a marker: refused, nothing removed.
    int notices = 0;
    QObject::connect(edit, &CBaseRichEditCtrl::protectedTextTouched, [&notices] { ++notices; });
    const QString before = edit->toPlainText();
    Select(second - 3, second + 1);
    EXPECT_TRUE(edit->DeleteSelection());
    EXPECT_EQ(edit->toPlainText(), before);
    EXPECT_EQ(notices, 1);
}

bool Press(CRichEditCtrlX* edit, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return edit->HandleKeyDown(&event);
}

TEST_F(RichEditPage, KeysOfTheBodyMoveBetweenControlsAndGuardValues)
{
    edit->setObjectName(QString::fromLatin1(CRichEditCtrlX::kBodyName));
    // Tab: the middle of the next control's template text; an optional text is not entered.
    Control(0)->Type = 0;
    Select(0, 0);
    EXPECT_TRUE(Press(edit, Qt::Key_Tab));
    EXPECT_EQ(edit->textCursor().position(), kFirstValue + 3); // "......" / 2
    ASSERT_EQ(page.trees.size(), 1u);
    EXPECT_EQ(page.trees[0], std::make_pair(1, kFirstValue + 3));
    EXPECT_FALSE(page.processed[0]);
    EXPECT_TRUE(page.m_bProcessControl);
    EXPECT_TRUE(Press(edit, Qt::Key_Return)); // like Tab in a contract page
    EXPECT_EQ(edit->textCursor().position(), kSecondValue + 1);
    EXPECT_TRUE(page.processed[1]);
    // After the last control and before the first: consumed, nothing moves.
    EXPECT_TRUE(Press(edit, Qt::Key_Tab));
    EXPECT_EQ(page.trees.size(), 2u);
    EXPECT_TRUE(Press(edit, Qt::Key_Tab, Qt::ShiftModifier));
    EXPECT_EQ(edit->textCursor().position(), kFirstValue + 3);
    Select(0, 0);
    EXPECT_TRUE(Press(edit, Qt::Key_Backtab));
    EXPECT_EQ(page.trees.size(), 3u);
    edit->SetWantReturn(true);
    EXPECT_FALSE(Press(edit, Qt::Key_Return));

    // Page keys go to the view; Home and End only when outside a value.
    EXPECT_TRUE(Press(edit, Qt::Key_PageDown));
    EXPECT_TRUE(Press(edit, Qt::Key_Home));
    Select(kSecondValue + 2, kSecondValue + 2);
    EXPECT_TRUE(Press(edit, Qt::Key_End));
    EXPECT_EQ(edit->textCursor().position(), kSecondValueEnd);
    EXPECT_EQ(page.viewKeys, (std::vector<int>{Qt::Key_PageDown, Qt::Key_Home}));
    EXPECT_TRUE(Press(edit, Qt::Key_Escape));

    // Space and Backspace depend on the selected control; other keys ask the page.
    EXPECT_FALSE(Press(edit, Qt::Key_Space));
    page.selected = Control(0);
    EXPECT_TRUE(Press(edit, Qt::Key_Space));
    EXPECT_EQ(page.changes, (std::vector<int>{Qt::Key_Space}));
    Control(0)->Type = 1;
    Control(0)->EditText = Control(0)->Text;
    EXPECT_TRUE(Press(edit, Qt::Key_Backspace));
    Control(0)->EditText = u"Kiss"_s;
    EXPECT_FALSE(Press(edit, Qt::Key_Backspace));
    EXPECT_FALSE(Press(edit, Qt::Key_A));
    page.changeAnswer = 1;
    EXPECT_TRUE(Press(edit, Qt::Key_A));

    // Delete: in front of a marker nothing goes; inside a filled value one character goes; in
    // an unchanged value the caret only steps on.
    const QString text = edit->toPlainText();
    Select(kFirstValueEnd, kFirstValueEnd);
    EXPECT_TRUE(Press(edit, Qt::Key_Delete));
    EXPECT_EQ(edit->toPlainText(), text);
    Select(kFirstValue, kFirstValue);
    EXPECT_TRUE(Press(edit, Qt::Key_Delete));
    EXPECT_EQ(edit->toPlainText(), QString(text).remove(kFirstValue, 1));
    Control(0)->EditText = Control(0)->Text;
    Select(kFirstValue, kFirstValue);
    EXPECT_TRUE(Press(edit, Qt::Key_Delete));
    EXPECT_EQ(edit->textCursor().position(), kFirstValue + 1);
    EXPECT_EQ(edit->toPlainText(), QString(text).remove(kFirstValue, 1));

    // Another instance takes none of the editing keys.
    CRichEditCtrlX other(&page);
    other.StreamInString(QString::fromLatin1(kPage), SF_RTF);
    for (int key : {int(Qt::Key_Tab), int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Delete), int(Qt::Key_A)})
        EXPECT_FALSE(Press(&other, key)) << key;
}

// Sends a key through the control's own event handling (the key rules, then the protection).
void Type(CRichEditCtrlX* edit, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(edit, &event);
}

TEST_F(RichEditPage, BodyRefusesEditsOfMarkersAndTypesIntoEmptyValues)
{
    edit->MakeBody();
    int notices = 0;
    QObject::connect(edit, &CBaseRichEditCtrl::protectedTextTouched, [&notices] { ++notices; });
    const QString text = edit->toPlainText();
    struct Case
    {
        int caret;
        int key;
        const char16_t* typed;
        bool refused;
    };
    const Case cases[] = {
        {kFirstValueEnd + 3, Qt::Key_Backspace, u"", false}, // after the closing marker: the value's last letter
        {kFirstValue, Qt::Key_Backspace, u"", true},          // the opening marker before the caret
        {kFirstStart, Qt::Key_Backspace, u"", true},          // before the opening: the template's text
        {kFirstEnd - 1, Qt::Key_X, u"x", true},             // inside a marker
        {2, Qt::Key_X, u"x", true},                         // the template's text around the fields
        {kSecondEnd + 2, Qt::Key_Delete, u"", true},        // the same, removed
        {kFirstValueEnd, Qt::Key_X, u"x", false},           // a value's end
        {kSecondValue, Qt::Key_Delete, u"", false},         // inside a value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        Select(c.caret, c.caret);
        const int before = notices;
        Type(edit, c.key, QString::fromUtf16(c.typed));
        EXPECT_EQ(notices - before, c.refused ? 1 : 0);
        EXPECT_EQ(edit->toPlainText() == text, c.refused);
        edit->StreamInString(QString::fromLatin1(kPage), SF_RTF);
    }

    // Two markers side by side outside any value take nothing; an empty value takes typing,
    // which shows (neither hidden nor protected).
    edit->StreamInString(u"{\\rtf1\\ansi A{\\v\\protect @C00010000[}{\\v\\protect ]C~}{\\v\\protect @B0001~}B\\par}"_s, SF_RTF);
    ASSERT_EQ(edit->toPlainText(), u"A@C00010000[]C~@B0001~B"_s);
    Select(15, 15);
    Type(edit, Qt::Key_X, u"x"_s);
    EXPECT_EQ(edit->toPlainText(), u"A@C00010000[]C~@B0001~B"_s);
    Select(12, 12);
    Type(edit, Qt::Key_X, u"x"_s);
    EXPECT_EQ(edit->toPlainText(), u"A@C00010000[x]C~@B0001~B"_s);
    EXPECT_FALSE(FormatAt(12).boolProperty(rtf::ProtectedProperty));
    EXPECT_FALSE(FormatAt(12).boolProperty(rtf::HiddenProperty));

    // Paste goes to the page; drops and undo are off.
    Select(12, 13);
    Type(edit, Qt::Key_V, {}, Qt::ControlModifier);
    EXPECT_EQ(page.pastes, (std::vector<std::pair<int, int>>{{12, 13}}));
    EXPECT_FALSE(edit->acceptDrops());
    EXPECT_FALSE(edit->document()->isUndoRedoEnabled());
}

// The viewport point inside the character at a position.
QPoint PointOf(const CRichEditCtrlX* edit, int position)
{
    return edit->PosFromChar(position) + QPoint(1, 2);
}

TEST_F(RichEditPage, ContextMenuStatesFollowControlSelectionAndClipboard)
{
    edit->MakeBody();
    edit->resize(800, 200);
    struct Case
    {
        const char* name;
        int type;
        bool filled;        // EditText differs from Text
        int selStart, selEnd; // the selection before the click
        bool clipboardText;
        bool menu;
        bool copyCutClear, paste;
    };
    const Case cases[] = {
        {"filled, value selected", 1, true, kFirstValue, kFirstValueEnd, true, true, true, true},
        {"filled, part selected", 1, true, kFirstValue + 1, kFirstValue + 3, false, true, true, false},
        {"unchanged value", 1, false, kFirstValue, kFirstValueEnd, true, true, false, true},
        {"no selection", 1, true, kFirstValue + 1, kFirstValue + 1, false, true, false, false},
        {"selection outside the value", 1, true, 0, 3, true, true, false, true},
        {"optional text", 0, true, kFirstValue, kFirstValueEnd, true, false, false, false},
        {"address", 5, true, kFirstValue, kFirstValueEnd, true, false, false, false},
        {"other address", 9, true, kFirstValue, kFirstValueEnd, true, false, false, false},
        {"exclusive option", 11, true, kFirstValue, kFirstValueEnd, true, false, false, false},
        {"sequence number", 2, true, kFirstValue, kFirstValueEnd, true, false, false, false},
        {"sequence letter", 3, true, kFirstValue, kFirstValueEnd, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control(0)->Type = c.type;
        Control(0)->EditText = c.filled ? u"Kiss"_s : Control(0)->Text;
        if (c.clipboardText)
            QGuiApplication::clipboard()->setText(u"vágólap"_s);
        else
            QGuiApplication::clipboard()->clear();
        Select(c.selStart, c.selEnd);
        page.trees.clear();
        const std::unique_ptr<QMenu> menu = edit->ContextMenuAt(PointOf(edit, kFirstValue + 2));
        ASSERT_EQ(menu != nullptr, c.menu);
        if (!menu) {
            EXPECT_TRUE(page.trees.empty());
            continue;
        }
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 4);
        const struct
        {
            const char16_t* text;
            int id;
            bool enabled;
        } expected[] = {{u"Másol", 769, c.copyCutClear},
                        {u"Kivág", 768, c.copyCutClear},
                        {u"Töröl", 771, c.copyCutClear},
                        {u"Beilleszt", 770, c.paste}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(actions[i]->text(), QString::fromUtf16(expected[i].text));
            EXPECT_EQ(actions[i]->data().toInt(), expected[i].id);
            EXPECT_EQ(actions[i]->isEnabled(), expected[i].enabled) << i;
        }
        // The clicked block goes to the page window with a caret inside the value.
        ASSERT_EQ(page.trees.size(), 1u);
        EXPECT_EQ(page.trees[0].first, 1);
        EXPECT_GE(page.trees[0].second, kFirstValue);
        EXPECT_LE(page.trees[0].second, kFirstValueEnd);
    }
    // Outside every control, and in a page instance that is not the body: no menu.
    Control(0)->Type = 1;
    EXPECT_EQ(edit->ContextMenuAt(PointOf(edit, 2)), nullptr);
    CRichEditCtrlX footnote(&page);
    footnote.resize(800, 200);
    footnote.StreamInString(QString::fromLatin1(kPage), SF_RTF);
    EXPECT_EQ(footnote.ContextMenuAt(PointOf(&footnote, kFirstValue + 2)), nullptr);
}

TEST_F(RichEditPage, ContextMenuCommandsResetValuesAndPasteThroughThePage)
{
    edit->MakeBody();
    // "Töröl" on the whole value: the template text comes back through the page window and the
    // caret goes to the middle of the value.
    Select(kFirstValue, kFirstValueEnd);
    EXPECT_TRUE(edit->OnCommand(CRichEditCtrlX::ID_CLEAR));
    EXPECT_EQ(Control(0)->EditText, Control(0)->Text);
    ASSERT_EQ(page.updates.size(), 1u);
    EXPECT_EQ(page.updates[0], Control(0));
    EXPECT_EQ(edit->textCursor().position(), (kFirstValue + kFirstValueEnd) / 2);

    // "Kivág": the value is copied first.
    QGuiApplication::clipboard()->clear();
    Select(kSecondValue, kSecondValueEnd);
    EXPECT_TRUE(edit->OnCommand(CRichEditCtrlX::ID_CUT));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Budapest"_s);
    EXPECT_EQ(Control(1)->EditText, Control(1)->Text);

    // A selection that is not a control's value: nothing is reset.
    page.updates.clear();
    Select(kSecondValue + 1, kSecondValue + 2);
    EXPECT_TRUE(edit->OnCommand(CRichEditCtrlX::ID_CLEAR));
    EXPECT_TRUE(page.updates.empty());

    // "Beilleszt" asks the page, not from the keyboard.
    EXPECT_TRUE(edit->OnCommand(CRichEditCtrlX::ID_PASTE));
    EXPECT_EQ(page.pastes, (std::vector<std::pair<int, int>>{{kSecondValue + 1, kSecondValue + 2}}));
    EXPECT_FALSE(edit->OnCommand(1234));
}

TEST_F(RichEditPage, ButtonReleaseSelectsTheLinesBlockOrRunsTheDefault)
{
    edit->MakeBody();
    edit->resize(800, 300);
    // A second paragraph after the block's marker: its line has no block after it.
    edit->StreamInString(QString::fromLatin1(kPage).replace("\\par}", "\\par tail text\\par}"), SF_RTF);
    ASSERT_TRUE(edit->toPlainText().endsWith(u"@B0001~\ntail text"_s));
    const int tail = int(edit->toPlainText().indexOf(u"tail"_s));
    struct Case
    {
        const char* name;
        int click;
        bool doubleClicked;
        bool notified; // the page window hears of the release and the block
        int caret;     // the caret afterwards; -1: not checked
        bool defaultRuns;
    };
    const Case cases[] = {
        {"free text of the block", 2, false, true, 2, true},
        {"opening marker", kFirstStart + 2, false, true, kFirstValue, true},
        {"inside a value", kSecondValue + 3, false, true, kSecondValue + 3, true},
        {"line without a block", tail + 2, false, false, -1, true},
        {"release after a double click", kFirstValue + 1, true, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.trees.clear();
        page.buttonUps.clear();
        Select(c.click, c.click);
        edit->m_bDblClk = c.doubleClicked;
        EXPECT_EQ(edit->BodyButtonUp(PointOf(edit, c.click)), c.defaultRuns);
        EXPECT_FALSE(edit->m_bDblClk);
        EXPECT_EQ(page.buttonUps.size(), c.notified ? 1u : 0u);
        ASSERT_EQ(page.trees.size(), c.notified ? 1u : 0u);
        if (c.notified) {
            EXPECT_EQ(page.trees[0], std::make_pair(1, c.caret));
            EXPECT_EQ(edit->textCursor().position(), c.caret);
            EXPECT_EQ(page.buttonUps[0], edit->mapTo(&page, PointOf(edit, c.click)));
        }
    }

    // Through the events: a drag inside a value keeps its selection; the release is told.
    page.trees.clear();
    const QPoint from = PointOf(edit, kSecondValue + 1), to = PointOf(edit, kSecondValue + 4);
    QMouseEvent press(QEvent::MouseButtonPress, from, edit->viewport()->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit->viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, to, edit->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(edit->viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, edit->viewport()->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit->viewport(), &release);
    EXPECT_EQ(edit->textCursor().selectionStart(), kSecondValue + 1);
    EXPECT_EQ(edit->textCursor().selectionEnd(), kSecondValue + 4);
    EXPECT_EQ(page.trees.size(), 1u);
}

TEST_F(RichEditPage, DoubleClickSelectsTheSelectedControlsValue)
{
    edit->MakeBody();
    edit->resize(800, 200);
    const QPoint at = PointOf(edit, kSecondValue + 2);
    auto doubleClick = [&] {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, edit->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit->viewport(), &event);
    };
    // The selected control: its whole value; another one: the word under the pointer.
    page.selected = Control(1);
    doubleClick();
    EXPECT_TRUE(edit->m_bDblClk);
    EXPECT_EQ(edit->textCursor().selectionStart(), kSecondValue);
    EXPECT_EQ(edit->textCursor().selectionEnd(), kSecondValueEnd);
    page.selected = Control(0);
    Select(0, 0);
    doubleClick();
    EXPECT_TRUE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->textCursor().selectedText().contains(u"Budapest"_s), true);
    EXPECT_FALSE(edit->BodyButtonUp(at)); // the release that ends it does nothing more
}

TEST_F(RichEditPage, WheelGoesToTheView)
{
    edit->MakeBody();
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(edit->viewport(), &wheel);
    EXPECT_EQ(page.wheels, (std::vector<QPoint>{QPoint(0, -120)}));
}

} // namespace
