#pragma once

// The program's report list: a QTreeView over its own model. Each item has a record (its texts,
// user data and colours); rows have alternating colours; rows can be grouped by a column's text
// or by their user data with a table of group names, groups collapse, and a context menu offers
// the group commands; a header click sorts (ordinal) and marks the column; a prefix search
// scrolls the found row to the top; clicks and check marks are reported to the owner.
//
// Item indexes are flat (insertion or sort order) whatever the grouping: the view shows groups as
// parent rows, the API never sees them.

#include <QIcon>
#include <QStringList>
#include <QTreeView>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CVyxCtrlCommon;
class CListCtrlXModel;
class QMenu;

class CMFCListCtrlX : public QTreeView
{
    Q_OBJECT
public:
    // The per-item record; owned by the control until it is destroyed.
    struct _tagItemData
    {
        QStringList texts;
        std::uint32_t data = 0;
        std::int64_t backColor = -1; // COLORREF 0x00BBGGRR, -1 default
        std::int64_t textColor = -1;
        bool checked = false;
        int groupId = -1;
        int image = -1; // index into the small-icon list, -1 none
    };

    // Menu commands of the context menus.
    enum MenuCommand : int {
        CmdGroupByColumn = 1,
        CmdUngroupHeader = 2,
        CmdCheckGroup = 3,
        CmdUncheckGroup = 4,
        CmdDeleteGroup = 5,
        CmdExpandAll = 7,
        CmdCollapseAll = 8,
        CmdUngroup = 9,
    };
    struct MenuEntry
    {
        int command = 0; // 0: separator
        QString text;
    };

    // owner may be null; it is told of clicked and checked items; not owned.
    explicit CMFCListCtrlX(CVyxCtrlCommon* owner = nullptr, QWidget* parent = nullptr);
    ~CMFCListCtrlX() override;

    void SetOwner(CVyxCtrlCommon* owner) { m_pOwner = owner; }
    CVyxCtrlCommon* Owner() const { return m_pOwner; }

    // Columns. Returns the column index, -1 when index is negative.
    int InsertColumn(int index, const QString& title, int width = 100);
    int GetColumnCount() const;
    QString GetColumnTitle(int column) const;
    void SetColumnWidth(int column, int width);
    // The column's alignment as the list formats give it (0 left, 1 right, 2 centre).
    void SetColumnFormat(int column, int format);
    int GetColumnWidth(int column) const;

    // Items: index clamped to [0, count]; returns the new item's index.
    int InsertItem(int index, const QString& text);
    // False when the item or column does not exist.
    bool SetItemText(int item, int column, const QString& text);
    // Empty when the item or column does not exist.
    QString GetItemText(int item, int column) const;
    bool SetItemData(int item, std::uint32_t data);
    std::uint32_t GetItemData(int item) const; // 0 when the item does not exist
    // Colours as COLORREF (0x00BBGGRR); -1 means the default.
    void SetItemColors(int item, std::int64_t textColor, std::int64_t backColor);
    // Alternating row colours; -1 in either switches them off.
    void SetRowColors(std::int64_t first, std::int64_t second);
    std::int64_t FirstRowColor() const { return m_crFirstRow; }
    std::int64_t SecondRowColor() const { return m_crSecondRow; }
    // The colours a row is painted with (invalid: default), as the view shows them.
    QColor ItemBackground(int item) const;
    QColor ItemForeground(int item) const;
    int GetItemCount() const;
    bool DeleteItem(int item);
    void DeleteAllItems();
    const _tagItemData* GetItemRecord(int item) const; // null when the item does not exist
    // Row icons: the small-icon list (copied) and each row's index into it (shown in column 0;
    // an index outside the list shows none). SetItemImage is false for a missing item.
    void SetImageList(const std::vector<QIcon>& icons);
    bool SetItemImage(int item, int image);
    int GetItemImage(int item) const; // -1 when none or the item does not exist

    // Selection (single row in use, the list allows more).
    int GetSelectedItem() const; // -1 when none
    std::vector<int> GetSelectedItems() const; // every selected item, in list order
    void SelectItem(int item); // -1 clears
    int GetTopIndex() const; // the item shown at the top; -1 when empty

    // Check boxes in column 0.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    bool GetCheck(int item) const;
    void SetCheck(int item, bool check);

    // The first item whose text in the column starts with text (ignoring case); -1 when none.
    // On success the item is scrolled to the top as far as possible and text becomes its full text.
    int FindItemByPrefix(QString& text, int column);

    // Sorting (ordinal, by code unit); grouped lists are regrouped by the column and the groups
    // ordered by header. Returns true.
    bool SortColumn(int column, bool ascending);
    // The header's sort mark (down for ascending); -1 removes it.
    void SetSortArrow(int column, bool ascending);
    // What a header click does: flips or sets the sort, sorts, keeps the selected row selected.
    void OnColumnClick(int column);
    // Sets the state the next header click continues from (and the mark), without sorting.
    void SetSortState(int column, bool ascending);
    int SortColumnIndex() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bAscending; }

    // Grouping. Both return 1 when the list is grouped afterwards, 0 otherwise.
    int GroupByColumn(int column);
    // names: the header of each data value; null uses the table kept from an earlier call. Data
    // outside the table gives an empty header. The first table given is kept.
    int GroupByItemData(const QStringList* groupNames);
    // Groups by the low 16 bits of the item data, each group headed by names at that index
    // (empty beyond the table); the high 16 bits stay the caller's. 1 when grouped.
    int GroupByItemDataLowWord(const QStringList& names);
    void RemoveAllGroups(); // and group view off
    bool IsGroupViewEnabled() const { return m_bGroupView; }
    int GetGroupCount() const { return int(m_groups.size()); }
    QString GetGroupHeader(int groupId) const; // empty for an unknown id
    int GetItemGroupId(int item) const; // -1 when ungrouped
    std::vector<int> GetGroupItems(int groupId) const;
    // The group whose header row lies under a viewport point; -1 when none.
    int GroupHitTest(const QPoint& point) const;
    bool IsGroupStateSupported() const { return m_bGroupView; }
    // flag 1 collapsed, 8 collapsible.
    bool HasGroupState(int groupId, int flag) const;
    bool SetGroupState(int groupId, bool collapsed);
    void CollapseAllGroups();
    void ExpandAllGroups();
    void CheckEntireGroup(int groupId, bool check);
    void DeleteEntireGroup(int groupId);

    // The context menus as data (the menus shown are built from them) and their commands.
    // pointOnHeader: the header's own coordinates; pointInList: the viewport's; a keyboard
    // request is (-1, -1).
    std::vector<MenuEntry> HeaderMenu(const QPoint& pointOnHeader, int* column = nullptr) const;
    std::vector<MenuEntry> ListMenu(const QPoint& pointInList, int* groupId = nullptr) const;
    void RunMenuCommand(int command, int groupId);

    // The record map for tests and the list dialog: every record inserted, also of deleted items.
    std::size_t RecordCount() const { return m_records.size(); }

signals:
    // A click with no owner to tell (the parent's notification).
    void itemClicked(int item, int subItem);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* e) override;

private:
    friend class CListCtrlXModel;
    _tagItemData* Record(int item) const;
    int GroupIndexOf(int groupId) const;
    int GroupItems(const std::vector<QString>& keysPerItem, const std::vector<QString>& headers);
    void RebuildGroupRows();
    QModelIndex IndexOfItem(int item) const;
    int ItemOfIndex(const QModelIndex& index) const;
    void OnClicked(const QModelIndex& index);
    void OnHeaderMenu(const QPoint& pos);
    void AfterCheckToggled(int item);

    struct Group
    {
        int id = 0;
        QString header;
        std::vector<int> items; // flat item indexes, in item order
    };

    CListCtrlXModel* m_pModel = nullptr;
    CVyxCtrlCommon* m_pOwner = nullptr;
    std::vector<QIcon> m_images;
    QStringList m_groupNames;
    bool m_bHaveGroupNames = false;
    int m_nSortColumn = -1;
    bool m_bAscending = false;
    int m_nLastKey = 0;
    std::unordered_map<int, std::unique_ptr<_tagItemData>> m_records;
    std::vector<int> m_items; // item index -> record key
    std::int64_t m_crFirstRow = 0xF9F7F0;
    std::int64_t m_crSecondRow = 0xEFE8E5;
    QStringList m_columns;
    std::vector<int> m_columnFormats;
    bool m_bCheckBoxes = false;
    bool m_bGroupView = false;
    std::vector<Group> m_groups; // in display order
    std::vector<int> m_ungrouped; // items without a group while group view is on
    bool m_bCheckToggled = false;
};

// COLORREF (0x00BBGGRR) to a colour; -1 gives an invalid colour.
QColor ColorFromColorRef(std::int64_t colorRef);
