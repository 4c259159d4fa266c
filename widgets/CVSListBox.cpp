// The editable list with its own New, Delete, Up and Down buttons.

#include "widgets/CVSListBox.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row of the button table. MakeButton takes a button's face, tooltip and shortcut from it, and
// suffix is what follows the list's name in the button's object name.
struct VSListButtonDef
{
    CVSListBox::Button button;
    const char* suffix;
    const char16_t* text;
    const char16_t* tip;
    QKeyCombination key;
};

// The buttons in the order they stand. Up and Down show arrows; their names are read out.
const VSListButtonDef kVSListButtons[] = {
    {CVSListBox::BtnNew, "New", u"Új", u"Új név", QKeyCombination(Qt::Key_Insert)},
    {CVSListBox::BtnDelete, "Delete", u"Törlés", u"A kijelölt név törlése", QKeyCombination(Qt::Key_Delete)},
    {CVSListBox::BtnUp, "Up", u"▲", u"Feljebb", QKeyCombination(Qt::ALT, Qt::Key_Up)},
    {CVSListBox::BtnDown, "Down", u"▼", u"Lejjebb", QKeyCombination(Qt::ALT, Qt::Key_Down)},
};

} // namespace

CVSListBox::CVSListBox(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pButtonRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_pButtonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_pCaption = new QLabel(m_pButtonRow);
    row->addWidget(m_pCaption);
    row->addStretch();
    layout->addWidget(m_pButtonRow);
    m_pList = new QListWidget(this);
    m_pList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_pCaption->setBuddy(m_pList);
    layout->addWidget(m_pList, 1);
    // A renamed row left empty (a new one never typed into, too) is dropped.
    connect(m_pList->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // closeEditor comes after Esc as well as after Enter, so itemsChanged can fire with no
        // text changed. The empty rows go first, so that a listener of this signal finds them
        // gone.
        DropEmptyRows();
        emit itemsChanged();
    });
}

QToolButton* CVSListBox::MakeButton(Button button)
{
    const VSListButtonDef* def = nullptr;
    for (const VSListButtonDef& d : kVSListButtons)
        if (d.button == button)
            def = &d;
    auto* b = new QToolButton(m_pButtonRow);
    const QString tip = QString::fromUtf16(def->tip);
    const QKeySequence key(def->key);
    b->setText(QString::fromUtf16(def->text));
    b->setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    // Keeps the suffix on the button, so that SetNames can rebuild the object name whenever the
    // list is renamed.
    b->setProperty("vsListButton", QString::fromLatin1(def->suffix));
    if (!m_pList->objectName().isEmpty())
        b->setObjectName(m_pList->objectName() + QString::fromLatin1(def->suffix));
    connect(b, &QToolButton::clicked, this, [this, button] {
        switch (button) {
        case BtnNew: CreateNewItem(); break;
        case BtnDelete: DeleteSelected(); break;
        case BtnUp: MoveSelected(true); break;
        default: MoveSelected(false); break;
        }
    });
    // The action is a child of the button and dies with it. With Qt::WidgetShortcut it fires only
    // while the list itself has the focus, so Delete typed into an open row editor edits the text
    // instead of removing the row.
    auto* action = new QAction(b);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    m_pList->addAction(action);
    // Goes through click(), which does nothing on a disabled button, so disabling a button
    // switches its key off too.
    connect(action, &QAction::triggered, b, &QToolButton::click);
    return b;
}

// Rebuilds the row from nothing, so it can be called again, but pointers got earlier from
// GetButton then dangle. Bits outside BtnAll are dropped, and the table, not the mask, gives the
// order of the buttons.
void CVSListBox::SetStandardButtons(unsigned mask)
{
    for (QToolButton** b : {&m_pNew, &m_pDelete, &m_pUp, &m_pDown}) {
        delete *b; // its shortcut goes with it
        *b = nullptr;
    }
    m_buttons = mask & BtnAll;
    auto* row = static_cast<QHBoxLayout*>(m_pButtonRow->layout());
    QWidget* previous = nullptr;
    for (const VSListButtonDef& d : kVSListButtons) {
        if (!(m_buttons & d.button))
            continue;
        QToolButton* b = MakeButton(d.button);
        row->addWidget(b);
        (d.button == BtnNew ? m_pNew : d.button == BtnDelete ? m_pDelete : d.button == BtnUp ? m_pUp : m_pDown) = b;
        // Tab goes along the buttons, then into the list.
        if (previous)
            setTabOrder(previous, b);
        previous = b;
    }
    if (previous)
        setTabOrder(previous, m_pList);
}

void CVSListBox::SetCaption(const QString& caption)
{
    m_pCaption->setText(caption);
}

void CVSListBox::SetNames(const QString& listName)
{
    m_pList->setObjectName(listName);
    for (QToolButton* b : {m_pNew, m_pDelete, m_pUp, m_pDown})
        if (b)
            b->setObjectName(listName + b->property("vsListButton").toString());
}

// The list owns the new item. A position above the count appends: with 3 rows, index 7 becomes 3.
// The editable flag is set here because a QListWidgetItem does not have it by default.
int CVSListBox::AddItem(const QString& text, std::uintptr_t data, int index)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
    const int at = index < 0 || index > m_pList->count() ? m_pList->count() : index;
    m_pList->insertItem(at, item);
    return at;
}

int CVSListBox::FindItem(const QString& text) const
{
    for (int i = 0; i < m_pList->count(); ++i)
        if (m_pList->item(i)->text() == text)
            return i;
    return -1;
}

int CVSListBox::GetCount() const
{
    return m_pList->count();
}

QString CVSListBox::GetItemText(int index) const
{
    const QListWidgetItem* item = m_pList->item(index);
    return item ? item->text() : QString();
}

std::uintptr_t CVSListBox::GetItemData(int index) const
{
    const QListWidgetItem* item = m_pList->item(index);
    return item ? std::uintptr_t(item->data(Qt::UserRole).value<quint64>()) : 0;
}

void CVSListBox::SetItemData(int index, std::uintptr_t data)
{
    if (QListWidgetItem* item = m_pList->item(index))
        item->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
}

int CVSListBox::GetSelItem() const
{
    return m_pList->currentRow();
}

void CVSListBox::SelectItem(int index)
{
    QListWidgetItem* item = m_pList->item(index);
    m_pList->setCurrentItem(item);
    if (item)
        m_pList->scrollToItem(item);
}

// takeItem hands the row over to the caller, so it is deleted here. No itemsChanged is sent;
// DeleteSelected does that for the button.
bool CVSListBox::RemoveItem(int index)
{
    if (index < 0 || index >= m_pList->count())
        return false;
    delete m_pList->takeItem(index);
    return true;
}

void CVSListBox::RemoveAll()
{
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    m_pList->setUpdatesEnabled(true);
}

// itemsChanged is not sent here but when the editor closes, which also drops the row if it stayed
// empty. A hidden list gets no editor, so there the empty row stays until a later editor closes.
void CVSListBox::CreateNewItem()
{
    const int row = AddItem(QString());
    QListWidgetItem* item = m_pList->item(row);
    m_pList->setCurrentItem(item);
    if (m_pList->isVisible())
        m_pList->editItem(item);
}

void CVSListBox::DeleteSelected()
{
    const int row = m_pList->currentRow();
    if (!RemoveItem(row))
        return;
    // The index stays, so the row below moves up into it. Deleting the last of 4 rows gives min(3,
    // 2) = 2, the new last row.
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(std::min(row, m_pList->count() - 1));
    emit itemsChanged();
}

void CVSListBox::MoveSelected(bool up)
{
    const int row = m_pList->currentRow();
    const int to = row + (up ? -1 : 1);
    if (row < 0 || to < 0 || to >= m_pList->count())
        return;
    // The item itself moves: its text and data stay together.
    QListWidgetItem* item = m_pList->takeItem(row);
    // Taking the row out first makes the target index right in both directions: in A, B, C, moving
    // B down leaves A, C, and inserting at 2 gives A, C, B.
    m_pList->insertItem(to, item);
    m_pList->setCurrentItem(item);
    emit itemsChanged();
}

QToolButton* CVSListBox::GetButton(Button button) const
{
    switch (button) {
    case BtnNew: return m_pNew;
    case BtnDelete: return m_pDelete;
    case BtnUp: return m_pUp;
    case BtnDown: return m_pDown;
    default: return nullptr;
    }
}

// Runs from the end, so that a removal does not shift the rows still to visit. A text of spaces
// only counts as empty, and every row is tested, not just the one last edited.
void CVSListBox::DropEmptyRows()
{
    for (int i = m_pList->count() - 1; i >= 0; --i)
        if (m_pList->item(i)->text().trimmed().isEmpty())
            delete m_pList->takeItem(i);
}
