#pragma once

// The names page of the metadata sheet ("Meta adatok"): the item names in their order, the ones
// the installation does not know in red. New names are added, names renamed in place and moved
// up or down; applying makes the list's order the names' order.

#include "widgets/CMFCPropertyPageX.h"

#include <cstdint>

class CMFCListCtrlX;
class CMetaPropSheet;
class QLineEdit;
class QToolButton;

// An editable list of names over the program's report list: one column, no header, one row
// selected at a time, renamed in place (double click or F2), with the buttons New, Up and Down
// above it. Every change is reported through itemsChanged.
class CVSListBoxEx : public QWidget
{
    Q_OBJECT
public:
    enum Button : unsigned {
        BtnNew = 0x01,
        BtnUp = 0x04,
        BtnDown = 0x08,
    };

    explicit CVSListBoxEx(QWidget* parent = nullptr);

    CMFCListCtrlX& List() const { return *m_pList; }
    QToolButton* GetButton(Button button) const;

    // What the buttons do: a new row is appended and opened for typing; the current row moves
    // one row (not past either end).
    void CreateNewItem();
    void MoveSelected(bool up);
    // Opens the row's text for typing; false outside the list.
    bool EditItem(int item);
    // The open editor, or null.
    QLineEdit* Editor() const { return m_pEditor; }
    // Closes the editor: taken (a new row left empty, or a name the list holds already, is
    // dropped) or cancelled (a new row is dropped).
    void EndEdit(bool take);
    // Removes the row; false outside the list.
    bool RemoveItem(int item);

signals:
    void itemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* MakeButton(Button button, const QString& text, const QString& tip, const QKeySequence& key);

    CMFCListCtrlX* m_pList;
    QToolButton* m_pNew = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
    QLineEdit* m_pEditor = nullptr;
    int m_nEditItem = -1;
    bool m_bEditingNew = false;
};

class CMetaDescPropPage : public CMFCPropertyPageX
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 371,
        IDC_LIST = 11157,
    };

    // sheet: the sheet whose metadata the page shows (not owned).
    explicit CMetaDescPropPage(CMetaPropSheet* sheet, QWidget* parent = nullptr);

    // Fills the names; posts the names notice when the document holds unknown names and the
    // notice was not shown before in this run.
    bool OnInitDialog() override;
    // Fills the names again.
    bool OnSetActive() override;
    // Modified now or before: the list's order becomes the names' order.
    bool OnApply() override;

    CVSListBoxEx& ListBox() const { return *m_pListBox; }
    // Fills the list from the sheet's metadata.
    void FillList();
    // Takes these names out of the list (names only a document shown before held); the rest,
    // with names the user added and did not apply yet, stays.
    void DropNames(const QStringList& names);

    // The named message that makes the page show the names notice.
    static int MetaDescMessage();
    // True once after OnInitDialog posted the notice (so a caller about to post it does not
    // post it twice).
    bool TakeInitNotice();

protected:
    bool event(QEvent* e) override;

private:
    // Marks the page modified and shows "Metaadat eltérés".
    void ShowNotice();

    CMetaPropSheet* m_pSheet;
    CVSListBoxEx* m_pListBox;
    bool m_bInitNotice = false;
};
