/*
 * Loads named regular-expression patterns from a tab-separated Windows-1250 text file and finds
 * the match that wins among the patterns sharing a name. Load must run before Find: it parses
 * sections, includes and conditions line by line, expands macros in each pattern, compiles it and
 * files it under its name. Find then walks that name's entries in file order and lets their
 * matches compete by position, group and mode. A second file fills separate conversion tables,
 * which pair keywords or whole-text expressions with replacements. Keyword lookup runs on a
 * character tree kept in one vector of nodes.
 */
#include "patterns/CSearchPatterns.h"

#include "patterns/CharClasses.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/Paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stands both for "no node" in the links of a KeywordIndex and for "no keyword ends here" in a
// node's value, so neither a node index nor a stored value may reach it.
constexpr std::uint16_t kNone = 0xFFFF;
// With at most 0xFFFE nodes the highest index is 0xFFFD, which fits the 16-bit links and stays
// clear of kNone.
constexpr int kMaxKeywordNodes = 0xFFFE;
constexpr int kMaxColumns = 9;
// Upper bound for the entry count a pattern file may ask to have reserved, so that a huge number
// in the file cannot force a huge allocation.
constexpr int kMaxReserve = 100000;

const QString kCompileCaption = u"Hiba a kereső-minta feldolgozása közben"_s;
const QString kMacroCaption = u"Nem található makró"_s;

// Pattern errors reach the user through the application's message box; without installed
// services (tools) they go to the log.
void ShowBox(const QString& caption, const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services) {
        qWarning().noquote() << caption << ':' << text;
        return;
    }
    platform::TaskDialogParams params;
    params.title = caption;
    params.mainInstruction = caption;
    params.content = text;
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

// CR and LF count as blank here, which lets NextPatternLine skip empty lines together with the
// indentation of the next line.
bool IsLineBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Trims spaces, TABs and quotation marks from both ends.
QString TrimArgument(QStringView text)
{
    auto strip = [](QChar c) { return c == u' ' || c == u'\t' || c == u'"'; };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && strip(text[b]))
        ++b;
    while (e > b && strip(text[e - 1]))
        --e;
    return text.mid(b, e - b).toString();
}

// Pattern-file columns: a run of TABs is one separator, at most nine columns; a trailing
// separator adds no empty column.
QStringList PatternColumns(QStringView line)
{
    // For example "a", TAB, TAB, "b", TAB gives "a" and "b": the inner loop eats both TABs, and
    // after the last one i equals the size, so the loop ends before an empty column is added.
    QStringList cols;
    qsizetype i = 0;
    while (i < line.size() && int(cols.size()) < kMaxColumns) {
        qsizetype j = i;
        while (j < line.size() && line[j] != u'\t')
            ++j;
        cols.append(line.mid(i, j - i).toString());
        while (j < line.size() && line[j] == u'\t')
            ++j;
        i = j;
    }
    return cols;
}

// Conversion-file columns: every TAB separates (no merging), at most nine columns.
QStringList ConversionColumns(QStringView line)
{
    // Empty columns count here: "a", TAB, TAB, "b" gives three columns, "a" with a trailing TAB
    // gives two, and an empty line gives one empty column. Columns past the ninth are dropped.
    QStringList cols;
    qsizetype i = 0;
    for (;;) {
        qsizetype j = line.indexOf(u'\t', i);
        if (j < 0)
            j = line.size();
        if (int(cols.size()) < kMaxColumns)
            cols.append(line.mid(i, j - i).toString());
        if (j >= line.size())
            break;
        i = j + 1;
    }
    return cols;
}

// The next line of a pattern file from pos: leading blanks (CR and LF included) are skipped and
// the line runs to the next CR or LF or to the end of the text (a last line without a line end
// is kept). False at the end of the text.
bool NextPatternLine(const QString& text, qsizetype& pos, QStringView& line)
{
    while (pos < text.size() && IsLineBlank(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    // The line end itself is left for the next call, which skips it as a leading blank.
    qsizetype end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    line = QStringView(text).mid(pos, end - pos);
    pos = end;
    return true;
}

// Returns 1 to 4 for a line that holds the matching table marker anywhere in it, and 0 for a line
// without one.
int SectionOf(QStringView line)
{
    static const char16_t* const names[] = {u">Table_1<", u">Table_2<", u">Table_3<", u">Table_4<"};
    for (int i = 0; i < 4; ++i)
        if (line.contains(QStringView(names[i])))
            return i + 1;
    return 0;
}

bool StartsWith(QStringView line, QStringView word)
{
    return line.startsWith(word);
}

// Joins both parts of the time into one integer, so that two changes within the same second can
// still be told apart where the file system records them.
qint64 Nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

// ---------------------------------------------------------------- CRegExpConvArray

bool CRegExpConvArray::Convert(const QString& text, QString& out) const
{
    // The first expression in list order whose match covers the whole text decides. A match that
    // starts at 0 but ends early does not count, and an empty text is not converted, because
    // Search returns false when start is not below the length.
    for (const REGEXP_CONV& conv : m_items) {
        int s = -1;
        int e = -1;
        if (conv.pattern && conv.pattern->Search(text, 0, int(text.size()), s, e, false, false) && s == 0 &&
            e == text.size()) {
            out = conv.replacement;
            return true;
        }
    }
    out = text;
    return false;
}

// Takes ownership of the compiled expression. The order of the calls matters, since Convert stops
// at the first expression that fits.
void CRegExpConvArray::Append(QString replacement, std::unique_ptr<CRegSearch> pattern)
{
    m_items.push_back(REGEXP_CONV{std::move(replacement), std::move(pattern)});
}

// ---------------------------------------------------------------- KeywordIndex

char16_t KeywordIndex::Normalise(char16_t c) const
{
    // Add and FindFirst both pass their characters through here, so stored and searched text
    // compare alike. Blanks are unified before folding, in exact mode too; characters beyond the
    // fold table compare as they are.
    if (IsBlankChar(c))
        return u' ';
    if (!m_exact && c < kCharTableSize)
        return char16_t(HungarianFoldWeights[c]);
    return c;
}

// Stores the text as a path in the character tree: siblings are chained through next, the first
// node of the level below hangs on child, and the value sits on the last node. Adding the same
// text again overwrites its value. Returns false for an empty text, for the reserved value, or
// when the tree is full.
bool KeywordIndex::Add(QStringView text, std::uint16_t value)
{
    if (text.isEmpty() || value == kNone)
        return false;
    int parent = -1;
    // Node 0 heads the top-level sibling list; an empty tree has no list to walk yet.
    std::uint16_t first = m_nodes.empty() ? kNone : 0;
    int last = -1;
    bool previousBlank = false;
    for (QChar qc : text) {
        const char16_t ch = Normalise(qc.unicode());
        // A run of blanks is stored as one node; FindFirst skips the rest of a run in the text in
        // the same way.
        if (m_collapseBlanks && ch == u' ' && previousBlank)
            continue;
        previousBlank = ch == u' ';
        int found = -1;
        int previous = -1;
        for (std::uint16_t i = first; i != kNone; i = m_nodes[i].next) {
            if (m_nodes[i].character == ch) {
                found = i;
                break;
            }
            previous = i;
        }
        if (found < 0) {
            // The nodes added so far for this text stay in the tree, but as they carry no value
            // they cannot produce a match.
            if (int(m_nodes.size()) >= kMaxKeywordNodes)
                return false;
            if (m_nodes.size() == m_nodes.capacity())
                m_nodes.reserve(m_nodes.size() + 256);
            m_nodes.push_back(Node{ch, kNone, kNone, kNone});
            found = int(m_nodes.size()) - 1;
            // A new node goes to the end of its sibling list, or becomes the first child when the
            // level was empty. The very first node needs no link, because searches start at index
            // 0.
            if (previous >= 0)
                m_nodes[previous].next = std::uint16_t(found);
            else if (parent >= 0)
                m_nodes[parent].child = std::uint16_t(found);
        }
        parent = found;
        last = found;
        first = m_nodes[found].child;
    }
    if (last < 0)
        return false;
    m_nodes[last].value = value;
    return true;
}

// Finds the earliest position in [from, to) where a keyword begins and, at that position, the
// longest keyword. The limits are clamped to the text, end is exclusive, and an output pointer may
// be null when the caller does not need that result.
bool KeywordIndex::FindFirst(QStringView text, int from, int to, int* position, int* end,
                             std::uint16_t* value) const
{
    if (m_nodes.empty())
        return false;
    from = std::max(from, 0);
    to = std::min(to, int(text.size()));
    for (int pos = from; pos < to; ++pos) {
        std::uint16_t level = 0;
        int i = pos;
        int foundEnd = -1;
        std::uint16_t foundValue = kNone;
        while (i < to && level != kNone) {
            const char16_t ch = Normalise(text[i].unicode());
            std::uint16_t n = level;
            while (n != kNone && m_nodes[n].character != ch)
                n = m_nodes[n].next;
            if (n == kNone)
                break;
            ++i;
            // The rest of a blank run is consumed before the end is recorded. With collapsing on,
            // the keyword "a b" therefore matches "a", three spaces, "b" and gives an end five
            // characters after the start.
            if (m_collapseBlanks && ch == u' ')
                while (i < to && IsBlankChar(text[i].unicode()))
                    ++i;
            // Remembers this keyword but keeps descending: with "ab" and "abcd" stored, "abcx"
            // yields "ab", while "abcd" yields the longer one.
            if (m_nodes[n].value != kNone) {
                foundEnd = i;
                foundValue = m_nodes[n].value;
            }
            level = m_nodes[n].child;
        }
        if (foundEnd >= 0) {
            if (position)
                *position = pos;
            if (end)
                *end = foundEnd;
            if (value)
                *value = foundValue;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- CompiledPattern

bool CompiledPattern::Compile(const QString& pattern, bool shortest, bool dotMatchesNewline)
{
    shortestMatch = shortest;
    regex = std::make_unique<CRegSearch>();
    if (regex->Compile(pattern, dotMatchesNewline))
        return true;
    // A failed pattern leaves regex null, which Search tests. The message is shown whatever the
    // loader's message setting, because ShowBox is called directly.
    regex.reset();
    ShowBox(kCompileCaption, pattern);
    return false;
}

// Searches without regard to case in text[start, end). Both results are -1 when no pattern is
// compiled or nothing matches.
bool CompiledPattern::Search(QStringView text, int start, int end, int& matchStart, int& matchEnd)
{
    matchStart = matchEnd = -1;
    if (!regex)
        return false;
    return regex->Search(text, start, end, matchStart, matchEnd, false, shortestMatch);
}

// ---------------------------------------------------------------- CSearchPatterns

CSearchPatterns::CSearchPatterns(const QString& patternFile, const QString& conversionFile)
{
    // An empty path leaves the object without patterns; otherwise messages are on and a pattern
    // without a mode letter takes the shortest match.
    if (!patternFile.isEmpty())
        Load(patternFile, conversionFile, true, true);
}

CSearchPatterns::~CSearchPatterns()
{
    Clear();
}

void CSearchPatterns::SetSeparators(QStringView text)
{
    SetSeparatorChars(text);
}

// The names hold indexes into m_patterns, and the entries hold indexes into m_conditions, so these
// lists must be emptied together. The conversion tables and the remembered file statuses stay.
void CSearchPatterns::Clear()
{
    m_patterns.clear();
    m_byName.clear();
    m_macros.clear();
    m_keywords.Clear();
    m_conditions.clear();
}

void CSearchPatterns::ShowMessage(const QString& caption, const QString& text, bool always) const
{
    if (always || m_showMessages)
        ShowBox(caption, text);
}

// Collects what Load compares to decide whether a file must be read again. The inode and the
// change time help to notice a file that was replaced while its size and modification time stayed
// the same. valid keeps its initial value when the path is empty or stat fails.
CSearchPatterns::FileStatus CSearchPatterns::StatusOf(const QString& path)
{
    FileStatus status;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return status;
    status.valid = true;
    status.size = qint64(st.st_size);
    status.modifiedNs = Nanoseconds(st.st_mtim);
    status.changedNs = Nanoseconds(st.st_ctim);
    status.inode = quint64(st.st_ino);
    return status;
}

// An unreadable file and an empty one both give an empty string, so callers cannot tell them
// apart.
QString CSearchPatterns::ReadText(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    return platform::Cp1250ToWide(bytes);
}

// Compiles again only when the path or the status of the pattern file differs from the last call;
// otherwise the compiled patterns are kept. Returns the number of patterns now held.
int CSearchPatterns::Load(const QString& patternFile, const QString& conversionFile, bool showMessages,
                          bool defaultShortest)
{
    // The first "-" line thus opens group 1. A "+" line before it falls into group 0 with index 0,
    // and Find does not report a match of that group as success.
    m_groupCounter = 0;
    m_indexInGroup = -1;
    m_showMessages = showMessages;
    m_defaultShortest = defaultShortest;

    if (patternFile.isEmpty()) {
        Clear();
        m_patternFile.clear();
        m_patternStatus = {};
    } else if (patternFile == m_patternFile) {
        // The status is taken before the text is read, here and below, so a write between the two
        // steps shows up as a difference at the next Load.
        const FileStatus status = StatusOf(m_patternFile);
        if (!(status == m_patternStatus)) {
            Clear();
            m_patternStatus = status;
            ParsePatternFile(m_patternFile, ReadText(m_patternFile));
        }
        if (!m_conversionFile.isEmpty()) {
            const FileStatus convStatus = StatusOf(m_conversionFile);
            if (!(convStatus == m_conversionStatus)) {
                m_conversionStatus = convStatus;
                ReadConversionText(ReadText(m_conversionFile));
            }
        }
    } else {
        Clear();
        m_patternFile = patternFile;
        m_patternStatus = StatusOf(patternFile);
        const QString text = ReadText(patternFile);
        ParsePatternFile(patternFile, text);
        if (text.isEmpty())
            Clear();
    }

    // A conversion file named for the first time (or changed) is read now.
    if (!conversionFile.isEmpty() && conversionFile != m_conversionFile) {
        m_conversionFile = conversionFile;
        m_conversionStatus = StatusOf(conversionFile);
        ReadConversionText(ReadText(conversionFile));
    }
    return PatternCount();
}

// Reads the pattern file and the files it includes. Includes are followed with an explicit stack
// of open files (no recursion); a file that is already open in the chain, or a chain deeper than
// kMaxIncludeDepth, is skipped.
void CSearchPatterns::ParsePatternFile(const QString& path, const QString& text)
{
    if (text.isEmpty())
        return;
    // One open file. Position and section belong to the file, so after an include the outer file
    // goes on at its next line in its own section, while an included file starts outside any
    // section.
    struct Frame
    {
        QString path;
        QString folder;
        QString text;
        qsizetype pos = 0;
        int section = 0;
    };
    std::vector<Frame> files;
    files.push_back(Frame{QFileInfo(path).absoluteFilePath(), QFileInfo(path).absolutePath(), text, 0, 0});
    // Indexes into m_conditions of the conditions now in force, innermost last. All open files
    // share the list, so a condition around an #include also covers the patterns of the included
    // file.
    std::vector<std::int32_t> open;

    while (!files.empty()) {
        // This reference is invalid once an include is pushed onto files; that branch therefore
        // goes straight to the next turn of the loop.
        Frame& frame = files.back();
        QStringView line;
        if (!NextPatternLine(frame.text, frame.pos, line)) {
            files.pop_back();
            continue;
        }
        if (line.startsWith(u'#')) {
            if (StartsWith(line, u"#include")) {
                QString target = platform::ToSlashes(TrimArgument(line.mid(8)));
                if (target.isEmpty())
                    continue;
                // Relative targets are resolved against the folder of the file that holds the
                // #include, not against the current folder.
                if (QDir::isRelativePath(target))
                    target = QDir::cleanPath(frame.folder + u'/' + target);
                const QString absolute = QFileInfo(target).absoluteFilePath();
                const bool cycle = std::any_of(files.begin(), files.end(),
                                               [&](const Frame& f) { return f.path == absolute; });
                // The main file is counted in files.size(), so kMaxIncludeDepth included files can
                // be open below it.
                if (cycle || int(files.size()) > kMaxIncludeDepth) {
                    ShowMessage(kCompileCaption, u"#include "_s + target, false);
                    continue;
                }
                QString included = ReadText(absolute);
                if (!included.isEmpty())
                    files.push_back(Frame{absolute, QFileInfo(absolute).absolutePath(), std::move(included), 0, 0});
                continue;
            }
            const bool ifdef = StartsWith(line, u"#ifdef");
            const bool ifndef = StartsWith(line, u"#ifndef");
            if (ifdef || ifndef) {
                const QString name = TrimArgument(line.mid(ifdef ? 6 : 7));
                if (name.isEmpty())
                    continue;
                // Bit 0 marks the negated form. PatternLine enables an entry at load only if this
                // bit is set in all its conditions, so names start out as undefined.
                const std::int32_t flags = ifndef ? 1 : 0;
                auto it = std::find_if(m_conditions.begin(), m_conditions.end(), [&](const PatternCondition& c) {
                    return c.flags == flags && c.name == name;
                });
                if (it == m_conditions.end()) {
                    m_conditions.push_back(PatternCondition{flags, name});
                    it = m_conditions.end() - 1;
                }
                // An index is stored rather than an iterator or pointer, because m_conditions may
                // move its elements when it grows.
                open.push_back(std::int32_t(it - m_conditions.begin()));
                continue;
            }
            if (StartsWith(line, u"#else")) {
                if (open.empty())
                    continue;
                // Copied, since the push_back below may move the elements of m_conditions while
                // former.name is still needed.
                const PatternCondition former = m_conditions[open.back()];
                open.pop_back();
                // Flipping bit 0 turns the condition into its opposite: after "#ifdef X" (flags 0)
                // the else part gets flags 1 and is enabled at load.
                const std::int32_t flags = former.flags ^ 1;
                auto it = std::find_if(m_conditions.begin(), m_conditions.end(), [&](const PatternCondition& c) {
                    return c.flags == flags && c.name == former.name;
                });
                if (it == m_conditions.end()) {
                    m_conditions.push_back(PatternCondition{flags, former.name});
                    it = m_conditions.end() - 1;
                }
                open.push_back(std::int32_t(it - m_conditions.begin()));
                continue;
            }
            if (StartsWith(line, u"#endif")) {
                if (!open.empty())
                    open.pop_back();
                continue;
            }
            // A "#" line that is neither a directive nor a table marker has no effect, so it can
            // serve as a comment.
            const int section = SectionOf(line);
            if (section != 0) {
                frame.section = section;
                if (section == 2) {
                    int reserve = 32;
                    const qsizetype at = line.indexOf(u"init_size: ");
                    if (at >= 0) {
                        reserve = 0;
                        // Starts behind the 11 characters of "init_size: ". The loop stops once
                        // the value exceeds kMaxReserve, so at most 100000 * 10 + 9 is reached and
                        // the int cannot overflow.
                        for (qsizetype i = at + 11; i < line.size() && line[i].isDigit() && reserve <= kMaxReserve; ++i)
                            reserve = reserve * 10 + (line[i].unicode() - u'0');
                    }
                    m_patterns.reserve(m_patterns.size() + std::min(reserve, kMaxReserve));
                }
            }
            continue;
        }

        const QStringList cols = PatternColumns(line);
        switch (frame.section) {
        case 1: // macros
            if (cols.size() == 2) {
                // A later definition replaces the earlier one. Patterns are expanded when their
                // line is read, so a macro must stand before its first use, and a redefinition
                // affects only the patterns after it.
                auto it = std::find_if(m_macros.begin(), m_macros.end(),
                                       [&](const STRINGCHANGE& m) { return m.from == cols[0]; });
                if (it != m_macros.end())
                    it->to = cols[1];
                else
                    m_macros.append(STRINGCHANGE{cols[0], cols[1]});
            }
            break;
        case 2:
            PatternLine(cols, open);
            break;
        case 3:
            // The value 0 is a dummy: Find only asks whether one of these words occurs.
            if (cols.size() == 1)
                m_keywords.Add(cols[0], 0);
            break;
        case 4:
            if (cols.size() == 2) {
                auto it = std::find_if(m_pairs.begin(), m_pairs.end(),
                                       [&](const STRINGCHANGE& m) { return m.from == cols[0]; });
                if (it != m_pairs.end())
                    it->to = cols[1];
                else
                    m_pairs.append(STRINGCHANGE{cols[0], cols[1]});
            }
            break;
        default:
            break;
        }
    }
}

// Handles a line of two or three columns: a signed name, the pattern and an optional mode letter.
// "-" opens a new group and "+" continues the current one; a "*" in front of the sign also has the
// expanded pattern written to the dump file.
void CSearchPatterns::PatternLine(const QStringList& cols, const std::vector<std::int32_t>& open)
{
    if (cols.size() != 2 && cols.size() != 3)
        return;
    QStringView first = cols[0];
    const bool dump = first.startsWith(u'*');
    if (dump)
        first = first.mid(1);
    if (first.isEmpty() || (first[0] != u'-' && first[0] != u'+'))
        return;
    // The "-" or "+" moves the group counters as soon as it is read, so a line dropped later (a
    // pattern that does not compile) still starts its group and the "+" lines after it stay there.
    if (first[0] == u'-') {
        ++m_groupCounter;
        m_indexInGroup = 0;
    } else {
        ++m_indexInGroup;
    }
    const QString expanded = ExpandMacros(cols[1]);
    // Empty either because the expansion was refused as too long or because nothing was left of
    // it; in both cases there is nothing to compile.
    if (expanded.isEmpty())
        return;
    bool shortest = m_defaultShortest;
    if (cols.size() == 3 && !cols[2].isEmpty()) {
        // Only the first character counts: "t" asks for the shortest match, "f" for the longest,
        // and anything else keeps the default.
        const QChar c = cols[2][0];
        if (c == u't')
            shortest = true;
        else if (c == u'f')
            shortest = false;
    }
    SearchPatternEntry entry;
    if (!entry.pattern.Compile(expanded, shortest, m_dotMatchesNewline))
        return;
    entry.group = m_groupCounter;
    entry.name = first.mid(1).toString();
    entry.indexInGroup = m_indexInGroup;
    entry.conditions = open;
    // With no open condition all_of is true, so a pattern outside any #ifdef is enabled.
    entry.enabled = std::all_of(open.begin(), open.end(),
                                [&](std::int32_t c) { return (m_conditions[c].flags & 1) != 0; });
    if (dump)
        DumpPattern(first.toString(), expanded);
    auto named = std::find_if(m_byName.begin(), m_byName.end(),
                              [&](const std::pair<QString, std::vector<int>>& n) { return n.first == entry.name; });
    if (named == m_byName.end())
        named = m_byName.insert(m_byName.end(), {entry.name, {}});
    // The size before the push_back is the index the new entry is about to get, so this line must
    // come first. Indexes are appended in file order, which Find relies on.
    named->second.push_back(int(m_patterns.size()));
    m_patterns.push_back(std::move(entry));
}

// Appends a marked pattern to "SearchPatterns.txt" in the current folder; failures are ignored.
void CSearchPatterns::DumpPattern(const QString& name, const QString& pattern) const
{
    QFile file(u"SearchPatterns.txt"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(platform::WideToCp1250(name + u"\r\n"_s + pattern + u"\r\n\r\n"_s));
}

// Expands macros without recursion: an explicit stack of the macro texts being copied. A macro
// that is already being expanded, or nesting deeper than kMaxMacroDepth, is reported and copied
// as literal text; an expansion longer than kMaxExpandedLength is refused (empty result).
QString CSearchPatterns::ExpandMacros(const QString& text)
{
    struct Frame
    {
        QString name;
        QString text;
        qsizetype pos = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{{}, text, 0});
    QString out;
    while (!stack.empty()) {
        // Tested at every turn, so macros that multiply their text by using others several times
        // are stopped soon after the limit. This message appears even when messages are switched
        // off.
        if (out.size() > kMaxExpandedLength) {
            ShowMessage(kCompileCaption, text, true);
            return {};
        }
        // f and t point into the stack and are invalid after the push_back at the end of the loop
        // body.
        Frame& f = stack.back();
        const QString& t = f.text;
        if (f.pos >= t.size()) {
            stack.pop_back();
            continue;
        }
        const qsizetype lt = t.indexOf(u'<', f.pos);
        if (lt < 0) {
            out += QStringView(t).mid(f.pos);
            f.pos = t.size();
            continue;
        }
        out += QStringView(t).mid(f.pos, lt - f.pos);
        // Stepping past the "<" first lets the branches below copy it as plain text and go on
        // behind it without meeting it again.
        f.pos = lt + 1;
        const QStringView before = QStringView(t).left(lt);
        // "(?<" and "(?P<" belong to the expression syntax. In "(?P<x>" the "<" is copied here and
        // "x>" follows as ordinary text, even if a macro <x> exists.
        if (before.endsWith(u"(?") || before.endsWith(u"(?P")) {
            out += u'<';
            continue;
        }
        qsizetype gt = lt + 1;
        // Stopping at another "<" keeps a stray one from hiding a macro: in "<a<b>" the first "<"
        // and the "a" are copied, and then <b> is looked up.
        while (gt < t.size() && t[gt] != u'>' && t[gt] != u'<')
            ++gt;
        if (gt >= t.size() || t[gt] != u'>') {
            out += u'<';
            continue;
        }
        bool valid = gt > lt + 1;
        for (qsizetype i = lt + 1; valid && i < gt; ++i) {
            const char16_t c = t[i].unicode();
            valid = IsWordChar(c) || c == u'$' || c == u'*' || c == u'-';
        }
        if (!valid) {
            out += u'<';
            continue;
        }
        // The angle brackets are part of the macro's name, as they are in the first column of the
        // macro section.
        const QString candidate = t.mid(lt, gt - lt + 1);
        // Set before the macro is pushed, so that copying resumes right behind the reference once
        // the macro's frame is finished.
        f.pos = gt + 1;
        auto it = std::find_if(m_macros.begin(), m_macros.end(),
                               [&](const STRINGCHANGE& m) { return m.from == candidate; });
        if (it == m_macros.end()) {
            out += candidate;
            ShowMessage(kMacroCaption, candidate, false);
            continue;
        }
        // The bottom frame has an empty name and cannot match. With <A> defined as "x<A>", the
        // text "<A>" becomes "x<A>": the inner reference finds <A> on the stack and stays literal.
        const bool cycle = std::any_of(stack.begin(), stack.end(), [&](const Frame& s) { return s.name == candidate; });
        if (cycle || int(stack.size()) > kMaxMacroDepth) {
            out += candidate;
            ShowMessage(kMacroCaption, candidate, false);
            continue;
        }
        stack.push_back(Frame{candidate, it->to, 0});
    }
    return out;
}

// Conversion file: lines end at CR only (LF is dropped), leading blanks stay, every TAB
// separates. The end of the text ends the last line.
void CSearchPatterns::ReadConversionText(const QString& text)
{
    // The new file replaces the former conversion tables completely, so an empty text leaves them
    // empty.
    m_convReplacements.clear();
    m_conversions.Clear();
    m_convKeywords.Clear();
    int section = 0;
    QString line;
    auto handle = [&](const QString& l) {
        if (l.startsWith(u'#')) {
            // Other "#" lines, markers of tables 3 and 4 included, leave the current section
            // unchanged.
            const int s = SectionOf(l);
            if (s == 1 || s == 2)
                section = s;
            return;
        }
        const QStringList cols = ConversionColumns(l);
        if (cols.size() != 2)
            return;
        if (section == 1) {
            m_convReplacements.append(cols[1]);
            // The value is the index of the replacement just appended. The cap keeps it below
            // 0xFFFF, which KeywordIndex reserves for "no value" and Add would refuse.
            m_convKeywords.Add(cols[0], std::uint16_t(std::min<qsizetype>(m_convReplacements.size() - 1, 0xFFFE)));
        } else if (section == 2) {
            auto regex = std::make_unique<CRegSearch>();
            // The expression is compiled as written, without macro expansion, and a row that does
            // not compile is dropped without a message.
            if (regex->Compile(cols[0], false))
                m_conversions.Append(cols[1], std::move(regex));
        }
    };
    for (QChar c : text) {
        if (c == u'\r') {
            handle(line);
            line.clear();
        } else if (c != u'\n') {
            line += c;
        }
    }
    if (!line.isEmpty())
        handle(line);
}

// Walks the enabled patterns of the name in file order. The first match is taken; a later one
// replaces it when preferLeftmost and it starts earlier; at an equal start (or without
// preferLeftmost) only a match of the same group competes, by mode: 1 last wins, 2 first wins,
// 3 longer wins, 4 shorter wins. True when the match taken comes from a group other than 0.
bool CSearchPatterns::Find(QStringView name, QStringView text, int start, int end, PatternMatch& result, int mode,
                           bool preferLeftmost)
{
    result.Reset();
    // A negative end means the end of the text, as does one beyond it.
    if (end < 0 || end > text.size())
        end = int(text.size());
    // When the pattern file lists keywords, a range that contains none of them is rejected before
    // any expression runs.
    if (!m_keywords.IsEmpty() && !m_keywords.FindFirst(text, start, end))
        return false;
    const SearchPatternEntry* taken = nullptr;
    const auto named = std::find_if(m_byName.begin(), m_byName.end(),
                                    [&](const std::pair<QString, std::vector<int>>& n) { return n.first == name; });
    if (named == m_byName.end())
        return false;
    for (int index : named->second) {
        // taken keeps pointing to such an entry across turns; that holds because the loop does not
        // change m_patterns.
        SearchPatternEntry& entry = m_patterns[std::size_t(index)];
        if (!entry.enabled)
            continue;
        int s = -1;
        int e = -1;
        if (!entry.pattern.Search(text, start, end, s, e))
            continue;
        bool take = false;
        if (!taken) {
            take = true;
        } else if (preferLeftmost && s < result.start) {
            take = true;
        } else if (preferLeftmost && s > result.start) {
            // Reached only for a later or equal start, or without preferLeftmost. If the taken
            // match starts at 5, one at 3 has already won above whatever its group, and one at 7
            // loses here whatever its length.
            take = false;
        } else if (entry.group != taken->group) {
            take = false;
        } else {
            switch (mode) {
            case FindLastWins: take = true; break;
            // The comparisons are strict, so of two matches of equal length the one earlier in the
            // file stays.
            case FindLongestWins: take = (e - s) > (result.end - result.start); break;
            case FindShortestWins: take = (e - s) < (result.end - result.start); break;
            default: take = false; break;
            }
        }
        if (!take)
            continue;
        taken = &entry;
        result.start = s;
        result.end = e;
        result.name = entry.name;
        result.indexInGroup = entry.indexInGroup;
        // Read right after the successful search, because the capture table belongs to this
        // entry's expression and its next attempt overwrites the spans.
        result.captures = entry.pattern.regex->Captures();
        result.text = text;
        // Nothing later can replace the match in this case. With preferLeftmost the walk must go
        // on, since a later pattern may still match further left.
        if (!preferLeftmost && mode == FindFirstWins)
            break;
    }
    // result stays filled in even when the match belongs to group 0 and the return value is false.
    return taken && taken->group != 0;
}
