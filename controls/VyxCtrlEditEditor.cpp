// The text field's in-place editors: opening them over the whole chain, filling, zooming, reading
// back, closing and ending the edit; the editor's owner callbacks.

#include "controls/VyxCtrlEdit.h"

#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSet>
#include <QToolButton>


namespace {

// Opens, fills, reads and closes the editor widgets laid over a chain of linked text fields. Edit
// creates a CColorEdit for a field that is neither read-only nor open already; its style comes
// from GetEditorStyle, which also settles the field's numeric, domestic and length settings and so
// has to run before the editor is built. FillChainEditors then puts the stored values in from the
// first field forward. EndEdit settles each value while its editor is still open, then calls
// CloseEditor, which reads no text back. The link walks here remember visited fields, so links
// that form a ring cannot loop forever.
constexpr int kEditEditorId = 11125;
// The byte order is 0x00BBGGRR: the low byte is red, and the C0 in the third byte is blue.
constexpr std::uint32_t kEditEditorBackground = 0xC0FFFF; // RGB(255, 255, 192)

bool EditIsCountry(int subType)
{
    return subType == kEditCountry || subType == kEditCountryWithBtnLong;
}

} // namespace

// Not a plain getter: it also sets m_bDomestic and, for some sub types, m_bNumeric and
// m_nTextLength. Edit depends on this when it passes m_bNumeric to the editor it builds next, and
// TakesOneLine triggers the same changes even when it only measures.
std::uint32_t CVyxCtrlEdit::GetEditorStyle(bool visible)
{
    std::uint32_t style = kWsChild | kWsBorder | kWsGroup | kWsTabStop;
    if (m_bRightAlignment)
        style |= CColorEdit::kEsRight;
    if (visible)
        style |= kWsVisible;
    const CVyxCtrlEdit* first = FirstField();
    // False only when the chain starts with another field that is a country; a country field
    // heading its own chain counts as domestic here. Edit works the flag out again from the stored
    // values for zip code and country fields.
    m_bDomestic = !(first != this && EditIsCountry(first->m_eSubType));
    // Style for a field whose text may run on into the next one. A kEditTextNextItem successor
    // makes the editor multi-line, and that wins over m_bHScroll; two sub types are kept out of
    // this and can only scroll. Structured fields get neither bit, since their cells fix the
    // length.
    const auto chainText = [&] {
        if (m_eDrawType == kEditDrawStructured)
            return;
        const CVyxCtrlEdit* next = NextField();
        if (next && m_eSubType != kEditCountryWithBtnLong && m_eSubType != kEditBalesetHelye &&
            next->m_eSubType == kEditTextNextItem)
            style |= CColorEdit::kEsMultiline | CColorEdit::kEsAutoVScroll;
        else if (m_bHScroll)
            style |= CColorEdit::kEsAutoHScroll;
    };
    switch (m_eSubType) {
    case kEditZipCode:
        // The editor is built without the digits-only rule; Edit turns it on afterwards with
        // SetNumericOnly once it knows whether the address is domestic.
        m_bNumeric = false;
        if (m_eDrawType != kEditDrawStructured && m_bHScroll)
            style |= CColorEdit::kEsAutoHScroll;
        break;
    case kEditDistrict:
        // District codes are digits only in a domestic chain; behind a leading country field any
        // character may be typed.
        m_bNumeric = m_bDomestic;
        m_nTextLength = 2;
        break;
    case kEditTeaor:
        m_bNumeric = true;
        m_nTextLength = 4;
        break;
    case kEditCountry:
        style |= CColorEdit::kEsUppercase;
        m_nTextLength = 2;
        chainText();
        break;
    case kEditCity:
    case kEditMultiline:
        if (m_bHScroll)
            style |= CColorEdit::kEsAutoHScroll;
        break;
    default:
        // Sub types from 56 up never become multi-line, whatever follows them in the chain; at
        // most they scroll sideways.
        if (m_eSubType >= 56) {
            if (m_bHScroll)
                style |= CColorEdit::kEsAutoHScroll;
        } else {
            chainText();
        }
        break;
    }
    // m_bRightAlignment has already set the right-aligned bit and overrides m_nHAlign, so the
    // centre bit is never combined with it.
    if (!m_bRightAlignment) {
        if (m_nHAlign == 1)
            style |= CColorEdit::kEsCenter;
        else if (m_nHAlign == 2)
            style |= CColorEdit::kEsRight;
    }
    return style;
}

void CVyxCtrlEdit::ApplyEditorFont()
{
    if (m_pEditor)
        m_pEditor->setFont(MakeFont(EditorFontHeight()));
}

QIcon CVyxCtrlEdit::ListButtonIcon()
{
    // Painted once, on first use, and shared by all fields. The loop runs y over 3, 6, 9 and 12,
    // giving four rows of a small box with a line beside it.
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(40, 40, 120));
        for (int y = 3; y <= 12; y += 3) {
            p.drawRect(2, y - 1, 2, 2);
            p.drawLine(6, y, 13, y);
        }
        return QIcon(pm);
    }();
    return icon;
}

// Opens editors over the chain, or over this field alone with thisOnly. One editor that cannot be
// created makes the result false but does not stop the others. Calling it again is harmless for
// fields already open, because they are skipped.
bool CVyxCtrlEdit::Edit(bool visible, bool thisOnly)
{
    // The chain is walked without recursion; each field once.
    std::vector<CVyxCtrlEdit*> fields = thisOnly ? std::vector<CVyxCtrlEdit*>{this} : Chain(false);
    bool result = true;
    for (std::size_t fi = 0; fi < fields.size(); ++fi) {
        CVyxCtrlEdit* f = fields[fi];
        if (f->m_bReadOnly || f->m_pEditor)
            continue;
        QWidget* host = f->m_pParentWnd ? f->m_pParentWnd->HostWidget() : nullptr;
        CVyxRect r = f->EditorRect();
        // Has to come before the editor is constructed below: this call may change m_bNumeric and
        // m_nTextLength.
        const std::uint32_t style = f->GetEditorStyle(visible);
        int buttonId = 0;
        // Only a visible editor of sub types 8 to 55 can get a button; for the rest buttonId stays
        // 0 and no room is added.
        if (visible && f->m_eSubType >= 8 && f->m_eSubType <= 55)
            buttonId = EditSubTypeButtonId(f->m_eSubType);
        int buttonWidth = 0;
        if (buttonId != 0) {
            const int h = r.bottom - r.top;
            auto* button = new QToolButton(host);
            button->setObjectName(QString::number(buttonId));
            button->setText(QStringLiteral("..."));
            // The signature path button is as high as the field and half as wide again: a field 20
            // high gets a button 30 wide. The other sub types get a fixed 18 by 18 button with the
            // list icon.
            buttonWidth = 3 * h / 2;
            if (f->m_eSubType != kEditSignpathWithBtn) {
                button->setText({});
                button->setIcon(ListButtonIcon());
                button->setIconSize(QSize(16, 16));
                buttonWidth = 18;
            }
            button->resize(buttonWidth, f->m_eSubType != kEditSignpathWithBtn ? 18 : h);
            IPageWindow* wnd = f->m_pParentWnd;
            // The button shows its command's state from the start.
            if (wnd)
                button->setEnabled(wnd->IsCommandEnabled(buttonId));
            // The lambda holds the window and the command number, not the field, so a click does
            // not reach through a field pointer. The button is its context object, so the
            // connection ends with the button.
            QObject::connect(button, &QToolButton::clicked, button, [wnd, buttonId] {
                if (wnd)
                    wnd->SendCommand(buttonId);
            });
            f->m_pListButton = button;
            // The editor's rectangle is widened by the button on the side where the button sits,
            // so the strip it takes does not come out of the field's own width.
            if (EditSubTypeButtonLeft(f->m_eSubType))
                r.left -= buttonWidth;
            else
                r.right += buttonWidth;
        }
        auto* editor = new CColorEdit(f, true, f->m_bNumeric, f->m_nDecimals);
        if (!editor->Create(style, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), host, kEditEditorId)) {
            delete editor;
            result = false;
            continue;
        }
        // Set only after Create has succeeded, and before ApplyEditorFont, which does nothing
        // while m_pEditor is null.
        f->m_pEditor = editor;
        editor->SetBackgroundColor(kEditEditorBackground);
        if (f->m_pListButton) {
            f->m_pListButton->resize(buttonWidth, f->m_pListButton->height());
            AttachBuddyButton(editor, f->m_pListButton, EditSubTypeButtonLeft(f->m_eSubType) ? 1 : 2);
        }
        f->ApplyEditorFont();
        // A font taller than the editor grows it evenly up and down.
        const int need = QFontMetrics(editor->font()).height() + 2 * editor->frameWidth() + 2;
        const int d = need - editor->height();
        // With 25 pixels needed and 20 there, d is 5: the top moves up by 2 and the height grows
        // by 5, which leaves 3 below. An editor that is high enough is not shrunk.
        if (d > 0)
            editor->setGeometry(editor->x(), editor->y() - d / 2, editor->width(), editor->height() + d);
        // A zip code is domestic unless the field just before it is a country with a value other
        // than HU or Magyarország; an empty country counts as domestic. Domestic codes take four
        // digits, foreign ones any characters up to m_nTextLength.
        if (f->m_eSubType == kEditZipCode) {
            const CVyxCtrlEdit* prev = f->PrevField();
            f->m_bDomestic = true;
            if (prev && EditIsCountry(prev->m_eSubType))
                f->m_bDomestic = prev->m_strValue.isEmpty() || prev->m_strValue == QStringLiteral("HU") ||
                                 prev->m_strValue == QStringLiteral("Magyarország");
            editor->SetNumericOnly(f->m_bDomestic);
            editor->LimitText(f->m_bDomestic ? 4 : f->m_nTextLength);
        } else {
            // A length of 0 sets no limit, and right-aligned fields get none from here either.
            if (!f->m_bRightAlignment && f->m_nTextLength != 0)
                editor->LimitText(f->m_nTextLength);
            // OwnerKeyDown reads this flag to decide whether emptying the country also empties the
            // fields behind it.
            if (EditIsCountry(f->m_eSubType))
                f->m_bDomestic = f->m_strValue.isEmpty() || f->m_strValue == QStringLiteral("HU") ||
                                 f->m_strValue == QStringLiteral("Magyarország");
        }
        // A text kept as read because it is no number is not padded as one.
        if (f->m_eSubType != kEditZipCode && f->m_eSubType != kEditDistrict && f->m_eSubType != kEditTeaor &&
            f->m_eSubType != kEditNyelvek && f->m_bNumeric && f->m_eDrawType == kEditDrawStructured &&
            f->m_eLeadingZeroes != kLzNone && vyxedit::IsNumberText(f->m_strValue) &&
            vyxedit::ParseNumber(f->m_strValue) > 0)
            f->m_strValue = vyxedit::Pad(f->m_strValue, f->m_eLeadingZeroes, f->m_nTextLength - int(f->m_strValue.size()));
        // Taken after the padding, so the filled-up number counts as the starting text, not as
        // something typed.
        f->m_strEditStart = f->m_strValue;
        if (thisOnly) {
            editor->SetText(f->m_strValue);
            editor->SetSel(0, -1);
            editor->ensureCursorVisible();
        }
    }
    // The last field is the one to ask, because FillChainEditors walks the previous links back
    // from it to find the whole chain.
    if (!thisOnly)
        fields.back()->FillChainEditors();
    return result;
}

// Fills the editors from the head of the chain up to this field. The walk ends at the first
// multi-line editor, which receives the joined text of its run, or after an open kEditTeaor
// editor; editors behind that point are not touched. False means it ended that way, or that the
// last field visited is a kEditTeaor.
bool CVyxCtrlEdit::FillChainEditors()
{
    // From the first field forward (the order the previous-link recursion fills them in).
    std::vector<CVyxCtrlEdit*> order;
    {
        QSet<const CVyxCtrlEdit*> seen;
        for (CVyxCtrlEdit* f = this; f && !seen.contains(f); f = f->PrevField()) {
            // Each field found on the way back goes to the front of the list, so the loop below
            // runs from the head of the chain to this field.
            seen.insert(f);
            order.insert(order.begin(), f);
        }
    }
    bool result = true;
    for (CVyxCtrlEdit* f : order) {
        result = f->m_eSubType != kEditTeaor;
        if (!f->m_pEditor)
            continue;
        if (!f->m_pEditor->IsMultiLine()) {
            f->m_pEditor->SetText(f->m_strValue);
            f->m_pEditor->SetSel(0, -1);
            f->m_pEditor->ensureCursorVisible();
            if (!result)
                return false;
            continue;
        }
        QString text;
        const std::vector<CVyxCtrlEdit*> chain = f->Chain(false);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // The first field is taken whatever its sub type; after it the run lasts only as long
            // as the fields are kEditTextNextItem.
            if (i > 0 && chain[i]->m_eSubType != kEditTextNextItem)
                break;
            const QString& v = chain[i]->m_strValue;
            // One space joins two parts unless either side already has a blank at the seam or is
            // empty: "ab" and "cd" give "ab cd", while "ab " and "cd" gain no second blank.
            if (!text.isEmpty() && !v.isEmpty() && !text.back().isSpace() && !v.front().isSpace())
                text += u' ';
            text += v;
        }
        f->m_pEditor->SetText(text);
        f->m_pEditor->moveCursor(QTextCursor::Start);
        f->m_pEditor->SetSel(0, -1);
        f->m_pEditor->ensureCursorVisible();
        return false;
    }
    return result;
}

bool CVyxCtrlEdit::OnClicked()
{
    if (m_pEditor || g_bDesignerMode)
        return false;
    // The head of the chain decides for all: when it is read-only or not enabled, a click on a
    // later field opens nothing.
    CVyxCtrlEdit* first = FirstField();
    if (first->m_bReadOnly || !first->m_bEnEdit)
        return false;
    first->Edit(true, false);
    // This field may still have no editor, for instance when it is read-only itself. The click
    // then counts as handled without any focus being set.
    if (m_pEditor) {
        m_pEditor->setFocus();
        m_pEditor->SetSel(0, -1);
        m_pEditor->ensureCursorVisible();
    }
    return true;
}

void CVyxCtrlEdit::SetZoom(double zoom)
{
    // Stored even when no editor is open, because drawing takes its font height from m_dZoom too.
    m_dZoom = zoom;
    if (!m_pEditor)
        return;
    CVyxRect r = EditorRect();
    if (m_pListButton && m_eSubType >= 8 && m_eSubType <= 55) {
        const int w = 3 * (r.bottom - r.top) / 2;
        r.right += w;
        SetBuddyButtonWidth(m_pEditor, w);
    }
    m_pEditor->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ApplyEditorFont();
}

// Appends to out, which is not emptied first. A single-line editor contributes its whole text and
// ends the walk; a multi-line one contributes its first line, and the walk goes on to the next
// field if the sub types belong together. With clear, only the multi-line editors passed on the
// way are emptied.
void CVyxCtrlEdit::GetEditorText(QString& out, bool clear)
{
    QSet<const CVyxCtrlEdit*> seen;
    for (CVyxCtrlEdit* f = this; f && !seen.contains(f);) {
        seen.insert(f);
        if (f->m_pEditor) {
            if (!f->m_pEditor->IsMultiLine()) {
                out += f->m_pEditor->Text();
                return;
            }
            out += f->m_pEditor->Line(0);
            if (clear)
                f->m_pEditor->SetText({});
        }
        CVyxCtrlEdit* next = f->NextField();
        if (!next)
            return;
        const int a = f->m_eSubType;
        const int b = next->m_eSubType;
        // Sub types that may run on into a neighbour not settled by the tests below. Codes 1 to 7,
        // 11, 24 and everything above 55 are left out, so a run standing on 9 goes on while one
        // standing on 11 ends.
        const auto other = [](int s) { return s == 0 || (s >= 8 && s <= 10) || (s >= 12 && s <= 23) || (s >= 25 && s <= 55); };
        bool go = false;
        // The order of the tests matters: an equal sub type or a continuation field is accepted
        // first, so two neighbours of sub type 3 stay together although 2 to 5 otherwise start
        // something new.
        if (b == a || b > 55 || b == kEditTextNextItem || b == kEditMultiline || b == kEditSignpathWithBtn ||
            (EditIsCountry(a) && EditIsCountry(b)))
            go = true;
        else if ((b >= 2 && b <= 5) || EditIsCountry(b))
            go = false;
        else
            go = other(a);
        if (!go)
            return;
        f = next;
    }
}

// Backs up to the first neighbouring field of the same sub type and reads from there, so any field
// of a run yields the whole run's text. Without an open editor here, out stays as it was.
void CVyxCtrlEdit::GetRunEditorText(QString& out, bool clear)
{
    if (!m_pEditor)
        return;
    CVyxCtrlEdit* start = this;
    QSet<const CVyxCtrlEdit*> seen{this};
    while (CVyxCtrlEdit* prev = start->PrevField()) {
        if (seen.contains(prev) || prev->m_eSubType != m_eSubType)
            break;
        seen.insert(prev);
        start = prev;
    }
    start->GetEditorText(out, clear);
}

void CVyxCtrlEdit::SetFirstEditorText(const QString& text)
{
    if (!m_pEditor)
        return;
    // Only a multi-line editor at the head takes the text; with a single-line one the call changes
    // nothing.
    CVyxCtrlEdit* first = FirstField();
    if (first->m_pEditor && first->m_pEditor->IsMultiLine())
        first->m_pEditor->SetText(text);
}

void CVyxCtrlEdit::SetEditFont(const QFont&)
{
}

// Takes the editor and its button off the screen without reading the text, so whatever is to be
// kept must already be in m_strValue. Calling it with nothing open only rebuilds the tree label.
void CVyxCtrlEdit::CloseEditor()
{
    if (m_pEditor) {
        CColorEdit* editor = m_pEditor;
        // Cleared before the widget is touched, so code reached while it closes finds the field
        // without an editor.
        m_pEditor = nullptr;
        const QRect g = editor->geometry();
        // The widget can outlive this call through deleteLater, so it must let go of the field
        // first.
        editor->DetachOwner();
        // A shown editor may be closing from inside its own key handler: delete it later. A
        // hidden one (opened to measure lines) never gets keys and goes at once.
        if (!editor->isHidden()) {
            editor->hide();
            editor->deleteLater();
        } else {
            delete editor;
        }
        if (m_pParentWnd)
            m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
    }
    if (m_pListButton) {
        QToolButton* button = m_pListButton;
        m_pListButton = nullptr;
        const QRect g = button->geometry();
        button->hide();
        button->deleteLater();
        if (m_pParentWnd)
            m_pParentWnd->InvalidateRect(CVyxRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, true);
    }
    RebuildTreeLabel();
}

// For an attachment name: fills in the language and the count within the nearest enclosing control
// block, or empties both when the name is back at its default. If the count is an edit field,
// source, numeric and amount are redirected to it, so that EndEdit reports the count and not the
// name. Without such a block the three stay as the caller set them.
void CVyxCtrlEdit::AttachmentRule(CVyxCtrlEdit*& source, bool& numeric, double& amount)
{
    QSet<const CKvrNode*> seen;
    for (CKvrNode* n = m_pParent; n && !seen.contains(n); n = n->m_pParent) {
        seen.insert(n);
        auto* group = n->m_nKind == CKvrNode::kControl ? dynamic_cast<CVyxCtrlGroup*>(n) : nullptr;
        if (!group || group->m_eSubType != CVyxCtrlGroup::kControlBlock)
            continue;
        const bool isDefault = m_strValue == m_strDefault;
        const auto apply = [&](const QString& path, const QString& text) -> CVyxCtrl* {
            auto* c = dynamic_cast<CVyxCtrl*>(group->FindByXmlPath(path));
            if (!c)
                return nullptr;
            // A name at its default empties the control whatever it holds. Otherwise the text goes
            // in only where the control still has its default, so a count the user has changed to
            // 3 is not put back to 1.
            if (isDefault)
                c->SetFullValue(QString());
            else if (c->GetValue() == c->GetDefault())
                c->SetFullValue(text);
            return c;
        };
        apply(QStringLiteral("melleklet:Nyelv"), QStringLiteral("magyar"));
        if (CVyxCtrl* count = apply(QStringLiteral("Darab"), QStringLiteral("1"))) {
            if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(count)) {
                source = edit;
                numeric = true;
                amount = vyxedit::ParseNumber(edit->GetValue());
            }
        }
        return;
    }
}

// Settles and closes every open editor from this field on. For each one the value is fixed first,
// as that needs the editor's text, then the editor is closed, and only then is the summary told.
void CVyxCtrlEdit::EndEdit()
{
    CTraceScope scope(u"CVyxCtrlEdit::EndEdit");
    // The chain's editors are ended one after the other (no recursion along the links).
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    // A boxed chain is checked whole while its editors are open, whichever group ends first.
    NameBoxedChainNotNumber();
    for (CVyxCtrlEdit* f : chain) {
        if (!f->m_pEditor)
            continue;
        bool numeric = f->m_bNumeric;
        double amount = 0;
        // Edit opens nothing on a read-only field, so one found here became read-only while it was
        // being edited; it goes back to its default.
        if (f->m_bReadOnly) {
            f->m_strValue = f->m_strDefault;
        } else if (f->m_bNumeric) {
            // Only a number the user typed or changed is normalised: a value passed through as it
            // stood (one kept as read because it is no number, or one read with more decimals
            // or digits than the field gives a typed one) stays as it is. A text changed into one
            // that is still no number (a key added to a text kept as read) stays as typed too,
            // and is named: read as a number it would store one nobody typed.
            const bool changed = !f->KeptSinceEditorOpened();
            const QString typed = f->ChainNumberText();
            const bool notNumber = changed && !vyxedit::IsNumberText(typed);
            numeric = f->NormaliseNumber(changed && !notNumber);
            if (notNumber && !f->InBoxedNumberChain())
                f->NameTypedNotNumber(typed);
        } else if (f->m_eSubType == kEditSignpathWithBtn && f->m_pEditor->Text().isEmpty()) {
            // Emptying the signature path drops the certificate and the attached file along with
            // the value.
            f->DeleteCertificate();
            f->m_strAttachedFile.clear();
            f->m_strValue.clear();
        }
        f->CloseEditor();
        CVyxCtrlEdit* source = f;
        if (f->m_eSubType == kEditMellekletNeve)
            f->AttachmentRule(source, numeric, amount);
        if (!source->m_strSummary.isEmpty()) {
            // The amount: the number of a numeric field (0 when read-only), else whether it is filled.
            if (source == f)
                amount = !numeric ? 0.0 : f->m_bReadOnly ? 0.0 : vyxedit::ParseNumber(f->m_strValue);
            if (!numeric)
                amount = source->GetValue().isEmpty() ? 0.0 : 1.0;
            source->ReportToSummary(SummaryReport::EndEdit, amount);
            if (s_summaryHook)
                s_summaryHook(source, numeric, amount);
        }
    }
}

// Tells whether a text fits the field's width. Fields whose text sits in cells, scrolls or runs on
// into the next field accept any text; otherwise an editor does the measuring, the open one if
// there is one.
bool CVyxCtrlEdit::TakesOneLine(const QString& text)
{
    if (m_eDrawType != kEditDrawNormal && m_eDrawType != kEditDrawCurrency)
        return true;
    const std::uint32_t style = GetEditorStyle(false);
    if (style & (CColorEdit::kEsMultiline | CColorEdit::kEsAutoHScroll))
        return true;
    if (m_pEditor)
        return m_pEditor->FitsWidth(text);
    // Measured by an editor as the field would open it, never shown (also for a read-only field,
    // which opens none of its own).
    QWidget* host = m_pParentWnd ? m_pParentWnd->HostWidget() : nullptr;
    const CVyxRect r = EditorRect();
    CColorEdit probe(this, false, false, 0);
    probe.Create(style & ~std::uint32_t(kWsVisible), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), host, 0);
    probe.setFont(MakeFont(EditorFontHeight()));
    // A widget never shown lays out its text area only when asked.
    QResizeEvent resize(probe.size(), QSize());
    QCoreApplication::sendEvent(&probe, &resize);
    const bool fits = probe.FitsWidth(text);
    // The probe is destroyed on return and must not call back into the field while it goes.
    probe.DetachOwner();
    return fits;
}

// ---- the editor's owner callbacks

bool CVyxCtrlEdit::OwnerNormalBox(const CColorEdit& editor, QFont& font, int& width) const
{
    // Cells hold one character each whatever their width: the text length limits them.
    if (m_eDrawType != kEditDrawNormal && m_eDrawType != kEditDrawCurrency)
        return false;
    const int height = m_pParentWnd ? m_pParentWnd->ScaleFontHeight(m_lf.lfHeight, false) : m_lf.lfHeight;
    font = editor.font();
    font.setPixelSize(std::max(1, std::abs(height)));
    // The text area grows and shrinks with the field; what the editor adds around it (frame,
    // margins, a button's strip) stays the same at every zoom.
    const CVyxRect shown = GetRect();
    // Without a window or a page this stays equal to the shown rectangle, and the width comes out
    // as the editor's present text area.
    CVyxRect normal = shown;
    if (m_pParentWnd && m_pPage)
        normal = vyxgeom::WindowRect(m_rcPos, PageHeight(), 1.0, m_pParentWnd->LogicalDpiX(), m_pParentWnd->LogicalDpiY());
    // A field shown 300 wide with a text area of 294, and 150 wide at zoom 1, gives 294 - 300 +
    // 150 = 144: the 6 pixels around the text are not scaled.
    width = editor.ClientWidth() - std::abs(shown.right - shown.left) + std::abs(normal.right - normal.left);
    return true;
}

// True means the key has been dealt with here and the editor must not act on it again.
bool CVyxCtrlEdit::OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers)
{
    // Backspace at the very start of a linked field, with nothing selected, deletes at the end of
    // the previous field. If that one has no editor, the key is swallowed.
    if (key == Qt::Key_Backspace && m_eSubType == kEditStandard && m_idConnectedPrev.ID() != 0 &&
        editor->SelStart() == 0 && editor->SelEnd() == 0) {
        if (CVyxCtrlEdit* prev = PrevField()) {
            if (!prev->m_pEditor)
                return true;
            CColorEdit* pe = prev->m_pEditor;
            const int len = int(pe->Line(0).size());
            pe->SetSel(len, len);
            pe->ensureCursorVisible();
            pe->setFocus();
            // The Backspace goes to the previous editor only.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            QCoreApplication::sendEvent(pe, &press);
            return true;
        }
    }
    QString text;
    bool used = false;
    if (key == Qt::Key_Backspace) {
        // Read before the key takes effect. The press that deletes the last character still sees
        // text, so only a further press in an empty editor reaches the clearing below.
        text = editor->Text();
    } else if (key == Qt::Key_Delete) {
        text = editor->Text();
        editor->DeleteByHand();
        // The deletion has just been done by hand, so the editor must not repeat it.
        used = true;
    } else {
        return false;
    }
    // A key pressed in an empty field empties all the fields linked behind it, open or not. A
    // domestic country is the exception: its empty value is an ordinary state, and the address
    // behind it stays.
    if (text.isEmpty() && !(EditIsCountry(m_eSubType) && m_bDomestic)) {
        QSet<const CVyxCtrlEdit*> seen{this};
        for (CVyxCtrlEdit* f = NextField(); f && !seen.contains(f); f = f->NextField()) {
            seen.insert(f);
            if (f->m_pEditor && f->m_pEditor != editor) {
                f->m_pEditor->SetSel(0, -1);
                f->m_pEditor->Clear();
            }
            f->SetFullValue(QString());
        }
    }
    return used;
}
