// The date field's in-place editing: opening the editors of a chain and the calendar, the typing
// checks, the end-of-edit date check, closing, zoom and font, the calendar's pick, and the
// editor's owner callbacks.

#include "controls/VyxCtrlDate.h"

#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "document/KvrEditorDoc.h"
#include "pages/ControlAccess.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/HungarianLocale.h"

#include <algorithm>
#include <QFontMetrics>
#include <QScopedValueRollback>
#include <QSet>

#include <cmath>

// Runs the in-place editing of a date chain. A click on any field reaches Edit on the first one,
// which opens an editor per field and, with automatic fill, a calendar; typing and calendar picks
// both pass through OnEditChanged, which updates the value and the number of the part. EndEdit
// closes the editors before it checks the date as a whole. The numbers kept in the fields link the
// steps: the day check reads those of the fields before it, and the final check reads them all.
// Closing has to work even when the page window has already destroyed the widgets.
std::function<bool(const QString& message)> CVyxCtrlDate::s_askHook;

namespace {

constexpr std::uint32_t kDateEditorBackground = 0xC0FFFF; // RGB(255, 255, 192)

const QString& DateInvalidMessage()
{
    static const QString s = QStringLiteral("Érvénytelen dátum!\nJavítja?");
    return s;
}

// Accepts only the digits 0 to 9, not those of other scripts. An empty text passes, so callers
// deal with it first.
bool DateAllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Splits a place from its date: in "Budapest, 2024" the result is 10, and the first ten characters
// are the place. Without a digit the result is the text's length, which callers must test before
// reading a date there.
qsizetype DateEditFirstDigit(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) >= u'0' && text.at(i) <= u'9')
            return i;
    return text.size();
}

} // namespace

// ---- the page window's defaults

void IPageWindow::SetDateInEditors(CDocPageSettings* page, const QDateTime& date)
{
    if (!page)
        return;
    // A copy: the walk only edits values, but stay safe against a list that changes.
    const std::vector<CVyxCtrl*> controls = page->m_Controls;
    // The date goes to each date field of the page with an open editor, not just to one chain.
    for (CVyxCtrl* c : controls) {
        if (!c || c->m_nType != kVyxDate)
            continue;
        auto* field = dynamic_cast<CVyxCtrlDate*>(c);
        if (!field || !field->m_pEditor)
            continue;
        QString text = field->m_pEditor->Text();
        field->FormatDate(date, text);
        field->m_pEditor->SetText(text);
        // The caret must be at the end before the check runs: for a month name OnEditChanged reads
        // only the text in front of the caret.
        field->m_pEditor->SetSel(int(text.size()), int(text.size()));
        field->OnEditChanged();
    }
}

bool IPageWindow::CalcScrollToShow(const QRect&, QSize&) const
{
    // The default asks for no scrolling, so OpenCalendar does not go on to ScrollByDistance.
    return false;
}

void IPageWindow::ScrollByDistance(const QSize&)
{
}

// ---- opening

QDateTime CVyxCtrlDate::RememberedDate() const
{
    const CKvrEditorDoc* doc = GetDocument();
    // The date is kept in the document and so shared by its date fields; a field without a
    // document uses the present moment.
    return doc ? doc->m_dtCalendarDate : QDateTime::currentDateTime();
}

void CVyxCtrlDate::ApplyEditorFont()
{
    if (m_pEditor)
        m_pEditor->setFont(MakeFont(EditorFontHeight()));
}

int CVyxCtrlDate::MonthFromPrefix(const QString& lowerText) const
{
    // The calendar order settles a beginning that fits several months: with long names "j" gives
    // 1, "jú" gives 6 and "júl" gives 7. An empty text fits every name and gives 1, so
    // OnEditChanged handles empty text before it asks.
    for (int m = 1; m <= 12; ++m)
        if (platform::HungarianLocale::MonthName(m, m_nLongName == 1).toLower().startsWith(lowerText))
            return m;
    return 0;
}

// A click on any part starts at the first field, so the chain is opened whole and typing begins at
// its first part. False means that nothing was opened: an editor is already there, the designer is
// active or the first field is not editable.
bool CVyxCtrlDate::OnClicked()
{
    if (m_pEditor || g_bDesignerMode)
        return false;
    CVyxCtrlDate* first = FirstField();
    if (!first->IsEditable())
        return false;
    first->Edit();
    if (first->m_pEditor) {
        first->m_pEditor->setFocus();
        first->m_pEditor->SetSel(0, -1);
        first->m_pEditor->ensureCursorVisible();
    }
    return true;
}

bool CVyxCtrlDate::SetActive(bool active)
{
    if (!active) {
        // Leaving the field ends the edit with the date check, not as a cancel.
        EndEdit(false);
        return CVyxCtrl::SetActive(false);
    }
    if (!OnClicked())
        return false;
    return CVyxCtrl::SetActive(true);
}

CVyxCtrl* CVyxCtrlDate::HitTest(int x, int y, bool forced)
{
    CVyxCtrl* hit = CVyxCtrl::HitTest(x, y, forced);
    // While the editor is open the field no longer answers an ordinary hit; a forced test still
    // finds it.
    return hit && (forced || !m_pEditor) ? hit : nullptr;
}

bool CVyxCtrlDate::Edit()
{
    // The chain is opened without recursion, each field once; the focus ends in this field.
    bool result = true;
    for (CVyxCtrlDate* f : Chain(false)) {
        if (f->m_pEditor)
            continue;
        f->m_bReEdit = false;
        QWidget* host = f->m_pParentWnd ? f->m_pParentWnd->HostWidget() : nullptr;
        const CVyxRect r = f->EditorRect();
        // Set afresh at each opening, because typing a full month name stores that name's length
        // here.
        f->m_nTextLength = f->ImpliedTextLength();
        const bool numeric = f->m_eSubType == kDateYear || f->m_eSubType == kDateDay ||
                             (f->m_eSubType == kDateMonth && !f->IsMonthAsText());
        std::uint32_t style = kWsChild | kWsVisible | kWsGroup | kWsTabStop;
        if (numeric)
            style |= CColorEdit::kEsNumber;
        if (f->m_nHAlign == 1)
            style |= CColorEdit::kEsCenter;
        else if (f->m_nHAlign == 2)
            style |= CColorEdit::kEsRight;
        auto* editor = new CColorEdit(f, false, numeric, 0);
        if (!editor->Create(style, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), host, f->GetId())) {
            delete editor;
            // A following field that cannot open is passed over; only a failure of the field Edit
            // was called on makes the result false.
            if (f == this)
                result = false;
            continue;
        }
        // Stored before OpenCalendar and OnEditChanged are called, as both work through m_pEditor.
        f->m_pEditor = editor;
        f->m_editorAlive = editor;
        editor->SetBackgroundColor(kDateEditorBackground);
        f->ApplyEditorFont();
        // A font taller than the editor grows it evenly up and down.
        const int need = QFontMetrics(editor->font()).height() + 2 * editor->frameWidth() + 2;
        // If 24 pixels are needed and the editor has 20, d is 4: the top moves up by 2 and the
        // height becomes 24, which keeps the centre in place.
        const int d = need - editor->height();
        if (d > 0)
            editor->setGeometry(editor->x(), editor->y() - d / 2, editor->width(), editor->height() + d);
        if (f->m_nTextLength > 0)
            editor->LimitText(f->m_nTextLength);
        // Only a field without a previous one opens a calendar, so a chain shows one. This comes
        // after the editor has its final size, because the calendar is placed by it.
        if (f->m_bAutomaticFill && !f->PrevField())
            f->OpenCalendar();

        QString text;
        // An empty field starts with the remembered date, and the OnEditChanged call below turns
        // that into a real value and marks the page.
        if (f->m_bAutomaticFill && f->m_strValue.isEmpty()) {
            f->FormatDate(f->RememberedDate(), text);
        } else {
            text = f->m_strValue;
            if (f->m_eSubType == kDateMonth && f->IsMonthAsText()) {
                const int m = f->MonthFromPrefix(text);
                const QDateTime remembered = f->RememberedDate();
                // The number -1 can never be a real month, so it cannot pass for one when no date
                // is remembered either.
                f->m_nNumber = m != 0 ? m : (remembered.isValid() ? remembered.date().month() : -1);
            } else if (f->m_eSubType != kDateTotal && f->m_eSubType != kDateTotalWithCity) {
                f->m_nNumber = text.trimmed().toInt(); // 0 when empty or no number
            }
        }
        editor->SetText(text);
        editor->SetSel(int(text.size()), int(text.size()));
        f->OnEditChanged();
        // The caret stood at the end for the check; now the text is selected so that the first key
        // typed replaces it.
        editor->SetSel(0, -1);
        editor->ensureCursorVisible();
    }
    if (m_pEditor)
        m_pEditor->setFocus();
    return result && m_pEditor != nullptr;
}

// The editor must be open, since its geometry decides the place. The calendar lines up left for a
// year, right for a day and centred for the other kinds.
void CVyxCtrlDate::OpenCalendar()
{
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    auto* calendar = new CMonthCalCtrlX(host);
    calendar->SetOwner(this);
    calendar->resize(calendar->minimumSizeHint());
    m_pCalendar = calendar;
    m_calendarAlive = calendar;

    const QRect editor = m_pEditor->geometry();
    const int clientBottom = host ? host->height() : editor.bottom() + 1;
    CMonthCalCtrlX::Align align = CMonthCalCtrlX::Align::Centre;
    if (m_eSubType == kDateYear)
        align = CMonthCalCtrlX::Align::Left;
    else if (m_eSubType == kDateDay)
        align = CMonthCalCtrlX::Align::Right;
    const QRect placed = CMonthCalCtrlX::Placement(editor, calendar->size(), clientBottom, align);
    calendar->setGeometry(placed);

    // Editor and calendar with a margin are brought into view.
    if (m_pParentWnd && host) {
        // Three millimetres in pixels: at 96 dpi 3 * 96 / 25.4 rounds to 11, which gives a margin
        // of 42.
        const int mm3 = int(std::lround(3.0 * m_pParentWnd->LogicalDpiX() / 25.4));
        const int margin = 20 + 2 * mm3;
        QRect show = editor.united(placed).adjusted(-margin, -margin, margin, margin);
        // CalcScrollToShow is handed screen coordinates, while the geometries above are relative
        // to the host.
        show.moveTopLeft(host->mapToGlobal(show.topLeft()));
        QSize distance;
        if (m_pParentWnd->CalcScrollToShow(show, distance))
            m_pParentWnd->ScrollByDistance(distance);
    }
    const QDateTime remembered = RememberedDate();
    if (remembered.isValid()) {
        calendar->setSelectedDate(remembered.date());
        calendar->setCurrentPage(remembered.date().year(), remembered.date().month());
    }
    calendar->show();
    calendar->raise();
}

// ---- typing

void CVyxCtrlDate::RejectEditorText(const QString& rejected)
{
    // Runs inside OnEditChanged, whose guard keeps the SetText below from starting a second check.
    m_strValue.clear();
    m_pEditor->SetText(QString());
    m_pEditor->SetSel(int(rejected.size()), -1);
    m_pEditor->ensureCursorVisible();
}

void CVyxCtrlDate::MoveFocusOn()
{
    CVyxCtrlDate* next = NextField();
    // While Edit is still opening a chain the next field may have no editor yet; the focus then
    // stays where it is.
    if (!next || !next->m_pEditor)
        return;
    next->m_pEditor->setFocus();
    next->m_pEditor->SetSel(0, -1);
    next->m_pEditor->ensureCursorVisible();
    // The page window has to learn of the move, as the focus changed without a click or Tab.
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentControl(next);
}

// Turns the editor's text into m_strValue and m_nNumber. A part that is still too short leaves
// both as they were, an impossible one is rejected, and a full year or numeric month sends the
// focus on.
void CVyxCtrlDate::OnEditChanged()
{
    if (g_bInDateEditChanged || !m_pEditor)
        return;
    const QScopedValueRollback<bool> guard(g_bInDateEditChanged, true);
    // A value typed or picked marks the page (and the document), whichever way the text ends.
    struct MarkWhenChanged
    {
        CVyxCtrlDate& field;
        const QString before;
        // The destructor runs at every return below, so no branch has to mark the page itself, and
        // retyping the same value marks nothing.
        ~MarkWhenChanged()
        {
            if (field.m_strValue != before && field.m_pPage)
                field.m_pPage->SetModified();
        }
    } mark{*this, m_strValue};
    QString t = m_pEditor->Text();
    if (t.isEmpty()) {
        m_nNumber = 0;
        m_strValue.clear();
        return;
    }
    switch (m_eSubType) {
    case kDateYear:
        // Pasted text bypasses the digit filter: a year is digits only.
        if (!DateAllDigits(t)) {
            RejectEditorText(t);
            return;
        }
        if (t.size() >= m_nTextLength) {
            m_nNumber = t.toInt();
            m_strValue = t;
            MoveFocusOn();
        }
        return;
    case kDateMonth:
        if (!IsMonthAsText()) {
            if (!DateAllDigits(t)) {
                RejectEditorText(t);
                return;
            }
            // Numeric months wait for both digits: "1" may still become "12", so a month such as
            // March is typed "03". Once complete, "13" is rejected.
            if (t.size() < m_nTextLength)
                return;
            const int m = t.toInt();
            if (m >= 1 && m <= 12) {
                m_nNumber = m;
                m_strValue = t;
                MoveFocusOn();
            } else {
                RejectEditorText(t);
            }
            return;
        }
        {
            t = t.toLower();
            // The text behind the caret is the completion this check added. After "f" the editor
            // holds "február" with "ebruár" selected, and only "f" may count as typed.
            const int selStart = m_pEditor->SelStart();
            if (selStart > 0)
                t = t.left(selStart);
            const int m = MonthFromPrefix(t);
            if (m == 0)
                return;
            m_nNumber = m;
            const QString name = platform::HungarianLocale::MonthName(m, m_nLongName == 1);
            if (name.toLower() == t) {
                m_strValue = t;
                // The whole name has been typed, so nothing is left to complete; the length of the
                // name becomes the field's TextLength.
                m_nTextLength = int(t.size());
            } else {
                m_strValue = name;
                m_pEditor->SetText(name);
                m_pEditor->SetSel(int(t.size()), -1);
                m_pEditor->ensureCursorVisible();
            }
        }
        return;
    case kDateDay: {
        if (!DateAllDigits(t)) {
            RejectEditorText(t);
            return;
        }
        const int d = t.toInt();
        if (d == 0 && t.size() == 1)
            return; // a leading zero is being typed
        // Relies on the chain running year, month, day: the previous field supplies the month and
        // the one before it the year. Without a year 2004 stands in, a leap year, so 29 February
        // is accepted.
        if (const CVyxCtrlDate* prev = PrevField()) {
            const int month = prev->m_nNumber;
            const CVyxCtrlDate* before = prev->PrevField();
            const int year = before && before != this ? before->m_nNumber : 2004;
            if (!platform::HungarianLocale::IsRealDate(year, month, d)) {
                RejectEditorText(t);
                return;
            }
        }
        m_strValue = t;
        m_nNumber = d;
        return;
    }
    case kDateTotal:
    case kDateTotalWithCity:
        // A whole date is taken as typed; whether it can be read is only checked in EndEdit.
        m_strValue = t;
        return;
    default:
        return;
    }
}

// ---- ending

bool CVyxCtrlDate::AskCorrect()
{
    if (s_askHook)
        return s_askHook(DateInvalidMessage());
    return platform::ShowMessageBox(DateInvalidMessage(), platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON,
                                    platform::TD_ERROR_ICON) == platform::IDYES;
}

// Closes the editors, then checks the date, but only when called on the first field and not
// cancelled. A field without an open editor has nothing to end and gives true.
bool CVyxCtrlDate::EndEdit(bool cancel)
{
    if (!m_pEditor)
        return true;
    // The editors close first: the question below is asked over a closed chain.
    const std::vector<CVyxCtrlDate*> chain = Chain(false);
    for (CVyxCtrlDate* f : chain) {
        if (!f->m_pEditor)
            continue;
        f->CloseEditor();
        if (f->m_pParentWnd)
            f->m_pParentWnd->InvalidateRect(f->GetRect(), true);
    }
    m_bReEdit = false;
    if (cancel || PrevField())
        return true;

    if (m_eSubType == kDateTotal || m_eSubType == kDateTotalWithCity) {
        if (m_strValue.isEmpty())
            return true;
        // A place in front of the date is left out of the parsing and put back unchanged when the
        // date is rewritten in the field's picture.
        const qsizetype p = DateEditFirstDigit(m_strValue);
        QDateTime parsed;
        const bool ok = p < m_strValue.size() && ParseDate(m_strValue.mid(p), parsed) && parsed.isValid();
        if (!ok) {
            if (AskCorrect()) {
                // The field opens again with what was typed, selected, for the user to correct;
                // an emptied value would be refilled with the calendar's date instead.
                Edit();
                return false;
            }
            return true;
        }
        if (m_bAutomaticFill) {
            m_strDateFormat = DatePicture();
            m_strValue = m_strValue.left(p) +
                         platform::HungarianLocale::FormatDatePicture(parsed.date(), m_strDateFormat);
        }
        return true;
    }

    // A part the chain has no field for is not checked: a missing month or day counts as 1 (a
    // year alone or a year and a month is a whole answer), a missing year as 2001.
    int year = 2001, month = 1, day = 1;
    bool hasYear = false;
    for (const CVyxCtrlDate* f : chain) {
        if (f->m_eSubType == kDateYear) {
            year = f->m_nNumber;
            hasYear = true;
        } else if (f->m_eSubType == kDateMonth) {
            month = f->m_nNumber;
        } else if (f->m_eSubType == kDateDay) {
            day = f->m_nNumber;
        }
    }
    // Other kinds of field do not count here. A chain with a year field that was left wholly empty
    // is a valid answer and raises no question.
    const bool allEmpty = std::all_of(chain.begin(), chain.end(), [](const CVyxCtrlDate* f) {
        return f->m_eSubType != kDateYear && f->m_eSubType != kDateMonth && f->m_eSubType != kDateDay
                   ? true
                   : f->m_nNumber == 0;
    });
    if (hasYear && allEmpty)
        return true;
    // The question is asked only for an impossible date, such as 2024, 2, 30. A chain of parts is
    // not reopened here, unlike a whole date: m_bReEdit leaves that to the page.
    if (!platform::HungarianLocale::IsRealDate(year, month, day) && AskCorrect()) {
        m_bReEdit = true;
        return false;
    }
    return true;
}

void CVyxCtrlDate::CloseEditor()
{
    // The QPointer turns null when the parent window has deleted the widget, while the raw pointer
    // would still hold the old address.
    if (m_pEditor && !m_editorAlive)
        m_pEditor = nullptr; // gone with its parent window
    if (m_pCalendar && !m_calendarAlive)
        m_pCalendar = nullptr;
    if (m_pEditor) {
        CColorEdit* editor = m_pEditor;
        // Cleared before the editor is hidden, so that a call coming back during the closing finds
        // no open editor and returns at once.
        m_pEditor = nullptr;
        m_editorAlive.clear();
        const QRect g = editor->geometry();
        // The widget lives on until deleteLater takes effect and must not call this field in the
        // meantime.
        editor->DetachOwner();
        // The editor may be closing from inside its own key handler: it goes later.
        editor->hide();
        editor->deleteLater();
        // QRect's right and bottom are the last pixels inside, so 1 is added to get the outer
        // edges.
        if (m_pParentWnd)
            m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
    }
    if (m_pCalendar) {
        CMonthCalCtrlX* calendar = m_pCalendar;
        m_pCalendar = nullptr;
        m_calendarAlive.clear();
        calendar->DetachOwner();
        calendar->hide();
        calendar->deleteLater();
    }
    // The structure-tree label that shows this chain's value (looked up by its whole id).
    const CVyxCtrlDate* label = m_strXmlName.isEmpty() ? FirstField() : this;
    if (label->m_nTreeLabelOwner != 0) {
        if (CKvrEditorDoc* doc = GetDocument())
            if (CVyxCtrl* owner = doc->FindControlByKey(std::uint32_t(label->m_nTreeLabelOwner)))
                KvrBuildNameOnTree(owner);
    }
}

// ---- zoom and font

void CVyxCtrlDate::SetZoom(double zoom)
{
    m_dZoom = zoom;
    if (!m_pEditor)
        return;
    const CVyxRect r = EditorRect();
    m_pEditor->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ApplyEditorFont();
}

void CVyxCtrlDate::SetEditFont(const QFont& font)
{
    if (!m_pEditor)
        return;
    // A default QFont leaves the stored font as it is; the editor's font is then only applied
    // again.
    if (font != QFont()) {
        m_lf.SetFaceName(font.family());
        m_lf.lfWeight = font.bold() ? 700 : 400;
        m_lf.lfItalic = font.italic() ? 1 : 0;
        m_lf.lfUnderline = font.underline() ? 1 : 0;
        m_lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
        // A negative lfHeight gives the character height in pixels. Point sizes are converted at
        // 96 dpi, so 12 points become -16.
        if (font.pixelSize() > 0)
            m_lf.lfHeight = -font.pixelSize();
        else if (font.pointSizeF() > 0)
            m_lf.lfHeight = -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    }
    ApplyEditorFont();
    if (m_eDrawType == kDateStructuredCount || m_eDrawType == kDateStructuredText) {
        // The client width from the geometry: a hidden editor's viewport is not laid out yet.
        const int client = m_pEditor->contentsRect().width();
        // Room is made for TextLength characters of the widest kind: 4 of 12 pixels in a client
        // width of 40 give c = 8, so the editor moves left by 4 and grows by 8.
        const int c = m_nTextLength * QFontMetrics(m_pEditor->font()).maxWidth() - client;
        if (c > 0) {
            const QRect g = m_pEditor->geometry();
            m_pEditor->setGeometry(g.x() - c / 2, g.y(), g.width() + c, g.height());
        }
    }
}

// ---- the calendar

void CVyxCtrlDate::OnCalendarClick(const QDate& date)
{
    // The pick counts as midnight of that day. The checks it sets off can move the focus along the
    // chain, hence the focus call below.
    if (m_pParentWnd)
        m_pParentWnd->SetDateInEditors(m_pPage, QDateTime(date, QTime(0, 0)));
    // The keyboard goes back to the chain's first editor: Tab and Esc work there as before the pick.
    CVyxCtrlDate* first = FirstField();
    if (first && first->m_pEditor && first->m_editorAlive)
        first->m_pEditor->setFocus(Qt::OtherFocusReason);
}

QDate CVyxCtrlDate::CalendarRememberedDate() const
{
    return RememberedDate().date();
}

void CVyxCtrlDate::SetCalendarRememberedDate(const QDate& date)
{
    // Without a document the date is not kept.
    if (CKvrEditorDoc* doc = GetDocument())
        doc->m_dtCalendarDate = QDateTime(date, QTime(0, 0));
}

// ---- the editor's owner callbacks

bool CVyxCtrlDate::OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Backspace) {
        // A whole month name goes at once.
        if (m_eSubType != kDateMonth || !IsMonthAsText())
            return false;
        const QString text = editor->Text();
        for (int m = 1; m <= 12; ++m)
            if (text == platform::HungarianLocale::MonthName(m, m_nLongName != 0)) {
                editor->SetText(QString());
                if (editor == m_pEditor)
                    OnEditChanged();
                return true;
            }
        return false;
    }
    if (key != Qt::Key_Delete)
        return false;
    editor->DeleteByHand();
    if (editor == m_pEditor)
        OnEditChanged();
    // With automatic fill, emptying one field empties the fields after it as well, so no part of
    // the old date stays behind them. The set of seen fields ends the walk if the links form a
    // ring.
    if (m_bAutomaticFill && editor->Text().isEmpty()) {
        QSet<const CVyxCtrlDate*> seen{this};
        for (CVyxCtrlDate* f = NextField(); f && !seen.contains(f); f = f->NextField()) {
            seen.insert(f);
            if (f->m_pEditor && f->m_pEditor != editor) {
                f->m_pEditor->SetText(QString());
                f->m_nNumber = 0;
            }
            // Called for fields without an open editor too, as their stored value has to go as
            // well.
            f->SetFullValue(QString());
        }
    }
    return true;
}
