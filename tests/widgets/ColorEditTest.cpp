// The in-place editor: caret keys and anchors, word jumps, the character filter, single-line
// overflow, lines by a fixed-width model, the context menu and the buddy button.

#include "widgets/ColorEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CColorEditTestOwner : public IColorEditOwner
{
public:
    int OwnerCtrlType() const override { return type; }
    void OnEditChanged() override { ++changes; }
    QFont OwnerFont() const override { return {}; }
    void SetEditFont(const QFont&) override {}
    bool OwnerHScroll() const override { return hscroll; }
    int OwnerDrawType() const override { return 0; }
    bool OwnerKeyDown(CColorEdit*, int key, Qt::KeyboardModifiers) override
    {
        keys.push_back(key);
        return false;
    }
    bool HasPageWindow() const override { return true; }
    void PageEndEdit() override { ++endEdits; }
    void PageModified() override { ++modified; }
    void PageTab(Qt::KeyboardModifiers) override { ++tabs; }
    void PagePostCommand(int id) override { commands.push_back(id); }
    void MakeOwnerCurrent() override { ++madeCurrent; }
    bool OwnerIsCompanyRequestForm() const override { return companyForm; }
    bool OwnerNormalBox(const CColorEdit& editor, QFont& font, int& width) const override
    {
        if (normalWidth < 0)
            return false;
        font = editor.font();
        width = normalWidth;
        return true;
    }

    int type = 32838;
    int normalWidth = -1; // the box at the normal size; −1: none
    bool hscroll = false;
    bool companyForm = false;
    int changes = 0, endEdits = 0, modified = 0, tabs = 0, madeCurrent = 0;
    std::vector<int> keys;
    std::vector<int> commands;
};

class ColorEditTest : public testing::Test
{
protected:
    ColorEditTest()
    {
        parent.resize(400, 200);
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }
    CColorEdit* Make(std::uint32_t style, bool numeric = false, int decimals = 0)
    {
        auto* e = new CColorEdit(&owner, true, numeric, decimals);
        e->Create(style | 0x10000000u | 0x00800000u, QRect(10, 10, 200, 24), &parent, 11125);
        e->SetLineModel(std::make_shared<CFixedWidthLineModel>(10));
        e->setFocus();
        return e;
    }
    CColorEditTestOwner owner;
    QWidget parent;
};

TEST_F(ColorEditTest, HomeEndAnchorsAndWordJumps)
{
    CColorEdit* e = Make(CColorEdit::kEsAutoHScroll);
    e->SetText(QStringLiteral("abcdefgh"));
    const struct
    {
        int selStart, selEnd;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        int start, end;
    } cases[] = {
        {2, 5, {{Qt::Key_End, Qt::ShiftModifier}}, 5, 8},
        {2, 5, {{Qt::Key_Home, Qt::ShiftModifier}}, 0, 5},
        {2, 5, {{Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_Home, Qt::ShiftModifier}}, 0, 8},
        {2, 5, {{Qt::Key_End, Qt::NoModifier}}, 8, 8},
        {2, 5, {{Qt::Key_Left, Qt::NoModifier}}, 4, 4},
        {3, 3, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, 3, 5},
        {0, 0, {{Qt::Key_Left, Qt::NoModifier}}, 0, 0},
    };
    for (const auto& c : cases) {
        e->SetSel(c.selStart, c.selEnd);
        for (const auto& [key, mods] : c.keys)
            QTest::keyClick(e, key, mods);
        EXPECT_EQ(e->SelStart(), c.start) << c.selStart << ".." << c.selEnd;
        EXPECT_EQ(e->SelEnd(), c.end) << c.selStart << ".." << c.selEnd;
    }

    e->SetText(QStringLiteral("alpha beta"));
    const struct
    {
        int caret;
        Qt::Key key;
        int to;
    } jumps[] = {{7, Qt::Key_Left, 6}, {6, Qt::Key_Left, 0}, {0, Qt::Key_Right, 6}, {6, Qt::Key_Right, 10}};
    for (const auto& j : jumps) {
        e->SetSel(j.caret, j.caret);
        QTest::keyClick(e, j.key, Qt::ControlModifier);
        EXPECT_EQ(e->textCursor().position(), j.to) << j.caret;
    }
}

TEST_F(ColorEditTest, CharacterFilter)
{
    const struct
    {
        bool numeric;
        int decimals;
        bool company;
        QChar c;
        bool accepted;
    } cases[] = {
        {true, 0, false, u'7', true},  {true, 0, false, u',', false}, {true, 2, false, u',', true},
        {true, 2, false, u'-', false}, {true, 0, false, u'a', false}, {false, 0, false, u'\u00E9', true},
        {false, 0, true, u'\u0151', true}, {false, 0, true, u'\u00A7', true}, {false, 0, true, u'\u20AC', false},
        {false, 0, true, u'@', true},  {false, 0, true, u'\\', false}, {false, 0, false, u'\\', true},
    };
    for (const auto& c : cases) {
        owner.companyForm = c.company;
        CColorEdit e(&owner, true, c.numeric, c.decimals);
        EXPECT_EQ(e.AcceptsChar(c.c), c.accepted) << int(c.c.unicode());
    }
    // A refused key never reaches the text.
    owner.companyForm = false;
    CColorEdit* e = Make(CColorEdit::kEsAutoHScroll, true, 0);
    QTest::keyClicks(e, QStringLiteral("1a2,3"));
    EXPECT_EQ(e->Text(), QStringLiteral("123"));
}

TEST_F(ColorEditTest, SingleLineTakesNoTextWiderThanItself)
{
    CColorEdit* e = Make(0); // no ES_AUTOHSCROLL: at most ClientWidth / 10 characters
    const int fits = e->ClientWidth() / 10;
    QTest::keyClicks(e, QString(fits + 5, u'x'));
    EXPECT_EQ(e->Text().size(), fits);

    CColorEdit* limited = Make(CColorEdit::kEsAutoHScroll);
    limited->LimitText(3);
    QTest::keyClicks(limited, QStringLiteral("abcdef"));
    EXPECT_EQ(limited->Text(), QStringLiteral("abc"));

    CColorEdit* upper = Make(CColorEdit::kEsAutoHScroll | CColorEdit::kEsUppercase);
    QTest::keyClicks(upper, QStringLiteral("hu"));
    EXPECT_EQ(upper->Text(), QStringLiteral("HU"));
}

// A plain single-line box measured with its own font, as the user sees it: typing letters, then
// blanks, then letters past its width refuses what does not fit (a blank too), nothing scrolls
// and the whole text stays in sight, so the value is what the box shows.
TEST_F(ColorEditTest, FullPlainBoxHoldsWhatItShows)
{
    const struct
    {
        const char* name;
        std::uint32_t style;
        QString start;
        QString typed;
    } cases[] = {
        {"letters and blanks after a name", 0, QStringLiteral("Próba Kft. őű"), QStringLiteral(" abc def ghi")},
        {"blanks only", 0, QStringLiteral("Lánc első mező"), QString(40, u' ')},
        {"letters, blanks, letters", 0, QString(), QStringLiteral("abc") + QString(60, u' ') + QStringLiteral("xyz")},
        {"capitals judged as capitals", CColorEdit::kEsUppercase, QString(), QStringLiteral("mmmmmmmmmmmmmmmmmmmmmmmmmm")},
        {"centred", CColorEdit::kEsCenter, QStringLiteral("Próba Kft. őű"), QStringLiteral(" abc def ghi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* e = new CColorEdit(&owner, true, false, 0);
        e->Create(c.style | 0x10000000u | 0x00800000u, QRect(10, 40, 140, 22), &parent, 11125);
        e->setFocus();
        e->SetText(c.start);
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClicks(e, c.typed);
        const auto inSight = [e] {
            EXPECT_EQ(e->horizontalScrollBar()->value(), 0) << "nothing scrolled";
            // Where the box itself puts the caret after the last character (blanks included)
            // is inside what it shows.
            QTextCursor end = e->textCursor();
            end.movePosition(QTextCursor::End);
            EXPECT_LE(e->cursorRect(end).left(), e->viewport()->width() - 1) << e->Text().toStdString();
        };
        const QString held = e->Text();
        ASSERT_LT(held.size(), c.start.size() + c.typed.size()) << "the box is narrower than the text";
        EXPECT_TRUE(held.startsWith(c.start));
        inSight();
        // Blanks up to the edge and no further; then not even one more letter.
        QTest::keyClicks(e, QString(40, u' '));
        inSight();
        const QString full = e->Text();
        EXPECT_LT(full.size(), held.size() + 40);
        QTest::keyClicks(e, QStringLiteral("W"));
        EXPECT_EQ(e->Text(), full);
        delete e;
    }

    // A paste wider than the box is refused whole; one that fits goes in.
    auto* e = new CColorEdit(&owner, true, false, 0);
    e->Create(0x10000000u | 0x00800000u, QRect(10, 40, 140, 22), &parent, 11125);
    e->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("Kovácsné Szabó Erzsébet Margit"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(e->Text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("Kft. "));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), QStringLiteral("Kft. "));
    delete e;
}

// A one-line box takes no text wider than the narrower of itself as shown and the owner's box at
// the normal size (10 pixels a letter here): a smaller text size stops at the normal box, a larger
// one at the box shown. A text set wider from outside still takes a deletion but no letter, and
// TakesText and FitsWidth answer as typing does; a scrolling box takes any width.
TEST_F(ColorEditTest, TheNarrowerOfTheShownAndTheNormalBoxDecides)
{
    const struct
    {
        const char* name;
        int normalWidth;
    } cases[] = {
        {"the normal box narrower", 60},
        {"the box shown narrower", 1000},
        {"no normal box", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner.normalWidth = c.normalWidth;
        CColorEdit* e = Make(0);
        const int shown = e->ClientWidth() / 10;
        const int fits = c.normalWidth < 0 ? shown : std::min(shown, c.normalWidth / 10);
        QTest::keyClicks(e, QString(fits + 10, u'x'));
        EXPECT_EQ(e->Text().size(), fits);
        EXPECT_TRUE(e->FitsWidth(QString(fits, u'y')));
        EXPECT_FALSE(e->FitsWidth(QString(fits + 1, u'y')));
        EXPECT_TRUE(e->TakesText(QString(fits, u'y')));
        e->LimitText(fits - 1);
        EXPECT_FALSE(e->TakesText(QString(fits, u'y'))) << "past the text limit";
        e->LimitText(0);
        e->SetText(QString(fits + 3, u'w'));
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->Text().size(), fits + 2) << "a deletion is taken";
        QTest::keyClicks(e, QStringLiteral("w"));
        EXPECT_EQ(e->Text().size(), fits + 2) << "a letter is not";
        delete e;
    }
    owner.normalWidth = 10;
    CColorEdit* scrolling = Make(CColorEdit::kEsAutoHScroll);
    QTest::keyClicks(scrolling, QStringLiteral("abcde"));
    EXPECT_EQ(scrolling->Text(), QStringLiteral("abcde"));
    EXPECT_TRUE(scrolling->FitsWidth(QString(500, u'x')));
    owner.normalWidth = -1;
}

// A refused key or paste, past the text limit or past the width of a single-line editor, leaves
// the text, the caret and the selection exactly as they were: the next accepted letter goes where
// the caret stood.
TEST_F(ColorEditTest, RefusedInputLeavesTextAndCaretAsTheyWere)
{
    const struct
    {
        const char* name;
        bool byWidth;  // refused by the width, else by the text limit
        int anchor;    // caret and selection before the key, in the full text
        int position;
        bool paste;
    } cases[] = {
        {"width, caret at the end", true, -1, -1, false},
        {"limit, caret at the end", false, -1, -1, false},
        {"limit, caret inside", false, 2, 2, false},
        {"limit, a selection kept under a longer paste", false, 1, 3, true},
        {"width, paste at the end", true, -1, -1, true},
        {"limit, paste inside", false, 1, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CColorEdit* e = Make(k.byWidth ? 0 : CColorEdit::kEsAutoHScroll);
        const int full = k.byWidth ? e->ClientWidth() / 10 : 6;
        if (!k.byWidth)
            e->LimitText(full);
        QTest::keyClicks(e, QString(full, u'a'));
        ASSERT_EQ(e->Text().size(), full);
        const int anchor = k.anchor < 0 ? full : k.anchor;
        const int position = k.position < 0 ? full : k.position;
        QTextCursor c = e->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        const QString before = e->Text();
        if (k.paste) {
            QApplication::clipboard()->setText(QStringLiteral("xyz"));
            e->paste();
        } else {
            QTest::keyClicks(e, QStringLiteral("x"));
        }
        EXPECT_EQ(e->Text(), before);
        EXPECT_EQ(e->textCursor().anchor(), anchor);
        EXPECT_EQ(e->textCursor().position(), position);
        // Deleting the letter before the caret and typing one puts it where the caret stood.
        if (anchor == position && position == full) {
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, QStringLiteral("z"));
            EXPECT_EQ(e->Text(), QString(full - 1, u'a') + u'z');
        }
        delete e;
    }
}

// A capitals box judges a paste by the capitals it will hold: lower-case "w"s that would fit
// as typed, but whose capitals do not, are refused whole; fewer of them go in as capitals.
TEST_F(ColorEditTest, APasteIntoACapitalsBoxIsJudgedAsCapitals)
{
    auto* e = new CColorEdit(&owner, true, false, 0);
    e->Create(CColorEdit::kEsUppercase | 0x10000000u | 0x00800000u, QRect(10, 40, 140, 22), &parent, 11125);
    e->setFocus();
    const QFontMetrics fm(e->font());
    int k = 1;
    while (fm.horizontalAdvance(QString(k + 1, u'w')) < e->ClientWidth() - fm.horizontalAdvance(u'w'))
        ++k;
    ASSERT_GT(fm.horizontalAdvance(QString(k, u'W')), e->ClientWidth()) << "the capitals are wider than the box";
    QApplication::clipboard()->setText(QString(k, u'w'));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(e->Text().isEmpty()) << e->Text().toStdString();
    QApplication::clipboard()->setText(QStringLiteral("www"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), QStringLiteral("WWW"));
    delete e;
}

TEST_F(ColorEditTest, LinesOfAMultiLineEditor)
{
    CColorEdit* e = Make(CColorEdit::kEsMultiline);
    const int perLine = e->ClientWidth() / 10;
    const QString text = QString(perLine, u'a') + QString(perLine, u'b') + QStringLiteral("cc");
    e->SetText(text);
    EXPECT_EQ(e->LineCount(), 3);
    EXPECT_EQ(e->Line(1), QString(perLine, u'b'));
    EXPECT_EQ(e->Line(2), QStringLiteral("cc"));
    EXPECT_EQ(e->LineIndex(2), 2 * perLine);
    EXPECT_EQ(e->LineFromChar(perLine), 1);
    // Whole lines are read, however long.
    CFixedWidthLineModel wide(1);
    EXPECT_EQ(wide.LineStarts(QString(1000, u'x'), 5000, QFont()).size(), 1u);
}

// Up and Down take the character at the caret's x on the line above or below, with the editor's
// own line layout: a shorter line gives its end, and a line of narrow letters under wide ones
// does not keep the column.
TEST_F(ColorEditTest, UpAndDownKeepTheCaretsX)
{
    owner.type = 32839;
    auto* e = new CColorEdit(&owner, true, false, 0);
    e->Create(CColorEdit::kEsMultiline | CColorEdit::kEsWantReturn | 0x10000000u | 0x00800000u,
              QRect(10, 10, 300, 120), &parent, 11126);
    e->setFocus();
    const QFontMetrics fm(e->font());
    // The letter of "WWW" nearest to the x after six "i".
    const int sixI = fm.horizontalAdvance(QStringLiteral("iiiiii"));
    int underSixI = 0;
    for (int k = 1; k <= 3; ++k)
        if (std::abs(fm.horizontalAdvance(QString(k, u'W')) - sixI) <
            std::abs(fm.horizontalAdvance(QString(underSixI, u'W')) - sixI))
            underSixI = k;
    ASSERT_LT(underSixI, 3);
    const struct
    {
        QString text;
        int anchor, caret;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int start, end;
    } cases[] = {
        {QStringLiteral("ab\ncdefgh"), 9, 9, Qt::Key_Up, Qt::NoModifier, 2, 2},            // shorter above
        {QStringLiteral("abcdef\nab\nabcdef"), 6, 6, Qt::Key_Down, Qt::NoModifier, 9, 9}, // shorter below
        {QStringLiteral("ab\nabcdef"), 2, 2, Qt::Key_Down, Qt::NoModifier, 5, 5},         // longer below
        {QStringLiteral("abc\nabc"), 1, 1, Qt::Key_Down, Qt::NoModifier, 5, 5},           // equal
        {QStringLiteral("abc\nabc"), 5, 5, Qt::Key_Up, Qt::NoModifier, 1, 1},
        {QStringLiteral("abc\nabc"), 2, 2, Qt::Key_Up, Qt::NoModifier, 2, 2},             // first line
        {QStringLiteral("abc\nabc"), 6, 6, Qt::Key_Down, Qt::NoModifier, 6, 6},           // last line
        {QStringLiteral("abc\nabc"), 5, 6, Qt::Key_Up, Qt::ShiftModifier, 2, 6},          // from the end
        {QStringLiteral("abc\nabc"), 1, 2, Qt::Key_Down, Qt::ShiftModifier, 1, 6},        // from the start
        {QStringLiteral("abc\nabc\nabc"), 9, 9, Qt::Key_Up, Qt::ShiftModifier, 5, 9},
        {QStringLiteral("WWW\niiiiiiiii"), 10, 10, Qt::Key_Up, Qt::NoModifier, underSixI, underSixI},
    };
    for (const auto& c : cases) {
        e->SetText(c.text);
        QTextCursor cur = e->textCursor();
        cur.setPosition(c.anchor);
        cur.setPosition(c.caret, QTextCursor::KeepAnchor);
        e->setTextCursor(cur);
        QTest::keyClick(e, c.key, c.mods);
        EXPECT_EQ(e->SelStart(), c.start) << c.text.toStdString() << " " << c.caret;
        EXPECT_EQ(e->SelEnd(), c.end) << c.text.toStdString() << " " << c.caret;
        EXPECT_EQ(e->toPlainText(), c.text);
    }
    // A soft-wrapped target line ends where the next line starts, at the same index: a caret
    // right of its end lands on its last character, never at that index, which shows on the
    // next line. Up onto a short line the wrap ended ("i " before a word too long for it), and
    // Down onto one.
    // A word that fills the line: nothing more fits beside it.
    const int room = e->ClientWidth();
    QString words(1, u'W');
    while (fm.horizontalAdvance(words + u'W') < room)
        words += u'W';
    while (fm.horizontalAdvance(words + u'i') < room)
        words += u'i';
    const int n = int(words.size());
    const struct
    {
        const char* name;
        QString text;
        int caret;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int start, end;
    } wrapped[] = {
        {"up", QStringLiteral("i ") + words, 2 + n, Qt::Key_Up, Qt::NoModifier, 1, 1},
        {"up, extending", QStringLiteral("i ") + words, 2 + n, Qt::Key_Up, Qt::ShiftModifier, 1, 2 + n},
        {"down", words + QStringLiteral(" i ") + words, n, Qt::Key_Down, Qt::NoModifier, n + 2, n + 2},
    };
    for (const auto& w : wrapped) {
        SCOPED_TRACE(w.name);
        e->SetText(w.text);
        ASSERT_FALSE(w.text.contains(u'\n'));
        ASSERT_GE(e->LineCount(), 2) << "the line wraps";
        QTextCursor cur = e->textCursor();
        cur.setPosition(w.caret);
        e->setTextCursor(cur);
        QTest::keyClick(e, w.key, w.mods);
        EXPECT_EQ(e->SelStart(), w.start);
        EXPECT_EQ(e->SelEnd(), w.end);
        const int line = e->LineFromChar(e->textCursor().position());
        EXPECT_EQ(line, w.key == Qt::Key_Up ? 0 : 1) << "on the target line";
    }
    // Typed after Up from the end of the longer second line: it lands at the end of the first.
    e->SetText(QString());
    QTest::keyClicks(e, QStringLiteral("ab"));
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, QStringLiteral("cdefgh"));
    QTest::keyClick(e, Qt::Key_Up);
    QTest::keyClicks(e, QStringLiteral("Z"));
    EXPECT_EQ(e->toPlainText(), QStringLiteral("abZ\ncdefgh"));
}

TEST_F(ColorEditTest, KeysHandedToThePageWindow)
{
    CColorEdit* e = Make(CColorEdit::kEsAutoHScroll);
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(owner.tabs, 1);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(owner.endEdits, 1);
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(owner.endEdits, 2);
    EXPECT_EQ(owner.modified, 3);
    e->SetText(QStringLiteral("abc"));
    e->SetSel(1, 1);
    QTest::keyClick(e, Qt::Key_Delete);
    ASSERT_FALSE(owner.keys.empty());
    EXPECT_EQ(owner.keys.back(), int(Qt::Key_Delete));

    // The first click selects everything and makes the owner current.
    auto* other = new QWidget(&parent);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    ASSERT_FALSE(e->hasFocus());
    e->SetSel(1, 1);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(owner.madeCurrent, 1);
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelEnd(), 3);
}

// The keys that end the edit: the page lets go of the editor (as the page window does when Tab
// moves on or the edit ends), and nothing may reach the owner after that.
TEST_F(ColorEditTest, KeysThatEndTheEditCallNothingThroughTheOwnerAfterward)
{
    class CDetachingOwner : public CColorEditTestOwner
    {
    public:
        void PageEndEdit() override
        {
            CColorEditTestOwner::PageEndEdit();
            Detach();
        }
        void PageModified() override
        {
            CColorEditTestOwner::PageModified();
            callsAfterDetach += detached;
        }
        void PageTab(Qt::KeyboardModifiers mods) override
        {
            CColorEditTestOwner::PageTab(mods);
            Detach();
        }
        void Detach()
        {
            editor->DetachOwner();
            detached = true;
        }
        CColorEdit* editor = nullptr;
        bool detached = false;
        int callsAfterDetach = 0;
    };
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::uint32_t style;
        bool tab;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, CColorEdit::kEsAutoHScroll, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, CColorEdit::kEsAutoHScroll, true},
        {Qt::Key_Tab, Qt::NoModifier, CColorEdit::kEsMultiline | CColorEdit::kEsWantReturn, true},
        {Qt::Key_Return, Qt::NoModifier, CColorEdit::kEsAutoHScroll, false},
        {Qt::Key_Escape, Qt::NoModifier, CColorEdit::kEsMultiline | CColorEdit::kEsWantReturn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        CDetachingOwner detaching;
        auto* e = new CColorEdit(&detaching, true, false, 0);
        e->Create(c.style | 0x10000000u, QRect(10, 40, 200, 24), &parent, 11125);
        e->setFocus();
        detaching.editor = e;
        e->SetText(QStringLiteral("érték"));
        QTest::keyClick(e, c.key, c.mods);
        EXPECT_TRUE(detaching.detached);
        EXPECT_EQ(detaching.modified, 1) << "the page is marked once";
        EXPECT_EQ(detaching.callsAfterDetach, 0);
        EXPECT_EQ(detaching.tabs, c.tab ? 1 : 0);
        EXPECT_EQ(e->Text(), QStringLiteral("érték")) << "the key types nothing";
        // Keys reaching the let-go editor do nothing through an owner.
        QTest::keyClick(e, Qt::Key_Tab);
        QTest::keyClick(e, Qt::Key_Escape);
        QTest::keyClick(e, Qt::Key_Delete);
        EXPECT_EQ(detaching.tabs, c.tab ? 1 : 0);
        delete e;
    }
}

TEST_F(ColorEditTest, ContextMenuTextsAndCommands)
{
    owner.hscroll = true;
    CColorEdit* e = Make(CColorEdit::kEsAutoHScroll);
    e->SetText(QStringLiteral("abc"));
    e->SetSel(0, 0);
    std::unique_ptr<QMenu> menu = e->BuildContextMenu();
    auto* left = menu->findChild<QAction*>(QStringLiteral("32870"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->text(), QStringLiteral("Balra"));
    EXPECT_FALSE(left->isEnabled()); // single-line with scrolling
    auto* scroll = menu->findChild<QAction*>(QStringLiteral("32912"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isChecked());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("769"))->isEnabled()); // nothing selected
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("57642"))->isEnabled());
    scroll->trigger();
    EXPECT_EQ(owner.commands, std::vector<int>{32912});
    e->RunCommand(CColorEdit::kCmdSelectAll);
    EXPECT_EQ(e->SelEnd(), 3);
}

TEST_F(ColorEditTest, BuddyButtonStripFollowsTheEdit)
{
    CColorEdit* e = Make(CColorEdit::kEsAutoHScroll);
    auto* button = new QToolButton(&parent);
    button->resize(18, 18);
    EXPECT_FALSE(AttachBuddyButton(e, button, 3));
    EXPECT_EQ(BuddyButtonWidth(e), 0);
    ASSERT_TRUE(AttachBuddyButton(e, button, 2));
    const QRect inner = e->contentsRect().translated(e->pos());
    EXPECT_EQ(button->geometry().right(), inner.right());
    EXPECT_EQ(button->height(), inner.height());
    EXPECT_EQ(e->ButtonMarginRight(), 18);
    e->resize(300, 40);
    const QRect grown = e->contentsRect().translated(e->pos());
    EXPECT_EQ(button->geometry().right(), grown.right());
    EXPECT_EQ(button->height(), grown.height());
    delete e; // the strip data go with the edit; the button stays
    EXPECT_FALSE(button->isHidden());
}

} // namespace
