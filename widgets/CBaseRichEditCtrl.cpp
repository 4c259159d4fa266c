#include "widgets/CBaseRichEditCtrl.h"

#include "core/HungarianChars.h"
#include "widgets/RtfCodec.h"

#include <QIODevice>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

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
