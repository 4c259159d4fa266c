/*
 * Reads a document line by line, with markers that run from '@' to '~', and sorts the text into
 * the lists of an index record, which is then written out and indexed. The first line is read as
 * an envelope of dates and metadata, the others as body lines that can be dropped by date range.
 * Both kinds go through a marker reader that hands each run of text to a router and closes the
 * lists when a marker ends. Stored pieces point into one shared text buffer, so the lists must be
 * emptied whenever the buffer is cleared, and a line may be cut from it only if nothing of it was
 * stored. A piece with a negative length is still open: more text may follow it.
 */
#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"

#include "searchengine/ConvToXML/CharacterMaps.h"
#include "searchengine/ConvToXML/KestrinZip.h"
#include "searchengine/ConvToXML/KvrIO.h"
#include "searchengine/ConvToXML/MetaMarkers.h"
#include "searchengine/ConvToXML/SolrCommand.h"
#include "searchengine/IndexReader/DayNumbers.h"

#include "core/HungarianChars.h"
#include "core/KvrException.h"
#include "core/KvrJournal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QFile>

#include <unistd.h>

namespace ConvToXML2 {
namespace {

// A line is counted up to this many characters; one that reaches the limit gets the same warning
// as a line with unbalanced markers.
constexpr std::int64_t kBoriLineScanLimit = 1000000;
// Dates are kept with one decimal digit in each hex digit, so 0x10000101 is 1 January 1000. Year,
// month and day stand in this order, which lets plain number comparison order the dates.
constexpr std::uint32_t kBoriDateMin = 0x10000101u;
constexpr std::uint32_t kBoriDateMax = 0x99991231u;
// Compared as a signed number with both ends of a date range. As unsigned hex it is FFFFFFF4, and
// a range with this value at both ends is decided by the caller's includeUnbounded flag instead of
// the day.
constexpr std::int32_t kBoriUnbounded = -12;
// Pieces in the record point straight at these texts, so they must live as long as the program.
// The lengths given where they are stored are written by hand and must fit the texts.
const char16_t kBoriSpace[] = u" ";
const char16_t kBoriBar[] = u"|";
const char16_t kBoriOne[] = u"1";
const char16_t kBoriComma[] = u", ";
const char16_t kBoriHash[] = u"#";
const char16_t kBoriUntitled[] = u"Cím nélküli dokumentum.";
// Font markers that stand for a plain '@', whose character code is 64. They are matched as whole
// texts, up to and including the '~'.
const char16_t* const kBoriAtMarkers[] = {u"@Y64,Symbol~", u"@Y0,Symbol~", u"@Y64,H-Times-Roman~",
                                         u"@Y64,Times New Roman~"};
// Compared with the text right after "@Z" and only as a beginning, so longer names that start with
// one of these count too.
const char16_t* const kBoriSubTitleKinds[] = {u"normalcim", u"doltcim", u"fejezetcim", u"mellekletcim",
                                             u"vastagcim", u"alcim"};
// Only in these databases do the "@#A1" and "@#A2" markers set the count of main title lines.
const char16_t* const kBoriMainTitleDatabases[] = {u"15", u"715", u"54", u"754"};
// The loop that looks for these in BeginFrame runs to a fixed 5, so it must be changed together
// with this table. Each text has to end in '#', because the reader checks for it after the match.
const char16_t* const kBoriMetaKinds[] = {u"#BSZOVEG#", u"#SZOVEG#", u"#EVSZAM#", u"#DATUM#", u"#URES#"};

bool BoriIsBlank(char16_t c)
{
    // The no-break space counts as blank as well. This affects only the count of non-blank
    // characters, not how the text is stored.
    return c == u' ' || c == u'\r' || c == u'\n' || c == 0x00A0;
}

bool BoriIsHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The character must have passed BoriIsHex, since whatever is neither a digit nor a small letter
// is taken for a capital: 'C' gives 12.
int BoriHexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

// A run that starts with " QWE" is treated as a position token and not as words of the document.
// The length is tested first, because a run has no closing null.
bool BoriTokenRun(const char16_t* first, const char16_t* last)
{
    return last - first + 1 >= 4 && first[0] == u' ' && first[1] == u'Q' && first[2] == u'W' && first[3] == u'E';
}

// In these lists RouteMeta puts a separator behind each value, which keeps one name from running
// into the next.
bool BoriIsNameList(int meta)
{
    return meta == MetaBiroNeve || meta == MetaJogiKepviseloNeve || meta == MetaTanacsvezetoAlkotmanybiro
        || meta == MetaEloadoAlkotmanybiro || meta == MetaKulonvelemenyesAlkotmanybiro
        || meta == MetaParhuzamosIndokoloAlkotmanybiro;
}

// Reads up to 63 characters of the line as 8-bit text for the warning.
QByteArray BoriLineHead(const char16_t* line, std::int64_t count)
{
    // The text goes into a journal line, so it is cut short at 63 characters, at a null or at the
    // line break, whichever comes first.
    const std::int64_t n = std::min<std::int64_t>(count, 63);
    QString head;
    for (std::int64_t i = 0; i < n && line[i] != 0 && line[i] != u'\n'; ++i)
        head += QChar(line[i]);
    return head.toLatin1();
}

} // namespace

// One marker that has been opened and not yet closed. AddBori keeps these on a stack, and the
// bottom one is the marker or line it was called for.
struct BoriToIndexXMLHandler::BoriFrame
{
    int code = 0;
    bool hash = false;
    // The metadata list chosen for a "@#M" marker, borrowed from the record; null for other
    // markers.
    TextList* list = nullptr;
    // Counts the runs closed in markers nested in this one; it is added to the parent's count when
    // the frame ends.
    int result = 0;
    // Index in the text buffer of the first character that has not been routed yet. It moves on
    // whenever a nested marker ends.
    std::int64_t runStart = 0;
};

BoriToIndexXMLHandler::BoriToIndexXMLHandler()
{
    m_InputFile.ReserveBuffer(0);
}

BoriToIndexXMLHandler::~BoriToIndexXMLHandler()
{
    m_InputFile.Close();
    for (auto& file : m_OutputFiles)
        file.Close();
}

// Hands out borrowed pointers and a copy of the line flags as they are now. A context must
// therefore be built after the flags it has to carry are set.
IndexRecordContext BoriToIndexXMLHandler::Context() const
{
    IndexRecordContext context;
    context.journal = m_pJournal;
    context.lineFlags = m_nLineFlags;
    context.sinkPresent = m_pSolrSink != nullptr;
    context.insertionStore = m_pInsertionMap;
    context.inserter = m_pInserter;
    context.docData = m_DocData;
    return context;
}

// ---- the text buffer ----

char16_t* BoriToIndexXMLHandler::Buf() const
{
    // The other methods hold places in the text as indexes from this pointer. It is null while the
    // storage has no chunk.
    const MemoryStorage::Chunk* chunk = m_Text.CurrentChunk();
    return chunk ? chunk->buffer.get() : nullptr;
}

// One past the last committed character. While a line is being worked on it is the last text in
// the buffer, so this is also the end of the line.
std::int64_t BoriToIndexXMLHandler::End() const
{
    return m_Text.WrittenCount();
}

// Gives 0 outside the text, which IsLineEnd takes for a line end. Code that looks one or more
// characters ahead can therefore do without range tests.
char16_t BoriToIndexXMLHandler::Ch(std::int64_t i) const
{
    return i >= 0 && i < End() ? Buf()[i] : 0;
}

bool BoriToIndexXMLHandler::IsLineEnd(std::int64_t i) const
{
    // A '\r' is not a line end here; the readers that care about it test for it themselves.
    const char16_t c = Ch(i);
    return c == 0 || c == u'\n';
}

bool BoriToIndexXMLHandler::MatchHere(std::int64_t at, QStringView text) const
{
    // The length is tested before the comparison, so a text that would reach past the end simply
    // does not match.
    if (at < 0 || at + text.size() > End())
        return false;
    return std::memcmp(Buf() + at, text.utf16(), std::size_t(text.size()) * sizeof(char16_t)) == 0;
}

// Hands the reading position to the text storage for helpers that read from there. The index is
// held back to the last character, as the cursor may stand one past it. SyncFromStorage must
// follow such a helper, or m_cur would stay at the old place.
void BoriToIndexXMLHandler::SyncToStorage()
{
    m_Text.SetPosition(Buf() + std::min(m_cur, std::max<std::int64_t>(End() - 1, 0)));
}

void BoriToIndexXMLHandler::SyncFromStorage()
{
    // Turns the pointer back into an index; a missing position puts the cursor at the start of the
    // buffer.
    const char16_t* p = m_Text.Position();
    m_cur = p ? p - Buf() : 0;
}

// From a position inside a marker at the given nesting depth: past the '~' that closes it, or
// onto the line end that cuts it off.
void BoriToIndexXMLHandler::SkipFrom(std::int64_t at, int depth)
{
    m_cur = at;
    // From the start of "a@b~c~d" with depth 1, the '@' raises the depth to 2, the first '~'
    // lowers it to 1 and the second to 0, so the cursor ends on 'd'. A '\r' also stops the search,
    // with the cursor left on it.
    while (depth > 0 && !IsLineEnd(m_cur)) {
        const char16_t c = Ch(m_cur);
        if (c == u'@')
            ++depth;
        else if (c == u'~')
            --depth;
        else if (c == u'\r')
            break;
        ++m_cur;
    }
}

void BoriToIndexXMLHandler::SkipMarkerAt()
{
    // The cursor must stand on the marker's own '@'. It is stepped over here because depth 1
    // already counts it.
    SkipFrom(m_cur + 1, 1);
}

void BoriToIndexXMLHandler::Warn(QStringView format, int level, const QString& arg)
{
    // Without a journal the message is dropped, as for the other messages of this class.
    if (m_pJournal)
        m_pJournal->Printf(format, level, arg);
}

// ---- the marker reader ----

bool BoriToIndexXMLHandler::BeginFrame(std::vector<BoriFrame>& stack, int code, bool hash, int& immediate)
{
    // True means that a frame was pushed and that AddBori must read the marker's text. False means
    // that the marker has been dealt with here; immediate then holds what it adds to the caller's
    // count, which is 1 for 'F' and 0 otherwise.
    immediate = 0;
    if (Ch(m_cur) == u'\n')
        return false;
    TextList* list = nullptr;
    // Stops at the line end, so a marker that is cut short cannot carry the cursor out of its
    // line.
    auto forward = [this](std::int64_t n) {
        for (std::int64_t i = 0; i < n && !IsLineEnd(m_cur); ++i)
            ++m_cur;
    };
    // Past the first ',' of the line; onto the line end when there is none.
    auto pastComma = [this]() {
        while (!IsLineEnd(m_cur) && Ch(m_cur) != u',')
            ++m_cur;
        if (Ch(m_cur) == u',')
            ++m_cur;
    };
    switch (code) {
    // The first one in a line turns on the cross-reference flag. A second one is remembered apart,
    // so that the flag survives the first 'D' run; RouteRun clears it only when no second one was
    // seen.
    case 'C':
        if (m_nLineFlags & kLineCrossref)
            m_bSecondC = true;
        else
            m_nLineFlags |= kLineCrossref;
        SkipMarkerAt();
        return false;
    // In "@#E" the text starts after the first comma, in "@E" right after the code letter.
    case 'E':
        if (hash) {
            forward(2);
            pastComma();
        } else {
            forward(2);
        }
        m_nLineFlags |= kLineEnvelope;
        break;
    // The whole marker is replaced by one space. It counts as 1, so that a line holding nothing
    // else is still kept.
    case 'F':
        RouteRun(0, kBoriSpace, kBoriSpace, nullptr, false, false);
        SkipMarkerAt();
        immediate = 1;
        return false;
    case 'M':
        // "@M" without the '#' is read like an unknown marker: its frame gets no list, so RouteRun
        // stores nothing of it.
        if (!hash) {
            forward(2);
            break;
        }
        // Passes "@#M". Then the reader expects a '#', the name of a list and one of the five
        // kinds, and gives the marker up at the first part that does not fit.
        forward(3);
        SyncToStorage();
        if (!isMetaReliable(m_Text, m_pJournal)) {
            SyncFromStorage();
            // The cursor is already inside the marker, perhaps on its '~'. SkipMarkerAt would step
            // over that character unseen and run on into the text behind it.
            SkipFrom(m_cur, 1);
            return false;
        }
        SyncFromStorage();
        if (Ch(m_cur) != u'#') {
            if (m_pJournal)
                m_pJournal->Printf(u"CConvToXML2::AddBori: rossz metaadat formatum (1).", JOURNAL_ERROR);
            SkipFrom(m_cur, 1);
            return false;
        }
        ++m_cur;
        {
            SyncToStorage();
            const MetaChoice choice = chooseMetaArray(m_Text, m_Record, m_pJournal);
            SyncFromStorage();
            if (!choice.list) {
                SkipFrom(m_cur, 1);
                return false;
            }
            list = choice.list;
        }
        {
            int kind = -1;
            // The kind is used only to check the format and to find its length; the text behind it
            // is treated alike for all five.
            for (int k = 0; k < 5; ++k) {
                const QStringView tag(kBoriMetaKinds[k]);
                if (MatchHere(m_cur, tag)) {
                    kind = k;
                    break;
                }
            }
            if (kind < 0) {
                if (m_pJournal)
                    m_pJournal->Printf(u"CConvToXML2::AddBori: rossz metaadat formatum (2).", JOURNAL_ERROR);
                SkipFrom(m_cur, 1);
                return false;
            }
            // Goes to the closing '#' of the kind and not past it: "#SZOVEG#" has 8 characters, so
            // the cursor moves by 7.
            forward(QStringView(kBoriMetaKinds[kind]).size() - 1);
            if (Ch(m_cur) != u'#') {
                if (m_pJournal)
                    m_pJournal->Printf(u"CConvToXML2::AddBori: rossz metaadat formatum (3).", JOURNAL_ERROR);
                SkipFrom(m_cur, 1);
                return false;
            }
            ++m_cur;
        }
        break;
    case 'Z':
    case 'g':
        SkipMarkerAt();
        return false;
    // A font marker stands for a single character. It is replaced in place, so the line keeps its
    // length and the indexes in use stay right.
    case 'Y': {
        std::int64_t tilde = m_cur;
        while (!IsLineEnd(tilde) && Ch(tilde) != u'~')
            ++tilde;
        // Without a '~' in this line there is no marker to replace, and the rest of the line is
        // passed over.
        if (Ch(tilde) != u'~') {
            m_cur = tilde;
            return false;
        }
        char16_t* buf = Buf();
        const QStringView marker(buf + m_cur, tilde - m_cur + 1);
        char16_t c = 0;
        // The result is a lone '@' only if the whole marker is one of the listed texts. Otherwise
        // the character code and the font name between "@Y" and '~' decide.
        if (CollapseAtMarkers(marker) == u"@")
            c = u'@';
        else
            c = FontCharacter(QStringView(buf + m_cur + 2, std::max<std::int64_t>(tilde - m_cur - 2, 0)));
        // The character takes the place of the '~', and a new '~' is put before it. "@Y64,Symbol~"
        // becomes "@Y64,Symbo~@", with the cursor on the '~' at index 10. The flag tells AddBori
        // to step over it and to take the next character as text, even if that is an '@' or a '~'.
        if (c != 0) {
            buf[tilde - 1] = u'~';
            buf[tilde] = c;
            m_nLineFlags |= kLineFontChar;
            m_cur = tilde - 1;
        } else {
            // No character is known for this code and font, so the marker leaves nothing in the
            // text.
            m_cur = tilde + 1;
        }
        return false;
    }
    case 'm':
        RouteRun(0, kBoriBar, kBoriBar, nullptr, false, false);
        SkipMarkerAt();
        if (m_nLineFlags & kLineSuppress)
            m_pRunStart = Buf() + m_cur;
        return false;
    // A number above 0 after the comma suppresses the line from here on: RouteRun then stores no
    // ordinary runs until a 'v' marker sets the resume flag.
    case 'u': {
        forward(2);
        while (!IsLineEnd(m_cur) && Ch(m_cur) != u',' && Ch(m_cur) != u'~')
            ++m_cur;
        if (Ch(m_cur) == u',') {
            ++m_cur;
            long long value = 0;
            while (Ch(m_cur) >= u'0' && Ch(m_cur) <= u'9') {
                // Held at INT_MAX, so that a long row of digits cannot overflow; only whether it
                // is above 0 matters.
                value = std::min<long long>(value * 10 + (Ch(m_cur) - u'0'), INT_MAX);
                ++m_cur;
            }
            if (value > 0)
                m_nLineFlags |= kLineSuppress;
        }
        // A "~" right after the number closes this marker: step past it, so that the enclosing
        // text goes on being read.
        if (Ch(m_cur) == u'~')
            ++m_cur;
        else
            SkipFrom(m_cur, 1);
        return false;
    }
    // The bar is routed while the resume flag is still unset, so in a suppressed line it is not
    // stored. The flag must be set before Context is called, because the context copies the line
    // flags.
    case 'v':
        RouteRun(0, kBoriBar, kBoriBar, nullptr, false, false);
        SkipMarkerAt();
        if (m_nLineFlags & kLineSuppress) {
            m_nLineFlags |= kLineResume;
            m_pRunStart = Buf() + m_cur;
            DropOpenRun(m_Record, Context(), 0, nullptr);
        }
        return false;
    // "@#y" has its text after the first comma. "@y" has it after the code letter, or after the
    // five characters "-1,0," if they follow.
    case 'y':
        if (hash) {
            forward(3);
            pastComma();
        } else {
            forward(2);
            if (MatchHere(m_cur, u"-1,0,"))
                m_cur += 5;
        }
        break;
    // The line itself is the frame: there is no code to pass, and its text starts at the cursor.
    case 0:
        break;
    // Markers such as 'B', 'D', 'h' and 'k' come here, and so do unknown ones. An unknown marker
    // still gets a frame, so that markers nested in it are read, but RouteRun drops its own text.
    default:
        forward(2);
        break;
    }
    BoriFrame frame;
    frame.code = code;
    frame.hash = hash;
    frame.list = list;
    frame.runStart = m_cur;
    stack.push_back(frame);
    return true;
}

// Reads one marker with all that is nested in it or, with code 0, the line from the cursor on.
// Text is routed at each nested marker and at the end, and then the frame is closed. The result
// counts the runs that were closed; if it is 0 for a whole line, ProcessBody takes the line's text
// back out of the buffer.
int BoriToIndexXMLHandler::AddBori(int code, bool hash)
{
    // Nested markers are read with an explicit stack of frames: the depth comes from the input.
    std::vector<BoriFrame> stack;
    int immediate = 0;
    SyncToStorage();
    // The marker needed no frame, so its count is already known.
    if (!BeginFrame(stack, code, hash, immediate))
        return immediate;
    int finished = 0;
    bool haveFinished = false;
    // Held for the whole call, because reading a line changes characters in place and appends none
    // to the text.
    char16_t* const buf = Buf();
    while (!stack.empty()) {
        BoriFrame& f = stack.back();
        if (haveFinished) {
            // A nested marker has ended: its runs count, and the run of this one starts anew.
            haveFinished = false;
            f.result += finished;
            if (m_nLineFlags & kLineFontChar) {
                m_nLineFlags &= ~kLineFontChar;
                m_cur += 1;
                f.runStart = m_cur;
                m_cur += 1;
            } else {
                f.runStart = m_cur;
            }
        }
        bool done = false;
        bool atLineEnd = false;
        while (!done) {
            // Tested before the character is read: the last line may lack a line break.
            if (m_cur >= End()) {
                atLineEnd = true;
                break;
            }
            const char16_t c = buf[m_cur];
            if (c == 0) {
                // A null counts as a line end. It is written as a line break so that the enclosing
                // frames, which look at the same place next, end there too.
                buf[m_cur] = u'\n';
                atLineEnd = true;
                break;
            }
            if (c == u'\n') {
                atLineEnd = true;
                break;
            }
            if (c == u'\r') {
                // "\r\n" and "\r\r\n" both end the line. The first '\r' is turned into the line
                // break, so the enclosing frames stop at the same character and no '\r' gets into
                // the text.
                if (Ch(m_cur + 1) == u'\n' || (Ch(m_cur + 1) == u'\r' && Ch(m_cur + 2) == u'\n')) {
                    buf[m_cur] = u'\n';
                    atLineEnd = true;
                    break;
                }
                // A lone '\r' becomes a space; the cursor stays, and the space is then read as
                // ordinary text.
                buf[m_cur] = u' ';
                continue;
            }
            // In metadata, everything from a '#' up to the '~' is passed in one go. It stays part
            // of the run, but an '@' in it does not open a nested marker.
            if (c == u'#' && f.code == 'M') {
                ++m_cur;
                while (!IsLineEnd(m_cur) && Ch(m_cur) != u'~')
                    ++m_cur;
                continue;
            }
            if (c == u'@') {
                // A font marker inside a 'D' marker is neither replaced nor allowed to split the
                // run.
                if (f.code == 'D' && Ch(m_cur + 1) == u'Y') {
                    SkipMarkerAt();
                    continue;
                }
                // The text in front of the nested marker is stored first, so that the lists keep
                // the order of reading.
                if (m_cur > f.runStart)
                    RouteRun(f.code, buf + f.runStart, buf + m_cur - 1, f.list, false, f.hash);
                int nested = Ch(m_cur + 1);
                if (nested == 0 || nested == u'\n' || nested == u'\r')
                    nested = -1; // an "@" at the line end: passed over like an unknown code
                if (BeginFrame(stack, nested, false, immediate))
                    goto nextFrame; // the new frame is on top; f may have moved
                f.result += immediate;
                // Set by the 'Y' case of BeginFrame, with the cursor on the '~' it wrote. The run
                // starts at the character behind it, and the cursor steps past that character, so
                // that an '@' put there is not read as a new marker.
                if (m_nLineFlags & kLineFontChar) {
                    m_nLineFlags &= ~kLineFontChar;
                    m_cur += 1;
                    f.runStart = m_cur;
                    m_cur += 1;
                } else {
                    f.runStart = m_cur;
                }
                continue;
            }
            if (c == u'~') {
                // Called for an empty run too: the end is then one before the start, which
                // RouteRun ignores except for 'B', where the end of an empty footnote still has to
                // be stored.
                if (f.runStart <= m_cur)
                    RouteRun(f.code, buf + f.runStart, buf + m_cur - 1, f.list, f.code == 'B', f.hash);
                ++m_cur;
                done = true;
                break;
            }
            // Control characters that reach this point become spaces; nulls and line breaks have
            // been dealt with above.
            if (c < 0x20)
                buf[m_cur] = u' ';
            ++m_cur;
        }
        if (atLineEnd) {
            // The line end closes every open frame, one after the other. Text that is left is
            // routed as the last of its line; if there is none, a position token is routed in its
            // place.
            if (m_cur > f.runStart) {
                RouteRun(f.code, buf + f.runStart, buf + m_cur - 1, f.list, true, f.hash);
            } else {
                const TextPiece token = m_Position.PositionToken();
                if (token.Count() > 0)
                    RouteRun(f.code, token.text, token.text + token.Count() - 1, f.list, false, f.hash);
            }
        }
        {
            // Set for a suppressed line. For the line's own frame the kOperationEndFlag operation
            // turns it off.
            const bool endFlag = (m_nLineFlags & kLineSuppress) && !(f.code == 0 && (m_nOperations & kOperationEndFlag));
            // Copied out now, because f refers into the stack and is no longer valid once the
            // frame is popped.
            int result = f.result;
            if (CloseRun(f.code, endFlag, f.list, f.hash))
                ++result;
            stack.pop_back();
            finished = result;
            haveFinished = true;
            if (stack.empty())
                return result;
        }
    nextFrame:;
    }
    return finished;
}

// Closes the lists that markers of this code write to. The return value tells AddBori whether to
// count the frame; a list without an open piece at its end adds nothing to that.
bool BoriToIndexXMLHandler::CloseRun(int code, bool endFlag, TextList* list, bool hash)
{
    bool closed = false;
    auto close = [&closed](TextList& l) {
        if (CloseOpenList(l, false))
            closed = true;
    };
    switch (code) {
    case 0:
        for (TextList* l : {&m_Record.FullText, &m_Record.TableText, &m_Record.StoredFullText}) {
            if (!l->IsEmpty() && l->At(l->GetCount() - 1).Continues()) {
                // Only the sign is turned, so -12 becomes 12 and nothing is added to the list.
                // Without the flag the list goes through CloseOpenList like the others.
                if (endFlag) {
                    TextPiece& last = l->At(l->GetCount() - 1);
                    last.length = -last.length;
                    closed = true;
                } else {
                    close(*l);
                }
            }
        }
        // Insertion text is stored only when there is a sink. The line flag decides whether the
        // inserter or the insertion map holds it, and RouteRun makes the same choice when storing.
        if (m_pSolrSink) {
            if (m_nLineFlags & kLineFlagInsertions) {
                if (m_pInserter && m_pInserter->CloseOpenPiece(endFlag))
                    closed = true;
            } else if (m_pInsertionMap && m_pInsertionMap->CloseOpenPieces(endFlag)) {
                closed = true;
            }
        }
        close(m_Record.MainTitles);
        close(m_Record.MainTitle1);
        close(m_Record.MainTitle2);
        close(m_Record.SubTitles);
        return closed;
    case 'B':
        close(m_Record.FooterText);
        close(m_Record.MainTitleFootNotes);
        close(m_Record.SubTitleFootNotes);
        return closed;
    // Has no list of its own but always counts as closed.
    case 'C':
        return true;
    case 'D':
        // The pair of 'C' markers is used up, so the next 'D' run may clear the cross-reference
        // flag again.
        m_bSecondC = false;
        close(m_Record.CrossrefTargets);
        return closed;
    case 'E':
        close(hash ? m_Record.NewJurisdictions : m_Record.Jurisdictions);
        return closed;
    case 'M': {
        // A "@M" marker without '#' gets here with no list.
        if (!list)
            return false;
        // The full form of each ref/full pair is closed with its ref list, so that two values
        // never run together.
        TextList* partner = nullptr;
        if (list == &m_Record.Meta[MetaElozmenyUgyszamRef])
            partner = &m_Record.Meta[MetaElozmenyUgyszamFull];
        else if (list == &m_Record.Meta[MetaAlapugyszamRef])
            partner = &m_Record.Meta[MetaAlapugyszamFull];
        else if (list == &m_Record.Meta[MetaPublikaltDontesRef])
            partner = &m_Record.Meta[MetaPublikaltDontesFull];
        // Closed even if the ref list has nothing open: a value without a '|' was stored in the
        // full list only, and the marker must still count.
        bool partnerClosed = false;
        if (partner)
            partnerClosed = CloseOpenList(*partner, false);
        if (!CloseOpenList(*list, false))
            return partnerClosed;
        if (list == &m_Record.Meta[MetaElviTartalom]) {
            // Values of this list have to end in a position token. If the last piece does not hold
            // one, it is opened again, say from 20 to -20, and a token with a positive length is
            // added to close the value.
            TextPiece& last = list->At(list->GetCount() - 1);
            const QStringView text(last.text, last.Count());
            if (!text.contains(u"QWE_")) {
                last.length = -last.Count();
                TextPiece token = m_Position.PositionToken();
                token.length = token.Count();
                list->Add(token);
            }
        }
        return true;
    }
    case 'y':
        if (hash) {
            close(m_Record.NewTopic);
        } else {
            close(m_Record.Subjects);
            close(m_Record.SubjectsFullText);
            close(m_Record.SubjectsPositions);
        }
        return closed;
    default:
        return false;
    }
}

// Expects the text between "@Y" and '~', such as "64,Symbol": the character code, a comma and the
// font name. Gives 0 if there is no comma or the code does not fit into 16 bits, and BeginFrame
// then drops the marker.
char16_t BoriToIndexXMLHandler::FontCharacter(QStringView text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return 0;
    const int code = ReadCharacterCode(text.left(comma));
    if (code < 0 || code > 0xFFFF)
        return 0;
    return MapFontCharacter(CleanFontName(text.mid(comma + 1)), static_cast<char16_t>(code));
}

QString BoriToIndexXMLHandler::CollapseAtMarkers(QStringView text)
{
    QString out = text.toString();
    // A marker with other text around it is replaced too, so the caller compares the whole result
    // with "@".
    for (const char16_t* marker : kBoriAtMarkers)
        out.replace(QString::fromUtf16(marker), QStringLiteral("@"));
    return out;
}

// Turns letters from the digit row of a Hungarian keyboard back into digits, so "áéq" becomes
// "019"; other characters are made capitals. Both pointers may be the same, since each character
// is read before it is written. A null or a '~' ends the work and leaves the rest of the output
// untouched.
void BoriToIndexXMLHandler::KeyboardDigits(char16_t* text, char16_t* out, int count)
{
    if (!text || !out)
        return;
    for (int i = 0; i < count && text[i] != 0 && text[i] != u'~'; ++i) {
        const char16_t c = text[i];
        char16_t r;
        switch (c) {
        case u'Q':
        case u'q': r = u'9'; break;
        case u'w': r = u'.'; break;
        case u'á': r = u'0'; break;
        case u'é': r = u'1'; break;
        case u'í': r = u'2'; break;
        case u'ó': r = u'3'; break;
        case u'ö': r = u'4'; break;
        case u'ő': r = u'5'; break;
        case u'ú': r = u'6'; break;
        case u'ü': r = u'7'; break;
        case u'ű': r = u'8'; break;
        default: r = static_cast<char16_t>(ToUpperHu(c)); break;
        }
        out[i] = r;
    }
}

// ---- the run router ----

void BoriToIndexXMLHandler::StoreRun(TextList& list, const char16_t* first, const char16_t* last)
{
    // Both ends belong to the run, so five characters give the length -5. The sign leaves the
    // piece open until CloseRun ends the marker. The text is not copied: the piece points to where
    // it stands.
    list.Add(TextPiece{first, -static_cast<std::int32_t>(last - first + 1)});
}

// A run that is itself a position token is not stored as it stands; a token for the present
// position takes its place.
void BoriToIndexXMLHandler::StoreRunOrToken(TextList& list, const char16_t* first, const char16_t* last, bool tokenRun)
{
    if (tokenRun)
        list.Add(m_Position.PositionToken());
    else
        StoreRun(list, first, last);
}

// Stores one metadata value in the way its list asks for: split at a bar, cut into parts with
// tokens between them, gathered as an author, or as it stands.
bool BoriToIndexXMLHandler::RouteMeta(TextList* list, const char16_t* first, const char16_t* last)
{
    auto& meta = m_Record.Meta;
    const QStringView run(first, last - first + 1);
    TextList* full = nullptr;
    if (list == &meta[MetaElozmenyUgyszamRef])
        full = &meta[MetaElozmenyUgyszamFull];
    else if (list == &meta[MetaAlapugyszamRef])
        full = &meta[MetaAlapugyszamFull];
    else if (list == &meta[MetaPublikaltDontesRef])
        full = &meta[MetaPublikaltDontesFull];
    // The full list gets the whole value and the ref list the part behind the first '|'. From
    // "abc|de" the two get "abc|de" and "de". If the bar is missing or comes last, only the full
    // list gets something.
    if (full) {
        StoreRun(*full, first, last);
        const qsizetype bar = run.indexOf(u'|');
        if (bar >= 0 && bar < run.size() - 1)
            StoreRun(*list, first + bar + 1, last);
        return true;
    }
    // Both kinds of list are cut at "||", but the tokens differ. From "a||b" the first kind stores
    // a, token, b, token; the other stores a, token, b, and CloseRun sees to the token at its end.
    const bool kTokens = list == &meta[MetaKivonat] || list == &meta[MetaAbOsszefoglalo];
    const bool rangeTokens = list == &meta[MetaElviTartalom];
    if (kTokens || rangeTokens) {
        qsizetype start = 0;
        for (;;) {
            const qsizetype cut = run.indexOf(u"||", start);
            const qsizetype end = cut < 0 ? run.size() : cut;
            // An empty part stores no text, but its token is still added.
            if (end > start)
                StoreRun(*list, first + start, first + end - 1);
            if (kTokens || cut >= 0) {
                TextPiece token = kTokens ? m_Position.KToken() : m_Position.RangeToken();
                // The positive length makes the token a closed piece, so that the next part does
                // not run on from it.
                token.length = token.Count();
                list->Add(token);
            }
            if (cut < 0)
                break;
            start = cut + 2;
        }
        return true;
    }
    // Authors do not go into their list here. The name up to the first '|' is gathered, and
    // ProcessBody calls CollectAuthors after the last line.
    if (list == &meta[MetaSzerzo]) {
        const qsizetype bar = run.indexOf(u'|');
        m_Authors.insert((bar < 0 ? run : run.left(bar)).toString());
        return true;
    }
    StoreRun(*list, first, last);
    // The place of the list in Meta tells which field it is; the range is checked before it is
    // used as one.
    const auto index = list - meta.data();
    if (index >= 0 && index < MetaListCount && BoriIsNameList(static_cast<int>(index)))
        list->Add(PositionRecord::Separator());
    return true;
}

char16_t* BoriToIndexXMLHandler::WritableRun(const char16_t* first, const char16_t* last)
{
    // Runs in the text buffer are changed in place; any other run (a position token from the
    // pool or a fixed text) is first copied into a text the record owns.
    const char16_t* buf = Buf();
    // Both ends are tested, as the run has to lie wholly inside the text.
    if (buf && first >= buf && last < buf + End())
        return const_cast<char16_t*>(first);
    // The result may point somewhere else than the run passed in. Callers must work out the end
    // again from the new start.
    const char16_t* copy = m_Record.Own(QString(reinterpret_cast<const QChar*>(first), last - first + 1));
    return const_cast<char16_t*>(copy);
}

// Stores the target of a cross-reference, upper-cased and ending in '#'. The run must be writable,
// because it is changed in place. False means that nothing was stored.
bool BoriToIndexXMLHandler::RouteCrossrefTarget(char16_t* first, char16_t* last)
{
    const std::int64_t n = last - first + 1;
    const QStringView run(first, n);
    char16_t* h = nullptr;
    char16_t* upperEnd = last;
    const qsizetype hash = run.indexOf(u'#');
    if (hash >= 0) {
        // With a '#' in the run, a first character from this set means that the target is not
        // stored.
        static const QString stops = QStringLiteral("-EFGTUV");
        if (stops.contains(QChar(first[0])))
            return false;
        h = first + hash + 1;
        // Finds the stretch between the first and the second '#', which alone is made upper case.
        // "x#ab#cd" is stored as "AB#cd" and then gets its closing '#'. Without a second '#', the
        // stretch reaches to the end of the run.
        upperEnd = h;
        while (upperEnd <= last && *upperEnd != u'#')
            ++upperEnd;
        --upperEnd;
    } else {
        char16_t* start = first;
        const qsizetype comma = run.indexOf(u',');
        if (comma >= 0)
            start = first + comma + 1;
        const std::int64_t length = last - start + 1;
        bool wide = false;
        // Without a '#', a character above 0x80 among the seventh to ninth after the comma shows
        // that digits were typed as keyboard letters. They are decoded first, and then five
        // characters are left out instead of two. "7,abcdef" has no such character and gives
        // "CDEF".
        for (std::int64_t i = 6; i <= 8 && i < length; ++i) {
            if (start[i] > 0x80)
                wide = true;
        }
        if (wide) {
            KeyboardDigits(start, start, static_cast<int>(length));
            h = start + 5;
        } else {
            h = start + 2;
        }
    }
    for (char16_t* p = h; p <= upperEnd; ++p)
        *p = static_cast<char16_t>(ToUpperHu(*p));
    // Nothing is left behind the part to be left out, for example when the '#' was the last
    // character.
    if (h > last) {
        DropOpenRun(m_Record, Context(), 'C', nullptr);
        return false;
    }
    StoreRun(m_Record.CrossrefTargets, h, last);
    // A target that already ends in '#' gets no second one. The added piece is open, and CloseRun
    // closes it with the list.
    if (*last != u'#')
        m_Record.CrossrefTargets.Add(TextPiece{kBoriHash, -1});
    return true;
}

// Stores one run in the lists that the marker code and the line flags ask for, and returns whether
// it was stored. Both ends belong to the run. With cont the text ends here, so a position token or
// a separator is put behind it where the list needs one.
bool BoriToIndexXMLHandler::RouteRun(int code, const char16_t* first, const char16_t* last, TextList* list, bool cont,
                                     bool hash)
{
    const int flags = m_nLineFlags;
    // Lines marked as insertions do not go into the document's own lists.
    const bool plain = !(flags & kLineInsertion);
    const bool sink = m_pSolrSink != nullptr;
    // Only the presence of this marker matters, so "1" is stored in place of its text. That comes
    // before the test for an empty run, so an empty marker counts as well.
    if (code == 'M' && list == &m_Record.Meta[MetaErdemi]) {
        list->Add(TextPiece{kBoriOne, -1});
        return true;
    }
    if (!first || last < first) {
        // The end of a 'B' marker must be stored even if the last run is empty, for instance when
        // a nested marker stood right before the '~'.
        if (!(code == 'B' && cont))
            return false;
        if ((flags & kLineTitle) && plain)
            m_Record.SubTitleFootNotes.Add(PositionRecord::Separator());
        if ((flags & kLineMainTitle) && plain)
            m_Record.MainTitleFootNotes.Add(PositionRecord::Separator());
        if (plain) {
            // The footnote's token gets a sequence number of its own. Push and Pop put the
            // position back afterwards, so the numbering of the body text is not moved on.
            m_Position.Push();
            m_Position.SetSequenceFlag(true);
            m_Position.NextSequence();
            m_Record.FooterText.Add(m_Position.PositionToken());
            m_Position.Pop();
        }
        return true;
    }
    // Text behind a 'u' marker that suppresses is dropped until a 'v' marker sets the resume flag.
    if ((flags & kLineSuppress) && !(flags & kLineResume))
        return false;
    const bool tokenRun = BoriTokenRun(first, last);
    auto token = [&]() { return m_Position.PositionToken(); };
    // Position tokens are wanted in the title lists only when there is a sink; without one a plain
    // separator keeps the values apart.
    auto tokenOrSeparator = [&]() { return sink ? m_Position.PositionToken() : PositionRecord::Separator(); };
    bool stored = false;
    switch (code) {
    case 0:
        if (plain) {
            // A suppressed line gets this far only after it was resumed, so TableText receives the
            // text behind the 'v' marker, and only if the caller asked for table text.
            TextList& target = (flags & kLineTableText) && (flags & kLineSuppress) ? m_Record.TableText : m_Record.FullText;
            StoreRunOrToken(target, first, last, tokenRun);
            if (cont)
                target.Add(token());
            if (flags & kLineFlagStoredText) {
                StoreRunOrToken(m_Record.StoredFullText, first, last, tokenRun);
                if (cont)
                    m_Record.StoredFullText.Add(token());
            }
            stored = true;
            if (flags & kLineMainTitle) {
                StoreRunOrToken(m_Record.MainTitles, first, last, tokenRun);
                if (cont)
                    m_Record.MainTitles.Add(tokenOrSeparator());
                // BodyLine has already counted this line, so the first main title line fills
                // MainTitle1 and the second MainTitle2. Position tokens are left out of both.
                if (m_nMainTitleLines == 1 && !tokenRun) {
                    // Before the last run of a line, text already in the list is followed by a
                    // comma and a space.
                    if (cont && !m_Record.MainTitle1.IsEmpty())
                        m_Record.MainTitle1.Add(TextPiece{kBoriComma, -2});
                    StoreRun(m_Record.MainTitle1, first, last);
                } else if (m_nMainTitleLines == 2 && !tokenRun) {
                    if (!m_Record.MainTitle2.IsEmpty())
                        m_Record.MainTitle2.Add(TextPiece{kBoriSpace, -1});
                    StoreRun(m_Record.MainTitle2, first, last);
                }
            }
            if (flags & kLineTitle) {
                if (tokenRun)
                    m_Record.SubTitles.Add(tokenOrSeparator());
                else
                    StoreRun(m_Record.SubTitles, first, last);
                if (cont)
                    m_Record.SubTitles.Add(tokenOrSeparator());
            }
        } else if (sink) {
            // Text of an insertion line goes to the list of its kind. An unknown kind throws,
            // which ends the whole document, as Process turns the exception into a failure.
            const QString kind = m_Position.Current().kind;
            TextList* target = nullptr;
            if (flags & kLineFlagInsertions) {
                target = m_pInserter ? m_pInserter->NewPiece() : nullptr;
            } else {
                if (!m_pInsertionMap || !m_pInsertionMap->HasType(kind))
                    throw KvrException(QStringLiteral("ismeretlen beszuras tipus: %1").arg(kind));
                target = m_pInsertionMap->PieceList(kind);
            }
            if (target) {
                StoreRun(*target, first, last);
                if (cont)
                    target->Add(token());
                stored = true;
            }
        }
        break;
    case 'B':
        if (!plain)
            break;
        StoreRun(m_Record.FooterText, first, last);
        if (cont) {
            m_Position.Push();
            m_Position.SetSequenceFlag(true);
            m_Position.NextSequence();
            m_Record.FooterText.Add(m_Position.PositionToken());
            m_Position.Pop();
        }
        // A footnote in a title line is also stored with that title, and a line that has both
        // flags stores it in both lists.
        for (const auto& [flag, target] :
             {std::pair<int, TextList*>{kLineTitle, &m_Record.SubTitleFootNotes},
              std::pair<int, TextList*>{kLineMainTitle, &m_Record.MainTitleFootNotes}}) {
            if (!(flags & flag))
                continue;
            StoreRun(*target, first, last);
            if (cont) {
                if (sink) {
                    m_Position.Push();
                    m_Position.SetSequenceFlag(true);
                    target->Add(m_Position.PositionToken());
                    m_Position.Pop();
                } else {
                    target->Add(PositionRecord::Separator());
                }
            }
        }
        stored = true;
        break;
    case 'D':
        if (plain) {
            // The target is decoded and upper-cased in place.
            char16_t* w = WritableRun(first, last);
            stored = RouteCrossrefTarget(w, w + (last - first));
            // The flag lasts for one target, or longer if a second 'C' marker was seen before it.
            if (!m_bSecondC)
                m_nLineFlags &= ~kLineCrossref;
        }
        break;
    case 'E':
        if (!(flags & kLineEnvelope))
            break;
        if (hash) {
            StoreRun(m_Record.NewJurisdictions, first, last);
        } else {
            // The lower-casing is done in place, or on a copy if the run lies outside the text
            // buffer.
            char16_t* p = WritableRun(first, last);
            for (char16_t* q = p; q <= p + (last - first); ++q)
                *q = QChar(*q).toLower().unicode();
            // The end has to be moved before the start, since its distance is taken from the old
            // start.
            last = p + (last - first);
            first = p;
            TextList& l = m_Record.Jurisdictions;
            const QStringView run(first, last - first + 1);
            const qsizetype dash = run.indexOf(u'-');
            // Applies only when no piece is open, that is at the start of a value. "abc-def" gives
            // a closed "abc" of length 3 and an open "def" of -3. With a dash in front there is
            // only the second part.
            if ((l.IsEmpty() || !l.At(l.GetCount() - 1).Continues()) && dash >= 0) {
                // The two parts are two values.
                if (dash > 0)
                    l.Add(TextPiece{first, static_cast<std::int32_t>(dash)});
                if (first + dash < last)
                    StoreRun(l, first + dash + 1, last);
            } else {
                StoreRun(l, first, last);
            }
        }
        stored = true;
        break;
    case 'M':
        if (plain && list)
            stored = RouteMeta(list, first, last);
        break;
    case 'h':
        // The map reports success as 0, hence the comparison.
        if (plain)
            stored = m_CrossrefMap.AddLink(QStringView(first, last - first + 1)) == 0;
        break;
    case 'k':
        if (plain)
            stored = m_CrossrefMap.ScanRange(first, last) == 0;
        break;
    case 'y':
        if (!plain)
            break;
        if (hash) {
            StoreRun(m_Record.NewTopic, first, last);
        } else {
            // The subject goes into both text lists. It is also remembered with the reference read
            // last from an "@N" marker, from which ProcessBody fills SubjectsPositions at the end.
            StoreRun(m_Record.Subjects, first, last);
            StoreRun(m_Record.SubjectsFullText, first, last);
            m_SubjectMap.Add(QString(reinterpret_cast<const QChar*>(first), last - first + 1),
                             m_NormRef.ReferenceText());
        }
        stored = true;
        break;
    default:
        break;
    }
    return stored;
}

void BoriToIndexXMLHandler::RouteText(int code, const char16_t* text, std::int32_t count, TextList* list, bool cont,
                                      bool hash)
{
    // Turns a start and a count into two inclusive ends. With a count of 0 or less nothing is
    // routed, not even the end of a footnote.
    if (count > 0)
        RouteRun(code, text, text + count - 1, list, cont, hash);
}

// ---- outputs of the later steps: succeed doing nothing ----

bool BoriToIndexXMLHandler::SetOutputFile(int index, const QString& name, const QString& mode)
{
    // There are four outputs, and an empty name leaves one unused. Modes that start with 'w' or
    // 'a' create the file when it is opened; any other mode needs an existing file, so an empty
    // one is made here.
    if (index < 0 || index > 3)
        return false;
    m_OutputNames[index] = name;
    m_OutputModes[index] = mode;
    if (name.isEmpty() || mode.startsWith(u'w') || mode.startsWith(u'a') || QFile::exists(name))
        return true;
    QFile created(name);
    return created.open(QIODevice::WriteOnly);
}

bool BoriToIndexXMLHandler::WritePointerEntry(CIOFileBase& file, int n, std::int32_t offset, std::uint32_t length,
                                              std::uint32_t size)
{
    // An entry is 13 bytes long, three 32-bit numbers and a mark, so entry 2 starts at byte 26.
    // The number is widened before it is multiplied, so that a large one does not overflow.
    if (n < 0 || file.Seek(std::int64_t(n) * 13, SEEK_SET) != 0)
        return false;
    const unsigned char mark = 0xFF;
    return WriteInt32LE(file, offset) && WriteInt32LE(file, static_cast<std::int32_t>(length))
        && WriteInt32LE(file, static_cast<std::int32_t>(size)) && file.WriteBytes(&mark, 1) == 1;
}

bool BoriToIndexXMLHandler::CloseOutputFiles()
{
    bool ok = true;
    // A failure does not end the loop: the remaining files must still be closed.
    for (BinFile& file : m_OutputFiles) {
        if (!file.IsOpen())
            continue;
        if (file.Flush() != 0)
            ok = false;
        if (file.Close() != 0)
            ok = false;
    }
    // From now on WriteDat opens and closes the outputs itself.
    m_bKeepOpen = false;
    return ok;
}

// Appends the compressed input to the data file and writes its place and sizes into entry n of the
// pointer file. Returns false if an output is missing or a value does not fit the entry.
bool BoriToIndexXMLHandler::WriteDat(int n, const QString& name)
{
    // ProcessBody calls this with the input already open and an empty name; the name is needed
    // only when it is not.
    if (!m_InputFile.IsOpen()) {
        if (name.isEmpty() || !m_InputFile.Open(name, QStringLiteral("rb"), 0)) {
            if (m_pJournal)
                m_pJournal->Printf(u"CConvToXML2::WriteDat: Nem lehet megnyitni a %S fajlt.", JOURNAL_ERROR,
                                   name.toLocal8Bit().constData());
            return false;
        }
    }
    const std::int64_t size = m_InputFile.FileSize();
    IOEncrFil reader(&m_InputFile, static_cast<std::uint64_t>(size), kDatKeyByte, kDatExemptByte, kDatKeyByte);
    if (n < 0) {
        if (m_pJournal)
            m_pJournal->Printf(u"CConvToXML2::WriteDat: hianyzo fajlsorszam. Dat es ptr generalas kihagyva.",
                               JOURNAL_WARNING);
        return false;
    }
    if (!m_bKeepOpen) {
        for (int i = 0; i < 4; ++i) {
            // Whether opening worked is not looked at here; the test of the two needed files below
            // catches a failure.
            if (m_OutputFiles[i].IsOpen() || m_OutputNames[i].isEmpty())
                continue;
            m_OutputFiles[i].Open(m_OutputNames[i], m_OutputModes[i].isEmpty() ? QStringLiteral("ab") : m_OutputModes[i]);
        }
    }
    BinFile& data = m_OutputFiles[kDataFile];
    BinFile& pointers = m_OutputFiles[kPointerFile];
    if (!data.IsOpen() || !pointers.IsOpen()) {
        if (m_pJournal)
            m_pJournal->Printf(u"CConvToXML2::WriteDat: A 'dat' es/vagy 'ptr' fajl nincs megnyitva! A 'dat' es 'ptr' "
                               u"generalas kihagyva.",
                               JOURNAL_ERROR);
        if (!m_bKeepOpen)
            CloseOutputFiles();
        return false;
    }
    bool ok = true;
    std::int64_t offset = -1;
    // The new stream starts where the data file ends now, and this offset goes into the pointer
    // entry.
    if (data.Seek(0, SEEK_END) == 0)
        offset = data.Tell();
    // The entry holds a signed 32-bit offset and 32-bit sizes: what does not fit is not written.
    if (offset < 0 || offset > INT32_MAX || size < 0 || size > std::int64_t(UINT32_MAX))
        ok = false;
    // With a third or fourth output open, a first line that contains "@x" is refused by an
    // exception. The outputs are closed before it is thrown. When the call came through Process,
    // the exception is caught there and the document fails.
    if (ok && (m_OutputFiles[2].IsOpen() || m_OutputFiles[3].IsOpen())) {
        QByteArray first;
        m_InputFile.Seek(0, SEEK_SET);
        m_InputFile.ReadLineTrimA(first);
        if (first.contains("@x")) {
            if (!m_bKeepOpen)
                CloseOutputFiles();
            throw std::invalid_argument("E_INVALIDARG");
        }
    }
    if (ok) {
        // Back to the start, because the check above may have read the first line.
        m_InputFile.Seek(0, SEEK_SET);
        ok = WriteCompressed(data, reader, KestrinZip::kDeflate, 9);
        const std::int64_t end = ok ? data.Tell() : -1;
        if (ok && (end < offset || end - offset > std::int64_t(UINT32_MAX)))
            ok = false;
        // The entry is written last, when the data and its length are complete, so that it does
        // not point at a stream that failed.
        if (ok)
            ok = WritePointerEntry(pointers, n, static_cast<std::int32_t>(offset),
                                   static_cast<std::uint32_t>(end - offset), static_cast<std::uint32_t>(size));
        if (!ok) {
            // A failed compression leaves no half stream behind the last good one.
            data.Flush();
            // Flushed first, as buffered bytes written after the cut would bring the half stream
            // back.
            if (data.Stream() && ::ftruncate(::fileno(data.Stream()), static_cast<off_t>(offset)) != 0)
                ok = false;
        }
    }
    if (!m_bKeepOpen && !CloseOutputFiles())
        ok = false;
    return ok;
}



// ---- the document ----

void BoriToIndexXMLHandler::ClearRecordLists()
{
    // Empties the lists but leaves single values of the record alone. Process relies on this: it
    // reads the record's Database right after the call.
    IndexRecord& r = m_Record;
    for (TextList* l : {&r.Jurisdictions, &r.FullText, &r.TableText, &r.StoredFullText, &r.SubTitles, &r.MainTitles,
                        &r.CrossrefText, &r.CrossrefTargets, &r.Subjects, &r.SubjectsFullText, &r.SubjectsPositions,
                        &r.FooterText, &r.MainTitle1, &r.MainTitle2, &r.MainTitleFootNotes, &r.SubTitleFootNotes,
                        &r.SecondCrossrefs, &r.NewJurisdictions, &r.NewTopic, &r.Paragraphs})
        l->Clear();
    for (TextList& l : r.Meta)
        l.Clear();
    r.SubjectLevels.clear();
    m_Authors.clear();
    m_SubjectPaths.clear();
    m_SubjectLevels.clear();
    // The title pieces hold pointers just as the lists do, so they must go at the same time.
    m_TitlePiece[0] = TextPiece{};
    m_TitlePiece[1] = TextPiece{};
}

bool BoriToIndexXMLHandler::ReadHex(std::int64_t at, int width, std::uint32_t& value) const
{
    value = 0;
    for (int i = 0; i < width; ++i) {
        // Exactly width digits are needed: "00FF" gives 255, while "0F~" fails with width 4, since
        // '~' is no digit. Up to 8 digits fit the result. After a failure, value holds only the
        // digits read so far.
        const char16_t c = Ch(at + i);
        if (!BoriIsHex(c))
            return false;
        value = value * 16 + std::uint32_t(BoriHexValue(c));
    }
    return true;
}

int BoriToIndexXMLHandler::ReadDecimal(std::int64_t at) const
{
    long long value = 0;
    bool negative = false;
    if (Ch(at) == u'-') {
        negative = true;
        ++at;
    }
    while (Ch(at) >= u'0' && Ch(at) <= u'9') {
        // Held at INT_MAX against overflow. Without digits the result is 0.
        value = std::min<long long>(value * 10 + (Ch(at) - u'0'), INT_MAX);
        ++at;
    }
    return static_cast<int>(negative ? -value : value);
}

QString BoriToIndexXMLHandler::TextUntil(std::int64_t at, char16_t stop, bool& found) const
{
    std::int64_t end = at;
    while (!IsLineEnd(end) && Ch(end) != stop)
        ++end;
    // If the line ends before the stop character, the result is empty and not the rest of the
    // line.
    found = Ch(end) == stop;
    return found ? QString(reinterpret_cast<const QChar*>(Buf() + at), end - at) : QString();
}

bool BoriToIndexXMLHandler::IsMainTitleDatabase() const
{
    for (const char16_t* db : kBoriMainTitleDatabases) {
        if (m_Record.Database == QStringView(db))
            return true;
    }
    return false;
}

QStringView BoriToIndexXMLHandler::ViewFrom(std::int64_t at) const
{
    if (at >= End())
        return {};
    // Reaches to the end of the text, which for the line in work is the end of that line.
    return QStringView(Buf() + at, End() - at);
}

// Reads the first line, of which only the markers matter; text between them is passed over. Dates
// go straight into the record, metadata, jurisdictions and topics go through AddBori. The result
// is the number of runs kept.
int BoriToIndexXMLHandler::EnvelopeLine(std::int64_t start)
{
    m_nLineFlags |= kLineEnvelope;
    int kept = 0;
    bool wSeen = false;
    m_cur = start;
    while (!IsLineEnd(m_cur)) {
        if (Ch(m_cur) != u'@') {
            ++m_cur;
            continue;
        }
        // Of two '@' in a row the first is passed over, and the second may start a marker.
        if (Ch(m_cur + 1) == u'@') {
            ++m_cur;
            continue;
        }
        const std::int64_t at = m_cur;
        if (MatchHere(at, u"@#M")) {
            kept += AddBori('M', true);
        } else if (MatchHere(at, u"@#W")) {
            // Three dates of 8 hex digits follow the code, hence the steps of 8. This marker wins
            // over "@#9" and "@9" in either order: it overwrites what they set, and wSeen stops
            // those that come later.
            ParseHexDate(ViewFrom(at + 3), m_Record.Kihirdetes);
            ParseHexDate(ViewFrom(at + 11), m_Record.HatalybaLepes);
            ParseHexDate(ViewFrom(at + 19), m_Record.Hatalytalan);
            SkipMarkerAt();
            wSeen = true;
        } else if (MatchHere(at, u"@#E")) {
            kept += AddBori('E', true);
        } else if (MatchHere(at, u"@#y")) {
            kept += AddBori('y', true);
        } else if (MatchHere(at, u"@#9") && !wSeen) {
            ParseHexDayNumber(ViewFrom(at + 3), m_Record.Hatalytalan);
            SkipMarkerAt();
        } else if (MatchHere(at, u"@9") && !wSeen) {
            // Three day numbers of 4 hex digits each. The third is used only if no end date is
            // known yet, so that a value from "@#9" stays.
            ParseHexDayNumber(ViewFrom(at + 2), m_Record.Kihirdetes);
            ParseHexDayNumber(ViewFrom(at + 6), m_Record.HatalybaLepes);
            if (!m_Record.Hatalytalan.HasText())
                ParseHexDayNumber(ViewFrom(at + 10), m_Record.Hatalytalan);
            SkipMarkerAt();
        } else if (MatchHere(at, u"@E")) {
            kept += AddBori('E', false);
        } else {
            SkipMarkerAt();
        }
        // A marker moves on by at least one character, whatever was done with the cursor, so the
        // loop comes to an end.
        if (m_cur <= at)
            m_cur = at + 1;
    }
    return kept;
}

// Works in two passes. The first looks at the markers to find out whether the line is wanted, what
// kind it is and from where it is to be read. The second, only for a wanted line, sets the
// position and lets AddBori store the text. Returns 0 if nothing was kept.
int BoriToIndexXMLHandler::BodyLine(std::int64_t start, bool includeUnbounded, unsigned callFlags, std::int32_t asOf)
{
    bool include = true;
    // True while only leading markers have been seen. During that time keep, the place where the
    // second pass starts, moves on with them.
    bool atStart = true;
    // Once a full date range has been read, a "@2" marker with day numbers no longer counts.
    bool rangeSeen = false;
    bool includeRef = false;
    std::uint32_t from = kBoriDateMin;
    std::uint32_t to = kBoriDateMax;
    std::int64_t keep = start;
    int number = 0;
    int markers = 0;
    int titleFlags = 0;
    int kept = 0;
    // These two hold for one line only. The kept, section and alternative texts last from line to
    // line until a marker replaces them.
    m_InsertionType.clear();
    m_InsertionValue.clear();
    m_Position.ResetSequence();
    m_Position.ClearLevel();
    auto rangeRule = [&]() {
        if (static_cast<std::int32_t>(from) == kBoriUnbounded && static_cast<std::int32_t>(to) == kBoriUnbounded)
            return includeUnbounded;
        // Only the end of the range is tested, and the end day itself is outside: a range up to
        // 0x20100101 holds for 0x20091231 but not for 0x20100101. Without a day, which is -1,
        // every range holds.
        return asOf == -1 || static_cast<std::uint32_t>(asOf) < to;
    };
    m_cur = start;
    // As soon as the line turns out to be unwanted, the rest of its markers is not looked at.
    while (include && !IsLineEnd(m_cur)) {
        if (Ch(m_cur) != u'@') {
            ++m_cur;
            atStart = false;
            continue;
        }
        const std::int64_t at = m_cur;
        const char16_t code = Ch(at + 1);
        // Says how to go on after the switch. General skips the marker and, at the start of the
        // line, leaves it out of the second pass. Other skips it for now but leaves it for
        // AddBori. Done means that the case has moved the cursor itself.
        enum class After { General, Other, Done } after = After::General;
        std::uint32_t a = 0, b = 0;
        switch (code) {
        case u'W':
            // Two full dates of 8 hex digits. If either cannot be read, the marker is just skipped
            // and the line stays as it was.
            if (ReadHex(at + 2, 8, a) && ReadHex(at + 10, 8, b)) {
                rangeSeen = true;
                from = a;
                to = b;
                include = rangeRule();
                if (include)
                    keep = at;
                SkipMarkerAt();
                ++markers;
                after = After::Done;
            }
            break;
        case u'2':
            if (rangeSeen)
                break;
            // Set before the two day numbers are read, so a range that cannot be read drops the
            // line.
            include = false;
            if (ReadHex(at + 2, 4, a) && ReadHex(at + 6, 4, b)) {
                from = static_cast<std::uint32_t>(DaysToBcdDate(a));
                to = static_cast<std::uint32_t>(DaysToBcdDate(b));
                include = rangeRule();
                if (include)
                    keep = at;
            }
            SkipMarkerAt();
            ++markers;
            after = After::Done;
            break;
        // Markers of the "@#" kind; apart from "@#M" they are skipped after the switch.
        case u'#': {
            const char16_t second = Ch(at + 2);
            if (second == u'2') {
                if (ReadHex(at + 3, 8, a) && ReadHex(at + 11, 8, b)) {
                    rangeSeen = true;
                    from = a;
                    to = b;
                    include = rangeRule();
                }
            } else if (second == u'j') {
                // The value of the insertion reaches to the first ',' or '~' and is made upper
                // case. If the line ends first, there is no value.
                std::int64_t end = at + 3;
                while (!IsLineEnd(end) && Ch(end) != u',' && Ch(end) != u'~')
                    ++end;
                if (Ch(end) == u',' || Ch(end) == u'~')
                    m_InsertionValue = QString(reinterpret_cast<const QChar*>(Buf() + at + 3), end - at - 3).toUpper();
                else
                    m_InsertionValue.clear();
            } else if (second == u'0') {
                number = ReadDecimal(at + 3);
            } else if (second == u'M') {
                // Metadata is stored at once, in this first pass, even if the line is dropped
                // later.
                kept += AddBori('M', true);
                if (m_cur <= at)
                    m_cur = at + 1;
                if (atStart)
                    keep = m_cur;
                after = After::Done;
            } else if (second == u'A' && Ch(at + 3) == u'1') {
                // The bits in titleFlags are line flags; they are added to m_nLineFlags once the
                // line is known to be kept.
                titleFlags |= 3;
                // The count is raised once more when a main title line is kept. After "@#A1" it is
                // then 2 and the text goes to MainTitle2; after "@#A2", which sets 0, it is 1 and
                // the text goes to MainTitle1.
                if (IsMainTitleDatabase())
                    m_nMainTitleLines = 1;
            } else if (second == u'A' && Ch(at + 3) == u'2') {
                titleFlags |= 2;
                if (IsMainTitleDatabase()) {
                    titleFlags |= 3;
                    m_nMainTitleLines = 0;
                }
            }
            break;
        }
        case u'0': {
            bool found = false;
            // Needed when the line also holds "@Rinc": it then becomes the section for insertion
            // lines.
            m_KeptText = TextUntil(at + 2, u'~', found);
            break;
        }
        case u'1': {
            bool found = false;
            m_SectionText = TextUntil(at + 2, u'~', found);
            break;
        }
        case u'A': {
            const char16_t d = Ch(at + 2);
            // "@A1~" marks a main title and "@A2~" to "@A9~" a lower one. Any other number clears
            // the title flags, including those set by earlier markers of the line.
            if (d == u'1' && Ch(at + 3) == u'~')
                titleFlags |= 3;
            else if (d >= u'2' && d <= u'9' && Ch(at + 3) == u'~')
                titleFlags |= 2;
            else
                titleFlags = 0;
            if (callFlags & kCallLevels)
                m_Position.SetLevel(ReadDecimal(at + 2));
            break;
        }
        case u'Z':
            if (MatchHere(at + 2, u"focim")) {
                titleFlags |= 3;
            } else {
                for (const char16_t* kind : kBoriSubTitleKinds) {
                    if (MatchHere(at + 2, QStringView(kind))) {
                        titleFlags |= 2;
                        break;
                    }
                }
            }
            break;
        case u'R':
            if (MatchHere(at + 2, u"inc")) {
                // The line itself is not stored. Its text from "@0" becomes the section used by
                // the insertion lines that follow.
                include = false;
                includeRef = true;
            }
            break;
        case u'T':
            if (Ch(at + 2) == u'~') {
                // The second pass starts at this marker and not behind it. Markers in front of it
                // are left out.
                if (atStart)
                    keep = at;
                m_nLineFlags |= kLineInsertion;
                m_InsertionType = QStringLiteral("T");
                SkipMarkerAt();
                ++markers;
                after = After::Done;
            }
            break;
        case u'j': {
            if (atStart)
                keep = at;
            m_nLineFlags |= kLineInsertion;
            std::int64_t end = at + 2;
            while (!IsLineEnd(end) && Ch(end) != u',')
                ++end;
            // The kind is the text up to the comma, so "@jabc,1~" gives "abc". Without a comma the
            // kind is empty and no insertion position is set.
            m_InsertionType = Ch(end) == u','
                ? QString(reinterpret_cast<const QChar*>(Buf() + at + 2), end - at - 2)
                : QString();
            SkipMarkerAt();
            ++markers;
            after = After::Done;
            break;
        }
        case u'N': {
            std::int64_t tilde = at + 2;
            while (!IsLineEnd(tilde) && Ch(tilde) != u'~')
                ++tilde;
            m_NormRef.ReadItems(QStringView(Buf() + at + 2, tilde - at - 2), m_SectionText);
            const QStringView items(Buf() + at + 2, tilde - at - 2);
            // "P(" is looked for first, and "k(" only if there is none, even if it stands earlier.
            qsizetype open = items.indexOf(u"P(");
            if (open < 0)
                open = items.indexOf(u"k(");
            if (open >= 0) {
                // Skips "@N" and the two characters of "P(". In "@NP(12)~" the value starts 4
                // characters after the '@' and is "12".
                const std::int64_t valueStart = at + 2 + open + 2;
                std::int64_t close = valueStart;
                while (!IsLineEnd(close) && Ch(close) != u')')
                    ++close;
                if (Ch(close) == u')') {
                    // A copy: the line may be dropped and its place in the buffer read over.
                    const char16_t* text = m_Record.Own(
                        QString(reinterpret_cast<const QChar*>(Buf() + valueStart), close - valueStart));
                    m_Record.Paragraphs.Add(TextPiece{text, -static_cast<std::int32_t>(close - valueStart)});
                    // The length 1 is positive, so this space closes the value and keeps it apart
                    // from the next.
                    m_Record.Paragraphs.Add(TextPiece{kBoriSpace, 1});
                }
            }
            break;
        }
        default:
            after = After::Other;
            break;
        }
        // The cursor is put back first, so that a whole marker is skipped no matter how far the
        // case looked ahead.
        if (after == After::General) {
            m_cur = at;
            SkipMarkerAt();
            ++markers;
            if (atStart)
                keep = m_cur;
        } else if (after == After::Other) {
            m_cur = at;
            SkipMarkerAt();
            // The first marker of the line does not end the leading part even if its code is not
            // known here, but one after other markers does.
            if (markers > 0)
                atStart = false;
            ++markers;
        }
        if (m_cur <= at)
            m_cur = at + 1;
    }

    if (includeRef)
        m_AltText = m_KeptText;
    const bool insertionLine = m_nLineFlags & kLineInsertion;
    // Insertion lines have a place to go only when there is a sink.
    const bool keepLine = include && !(insertionLine && !m_pSolrSink);
    // Counts the characters outside markers. Lines dropped for their date range count too, while
    // insertion lines and "@Rinc" lines do not.
    if (!includeRef && !insertionLine && m_DocData) {
        m_DocData->counters.cc += m_LineChars;
        m_DocData->counters.ccws += m_LineNonBlank;
    }
    // A dropped line may have stored metadata that points into its text. Returning the count keeps
    // ProcessBody from cutting that text off.
    if (!keepLine)
        return kept;
    m_nLineFlags |= titleFlags;
    // Must come before AddBori, because RouteRun chooses between the two main title lists by this
    // count.
    if (m_nLineFlags & kLineMainTitle)
        ++m_nMainTitleLines;
    m_cur = keep;
    const bool collector = m_pSolrSink && (m_nLineFlags & kLineFlagInsertions);
    if (!insertionLine) {
        m_Position.SetSection(m_SectionText);
        if (collector && m_pInserter)
            m_pInserter->EndInsertion();
    }
    // Replaces the section, which for insertion lines is the one noted at the last "@Rinc" line.
    if (!m_InsertionType.isEmpty()) {
        m_Position.SetSection(m_AltText);
        m_Position.SetKind(m_InsertionType);
        m_Position.SetNumber(number);
        if (collector && !m_InsertionValue.isEmpty()) {
            bool ok = false;
            // The section text is read as a hex number; if it is not one, 0 is passed on.
            const int section = static_cast<int>(m_SectionText.toUInt(&ok, 16));
            if (!m_pInserter
                || m_pInserter->AddInsertion(m_InsertionType, m_InsertionValue, ok ? section : 0, from, to) != 0)
                throw KvrException(QStringLiteral("ismeretlen beszuras tipus: ") + m_InsertionType);
            m_InsertionValue.clear();
        }
    }
    return AddBori(0, false);
}

bool BoriToIndexXMLHandler::InputAtEnd()
{
    // ReadLineInto gives false both at the end and on failure, and this tells the two apart. The
    // position is compared as well, since the end flag of a stream is normally set only when a
    // read goes past the end.
    if (m_InputFile.Eof())
        return true;
    const std::int64_t size = m_InputFile.FileSize();
    return size >= 0 && m_InputFile.Tell() >= size;
}

// Reads the next line straight behind the text in the buffer and gives its start and length.
// Nothing is committed until the line is known to hold characters, so a failed read leaves the
// text as it was.
bool BoriToIndexXMLHandler::ReadLineInto(std::int64_t& start, std::int64_t& count)
{
    start = End();
    count = 0;
    char16_t* at = m_Text.WritePointer();
    const std::int64_t room = m_Text.Room();
    // A line needs at least one character and its closing null.
    if (!at || room < 2)
        return false;
    const int capacity = static_cast<int>(std::min<std::int64_t>(room, INT_MAX));
    if (!m_InputFile.ReadLine(at, capacity))
        return false;
    std::int64_t n = 0;
    while (n < capacity - 1 && at[n] != 0)
        ++n;
    if (n == 0)
        return false;
    // The closing null is not committed, and the next line overwrites it.
    m_Text.Commit(n);
    count = n;
    return true;
}

QString BoriToIndexXMLHandler::BaseName(const QString& fileName)
{
    // Handles both kinds of separator. If there is a backslash, the search goes on behind the last
    // one, so "a\b/c.txt" gives "c.txt", as does "/a/c.txt".
    const qsizetype back = fileName.lastIndexOf(u'\\');
    if (back >= 0) {
        const qsizetype slash = fileName.indexOf(u'/', back + 1);
        return slash >= 0 ? fileName.mid(slash + 1) : fileName.mid(back + 1);
    }
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return slash >= 0 ? fileName.mid(slash + 1) : fileName;
}

unsigned BoriToIndexXMLHandler::CallOperations(const QString& xmlFileName) const
{
    // Bit 1 is cleared for this call only.
    unsigned operations = m_nOperations;
    // The XML is written only together with the index, so a missing file name matters only if both
    // are asked for.
    if (xmlFileName.isEmpty() && (operations & kOperationXml) && (operations & kOperationIndex)) {
        operations &= ~kOperationXml;
        if (m_pJournal)
            m_pJournal->Printf(u"CConvToXML2: hianyzo XML fajlnev: XML generalas kikapcsolva.", JOURNAL_WARNING);
    }
    if (operations == 0 && m_pJournal)
        m_pJournal->Printf(u"CConvToXML2: nincs vegrehajtando muvelet.", JOURNAL_WARNING);
    return operations;
}

// Handles one document and turns exceptions from its processing into a journal entry and the
// result false. The document data, the old checksum data and the record's Database must be set
// before. The two checks at the start throw to the caller, as they stand outside the try block.
bool BoriToIndexXMLHandler::Process(const QString& fileName, std::uint16_t asOfDay, bool includeUnbounded,
                                    const QString& docId, const QString& xmlFileName, int docNumber,
                                    unsigned callFlags)
{
    if (!m_DocData)
        throw KvrException("BoriToIndexXMLHandler::Process m_DocData is NULL", "..\\..\\IndexReader\\indexxml", 1450);
    if (!m_OldMd5Info)
        throw KvrException("BoriToIndexXMLHandler::Process m_OldMd5Info is NULL", "..\\..\\IndexReader\\indexxml",
                           1452);
    // The pieces of the previous document point into the text buffer cleared below.
    ClearRecordLists();
    m_KeptText.clear();
    m_SectionText.clear();
    m_AltText.clear();
    m_InsertionType.clear();
    m_InsertionValue.clear();
    m_NormRef.Clear();
    m_NormRef.SetLetters(u"FcmklP", u"1", u"");
    m_SubjectMap.Clear();
    m_CrossrefMap.Clear();
    // A name that is not a number gives 0.
    const int database = m_Record.Database.toInt();
    m_CrossrefMap.Configure(m_nLookupContext, m_pCrossrefLookup, database);
    m_Position.Reset();
    m_Position.m_bSolrMode = m_pSolrSink != nullptr;
    if (m_pSolrSink && m_pInserter)
        m_pInserter->BeginDocument(docId, database);

    const unsigned operations = CallOperations(xmlFileName);
    // Having nothing to do is a success, but the lists of the previous document are already gone.
    if (operations == 0)
        return true;
    try {
        return ProcessBody(fileName, asOfDay, includeUnbounded, docId, xmlFileName, docNumber, callFlags, operations);
    } catch (const KvrException& e) {
        if (m_pJournal)
            e.Report(*m_pJournal);
    } catch (...) {
        if (m_pJournal)
            m_pJournal->Printf(u"Ismeretlen kivetel a '%s' fajl feldolgozasa kozben.", JOURNAL_ERROR, fileName);
    }
    // Reached only after an exception. Files, text and record are cleared, so that nothing of the
    // failed document gets into the next one.
    Reset();
    return false;
}

bool BoriToIndexXMLHandler::ProcessBody(const QString& fileName, std::uint16_t asOfDay, bool includeUnbounded,
                                        const QString& docId, const QString& xmlFileName, int docNumber,
                                        unsigned callFlags, unsigned operations)
{
    // The order here matters: open the file, store it whole if asked, read all lines into the
    // buffer, complete the record, then write, index and save the document's row.
    m_InputFile.SetEncoding(m_nInputEncoding);
    m_InputFile.SetOptions(TextFile::kOptionEscapes);
    if (!m_InputFile.Open(fileName, QStringLiteral("rb"), -1)) {
        if (m_pJournal)
            m_pJournal->Printf(u"A '%s' fajlt nem lehet olvasasra megnyitni.", JOURNAL_ERROR, fileName);
        m_Text.Clear();
        return false;
    }
    if (m_pJournal) {
        m_pJournal->Printf(u"%s %s (%d/%d) %S %s", JOURNAL_INFO, docId, m_Record.IdoMin.Text().toString(),
                           m_nFileIndex, m_nFileCount, m_DocData->md5Hex[0].c_str(), BaseName(fileName));
    }
    m_InputFile.DetectEncoding();
    // The position where the text starts after the encoding was detected. WriteDat has to read the
    // file from its first byte, so the position is restored after it.
    const std::int64_t behindMark = m_InputFile.Tell();
    if (operations & kOperationDat) {
        m_InputFile.Seek(0, SEEK_SET);
        if (!WriteDat(docNumber, QString())) {
            Reset();
            return false;
        }
        m_InputFile.Seek(behindMark, SEEK_SET);
    }
    // Day numbers above 0xFFEF mean that no day was given, and then no line is dropped for the end
    // of its range.
    const std::int32_t asOf = asOfDay <= 0xFFEF ? DaysToBcdDate(asOfDay) : -1;

    SetDocumentId(docId);
    if (!m_Text.Reset()) {
        Reset();
        return false;
    }
    // Room for the whole file is set aside before the first line, because stored pieces point into
    // the buffer. The 2 leaves space for the blank in front and a closing null.
    m_Text.reserve(std::max<std::int64_t>(m_InputFile.FileSize(), 0) + 2);
    m_nMainTitleLines = 0;
    m_NormRef.ClearResult();
    m_KeptText.clear();
    m_SectionText.clear();
    m_AltText.clear();
    {
        const char16_t blank = u' ';
        m_Text.Append(&blank, 1); // one character free in front of the first line
    }

    // What the caller asks for becomes line flags. They are set afresh for each line, so nothing
    // found in one line carries over into the next.
    const int lineFlagsFromCall = ((callFlags & kCallTableText) ? kLineTableText : 0)
        | ((callFlags & kCallInsertions) ? kLineFlagInsertions : 0)
        | ((callFlags & kCallStoredText) ? kLineFlagStoredText : 0);
    int lineNumber = 0;
    for (;;) {
        std::int64_t start = 0, count = 0;
        if (!ReadLineInto(start, count))
            break;
        ++lineNumber;
        const char16_t* line = Buf() + start;
        std::int64_t opens = 0, closes = 0, level = 0, all = 0, nonBlank = 0;
        const std::int64_t scan = std::min<std::int64_t>(count, kBoriLineScanLimit);
        // Counts markers and the characters outside them. "ab @E1~c" has one opening and one
        // closing character, 4 characters outside the marker and 3 of them not blank. A '~'
        // without an '@' does not take the level below 0.
        for (std::int64_t i = 0; i < scan; ++i) {
            const char16_t c = line[i];
            if (c == u'@') {
                ++opens;
                ++level;
            } else if (c == u'~') {
                ++closes;
                if (level > 0)
                    --level;
            } else if (level == 0) {
                ++all;
                if (!BoriIsBlank(c))
                    ++nonBlank;
            }
        }
        if ((line[0] == u'@' && opens != closes) || scan >= kBoriLineScanLimit) {
            if (m_pJournal)
                m_pJournal->Printf(u"hibas boritek formatum (eltero nyito/zaro karakter/hosszu sor) (%s) %S",
                                   JOURNAL_WARNING, docId, BoriLineHead(line, count).constData());
            // Such a line is taken out of the buffer and skipped. The first line may lack exactly
            // one '~', since AddBori closes open markers at the line end and the dates and
            // metadata are still needed.
            if (!(lineNumber == 1 && opens == closes + 1)) {
                m_Text.Truncate(start);
                continue;
            }
        }
        m_LineChars = static_cast<int>(std::min<std::int64_t>(all, INT_MAX));
        m_LineNonBlank = static_cast<int>(std::min<std::int64_t>(nonBlank, INT_MAX));
        m_nLineFlags = lineFlagsFromCall;
        m_RunByte = 0;
        m_pRunStart = nullptr;
        const int kept = lineNumber == 1 ? EnvelopeLine(start) : BodyLine(start, includeUnbounded, callFlags, asOf);
        // Nothing points into this line, so its space is given back to the next one.
        if (kept == 0)
            m_Text.Truncate(start);
    }
    // The loop ended although input is left: the document would be incomplete, so it fails.
    if (!InputAtEnd()) {
        Reset();
        return false;
    }
    m_InputFile.Close();
    if (m_pSolrSink && m_pInserter)
        m_pInserter->EndInsertion();

    const QString titleIndexId = docNumber >= 0 ? QString::number(docNumber) : QStringLiteral("EMPTY");
    IndexRecord& r = m_Record;
    for (int i = 0; i < 2; ++i) {
        const TextPiece title = m_TitlePiece[i];
        // Only a title piece that is set and open is used. It replaces the matching main title and
        // is also added to the title and text lists.
        if (!title.Continues())
            continue;
        r.MainTitles.Add(title);
        r.MainTitles.Add(PositionRecord::Separator());
        TextList& main = i == 0 ? r.MainTitle1 : r.MainTitle2;
        main.Clear();
        main.Add(title);
        r.SubTitles.Add(title);
        r.SubTitles.Add(PositionRecord::Separator());
        r.FullText.Add(title);
        r.FullText.Add(PositionRecord::Separator());
    }
    // Stands in when no title was found, each time with a warning. The length is positive, so the
    // piece is closed.
    const TextPiece untitled{kBoriUntitled, static_cast<std::int32_t>(QStringView(kBoriUntitled).size())};
    if (r.MainTitle1.IsEmpty()) {
        r.MainTitle1.Add(untitled);
        if (m_pJournal)
            m_pJournal->Printf(u"nincs MainTitle1 a '%s' fajlban.", JOURNAL_WARNING, docId);
    }
    if (r.MainTitles.IsEmpty()) {
        r.MainTitles.Add(untitled);
        if (m_pJournal)
            m_pJournal->Printf(u"nincs MainTitles a '%s' fajlban.", JOURNAL_WARNING, docId);
    }
    // A failed flatten ends the document here: nothing of an emptied record is written.
    if (m_SubjectMap.Flatten(r.SubjectsPositions) != 0 || m_CrossrefMap.Flatten(r.SecondCrossrefs) != 0) {
        Reset();
        return false;
    }
    // On request a document without an end date, or with 31 December 9999 or later, gets the
    // lowest date instead.
    if (m_bDefaultRepealPast
        && (!r.Hatalytalan.HasText() || static_cast<std::uint32_t>(r.Hatalytalan.Value()) >= kBoriDateMax))
        r.Hatalytalan.SetValue(static_cast<std::int32_t>(kBoriDateMin));
    // The sort date is Kihirdetes if that is a real date. The comparison is unsigned, so negative
    // values count as none. Next comes the first database date, of which 10 characters are read,
    // as in "2010-05-31", and last the lowest date.
    if (static_cast<std::uint32_t>(r.Kihirdetes.Value()) < kBoriDateMax) {
        r.SortDate.SetValue(r.Kihirdetes.Value());
    } else if (!r.Meta[MetaAdatbazisDatum].IsEmpty()) {
        const TextPiece& first = r.Meta[MetaAdatbazisDatum].At(0);
        ParseDashedDate(QStringView(first.text, std::min<std::int32_t>(first.Count(), 10)), r.SortDate);
    } else {
        r.SortDate.SetValue(static_cast<std::int32_t>(kBoriDateMin));
    }
    SetRunStamp(r.RunStamp);
    if (m_pDownloadRow) {
        SetUtf8(m_pDownloadRow->database, r.Database);
        SetUtf8(m_pDownloadRow->document, docId);
        SetUtf8(m_pDownloadRow->type, r.DocType.value_or(QString()));
        SetUtf8(m_pDownloadRow->period, (r.IdoMin.Text().toString() + u'-' + r.IdoMax.Text().toString()).left(256));
        m_pDownloadRow->status = "LETOLTVE";
        int year = 0, month = 0, day = 0;
        DaysToDate(asOfDay, year, month, day);
        char date[32];
        // Year, month and day without separators, so 3 May 2010 gives "20100503".
        std::snprintf(date, sizeof date, "%4i%02i%02i", year, month, day);
        m_pDownloadRow->date = date;
    }
    // These steps use what the lines have stored and gathered, so they must follow the reading
    // loop and come before the record is written.
    BuildSubjectPaths();
    CollectAuthors();
    FetchRelatedDocuments(docId);
    FinishDocument(docId);

    bool ok = true;
    const bool indexWanted = (operations & kOperationIndex) || m_pSolrSink;
    if (callFlags & kCallInsertions) {
        // For a call about insertions the second checksum and its change mark take the place of
        // the first, and they must do so before the row is saved.
        m_DocData->md5Hex[0] = m_DocData->md5Hex[1];
        m_DocData->changed = m_DocData->secondChanged;
        std::fill(std::begin(m_Counters), std::end(m_Counters), 0);
        if (indexWanted)
            ok = GenIndex(docId, titleIndexId);
        // The row is saved only after indexing has worked, so that a failed document is not
        // entered as done.
        if (ok)
            ok = SaveDocumentRow(docId);
    } else if (m_DocData->changed == 0 && !(callFlags & kCallIndexUnchanged) && (callFlags & kCallSkipUnchanged)) {
        // The document has not changed and the caller allows skipping it, so only its row is
        // saved.
        if (m_pJournal)
            m_pJournal->Printf(u"Md5 ok, not indexed", JOURNAL_INFO);
        ok = SaveDocumentRow(docId);
    } else {
        if ((operations & kOperationXml) && (operations & kOperationIndex)) {
            IndexRecordContext context = Context();
            ok = WriteTextForIndexing(r, context, docId, xmlFileName, titleIndexId);
        }
        if (ok && indexWanted)
            ok = GenIndex(docId, titleIndexId);
        if (ok)
            ok = SaveDocumentRow(docId);
    }
    // After a success the record is left filled; the next call of Process empties it.
    if (!ok)
        Reset();
    return ok;
}

// Handles a plain list of texts instead of a marked-up document. In each line the text behind the
// first '#' is stored as title and full text, and markers are dropped. The document's id becomes
// its first main title. No dates are checked, and no document row is saved.
bool BoriToIndexXMLHandler::ProcessTextFile(const QString& fileName, const QString& docId,
                                            const QString& xmlFileName)
{
    const unsigned operations = CallOperations(xmlFileName);
    if (operations == 0)
        return true;
    bool ok = true;
    try {
        m_InputFile.SetEncoding(m_nInputEncoding);
        m_InputFile.SetOptions(TextFile::kOptionEscapes);
        if (m_pJournal)
            m_pJournal->Printf(u"'%s' fajl megnyitasa.", JOURNAL_INFO, fileName);
        if (!m_InputFile.Open(fileName, QStringLiteral("rb"), -1)) {
            m_Text.Clear();
            if (m_pJournal)
                m_pJournal->Printf(u"A '%s' fajlt nem lehet olvasasra megnyitni.", JOURNAL_ERROR, fileName);
            return false;
        }
        m_InputFile.DetectEncoding();
        if (m_pJournal)
            m_pJournal->Printf(u"'%s' fajl olvasasra megnyitva.", JOURNAL_INFO, fileName);
        if (!(operations & (kOperationXml | kOperationIndex)) && !m_pSolrSink) {
            // Nothing to read: the file is closed here, so that the next open finds it closed.
            m_InputFile.Close();
            return true;
        }
        ClearRecordLists();
        m_Record.DocType = QStringLiteral("mn1");
        if (!m_Text.Reset()) {
            Reset();
            return false;
        }
        m_Text.reserve(std::max<std::int64_t>(m_InputFile.FileSize(), 0) + 2);
        // Makes RouteRun put the text of the first line into MainTitle2, as MainTitle1 is kept for
        // the document id.
        m_nMainTitleLines = 2;
        const char16_t blank = u' ';
        m_Text.Append(&blank, 1);
        int lineNumber = 0;
        for (;;) {
            std::int64_t start = 0, count = 0;
            if (!ReadLineInto(start, count))
                break;
            ++lineNumber;
            // Only the first line counts as a main title; text found in any line is flagged as a
            // title as well.
            m_nLineFlags = lineNumber == 1 ? kLineMainTitle : 0;
            char16_t* buf = Buf();
            std::int64_t cur = start;
            std::int64_t run = start;
            bool seenHash = false;
            while (!IsLineEnd(cur)) {
                const char16_t c = buf[cur];
                // Everything before the first '#' is passed over. Markers are skipped whole, so a
                // '#' inside one does not count: "x@#A~y#title" gives "title".
                if (!seenHash) {
                    if (c == u'#') {
                        seenHash = true;
                        run = cur + 1;
                        ++cur;
                    } else if (c == u'@') {
                        m_cur = cur;
                        SkipMarkerAt();
                        // Goes on by at least one character, so that the loop ends.
                        cur = std::max(m_cur, cur + 1);
                        run = cur;
                    } else {
                        run = ++cur;
                    }
                    continue;
                }
                if (c == u'@') {
                    // Text in front of a marker is stored as a part that goes on; only the rest at
                    // the line end is routed with cont.
                    if (cur > run) {
                        m_nLineFlags |= kLineTitle;
                        RouteRun(0, buf + run, buf + cur - 1, nullptr, false, false);
                    }
                    m_cur = cur;
                    SkipMarkerAt();
                    cur = std::max(m_cur, cur + 1);
                    run = cur;
                    continue;
                }
                ++cur;
            }
            if (seenHash && cur > run) {
                m_nLineFlags |= kLineTitle;
                RouteRun(0, buf + run, buf + cur - 1, nullptr, true, false);
            }
        }
        m_InputFile.Close();
        // The record owns a copy, so the piece does not depend on the caller's string. The
        // positive length makes it a closed piece.
        const char16_t* title = m_Record.Own(docId);
        m_TitlePiece[0] = TextPiece{title, static_cast<std::int32_t>(docId.size())};
        m_Record.MainTitle1.Add(m_TitlePiece[0]);
        SetRunStamp(m_Record.RunStamp);
        if (m_pDownloadRow) {
            SetUtf8(m_pDownloadRow->database, m_Record.Database);
            SetUtf8(m_pDownloadRow->document, docId);
            SetUtf8(m_pDownloadRow->type, m_Record.DocType.value_or(QString()));
            SetUtf8(m_pDownloadRow->period,
                    (m_Record.IdoMin.Text().toString() + u'-' + m_Record.IdoMax.Text().toString()).left(256));
            m_pDownloadRow->status = "LETOLTVE";
            m_pDownloadRow->date.clear();
        }
        const QString titleIndexId = QStringLiteral("EMPTY");
        if ((operations & kOperationXml) && (operations & kOperationIndex))
            ok = WriteTextForIndexing(m_Record, Context(), docId, xmlFileName, titleIndexId);
        if (ok && ((operations & kOperationIndex) || m_pSolrSink))
            ok = GenIndex(docId, titleIndexId);
    } catch (const KvrException& e) {
        if (m_pJournal)
            e.Report(*m_pJournal);
        ok = false;
    } catch (...) {
        if (m_pJournal)
            m_pJournal->Printf(u"Ismeretlen kivetel a '%s' fajl feldolgozasa kozben.", JOURNAL_ERROR, fileName);
        ok = false;
    }
    // Unlike Process, this clears everything after a success as well.
    Reset();
    return ok;
}

// Brings the handler back to an empty state. Text and lists are cleared together, since the pieces
// in the lists point into the text.
void BoriToIndexXMLHandler::Reset()
{
    if (m_pSolrSink) {
        // The line flags tell which of the two stores is in use, so this has to come before they
        // are cleared below.
        if (m_nLineFlags & kLineFlagInsertions) {
            if (m_pInserter) {
                m_pInserter->Complete();
                m_pInserter->current.Reset();
            }
        } else if (m_pInsertionMap) {
            m_pInsertionMap->ClearPieces();
        }
    }
    m_InputFile.Close();
    m_Text.Clear();
    m_Record.Reset();
    ClearRecordLists();
    m_SubjectMap.Clear();
    m_CrossrefMap.Clear();
    m_nLineFlags = 0;
    m_nMainTitleLines = 0;
    m_nFileCount = 0;
    m_nFileIndex = 0;
    m_bDefaultRepealPast = false;
    m_bSecondC = false;
    m_pRunStart = nullptr;
}

// Looks up the path of each subject in the subject tree and builds one list of whole paths and one
// list for each level. Without a sink neither is needed, and the subjects are cleared as well.
void BoriToIndexXMLHandler::BuildSubjectPaths()
{
    m_SubjectPaths.clear();
    m_SubjectLevels.clear();
    m_Record.Meta[MetaPertargyfaV3].Clear();
    m_Record.SubjectLevels.clear();
    if (!m_pSolrSink) {
        m_Record.Meta[MetaPertargyV3].Clear();
        return;
    }
    bool ok = false;
    int database = m_Record.Database.toInt(&ok);
    if (!ok)
        database = 0;
    const TextList& subjects = m_Record.Meta[MetaPertargyV3];
    for (const TextPiece& piece : subjects) {
        // Without a lookup, or at a piece without text, the search ends, and the paths found so
        // far are still used.
        if (!m_pSubjectLookup || !piece.text)
            break;
        QStringList parts;
        m_pSubjectLookup->Lookup(m_nLookupContext, database, QString(reinterpret_cast<const QChar*>(piece.text),
                                                                     piece.Count()), parts);
        // Parts "A" and "B" give the path "A#B", with "A" noted under level 1 and "B" under level
        // 2.
        m_SubjectPaths.insert(parts.join(u'#'));
        for (int k = 0; k < parts.size(); ++k)
            m_SubjectLevels[k + 1].insert(parts[k]);
    }
    for (const QString& path : m_SubjectPaths) {
        // The pieces need text that lives as long as the record, so it is handed a copy of each
        // path.
        const char16_t* text = m_Record.Own(path);
        m_Record.Meta[MetaPertargyfaV3].Add(TextPiece{text, static_cast<std::int32_t>(path.size())});
    }
    for (const auto& [level, texts] : m_SubjectLevels) {
        TextList list;
        for (const QString& t : texts)
            list.Add(TextPiece{m_Record.Own(t), static_cast<std::int32_t>(t.size())});
        m_Record.SubjectLevels.push_back(list);
    }
}

} // namespace ConvToXML2
