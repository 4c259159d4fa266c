// The attachment-name picker.

#include "config/pickers/SelectMellekletNeve.h"

#include "config/pickers/TreePickers.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CVSListBox.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDrag>
#include <QPainter>
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The arrow shown while a name is dragged over the list or the tree.
QPixmap MellekletArrowCursor()
{
    // The outline's largest coordinates are 11 and 18, so 12 by 19 is the smallest pixmap that
    // holds every corner.
    QPixmap pm(12, 19);
    // A new pixmap has undefined contents, so it is cleared before the arrow is painted; what lies
    // outside the outline stays see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, int(std::size(arrow)));
    return pm;
}

// The tree of names: a drag carries one name (never a group) with its own image.
class CMellekletTree : public QTreeWidget
{
public:
    explicit CMellekletTree(QWidget* parent) : QTreeWidget(parent) {}

protected:
    void startDrag(Qt::DropActions) override
    {
        // The drag takes the current item, whatever the action asked for. The child check here
        // backs up LoadTree, which also takes the drag flag off the groups.
        QTreeWidgetItem* item = currentItem();
        if (!item || item->childCount() > 0)
            return;
        auto* drag = new QDrag(this);
        // This is the item view's own format, the one DroppedItem decodes when the drag reaches
        // the list or the tree.
        drag->setMimeData(mimeData({item}));
        QWidget* dialog = window();
        drag->setPixmap(MellekletDragPixmap(item->text(0), dialog ? dialog->font() : font()));
        drag->setHotSpot(MellekletDragHotSpot());
        const QPixmap arrow = MellekletArrowCursor();
        drag->setDragCursor(arrow, Qt::CopyAction);
        drag->setDragCursor(arrow, Qt::MoveAction);
        // Only copying is offered, matching the action eventFilter sets. The tree keeps its item
        // and the list takes over just the text.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }
};

} // namespace

QPixmap MellekletDragPixmap(const QString& text, const QFont& font)
{
    // The same font must go to the painter below, or the box would be measured for other letters
    // than those drawn. A text measured as 50 by 15 gives a pixmap of 52 by 17.
    const QFontMetrics metrics(font);
    // The text's extent on one line; "&" is a character like any other.
    const QSize extent(metrics.horizontalAdvance(text), metrics.height());
    QPixmap pm(extent.width() + 2, extent.height() + 2);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setFont(font);
    p.setPen(Qt::black);
    // TextSingleLine turns line breaks into blanks, which fits the one-line height measured above.
    // Without TextShowMnemonic an "&" is not taken for a shortcut mark.
    p.drawText(QRect(3, 0, pm.width() - 3, pm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return pm;
}

QPoint MellekletDragHotSpot()
{
    return QPoint(10, 14);
}

CSelectMellekletNeve::CSelectMellekletNeve(QWidget* owner, XMLNode* data, const QString& elementName)
    : CBaseDialogEx(299, owner), m_strElementName(elementName)
{
    setWindowFlags(Qt::Tool);
    setObjectName(QStringLiteral("SelectMellekletNeve"));
    setWindowTitle(QStringLiteral("Dokumentumnevek")); // until the tree's caption is read
    setModal(false);
    m_pTree = new CMellekletTree(this);
    m_pTree->setObjectName(QStringLiteral("tree"));
    m_pTree->setHeaderHidden(true);
    // The chosen names: a list with its own New, Delete, Up and Down buttons.
    m_pSelected = new CVSListBox(this);
    m_pSelected->SetCaption(QStringLiteral("Kiválasztott dokumentumnevek :"));
    m_pSelected->SetStandardButtons(CVSListBox::BtnAll);
    m_pSelected->SetNames(QStringLiteral("selected"));
    // Both buttons get a number as object name, by which they can be found among the dialog's
    // children.
    auto* load = new QPushButton(QStringLiteral("Betöltés a sablonba"), this);
    load->setObjectName(QStringLiteral("11130"));
    auto* clear = new QPushButton(QStringLiteral("Kiválasztott dokumentumok törlése"), this);
    clear->setObjectName(QStringLiteral("11161"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pTree, 0, 0, 1, 2);
    layout->addWidget(m_pSelected, 1, 0, 1, 2);
    layout->addWidget(clear, 2, 0);
    layout->addWidget(load, 2, 1);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);
    resize(420, 460);
    // Tab follows the layout: the tree, the list's buttons, the list, then the buttons below
    // from left to right.
    setTabOrder(m_pTree, m_pSelected->GetButton(CVSListBox::BtnNew));
    setTabOrder(m_pSelected->List(), clear);
    setTabOrder(clear, load);
    // The sink runs from the event queue, after the click handler has returned, so the owner may
    // destroy the dialog in it. The lambda holds its own copy of the sink, and with the dialog as
    // context the call is dropped if the dialog goes first.
    connect(load, &QPushButton::clicked, this, [this] {
        if (m_sink)
            QMetaObject::invokeMethod(this, [sink = m_sink] { sink(986); }, Qt::QueuedConnection);
    });
    connect(clear, &QPushButton::clicked, this, &CSelectMellekletNeve::ClearSelected);
    // Groups can be double-clicked too; AddSelected ignores them.
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { AddSelected(item); });
    // A name can also be dragged from the tree onto the list.
    m_pTree->setDragEnabled(true);
    m_pTree->setDragDropMode(QAbstractItemView::DragOnly);
    // A view set to DragOnly takes no drops by itself. Its viewport must still accept them, or no
    // drag events would arrive over the tree and eventFilter could not keep the arrow there.
    m_pTree->viewport()->setAcceptDrops(true);
    // Drag events go to the viewport and not to the view around it, so the filter sits on the
    // viewport, here and for the list below.
    m_pTree->viewport()->installEventFilter(this);
    QListWidget* list = m_pSelected->List();
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
    // The list must exist by now, since the names read go straight into it. The element is deleted
    // inside and must not be used afterwards.
    ReadData(data);
    if (platform::IAppServices* services = platform::AppServices()) {
        platform::CProfileStore& p = services->Profile();
        // The default of -1 stands for a value never stored and fails the checks below, so a first
        // start keeps the default place and size.
        const int x = p.GetProfileInt(ProfileSection(), QStringLiteral("PosX"), -1);
        const int y = p.GetProfileInt(ProfileSection(), QStringLiteral("PosY"), -1);
        const int w = p.GetProfileInt(ProfileSection(), QStringLiteral("Width"), -1);
        const int h = p.GetProfileInt(ProfileSection(), QStringLiteral("Height"), -1);
        // A place on no screen (a monitor since removed) is not used.
        if (x >= 0 && y >= 0 && IsOnAScreen(QPoint(x, y))) {
            move(x, y);
            // The stored size counts only together with a usable position. A width of 0 or of
            // 10000 is refused, and the 420 by 460 set above stays.
            if (w > 0 && h > 0 && w < 10000 && h < 10000)
                resize(w, h);
        }
    }
}

CSelectMellekletNeve::~CSelectMellekletNeve()
{
    // The widget part of the object still exists while this destructor runs, so position and size
    // can still be read. They are stored however the window came to its end.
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
    // Clearing comes first, so after any failure the tree is empty and does not show old names.
    m_pTree->clear();
    if (!LoadTreeDescription(db, 32, row))
        return false;
    // The caption is taken before the XML is parsed, so the title may change even when the call
    // then returns false.
    if (!row.caption.isEmpty())
        setWindowTitle(row.caption);
    XMLTree parser;
    XMLNode* root = nullptr;
    if (parser.Parse(row.xml, root) != 0 || !root)
        return false;
    // No depth is stored with the items: this dialog tells names from groups by the child count
    // alone.
    FillTreeFromXml(m_pTree, root, nullptr, 0, false);
    // The items carry their own texts, so the parsed nodes are no longer needed.
    parser.DeleteNode(root);
    // Only names (items without children) can be dragged.
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i)
        pending.push_back(m_pTree->topLevelItem(i));
    // Walks the whole tree with a list of items still to visit instead of recursion. The order
    // does not matter, as each item is judged by its own child count.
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
    // Null means the form has no attachments yet; the list then starts empty.
    if (!data)
        return;
    XMLTree tree;
    m_extras.clear();
    XMLChildIterator it(data);
    XMLNode* child = nullptr;
    int kind = 0;
    while (it.Next(child, kind, u"melleklet:Melléklet") == 0 && child) {
        QString name;
        // An entry without a name is skipped before anything is stored, so it takes neither a row
        // nor a place in m_extras.
        if (tree.GetText(child, name, u"melleklet:Megnevezés") != 0 || name.isEmpty())
            continue;
        QString count;
        QString language;
        // The results are not checked: a missing count or language stays empty here, and
        // GetSelectionXml writes its default for it.
        tree.GetText(child, count, u"db:Darab");
        tree.GetText(child, language, u"melleklet:Nyelv");
        m_extras.emplace_back(count, language);
        // The item data is the place in m_extras counted from 1, because 0 marks a name without
        // extras. The third entry kept gets 3 and finds its values at index 2.
        m_pSelected->AddItem(name, m_extras.size());
    }
    tree.DeleteNode(data);
}

void CSelectMellekletNeve::AddSelected(QTreeWidgetItem* item)
{
    if (!item || item->childCount() > 0)
        return;
    // A name already in the list is not added twice, its row is only selected. A new one gets item
    // data 0, so it is written with the default count and language.
    int row = m_pSelected->FindItem(item->text(0));
    if (row < 0)
        row = m_pSelected->AddItem(item->text(0), 0);
    m_pSelected->SelectItem(row);
}

QTreeWidgetItem* CSelectMellekletNeve::DroppedItem(const QMimeData* mime) const
{
    // The item view's own drag format: row, column and the roles of each dragged item.
    const QString format = QStringLiteral("application/x-qabstractitemmodeldatalist");
    if (!mime || !mime->hasFormat(format))
        return nullptr;
    QByteArray encoded = mime->data(format);
    // The stream must be read in the order the item view writes it. Only the first dragged item is
    // read, which is enough because startDrag packs just one.
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    int row = 0;
    int column = 0;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    // Data that is cut short or malformed sets the stream's status, and such a drag is treated as
    // carrying no name.
    if (stream.status() != QDataStream::Ok)
        return nullptr;
    const QString text = roles.value(Qt::DisplayRole).toString();
    // The item is found again by its text, at any depth. Groups with the same text are passed
    // over, and of several equal names the first one found is returned.
    for (QTreeWidgetItem* item : m_pTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
        if (item->childCount() == 0)
            return item;
    return nullptr;
}

QListWidget* CSelectMellekletNeve::Selected() const
{
    return m_pSelected->List();
}

bool CSelectMellekletNeve::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pTree->viewport()) {
        // Over the tree the arrow stays, but nothing is dropped there.
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedItem(drag->mimeData())) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Returning true keeps the event from the view, whose own handling would otherwise
            // decide about the drag again.
            return true;
        }
        case QEvent::Drop:
            static_cast<QDropEvent*>(event)->ignore();
            return true;
        default:
            break;
        }
    }
    if (watched == m_pSelected->List()->viewport()) {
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
            // The name is looked up again at the drop, as nothing is remembered from the moves
            // before it.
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
    return CBaseDialogEx::eventFilter(watched, event);
}

void CSelectMellekletNeve::NewEntry()
{
    m_pSelected->CreateNewItem();
}

void CSelectMellekletNeve::DeleteEntry()
{
    m_pSelected->DeleteSelected();
}

void CSelectMellekletNeve::MoveEntryUp()
{
    m_pSelected->MoveSelected(true);
}

void CSelectMellekletNeve::MoveEntryDown()
{
    m_pSelected->MoveSelected(false);
}

void CSelectMellekletNeve::ClearSelected()
{
    // Only the rows go; m_extras stays. A name removed and then picked from the tree again gets
    // item data 0, so its earlier count and language do not return.
    m_pSelected->RemoveAll();
}

XMLNode* CSelectMellekletNeve::GetSelectionXml(XMLTree& tree) const
{
    XMLNode* element = tree.CreateNode(m_strElementName);
    const int count = m_pSelected->GetCount();
    // The number of attachments is written only under this element name and only for a list that
    // is not empty. It comes before the entries.
    if (m_strElementName == u"melleklet:Mellékletek" && count > 0) {
        XMLNode* n = element->AppendChild(tree.CreateNode(QStringLiteral("melleklet:MellékletekSzáma")));
        tree.SetText(n, QString::number(count));
    }
    for (int i = 0; i < count; ++i) {
        const std::uintptr_t extra = m_pSelected->GetItemData(i);
        QString amount;
        QString language;
        // The range check lets 0 and any number beyond m_extras fall through to the defaults. Item
        // data 2 reads index 1, while 0 leaves both texts empty and gives "1" and "magyar" below.
        if (extra >= 1 && extra <= m_extras.size()) {
            amount = m_extras[std::size_t(extra - 1)].first;
            language = m_extras[std::size_t(extra - 1)].second;
        }
        XMLNode* m = element->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Melléklet")));
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Megnevezés"))), m_pSelected->GetItemText(i));
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("db:Darab"))),
                     amount.isEmpty() ? QStringLiteral("1") : amount);
        tree.SetText(m->AppendChild(tree.CreateNode(QStringLiteral("melleklet:Nyelv"))),
                     language.isEmpty() ? QStringLiteral("magyar") : language);
    }
    // With nothing chosen this is an element without children, not null.
    return element;
}

// Enter must not reach the dialog's own handling, which turns it into a click on the default
// button.
void CSelectMellekletNeve::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBaseDialogEx::keyPressEvent(event); // Esc does nothing either
}

void CSelectMellekletNeve::closeEvent(QCloseEvent* event)
{
    // The owner destroys the window: closing hands the command back, marked closed, so nothing
    // chosen is written.
    event->ignore();
    // Set before the command is queued, so the owner finds it when the sink runs. Loading sends
    // the same 986, and only this flag tells the two apart.
    m_bClosed = true;
    if (m_sink)
        QMetaObject::invokeMethod(this, [sink = m_sink] { sink(986); }, Qt::QueuedConnection);
}
