// The tree pickers: output format, tree filling from the "TreeDescription" XML, and the three
// modeless pick windows. A row is chosen by a click or by Return; arrow keys only move.

#include "config/pickers/TreePickers.h"

#include "config/KvrCommonTable.h"
#include "core/UrlEncoding.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Reads the number of a %L/%R/%M directive: skips to the first digit, reads the digits and
// consumes the character after them. False when no digit comes before the end.
bool TreePickerReadNumber(const QString& format, int& pos, int& value)
{
    // Characters before the digits are skipped whatever they are, which also carries %M over the
    // separator between its two numbers.
    while (pos < format.size() && !format.at(pos).isDigit())
        ++pos;
    if (pos >= format.size())
        return false;
    value = 0;
    while (pos < format.size() && format.at(pos).isDigit()) {
        // Once the value has reached 100000 further digits are read but not added, so it cannot
        // pass 999999 or overflow: "1234567" gives 123456.
        if (value < 100000)
            value = value * 10 + format.at(pos).digitValue();
        ++pos;
    }
    if (pos >= format.size())
        return false; // the format ends right after the number: formatting ends
    ++pos; // the character ending the number is consumed
    return true;
}

} // namespace

QString TreeDlgFormat(const QString& format, const QString& text)
{
    // With the text "Budapest", "%L3;" gives "Bud" and "%M2,3;" gives "dap": positions count from
    // 0, and the character after each number belongs to the directive and is not copied.
    QString out;
    int pos = 0;
    while (pos < format.size()) {
        const QChar c = format.at(pos);
        if (c != u'%') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 >= format.size())
            break; // a lone percent sign ends the format
        const QChar kind = format.at(pos + 1);
        if (kind != u'L' && kind != u'R' && kind != u'M') {
            // Any other character after a percent sign is copied together with the sign, so "%%"
            // stays "%%".
            out += c;
            out += kind;
            pos += 2;
            continue;
        }
        pos += 2;
        int n = 0;
        // The number is missing or nothing follows it: "%L3" adds nothing, and what was put
        // together before it is returned.
        if (!TreePickerReadNumber(format, pos, n))
            break;
        if (kind == u'L') {
            // A number larger than the text takes the whole text, here and for %R.
            out += text.left(n);
        } else if (kind == u'R') {
            out += text.right(n);
        } else {
            int count = -1;
            // A failed read leaves the position at the end of the format, so the main loop stops
            // after this directive too.
            if (!TreePickerReadNumber(format, pos, count))
                count = -1;
            if (count > 0 && n < text.size())
                out += text.mid(n, count);
        }
    }
    return out;
}

void FillTreeFromXml(QTreeWidget* tree, const XMLNode* node, QTreeWidgetItem* parent, int depth, bool withData)
{
    if (!tree || !node)
        return;
    // Explicit stack of (node, item, depth): the nesting depth comes from the definition.
    struct Frame { const XMLNode* node; QTreeWidgetItem* item; int depth; };
    // The node passed in gets no item of its own. Its children hang under the given parent, or at
    // the top of the tree when that is null, and carry the starting depth.
    std::vector<Frame> stack{{node, parent, depth}};
    while (!stack.empty()) {
        // A copy is needed, because the entry is removed at once and the stack grows again below.
        const Frame f = stack.back();
        stack.pop_back();
        std::vector<Frame> children;
        for (int i = 0; i < f.node->GetChildCount(); ++i) {
            const XMLNode* child = f.node->GetChild(i);
            // Text and other nodes between the elements make no rows.
            if (!child || !child->IsElement())
                continue;
            // Constructing an item with its parent appends it there and hands it over, so rows
            // keep the order of the XML.
            auto* item = f.item ? new QTreeWidgetItem(f.item) : new QTreeWidgetItem(tree);
            // The row's text is the element's name, not its content, and is stored URL-encoded in
            // the definition.
            item->setText(0, UrlDecode(child->GetName()));
            // The pickers' OnSelChanged reads this depth back to decide whether a row can be
            // chosen.
            if (withData)
                item->setData(0, Qt::UserRole, f.depth);
            children.push_back({child, item, f.depth + 1});
        }
        // Items are already in order; their subtrees can be filled in any order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

bool LoadTreeDescription(sqlite3* db, int fileType, TreeDescriptionRow& row)
{
    if (!db)
        return false;
    try {
        CTreeDefinitionTbl table(db);
        if (!table.open(sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(fileType))))
            return false;
        // No row and several rows both count as failure, so a definition is never picked at
        // random. Until this point the caller's row is untouched.
        if (table.recordCount() != 1)
            return false;
        // Loads the record into the table's members, which are copied out below.
        table.getRecord(0);
        row.caption = table.m_Caption;
        row.outLevel = table.m_OutLevel;
        row.outFormat = table.m_OutFormat;
        row.xml = table.m_Xml;
        return true;
    } catch (...) {
        // An exception from the table becomes the same false as a missing row, so the callers have
        // one failure to handle.
        return false;
    }
}

int TreeDlgMessage()
{
    // Registered at the first call and kept, so later calls return the same number without asking
    // again. The three functions below work alike.
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_TREEDLGMESSAGE"));
    return m;
}

int CourtDlgMessage()
{
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_COURTDLGMESSAGE"));
    return m;
}

int NotaryDlgMessage()
{
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_NOTARYDLGMESSAGE"));
    return m;
}

int EndEditMessage()
{
    static const int m = platform::RegisterNamedMessage(QStringLiteral("RM_ENDEDIT"));
    return m;
}

namespace {

// The pickers' tree. Keys (arrows, pages, letters) only move the highlight, so that a keyboard
// user can reach any row; Return chooses the highlighted row. A click chooses through the change
// of the current row, and a click on the row the keys highlighted (no change left to report)
// chooses it here.
class CTreePickerTree : public QTreeWidget
{
public:
    CTreePickerTree(QWidget* parent, std::function<void()> pick) : QTreeWidget(parent), m_pick(std::move(pick)) {}
    // True while a key is being handled: a change of the current row then chooses nothing.
    bool KeyMoving() const { return m_keyMoving; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return calls the pick directly and not through a change of row, so it can also choose a
        // row that was already current. With no current row the key goes to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            m_keyHighlight = false;
            event->accept();
            m_pick();
            return;
        }
        QTreeWidgetItem* before = currentItem();
        {
            // The change of row is reported while the base class handles the key, so the flag has
            // to be up exactly that long. The guard restores it however the call ends.
            const QScopedValueRollback moving(m_keyMoving, true);
            QTreeWidget::keyPressEvent(event);
        }
        // A key that moved nothing, such as Up on the first row, leaves the mark as it was.
        if (currentItem() != before)
            m_keyHighlight = true;
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Row and mark must be taken before the base class handles the press, since that may
        // change the current row.
        QTreeWidgetItem* before = currentItem();
        // Any press uses up the mark, so a second click on the same row does not choose it again.
        const bool highlighted = std::exchange(m_keyHighlight, false);
        // The row's rect leaves out the branch sign: opening a branch chooses nothing.
        const bool onRow = before && visualItemRect(before).contains(event->position().toPoint());
        QTreeWidget::mousePressEvent(event);
        // Arrow down to B and click B: the row does not change, so the pick is made here. Click C
        // instead and the change of row chooses it, while the last test keeps it from being chosen
        // twice.
        if (highlighted && onRow && event->button() == Qt::LeftButton && currentItem() == before)
            m_pick();
    }

private:
    std::function<void()> m_pick;
    bool m_keyMoving = false;
    bool m_keyHighlight = false;
};

// Fills the picker's tree from the row's XML; false for bad XML.
bool TreePickerFill(QTreeWidget* tree, const QString& xml, bool withData)
{
    XMLTree parser;
    XMLNode* root = nullptr;
    // Parse reports success with 0. The tree is not cleared here, so the callers do that before
    // filling.
    if (parser.Parse(xml, root) != 0 || !root)
        return false;
    FillTreeFromXml(tree, root, nullptr, 0, withData);
    parser.DeleteNode(root);
    return true;
}

} // namespace

// ---- CTreePickerBase

CTreePickerBase::CTreePickerBase(QWidget* owner, int message, const QString& objectName, int templateId)
    : CBaseDialogEx(templateId, owner), m_pOwner(owner), m_nMessage(message)
{
    setWindowFlags(Qt::Tool);
    setObjectName(objectName);
    setModal(false);
    // Closing must not delete the window; that is left to the owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // OnSelChanged is looked up when the row is picked, by which time the derived picker is
    // complete.
    auto* tree = new CTreePickerTree(this, [this] { OnSelChanged(); });
    m_pTree = tree;
    m_pTree->setObjectName(QStringLiteral("tree"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(m_pTree);
    resize(320, 360);
    // Clicks arrive here as a change of the current row. Changes made by keys are held back until
    // Return or a click confirms them.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this, tree] {
        if (!tree->KeyMoving())
            OnSelChanged();
    });
}

bool CTreePickerBase::TakeSelectedFlag()
{
    // Reading the flag also clears it, so one choice is reported once. A message without it does
    // not announce a new choice.
    return std::exchange(m_bChosen, false);
}

void CTreePickerBase::Post()
{
    // Choosing and closing post the same message; the owner tells them apart by the chosen and
    // closed flags.
    platform::PostNamedMessage(m_pOwner, m_nMessage, m_nMessageValue, 0);
}

void CTreePickerBase::OnCancel()
{
    // The position is stored and the closed flag set before the message goes out, because the
    // owner may destroy the window in answer to it.
    SavePosition();
    m_bClosed = true;
    Post();
}

void CTreePickerBase::closeEvent(QCloseEvent* event)
{
    // The owner destroys the window after the message.
    event->ignore();
    // The call is virtual, so a CTreeDlg running modally ends its loop instead of posting.
    OnCancel();
}

void CTreePickerBase::RestorePosition()
{
    platform::IAppServices* services = platform::AppServices();
    // A picker without a profile section neither restores nor stores a position.
    if (m_strProfileSection.isEmpty() || !services)
        return;
    const int x = services->Profile().GetProfileInt(m_strProfileSection, QStringLiteral("PosX"), -1);
    const int y = services->Profile().GetProfileInt(m_strProfileSection, QStringLiteral("PosY"), -1);
    // A place on no screen (a monitor since removed) is not used.
    if (x >= 0 && y >= 0 && IsOnAScreen(QPoint(x, y)))
        move(x, y);
}

void CTreePickerBase::SavePosition()
{
    platform::IAppServices* services = platform::AppServices();
    if (m_strProfileSection.isEmpty() || !services)
        return;
    services->Profile().WriteProfileInt(m_strProfileSection, QStringLiteral("PosX"), pos().x());
    services->Profile().WriteProfileInt(m_strProfileSection, QStringLiteral("PosY"), pos().y());
}

// ---- CTreeDlg

CTreeDlg::CTreeDlg(QWidget* owner, int treeNumber)
    : CTreePickerBase(owner, TreeDlgMessage(), QStringLiteral("TreeDlg"), 269), m_nTreeNumber(treeNumber)
{
    // A top-level window of its own, moved in screen coordinates.
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Választás")); // until a caption is read
}

bool CTreeDlg::LoadDefinition(sqlite3* db)
{
    TreeDescriptionRow row;
    // The old tree is cleared only after the row has been read, so a missing definition leaves the
    // dialog as it was. Bad XML is found later and leaves the tree empty.
    if (!LoadTreeDescription(db, m_nTreeNumber, row))
        return false;
    m_strCaption = row.caption;
    m_nOutLevel = row.outLevel;
    m_strOutFormat = row.outFormat;
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    m_pTree->clear();
    return TreePickerFill(m_pTree, row.xml, true);
}

void CTreeDlg::SetDefinitionLines(const QStringList& lines)
{
    // Leading lines with "#" hold the settings. The first line without it starts the rows, and the
    // second loop goes on from the same index.
    int i = 0;
    for (; i < lines.size() && lines.at(i).startsWith(u'#'); ++i) {
        QString line = lines.at(i);
        while (line.startsWith(u'#'))
            line.remove(0, 1);
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("[=,]")));
        // A part that is missing reads as an empty string, so "#Caption" alone empties the caption
        // but leaves the window title.
        const QString key = parts.value(0);
        const QString value = parts.value(1);
        if (key == u"Caption") {
            m_strCaption = value;
            if (!value.isEmpty())
                setWindowTitle(value);
        } else if (key == u"OutLevel") {
            bool ok = false;
            m_nOutLevel = value.toInt(&ok);
            if (!ok)
                m_nOutLevel = 0;
        } else if (key == u"OutFormat") {
            m_strOutFormat = value;
        }
    }
    m_pTree->clear();
    // depth is the level of the row added last and parent the item it hangs under, null at the
    // top.
    int depth = 0;
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* last = nullptr;
    for (; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        int level = 0;
        while (level < line.size() && line.at(level) == u'\t')
            ++level;
        if (level < depth) {
            // Each level given up climbs one parent. After A, one tab B and two tabs C, a row D
            // with one tab climbs from B to A and becomes B's sibling.
            for (int up = depth - level; up > 0 && parent; --up)
                parent = parent->parent();
            depth = level;
        } else if (level > depth && last) {
            // A deeper row goes under the one just before it. If the very first row is indented
            // there is none, and it becomes a top row.
            parent = last;
            depth = level;
        }
        last = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTree);
        last->setText(0, line.mid(level));
        // The number of tabs takes the place of the depth FillTreeFromXml stores, so OnSelChanged
        // works the same for both sources.
        last->setData(0, Qt::UserRole, level);
    }
}

void CTreeDlg::OnSelChanged()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    // Top rows never choose, even with an output level of 0. With level 2 a row at depth 1 only
    // opens its branch and one at depth 2 is taken.
    if (!item || !item->parent() || item->data(0, Qt::UserRole).toInt() < m_nOutLevel)
        return;
    // The result is never cleared here: a picker used twice holds both results.
    m_strResult += TreeDlgFormat(m_strOutFormat, item->text(0));
    // A modal run ends with Accepted and posts nothing; the caller of DoModal gets the answer
    // directly.
    if (m_bModal) {
        done(QDialog::Accepted);
        return;
    }
    m_bChosen = true;
    Post();
}

int CTreeDlg::DoModal()
{
    // Must be set before exec, since OnSelChanged and OnCancel choose by it between ending the
    // loop and posting to the owner.
    m_bModal = true;
    setModal(true);
    const int result = exec();
    m_bModal = false;
    return result;
}

void CTreeDlg::OnCancel()
{
    if (m_bModal) {
        done(QDialog::Rejected);
        return;
    }
    CTreePickerBase::OnCancel();
}

// ---- CSelectCourt

CSelectCourt::CSelectCourt(QWidget* owner) : CTreePickerBase(owner, CourtDlgMessage(), QStringLiteral("SelectCourt"), 269)
{
    setWindowTitle(QStringLiteral("Bíróságok"));
    // The section must be set before RestorePosition, which does nothing without one. For the same
    // reason the base constructor cannot restore the position.
    m_strProfileSection = QStringLiteral("CourtDlg");
    RestorePosition();
}

bool CSelectCourt::LoadTree(sqlite3* db)
{
    TreeDescriptionRow row;
    m_pTree->clear();
    // The depth is stored because CourtName depends on it. If the row cannot be read, the fill is
    // not tried and the tree stays empty.
    return LoadTreeDescription(db, 6, row) && TreePickerFill(m_pTree, row.xml, true);
}

QString CSelectCourt::CourtName(const QString& text, int depth, bool keepWhole)
{
    if (keepWhole || depth != 1)
        return text;
    // Only the last word is tested, in any letter case: "Fővárosi Bíróság" has its last blank at 8
    // and gives "Fővárosi". A text that is just "Bíróság" has no blank and stays whole.
    const int blank = text.lastIndexOf(u' ');
    const QString last = blank < 0 ? text : text.mid(blank + 1);
    if (blank >= 0 && last.compare(QStringLiteral("Bíróság"), Qt::CaseInsensitive) == 0)
        return text.left(blank);
    return text;
}

void CSelectCourt::OnSelChanged()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item || !item->parent())
        return;
    m_nLevel = item->data(0, Qt::UserRole).toInt();
    // The new name replaces the earlier one, unlike in CTreeDlg, where results add up.
    m_strResult = CourtName(item->text(0), m_nLevel, m_bKeepWholeName);
    m_bChosen = true;
    Post();
}

// ---- CSelectNotary

CSelectNotary::CSelectNotary(QWidget* owner)
    : CTreePickerBase(owner, NotaryDlgMessage(), QStringLiteral("SelectNotary"), 269)
{
    setWindowTitle(QStringLiteral("Közjegyzők"));
    m_strProfileSection = QStringLiteral("NotaryDlg");
    RestorePosition();
}

bool CSelectNotary::LoadTree(sqlite3* db)
{
    TreeDescriptionRow row;
    m_pTree->clear();
    return LoadTreeDescription(db, 33, row) && TreePickerFill(m_pTree, row.xml, true);
}

void CSelectNotary::OnSelChanged()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (!item)
        return;
    // Rows at depth 2 stand for the notary and those at depth 3 for the details below. A click on
    // a detail chooses the notary above it; other depths choose nothing.
    const int data = item->data(0, Qt::UserRole).toInt();
    if (data == 3)
        item = item->parent();
    else if (data != 2)
        return;
    if (!item)
        return;
    // Read again, because the item may now be the parent: the level is 2 in both cases.
    m_nLevel = item->data(0, Qt::UserRole).toInt();
    m_strResult = item->text(0);
    for (int i = 0; i < item->childCount(); ++i) {
        const QString t = item->child(i)->text(0);
        if (t.startsWith(QStringLiteral("Irodacím:"))) {
            // The label with its colon is 9 characters long, so "Irodacím: abc" gives "abc". The
            // first such detail counts.
            m_strAddress = t.mid(9).trimmed();
            break;
        }
    }
    m_bChosen = true;
    Post();
}
