#pragma once

// The program's own regular-expression engine over UTF-16 text, built for Hungarian: word and
// letter classes know the accented Hungarian letters, bracket ranges follow the Hungarian
// alphabet and case-insensitive comparison goes through the Hungarian fold weights
// (patterns/CharClasses.h). Matching simulates the compiled graph one character per step (no
// backtracking); the match found is the leftmost, at that start the longest (or the shortest on
// request), and the named captures cover every path that reaches the accepted end.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>

// What one pattern element matches.
enum RegItemType : std::int32_t {
    RegAssertion = 1,     // "^", "$", "\A", "\Z", "\b", "\B", "\h"
    RegLiteral = 2,       // one character
    RegSet = 3,           // [...]
    RegAnyChar = 4,       // "."
    RegDigit = 5,         // "\d" / "\D"
    RegBlank = 6,         // "\s" / "\S"
    RegWord = 7,          // "\w" / "\W"
    RegBackReference = 8, // (?P=name)
};

// Bits of the pattern mode the parser keeps while reading a pattern.
enum RegMode : std::int32_t {
    RegModeCaseSensitive = 0x1,   // "(?-i)", "(?-i:"
    RegModeCaseInsensitive = 0x2, // "(?i)", "(?i:"
    RegModeCaptureOff = 0x10,     // inside "(?:" … ")"
};

namespace regexp_detail {
struct CSetTables;
struct CEngine;
struct CMatcher;
struct CCompiler;
struct CPrefixProbe;
struct CSpan;
} // namespace regexp_detail

// One pattern element: the payload of every compiled node.
struct RS_ITEM
{
    std::int32_t type = 0;
    bool negated = false;            // class types 3, 5, 6, 7: the complement matches
    std::int32_t mode = 0;           // the low four bits of the pattern mode where it was written
    char16_t character = 0;          // the literal (type 2) or the assertion letter (type 1)
    QString members;                 // type 3: the listed characters, ranges expanded
    QList<QString> complementSets;   // type 3: one string per "\D", "\S", "\W" inside the brackets
    // type 3: members and complement sets prepared for lookups (shared by copies of the item)
    std::shared_ptr<const regexp_detail::CSetTables> prepared;
};

// A span of a capture: start and end character index, both inclusive; -1 when unset.
struct CCapturePos
{
    int start = -1;
    int end = -1;
    bool operator==(const CCapturePos&) const = default;
};

// A named capture and the spans its group covered.
struct CCapture
{
    QString name;
    QList<CCapturePos> spans;
};

// The capture table: one entry per distinct name, in the order the names first appear in the
// pattern (as a group or as a back-reference).
class CCaptures
{
public:
    int GetSize() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    // The entry at index (0 <= index < GetSize()).
    const CCapture& At(int index) const { return m_items.at(index); }
    // Index of the capture with exactly that name (case-sensitive); -1 when absent.
    int IndexOf(QStringView name) const;
    // The capture with exactly that name; null when absent. The pointer lives until the table
    // changes.
    const CCapture* FindByName(QStringView name) const;
    // Copies every span of the named capture into out (emptied first; stays empty when the
    // name is absent) and returns their number.
    int GetSpans(QStringView name, QList<CCapturePos>& out) const;
    // Text of the first span of the named capture in text; empty when there is none.
    QString FirstSpanText(QStringView name, QStringView text) const;

    // Index of the name, appended when new.
    int Declare(const QString& name);
    // Adds a span to the capture at index, keeping the list sorted by start and merging it with
    // every span it overlaps or touches. Ignores an index out of range or an empty span.
    void AddSpan(int index, int start, int end);
    // Empties the span lists, keeps the names.
    void ClearSpans();
    // ClearSpans, then AddSpan for each of the count spans (capture index, start, end) in order.
    // The usual case (each capture that has a span gets one again) is written over it in place.
    void SetSpans(const regexp_detail::CSpan* spans, std::size_t count);
    // Removes every entry.
    void Clear() { m_items.clear(); }

private:
    // SetSpans the general way: ClearSpans, then AddSpan for each.
    void AddSpansOneByOne(const regexp_detail::CSpan* spans, std::size_t count);

    QList<CCapture> m_items;
};

// The syntax-independent layer: the compiled graphs, the capture table and the matcher.
class CRegExp
{
public:
    CRegExp();
    virtual ~CRegExp();
    CRegExp(const CRegExp&) = delete;
    CRegExp& operator=(const CRegExp&) = delete;

    // Results of MatchAt.
    enum { MatchInputEnded = 1, MatchFound = 2, MatchNoneActive = 3 };

    // True after a successful compilation (an empty pattern compiles and matches nowhere).
    bool IsCompiled() const;

    // Sets the text that MatchAt reads and its length (clamped to the view's size). The view
    // must outlive the matching calls.
    void SetInput(QStringView text, int length = -1);
    // Anchored attempt at position: MatchFound with the exclusive end in end, or MatchInputEnded /
    // MatchNoneActive (end -1). Uses the search flags of the last Search (or SetSearchFlags).
    // On success Captures() holds this match's spans.
    int MatchAt(int position, int& end);
    // The flags that MatchAt uses; Search stores them too.
    void SetSearchFlags(bool caseSensitive, bool shortestMatch);

    // True when a limit (the work budget of a search, the size of one attempt's step table, or
    // memory) ended the last Search or MatchAt early, so that its "no match" is no answer; false
    // after a search that ran to its end. Patterns without back-references and lookarounds are
    // searched in time linear in the text and meet no work budget.
    bool GaveUp() const;

    // The capture table of the last attempt: a match's spans, none after a search whose attempts
    // all failed; a Search that returns false at once makes no attempt and leaves it as it was.
    // The names always stay.
    const CCaptures& Captures() const;

    // Patterns without lookarounds and back-references run on a bit-mask form of the graph that
    // gives the same results faster. HasFastMatching tells whether the compiled pattern has that
    // form; SetFastMatching(false) makes every attempt use the general matcher and a search try
    // every start, without the scan for the literals that every match must contain, the scan for
    // the literal run that begins every match, the filter of the characters (and pairs of
    // characters) that can begin a match or the early test of an assertion or a one-character
    // lookbehind that begins the pattern, and visit every
    // member of a long successor list (the general matcher otherwise passes over members that
    // cannot accept the next character); tests compare the two.
    bool HasFastMatching() const;
    void SetFastMatching(bool enabled);
    // A search of a pattern without back-references and lookarounds tries one start after
    // another and, once that has cost more than a few passes over the text, finds the match
    // start in one pass. SetOnePassSearch(true) makes it take the one pass at once (tests
    // compare the two).
    void SetOnePassSearch(bool always);

    // Limits that keep pathological patterns bounded; a pattern beyond them does not compile.
    static constexpr int kMaxNodes = 20000;           // compiled nodes in all graphs
    static constexpr int kMaxEdges = 2000000;         // successor entries in all graphs
    static constexpr int kMaxRepeat = 1000;           // bound of a counted repetition
    static constexpr int kMaxNesting = 1000;          // open groups at one time
    static constexpr int kMaxLookaroundDepth = 4;     // nested lookarounds

protected:
    // The character-level hooks the matcher calls; the base answers false.
    virtual bool TestAssertion(int position, const RS_ITEM& item);
    virtual bool CompareChars(const char16_t* a, const char16_t* b, const RS_ITEM& item);
    virtual bool MatchChar(int position, const char16_t* c, const RS_ITEM& item);

    // MatchAt without resetting the work budget of the current search.
    int Attempt(int position, int& end);

    // Case rule of an item under the current search flag.
    bool ItemIsCaseSensitive(const RS_ITEM& item) const;

    const char16_t* m_text = nullptr; // input text (not owned)
    int m_length = 0;                 // input length
    bool m_caseSensitive = false;     // search flag
    bool m_shortestMatch = false;     // search flag
    bool m_dotMatchesNewline = false;

    std::unique_ptr<regexp_detail::CEngine> m_engine;
    friend struct regexp_detail::CMatcher;
    friend struct regexp_detail::CCompiler;
};

// A compiled pattern in the program's syntax, searched or matched any number of times.
// Single-threaded: matching writes the object's state.
class CRegSearch : public CRegExp
{
public:
    // No pattern: not compiled, dot-matches-newline false, case-sensitive false.
    CRegSearch();
    // Compiles pattern (a null pattern compiles nothing); dotMatchesNewline is in force
    // afterwards. IsCompiled() tells whether the pattern compiled.
    CRegSearch(const QString& pattern, bool dotMatchesNewline);
    ~CRegSearch() override;

    // Compiles pattern; true when the whole pattern compiled. On failure the object holds no
    // compiled form and an empty capture table. Never shows a message or throws for bad input.
    bool Compile(const QString& pattern, bool dotMatchesNewline);

    // Leftmost match in text[start, length): true with matchStart (inclusive) and matchEnd
    // (exclusive); false with both -1 when not compiled, text null, start < 0 or start >= length.
    bool Search(QStringView text, int start, int length, int& matchStart, int& matchEnd, bool caseSensitive,
                bool shortestMatch);

    // Whole-text test: compiled, and an anchored match at 0 that ends at the text's length.
    bool MatchesWhole(QStringView text, bool caseSensitive);

protected:
    bool TestAssertion(int position, const RS_ITEM& item) override;
    bool CompareChars(const char16_t* a, const char16_t* b, const RS_ITEM& item) override;
    bool MatchChar(int position, const char16_t* c, const RS_ITEM& item) override;

private:
    // True when text[start, length) holds one of the literal chains of which every match must
    // contain one (see CEngine::requiredChains), tested through MatchChar. first (when given) is
    // set to the first position where a chain begins when the SSE2 scan is used, else to -1.
    bool HasRequiredLiteral(int start, int length, int* first = nullptr);
    // The first start from which a match can reach the required chain found first at `first`
    // (see CLiteralScan::beforeRequired): the units in between must all be ones that the pattern
    // may consume before any chain. Never below start.
    int RequiredRunStart(int start, int first);
    // True when every required chain has an SSE2 probe for the current case flag (prepared here
    // on first use); false for hooks other than CRegSearch's own.
    bool RequiredChainsScanned();
    // The first position from `from` on where the literal run that begins every match is found
    // (see CEngine::literalScan); -1 when there is none before the input's end.
    int NextPrefixStart(int from, const regexp_detail::CPrefixProbe& probe);
    // Fills the start pair filter (CEngine::literalScan) beside the start filter's table.
    void FillPairFilter();

    std::int32_t m_patternMode = 0;
};
