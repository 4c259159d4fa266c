// Where a value's hidden edges are: for a position or a selection of the page's body, the value
// it belongs to and its visible ends. Every road that moves the caret into a value, ties a
// selection to one, formats typed text or reports a change asks here, so that none decides for
// itself which side of a hidden marker a place belongs to.

#include "blockdocs/RichEditCtrlX.h"

#include "blockdocs/Block.h"
#include "widgets/CBaseDialogEx.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

bool CRichEditCtrlX::IsMadeFromParts(const CSzerCtrl* control)
{
    return control && (control->Type == 5 || control->Type == 9);
}

bool CRichEditCtrlX::TakesNoKeys(const CSzerCtrl* control)
{
    // A sequence number is written by the numbering of its list: a text typed there would be
    // saved as the number and lost at the next renumbering.
    return IsMadeFromParts(control) || (control && (control->Type == 2 || control->Type == 3));
}

CRichEditCtrlX::SValueEdges CRichEditCtrlX::ValueAt(int position) const
{
    const TextRange field = ControlAt(position, true);
    if (field.first < 0 || field.second - field.first < kOpeningLength + kClosingLength)
        return {};
    return {field, field.first + kOpeningLength, field.second - kClosingLength};
}

CRichEditCtrlX::SValueSelection CRichEditCtrlX::ValueOfSelection(int anchor, int position) const
{
    if (anchor == position) {
        // A place inside marker text is none the caret can take: it belongs to no value.
        if (!IsCaretStop(position))
            return {};
        const SValueEdges value = ValueAt(position);
        if (!value.IsFound())
            return {};
        const int at = value.Clamp(position);
        return {value, at, at};
    }
    // What the selection shows: the hidden marker text at its ends draws nothing, so a selection
    // that reaches over an opening or a closing marker shows the same as one that stops at the
    // value's side of it.
    const int start = std::min(anchor, position);
    const int end = std::max(anchor, position);
    int first = start;
    while (first < end && IsHiddenAt(first))
        ++first;
    int last = end;
    while (last > first && IsHiddenAt(last - 1))
        --last;
    if (first == last) { // hidden text only: the caret's place
        const SValueEdges value = ValueAt(position);
        if (!value.IsFound())
            return {};
        const int at = value.Clamp(position);
        return {value, at, at};
    }
    const SValueEdges value = ValueAt(first);
    if (!value.IsFound() || first < value.start || last > value.end)
        return {};
    return anchor < position ? SValueSelection{value, first, last} : SValueSelection{value, last, first};
}

QTextCharFormat CRichEditCtrlX::ValueTypingFormat(const SValueEdges& value, int start, int end) const
{
    // A character of the value that shows and carries a character format of its own.
    const QTextDocument* doc = document();
    const auto usable = [&](int at) {
        return value.IsFound() && at >= value.start && at < value.end && doc->characterAt(at) != QChar::ParagraphSeparator &&
               !IsHiddenAt(at);
    };
    int from = -1;
    // The first character replaced, else the nearest one before, else the nearest one after.
    for (int at = start; at < end && from < 0; ++at)
        if (usable(at))
            from = at;
    for (int at = start - 1; from < 0 && at >= value.start; --at)
        if (usable(at))
            from = at;
    for (int at = end; from < 0 && at < value.end; ++at)
        if (usable(at))
            from = at;
    QTextCharFormat format;
    if (from >= 0)
        format = CharFormatAt(from);
    else if (value.IsFound())
        format = CharFormatAt(value.start - 1); // an empty value: the opening marker's, cleared below
    else
        format = textCursor().charFormat();
    ClearMarkerFormat(format);
    return format;
}

QTextCharFormat CRichEditCtrlX::StreamedTextFormat(const QTextCursor& cursor) const
{
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const SValueEdges value = ValueAt(start);
    if (!value.IsFound() || start < value.start || end > value.end)
        return CBaseRichEditCtrl::StreamedTextFormat(cursor);
    return ValueTypingFormat(value, start, end);
}

bool CRichEditCtrlX::TieSelectionToValue()
{
    QTextCursor cursor = textCursor();
    const SValueSelection tied = ValueOfSelection(cursor.anchor(), cursor.position());
    CBasePageDlg* page = PageWindow();
    CSzerCtrl* control =
        tied.value.IsFound() && page ? page->GetControl(tied.value.field.first, tied.value.field.second) : nullptr;
    // Text outside a value is the template's and never stored; so is a field the page has no
    // control for. An address shows the text made from its parts, which change only in the
    // address dialog: text typed there would be lost on the next reading of the file and never
    // reach the address itself. A sequence number is the numbering's, like label text.
    if (!tied.value.IsFound() || (page && !control) || TakesNoKeys(control)) {
        NotifyProtected(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        return false;
    }
    if (tied.anchor != cursor.anchor() || tied.position != cursor.position()) {
        cursor.setPosition(tied.anchor);
        cursor.setPosition(tied.position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    if (control && control != page->GetSelControl()) {
        // The caret walked into the value by keys (or a click on the label left no control
        // selected): its block and control become the selected ones, without what a click on
        // the field does besides (an option toggled, the address dialog).
        const bool process = page->m_bProcessControl;
        page->m_bProcessControl = false;
        page->OnSetSelOnTree(control->BlockID, tied.position);
        page->m_bProcessControl = process;
        page->SetSelControl(control);
    }
    return true;
}

void CRichEditCtrlX::TypeIntoValue(const QString& text)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const QTextCharFormat format = ValueTypingFormat(ValueAt(start), start, cursor.selectionEnd());
    // One edit each: the selection is never seen removed with its value left empty. The editor's
    // own cursor moves past the text with the edit (or the page puts it back after laying the
    // page out again, which leaves this copy behind): it is not set from the copy.
    if (text == u"\n")
        cursor.insertBlock(cursor.blockFormat(), format);
    else
        cursor.insertText(text, format);
    ensureCursorVisible();
}

bool CRichEditCtrlX::ChangesText(const QKeyEvent* event) const
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return true;
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))
        return true;
    const bool ctrl = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    if (ctrl)
        return key == Qt::Key_X || key == Qt::Key_V;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return m_bWantReturn;
    return !event->text().isEmpty() && event->text().at(0).isPrint();
}
