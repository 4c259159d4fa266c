// The check box's designer properties (ids 27–45): filling the grid, applying one edited
// property and committing all of them.

#include "controls/VyxCtrlCheck.h"

#include "widgets/CMFCPropertyGridCtrlX.h"

void CVyxCtrlCheck::FillPropertyGrid(CMFCPropertyGridCtrlX* grid)
{
    FillCommonPropertyGrid(grid);
}

void CVyxCtrlCheck::OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh)
{
    CVyxCtrl::OnTypePropertyChanged(property, refresh);
}

void CVyxCtrlCheck::CommitProperties(CMFCPropertyGridCtrlX* grid)
{
    CVyxCtrl::CommitProperties(grid);
}
