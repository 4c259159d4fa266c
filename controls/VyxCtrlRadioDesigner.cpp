// The radio option's designer properties (ids 102–114): filling the grid, applying one edited
// property and committing all of them.

#include "controls/VyxCtrlRadio.h"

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

namespace {

using RadioProp = CMFCPropertyGridPropertyX;

// Moves a radio option's settings between its fields and the designer's property grid, in both
// directions. FillPropertyGrid builds the entries from the fields, and OnTypePropertyChanged takes
// one edited entry back, choosing the field by the entry's id, so ids and caption lists must agree
// between the two. Links are shown as control names but stored as control ids, and the link to the
// following option is kept at both of its ends. An applied change marks the page modified first,
// then refills the grid and repaints if asked. The captions here stand in Kind order, because
// their index is used as the kind.
const QStringList& RadioDesignerKindCaptions()
{
    static const QStringList s{QStringLiteral("Alapértelmezett"), QStringLiteral("Aláhúzás"), QStringLiteral("Szöveg")};
    return s;
}

} // namespace

void CVyxCtrlRadio::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // The refills in OnTypePropertyChanged pass null, so the grid to use is settled here before
    // the null test.
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    const CGridPaintLock lock(grid);

    RadioProp* object = AddObjectProperties(grid);
    object->AddSubItem(new RadioProp(QStringLiteral("Default"), QVariant(m_bDefault), {}, 102));
    object->AddSubItem(new RadioProp(QStringLiteral("Read Only"), QVariant(m_bReadOnly), {}, 103));

    auto* sub = new RadioProp(QStringLiteral("Alcsoport tulajdonságok"));
    sub->AddSubItem(NewDesignerList(QStringLiteral("Alcsoport"),
                                    RadioDesignerKindCaptions().value(std::clamp(m_eKind, 0, 2)), 104,
                                    RadioDesignerKindCaptions()));
    // The entries depend on the kind: a caption has text, font and alignment, the two drawn kinds
    // have a line width. That is why a change of kind must rebuild the grid.
    if (m_eKind == kRadioText) {
        sub->AddSubItem(new RadioProp(QStringLiteral("Felirat"), QVariant(m_strCaption), {}, 106));
        m_lf.lfUnderline = 0; // a caption is never underlined
        sub->AddSubItem(RadioProp::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, 107));
        auto* align = new RadioProp(QStringLiteral("Igazítás"));
        align->AddSubItem(NewDesignerList(QStringLiteral("Vízszintes"),
                                          DesignerHAlignCaptions().value(std::clamp(m_nHAlign, 0, 2)), 108,
                                          DesignerHAlignCaptions()));
        // The stored vertical alignment is 0, 4 or 8 and the list position 0, 1 or 2; other stored
        // values show as the first entry. Entry 109 converts back with index * 4, so position 2 is
        // stored as 8.
        const int v = m_nVAlign == 4 ? 1 : m_nVAlign == 8 ? 2 : 0;
        align->AddSubItem(NewDesignerList(QStringLiteral("Függőleges"), DesignerVAlignCaptions().value(v), 109,
                                          DesignerVAlignCaptions()));
        align->Expand(true);
        sub->AddSubItem(align);
    } else {
        sub->AddSubItem(new RadioProp(QStringLiteral("Vonalvastagság"),
                                      QVariant(DesignerMillimetres(m_nLineWidth)), {}, 110));
    }
    grid->AddProperty(sub);

    // The other options and the text fields of the page, by the Hungarian order.
    const auto namesOf = [this](int type) {
        return DesignerPageNames([type](const CVyxCtrl* c) { return c->m_nType == type; });
    };
    const QStringList radios = namesOf(kVyxRadio);
    // A link that resolves to no control, or to one of another type, is shown as "Nincs"; the
    // stored id is left as it is.
    const auto shown = [this](CKvrNode::ControlId link, int type) {
        CVyxCtrl* c = ResolveControl(link);
        return c && c->m_nType == type ? c->GetName() : DesignerNoneCaption();
    };
    auto* links = new RadioProp(QStringLiteral("Kapcsolatok"));
    links->AddSubItem(NewDesignerList(QStringLiteral("Folytatás"), shown(m_idNext, kVyxRadio), 111, radios));
    links->AddSubItem(NewDesignerList(QStringLiteral("Kapcsolt elem"), shown(m_idConnected, kVyxRadio), 112, radios));
    links->AddSubItem(NewDesignerList(QStringLiteral("Kapcsolt szövegmező"), shown(m_idConnectedEdit, kVyxEdit), 114,
                                      namesOf(kVyxEdit)));
    // Only these two kinds offer the cooperating link. Changing the kind hides or shows the entry
    // but does not clear m_idCooperate.
    if (m_eKind == kRadioUnderscore || m_eKind == kRadioText)
        links->AddSubItem(
            NewDesignerList(QStringLiteral("Eggyüttműködő"), shown(m_idCooperate, kVyxRadio), 113, radios));
    grid->AddProperty(links);

    AddXmlPropertyGroup(grid);
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

void CVyxCtrlRadio::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const QString text = property->GetValue().toString().trimmed();
    const bool flag = property->GetValue().toBool();
    bool changed = false;
    bool refill = false;
    // Flags a change only when the id really differs, so choosing the same target again does not
    // mark the page modified.
    const auto setLink = [&changed](CKvrNode::ControlId& link, CKvrNode::ControlId value) {
        if (link.Value != value.Value) {
            link = value;
            changed = true;
        }
    };
    // The control the entry names with the type; null for "Nincs" and unknown names.
    const auto named = [this, &text](int type) -> CVyxCtrl* {
        // The result is cast to CVyxCtrlRadio by entry 111, which is valid only because the type
        // is compared here. The control itself is refused too, so an option cannot be linked to
        // itself.
        if (!m_pPage || text == DesignerNoneCaption())
            return nullptr;
        CVyxCtrl* c = m_pPage->FindControlByName(text);
        return c && c->m_nType == type && c != this ? c : nullptr;
    };

    switch (property->GetData()) {
    case 102:
        if (m_bDefault != flag)
            changed = true;
        // The current state follows the default at once. It is assigned directly, not through
        // SetChecked, so the options this one mirrors keep their state.
        m_bDefault = m_bChecked = flag;
        break;
    case 103:
        if (m_bReadOnly != flag) {
            m_bReadOnly = flag;
            changed = true;
        }
        break;
    case 104: {
        const int kind = int(RadioDesignerKindCaptions().indexOf(text));
        // A text outside the list leaves the method at once, before anything is marked, refilled
        // or repainted. The alignment entries do the same.
        if (kind < 0)
            return;
        if (m_eKind != kind) {
            m_eKind = kind;
            changed = true;
        }
        refill = true;
        break;
    }
    case 106:
        if (m_strCaption != text) {
            m_strCaption = property->GetValue().toString().trimmed();
            changed = true;
        }
        break;
    case 107: {
        const CLogFont& lf = property->GetLogFont();
        if (property->GetColor() != m_crText || !(lf == m_lf))
            changed = true;
        m_crText = property->GetColor();
        m_lf = lf;
        // The underline belongs to the kind and not to the font dialog's choice: it is forced on
        // for Underscore and off for the others.
        m_lf.lfUnderline = m_eKind == kRadioUnderscore ? 1 : 0;
        break;
    }
    case 108: {
        const int index = int(DesignerHAlignCaptions().indexOf(text));
        if (index < 0)
            return;
        if (m_nHAlign != index) {
            m_nHAlign = index;
            changed = true;
        }
        break;
    }
    case 109: {
        const int index = int(DesignerVAlignCaptions().indexOf(text));
        if (index < 0)
            return;
        const int value = index * 4;
        if (m_nVAlign != value) {
            m_nVAlign = value;
            changed = true;
        }
        break;
    }
    case 110:
        if (!text.isEmpty()) {
            // "0,5" and "0.5" both read as half a millimetre.
            QString number = text;
            number.replace(u'.', u',');
            // Millimetres become hundredths: "0,25" gives 0.25 * 100 = 25. The range is tested
            // while the value is still a double, since converting one that does not fit an int is
            // undefined; such a value keeps the old width.
            const double v = std::round(GridTextToNumber(number) * 100.0); // half away from zero
            const int width = v >= double(INT_MIN) && v <= double(INT_MAX) ? int(v) : m_nLineWidth;
            if (width != m_nLineWidth) {
                m_nLineWidth = width;
                changed = true;
            }
        }
        // Refilled even when nothing changed, so the entry shows the stored width again after an
        // empty or out-of-range input.
        refill = true;
        break;
    case 111: {
        // The old follower must be found before m_idNext is overwritten, or its back link could no
        // longer be cleared. Going from A→B to A→C clears B's previous link, sets A's next link to
        // C and C's previous link to A.
        CVyxCtrlRadio* old = ResolveRadio(m_idNext);
        if (auto* next = static_cast<CVyxCtrlRadio*>(named(kVyxRadio))) {
            if (old && old != next)
                old->m_idPrev = {};
            setLink(m_idNext, next->GetControlId());
            setLink(next->m_idPrev, GetControlId());
        } else {
            // "Nincs", or a name of no option: both directions are unlinked.
            if (text != DesignerNoneCaption())
                property->SetValue(QVariant(DesignerNoneCaption()));
            if (old)
                old->m_idPrev = {};
            m_idNext = {};
            changed = true;
        }
        break;
    }
    case 112:
    case 113:
    case 114: {
        const std::uintptr_t id = property->GetData();
        // The three one-way links share this code; only the field and the expected type differ, an
        // Edit for 114 and a Radio for 112 and 113. The target control is not touched.
        CKvrNode::ControlId& link = id == 112 ? m_idConnected : id == 113 ? m_idCooperate : m_idConnectedEdit;
        if (CVyxCtrl* target = named(id == 114 ? kVyxEdit : kVyxRadio)) {
            setLink(link, target->GetControlId());
        } else {
            // A refused name is replaced in the grid by "Nincs", so that the entry agrees with the
            // link cleared below.
            if (text != DesignerNoneCaption())
                property->SetValue(QVariant(DesignerNoneCaption()));
            setLink(link, {});
        }
        break;
    }
    default: {
        // The base gets a copy of the flag, so whatever it does with it, the refill and repaint
        // below still follow the caller's wish.
        bool update = refresh;
        CVyxCtrl::OnPropertyChanged(property, update);
        if (refresh) {
            FillPropertyGrid(nullptr);
            RepaintPageWindow();
        }
        return;
    }
    }

    if (changed)
        MarkCurrentPageModified();
    if (!refresh)
        return;
    // The refill comes after the switch has stored the new value, because it reads the fields
    // again.
    if (refill)
        FillPropertyGrid(nullptr);
    if (m_pParentWnd) {
        m_pParentWnd->InvalidateRect(GetRect(), true);
        if (QWidget* w = m_pParentWnd->HostWidget())
            w->repaint();
    }
}

void CVyxCtrlRadio::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    // The bounds enclose the ids that FillPropertyGrid gives its own entries; an entry with a new
    // id outside them would not be covered here.
    CommitTypeProperties(grid, 102, 114);
}
