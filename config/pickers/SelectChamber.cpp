// The bar-chamber picker.

#include "config/pickers/SelectChamber.h"

#include "config/pickers/TreePickers.h"
#include "platform/NamedMessages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QShowEvent>
#include <QVBoxLayout>

CSelectChamber::CSelectChamber(QWidget* owner) : CBaseDialogEx(217, owner), m_pOwner(owner)
{
    setWindowFlags(Qt::Tool);
    setObjectName(QStringLiteral("SelectChamber"));
    setWindowTitle(QStringLiteral("Kamarák"));
    setModal(false);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("list"));
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Base, QColor(196, 255, 196));
    m_pList->setPalette(palette);
    m_pFilter = new QLineEdit(this);
    m_pFilter->setObjectName(QStringLiteral("filter"));
    m_pFilter->setPlaceholderText(QStringLiteral("Keresés a név elejére…"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_pList);
    layout->addWidget(m_pFilter);
    resize(260, 220);
    m_pList->installEventFilter(this);
    connect(m_pFilter, &QLineEdit::textChanged, this, &CSelectChamber::OnFilterChanged);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_bNotify)
            OnItemChanged();
    });
}

void CSelectChamber::SetEntries(const QStringList& entries)
{
    m_entries = entries;
}

void CSelectChamber::SetCurrentName(const QString& name)
{
    m_strCurrentName = name;
}

QString CSelectChamber::EntryName(const QString& entry)
{
    const int bar = entry.indexOf(u'|');
    return bar < 0 ? entry : entry.left(bar);
}

QString CSelectChamber::EntryAddress(const QString& entry)
{
    const int bar = entry.indexOf(u'|');
    return bar < 0 ? QString() : entry.mid(bar + 1);
}

QString CSelectChamber::InsertText(const QString& name, bool chamberWithBtn)
{
    if (!chamberWithBtn)
        return name;
    const int at = name.indexOf(QStringLiteral(" kamara"), 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : name.left(at);
}

void CSelectChamber::Populate()
{
    m_bNotify = false;
    m_pList->clear();
    QListWidgetItem* mark = nullptr;
    for (int i = 0; i < m_entries.size(); ++i) {
        auto* item = new QListWidgetItem(EntryName(m_entries.at(i)), m_pList);
        item->setData(Qt::UserRole, i);
        // Room above the capitals for their accents (Ü, Ő).
        item->setSizeHint(QSize(0, m_pList->fontMetrics().height() + 6));
        if (!mark && !m_strCurrentName.isEmpty() && item->text().startsWith(m_strCurrentName))
            mark = item;
    }
    // The current name's row is only marked (current, in view), not selected: a click on it
    // then selects and applies it as on any other row.
    if (mark) {
        m_pList->setCurrentItem(mark, QItemSelectionModel::NoUpdate);
        m_pList->scrollToItem(mark);
    }
    m_bNotify = true;
}

void CSelectChamber::OnFilterChanged(const QString& text)
{
    const QString filter = text.toLower();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < m_pList->count(); ++i) {
        QListWidgetItem* item = m_pList->item(i);
        if (!item->text().toLower().startsWith(filter))
            continue;
        if (!first) {
            first = item;
            m_pList->scrollToItem(item);
            continue;
        }
        m_bNotify = false;
        m_pList->clearSelection();
        m_bNotify = true;
        return;
    }
    if (first) {
        m_bNotify = false;
        m_pList->setCurrentItem(first);
        first->setSelected(true);
        m_bNotify = true;
        m_pList->setFocus();
    }
}

void CSelectChamber::OnItemChanged()
{
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = selected.first()->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_entries.size())
        return;
    const QString& entry = m_entries.at(index);
    m_strCurrentName = EntryName(entry);
    if (m_apply)
        m_apply(m_strCurrentName, EntryAddress(entry));
    platform::PostNamedMessage(m_pOwner, EndEditMessage(), 0, 0);
}

namespace {

// A key that types a printable character (Ctrl and Alt combinations excluded).
bool ChamberTypedKey(const QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

void CSelectChamber::keyPressEvent(QKeyEvent* event)
{
    // Enter in the list or in the filter applies the selected row: the dialog has no default
    // button that would take it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        event->accept();
        accept();
        return;
    }
    // Typing anywhere goes to the filter.
    if (!m_pFilter->hasFocus() && ChamberTypedKey(event)) {
        m_pFilter->setFocus();
        m_pFilter->insert(event->text());
        return;
    }
    CBaseDialogEx::keyPressEvent(event); // Esc does nothing
}

bool CSelectChamber::eventFilter(QObject* watched, QEvent* event)
{
    // The list would take letters for its own type-ahead (after a filter leaves one row, the
    // list has the focus): they go to the filter instead.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (ChamberTypedKey(key)) {
            m_pFilter->setFocus();
            m_pFilter->insert(key->text());
            return true;
        }
    }
    return CBaseDialogEx::eventFilter(watched, event);
}

void CSelectChamber::showEvent(QShowEvent* event)
{
    CBaseDialogEx::showEvent(event);
    raise();
    activateWindow();
    m_pList->setFocus(Qt::ActiveWindowFocusReason);
}

void CSelectChamber::closeEvent(QCloseEvent* event)
{
    // The owner destroys the window after the message; nothing is written.
    event->ignore();
    m_bClosed = true;
    platform::PostNamedMessage(m_pOwner, EndEditMessage(), 0, 0);
}
