#pragma once

// CVSListBox: an editable list of names with its own small buttons above it (New, Delete, Up,
// Down, chosen by a mask) and a caption on their left. Each row has a text and a number of the
// caller's (its item data), which moves with the row; a row is renamed in place (double click
// or F2), and a new row left empty is dropped. Keys on the list: Insert, Delete, Alt+Up and
// Alt+Down do what the buttons do.

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class CVSListBox : public QWidget
{
    Q_OBJECT
public:
    enum Button : unsigned {
        BtnNew = 0x01,
        BtnDelete = 0x02,
        BtnUp = 0x04,
        BtnDown = 0x08,
        BtnAll = 0x0F,
    };

    // A list without buttons until SetStandardButtons; caption empty.
    explicit CVSListBox(QWidget* parent = nullptr);

    // Makes the buttons of the mask (the others are removed).
    void SetStandardButtons(unsigned mask = BtnAll);
    unsigned StandardButtons() const { return m_buttons; }
    // The caption left of the buttons; it names the list for the Alt key when it has a "&".
    void SetCaption(const QString& caption);
    // Names the list, and each button as the list's name followed by "New", "Delete", "Up"
    // or "Down".
    void SetNames(const QString& listName);

    // Appends (index −1) or inserts a row; its index.
    int AddItem(const QString& text, std::uintptr_t data = 0, int index = -1);
    // −1 when the text is not in the list (exact comparison).
    int FindItem(const QString& text) const;
    int GetCount() const;
    // Empty / 0 outside the list.
    QString GetItemText(int index) const;
    std::uintptr_t GetItemData(int index) const;
    void SetItemData(int index, std::uintptr_t data);
    // The current row; −1 without one.
    int GetSelItem() const;
    // Makes the row current and scrolls it into view (−1: none).
    void SelectItem(int index);
    // False outside the list.
    bool RemoveItem(int index);
    void RemoveAll();

    // What the buttons do. A new row is appended and opened for typing; the current row is
    // deleted (the next one becomes current) or moved one row (not past either end).
    void CreateNewItem();
    void DeleteSelected();
    void MoveSelected(bool up);

    QListWidget* List() const { return m_pList; }
    // Null when the mask has no such button.
    QToolButton* GetButton(Button button) const;

signals:
    // The rows changed by a button, a rename or a drop of an empty new row.
    void itemsChanged();

private:
    QToolButton* MakeButton(Button button);
    void DropEmptyRows();

    QLabel* m_pCaption;
    QListWidget* m_pList;
    QWidget* m_pButtonRow;
    unsigned m_buttons = 0;
    QToolButton* m_pNew = nullptr;
    QToolButton* m_pDelete = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
};
