// The check box's designer properties (ids 27–45): filling the grid, applying one edited
// property and committing all of them.

#include "controls/VyxCtrlCheck.h"

#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using CheckDesignerProp = CMFCPropertyGridPropertyX;

// The position in this list is the stored SubType value: the grid is filled by value(subtype) and
// an edit is read back by indexOf(text), so the order must follow the enum (0 Standard, 1
// Underscore, 2 Text). The bailiff delivery type, 3, is left out and so cannot be picked.
const QStringList& CheckDesignerSubTypeCaptions()
{
    static const QStringList s{QStringLiteral("Alapértelmezett"), QStringLiteral("Aláhúzás"), QStringLiteral("Szöveg")};
    return s;
}
// The list position is the HeadType value in both directions, so the four captions must stay in
// enum order; for example the third caption, index 2, is kHeadNewSubHead.
const QStringList& CheckDesignerHeadTypeCaptions()
{
    static const QStringList s{QStringLiteral("Normál"), QStringLiteral("Oldal folytatása"), QStringLiteral("Folytatás"),
                               QStringLiteral("Kézb. megbízott")};
    return s;
}

// Covers the one sub-type that has no entry in the pick list; for any other value outside the
// list, QStringList::value gives an empty caption.
QString CheckDesignerSubTypeCaption(int subType)
{
    if (subType == CVyxCtrlCheck::kCheckBailiffDelivery)
        return QStringLiteral("Végrehajtói kézbesítési igény");
    return CheckDesignerSubTypeCaptions().value(subType);
}

// Filters the names offered for the HeadNum and SubheadNum rows, and decides whether a stored id
// is shown by name or as none.
bool CheckDesignerIsNumberSource(const CVyxCtrl* c)
{
    return c->m_nType == kVyxEdit || c->m_nType == kVyxStatic;
}

} // namespace

// Builds the groups from the current members, so which rows exist depends on the state: sub-type,
// head type, XML head name and summary each show or hide rows. The id given to a row is the case
// that handles it in OnTypePropertyChanged, so the two must change together.
void CVyxCtrlCheck::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    // Lives until the function returns, so it spans the adding of all the groups below.
    const CGridPaintLock lock(grid);

    // 1. The object group with the default and read-only rows.
    CheckDesignerProp* object = AddObjectProperties(grid);
    object->AddSubItem(new CheckDesignerProp(QStringLiteral("Default"), QVariant(m_bDefault), {}, 27));
    object->AddSubItem(new CheckDesignerProp(QStringLiteral("Csak olvasható"), QVariant(m_bReadOnly), {}, 28));

    // 2. SubType and function.
    auto* sub = new CheckDesignerProp(QStringLiteral("Alcsoport tulajdonságok"));
    // A bailiff delivery box shows its caption as the current value although the list of choices
    // does not contain it.
    CheckDesignerProp* subType = NewDesignerList(QStringLiteral("Alcsoport"), CheckDesignerSubTypeCaption(m_eSubType),
                                                 29, CheckDesignerSubTypeCaptions());
    sub->AddSubItem(subType);
    // The grid's value rows carry no sub-items: the width follows the SubType row directly.
    if (m_eSubType != kCheckText)
        sub->AddSubItem(
            new CheckDesignerProp(QStringLiteral("Vonalvastagság"), QVariant(DesignerMillimetres(m_nLineWidth)), {}, 36));
    // Only these two sub-types are drawn as a crossed box, so only they have a frame to switch.
    if (m_eSubType == kCheckStandard || m_eSubType == kCheckBailiffDelivery)
        sub->AddSubItem(new CheckDesignerProp(QStringLiteral("Virtuális checkbox"), QVariant(m_bVirtual), {}, 37));
    sub->AddSubItem(NewDesignerList(QStringLiteral("Funkció"), CheckDesignerHeadTypeCaptions().value(m_eHeadType), 45,
                                    CheckDesignerHeadTypeCaptions()));
    if (m_eSubType == kCheckText) {
        sub->AddSubItem(new CheckDesignerProp(QStringLiteral("Felirat"), QVariant(m_strCaption), {}, 32));
        // In this branch the sub-type is Text, so the flag becomes 0 and the font row starts
        // without underline.
        m_lf.lfUnderline = m_eSubType == kCheckUnderscore ? 1 : 0;
        sub->AddSubItem(CheckDesignerProp::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, 33));
        auto* align = new CheckDesignerProp(QStringLiteral("Igazítás"));
        // The clamp keeps the index inside the three captions; a stored value beyond them shows
        // the nearest one instead of an empty text.
        align->AddSubItem(NewDesignerList(QStringLiteral("Vízszintes"),
                                          DesignerHAlignCaptions().value(std::clamp(m_nHAlign, 0, 2)), 34,
                                          DesignerHAlignCaptions()));
        // Vertical alignment is stored as 0, 4 or 8 while the list uses 0, 1 or 2; a stored 8
        // selects index 2. Any other value shows the first caption. Case 35 of
        // OnTypePropertyChanged does the reverse with i * 4.
        const int v = m_nVAlign == 4 ? 1 : m_nVAlign == 8 ? 2 : 0;
        align->AddSubItem(NewDesignerList(QStringLiteral("Függőleges"), DesignerVAlignCaptions().value(v), 35,
                                          DesignerVAlignCaptions()));
        sub->AddSubItem(align);
    }
    grid->AddProperty(sub);

    // 3. The mirror link (not for Standard boxes).
    CheckDesignerProp* links = nullptr;
    if (m_eSubType != kCheckStandard) {
        links = new CheckDesignerProp(QStringLiteral("Kapcsolatok"));
        // The link is shown by name only if its 16-bit id is found on this page and belongs to a
        // check box; otherwise the row reads none, while m_idConnected itself stays untouched.
        CVyxCtrl* connected = m_idConnected.Value && m_pPage ? m_pPage->FindControlByID(m_idConnected.ID()) : nullptr;
        const QString current =
            connected && connected->m_nType == kVyxCheck ? connected->GetName() : DesignerNoneCaption();
        links->AddSubItem(NewDesignerList(QStringLiteral("Eggyüttműködő"), current, 31,
                                          DesignerPageNames([](const CVyxCtrl* c) { return c->m_nType == kVyxCheck; })));
        grid->AddProperty(links);
    }

    // 4. Supplement pages of a Standard head box.
    if (m_eSubType == kCheckStandard && m_eHeadType != kHeadNormal) {
        auto* pages = new CheckDesignerProp(QStringLiteral("Pótlap"));
        if (m_eHeadType == kHeadNewSubHead || m_eHeadType == kHeadInsertInHead)
            pages->AddSubItem(new CheckDesignerProp(QStringLiteral("Következő oldal"), QVariant(m_strNextPageIds), {}, 41));
        pages->AddSubItem(new CheckDesignerProp(QStringLiteral("XML Rovatnév"), QVariant(m_strXmlHeadName), {}, 42));
        // The number rows depend on the XML head name, which is why editing row 42 asks for a
        // refill.
        if (!m_strXmlHeadName.isEmpty()) {
            const QStringList names = DesignerPageNames(CheckDesignerIsNumberSource);
            const auto nameOf = [this](std::uint16_t id) {
                CVyxCtrl* c = id && m_pPage ? m_pPage->FindControlByID(id) : nullptr;
                return c && CheckDesignerIsNumberSource(c) ? c->GetName() : DesignerNoneCaption();
            };
            pages->AddSubItem(NewDesignerList(QStringLiteral("Rovatszám"), nameOf(m_nHeadNum), 43, names));
            // The sub-head number is offered only once the head number resolves to a control on
            // the page; a change of row 43 therefore refills the grid.
            if (m_nHeadNum && m_pPage && m_pPage->FindControlByID(m_nHeadNum))
                pages->AddSubItem(NewDesignerList(QStringLiteral("Alrovatszám"), nameOf(m_nSubheadNum), 44, names));
        }
        grid->AddProperty(pages);
    }

    // 5. The summary.
    if (!links) {
        // Standard boxes skipped step 3, so their links group is created here; for the others the
        // summary rows join the group that already holds the mirror link.
        links = new CheckDesignerProp(QStringLiteral("Kapcsolatok"));
        grid->AddProperty(links);
    }
    links->AddSubItem(new CheckDesignerProp(QStringLiteral("Összegző"),
                                            QVariant(m_strSummary.isEmpty() ? DesignerNoneCaption() : m_strSummary), {}, 38));
    if (!m_strSummary.isEmpty())
        links->AddSubItem(new CheckDesignerProp(QStringLiteral("Oldal neve"), QVariant(m_strSummaryPage), {}, 39));

    // 6. The XML groups.
    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Applies one edited row, chosen by its id. Cases record in `changed` whether the box was modified
// and in `refill` whether the set of rows or a shown value must be rebuilt; both go to
// FinishTypePropertyChange at the end. A case that returns early skips that call.
void CVyxCtrlCheck::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const QString text = property->GetValue().toString().trimmed();
    const bool flag = property->GetValue().toBool();
    bool changed = false;
    bool refill = false;
    // A control of the page by name (any type); null.
    const auto byName = [this](const QString& name) { return m_pPage ? m_pPage->FindControlByName(name) : nullptr; };

    switch (property->GetData()) {
    case 15: // "Tagnév": a named box is a Normal box
        // A box without a parent node is attached to its page before it receives a non-empty name.
        if (!text.isEmpty() && !m_pParent && m_pPage)
            m_pPage->AddChild(this);
        if (text != m_strXmlName) {
            m_strXmlName = text;
            if (!text.isEmpty())
                m_eHeadType = kHeadNormal;
            RefreshTreeItem(DesignerTree());
            changed = true;
        }
        break;
    case 27:
        // The current state follows the new default at once. It is written directly, not through
        // SetState or SetCheckState, so neither the document nor the linked boxes are told.
        m_bChecked = flag;
        changed |= StoreIfChanged(m_bDefault, flag);
        break;
    case 28: changed |= StoreIfChanged(m_bReadOnly, flag); break;
    case 29: {
        // A caption outside the list gives -1 and leaves the sub-type alone; this includes the
        // bailiff delivery caption, so a box of that type keeps it when its row is applied
        // unedited.
        const int i = int(CheckDesignerSubTypeCaptions().indexOf(text));
        if (i < 0)
            return; // nothing at all
        changed |= StoreIfChanged(m_eSubType, i);
        refill = true;
        break;
    }
    case 31: {
        CVyxCtrl* c = text == DesignerNoneCaption() ? nullptr : byName(text);
        // Only another check box of this page is accepted. An unknown name, a control of another
        // type or the box itself falls to the else branch, which clears the link and sets the row
        // back to none.
        if (c && c->m_nType == kVyxCheck && c != this) {
            const ControlId ref = c->GetControlId();
            if (!(m_idConnected == ref)) {
                m_idConnected = ref;
                changed = true;
            }
        } else {
            if (text != DesignerNoneCaption())
                property->SetValue(DesignerNoneCaption());
            m_idConnected = {};
            changed = true; // marked modified even when it was 0 already
        }
        break;
    }
    case 32: changed |= StoreIfChanged(m_strCaption, text); break;
    case 33:
        changed |= StoreFontIfChanged(property);
        // Runs after the font is stored, so the underline follows the sub-type whatever was chosen
        // in the font row.
        m_lf.lfUnderline = m_eSubType == kCheckUnderscore ? 1 : 0;
        break;
    case 34: {
        const int i = int(DesignerHAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        changed |= StoreIfChanged(m_nHAlign, i);
        break;
    }
    case 35: {
        const int i = int(DesignerVAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        // Turns the list index into the stored form: 0, 1, 2 become 0, 4, 8.
        changed |= StoreIfChanged(m_nVAlign, i * 4);
        break;
    }
    case 36: {
        // An empty width is not taken as zero: the refill brings the stored value back into the
        // row.
        if (text.isEmpty()) {
            refill = true;
            break;
        }
        // The grid's reader takes the decimal comma ("0,5" is half a millimetre) and stops at
        // any other character; a negative or oversized width leaves the line as it was.
        const double v = std::round(GridTextToNumber(text) * 100.0);
        // The range is tested on the double because converting a value beyond int would be
        // undefined. The rounding before it matters too: 0.29 * 100 is slightly below 29 in binary
        // and would otherwise be cut to 28.
        if (v >= 0 && v <= double(INT_MAX))
            changed |= StoreIfChanged(m_nLineWidth, int(v));
        break;
    }
    case 37: changed |= StoreIfChanged(m_bVirtual, flag); break;
    case 38:
        // The none caption is display text only; it is stored as an empty string, which is what
        // the fill code tests. The refill then adds or drops the page name row.
        changed |= StoreIfChanged(m_strSummary, text == DesignerNoneCaption() ? QString() : text);
        refill = changed;
        break;
    case 39:
        changed |= StoreIfChanged(m_strSummaryPage, text);
        RefreshTreeItem(DesignerTree());
        break;
    case 41: changed |= StoreIfChanged(m_strNextPageIds, text); break;
    case 42:
        if (text != m_strXmlHeadName) {
            m_strXmlHeadName = text;
            changed = true;
            refill = true;
        }
        RefreshTreeItem(DesignerTree());
        break;
    case 43:
    case 44: {
        // Both number rows share this code through the reference; they store the 16-bit id, unlike
        // the mirror link, which keeps the whole ControlId.
        std::uint16_t& member = property->GetData() == 43 ? m_nHeadNum : m_nSubheadNum;
        CVyxCtrl* c = text == DesignerNoneCaption() ? nullptr : byName(text);
        if (c) {
            if (member != c->GetId()) {
                member = c->GetId();
                changed = true;
            }
        } else {
            // A name that matches no control on the page sets the row back to none, and the id
            // becomes 0.
            if (text != DesignerNoneCaption())
                property->SetValue(DesignerNoneCaption());
            member = 0;
            changed = true;
        }
        refill = changed && property->GetData() == 43;
        break;
    }
    case 45: {
        // An unknown caption keeps the head type.
        const int i = int(CheckDesignerHeadTypeCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eHeadType, i);
        RefreshTreeItem(DesignerTree());
        break;
    }
    default: {
        // Ids without a case here go to the base class, which receives `update` by reference and
        // may alter it. Only when both flags are set afterwards does the grid get refilled;
        // otherwise the function ends here.
        bool update = refresh;
        CVyxCtrl::OnPropertyChanged(property, update);
        if (!update || !refresh)
            return;
        refill = true;
        break;
    }
    }

    FinishTypePropertyChange(changed, refresh, refill);
}

// The bounds are the lowest and highest ids FillPropertyGrid gives to its own rows, so a new row
// with an id outside them needs the range widened.
void CVyxCtrlCheck::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    CommitTypeProperties(grid, 27, 45);
}
