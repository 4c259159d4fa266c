// The attachment-name picker.

#include "config/pickers/SelectMellekletNeve.h"

#include "config/pickers/TreePickers.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

CSelectMellekletNeve::CSelectMellekletNeve(QWidget* owner, XMLNode* data, const QString& elementName)
    : QDialog(owner, Qt::Tool), m_strElementName(elementName)
{
    setObjectName(QStringLiteral("SelectMellekletNeve"));
    setWindowTitle(QStringLiteral("Dokumentumnevek")); // until the tree's caption is read
    setModal(false);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("tree"));
    m_pTree->setHeaderHidden(true);
    auto* label = new QLabel(QStringLiteral("Kiválasztott dokumentumnevek :"), this);
    m_pSelected = new QListWidget(this);
    m_pSelected->setObjectName(QStringLiteral("selected"));
    m_pSelected->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    label->setBuddy(m_pSelected);
    // The list's own buttons: a new name typed in, the chosen one deleted or moved.
    auto* listButtons = new QHBoxLayout;
    listButtons->setSpacing(2);
    listButtons->addWidget(label);
    listButtons->addStretch();
    const auto listButton = [this, listButtons](const char* name, const QString& text, const QString& tip,
                                                QKeySequence key, void (CSelectMellekletNeve::*slot)()) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(key.isEmpty() ? tip : tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
        button->setAccessibleName(tip); // read out instead of the arrow glyphs
        button->setAutoRaise(true);
        listButtons->addWidget(button);
        connect(button, &QToolButton::clicked, this, slot);
        if (!key.isEmpty()) {
            auto* action = new QAction(m_pSelected);
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetShortcut);
            m_pSelected->addAction(action);
            connect(action, &QAction::triggered, this, slot);
        }
    };
    listButton("selectedNew", QStringLiteral("Új"), QStringLiteral("Új név"), QKeySequence(Qt::Key_Insert),
               &CSelectMellekletNeve::NewEntry);
    listButton("selectedDelete", QStringLiteral("Törlés"), QStringLiteral("A kijelölt név törlése"),
               QKeySequence(Qt::Key_Delete), &CSelectMellekletNeve::DeleteEntry);
    listButton("selectedUp", QStringLiteral("▲"), QStringLiteral("Feljebb"), QKeySequence(Qt::ALT | Qt::Key_Up),
               &CSelectMellekletNeve::MoveEntryUp);
    listButton("selectedDown", QStringLiteral("▼"), QStringLiteral("Lejjebb"), QKeySequence(Qt::ALT | Qt::Key_Down),
               &CSelectMellekletNeve::MoveEntryDown);
    // A new name left empty is dropped.
    connect(m_pSelected->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        for (int i = m_pSelected->count() - 1; i >= 0; --i)
            if (m_pSelected->item(i)->text().trimmed().isEmpty())
                delete m_pSelected->takeItem(i);
    });
    auto* load = new QPushButton(QStringLiteral("Betöltés a sablonba"), this);
    load->setObjectName(QStringLiteral("11130"));
    auto* clear = new QPushButton(QStringLiteral("Kiválasztott dokumentumok törlése"), this);
    clear->setObjectName(QStringLiteral("11161"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pTree, 0, 0, 1, 2);
    layout->addLayout(listButtons, 1, 0, 1, 2);
    layout->addWidget(m_pSelected, 2, 0, 1, 2);
    layout->addWidget(clear, 3, 0);
    layout->addWidget(load, 3, 1);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(2, 2);
    resize(420, 460);
    // Tab follows the layout: the tree, the list's buttons, the list, then the buttons below
    // from left to right.
    QWidget* tabStops[] = {m_pTree,
                           findChild<QToolButton*>(QStringLiteral("selectedNew")),
                           findChild<QToolButton*>(QStringLiteral("selectedDelete")),
                           findChild<QToolButton*>(QStringLiteral("selectedUp")),
                           findChild<QToolButton*>(QStringLiteral("selectedDown")),
                           m_pSelected,
                           clear,
                           load};
    for (std::size_t i = 1; i < std::size(tabStops); ++i)
        setTabOrder(tabStops[i - 1], tabStops[i]);
    connect(load, &QPushButton::clicked, this, [this] {
        if (m_sink)
            QMetaObject::invokeMethod(this, [sink = m_sink] { sink(986); }, Qt::QueuedConnection);
    });
    connect(clear, &QPushButton::clicked, this, &CSelectMellekletNeve::ClearSelected);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { AddSelected(item); });
    // A name can also be dragged from the tree onto the list.
    m_pTree->setDragEnabled(true);
    m_pTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_pSelected->setAcceptDrops(true);
    m_pSelected->viewport()->setAcceptDrops(true);
    m_pSelected->viewport()->installEventFilter(this);
    ReadData(data);
    if (platform::IAppServices* services = platform::AppServices()) {
        platform::CProfileStore& p = services->Profile();
        const int x = p.GetProfileInt(ProfileSection(), QStringLiteral("PosX"), -1);
        const int y = p.GetProfileInt(ProfileSection(), QStringLiteral("PosY"), -1);
        const int w = p.GetProfileInt(ProfileSection(), QStringLiteral("Width"), -1);
        const int h = p.GetProfileInt(ProfileSection(), QStringLiteral("Height"), -1);
        if (x >= 0 && y >= 0) {
            move(x, y);
            if (w > 0 && h > 0)
                resize(w, h);
        }
    }
}

CSelectMellekletNeve::~CSelectMellekletNeve()
{
    SavePlacement();
}

void CSelectMellekletNeve::SavePlacement()
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::CProfileStore& p = services->Profile();
    p.WriteProfileInt(ProfileSection(), QStringLiteral("PosX"), pos().x());
    p.WriteProfileInt(ProfileSection(), QStringLiteral("PosY"), pos().y());
    p.WriteProfileInt(ProfileSection(), QStringLiteral("Width"), width());
    p.WriteProfileInt(ProfileSection(), QStringLiteral("Height"), height());
}

bool CSelectMellekletNeve::LoadTree(sqlite3* db)
{
    TreeDescriptionRow row;
    m_pTree->clear();
    if (!LoadTreeDescription(db, 32, row))
        return false;
    if (!row.caption.isEmpty())
        setWindowTitle(row.caption);
    XMLTree parser;
    XMLNode* root = nullptr;
    if (parser.Parse(row.xml, root) != 0 || !root)
        return false;
    FillTreeFromXml(m_pTree, root, nullptr, 0, false);
    parser.DeleteNode(root);
    // Only names (items without children) can be dragged.
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
        pending.push_back(m_pTree->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (item->childCount() > 0)
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
    return true;
}

void CSelectMellekletNeve::ReadData(XMLNode* data)
{
    if (!data)
        return;
    XMLTree tree;
    m_extras.clear();
    XMLChildIterator it(data);
    XMLNode* child = nullptr;
    int kind = 0;
    while (it.Next(child, kind, u"melleklet:Melléklet") == 0 && child) {
        QString name;
        if (tree.GetText(child, name, u"melleklet:Megnevezés") != 0 || name.isEmpty())
            continue;
        QString count;
        QString language;
        tree.GetText(child, count, u"db:Darab");
        tree.GetText(child, language, u"melleklet:Nyelv");
        m_extras.emplace_back(count, language);
        auto* item = new QListWidgetItem(name, m_pSelected);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(Qt::UserRole, int(m_extras.size()));
    }
    tree.DeleteNode(data);
}

void CSelectMellekletNeve::AddSelected(QTreeWidgetItem* item)
{
    if (!item || item->childCount() > 0)
        return;
    QListWidgetItem* entry = nullptr;
    for (int i = 0; i < m_pSelected->count() && !entry; ++i)
        if (m_pSelected->item(i)->text() == item->text(0))
            entry = m_pSelected->item(i);
    if (!entry) {
        entry = new QListWidgetItem(item->text(0), m_pSelected);
        entry->setFlags(entry->flags() | Qt::ItemIsEditable);
        entry->setData(Qt::UserRole, 0);
    }
    m_pSelected->scrollToItem(entry);
    m_pSelected->setCurrentItem(entry);
}

QTreeWidgetItem* CSelectMellekletNeve::DroppedItem(const QMimeData* mime) const
{
    // The item view's own drag format: row, column and the roles of each dragged item.
    const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    if (!mime || !mime->hasFormat(format))
        return nullptr;
    QByteArray encoded = mime->data(format);
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    int row = 0;
    int column = 0;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok)
        return nullptr;
    const QString text = roles.value(Qt::DisplayRole).toString();
    for (QTreeWidgetItem* item : m_pTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
        if (item->childCount() == 0)
            return item;
    return nullptr;
}

bool CSelectMellekletNeve::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pSelected->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedItem(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (QTreeWidgetItem* item = DroppedItem(drop->mimeData())) {
                AddSelected(item);
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSelectMellekletNeve::NewEntry()
{
    auto* entry = new QListWidgetItem(QString(), m_pSelected);
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    entry->setData(Qt::UserRole, 0);
    m_pSelected->setCurrentItem(entry);
    if (m_pSelected->isVisible())
        m_pSelected->editItem(entry);
}

void CSelectMellekletNeve::DeleteEntry()
{
    const int row = m_pSelected->currentRow();
    if (row < 0)
        return;
    delete m_pSelected->takeItem(row);
    if (m_pSelected->count() > 0)
        m_pSelected->setCurrentRow(std::min(row, m_pSelected->count() - 1));
}

void CSelectMellekletNeve::MoveEntry(int step)
{
    const int row = m_pSelected->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_pSelected->count())
        return;
    QListWidgetItem* entry = m_pSelected->takeItem(row);
    m_pSelected->insertItem(to, entry);
    m_pSelected->setCurrentItem(entry);
}

void CSelectMellekletNeve::MoveEntryUp()
{
    MoveEntry(-1);
}

void CSelectMellekletNeve::MoveEntryDown()
{
    MoveEntry(1);
}

void CSelectMellekletNeve::ClearSelected()
{
    m_pSelected->setUpdatesEnabled(false);
    m_pSelected->clear();
    m_pSelected->setUpdatesEnabled(true);
}

XMLNode* CSelectMellekletNeve::GetSelectionXml(XMLTree& tree) const
{
    XMLNode* element = tree.CreateNode(m_strElementName);
    if (m_strElementName == u"melleklet:Mellékletek" && m_pSelected->count() > 0) {
        XMLNode* n = element->AppendChild(tree.CreateNode(QStringLiteral("melleklet:MellékletekSzáma")));
        tree.SetText(n, QString::number(m_pSelected->count()));
    }
    for (int i = 0; i < m_pSelected->count(); ++i) {
        const QListWidgetItem* entry = m_pSelected->item(i);
        const int extra = entry->data(Qt::UserRole).toInt();
        QString count;
        QString language;
        if (extra >= 1 && extra <= int(m_extras.size())) {
            count = m_extras[std::size_t(extra - 1)].first;
            language = m_extras[std::size_t(extra - 1)].second;
        }
        XMLNode* m = element->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Melléklet")));
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Megnevezés"))), entry->text());
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("db:Darab"))),
                     count.isEmpty() ? QStringLiteral("1") : count);
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Nyelv"))),
                     language.isEmpty() ? QStringLiteral("magyar") : language);
    }
    return element;
}

void CSelectMellekletNeve::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void CSelectMellekletNeve::closeEvent(QCloseEvent* event)
{
    // The owner destroys the window: closing hands the command back, marked closed, so nothing
    // chosen is written.
    event->ignore();
    m_bClosed = true;
    if (m_sink)
        QMetaObject::invokeMethod(this, [sink = m_sink] { sink(986); }, Qt::QueuedConnection);
}
