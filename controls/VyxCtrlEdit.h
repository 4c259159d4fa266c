#pragma once

// CVyxCtrlEdit: the one-line text field (32838). Several fields can be linked into a continuation
// chain (ConnectedNext / ConnectedPrev) so that one value is spread over several boxes. Clicking a
// field in filling mode opens a CColorEdit over every field of its chain.

#include "controls/VyxCtrlTypes.h"
#include "widgets/ColorEdit.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CConfig;
class QIcon;
class QPainter;
class QToolButton;

// True while a typing check of a text field runs (program-wide, main thread): text a check writes
// into editors starts no further check.
extern bool g_bInEditChanged;

// DrawType values.
enum EditDrawType : int
{
    kEditDrawNormal = 0,
    kEditDrawStructured = 1,
    kEditDrawCurrency = 2,
};

// LeadingZeroes values: padding of a number shorter than TextLength.
enum EditLeadingZeroes : int
{
    kLzNone = 0,
    kLzLeadingZeroes = 1,
    kLzFollowingZeroes = 2,
    kLzLeadingSpaces = 3,
    kLzFollowingSpaces = 4,
    kLzNochange = 5,
};

// The SubTypes the text field handles itself.
enum EditSubTypeValue : int
{
    kEditStandard = 0,
    kEditTextNextItem = 1,
    kEditZipCode = 2,
    kEditCity = 3,
    kEditDistrict = 4,
    kEditTeaor = 5,
    kEditCountry = 6,
    kEditMultiline = 7,
    kEditTeaorName = 8,
    kEditSignpathWithBtn = 11,
    kEditSzemelyKepviselet = 14,
    kEditCountryWithBtnLong = 24,
    kEditBalesetHelye = 38,
    kEditKozteruletJellege = 50,
    kEditMellekletNeve = 51,
    kEditNyelvek = 57,
};

// Editor window style bits (the values the page window and the editor share).
enum EditorStyleBits : std::uint32_t
{
    kWsChild = 0x40000000u,
    kWsVisible = 0x10000000u,
    kWsBorder = 0x00800000u,
    kWsGroup = 0x00020000u,
    kWsTabStop = 0x00010000u,
};

// One row of the designer's SubType catalogue.
struct EditSubTypeCatalogRow
{
    std::uint16_t captionId;
    int subType;
    std::uint16_t buttonId; // command sent to the page window; 0 = no button
    int category;           // 0 N, 1 B, 2 F, 3 E, 4 M
};
// The 65 rows in the designer's order.
const std::vector<EditSubTypeCatalogRow>& EditSubTypeCatalog();
// Command id of the button of the SubType's first catalogue row; 0 when none.
int EditSubTypeButtonId(int subType);
// True when the button of the SubType sits left of the editor.
bool EditSubTypeButtonLeft(int subType);

const QString& EditDrawTypeToName(int value);
bool NameToEditDrawType(const QString& name, int& value);
const QString& EditLeadingZeroesToName(int value);
bool NameToEditLeadingZeroes(const QString& name, int& value);

// Helpers of the value rules, pure (exposed for tests and the standard-edit family).
namespace vyxedit {
// "%.*f" with a decimal comma (never the process locale).
QString FormatFixed(double x, int decimals);
// x + 0.5 truncated toward zero, as a 64-bit integer text.
QString FormatRounded(double x);
// The text read as a number: leading blanks, sign, digits, "," or "." as the decimal point;
// stops at the first character that does not fit; 0 when nothing parses.
double ParseNumber(const QString& text);
// The LeadingZeroes rule with n characters of padding.
QString Pad(const QString& value, int rule, int n);
// Currency grouping: a blank before each group of three digits left of the decimal comma.
QString GroupCurrency(const QString& text);
// The PEM form of a certificate text (markers optional, white space dropped, 64-character lines,
// CR LF); empty when the body is empty.
QString CertificatePem(const QString& text);
// A number as a filing XML or another program writes it, in the field's form: blanks between
// digit groups dropped; with pointDecimal, a single "." is the decimal comma, and dots that group
// digits by three before at most one decimal comma are dropped; any other mix of dots and commas
// is returned as read (no number: IsNumberText says so).
QString NumberFromOutside(const QString& text, bool pointDecimal);
// True when the text is empty or a number as a field holds it: a sign, digits, one "," or "."
// with digits.
bool IsNumberText(const QString& text);
} // namespace vyxedit

class CVyxCtrl;

// What a fill from outside (a filing XML read, a company-data download) could not put into its
// fields as it came. While one lives, a chain that cannot hold a value keeps the lines that fit
// and the rest is named here, a number field keeps a text that is no number and is named here,
// and a one-line field keeps a text wider than its box whole and is named here; without one, a
// chain refuses a value it cannot hold, with a beep and a message. Reports nest: the outermost
// one collects, inner ones stay empty. Main thread only.
class CFillReport
{
public:
    CFillReport();
    ~CFillReport();
    CFillReport(const CFillReport&) = delete;
    CFillReport& operator=(const CFillReport&) = delete;

    // The collecting report; null when none lives.
    static CFillReport* Current();
    // field: the chain's first field; leftOut: the text it could not hold.
    void AddCut(CVyxCtrl& field, const QString& leftOut);
    // field: a number field that keeps a text that is no number.
    void AddNotNumber(CVyxCtrl& field, const QString& text);
    // field: a one-line field that keeps a text wider than its box (it prints smaller).
    void AddTooWide(CVyxCtrl& field);
    // field: a field that keeps a value longer than the characters its box shows (a TEÁOR code
    // of more than 4 characters, a text past the field's length); value: what it keeps.
    void AddLongerThanBox(CVyxCtrl& field, const QString& value);
    bool IsEmpty() const
    {
        return m_cut.isEmpty() && m_notNumber.isEmpty() && m_tooWide.isEmpty() && m_longerThanBox.isEmpty();
    }
    // The message text naming every reported field; empty when nothing was reported.
    QString Text() const;
    // Shows Text() under "Kérjük, ellenőrizze a beolvasott adatokat!"; nothing when empty.
    void Show() const;

private:
    bool m_bCollects = false;
    QStringList m_cut;
    QStringList m_notNumber;
    QStringList m_tooWide;
    QStringList m_longerThanBox;
};

// The message of a value refused because the field's lines cannot hold it.
QString EditValueTooLongMessage();

class CVyxCtrlEdit : public CVyxCtrlEditorOwner
{
public:
    CVyxCtrlEdit(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // Copies into the page (no editor, button or contributions) and registers the copy there.
    CVyxCtrlEdit(const CVyxCtrlEdit& source, CDocPageSettings* page);
    // Closes an open editor.
    ~CVyxCtrlEdit() override;

    // ---- node and base operations
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    void ResetToDefault() override;
    CVyxRect GetFullRect(bool withChain = true) const override;
    void SetZoom(double zoom) override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;
    bool OnClicked() override;
    CVyxCtrl* HitTest(int x, int y, bool forced = false) override;
    bool SetActive(bool active) override;
    bool IsChanged() const override { return m_strValue != m_strDefault; }
    void SetPageNumber(std::uint16_t page) override;
    QString GetXmlAttrValue() const override { return GetValue(); }
    void SetValue(const QString& text) override;
    XMLNode* WriteData() override;
    void ReadData(const XMLNode* element) override;
    void CopyData(const CVyxCtrl& source) override;
    bool IsDefault() const override;
    QString GetFullValue() const override;
    bool SetFullValue(const QString& text) override;
    // True when SetFullValue (text) keeps the whole text: only a chain of fixed lines may not.
    virtual bool TakesFullValue(const QString& text) const
    {
        (void)text;
        return true;
    }
    bool GetXmlText(QString& text) const override;
    void DisableEdit(bool disable) override;

    // ---- designer properties (VyxCtrlEditDesigner.cpp)
    // Designer mode only: the common blocks with the field's own properties 73–93.
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    // Applies one edited property by its id; refresh refills the grid where the set of
    // properties depends on the value, and redraws the page window.
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    // Ids 1–26, then 73–93, from the grid that shows this field (nothing otherwise).
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;
    // Designer mode only: drops links and a summary that name no control.
    void ValidateReferences() override;
    // The base text, then the links and the summary name through the renumbering maps.
    void UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                        const std::map<QString, QString>& names) override;
    // The category (0–4) property 79 shows for a SubType on a form type.
    static int DesignerCategoryOf(int subType, int formDocType);

    // ---- the field's own operations
    virtual void EndEdit();
    virtual void CloseEditor();
    // Opens this field's editor (and, unless thisOnly, those of the following fields).
    virtual bool Edit(bool visible, bool thisOnly);
    // The typing checks; this class only stores the editor's text.
    void OnEditChanged() override;
    void SetEditFont(const QFont& font) override;
    virtual void GetEditorText(QString& out, bool clear);
    virtual std::uint32_t GetEditorStyle(bool visible);
    bool FillChainEditors();
    void GetRunEditorText(QString& out, bool clear);
    void SetFirstEditorText(const QString& text);

    // ---- chain
    // The next / previous field of the chain on this page; null when the link is 0 or names no
    // text field of the page.
    CVyxCtrlEdit* NextField() const;
    CVyxCtrlEdit* PrevField() const;
    // The first field (previous links followed; stops at a repeat or a missing link).
    CVyxCtrlEdit* FirstField() const;
    // ---- printing (VyxCtrlEditDraw.cpp)
    // The text Draw shows: the value (the designer's sample), cut to the field's length, grouped
    // as an amount for the Currency draw type.
    QString DrawnText() const;
    // How many characters of the value the box shows: 2 for a district, 4 for a TEÁOR code, the
    // field's length when it has one; -1 when the box shows any length.
    int DrawnLength() const;
    // True when the drawn text fits the box's width at the font height, on the screen (printing
    // false, the field's zoom) or the printer (always true for cells and scrolling fields).
    bool FitsDrawBox(const QPainter& painter, bool printing, int height) const;
    // The printed font height: the chosen text size, or the normal size when a line of the
    // chain would not fit its box at the text size, or a smaller one at which every line fits.
    int PrintFontHeight(const QPainter& painter) const;
    // The same rule for the screen at the field's zoom (printing false) or for the printer.
    int FittingFontHeight(const QPainter& painter, bool printing) const;
    // True when the field would take the text as typing it would be taken: a one-line field
    // without horizontal scrolling only when the text is no wider than its box, at the text size
    // shown and at the normal size; other fields always. Without an open editor it measures
    // with one made for the purpose and never shown.
    bool TakesOneLine(const QString& text);
    // This field and the following ones, each once; with ownTagStop the walk stops before a
    // following field that has its own XmlTagName.
    std::vector<CVyxCtrlEdit*> Chain(bool ownTagStop) const;
    // The structure-tree label that shows this chain's value is built again: the control named
    // by m_nTreeLabelOwner of the chain's field with the XML name (else of the first field).
    // Nothing happens without such a control in the document.
    void RebuildTreeLabel() const;
    // The normalised value of a numeric field at the end of editing; false when out of range
    // (the chain was returned to its defaults). With rewrite false nothing changes: only
    // whether the chain's number is in range is returned.
    bool NormaliseNumber(bool rewrite = true);
    // The text the chain's number is read from: this field's value with the following fields'
    // appended (put in front instead for a right-aligned field).
    QString ChainNumberText() const;
    // Names this numeric field and the text it keeps as typed in a message shown once the edit
    // has ended; the fields of edits that end together share one message.
    void NameTypedNotNumber(const QString& text);
    // True when no field of the chain from this one on that has an open editor holds another
    // value than its editor opened on: the user changed nothing there.
    bool KeptSinceEditorOpened() const;
    // True for a field of a boxed number chain: numeric fields drawn in boxes and linked, which
    // hold one number over their boxes.
    bool InBoxedNumberChain() const;
    // At the end of an edit of any group of a boxed number chain (before its editors close): a
    // chain whose whole text is no number is named once, on its first field, as a single field
    // is. Nothing when no group was changed or for a field of no such chain.
    void NameBoxedChainNotNumber();

    // ---- IColorEditOwner (the rest: CVyxCtrlEditorOwner)
    int OwnerCtrlType() const override { return m_nType; }
    bool OwnerHScroll() const override { return m_bHScroll; }
    int OwnerDrawType() const override { return m_eDrawType; }
    bool OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers modifiers) override;
    // The field's box at the normal text size and zoom 1.0: the editor's font at that size and
    // the editor's text width less what the zoom adds to the field.
    bool OwnerNormalBox(const CColorEdit& editor, QFont& font, int& width) const override;

    // ---- typing checks (VyxCtrlEditChecks.cpp); run by OnEditChanged with the editor's text
    enum class EditCheck { Plain, ChainText, ZipCode, Teaor, Country, SignPath };
    // The check OnEditChanged runs for a SubType.
    static EditCheck CheckForSubType(int subType);
    void CheckChainText(const QString& text);
    void CheckZipCode(const QString& text);
    void CheckTeaorCode(const QString& text);
    void CheckCountry(const QString& text);
    void CheckSignPath(const QString& text);
    // The configuration the checks and summaries read lists from (theConfig unless set).
    static CConfig* ChecksConfig();
    static void SetChecksConfig(CConfig* config);

    // ---- summaries (VyxCtrlEditSummary.cpp)
    // A contributor reports its amount: numeric summaries total, alphanumeric ones show words.
    void ModifySummary(CVyxCtrl* contributor, double amount) override;
    // Empties the field (a summary keeps its total) and reports 0 to its own summary.
    void ClearValue() override;
    // The reporting operations of a field with a Summary.
    enum class SummaryReport { EndEdit, SetFullValue, SetValue, ClearValue, Cascade };
    // The summary control the operation reports to (page-name rule and lookup of the operation);
    // null when the name or page does not resolve.
    CVyxCtrl* FindSummaryControl(SummaryReport operation) const;
    // Reports the amount to the summary control (when found) as the operation does; true when reported.
    bool ReportToSummary(SummaryReport operation, double amount);

    // ---- data
    CKvrNode::ControlId m_idConnectedNext{}; // next field of the continuation chain; 0 = none
    CKvrNode::ControlId m_idConnectedPrev{}; // previous field; 0 = first
    int m_nTextLength = 0;                   // maximum characters; 0 = no limit
    CColorEdit* m_pEditor = nullptr;         // the open in-place editor (owned while open)
    bool m_bNumeric = false;
    int m_nMinValue = 0;
    int m_nMaxValue = 0;
    bool m_bRightAlignment = false;
    int m_nDecimals = 0;
    bool m_bHScroll = false;
    QString m_strSummary;
    QString m_strSummaryPage;
    QHash<std::uint32_t, double> m_mapContributions;
    bool m_bDomestic = false;
    QString m_strAttachedFile;               // certificate file of a SignpathWithBtn field
    QToolButton* m_pListButton = nullptr;    // the button beside the open editor (owned while open)
    int m_eDrawType = kEditDrawNormal;
    int m_eSubType = 0;
    int m_eLeadingZeroes = kLzLeadingZeroes;
    std::uint32_t m_nTreeLabelOwner = 0;     // whole ControlId of the tree-label control; 0 = none
    QString m_strEditStart;                  // the value the open editor started from

    // The summary update point (summary fields are built elsewhere); called at the end of editing
    // with the source field, the numeric flag and the amount.
    static std::function<void(CVyxCtrlEdit* source, bool numeric, double amount)> s_summaryHook;

protected:
    // The open editor's font made again at the zoom; nothing without an editor.
    void ApplyEditorFont();
    // The icon of the pick-list button beside the editor (a small list with a pointer), drawn once.
    static QIcon ListButtonIcon();

private:
    QString DocumentFolder() const;
    // The certificate file's path, or empty when the name is not a bare "Sign<digits>.cer"
    // inside the document folder.
    QString CertificatePath(const QString& name) const;
    void DeleteCertificate();
    void MarkPageModified();
    // A number field given a text that is no number names itself in the fill's report, if any.
    void ReportNotNumber(const QString& text);
    void RedrawWindowRect();
    void AttachmentRule(CVyxCtrlEdit*& source, bool& numeric, double& amount);
    // Pieces of the typing checks.
    void PlainCheck(const QString& text);
    bool ApplyRangeRule(const QString& tooLargeSource);
    bool ApplyDecimalsRule();
    void CaretToEnd();
    void AutoAdvance();
    void SpreadSummaryText(QString text);
    void ShowNumberInWords(CVyxCtrl* contributor);
    // The summary's new value over the chain, and the structure-tree label that shows it.
    void ShowSummaryValue(const QString& text);
    double SummaryTotal() const;
};
