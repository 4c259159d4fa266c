// The ruler rich-text editor: its parts' layout, tab stops dragged on the ruler, indent and
// outdent over the tab stops, the toolbar following the selection and sending the font messages,
// the colour picker's popup, the font combos and the info-text dialog over a recorded group.

#include "widgets/CColourPicker.h"
#include "widgets/CFontCombos.h"
#include "widgets/CRRECRuler.h"
#include "widgets/CRRECToolbar.h"
#include "widgets/CRulerRichEditCtrl.h"
#include "widgets/CRulerRichEditCtrlDlg.h"

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/DialogLook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

QRect PartGeometry(const CRulerRichEditCtrl& editor, const char* name)
{
    // Parts are named by their numbers, and only the editor's direct children count, so a widget
    // deeper inside a part cannot be taken for one. A missing part gives a null rectangle, which
    // fails the comparison and does not crash the test.
    auto* part = editor.findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    return part ? part->geometry() : QRect();
}

void SendRulerMouse(QWidget* ruler, QEvent::Type type, QPoint at)
{
    // buttons() holds the state after the event, so a release of the left button carries none.
    // sendEvent runs the ruler's handler before it returns, and the caller can check the editor at
    // once.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, ruler->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(ruler, &event);
}

class RulerEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layout numbers in the tests are counted from the 640 by 320 rectangle. The parent is
        // shown because isVisible of a part is false as long as an ancestor is hidden.
        parent.resize(700, 400);
        ASSERT_TRUE(editor.Create(QRect(0, 0, 640, 320), &parent, 100));
        parent.show();
    }
    void SelectAll()
    {
        // textCursor() returns a copy, so a selection takes effect only when the cursor is set
        // back.
        QTextCursor c = editor.GetRichEditCtrl().textCursor();
        c.select(QTextCursor::Document);
        editor.GetRichEditCtrl().setTextCursor(c);
    }
    void Select(int from, int to)
    {
        QTextCursor c = editor.GetRichEditCtrl().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor.GetRichEditCtrl().setTextCursor(c);
    }
    QTextCharFormat FormatAt(int position)
    {
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // wanted position: FormatAt(1) reads the second letter. The cursor is a separate one, and
        // the selection in the editor stays as it was.
        QTextCursor c(editor.GetRichEditCtrl().document());
        c.setPosition(position + 1);
        return c.charFormat();
    }

    // The order matters: members are destroyed in reverse, so the editor goes first and leaves its
    // parent's child list. The other way round the parent would delete a child that is a member
    // and not on the heap.
    QWidget parent;
    CRulerRichEditCtrl editor;
};

TEST_F(RulerEditorTest, PartsStackAndFollowToolbarAndRulerSwitches)
{
    EXPECT_EQ(editor.objectName(), QStringLiteral("100"));
    // The toolbar is 28 pixels high and the ruler 26; a hidden part gives its height to those
    // below it. With both shown the edit starts at 28 + 26 = 54 and gets 320 - 54 = 266 pixels.
    const struct
    {
        bool toolbar, ruler;
        int rulerTop, editTop, lineTop;
    } cases[] = {
        {true, true, 28, 54, 31},
        {false, true, 0, 26, 3},
        {true, false, 28, 28, 31},
        {false, false, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toolbar << c.ruler);
        editor.ShowToolbar(c.toolbar);
        editor.ShowRuler(c.ruler);
        EXPECT_EQ(editor.GetToolbar()->isVisible(), c.toolbar);
        EXPECT_EQ(editor.GetRuler()->isVisible(), c.ruler);
        if (c.toolbar) {
            EXPECT_EQ(PartGeometry(editor, "10"), QRect(0, 0, 640, 28));
        }
        if (c.ruler) {
            EXPECT_EQ(PartGeometry(editor, "11"), QRect(0, c.rulerTop, 640, 26));
        }
        EXPECT_EQ(PartGeometry(editor, "12"), QRect(0, c.editTop, 640, 320 - c.editTop));
        // The drag line of a tab starts 3 pixels below the toolbar (or the window's top).
        const int x = editor.m_nMargin + editor.m_arrTabs[0];
        // The first argument 1 starts the drag and shows the line, and 0 ends it. Calling the
        // handler directly also serves the rows where the ruler is hidden and a user could not
        // press on it.
        editor.OnTrackRuler(1, QPoint(x, 18));
        ASSERT_NE(editor.TrackLine(), nullptr);
        EXPECT_TRUE(editor.TrackLine()->isVisible());
        EXPECT_EQ(editor.TrackLine()->geometry().top(), c.lineTop);
        EXPECT_EQ(editor.TrackLine()->geometry().left(), x);
        editor.OnTrackRuler(0, QPoint(x, 18));
        EXPECT_FALSE(editor.TrackLine()->isVisible());
    }
    // Resizing keeps the edit to the bottom.
    editor.ShowToolbar(true);
    editor.ShowRuler(true);
    editor.resize(500, 250);
    EXPECT_EQ(PartGeometry(editor, "12"), QRect(0, 54, 500, 196));
}

TEST_F(RulerEditorTest, DefaultTabStopsAndTheirPixels)
{
    const std::vector<int> tabs = editor.GetParagraphTabs();
    ASSERT_EQ(tabs.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(tabs[size_t(i)], 640 * (i + 1));
    // Each stop is rounded from its own twip value and not summed from rounded steps: at 96 pixels
    // to the inch 640 twips are 42.67 and give 43, while 1280 are 85.33 and give 85, not 86.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(editor.m_arrTabs[size_t(i)], int(640.0 * (i + 1) * editor.m_nPhysicalInch / 1440 + 0.5));
    EXPECT_EQ(editor.GetRuler()->m_arrTabs, editor.m_arrTabs);
    EXPECT_EQ(editor.GetRuler()->m_nMargin, editor.m_nMargin);
    // Each stop is drawn as a small T under the band's reference line.
    QImage image(editor.GetRuler()->size(), QImage::Format_RGB32);
    editor.GetRuler()->render(&image);
    // e is (26 - 8) / 2 = 9. Row 20 is sampled on the stem of the mark and row 17 two pixels to
    // the left, on its bar; 12 pixels to the right the band must be free of black.
    const int e = (26 - 8) / 2;
    for (int i : {0, 3}) {
        const int x = editor.m_nMargin + editor.m_arrTabs[size_t(i)];
        EXPECT_EQ(image.pixelColor(x, e + 11), QColor(Qt::black)) << i;
        EXPECT_EQ(image.pixelColor(x - 2, e + 8), QColor(Qt::black)) << i;
        EXPECT_NE(image.pixelColor(x + 12, e + 11), QColor(Qt::black)) << i;
    }
    // A paragraph with fewer stops goes on at the default spacing.
    editor.SetRTF(QStringLiteral("{\\rtf1\\tx1000\\tx1500 a\\par}"));
    // The loaded paragraph has two stops; the list is filled up to 32 from the last of them, 1500
    // + 640 = 2140.
    const std::vector<int> loaded = editor.GetParagraphTabs();
    ASSERT_EQ(loaded.size(), 32u);
    EXPECT_EQ(loaded[0], 1000);
    EXPECT_EQ(loaded[1], 1500);
    EXPECT_EQ(loaded[2], 2140);
}

TEST_F(RulerEditorTest, DraggingATabOnTheRulerMovesItWithinItsNeighbours)
{
    QWidget* ruler = editor.GetRuler();
    const int margin = editor.m_nMargin;
    const int tab0 = editor.m_arrTabs[0];
    const int tab1 = editor.m_arrTabs[1];
    // Grabbed one pixel right of the stop: the offset is kept while dragging.
    SendRulerMouse(ruler, QEvent::MouseButtonPress, QPoint(margin + tab0 + 1, 18));
    EXPECT_EQ(editor.m_nMovingTab, 0);
    EXPECT_EQ(editor.m_nGrabOffset, 1);
    SendRulerMouse(ruler, QEvent::MouseMove, QPoint(margin + tab0 + 1 + 20, 18));
    // The tracked position is the mouse less the grab offset: margin + tab0 + 21 - 1.
    EXPECT_EQ(editor.m_nTrackPos, margin + tab0 + 20);
    SendRulerMouse(ruler, QEvent::MouseButtonRelease, QPoint(margin + tab0 + 21, 18));
    EXPECT_EQ(editor.m_nMovingTab, -1);
    const int moved = tab0 + 20;
    // The drop is converted back to twips and rounded to the nearest: at 96 pixels to the inch 43
    // + 20 = 63 pixels give 63 * 15 = 945. The pixel value has to agree with what these twips
    // convert to, as the next check shows.
    EXPECT_EQ(editor.GetParagraphTabs()[0], int(moved * 1440.0 / editor.m_nPhysicalInch + 0.5));
    EXPECT_EQ(editor.m_arrTabs[0], editor.TwipsToPixels(editor.GetParagraphTabs()[0]));
    EXPECT_TRUE(editor.GetRTF().contains(QStringLiteral("\\tx%1").arg(editor.GetParagraphTabs()[0])));

    // Dragged far right, the second stop stops 3 pixels before the third; left, 3 after the first.
    SendRulerMouse(ruler, QEvent::MouseButtonPress, QPoint(margin + tab1, 18));
    EXPECT_EQ(editor.m_nMovingTab, 1);
    SendRulerMouse(ruler, QEvent::MouseMove, QPoint(margin + 400, 18));
    // The mouse is beyond the third stop, which at 96 pixels to the inch lies 128 pixels from the
    // margin, so the neighbour and not the mouse sets the position.
    EXPECT_EQ(editor.m_nTrackPos, margin + editor.m_arrTabs[2] - 3);
    SendRulerMouse(ruler, QEvent::MouseMove, QPoint(0, 18));
    EXPECT_EQ(editor.m_nTrackPos, margin + editor.m_arrTabs[0] + 3);
    SendRulerMouse(ruler, QEvent::MouseButtonRelease, QPoint(0, 18));
    EXPECT_EQ(editor.m_arrTabs[1], editor.m_arrTabs[0] + 3);

    // A press beside every stop, or below the hot band, moves nothing.
    for (const QPoint at : {QPoint(margin + editor.m_arrTabs[5] + 10, 18), QPoint(margin + editor.m_arrTabs[5], 5)}) {
        // The first point is 10 pixels right of a stop, too far away to pick it up. The second has
        // exactly the x of a stop, but row 5 is outside the band that reacts.
        SendRulerMouse(ruler, QEvent::MouseButtonPress, at);
        EXPECT_EQ(editor.m_nMovingTab, -1);
        SendRulerMouse(ruler, QEvent::MouseButtonRelease, at);
    }
}

TEST_F(RulerEditorTest, IndentAndOutdentStepOverTheTabStops)
{
    // Indent goes to the first stop beyond the current indent and outdent to the last one before
    // it, so an indent that sits on a stop moves by a whole step. The last default stop is 32 *
    // 640 = 20480 twips: from 21000 there is nowhere further to go, and below the first stop
    // outdent ends at 0.
    const struct
    {
        const char* name;
        int startIndent; // twips, as \li with \fi0
        bool indent;
        int expected;
    } cases[] = {
        {"indent from 0", 0, true, 640},
        {"indent from a stop", 640, true, 1280},
        {"indent between stops", 700, true, 1280},
        {"indent beyond the last stop", 21000, true, 21000},
        {"outdent between stops", 700, false, 640},
        {"outdent from a stop", 1280, false, 640},
        {"outdent below the first stop", 300, false, 0},
        {"outdent from 0", 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.SetRTF(QStringLiteral("{\\rtf1\\li%1 Szöveg\\par}").arg(c.startIndent));
        editor.GetRichEditCtrl().moveCursor(QTextCursor::Start);
        ASSERT_EQ(editor.GetStartIndent(), c.startIndent);
        editor.OnCommand(c.indent ? 28 : 29);
        EXPECT_EQ(editor.GetStartIndent(), c.expected);
    }
    // Start indent and offset are both the stop: the following lines twice as far in.
    editor.SetRTF(QStringLiteral("{\\rtf1 Szöveg\\par}"));
    editor.OnCommand(28);
    // \fi is relative to \li: the first line starts at 1280 - 640 = 640, which is the start
    // indent, and the following lines at 1280.
    const QString rtf = editor.GetRTF();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\li1280"))) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\fi-640"))) << rtf.toStdString();
}

TEST_F(RulerEditorTest, ToolbarFollowsTheSelectionAndMixedFacesLeaveTheCombo)
{
    QStringList families = QFontDatabase::families();
    if (families.size() < 3)
        GTEST_SKIP() << "fewer than three fonts installed";
    const QString a = families[0], b = families[1], c = families[2];
    // Both runs are 14 points, \fs28, and differ in face and weight. The text is "egyketto", since
    // the space after \b0 only ends the control word: 0 to 3 selects the bold run, and 4 to 6 lies
    // inside the other.
    editor.SetRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 %1;}{\\f1 %2;}}\\f0\\fs28\\b egy\\f1\\b0 ketto\\par}").arg(a, b));
    CRRECToolbar* toolbar = editor.GetToolbar();
    // c is used in neither run, so finding it in the combo after SelectAll proves that the mixed
    // selection did not write a face of its own there.
    toolbar->SetFontName(c);
    ASSERT_EQ(toolbar->m_wndFont->currentText(), c);
    SelectAll();
    EXPECT_EQ(toolbar->m_wndFont->currentText(), c); // mixed faces: unchanged
    EXPECT_EQ(toolbar->m_wndSize->currentText(), QStringLiteral("14"));
    EXPECT_FALSE(toolbar->IsButtonChecked(22)); // mixed bold
    Select(0, 3);
    EXPECT_EQ(toolbar->m_wndFont->currentText(), a);
    EXPECT_TRUE(toolbar->IsButtonChecked(22));
    Select(4, 6);
    EXPECT_EQ(toolbar->m_wndFont->currentText(), b);
    EXPECT_FALSE(toolbar->IsButtonChecked(22));
}

TEST_F(RulerEditorTest, FaceNotInstalledShowsItsNameInTheFontComboAndIsKept)
{
    const QString missing = QStringLiteral("Nincs Ilyen Betutipus");
    ASSERT_FALSE(QFontDatabase::families().contains(missing));
    editor.SetRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 %1;}}\\f0 alma\\par}").arg(missing));
    Select(0, 4);
    CRRECToolbar* toolbar = editor.GetToolbar();
    // Index -1 means that no list entry is chosen; the name stands in the edit line alone.
    EXPECT_EQ(toolbar->m_wndFont->currentIndex(), -1);
    EXPECT_EQ(toolbar->m_wndFont->currentText(), missing);
    EXPECT_EQ(toolbar->m_wndFont->lineEdit()->cursorPosition(), 0); // its start in view
    EXPECT_TRUE(editor.GetRTF().contains(missing)) << editor.GetRTF().toStdString();
}

TEST_F(RulerEditorTest, ButtonsAndFontMessagesFormatTheSelection)
{
    editor.SetRTF(QStringLiteral("{\\rtf1 alma korte\\par}"));
    CRRECToolbar* toolbar = editor.GetToolbar();
    Select(0, 4);
    // Bold, italic and underline toggle their buttons and the selection (the toolbar button
    // runs the command once, whatever its own toggling).
    toolbar->Button(22)->trigger();
    EXPECT_TRUE(toolbar->IsButtonChecked(22));
    EXPECT_EQ(FormatAt(1).fontWeight(), QFont::Bold);
    toolbar->Button(22)->trigger();
    EXPECT_FALSE(toolbar->IsButtonChecked(22));
    EXPECT_NE(FormatAt(1).fontWeight(), QFont::Bold);
    editor.OnCommand(23);
    EXPECT_TRUE(FormatAt(1).fontItalic());
    editor.OnCommand(24);
    EXPECT_TRUE(FormatAt(1).fontUnderline());
    EXPECT_FALSE(FormatAt(6).fontItalic());

    // The size combo, the face combo and the colour picker send their messages.
    const int fourteen = toolbar->m_wndSize->findText(QStringLiteral("14"));
    ASSERT_GE(fourteen, 0);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the test
    // sends it itself.
    emit toolbar->m_wndSize->activated(fourteen);
    EXPECT_EQ(FormatAt(1).fontPointSize(), 14.0);
    if (toolbar->m_wndFont->count() > 0) {
        emit toolbar->m_wndFont->activated(0);
        EXPECT_EQ(FormatAt(1).fontFamilies().toStringList().value(0), toolbar->m_wndFont->itemText(0));
    }
    emit toolbar->m_wndColour->notify(CPN_SELENDOK, ColourRef(255, 0, 0));
    EXPECT_EQ(FormatAt(1).foreground().color(), QColor(255, 0, 0));
    emit toolbar->m_wndColour->notify(CPN_SELCHANGE, ColourRef(0, 0, 255)); // tracking only
    EXPECT_EQ(FormatAt(1).foreground().color(), QColor(255, 0, 0));
    emit toolbar->m_wndColour->notify(CPN_SELENDOK, CLR_DEFAULT);
    // The default colour is the absence of a foreground brush, not black, so the text follows the
    // palette.
    EXPECT_EQ(FormatAt(1).foreground().style(), Qt::NoBrush);
    EXPECT_EQ(FormatAt(1).fontPointSize(), 14.0); // other properties kept
    EXPECT_TRUE(FormatAt(1).fontItalic());

    // Alignment: only an unchecked button changes it; the buttons follow.
    editor.OnCommand(26);
    // 25, 26 and 27 act as one group: checking one of them clears the one checked before.
    EXPECT_EQ(editor.GetRichEditCtrl().textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(toolbar->IsButtonChecked(26));
    EXPECT_FALSE(toolbar->IsButtonChecked(25));
    editor.OnCommand(27);
    EXPECT_TRUE(toolbar->IsButtonChecked(27));
    EXPECT_FALSE(toolbar->IsButtonChecked(26));
    editor.OnCommand(25);
    EXPECT_TRUE(toolbar->IsButtonChecked(25));

    // Bullets on and off.
    editor.OnCommand(30);
    EXPECT_NE(editor.GetRichEditCtrl().textCursor().block().textList(), nullptr);
    EXPECT_TRUE(toolbar->IsButtonChecked(30));
    EXPECT_TRUE(editor.GetRTF().contains(QStringLiteral("\\pnlvlblt")) || editor.GetRTF().contains(QStringLiteral("\\ls")));
    editor.OnCommand(30);
    EXPECT_EQ(editor.GetRichEditCtrl().textCursor().block().textList(), nullptr);
    EXPECT_FALSE(toolbar->IsButtonChecked(30));
    EXPECT_FALSE(editor.OnCommand(31));
}

TEST_F(RulerEditorTest, FontAndColourDialogsStartFromTheSelectionAndSetIt)
{
    editor.SetRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Alfa;}{\\f1 Beta;}}{\\colortbl;\\red0\\green128\\blue0;}"
                                 "\\f0\\fs28\\b\\cf1 alma\\f1\\fs20\\b0 korte\\par}"));
    std::vector<QFont> asked;
    std::optional<QFont> answer;
    // The hook takes the place of the modal dialog: it records the font offered and returns
    // answer, where an empty optional means cancel. It holds references to locals of this test and
    // is therefore removed before they go out of scope.
    CRulerRichEditCtrl::SetFontDialogHook([&](const QFont& initial) {
        asked.push_back(initial);
        return answer;
    });
    Select(0, 4);
    editor.OnCommand(20); // cancelled: nothing changes
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].family(), QStringLiteral("Alfa"));
    EXPECT_EQ(asked[0].pointSize(), 14);
    EXPECT_TRUE(asked[0].bold());
    EXPECT_EQ(FormatAt(1).fontPointSize(), 14.0);
    // A weight other than exactly bold is not bold; size, face, italic and underline are set.
    QFont chosen(QStringLiteral("Gamma"));
    chosen.setPointSizeF(11.5);
    chosen.setWeight(QFont::DemiBold);
    chosen.setItalic(true);
    answer = chosen;
    editor.OnCommand(20);
    EXPECT_EQ(FormatAt(1).fontPointSize(), 11.5);
    EXPECT_EQ(FormatAt(1).fontFamilies().toStringList().value(0), QStringLiteral("Gamma"));
    EXPECT_NE(FormatAt(1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(1).fontItalic());
    EXPECT_EQ(FormatAt(1).foreground().color(), QColor(0, 128, 0)); // the colour stays
    // Mixed sizes and weights: the dialog starts from the default size and a plain weight.
    SelectAll();
    answer.reset();
    editor.OnCommand(20);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].pointSize(), 10);
    CRulerRichEditCtrl::SetFontDialogHook({});

    std::vector<QColor> colours;
    CRulerRichEditCtrl::SetColourDialogHook([&](const QColor& initial) {
        colours.push_back(initial);
        return std::optional<QColor>(QColor(200, 0, 0));
    });
    Select(0, 4);
    // The first call recolours "alma" and leaves "korte" green, which is what makes the selection
    // of the second call mixed. That call then sets both, as the check at position 6 shows.
    editor.OnCommand(21);
    SelectAll();
    editor.OnCommand(21);
    CRulerRichEditCtrl::SetColourDialogHook({});
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], QColor(0, 128, 0)); // uniform: the selection's colour
    EXPECT_EQ(colours[1], QColor(0, 0, 0)); // mixed colours start from black
    EXPECT_EQ(FormatAt(6).foreground().color(), QColor(200, 0, 0));
}

TEST_F(RulerEditorTest, RtfRoundTripsAndReadOnlyHolds)
{
    editor.SetRTF(QStringLiteral("{\\rtf1 {\\b Kiemelt} sz\\'f6veg\\par}"));
    EXPECT_EQ(editor.GetText(), QStringLiteral("Kiemelt szöveg"));
    // host is declared before copy and later for the same reason as the fixture's parent: it has
    // to outlive the editors that are its children.
    QWidget host;
    CRulerRichEditCtrl copy;
    ASSERT_TRUE(copy.Create(QRect(0, 0, 300, 200), &host, 7));
    copy.SetRTF(editor.GetRTF());
    EXPECT_EQ(copy.GetText(), editor.GetText());
    EXPECT_EQ(copy.GetRTF(), editor.GetRTF());
    editor.SetReadOnly(true);
    EXPECT_TRUE(editor.GetRichEditCtrl().isReadOnly());
    // Remembered before creation, applied by it.
    CRulerRichEditCtrl later;
    later.SetReadOnly(true);
    ASSERT_TRUE(later.Create(QRect(0, 0, 300, 200), &host, 8));
    EXPECT_TRUE(later.GetRichEditCtrl().isReadOnly());
}

// ---------------------------------------------------------------------------------------------
// Colour picker and popup

TEST(ColourPopupRules, ArrowKeysWalkTheGridAndTheBoxes)
{
    constexpr int D = CColourPopup::kItemDefault;
    constexpr int C = CColourPopup::kItemCustom;
    constexpr int N = CColourPopup::kItemNone;
    // The grid has 40 cells in rows of 8. Left and Right walk a ring of default box, cells 0 to 39
    // and custom box, with absent boxes left out: 39 Right gives C, without a custom box D, and
    // without both 0. Up and Down move by 8: 27 + 8 = 35, while 35 + 8 = 43 is off the grid and
    // leads to the custom box. A key that is not an arrow leaves the item as it is.
    const struct
    {
        int current, key;
        bool hasDefault, hasCustom;
        int expected;
    } cases[] = {
        {39, Qt::Key_Right, true, true, C},   // White to "More Colours..."
        {39, Qt::Key_Right, true, false, D},
        {39, Qt::Key_Right, false, false, 0},
        {7, Qt::Key_Right, true, true, 8},    // wraps to the next row
        {8, Qt::Key_Left, true, true, 7},
        {0, Qt::Key_Left, true, true, D},
        {0, Qt::Key_Left, false, true, C},
        {0, Qt::Key_Left, false, false, 39},
        {3, Qt::Key_Up, true, true, D},
        {11, Qt::Key_Up, true, true, 3},
        {35, Qt::Key_Down, true, true, C},
        {27, Qt::Key_Down, true, true, 35},
        {D, Qt::Key_Left, true, true, C},
        {D, Qt::Key_Up, true, false, 39},
        {D, Qt::Key_Right, true, true, 0},
        {D, Qt::Key_Down, true, true, 0},
        {C, Qt::Key_Left, true, true, 39},
        {C, Qt::Key_Right, true, true, D},
        {C, Qt::Key_Right, false, true, 0},
        {C, Qt::Key_Down, true, true, D},
        {N, Qt::Key_Left, true, true, D},
        {N, Qt::Key_Up, false, true, C},
        {N, Qt::Key_Right, true, true, C},
        {N, Qt::Key_Down, true, false, D},
        {N, Qt::Key_Down, false, false, 0},
        {12, Qt::Key_A, true, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " key " << c.key);
        EXPECT_EQ(CColourPopup::NextItem(c.current, c.key, c.hasDefault, c.hasCustom), c.expected);
    }
    // The default colour starts on its own box, or on the custom box where that is absent. A
    // colour found in the table starts on its cell, and one that is not, with no custom box to
    // stand for it, on no item.
    EXPECT_EQ(CColourPopup::FindInitialItem(CLR_DEFAULT, true, true), D);
    EXPECT_EQ(CColourPopup::FindInitialItem(CLR_DEFAULT, false, true), C);
    EXPECT_EQ(CColourPopup::FindInitialItem(ColourRef(255, 255, 255), true, true), 39);
    EXPECT_EQ(CColourPopup::FindInitialItem(ColourRef(1, 2, 3), true, false), N);
    EXPECT_STREQ(ColourTable()[35].name, "Pale green ");
}

TEST(ColourPopupRules, PopupStaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect picker(900, 760, 64, 22);
    // Past the right and the bottom: moved left, and above the picker.
    const QRect placed = CColourPopup::KeepOnScreen(QRect(QPoint(900, 782), QSize(150, 120)), picker, screen);
    // QRect::right() and bottom() are the last pixels inside: right is 999, so the popup of width
    // 150 starts at 850; bottom is 759, one row above the picker's top of 760, so it starts at
    // 640.
    EXPECT_EQ(placed.right(), screen.right());
    EXPECT_EQ(placed.bottom(), picker.top() - 1);
    const QRect left = CColourPopup::KeepOnScreen(QRect(QPoint(-20, 10), QSize(150, 120)), picker, screen);
    EXPECT_EQ(left.topLeft(), QPoint(0, 10));
}

class ColourPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker.setText(QStringLiteral("Color"));
        picker.resize(64, 24);
        picker.SetTrackSelection(true);
        picker.SetColour(ColourRef(255, 255, 255));
        picker.show();
        QObject::connect(&picker, &CColourPicker::notify, [this](int code, COLORREF colour) {
            codes.push_back(code);
            colours.push_back(colour);
        });
    }
    // The hook is static and outlives the test, while the lambda given to it refers to the test's
    // locals.
    void TearDown() override { CColourPopup::SetColourDialogHook({}); }
    void Key(QWidget* w, int key) { QTest::keyClick(w, Qt::Key(key)); }

    CColourPicker picker;
    std::vector<int> codes;
    std::vector<COLORREF> colours;
};

TEST_F(ColourPickerTest, AutomaticIsReportedAsTheDefaultColour)
{
    // QPointer becomes null when the popup is deleted, which is how the tests tell that it is
    // gone.
    QPointer<CColourPopup> popup = picker.OpenPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(picker.IsActive());
    EXPECT_EQ(popup->CurrentItem(), 39);
    // Up from White to the row above, then Up four rows more to the default box.
    for (int i = 0; i < 5; ++i)
        Key(popup, Qt::Key_Up);
    // The way up is 39, 31, 23, 15, 7 and then off the top row to the default box: five presses.
    EXPECT_EQ(popup->CurrentItem(), CColourPopup::kItemDefault);
    EXPECT_EQ(picker.GetColour(), CLR_DEFAULT); // tracking follows the hot item
    Key(popup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(popup);
    EXPECT_FALSE(picker.IsActive());
    EXPECT_EQ(picker.GetColour(), CLR_DEFAULT);
    // Tracking may report selection changes in between, so the sequence is checked at its ends:
    // the drop-down comes first, and the close-up comes just before the result.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), CPN_DROPDOWN);
    EXPECT_EQ(codes[codes.size() - 2], CPN_CLOSEUP);
    EXPECT_EQ(codes.back(), CPN_SELENDOK);
    EXPECT_EQ(colours.back(), CLR_DEFAULT);
    // Drawn without crashing: swatch in the button face, text in black.
    QImage image(picker.size(), QImage::Format_ARGB32);
    picker.render(&image);
}

TEST_F(ColourPickerTest, CancelledColourDialogCancelsThePopup)
{
    int dialogs = 0;
    std::optional<COLORREF> answer;
    CColourPopup::SetColourDialogHook([&](COLORREF initial) {
        ++dialogs;
        EXPECT_EQ(initial, ColourRef(255, 255, 255));
        return answer;
    });
    QPointer<CColourPopup> popup = picker.OpenPopup();
    Key(popup, Qt::Key_Left); // from White to the neighbour: tracked
    EXPECT_EQ(picker.GetColour(), ColourTable()[38].colour);
    Key(popup, Qt::Key_Right);
    Key(popup, Qt::Key_Right); // to "More Colours..."
    // From 39 Left goes to 38, the first Right back to 39 and the second to the custom box; Space
    // then asks for a colour, which calls the hook.
    ASSERT_EQ(popup->CurrentItem(), CColourPopup::kItemCustom);
    Key(popup, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(popup);
    EXPECT_EQ(codes.back(), CPN_SELENDCANCEL);
    EXPECT_EQ(picker.GetColour(), ColourRef(255, 255, 255)); // the initial colour again

    // The hook refers to answer, so giving it a value turns the next dialog from cancelled into
    // accepted. Its check for white as the initial colour holds again because the cancelled popup
    // restored white.
    answer = ColourRef(10, 20, 30);
    popup = picker.OpenPopup();
    Key(popup, Qt::Key_Right);
    Key(popup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(codes.back(), CPN_SELENDOK);
    EXPECT_EQ(picker.GetColour(), ColourRef(10, 20, 30));

    // Esc cancels; a click on a cell chooses it.
    popup = picker.OpenPopup();
    Key(popup, Qt::Key_Left);
    Key(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(codes.back(), CPN_SELENDCANCEL);
    EXPECT_EQ(picker.GetColour(), ColourRef(10, 20, 30));
    popup = picker.OpenPopup();
    // Cell 16 is the first of the third row, 2 * 8. The mouse is moved there before the click, as
    // a user's would be, so that the cell can become the hot item.
    const QPoint red = popup->ItemRect(16).center();
    QTest::mouseMove(popup, red);
    QTest::mouseClick(popup, Qt::LeftButton, {}, red);
    QApplication::processEvents();
    EXPECT_EQ(codes.back(), CPN_SELENDOK);
    EXPECT_EQ(picker.GetColour(), ColourRef(255, 0, 0));
}

TEST(ColourPickerLifetime, PickerDestroyedWithItsPopupOpen)
{
    // The picker is on the heap so that the test can destroy it while its popup is open. No events
    // are processed before the last check: the popup must go together with the picker and not wait
    // for the event loop.
    auto picker = std::make_unique<CColourPicker>();
    picker->show();
    QPointer<CColourPopup> popup = picker->OpenPopup();
    ASSERT_TRUE(popup);
    picker.reset();
    EXPECT_FALSE(popup);
}

TEST(FontCombos, ExactFaceSelectionAndTheSizeList)
{
    CFontComboBox fonts;
    fonts.addItem(QStringLiteral("Arial"));
    fonts.addItem(QStringLiteral("Times New Roman"));
    EXPECT_TRUE(fonts.SelectFontName(QStringLiteral("Times New Roman")));
    EXPECT_EQ(fonts.currentIndex(), 1);
    EXPECT_FALSE(fonts.SelectFontName(QStringLiteral("arial"))); // case counts
    EXPECT_FALSE(fonts.SelectFontName(QStringLiteral("Times")));
    EXPECT_EQ(fonts.currentIndex(), 1);

    CFontComboBox filled;
    filled.FillFonts();
    // The two sides are compared as truth values, so the check also holds on a machine without
    // fonts: no entries, width 0.
    EXPECT_EQ(filled.count() > 0, filled.m_nMaxWidth > 0);

    CSizeComboBox sizes;
    sizes.FillSizes();
    QStringList texts;
    for (int i = 0; i < sizes.count(); ++i)
        texts << sizes.itemText(i);
    EXPECT_EQ(texts.join(u','), QStringLiteral("8,9,10,11,12,14,16,18,20,22,24,26,28,36,48,72"));
}

// ---------------------------------------------------------------------------------------------
// The info-text dialog

struct RecordedGroup
{
    // The state lives apart from the group object because the dialog owns that object and drops it
    // on closing; the test still needs to read what was recorded.
    bool alive = true;
    QString footNote;
    bool popupOpen = false;
    int shown = 0;
    int closed = 0;
    int modified = 0;
};

class RecordingGroup : public IRulerRichEditGroup
{
public:
    explicit RecordingGroup(RecordedGroup& r) : m_r(r) {}
    bool IsAlive() const override { return m_r.alive; }
    QString FootNote() const override { return m_r.footNote; }
    void SetFootNote(const QString& rtf) override { m_r.footNote = rtf; }
    bool IsFootNoteOpen() const override { return m_r.popupOpen; }
    void CloseFootNote() override
    {
        ++m_r.closed;
        m_r.popupOpen = false;
    }
    void ShowFootNote() override
    {
        ++m_r.shown;
        m_r.popupOpen = true;
    }
    void SetPageModified() override { ++m_r.modified; }

private:
    RecordedGroup& m_r;
};

class RulerDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group.footNote = QStringLiteral("{\\rtf1 Els\\'f5 l\\'e1bjegyzet\\par}");
        dialog.show();
        dialog.SetGroup(std::make_unique<RecordingGroup>(group));
        // OnLoad reads the footnote through the group, so the group has to be set first.
        dialog.OnLoad();
    }
    // Buttons are found by their number as object name: 11191 is New, 11192 Save, 11193 Load and
    // 11196 Show.
    QPushButton* Button(int id) { return dialog.findChild<QPushButton*>(QString::number(id)); }
    QCheckBox* Check(int id) { return dialog.findChild<QCheckBox*>(QString::number(id)); }

    // Declared before the dialog and so destroyed after it: a RecordingGroup held by the dialog
    // refers to this record for as long as it exists.
    RecordedGroup group;
    CRulerRichEditCtrlDlg dialog;
};

TEST_F(RulerDialogTest, LoadSaveShowAndNew)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lumbrel Text"));
    EXPECT_EQ(testsupport::MnemonicProblems(dialog).toStdString(), "");
    EXPECT_EQ(testsupport::OverlapProblems(dialog).toStdString(), "");
    EXPECT_EQ(dialog.Editor()->GetText(), QStringLiteral("Első lábjegyzet"));
    dialog.Editor()->SetText(QStringLiteral("Új szöveg"));
    EXPECT_TRUE(dialog.IsDirty());
    // Save writes the text and marks the page; an open pop-up is shown again.
    group.popupOpen = true;
    Button(11192)->click();
    EXPECT_FALSE(dialog.IsDirty());
    EXPECT_EQ(group.modified, 1);
    EXPECT_EQ(group.closed, 1);
    EXPECT_EQ(group.shown, 1);
    QWidget host;
    CRulerRichEditCtrl check;
    check.Create(QRect(0, 0, 200, 100), &host, 1);
    check.SetRTF(group.footNote);
    EXPECT_EQ(check.GetText(), QStringLiteral("Új szöveg"));
    // Show closes an open pop-up; otherwise it writes the text and opens it.
    Button(11196)->click();
    // Save left the pop-up open, so the first click on Show closes it and the second, after the
    // new text, writes and opens.
    EXPECT_FALSE(group.popupOpen);
    dialog.Editor()->SetText(QStringLiteral("Bemutatott"));
    Button(11196)->click();
    EXPECT_TRUE(group.popupOpen);
    check.SetRTF(group.footNote);
    EXPECT_EQ(check.GetText(), QStringLiteral("Bemutatott"));
    EXPECT_EQ(group.modified, 2); // the text shown was changed: the page is marked
    Button(11196)->click();
    Button(11196)->click(); // shown again unchanged: not marked again
    EXPECT_EQ(group.modified, 2);
    // New empties the editor; Load of an empty footnote too.
    Button(11191)->click();
    EXPECT_EQ(dialog.Editor()->GetText(), QString());
    dialog.Editor()->SetText(QStringLiteral("x"));
    group.footNote.clear();
    Button(11193)->click();
    EXPECT_EQ(dialog.Editor()->GetText(), QString());
}

TEST_F(RulerDialogTest, CloseBoxSavesEscDoesNot)
{
    dialog.Editor()->SetText(QStringLiteral("Esc után elvész"));
    // Inside the editor Esc is the editor's key; on the dialog it cancels.
    QTest::keyClick(&dialog.Editor()->GetRichEditCtrl(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Leaving the dialog releases the group, so opening it again takes a new SetGroup, as below.
    EXPECT_EQ(dialog.Group(), nullptr);
    EXPECT_EQ(group.modified, 0);
    EXPECT_TRUE(group.footNote.contains(QStringLiteral("l\\'e1bjegyzet")));

    dialog.show();
    dialog.SetGroup(std::make_unique<RecordingGroup>(group));
    dialog.Editor()->SetText(QStringLiteral("Bezáráskor mentve"));
    group.popupOpen = true;
    // close() goes through the close event, which saves, while Esc above does not.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(group.popupOpen);
    EXPECT_EQ(group.modified, 1);
    EXPECT_EQ(group.shown, 0); // the pop-up closed before saving is not reopened
    EXPECT_EQ(dialog.Group(), nullptr);
    QWidget host;
    CRulerRichEditCtrl check;
    check.Create(QRect(0, 0, 200, 100), &host, 1);
    check.SetRTF(group.footNote);
    EXPECT_EQ(check.GetText(), QStringLiteral("Bezáráskor mentve"));
}

TEST_F(RulerDialogTest, AGroupThatIsGoneIsNeitherReadNorWritten)
{
    group.alive = false;
    dialog.Editor()->SetText(QStringLiteral("Semmi"));
    // Save, Show and closing leave the record as it was once IsAlive is false, and Load finds
    // nothing to read and empties the editor. The last click still works on the closed dialog, as
    // click() needs an enabled button, not a visible one.
    Button(11192)->click();
    Button(11196)->click();
    dialog.close();
    EXPECT_EQ(group.modified, 0);
    EXPECT_EQ(group.shown, 0);
    EXPECT_TRUE(group.footNote.contains(QStringLiteral("Els")));
    Button(11193)->click();
    EXPECT_EQ(dialog.Editor()->GetText(), QString());
}

TEST_F(RulerDialogTest, CheckBoxesSwitchToolbarRulerAndReadOnly)
{
    EXPECT_TRUE(Check(11189)->isChecked());
    EXPECT_TRUE(Check(11190)->isChecked());
    EXPECT_FALSE(Check(11195)->isChecked());
    Check(11189)->setChecked(false);
    Check(11195)->setChecked(true);
    EXPECT_FALSE(dialog.Editor()->GetToolbar()->isVisible());
    EXPECT_TRUE(dialog.Editor()->GetRuler()->isVisible());
    EXPECT_EQ(dialog.Editor()->GetRuler()->geometry().top(), 0);
    EXPECT_TRUE(dialog.Editor()->GetRichEditCtrl().isReadOnly());
    // The editor follows the dialog's size.
    const QSize before = dialog.Editor()->size();
    dialog.resize(dialog.width() + 100, dialog.height() + 50);
    EXPECT_EQ(dialog.Editor()->size(), before + QSize(100, 50));
}

TEST(RulerDialogPlacement, WrittenOnDestructionAndRestored)
{
    platform::CHeadlessAppServices services;
    // The previous services are put back at the end, after both dialogs are gone, because a dialog
    // writes its placement through the services while it is destroyed.
    platform::IAppServices* previous = platform::AppServices();
    platform::SetAppServices(&services);
    platform::CProfileStore& profile = services.Profile();
    const QString key = QStringLiteral("LocalSettings3\\RulerRichEditCtrlDlg");
    QRect saved;
    {
        CRulerRichEditCtrlDlg dialog;
        dialog.show();
        dialog.setGeometry(120, 130, 600, 350);
        saved = dialog.geometry();
    }
    QByteArray placement;
    ASSERT_TRUE(profile.GetProfileBinary(key, QStringLiteral("Placement"), placement));
    {
        CRulerRichEditCtrlDlg again;
        // This dialog is never shown, so the size must have been restored by its constructor.
        EXPECT_EQ(again.size(), saved.size());
    }
    platform::SetAppServices(previous);
}

} // namespace
