// The Static's designer properties (ids 115–121): filling the grid, applying one committed row
// and committing all of them.

#include "controls/VyxCtrlStatic.h"

#include "controls/IDesignerServices.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <utility>
#include <vector>

namespace {

using StaticDesignerProp = CMFCPropertyGridPropertyX;
using StaticDesignerCaptions = std::vector<std::pair<QString, int>>;

// The captions of the Static's list rows with their stored values, in the grid's order.
const StaticDesignerCaptions& StaticDesignerListOf(int gridId)
{
    // The lists are built once and live until the program ends, so callers may loop over the
    // returned reference. A caption has a meaning only together with its grid id: "Középre" stands
    // for 1 in the horizontal list and for 4 in the vertical one.
    static const StaticDesignerCaptions hAlign{
        {QStringLiteral("Balra"), 0}, {QStringLiteral("Középre"), 1}, {QStringLiteral("Jobbra"), 2}};
    static const StaticDesignerCaptions vAlign{
        {QStringLiteral("Felülre"), 0}, {QStringLiteral("Középre"), 4}, {QStringLiteral("Alulra"), 8}};
    static const StaticDesignerCaptions backMode{{QStringLiteral("Átlátszatlan"), CVyxCtrlStatic::kStaticOpaque},
                                                 {QStringLiteral("Átlátszó"), CVyxCtrlStatic::kStaticTransparent}};
    static const StaticDesignerCaptions drawType{{QStringLiteral("Alapértelmezett"), CVyxCtrlStatic::kStaticDrawNormal},
                                                 {QStringLiteral("Tagolt"), CVyxCtrlStatic::kStaticDrawStructured}};
    // An id without a list gets this empty one, so the reference stays valid and
    // StaticDesignerMatches answers false for it.
    static const StaticDesignerCaptions none;
    switch (gridId) {
    case CVyxCtrlStatic::kGridHAlign: return hAlign;
    case CVyxCtrlStatic::kGridVAlign: return vAlign;
    case CVyxCtrlStatic::kGridBackMode: return backMode;
    case CVyxCtrlStatic::kGridDrawType: return drawType;
    default: return none;
    }
}

// A drop-down row showing the caption of the value; a value without a caption shows an empty
// text, so that committing the grid keeps it.
StaticDesignerProp* StaticDesignerList(const QString& name, int gridId, int value)
{
    // Traced for a vertical alignment of 5: no caption has that value, so the row shows an empty
    // text, StaticDesignerMatches later rejects it, and the stored 5 stays.
    QString shown;
    for (const auto& [caption, v] : StaticDesignerListOf(gridId))
        if (v == value) {
            shown = caption;
            break;
        }
    // The grid id travels as the row's data; OnTypePropertyChanged reads it back and switches on
    // it, so a row created with a wrong id would change another property.
    auto* p = new StaticDesignerProp(name, QVariant(shown), {}, std::uintptr_t(gridId));
    for (const auto& [caption, v] : StaticDesignerListOf(gridId))
        p->AddOption(caption, false);
    // Typing is turned off because the row is read back by its caption, and a text that is no
    // caption is ignored.
    p->AllowEdit(false);
    return p;
}

bool StaticDesignerMatches(int gridId, const QString& text)
{
    // The comparison is exact and case-sensitive; the caller has already trimmed the text.
    for (const auto& [caption, v] : StaticDesignerListOf(gridId))
        if (caption == text)
            return true;
    return false;
}

} // namespace

void CVyxCtrlStatic::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    // DesignerGrid's result replaces the argument, so the null test below is made on that result
    // and not on what the caller passed.
    grid = DesignerGrid(grid);
    if (!PropertyGridsFillable() || !grid)
        return;
    // The lock object lives until the method returns and so spans all the rows added below.
    const CGridPaintLock lock(grid);
    AddObjectProperties(grid);

    auto* text = new StaticDesignerProp(QStringLiteral("Szöveg"));
    text->AddSubItem(new StaticDesignerProp(QStringLiteral("Felirat"), QVariant(m_strText), {}, kGridCaption));
    text->AddSubItem(StaticDesignerProp::NewFont(QStringLiteral("Betűkészlet"), m_lf, m_crText, {}, kGridFont));
    auto* align = new StaticDesignerProp(QStringLiteral("Igazítás"));
    align->AddSubItem(StaticDesignerList(QStringLiteral("Vízszintes"), kGridHAlign, m_nHAlign));
    align->AddSubItem(StaticDesignerList(QStringLiteral("Függőleges"), kGridVAlign, m_nVAlign));
    align->Expand(true);
    text->AddSubItem(align);
    grid->AddProperty(text);

    auto* back = new StaticDesignerProp(QStringLiteral("Háttér"));
    back->AddSubItem(StaticDesignerList(QStringLiteral("Mód"), kGridBackMode, m_nBackMode));
    back->AddSubItem(StaticDesignerProp::NewColor(QStringLiteral("Háttérszín"), m_crBackground, {}, kGridBackColor));
    back->Expand(true);
    grid->AddProperty(back);

    // The style row goes into "Szöveg" after the background group was added.
    text->AddSubItem(StaticDesignerList(QStringLiteral("Stílus"), kGridDrawType, m_eDrawType));

    AddXmlPropertyGroup(grid);
    // Without designer services the grid is still filled; only the note of which control it shows
    // is left out.
    if (IDesignerServices* services = DesignerServices())
        services->SetShownControl(this);
}

// Applies one row by its id. Each case hands the new value on with refresh off, and
// FinishTypePropertyChange then runs once at the end with the caller's refresh flag.
void CVyxCtrlStatic::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    if (!property)
        return;
    const int id = int(property->GetData());
    bool refill = false;
    switch (id) {
    case kGridCaption:
        OnTypePropertyChanged(id, property->GetValue().toString(), false);
        break;
    case kGridFont:
        OnFontChanged(property->GetLogFont(), property->GetColor(), false);
        break;
    case kGridBackColor:
        // The colour goes through the text overload as a decimal number, so 255 is passed as
        // "255".
        OnTypePropertyChanged(id, QString::number(property->GetColor()), false);
        break;
    case kGridHAlign:
    case kGridVAlign:
    case kGridBackMode:
    case kGridDrawType: {
        const QString text = property->GetValue().toString().trimmed();
        // A text that names no caption changes nothing and redraws nothing.
        if (!StaticDesignerMatches(id, text))
            return;
        OnTypePropertyChanged(id, text, false);
        // Of the four list rows, only the drawing type asks for the grid to be filled again.
        refill = id == kGridDrawType;
        break;
    }
    default:
        // Ids that are not the Static's own go to the base with the caller's refresh flag; the
        // return keeps the finishing step below from running for them here.
        CVyxCtrl::OnTypePropertyChanged(property, refresh);
        return;
    }
    // The handlers above marked the page modified on a change.
    FinishTypePropertyChange(false, refresh, refill);
}

void CVyxCtrlStatic::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    // The two ids are the ends of the Static's own row ids, so a new row needs an id between them
    // to belong to the same span.
    CommitTypeProperties(grid, kGridCaption, kGridDrawType);
}
