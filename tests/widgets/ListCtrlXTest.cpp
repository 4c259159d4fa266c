// The grouped list: records with their rows, row colours, grouping by data and by column,
// header-click sorting with the sort mark and the kept selection, prefix search, the context
// menus, check boxes and clicks reported to the owner.

#include "widgets/CMFCListCtrlX.h"
#include "widgets/CVyxCtrlCommon.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Test double that stores every callback as an (item, subItem) pair in arrival order, so a test
// can check how many reports came as well as what each one said.
class ListCtrlXTestOwner : public CVyxCtrlCommon
{
public:
    void OnListItemSelected(int item, int subItem) override { calls.emplace_back(item, subItem); }
    std::vector<std::pair<int, int>> calls;
};

// Fills six rows chosen for the later checks: "Buda" and "Budapest" share a prefix, "szolnok"
// starts in lower case, "Érd" starts with an accent, and items 1 to 3 share "Pest". Changing the
// order or the spelling breaks expectations in several tests.
void FillCities(CMFCListCtrlX& list)
{
    list.InsertColumn(0, QStringLiteral("Település"), 120);
    list.InsertColumn(1, QStringLiteral("Megye"), 120);
    const char* rows[][2] = {{"Szeged", "Csongrád"}, {"Budapest", "Pest"}, {"Buda", "Pest"},
                             {"Érd", "Pest"}, {"Debrecen", "Hajdú"}, {"szolnok", "Jász"}};
    for (auto& r : rows) {
        const int i = list.InsertItem(list.GetItemCount(), QString::fromUtf8(r[0]));
        list.SetItemText(i, 1, QString::fromUtf8(r[1]));
        // The data is ten times the insertion index, 0 for "Szeged" up to 50 for "szolnok", so a
        // row can still be recognised after sorting has moved it.
        list.SetItemData(i, std::uint32_t(i * 10));
    }
}

// Reads by item index. In a grouped list the model's top rows are group headers instead, so this
// does not give the display order there.
QStringList Column(const CMFCListCtrlX& list, int col)
{
    QStringList out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out << list.GetItemText(i, col);
    return out;
}

TEST(ListCtrlX, GroupByItemDataInFirstAppearanceOrder)
{
    CMFCListCtrlX list;
    list.InsertColumn(0, QStringLiteral("Név"));
    for (int i = 0; i < 3; ++i)
        list.InsertItem(i, QStringLiteral("t%1").arg(i));
    // Item data serves as an index into the names table: 2 picks "C" and 0 picks "A". Group ids
    // follow first appearance, so "C" becomes group 0 although its index is the higher one.
    list.SetItemData(0, 2);
    list.SetItemData(1, 0);
    list.SetItemData(2, 2);
    EXPECT_EQ(list.GroupByItemData(nullptr), 0) << "no table yet";
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    ASSERT_EQ(list.GroupByItemData(&names), 1);
    ASSERT_EQ(list.GetGroupCount(), 2);
    EXPECT_EQ(list.GetGroupHeader(0), QStringLiteral("C"));
    EXPECT_EQ(list.GetGroupItems(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(list.GetGroupHeader(1), QStringLiteral("A"));
    EXPECT_EQ(list.GetGroupItems(1), (std::vector<int>{1}));
    EXPECT_EQ(list.GetItemGroupId(1), 1);

    // Data outside the table: an empty header, no read past it; the kept table is reused.
    list.SetItemData(1, 7);
    // With a single name in the table both 2 and 7 fall outside it. Grouping still succeeds and
    // the headers come back empty.
    const QStringList other{QStringLiteral("X")};
    ASSERT_EQ(list.GroupByItemData(&other), 1);
    EXPECT_EQ(list.GetGroupHeader(0), QString()) << "data 2 is outside the table given";
    // A null table falls back on the three names given first, not on the one-name table of the
    // last call: 2 is "C" again, while 7 is still out of range.
    ASSERT_EQ(list.GroupByItemData(nullptr), 1);
    EXPECT_EQ(list.GetGroupHeader(0), QStringLiteral("C")) << "the first table given is kept";
    EXPECT_EQ(list.GetGroupHeader(1), QString());

    list.RemoveAllGroups();
    EXPECT_FALSE(list.IsGroupViewEnabled());
    EXPECT_EQ(list.GetItemGroupId(0), -1);

    CMFCListCtrlX empty;
    EXPECT_EQ(empty.GroupByColumn(0), 0) << "an empty list is never grouped";
}

TEST(ListCtrlX, RowColoursAndItemColours)
{
    CMFCListCtrlX list;
    FillCities(list);
    // Even rows take the first default shade and odd rows the second.
    EXPECT_EQ(list.ItemBackground(0), QColor(240, 247, 249));
    EXPECT_EQ(list.ItemBackground(1), QColor(229, 232, 239));
    EXPECT_EQ(list.ItemBackground(2), QColor(240, 247, 249));
    EXPECT_EQ(list.ItemForeground(0), QColor(Qt::black));
    list.SetItemColors(1, 0x0000FF, 0x00FF00); // COLORREF: red text, green back
    EXPECT_EQ(list.ItemForeground(1), QColor(255, 0, 0));
    EXPECT_EQ(list.ItemBackground(1), QColor(0, 255, 0));
    // The first colour is -1 and the second, read as a COLORREF, is red 229, green 232, blue 239:
    // the same shade odd rows had by default.
    list.SetRowColors(-1, 0xEFE8E5);
    EXPECT_FALSE(list.ItemBackground(0).isValid()) << "row colours off";
    EXPECT_EQ(list.ItemBackground(1), QColor(0, 255, 0)) << "the item's own colour stays";
    EXPECT_FALSE(list.ItemBackground(99).isValid());
    // What the view paints comes from the same place.
    const QModelIndex i1 = list.model()->index(1, 0);
    EXPECT_EQ(list.model()->data(i1, Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
}

TEST(ListCtrlX, HeaderClicksSortAndKeepTheSelectedRow)
{
    CMFCListCtrlX list;
    FillCities(list);
    list.resize(300, 120);
    list.show();
    list.SelectItem(1); // "Budapest", beside "Buda" that shares its prefix
    list.OnColumnClick(0);
    // Comparison follows code points: "S" is 83, "s" is 115 and "É" is 201, which puts "szolnok"
    // after "Szeged" and "Érd" at the end.
    EXPECT_EQ(Column(list, 0), (QStringList{"Buda", "Budapest", "Debrecen", "Szeged", "szolnok", "Érd"}))
        << "ordinal: upper case before lower, accented letters last";
    EXPECT_TRUE(list.SortAscending());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(list.GetItemText(list.GetSelectedItem(), 0), QStringLiteral("Budapest"));

    list.OnColumnClick(0);
    EXPECT_FALSE(list.SortAscending());
    EXPECT_EQ(Column(list, 0).first(), QStringLiteral("Érd"));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Ascending order happened to leave "Budapest" at index 1, where it was selected. Descending
    // order moves it to index 4, so this check is the one that fails if only the row number is
    // kept.
    EXPECT_EQ(list.GetItemText(list.GetSelectedItem(), 0), QStringLiteral("Budapest"));

    // Records travel with their rows.
    for (int i = 0; i < list.GetItemCount(); ++i) {
        // Rows are found by text because their positions have changed: "szolnok" is now at index 1
        // but must still carry 50 from its insertion at index 5.
        const QString t = list.GetItemText(i, 0);
        if (t == QStringLiteral("Szeged")) {
            EXPECT_EQ(list.GetItemData(i), 0u);
        }
        if (t == QStringLiteral("szolnok")) {
            EXPECT_EQ(list.GetItemData(i), 50u);
        }
    }
    list.OnColumnClick(1);
    EXPECT_TRUE(list.SortAscending()) << "another column starts ascending";
    EXPECT_EQ(Column(list, 1), (QStringList{"Csongrád", "Hajdú", "Jász", "Pest", "Pest", "Pest"}));
}

TEST(ListCtrlX, SortingAGroupedListRegroupsByTheColumn)
{
    CMFCListCtrlX list;
    FillCities(list);
    // All six names differ, so this first grouping has one item per group. The click on column 1
    // must replace it with the four county groups.
    ASSERT_EQ(list.GroupByColumn(0), 1);
    list.OnColumnClick(1);
    ASSERT_TRUE(list.IsGroupViewEnabled());
    // Groups in display order: by header, ascending.
    QStringList shown;
    // While grouped, the model's root rows are the group headers, so this loop collects headers in
    // the order shown.
    for (int row = 0; row < list.model()->rowCount(); ++row)
        shown << list.model()->index(row, 0).data().toString();
    EXPECT_EQ(shown, (QStringList{"Csongrád", "Hajdú", "Jász", "Pest"}));
    // Sorting a grouped list reorders the groups and leaves item indexes alone: item 1 is still
    // "Budapest", and its group still holds 1, 2 and 3.
    const int pest = list.GetItemGroupId(1);
    EXPECT_EQ(list.GetGroupHeader(pest), QStringLiteral("Pest"));
    EXPECT_EQ(list.GetGroupItems(pest), (std::vector<int>{1, 2, 3}));
    list.OnColumnClick(1);
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), QStringLiteral("Pest"));
}

TEST(ListCtrlX, PrefixSearchScrollsToTheTop)
{
    CMFCListCtrlX list;
    list.InsertColumn(0, QStringLiteral("Név"));
    for (int i = 0; i < 200; ++i)
        list.InsertItem(i, QStringLiteral("sor %1").arg(i, 3, 10, QLatin1Char('0')));
    // Inserting at 100 pushes the later rows down by one, so "sor 199" ends up at index 200 of 201
    // rows.
    list.InsertItem(100, QStringLiteral("Budapest"));
    list.resize(200, 150);
    list.show();
    // The text is passed in and out: a match ignores case and replaces it with the item's full
    // text, while a failed search returns -1 and leaves it as it was.
    QString text = QStringLiteral("bud");
    EXPECT_EQ(list.FindItemByPrefix(text, 0), 100);
    EXPECT_EQ(text, QStringLiteral("Budapest"));
    EXPECT_EQ(list.GetTopIndex(), 100);
    text = QStringLiteral("sor 199");
    EXPECT_EQ(list.FindItemByPrefix(text, 0), 200);
    EXPECT_GT(list.GetTopIndex(), 150) << "the last page: scrolled as far as it goes";
    EXPECT_LT(list.GetTopIndex(), 200);
    text = QStringLiteral("nincs");
    EXPECT_EQ(list.FindItemByPrefix(text, 0), -1);
    EXPECT_EQ(text, QStringLiteral("nincs"));
    text.clear();
    EXPECT_EQ(list.FindItemByPrefix(text, 0), 0) << "an empty text finds item 0";
}

TEST(ListCtrlX, ContextMenusAndGroupCommands)
{
    CMFCListCtrlX list;
    FillCities(list);
    list.SetCheckBoxes(true);
    list.resize(300, 300);
    list.show();
    // The menu checks use row rectangles and header positions, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    int column = -1;
    auto header = list.HeaderMenu(QPoint(list.header()->sectionPosition(1) + 5, 5), &column);
    EXPECT_EQ(column, 1);
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].command, 1);
    EXPECT_EQ(header[0].text, QStringLiteral("Csoportosítás: Megye"));
    EXPECT_TRUE(list.ListMenu(QPoint(5, 5)).empty()) << "ungrouped: no list menu";

    // The meaning of the second argument depends on the command: a column here, a group id for
    // commands 3 to 5, and -1 for those that act on the whole list.
    list.RunMenuCommand(header[0].command, column); // no names table: groups by the column
    ASSERT_TRUE(list.IsGroupViewEnabled());
    header = list.HeaderMenu(QPoint(5, 5));
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[1].text, QStringLiteral("Csoportosítás megszüntetése"));

    EXPECT_TRUE(list.ListMenu(QPoint(-1, -1)).empty()) << "keyboard request: no menu";
    // Over the first group's header row.
    const QRect headRow = list.visualRect(list.model()->index(0, 0));
    int groupId = -1;
    const auto menu = list.ListMenu(headRow.center(), &groupId);
    const QString head = list.GetGroupHeader(groupId);
    EXPECT_EQ(head, QStringLiteral("Csongrád"));
    std::vector<int> cmds;
    QStringList texts;
    for (const auto& e : menu) {
        cmds.push_back(e.command);
        texts << e.text;
    }
    // Texts and commands share positions, so the entry with command 0 takes index 3 and texts[4]
    // belongs to command 7.
    EXPECT_EQ(cmds, (std::vector<int>{3, 4, 5, 0, 7, 8, 9}));
    EXPECT_EQ(texts[0], QStringLiteral("Csoport megjelölése: Csongrád"));
    EXPECT_EQ(texts[1], QStringLiteral("Csoportjelölés törlése: Csongrád"));
    EXPECT_EQ(texts[2], QStringLiteral("Csoport törlése: Csongrád"));
    EXPECT_EQ(texts[4], QStringLiteral("Összes csoport kinyitása"));
    EXPECT_EQ(texts[5], QStringLiteral("Összes csoport bezárása"));
    EXPECT_EQ(texts[6], QStringLiteral("Csoportosítás megszüntetése"));
    // Over an item: no group entries, no general ones.
    const QRect itemRow = list.visualRect(list.model()->index(0, 0, list.model()->index(0, 0)));
    EXPECT_TRUE(list.ListMenu(itemRow.center()).empty());

    const int pest = list.GetItemGroupId(1);
    // Command 3 checks every item of the group and command 4 clears them again; item 0 belongs to
    // another group and must stay unchecked.
    list.RunMenuCommand(3, pest);
    EXPECT_TRUE(list.GetCheck(1) && list.GetCheck(2) && list.GetCheck(3));
    EXPECT_FALSE(list.GetCheck(0));
    list.RunMenuCommand(4, pest);
    EXPECT_FALSE(list.GetCheck(2));

    // Command 8 collapses all groups and command 7 expands them, seen here through state bit 1 of
    // one group.
    list.RunMenuCommand(8, -1);
    EXPECT_TRUE(list.HasGroupState(pest, 1)) << "collapsed";
    list.RunMenuCommand(7, -1);
    EXPECT_FALSE(list.HasGroupState(pest, 1));
    EXPECT_TRUE(list.SetGroupState(pest, true));
    EXPECT_TRUE(list.HasGroupState(pest, 1 | 8));

    const std::size_t records = list.RecordCount();
    // Deleting the group removes items 1 to 3. The remaining three close up in their old order,
    // and the emptied group's id then yields an empty header.
    list.RunMenuCommand(5, pest);
    EXPECT_EQ(Column(list, 0), (QStringList{"Szeged", "Debrecen", "szolnok"}));
    EXPECT_EQ(list.GetGroupHeader(pest), QString());
    EXPECT_EQ(list.RecordCount(), records) << "records live until the control is destroyed";

    list.RunMenuCommand(9, -1);
    EXPECT_FALSE(list.IsGroupViewEnabled());
}

TEST(ListCtrlX, ClicksAndChecksReachTheOwner)
{
    // Declared before the list so that it is destroyed after it, since the list is given its
    // address.
    ListCtrlXTestOwner owner;
    CMFCListCtrlX list(&owner);
    FillCities(list);
    list.SetCheckBoxes(true);
    list.resize(300, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // The list is ungrouped here, so model row 2 is item 2, and the click should be reported as
    // item 2, column 1.
    const QRect cell = list.visualRect(list.model()->index(2, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], std::make_pair(2, 1));

    // A check mark: the owner hears of it through the posted message, after the toggle.
    ASSERT_TRUE(list.model()->setData(list.model()->index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(owner.calls.size(), 1u) << "not yet";
    // The report of the check mark is queued, so it reaches the owner only once the event loop
    // runs.
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[1], std::make_pair(3, 0));
    EXPECT_TRUE(list.GetCheck(3));

    // A list built without an owner must still announce clicks, here through its signal. The slot
    // runs directly within the simulated click, so the result can be read straight afterwards.
    CMFCListCtrlX orphan;
    FillCities(orphan);
    orphan.resize(300, 300);
    orphan.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&orphan));
    int clicked = -1;
    QObject::connect(&orphan, &CMFCListCtrlX::itemClicked, [&](int item, int) { clicked = item; });
    QTest::mouseClick(orphan.viewport(), Qt::LeftButton, {}, orphan.visualRect(orphan.model()->index(4, 0)).center());
    EXPECT_EQ(clicked, 4);
}

} // namespace
