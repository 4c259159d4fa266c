// The lawyer's data dialog.

#include "config/pickers/LawyerDlg.h"

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "core/ThrownText.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// The grid's rows: a path under the lawyer's element and its caption, or a keyword that shapes
// the grid ("@GROUP@" makes a group row, "@PUSH@" makes the group just made the parent of the
// rows after it, "@POP@" goes back to the enclosing parent). Ends with an empty entry.
struct LawyerDlgRow
{
    const char16_t* path;
    const char16_t* caption;
};

const LawyerDlgRow kLawyerDlgRows[] = {
    {u"nev:Név", u"Neve"},
    {u"jka:MunkáltatóNeve", u"A munkáltató neve"},
    {u"@GROUP@", u"Munkáltató/Iroda címe"},
    {u"@PUSH@", u""},
    {u"tc:TagoltCím/tc:Irsz", u"Irányítószám"},
    {u"tc:TagoltCím/tc:Hely", u"Helységnév"},
    {u"tc:TagoltCím/tc:Terület", u"Terület"},
    {u"tc:TagoltCím/tc:Jelleg", u"Jelleg"},
    {u"tc:TagoltCím/tc:Hsz", u"Házszám"},
    {u"@POP@", u""},
    {u"@GROUP@", u"Elérhetőség"},
    {u"@PUSH@", u""},
    {u"email:E-mail", u"E-mail"},
    {u"jka:Telefon", u"Telefon"},
    {u"@POP@", u""},
    {u"@GROUP@", u"Kamarai tagság"},
    {u"@PUSH@", u""},
    {u"r18:KamaraiTagság/nev:Név", u"Kamara neve"},
    {u"r18:KamaraiTagság/r18:Számjel", u"Azonosító szám"},
    {u"@POP@", u""},
    {nullptr, nullptr},
};

const QString& LawyerDlgName()
{
    static const QString s = QStringLiteral("Neve");
    return s;
}
const QString& LawyerDlgPostalCode()
{
    static const QString s = QStringLiteral("Irányítószám");
    return s;
}
const QString& LawyerDlgLocality()
{
    static const QString s = QStringLiteral("Helységnév");
    return s;
}

XMLNode* LawyerDlgNode(const CMFCPropertyGridPropertyX* row)
{
    return row ? reinterpret_cast<XMLNode*>(row->GetData()) : nullptr;
}

// Every row of the grid, sub-items included, in order.
std::vector<CMFCPropertyGridPropertyX*> LawyerDlgAllRows(const CMFCPropertyGridCtrlX* grid)
{
    std::vector<CMFCPropertyGridPropertyX*> out;
    std::vector<CMFCPropertyGridPropertyX*> stack;
    for (int i = grid->GetPropertyCount() - 1; i >= 0; --i)
        stack.push_back(grid->GetProperty(i));
    while (!stack.empty()) {
        CMFCPropertyGridPropertyX* p = stack.back();
        stack.pop_back();
        out.push_back(p);
        for (int i = p->GetSubItemsCount() - 1; i >= 0; --i)
            stack.push_back(p->GetSubItem(i));
    }
    return out;
}

// A row and its sub-items enabled or disabled.
void LawyerDlgEnableTree(CMFCPropertyGridPropertyX* row, bool enable)
{
    std::vector<CMFCPropertyGridPropertyX*> stack{row};
    while (!stack.empty()) {
        CMFCPropertyGridPropertyX* p = stack.back();
        stack.pop_back();
        p->Enable(enable);
        for (int i = 0; i < p->GetSubItemsCount(); ++i)
            stack.push_back(p->GetSubItem(i));
    }
}

} // namespace

CLawyerDlg::CLawyerDlg(XMLTree& tree, XMLNode* element, QWidget* parent)
    : CBaseDialogEx(310, parent), m_tree(tree), m_pElement(element)
{
    setObjectName(QStringLiteral("LawyerDlg"));
    setWindowTitle(QStringLiteral("A jogi képviselő adatai"));
    setSizeGripEnabled(true);
    m_pGrid = new CMFCPropertyGridCtrlX(this);
    m_pGrid->setObjectName(QStringLiteral("11137"));
    m_pSave = new QPushButton(QStringLiteral("&Mentés"), this);
    m_pSave->setObjectName(QStringLiteral("57603"));
    m_pQuit = new QPushButton(QStringLiteral("&Kilépés"), this);
    m_pQuit->setObjectName(QStringLiteral("11148"));
    // Enter presses no button of its own accord.
    for (QPushButton* b : {m_pSave, m_pQuit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The first layout: the grid above, the two buttons at the bottom right; the anchors keep it
    // when the window is resized.
    const int margin = 7;
    const QSize button = m_pSave->sizeHint().expandedTo(m_pQuit->sizeHint()).expandedTo(QSize(88, 0));
    resize(480, 420);
    m_pQuit->setGeometry(width() - margin - button.width(), height() - margin - button.height(), button.width(),
                         button.height());
    m_pSave->setGeometry(m_pQuit->x() - 6 - button.width(), m_pQuit->y(), button.width(), button.height());
    m_pGrid->setGeometry(margin, margin, width() - 2 * margin, m_pQuit->y() - 2 * margin);
    // What lies beside the grid (the margins, the buttons' row) keeps its size at any window size.
    m_besideGrid = size() - m_pGrid->size();
    m_nButtonsWidth = width() - m_pSave->x() + margin;
    m_anchors.SetParent(this);
    m_anchors.AddControl(m_pGrid, CAnchorLayout::AnchorTop | CAnchorLayout::AnchorLeft | CAnchorLayout::AnchorRight
                                      | CAnchorLayout::AnchorBottom);
    m_anchors.AddControl(m_pSave, CAnchorLayout::AnchorRight | CAnchorLayout::AnchorBottom);
    m_anchors.AddControl(m_pQuit, CAnchorLayout::AnchorRight | CAnchorLayout::AnchorBottom);
    setTabOrder(m_pGrid, m_pSave);
    setTabOrder(m_pSave, m_pQuit);

    // Both buttons store the edit in progress before the dialog ends.
    connect(m_pSave, &QPushButton::clicked, this, [this] {
        m_pGrid->EndEditItem();
        Finish(57603);
    });
    connect(m_pQuit, &QPushButton::clicked, this, [this] {
        m_pGrid->EndEditItem();
        Finish(platform::IDCANCEL);
    });
    connect(m_pGrid, &CMFCPropertyGridCtrlX::propertyChanged, this, &CLawyerDlg::OnPropertyChanged);
}

CLawyerDlg::~CLawyerDlg()
{
    if (m_bInitialised)
        SavePlacement();
}

CConfig* CLawyerDlg::Config() const
{
    return m_pConfig ? m_pConfig : &theConfig;
}

QString CLawyerDlg::NodeText(const XMLNode* node) const
{
    QString text;
    if (node)
        m_tree.GetText(node, text);
    return text;
}

bool CLawyerDlg::Localities(const QString& code, QStringList& out) const
{
    out.clear();
    try {
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        sql::Table table;
        if (!Config()->GetListTable(table, columns, list, 35) || list.recordCount() != 1 || columns.recordCount() < 2)
            return false;
        columns.getRecord(0);
        const QString codeColumn = CConfig::DataColumnName(columns.m_Name);
        columns.getRecord(1);
        const QString placeColumn = CConfig::DataColumnName(columns.m_Name);
        // The code is a bound value: letters or quotes are only characters of it.
        table.open(sql::Filter::Equals(codeColumn, code), sql::Order::By(placeColumn, QStringLiteral("STRINGCOMP")));
        for (int r = 0; r < table.recordCount(); ++r) {
            const sql::Value* v = table.getRecord(r)->getValue(placeColumn);
            out << (v ? v->asString() : QString());
        }
        return true;
    } catch (const CThrownText&) {
    } catch (const sql::Exception&) {
    }
    out.clear();
    return false;
}

QStringList CLawyerDlg::PlaceKinds() const
{
    QStringList out;
    try {
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        sql::Table table;
        if (!Config()->GetListTable(table, columns, list, 31) || list.recordCount() != 1 || columns.recordCount() < 1)
            return out;
        columns.getRecord(0);
        const QString column = CConfig::DataColumnName(columns.m_Name);
        table.open({}, sql::Order::By(column, QStringLiteral("STRINGCOMP")));
        for (int r = 0; r < table.recordCount(); ++r)
            if (const sql::Value* v = table.getRecord(r)->getValue(column))
                out << v->asString();
    } catch (const CThrownText&) {
        out.clear();
    } catch (const sql::Exception&) {
        out.clear();
    }
    return out;
}

void CLawyerDlg::BuildPropertyGrid()
{
    m_pGrid->RemoveAll();
    m_marked.clear();
    XMLNode* nameNode = nullptr;
    m_tree.FindNode(m_pElement, nameNode, u"nev:Név");
    const bool nameEmpty = NodeText(nameNode).trimmed().isEmpty();
    std::vector<CMFCPropertyGridPropertyX*> parents; // the open groups, innermost last
    CMFCPropertyGridPropertyX* lastGroup = nullptr;
    QString postalCode;
    const auto add = [&](CMFCPropertyGridPropertyX* row) {
        if (parents.empty())
            m_pGrid->AddProperty(row, false, false);
        else
            parents.back()->AddSubItem(row);
    };
    for (const LawyerDlgRow* r = kLawyerDlgRows; r->path; ++r) {
        const QString path = QString::fromUtf16(r->path);
        const QString caption = QString::fromUtf16(r->caption);
        if (path == u"@GROUP@") {
            lastGroup = new CMFCPropertyGridPropertyX(caption);
            add(lastGroup);
            continue;
        }
        if (path == u"@PUSH@") {
            if (lastGroup)
                parents.push_back(lastGroup);
            continue;
        }
        if (path == u"@POP@") {
            if (!parents.empty())
                parents.pop_back();
            continue;
        }
        // A missing node is made, so that what is typed into its row is kept.
        XMLNode* node = m_pElement ? m_tree.EnsurePath(m_pElement, path) : nullptr;
        const QString value = NodeText(node);
        auto* row = new CMFCPropertyGridPropertyX(caption, QVariant(value), QString(),
                                                  reinterpret_cast<std::uintptr_t>(node));
        if (caption == u"Jelleg") {
            for (const QString& kind : PlaceKinds())
                row->AddOption(kind);
        } else if (caption == LawyerDlgPostalCode()) {
            postalCode = value;
        } else if (caption == LawyerDlgLocality() && !postalCode.isEmpty()) {
            QStringList places;
            if (Localities(postalCode, places) && places.size() > 1)
                for (const QString& place : places)
                    row->AddOption(place);
        }
        if (!parents.empty())
            row->Enable(!nameEmpty);
        add(row);
    }
    m_pGrid->EnableDescriptionArea(false);
    m_pGrid->MarkModifiedProperties(true);
}

void CLawyerDlg::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_pGrid->EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    m_pGrid->SetBoolLabels(QStringLiteral("igaz"), QStringLiteral("hamis"));
    BuildPropertyGrid();
    // The grid's column width first: the fit below needs it.
    m_pGrid->LoadState(ProfileSection());
    FitHeight(RestorePlacement());
    m_pGrid->setFocus();
    XMLNode* nameNode = nullptr;
    m_tree.FindNode(m_pElement, nameNode, u"nev:Név");
    m_pSave->setEnabled(!NodeText(nameNode).trimmed().isEmpty());
}

int CLawyerDlg::DoModal()
{
    OnInitDialog();
    setModal(true);
    return exec();
}

bool CLawyerDlg::RestorePlacement()
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    QByteArray placement;
    if (!services->Profile().GetProfileBinary(ProfileSection(), QStringLiteral("Placement"), placement)
        || placement.isEmpty())
        return false;
    // Damaged bytes or a place on no screen (a monitor since removed) are not used; nor is a size
    // no screen holds.
    const QRect before = geometry();
    if (!CBaseDialogEx::RestorePlacement(placement))
        return false;
    m_storedFrame = PlacementFrameMargins(placement);
    const QRect frame = frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft() + QPoint(8, 8));
    if (!screen || frame.width() > screen->availableGeometry().width() + 64
        || frame.height() > screen->availableGeometry().height() + 64) {
        setGeometry(before);
        return false;
    }
    return true;
}

void CLawyerDlg::FitHeight(bool restored)
{
    // The grid shows every row without scrolling. A window that had no stored size takes just the
    // height its rows need; a stored size stays as the user left it, raised where the rows, the
    // grid's columns or the buttons do not fit. Never beyond the screen, and never off it.
    // The room beside the grid comes from the first layout: a window not yet shown has had no
    // resize event, and its grid may still have the size of another window size.
    const int slack = 2;
    const int need = m_besideGrid.height() + m_pGrid->RowsHeight() + slack;
    int wanted = restored ? std::max(height(), need) : need;
    // The two buttons side by side, and the name column with some room for the values (a
    // narrower grid would scroll sideways and hide its last row behind the scroll bar).
    QTreeWidget* tree = m_pGrid->Tree();
    const int columns = m_besideGrid.width() + 2 * tree->frameWidth() + m_pGrid->GetLeftColumnWidth()
                        + std::max(tree->header()->minimumSectionSize(), 64);
    int wide = std::max({width(), m_nButtonsWidth, columns});
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(wide, wanted);
        return;
    }
    // The frame's margins: the window's own once it was shown, else those the placement noted.
    const QRect area = screen->availableGeometry();
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull())
        frame = m_storedFrame;
    const int frameWide = frame.left() + frame.right();
    const int frameHigh = frame.top() + frame.bottom();
    wanted = std::min(wanted, area.height() - frameHigh);
    wide = std::min(wide, area.width() - frameWide);
    if (!restored) {
        resize(wide, wanted); // placed by the dialog's own centring when it shows
        return;
    }
    // The whole frame on the screen's free area (the window's own rectangle placed, which is
    // the same before and after the frame is known).
    QRect own(geometry().topLeft(), QSize(wide, wanted));
    own.moveLeft(std::clamp(own.left(), area.left() + frame.left(),
                            std::max(area.left() + frame.left(), area.right() - frame.right() - wide + 1)));
    own.moveTop(std::clamp(own.top(), area.top() + frame.top(),
                           std::max(area.top() + frame.top(), area.bottom() - frame.bottom() - wanted + 1)));
    setGeometry(own);
}

void CLawyerDlg::SavePlacement()
{
    if (m_bSaved)
        return;
    m_bSaved = true;
    m_pGrid->SaveState(ProfileSection());
    if (platform::IAppServices* services = platform::AppServices())
        services->Profile().WriteProfileBinary(ProfileSection(), QStringLiteral("Placement"), saveGeometry());
}

void CLawyerDlg::Finish(int result)
{
    SavePlacement();
    done(result);
}

CMFCPropertyGridPropertyX* CLawyerDlg::Row(const QString& caption) const
{
    for (CMFCPropertyGridPropertyX* p : LawyerDlgAllRows(m_pGrid))
        if (!p->IsGroup() && p->GetName() == caption)
            return p;
    return nullptr;
}

bool CLawyerDlg::IsModified(const CMFCPropertyGridPropertyX* row) const
{
    return row && !row->IsGroup() && (row->IsModified() || m_marked.count(row) > 0);
}

void CLawyerDlg::UpdateSaveButton()
{
    const CMFCPropertyGridPropertyX* name = Row(LawyerDlgName());
    bool modified = false;
    for (const CMFCPropertyGridPropertyX* p : LawyerDlgAllRows(m_pGrid))
        modified = modified || IsModified(p);
    m_pSave->setEnabled(name && !name->GetValue().toString().trimmed().isEmpty() && modified);
}

void CLawyerDlg::OnPropertyChanged(CMFCPropertyGridPropertyX* property)
{
    if (!property || property->IsGroup())
        return;
    const QString value = property->GetValue().toString().trimmed();
    if (XMLNode* node = LawyerDlgNode(property))
        m_tree.SetText(node, value);
    if (property->GetName() == LawyerDlgName()) {
        for (int i = 1; i < m_pGrid->GetPropertyCount(); ++i)
            LawyerDlgEnableTree(m_pGrid->GetProperty(i), !value.isEmpty());
    } else if (property->GetName() == LawyerDlgPostalCode()) {
        QStringList places;
        // Without the list (not loaded, or damaged) nothing is looked up or emptied.
        if (Localities(value, places)) {
            XMLNode* codeNode = LawyerDlgNode(property);
            XMLNode* placeNode = nullptr;
            if (codeNode && codeNode->parent)
                m_tree.FindNode(codeNode->parent, placeNode, u"tc:Hely");
            CMFCPropertyGridPropertyX* locality = nullptr;
            for (CMFCPropertyGridPropertyX* p : LawyerDlgAllRows(m_pGrid))
                if (!p->IsGroup() && placeNode && LawyerDlgNode(p) == placeNode)
                    locality = p;
            if (!places.isEmpty()) {
                if (locality) {
                    const QString current = locality->GetValue().toString();
                    locality->RemoveAllOptions();
                    if (places.size() > 1)
                        for (const QString& place : places)
                            locality->AddOption(place);
                    const QString chosen = places.size() > 1 && places.contains(current) ? current : places.first();
                    locality->SetValue(chosen);
                    m_marked.insert(locality);
                    m_tree.SetText(placeNode, chosen);
                }
            } else {
                // An unknown postal code empties itself and the locality.
                property->SetValue(QString());
                if (codeNode)
                    m_tree.SetText(codeNode, QString());
                if (locality) {
                    locality->RemoveAllOptions();
                    locality->SetValue(QString());
                    m_tree.SetText(placeNode, QString());
                }
            }
        }
    }
    UpdateSaveButton();
}

void CLawyerDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc do nothing (the grid's editor has stored its text already).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CBaseDialogEx::keyPressEvent(event);
}

void CLawyerDlg::closeEvent(QCloseEvent* event)
{
    // The close box does nothing: the dialog ends by its buttons.
    event->ignore();
}

void CLawyerDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialogEx::resizeEvent(event);
    m_anchors.Resize(false);
}
