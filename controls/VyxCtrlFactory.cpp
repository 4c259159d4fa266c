/*
 * Creates the controls of a page, either fresh with a default size or from a saved XML element.
 * For an element it settles the type, the ID and, for text fields, the SubType, picks the class
 * from these and lets the new control read its own definition. SubTypes with a pick list share one
 * class and differ by list id, which can depend on whether the document is a payment order. Both
 * ways return null when they refuse, and otherwise hand the new control over to the caller.
 */
#include "controls/VyxCtrlFactory.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxCtrlTypes.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <memory>

namespace {

// One row of the Edit SubTypes with pick lists: {SubType, list id, payment-order list id}.
struct FactoryListIdRow
{
    int subType;
    int listId;
    int paymentOrderListId;
};

// A SubType without a row has no pick list. Where the two ids differ the form decides: {17, 9, 8}
// gives list 8 on a payment order and list 9 elsewhere.
constexpr FactoryListIdRow kFactoryListIds[] = {
    {6, 34, 34},  {9, 18, 18},  {15, 26, 25}, {16, 30, 29}, {17, 9, 8},   {18, 22, 21}, {19, 24, 23},
    {20, 11, 10}, {21, 3, 2},   {22, 19, 19}, {23, 15, 14}, {24, 34, 34}, {25, 38, 37}, {46, 16, 16},
    {47, 28, 28}, {48, 41, 41}, {49, 42, 42}, {50, 31, 31}, {52, 1, 1},   {53, 12, 12}, {54, 13, 13},
    {55, 20, 20}, {56, 40, 40}, {57, 44, 44},
};

// Leading blanks, an optional sign and decimal digits, saturated to the 64-bit range; 0 when
// there are no digits (as the tree's integer reading, but without wrapping).
long long FactoryParseDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Once v has reached 10^12 further digits are skipped, so it stays below 10^13 and cannot
        // overflow. Callers check the range they need, and such a value fails each of those
        // checks. Reading stops at the first other character: "12x" gives 12.
        if (v < 1000000000000LL)
            v = v * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -v : v;
}

// A new control of a non-text type; null for an unknown type.
CVyxCtrl* FactoryNewOfType(int type, IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
{
    switch (type) {
    // A text field made here is the plain class, whatever its SubType. CreateFromXml picks the
    // special ones through ChooseEditClass.
    case kVyxEdit: return new CVyxCtrlEdit(wnd, page, id, tab);
    case kVyxMultiEdit: return new CVyxCtrlEditMulti(wnd, page, id, tab);
    case kVyxStatic: return new CVyxCtrlStatic(wnd, page, id, tab);
    case kVyxCombo: return new CVyxCtrlCombo(wnd, page, id, tab);
    case kVyxCheck: return new CVyxCtrlCheck(wnd, page, id, tab);
    case kVyxRadio: return new CVyxCtrlRadio(wnd, page, id, tab);
    case kVyxDate: return new CVyxCtrlDate(wnd, page, id, tab);
    case kVyxGroup: return new CVyxCtrlGroup(wnd, page, id, tab);
    case kVyxPicture: return new CVyxCtrlPicture(wnd, page, id, tab);
    case kVyxDialog: return new CVyxCtrlDialog(wnd, page, id, tab);
    default: return nullptr;
    }
}

// The text field of a filling-mode class choice: a member of the standard-edit family.
CVyxCtrl* FactoryNewEdit(const EditClassChoice& choice, IPageWindow* wnd, CDocPageSettings* page,
                         std::uint16_t id, int tab)
{
    return NewEditOfClass(choice, wnd, page, id, tab);
}

} // namespace

// Returns -1 when the SubType has no pick list, and ChooseEditClass relies on that value.
int GetEditSubTypeListId(int subType, bool paymentOrder)
{
    for (const FactoryListIdRow& row : kFactoryListIds) {
        if (row.subType == subType)
            return paymentOrder ? row.paymentOrderListId : row.listId;
    }
    return -1;
}

EditClassChoice ChooseEditClass(int subType, bool paymentOrder)
{
    const int listId = GetEditSubTypeListId(subType, paymentOrder);
    // The pick-list table decides first, and the switch sees only SubTypes without a row. SubType
    // 17 on a payment order gives StdLst with list 8, while 51 is in neither place and gets the
    // plain Edit class.
    if (listId != -1)
        return {EditClass::StdLst, listId};
    switch (subType) {
    case 0:
    case 4: return {EditClass::Std, -1};
    case 1: return {EditClass::StdCont, -1};
    case 2: return {EditClass::StdZipCode, -1};
    case 3: return {EditClass::StdCity, -1};
    case 5: return {EditClass::StdTeaorCode, -1};
    case 7: return {EditClass::StdMulti, -1};
    case 8: return {EditClass::StdTeaorName, -1};
    case 14: return {EditClass::StdSzemelyKepviselet, -1};
    default: return {EditClass::Edit, -1};
    }
}

// Maps a number of the old numbering to the present one. Most of the range moved down by one, so
// 15 becomes 14; old 5 and 9 both become 6, and numbers with no counterpart, such as 10 or 56,
// become 0. A result of -1 makes CreateFromXml build a static text instead of a text field.
int MigrateOldEditSubType(int old)
{
    switch (old) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return -1; // a static text
    case 7: return 8;
    case 8: return 9;
    case 9: return 6;
    case 57: return 57; // "Nyelvek" was added after the renumbering and was always written as 57
    default: return old >= 11 && old <= 55 ? old - 1 : 0;
    }
}

int EditSubTypeFromText(const QString& text)
{
    int value = 0;
    if (NameToEditSubType(text, value))
        return value;
    // A name gives the present SubType directly, whereas a number is read as the old numbering and
    // migrated: "16" gives 15. The limits keep the cast to int in range, and text with no digits
    // ends as 0.
    const long long n = FactoryParseDecimal(text);
    return n < -1000 || n > 1000 ? 0 : MigrateOldEditSubType(int(n));
}

// False means an unknown type, and width and height are then left untouched.
bool GetDefaultCtrlSize(int type, int& width, int& height)
{
    switch (type) {
    case kVyxEdit: width = 88; height = 21; return true;
    case kVyxMultiEdit: width = 88; height = 63; return true;
    case kVyxStatic: width = 88; height = 21; return true;
    case kVyxCombo: width = 88; height = 21; return true;
    case kVyxCheck: width = 21; height = 21; return true;
    case kVyxRadio: width = 21; height = 21; return true;
    case kVyxDate: width = 110; height = 21; return true;
    case kVyxGroup: width = 16; height = 16; return true;
    case kVyxPicture: width = 40; height = 40; return true;
    case kVyxDialog: width = 110; height = 21; return true;
    default: return false;
    }
}

// Makes a control with its top left corner at x, y and the default size of its type. It reads no
// definition and does not look the control up on the page, so registering it is left to the
// caller.
CVyxCtrl* CVyxCtrl::CreateByType(IPageWindow* pageWnd, CDocPageSettings* page, int type, std::uint16_t id,
                                 int tabIndex, int x, int y, double zoom)
{
    int w = 0;
    int h = 0;
    if (!GetDefaultCtrlSize(type, w, h))
        return nullptr;
    std::unique_ptr<CVyxCtrl> control(FactoryNewOfType(type, pageWnd, page, id, tabIndex));
    if (!control)
        return nullptr;
    // The zoom is set first, so it is already in place when the control takes its window
    // rectangle.
    control->SetZoom(zoom);
    control->SetWindowRect({x, y, x + w, y + h});
    return control.release();
}

CVyxCtrl* CVyxCtrl::CreateFromXml(IPageWindow* pageWnd, CDocPageSettings* page, const XMLNode* element,
                                  int tabIndex, std::uint16_t id)
{
    if (!element)
        return nullptr;
    // The class-deciding attributes are read through the shared tree, which translates nothing.
    const XMLTree& xml = XMLTree::Shared();
    QString text;
    if (xml.GetAttribute(element, u"Type", text) != 0) {
        TracePrint(u"CreateFromXml: no Type attribute");
        return nullptr;
    }
    int type = 0;
    // The type may be written as a name or as a number. The old dialog number is turned into the
    // present one, and any other number must be a known type, or the element is refused.
    if (!TypeNameToId(text, type)) {
        const long long n = FactoryParseDecimal(text);
        if (n == kVyxDialogOld)
            type = kVyxDialog;
        else if ((n >= kVyxEdit && n <= kVyxPicture) || n == kVyxDialog)
            type = int(n);
        else {
            TracePrint(u"CreateFromXml: unknown Type \"%s\"", text);
            return nullptr;
        }
    }
    // An id given by the caller wins over the one in the XML. With neither, it stays 0. The range
    // is checked before the cast, because 65536 would otherwise wrap to 0 unnoticed.
    if (id == 0) {
        QString idText;
        if (xml.GetAttribute(element, u"ID", idText) == 0) {
            const long long n = FactoryParseDecimal(idText);
            if (n < 0 || n > 65535) {
                TracePrint(u"CreateFromXml: ID \"%s\" is outside 0-65535", idText);
                return nullptr;
            }
            id = std::uint16_t(n);
        }
    }

    std::unique_ptr<CVyxCtrl> control;
    if (type != kVyxEdit) {
        control.reset(FactoryNewOfType(type, pageWnd, page, id, tabIndex));
    } else {
        XMLNode* states = nullptr;
        QString subText;
        if (xml.FindNode(element, states, u"States") != 0 || xml.GetAttribute(states, u"SubType", subText) != 0) {
            control.reset(new CVyxCtrlEdit(pageWnd, page, id, tabIndex));
        } else {
            const int subType = EditSubTypeFromText(subText);
            if (subType == -1) {
                control.reset(new CVyxCtrlStatic(pageWnd, page, id, tabIndex));
            } else if (g_bDesignerMode) {
                // The designer works with the plain class for every text SubType except the one
                // that became a static text; the special classes serve filling only.
                control.reset(new CVyxCtrlEdit(pageWnd, page, id, tabIndex));
            } else {
                // Without a page window or a document the form counts as no payment order, and the
                // ordinary pick lists are used.
                const CKvrEditorDoc* doc = pageWnd ? pageWnd->GetDocument() : nullptr;
                const bool paymentOrder = doc && IsPaymentOrderForm(doc->m_eFormDocType);
                control.reset(FactoryNewEdit(ChooseEditClass(subType, paymentOrder), pageWnd, page, id, tabIndex));
            }
        }
    }
    if (!control)
        return nullptr;
    control->ReadDefinition(element);
    // The type's reading registers the control with its page; a refused id leaves it with no
    // owner, so it is dropped here instead of leaking or shadowing the registered control.
    if (page && page->FindControlByID(control->GetId()) != control.get()) {
        TracePrint(u"CreateFromXml: ID %d is already in use on the page", int(control->GetId()));
        return nullptr;
    }
    // Until this point the unique_ptr deletes the control on each early return; from here on it no
    // longer does.
    return control.release();
}
