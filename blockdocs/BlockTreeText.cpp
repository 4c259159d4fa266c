// Texts of the block trees: a template block's item text and a data block's tree text built
// from its template's "%" pattern and its field values.

#include "blockdocs/BlockTreeDoc.h"

#include <vector>

namespace {

// Positions of the next '%' / '!' after each position and the matching '}' of each '{', for
// the whole pattern, so that nested parts are expanded without searching again.
struct TreeTextPatternIndex
{
    // Fills the tables from right to left in one pass. The extra last entry stays -1, so the final
    // position needs no special case. For "%A%" nextPercent starts 2, 2, -1: each entry looks
    // strictly past its own position.
    explicit TreeTextPatternIndex(const QString& pattern)
        : nextPercent(pattern.size() + 1, -1), nextBang(pattern.size() + 1, -1), match(pattern.size(), -1)
    {
        const qsizetype n = pattern.size();
        for (qsizetype i = n - 1; i >= 0; --i) {
            nextPercent[i] = i + 1 < n && pattern[i + 1] == u'%' ? i + 1 : nextPercent[i + 1];
            nextBang[i] = i + 1 < n && pattern[i + 1] == u'!' ? i + 1 : nextBang[i + 1];
        }
        // Counting nesting from a '{' to the '}' that brings the count back to zero is the
        // usual stack matching.
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < n; ++i) {
            if (pattern[i] == u'{') {
                open.push_back(i);
            } else if (pattern[i] == u'}' && !open.empty()) {
                // A '}' with nothing open is skipped, and a '{' that is never closed keeps -1; the
                // expansion then prints both as plain characters.
                match[open.back()] = i;
                open.pop_back();
            }
        }
    }
    std::vector<qsizetype> nextPercent;
    std::vector<qsizetype> nextBang;
    std::vector<qsizetype> match;
};

bool IsTreeTextBrace(QChar c)
{
    return c == u'{' || c == u'}';
}

} // namespace

// Drops the field part of the left side and joins what stands before it to the right side. "Name
// %N%|new" has its bar at 8 and its first '%' at 5, giving "Name new"; "a|b" gives just "b".
// Without a bar, or with the bar first, the text is returned unchanged.
QString CBlockTreeDoc::GetTemplateItemText(const QString& textOnTree)
{
    const qsizetype bar = textOnTree.indexOf(u'|');
    if (bar <= 0)
        return textOnTree;
    const QString left = textOnTree.left(bar);
    const QString right = textOnTree.mid(bar + 1);
    const qsizetype percent = left.indexOf(u'%');
    return percent >= 0 ? left.left(percent) + right : right;
}

bool CBlockTreeDoc::UpdateTreeText(CDataBlock* block)
{
    // False means the item keeps its present text: there is no block, no template, or no '%' in
    // the pattern to fill in.
    if (!block || !block->Template)
        return false;
    const QString& pattern = block->Template->TextOnTree;
    if (pattern.isEmpty() || !pattern.contains(u'%'))
        return false;
    m_BlockTree.SetItemText(block->TreeItem, ExpandTreeTextPattern(pattern, block));
    return true;
}

// Walks the pattern with an explicit stack instead of recursion; each braced part gets its own
// frame, so its '!' run and '|' choice don't affect the part around it. With "!No. !%A%|none", a
// value "5" gives "No. 5"; an empty value gives "none".
QString CBlockTreeDoc::ExpandTreeTextPattern(const QString& pattern, const CDataBlock* block) const
{
    const TreeTextPatternIndex index(pattern);

    // One frame per "{...}" being expanded, with its own output and pending literal.
    struct Frame
    {
        qsizetype pos;
        qsizetype end;
        QString output;
        QString pending;
        qsizetype pendingPos = -1;
    };
    auto finish = [](Frame& frame) {
        // The '!' run goes in front of whatever was produced after it, at the output length noted
        // when it was read.
        if (frame.pendingPos >= 0)
            frame.output.insert(frame.pendingPos, frame.pending);
        return frame.output;
    };

    std::vector<Frame> stack;
    stack.push_back({0, pattern.size(), {}, {}, -1});
    QString result;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.pos >= frame.end) {
            // The text is taken before the pop, which ends the life of the frame referred to.
            QString text = finish(frame);
            stack.pop_back();
            if (stack.empty())
                result = text;
            else
                stack.back().output += text;
            continue;
        }
        const qsizetype at = frame.pos;
        const QChar c = pattern[at];
        if (c == u'!') {
            const qsizetype close = index.nextBang[at];
            // A closing mark beyond the frame's end belongs to the surrounding part, so this mark
            // is plain text.
            if (close >= 0 && close < frame.end) {
                // The run between the two marks (leading and trailing '!' removed).
                frame.pending = pattern.mid(at + 1, close - at - 1);
                // The run is held back from the output so that a following '|' still sees an empty
                // text when the fields gave nothing.
                frame.pendingPos = frame.output.size();
                frame.pos = close + 1;
            } else {
                frame.output += c;
                ++frame.pos;
            }
        } else if (c == u'%') {
            const qsizetype close = index.nextPercent[at];
            if (close >= 0 && close < frame.end) {
                const QString name = pattern.mid(at + 1, close - at - 1);
                // Numbers the block among its siblings, counting earlier ones whose data has type
                // 2. With two such siblings and one of another type before it, the result is "3".
                if (name == u"IDX") {
                    if (block && block->TreeItem) {
                        HBLOCKITEM item = block->TreeItem;
                        const auto& siblings = m_BlockTree.Children(m_BlockTree.GetParentItem(item));
                        int count = 0;
                        bool found = false;
                        for (HBLOCKITEM sibling : siblings) {
                            if (sibling == item) {
                                found = true;
                                break;
                            }
                            const auto* other = static_cast<const CDataBlock*>(m_BlockTree.GetItemData(sibling));
                            if (other && other->GetType() == 2)
                                ++count;
                        }
                        if (found)
                            frame.output += QString::number(count + 1);
                    }
                } else if (block) {
                    const CSzerCtrl* control = block->FindControl(name);
                    // A field still equal to its template text counts as empty, which lets the '|'
                    // alternative take over.
                    if (control && control->EditText != control->Text)
                        frame.output += control->EditText.trimmed();
                }
                // The name is skipped even when it added nothing, so unknown fields never show up
                // in the text.
                frame.pos = close + 1;
            } else {
                frame.output += c;
                ++frame.pos;
            }
        } else if (c == u'{') {
            const qsizetype close = index.match[at];
            if (close >= 0 && close < frame.end) {
                qsizetype innerStart = at;
                qsizetype innerEnd = close + 1;
                // Doubled braces collapse into one frame: "{{a}}" expands just "a", and "{}" gives
                // an empty part.
                while (innerStart < innerEnd && IsTreeTextBrace(pattern[innerStart]))
                    ++innerStart;
                while (innerEnd > innerStart && IsTreeTextBrace(pattern[innerEnd - 1]))
                    --innerEnd;
                // The position is moved on before the push, because growing the stack may
                // invalidate the reference to this frame.
                frame.pos = close + 1;
                stack.push_back({innerStart, innerEnd, {}, {}, -1});
            } else {
                frame.output += c;
                ++frame.pos;
            }
        } else if (c == u'|') {
            if (!frame.output.isEmpty()) {
                frame.pos = frame.end; // the rest is the alternative for an empty text
            } else {
                // Nothing came out before the bar, so the held run is dropped too and the
                // alternative starts afresh.
                frame.pending.clear();
                frame.pendingPos = -1;
                ++frame.pos;
            }
        } else {
            frame.output += c;
            ++frame.pos;
        }
    }
    return result;
}
