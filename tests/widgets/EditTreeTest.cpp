// The tree controls driven offscreen: paths and looks of the coloured tree, keys handed to the
// owner, the editable tree's keys, label editing, sorting, drag and drop with either button and
// its permission hooks, and the multi-select tree's clicks, band, collapse and multi-item drops.

#include "widgets/CEditTreeCtrlEx.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// Builds items from an outline: each line's leading spaces (two per level) give its depth.
void EditTreeFill(CTreeCtrlEx& tree, const QStringList& outline)
{
    // parents[d] holds the latest item at depth d, so the last entry is the parent for the next
    // line.
    std::vector<HTREEITEM> parents;
    for (const QString& line : outline) {
        int depth = 0;
        // The test looks at every second column, so "    c" gives depth 2: columns 0 and 2 are
        // spaces, column 4 is the letter. The size check comes first and keeps a line of spaces
        // from being read past its end.
        while (depth * 2 < line.size() && line[depth * 2] == QLatin1Char(' '))
            ++depth;
        // Cutting the list to the line's depth forgets deeper branches: after "    c" at depth 2,
        // a line at depth 1 keeps just the top-level parent. A line may go at most one level
        // deeper than the one before it; a bigger jump would fill the gap with null parents.
        parents.resize(size_t(depth));
        HTREEITEM item = tree.InsertItem(line.trimmed(), depth ? parents.back() : TVI_ROOT);
        parents.push_back(item);
    }
    // With every branch open each row is laid out, so the mouse tests can aim at children as well
    // as at top-level items.
    tree.expandAll();
}

// The tree as an outline, the same form EditTreeFill reads.
QStringList EditTreeOutline(const CTreeCtrlEx& tree)
{
    QStringList out;
    // The tree is walked with an explicit stack because outlines are taken in document order.
    // Items are pushed last to first, so the first sibling is popped first and its children come
    // out before the next sibling.
    std::vector<std::pair<HTREEITEM, int>> stack;
    for (int i = tree.topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(tree.topLevelItem(i), 0);
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.emplace_back(item->child(i), depth + 1);
    }
    return out;
}

// Returns the first exact match at any depth, also below collapsed items, or null when there is
// none. Where a copy has doubled a text, the result is just one of the two, so tests that copy
// should go on with unique names.
HTREEITEM EditTreeFind(const CTreeCtrlEx& tree, const QString& text)
{
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The point is in viewport coordinates, as the mouse events need. It lies on the label itself,
// since hits right of the label behave differently.
QPoint LabelCenter(const CTreeCtrlEx& tree, HTREEITEM item)
{
    return tree.GetItemRect(item, true).center();
}

// Runs `choose` on the next popup menu that opens (context or drop menu).
void OnNextPopup(std::function<void(QMenu*)> choose)
{
    // The timer fires the next time events are processed, which for a menu running its own event
    // loop is while it is open. Arm it right before the input that opens the menu: if events run
    // earlier, `choose` gets null. Callers therefore check the pointer or assert on it.
    QTimer::singleShot(0, qApp, [choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        choose(menu);
        // Triggering an action from code does not close the menu, so it is closed here; otherwise
        // its event loop would keep the test waiting.
        if (menu && menu->isVisible())
            menu->close();
    });
}

// Searches depth first, so commands inside a submenu such as "Add" are found from the top menu.
// Null means the command is not offered, which some tests expect.
QAction* MenuCommand(QMenu* menu, int command)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        // An action without data reads as 0, so separators are left out lest one pass for a
        // command numbered 0.
        if (action->data().toInt() == command && !action->isSeparator())
            return action;
        if (action->menu())
            if (QAction* inner = MenuCommand(action->menu(), command))
                return inner;
    }
    return nullptr;
}

// Drags with QTest from one point to another in steps; the release carries the modifiers.
void DragTo(QWidget* viewport, QPoint from, QPoint to, Qt::MouseButton button,
            Qt::KeyboardModifiers release = Qt::NoModifier)
{
    // The press carries no modifiers even in a copying drag, so it is not taken for a Ctrl-click
    // on the item; the choice between copy and move is tested at the release.
    QTest::mousePress(viewport, button, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, 3));
    QTest::mouseMove(viewport, from + QPoint(0, 6));
    QTest::mouseMove(viewport, to);
    // If the drag starts with the move before, this one at the same point still reaches it as a
    // move over the target, before the release.
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, button, release, to);
}

// ---------------------------------------------------------------------------------------------
// CTreeCtrlEx

TEST(TreeCtrlExPaths, FindAndInsertByPath)
{
    CTreeCtrlEx tree;
    EditTreeFill(tree, {"Kamara", "  Budapest XI", "  Szeged", "A", "  B", "    c"});
    HTREEITEM budapest = EditTreeFind(tree, QStringLiteral("Budapest XI"));
    HTREEITEM b = EditTreeFind(tree, QStringLiteral("B"));
    HTREEITEM a = EditTreeFind(tree, QStringLiteral("A"));
    // Each row fixes one rule of the path syntax. A single empty segment before a name is skipped
    // ("A//B", "/A/B") and one closing slash is ignored ("A/"), but "A//" finds nothing. Case
    // counts, an escaped and a plain space both match, and a missing last name gives null rather
    // than the deepest item found.
    struct Case
    {
        const char* path;
        HTREEITEM expected;
    } cases[] = {
        {"Kamara/Budapest%20XI", budapest}, {"A/B", b},     {"A//B", b},   {"/A/B", b},  {"A/", a},
        {"///", nullptr},                   {"", nullptr},  {"a/B", nullptr}, {"A/B/x", nullptr},
        {"Kamara/Budapest XI", budapest},   {"A//", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.FindItemByPath(TVI_ROOT, QString::fromUtf8(c.path)), c.expected) << c.path;
    // The start item is not part of the path: from A the path to c is "B/c", from the root it is
    // "A/B/c".
    EXPECT_EQ(tree.FindItemByPath(a, QStringLiteral("B/c")), EditTreeFind(tree, QStringLiteral("c")));
    EXPECT_EQ(tree.GetItemPath(EditTreeFind(tree, QStringLiteral("c"))), QStringLiteral("A/B/c"));
    EXPECT_EQ(tree.GetItemPath(nullptr), QString());

    // Two segments exist, the third does not: exactly one item, last among B's children.
    tree.InsertItem(QStringLiteral("d"), b);
    // "%C3%BA" is the UTF-8 form of "ú", so the new text is "új". With c and d already there it
    // becomes the third child, index 2.
    HTREEITEM made = tree.InsertItemByPath(TVI_ROOT, QStringLiteral("A/B/%C3%BAj"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text(0), QStringLiteral("új"));
    EXPECT_EQ(b->childCount(), 3);
    EXPECT_EQ(b->child(2), made);
    EXPECT_EQ(tree.InsertItemByPath(TVI_ROOT, QStringLiteral("A/B/%C3%BAj")), made) << "found, not doubled";
    // A path without any name creates nothing; the count of two top-level items below confirms
    // that no blank item was added.
    EXPECT_EQ(tree.InsertItemByPath(TVI_ROOT, QStringLiteral("//")), nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.GetChildCount(TVI_ROOT), 2);
    EXPECT_EQ(tree.GetChildCount(b), 3);
}

// Look entries are kept per item and made on demand, so every way of deleting an item has to drop
// its entry too. The test goes through a deleted parent first and then through clearing the whole
// tree.
TEST(TreeCtrlExLooks, ColourEntriesLiveUntilTheirItemGoes)
{
    CTreeCtrlEx tree;
    EditTreeFill(tree, {"Fej", "  Al", "Másik"});
    HTREEITEM head = EditTreeFind(tree, QStringLiteral("Fej"));
    HTREEITEM sub = EditTreeFind(tree, QStringLiteral("Al"));
    tree.SetItemColor(sub, 0xff0000);
    ASSERT_NE(tree.GetItemLook(sub), nullptr);
    EXPECT_EQ(tree.GetItemLook(sub)->color, 0xff0000u);
    EXPECT_TRUE(tree.GetItemLook(sub)->logfont.FaceName().isEmpty()) << "a new entry has no own font";
    EXPECT_EQ(tree.GetItemLook(head), nullptr);
    tree.SetItemBold(head, true);
    EXPECT_EQ(tree.GetItemState(head, TVIS_BOLD), TVIS_BOLD);
    EXPECT_EQ(tree.GetItemLook(head), nullptr) << "bold is a state, not a look entry";

    // Deleting the parent drops the child's entry: a later item at the same address starts plain.
    tree.DeleteItem(head);
    // The item behind `sub` is gone with its parent. The pointer is passed here as a lookup key
    // and must not be read through.
    EXPECT_EQ(tree.GetItemLook(sub), nullptr);
    HTREEITEM other = EditTreeFind(tree, QStringLiteral("Másik"));
    tree.SetItemColor(other, 0x0000ff);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetItemLook(other), nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(TreeCtrlExLooks, PaintsColourBoldAndSelection)
{
    CTreeCtrlEx tree;
    tree.resize(240, 160);
    EditTreeFill(tree, {"Kék tétel", "Félkövér tétel", "Sima tétel"});
    tree.show();
    HTREEITEM blue = EditTreeFind(tree, QStringLiteral("Kék tétel"));
    HTREEITEM bold = EditTreeFind(tree, QStringLiteral("Félkövér tétel"));
    HTREEITEM plain = EditTreeFind(tree, QStringLiteral("Sima tétel"));
    // The width is taken while the label is still plain, as the base for the comparison after the
    // item turns bold.
    const int plainWidth = tree.GetItemRect(bold, true).width();
    tree.SetItemColor(blue, 0xff0000); // COLORREF: blue
    tree.SetItemBold(bold, true);
    EXPECT_GT(tree.GetItemRect(bold, true).width(), plainWidth) << "the label grows with the bold font";
    // Moving the selection to the third item keeps the highlight away from the two labels whose
    // text colours are counted.
    tree.SelectItem(plain);
    // The image covers the viewport, so label rectangles can be used directly as pixel positions.
    // That holds for a device pixel ratio of 1; at a higher one the image is larger than the
    // coordinates.
    const QImage shot = tree.viewport()->grab().toImage();
    const auto countPixels = [&](const QRect& r, auto pred) {
        int n = 0;
        // QRect's bottom() and right() belong to the rectangle, hence the inclusive bounds.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (pred(QColor(shot.pixel(x, y))))
                    ++n;
        return n;
    };
    // The limits are loose because smoothed glyph edges blend blue with the background; a handful
    // of clearly blue pixels is enough to prove the text colour.
    const auto isBlue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    EXPECT_GT(countPixels(tree.GetItemRect(blue, true), isBlue), 5);
    EXPECT_EQ(countPixels(tree.GetItemRect(bold, true), isBlue), 0);
    // Nothing in this test activates the window, so the expected highlight comes from the inactive
    // colour group.
    const QColor highlight = tree.palette().color(QPalette::Inactive, QPalette::Highlight);
    const auto isHighlight = [&](QColor c) { return c == highlight; };
    const QRect selected = tree.GetItemRect(plain, true);
    // The fill must cover more than half of the label; the glyphs drawn over it take up the rest.
    EXPECT_GT(countPixels(selected, isHighlight), selected.width() * selected.height() / 2);
    EXPECT_EQ(countPixels(tree.GetItemRect(blue, true), isHighlight), 0);
}

// The owner's slot runs before the tree acts on a key, and accepting the event there stops the
// tree from handling it. The same key is sent twice, once consumed and once let through, so the
// difference is due to the slot alone.
TEST(TreeCtrlExKeys, OwnerSeesKeysFirstAndMayConsumeThem)
{
    CTreeCtrlEx tree;
    EditTreeFill(tree, {"egy", "kettő", "három"});
    tree.show();
    HTREEITEM one = EditTreeFind(tree, QStringLiteral("egy"));
    HTREEITEM two = EditTreeFind(tree, QStringLiteral("kettő"));
    tree.SelectItem(one);
    std::vector<int> seen;
    bool consume = true;
    QObject::connect(&tree, &CTreeCtrlEx::keyDown, [&](QKeyEvent* e) {
        seen.push_back(e->key());
        if (consume)
            e->accept();
    });
    // The spy is attached after the first SelectItem, so that programmatic move is not counted.
    QSignalSpy changed(&tree, &CTreeCtrlEx::selChanged);
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(seen, std::vector<int>{Qt::Key_Down});
    EXPECT_EQ(tree.GetSelectedItem(), one) << "a consumed key does not move the caret";
    consume = false;
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedItem(), two);
    // One signal for two key presses: the consumed one sent none. Its arguments are the old item,
    // the new item and the cause.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<HTREEITEM>(), one);
    EXPECT_EQ(changed[0][1].value<HTREEITEM>(), two);
    EXPECT_EQ(changed[0][2].toInt(), TVC_BYKEYBOARD);
    EXPECT_EQ(tree.GetItemState(two, TVIS_SELECTED), TVIS_SELECTED);
    EXPECT_EQ(tree.GetItemState(one, TVIS_SELECTED), 0u);
}

// A tree whose owner refuses caret moves onto one item.
class EditTreeRefusingTree : public CTreeCtrlEx
{
public:
    // Set this before the move to be refused. While it is null, it is a move to no item at all
    // that gets refused.
    HTREEITEM refused = nullptr;
    std::vector<int> actions;

protected:
    bool OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action) override
    {
        // The cause is recorded before the decision, so refused moves are listed too and tests can
        // count the questions asked.
        actions.push_back(action);
        return newItem != refused && CTreeCtrlEx::OnSelChanging(oldItem, newItem, action);
    }
};

TEST(TreeCtrlExSelection, CollapsingOverTheCaretMovesItToTheCollapsedItem)
{
    CTreeCtrlEx tree;
    EditTreeFill(tree, {"Alfa", "  a1", "    a1x", "Béta"});
    tree.show();
    // The caret sits two levels below Alfa. When Alfa collapses, a1 is hidden as well, so the
    // caret has to go to Alfa and not to its direct parent.
    tree.SelectItem(EditTreeFind(tree, QStringLiteral("a1x")));
    QSignalSpy expand(&tree, &CTreeCtrlEx::itemExpandChanged);
    EditTreeFind(tree, QStringLiteral("Béta"))->setExpanded(true); // no children: nothing happens
    EditTreeFind(tree, QStringLiteral("Alfa"))->setExpanded(false);
    EXPECT_EQ(tree.GetSelectedItem(), EditTreeFind(tree, QStringLiteral("Alfa")));
    EXPECT_EQ(tree.GetItemState(EditTreeFind(tree, QStringLiteral("a1x")), TVIS_SELECTED), 0u);
    // The single signal comes from Alfa; expanding the childless Béta sent none. The second
    // argument is the new expanded state.
    ASSERT_EQ(expand.count(), 1);
    EXPECT_FALSE(expand[0][1].toBool());
    EXPECT_EQ(tree.GetItemState(EditTreeFind(tree, QStringLiteral("Alfa")), TVIS_EXPANDED), 0u);
}

TEST(TreeCtrlExSelection, ClicksAskFirstAndCarryTheirCause)
{
    EditTreeRefusingTree tree;
    EditTreeFill(tree, {"egy", "kettő", "három"});
    tree.show();
    HTREEITEM one = EditTreeFind(tree, QStringLiteral("egy"));
    HTREEITEM three = EditTreeFind(tree, QStringLiteral("három"));
    tree.refused = three;
    QSignalSpy clicked(&tree, &CTreeCtrlEx::itemClicked);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, one));
    EXPECT_EQ(tree.GetSelectedItem(), one);
    EXPECT_EQ(tree.actions, std::vector<int>{TVC_BYMOUSE});
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, three));
    EXPECT_EQ(tree.GetSelectedItem(), one) << "refused";
    // Both clicks reached the owner: itemClicked is sent even when the caret move was refused.
    EXPECT_EQ(clicked.count(), 2);
    // A refused SelectItem reports false. Being a call from code, it asks with TVC_UNKNOWN instead
    // of a mouse or keyboard cause.
    EXPECT_EQ(tree.SelectItem(three), false);
    EXPECT_EQ(tree.actions.back(), TVC_UNKNOWN);
    // A click right of the label does not move the caret.
    const QRect label = tree.GetItemRect(EditTreeFind(tree, QStringLiteral("kettő")), true);
    // The click lands in the row of "kettő", which is not the refused item, so the caret stays
    // because of the position and not because of a refusal.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(label.right() + 20, label.center().y()));
    EXPECT_EQ(tree.GetSelectedItem(), one);
}

TEST(TreeCtrlExSelection, TypedLettersFindItemsThroughTheSameQuestion)
{
    EditTreeRefusingTree tree;
    EditTreeFill(tree, {"Alma", "Barack", "Banán", "Citrom"});
    tree.show();
    tree.setFocus();
    tree.SelectItem(EditTreeFind(tree, QStringLiteral("Alma")));
    // "b" and "ba" also fit Barack, which comes first; the third letter leaves Banán as the match.
    QTest::keyClicks(&tree, QStringLiteral("ban"));
    EXPECT_EQ(tree.GetSelectedItem(), EditTreeFind(tree, QStringLiteral("Banán")));
    tree.refused = EditTreeFind(tree, QStringLiteral("Citrom"));
    tree.actions.clear();
    // Letters typed within the input interval add up to one search text. Waiting past it makes the
    // next key start anew, so "c" is looked up on its own and not as "banc".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClick(&tree, Qt::Key_C);
    EXPECT_EQ(tree.GetSelectedItem(), EditTreeFind(tree, QStringLiteral("Banán"))) << "refused";
    // One question for one letter, asked with the keyboard as its cause although the item was
    // found by its text.
    EXPECT_EQ(tree.actions, std::vector<int>{TVC_BYKEYBOARD});
}

// ---------------------------------------------------------------------------------------------
// CEditTreeCtrl

// Records the permission questions and refuses what the test asks.
class EditTreeProbe : public CEditTreeCtrl
{
public:
    // Each flag is combined with the base class's answer, so false refuses and true leaves the
    // decision to CEditTreeCtrl. A test can tighten the rules this way but not loosen them.
    bool allowInsert = true, allowDelete = true, allowLabel = true, allowDrop = true, allowDrag = true;
    int refreshes = 0;
    bool CanInsertItem(HTREEITEM parent) override { return allowInsert && CEditTreeCtrl::CanInsertItem(parent); }
    bool CanDeleteItem(HTREEITEM item) override { return allowDelete && CEditTreeCtrl::CanDeleteItem(item); }
    bool CanSetLabelText(HTREEITEM item, const QString& text) override
    {
        return allowLabel && CEditTreeCtrl::CanSetLabelText(item, text);
    }
    bool CanDragItem(HTREEITEM item) override { return allowDrag && CEditTreeCtrl::CanDragItem(item); }
    bool CanDropItem(HTREEITEM dragged, HTREEITEM target, int position) override
    {
        return allowDrop && CEditTreeCtrl::CanDropItem(dragged, target, position);
    }
    // Counts the calls and reports success, as the incremented counter is above zero. The base
    // version is not called.
    bool DoRefresh(HTREEITEM) override { return ++refreshes > 0; }
};

class EditTreeTest : public testing::Test
{
protected:
    EditTreeTest()
    {
        tree.setObjectName(QStringLiteral("editTree"));
        tree.resize(300, 400);
        // The shared outline has a three-level branch and two childless items. Several tests clear
        // the tree and fill it again with these same lines, so a change here must be made there
        // too.
        EditTreeFill(tree, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma"});
        tree.show();
        tree.activateWindow();
        tree.setFocus();
    }
    // Looks the item up anew on each call. Tests rely on this after deletes, moves and refills,
    // when a stored HTREEITEM may point to an item that is gone.
    HTREEITEM Item(const char* text) { return EditTreeFind(tree, QString::fromUtf8(text)); }

    EditTreeProbe tree;
};

// The modifier decides where the new item goes relative to the caret a2: without one it becomes
// the last sibling, with Ctrl a child, with Shift the last top-level item.
TEST_F(EditTreeTest, InsertKeysAddNewItemAndOpenItsLabel)
{
    struct Case
    {
        Qt::KeyboardModifiers mods;
        QStringList outline;
    } cases[] = {
        {Qt::NoModifier, {"Alfa", "  a1", "    a1x", "  a2", "  New Item", "Béta", "Gamma"}},
        {Qt::ControlModifier, {"Alfa", "  a1", "    a1x", "  a2", "    New Item", "Béta", "Gamma"}},
        {Qt::ShiftModifier, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma", "New Item"}},
    };
    for (const Case& c : cases) {
        // Each round starts from a fresh tree, since the item added by the previous one would
        // change both the outline and the lookup of "New Item".
        tree.DeleteAllItems();
        EditTreeFill(tree, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma"});
        tree.SelectItem(Item("a2"));
        QTest::keyClick(&tree, Qt::Key_Insert, c.mods);
        EXPECT_EQ(EditTreeOutline(tree), c.outline) << int(c.mods);
        HTREEITEM added = Item("New Item");
        EXPECT_EQ(tree.GetSelectedItem(), added);
        // The editor is open as soon as the key has been handled, without processing further
        // events; Escape below removes it just as directly.
        QLineEdit* edit = tree.GetEditControl();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->objectName(), QStringLiteral("treeLabelEdit"));
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(tree.GetEditControl(), nullptr);
        EXPECT_EQ(added->text(0), QStringLiteral("New Item")) << "Escape keeps the text";
    }
    tree.allowInsert = false;
    const QStringList before = EditTreeOutline(tree);
    QTest::keyClick(&tree, Qt::Key_Insert);
    EXPECT_EQ(EditTreeOutline(tree), before) << "refused";
}

TEST_F(EditTreeTest, RenameAcceptsOrRejectsTheEditedText)
{
    HTREEITEM beta = Item("Béta");
    tree.SelectItem(beta);
    QTest::keyClick(&tree, Qt::Key_F2);
    QLineEdit* edit = tree.GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("Béta új"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits through a queued call
    EXPECT_EQ(beta->text(0), QStringLiteral("Béta új"));

    tree.allowLabel = false;
    // The editor opens although allowLabel is already false: the permission depends on the new
    // text, so what is refused is the commit, and the old label remains.
    ASSERT_TRUE(tree.DoEditLabel(beta));
    tree.GetEditControl()->setText(QStringLiteral("elutasítva"));
    QTest::keyClick(tree.GetEditControl(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(beta->text(0), QStringLiteral("Béta új"));

    tree.SetEditLabels(false);
    EXPECT_FALSE(tree.DoEditLabel(beta)) << "no edit-labels style, no editor";
}

TEST_F(EditTreeTest, DeleteKeyAndCommandsGoThroughTheirHooks)
{
    tree.SelectItem(Item("a1"));
    tree.allowDelete = false;
    QTest::keyClick(&tree, Qt::Key_Delete);
    // The refused key must leave a1 in place; the same key then removes it once the flag is set,
    // which shows that the hook made the difference.
    EXPECT_NE(Item("a1"), nullptr);
    tree.allowDelete = true;
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(Item("a1"), nullptr);
    EXPECT_EQ(Item("a1x"), nullptr) << "with its subtree";
    EXPECT_TRUE(tree.OnCommand(kTreeCmdRefresh));
    EXPECT_EQ(tree.refreshes, 1);
    // False tells the caller that the tree does not handle this command number.
    EXPECT_FALSE(tree.OnCommand(99));
}

// The words are picked for Hungarian collation. "Á" sorts with "a", so Ábel comes first although
// its code point lies after "z". "cs" counts as a letter of its own after "c", so cukor comes
// before csiga, the reverse of a comparison letter by letter.
TEST_F(EditTreeTest, SortKeysSortOneLevelOrAllBelow)
{
    tree.DeleteAllItems();
    EditTreeFill(tree, {"zeller", "  csiga", "  cukor", "    zab", "    alma", "Ábel", "cékla"});
    tree.SelectItem(Item("zeller"));
    // The caret is on a top-level item, so the top level is sorted while the children of zeller
    // keep their order.
    QTest::keyClick(&tree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(EditTreeOutline(tree),
              (QStringList{"Ábel", "cékla", "zeller", "  csiga", "  cukor", "    zab", "    alma"}))
        << "Hungarian order, case ignored; the level only";
    // Shift extends the sort to the levels below: cukor and csiga change places, and so do zab and
    // alma beneath cukor.
    QTest::keyClick(&tree, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(EditTreeOutline(tree),
              (QStringList{"Ábel", "cékla", "zeller", "  cukor", "    alma", "    zab", "  csiga"}));
}

TEST_F(EditTreeTest, ContextMenuOffersWhatTheHooksAllow)
{
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // BuildContextMenu takes a global position, as a context menu event delivers it, and finds the
    // item from it.
    const QPoint onBeta = tree.viewport()->mapToGlobal(LabelCenter(tree, Item("Béta")));
    auto menu = tree.BuildContextMenu(onBeta);
    EXPECT_EQ(texts(menu.get()),
              (QStringList{"Rename\tF2", "Delete\tDEL", "Add", "-", "Refresh struct"}));
    // The submenu is found by its object name, because the top menu shows nothing but its "Add"
    // title.
    EXPECT_EQ(texts(menu->findChild<QMenu*>(QStringLiteral("treeAddMenu"))),
              (QStringList{"New Sibling\tINS", "New Child Item\tCtrl+INS", "New Root Item\tShift+INS"}));
    tree.allowInsert = false;
    tree.allowDelete = false;
    menu = tree.BuildContextMenu(onBeta);
    // With inserting refused the whole "Add" entry goes, not just its contents. Rename stays, as
    // neither of the two flags governs it.
    EXPECT_EQ(texts(menu.get()), (QStringList{"Rename\tF2", "-", "Refresh struct"}));
    // In a tree 400 pixels high the six rows end far above y = 390, so no item is hit. The
    // separator disappears together with the item commands.
    menu = tree.BuildContextMenu(tree.viewport()->mapToGlobal(QPoint(5, 390)));
    EXPECT_EQ(texts(menu.get()), (QStringList{"Refresh struct"})) << "no item hit";

    // A right click makes the item the caret and runs the chosen command on it.
    tree.allowDelete = true;
    OnNextPopup([](QMenu* m) {
        // A failed ASSERT leaves just this lambda, not the test around it; it still keeps the null
        // menu from being used.
        ASSERT_NE(m, nullptr);
        if (QAction* a = MenuCommand(m, kTreeCmdDelete))
            a->trigger();
    });
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, LabelCenter(tree, Item("Béta")));
    EXPECT_EQ(Item("Béta"), nullptr);
}

TEST_F(EditTreeTest, LeftDragMovesOrCopiesToEachDropPosition)
{
    // The drop place depends on where the pointer is. The upper half of a label means before the
    // target, the lower half after it, right of the label its last child, and empty space the end
    // of the top level; there the target merely supplies the x position. Subtrees travel along,
    // Ctrl leaves the original in place, and a drop into the dragged item's own subtree changes
    // nothing.
    struct Case
    {
        const char* dragged;
        const char* target;
        int where; // 0 lower half, 1 upper half, 2 right of label, 3 empty space
        Qt::KeyboardModifiers mods;
        QStringList outline;
    } cases[] = {
        {"Gamma", "Béta", 1, {}, {"Alfa", "  a1", "    a1x", "  a2", "Gamma", "Béta"}},
        {"Alfa", "Béta", 0, {}, {"Béta", "Alfa", "  a1", "    a1x", "  a2", "Gamma"}},
        {"Gamma", "a1", 2, {}, {"Alfa", "  a1", "    a1x", "    Gamma", "  a2", "Béta"}},
        {"a1", "Gamma", 3, {}, {"Alfa", "  a2", "Béta", "Gamma", "a1", "  a1x"}},
        {"a1", "Gamma", 0, Qt::ControlModifier,
         {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma", "a1", "  a1x"}},
        {"Alfa", "a1x", 0, {}, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma"}}, // into itself
    };
    for (const Case& c : cases) {
        tree.DeleteAllItems();
        EditTreeFill(tree, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma"});
        const QRect label = tree.GetItemRect(Item(c.target), true);
        QPoint to;
        switch (c.where) {
        // One pixel inside the edge keeps the point on the label while making the half
        // unmistakable.
        case 0: to = QPoint(label.center().x(), label.bottom() - 1); break;
        case 1: to = QPoint(label.center().x(), label.top() + 1); break;
        case 2: to = QPoint(label.right() + 15, label.center().y()); break;
        default: to = QPoint(label.center().x(), tree.viewport()->height() - 5); break;
        }
        DragTo(tree.viewport(), LabelCenter(tree, Item(c.dragged)), to, Qt::LeftButton, c.mods);
        // The drag has to be over in every case, also after the drop into itself that changed
        // nothing.
        EXPECT_FALSE(tree.IsDragging());
        EXPECT_EQ(EditTreeOutline(tree), c.outline) << c.dragged << " → " << c.target << " " << c.where;
    }
}

TEST_F(EditTreeTest, DropKeepsDataAndRefusalsKeepTheTree)
{
    tree.SetItemData(Item("a1"), 4711);
    tree.SetItemColor(Item("a1x"), 0x0000ff);
    tree.SetItemBold(Item("a1x"), true);
    // Calling DropItem directly checks the move without any mouse geometry; false asks for a move
    // instead of a copy.
    tree.DropItem(Item("a1"), Item("Gamma"), kTreeDropChild, false);
    // The item is looked up again, so nothing here depends on the old pointer surviving the move.
    HTREEITEM moved = Item("a1");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent(), Item("Gamma"));
    EXPECT_EQ(tree.GetItemData(moved), 4711u);
    EXPECT_EQ(tree.GetSelectedItem(), moved);
    EXPECT_TRUE(Item("Gamma")->isExpanded()) << "the new caret is shown";
    HTREEITEM sub = Item("a1x");
    // Colour and bold were set on the child, so the whole subtree must keep its looks, not just
    // the dragged item.
    ASSERT_NE(tree.GetItemLook(sub), nullptr);
    EXPECT_EQ(tree.GetItemLook(sub)->color, 0x0000ffu);
    EXPECT_TRUE(tree.GetItemState(sub, TVIS_BOLD));

    // The snapshot is taken after the move above; each refusal below is compared with this state.
    const QStringList before = EditTreeOutline(tree);
    tree.allowDrop = false;
    DragTo(tree.viewport(), LabelCenter(tree, Item("Béta")), LabelCenter(tree, Item("Alfa")), Qt::LeftButton);
    EXPECT_EQ(EditTreeOutline(tree), before);
    tree.allowDrop = true;
    tree.allowDrag = false;
    DragTo(tree.viewport(), LabelCenter(tree, Item("Béta")), LabelCenter(tree, Item("Alfa")), Qt::LeftButton);
    EXPECT_EQ(EditTreeOutline(tree), before);
    tree.allowDrag = true;
    // Escape ends a drag without dropping; a right release cancels a left drag.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, Item("Béta")));
    // The steps are sent one by one because DragTo would release the button, and the drag has to
    // be open when Escape arrives.
    QTest::mouseMove(tree.viewport(), LabelCenter(tree, Item("Alfa")));
    ASSERT_TRUE(tree.IsDragging());
    QTest::keyClick(&tree, Qt::Key_Escape);
    EXPECT_FALSE(tree.IsDragging());
    // The button was still down when Escape ended the drag. Its late release must not count as a
    // drop.
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, Item("Alfa")));
    EXPECT_EQ(EditTreeOutline(tree), before);
}

// A right drag asks with a menu at the release. The menu handler is armed before each release,
// since the call that sends it does not return until the menu is closed.
TEST_F(EditTreeTest, RightDragAsksCopyOrMove)
{
    OnNextPopup([](QMenu* m) {
        ASSERT_NE(m, nullptr);
        // Without a modifier at the release, moving is the default, as in a left drag; the test
        // then picks the other command to show that the choice counts.
        EXPECT_EQ(m->defaultAction(), MenuCommand(m, kTreeCmdMoveHere));
        MenuCommand(m, kTreeCmdCopyHere)->trigger();
    });
    const QRect gamma = tree.GetItemRect(Item("Gamma"), true);
    DragTo(tree.viewport(), LabelCenter(tree, Item("Béta")), QPoint(gamma.center().x(), gamma.bottom() - 1),
           Qt::RightButton);
    EXPECT_FALSE(tree.IsDragging());
    // The drop in Gamma's lower half puts the copy after it, and the original stays. From here on
    // two items are called Béta, so the later steps use Gamma and Alfa.
    EXPECT_EQ(EditTreeOutline(tree), (QStringList{"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma", "Béta"}));

    // A dismissed menu keeps the drag going; the next release asks again.
    OnNextPopup([](QMenu* m) { ASSERT_NE(m, nullptr); });
    DragTo(tree.viewport(), LabelCenter(tree, Item("Gamma")), LabelCenter(tree, Item("Alfa")), Qt::RightButton);
    EXPECT_TRUE(tree.IsDragging());
    OnNextPopup([](QMenu* m) { MenuCommand(m, kTreeCmdCancelDrop)->trigger(); });
    // The press and release of this click end in another question at the new position; cancelling
    // there is what finishes the drag left open by the dismissed menu.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, LabelCenter(tree, Item("Alfa")));
    EXPECT_FALSE(tree.IsDragging());

    // With Ctrl held at the release, "Copy Here" is the default.
    QAction* defaultAction = nullptr;
    OnNextPopup([&](QMenu* m) {
        defaultAction = m ? m->defaultAction() : nullptr;
        if (m)
            MenuCommand(m, kTreeCmdCancelDrop)->trigger();
    });
    // Ctrl is down only at the release, so the default entry is chosen from the modifiers at that
    // moment and not from those at the press.
    DragTo(tree.viewport(), LabelCenter(tree, Item("Gamma")), LabelCenter(tree, Item("Alfa")), Qt::RightButton,
           Qt::ControlModifier);
    ASSERT_NE(defaultAction, nullptr);
    EXPECT_EQ(defaultAction->data().toInt(), kTreeCmdCopyHere);
}

TEST_F(EditTreeTest, MenuKeyOpensTheContextMenu)
{
    tree.SelectItem(Item("Béta"));
    QStringList seen;
    OnNextPopup([&](QMenu* m) {
        if (m)
            for (QAction* a : m->actions())
                seen << a->text();
    });
    // The event is built by hand with the keyboard as its reason and sent to the tree itself, not
    // to its viewport, since keyboard events go to the widget with the focus.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, LabelCenter(tree, Item("Béta")),
                              tree.viewport()->mapToGlobal(LabelCenter(tree, Item("Béta"))));
    QApplication::sendEvent(&tree, &menuKey);
    EXPECT_TRUE(seen.contains(QStringLiteral("Rename\tF2"))) << seen.join(QLatin1Char('|')).toStdString();
}

TEST_F(EditTreeTest, HoverExpandsOnTheSixteenthMove)
{
    Item("Alfa")->setExpanded(false);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, Item("Gamma")));
    // The drag starts over Béta, so the move that begins it is not counted for Alfa, and the first
    // move of the loop is Alfa's first.
    QTest::mouseMove(tree.viewport(), LabelCenter(tree, Item("Béta")));
    ASSERT_TRUE(tree.IsDragging());
    const QPoint over = LabelCenter(tree, Item("Alfa"));
    // The x offset alternates between 1 and 0, so every move has a new position. The 15th ends on
    // 1, which makes the deciding move back to `over` a change as well.
    for (int move = 1; move <= 15; ++move)
        QTest::mouseMove(tree.viewport(), over + QPoint(move % 2, 0));
    EXPECT_FALSE(Item("Alfa")->isExpanded()) << "not on the 15th";
    QTest::mouseMove(tree.viewport(), over);
    EXPECT_TRUE(Item("Alfa")->isExpanded());
    // Ending the drag first turns the release into a plain one, so nothing is dropped on Alfa.
    QTest::keyClick(&tree, Qt::Key_Escape);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, over);
}

TEST(EditTreeKeys, KeysReachTheTreeAndItsEditorInsideADialog)
{
    // A dialog with a default button and a window shortcut on Delete: the tree's keys win.
    QDialog dlg;
    auto* layout = new QVBoxLayout(&dlg);
    auto* tree = new CEditTreeCtrl(&dlg);
    layout->addWidget(tree);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    layout->addWidget(ok);
    int shortcutRuns = 0;
    auto* del = new QAction(&dlg);
    // Qt offers a key to the focused widget as a shortcut override before it runs a matching
    // shortcut. If the tree did not claim Delete there, this action would run and the item would
    // stay.
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    QObject::connect(del, &QAction::triggered, [&] { ++shortcutRuns; });
    dlg.addAction(del);
    EditTreeFill(*tree, {"első", "második"});
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    tree->setFocus();
    tree->SelectItem(EditTreeFind(*tree, QStringLiteral("második")));

    QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("harmadik"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.isVisible()) << "Enter went to the label, not to the default button";
    EXPECT_NE(EditTreeFind(*tree, QStringLiteral("harmadik")), nullptr);

    // The label editor had the focus, so it is given back to the tree before the next key.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(shortcutRuns, 0);
    EXPECT_EQ(EditTreeFind(*tree, QStringLiteral("harmadik")), nullptr);
}

TEST(EditTreeCursors, SevenCursorsWithTheirHotSpots)
{
    // Each hot spot lies near one corner of the 32 by 32 picture: bottom left for a drop after,
    // top left for one before or for none, bottom right for a child.
    struct Case
    {
        int position;
        bool copy;
        QPoint hotSpot;
    } cases[] = {
        {kTreeDropAfter, false, {4, 29}},  {kTreeDropAfter, true, {4, 29}}, {kTreeDropBefore, false, {4, 2}},
        {kTreeDropBefore, true, {4, 2}},   {kTreeDropChild, false, {27, 29}}, {kTreeDropChild, true, {27, 29}},
        {kTreeDropNone, false, {4, 2}},    {kTreeDropNone, true, {4, 2}},
    };
    QSet<qint64> distinct;
    for (const Case& c : cases) {
        const QCursor& cursor = CEditTreeCtrl::DragCursor(c.position, c.copy);
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot) << c.position << c.copy;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
        // Pixmaps share a cache key when they share their data, so the set counts different
        // pictures. Three drop places with two copy states give six, and the no-drop picture,
        // reused for both states, makes seven out of eight rows.
        distinct.insert(cursor.pixmap().cacheKey());
    }
    EXPECT_EQ(distinct.size(), 7) << "the no-drop cursor serves both copy states";
}

TEST(EditTreeDeep, DeepChainsAreWalkedWithoutRecursion)
{
    // A chain far deeper than any real structure: copying, sorting and paths walk it with
    // explicit stacks.
    CEditTreeCtrl tree;
    // Deep enough that a walk using one call per level would put a heavy load on the call stack.
    constexpr int kDepth = 3000;
    HTREEITEM top = tree.InsertItem(QStringLiteral("n0"));
    HTREEITEM at = top;
    QStringList path{QStringLiteral("n0")};
    for (int i = 1; i < kDepth; ++i) {
        at = tree.InsertItem(QStringLiteral("n%1").arg(i), at);
        // `at` is already the new item here, so its parent is the previous link: b1 lands beside
        // n1 under n0, b2 beside n2 under n1, and so on.
        tree.InsertItem(QStringLiteral("b%1").arg(i), at->parent()); // a sibling to sort
        path << QStringLiteral("n%1").arg(i);
    }
    EXPECT_EQ(tree.FindItemByPath(TVI_ROOT, path.join(QLatin1Char('/'))), at);
    EXPECT_EQ(tree.GetItemPath(at), path.join(QLatin1Char('/')));
    // The sort also prepares the depth count below: it puts each b before its n, so the chain
    // continues through the last child.
    tree.SortLevelRecursive(top);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("b1")) << "b before n at every level";
    HTREEITEM copy = tree.CopyItemTree(top, TVI_ROOT, TVI_LAST);
    ASSERT_NE(copy, nullptr);
    int depth = 0;
    // Following the last child leads from n0 through every n to n2999, which is 3000 items.
    // Without the sort the last child would be a childless b, and the walk would stop at a depth
    // of 2.
    for (HTREEITEM i = copy; i; i = i->childCount() ? i->child(i->childCount() - 1) : nullptr)
        ++depth;
    EXPECT_EQ(depth, kDepth);
    // Copying an item into its own subtree copies what was there before, once.
    HTREEITEM small = tree.InsertItem(QStringLiteral("s"));
    HTREEITEM inner = tree.InsertItem(QStringLiteral("t"), small);
    // The target lies inside the source, so a copy that read the tree while adding to it would
    // keep finding its own new items. The result must be one s with one t, and that t empty.
    HTREEITEM inside = tree.CopyItemTree(small, inner, TVI_LAST);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->childCount(), 1);
    EXPECT_EQ(inside->child(0)->childCount(), 0);
}

TEST(EditTreeDragData, HoverCountRestartsOnAnotherItem)
{
    CEditTreeCtrl tree;
    HTREEITEM a = tree.InsertItem(QStringLiteral("a"));
    HTREEITEM b = tree.InsertItem(QStringLiteral("b"));
    CDragData drag(&tree, a, false);
    int firstTrue = 0;
    // Eleven ticks on `a`, fewer than are needed to expand, build up a count that must not carry
    // over to `b`.
    drag.HoverTick(a);
    for (int i = 0; i < 10; ++i)
        drag.HoverTick(a);
    drag.HoverTick(b);
    // The tick above was the first on b, so counting goes on at 2. A count carried over from a
    // would have turned true at move 5, since 11 + 5 is 16. The limit of 40 ends the loop if no
    // tick reports true, and firstTrue then stays 0.
    for (int move = 2; move <= 40 && !firstTrue; ++move)
        if (drag.HoverTick(b))
            firstTrue = move;
    EXPECT_EQ(firstTrue, 16);
}

// ---------------------------------------------------------------------------------------------
// CEditTreeCtrlEx

class EditTreeExTest : public testing::Test
{
protected:
    EditTreeExTest()
    {
        tree.setObjectName(QStringLiteral("editTreeEx"));
        tree.resize(300, 400);
        EditTreeFill(tree, {"Alfa", "  a1", "    a1x", "  a2", "Béta", "Gamma", "Delta"});
        tree.show();
        tree.setFocus();
        // A signal without an old item is how the tree reports a change of one item's selection,
        // as opposed to a caret move from one item to another. The sign comes from the state when
        // the signal arrives: "+" for selected, "-" for dropped. A first caret move from nothing
        // has the same form, so tests clear the notes before they check them.
        QObject::connect(&tree, &CTreeCtrlEx::selChanged, [this](HTREEITEM oldItem, HTREEITEM item, int) {
            if (!oldItem && item)
                notes << (tree.IsItemSelected(item) ? QStringLiteral("+") : QStringLiteral("-")) + item->text(0);
        });
    }
    HTREEITEM Item(const char* text) { return EditTreeFind(tree, QString::fromUtf8(text)); }
    void Click(const char* text, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, mods, LabelCenter(tree, Item(text)));
    }
    // Walks the selection through the tree's own iteration. The items come in tree order, whatever
    // the order of the clicks.
    QStringList Selected()
    {
        QStringList out;
        for (HTREEITEM i = tree.GetFirstSelectedItem(); i; i = tree.GetNextSelectedItem(i))
            out << i->text(0);
        return out;
    }

    CEditTreeCtrlEx tree;
    QStringList notes; // the selection notifications the owner saw
};

TEST_F(EditTreeExTest, CtrlAndShiftClicksBuildTheSelection)
{
    Click("Béta");
    Click("Delta", Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"Béta", "Delta"}));
    // A Ctrl-click on an unselected item adds it and also makes it the caret, which is where later
    // ranges start.
    EXPECT_EQ(tree.GetSelectedItem(), Item("Delta"));
    // Ctrl-click on a selected item (not the caret) drops it and leaves the caret.
    Click("Béta", Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"Delta"}));
    EXPECT_EQ(tree.GetSelectedItem(), Item("Delta"));
    // Ctrl-click on the caret toggles it.
    Click("Delta", Qt::ControlModifier);
    EXPECT_EQ(Selected(), QStringList{});
    // The caret is still on Delta although nothing is selected, so the next Ctrl-click is again a
    // toggle of the caret.
    Click("Delta", Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"Delta"}));

    // Shift-click: the range from the caret; selections outside it stay.
    Click("a1x", Qt::ControlModifier);
    Click("Alfa");
    Click("a1", Qt::ControlModifier);
    Click("Delta", Qt::ControlModifier);
    notes.clear();
    // At this point Alfa, a1 and Delta are selected and the caret is Delta. The range runs upwards
    // from there to Béta and picks up Gamma on the way; Alfa and a1 lie outside and stay, while
    // a1x, dropped by the plain click on Alfa, does not come back.
    Click("Béta", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"Alfa", "a1", "Béta", "Gamma", "Delta"}));
    EXPECT_TRUE(notes.contains(QStringLiteral("+Gamma")));
    // A plain click on the caret with several selected leaves only the caret.
    notes.clear();
    Click("Béta");
    EXPECT_EQ(Selected(), (QStringList{"Béta"}));
    EXPECT_TRUE(notes.contains(QStringLiteral("-Alfa")));
    // A plain click elsewhere moves the single selection.
    Click("Gamma");
    EXPECT_EQ(Selected(), (QStringList{"Gamma"}));
}

TEST_F(EditTreeExTest, CollapsingDropsHiddenItemsWithANotificationEach)
{
    tree.SelectAll();
    EXPECT_EQ(tree.GetSelectedCount(), 7);
    notes.clear();
    Item("Alfa")->setExpanded(false);
    // The notes come level by level, first both children of Alfa and then a1x beneath them, which
    // differs from the order on screen.
    EXPECT_EQ(notes, (QStringList{"-a1", "-a2", "-a1x"}));
    EXPECT_EQ(Selected(), (QStringList{"Alfa", "Béta", "Gamma", "Delta"}));
    Item("Alfa")->setExpanded(true);
    // Opening the branch again does not bring the dropped selections back.
    EXPECT_EQ(Selected(), (QStringList{"Alfa", "Béta", "Gamma", "Delta"}));
    EXPECT_TRUE(tree.OnCommand(kTreeCmdSelectNone));
    EXPECT_EQ(tree.GetSelectedCount(), 0);
    QTest::keyClick(&tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tree.GetSelectedCount(), 7);
}

TEST_F(EditTreeExTest, BandSelectsExactlyTheCrossedItems)
{
    // Delta is selected beforehand to show that a band replaces the old selection rather than
    // adding to it.
    Click("Delta");
    const QRect a1 = tree.GetItemRect(Item("a1"), true);
    const QRect a2 = tree.GetItemRect(Item("a2"), true);
    // Near the right edge the press is clear of the labels, so it starts a band instead of
    // dragging an item.
    const int x = tree.viewport()->width() - 10;
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, QPoint(x, a1.top() + 2));
    QTest::mouseMove(tree.viewport(), QPoint(x - 20, a1.top() + 5));
    // The band ends two pixels into the row of a2 and close to the left edge, so it crosses the
    // labels of a1, a1x and a2 but touches neither Alfa above nor Béta below.
    QTest::mouseMove(tree.viewport(), QPoint(2, a2.top() + 2));
    EXPECT_TRUE(tree.IsTrackingBand());
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, QPoint(2, a2.top() + 2));
    EXPECT_FALSE(tree.IsTrackingBand());
    EXPECT_EQ(Selected(), (QStringList{"a1", "a1x", "a2"}));

    // A click in empty space without a band keeps the selection.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(20, tree.viewport()->height() - 10));
    EXPECT_EQ(Selected(), (QStringList{"a1", "a1x", "a2"}));
    // With two or more selected, neither Rename nor Add is offered.
    auto menu = tree.BuildContextMenu(tree.viewport()->mapToGlobal(LabelCenter(tree, Item("a1"))));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Delete\tDEL", "-", "Refresh struct", "-", "Select All", "Select None"}));
}

TEST_F(EditTreeExTest, DraggingSeveralMovesOnlyTheOuterItems)
{
    Click("Alfa");
    Click("a1x", Qt::ControlModifier);
    Click("Béta", Qt::ControlModifier);
    ASSERT_EQ(Selected(), (QStringList{"Alfa", "a1x", "Béta"}));
    const QRect delta = tree.GetItemRect(Item("Delta"), true);
    // The drag starts on an item that is already selected, and that press must not reduce the
    // selection to it, or Alfa would stay behind.
    DragTo(tree.viewport(), LabelCenter(tree, Item("Béta")), QPoint(delta.center().x(), delta.bottom() - 1),
           Qt::LeftButton);
    // a1x is selected along with its ancestor Alfa. It travels inside Alfa and is not moved a
    // second time, so it keeps its place under a1; Alfa and Béta keep their order after Delta.
    EXPECT_EQ(EditTreeOutline(tree), (QStringList{"Gamma", "Delta", "Alfa", "  a1", "    a1x", "  a2", "Béta"}));

    // Deleting several: every top selected item goes.
    Click("Gamma");
    Click("a2", Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_Delete);
    // a2 goes although its parent remains: none of its ancestors is selected, so it counts as a
    // top selected item.
    EXPECT_EQ(EditTreeOutline(tree), (QStringList{"Delta", "Alfa", "  a1", "    a1x", "Béta"}));
}

TEST_F(EditTreeExTest, ShiftArrowsGrowAndShrinkTheSelection)
{
    Click("Béta");
    QTest::keyClick(&tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"Béta", "Gamma", "Delta"}));
    // Going back towards the start takes Delta, the item the caret leaves, out of the selection.
    QTest::keyClick(&tree, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"Béta", "Gamma"}));
    EXPECT_EQ(tree.GetSelectedItem(), Item("Gamma"));
    // Without Shift the caret moves from Gamma to Béta, and the selection shrinks to that one
    // item.
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(Selected(), (QStringList{"Béta"}));
}

TEST_F(EditTreeExTest, SingleSelectionModeClearsTheOthers)
{
    tree.SetMultipleSelection(false);
    tree.SelectItemEx(Item("Alfa"));
    tree.SelectItemEx(Item("Gamma"));
    // With multiple selection off, Ctrl does not add to what was selected before; the click acts
    // like a plain one.
    Click("Delta", Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"Delta"}));
    auto menu = tree.BuildContextMenu(tree.viewport()->mapToGlobal(LabelCenter(tree, Item("Delta"))));
    EXPECT_EQ(MenuCommand(menu.get(), kTreeCmdSelectAll), nullptr);
}

TEST_F(EditTreeExTest, CaretClicksHandledByTheTreeStayFromTheOwner)
{
    QSignalSpy clicked(&tree, &CTreeCtrlEx::itemClicked);
    Click("Gamma");
    EXPECT_EQ(clicked.count(), 1);
    Click("Gamma", Qt::ControlModifier); // toggles the caret: the tree's own click
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(Selected(), QStringList{});
    // The caret is still Gamma, so this Ctrl-click moves it to another item, and such a click is
    // passed on to the owner.
    Click("Béta", Qt::ControlModifier);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(EditTreeExTest, DragImageListsTheSelectedItems)
{
    EXPECT_TRUE(tree.CreateDragImageEx().isNull()) << "nothing selected";
    Click("Béta");
    const QPixmap one = tree.CreateDragImageEx();
    Click("Gamma", Qt::ControlModifier);
    Click("a1", Qt::ControlModifier);
    const QPixmap three = tree.CreateDragImageEx();
    ASSERT_FALSE(one.isNull());
    // The comparison with the one-item picture keeps the test independent of the font's actual row
    // height.
    EXPECT_EQ(three.height(), one.height() * 3) << "one row per item";
    EXPECT_GE(three.width(), QFontMetrics(tree.font()).horizontalAdvance(QStringLiteral("Gamma")));
}

TEST_F(EditTreeExTest, ItemsDeletedDuringADragEndItSafely)
{
    Click("Béta");
    Click("Gamma", Qt::ControlModifier);
    // The position is read before anything is deleted, since the row of Gamma is needed for both
    // the press and the first move.
    const QPoint from = LabelCenter(tree, Item("Gamma"));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(tree.viewport(), from + QPoint(0, 12));
    QTest::mouseMove(tree.viewport(), LabelCenter(tree, Item("Alfa")));
    ASSERT_TRUE(tree.IsDragging());
    // One call removes the item under the drag's start, the next the item under the pointer
    // together with its children. The drag is still open, so it must not go on using either of
    // them.
    tree.DeleteItem(Item("Gamma"));
    tree.DeleteItem(Item("Alfa"));
    QTest::mouseMove(tree.viewport(), LabelCenter(tree, Item("Delta")));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, LabelCenter(tree, Item("Delta")));
    EXPECT_FALSE(tree.IsDragging());
    // Béta stood before Delta already, so the outline shows that the remaining item was neither
    // lost nor doubled by the drop.
    EXPECT_EQ(EditTreeOutline(tree), (QStringList{"Béta", "Delta"})) << "the remaining selection moved before Delta";
}

TEST_F(EditTreeExTest, InsertedItemIsTheOnlySelectionAndEditable)
{
    Click("Béta");
    QTest::keyClick(&tree, Qt::Key_Insert);
    // The insert has to clear Béta from the selection, so that the open editor and later commands
    // concern the new item alone.
    EXPECT_EQ(Selected(), (QStringList{"New Item"}));
    EXPECT_NE(tree.GetEditControl(), nullptr);
}

} // namespace

