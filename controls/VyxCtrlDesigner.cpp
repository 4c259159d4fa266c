// The designer properties common to every control: the "Objektum", "XML generálás" and
// "Kötelező rovatok ellenőrzése" blocks of the property grid, applying an edited property by its
// id, and committing every still-shown property at once.

#include "controls/VyxCtrl.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Not owned here: nothing below deletes it. It stays null until SetDesignerServices is called, so
// each use tests it first.
IDesignerServices* g_pDesignerServices = nullptr;

using DesignerProp = CMFCPropertyGridPropertyX;

// Millimetres with two decimals and the decimal comma ("%.2lf" of HIMETRIC / 100).
QString DesignerMm(long long himetric)
{
    // QString::number writes a decimal point whatever the locale, so replacing the point is
    // enough: 1234 gives "12,34" and −5 gives "-0,05".
    return QString::number(double(himetric) / 100.0, 'f', 2).replace(u'.', u',');
}

DesignerProp* DesignerText(const QString& name, const QString& value, std::uintptr_t id, const QString& description = {})
{
    return new DesignerProp(name, QVariant(value), description, id);
}

// An options row offering the captions (drop-down only); the value may be a text outside them.
DesignerProp* DesignerList(const QString& name, const QString& value, std::uintptr_t id, const QStringList& options,
                   const QString& description = {})
{
    // The id ends up as the row's data. OnPropertyChanged switches on it and the commit loops
    // search by it, so a row's id here and its case there must stay in step.
    auto* p = new DesignerProp(name, QVariant(value), description, id);
    for (const QString& o : options)
        p->AddOption(o, false);
    p->AllowEdit(false);
    return p;
}

QStringList DesignerCaptions(QString (*caption)(int), int count)
{
    // Captions are listed in value order, so a position found by DesignerCaptionIndex is itself
    // the value to store. A caption function must therefore number its captions from 0 without
    // gaps.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(caption(i));
    return list;
}

// The index of the exact (case-sensitive) caption; −1 when none matches.
int DesignerCaptionIndex(const QStringList& captions, const QString& text)
{
    return int(captions.indexOf(text));
}

bool DesignerIsControlBlock(const CVyxCtrl* c)
{
    // The type test has to come first: the cast to CVyxCtrlGroup is valid only for a group, and &&
    // stops before it for other controls.
    return c->m_nType == kVyxGroup && static_cast<const CVyxCtrlGroup*>(c)->m_eSubType == CVyxCtrlGroup::kControlBlock;
}

bool DesignerIsSubheadName(const QString& name)
{
    // Matches the word at the start or right after a colon, with case respected: "Alrovat2" and
    // "a:Alrovat2" match, "FoAlrovat" does not.
    return name.startsWith(u"Alrovat") || name.contains(u":Alrovat");
}

// The value × 100 rounded half away from zero; false when it leaves 32 bits.
bool DesignerHimetric(const QString& text, long long& out)
{
    const double v = std::round(GridTextToNumber(text) * 100.0); // std::round: half away from zero
    // Written as a negated "inside the range" test so that NaN, which fails both comparisons, is
    // refused too. It must precede the cast, since converting an out-of-range double to an integer
    // is undefined. On refusal out keeps its old value.
    if (!(v >= double(INT_MIN) && v <= double(INT_MAX)))
        return false;
    out = static_cast<long long>(v);
    return true;
}

bool DesignerFits(long long v)
{
    // Takes 64 bits so that callers can add or subtract two 32-bit coordinates without overflow
    // and test the result before narrowing it.
    return v >= INT_MIN && v <= INT_MAX;
}

// The page's name map follows a renamed control.
void DesignerRenameInPage(CVyxCtrl* control)
{
    // Call this after the new name is stored. The old name is no longer known by then, so entries
    // are found by the control they point to, not by key, and the control is then entered under
    // its current name.
    CDocPageSettings* page = control->m_pPage;
    if (!page)
        return;
    // Erasing yields the iterator to the following entry, so the loop steps forward itself only
    // when it keeps an entry.
    for (auto it = page->m_ControlByName.begin(); it != page->m_ControlByName.end();)
        it = it.value() == control ? page->m_ControlByName.erase(it) : std::next(it);
    page->m_ControlByName.insert(control->GetName(), control);
}

} // namespace

IDesignerServices* DesignerServices()
{
    return g_pDesignerServices;
}

// The pointer is kept as given, so the object must outlive its use here or be replaced with null.
// With null, DesignerGrid can return only a grid passed to it, DesignerTree returns null, and the
// commit methods do nothing.
void SetDesignerServices(IDesignerServices* services)
{
    g_pDesignerServices = services;
}

// A grid passed in wins over the services' own grid. The result can still be null, and callers
// test it before adding or reading rows.
CMFCPropertyGridCtrlX* CVyxCtrl::DesignerGrid(CMFCPropertyGridCtrlX* grid)
{
    if (grid)
        return grid;
    return g_pDesignerServices ? g_pDesignerServices->PropertyGrid() : nullptr;
}

IStructureTree* CVyxCtrl::DesignerTree()
{
    return g_pDesignerServices ? g_pDesignerServices->StructureTree() : nullptr;
}

CMFCPropertyGridPropertyX* CVyxCtrl::NewDesignerList(const QString& name, const QString& value, std::uintptr_t id,
                                                     const QStringList& options)
{
    return DesignerList(name, value, id, options);
}

// The order is the stored value: hAlign 0, 1 and 2 index this list directly.
const QStringList& CVyxCtrl::DesignerHAlignCaptions()
{
    static const QStringList s{QStringLiteral("Balra"), QStringLiteral("Középre"), QStringLiteral("Jobbra")};
    return s;
}

// Positions here are not the stored values; NewDesignerAlignGroup maps vAlign 0, 4 and 8 to
// positions 0, 1 and 2.
const QStringList& CVyxCtrl::DesignerVAlignCaptions()
{
    static const QStringList s{QStringLiteral("Felülre"), QStringLiteral("Középre"), QStringLiteral("Alulra")};
    return s;
}

// Builds a detached group that the caller must add to a grid or a parent row. An alignment outside
// the known values shows as an empty text instead of a wrong caption.
CMFCPropertyGridPropertyX* CVyxCtrl::NewDesignerAlignGroup(int hAlign, int vAlign, std::uintptr_t hId,
                                                           std::uintptr_t vId)
{
    auto* align = new CMFCPropertyGridPropertyX(QStringLiteral("Igazítás"));
    align->AddSubItem(NewDesignerList(QStringLiteral("Vízszintes"),
                                      hAlign >= 0 && hAlign <= 2 ? DesignerHAlignCaptions().value(hAlign) : QString(),
                                      hId, DesignerHAlignCaptions()));
    // For example, vAlign 8 becomes position 2, "Alulra"; a value such as 5 becomes −1 and leaves
    // the row blank.
    const int v = vAlign == 0 ? 0 : vAlign == 4 ? 1 : vAlign == 8 ? 2 : -1;
    align->AddSubItem(NewDesignerList(QStringLiteral("Függőleges"), v >= 0 ? DesignerVAlignCaptions().value(v) : QString(),
                                      vId, DesignerVAlignCaptions()));
    align->Expand(true);
    return align;
}

// Colour and font are compared together and stored together. The result tells the caller whether
// anything really changed, so that an untouched row need not mark the page as modified.
bool CVyxCtrl::StoreFontIfChanged(const CMFCPropertyGridPropertyX* property)
{
    if (m_crText == property->GetColor() && m_lf == property->GetLogFont())
        return false;
    m_crText = property->GetColor();
    m_lf = property->GetLogFont();
    return true;
}

const QString& CVyxCtrl::DesignerNoneCaption()
{
    static const QString s = QStringLiteral("Nincs");
    return s;
}

QString CVyxCtrl::DesignerMillimetres(long long hundredths)
{
    return DesignerMm(hundredths);
}

// The none caption comes first, then the names of the page's other controls that pass the filter,
// in Hungarian order. Without a page the list holds just the none caption. Controls sharing a name
// each get an entry.
QStringList CVyxCtrl::DesignerPageNames(const std::function<bool(const CVyxCtrl*)>& filter) const
{
    std::vector<std::pair<QByteArray, QString>> keyed;
    if (m_pPage)
        for (CVyxCtrl* c : m_pPage->m_Controls)
            if (c && c != this && filter(c)) {
                const QString& name = c->GetName();
                // The sort key is computed once per name and kept beside it, so the comparisons in
                // the sort work on ready-made bytes.
                keyed.emplace_back(HungarianSortKey(name, true), name);
            }
    // A stable sort leaves names with equal keys in the order the page holds their controls.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names{DesignerNoneCaption()};
    names.reserve(qsizetype(keyed.size()) + 1);
    for (const auto& entry : keyed)
        names.append(entry.second);
    return names;
}

void CVyxCtrl::MarkCurrentPageModified()
{
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
}

// Empties the grid before adding its group, so it has to run before any other group is added;
// AddXmlPropertyGroup, by contrast, only appends. The returned group is already in the grid, and
// callers go on adding rows to it. Null means there was no grid.
CMFCPropertyGridPropertyX* CVyxCtrl::AddObjectPropertyGroup(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!grid)
        return nullptr;
    grid->RemoveAll();
    auto* group = new DesignerProp(QStringLiteral("Objektum"));
    DesignerProp* type = DesignerText(QStringLiteral("Típus"), GetTypeName(), 1);
    type->AllowEdit(false);
    group->AddSubItem(type);
    auto* id = new DesignerProp(QStringLiteral("ID"), QVariant(int(GetId())), {}, 2);
    id->AllowEdit(false);
    group->AddSubItem(id);
    group->AddSubItem(DesignerText(QStringLiteral("Név"), GetName(), 3));
    // The tree name row exists just for groups whose tag name marks them as a subhead, so for
    // other controls a commit finds no row 5 and leaves m_strNameOnTree alone.
    if (m_nType == kVyxGroup && DesignerIsSubheadName(m_strXmlName))
        group->AddSubItem(DesignerText(QStringLiteral("Alrovat neve a tree-n"), m_strNameOnTree, 5));
    grid->AddProperty(group);
    return group;
}

CMFCPropertyGridPropertyX* CVyxCtrl::AddObjectProperties(CMFCPropertyGridCtrlX* grid)
{
    DesignerProp* group = AddObjectPropertyGroup(grid);
    if (!group)
        return nullptr;
    group->AddSubItem(DesignerText(QStringLiteral("Ombrel szerinti név"), m_strOmbrelName, 4));
    group->AddSubItem(DesignerList(QStringLiteral("Tabnum megjelenítés"), TabnumPosCaption(m_eTabnumPos), 6,
                                   DesignerCaptions(&TabnumPosCaption, 4)));
    // A control block gets no position, size or tooltip rows. A commit then finds no rows 7 to 10
    // or 13, and those values stay as they are.
    const bool controlBlock = DesignerIsControlBlock(this);
    if (!controlBlock) {
        const CVyxRect& r = m_rcPos;
        auto* pos = new DesignerProp(QStringLiteral("Pozíció"));
        pos->AddSubItem(DesignerText(QStringLiteral("X"), DesignerMm(r.left), 7));
        pos->AddSubItem(DesignerText(QStringLiteral("Y"), DesignerMm(r.top), 8));
        pos->Expand(false);
        group->AddSubItem(pos);
        auto* size = new DesignerProp(QStringLiteral("Méret"));
        size->AddSubItem(DesignerText(QStringLiteral("Szélesség"), DesignerMm((long long)r.right - r.left), 9));
        // The vertical axis points up, so the height is top minus bottom: top 5000 and bottom 3000
        // show "20,00". The subtraction is widened to 64 bits because the difference of two ints
        // can overflow.
        size->AddSubItem(DesignerText(QStringLiteral("Magasság"), DesignerMm((long long)r.top - r.bottom), 10));
        size->Expand(false);
        group->AddSubItem(size);
        group->AddSubItem(DesignerText(QStringLiteral("Tooltip text"), m_strToolTip, 13));
    }
    group->AddSubItem(new DesignerProp(QStringLiteral("Látható"), QVariant(m_bVisible), {}, 14));
    return group;
}

// Which rows appear depends on the control's type, tag type and required setting. That is why
// OnPropertyChanged asks for a refill when the latter two are edited. Two groups are added, but
// the returned one is the second, the check group.
CMFCPropertyGridPropertyX* CVyxCtrl::AddXmlPropertyGroup(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!grid)
        return nullptr;
    const bool isGroup = m_nType == kVyxGroup;
    auto* xml = new DesignerProp(QStringLiteral("XML generálás"));
    xml->AddSubItem(DesignerText(QStringLiteral("Tagnév"), m_strXmlName, 15, QStringLiteral("A tag neve")));
    xml->AddSubItem(DesignerList(QStringLiteral("Tag típus"), XmlTagTypeCaption(m_eXmlTagType), 18,
                                 DesignerCaptions(&XmlTagTypeCaption, 10)));
    // Two captions are offered; a control read as ConditionalRequired shows its own caption.
    xml->AddSubItem(DesignerList(QStringLiteral("Kötelező"), RequiredCaption(m_eXmlTagRequired), 19,
                                 DesignerCaptions(&RequiredCaption, 2), QStringLiteral("Kötelező tag")));
    // The row is offered only while the group's tag is not required, so editing row 19 can make it
    // appear or vanish.
    if (isGroup && m_eXmlTagRequired == kNonRequired)
        xml->AddSubItem(DesignerList(QStringLiteral("Üres tag"), XmlTagBreakCaption(m_eXmlTagBreak), 20,
                                     DesignerCaptions(&XmlTagBreakCaption, 2), QStringLiteral("Kilépés a rovatból")));
    if (isGroup) {
        xml->AddSubItem(DesignerText(QStringLiteral("Attr. név"), m_strXmlAttrName, 21,
                                     QStringLiteral("A tag attributumának neve")));
        xml->AddSubItem(DesignerText(QStringLiteral("Attr. szöveg"), m_strXmlAttrValue, 22,
                                     QStringLiteral("A tag attributumának értéke")));
    } else if (m_eXmlTagType == kTagAttributum) {
        // Shares id 22 with the group's row above; the branches exclude each other, so the grid
        // gets at most one such row from here and one case serves both.
        xml->AddSubItem(DesignerText(QStringLiteral("Attr. szöveg"), m_strXmlAttrValue, 22));
    }
    if ((m_nType == kVyxCheck || m_nType == kVyxRadio) && m_eXmlTagType != kTagAttributum)
        xml->AddSubItem(DesignerText(QStringLiteral("Tag szövege"), m_strXmlTagValue, 17));
    grid->AddProperty(xml);

    auto* check = new DesignerProp(QStringLiteral("Kötelező rovatok ellenőrzése"));
    // Uses the same caption function as row 19 but offers four values instead of two; case 23 must
    // look the text up among the same four.
    check->AddSubItem(DesignerList(QStringLiteral("Kötelező"), RequiredCaption(m_eRequiredInCheck), 23,
                                   DesignerCaptions(&RequiredCaption, 4), QStringLiteral("Kötelező tag")));
    check->AddSubItem(DesignerList(QStringLiteral("Jelzés helyzete"), PicturePosCaption(m_ePicturePos), 26,
                                   DesignerCaptions(&PicturePosCaption, 6)));
    grid->AddProperty(check);
    return check;
}

// Returns before touching anything when grids may not be filled or none is available, so the
// previously shown control stays on record. The paint lock lasts until the method ends and covers
// both groups.
void CVyxCtrl::FillCommonPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);
    AddObjectProperties(grid);
    AddXmlPropertyGroup(grid);
    // CommitProperties compares this record with the control before reading the grid, so it has to
    // change together with the rows.
    if (g_pDesignerServices)
        g_pDesignerServices->SetShownControl(this);
}

// Stores one edited row, chosen by its id. On entry, update says whether the page window and grid
// may be refreshed at once; on return, true asks the caller to refill the grid because the set of
// rows may differ. Ids without a case do nothing, for example 1, the type row.
void CVyxCtrl::OnPropertyChanged(CMFCPropertyGridPropertyX* property, bool& update)
{
    if (!property)
        return;
    const QString text = property->GetValue().toString();
    const bool flag = property->GetValue().toBool();
    bool changed = false;
    // Writes the accepted value back in the grid's own form, so an entry read as 12.3 shows as
    // "12,30". It runs after m_rcPos is stored, since ChangeRect is given the control itself.
    const auto moveDone = [&](long long newValue, long long oldValue) {
        if (newValue == oldValue)
            return;
        property->SetValue(DesignerMm(newValue));
        if (update && m_pParentWnd)
            m_pParentWnd->ChangeRect(this);
        changed = true;
    };

    switch (property->GetData()) {
    // The ID cannot be edited: whatever the row holds is overwritten with the real one.
    case 2: property->SetValue(QVariant(int(GetId()))); break;
    case 3:
        if (text != GetName()) {
            m_strName = text;
            // An empty name is stored as empty, while the row shows the default name in its place.
            if (text.isEmpty())
                property->SetValue(GetDefaultName());
            DesignerRenameInPage(this);
            changed = true;
        }
        break;
    case 4: changed |= StoreIfChanged(m_strOmbrelName, text); break;
    case 5: changed |= StoreIfChanged(m_strNameOnTree, text); break;
    case 13: changed |= StoreIfChanged(m_strToolTip, text); break;
    case 6: {
        // The lookup uses the same list the row was built from. A text outside it gives −1 and the
        // stored value stays.
        const int i = DesignerCaptionIndex(DesignerCaptions(&TabnumPosCaption, 4), text);
        if (i >= 0 && i != m_eTabnumPos) {
            m_eTabnumPos = i;
            changed = true;
        }
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10: {
        long long v = 0;
        if (!DesignerHimetric(text, v))
            break; // a value whose hundredfold leaves 32 bits is ignored
        // The new rectangle is built in a copy, and m_rcPos is replaced only once the result is
        // known to fit in 32 bits.
        CVyxRect r = m_rcPos;
        long long oldValue = 0;
        CVyxRect moved = r;
        bool fits = true;
        switch (property->GetData()) {
        case 7:
            oldValue = r.left;
            // Moving the left edge carries the right edge along, so the width is kept: left 1000,
            // right 3000 and a new X of 1500 give 1500 and 3500.
            fits = DesignerFits((long long)r.right + (v - r.left));
            moved.right = int((long long)r.right + (v - r.left));
            moved.left = int(v);
            break;
        case 8:
            oldValue = r.top;
            // The same for the vertical position: top and bottom shift by the same amount and the
            // height is kept.
            fits = DesignerFits((long long)r.bottom + (v - r.top));
            moved.bottom = int((long long)r.bottom + (v - r.top));
            moved.top = int(v);
            break;
        case 9:
            oldValue = (long long)r.right - r.left;
            // A new width keeps the left edge and moves the right one.
            fits = DesignerFits((long long)r.left + v);
            moved.right = int((long long)r.left + v);
            break;
        default:
            oldValue = (long long)r.top - r.bottom;
            // A new height keeps the top edge. With the axis pointing up, the bottom is top minus
            // height: 5000 and a height of 2000 give 3000.
            fits = DesignerFits((long long)r.top - v);
            moved.bottom = int((long long)r.top - v);
            break;
        }
        // Values narrowed above without fitting are dropped here. Equal values stop here too, so
        // committing an untouched row does not mark the page modified.
        if (!fits || v == oldValue)
            break;
        m_rcPos = moved;
        moveDone(v, oldValue);
        break;
    }
    case 11:
    case 12: {
        // Each of the two rows switches a single style bit and leaves the other bits of m_dwStyle
        // as they were.
        const std::uint32_t bit = property->GetData() == 11 ? 0x00020000u : 0x00010000u;
        const std::uint32_t style = flag ? (m_dwStyle | bit) : (m_dwStyle & ~bit);
        if (style != m_dwStyle) {
            m_dwStyle = style;
            changed = true;
        }
        break;
    }
    case 14:
        if (flag != m_bVisible) {
            m_bVisible = flag;
            changed = true;
        }
        // Runs even when the flag is unchanged, so a commit of this row refreshes the tree item as
        // well.
        RefreshTreeItem(DesignerTree());
        if (update)
            FillPropertyGrid(nullptr);
        break;
    case 15:
        // A control without a parent joins the page's children once its row holds a tag name,
        // before the name is stored and the tree item refreshed. Clearing the name later changes
        // just the name; nothing here takes the control out again.
        if (!text.isEmpty() && !m_pParent && m_pPage)
            m_pPage->AddChild(this);
        if (text != m_strXmlName) {
            m_strXmlName = text;
            RefreshTreeItem(DesignerTree());
            changed = true;
        }
        break;
    case 17: changed |= StoreIfChanged(m_strXmlTagValue, text); break;
    case 18: {
        const int i = DesignerCaptionIndex(DesignerCaptions(&XmlTagTypeCaption, 10), text);
        if (i < 0)
            break;
        // For non-group controls the attribute text and tag text rows depend on the tag type, so a
        // refill is requested. A group's rows do not depend on it.
        if (m_nType != kVyxGroup)
            update = true;
        if (i != m_eXmlTagType) {
            m_eXmlTagType = i;
            UpdateTreeItem(DesignerTree());
            changed = true;
        }
        break;
    }
    case 19: {
        // Only the two offered captions are accepted. A control showing another required value
        // yields −1, so a commit leaves that value intact.
        const int i = DesignerCaptionIndex(DesignerCaptions(&RequiredCaption, 2), text);
        if (i >= 0 && i != m_eXmlTagRequired) {
            m_eXmlTagRequired = i;
            update = true;
            changed = true;
        }
        break;
    }
    case 20: {
        const int i = DesignerCaptionIndex(DesignerCaptions(&XmlTagBreakCaption, 2), text);
        if (i >= 0 && i != m_eXmlTagBreak) {
            m_eXmlTagBreak = i;
            changed = true;
        }
        break;
    }
    case 21: changed |= StoreIfChanged(m_strXmlAttrName, text); break;
    case 22: changed |= StoreIfChanged(m_strXmlAttrValue, text.trimmed()); break;
    case 23: {
        const int i = DesignerCaptionIndex(DesignerCaptions(&RequiredCaption, 4), text);
        if (i >= 0 && i != m_eRequiredInCheck) {
            m_eRequiredInCheck = i;
            update = true;
            changed = true;
        }
        break;
    }
    case 26: {
        const int i = DesignerCaptionIndex(DesignerCaptions(&PicturePosCaption, 6), text.trimmed());
        if (i >= 0 && i != m_ePicturePos) {
            m_ePicturePos = i;
            changed = true;
        }
        break;
    }
    default: break;
    }
    if (changed)
        MarkCurrentPageModified();
}

// Takes over rows whose edits may not have been reported yet. It stops when the grid shows another
// control, whose values would otherwise be written into this one.
void CVyxCtrl::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    // Only the grid that shows this control holds its values.
    if (!grid || !g_pDesignerServices || g_pDesignerServices->ShownControl() != this)
        return;
    // Ascending order matters for the geometry: position rows 7 and 8 shift the rectangle with its
    // old size, then 9 and 10 size it from the new corner. Left 1000, right 3000, X 1500 and width
    // 2500 give 1500 to 3500, then 1500 to 4000. Ids without a row are skipped.
    for (std::uintptr_t id = 1; id <= 26; ++id) {
        if (CMFCPropertyGridPropertyX* p = grid->FindItemByData(id)) {
            // Starts false for each row and is discarded afterwards, so the visibility case does
            // not refill the grid while later rows still wait to be read.
            bool update = false;
            OnPropertyChanged(p, update);
        }
    }
}

// Passes refresh on as the initial update value. OnPropertyChanged above never resets it to false,
// so an edit with refresh refills the grid and repaints, while without refresh a request for a
// refill is ignored.
void CVyxCtrl::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    bool update = refresh;
    OnPropertyChanged(property, update);
    if (update && refresh) {
        FillPropertyGrid(nullptr);
        RepaintPageWindow();
    }
}

void CVyxCtrl::RepaintPageWindow()
{
    if (!m_pParentWnd)
        return;
    QWidget* w = m_pParentWnd->HostWidget();
    // Without a host widget there is no size to ask for, so a rectangle large enough to stand for
    // the whole window is invalidated instead.
    m_pParentWnd->InvalidateRect(w ? CVyxRect::FromQRect(w->rect()) : CVyxRect{0, 0, 32767, 32767}, true);
    // QWidget::repaint draws immediately instead of waiting for the event loop.
    if (w)
        w->repaint();
}

// The page is marked modified even when no refresh is wanted. The refill needs both flags and
// comes before the repaint.
void CVyxCtrl::FinishTypePropertyChange(bool changed, bool refresh, bool refill)
{
    if (changed)
        MarkCurrentPageModified();
    if (!refresh)
        return;
    if (refill)
        FillPropertyGrid(nullptr);
    RepaintPageWindow();
}

// Commits the common rows first, then the type's own rows from firstId to lastId inclusive. The
// shown-control test is repeated here because an early return inside CommitProperties would not
// stop the second loop.
void CVyxCtrl::CommitTypeProperties(CMFCPropertyGridCtrlX* grid, std::uintptr_t firstId, std::uintptr_t lastId)
{
    grid = DesignerGrid(grid);
    if (!grid || !g_pDesignerServices || g_pDesignerServices->ShownControl() != this)
        return;
    // The qualified name runs the common version even if a derived type overrides it, so an
    // override that calls this method does not re-enter itself.
    CVyxCtrl::CommitProperties(grid);
    for (std::uintptr_t id = firstId; id <= lastId; ++id)
        if (CMFCPropertyGridPropertyX* p = grid->FindItemByData(id))
            OnTypePropertyChanged(p, false);
}
