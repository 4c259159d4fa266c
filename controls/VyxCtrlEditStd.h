#pragma once

// The standard-edit family: the text fields of a working page. Each keeps the text field's data,
// definition and filing XML and replaces its in-place editing: a CColorEdit opened over the field,
// optionally a lookup list ("11065") dropped beside it with rows of the definitions database, and
// a click on a row filling the field (and its neighbours). Templates and the designer keep plain
// text fields; the page copy of filling mode makes members of this family (NewEditOfClass).

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlFactory.h"
#include "controls/VyxEditRichCtrl.h"
#include "controls/VyxRect.h"
#include "config/KvrCommonTable.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CVyxCtrlCommon.h"

#include <QPointer>
#include <QTextEdit>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CConfig;

namespace sql {
class RecordSet;
}

// Pure rules of the family (exposed for tests).
namespace vyxstd {

// Sets a flag for its lifetime and puts back what was there (also on early returns).
class FlagScope
{
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Window ids and colours of the family.
inline constexpr int kEditorId = 11125;
inline constexpr int kListId = 11065;
inline constexpr std::uint32_t kEditorBackground = 0xC0FFFF; // RGB(255, 255, 192)
// The postal-code list of the definitions database.
inline constexpr int kPostalCodeListId = 35;

// What ending the edit makes of a numeric field's text.
struct NumberInput
{
    QString text;
    QString defaultValue;
    int subType = 0;
    int minValue = 0;
    int maxValue = 0;
    int decimals = 0;
    int leadingZeroes = kLzNone;
    int textLength = 0;
};
struct NumberResult
{
    QString value;
    bool numeric = true; // false: the number was rejected (out of range); counts as text for summaries
    double x = 0;
};
NumberResult NormaliseNumber(const NumberInput& in);

// The typing range rule of a numeric field whose text reached TextLength: below the range the
// default, above it the last character dropped; unchanged inside or without a range (min = max).
QString RangeCut(const QString& text, const QString& defaultValue, int minValue, int maxValue);
// Everything beyond `decimals` digits after the last decimal comma is cut off.
QString DecimalsCut(const QString& text, int decimals);

// The Budapest district of a postal code (its second and third characters) when the code begins
// with "1" and has at least minLength characters; empty otherwise.
QString DistrictOf(const QString& code, int minLength);
// The longest common prefix of the codes; empty for none.
QString CommonPrefix(const std::vector<QString>& codes);
// Domestic address: no country field, or its value empty, "HU" or "Magyarország".
bool IsDomesticCountry(bool hasCountryField, const QString& countryValue);

// The lookup list's height: exactly its rows when they fit into the start height, else the start
// height (the list scrolls). frame is both borders together.
int ListHeight(int itemCount, int rowHeight, int frame, int startHeight);
// The list's width: the content width + 5, or 4/5 of the page window's client width when the
// content needs more than that.
int ListWidth(int contentWidth, int clientWidth);
// The list rectangle placed beside the editor rectangle (grown by 2): below it when the list does
// not fit above, else above; aligned by the field (rightAlignment, or hAlign 0 left / 1 centre /
// 2 right); then kept inside a page window of client width W (cut to 4W/5 at W/10, or moved to
// W/10, or its right edge to 9W/10).
CVyxRect PlaceListRect(const CVyxRect& list, const CVyxRect& editor, bool rightAlignment, int hAlign,
                       int clientWidth);

// The rich editor's geometry over a line chain at a zoom: the union U of the line rectangles, the
// line pitch and the first line's indent. With one line the pitch is the line's own height.
struct MultiGeometry
{
    CVyxRect united;   // grown by the border (1 px), bottom = top + n × pitch (+ border)
    int pitch = 0;
    int indent = 0;    // first line's left − U.left (before growing)
    int lines = 0;
};
MultiGeometry MultiLineGeometry(const std::vector<CVyxRect>& lineRects);

} // namespace vyxstd

// The base of the family: "Standard" and "District" fields, and what every variant shares.
class CVyxCtrlEditStd : public CVyxCtrlEdit, public CVyxCtrlCommon
{
public:
    CVyxCtrlEditStd(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // Takes over every property and the value of the source; registered with the page.
    CVyxCtrlEditStd(const CVyxCtrlEdit& source, CDocPageSettings* page);
    // Closes an open lookup list (it would call back into this field).
    ~CVyxCtrlEditStd() override;

    void SetZoom(double zoom) override;
    bool OnClicked() override;
    void EndEdit() override;
    // Opens the in-place editor (and, unless thisOnly, those of the editable fields after it);
    // false when refused or the window cannot be created.
    bool Edit(bool visible, bool thisOnly) override;
    void OnEditChanged() override;
    // A font chosen in the editor's menu replaces the field's font.
    void SetEditFont(const QFont& font) override;
    // The field's font replaced by lf (null: kept) and sent to the editor at the zoom.
    void ApplyEditFont(const CLogFont* lf);
    void GetEditorText(QString& out, bool clear) override;
    // The text field's style, always one line: every line of a chain has its own editor and the
    // focus moves on from a full line.
    std::uint32_t GetEditorStyle(bool visible) override;
    // The plain and "District" fields never open a list.
    void OnListItemSelected(int item, int subItem) override;

    // The lookup list: filled from the rows (created when none is open), sized and placed.
    // extraExStyle 0x4 (check boxes) is the only extended style the list takes.
    void ShowList(sql::RecordSet& rows, std::uint32_t extraExStyle);
    void SizeList(bool keepWidth, const CVyxRect& start);
    void PlaceList(CVyxRect& rect) const;
    void RepositionList();
    // Destroys an open list (later, when inside its own click) and redraws its area.
    void CloseList();
    CMFCListCtrlX* List() const { return m_pList.data(); }

    // The configuration the lookups read (theConfig unless set; tests).
    static CConfig* LookupConfig();
    static void SetLookupConfig(CConfig* config);

    bool m_bUpdating = false;
    int m_nListId = -1;
    QPointer<CMFCListCtrlX> m_pList;
    QString m_strOutFormat;
    CColumnDefinitionTbl m_colDefs;
    QString m_strListTable;

protected:
    // A list's columns: ColDescription names and the data table's quoted column names, in order.
    struct ListColumns
    {
        QString table;        // quoted
        QStringList names;    // as ColDescription names them (the record sets' field names)
        QStringList columns;  // quoted data-table columns
    };
    // Loads the list's column definitions and data table name; false when not available.
    bool LoadListDefinition(int listId);
    bool LoadListColumns(int listId, ListColumns& out);
    // The data-table column of a column definition at a position; empty when none.
    QString ListColumn(int position);
    // Runs a lookup; false (rows empty) when the query fails.
    bool RunLookup(sql::RecordSet& rows, const QString& sql, const std::vector<QString>& fieldNames,
                   const std::vector<QString>& params);
    // Loads the list's definition (m_colDefs, m_strListTable, m_strOutFormat) and reads every row:
    // "select" of its columns, ordered by the column at orderColumn "collate STRINGCOMP" when the
    // definition's SortColumn is 0 or more. False when the definition is missing (rows empty);
    // queried tells whether the query ran.
    bool QueryWholeList(int listId, int orderColumn, sql::RecordSet& rows, bool& queried);
    // True when the field's Edit(visible, false) opens only its own editor (the address variants).
    virtual bool StopsChainOpening() const { return false; }
    // The editor grown to fit its font.
    void FitEditorHeight();

private:
    bool OpenOwnEditor(bool visible);
    std::vector<int> m_listColumnWidths; // Width of each visible column of the open list (0: automatic)
};

// A continuation line ("TextNextItem").
class CVyxCtrlEditStdCont : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdCont(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdCont(const CVyxCtrlEdit& source, CDocPageSettings* page);

    void SetZoom(double zoom) override;
    // Opens the chain from its head (the head's flags decide).
    bool OnClicked() override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    void OnListItemSelected(int, int) override {}

    // The shared rich editor of a "Multiline" head while it is open; null otherwise.
    QPointer<QTextEdit> m_pSharedEditor;
};

// The postal code ("ZipCode") of an address chain.
class CVyxCtrlEditStdZipCode : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdZipCode(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdZipCode(const CVyxCtrlEdit& source, CDocPageSettings* page);

    bool Edit(bool visible, bool thisOnly) override;
    void OnEditChanged() override { LookupPostalCode(false); }
    void EndEdit() override;
    void OnListItemSelected(int item, int subItem) override;
    void SetZoom(double zoom) override;

    // Edits the field offering only the settlement's codes; false when not opened or not domestic.
    bool EditWithSettlement(const QString& settlement, bool visible, bool thisOnly);
    // The lookup after a change of the text (force: also when unchanged).
    void LookupPostalCode(bool force);

    bool m_bDomesticAddress = false;
    QString m_strSettlementFilter;

protected:
    bool StopsChainOpening() const override { return true; }
};

// The settlement ("City") of an address chain.
class CVyxCtrlEditStdCity : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdCity(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdCity(const CVyxCtrlEdit& source, CDocPageSettings* page);

    bool Edit(bool visible, bool thisOnly) override;
    void OnEditChanged() override;
    void EndEdit() override;
    void OnListItemSelected(int item, int subItem) override;
    void SetZoom(double zoom) override;

    // Fills an empty postal-code field from the settlement and, for a settlement with several
    // codes, hands the editing over to it.
    void FillPostalCode();

    bool m_bDomesticAddress = false;

protected:
    bool StopsChainOpening() const override { return true; }
};

// The address chain as the postal-code and settlement fields see it.
struct AddressChain
{
    CVyxCtrlEdit* country = nullptr;
    CVyxCtrlEdit* postalCode = nullptr;
    bool domestic = true;
};
AddressChain FindAddressChain(const CVyxCtrlEdit* field);

// The first field of a "Multiline" chain: one rich editor over all its lines.
class CVyxCtrlEditStdMulti : public CVyxCtrlEdit
{
public:
    CVyxCtrlEditStdMulti(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdMulti(const CVyxCtrlEdit& source, CDocPageSettings* page);
    ~CVyxCtrlEditStdMulti() override;

    void SetZoom(double zoom) override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    bool OnClicked() override;
    // The values of the field and its continuation lines joined without separator.
    QString GetValue() const override;
    // The joined value as well (the text field's join would add the lines a second time).
    QString GetFullValue() const override { return GetValue(); }
    // Text the lines cannot hold is refused with a beep and a message, or, while a fill report
    // lives, cut after the last line and named in the report; false when refused.
    bool SetFullValue(const QString& text) override;
    bool TakesFullValue(const QString& text) const override;
    bool GetXmlText(QString& text) const override;
    void EndEdit() override;
    void CloseEditor() override;
    bool Edit(bool visible, bool thisOnly) override;
    void OnEditChanged() override {}
    // A font under which the editor's text would not fit the chain is refused with a message.
    void SetEditFont(const QFont& font) override;
    void GetEditorText(QString& out, bool clear) override;
    std::uint32_t GetEditorStyle(bool visible) override;

    // The field and its continuation lines, in order (each once).
    std::vector<CVyxCtrlEdit*> Lines() const;
    // The open rich editor; null when closed.
    CVyxEditRichCtrl* RichEditor() const { return m_pRich.data(); }
    // The editor's visual lines (each paragraph's wrapped lines, trailing blanks kept); positions,
    // when given, gets each line's first character in the editor. Empty without an open editor.
    std::vector<QString> VisualLines(std::vector<int>* positions = nullptr) const;
    // The same for a document laid out like the editor's (empty without an open editor).
    std::vector<QString> VisualLinesOf(const QTextDocument& doc) const;
    // The lines the chain stores for the text: wrapped as the editor wraps it at zoom 1.0 and the
    // normal text size, so that neither the zoom nor the text size changes what is stored or
    // what fits.
    std::vector<QString> PaperLines(const QString& text) const;
    // A value too long for the lines: a beep and the message saying the field did not change.
    static void RefuseTooLong();

    mutable QString m_strJoinedValue;
    // Splits the paragraphs into lines instead of the editor's own layout (tests); null: the layout.
    static std::shared_ptr<IEditLineModel> s_lineModel;

protected:
    // How far the editor sits above the lines, per unit of zoom (the activity name: 6).
    int m_nEditorShift = 8;
    // The editor reports typing to OnEditChanged (the activity name follows it).
    bool m_bReportsTyping = false;

private:
    vyxstd::MultiGeometry GeometryAt(double zoom) const;
    // The width the editor wraps its lines at, for the geometry at a zoom.
    int WrapWidth(const vyxstd::MultiGeometry& g) const;
    void ApplyRichFont();
    QPointer<CVyxEditRichCtrl> m_pRich;
};

// The activity pane's list as an activity field holds it while it is edited: the pane owns the
// list; the field only becomes its owner (and lets go when its edit ends or it is destroyed).
class CTeaorPaneLink
{
public:
    ~CTeaorPaneLink();
    // Takes the pane's list of the page window (none: false) and becomes its owner; scrolls it to
    // value in the column, or, when value is empty, to remembered (which may be completed).
    bool Attach(IPageWindow* wnd, CVyxCtrlCommon* owner, const QString& value, int column, QString remembered);
    // remembered = the top visible row's text in the column (empty without a list); the list's
    // owner is cleared and the link dropped.
    void Detach(QString& remembered, int column);
    CMFCListCtrlX* List() const { return m_pList.data(); }

private:
    QPointer<CMFCListCtrlX> m_pList;
    CVyxCtrlCommon* m_pOwner = nullptr;
};

// The code and the name of the top row of the activity pane when the last code, respectively
// name, edit ended (shared by every document).
extern QString g_strLastTeaorCode;
extern QString g_strLastTeaorName;

// The activity code ("TEAOR"): four digits; the pane's list follows the typing and a row click
// fills the code and, in the name field after it, the name.
class CVyxCtrlEditStdTeaorCode : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdTeaorCode(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdTeaorCode(const CVyxCtrlEdit& source, CDocPageSettings* page);

    bool Edit(bool visible, bool thisOnly) override;
    void EndEdit() override;
    void OnEditChanged() override;
    void OnListItemSelected(int item, int subItem) override;
    void SetZoom(double zoom) override;

    // The pane's list while this field is edited; null otherwise (never the field's to close).
    CMFCListCtrlX* PaneList() const { return m_paneLink.List(); }

private:
    // False when the code is a whole code of the pane's list whose name the name field after
    // this one cannot hold; true without a pane or a name field.
    bool NameFits(const QString& code) const;
    CTeaorPaneLink m_paneLink;
};

// The activity name ("TEAORName"): one rich editor over its lines like the "Multiline" field; the
// pane's list follows the typing; for founding deeds the editor shows "code - name".
class CVyxCtrlEditStdTeaorName : public CVyxCtrlEditStdMulti, public CVyxCtrlCommon
{
public:
    CVyxCtrlEditStdTeaorName(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdTeaorName(const CVyxCtrlEdit& source, CDocPageSettings* page);

    bool Edit(bool visible, bool thisOnly) override;
    void EndEdit() override;
    void OnEditChanged() override;
    void OnListItemSelected(int item, int subItem) override;

    CMFCListCtrlX* PaneList() const { return m_paneLink.List(); }

    bool m_bUpdating = false;
    int m_nPaneListId = 39;

private:
    bool FoundingDeed() const;
    CTeaorPaneLink m_paneLink;
};

// The person and representation type ("SzemelyKepviseletTipusWithBtn"): one lookup list holding
// two lists under the headings "Személytípus" and "Képviselet típusa"; a row writes "code - text".
class CVyxCtrlEditStdSzemelyKepviselet : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdSzemelyKepviselet(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlEditStdSzemelyKepviselet(const CVyxCtrlEdit& source, CDocPageSettings* page);

    bool Edit(bool visible, bool thisOnly) override;
    void OnListItemSelected(int item, int subItem) override;
    void SetZoom(double zoom) override;
    // Appends the rows to the lookup list (created when none is open) with group as item data.
    void AppendList(sql::RecordSet& rows, int group);
    // The two list ids (group 0, group 1) of a form type: 37/25 for payment orders (4), else 38/26.
    static std::pair<int, int> ListIds(int formDocType);

private:
    bool QueryGroup(int listId, sql::RecordSet& rows);
    // The grouped list sized to its rows and headings and placed beside the editor.
    void FitGroupedList();
};

// A field of a SubType with a pick list: the whole list beside the editor, completion while
// typing, a clicked row written through the list's OutFormat.
class CVyxCtrlEditStdLst : public CVyxCtrlEditStd
{
public:
    CVyxCtrlEditStdLst(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex, int listId);
    CVyxCtrlEditStdLst(const CVyxCtrlEdit& source, CDocPageSettings* page, int listId);

    bool Edit(bool visible, bool thisOnly) override;
    void OnEditChanged() override;
    void OnListItemSelected(int item, int subItem) override;
    void SetZoom(double zoom) override;

    // The column completion and sorting use: 1 for the long country name, else 0.
    int CompletionColumn() const;
    // False when a kind-of-public-space field stands in a foreign address (no list then).
    bool OffersList() const;
};

namespace vyxstd {
// The OutFormat of a list: "%" and a decimal number n stand for columns[n] (empty beyond them);
// every other character, and a "%" not followed by a digit, is copied.
QString FormatListOutput(const QString& format, const QStringList& columns);
} // namespace vyxstd

// A member of the family for a class choice (copy of a template field / a new field);
// EditClass::Edit gives a plain text field.
CVyxCtrlEdit* NewEditOfClass(const EditClassChoice& choice, const CVyxCtrlEdit& source, CDocPageSettings* page);
CVyxCtrlEdit* NewEditOfClass(const EditClassChoice& choice, IPageWindow* pageWnd, CDocPageSettings* page,
                             std::uint16_t id, int tabIndex);
