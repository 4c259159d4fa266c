#include "blockdocs/BlockRender.h"

#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Trace.h"
#include "widgets/RtfCodec.h"

#include <QHash>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Leading blanks of a block's first line are read through a buffer of this many characters.
constexpr int kRenderLineBuffer = 1024;
// The paper when the document gives none: A4 in 0.01 mm.
constexpr double kRenderA4Width = 21000;
constexpr double kRenderA4Height = 29700;

QString RenderTraceName(const CBlockTreeDoc* document, const char16_t* operation)
{
    const bool nonprofit = dynamic_cast<const CNonprofitNyomtatvanyDoc*>(document) != nullptr;
    return (nonprofit ? QStringLiteral("CNonprofitNyomtatvanyView::") : QStringLiteral("CSzerzodesmintaView::"))
           + QString::fromUtf16(operation);
}

// Replaces start..end of the document by plain text in the format of the first replaced
// character (of the character before when the range is empty), visible, unprotected and no
// marker.
void RenderReplaceValue(QTextDocument* doc, int start, int end, const QString& text)
{
    QTextCursor probe(doc);
    probe.setPosition(std::min(end > start ? start + 1 : start, doc->characterCount() - 1));
    QTextCharFormat format = probe.charFormat();
    CRichEditCtrlX::ClearMarkerFormat(format);
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(CBaseRichEditCtrl::DocumentPlainText(text), format);
}

// Deletes the leading blanks of the document's first line (at most one buffer's worth read).
void RenderTrimFirstLine(QTextDocument* doc)
{
    const QString line = doc->begin().text().left(kRenderLineBuffer);
    int blanks = 0;
    while (blanks < line.size() && line[blanks] == u' ')
        ++blanks;
    if (blanks == 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(0);
    cursor.setPosition(blanks, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// The markers of a copy: the block marker and the opening of every control position carry the
// template block's ID; they are rewritten to the copy's, in place and in their own format.
void RenderRenumberMarkers(QTextDocument* doc, int templateId, int blockId, int controlCount)
{
    const QString text = doc->toPlainText();
    const QString from = QString::asprintf("%04x", unsigned(templateId));
    const QString to = QString::asprintf("%04x", unsigned(blockId));
    std::vector<std::pair<int, QString>> edits;
    const QString blockMarker = QStringLiteral("@B") + from + QLatin1Char('~');
    for (int at = int(text.indexOf(blockMarker)); at >= 0; at = int(text.indexOf(blockMarker, at + 1)))
        edits.emplace_back(at + 2, to);
    for (int k = 0; k < controlCount; ++k) {
        const QString opening = QString::asprintf("@C%04x%04x[", unsigned(templateId), unsigned(k));
        for (int at = int(text.indexOf(opening)); at >= 0; at = int(text.indexOf(opening, at + 1)))
            edits.emplace_back(at + 2, to);
    }
    // From the last to the first, so that a longer ID does not move the positions still to come.
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, id] : edits) {
        QTextCursor probe(doc);
        probe.setPosition(at + 1);
        const QTextCharFormat format = probe.charFormat();
        QTextCursor cursor(doc);
        cursor.setPosition(at);
        cursor.setPosition(at + int(from.size()), QTextCursor::KeepAnchor);
        cursor.insertText(id, format);
    }
}

// The template text of a block parsed once per render: copies of one template share it.
const QTextDocumentFragment& RenderParsedHeader(const CTemplateBlock* templ,
                                                QHash<const CTemplateBlock*, QTextDocumentFragment>& cache,
                                                CRichEditCtrlX& reader)
{
    auto it = cache.find(templ);
    if (it == cache.end()) {
        reader.document()->clear();
        reader.StreamInString(templ->Header, SF_RTF);
        QTextCursor all(reader.document());
        all.select(QTextCursor::Document);
        it = cache.insert(templ, all.selection());
    }
    return it.value();
}

// The steps of one block in a scratch edit that holds only that block: its template text with
// the markers of a copy, the first line trimmed, the values written, the optional texts
// underlined. Every search runs over the one block, so a long document costs no more per
// block than a short one.
void RenderOneBlock(CDataBlock* block, const QTextDocumentFragment& header, CRichEditCtrlX& scratch)
{
    QTextDocument* doc = scratch.document();
    doc->clear();
    // One edit block: cursors skip their line measuring and the document reports once.
    QTextCursor batch(doc);
    batch.beginEditBlock();
    const auto endBatch = qScopeGuard([&batch] { batch.endEditBlock(); });
    QTextCursor(doc).insertFragment(header);
    if (block->ID != block->Template->ID)
        RenderRenumberMarkers(doc, block->Template->ID, block->ID, int(block->Controls.size()));
    // The template's markers are tagged before the values go in: a value that looks like a
    // marker stays text.
    scratch.TagMarkers(0, doc->characterCount() - 1);
    RenderTrimFirstLine(doc);
    for (CSzerCtrl* control : block->Controls) {
        if (!control)
            continue;
        const TextRange range = scratch.FindControlMarkerOf(0, control);
        if (range.first < 0 || range.second <= range.first)
            continue;
        if (control->Type != 0 && control->Type != 11) {
            // A field without its closing marker has no value range to write into.
            const bool closed = range.second - range.first >= CRichEditCtrlX::kOpeningLength + CRichEditCtrlX::kClosingLength;
            if (control->EditText != control->Text && closed) {
                RenderReplaceValue(doc, range.first + CRichEditCtrlX::kOpeningLength,
                                   range.second - CRichEditCtrlX::kClosingLength, control->EditText);
                if (control->Type != 2 && control->Type != 3)
                    scratch.SetControlBold(control, true);
            }
        } else if (control->Underline) {
            try {
                scratch.SetControlUnderline(control, true);
            } catch (const std::invalid_argument& error) {
                // A partner index outside the block: the control alone stays as it is.
                TracePrint(u"RenderBlockTree: %S", error.what());
            }
        }
    }
}

// The end of the last block marker of the text, or -1.
int RenderLastMarkerEnd(const CRichEditCtrlX& edit)
{
    const TextRange marker = edit.FindBlockMarker(edit.document()->characterCount(), false);
    return marker.first >= 0 ? marker.second : -1;
}

// Appends the blocks of the subtree to the edit, in tree order: an explicit stack, children
// pushed last first, so the depth of the tree costs no call stack.
void RenderSubtree(CBlockTreeDoc* document, HBLOCKITEM item, CRichEditCtrlX& edit)
{
    QTextDocument* target = edit.document();
    CRichEditCtrlX scratch;
    scratch.setUndoRedoEnabled(false);
    scratch.SetDocument(document);
    scratch.SetMarkersTagged(true);
    CRichEditCtrlX reader;
    reader.setUndoRedoEnabled(false);
    QHash<const CTemplateBlock*, QTextDocumentFragment> headers;
    int markerEnd = RenderLastMarkerEnd(edit);
    // The whole subtree goes in as one edit: no layout or signal per block.
    QTextCursor batch(target);
    batch.beginEditBlock();
    const auto endBatch = qScopeGuard([&batch] { batch.endEditBlock(); });

    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        const std::vector<HBLOCKITEM>& children = document->m_BlockTree.Children(current);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(*child);
        CDataBlock* block = document->GetBlockFromItem(current);
        if (!block || !block->Template)
            continue;

        // Whatever follows the last block's marker gives way to one paragraph end; the block
        // starts on a line of its own. Text without a marker is kept.
        QTextCursor cursor(target);
        cursor.movePosition(QTextCursor::End);
        if (target->characterCount() > 1) {
            if (markerEnd >= 0)
                cursor.setPosition(markerEnd, QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral("\n"));
        }
        const int start = cursor.position();

        RenderOneBlock(block, RenderParsedHeader(block->Template, headers, reader), scratch);
        QTextCursor all(scratch.document());
        all.select(QTextCursor::Document);
        cursor.insertFragment(all.selection());
        // The fragment's first paragraph joins the paragraph it is inserted into and would take
        // that one's format (the previous block's alignment): it gets its own back.
        QTextCursor first(target);
        first.setPosition(start);
        first.setBlockFormat(scratch.document()->begin().blockFormat());
        const int blockMarker = RenderLastMarkerEnd(scratch);
        if (blockMarker >= 0)
            markerEnd = start + blockMarker;
    }
}

// Removes the ranges (start, end) from the document, the last first; overlapping and touching
// ranges are merged.
void RenderRemoveRanges(QTextDocument* doc, std::vector<std::pair<int, int>> ranges)
{
    if (ranges.empty())
        return;
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

// The first occurrence of the marker text from `from` that the rendering tagged as a marker (a
// value typed to look like one is not tagged, hidden or not). -1 when there is none.
int RenderFindMarker(const QTextDocument* doc, const QString& text, const QString& marker, int from)
{
    for (int at = int(text.indexOf(marker, from)); at >= 0; at = int(text.indexOf(marker, at + 1))) {
        QTextCursor probe(const_cast<QTextDocument*>(doc));
        probe.setPosition(at + 1);
        if (probe.charFormat().boolProperty(CRichEditCtrlX::kMarkerTagProperty))
            return at;
    }
    return -1;
}

// The ranges of the markers of the rendered blocks and their controls, each found by its IDs:
// every control's opening and closing, then the block's marker, searched from the end of the
// previous block's marker (each block's text follows the one before). Text in values that
// merely looks like a marker stays.
std::vector<std::pair<int, int>> RenderMarkerRanges(const QTextDocument* doc,
                                                    const std::vector<const CDataBlock*>& blocks)
{
    std::vector<std::pair<int, int>> ranges;
    const QString text = doc->toPlainText();
    const auto inRange = [](int id) { return id >= 0 && id <= 0xFFFF; };
    int segment = 0;
    for (const CDataBlock* block : blocks) {
        for (const CSzerCtrl* control : block->Controls) {
            if (!control || !inRange(control->BlockID) || !inRange(control->ID))
                continue;
            const QString opening =
                QString::asprintf("@C%04x%04x[", unsigned(control->BlockID), unsigned(control->ID));
            const int open = RenderFindMarker(doc, text, opening, segment);
            if (open < 0)
                continue;
            ranges.emplace_back(open, open + CRichEditCtrlX::kOpeningLength);
            const int close = RenderFindMarker(doc, text, QStringLiteral("]C~"), open + CRichEditCtrlX::kOpeningLength);
            if (close >= 0)
                ranges.emplace_back(close, close + CRichEditCtrlX::kClosingLength);
        }
        if (!inRange(block->ID))
            continue;
        const int at = RenderFindMarker(doc, text, QString::asprintf("@B%04x~", unsigned(block->ID)), segment);
        if (at >= 0) {
            ranges.emplace_back(at, at + CRichEditCtrlX::kBlockMarkerLength);
            segment = at + CRichEditCtrlX::kBlockMarkerLength;
        }
    }
    return ranges;
}

// The data blocks RenderSubtree renders for the item, in its order.
std::vector<const CDataBlock*> RenderedBlocks(CBlockTreeDoc* document, HBLOCKITEM item)
{
    std::vector<const CDataBlock*> blocks;
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        const std::vector<HBLOCKITEM>& children = document->m_BlockTree.Children(current);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(*child);
        if (const CDataBlock* block = document->GetBlockFromItem(current); block && block->Template)
            blocks.push_back(block);
    }
    return blocks;
}

// The ranges of superscript characters (the footnote references).
std::vector<std::pair<int, int>> RenderSuperscriptRanges(const QTextDocument* doc)
{
    std::vector<std::pair<int, int>> ranges;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() &&
                fragment.charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript)
                ranges.emplace_back(fragment.position(), fragment.position() + fragment.length());
        }
    }
    return ranges;
}

} // namespace

namespace blockrender
{

void RenderBlockTree(CBlockTreeDoc* document, HBLOCKITEM item, CRichEditCtrlX* edit)
{
    if (!document || !item || !edit)
        return;
    CTraceScope scope(RenderTraceName(document, u"RenderBlockTree"));
    QTextDocument* target = edit->document();
    // Nothing of the rendering is undone step by step.
    const bool undo = target->isUndoRedoEnabled();
    target->setUndoRedoEnabled(false);
    RenderSubtree(document, item, *edit);
    target->setUndoRedoEnabled(undo);
    // The control takes the size its text asks for.
    edit->RequestResize();
    edit->resize(std::max(edit->width(), edit->m_nRequestedWidth), edit->m_nRequestedHeight);
}

bool PrepareTmpEdit(CBlockTreeDoc* document, CDataBlock* block, CRichEditCtrlX* edit, QWidget* view)
{
    if (!document || !block || !block->TreeItem || !edit)
        return false;
    CTraceScope scope(RenderTraceName(document, u"PrepareTmpEdit"));
    if (view && edit->parentWidget() != view)
        edit->setParent(view);
    edit->hide();
    edit->setObjectName(QString::fromLatin1(kTmpEditName));
    edit->setUndoRedoEnabled(false);
    edit->SetDocument(document);

    // The text area at 100 %, from the paper and its margins (A4 when the document has no paper).
    double paperWidth = document->m_PaperWidth;
    double paperHeight = document->m_PaperHeight;
    if (paperWidth <= 0 && paperHeight <= 0) {
        paperWidth = kRenderA4Width;
        paperHeight = kRenderA4Height;
    }
    const double dpiX = view ? view->logicalDpiX() : 96.0;
    const double dpiY = view ? view->logicalDpiY() : 96.0;
    auto pixels = [](double hundredthsMm, double dpi) { return int(std::lround(hundredthsMm * dpi / 2540.0)); };
    const int left = pixels(std::round(document->m_LeftMargin), dpiX);
    const int right = pixels(std::round(paperWidth - document->m_RightMargin), dpiX);
    const int top = pixels(std::round(document->m_TopMargin), dpiY);
    const int bottom = pixels(std::round(paperHeight - document->m_BottomMargin), dpiY);
    const int width = std::max(1, right - left);
    const int height = std::max(1, bottom - top);
    // Left of the view's client area, its right edge at x = -1 and its top at y = -1.
    edit->setGeometry(-1 - width, -1, width, height);

    RenderBlockTree(document, block->TreeItem, edit);

    QTextDocument* doc = edit->document();
    // The markers are found while they still carry their hidden format.
    const std::vector<std::pair<int, int>> markers = RenderMarkerRanges(doc, RenderedBlocks(document, block->TreeItem));
    // Protection and hidden text off over the whole text.
    {
        QTextCursor cursor(doc);
        cursor.select(QTextCursor::Document);
        QTextCharFormat plain;
        plain.setProperty(rtf::ProtectedProperty, false);
        plain.setProperty(rtf::HiddenProperty, false);
        cursor.mergeCharFormat(plain);
    }
    // The markers of every control and block, then the footnote references.
    RenderRemoveRanges(doc, markers);
    RenderRemoveRanges(doc, RenderSuperscriptRanges(doc));
    return true;
}

} // namespace blockrender
