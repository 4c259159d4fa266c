/*
 * Converts RTF bytes into text inserted through a QTextCursor, and a QTextDocument back into RTF
 * bytes. The read engine walks the bytes once: Run splits them into control words, symbols and
 * characters, ControlWord changes the state on top of a group stack, and Char sends each character
 * to the text, a table or nowhere, according to that state. Text of one format gathers in a run
 * that has to be flushed before the cursor starts a new block or changes a block's format. The
 * write engine produces the paragraphs first, because that fills the font and colour tables which
 * the header in front of them lists. Both engines keep their tables as members, so each conversion
 * uses a fresh engine.
 */
#include "widgets/RtfCodec.h"

#include "platform/CodePages.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Reader

enum class RtfReadDest { Text, Skip, FontTable, ColorTable, FieldInst, FieldResult, Bullet };

// Paragraph attributes as the control words gave them, still in RTF units; CurrentBlockFormat
// converts them. The defaults here are what \pard restores.
struct RtfParaState
{
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0; // twips
    std::vector<QTextOption::Tab> tabs;
    // The meaning depends on slmult and the sign: 240ths of a line when slmult is set, otherwise
    // twips, where a negative value is a fixed height and a positive one a minimum.
    int sl = 0; // twips or 240ths
    bool slmult = false;
    bool bullet = false;
};

// Everything a group can change. Opening a group copies the whole state and closing it drops the
// copy, so formatting set inside a group ends with it and nothing has to be undone by hand.
struct RtfReadState
{
    // Inherited by nested groups, so the inner groups of a font table or field instruction still
    // feed the same destination.
    RtfReadDest dest = RtfReadDest::Text;
    int font = -1;
    int fs = 0; // half points
    int cf = 0, cb = 0; // colour table indexes, 0 = automatic
    bool bold = false, italic = false, underline = false;
    int valign = 0; // 1 super, 2 sub
    bool protect = false, hidden = false;
    int uc = 1;
    bool star = false; // the group began with \*
    QString fieldHref; // of the enclosing \field, once its instruction was read
    QString href; // inside \fldrslt
    RtfParaState para;
};

// Holds the cursor by reference and writes through it while reading, so the cursor must outlive
// the engine. Meant for a single Run: the stack and the tables are not reset at its start.
class RtfReadEngine
{
public:
    explicit RtfReadEngine(QTextCursor& cursor) : m_cursor(cursor) {}

    void Run(QByteArrayView data);

private:
    void ControlWord(const QByteArray& word, bool hasParam, int param);
    void Char(char16_t c);
    void Flush();
    void Paragraph();
    void MaterialisePendingParagraph();
    void ApplyParagraph();
    void EndGroup();
    QTextCharFormat CurrentFormat() const;
    QTextBlockFormat CurrentBlockFormat() const;
    // The reference dies when a group is pushed or popped. ControlWord and Char can hold it
    // throughout because only Run and EndGroup change the stack.
    RtfReadState& S() { return m_stack.back(); }

    QTextCursor& m_cursor;
    std::vector<RtfReadState> m_stack;
    QHash<int, QString> m_fonts;
    int m_fontEntry = -1;
    QString m_fontName;
    std::vector<QColor> m_colors; // index 0 = automatic (invalid colour)
    // -1 means the component was not named in the current entry; an entry with all three at -1
    // becomes the automatic colour.
    int m_red = -1, m_green = -1, m_blue = -1;
    QString m_fieldInst;
    bool m_bulletSeen = false;
    int m_ucSkip = 0;
    int m_pendingTabKind = 0; // QTextOption::TabType of the next \tx
    // Text not yet given to the cursor, all of it in m_runFormat.
    QString m_run;
    QTextCharFormat m_runFormat;
    // A paragraph ended but its successor is not yet inserted. Delaying it keeps a final \par from
    // leaving an empty block at the end.
    bool m_pendingPar = false;
    // Whether text arrived since the last \par, which tells Run if an unfinished last paragraph
    // needs its format.
    bool m_touchedParagraph = false;
    bool m_groupStart = false;
};

bool RtfIsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int RtfHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Groups whose contents are no text of the document even without \*.
bool RtfIsSkippedDestination(const QByteArray& w)
{
    static const char* const names[] = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
        "datastore", "pntext", "pntxtb", "pntxta", "annotation", "atnid", "atnauthor", "bkmkstart",
        "bkmkend", "field_private", "filetbl", "mmathPr", "nonshppict", "shp", "shpinst", "xe", "tc",
        "txe", "fldtype", "datafield", "template", "userprops", "docvar", "pgdsctbl", "wgrffmtfilter",
        "objdata", "result", "listtext", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "comment",
        "title", "subject", "author", "operator", "keywords", "doccomm"};
    for (const char* n : names)
        if (w == n)
            return true;
    return false;
}

// Needs data that begins at the outer brace. Whether the loop ends at the closing brace or at the
// end of the data, the code after it closes the open groups and writes out the last run.
void RtfReadEngine::Run(QByteArrayView data)
{
    m_stack.push_back(RtfReadState{});
    // Gives index 0 a meaning even when the data has no colour table; \colortbl clears it and
    // starts over.
    m_colors.push_back(QColor());
    const qsizetype n = data.size();
    qsizetype i = 0;
    bool started = false;
    while (i < n) {
        const char c = data[i];
        if (c == '{') {
            ++i;
            if (!started) {
                started = true; // the outermost group is the bottom state
                continue;
            }
            Flush();
            // Copied to a local first, since push_back may move the vector's storage while the
            // source element lies in it.
            RtfReadState copy = S();
            copy.star = false;
            m_stack.push_back(std::move(copy));
            m_ucSkip = 0;
            m_groupStart = true;
            continue;
        }
        if (c == '}') {
            ++i;
            // The outermost brace pushed no state, so a lone remaining state means this brace
            // closes the document; bytes after it are ignored.
            if (m_stack.size() <= 1)
                break; // end of the document
            EndGroup();
            m_groupStart = false;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= n)
                break;
            const char d = data[i + 1];
            if (RtfIsAlpha(d)) {
                qsizetype j = i + 1;
                // Takes at most 39 letters; the rest of a longer word is read as ordinary
                // characters.
                while (j < n && RtfIsAlpha(data[j]) && j - i < 40)
                    ++j;
                QByteArray word(data.data() + i + 1, j - i - 1);
                bool neg = false, hasParam = false;
                long long param = 0;
                // A minus belongs to the word only when a digit follows; otherwise it stays in the
                // data as text.
                if (j < n && data[j] == '-' && j + 1 < n && data[j + 1] >= '0' && data[j + 1] <= '9') {
                    neg = true;
                    ++j;
                }
                int digits = 0;
                while (j < n && data[j] >= '0' && data[j] <= '9') {
                    // Digits past the tenth are consumed but not added, so param cannot overflow
                    // long long. With the cap below, the result lies between -2147483647 and
                    // 2147483647, and negating it later is always possible.
                    if (digits < 10)
                        param = param * 10 + (data[j] - '0');
                    ++digits;
                    hasParam = true;
                    ++j;
                }
                // One space ends the control word and is part of it; a second space would be text.
                if (j < n && data[j] == ' ')
                    ++j;
                param = std::min<long long>(param, 0x7fffffff);
                const int value = static_cast<int>(neg ? -param : param);
                i = j;
                if (word == "bin") {
                    // Binary data: skipped, never read beyond the end.
                    const qsizetype len = hasParam && value > 0 ? std::min<qsizetype>(value, n - i) : 0;
                    // Jumps over the bytes without looking at them, as they may contain braces and
                    // backslashes that would upset the group nesting.
                    i += len;
                    m_groupStart = false;
                    continue;
                }
                ControlWord(word, hasParam, value);
                m_groupStart = false;
                continue;
            }
            i += 2;
            switch (d) {
            case '\\': case '{': case '}':
                Char(char16_t(d));
                break;
            case '\'': {
                // If either digit is missing or not hexadecimal, only the backslash and the quote
                // are consumed and what follows is read normally.
                const int hi = i < n ? RtfHex(data[i]) : -1;
                const int lo = i + 1 < n ? RtfHex(data[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    i += 2;
                    Char(platform::Cp1250ToUnit(static_cast<unsigned char>(hi * 16 + lo)));
                }
                break;
            }
            case '~':
                Char(u'\u00a0');
                break;
            case '_':
                Char(u'\u2011');
                break;
            case '*':
                S().star = true;
                // Leaves m_groupStart set, which ControlWord needs to recognise the next word as
                // the name of a starred destination.
                continue; // the word after it still opens the group
            // A backslash before a line end works like \par.
            case '\n': case '\r':
                if (S().dest == RtfReadDest::Text || S().dest == RtfReadDest::FieldResult)
                    Paragraph();
                break;
            default:
                break; // \- \| \: and others: nothing to show
            }
            m_groupStart = false;
            continue;
        }
        ++i;
        if (c == '\r' || c == '\n' || c == '\0')
            continue;
        if (c == '\t') {
            Char(u'\t');
            continue;
        }
        Char(platform::Cp1250ToUnit(static_cast<unsigned char>(c)));
    }
    // End of data (also a truncated file): close what is open.
    while (m_stack.size() > 1)
        EndGroup();
    Flush();
    // Formats a last paragraph that had text but no \par. With no text since the last \par, the
    // block at the cursor keeps the format it has.
    if (!m_pendingPar && m_touchedParagraph)
        ApplyParagraph();
}

// Pops first and then hands results to the enclosing group. Each test compares the closed
// destination with the outer one, so only the outermost group of a destination delivers: in
// {\fldinst{HYPERLINK "x"}} the inner brace does nothing and the outer one evaluates the
// instruction.
void RtfReadEngine::EndGroup()
{
    // The run must go out before the state that formatted it is gone from the stack.
    Flush();
    const RtfReadState closing = S();
    m_stack.pop_back();
    m_ucSkip = 0;
    if (closing.dest == RtfReadDest::FieldInst && S().dest != RtfReadDest::FieldInst) {
        // Accepts one-letter switches before the address, which may be quoted or a bare word:
        // HYPERLINK \l "top" gives top.
        static const QRegularExpression hyperlinkPattern(
            QStringLiteral(R"re(^\s*HYPERLINK\s+(?:\\[a-z]\s+)*(?:"([^"]*)"|(\S+)))re"));
        const QRegularExpressionMatch m = hyperlinkPattern.match(m_fieldInst);
        // Stored on the \field group's state, from which the following \fldrslt group inherits it
        // by copy. An instruction of another kind leaves it empty, and its result is read as plain
        // text.
        S().fieldHref = m.hasMatch() ? (m.captured(1).isNull() ? m.captured(2) : m.captured(1)) : QString();
        m_fieldInst.clear();
    }
    if (closing.dest == RtfReadDest::Bullet && S().dest != RtfReadDest::Bullet && m_bulletSeen) {
        // Set on the group around \pn, so the bullet holds for its paragraphs until \pard.
        S().para.bullet = true;
        m_bulletSeen = false;
    }
    if (closing.dest == RtfReadDest::FontTable && S().dest != RtfReadDest::FontTable && m_fontEntry >= 0
        && !m_fontName.trimmed().isEmpty()) {
        m_fonts.insert(m_fontEntry, m_fontName.trimmed()); // a last entry without ';'
        m_fontName.clear();
    }
}

// Order matters here: starred groups are decided first, then skipped ones, then the tables that
// give a word their own meaning (\f names an entry inside the font table but selects a font in
// text), and only then the general words. Unknown words fall through without effect.
void RtfReadEngine::ControlWord(const QByteArray& w, bool hasParam, int p)
{
    RtfReadState& s = S();
    // A starred group whose first word we do not know is skipped whole.
    if (s.star && m_groupStart) {
        s.star = false;
        if (w == "fldinst") {
            s.dest = RtfReadDest::FieldInst;
            m_fieldInst.clear();
        } else if (w == "pn") {
            s.dest = RtfReadDest::Bullet;
        } else {
            s.dest = RtfReadDest::Skip;
        }
        return;
    }
    if (s.dest == RtfReadDest::Skip)
        return;
    // The listed names count only as the opening word of a group, since words such as "title" or
    // "result" should not silence text in the middle of one.
    if (m_groupStart && RtfIsSkippedDestination(w)) {
        s.dest = RtfReadDest::Skip;
        return;
    }
    const int v = hasParam ? p : 1;
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || p != 0;

    if (s.dest == RtfReadDest::FontTable) {
        if (w == "f") {
            m_fontEntry = p;
            m_fontName.clear();
        }
        return;
    }
    if (s.dest == RtfReadDest::ColorTable) {
        if (w == "red")
            m_red = std::clamp(p, 0, 255);
        else if (w == "green")
            m_green = std::clamp(p, 0, 255);
        else if (w == "blue")
            m_blue = std::clamp(p, 0, 255);
        return;
    }
    if (s.dest == RtfReadDest::Bullet) {
        if (w == "pnlvlblt")
            m_bulletSeen = true;
        return;
    }

    if (w == "fonttbl") {
        s.dest = RtfReadDest::FontTable;
    } else if (w == "colortbl") {
        s.dest = RtfReadDest::ColorTable;
        m_colors.clear(); // the first entry (usually empty: automatic) is index 0
        m_red = m_green = m_blue = -1;
    } else if (w == "fldinst") {
        s.dest = RtfReadDest::FieldInst;
        m_fieldInst.clear();
    } else if (w == "fldrslt") {
        s.dest = RtfReadDest::FieldResult;
        s.href = s.fieldHref;
    } else if (w == "field") {
        s.fieldHref.clear();
    } else if (w == "pn") {
        s.dest = RtfReadDest::Bullet;
    } else if (w == "par" || w == "row" || w == "page" || w == "sect") {
        if (s.dest == RtfReadDest::Text || s.dest == RtfReadDest::FieldResult)
            Paragraph();
    } else if (w == "line") {
        Char(u'\u2028');
    } else if (w == "tab" || w == "cell") {
        Char(u'\t');
    } else if (w == "u") {
        int code = p;
        if (code < 0)
            code += 65536;
        if (code >= 0 && code <= 0xffff)
            Char(char16_t(code));
        m_ucSkip = s.uc;
        return;
    } else if (w == "uc") {
        s.uc = std::clamp(p, 0, 16);
    } else if (w == "emdash") {
        Char(u'\u2014');
    } else if (w == "endash") {
        Char(u'\u2013');
    } else if (w == "bullet") {
        Char(u'\u2022');
    } else if (w == "lquote") {
        Char(u'\u2018');
    } else if (w == "rquote") {
        Char(u'\u2019');
    } else if (w == "ldblquote") {
        Char(u'\u201c');
    } else if (w == "rdblquote") {
        Char(u'\u201d');
    } else if (w == "plain") {
        const RtfReadState fresh;
        s.font = fresh.font;
        s.fs = fresh.fs;
        s.cf = s.cb = 0;
        s.bold = s.italic = s.underline = false;
        s.valign = 0;
        s.protect = s.hidden = false;
    } else if (w == "f") {
        s.font = p;
    } else if (w == "fs") {
        // Values outside 1 to 3276 become 0, which leaves the size to the document's default.
        s.fs = hasParam && p > 0 && p < 3277 ? p : 0;
    } else if (w == "cf") {
        s.cf = std::max(0, p);
    } else if (w == "cb" || w == "highlight") {
        s.cb = std::max(0, p);
    } else if (w == "b") {
        s.bold = on;
    } else if (w == "i") {
        s.italic = on;
    } else if (w == "ul") {
        s.underline = on;
    } else if (w == "ulnone") {
        s.underline = false;
    } else if (w == "super") {
        s.valign = on ? 1 : 0;
    } else if (w == "sub") {
        s.valign = on ? 2 : 0;
    } else if (w == "nosupersub") {
        s.valign = 0;
    } else if (w == "protect") {
        s.protect = on;
    } else if (w == "v") {
        s.hidden = on;
    } else if (w == "pard") {
        s.para = RtfParaState{};
        m_pendingTabKind = 0;
    } else if (w == "ql") {
        s.para.align = 0;
    } else if (w == "qr") {
        s.para.align = 1;
    } else if (w == "qc") {
        s.para.align = 2;
    } else if (w == "qj") {
        s.para.align = 3;
    } else if (w == "li") {
        s.para.li = p;
    } else if (w == "ri") {
        s.para.ri = p;
    } else if (w == "fi") {
        s.para.fi = p;
    } else if (w == "tqr") {
        m_pendingTabKind = QTextOption::RightTab;
    } else if (w == "tqc") {
        m_pendingTabKind = QTextOption::CenterTab;
    } else if (w == "tqdec") {
        m_pendingTabKind = QTextOption::DelimiterTab;
    } else if (w == "tx") {
        if (s.para.tabs.size() < 256) {
            // The kind set by \tqr, \tqc or \tqdec applies to one \tx: \tqr\tx1440 is a right tab
            // at 1440 / 15 = 96 pixels, and a \tx after it is a left tab again.
            QTextOption::Tab tab(double(p) / rtf::TwipsPerPixel, QTextOption::TabType(m_pendingTabKind));
            if (m_pendingTabKind == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char(',');
            s.para.tabs.push_back(tab);
        }
        m_pendingTabKind = 0;
    } else if (w == "sl") {
        s.para.sl = p;
    } else if (w == "slmult") {
        s.para.slmult = p != 0;
    } else if (w == "ls") {
        s.para.bullet = true;
    }
    (void)v;
}

// The single entry for characters, whether they come from plain bytes, escapes or words such as
// \tab, so the fallback count and the destination apply to them alike.
void RtfReadEngine::Char(char16_t c)
{
    RtfReadState& s = S();
    // Checked before the destination, so fallback characters are also kept out of font names and
    // field instructions.
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (s.dest) {
    case RtfReadDest::Text:
    case RtfReadDest::FieldResult:
        break;
    case RtfReadDest::FontTable:
        if (c == u';') {
            if (m_fontEntry >= 0)
                m_fonts.insert(m_fontEntry, m_fontName.trimmed());
            m_fontName.clear();
        } else if (m_fontName.size() < 256) {
            m_fontName.append(QChar(c));
        }
        return;
    case RtfReadDest::ColorTable:
        if (c == u';') {
            // A semicolon ends an entry. "\colortbl ;\red255\green0\blue0;" gives an invalid
            // colour at index 0 and red at index 1, matching the numbers that \cf and \cb use.
            if (m_colors.size() < 4096)
                m_colors.push_back(m_red < 0 && m_green < 0 && m_blue < 0
                                       ? QColor()
                                       : QColor(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case RtfReadDest::FieldInst:
        if (m_fieldInst.size() < 4096)
            m_fieldInst.append(QChar(c));
        return;
    default:
        return;
    }
    // The awaited block must exist before its first character. The run is empty at this point,
    // because Paragraph flushed it when it set the pending flag.
    MaterialisePendingParagraph();
    const QTextCharFormat fmt = CurrentFormat();
    // A format change ends the run; neighbouring characters of equal format reach the cursor in
    // one insertion.
    if (!m_run.isEmpty() && fmt != m_runFormat)
        Flush();
    if (m_run.isEmpty())
        m_runFormat = fmt;
    m_run.append(QChar(c));
    m_touchedParagraph = true;
}

void RtfReadEngine::Flush()
{
    if (m_run.isEmpty())
        return;
    m_cursor.insertText(m_run, m_runFormat);
    m_run.clear();
}

// Inserts the block that an earlier \par only announced, with an empty character format so that
// the previous text's format does not carry over. The block format is provisional: ApplyParagraph
// sets it again when the paragraph ends.
void RtfReadEngine::MaterialisePendingParagraph()
{
    if (!m_pendingPar)
        return;
    m_pendingPar = false;
    m_cursor.insertBlock(CurrentBlockFormat(), QTextCharFormat());
}

// For "a\par\par b" the first \par formats "a" and leaves a block pending, the second inserts that
// block and keeps it empty, and "b" starts a third one.
void RtfReadEngine::Paragraph()
{
    Flush();
    MaterialisePendingParagraph();
    // The attributes in force at the \par decide, so a \qc in the middle of a paragraph centres
    // all of it.
    ApplyParagraph();
    m_pendingPar = true;
    m_touchedParagraph = false;
}

// Works on the block at the cursor, which must still be the paragraph that just ended.
void RtfReadEngine::ApplyParagraph()
{
    m_cursor.setBlockFormat(CurrentBlockFormat());
    QTextBlock block = m_cursor.block();
    QTextList* list = block.textList();
    if (S().para.bullet) {
        if (list == nullptr) {
            QTextBlock prev = block.previous();
            QTextList* prevList = prev.isValid() ? prev.textList() : nullptr;
            // Adjacent bulleted paragraphs share one list; a new one is created only when the
            // previous block is in no disc list.
            if (prevList != nullptr && prevList->format().style() == QTextListFormat::ListDisc) {
                prevList->add(block);
            } else {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                m_cursor.createList(lf);
            }
        }
    } else if (list != nullptr) {
        // Removing a block from a QTextList changes its indent, so the paragraph's own format is
        // set once more afterwards.
        list->remove(block);
        QTextBlockFormat bf = CurrentBlockFormat();
        m_cursor.setBlockFormat(bf);
    }
}

// Sets a property only where the RTF gave a value, so everything else follows the document's
// defaults. Fonts and colours are looked up as each character arrives, so the tables have to come
// before the text that uses them; an unknown index is ignored.
QTextCharFormat RtfReadEngine::CurrentFormat() const
{
    const RtfReadState& s = m_stack.back();
    QTextCharFormat f;
    if (s.font >= 0) {
        const auto it = m_fonts.constFind(s.font);
        if (it != m_fonts.constEnd() && !it->isEmpty())
            f.setFontFamilies(QStringList{*it});
    }
    // \fs counts half points: 21 is 10.5 points.
    if (s.fs > 0)
        f.setFontPointSize(s.fs / 2.0);
    if (s.cf > 0 && s.cf < int(m_colors.size()) && m_colors[s.cf].isValid())
        f.setForeground(m_colors[s.cf]);
    if (s.cb > 0 && s.cb < int(m_colors.size()) && m_colors[s.cb].isValid())
        f.setBackground(m_colors[s.cb]);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.protect)
        f.setProperty(rtf::ProtectedProperty, true);
    if (s.hidden)
        f.setProperty(rtf::HiddenProperty, true);
    if (!s.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(s.href);
    }
    return f;
}

QTextBlockFormat RtfReadEngine::CurrentBlockFormat() const
{
    const RtfParaState& p = m_stack.back().para;
    QTextBlockFormat f;
    // Indexed by RtfParaState::align, so the order must match its codes 0 to 3.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    f.setAlignment(aligns[p.align]);
    if (p.li != 0)
        f.setLeftMargin(double(p.li) / rtf::TwipsPerPixel);
    if (p.ri != 0)
        f.setRightMargin(double(p.ri) / rtf::TwipsPerPixel);
    if (p.fi != 0)
        f.setTextIndent(double(p.fi) / rtf::TwipsPerPixel);
    if (!p.tabs.empty())
        f.setTabPositions(QList<QTextOption::Tab>(p.tabs.begin(), p.tabs.end()));
    // \sl360\slmult1 gives 360 * 100 / 240 = 150 percent, \sl-300 a fixed 20 pixels and \sl300 at
    // least 20 pixels. Zero leaves the normal line height.
    if (p.sl != 0) {
        if (p.slmult)
            f.setLineHeight(std::abs(p.sl) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl < 0)
            f.setLineHeight(double(-p.sl) / rtf::TwipsPerPixel, QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(double(p.sl) / rtf::TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// Writer

class RtfWriteEngine
{
public:
    QByteArray Write(const QTextDocument& doc);

private:
    int FontIndex(const QString& family);
    int ColorIndex(const QColor& color);
    void Text(QByteArray& out, QStringView text) const;
    QByteArray Run(const QTextCharFormat& f, QStringView text);
    QByteArray Paragraph(const QTextBlock& block);

    QStringList m_fonts;
    std::vector<QColor> m_colors;
};

int RtfWriteEngine::FontIndex(const QString& family)
{
    const int at = m_fonts.indexOf(family);
    if (at >= 0)
        return at;
    m_fonts.append(family);
    return int(m_fonts.size() - 1);
}

// Indexes start at 1 because the written table opens with an empty entry for the automatic colour.
// Colours are compared without alpha, so two that differ only in transparency share an entry.
int RtfWriteEngine::ColorIndex(const QColor& color)
{
    const QRgb rgb = color.rgb();
    for (std::size_t k = 0; k < m_colors.size(); ++k)
        if (m_colors[k].rgb() == rgb)
            return int(k) + 1;
    m_colors.push_back(color);
    return int(m_colors.size());
}

void RtfWriteEngine::Text(QByteArray& out, QStringView text) const
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        case u'\u2028': out += "\\line "; continue;
        case u'\u00a0': out += "\\~"; continue;
        case u'\u2011': out += "\\_"; continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x80) {
            out += char(c);
            continue;
        }
        const int b = c >= 0x80 ? platform::UnitToCp1250(c) : -1;
        if (b >= 0x80 && platform::Cp1250ToUnit(static_cast<unsigned char>(b)) == c) {
            out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(int(static_cast<qint16>(c))) + '?';
        }
    }
}

// Wraps each run in its own group, so its formatting ends at the brace and no attribute has to be
// switched off for the next run.
QByteArray RtfWriteEngine::Run(const QTextCharFormat& f, QStringView text)
{
    QByteArray out = "{";
    // Properties are tested for presence, not just value, so text without an explicit font or size
    // stays without one in the RTF.
    const QStringList families = f.fontFamilies().toStringList();
    if (f.hasProperty(QTextFormat::FontFamilies) && !families.isEmpty())
        out += "\\f" + QByteArray::number(FontIndex(families.first()));
    // Rounded to half points: 10.5 becomes \fs21.
    if (f.hasProperty(QTextFormat::FontPointSize))
        out += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(ColorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        out += "\\highlight" + QByteArray::number(ColorIndex(f.background().color()));
    if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::Bold)
        out += "\\b";
    if (f.fontItalic())
        out += "\\i";
    if (f.fontUnderline())
        out += "\\ul";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    if (f.boolProperty(rtf::ProtectedProperty))
        out += "\\protect";
    if (f.boolProperty(rtf::HiddenProperty))
        out += "\\v";
    // Without the space, the text "5" after \b would read as \b5. With no control words before it,
    // a space would become part of the text, so none is written.
    if (out.size() > 1)
        out += ' '; // ends the last control word
    Text(out, text);
    out += '}';
    if (f.isAnchor() && !f.anchorHref().isEmpty()) {
        QByteArray link = "{\\field{\\*\\fldinst{HYPERLINK \"";
        QString href = f.anchorHref();
        // A quote inside the address would end the quoted HYPERLINK argument early.
        href.remove(QLatin1Char('"'));
        Text(link, href);
        // The formatted run becomes the field's result; its opening brace also ends the \fldrslt
        // word.
        link += "\"}}{\\fldrslt" + out + "}}";
        return link;
    }
    return out;
}

// Starts with \pard, so nothing carries over from the paragraph before and only values that differ
// from the defaults are written.
QByteArray RtfWriteEngine::Paragraph(const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    QByteArray out = "\\pard";
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        out += "\\qr";
    else if (h & Qt::AlignHCenter)
        out += "\\qc";
    else if (h & Qt::AlignJustify)
        out += "\\qj";
    auto twips = [](double px) { return QByteArray::number(qRound(px * rtf::TwipsPerPixel)); };
    if (bf.leftMargin() != 0)
        out += "\\li" + twips(bf.leftMargin());
    if (bf.rightMargin() != 0)
        out += "\\ri" + twips(bf.rightMargin());
    if (bf.textIndent() != 0)
        out += "\\fi" + twips(bf.textIndent());
    for (const QTextOption::Tab& tab : bf.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            out += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            out += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            out += "\\tqdec";
        out += "\\tx" + twips(tab.position);
    }
    // Mirrors CurrentBlockFormat: 150 percent becomes \sl360\slmult1, and the minus sign marks a
    // fixed height. Other types write nothing.
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        out += "\\sl" + QByteArray::number(qRound(bf.lineHeight() * 240.0 / 100.0)) + "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        out += "\\sl-" + twips(bf.lineHeight()) + "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        out += "\\sl" + twips(bf.lineHeight()) + "\\slmult0";
        break;
    default:
        break;
    }
    // \pntext holds the bullet as plain text and is skipped by this file's reader, which takes the
    // bullet from \pnlvlblt instead. The group's brace ends the last control word; without a list,
    // the space does that.
    if (block.textList() != nullptr)
        out += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";
    else
        out += ' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.isValid())
            out += Run(frag.charFormat(), frag.text());
    }
    // The last block gets a \par too; the reader adds no block for it until more text follows.
    out += "\\par\r\n";
    return out;
}

QByteArray RtfWriteEngine::Write(const QTextDocument& doc)
{
    // Must be complete before the header is written, since Run registers the fonts and colours as
    // it goes.
    QByteArray body;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        body += Paragraph(b);
    // Text without any explicit font would leave the table empty, and \deff0 refers to entry 0.
    if (m_fonts.isEmpty())
        m_fonts.append(doc.defaultFont().family());
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl";
    for (int k = 0; k < m_fonts.size(); ++k) {
        out += "{\\f" + QByteArray::number(k) + "\\fnil\\fcharset238 ";
        QString name = m_fonts[k];
        // A semicolon would end the table entry in the middle of the name.
        name.remove(QLatin1Char(';'));
        Text(out, name);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : m_colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\r\n";
    out += body;
    out += "}\r\n";
    return out;
}

} // namespace

bool CRtfReader::LooksLikeRtf(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

bool CRtfReader::Read(QByteArrayView rtf, QTextCursor& cursor)
{
    if (!LooksLikeRtf(rtf))
        return false;
    qsizetype i = 0;
    // Needs no bounds check, as LooksLikeRtf found a brace after nothing but white space.
    while (rtf[i] != '{')
        ++i;
    // Groups the removal and all insertions into one undo step.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    RtfReadEngine engine(cursor);
    engine.Run(rtf.sliced(i));
    cursor.endEditBlock();
    return true;
}

bool CRtfReader::Read(QByteArrayView rtf, QTextDocument& document)
{
    document.clear();
    QTextCursor cursor(&document);
    return Read(rtf, cursor);
}

QByteArray CRtfWriter::Write(const QTextDocument& document)
{
    RtfWriteEngine engine;
    return engine.Write(document);
}

QByteArray CRtfWriter::Write(const QTextDocumentFragment& fragment)
{
    // A fragment has no blocks to walk, so it is first inserted into a temporary document and
    // written from there.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    if (!fragment.isEmpty())
        cursor.insertFragment(fragment);
    return Write(doc);
}
