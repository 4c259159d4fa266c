/*
 * Carries metadata rows between Rows and two views: a property grid of names and values, and a
 * report list of names in order. Each fill empties its view first. The grid goes back value by
 * value through SetValue, matched by name, while the list goes back whole through ApplyDescNames,
 * so its row order counts.
 */
#include "widgets/CMetaGridHandler.h"

#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

void CMetaGridHandler::FillPropertyGrid(CMFCPropertyGridCtrlX& grid)
{
    grid.RemoveAll();
    for (const CMetaRow& row : Rows())
        grid.AddProperty(new CMFCPropertyGridPropertyX(row.name, QVariant(row.value), QString(), std::uintptr_t(row.id)),
                         false, false);
}

void CMetaGridHandler::ApplyPropertyGrid(const CMFCPropertyGridCtrlX& grid)
{
    for (int i = 0; i < grid.GetPropertyCount(); ++i) {
        const CMFCPropertyGridPropertyX* property = grid.GetProperty(i);
        if (property && !property->IsGroup())
            SetValue(property->GetName(), property->GetValue().toString());
    }
}

void CMetaGridHandler::FillDescList(CMFCListCtrlX& list)
{
    const bool updates = list.updatesEnabled();
    list.setUpdatesEnabled(false);
    list.DeleteAllItems();
    for (const CMetaRow& row : Rows()) {
        const int item = list.InsertItem(list.GetItemCount(), row.name);
        list.SetItemData(item, std::uint32_t(row.id));
        // Rows without fromDesc are the ones shown in red, 255 being the text colour.
        if (!row.fromDesc)
            list.SetItemColors(item, 255, -1);
    }
    list.setUpdatesEnabled(updates);
    list.viewport()->update();
}

void CMetaGridHandler::ApplyDescList(const CMFCListCtrlX& list)
{
    QStringList names;
    for (int i = 0; i < list.GetItemCount(); ++i)
        names << list.GetItemText(i, 0);
    ApplyDescNames(names);
}
