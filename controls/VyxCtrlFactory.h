#pragma once

// Choosing a control's class. CVyxCtrl::CreateByType and CVyxCtrl::CreateFromXml (declared with
// the control base) are built on these; the page copy reuses the text-field class choice.

#include <cstdint>

class QString;

// The classes a text field can take outside designer mode.
enum class EditClass : int
{
    Edit,                      // plain CVyxCtrlEdit
    Std,                       // CVyxCtrlEditStd
    StdCont,                   // CVyxCtrlEditStdCont
    StdZipCode,                // CVyxCtrlEditStdZipCode
    StdCity,                   // CVyxCtrlEditStdCity
    StdTeaorCode,              // CVyxCtrlEditStdTeaorCode
    StdMulti,                  // CVyxCtrlEditStdMulti
    StdTeaorName,              // CVyxCtrlEditStdTeaorName
    StdSzemelyKepviselet,      // CVyxCtrlEditStdSzemelyKepviselet
    StdLst,                    // CVyxCtrlEditStdLst with listId
};

struct EditClassChoice
{
    EditClass cls = EditClass::Edit;
    int listId = -1; // the pick list of StdLst, else -1

    friend bool operator==(const EditClassChoice&, const EditClassChoice&) = default;
};

// The filling-mode class of a text field of the SubType: a SubType with a pick list gives StdLst
// with the list chosen by the payment-order flag; otherwise 0 and 4 Std, 1 StdCont, 2 StdZipCode,
// 3 StdCity, 5 StdTeaorCode, 7 StdMulti, 8 StdTeaorName, 14 StdSzemelyKepviselet, others Edit.
EditClassChoice ChooseEditClass(int subType, bool paymentOrder);

// The pick-list id of an Edit SubType (the flag selects the payment-order list); −1 when the
// SubType has no list.
int GetEditSubTypeListId(int subType, bool paymentOrder);

// An Edit SubType given as a number by an old definition, in today's numbering: 1→2, 2→3, 3→4,
// 4→5, 5→6, 7→8, 8→9, 9→6, 11–55 → minus 1, 57 stays 57; 6 gives −1 (the field becomes a static
// text); anything else (0, 10, 56, above 57, negative) gives 0.
int MigrateOldEditSubType(int oldSubType);

// The text of a "SubType" attribute read as an Edit SubType: a name of the SubType table, else an
// old number migrated (−1: old SubType 6). A text that is neither gives 0.
int EditSubTypeFromText(const QString& text);

// Default window size (pixels) of a new control of the type; false for an unknown type.
bool GetDefaultCtrlSize(int type, int& width, int& height);
