#include "widgets/CBaseRichEditCtrl.h"

#include "core/HungarianChars.h"
#include "widgets/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Draws hidden runs as nothing: transparent and squeezed to no advance. The formats live in the
// layout only, so the document keeps its own and RTF written out is unchanged.
class CHiddenTextHighlighter : public QSyntaxHighlighter
{
public:
    explicit CHiddenTextHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

protected:
    void highlightBlock(const QString& text) override
    {
        (void)text;
        const QTextBlock block = currentBlock();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().boolProperty(rtf::HiddenProperty))
                setFormat(fragment.position() - block.position(), fragment.length(), HiddenDisplay());
        }
    }

private:
    static QTextCharFormat HiddenDisplay()
    {
        QTextCharFormat format;
        format.setForeground(QColor(0, 0, 0, 0));
        format.setFontStretch(1);
        // Spacing is a percentage of the advance; 0 % means "unchanged" to the font engine, and
        // any step above it leaves 1/64 px a character, so the advance is taken away by one
        // step more than all of it (the engine's fixed-point result is then zero).
        format.setFontLetterSpacingType(QFont::PercentageSpacing);
        format.setFontLetterSpacing(-1.0 / 64);
        format.setFontUnderline(false);
        format.setFontStrikeOut(false);
        return format;
    }
};

// Zoom ratios the control accepts, as the system's rich edit does.
constexpr double kMinZoom = 1.0 / 64;
constexpr double kMaxZoom = 64.0;

} // namespace

CBaseRichEditCtrl::CBaseRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    HideHiddenText(document());
    // After the editor's own handler (connected in its constructor): the scroll ranges of a
    // zoomed control are set last.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { AdjustZoomedScrollBars(); });
    // The editor repaints unzoomed rectangles; a zoomed control repaints whole.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { RepaintWhenZoomed(); });
    connect(this, &QTextEdit::selectionChanged, this, [this] { RepaintWhenZoomed(); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { RepaintWhenZoomed(); });
    // The changed range is known before the document is laid out anew, its lines' places after.
    auto changed = std::make_shared<std::pair<int, int>>(-1, -1);
    connect(document(), &QTextDocument::contentsChange, this, [changed](int position, int, int added) {
        changed->first = changed->first < 0 ? position : std::min(changed->first, position);
        changed->second = std::max(changed->second, position + added);
    });
    connect(document(), &QTextDocument::contentsChanged, this, [this, changed] {
        if (changed->first < 0)
            return;
        const auto [start, end] = *changed;
        *changed = {-1, -1};
        RepaintChangedLines(start, end - start);
    });
}

void CBaseRichEditCtrl::HideHiddenText(QTextDocument* document)
{
    if (!document || document->findChild<CHiddenTextHighlighter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* highlighter = new CHiddenTextHighlighter(document);
    highlighter->rehighlight();
}

void CBaseRichEditCtrl::InstallFontSubstitutions()
{
    static const QString serif = QStringLiteral("Liberation Serif");
    for (const QString& family : {QStringLiteral("Times New Roman CE"), QStringLiteral("Times New Roman")}) {
        if (!QFont::substitutes(family).contains(serif))
            QFont::insertSubstitution(family, serif);
    }
}

bool CBaseRichEditCtrl::SetZoom(int numerator, int denominator)
{
    double zoom = 1.0;
    if (numerator != 0 || denominator != 0) {
        if (numerator <= 0 || denominator <= 0)
            return false;
        zoom = double(numerator) / denominator;
        if (zoom < kMinZoom || zoom > kMaxZoom)
            return false;
    }
    if (zoom == m_dZoom)
        return true;
    m_dZoom = zoom;
    ApplyZoom();
    return true;
}

void CBaseRichEditCtrl::SetZoomIgnored(bool ignored)
{
    if (ignored == m_bZoomIgnored)
        return;
    m_bZoomIgnored = ignored;
    ApplyZoom();
}

void CBaseRichEditCtrl::ApplyZoom()
{
    EnsureLayoutWidth();
    if (EffectiveZoom() == 1.0) {
        // The editor's own ranges come back with the next size change; set them now from the
        // unscaled document.
        const QSizeF size = document()->size();
        verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) - viewport()->height()));
        horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) - viewport()->width()));
    }
    AdjustZoomedScrollBars();
    viewport()->update();
}

double CBaseRichEditCtrl::LayoutWidth() const
{
    return viewport()->width() / EffectiveZoom();
}

void CBaseRichEditCtrl::EnsureLayoutWidth() const
{
    if (lineWrapMode() != QTextEdit::WidgetWidth)
        return;
    QTextDocument* doc = document();
    const double width = LayoutWidth();
    if (doc->textWidth() != width)
        doc->setTextWidth(width);
}

void CBaseRichEditCtrl::AdjustZoomedScrollBars()
{
    const double zoom = EffectiveZoom();
    if (zoom == 1.0)
        return;
    const QSizeF size = document()->size() * zoom;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, int(std::ceil(size.height())) - viewport()->height()));
    vertical->setPageStep(viewport()->height());
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, int(std::ceil(size.width())) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
}

void CBaseRichEditCtrl::RepaintWhenZoomed()
{
    if (EffectiveZoom() != 1.0)
        viewport()->update();
}

void CBaseRichEditCtrl::RepaintChangedLines(int position, int added)
{
    // A zoomed control repaints whole on every change; a hidden one paints nothing.
    if (EffectiveZoom() != 1.0 || !isVisible())
        return;
    // The editor repaints the changed paragraphs' boxes only, but glyphs reach out of their line:
    // the accent of a capital ("Ű", "Ő") rises above the line's top into the paragraph before. A
    // removed letter left its accent drawn there.
    QTextDocument* doc = document();
    const int last = std::max(0, doc->characterCount() - 1);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QTextBlock end = doc->findBlock(std::clamp(position + added, 0, last));
    QRectF changed;
    qreal reach = 0;
    for (QTextBlock block = doc->findBlock(std::clamp(position, 0, last)); block.isValid(); block = block.next()) {
        changed |= layout->blockBoundingRect(block);
        if (const QTextLayout* lines = block.layout())
            for (int i = 0; i < lines->lineCount(); ++i)
                reach = std::max(reach, lines->lineAt(i).height());
        if (block == end)
            break;
    }
    if (changed.isNull())
        return;
    reach = std::max(reach, QFontMetricsF(font()).height());
    const QPointF top = DocumentToViewport(QPointF(0, changed.top() - reach));
    const QPointF bottom = DocumentToViewport(QPointF(0, changed.bottom() + reach));
    viewport()->update(QRect(0, int(std::floor(top.y())), viewport()->width(), int(std::ceil(bottom.y() - top.y())) + 1));
}

QPointF CBaseRichEditCtrl::ViewportToDocument(const QPointF& point) const
{
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return (point + offset) / EffectiveZoom();
}

QPointF CBaseRichEditCtrl::DocumentToViewport(const QPointF& point) const
{
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return point * EffectiveZoom() - offset;
}

void CBaseRichEditCtrl::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (EffectiveZoom() != 1.0) {
        EnsureLayoutWidth();
        AdjustZoomedScrollBars();
    }
}

void CBaseRichEditCtrl::paintEvent(QPaintEvent* event)
{
    const double zoom = EffectiveZoom();
    if (zoom == 1.0) {
        QTextEdit::paintEvent(event);
        return;
    }
    // The document's own drawing under a scaled painter: the cursor, the selection and the
    // extra selections as the editor shows them.
    QPainter painter(viewport());
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    painter.scale(zoom, zoom);
    const QRectF clip(QRectF(event->rect()).translated(offset).topLeft() / zoom, QRectF(event->rect()).size() / zoom);
    painter.setClipRect(clip.adjusted(-1, -1, 1, 1));

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = clip;
    const QTextCursor cursor = textCursor();
    if (hasFocus() && (textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)))
        context.cursorPosition = cursor.position();
    for (const QTextEdit::ExtraSelection& extra : extraSelections())
        context.selections.append({extra.cursor, extra.format});
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(&painter, context);
}


template <typename Handler>
void CBaseRichEditCtrl::ForwardZoomedMouse(QMouseEvent* event, Handler handler)
{
    if (EffectiveZoom() == 1.0) {
        handler(event);
        return;
    }
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The same event with its point moved to where the unzoomed editor expects it.
    QMouseEvent mapped(event->type(), ViewportToDocument(event->position()) - offset, event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    mapped.setTimestamp(event->timestamp());
    handler(&mapped);
    event->setAccepted(mapped.isAccepted());
}

QTextCharFormat CBaseRichEditCtrl::CharFormatAt(int position) const
{
    if (position < 0 || position >= document()->characterCount() - 1)
        return {};
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && position >= fragment.position() && position < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return {};
}

bool CBaseRichEditCtrl::IsHiddenAt(int position) const
{
    return CharFormatAt(position).boolProperty(rtf::HiddenProperty);
}

QTextCharFormat CBaseRichEditCtrl::StreamedTextFormat(const QTextCursor& cursor) const
{
    // As the cursor's own insertText takes it.
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    return format;
}

bool CBaseRichEditCtrl::IsExtraCaretStop(int position) const
{
    (void)position;
    return false;
}

bool CBaseRichEditCtrl::IsCaretStop(int position) const
{
    return !(IsHiddenAt(position - 1) && IsHiddenAt(position)) || IsExtraCaretStop(position);
}

int CBaseRichEditCtrl::CaretStopFrom(int position, bool forward) const
{
    const int last = std::max(0, document()->characterCount() - 1);
    position = std::clamp(position, 0, last);
    while (!IsCaretStop(position))
        position += forward ? 1 : -1;
    return position;
}

void CBaseRichEditCtrl::KeepCursorOnCaretStops(bool forward)
{
    QTextCursor cursor = textCursor();
    const int anchor = CaretStopFrom(cursor.anchor(), forward);
    const int position = CaretStopFrom(cursor.position(), forward);
    if (anchor == cursor.anchor() && position == cursor.position())
        return;
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool CBaseRichEditCtrl::MoveOverHiddenText(const QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || (modifiers & ~Qt::ShiftModifier))
        return false;
    const bool forward = key == Qt::Key_Right;
    const bool extend = modifiers & Qt::ShiftModifier;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && !extend) {
        // An arrow without Shift ends the selection at its side, as the editor does.
        const int end = forward ? cursor.selectionEnd() : cursor.selectionStart();
        cursor.setPosition(CaretStopFrom(end, forward));
        setTextCursor(cursor);
        return true;
    }
    // One grapheme at a time until a visible one is passed; an extra caret stop (an empty field)
    // between hidden characters holds the caret too.
    const int last = std::max(0, document()->characterCount() - 1);
    QTextCursor walker(document());
    int position = cursor.position();
    while (forward ? position < last : position > 0) {
        walker.setPosition(position);
        if (!walker.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter))
            break;
        const int passed = forward ? position : walker.position();
        position = walker.position();
        if (!IsHiddenAt(passed) || IsExtraCaretStop(position))
            break;
    }
    // A selection that would cover hidden text only is none: it goes back to its anchor.
    const int anchor = cursor.anchor();
    bool visible = !extend;
    for (int at = std::min(anchor, position); at < std::max(anchor, position) && !visible; ++at)
        visible = !IsHiddenAt(at);
    if (visible)
        cursor.setPosition(position, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    else
        cursor.setPosition(anchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void CBaseRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (MoveOverHiddenText(event)) {
        event->accept();
        return;
    }
    const int before = textCursor().position();
    QTextEdit::keyPressEvent(event);
    // Word, line and page moves may end inside hidden text: on to the stop in their direction.
    // A word move that passed hidden text only goes on to the next word.
    const bool wordMove = (event->modifiers() & Qt::ControlModifier) &&
                          (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right);
    const int after = textCursor().position();
    KeepCursorOnCaretStops(after >= before);
    if (wordMove && after != before) {
        const bool forward = after > before;
        for (int guard = 0; guard < 64; ++guard) {
            const int from = std::min(before, textCursor().position());
            const int to = std::max(before, textCursor().position());
            bool visible = false;
            for (int at = from; at < to && !visible; ++at)
                visible = !IsHiddenAt(at);
            const int was = textCursor().position();
            if (visible)
                break;
            QTextEdit::keyPressEvent(event);
            KeepCursorOnCaretStops(forward);
            if (textCursor().position() == was)
                break;
        }
    }
}

void CBaseRichEditCtrl::mousePressEvent(QMouseEvent* event)
{
    ForwardZoomedMouse(event, [this](QMouseEvent* e) { QTextEdit::mousePressEvent(e); });
    KeepCursorOnCaretStops(false);
}

void CBaseRichEditCtrl::mouseMoveEvent(QMouseEvent* event)
{
    ForwardZoomedMouse(event, [this](QMouseEvent* e) { QTextEdit::mouseMoveEvent(e); });
}

void CBaseRichEditCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    ForwardZoomedMouse(event, [this](QMouseEvent* e) { QTextEdit::mouseReleaseEvent(e); });
    KeepCursorOnCaretStops(false);
}

void CBaseRichEditCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    ForwardZoomedMouse(event, [this](QMouseEvent* e) { QTextEdit::mouseDoubleClickEvent(e); });
    KeepCursorOnCaretStops(false);
}

QString CBaseRichEditCtrl::DocumentPlainText(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QLatin1Char('\v'), QChar::LineSeparator);
    return plain;
}

long CBaseRichEditCtrl::StreamInString(const QString& text, int format)
{
    HideHiddenText(document()); // a document set from outside gets the hidden-text display too
    m_bStreaming = true;
    const auto lower = qScopeGuard([this] { m_bStreaming = false; });
    QTextCursor cursor = textCursor();
    if ((format & SFF_SELECTION) == 0)
        cursor.select(QTextCursor::Document);
    if (format & SF_TEXT) {
        cursor.insertText(DocumentPlainText(text), StreamedTextFormat(cursor));
        setTextCursor(cursor);
        return long(text.size());
    }
    // RTF goes through the program's 8-bit table and ends at the first NUL.
    const QByteArray bytes = WideToLatin2(text);
    if (!CRtfReader::LooksLikeRtf(bytes))
        return 0;
    const int before = document()->characterCount();
    CRtfReader::Read(bytes, cursor);
    setTextCursor(cursor);
    return std::max(0, document()->characterCount() - before);
}

namespace {

// Rich-edit plain text: paragraphs end in "\r\n", line breaks inside one are "\v".
QString BaseRichEditPlainText(const QString& selected)
{
    QString out;
    out.reserve(selected.size());
    for (const QChar c : selected) {
        if (c == QChar::ParagraphSeparator)
            out += QStringLiteral("\r\n");
        else if (c == QChar::LineSeparator)
            out += QChar(u'\v');
        else
            out += c;
    }
    return out;
}

} // namespace

void CBaseRichEditCtrl::StreamOutString(QString& result, int format) const
{
    const QTextCursor cursor = textCursor();
    const bool selection = (format & SFF_SELECTION) != 0;
    if (format & SF_RTF) {
        const QByteArray bytes = selection ? CRtfWriter::Write(cursor.selection()) : CRtfWriter::Write(*document());
        result = Latin2ToWide(bytes);
        return;
    }
    QString text;
    if (selection) {
        text = BaseRichEditPlainText(cursor.selectedText());
    } else {
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            if (b != document()->begin())
                text += QStringLiteral("\r\n");
            text += BaseRichEditPlainText(b.text());
        }
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    result = nul >= 0 ? text.left(nul) : text;
}

long CBaseRichEditCtrl::StreamOutToFile(QIODevice& file) const
{
    const QByteArray bytes = CRtfWriter::Write(*document());
    const qint64 written = file.write(bytes);
    return written < 0 ? -1 : long(written);
}

int CBaseRichEditCtrl::SetTextEx(const QString& text, int flags)
{
    HideHiddenText(document());
    m_bStreaming = true;
    const auto lower = qScopeGuard([this] { m_bStreaming = false; });
    const QByteArray bytes = WideToLatin2(text);
    QTextCursor cursor = textCursor();
    if ((flags & ST_SELECTION) == 0)
        cursor.select(QTextCursor::Document);
    if (CRtfReader::LooksLikeRtf(bytes)) {
        if (!CRtfReader::Read(bytes, cursor))
            return 0;
    } else {
        cursor.insertText(Latin2ToWide(bytes));
    }
    setTextCursor(cursor);
    return 1;
}

void CBaseRichEditCtrl::RequestResize()
{
    EnsureLayoutWidth();
    const QSizeF doc = document()->size() * EffectiveZoom();
    const int frame = 2 * frameWidth();
    m_nRequestedWidth = int(std::ceil(doc.width())) + frame;
    m_nRequestedHeight = int(std::ceil(doc.height())) + frame;
}

bool CBaseRichEditCtrl::NotifyProtected(int position, int length)
{
    if (m_bStreaming)
        return false;
    emit protectedTextTouched(position, length);
    return true;
}

std::vector<int> CBaseRichEditCtrl::LineStarts() const
{
    std::vector<int> starts{0};
    QTextDocument* doc = document();
    // Laid out at the client width (unzoomed) now, also while the control (or its page) is hidden.
    EnsureLayoutWidth();
    QAbstractTextDocumentLayout* documentLayout = doc->documentLayout();
    bool firstLine = true;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        (void)documentLayout->blockBoundingRect(b); // lays the block out
        const QTextLayout* layout = b.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines == 0) {
            if (!firstLine)
                starts.push_back(b.position());
            firstLine = false;
            continue;
        }
        for (int i = 0; i < lines; ++i) {
            const int at = b.position() + layout->lineAt(i).textStart();
            if (!firstLine)
                starts.push_back(at);
            firstLine = false;
        }
    }
    return starts;
}

int CBaseRichEditCtrl::LineCount() const
{
    return int(LineStarts().size());
}

int CBaseRichEditCtrl::LineIndex(int line) const
{
    const std::vector<int> starts = LineStarts();
    if (line < 0)
        line = int(std::upper_bound(starts.begin(), starts.end(), textCursor().position()) - starts.begin()) - 1;
    return line >= 0 && line < int(starts.size()) ? starts[std::size_t(line)] : -1;
}

int CBaseRichEditCtrl::LineFromChar(int position) const
{
    if (position < 0)
        position = textCursor().position();
    const std::vector<int> starts = LineStarts();
    // The last line starting at or before the position; a wrapped line's end belongs to the next.
    return std::max(0, int(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1);
}

int CBaseRichEditCtrl::CharFromPos(const QPoint& point) const
{
    QTextDocument* doc = document();
    (void)LineStarts(); // lays the document out at the control's width
    QAbstractTextDocumentLayout* documentLayout = doc->documentLayout();
    // Document coordinates: the viewport point plus the scroll offsets, unzoomed.
    const QPointF at = ViewportToDocument(QPointF(point));
    // The block whose box holds the point's height, or the nearest one above or below.
    QTextBlock block = doc->begin();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        block = b;
        if (at.y() < documentLayout->blockBoundingRect(b).bottom())
            break;
    }
    const QRectF box = documentLayout->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return block.position();
    const double y = at.y() - box.top();
    QTextLine line = layout->lineAt(layout->lineCount() - 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        if (y < layout->lineAt(i).rect().bottom()) {
            line = layout->lineAt(i);
            break;
        }
    }
    // The character under the point, not the nearer edge; beyond the line's text, its last
    // character (a paragraph's last line ends in its paragraph end), so the point stays on its line.
    int last = line.textStart() + line.textLength();
    if (line.lineNumber() + 1 < layout->lineCount() && line.textLength() > 0)
        --last;
    int inBlock = line.xToCursor(at.x() - box.left(), QTextLine::CursorOnCharacter);
    inBlock = std::clamp(inBlock, line.textStart(), last);
    return block.position() + inBlock;
}

QPoint CBaseRichEditCtrl::PosFromChar(int position) const
{
    (void)LineStarts(); // lays the document out at the control's width
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    // The editor's rectangle is unzoomed and scrolled: back to the document, then zoomed.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return DocumentToViewport(QPointF(cursorRect(cursor).topLeft()) + offset).toPoint();
}
