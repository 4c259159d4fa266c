// The activity code and name fields: while one of them is edited it borrows the list of the
// frame's activity pane (code in column 0, name in column 1), which follows the typing and fills
// the field and its partner on a click. The list stays the pane's: the fields never move, close
// or destroy it, and let go of it when their edit ends or they are destroyed.

#include "controls/VyxCtrlEditStd.h"

#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "widgets/CMFCListCtrlX.h"

#include <QTextCursor>

#include <algorithm>

QString g_strLastTeaorCode;
QString g_strLastTeaorName;

namespace {

constexpr int kTeaorCodeColumn = 0;
constexpr int kTeaorNameColumn = 1;
constexpr int kTeaorCodeLength = 4;

// The partner fields of the pair, by SubType (a link to any other kind of field is no partner).
CVyxCtrlEdit* TeaorNameAfter(const CVyxCtrlEdit* code)
{
    CVyxCtrlEdit* next = code->NextField();
    return next && next->m_eSubType == kEditTeaorName ? next : nullptr;
}

CVyxCtrlEdit* TeaorCodeBefore(const CVyxCtrlEdit* name)
{
    CVyxCtrlEdit* prev = name->PrevField();
    return prev && prev->m_eSubType == kEditTeaor ? prev : nullptr;
}

QString TeaorRowText(CMFCListCtrlX* list, int item, int column)
{
    return list && item >= 0 ? list->GetItemText(item, column) : QString();
}

} // namespace

// ---- the borrowed pane list

CTeaorPaneLink::~CTeaorPaneLink()
{
    // A field destroyed while it holds the list: the list must not call it any more.
    if (m_pList && m_pList->Owner() == m_pOwner)
        m_pList->SetOwner(nullptr);
}

bool CTeaorPaneLink::Attach(IPageWindow* wnd, CVyxCtrlCommon* owner, const QString& value, int column,
                            QString remembered)
{
    CMFCListCtrlX* list = wnd ? wnd->GetTeaorListCtrl() : nullptr;
    if (!list)
        return false;
    m_pList = list;
    m_pOwner = owner;
    list->SetOwner(owner);
    QString text = value;
    if (!text.isEmpty())
        list->FindItemByPrefix(text, column);
    else if (!remembered.isEmpty())
        list->FindItemByPrefix(remembered, column);
    return true;
}

void CTeaorPaneLink::Detach(QString& remembered, int column)
{
    if (!m_pList) {
        remembered.clear();
        m_pOwner = nullptr;
        return;
    }
    CMFCListCtrlX* list = m_pList.data();
    remembered = TeaorRowText(list, list->GetTopIndex(), column);
    if (list->Owner() == m_pOwner)
        list->SetOwner(nullptr);
    m_pList.clear();
    m_pOwner = nullptr;
}

// ---- the code field

CVyxCtrlEditStdTeaorCode::CVyxCtrlEditStdTeaorCode(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id,
                                                   int tabIndex)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdTeaorCode::CVyxCtrlEditStdTeaorCode(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEditStd(source, page)
{
}

bool CVyxCtrlEditStdTeaorCode::Edit(bool visible, bool)
{
    if (!CVyxCtrlEditStd::Edit(visible, true))
        return false;
    if (m_pEditor) {
        m_pEditor->SetNumericOnly(true);
        m_pEditor->LimitText(kTeaorCodeLength);
    }
    if (!visible)
        return true;
    m_paneLink.Attach(m_pParentWnd, this, m_strValue, kTeaorCodeColumn, g_strLastTeaorCode);
    if (m_pParentWnd)
        m_pParentWnd->ShowTeaorPaneAutomatically();
    return true;
}

void CVyxCtrlEditStdTeaorCode::EndEdit()
{
    CTraceScope scope(u"CVyxCtrlEditStdTeaorCode::EndEdit");
    m_paneLink.Detach(g_strLastTeaorCode, kTeaorCodeColumn);
    CVyxCtrlEditStd::EndEdit();
    // The name's structure-tree label shows the pair.
    if (CVyxCtrlEdit* name = TeaorNameAfter(this))
        name->RebuildTreeLabel();
}

void CVyxCtrlEditStdTeaorCode::OnEditChanged()
{
    if (m_bUpdating || !m_pEditor)
        return;
    const QString old = m_strValue;
    // Typed keys are filtered by the editor, pasted text is not: a code with anything but digits
    // is refused whole, and the editor shows the value again.
    const QString text = m_pEditor->Text();
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c < u'0' || c > u'9'; })) {
        vyxstd::FlagScope updating(m_bUpdating, true);
        m_pEditor->SetText(old);
        m_pEditor->SetSel(int(old.size()), int(old.size()));
        return;
    }
    // The key or paste that completes a code whose name the name field's lines cannot hold is
    // refused as a too-long text is: the code never stands beside another activity's name.
    if (text != old && !NameFits(text)) {
        vyxstd::FlagScope updating(m_bUpdating, true);
        m_pEditor->RefuseReportedChange();
        CVyxCtrlEditStdMulti::RefuseTooLong();
        if (m_pEditor)
            m_pEditor->setFocus();
        return;
    }
    CVyxCtrlEditStd::OnEditChanged();
    // Every way out clears the flag again: a flag left set would swallow every later keystroke.
    vyxstd::FlagScope updating(m_bUpdating, true);
    if (m_strValue == old)
        return;
    CMFCListCtrlX* list = m_paneLink.List();
    if (!list)
        return;
    QString t = m_strValue;
    const int item = list->FindItemByPrefix(t, kTeaorCodeColumn);
    // A whole code (or one no row begins with) fills the name; a prefix of a longer code does not.
    if (t != m_strValue)
        return;
    if (CVyxCtrlEdit* name = TeaorNameAfter(this))
        name->SetFullValue(TeaorRowText(list, item, kTeaorNameColumn));
}

bool CVyxCtrlEditStdTeaorCode::NameFits(const QString& code) const
{
    CMFCListCtrlX* list = m_paneLink.List();
    const CVyxCtrlEdit* name = TeaorNameAfter(this);
    if (!list || !name)
        return true;
    QString t = code;
    const int item = list->FindItemByPrefix(t, kTeaorCodeColumn);
    // A prefix of a longer code fills nothing; an unknown code empties the name, which fits.
    return t != code || name->TakesFullValue(TeaorRowText(list, item, kTeaorNameColumn));
}

void CVyxCtrlEditStdTeaorCode::OnListItemSelected(int item, int)
{
    vyxstd::FlagScope updating(m_bUpdating, true);
    CMFCListCtrlX* list = m_paneLink.List();
    if (!list || item < 0 || item >= list->GetItemCount())
        return;
    // A row whose name the name field's lines cannot hold is refused whole, as typing it would be.
    CVyxCtrlEdit* partner = TeaorNameAfter(this);
    const QString name = list->GetItemText(item, kTeaorNameColumn);
    if (partner && !partner->TakesFullValue(name)) {
        CVyxCtrlEditStdMulti::RefuseTooLong();
        if (m_pEditor)
            m_pEditor->setFocus();
        return;
    }
    m_strValue = list->GetItemText(item, kTeaorCodeColumn);
    if (!m_pEditor)
        return;
    m_pEditor->SetText(m_strValue);
    m_pEditor->SetSel(0, -1);
    m_pEditor->ensureCursorVisible();
    if ((partner = TeaorNameAfter(this)))
        partner->SetFullValue(name);
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    if (m_pEditor)
        m_pEditor->setFocus();
}

void CVyxCtrlEditStdTeaorCode::SetZoom(double zoom)
{
    // The pane's list is not placed by the field: RepositionList moves only a list of its own.
    CVyxCtrlEditStd::SetZoom(zoom);
    RepositionList();
}

// ---- the name field

CVyxCtrlEditStdTeaorName::CVyxCtrlEditStdTeaorName(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id,
                                                   int tabIndex)
    : CVyxCtrlEditStdMulti(pageWnd, page, id, tabIndex)
{
    m_nEditorShift = 6;
    m_bReportsTyping = true;
}

CVyxCtrlEditStdTeaorName::CVyxCtrlEditStdTeaorName(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEditStdMulti(source, page)
{
    m_nEditorShift = 6;
    m_bReportsTyping = true;
}

bool CVyxCtrlEditStdTeaorName::FoundingDeed() const
{
    const CKvrEditorDoc* doc = GetDocument();
    return doc && doc->m_eFormDocType == kFormFoundingDeed;
}

bool CVyxCtrlEditStdTeaorName::Edit(bool visible, bool thisOnly)
{
    CTraceScope scope(u"CVyxCtrlEditStdTeaorName::Edit", u"Params: Visible=%s, ThisOnly=%s",
                      QString::fromUtf16(visible ? u"true" : u"false"), QString::fromUtf16(thisOnly ? u"true" : u"false"));
    if (m_bReadOnly || (visible && !m_bEnEdit))
        return false;
    bool opened = false;
    {
        // Creating and filling the editor is no typing.
        vyxstd::FlagScope updating(m_bUpdating, true);
        opened = CVyxCtrlEditStdMulti::Edit(visible, thisOnly);
    }
    if (!opened)
        return false;
    if (visible && m_nPaneListId == 39) {
        m_paneLink.Attach(m_pParentWnd, this, m_strValue, kTeaorNameColumn, g_strLastTeaorName);
        if (m_pParentWnd)
            m_pParentWnd->ShowTeaorPaneAutomatically();
    }
    return true;
}

void CVyxCtrlEditStdTeaorName::EndEdit()
{
    CTraceScope scope(u"CVyxCtrlEditStdTeaorName::EndEdit");
    m_paneLink.Detach(g_strLastTeaorName, kTeaorNameColumn);
    if (RichEditor()) {
        CVyxCtrlEditStdMulti::EndEdit();
    } else if (m_pParentWnd && m_pParentWnd->HostWidget()) {
        QWidget* host = m_pParentWnd->HostWidget();
        m_pParentWnd->InvalidateRect(CVyxRect{0, 0, host->width(), host->height()}, true);
    }
}

void CVyxCtrlEditStdTeaorName::OnEditChanged()
{
    CVyxEditRichCtrl* rich = RichEditor();
    if (m_bUpdating || !rich)
        return;
    // Every way out clears the flag again: a flag left set would swallow every later keystroke.
    vyxstd::FlagScope updating(m_bUpdating, true);
    const QString old = m_strValue;
    m_strValue = rich->toPlainText();
    if (m_strValue == old)
        return;
    CMFCListCtrlX* list = m_paneLink.List();
    if (!list)
        return;
    QString t = m_strValue;
    if (FoundingDeed()) {
        const int column = m_strValue.size() == kTeaorCodeLength ? kTeaorCodeColumn : kTeaorNameColumn;
        const int item = list->FindItemByPrefix(t, column);
        if (item >= 0 && t == m_strValue) {
            rich->SetText(list->GetItemText(item, kTeaorCodeColumn) + QStringLiteral(" - ") +
                          list->GetItemText(item, kTeaorNameColumn));
            rich->moveCursor(QTextCursor::End);
        }
        return;
    }
    const int item = list->FindItemByPrefix(t, kTeaorNameColumn);
    if (t != m_strValue)
        return;
    if (CVyxCtrlEdit* code = TeaorCodeBefore(this))
        code->SetFullValue(TeaorRowText(list, item, kTeaorCodeColumn));
}

void CVyxCtrlEditStdTeaorName::OnListItemSelected(int item, int)
{
    vyxstd::FlagScope updating(m_bUpdating, true);
    CMFCListCtrlX* list = m_paneLink.List();
    if (!list || item < 0 || item >= list->GetItemCount())
        return;
    const QString code = list->GetItemText(item, kTeaorCodeColumn);
    const QString name = list->GetItemText(item, kTeaorNameColumn);
    CVyxEditRichCtrl* rich = RichEditor();
    const QString shown = FoundingDeed() ? code + QStringLiteral(" - ") + name : name;
    // A name the lines cannot hold is refused whole, as typing it would be: the editor's own fit
    // check, or the chain's lines when no editor is open.
    if (rich ? !rich->Fits(shown) : !TakesFullValue(shown)) {
        RefuseTooLong();
        if ((rich = RichEditor()))
            rich->setFocus();
        return;
    }
    m_strValue = name;
    if (!rich)
        return;
    if (FoundingDeed()) {
        rich->SetText(shown);
    } else {
        rich->SetText(name);
        if (CVyxCtrlEdit* partner = TeaorCodeBefore(this))
            partner->SetFullValue(code);
    }
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    if ((rich = RichEditor())) {
        rich->selectAll();
        rich->setFocus();
    }
}
