#pragma once

// CVyxCtrlDate: the date field (32844). A field holds a whole date (Total), a place and a whole
// date (TotalWithCity), or one part of a date (Year, Month, Day); part fields are linked into a
// chain (ConnectedNext / ConnectedPrev) that is edited together and written into the filing XML
// as one date. While the user edits, an in-place editor (CColorEdit) is open on every field of
// the chain and the first field shows a month calendar beside it.

#include "controls/VyxCtrlTypes.h"
#include "widgets/ColorEdit.h"
#include "widgets/MonthCalCtrlX.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// True while a date field's typing check runs: text the check writes into an editor starts no
// further check (main thread).
extern bool g_bInDateEditChanged;

enum DateSubType : int
{
    kDateYear = 0,
    kDateMonth = 1,
    kDateDay = 2,
    kDateTotal = 3,
    kDateTotalWithCity = 4,
};

enum DateDrawType : int
{
    kDateNormalCount = 0,
    kDateStructuredCount = 1,
    kDateNormalText = 2,
    kDateStructuredText = 3,
};

const QString& DateSubTypeToName(int value);
bool NameToDateSubType(const QString& name, int& value);
const QString& DateDrawTypeToName(int value);
bool NameToDateDrawType(const QString& name, int& value);
// The designer captions; empty outside the tables.
QString DateSubTypeCaption(int value);
QString DateDrawTypeCaption(int value);
QString DateLongNameCaption(int value);

class CVyxCtrlDate : public CVyxCtrlEditorOwner, public IMonthCalOwner
{
public:
    // Grid property ids of the date field.
    enum : int
    {
        kPropDefault = 56,
        kPropFont = 57,
        kPropHAlign = 58,
        kPropVAlign = 59,
        kPropSubType = 60,
        kPropDrawType = 61,
        kPropNext = 62,
        kPropLongName = 63,
        kPropAutoFill = 64,
        kPropCopyHeader = 65,
        kPropCopyControl = 66,
    };
    // Command ids of the calendar's context menu.
    enum : int
    {
        kCmdCalendarToday = 33155,
        kCmdCalendarSelected = 33156,
    };

    CVyxCtrlDate(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // Copies into the page (no editor, no calendar, no re-edit request) and registers the copy.
    CVyxCtrlDate(const CVyxCtrlDate& source, CDocPageSettings* page);
    // Closes an open editor and calendar.
    ~CVyxCtrlDate() override;

    // ---- value, chain and definition (VyxCtrlDate.cpp)
    void ResetToDefault() override;
    void ClearValue() override;
    CVyxRect GetFullRect(bool withChain = true) const override;
    bool IsChanged() const override { return m_strValue != m_strDefault; }
    bool IsDefault() const override;
    QString GetFullValue() const override { return m_strValue; }
    bool SetFullValue(const QString& text) override;
    void SetPageNumber(std::uint16_t page) override;
    void DisableEdit(bool disable) override;
    void UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                        const std::map<QString, QString>& names) override;
    void ValidateReferences() override;
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;
    XMLNode* WriteData() override;
    void ReadData(const XMLNode* element) override;
    void CopyData(const CVyxCtrl& source) override;

    // The next / previous date field of the chain on this page; null when the link is 0 or names
    // no date field of the page.
    CVyxCtrlDate* NextField() const;
    CVyxCtrlDate* PrevField() const;
    // The first field (previous links followed; stops at a repeat or a missing link).
    CVyxCtrlDate* FirstField() const;
    // This field and the following ones, each once; with ownTagStop the walk stops before a
    // following field that has its own XmlTagName.
    std::vector<CVyxCtrlDate*> Chain(bool ownTagStop) const;
    // True when linking this field's next to the target would close a ring.
    bool WouldCloseRing(const CVyxCtrlDate* target) const;
    // The TextLength the SubType and DrawType imply (Year 4, numeric Month 2, Day 2, else 0).
    int ImpliedTextLength() const;
    bool IsMonthAsText() const { return m_eDrawType == kDateNormalText || m_eDrawType == kDateStructuredText; }

    // ---- formats and filing XML (VyxCtrlDateXml.cpp)
    // The picture of a whole date: payment order "yyyy/MM/dd", LongName 1 the long picture,
    // else the short picture with "MM." as "MMM".
    QString DatePicture() const;
    // Replaces the text by the date in the field's form; a place prefix of whole dates stays.
    void FormatDate(const QDateTime& date, QString& text);
    bool GetXmlText(QString& text) const override;
    // True when a whole date's text is there but cannot be read as a date (the filing XML gets
    // no date from it); false for an empty field and for the part fields.
    bool HasUnreadableDate() const;
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    // The place of the current lawyer record ("Hely"); installed by the program shell. Empty
    // (or unset) when there is no current record.
    static std::function<QString()> s_currentPlaceHook;

    // ---- in-place editing and the calendar (VyxCtrlDateEdit.cpp)
    bool OnClicked() override;
    bool SetActive(bool active) override;
    CVyxCtrl* HitTest(int x, int y, bool forced = false) override;
    // Opens this field's editor and those of the following fields; the calendar on a chain's
    // first field with AutomaticFill.
    bool Edit();
    void OnEditChanged() override;
    // Closes this field's editor and those of the following fields; false when the user chose
    // to correct an invalid date.
    bool EndEdit(bool cancel);
    void CloseEditor();
    void SetZoom(double zoom) override;
    void SetEditFont(const QFont& font) override;
    // The month of a name's beginning (1–12): the first month whose lower-cased name (full with
    // LongName 1) begins with the text; 0 when none.
    int MonthFromPrefix(const QString& lowerText) const;
    // The message-box answer hook of the end check (tests script it); unset: the program's
    // message box. True = Yes.
    static std::function<bool(const QString& message)> s_askHook;

    // ---- IMonthCalOwner
    void OnCalendarClick(const QDate& date) override;
    QDate CalendarRememberedDate() const override;
    void SetCalendarRememberedDate(const QDate& date) override;

    // ---- IColorEditOwner (the rest: CVyxCtrlEditorOwner)
    int OwnerCtrlType() const override { return m_nType; }
    bool OwnerHScroll() const override { return false; }
    int OwnerDrawType() const override { return m_eDrawType; }
    bool OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers modifiers) override;

    // ---- drawing and designer (VyxCtrlDateDraw.cpp)
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    // The text Draw shows and its box count: the value (designer: the default or "Date") cut to
    // TextLength, with the point of a NormalCount number.
    QString DisplayText(int& boxes) const;
    // The box cells of a structured text over a rectangle: cell i spans [left, right).
    static std::vector<std::pair<int, int>> CellEdges(int left, int right, int n);
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;

    // ---- data
    CKvrNode::ControlId m_idConnectedNext{};
    CKvrNode::ControlId m_idConnectedPrev{};
    int m_nTextLength = 0;
    bool m_bAutomaticFill = true;
    CColorEdit* m_pEditor = nullptr; // the open in-place editor (owned while open)
    int m_nLongName = 0;
    int m_nNumber = 0;
    QString m_strDateFormat;
    int m_eSubType = kDateYear;
    int m_eDrawType = kDateNormalCount;
    int m_nTreeLabelOwner = 0;
    CMonthCalCtrlX* m_pCalendar = nullptr; // the open calendar (owned while open)
    bool m_bReEdit = false; // the page activates this field again on the next Tab or click

private:
    void ApplyEditorFont();
    void OpenCalendar();
    void RejectEditorText(const QString& rejected);
    void MoveFocusOn();
    bool AskCorrect();
    QDateTime RememberedDate() const;

    // Watch the editor and the calendar: a page window destroyed first takes them with it.
    QPointer<CColorEdit> m_editorAlive;
    QPointer<CMonthCalCtrlX> m_calendarAlive;
};
