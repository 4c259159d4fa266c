// The attachment-name picker.

#include "config/pickers/SelectMellekletNeve.h"

#include "config/pickers/TreePickers.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

CSelectMellekletNeve::CSelectMellekletNeve(QWidget* owner, XMLNode* data, const QString& elementName)
    : QDialog(owner, Qt::Tool), m_strElementName(elementName)
{
    setObjectName(QStringLiteral("SelectMellekletNeve"));
    setModal(false);
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("tree"));
    m_pTree->setHeaderHidden(true);
    auto* label = new QLabel(QStringLiteral("Kiválasztott dokumentumnevek :"), this);
    m_pSelected = new QListWidget(this);
    m_pSelected->setObjectName(QStringLiteral("selected"));
    auto* load = new QPushButton(QStringLiteral("Betöltés a sablonba"), this);
    load->setObjectName(QStringLiteral("11130"));
    auto* clear = new QPushButton(QStringLiteral("Kiválasztott dokumentumok törlése"), this);
    clear->setObjectName(QStringLiteral("11161"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pTree, 0, 0, 1, 2);
    layout->addWidget(label, 1, 0, 1, 2);
    layout->addWidget(m_pSelected, 2, 0, 1, 2);
    layout->addWidget(clear, 3, 0);
    layout->addWidget(load, 3, 1);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(2, 2);
    resize(420, 460);
    connect(load, &QPushButton::clicked, this, [this] {
        if (m_sink)
            QMetaObject::invokeMethod(this, [sink = m_sink] { sink(986); }, Qt::QueuedConnection);
    });
    connect(clear, &QPushButton::clicked, this, &CSelectMellekletNeve::ClearSelected);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { AddSelected(item); });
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
    setWindowTitle(row.caption);
    XMLTree parser;
    XMLNode* root = nullptr;
    if (parser.Parse(row.xml, root) != 0 || !root)
        return false;
    FillTreeFromXml(m_pTree, root, nullptr, 0, false);
    parser.DeleteNode(root);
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
        entry->setData(Qt::UserRole, 0);
    }
    m_pSelected->scrollToItem(entry);
    m_pSelected->setCurrentItem(entry);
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
