/*
 * Edits one structured address, held as an XML subtree, through the rows of a property grid.
 * LoadAddress copies the parts into the rows and keeps a clone; StoreAddress rebuilds the parts
 * from the rows, and OnCommand ties both to the toolbar and the clipboard. A changed row goes
 * through OnPropertyChanged, which may query the configured lists, fill a related row and move the
 * selection on. An address loaded before the first show waits in m_pAddress until OnInitDialog has
 * made the rows. The row number is the shared key: it indexes the part table and is stored as the
 * row's data.
 */
#include "widgets/CTagoltcimPropertyDlg.h"

#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/MainWorkRect.h"
#include "widgets/ScreenDesignerClipboard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <array>

const QString kTagoltCimElement = QStringLiteral("tc:TagoltCím");

// Number of the row a lookup has just filled: 2 after a postal code, 1 after a settlement name, -1
// when no fill is pending. OnPropertyChanged uses it to accept the user's change of that row as a
// choice among the offered values, without another lookup.
int CTagoltcimPropertyDlg::s_nFilledByLookup = -1;

namespace {

// The prefixed name is the one searched for and written, the bare name is the form
// AddTagoltcimPrefixes converts, and the caption labels the grid row.
struct TagoltcimPart
{
    const char16_t* element;
    const char16_t* bare;
    const char16_t* caption;
};

// The eleven parts in row order.
const std::array<TagoltcimPart, 11>& TagoltcimParts()
{
    // The position is the row number used elsewhere: OnPropertyChanged treats 0, 1, 2 and 10
    // specially and OnInitDialog fills the choices of 0 and 5, so a new order must change those
    // numbers too.
    static const std::array<TagoltcimPart, 11> parts{{
        {u"orszag:Ország", u"Ország", u"Országkód"},
        {u"tc:Irsz", u"Irsz", u"Irányítószám"},
        {u"tc:Hely", u"Hely", u"Helyiségnév"},
        {u"tc:Ker", u"Ker", u"Kerület"},
        {u"tc:Terület", u"Terület", u"Terület"},
        {u"tc:Jelleg", u"Jelleg", u"Jelleg"},
        {u"tc:Hsz", u"Hsz", u"Házszám"},
        {u"tc:Épület", u"Épület", u"Épület"},
        {u"tc:Lépcsőház", u"Lépcsőház", u"Lépcsőház"},
        {u"tc:Szint", u"Szint", u"Szint"},
        {u"tc:Ajtó", u"Ajtó", u"Ajtó"},
    }};
    return parts;
}

// A toolbar icon of our own: a small drawn glyph on a transparent square.
QIcon TagoltcimToolIcon(int command)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(40, 60, 110));
    pen.setWidthF(1.2);
    p.setPen(pen);
    switch (command) {
    case CTagoltcimPropertyDlg::kCmdNew: // a blank sheet
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        break;
    case CTagoltcimPropertyDlg::kCmdSave: // a tick into the form
        p.setPen(QPen(QColor(20, 130, 40), 2.2));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 14, 3);
        break;
    case CTagoltcimPropertyDlg::kCmdCopy: // two sheets
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 9, 11);
        p.drawRect(6, 4, 9, 11);
        break;
    case CTagoltcimPropertyDlg::kCmdPaste: // a board with a sheet
        p.setBrush(QColor(200, 170, 110));
        p.drawRect(2, 2, 11, 13);
        p.setBrush(Qt::white);
        p.drawRect(5, 5, 9, 10);
        break;
    default: // back to the form: an arrow to the left
        p.setPen(QPen(QColor(150, 30, 30), 2));
        p.drawLine(3, 8, 14, 8);
        p.drawLine(3, 8, 7, 4);
        p.drawLine(3, 8, 7, 12);
        break;
    }
    return QIcon(pixmap);
}

// Returns the first direct child element with exactly this name; deeper levels are not searched. A
// null node gives null, so a missing address reads as one without parts.
XMLNode* TagoltcimChild(const XMLNode* node, QStringView name)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        XMLNode* child = node->GetChild(i);
        if (child && child->IsElement() && child->GetName() == name)
            return child;
    }
    return nullptr;
}

} // namespace

const std::map<QString, int>& TagoltcimElementMap()
{
    static const std::map<QString, int> map = [] {
        std::map<QString, int> m;
        for (int i = 0; i < int(TagoltcimParts().size()); ++i)
            m.emplace(QString::fromUtf16(TagoltcimParts()[std::size_t(i)].element), i);
        return m;
    }();
    return map;
}

// Searches the map by value and answers only when exactly one name has the index. Any other index
// gives an empty string, which the callers take as a row to skip.
QString TagoltcimElementName(int index)
{
    QString found;
    int hits = 0;
    for (const auto& [name, value] : TagoltcimElementMap())
        if (value == index) {
            found = name;
            ++hits;
        }
    return hits == 1 ? found : QString();
}

QString TagoltcimRowCaption(int index)
{
    if (index < 0 || index >= int(TagoltcimParts().size()))
        return {};
    return QString::fromUtf16(TagoltcimParts()[std::size_t(index)].caption);
}

// Looks at the node itself and then at its direct children, so an address nested deeper is not
// found. The result points into the given tree and is not a copy.
XMLNode* FindTagoltcimElement(XMLNode* node)
{
    if (!node)
        return nullptr;
    if (node->IsElement() && node->GetName() == kTagoltCimElement)
        return node;
    return TagoltcimChild(node, kTagoltCimElement);
}

const XMLNode* FindTagoltcimElement(const XMLNode* node)
{
    // The cast selects the non-const overload, which changes nothing; without it this function
    // would call itself.
    return FindTagoltcimElement(const_cast<XMLNode*>(node));
}

// Renames in place, on the same two levels that FindTagoltcimElement searches, and must run before
// it because that one knows only the prefixed name. Irsz becomes tc:Irsz and Ország becomes
// orszag:Ország. Names that already have a prefix match no bare name, so a second run changes
// nothing.
void AddTagoltcimPrefixes(XMLNode* node)
{
    if (!node || !node->IsElement())
        return;
    XMLNode* address = nullptr;
    if (node->GetName() == u"TagoltCím" || node->GetName() == kTagoltCimElement) {
        address = node;
    } else {
        for (int i = 0; i < node->GetChildCount() && !address; ++i) {
            XMLNode* child = node->GetChild(i);
            if (child && child->IsElement() &&
                (child->GetName() == u"TagoltCím" || child->GetName() == kTagoltCimElement))
                address = child;
        }
    }
    if (!address)
        return;
    if (address->GetName() != kTagoltCimElement)
        address->SetName(kTagoltCimElement);
    for (int i = 0; i < address->GetChildCount(); ++i) {
        XMLNode* child = address->GetChild(i);
        if (!child || !child->IsElement())
            continue;
        for (const TagoltcimPart& part : TagoltcimParts())
            if (child->GetName() == QStringView(part.bare)) {
                child->SetName(QString::fromUtf16(part.element));
                break;
            }
    }
}

// The caller owns the result. The parts are created in row order and without text; StoreAddress
// later leaves out those whose rows are still empty.
XMLNode* CreateEmptyTagoltcim(const XMLTree& tree)
{
    XMLNode* address = tree.CreateNode(kTagoltCimElement);
    for (const TagoltcimPart& part : TagoltcimParts())
        address->AppendChild(tree.CreateNode(QString::fromUtf16(part.element)));
    return address;
}

// ---- CTagoltcimPropertyDlg

CTagoltcimPropertyDlg::CTagoltcimPropertyDlg(int x, int y, QWidget* parent, CConfig* config)
    : CBaseDialogEx(IDD, parent), m_nPosX(x), m_nPosY(y), m_pConfig(config ? config : &theConfig)
{
    setWindowTitle(QStringLiteral("Tagolt cím"));
    setObjectName(QString::number(IDD));
    // A lookup's "just filled" mark belongs to the dialog that set it.
    s_nFilledByLookup = -1;

    m_wndToolBar = new CTagoltcimPropertyToolBar(this);
    m_wndToolBar->setObjectName(QString::number(kToolBarId));
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto add = [this](int id, const QString& text) {
        // The text holds the status line and, after a line break, the tooltip. "A\nB" gives status
        // A and tooltip B; a text without a break, as for copy and paste, serves as both.
        const QString tip = text.section(u'\n', 1).isEmpty() ? text : text.section(u'\n', 1);
        QAction* action = m_wndToolBar->addAction(TagoltcimToolIcon(id), tip);
        action->setObjectName(QString::number(id));
        action->setToolTip(tip);
        action->setStatusTip(text.section(u'\n', 0, 0));
        connect(action, &QAction::triggered, this, [this, id]() { OnCommand(id); });
    };
    add(kCmdNew, QStringLiteral("Előkészítés új adatok beviteléhez\nÚj adatok bevitele"));
    add(kCmdSave, QStringLiteral("A kitöltött adatok betöltése a nyomtatványba\nMentés"));
    m_wndToolBar->addSeparator();
    add(kCmdCopy, QStringLiteral("&Copy\tCtrl+C"));
    add(kCmdPaste, QStringLiteral("&Paste\tCtrl+V"));
    m_wndToolBar->addSeparator();
    add(kCmdExit, QStringLiteral("Visszatérés a nyomtatványba\nKilépés"));
    // The paste button follows the clipboard.
    const auto updatePaste = [this]() {
        if (QAction* paste = m_wndToolBar->findChild<QAction*>(QString::number(kCmdPaste)))
            paste->setEnabled(IsCommandEnabled(kCmdPaste));
    };
    // With the dialog as context the connection ends together with it. The signal reports later
    // changes only, so the direct call below sets the initial state.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, updatePaste);
    updatePaste();

    m_wndPropList = new CMFCPropertyGridCtrlX(this);
    m_wndPropList->setObjectName(QString::number(kGridId));
    m_wndPropList->EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    m_wndPropList->MarkModifiedProperties(true);
    connect(m_wndPropList, &CMFCPropertyGridCtrlX::propertyChanged, this,
            [this](CMFCPropertyGridPropertyX* property) { OnPropertyChanged(property); });
    resize(340, 330);
}

CTagoltcimPropertyDlg::~CTagoltcimPropertyDlg()
{
    if (m_wndPropList)
        m_wndPropList->RemoveAll();
    FreeAddress();
}

void CTagoltcimPropertyDlg::FreeAddress()
{
    if (m_pAddress)
        XMLTree::Shared().DeleteNode(m_pAddress);
    // Clearing the pointer makes a repeated call harmless, for example kCmdExit followed by the
    // destructor.
    m_pAddress = nullptr;
}

// Before the first show this decides whether OnInitDialog makes the country row at all; afterwards
// it only switches editing on a row that exists.
void CTagoltcimPropertyDlg::AllowCountryEdit(bool allow)
{
    m_bAllowCountry = allow;
    if (CMFCPropertyGridPropertyX* row = Row(0))
        row->AllowEdit(allow);
}

// Searches by the row's data and not by its position, because positions shift when the country is
// left out: row 1 is then the first property. Null means that the grid has no such row, which is
// how LoadAddress and StoreAddress recognise a hidden part.
CMFCPropertyGridPropertyX* CTagoltcimPropertyDlg::Row(int index) const
{
    if (!m_wndPropList || index < 0 || index >= kRowCount)
        return nullptr;
    for (int i = 0; i < m_wndPropList->GetPropertyCount(); ++i) {
        CMFCPropertyGridPropertyX* p = m_wndPropList->GetProperty(i);
        if (p && !p->IsGroup() && p->GetData() == std::uintptr_t(index))
            return p;
    }
    return nullptr;
}

void CTagoltcimPropertyDlg::showEvent(QShowEvent* event)
{
    // Rows are made at the first show and not in the constructor, so that AllowCountryEdit and
    // LoadAddress can be called in between.
    if (!m_bInitialised)
        OnInitDialog();
    CBaseDialogEx::showEvent(event);
}

void CTagoltcimPropertyDlg::OnInitDialog()
{
    // Must be set before the LoadAddress call below, which writes into the grid only when this
    // flag is true.
    m_bInitialised = true;
    for (int i = 0; i < kRowCount; ++i) {
        if (i == 0 && !m_bAllowCountry)
            continue;
        auto* row = new CMFCPropertyGridPropertyX(TagoltcimRowCaption(i), QVariant(QString()), {}, std::uintptr_t(i));
        m_wndPropList->AddProperty(row);
    }
    std::vector<QStringList> rows;
    // The list offers the second column, while the row finally holds the first; LookupCountry
    // converts a chosen text. If the query fails, the row merely has no choices.
    if (CMFCPropertyGridPropertyX* country = Row(0);
        country && QueryList(kListCountries, 2, QStringLiteral("select %1, %2 from %3 order by %2 collate STRINGCOMP"), {},
                             rows))
        for (const QStringList& r : rows)
            country->AddOption(r.value(1));
    if (CMFCPropertyGridPropertyX* jelleg = Row(5);
        jelleg && QueryList(kListJelleg, 1, QStringLiteral("select %1 from %3 order by %1 collate STRINGCOMP"), {}, rows))
        for (const QStringList& r : rows)
            jelleg->AddOption(r.value(0));
    // Null refills the new rows from the address kept before the first show. With none kept the
    // call returns false and the rows stay empty.
    LoadAddress(nullptr);
    Layout();
    const QPoint at = PlaceDialog(m_nPosX, m_nPosY, size(), MainWorkRect());
    move(at);
}

// Puts the dialog to the left of x with its top at y. If it would reach the bottom of the work
// area it goes above the point instead: with y = 900, height 330 and bottom 1080, the top becomes
// 570. The sums use 64 bits so that extreme coordinates cannot overflow.
QPoint CTagoltcimPropertyDlg::PlaceDialog(int x, int y, const QSize& size, const QRect& work)
{
    const long long width = size.width();
    const long long height = size.height();
    long long left = (long long)x - width;
    long long top = y;
    const long long bottom = (long long)work.y() + work.height();
    const long long right = (long long)work.x() + work.width();
    if (top + height >= bottom)
        top -= height;
    if (left + width >= right) {
        // Steps of 50 until the right edge is inside the work area.
        const long long over = left + width - right;
        // With x = 2000, width 340 and a right limit of 1920, over is 80, so two steps move the
        // left edge from 1660 to 1560 and the right edge ends at 1900. An overlap of 0 still costs
        // one step, which keeps the edge strictly inside.
        left -= 50 * (over / 50 + 1);
    }
    // Half the int range leaves room for adding a size to the coordinate later.
    const auto clampInt = [](long long v) { return int(std::clamp<long long>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return {clampInt(left), clampInt(top)};
}

void CTagoltcimPropertyDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    Layout();
}

void CTagoltcimPropertyDlg::Layout()
{
    if (!m_wndToolBar || !m_wndPropList)
        return;
    const QRect client = rect().adjusted(1, 1, -1, -1);
    const int barHeight = m_wndToolBar->sizeHint().height();
    m_wndToolBar->setGeometry(client.x(), client.y(), client.width(), barHeight);
    const int top = client.y() + barHeight + 3;
    // QRect::bottom is the last row inside the rectangle, hence the + 1. For a dialog 330 high and
    // a bar of 24, top is 28 and the grid gets 329 - 28 = 301 pixels. The maximum avoids a
    // negative height in a very low window.
    m_wndPropList->setGeometry(client.x(), top, client.width(), std::max(0, client.bottom() + 1 - top));
}

// Closing the window counts as cancel. The kept address is left to the destructor here, whereas
// kCmdExit frees it at once.
void CTagoltcimPropertyDlg::closeEvent(QCloseEvent* event)
{
    if (m_wndPropList)
        m_wndPropList->RemoveAll();
    event->accept();
    done(platform::IDCANCEL);
}

int CTagoltcimPropertyDlg::DoModal()
{
    return exec();
}

// ---- the address

void CTagoltcimPropertyDlg::FillRowsFromAddress(const XMLNode* address)
{
    // A part missing from the address empties its row, so nothing of the address shown before
    // remains.
    const XMLTree& xml = XMLTree::Shared();
    for (int i = 0; i < kRowCount; ++i) {
        const QString name = TagoltcimElementName(i);
        CMFCPropertyGridPropertyX* row = Row(i);
        if (name.isEmpty() || !row)
            continue;
        QString text;
        if (const XMLNode* part = TagoltcimChild(address, name))
            xml.GetText(part, text);
        row->SetValue(text);
    }
}

// Takes ownership of a non-null node and deletes it on success and on failure alike, so the caller
// must not use it afterwards. It must not be m_pAddress itself, which is freed before the node is
// cloned. A tree without an address element returns false and leaves the rows and the kept address
// as they were.
bool CTagoltcimPropertyDlg::LoadAddress(XMLNode* node)
{
    const XMLTree& xml = XMLTree::Shared();
    if (!node) {
        if (!m_pAddress)
            return false;
        // A clone is needed because the code below renames and finally deletes the node.
        node = m_pAddress->Clone();
    }
    AddTagoltcimPrefixes(node);
    XMLNode* address = FindTagoltcimElement(node);
    if (!address) {
        xml.DeleteNode(node);
        return false;
    }
    if (m_bInitialised) {
        FillRowsFromAddress(address);
        // The parts of absent rows (the country) stay in the kept address as they came.
        FreeAddress();
        m_pAddress = node->Clone();
        if (XMLNode* kept = FindTagoltcimElement(m_pAddress)) {
            // Going backwards keeps the indexes still to be visited valid while children are
            // deleted.
            for (int i = kept->GetChildCount() - 1; i >= 0; --i) {
                const XMLNode* child = kept->GetChild(i);
                const auto it = child && child->IsElement() ? TagoltcimElementMap().find(child->GetName())
                                                            : TagoltcimElementMap().end();
                // Parts that have a row now live in the grid and come back through StoreAddress.
                // Only known parts without a row are kept here; unknown children are dropped.
                if (it == TagoltcimElementMap().end() || Row(it->second))
                    kept->DeleteChild(i);
            }
        }
    } else {
        // There are no rows yet, so the whole address is kept until OnInitDialog loads it into
        // them.
        FreeAddress();
        m_pAddress = node->Clone();
    }
    xml.DeleteNode(node);
    return true;
}

// Returns the member itself by reference: a caller that sets it to null takes the node over,
// otherwise the dialog frees it. Before the first show the address comes back as loaded, and it is
// null when none was loaded.
XMLNode*& CTagoltcimPropertyDlg::StoreAddress()
{
    if (!m_pAddress || !m_bInitialised)
        return m_pAddress;
    XMLNode* address = FindTagoltcimElement(m_pAddress);
    if (!address) {
        FreeAddress();
        return m_pAddress;
    }
    const XMLTree& xml = XMLTree::Shared();
    // Parts without a row (a hidden country) were kept as loaded; they keep their place.
    std::map<int, QString> hidden;
    for (int i = address->GetChildCount() - 1; i >= 0; --i) {
        const XMLNode* child = address->GetChild(i);
        const auto it = child && child->IsElement() ? TagoltcimElementMap().find(child->GetName())
                                                    : TagoltcimElementMap().end();
        if (it != TagoltcimElementMap().end() && !Row(it->second)) {
            QString text;
            xml.GetText(child, text);
            // In this backward walk the first of several equal parts is written last and wins,
            // matching the choice TagoltcimChild makes.
            hidden[it->second] = text;
        }
    }
    // The hidden texts must be collected before this, because they exist nowhere else. The loop
    // below then writes the parts in row order, whatever order they were loaded in.
    address->DeleteChildren();
    for (int i = 0; i < kRowCount; ++i) {
        const QString name = TagoltcimElementName(i);
        if (name.isEmpty())
            continue;
        QString value;
        if (CMFCPropertyGridPropertyX* row = Row(i))
            value = row->GetValue().toString();
        else if (const auto it = hidden.find(i); it != hidden.end())
            value = it->second;
        // An empty row produces no element: 1011 in row 1 and nothing in row 3 give a tc:Irsz and
        // no tc:Ker.
        if (value.isEmpty())
            continue;
        XMLNode* part = address->AppendChild(xml.CreateNode(name));
        part->AppendChild(xml.CreateNode(value, {}, false));
    }
    return m_pAddress;
}

// ---- commands

bool CTagoltcimPropertyDlg::IsCommandEnabled(int id) const
{
    if (id == kCmdPaste)
        return DesignerClipboardHasText();
    return true;
}

void CTagoltcimPropertyDlg::OnCommand(int id)
{
    // Every command first ends the edit in progress: the open editor's text is committed.
    if (CMFCPropertyGridPropertyX* current = m_wndPropList ? m_wndPropList->GetCurrentProperty() : nullptr) {
        // Without this step, saving right after typing would store the row's previous value. Only
        // editors with free text are handled: a line edit or an editable combo box.
        QWidget* editor = m_wndPropList->EditorOf(current);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_wndPropList->CommitText(current, line->text());
        else if (auto* box = qobject_cast<QComboBox*>(editor); box && box->isEditable())
            m_wndPropList->CommitText(current, box->currentText());
    }
    switch (id) {
    case kCmdNew:
        for (int i = 0; i < kRowCount; ++i)
            if (CMFCPropertyGridPropertyX* row = Row(i); row && !TagoltcimElementName(i).isEmpty()) {
                // Only rows present in the grid are emptied; a hidden country stays in the kept
                // address and is stored again.
                row->SetValue(QString());
                MarkModified(row);
            }
        break;
    case kCmdSave:
        // The address is not freed here, so it can still be fetched after DoModal returns.
        StoreAddress();
        done(platform::IDOK);
        break;
    case kCmdCopy: {
        XMLNode* kept = StoreAddress();
        if (!kept)
            break;
        QString text;
        XMLTree::Shared().ToString(kept, text, {}, {}, -1);
        // Line breaks are removed so that the copied XML is a single line.
        text.remove(u'\r');
        text.remove(u'\n');
        PutDesignerClipboardText(text);
        break;
    }
    case kCmdPaste: {
        if (!DesignerClipboardHasText())
            break;
        XMLNode* root = nullptr;
        // LoadAddress takes the parsed tree over, so it is deleted here only when parsing reported
        // an error but still produced a node.
        if (XMLTree::Shared().Parse(DesignerClipboardText(), root) == 0 && root)
            LoadAddress(root);
        else if (root)
            XMLTree::Shared().DeleteNode(root);
        break;
    }
    case kCmdExit:
        // After leaving this way StoreAddress returns null.
        FreeAddress();
        done(platform::IDCANCEL);
        break;
    default:
        break;
    }
}

// ---- lookups

bool CTagoltcimPropertyDlg::QueryList(int listId, int columns, const QString& sqlTemplate, const QStringList& params,
                                      std::vector<QStringList>& rows) const
{
    // The result separates two cases the lookups depend on: false means that the list is not
    // available and the lookup is skipped silently, while true with no rows means that the query
    // ran and the value is unknown.
    rows.clear();
    if (!m_pConfig)
        return false;
    try {
        CColumnDefinitionTbl columnDefs;
        CListDefinitionTbl list;
        // Off unless exactly one definition exists and its columns are all there.
        if (!m_pConfig->GetListDefinition(columnDefs, list, listId) || columnDefs.recordCount() < columns)
            return false;
        QStringList names;
        sql::FieldList fields;
        for (int i = 0; i < columns; ++i) {
            if (!columnDefs.getRecord(i) || columnDefs.m_Name.isEmpty())
                return false;
            const QString column = CConfig::DataColumnName(columnDefs.m_Name);
            names << sql::QuoteIdentifier(column);
            fields.add(column, sql::ftText);
        }
        QString text = sqlTemplate;
        text.replace(QStringLiteral("%1"), names.value(0));
        // With one column this inserts an empty text, so a template for one column must not
        // contain %2.
        text.replace(QStringLiteral("%2"), names.value(1));
        text.replace(QStringLiteral("%3"), sql::QuoteIdentifier(list.m_TableName));
        sql::RecordSet set(m_pConfig->m_DefinitionsDb.getHandle(), fields);
        sql::Params bound;
        // The user's text reaches SQLite only as a bound value: a quote is just a character.
        for (const QString& p : params)
            bound.push_back(sql::Param::Text(p));
        if (!set.handle() || !set.query(text, bound))
            return false;
        for (int r = 0; r < set.count(); ++r) {
            sql::Record* record = set.getRecord(r);
            QStringList row;
            for (int c = 0; c < columns; ++c) {
                const sql::Value* v = record ? record->getValue(c) : nullptr;
                row << (v ? v->asString() : QString());
            }
            rows.push_back(row);
        }
        return true;
    } catch (const sql::Exception&) {
    } catch (const std::exception&) {
    }
    // Drops rows read before the exception, so that false comes with an empty list.
    rows.clear();
    return false;
}

// Decides whether the postal code list applies. A hidden or empty country counts as Hungarian;
// otherwise the trimmed text must be exactly HU, in capitals.
bool CTagoltcimPropertyDlg::IsHungarian() const
{
    const CMFCPropertyGridPropertyX* country = Row(0);
    if (!country)
        return true;
    const QString code = country->GetValue().toString().trimmed();
    return code.isEmpty() || code == u"HU";
}

void CTagoltcimPropertyDlg::MarkModified(CMFCPropertyGridPropertyX* row)
{
    // Shown bold even when the new text equals the one the row started with.
    if (row && !row->IsModified())
        row->SetOriginalValue(QVariant());
    if (m_wndPropList)
        m_wndPropList->update();
}

void CTagoltcimPropertyDlg::SelectRow(int index)
{
    if (CMFCPropertyGridPropertyX* row = Row(index))
        m_wndPropList->SetCurrentProperty(row);
}

void CTagoltcimPropertyDlg::OnPropertyChanged(CMFCPropertyGridPropertyX* property)
{
    if (!property || m_bInLookup || property->IsGroup())
        return;
    const std::uintptr_t data = property->GetData();
    // The number is range-checked before it is narrowed to int, and the property must be the very
    // row the grid finds under it.
    if (data >= std::uintptr_t(kRowCount) || Row(int(data)) != property)
        return;
    const int index = int(data);
    const QString value = property->GetValue().toString().trimmed();
    // While this is set, change signals return at once, so values that a lookup writes into other
    // rows do not start further lookups. It stays set while an error message is shown.
    m_bInLookup = true;
    switch (index) {
    case 0:
        LookupCountry(property, value);
        SelectRow(1);
        break;
    case 1:
        // The settlement lookup filled this row and may have offered several codes. Another code
        // picked now is accepted as it is; a lookup would overwrite the settlement.
        if (s_nFilledByLookup == 1) {
            s_nFilledByLookup = -1;
            SelectRow(3);
        } else if (!IsHungarian()) {
            if (CMFCPropertyGridPropertyX* place = Row(2))
                place->RemoveAllOptions();
            SelectRow(2);
        } else {
            LookupPostalCode(value);
        }
        break;
    case 2:
        // The mirror case: the postal code lookup filled the settlement, and picking another one
        // must not replace the code.
        if (s_nFilledByLookup == 2) {
            s_nFilledByLookup = -1;
            SelectRow(3);
        } else if (!IsHungarian()) {
            if (CMFCPropertyGridPropertyX* place = Row(2))
                place->RemoveAllOptions();
            SelectRow(3);
        } else {
            LookupSettlement(value);
        }
        break;
    case 10:
        // The last row has no follower to select, so only the mark is cleared.
        s_nFilledByLookup = -1;
        break;
    default:
        s_nFilledByLookup = -1;
        SelectRow(index + 1);
        break;
    }
    m_bInLookup = false;
}

void CTagoltcimPropertyDlg::LookupCountry(CMFCPropertyGridPropertyX* row, const QString& value)
{
    std::vector<QStringList> rows;
    if (!QueryList(kListCountries, 2, QStringLiteral("select %1, %2 from %3 where %2 = ?"), {value}, rows))
        return;
    // The text is replaced only when the match is unique. A code typed directly normally matches
    // nothing in the second column and stays as typed.
    if (rows.size() == 1)
        row->SetValue(rows.front().value(0));
}

void CTagoltcimPropertyDlg::LookupPostalCode(const QString& value)
{
    CMFCPropertyGridPropertyX* place = Row(2);
    std::vector<QStringList> rows;
    if (!QueryList(kListPostalCodes, 2, QStringLiteral("select %1, %2 from %3 where %1 = ?"), {value}, rows))
        return;
    // The old choices belong to the previous code, so they go even when the new code is unknown.
    if (place)
        place->RemoveAllOptions();
    if (rows.empty()) {
        platform::ShowMessageBox(QStringLiteral("Hibás irányítószám!"), platform::TDCBF_CLOSE_BUTTON,
                                 platform::TD_ERROR_ICON);
        return;
    }
    if (rows.size() > 1 && place)
        for (const QStringList& r : rows)
            place->AddOption(r.value(1));
    if (place) {
        place->SetValue(rows.front().value(1));
        MarkModified(place);
    }
    s_nFilledByLookup = 2;
    // A single match needs no decision and moves on to row 3; with several, the first is filled in
    // and the selection stops at row 2 for the user to choose.
    SelectRow(rows.size() == 1 ? 3 : 2);
}

void CTagoltcimPropertyDlg::LookupSettlement(const QString& value)
{
    CMFCPropertyGridPropertyX* code = Row(1);
    CMFCPropertyGridPropertyX* place = Row(2);
    std::vector<QStringList> rows;
    // Sorting by code makes the first code in that order the default: a settlement with 1011 and
    // 1012 gets 1011, and both are offered in row 1.
    if (!QueryList(kListPostalCodes, 2, QStringLiteral("select %1, %2 from %3 where %2 = ? order by %1 collate STRINGCOMP"),
                   {value}, rows))
        return;
    if (place)
        place->RemoveAllOptions();
    if (code)
        code->RemoveAllOptions();
    if (rows.empty()) {
        platform::ShowMessageBox(QStringLiteral("Hibás helyiségnév!"), platform::TDCBF_CLOSE_BUTTON,
                                 platform::TD_ERROR_ICON);
        return;
    }
    if (rows.size() > 1 && code)
        for (const QStringList& r : rows)
            code->AddOption(r.value(0));
    if (code) {
        code->SetValue(rows.front().value(0));
        MarkModified(code);
    }
    // Set after the code is written, so that the user's next change of row 1 is taken as a choice
    // among the offered codes.
    s_nFilledByLookup = 1;
    SelectRow(3);
}
