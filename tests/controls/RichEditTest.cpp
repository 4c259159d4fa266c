// The rich in-place editor: change reports behind the owner's switch, the key table, the edit
// menu and its commands (font capped at 20 points), plain-text paste, the click hand-over to the
// page window and the line layout.

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxEditRichCtrl.h"
#include "pages/FormGlobals.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/ColorEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A text field that counts what the editor calls on it.
class CRichRecordingField : public CVyxCtrlEdit
{
public:
    using CVyxCtrlEdit::CVyxCtrlEdit;
    // Counts the calls and does not pass them on to the base class, so a test sees the editor's
    // reports without the field's own reaction to them.
    void OnEditChanged() override { ++changes; }
    // Keeps each font the editor hands over, in order; the field's real font stays as it was
    // because the base class is not called.
    void SetEditFont(const QFont& font) override { fonts.push_back(font); }
    int changes = 0;
    std::vector<QFont> fonts;
};

// A page window that also records the forwarded clicks.
class CRichClickHost : public testsupport::CFormsTestHost
{
public:
    // Stores the point and the field together, so the same index in both vectors belongs to the
    // same click. The answer comes from forwardAnswer, which lets a test play a page window that
    // takes the click or one that leaves it.
    bool ForwardEditorClick(const QPoint& point, CVyxCtrl* editing) override
    {
        clicks.push_back(point);
        editors.push_back(editing);
        return forwardAnswer;
    }
    std::vector<QPoint> clicks;
    std::vector<CVyxCtrl*> editors;
    bool forwardAnswer = false;
};

// Builds an editor at (40, 30), 300 by 80, on a 600 by 400 page window, owned by a recording text
// field. Member order matters: the mode guard comes first and the host precedes the field, so they
// are built in that order and torn down in reverse, after the destructor body has already deleted
// the editor.
struct RichFixture
{
    // The extra bits are ORed onto the multiline and visible styles, so a test names only what it
    // adds.
    explicit RichFixture(std::uint32_t extraStyle = 0)
    {
        host.HostWidget()->resize(600, 400);
        field = std::make_unique<CRichRecordingField>(&host, nullptr, 7, 0);
        editor = new CVyxEditRichCtrl(field.get());
        const std::uint32_t style = CVyxEditRichCtrl::kRichMultiline | CVyxEditRichCtrl::kRichVisible | extraStyle;
        // EXPECT rather than ASSERT, because a fatal gtest assertion contains a return statement
        // and cannot be used in a constructor.
        EXPECT_TRUE(editor->Create(style, QRect(40, 30, 300, 80), host.HostWidget(), 11125));
        // Ten pixels for each character makes wrapping independent of the installed fonts: 300 px
        // hold exactly 30 characters. Tests that need the document's own layout set the model back
        // to null.
        editor->SetLineModel(std::make_shared<CFixedWidthLineModel>(10));
    }
    ~RichFixture()
    {
        // Runs before the members are destroyed, so the field and the host still exist while the
        // editor goes. Deleting a child widget also takes it off its parent's list, so the host
        // does not delete it again.
        delete editor;
        // The chooser is static and shared by all editors. Without this, a lambda installed by one
        // test would still be called in later tests, after the locals it refers to are gone.
        CVyxEditRichCtrl::s_fontChooser = saved;
    }

    testsupport::CFormsModeGuard mode{false, 1.0};
    CRichClickHost host;
    std::unique_ptr<CRichRecordingField> field;
    CVyxEditRichCtrl* editor = nullptr;
    // Copied while the fixture is being built, which is before the test body can install its own
    // chooser.
    std::function<bool(QFont&, QWidget*)> saved = CVyxEditRichCtrl::s_fontChooser;
};

// Finds the item through its object name, which is the command id in decimal. The result is null
// if the menu holds no item with that id.
QAction* RichMenuItem(QMenu& menu, int id)
{
    return menu.findChild<QAction*>(QString::number(id));
}

} // namespace

TEST(RichEdit, CreatesANamedChildOfThePageWindow)
{
    RichFixture f;
    // The lookup goes by object name, so this checks both that the control id became the name and
    // that the editor is a child of the page window.
    EXPECT_EQ(f.host.HostWidget()->findChild<CVyxEditRichCtrl*>(QStringLiteral("11125")), f.editor);
    EXPECT_EQ(f.editor->geometry(), QRect(40, 30, 300, 80));
    CVyxEditRichCtrl orphan(nullptr);
    EXPECT_FALSE(orphan.Create(0, QRect(0, 0, 10, 10), nullptr, 1)); // no parent, no window
}

// Takes the conditions for a report one at a time: the switch, the source of the text, the owner's
// type and the link to the owner. The counter must stay at 2 once any of them fails.
TEST(RichEdit, ChangesReachATextFieldOwnerOnlyWhenSwitchedOn)
{
    RichFixture f;
    f.editor->setFocus();
    QTest::keyClicks(f.editor, QStringLiteral("ab"));
    EXPECT_EQ(f.field->changes, 0); // the switch is off by default

    f.editor->SetChangeNotify(true);
    QTest::keyClicks(f.editor, QStringLiteral("cd"));
    // One report for each typed character: "c" and "d" give 2.
    EXPECT_EQ(f.field->changes, 2);
    f.editor->SetText(QStringLiteral("set by the field"));
    EXPECT_EQ(f.field->changes, 2); // the field's own text is no edit

    f.field->m_nType = kVyxMultiEdit; // another owner type never hears of changes
    QTest::keyClicks(f.editor, QStringLiteral("e"));
    EXPECT_EQ(f.field->changes, 2);

    f.editor->DetachOwner();
    // The type goes back to the one that did get reports, so only the detached owner can explain
    // the silence that follows.
    f.field->m_nType = kVyxEdit;
    QTest::keyClicks(f.editor, QStringLiteral("f"));
    EXPECT_EQ(f.field->changes, 2);
}

// Positions are gaps between characters, from 0 to the text length. In "alma fa" the second word
// starts at 5 and the text ends at 7, so Ctrl+Shift+Right with the anchor at 7 and the caret at 1
// gives 7 and 5: the anchor stays and only the caret jumps.
TEST(RichEdit, CaretKeysWordJumpsAndSelections)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const struct
    {
        const char* text;
        // An anchor greater than the active end is a selection made backward. The active end may
        // cross the anchor: from 5, 3 Shift+End gives 5, 7.
        int anchor, active; // the selection before
        int key;
        Qt::KeyboardModifiers mods;
        int wantAnchor, wantActive;
    } cases[] = {
        {"alpha beta", 2, 2, Qt::Key_Right, ctrl, 6, 6},          // inside a word: before the next one
        {"alpha beta", 6, 6, Qt::Key_Left, ctrl, 0, 0},           // back before the first word
        {"alpha beta", 8, 8, Qt::Key_Left, ctrl, 6, 6},           // to the start of the word
        {"alpha beta", 10, 10, Qt::Key_Right, none, 10, 10},      // not past the end
        {"alpha beta", 0, 0, Qt::Key_Left, none, 0, 0},           // not before 0
        {"alpha beta", 3, 3, Qt::Key_End, shift, 3, 10},          // anchor kept
        {"alpha beta", 3, 3, Qt::Key_Home, shift, 3, 0},
        {"alpha beta", 2, 5, Qt::Key_Home, none, 0, 0},           // collapses
        {"alpha beta", 2, 2, Qt::Key_Right, ctrl | shift, 2, 6},
        {"alpha beta", 2, 2, Qt::Key_Right, ctrl | Qt::AltModifier, 3, 3}, // Ctrl+Alt is no word jump
        // From a selection, forward (anchor first) and backward: Shift extends from the anchor.
        {"alma fa", 0, 2, Qt::Key_End, shift, 0, 7},
        {"alma fa", 3, 5, Qt::Key_Home, shift, 3, 0},
        {"alma fa", 5, 3, Qt::Key_End, shift, 5, 7},
        {"alma fa", 5, 3, Qt::Key_Home, shift, 5, 0},
        {"alma fa", 0, 2, Qt::Key_Right, ctrl | shift, 0, 5},
        {"alma fa", 7, 6, Qt::Key_Left, ctrl | shift, 7, 5},
        {"alma fa", 2, 7, Qt::Key_Left, ctrl | shift, 2, 5},
        {"alma fa", 7, 1, Qt::Key_Right, ctrl | shift, 7, 5},
        {"alma fa", 3, 5, Qt::Key_End, none, 7, 7},              // without Shift: collapses
    };
    RichFixture f;
    for (const auto& c : cases) {
        f.editor->SetText(QString::fromUtf8(c.text));
        QTextCursor cur = f.editor->textCursor();
        // The first call moves both ends and the second only the active one. This order is what
        // allows backward selections to be set up.
        cur.setPosition(c.anchor);
        cur.setPosition(c.active, QTextCursor::KeepAnchor);
        f.editor->setTextCursor(cur);
        // Called directly to see the return value. The key counts as handled even where the caret
        // cannot move, as with Right at position 10 of "alpha beta".
        EXPECT_TRUE(f.editor->HandleKey(c.key, c.mods)) << c.text << " key " << c.key;
        EXPECT_EQ(f.editor->SelAnchor(), c.wantAnchor) << c.text << " key " << c.key;
        EXPECT_EQ(f.editor->SelActive(), c.wantActive) << c.text << " key " << c.key;
    }
}

TEST(RichEdit, TabEnterAndEscapeGoToThePageWindow)
{
    {
        RichFixture f;
        f.editor->SetText(QStringLiteral("x"));
        f.editor->setFocus();
        QTest::keyClick(f.editor, Qt::Key_Tab);
        ASSERT_EQ(f.host.keys.size(), 1u);
        EXPECT_EQ(f.host.keys[0].key, int(Qt::Key_Tab));
        // One entry for each key handed to the page window; Tab marks the page but does not end
        // the edit.
        EXPECT_EQ(f.host.pageModified, std::vector<bool>{true}); // even with nothing typed
        EXPECT_TRUE(f.host.endEdits.empty());
        EXPECT_EQ(f.editor->Text(), QStringLiteral("x"));

        QTest::keyClick(f.editor, Qt::Key_Return); // without "want return": ends the edit
        EXPECT_EQ(f.host.endEdits, std::vector<bool>{false});
        EXPECT_EQ(f.editor->Text(), QStringLiteral("x"));
        f.editor->SetSel(0, -1);
        QTest::keyClick(f.editor, Qt::Key_Escape);
        EXPECT_EQ(f.host.endEdits, (std::vector<bool>{false, false}));
        EXPECT_FALSE(f.editor->textCursor().hasSelection()); // collapsed first
        // Tab, Return and Escape have each added one entry.
        EXPECT_EQ(f.host.pageModified.size(), 3u);
    }
    {
        // With this style Return belongs to the text: the break goes in at the caret, between "a"
        // and "b", and the page window is not told to end the edit.
        RichFixture f(CVyxEditRichCtrl::kRichWantReturn);
        f.editor->SetText(QStringLiteral("ab"));
        f.editor->SetSel(1, 1);
        f.editor->setFocus();
        QTest::keyClick(f.editor, Qt::Key_Return);
        EXPECT_TRUE(f.host.endEdits.empty());
        EXPECT_EQ(f.editor->Text(), QStringLiteral("a\nb"));
    }
    {
        // Without a page window the keys are the editor's own.
        testsupport::CFormsTestHost host;
        CVyxEditRichCtrl editor(nullptr);
        ASSERT_TRUE(editor.Create(CVyxEditRichCtrl::kRichMultiline, QRect(0, 0, 100, 40), host.HostWidget(), 1));
        // False means the key was not taken, as there is no owner through which a page window
        // could be reached.
        EXPECT_FALSE(editor.HandleKey(Qt::Key_Escape, Qt::NoModifier));
        EXPECT_FALSE(editor.HandleKey(Qt::Key_Tab, Qt::NoModifier));
        // A parent widget deletes its children, but this editor lives on the stack, so it leaves
        // the host before either of them is destroyed.
        editor.setParent(nullptr);
    }
}

TEST(RichEdit, DeleteCopyCutAndPlainPaste)
{
    RichFixture f;
    f.editor->SetText(QStringLiteral("abcd"));
    f.editor->SetSel(1, 1);
    f.editor->setFocus();
    QTest::keyClick(f.editor, Qt::Key_Delete); // nothing selected: the next character
    EXPECT_EQ(f.editor->Text(), QStringLiteral("acd"));
    // Selects "ac" of "acd", so Delete must leave only "d" and not take a further character.
    f.editor->SetSel(0, 2);
    QTest::keyClick(f.editor, Qt::Key_Delete); // the selection
    EXPECT_EQ(f.editor->Text(), QStringLiteral("d"));

    f.editor->SetText(QStringLiteral("one two"));
    f.editor->SetSel(0, 3);
    QTest::keyClick(f.editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.editor->Text(), QStringLiteral(" two"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one"));

    // Rich clipboard content arrives as its plain text, line breaks kept, quotes and "%" as typed.
    auto* mime = new QMimeData;
    // The two formats differ on purpose. Had the HTML been pasted, the text would read "bold it",
    // without the quotes, the "%" and the line break.
    mime->setHtml(QStringLiteral("<b>bold</b> <i>it</i>"));
    mime->setText(QStringLiteral("bold \"50%\"\r\nit_"));
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    f.editor->SetSel(0, -1);
    QTest::keyClick(f.editor, Qt::Key_V, Qt::ControlModifier);
    // The pair "\r\n" must become one line break, not two.
    EXPECT_EQ(f.editor->Text(), QStringLiteral("bold \"50%\"\nit_"));
    // The first fragment of the first paragraph is the word that is bold in the HTML, so any
    // formatting carried over would show here.
    const QTextCharFormat format = f.editor->document()->begin().begin().fragment().charFormat();
    EXPECT_NE(format.fontWeight(), QFont::Bold);

    // Thousands of characters are no problem.
    QApplication::clipboard()->setText(QString(5000, u'x'));
    f.editor->SetSel(0, -1);
    f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdPaste);
    EXPECT_EQ(f.editor->Text().size(), 5000);
}

TEST(RichEdit, MenuItemsAndTheirGreying)
{
    RichFixture f;
    // The clipboard is shared by the whole process, so its content is set here instead of relying
    // on what an earlier test left.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    f.editor->SetText(QStringLiteral("alpha"));
    {
        // Each state gets a newly built menu, owned by the caller, and its items are checked for
        // the selection and read-only state at that moment.
        std::unique_ptr<QMenu> menu = f.editor->BuildContextMenu();
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(texts, (QStringList{"Betűkészlet", "-", "Visszavon", "-", "Másol", "Kivág", "Töröl", "Beilleszt",
                                      "-", "Mindent kijelöl"}));
        EXPECT_FALSE(RichMenuItem(*menu, 199)->isEnabled()); // nothing to undo after the field's text
        EXPECT_FALSE(RichMenuItem(*menu, 769)->isEnabled()); // no selection
        EXPECT_FALSE(RichMenuItem(*menu, 768)->isEnabled());
        EXPECT_FALSE(RichMenuItem(*menu, 771)->isEnabled());
        EXPECT_TRUE(RichMenuItem(*menu, 770)->isEnabled());
        EXPECT_TRUE(RichMenuItem(*menu, 57642)->isEnabled());
    }
    f.editor->SetSel(0, -1);
    {
        std::unique_ptr<QMenu> menu = f.editor->BuildContextMenu();
        EXPECT_FALSE(RichMenuItem(*menu, 57642)->isEnabled()); // everything is selected already
        EXPECT_TRUE(RichMenuItem(*menu, 769)->isEnabled());
        EXPECT_TRUE(RichMenuItem(*menu, 771)->isEnabled());
    }
    f.editor->setReadOnly(true);
    // A read-only editor ignores the typing, so the undo item must still be grey afterwards.
    QTest::keyClicks(f.editor, QStringLiteral("zz"));
    {
        std::unique_ptr<QMenu> menu = f.editor->BuildContextMenu();
        EXPECT_FALSE(RichMenuItem(*menu, 199)->isEnabled());
        EXPECT_FALSE(RichMenuItem(*menu, 768)->isEnabled());
        EXPECT_FALSE(RichMenuItem(*menu, 770)->isEnabled());
        // Everything is still selected from before, and copying does not alter the text, so this
        // item stays available in a read-only editor.
        EXPECT_TRUE(RichMenuItem(*menu, 769)->isEnabled());
        EXPECT_TRUE(RichMenuItem(*menu, 32857)->isEnabled());
    }
    f.editor->setReadOnly(false);
    // The commands by id.
    f.editor->SetText(QStringLiteral("abc"));
    f.editor->SetSel(0, 1);
    EXPECT_TRUE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdClear));
    EXPECT_EQ(f.editor->Text(), QStringLiteral("bc"));
    // Undo takes back the deletion of "a" only; the text set by the field is the starting point
    // and is no undo step itself.
    EXPECT_TRUE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdUndo));
    EXPECT_EQ(f.editor->Text(), QStringLiteral("abc"));
    EXPECT_TRUE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdSelectAll));
    EXPECT_EQ(f.editor->SelEnd() - f.editor->SelStart(), 3);
    // An unknown id is reported as not handled.
    EXPECT_FALSE(f.editor->RunCommand(12345));
}

TEST(RichEdit, FontCommandCapsAtTwentyPoints)
{
    RichFixture f;
    QFont offered;
    // Stands in for the modal dialog, which would block the test. It copies the font it was
    // offered before changing it, so the starting font can be compared later.
    CVyxEditRichCtrl::s_fontChooser = [&](QFont& font, QWidget*) {
        offered = font;
        font.setFamily(QStringLiteral("Arial"));
        font.setPointSizeF(28);
        return true;
    };
    EXPECT_TRUE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdFont));
    ASSERT_EQ(f.field->fonts.size(), 1u);
    // The chooser returned 28 points and the field receives 20; the chosen family passes through
    // unchanged.
    EXPECT_EQ(f.field->fonts[0].pointSizeF(), 20.0);
    EXPECT_EQ(f.field->fonts[0].family(), QStringLiteral("Arial"));
    EXPECT_EQ(offered, f.field->OwnerFont()); // the dialog starts from the field's font

    CVyxEditRichCtrl::s_fontChooser = [](QFont&, QWidget*) { return false; };
    EXPECT_FALSE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdFont)); // cancelled: not handled
    // The count is still 1, so a cancelled choice never reaches the field.
    EXPECT_EQ(f.field->fonts.size(), 1u);

    f.editor->DetachOwner();
    // The installed chooser still answers false, so the true result cannot come from it.
    EXPECT_TRUE(f.editor->RunCommand(CVyxEditRichCtrl::kRichCmdFont)); // handled without action
}

TEST(RichEdit, ReleasedClicksAreOfferedToThePageWindow)
{
    RichFixture f;
    f.editor->SetText(QStringLiteral("abc def"));
    // The click goes to the viewport, since that is the widget inside a scroll area that receives
    // the mouse events.
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_EQ(f.host.clicks.size(), 1u);
    // The page window is given the owning field, not the editor widget.
    EXPECT_EQ(f.host.editors[0], f.field.get());
    // In the page window's coordinates (the editor sits at (40, 30)).
    EXPECT_EQ(f.host.clicks[0], f.editor->viewport()->mapTo(f.host.HostWidget(), QPoint(5, 6)));
    // 40 + 5 = 45 and 30 + 6 = 36 are lower bounds, because a frame or margin may move the
    // viewport further inside the editor.
    EXPECT_GE(f.host.clicks[0].x(), 45);
    EXPECT_GE(f.host.clicks[0].y(), 36);
    // A page window that accepts the click is still asked exactly once, which brings the count to
    // 2.
    f.host.forwardAnswer = true;
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 6));
    EXPECT_EQ(f.host.clicks.size(), 2u);
}

TEST(RichEdit, LineLayoutAndVisualLines)
{
    RichFixture f;
    // 300 px at 10 px a character: 30 a line, the first 27 after a 30-px indent.
    f.editor->SetLineLayout(18, 30, 12);
    f.editor->SetText(QString(27, u'a') + QString(30, u'b') + QStringLiteral("cc\ndd"));
    // The expected breaks rest on this width, so the test stops here if a frame or margin has
    // narrowed it.
    ASSERT_EQ(f.editor->ClientWidth(), 300);
    EXPECT_EQ(f.editor->LineCount(), 4);
    EXPECT_EQ(f.editor->Line(0), QString(27, u'a'));
    EXPECT_EQ(f.editor->Line(1), QString(30, u'b'));
    EXPECT_EQ(f.editor->Line(2), QStringLiteral("cc"));
    EXPECT_EQ(f.editor->Line(3), QStringLiteral("dd"));
    // The index counts characters from the start of the text: 27 + 30, two for "cc" and one for
    // the line break, which makes 60. Soft wraps add nothing.
    EXPECT_EQ(f.editor->LineIndex(3), 27 + 30 + 3);
    // Lines count from 0, so 4 is one past the last and gives -1.
    EXPECT_EQ(f.editor->LineIndex(4), -1);

    // Every paragraph has the fixed pitch; only the first is indented, also after typing.
    f.editor->SetText(QStringLiteral("x"));
    f.editor->SetSel(1, 1);
    // Inserts through a cursor and so past the editor's key handling. A new paragraph normally
    // inherits the format of the one before it, so the 30-px indent has to be removed from the
    // second one.
    f.editor->textCursor().insertText(QStringLiteral("\ny"));
    const QTextBlock first = f.editor->document()->begin();
    const QTextBlock second = first.next();
    ASSERT_TRUE(second.isValid());
    EXPECT_EQ(first.blockFormat().textIndent(), 30);
    EXPECT_EQ(second.blockFormat().textIndent(), 0);
    EXPECT_EQ(second.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
    EXPECT_EQ(second.blockFormat().lineHeight(), 18);
    // The third layout value is the space above the text: it moves the viewport down inside the
    // editor.
    EXPECT_EQ(f.editor->viewport()->geometry().top(), 12);
}

TEST(RichEdit, DocumentLayoutKeepsThePitchAtEveryZoom)
{
    // Three lines of a chain 20 px apart at 100 %, 30 px at 150 %; the editor lies over them with
    // the first line indented. QUILLON_SHOT_DIR=dir saves the pictures.
    for (const double zoom : {1.0, 1.5}) {
        RichFixture f;
        f.editor->SetLineModel(nullptr); // the document's own layout
        QWidget* host = f.host.HostWidget();
        const int pitch = int(20 * zoom);
        const int indent = int(60 * zoom);
        // The height holds three lines plus the space above them: 3 * 20 + 8 = 68 at 100 %, 3 * 30
        // + 12 = 102 at 150 %.
        f.editor->setGeometry(QRect(int(40 * zoom), int(30 * zoom), int(300 * zoom), 3 * pitch + int(8 * zoom)));
        QFont font(QStringLiteral("DejaVu Sans"));
        // A pixel size, unlike a point size, does not vary with the screen's resolution.
        font.setPixelSize(int(12 * zoom));
        f.editor->setFont(font);
        f.editor->SetLineLayout(pitch, indent, int(8 * zoom));
        f.editor->SetBackgroundColor(0xC0FFFF);
        f.editor->SetText(QStringLiteral("Első sor a behúzással\nmásodik sor\nharmadik"));
        host->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.editor->LineCount(), 3);
        EXPECT_EQ(f.editor->Line(1), QStringLiteral("második sor"));
        QAbstractTextDocumentLayout* layout = f.editor->document()->documentLayout();
        const QTextBlock first = f.editor->document()->begin();
        const qreal top1 = layout->blockBoundingRect(first).top();
        const qreal top2 = layout->blockBoundingRect(first.next()).top();
        const qreal top3 = layout->blockBoundingRect(first.next().next()).top();
        // Compares distances between paragraph tops, because the tops are in document coordinates
        // and leave out the viewport's offset.
        EXPECT_DOUBLE_EQ(top2 - top1, pitch) << zoom;
        EXPECT_DOUBLE_EQ(top3 - top2, pitch) << zoom;
        EXPECT_DOUBLE_EQ(first.layout()->lineAt(0).x(), indent) << zoom;
        // Without the variable nothing is written, so ordinary runs leave no files behind.
        if (const char* dir = std::getenv("QUILLON_SHOT_DIR")) {
            QImage shot = host->grab(QRect(0, 0, int(400 * zoom), int(140 * zoom))).toImage();
            QPainter p(&shot);
            p.setPen(Qt::blue);
            // The lines are drawn at the lower edge of each text row: at 100 % that is 38 + 20 *
            // i, so 58, 78 and 98.
            for (int i = 1; i <= 3; ++i) // the chain's lines under the editor
                p.drawLine(int(40 * zoom), int(30 * zoom) + int(8 * zoom) + i * pitch, int(340 * zoom),
                           int(30 * zoom) + int(8 * zoom) + i * pitch);
            // Painting has to finish before the image is saved.
            p.end();
            shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/richedit-%1.png").arg(int(zoom * 100)));
        }
    }
}

TEST(RichEdit, VisualLinesOfAHiddenEditor)
{
    // Fields measure their lines before the page window is shown: the layout is made on demand.
    RichFixture f;
    f.editor->SetLineModel(nullptr);
    // Guards the premise: on a visible window the layout might already exist and the test would
    // prove nothing.
    ASSERT_FALSE(f.host.HostWidget()->isVisible());
    f.editor->SetText(QStringLiteral("egy\nkettő\nhárom"));
    EXPECT_EQ(f.editor->LineCount(), 3);
    EXPECT_EQ(f.editor->Line(2), QStringLiteral("három"));
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("szó ");
    f.editor->SetText(words);
    const int lines = f.editor->LineCount();
    // The exact number of lines depends on the font, so the test asks only for more than one.
    EXPECT_GT(lines, 1); // wrapped at the editor's width
    QString joined;
    for (int i = 0; i < lines; ++i)
        joined += f.editor->Line(i);
    // Joining the lines must give back all 240 characters, so no blank may be dropped where a line
    // wraps.
    EXPECT_EQ(joined, words); // soft-wrapped lines keep their blanks
}
