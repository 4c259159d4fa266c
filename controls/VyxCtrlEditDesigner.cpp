// The text field's designer properties (ids 73–93): filling the grid, applying one edited
// property, committing all of them, dropping dangling references and following a renumbering.

#include "controls/VyxCtrlEdit.h"

#include "controls/EnumNameTable.h"
#include "controls/IDesignerServices.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

using EditProp = CMFCPropertyGridPropertyX;

// A caption's position is the category number that the catalogue rows carry: the grid shows
// value(category), the change handler turns the text back with indexOf, and DesignerCategoryOf
// returns 2 and 3 for the third and fourth captions. Reordering the list would file the SubTypes
// under the wrong group.
const QStringList& EditDesignerCategoryCaptions()
{
    static const QStringList s{QStringLiteral("Normál típus"), QStringLiteral("Normál típus gombbal"),
                               QStringLiteral("Fizetési meghagyás"), QStringLiteral("Elektronikus végrehajtás"),
                               QStringLiteral("Munkabaleset")};
    return s;
}
// Position 1 has to stay the numeric caption: the grid picks value(m_bNumeric ? 1 : 0), and
// property 83 compares the chosen text with at(1).
const QStringList& EditDesignerCharTypeCaptions()
{
    static const QStringList s{QStringLiteral("Alfanumerikus"), QStringLiteral("Numerikus")};
    return s;
}
// The position is what m_eDrawType holds, since property 89 stores the indexOf result. A new
// caption belongs at the end, or fields that already carry a number change their style.
const QStringList& EditDesignerDrawTypeCaptions()
{
    static const QStringList s{QStringLiteral("Alapértelmezett"), QStringLiteral("Tagolt"), QStringLiteral("Pénznem")};
    return s;
}
// As with the styles, the position is the stored value, here of m_eLeadingZeroes.
const QStringList& EditDesignerLeadingZeroesCaptions()
{
    static const QStringList s{QStringLiteral("Nincs kiegészítés"), QStringLiteral("Vezető nullák"),
                               QStringLiteral("Lezáró nullák"),     QStringLiteral("Vezető szóközök"),
                               QStringLiteral("Lezáró szóközök"),   QStringLiteral("Nem szabad változtatni")};
    return s;
}

// The caption of a catalogue row: the SubType's caption, except the row "Országkód gombbal".
QString EditDesignerRowCaption(const EditSubTypeCatalogRow& row)
{
    // Only the caption differs. Choosing it leads back through the catalogue to kEditCountry, so
    // the field gets the same SubType as from any other row of that type.
    if (row.subType == kEditCountry && row.category == 1)
        return QStringLiteral("Országkód gombbal");
    return EditSubTypeCaption(row.subType);
}

QStringList EditDesignerCategoryRows(int category)
{
    QStringList captions;
    for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog())
        if (row.category == category)
            captions.append(EditDesignerRowCaption(row));
    return captions;
}

// The first catalogue row of the SubType gives the caption, whatever its category; a SubType
// without a row falls back to its plain caption.
QString EditDesignerSubTypeCaption(int subType)
{
    for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog())
        if (row.subType == subType)
            return EditDesignerRowCaption(row);
    return EditSubTypeCaption(subType);
}

// The alignment values 0, 4 and 8 become the caption positions 0, 1 and 2; any other value shows
// the first caption. Property 77 goes the other way with i * 4, so the third caption is stored as
// 8. The two must change together.
int EditDesignerVAlignIndex(int vAlign)
{
    return vAlign == 4 ? 1 : vAlign == 8 ? 2 : 0;
}

} // namespace

// A SubType may have rows in several categories, so the form type settles which one is shown. On a
// payment order, rows in 0 and 2 give 2 at once; rows in 0 and 1 only give 1, the last one found.
// On a form without a preferred category the first row decides, here 0. A SubType with no row
// gives 0.
int CVyxCtrlEdit::DesignerCategoryOf(int subType, int formDocType)
{
    const EditSubTypeCatalogRow* first = nullptr;
    const EditSubTypeCatalogRow* last = nullptr;
    const int wanted = (formDocType == kFormPaymentOrderOld || formDocType == kFormPaymentOrder) ? 2
                       : formDocType == kFormEnforcement                                          ? 3
                                                                                                  : -1;
    for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog()) {
        if (row.subType != subType)
            continue;
        if (!first)
            first = &row;
        last = &row;
        if (wanted >= 0 && row.category == wanted)
            return wanted;
    }
    if (!first)
        return 0;
    return wanted >= 0 ? last->category : first->category;
}

// Builds the rows in display order. The last number of each row is the id that
// OnTypePropertyChanged switches on, so a row and its case must keep the same number. Which rows
// appear depends on SubType, character type, style and summary, which is why changes to those ask
// for a refill.
void CVyxCtrlEdit::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // DesignerGrid may give another grid than the one passed in, so the null test has to follow
    // this call.
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);

    // 1. The object group and the field's own rows in it.
    EditProp* object = AddObjectProperties(grid);
    object->AddSubItem(new EditProp(QStringLiteral("Alapértelmezett"), QVariant(m_strDefault), {}, 73));
    object->AddSubItem(EditProp::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, 75));
    object->AddSubItem(new EditProp(QStringLiteral("Csak olvasható"), QVariant(m_bReadOnly), {}, 74));
    auto* align = new EditProp(QStringLiteral("Igazítás"));
    // The clamp keeps an out-of-range alignment on an existing caption: 5 shows the third one. The
    // field itself is not altered.
    align->AddSubItem(NewDesignerList(QStringLiteral("Vízszintes"),
                                      DesignerHAlignCaptions().value(std::clamp(m_nHAlign, 0, 2)), 76,
                                      DesignerHAlignCaptions()));
    align->AddSubItem(NewDesignerList(QStringLiteral("Függőleges"),
                                      DesignerVAlignCaptions().value(EditDesignerVAlignIndex(m_nVAlign)), 77,
                                      DesignerVAlignCaptions()));
    // This row and the right-alignment row 88 exclude each other: a structured field gets 88, the
    // other styles get 78.
    if (m_eDrawType != kEditDrawStructured)
        align->AddSubItem(new EditProp(QStringLiteral("Scroll engedélyezve"), QVariant(m_bHScroll), {}, 78));
    object->AddSubItem(align);

    // 2. Category and SubType.
    auto* sub = new EditProp(QStringLiteral("Alcsoport tulajdonságok"));
    auto* type = new EditProp(QStringLiteral("Típus"));
    const CKvrEditorDoc* doc = GetDocument();
    // Without a document the form type is -1, and the SubType's first catalogue row is meant to
    // decide the category.
    const int category = DesignerCategoryOf(m_eSubType, doc ? doc->m_eFormDocType : -1);
    type->AddSubItem(NewDesignerList(QStringLiteral("Tulajdonság csoportok"),
                                     EditDesignerCategoryCaptions().value(category), 79,
                                     EditDesignerCategoryCaptions()));
    type->AddSubItem(NewDesignerList(QStringLiteral("Alcsoport"), EditDesignerSubTypeCaption(m_eSubType), 80,
                                     EditDesignerCategoryRows(category)));
    sub->AddSubItem(type);

    // 3. The SubType decides the character type (and normalises the field).
    switch (m_eSubType) {
    // Filling the grid writes to the field here: these types lose their numeric flag and decimals
    // just by being shown. It must run before the padding row below, which is added only while
    // m_bNumeric is set.
    case kEditZipCode:
    case kEditCity:
    case kEditDistrict:
    case kEditCountry:
    case kEditCountryWithBtnLong:
    case 50:
        m_bNumeric = false;
        m_nDecimals = 0;
        break;
    // No character type row is offered, but m_bNumeric is left as it is, so a numeric field of
    // this type still gets the padding row 87.
    case kEditTeaor: m_nDecimals = 0; break;
    default:
        sub->AddSubItem(NewDesignerList(QStringLiteral("Karakter típus"),
                                        EditDesignerCharTypeCaptions().value(m_bNumeric ? 1 : 0), 83,
                                        EditDesignerCharTypeCaptions()));
        if (m_bNumeric) {
            sub->AddSubItem(new EditProp(QStringLiteral("Tizedesjegyek"), QVariant(m_nDecimals), {}, 84));
            auto* range = new EditProp(QStringLiteral("Intervallum"));
            range->AddSubItem(new EditProp(QStringLiteral("Min. érték"), QVariant(m_nMinValue), {}, 85));
            range->AddSubItem(new EditProp(QStringLiteral("Max. érték"), QVariant(m_nMaxValue), {}, 86));
            sub->AddSubItem(range);
        }
        break;
    }

    // 4. Style, length, right alignment and padding.
    sub->AddSubItem(NewDesignerList(QStringLiteral("Stílus"), EditDesignerDrawTypeCaptions().value(m_eDrawType), 89,
                                    EditDesignerDrawTypeCaptions()));
    sub->AddSubItem(new EditProp(QStringLiteral("Szöveghossz"), QVariant(m_nTextLength), {}, 82));
    if (m_eDrawType == kEditDrawStructured)
        sub->AddSubItem(
            new EditProp(QStringLiteral("Szöveg igazítás jobbra"), QVariant(m_bRightAlignment), {}, 88));
    if (m_bNumeric)
        sub->AddSubItem(NewDesignerList(QStringLiteral("Kiegészítés"),
                                        EditDesignerLeadingZeroesCaptions().value(m_eLeadingZeroes), 87,
                                        EditDesignerLeadingZeroesCaptions()));
    grid->AddProperty(sub);

    // 5. Links, copy, the XML groups.
    auto* links = new EditProp(QStringLiteral("Kapcsolatok"));
    // The other text fields by the Hungarian order, case ignored.
    const QStringList names = DesignerPageNames([](const CVyxCtrl* c) { return c->m_nType == kVyxEdit; });
    CVyxCtrlEdit* next = NextField();
    links->AddSubItem(NewDesignerList(QStringLiteral("Folytatás"), next ? next->GetName() : DesignerNoneCaption(), 81,
                                      names));
    links->AddSubItem(new EditProp(QStringLiteral("Összegző"),
                                   QVariant(m_strSummary.isEmpty() ? DesignerNoneCaption() : m_strSummary), {}, 90));
    // The page name only means something together with a summary name, so its row appears once one
    // is set; property 90 therefore refills the grid.
    if (!m_strSummary.isEmpty())
        links->AddSubItem(new EditProp(QStringLiteral("Oldal neve"), QVariant(m_strSummaryPage), {}, 91));
    grid->AddProperty(links);
    auto* copy = new EditProp(QStringLiteral("Másolat"));
    copy->AddSubItem(new EditProp(QStringLiteral("Fejléc másolása"), QVariant(m_bCopyHeader), {}, 92));
    copy->AddSubItem(new EditProp(QStringLiteral("Kontrol útvonal"), QVariant(m_strCopyControl), {}, 93));
    grid->AddProperty(copy);
    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Applies one edited row to the field. The cases note in changed whether a value really differs
// and in refill whether the set of rows or a shown value must be rebuilt; both go to
// FinishTypePropertyChange at the end. A case that returns early skips that call altogether.
void CVyxCtrlEdit::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    // The value is read in three forms up front and each case takes the one that fits. Text that
    // is no number reads as 0 in number.
    const QString text = property->GetValue().toString().trimmed();
    const bool flag = property->GetValue().toBool();
    const int number = property->GetValue().toInt();
    bool changed = false;
    bool refill = false;
    CMFCPropertyGridCtrlX* grid = property->GetOwner();

    // The SubType change of 80 (also reached from a category change).
    const auto subTypeChange = [&](const QString& caption) -> bool {
        // The caption is the only key, so the first catalogue row bearing it wins. When none
        // matches nothing is stored, and false makes the caller return without the closing step.
        const EditSubTypeCatalogRow* found = nullptr;
        for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog())
            if (EditDesignerRowCaption(row) == caption) {
                found = &row;
                break;
            }
        if (!found)
            return false;
        // The result is gathered with |= because it runs the call even when changed is already
        // true; with || the later stores would be skipped.
        changed |= StoreIfChanged(m_eSubType, found->subType);
        switch (m_eSubType) {
        case kEditZipCode:
        case kEditDistrict:
        case kEditCountry:
        case kEditCountryWithBtnLong:
        case 50:
            changed |= StoreIfChanged(m_nDecimals, 0);
            changed |= StoreIfChanged(m_bNumeric, false);
            break;
        case kEditTeaor:
            // The length of 4 is also what the typing check can wait for before it looks up the
            // activity name; the XML name is overwritten along with it.
            changed |= StoreIfChanged(m_nTextLength, 4);
            changed |= StoreIfChanged(m_bNumeric, true);
            changed |= StoreIfChanged(m_nDecimals, 0);
            changed |= StoreIfChanged(m_strXmlName, QStringLiteral("TEÁOR25"));
            break;
        default: break;
        }
        // The SubType decides whether rows 83 to 86 exist, so the grid is rebuilt even if the same
        // type was chosen again.
        refill = true;
        return true;
    };

    switch (property->GetData()) {
    case 73:
        // A new default also replaces the field's current value; an unchanged default leaves the
        // value alone.
        if (text != m_strDefault) {
            m_strDefault = text;
            m_strValue = m_strDefault;
            changed = true;
        }
        break;
    case 74: changed |= StoreIfChanged(m_bReadOnly, flag); break;
    case 75:
        changed |= StoreFontIfChanged(property);
        break;
    case 76: {
        const int i = int(DesignerHAlignCaptions().indexOf(text));
        if (i < 0)
            return; // nothing at all, no redraw
        changed |= StoreIfChanged(m_nHAlign, i);
        break;
    }
    case 77: {
        const int i = int(DesignerVAlignCaptions().indexOf(text));
        if (i < 0)
            return;
        changed |= StoreIfChanged(m_nVAlign, i * 4);
        break;
    }
    case 78: changed |= StoreIfChanged(m_bHScroll, flag); break;
    case 79: {
        const int c = int(EditDesignerCategoryCaptions().indexOf(text));
        if (c < 0)
            return;
        const QStringList rows = EditDesignerCategoryRows(c);
        // The current SubType is kept if the new category has a row for it; otherwise the
        // category's first row is taken. Changing the category can therefore change the SubType
        // too.
        QString chosen = rows.value(0);
        for (const EditSubTypeCatalogRow& row : EditSubTypeCatalog())
            if (row.category == c && row.subType == m_eSubType) {
                chosen = EditDesignerRowCaption(row);
                break;
            }
        // The options are replaced before the value is set, so the chosen caption belongs to the
        // list on show. Without a grid or row 80 the SubType change below still happens.
        if (CMFCPropertyGridPropertyX* p80 = grid ? grid->FindItemByData(80) : nullptr) {
            p80->RemoveAllOptions();
            for (const QString& r : rows)
                p80->AddOption(r, false);
            p80->SetValue(chosen);
        }
        if (!subTypeChange(chosen))
            return;
        break;
    }
    case 80:
        if (!subTypeChange(text))
            return;
        break;
    // Links two fields in both directions: m_idConnectedNext here and m_idConnectedPrev in the
    // target must name each other. Neighbours that lose their partner are released first, so no
    // third field keeps pointing at either end.
    case 81: {
        refill = true;
        CVyxCtrlEdit* target = nullptr;
        if (text != DesignerNoneCaption() && m_pPage) {
            CVyxCtrl* c = m_pPage->FindControlByName(text);
            target = c && c->m_nType == kVyxEdit ? static_cast<CVyxCtrlEdit*>(c) : nullptr;
            if (!target)
                property->SetValue(DesignerNoneCaption());
        }
        // Taken before any link changes, because it is needed to release the old successor and to
        // restore the shown name on refusal.
        CVyxCtrlEdit* oldNext = NextField();
        if (target) {
            // A link to this field or one that closes a ring is refused.
            bool ring = target == this;
            QSet<const CVyxCtrlEdit*> seen;
            // Follows the links onward from the target. With A to B to C, choosing A on C walks A,
            // B, C, meets this field and is refused. The seen set ends the walk on a ring that
            // does not contain this field.
            for (const CVyxCtrlEdit* f = target; f && !ring && !seen.contains(f); f = f->NextField()) {
                seen.insert(f);
                ring = f == this;
            }
            if (ring) {
                TracePrint(u"CVyxCtrlEdit::OnTypePropertyChanged: continuation %s -> %s refused", GetName(), text);
                property->SetValue(oldNext ? oldNext->GetName() : DesignerNoneCaption());
                break;
            }
            const CKvrNode::ControlId self = GetControlId();
            const CKvrNode::ControlId ref = target->GetControlId();
            if (oldNext && oldNext != target && oldNext->m_idConnectedPrev == self)
                oldNext->m_idConnectedPrev = CKvrNode::ControlId();
            // If X led to the target until now, X loses its forward link; otherwise two fields
            // would continue into the same one.
            if (CVyxCtrlEdit* formerPrev = target->PrevField();
                formerPrev && formerPrev != this && formerPrev->m_idConnectedNext == ref)
                formerPrev->m_idConnectedNext = CKvrNode::ControlId();
            // The comparison has to precede the two assignments, after which both sides would
            // always match.
            if (!(m_idConnectedNext == ref) || !(target->m_idConnectedPrev == self))
                changed = true;
            m_idConnectedNext = ref;
            target->m_idConnectedPrev = self;
        } else {
            // "Nincs" (or no Edit field of that name): the link goes, and the next field's back
            // link with it when it names this field.
            if (oldNext && oldNext->m_idConnectedPrev == GetControlId())
                oldNext->m_idConnectedPrev = CKvrNode::ControlId();
            m_idConnectedNext = CKvrNode::ControlId();
            changed = true;
        }
        break;
    }
    // Negative lengths become 0, which the typing checks treat as no length to fill, so they
    // neither check a range nor pass the focus on.
    case 82: changed |= StoreIfChanged(m_nTextLength, std::max(0, number)); break;
    case 83:
        changed |= StoreIfChanged(m_bNumeric, text == EditDesignerCharTypeCaptions().at(1));
        refill = true;
        break;
    // Entries are held to 0 through 20, so 25 is stored as 20; with 0 the typing check cuts no
    // decimals.
    case 84: changed |= StoreIfChanged(m_nDecimals, std::clamp(number, 0, 20)); break;
    // Equal minimum and maximum switch the range check off while typing, for example 0 and 0.
    case 85: changed |= StoreIfChanged(m_nMinValue, number); break;
    case 86: changed |= StoreIfChanged(m_nMaxValue, number); break;
    case 87: {
        const int i = int(EditDesignerLeadingZeroesCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eLeadingZeroes, i);
        break;
    }
    case 88: changed |= StoreIfChanged(m_bRightAlignment, flag); break;
    case 89: {
        const int i = int(EditDesignerDrawTypeCaptions().indexOf(text));
        if (i >= 0)
            changed |= StoreIfChanged(m_eDrawType, i);
        refill = true;
        break;
    }
    case 90:
        changed |= StoreIfChanged(m_strSummary, text == DesignerNoneCaption() ? QString() : text);
        refill = true;
        break;
    case 91: changed |= StoreIfChanged(m_strSummaryPage, text); break;
    case 92: changed |= StoreIfChanged(m_bCopyHeader, flag); break;
    case 93: changed |= StoreIfChanged(m_strCopyControl, text); break;
    default: {
        // The base class works on a copy, so its answer can be told apart from the caller's own
        // refresh wish; the closing step runs only if both are true.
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

void CVyxCtrlEdit::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    // The bounds are the first and last id of the switch above; a new property outside them would
    // not be committed.
    CommitTypeProperties(grid, 73, 93);
}

// Clears links and summary names whose control can no longer be found, in designer mode only. A
// link value of 0 means no link and is passed over.
void CVyxCtrlEdit::ValidateReferences()
{
    if (!g_bDesignerMode || !m_pPage)
        return;
    if (m_idConnectedNext.Value && !m_pPage->FindControlByID(m_idConnectedNext.ID()))
        m_idConnectedNext = CKvrNode::ControlId();
    if (m_idConnectedPrev.Value && !m_pPage->FindControlByID(m_idConnectedPrev.ID()))
        m_idConnectedPrev = CKvrNode::ControlId();
    if (!m_strSummary.isEmpty()) {
        CVyxCtrl* summary = nullptr;
        if (!m_strSummaryPage.isEmpty()) {
            // Works on a copy: for company registration forms the leading dollar signs are dropped
            // for the search only, so "$$Lap" is looked up as "Lap" while m_strSummaryPage keeps
            // its spelling. If there is no document or no such page, the summary counts as not
            // found and both names are cleared.
            QString pageName = m_strSummaryPage;
            const CKvrEditorDoc* doc = GetDocument();
            if (doc && doc->m_eFormDocType == kFormCompanyRegistration)
                while (pageName.startsWith(u'$'))
                    pageName.remove(0, 1);
            if (CDocPageSettings* page = doc ? doc->FindPage(pageName) : nullptr)
                summary = page->FindControlByName(m_strSummary);
        } else {
            summary = m_pPage->FindControlByName(m_strSummary);
        }
        if (!summary) {
            m_strSummary.clear();
            m_strSummaryPage.clear();
        }
    }
    // Also catches a page name left behind after the summary itself was set to none.
    if (m_strSummary.isEmpty())
        m_strSummaryPage.clear();
}

// Applies a renumbering given as maps from old to new ids and names. Entries missing from the maps
// leave the field's references as they are.
void CVyxCtrlEdit::UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                                  const std::map<QString, QString>& names)
{
    CVyxCtrl::UpdateTreeText(ids, names);
    const auto renumber = [&ids](CKvrNode::ControlId& link) {
        if (!link.Value)
            return;
        // The full value is tried first, since an exact match is surer than one on the id part
        // alone.
        auto it = ids.find(link.Value);
        if (it == ids.end()) {
            // A link may carry another page number than the map's keys: match the id part.
            it = std::find_if(ids.begin(), ids.end(), [&link](const auto& entry) {
                return CKvrNode::ControlId(entry.first).ID() == link.ID();
            });
        }
        // Only the id part is replaced; the rest of the link stays. Each link is looked up once,
        // so with 5 to 6 and 6 to 7 in the map a link to 5 ends at 6, not 7.
        if (it != ids.end())
            link.SetID(CKvrNode::ControlId(it->second).ID());
    };
    renumber(m_idConnectedNext);
    renumber(m_idConnectedPrev);
    if (const auto it = names.find(m_strSummary); it != names.end())
        m_strSummary = it->second;
}
