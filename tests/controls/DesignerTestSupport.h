#pragma once
// Helpers of the designer-grid tests: a row edited as the user would and a row's shown text.

#include "controls/VyxCtrl.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QString>

#include <cstdint>

namespace designertest {

// Sets the row's text as the user would (the grid's own commit) and lets the control's type
// handler answer; false when the grid has no such row.
inline bool EditRow(CMFCPropertyGridCtrlX& grid, CVyxCtrl* control, int id, const QString& text)
{
    CMFCPropertyGridPropertyX* row = grid.FindItemByData(std::uintptr_t(id));
    if (!row)
        return false;
    row->TextToVar(text);
    control->OnTypePropertyChanged(row, true);
    return true;
}

// The row's text as the grid shows it; "<none>" when the grid has no such row.
inline QString ShownRow(CMFCPropertyGridCtrlX& grid, int id)
{
    CMFCPropertyGridPropertyX* row = grid.FindItemByData(std::uintptr_t(id));
    return row ? row->FormatProperty() : QStringLiteral("<none>");
}

} // namespace designertest
