#pragma once

// Receiver of pick-list choices: a lookup list reports the row the user chose to the field
// that opened it. The standard-edit fields of the forms and the fields of block documents
// implement it.
class CVyxCtrlCommon
{
public:
    virtual ~CVyxCtrlCommon() = default;
    // The user chose a row (item) of the owner's pick list, clicking the column subItem.
    virtual void OnListItemSelected(int item, int subItem) = 0;
};
