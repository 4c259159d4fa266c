#include "blockdocs/RichEditCtrlX.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/Trace.h"
#include "widgets/CBaseDialogEx.h"
#include "widgets/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr TextRange kNotFound{-1, -1};

// Case-sensitive search in the page text. Forward: the first match starting at or after from.
// Backward: the last match lying wholly before from. -1 when there is none.
int FindInText(const QString& text, QStringView what, int from, bool forward)
{
    const int length = int(text.size());
    from = std::clamp(from, 0, length);
    if (forward)
        return int(text.indexOf(what, from));
    const int last = from - int(what.size());
    return last < 0 ? -1 : int(text.lastIndexOf(what, last));
}

// The 11 characters at start form a control opening: "@C", eight digits' room, "[".
bool IsOpeningAt(const QString& text, int start)
{
    return start >= 0 && start + CRichEditCtrlX::kOpeningLength <= text.size() &&
           text[start + CRichEditCtrlX::kOpeningLength - 1] == u'[';
}

TextRange FindBlockMarkerIn(const QString& text, int from, bool forward)
{
    int pos = from;
    for (;;) {
        const int tilde = FindInText(text, u"~", pos, forward);
        if (tilde < 0)
            return kNotFound;
        const int at = FindInText(text, u"@B", tilde, false);
        if (at >= 0 && tilde + 1 - at == CRichEditCtrlX::kBlockMarkerLength)
            return {at, tilde + 1};
        if (forward) {
            pos = tilde + 1;
        } else {
            // No "@B" before this "~": none before any earlier one either. Otherwise the next
            // earlier "~" is tried, so a stray "~" after a marker does not hide the marker.
            if (at < 0)
                return kNotFound;
            pos = tilde;
        }
    }
}

TextRange FindControlMarkerIn(const QString& text, int from, bool forward)
{
    if (forward) {
        int pos = from;
        for (;;) {
            const int open = FindInText(text, u"@C", pos, true);
            if (open < 0)
                return kNotFound;
            if (IsOpeningAt(text, open)) {
                const int close = FindInText(text, u"]C~", open, true);
                if (close < 0)
                    return {open, open};
                return {open, close + CRichEditCtrlX::kClosingLength};
            }
            pos = open + 2;
        }
    }
    const int close = FindInText(text, u"]C~", from, false);
    if (close < 0)
        return kNotFound;
    int open = FindInText(text, u"@C", close, false);
    while (open >= 0 && !IsOpeningAt(text, open))
        open = FindInText(text, u"@C", open, false);
    if (open < 0)
        return kNotFound;
    return {open, close + CRichEditCtrlX::kClosingLength};
}

bool IsFound(const TextRange& range)
{
    return range.first >= 0 && range.second > range.first;
}

} // namespace

CRichEditCtrlX::CRichEditCtrlX(QWidget* parent) : CBaseRichEditCtrl(parent) {}

CBasePageDlg* CRichEditCtrlX::PageWindow() const
{
    return qobject_cast<CBasePageDlg*>(parentWidget());
}

void CRichEditCtrlX::ClearMarkerFormat(QTextCharFormat& format)
{
    format.clearProperty(rtf::ProtectedProperty);
    format.clearProperty(rtf::HiddenProperty);
    format.clearProperty(kMarkerTagProperty);
}

QString CRichEditCtrlX::MarkerText(int from) const
{
    if (!m_bMarkersTagged)
        return document()->toPlainText();
    // Only the tagged characters are read, from the paragraph holding from on.
    const int length = std::max(0, document()->characterCount() - 1);
    QString tagged(length, QChar(0));
    // Whether a character format carries the tag, once per format (a page has few): reading a
    // fragment's format copies it, its index does not.
    std::vector<signed char> tagOf;
    for (QTextBlock block = document()->findBlock(std::clamp(from, 0, length)); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int index = fragment.charFormatIndex();
            if (index < 0)
                continue;
            if (std::size_t(index) >= tagOf.size())
                tagOf.resize(std::size_t(index) + 1, -1);
            signed char& known = tagOf[std::size_t(index)];
            if (known < 0)
                known = fragment.charFormat().boolProperty(kMarkerTagProperty) ? 1 : 0;
            if (!known)
                continue;
            const QString text = fragment.text();
            const int at = std::clamp(fragment.position(), 0, length);
            const int count = std::clamp(int(text.size()), 0, length - at);
            std::copy(text.cbegin(), text.cbegin() + count, tagged.begin() + at);
        }
    return tagged;
}

int CRichEditCtrlX::LineTopAt(int position) const
{
    EnsureLayoutWidth();
    QTextDocument* doc = document();
    const int last = std::max(0, doc->characterCount() - 1);
    const QTextBlock block = doc->findBlock(std::clamp(position, 0, last));
    if (!block.isValid())
        return PosFromChar(position).y();
    // The line's top in the document, as the editor's caret rectangle has it (rounded in the
    // editor's scrolled pixels), then zoomed as PosFromChar does.
    const QRectF box = doc->documentLayout()->blockBoundingRect(block); // lays the block out
    double y = box.top();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(std::clamp(position, 0, last) - block.position());
        if (line.isValid())
            y += line.y();
    }
    return DocumentToViewport(QPointF(0, qRound(y))).toPoint().y();
}

std::vector<TextRange> CRichEditCtrlX::BlockMarkers() const
{
    const QString text = MarkerText();
    std::vector<TextRange> markers;
    for (int from = 0;;) {
        const TextRange marker = FindBlockMarkerIn(text, from, true);
        if (marker.first < 0)
            break;
        markers.push_back(marker);
        from = marker.second;
    }
    return markers;
}

void CRichEditCtrlX::TagMarkers(int start, int end)
{
    const int length = std::max(0, document()->characterCount() - 1);
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    // The markers by their characters, within the range only (its text alone is read: the
    // layout tags each block's text as it appends it). Paragraph ends read as U+2029, one
    // position each, as everywhere.
    QTextCursor range(document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    const QString part = range.selectedText();
    std::vector<TextRange> found;
    for (int from = 0;;) {
        const TextRange marker = FindBlockMarkerIn(part, from, true);
        if (marker.first < 0)
            break;
        found.push_back(marker);
        from = marker.second;
    }
    for (int from = 0;;) {
        const int open = FindInText(part, u"@C", from, true);
        if (open < 0)
            break;
        if (IsOpeningAt(part, open)) {
            found.emplace_back(open, open + kOpeningLength);
            from = open + kOpeningLength;
        } else {
            from = open + 2;
        }
    }
    for (int from = 0;;) {
        const int close = FindInText(part, u"]C~", from, true);
        if (close < 0)
            break;
        found.emplace_back(close, close + kClosingLength);
        from = close + kClosingLength;
    }
    QTextCharFormat tag;
    tag.setProperty(kMarkerTagProperty, true);
    for (const TextRange& marker : found) {
        QTextCursor cursor(document());
        cursor.setPosition(start + marker.first);
        cursor.setPosition(start + marker.second, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(tag);
    }
}

TextRange CRichEditCtrlX::FindBlockMarker(int from, bool forward) const
{
    return FindBlockMarkerIn(MarkerText(), from, forward);
}

TextRange CRichEditCtrlX::FindControlMarker(int from, bool forward) const
{
    return FindControlMarkerIn(MarkerText(), from, forward);
}

TextRange CRichEditCtrlX::FindBlockMarkerById(const CBlock* block) const
{
    // An ID beyond four hex digits has no marker in the page.
    if (!block || block->ID < 0 || block->ID > 0xFFFF)
        return kNotFound;
    const QString marker = QString::asprintf("@B%04x~", unsigned(block->ID));
    const int at = FindInText(MarkerText(), marker, 0, true);
    return at < 0 ? kNotFound : TextRange{at, at + kBlockMarkerLength};
}

TextRange CRichEditCtrlX::FindControlMarkerOf(int from, const CSzerCtrl* control) const
{
    if (!control || control->BlockID < 0 || control->BlockID > 0xFFFF || control->ID < 0 || control->ID > 0xFFFF)
        return kNotFound;
    // Both searches run forward from the position: the text before it is not read.
    const QString text = MarkerText(from);
    const QString opening = QString::asprintf("@C%04x%04x[", unsigned(control->BlockID), unsigned(control->ID));
    const int open = FindInText(text, opening, from, true);
    if (open < 0)
        return kNotFound;
    const int close = FindInText(text, u"]C~", open + kOpeningLength, true);
    if (close < 0)
        return {open, open + kOpeningLength};
    return {open, close + kClosingLength};
}

TextRange CRichEditCtrlX::FindFirstOrLastControlMarker(bool first) const
{
    const QString text = MarkerText();
    return first ? FindControlMarkerIn(text, 0, true) : FindControlMarkerIn(text, int(text.size()), false);
}

TextRange CRichEditCtrlX::ControlAt(int position, bool inclusiveEnd) const
{
    const QString text = MarkerText();
    // Control by control from the first; each search starts at the previous control's end, so
    // the walk always advances.
    TextRange range = FindControlMarkerIn(text, 0, true);
    while (IsFound(range) && range.first <= position) {
        if (position < range.second || (inclusiveEnd && position == range.second))
            return range;
        range = FindControlMarkerIn(text, range.second, true);
    }
    return kNotFound;
}

int CRichEditCtrlX::BlockIdOf(const TextRange& marker) const
{
    if (marker.first < 0 || marker.second - marker.first != kBlockMarkerLength)
        return -1;
    return BlockIdIn(document()->toPlainText(), marker);
}

int CRichEditCtrlX::BlockIdIn(const QString& text, const TextRange& marker)
{
    if (marker.first < 0 || marker.second - marker.first != kBlockMarkerLength || marker.second > text.size())
        return -1;
    bool ok = false;
    const int id = text.mid(marker.first + 2, 4).toInt(&ok, 16);
    return ok ? id : -1;
}

bool CRichEditCtrlX::IsExtraCaretStop(int position) const
{
    const QTextDocument* doc = document();
    const int length = doc->characterCount() - 1;
    if (position < kOpeningLength || position + kClosingLength > length)
        return false;
    QString around;
    for (int at = position - kOpeningLength; at < position + kClosingLength; ++at)
        around += doc->characterAt(at);
    return around.startsWith(u"@C") && around.endsWith(u"[]C~");
}

int CRichEditCtrlX::ClampCaret(int position)
{
    const SValueEdges value = ValueAt(position);
    if (!value.IsFound())
        return position;
    const int caret = value.Clamp(position);
    QTextCursor cursor = textCursor();
    cursor.setPosition(caret);
    setTextCursor(cursor);
    return caret;
}

void CRichEditCtrlX::FormatRange(int start, int end, const QTextCharFormat& format)
{
    const int last = document()->characterCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, 0, last);
    if (start >= end)
        return;
    // A cursor of its own: the user's selection stays as it is.
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

void CRichEditCtrlX::SetControlBold(const CSzerCtrl* control, bool bold)
{
    const TextRange range = FindControlMarkerOf(0, control);
    if (!IsFound(range))
        return;
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    FormatRange(range.first + kOpeningLength, range.second - kClosingLength, format);
}

void CRichEditCtrlX::SetControlUnderline(CSzerCtrl* control, bool on)
{
    if (!control)
        return;
    CSzerCtrl* partner = nullptr;
    if (control->Collaborated != -1 && m_pDocument) {
        if (CDataBlock* block = m_pDocument->m_DataMap.value(control->BlockID, nullptr)) {
            if (control->Collaborated < 0 || control->Collaborated >= block->Controls.size())
                throw std::invalid_argument("SetControlUnderline: partner control index out of range");
            partner = block->Controls.at(control->Collaborated);
        }
    }
    TextRange range = FindControlMarkerOf(0, control);
    if (partner) {
        const TextRange other = FindControlMarkerOf(0, partner);
        if (!IsFound(range))
            range = other;
        else if (IsFound(other))
            range = {std::min(range.first, other.first), std::max(range.second, other.second)};
        partner->Underline = on;
    }
    control->Underline = on;
    if (!IsFound(range))
        return;
    QTextCharFormat format;
    format.setUnderlineStyle(on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    FormatRange(range.first, range.second, format);
}

void CRichEditCtrlX::SelectControl(const CSzerCtrl* control, bool wholeValue)
{
    const TextRange range = FindControlMarkerOf(0, control);
    if (!IsFound(range))
        return;
    QTextCursor cursor = textCursor();
    if (wholeValue && range.second - range.first >= kOpeningLength + kClosingLength) {
        cursor.setPosition(range.first + kOpeningLength);
        cursor.setPosition(range.second - kClosingLength, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(range.second);
    }
    setTextCursor(cursor);
}

TextRange CRichEditCtrlX::ControlOfSelection() const
{
    const QTextCursor cursor = textCursor();
    const QString text = MarkerText();
    TextRange range = FindControlMarkerIn(text, 0, true);
    while (IsFound(range) && range.second < cursor.selectionStart())
        range = FindControlMarkerIn(text, range.second, true);
    if (!IsFound(range) || cursor.selectionEnd() < range.first)
        return kNotFound;
    return range;
}

bool CRichEditCtrlX::MoveCaretIntoValue(bool toStart)
{
    const TextRange range = ControlOfSelection();
    if (!IsFound(range) || range.second - range.first < kOpeningLength + kClosingLength)
        return false;
    const SValueEdges value = ValueAt(range.first + kOpeningLength);
    if (!value.IsFound())
        return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(toStart ? value.start : value.end);
    setTextCursor(cursor);
    return true;
}

bool CRichEditCtrlX::MoveCaretToValueStart()
{
    return MoveCaretIntoValue(true);
}

bool CRichEditCtrlX::MoveCaretToValueEnd()
{
    return MoveCaretIntoValue(false);
}

bool CRichEditCtrlX::DeleteSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    const TextRange range = ControlOfSelection();
    if (!IsFound(range))
        return false;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    CSzerCtrl* control = nullptr;
    if (start == range.first + kOpeningLength && end == range.second - kClosingLength) {
        if (CBasePageDlg* page = PageWindow())
            control = page->GetControl(range.first, range.second);
    }
    if (control) {
        // The whole value: the template text comes back, no longer bold.
        StreamInString(control->Text, SFF_SELECTION | SF_TEXT);
        SetControlBold(control, false);
    } else {
        RemoveUnprotected(start, end);
    }
    cursor = textCursor();
    cursor.setPosition(std::min(start, document()->characterCount() - 1));
    setTextCursor(cursor);
    if (auto* contract = dynamic_cast<CSzerzodesmintaDoc*>(m_pDocument))
        contract->UpdateAllMemberBlocks();
    return true;
}

bool CRichEditCtrlX::OutsideValue(int start, int end) const
{
    // Only a field's value takes the user's edits in the body: the text around the fields is
    // the template's, never stored, so an edit there would be lost.
    if (!IsBody())
        return false;
    const SValueEdges value = ValueAt(start);
    return !value.IsFound() || start < value.start || end > value.end;
}

bool CRichEditCtrlX::RemoveUnprotected(int start, int end)
{
    const int last = document()->characterCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, 0, last);
    if (start >= end)
        return false;
    if (OutsideValue(start, end)) {
        NotifyProtected(start, end - start);
        return false;
    }
    // Protected characters (the markers) are never removed by the user.
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() < end && fragment.position() + fragment.length() > start &&
                fragment.charFormat().boolProperty(rtf::ProtectedProperty)) {
                NotifyProtected(start, end - start);
                return false;
            }
        }
    }
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}

bool CRichEditCtrlX::IsBody() const
{
    return objectName() == QLatin1String(kBodyName);
}

void CRichEditCtrlX::GoToControl(bool forward)
{
    const QTextCursor cursor = textCursor();
    const TextRange range = forward ? FindControlMarker(cursor.selectionEnd(), true)
                                    : FindControlMarker(cursor.selectionStart(), false);
    CBasePageDlg* page = PageWindow();
    if (!IsFound(range) || !page)
        return;
    CSzerCtrl* control = page->GetControl(range.first, range.second);
    if (!control)
        return;
    // The middle of the template text, kept inside the value.
    const int valueStart = range.first + kOpeningLength;
    const int valueEnd = std::max(valueStart, range.second - kClosingLength);
    const int caret = std::clamp(valueStart + int(control->Text.size()) / 2, valueStart, valueEnd);
    QTextCursor moved = textCursor();
    moved.setPosition(caret);
    setTextCursor(moved);
    // An optional text is only selected on the tree, not entered.
    page->m_bProcessControl = control->Type != 0;
    page->OnSetSelOnTree(control->BlockID, caret);
    page->m_bProcessControl = true;
}

bool CRichEditCtrlX::HandleKeyDown(const QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    CBasePageDlg* page = PageWindow();
    switch (key) {
    case Qt::Key_Escape:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (page)
            page->PassKeyToView(key, modifiers);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(key == Qt::Key_Home ? MoveCaretToValueStart() : MoveCaretToValueEnd()) && page)
            page->PassKeyToView(key, modifiers);
        return true;
    default:
        break;
    }
    if (!IsBody())
        return false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        GoToControl(key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_bWantReturn)
            return false;
        GoToControl(true);
        return true;
    case Qt::Key_Space: {
        CSzerCtrl* selected = page ? page->GetSelControl() : nullptr;
        if (!selected || (selected->Type != 0 && selected->Type != 11))
            return false;
        page->OnSetSelOnTree(selected->BlockID, textCursor().selectionStart());
        page->OnChangeControl(key, modifiers);
        return true;
    }
    case Qt::Key_Delete: {
        if (DeleteSelection())
            return true;
        QTextCursor cursor = textCursor();
        if (cursor.hasSelection()) {
            RemoveUnprotected(cursor.selectionStart(), cursor.selectionEnd());
            return true;
        }
        // The character after the caret: protected text is refused, anything else is removed
        // as Backspace would from one position further on.
        const int at = cursor.position();
        if (at >= document()->characterCount() - 1)
            return false;
        QTextCursor next(document());
        next.setPosition(at + 1);
        if (next.charFormat().boolProperty(rtf::ProtectedProperty)) {
            NotifyProtected(at, 1);
            return true;
        }
        cursor.setPosition(at + 1);
        setTextCursor(cursor);
        CSzerCtrl* selected = page ? page->GetSelControl() : nullptr;
        if (!(selected && selected->IsUnchanged()))
            RemoveUnprotected(at, at + 1);
        return true;
    }
    case Qt::Key_Backspace: {
        CSzerCtrl* selected = page ? page->GetSelControl() : nullptr;
        return selected && selected->IsUnchanged();
    }
    default:
        return page && page->OnChangeControl(key, modifiers) != 0;
    }
}

void CRichEditCtrlX::MakeBody()
{
    setObjectName(QString::fromLatin1(kBodyName));
    // Undo would bring back or remove markers behind the filter's back; drops bring rich text.
    document()->setUndoRedoEnabled(false);
    setAcceptDrops(false);
}

bool CRichEditCtrlX::IsProtectedAt(int position) const
{
    // The character's own format. (A cursor after a paragraph end would report the next
    // paragraph's first character instead: a closing marker there made the paragraph end the
    // user had just typed read as protected.) A paragraph end is never protected.
    return CharFormatAt(position).boolProperty(rtf::ProtectedProperty);
}

bool CRichEditCtrlX::EditAllowed(int start, int end, bool inserting)
{
    if (IsStreaming())
        return true;
    if (OutsideValue(start, end)) {
        NotifyProtected(start, end - start);
        return false;
    }
    for (int at = start; at < end; ++at) {
        if (IsProtectedAt(at)) {
            NotifyProtected(start, end - start);
            return false;
        }
    }
    if (inserting && IsProtectedAt(start - 1) && IsProtectedAt(end)) {
        // Between two markers only an empty control's value takes text.
        const TextRange range = ControlAt(start, true);
        if (!IsFound(range) || start != range.first + kOpeningLength || end != range.second - kClosingLength) {
            NotifyProtected(start, end - start);
            return false;
        }
    }
    return true;
}

void CRichEditCtrlX::keyPressEvent(QKeyEvent* event)
{
    try {
        if (IsBody() && ChangesText(event)) {
            // Space on a selected option chooses it, wherever the caret stands.
            CBasePageDlg* page = PageWindow();
            const CSzerCtrl* selected = page ? page->GetSelControl() : nullptr;
            const bool choosing = event->key() == Qt::Key_Space && selected && (selected->Type == 0 || selected->Type == 11);
            if (!choosing && !TieSelectionToValue()) {
                event->accept();
                return;
            }
        }
        if (HandleKeyDown(event)) {
            event->accept();
            return;
        }
        if (IsBody()) {
            QTextCursor cursor = textCursor();
            const int start = cursor.selectionStart();
            const int end = cursor.selectionEnd();
            if (event->matches(QKeySequence::Paste)) {
                // Only the page pastes, as plain text into the selected control.
                if (CBasePageDlg* page = PageWindow())
                    page->PasteIntoControl(start, end, true);
                event->accept();
                return;
            }
            if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
                event->accept();
                return;
            }
            const bool ctrl = (event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::AltModifier);
            bool allowed = true;
            if (event->matches(QKeySequence::Cut)) {
                allowed = EditAllowed(start, end, false);
            } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
                if (start == end) {
                    QTextCursor word = cursor;
                    const bool back = event->key() == Qt::Key_Backspace;
                    const bool wholeWord = (event->modifiers() & Qt::ControlModifier) != 0;
                    word.movePosition(back ? (wholeWord ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter)
                                           : (wholeWord ? QTextCursor::EndOfWord : QTextCursor::NextCharacter),
                                      QTextCursor::KeepAnchor);
                    allowed = EditAllowed(word.selectionStart(), word.selectionEnd(), false);
                } else {
                    allowed = EditAllowed(start, end, false);
                }
            } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_bWantReturn && !ctrl) {
                // A paragraph of the value; Shift+Enter a line break within one, as the editor
                // makes them, in the value's format.
                if (EditAllowed(start, end, true))
                    TypeIntoValue((event->modifiers() & Qt::ShiftModifier) ? QString(QChar::LineSeparator) : QStringLiteral("\n"));
                event->accept();
                return;
            } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
                if (ctrl) {
                    // A shortcut the editor may act on: only where typing would be allowed.
                    allowed = EditAllowed(start, end, true);
                } else {
                    if (EditAllowed(start, end, true))
                        TypeIntoValue(event->text());
                    event->accept();
                    return;
                }
            }
            if (!allowed) {
                event->accept();
                return;
            }
        }
        CBaseRichEditCtrl::keyPressEvent(event);
    } catch (const std::exception& error) {
        // A broken page never takes the program down: the key is dropped.
        TracePrint(u"CRichEditCtrlX: key skipped: %s\n", QString::fromUtf8(error.what()));
        event->accept();
    }
}

void CRichEditCtrlX::inputMethodEvent(QInputMethodEvent* event)
{
    // A read-only control (the footnotes) takes no composed text either.
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (IsBody() && !event->commitString().isEmpty()) {
        if (!TieSelectionToValue()) {
            event->accept();
            return;
        }
        // Composed text replaces a template text as a typed key does.
        if (CBasePageDlg* page = PageWindow())
            page->OnChangeControl(event->commitString().at(0).unicode(), Qt::NoModifier);
        const QTextCursor cursor = textCursor();
        if (!EditAllowed(cursor.selectionStart(), cursor.selectionEnd(), true)) {
            event->accept();
            return;
        }
        if (event->replacementLength() == 0) {
            // The committed text as a typed key puts it, in the value's format; a composition
            // begun with it goes on in the editor.
            TypeIntoValue(event->commitString());
            if (!event->preeditString().isEmpty()) {
                QInputMethodEvent rest(event->preeditString(), event->attributes());
                CBaseRichEditCtrl::inputMethodEvent(&rest);
            }
            event->accept();
            return;
        }
    }
    CBaseRichEditCtrl::inputMethodEvent(event);
}

bool CRichEditCtrlX::canInsertFromMimeData(const QMimeData* source) const
{
    return IsBody() || isReadOnly() ? false : CBaseRichEditCtrl::canInsertFromMimeData(source);
}

void CRichEditCtrlX::insertFromMimeData(const QMimeData* source)
{
    // The body takes pasted text only through the page (plain text into a control); a
    // read-only control none.
    if (IsBody() || isReadOnly())
        return;
    CBaseRichEditCtrl::insertFromMimeData(source);
}

// ---------------------------------------------------------------------------------------------
// Mouse of the body

int CRichEditCtrlX::KeepCaretInValue(int position)
{
    const SValueEdges value = ValueAt(position);
    const QTextCursor cursor = textCursor();
    if (value.IsFound()) {
        // A selection made inside the value (dragged, or kept for the menu) is the user's.
        if (cursor.hasSelection() && cursor.selectionStart() >= value.start && cursor.selectionEnd() <= value.end)
            return cursor.position();
        return ClampCaret(position);
    }
    return cursor.position();
}

bool CRichEditCtrlX::BodyButtonUp(const QPoint& point)
{
    if (m_bDblClk) {
        // The release that ends a double click: the click was handled.
        m_bDblClk = false;
        return false;
    }
    // The block is the one whose marker follows the start of the clicked line.
    const int lineStart = CharFromPos(QPoint(0, point.y()));
    const TextRange marker = FindBlockMarker(lineStart, true);
    const int blockId = BlockIdOf(marker);
    CBasePageDlg* page = PageWindow();
    // A line with no block after it (the page's tail): nothing to select, the release is an
    // ordinary one.
    if (blockId < 0 || !page)
        return true;
    // The page's release handler selects the block's tree item, and the tree's selection handler
    // moves the caret off the field selected before. After a click the caret stands where the user
    // clicked (the press put it there; a live cursor follows any text the handlers rewrite), never
    // at the edge of another block's value, where the next key would go.
    const QTextCursor clicked = textCursor();
    page->OnLButtonUp(mapTo(page, point));
    if (textCursor().anchor() != clicked.anchor() || textCursor().position() != clicked.position())
        setTextCursor(clicked);
    // The character under the pointer, read again: a rewritten text may have moved it.
    const int caret = KeepCaretInValue(CharFromPos(point));
    page->OnSetSelOnTree(blockId, caret);
    return true;
}

void CRichEditCtrlX::mousePressEvent(QMouseEvent* event)
{
    try {
        if (IsBody() && event->button() == Qt::LeftButton) {
            m_bDblClk = false;
            // A press inside the selection would start dragging text out of the page: it
            // becomes a plain click.
            QTextCursor cursor = textCursor();
            if (cursor.hasSelection() && !(event->modifiers() & Qt::ShiftModifier)) {
                const int at = CharFromPos(event->position().toPoint());
                if (at >= cursor.selectionStart() && at < cursor.selectionEnd()) {
                    cursor.setPosition(at);
                    setTextCursor(cursor);
                }
            }
        }
        CBaseRichEditCtrl::mousePressEvent(event);
    } catch (const std::exception& error) {
        TracePrint(u"CRichEditCtrlX: button press skipped: %s\n", QString::fromUtf8(error.what()));
        event->accept();
    }
}

void CRichEditCtrlX::mouseDoubleClickEvent(QMouseEvent* event)
{
    try {
        if (IsBody() && event->button() == Qt::LeftButton) {
            m_bDblClk = true;
            const TextRange range = ControlAt(CharFromPos(event->position().toPoint()), true);
            CBasePageDlg* page = PageWindow();
            CSzerCtrl* control = IsFound(range) && page ? page->GetControl(range.first, range.second) : nullptr;
            if (control && control == page->GetSelControl() && range.second - range.first >= kOpeningLength + kClosingLength) {
                // The selected control's whole value, in place of a word.
                QTextCursor cursor = textCursor();
                cursor.setPosition(range.first + kOpeningLength);
                cursor.setPosition(range.second - kClosingLength, QTextCursor::KeepAnchor);
                setTextCursor(cursor);
                event->accept();
                return;
            }
        }
        CBaseRichEditCtrl::mouseDoubleClickEvent(event);
    } catch (const std::exception& error) {
        TracePrint(u"CRichEditCtrlX: double click skipped: %s\n", QString::fromUtf8(error.what()));
        event->accept();
    }
}

void CRichEditCtrlX::mouseReleaseEvent(QMouseEvent* event)
{
    try {
        if (event->button() == Qt::LeftButton) {
            // Only the body reacts to a release; the page's other controls take it silently.
            if (!IsBody() || !BodyButtonUp(event->position().toPoint())) {
                event->accept();
                return;
            }
        }
        CBaseRichEditCtrl::mouseReleaseEvent(event);
    } catch (const std::exception& error) {
        TracePrint(u"CRichEditCtrlX: button release skipped: %s\n", QString::fromUtf8(error.what()));
        event->accept();
    }
}

bool CRichEditCtrlX::CanPasteText() const
{
    if (isReadOnly())
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

std::unique_ptr<QMenu> CRichEditCtrlX::ContextMenuAt(const QPoint& point)
{
    CBasePageDlg* page = PageWindow();
    if (!IsBody() || !page)
        return nullptr;
    const int position = CharFromPos(point);
    const TextRange range = ControlAt(position, false);
    if (!IsFound(range))
        return nullptr;
    CSzerCtrl* control = page->GetControl(range.first, range.second);
    // Optional texts, addresses and exclusive options are chosen by other means; a sequence
    // number is the numbering's.
    if (!control || control->Type == 0 || control->Type == 11 || TakesNoKeys(control))
        return nullptr;
    const int blockId = BlockIdOf(FindBlockMarker(position, true));
    if (blockId < 0)
        return nullptr;
    const int caret = KeepCaretInValue(position);
    page->OnSetSelOnTree(blockId, caret);

    const bool filled = textCursor().hasSelection() && control->EditText != control->Text;
    auto menu = std::make_unique<QMenu>(this);
    const struct
    {
        const char16_t* text;
        int id;
        bool enabled;
    } items[] = {
        {u"Másol", ID_COPY, filled},
        {u"Kivág", ID_CUT, filled},
        {u"Töröl", ID_CLEAR, filled},
        {u"Beilleszt", ID_PASTE, CanPasteText()},
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf16(item.text));
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    return menu;
}

void CRichEditCtrlX::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the body has a menu; the page's other controls show none, as the system's rich
    // edit does.
    event->accept();
    if (!IsBody())
        return;
    try {
        const std::unique_ptr<QMenu> menu = ContextMenuAt(event->pos());
        if (!menu)
            return;
        const QPointer<CRichEditCtrlX> self(this);
        QAction* chosen = menu->exec(event->globalPos());
        // The page may have rebuilt its controls while the menu was open.
        if (chosen && self)
            OnCommand(chosen->data().toInt());
    } catch (const std::exception& error) {
        TracePrint(u"CRichEditCtrlX: context menu skipped: %s\n", QString::fromUtf8(error.what()));
    }
}

void CRichEditCtrlX::ClearSelectedValue()
{
    CBasePageDlg* page = PageWindow();
    if (!page)
        return;
    const QTextCursor cursor = textCursor();
    CSzerCtrl* control = page->GetControl(cursor.selectionStart() - kOpeningLength, cursor.selectionEnd() + kClosingLength);
    if (!control || TakesNoKeys(control))
        return;
    control->EditText = control->Text;
    page->UpdateControlValue(control);
    const TextRange range = FindControlMarkerOf(0, control);
    if (!IsFound(range))
        return;
    QTextCursor middle = textCursor();
    middle.setPosition(((range.first + kOpeningLength) + (range.second - kClosingLength)) / 2);
    setTextCursor(middle);
}

bool CRichEditCtrlX::OnCommand(int id)
{
    switch (id) {
    case ID_COPY:
        copy();
        return true;
    case ID_CUT:
        copy();
        ClearSelectedValue();
        return true;
    case ID_CLEAR:
        ClearSelectedValue();
        return true;
    case ID_PASTE:
        if (CBasePageDlg* page = PageWindow()) {
            const QTextCursor cursor = textCursor();
            page->PasteIntoControl(cursor.selectionStart(), cursor.selectionEnd(), false);
        }
        return true;
    default:
        return false;
    }
}

void CRichEditCtrlX::wheelEvent(QWheelEvent* event)
{
    // The view scrolls the page; the control itself never scrolls.
    if (CBasePageDlg* page = PageWindow()) {
        page->PassWheelToView(event->angleDelta(), event->modifiers());
        event->accept();
        return;
    }
    CBaseRichEditCtrl::wheelEvent(event);
}
