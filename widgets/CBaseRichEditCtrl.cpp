#include "widgets/CBaseRichEditCtrl.h"

#include "core/HungarianChars.h"
#include "widgets/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QIODevice>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

CBaseRichEditCtrl::CBaseRichEditCtrl(QWidget* parent) : QTextEdit(parent) {}

long CBaseRichEditCtrl::StreamInString(const QString& text, int format)
{
    m_bStreaming = true;
    const auto lower = qScopeGuard([this] { m_bStreaming = false; });
    QTextCursor cursor = textCursor();
    if ((format & SFF_SELECTION) == 0)
        cursor.select(QTextCursor::Document);
    if (format & SF_TEXT) {
        // Rich-edit text: "\r\n", "\r" and "\n" end paragraphs, "\v" breaks a line.
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        plain.replace(QLatin1Char('\v'), QChar::LineSeparator);
        cursor.insertText(plain);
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
    const QSizeF doc = document()->size();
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
    // Laid out at the client width now, also while the control (or its page) is hidden.
    if (lineWrapMode() == QTextEdit::WidgetWidth && doc->textWidth() != viewport()->width())
        doc->setTextWidth(viewport()->width());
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
    // Document coordinates: the viewport point plus the scroll offsets.
    const QPointF at(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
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
    return cursorRect(cursor).topLeft();
}
