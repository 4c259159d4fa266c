// Pagination of a block document: the blocks' RTF with its markers is appended block by block to
// the hidden measuring controls until the text area is full; footnotes collect below; the page's
// RTF is kept in its record. Measuring always happens at 100 %.

#include "blockdocs/BlockPageDlg.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Folders.h"
#include "core/Trace.h"
#include "widgets/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace {

// A line of the block, from..to in its text, shows a character that is neither hidden nor blank.
bool LayoutLineShows(const QTextBlock& block, int from, int to)
{
    const QString text = block.text();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.charFormat().boolProperty(rtf::HiddenProperty))
            continue;
        const int start = std::max(from, fragment.position() - block.position());
        const int stop = std::min(to, fragment.position() - block.position() + fragment.length());
        for (int at = start; at < stop; ++at)
            if (!text[at].isSpace())
                return true;
    }
    return false;
}

int LayoutEnd(const CRichEditCtrlX& control)
{
    return std::max(0, control.document()->characterCount() - 1);
}

// Replaces a range of the control's text by plain text (CBaseRichEditCtrl::DocumentPlainText), outside
// the protection rules, with a cursor of its own. Inserted text never takes a marker's hidden,
// protected or tagged format.
void LayoutReplace(CRichEditCtrlX& control, int from, int to, const QString& text)
{
    const int end = LayoutEnd(control);
    QTextCursor cursor(control.document());
    cursor.setPosition(std::clamp(from, 0, end));
    cursor.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    if (text.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        QTextCharFormat format = cursor.charFormat();
        CRichEditCtrlX::ClearMarkerFormat(format);
        cursor.insertText(CBaseRichEditCtrl::DocumentPlainText(text), format);
    }
    // The control's caret stays: moving it would place the caret on the screen each time
    // (shaping the line); the steps that stream in at the caret put it there themselves.
}

void LayoutCaretTo(CRichEditCtrlX& control, int position)
{
    QTextCursor cursor = control.textCursor();
    cursor.setPosition(std::clamp(position, 0, LayoutEnd(control)));
    control.setTextCursor(cursor);
}

// The end of the last block marker of the text; 0 when there is none.
int LastMarkerEnd(const CRichEditCtrlX& control)
{
    const TextRange marker = control.FindBlockMarker(LayoutEnd(control), false);
    return marker.first >= 0 ? marker.second : 0;
}

// Groups the page's own edits of one step: the document lays itself out once when the group
// ends instead of after every inserted piece.
class LayoutEditGroup
{
public:
    explicit LayoutEditGroup(QTextDocument* document) : m_cursor(document) { m_cursor.beginEditBlock(); }
    ~LayoutEditGroup() { m_cursor.endEditBlock(); }
    LayoutEditGroup(const LayoutEditGroup&) = delete;
    LayoutEditGroup& operator=(const LayoutEditGroup&) = delete;

private:
    QTextCursor m_cursor;
};

QString LayoutHex4(int value)
{
    return QString::asprintf("%04x", unsigned(value));
}

} // namespace

QString StripFootnoteReferences(const QString& rtf)
{
    QString text = rtf;
    const auto isBlank = [](QChar c) { return c == u' '; };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype p = text.indexOf(u"\\super");
    while (p >= 0) {
        const qsizetype end = text.indexOf(u"\\nosupersub", p);
        if (end < 0)
            break;
        qsizetype q = p + 6;
        for (;;) {
            q = text.indexOf(u' ', q);
            if (q < 0)
                return text; // no blank before the end: nothing more is removed
            qsizetype k = q;
            while (k < text.size() && isBlank(text[k]))
                ++k;
            const qsizetype digitsStart = k;
            while (k < text.size() && isDigit(text[k]))
                ++k;
            if (k > digitsStart) {
                while (k + 1 < text.size() && text[k] == u',' && isDigit(text[k + 1])) {
                    ++k;
                    while (k < text.size() && isDigit(text[k]))
                        ++k;
                }
                text.remove(q, k - q);
                break;
            }
            q = text.indexOf(u'\\', q);
            if (q < 0 || q >= end)
                break;
        }
        if (q < 0)
            break;
        p = text.indexOf(u"\\super", std::max(q, p + 6));
    }
    return text;
}

int CBlockPageDlg::InitBlocks(int first, CBlockPageData& page)
{
    CTraceScope scope(TraceName(u"InitBlocks"), u"Params: nNextBlockIdx=%d", first);
    const int count = int(m_pDoc->m_DataBlocks.size());
    first = std::clamp(first, 0, count);
    page.m_nFirstBlock = first;
    int next = LayoutBlocks(first, page, 0);
    if (next == page.m_nFirstBlock)
        next = LayoutBlocks(next, page, 1);
    if (next == page.m_nFirstBlock)
        next = LayoutBlocks(next, page, 2);
    m_MeasureBody->StreamOutString(page.m_strBody, SF_RTF);
    m_MeasureFootnotes->StreamOutString(page.m_strFootnotes, SF_RTF);
    // Pagination always advances while blocks remain.
    if (next <= first && first < count)
        next = first + 1;
    return next;
}

int CBlockPageDlg::LayoutBlocks(int start, CBlockPageData& page, int pass)
{
    CRichEditCtrlX& body = *m_MeasureBody;
    CRichEditCtrlX& footnotes = *m_MeasureFootnotes;
    page.m_nFirstBlock = start;
    // No change or protection notices while the page is built.
    const QSignalBlocker bodySignals(&body), footnoteSignals(&footnotes), numberSignals(m_MeasurePageNumber);

    const int available = m_rcText.height();
    page.m_nFootnoteTop = available;
    QRect bodyRect(m_rcText.x(), m_rcText.y(), m_rcText.width(), 0);
    QRect footnoteRect(m_rcText.x(), m_rcText.y() + m_rcText.height(), m_rcText.width(), 0);
    body.clear();
    footnotes.clear();
    m_MeasurePageNumber->clear();
    const int outside = m_rcText.x() - (m_rcText.x() + m_rcText.width());
    PlaceControl(body, QRect(outside, m_rcText.y(), m_rcText.width(), 1));
    PlaceControl(footnotes, QRect(outside, m_rcText.y() + m_rcText.height() - 1, m_rcText.width(), 1));
    PlaceControl(*m_MeasurePageNumber, QRect(outside, m_rcText.y() + m_rcText.height() - 1, m_rcText.width(), 1));

    page.m_Blocks.clear();
    page.m_BlockMap.clear();
    std::vector<int> bodyEnds, footnoteEnds;
    int bodyEnd = 0, footnoteEnd = 0;
    const bool showFootnotes = !FootnotesHidden();
    const auto& blocks = m_pDoc->m_DataBlocks;
    const int count = int(blocks.size());
    int i = std::clamp(start, 0, count);
    const CDataBlock* notPlaced = nullptr;
    // Whether bodyEnd is the end of the text's last block marker (0: none).
    bool knownLastMarker = false;
    for (; i < count; ++i) {
        int blockStart = 0;
        CDataBlock* block = blocks[std::size_t(i)];
        const CTemplateBlock* templ = block ? block->Template : nullptr;
        // 1. The text after the last block marker gives way to a fresh paragraph. The last
        // marker is the one the previous step found (nothing has changed the text since).
        bool freshParagraph = false;
        if (!body.document()->isEmpty()) {
            const int lastEnd = knownLastMarker ? bodyEnd : LastMarkerEnd(body);
            if (lastEnd > 0) {
                LayoutReplace(body, lastEnd, LayoutEnd(body), QStringLiteral("\r"));
                freshParagraph = true;
            }
        }
        LayoutCaretTo(body, LayoutEnd(body));
        // The first character of the last line: the empty paragraph just begun, or the first.
        const int lineStart = freshParagraph || body.document()->isEmpty()
                                  ? LayoutEnd(body)
                                  : std::max(0, body.LineIndex(body.LineCount() - 1));

        if (block && templ) {
            const LayoutEditGroup group(body.document());
            // 2.-4. The header, without footnote references while footnotes are hidden, with
            // the markers of this block's own ID.
            QString header = templ->Header;
            if (!showFootnotes)
                header = StripFootnoteReferences(header);
            if (block->ID != templ->ID) {
                header.replace(QStringLiteral("@B") + LayoutHex4(templ->ID) + u'~', QStringLiteral("@B") + LayoutHex4(block->ID) + u'~');
                for (int k = 0; k < int(block->Controls.size()); ++k)
                    header.replace(QStringLiteral("@C") + LayoutHex4(templ->ID) + LayoutHex4(k) + u'[',
                                   QStringLiteral("@C") + LayoutHex4(block->ID) + LayoutHex4(k) + u'[');
            }
            // 5. Appended as RTF; text that is no RTF adds nothing. The markers it brings are
            // tagged before any value goes in: what a user typed is never taken for one.
            blockStart = std::min(lineStart, LayoutEnd(body));
            if (!header.isEmpty()) {
                const int placed = LayoutEnd(body);
                body.StreamInString(header, SF_RTF | SFF_SELECTION);
                body.TagMarkers(placed, LayoutEnd(body));
            }

            // 6. The block's first line starts without blanks (its first 1024 characters read).
            {
                QTextCursor head(body.document());
                head.setPosition(std::min(lineStart, LayoutEnd(body)));
                head.setPosition(std::min(lineStart + 1024, LayoutEnd(body)), QTextCursor::KeepAnchor);
                const QString text = head.selectedText();
                int k = 0;
                while (k < text.size() && text[k] == u' ')
                    ++k;
                if (k > 0)
                    LayoutReplace(body, lineStart, lineStart + k, QString());
            }

            // 7. The fields' values: user values replace the template text (bold but for the
            // sequence numbers); chosen options are underlined with their partners.
            for (CSzerCtrl* control : block->Controls) {
                if (!control)
                    continue;
                try {
                    // The block's own fields follow the text before it.
                    const TextRange field = body.FindControlMarkerOf(blockStart, control);
                    if (field.first < 0 || field.second - field.first < 14)
                        continue;
                    if (control->Type != 0 && control->Type != 11) {
                        if (control->EditText != control->Text) {
                            LayoutReplace(body, field.first + CRichEditCtrlX::kOpeningLength,
                                          field.second - CRichEditCtrlX::kClosingLength, control->EditText);
                            if (control->Type != 2 && control->Type != 3)
                                body.SetControlBold(control, true);
                        }
                    } else if (control->Underline) {
                        control->Underline = false;
                        body.SetControlUnderline(control, true);
                    }
                } catch (const std::exception& error) {
                    TracePrint(u"%s: field skipped: %s\n", TraceName(u"LayoutBlocks"),
                               QString::fromUtf8(error.what()));
                }
            }
        }
        // 8.
        MeasureBody(body, bodyRect, page);

        // 9. The template block's footnote, once per page.
        if (showFootnotes && templ && !templ->Footer.isEmpty() && footnotes.FindBlockMarkerById(templ).first < 0) {
            std::optional<LayoutEditGroup> group(std::in_place, footnotes.document());
            if (footnotes.document()->isEmpty()) {
                // The grey separator line: 40 em dashes (inserted as Unicode text, as the
                // program's 8-bit table has no em dash).
                QTextCursor all(footnotes.document());
                all.insertText(QString(40, QChar(0x2014)) + u'\n');
                all.select(QTextCursor::Document);
                QTextCharFormat grey;
                grey.setForeground(QColor(128, 128, 128));
                all.mergeCharFormat(grey);
            } else {
                LayoutReplace(footnotes, LastMarkerEnd(footnotes), LayoutEnd(footnotes), QStringLiteral("\r"));
            }
            LayoutCaretTo(footnotes, LayoutEnd(footnotes));
            footnotes.StreamInString(templ->Footer, SF_RTF | SFF_SELECTION);
            group.reset();
            TrimLeadingSpaces(footnotes);
            MeasureFootnotes(footnotes, footnoteRect, page);
        }

        // 10. The fit test. A block that does not fit even alone is placed alone in the last
        // pass (its text is cut when shown), so pagination always advances.
        if (bodyRect.height() + footnoteRect.height() > available && !(pass == 2 && page.m_Blocks.empty())) {
            notPlaced = block;
            break;
        }

        // 11.
        if (block) {
            page.m_Blocks.push_back(block);
            page.m_BlockMap.insert(block->ID, block);
        } else {
            page.m_Blocks.push_back(nullptr);
        }
        bodyEnds.push_back(bodyEnd);
        footnoteEnds.push_back(footnoteEnd);
        bodyEnd = LastMarkerEnd(body);
        knownLastMarker = true;
        footnoteEnd = LastMarkerEnd(footnotes);
        if (block)
            m_pDoc->UpdateTreeText(block);
    }

    // Keep-with-next: a heading (the root or an item with children) moves to the next page
    // with its first child.
    if (i < count && pass == 0 && !(notPlaced && notPlaced->AddOn)) {
        while (!page.m_Blocks.empty()) {
            const CDataBlock* last = page.m_Blocks.back();
            const bool heading =
                last && last->TreeItem && (last->TreeItem->parent == nullptr || !last->TreeItem->children.empty());
            if (!heading)
                break;
            page.m_Blocks.pop_back();
            page.m_BlockMap.remove(last->ID);
            --i;
            bodyEnd = bodyEnds.back();
            bodyEnds.pop_back();
            footnoteEnd = footnoteEnds.back();
            footnoteEnds.pop_back();
        }
    }

    // The text of the blocks that did not stay is cut off.
    LayoutReplace(body, bodyEnd, LayoutEnd(body), QString());
    LayoutReplace(footnotes, footnoteEnd, LayoutEnd(footnotes), QString());
    MeasureBody(body, bodyRect, page);
    MeasureFootnotes(footnotes, footnoteRect, page);
    LayoutCaretTo(body, 0);
    CalcBlockExtents(page, body, footnotes, bodyRect.height());
    // A block taller than the text area stands alone here: the page runs over as many sheets as
    // its lines need, the footnotes at the foot of the last.
    page.m_nSheets = 1;
    if (bodyRect.height() + footnoteRect.height() > available) {
        const std::vector<double> breaks = BlockSheetBreaks(*body.document(), available, footnoteRect.height());
        page.m_nSheets = std::max(1, int(breaks.size()) - 1);
    }
    return i;
}

std::vector<double> BlockSheetBreaks(QTextDocument& document, double sheetHeight, double lastReserve)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    struct Line
    {
        double top, bottom;
        bool shows; // holds a character that is neither hidden nor blank
    };
    std::vector<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block); // lays the block out
        const QTextLayout* text = block.layout();
        if (!text || text->lineCount() == 0) {
            lines.push_back({box.top(), box.bottom(), false});
            continue;
        }
        const double y = text->position().y();
        for (int k = 0; k < text->lineCount(); ++k) {
            const QTextLine line = text->lineAt(k);
            lines.push_back({y + line.y(), y + line.y() + line.height(),
                             LayoutLineShows(block, line.textStart(), line.textStart() + line.textLength())});
        }
    }
    // Lines after the last one that shows anything (the block's closing marker alone on its
    // paragraph, blank lines) get no sheet of their own: the text ends with the last line seen.
    while (lines.size() > 1 && !lines.back().shows)
        lines.pop_back();
    double end = lines.empty() ? layout->documentSize().height() : 0.0;
    for (const Line& line : lines)
        end = std::max(end, line.bottom);
    // Half a pixel of slack: the measured heights are rounded.
    const double height = std::max(1.0, sheetHeight) + 0.5;
    std::vector<double> breaks{0.0};
    double start = 0;
    for (const Line& line : lines)
        if (line.bottom - start > height && line.top > start + 0.5) {
            breaks.push_back(line.top);
            start = line.top;
        }
    if (end - start + lastReserve > height) {
        // The footnotes do not fit below the last sheet's text: its last lines (as many as fit
        // with them, or none) go to one more sheet.
        double cut = end;
        for (const Line& line : lines)
            if (line.top > start + 0.5 && end - line.top + lastReserve <= height) {
                cut = line.top;
                break;
            }
        breaks.push_back(cut);
    }
    breaks.push_back(end);
    return breaks;
}

void CBlockPageDlg::MeasureBody(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page)
{
    control.m_nRequestedWidth = control.m_nRequestedHeight = 0;
    PlaceControl(control, rect);
    control.RequestResize();
    rect = QRect(rect.x(), rect.y(), std::max(control.m_nRequestedWidth, rect.width()), control.m_nRequestedHeight);
    PlaceControl(control, rect);
    page.m_BodySize = DPToHimetric(m_dpiX, m_dpiY, rect.size());
}

void CBlockPageDlg::MeasureFootnotes(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page)
{
    control.m_nRequestedWidth = control.m_nRequestedHeight = 0;
    PlaceControl(control, rect);
    control.RequestResize();
    const int bottom = rect.y() + rect.height();
    // No footnotes take no room: the text may run down to the foot of the text area.
    const int height = control.document()->isEmpty() ? 0 : control.m_nRequestedHeight;
    rect = QRect(rect.x(), bottom - height, std::max(control.m_nRequestedWidth, rect.width()), height);
    PlaceControl(control, rect);
    page.m_FootnoteSize = DPToHimetric(m_dpiX, m_dpiY, rect.size());
    page.m_nFootnoteTop = rect.y();
}

void CBlockPageDlg::MeasurePageNumber(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page)
{
    control.m_nRequestedWidth = control.m_nRequestedHeight = 0;
    PlaceControl(control, rect);
    control.RequestResize();
    const int bottom = rect.y() + rect.height();
    // No footnotes take no room: the text may run down to the foot of the text area.
    const int height = control.document()->isEmpty() ? 0 : control.m_nRequestedHeight;
    rect = QRect(rect.x(), bottom - height, std::max(control.m_nRequestedWidth, rect.width()), height);
    PlaceControl(control, rect);
    page.m_PageNumberSize = DPToHimetric(m_dpiX, m_dpiY, rect.size());
}

void CBlockPageDlg::TrimLeadingSpaces(CRichEditCtrlX& control)
{
    const QSignalBlocker signalsOff(&control);
    // The line starts are taken once: removing blanks from a later line moves no earlier one.
    (void)control.LineCount(); // lays the text out at the control's width
    std::vector<int> starts;
    for (QTextBlock block = control.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines == 0)
            starts.push_back(block.position());
        for (int i = 0; i < lines; ++i)
            starts.push_back(block.position() + layout->lineAt(i).textStart());
    }
    const QString text = control.document()->toRawText();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        int k = *it;
        while (k < text.size() && text[k] == u' ')
            ++k;
        if (k > *it)
            LayoutReplace(control, *it, k, QString());
    }
}

void CBlockPageDlg::CalcBlockExtents(CBlockPageData& page, CRichEditCtrlX& body, CRichEditCtrlX& footnotes,
                                     int height)
{
    (void)footnotes;
    if (height < 0) {
        body.RequestResize();
        height = body.m_nRequestedHeight;
    }
    // The lines and the text are read once for all the markers.
    const std::vector<int> starts = body.VisualLineStarts();
    const int lineCount = int(starts.size());
    int y = 0, line = 0;
    const QString text = body.document()->toPlainText();
    for (const TextRange& marker : body.BlockMarkers()) {
        const int id = CRichEditCtrlX::BlockIdIn(text, marker);
        if (id < 0 || !page.m_BlockMap.contains(id))
            continue;
        // The live block of that ID: the record's pointer is not read.
        CDataBlock* block = m_pDoc->m_DataMap.value(id, nullptr);
        if (!block)
            continue;
        block->Top = y;
        block->FirstLine = line;
        // The line after the one holding the marker's end (a wrapped line's end belongs to the
        // next line, as LineFromChar counts).
        const int holding = int(std::upper_bound(starts.begin(), starts.end(), marker.second) - starts.begin()) - 1;
        const int next = std::max(0, holding) + 1;
        int nextY = height;
        if (next >= lineCount) {
            line = lineCount;
        } else {
            line = next;
            nextY = body.LineTopAt(starts[std::size_t(next)]);
        }
        block->Height = nextY - y;
        y = nextY;
    }
}
