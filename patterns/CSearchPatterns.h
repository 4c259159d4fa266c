#pragma once

// Search-pattern sets: named regular expressions read from a plain-text pattern file (TAB
// columns, sections ">Table_1<" to ">Table_4<", "#include", "#ifdef"/"#ifndef"/"#else"/"#endif",
// macros), with an optional conversion file of whole-text rewrite rules. Find answers which
// pattern of a name matches a text and where. Files are read as Windows-1250 text and re-read
// only when their file status changes. Single-threaded.

#include "patterns/CRegSearch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// One string substitution.
struct STRINGCHANGE
{
    QString from;
    QString to;
};
using STRINGCHANGE_ARRAY = QList<STRINGCHANGE>;

// One whole-text conversion: the replacement and its compiled pattern (owned).
struct REGEXP_CONV
{
    QString replacement;
    std::unique_ptr<CRegSearch> pattern;
};

class CRegExpConvArray
{
public:
    // True with out = the replacement of the first conversion whose pattern matches the whole
    // text (case-insensitive, longest match); otherwise false with out = text.
    bool Convert(const QString& text, QString& out) const;
    void Append(QString replacement, std::unique_ptr<CRegSearch> pattern);
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    std::vector<REGEXP_CONV> m_items;
};

// A character tree of keywords (at most 0xFFFE nodes) that finds the leftmost, longest keyword.
class KeywordIndex
{
public:
    KeywordIndex(bool collapseBlanks, bool exact) : m_collapseBlanks(collapseBlanks), m_exact(exact) {}
    // True when the keyword was stored; false for an empty keyword or a full tree.
    bool Add(QStringView text, std::uint16_t value);
    // True for the leftmost start in [from, to) at which a keyword matches, with the longest
    // keyword there: its position, the position after it and its value.
    bool FindFirst(QStringView text, int from, int to, int* position = nullptr, int* end = nullptr,
                   std::uint16_t* value = nullptr) const;
    bool IsEmpty() const { return m_nodes.empty(); }
    void Clear() { m_nodes.clear(); }
    int NodeCount() const { return int(m_nodes.size()); }

private:
    struct Node
    {
        std::uint16_t character;
        std::uint16_t value;
        std::uint16_t next;
        std::uint16_t child;
    };
    char16_t Normalise(char16_t c) const;

    bool m_collapseBlanks;
    bool m_exact;
    std::vector<Node> m_nodes;
};

// A compiled pattern with its search option; no regular expression when compilation failed.
struct CompiledPattern
{
    bool shortestMatch = true;
    std::unique_ptr<CRegSearch> regex;

    // Compiles; on failure shows the pattern text in a message box ("Hiba a kereső-minta
    // feldolgozása közben"), keeps no object and returns false.
    bool Compile(const QString& pattern, bool shortest, bool dotMatchesNewline);
    // Case-insensitive search in text[start, end); false (both -1) without a compiled pattern.
    bool Search(QStringView text, int start, int end, int& matchStart, int& matchEnd);
};

struct PatternCondition
{
    std::int32_t flags = 0; // bit 0: negated ("#ifndef")
    QString name;
};

struct SearchPatternEntry
{
    std::int32_t group = 0;
    QString name;
    std::int32_t indexInGroup = 0;
    bool enabled = true;
    CompiledPattern pattern;
    std::vector<std::int32_t> conditions; // open at the line, outermost first
};

// The result of CSearchPatterns::Find. Positions are indexes into text; end is exclusive;
// capture spans are inclusive, as CCaptures keeps them.
struct PatternMatch
{
    int start = -1;
    int end = -1;
    QString name;
    int indexInGroup = -1;
    CCaptures captures;
    QStringView text; // the searched text; null when nothing matched
    bool found() const { return start >= 0; }
    void Reset() { *this = PatternMatch(); }
};

// Find modes: which of two matches of one group at the same start wins.
enum PatternFindMode : int {
    FindLastWins = 1,
    FindFirstWins = 2,
    FindLongestWins = 3,
    FindShortestWins = 4,
};

class CSearchPatterns
{
public:
    // With a pattern-file path, loads it (and the conversion file) with messages on and
    // shortest match as the default.
    explicit CSearchPatterns(const QString& patternFile = {}, const QString& conversionFile = {});
    virtual ~CSearchPatterns();
    CSearchPatterns(const CSearchPatterns&) = delete;
    CSearchPatterns& operator=(const CSearchPatterns&) = delete;

    // Loads or refreshes the files; returns the number of patterns. A null pattern path clears
    // the set; the same path again re-reads only files whose status changed.
    int Load(const QString& patternFile, const QString& conversionFile, bool showMessages, bool defaultShortest);
    // Drops the patterns, macros, keywords and conditions (the conversions and pairs stay).
    void Clear();
    // True when an enabled pattern of that name in a group other than 0 matched text[start,
    // end); result holds the match taken (reset first). See the .cpp for the rules of mode and
    // preferLeftmost.
    bool Find(QStringView name, QStringView text, int start, int end, PatternMatch& result, int mode,
              bool preferLeftmost);
    // Redefines the program-wide blank characters ("\x…" escapes allowed). Program-wide: call
    // it once at start-up, never per object.
    static void SetSeparators(QStringView text);

    // Macro expansion of a pattern text; undefined macros stay as literal text.
    QString ExpandMacros(const QString& text);

    int PatternCount() const { return int(m_patterns.size()); }
    const std::vector<SearchPatternEntry>& Patterns() const { return m_patterns; }
    const std::vector<PatternCondition>& Conditions() const { return m_conditions; }
    const STRINGCHANGE_ARRAY& Macros() const { return m_macros; }
    const STRINGCHANGE_ARRAY& Pairs() const { return m_pairs; }
    const KeywordIndex& Keywords() const { return m_keywords; }
    const CRegExpConvArray& Conversions() const { return m_conversions; }
    const QStringList& ConversionReplacements() const { return m_convReplacements; }
    const KeywordIndex& ConversionKeywords() const { return m_convKeywords; }
    // The conversion of text by the conversion file's ">Table_2<" (see CRegExpConvArray).
    bool Convert(const QString& text, QString& out) const { return m_conversions.Convert(text, out); }

    // Include depth and macro nesting beyond which a file or a macro is refused.
    static constexpr int kMaxIncludeDepth = 16;
    static constexpr int kMaxMacroDepth = 32;
    static constexpr int kMaxExpandedLength = 65536;

protected:
    struct FileStatus
    {
        bool valid = false;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 inode = 0;
        bool operator==(const FileStatus&) const = default;
    };
    static FileStatus StatusOf(const QString& path);
    // Whole file as Windows-1250 text; null when it cannot be read.
    static QString ReadText(const QString& path);
    void ParsePatternFile(const QString& path, const QString& text);
    void ReadConversionText(const QString& text);
    void ShowMessage(const QString& caption, const QString& text, bool always) const;

private:
    void PatternLine(const QStringList& columns, const std::vector<std::int32_t>& open);
    void DumpPattern(const QString& name, const QString& pattern) const;

    std::int32_t m_groupCounter = 0;
    std::int32_t m_indexInGroup = -1;
    bool m_dotMatchesNewline = false;
    bool m_showMessages = true;
    bool m_defaultShortest = true;
    FileStatus m_patternStatus;
    FileStatus m_conversionStatus;
    QString m_patternFile;
    QString m_conversionFile;
    STRINGCHANGE_ARRAY m_macros;
    STRINGCHANGE_ARRAY m_pairs;
    KeywordIndex m_keywords{true, false};
    QStringList m_convReplacements;
    CRegExpConvArray m_conversions;
    KeywordIndex m_convKeywords{false, true};
    std::vector<PatternCondition> m_conditions;
    std::vector<SearchPatternEntry> m_patterns;
    // Each pattern name with the indexes of its patterns in m_patterns, in file order.
    std::vector<std::pair<QString, std::vector<int>>> m_byName;
};
