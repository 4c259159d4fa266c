#pragma once

// CTagoltcimPropertyDlg: edits one structured Hungarian address ("tc:TagoltCím") as eleven rows
// of a property grid, opened next to the field that holds it. While the user types, the postal
// code and the settlement fill each other from the postal-code list (35), a country name becomes
// its code (list 34) and the kinds of public place are offered (list 31). Addresses travel on the
// clipboard as one-line XML in the program's own format.

#include "widgets/CBaseDialogEx.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolBar>

#include <map>

class CConfig;
class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class XMLNode;
class XMLTree;

// The address element's name.
extern const QString kTagoltCimElement; // "tc:TagoltCím"
// Element name → row index of the eleven parts ("orszag:Ország" 0 … "tc:Ajtó" 10), built once.
const std::map<QString, int>& TagoltcimElementMap();
// The element name of a row index; empty when no key or several keys have it.
QString TagoltcimElementName(int index);
// The row captions ("Országkód" … "Ajtó"); empty outside 0–10.
QString TagoltcimRowCaption(int index);
// The address element: the node itself when it is "tc:TagoltCím", else its first child of that
// name; null when there is none.
XMLNode* FindTagoltcimElement(XMLNode* node);
const XMLNode* FindTagoltcimElement(const XMLNode* node);
// Gives bare names their prefixes: "TagoltCím" at or directly below the node, and the bare part
// names ("Ország", "Irsz" …) among the address's children. Other names stay.
void AddTagoltcimPrefixes(XMLNode* node);
// A new parentless "tc:TagoltCím" with the eleven parts as empty elements; owned by the caller.
XMLNode* CreateEmptyTagoltcim(const XMLTree& tree);

// The dialog's toolbar: its buttons' states follow the owner dialog.
class CTagoltcimPropertyToolBar : public QToolBar
{
    Q_OBJECT
public:
    using QToolBar::QToolBar;
};

class CTagoltcimPropertyDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int
    {
        IDD = 314,
        kToolBarId = 321,
        kGridId = 11137,
        kCmdNew = 33148,
        kCmdSave = 33149,
        kCmdCopy = 57634,
        kCmdPaste = 57637,
        kCmdExit = 33147,
        kRowCount = 11,
        kListJelleg = 31,
        kListCountries = 34,
        kListPostalCodes = 35,
    };

    // x: where the dialog's right edge should be, y: its top (screen coordinates). config null:
    // the program's configuration.
    CTagoltcimPropertyDlg(int x, int y, QWidget* parent = nullptr, CConfig* config = nullptr);
    // Frees the kept address.
    ~CTagoltcimPropertyDlg() override;

    // The country row exists and can be edited; before the window exists false leaves it out.
    void AllowCountryEdit(bool allow);
    // Takes ownership of node (may be null: a copy of the kept address is reloaded) and frees it;
    // false, with the kept address and the rows unchanged, when there is no address element.
    bool LoadAddress(XMLNode* node);
    // Rebuilds the kept address from the rows (when the window exists) and returns the member;
    // the caller may take the node out (setting it to null).
    XMLNode*& StoreAddress();
    // Runs the dialog modally: IDOK after the save command, IDCANCEL after the exit command or
    // the close box.
    int DoModal();
    // The toolbar commands.
    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;

    CMFCPropertyGridCtrlX* Grid() const { return m_wndPropList; }
    // The row of the part index; null when absent.
    CMFCPropertyGridPropertyX* Row(int index) const;
    bool IsInitialised() const { return m_bInitialised; }

    // Where the dialog goes: its left edge at x − width; above (y − height) when y + height
    // reaches the work rectangle's bottom; then 50 pixels to the left while its right edge
    // reaches the work rectangle's right edge.
    static QPoint PlaceDialog(int x, int y, const QSize& size, const QRect& work);

    // Which row the last lookup filled: 1 the postal code, 2 the settlement, −1 none. Reset when a
    // dialog opens.
    static int s_nFilledByLookup;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void Layout();
    void FillRowsFromAddress(const XMLNode* address);
    void OnPropertyChanged(CMFCPropertyGridPropertyX* property);
    void LookupCountry(CMFCPropertyGridPropertyX* row, const QString& value);
    void LookupPostalCode(const QString& value);
    void LookupSettlement(const QString& value);
    void SelectRow(int index);
    // Marks the row as changed (bold).
    void MarkModified(CMFCPropertyGridPropertyX* row);
    bool IsHungarian() const;
    // Column texts of a list's rows: the query on its data table with its first two columns
    // as %1 and %2 and the table as %3, the text bound once per "?". False when the list is
    // missing, doubled or short, or the query fails.
    bool QueryList(int listId, int columns, const QString& sqlTemplate, const QStringList& params,
                   std::vector<QStringList>& rows) const;
    void FreeAddress();

    CTagoltcimPropertyToolBar* m_wndToolBar = nullptr;
    CMFCPropertyGridCtrlX* m_wndPropList = nullptr;
    XMLNode* m_pAddress = nullptr;
    bool m_bAllowCountry = true;
    int m_nPosX;
    int m_nPosY;
    CConfig* m_pConfig;
    bool m_bInitialised = false;
    bool m_bInLookup = false;
};
