#pragma once

// Inside of the regular-expression engine: compiled graphs, their step tables and the compiler's
// fragment graph. Only patterns/RegExp*.cpp and CRegSearch.cpp include this header.

#include "patterns/CRegSearch.h"
#include "patterns/RegExpDfa.h"
#include "patterns/RegExpScan.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace regexp_detail {

// Node kinds; the matcher dispatches on them.
enum NodeKind : int {
    KindChar = 0x4,
    KindAssertion = 0x10,
    KindLookahead = 0x100,
    KindNegLookahead = 0x200,
    KindLookbehind = 0x400,
    KindNegLookbehind = 0x800,
    KindBackReference = 0x1000,
};

// A character string of a bracket class, prepared for lookups: membership below U+0180 for both
// case rules as bitmaps, the rest as a sorted list.
struct CCharSet
{
    std::array<std::uint64_t, 6> exact{};
    std::array<std::uint64_t, 6> folded{};
    std::vector<char16_t> high;

    explicit CCharSet(QStringView chars);
    bool Contains(char16_t c, bool caseSensitive) const;
};

// The prepared members and complement sets of one bracket class.
struct CSetTables
{
    std::unique_ptr<CCharSet> members; // null when the class lists no member
    std::vector<CCharSet> complements;
};

struct CProgram;

struct CNode
{
    int kind = 0;
    RS_ITEM item;
    std::shared_ptr<CProgram> body;        // lookarounds (shared between copies of a node)
    int refCapture = -1;                   // back-references
    std::vector<int> enclosing;            // capture indexes of the groups open around the element
    std::vector<int> next;                 // successors in the graph's direction
    bool mayEnd = false;

    // Matcher state: reached in the current pass when stamp equals the program's pass, and
    // then active with that entry (or -1).
    unsigned stamp = 0;
    int entry = -1;
};

// One entry of the step table: a node active at a step.
struct CEntry
{
    int node;
    int chain;      // 0, or k of a back-reference chain (1..chainLength): the k-th character
    int chainLength;
    int pos;        // the character consumed, or the position for a node that consumes none
    int firstLink;  // predecessor links, as a list through CLink::next
    unsigned mark;
    int snapshot;   // lookaround: the body's captures at this entry, or -1
};

struct CLink
{
    int pred;
    int next;
};

struct CSpan
{
    int capture;
    int start;
    int end;
};

// A pending successor list of the closure's explicit stack.
struct CClosureFrame
{
    const std::vector<int>* list;
    std::size_t index;
    int pred;
    const std::uint64_t* visit = nullptr; // the list's visit row for the character (see CListFilter)
};

// Visit rows of one long successor list: per character below kCharTableSize, one bit per
// member, set for the character nodes that accept that character and for every member that
// tests no character. The closure skips the other members, which could only fail.
struct CListFilter
{
    static constexpr std::size_t kMinMembers = 8;

    bool valid = false;
    bool caseSensitive = false;
    bool dotMatchesNewline = false;
    unsigned generation = 0;
    std::size_t words = 0;
    std::vector<std::uint64_t> rows;
};

// One compiled graph: the whole pattern, or the body of a lookaround.
struct CProgram
{
    int direction = 0; // 0 forward, 1 backward
    std::vector<CNode> nodes;
    std::vector<int> start;
    bool hasCaptures = false; // some node of this graph (or of a body inside it) is enclosed by a group

    // Step table of the current attempt.
    unsigned pass = 0;
    unsigned markStamp = 0;
    std::vector<CEntry> entries;
    std::vector<CLink> links;
    std::vector<std::vector<CSpan>> snapshots;
    bool running = false;

    // Captures of the last successful run, as spans per capture index.
    std::vector<CSpan> result;

    // Work buffers kept between attempts.
    std::vector<CClosureFrame> stack;
    std::vector<int> chainEntries;
    std::vector<int> markStack;
    std::vector<std::pair<int, int>> covered;
    // Visit rows per successor list: index k for nodes[k].next, nodes.size() for start.
    std::vector<CListFilter> listFilters;
};

// The root graph as bit masks, for patterns whose graph has only character and assertion nodes
// (no lookaround, no back-reference) and at most kMaxNodes nodes: a step is then a few word
// operations instead of a walk over entries and links. The step table keeps one node set per
// step, and the captures come from a backward walk over those sets through the predecessor
// masks, which visits exactly the entries that the predecessor links would.
struct CFastGraph
{
    static constexpr int kMaxNodes = 256;
    static constexpr int kMaxWords = kMaxNodes / 64;

    bool usable = false;
    int words = 0;  // 64-bit words per node set
    int captureCount = 0;
    std::vector<std::uint64_t> follow;       // per node: its successors
    std::vector<std::uint64_t> pred;         // per node: the nodes it is a successor of
    std::vector<std::uint64_t> start;        // the successors of the graph's entry
    std::vector<std::uint64_t> charNodes;    // nodes that test a character
    std::vector<std::uint64_t> assertNodes;  // assertion nodes
    std::vector<std::uint64_t> endMask;      // nodes that may end the match
    std::vector<std::uint64_t> captureNodes; // per capture: the character nodes it encloses

    // Per case flag: which character nodes accept each character below kCharTableSize, filled
    // one character at a time as characters are met (known marks the filled rows).
    struct CCharTable
    {
        bool valid = false;
        bool dotMatchesNewline = false;
        unsigned generation = 0;
        std::array<std::uint64_t, 6> known{};
        std::vector<std::uint64_t> rows;
    };
    std::array<CCharTable, 2> tables;

    // Step table of the current attempt: the node set of every step (only when captures are
    // computed), and the spans of the backward walk.
    std::vector<std::uint64_t> history;
    std::vector<int> runStart;
    std::vector<int> runEnd;
};

// Fills engine.fast from engine.root (usable stays false when the graph does not qualify).
void BuildFastGraph(CEngine& engine);

// Everything a CRegExp owns besides its flags and input.
struct CEngine
{
    bool compiled = false;
    std::shared_ptr<CProgram> root;
    CCaptures captures;
    bool trackLinks = false; // the pattern names captures: keep every step's predecessor links

    // Start-of-match filter: which characters can begin a match (only when every match consumes
    // its first character through one of filterStart).
    bool startFilterPossible = false;
    // The character nodes that can consume the first character of a match, reached from the
    // start through assertions and lookarounds (which consume nothing); used by the start filter.
    std::vector<int> filterStart;
    // The root's only start node is a lookbehind (or negative lookbehind) whose body tests one
    // character: its node index, else -1. A search then tests the character before a start
    // itself and attempts only where the lookbehind holds (the attempt could only fail elsewhere).
    int gateNode = -1;
    // The literal scans made before the attempts (RegExpScan.h).
    CLiteralScan literalScan;
    // Required literals: every match consumes, somewhere inside it, the characters of one of
    // these chains of root nodes (literal character nodes, each the only successor of the one
    // before, none but the last able to end the match). A search whose range holds none of them
    // fails at once. Empty when no small such set exists.
    std::vector<std::vector<int>> requiredChains;
    // The characters below U+0180 that the first node of some required chain accepts, for the
    // current case rule and character classes (filled on first use).
    bool requiredValid = false;
    bool requiredCaseSensitive = false;
    unsigned requiredGeneration = 0;
    std::size_t requiredShortest = 0; // the length of the shortest chain
    std::array<std::uint64_t, 6> requiredLow{};
    bool filterValid = false;
    bool filterCaseSensitive = false;
    unsigned filterGeneration = 0;
    std::array<std::uint64_t, 6> filterLow{};

    // Limits of one attempt's step table; beyond them the attempt ends as no match.
    static constexpr std::size_t kMaxEntries = 4'000'000;
    static constexpr std::size_t kMaxLinks = 8'000'000;
    // Work of one search (or one direct anchored attempt), in successor visits; a search that
    // needs more ends as no match, so that no pattern can keep the program busy for long.
    static constexpr long long kMaxWork = 1LL << 27;
    long long work = 0;
    // The root graph holds only character and assertion nodes: a search finds its match start
    // in one pass over the text, and no work budget applies (the work is linear in the text).
    bool linear = false;
    bool onePassAlways = false; // tests: a linear search takes the one pass from its start
    // A limit ended the last search or attempt early: its "no match" is not an answer.
    bool gaveUp = false;

    // Working state of the one-pass start search (FindStart).
    struct CScan
    {
        std::vector<int> cur, curLabel, next, nextLabel;
        std::vector<unsigned> stamp;
        unsigned pass = 0;
        std::vector<std::pair<const std::vector<int>*, std::size_t>> stack;
    };
    CScan scan;

    CFastGraph fast;
    // The lazily built DFA over fast, for the search's anchored attempts (RegExpDfa.h).
    CLazyDfa dfa;
    bool fastEnabled = true; // tests turn it off to compare with the general matcher

    void Reset();
};

// The caller of a lookaround body: the outer graph and the entry from which it was entered.
struct CCallContext
{
    const CCallContext* parent;
    CProgram* program;
    int entry;
};

// The matcher over one CRegExp's input and hooks.
struct CMatcher
{
    CRegExp& owner;
    bool trackLinks;
    int listFilterUse = -1; // VisitRow's answer whether rows may be used; -1 until asked

    // The owner's hooks and flags.
    bool MatchChar(int position, const char16_t* c, const RS_ITEM& item)
    {
        return owner.MatchChar(position, c, item);
    }
    bool TestAssertion(int position, const RS_ITEM& item) { return owner.TestAssertion(position, item); }
    bool CompareChars(const char16_t* a, const char16_t* b, const RS_ITEM& item)
    {
        return owner.CompareChars(a, b, item);
    }
    bool Shortest() const { return owner.m_shortestMatch; }
    const char16_t* Text() const { return owner.m_text; }
    int Length() const { return owner.m_length; }
    bool CaseSensitive() const { return owner.m_caseSensitive; }
    bool DotMatchesNewline() const { return owner.m_dotMatchesNewline; }
    CEngine& Engine() const { return *owner.m_engine; }
    // Charges work to the search's budget; Exhausted() tells when it is spent.
    void Spend(long long work) { owner.m_engine->work += work; }
    bool Exhausted() const
    {
        if (owner.m_engine->linear || owner.m_engine->work <= CEngine::kMaxWork)
            return false;
        owner.m_engine->gaveUp = true;
        return true;
    }
    // The fast paths are on, and the work budget is not spent (a run charged one more visit
    // could not give up).
    bool FastWithinBudget() const
    {
        return owner.m_engine->fastEnabled && owner.m_engine->work < CEngine::kMaxWork;
    }
    // Records that a limit ended the attempt.
    void GiveUp() { owner.m_engine->gaveUp = true; }

    // Runs program anchored at position (forward or backward by its direction). Returns
    // CRegExp::MatchFound and the end, or one of the failure results.
    int Run(CProgram& program, int position, int& end, const CCallContext* caller);
    // The same over the engine's bit-mask graph (root only); -1 when the general matcher must
    // decide (several accepting nodes compete in the last step and captures are wanted). On
    // success the root's result holds the capture spans.
    int RunFast(int position, int& end);
    // The captures of the match at position from the step sets of the DFA's last run (recorded,
    // a match found): the root's result holds their spans and end the match's end, as RunFast
    // would give them. -1 when RunFast must decide (several accepting nodes compete, or the step
    // table would reach its limit).
    int StepsToCaptures(int position, int& end);
    // StepsToCaptures when the DFA's last run recorded segments (inline: the search's attempts
    // call it directly).
    inline int SegmentsToCaptures(int position, int& end);
    // The character table of the bit-mask graph for the current case rule, made valid; null when
    // the bit-mask graph is not in use.
    CFastGraph::CCharTable* FastTable();
    // The visit row of list (listIndex as in CProgram::listFilters) for character c below
    // kCharTableSize; null when the list is short or the owner's hooks are not CRegSearch's.
    const std::uint64_t* VisitRow(CProgram& program, std::size_t listIndex, char16_t c);
    // Linear patterns: the leftmost position from `from` on at which an anchored attempt
    // matches, found in one pass that carries each candidate's start; -1 when there is none.
    int FindStart(int from);

    // Spans of the captures on every path that reaches entry in program (onlyCapture -1: all),
    // appended to out.
    static void CollectSpans(CProgram& program, int entry, int onlyCapture, std::vector<CSpan>& out);
};

// The same spans from the segments a run of the DFA recorded (steps with the same captures in
// one), up to step last; false when a segment up to it is mixed. Each capture's runs come in
// order of their positions (the order across captures differs from the walk's; the capture
// table keeps each capture's spans apart).
inline bool CollectSegments(const CLazyDfa& dfa, int position, int last, std::vector<CSpan>& out)
{
    const CLazyDfa::CSegment* segments = dfa.RunSegments();
    const int count = dfa.RunSegmentCount();
    std::array<int, CLazyDfa::kMaxUniformCaptures> runStart;
    std::uint64_t open = 0; // the captures whose run goes on into the segment
    for (int k = 0; k < count && segments[k].low <= last; ++k) {
        const std::uint64_t cur = segments[k].captures;
        if (cur == CLazyDfa::kMixedCaptures) [[unlikely]] {
            out.clear();
            return false;
        }
        // Adjacent segments differ: a run ends where its capture leaves, one begins where it comes.
        const int low = position + segments[k].low;
        for (std::uint64_t ended = open & ~cur; ended; ended &= ended - 1) {
            const int c = std::countr_zero(ended);
            out.push_back(CSpan{c, runStart[std::size_t(c)], low - 1});
        }
        for (std::uint64_t begun = cur & ~open; begun; begun &= begun - 1)
            runStart[std::size_t(std::countr_zero(begun))] = low;
        open = cur;
    }
    for (; open; open &= open - 1) {
        const int c = std::countr_zero(open);
        out.push_back(CSpan{c, runStart[std::size_t(c)], position + last});
    }
    return true;
}

inline int CMatcher::SegmentsToCaptures(int position, int& end)
{
    end = -1;
    CEngine& e = *owner.m_engine;
    CLazyDfa& dfa = e.dfa;
    CProgram& prog = *e.root;
    // Without assertion nodes (segments are recorded only then) the matcher remembers the
    // character end nodes of the last step at which a match ended; when there is one, its end is
    // after that step's character, and the captures come from the segments (a mixed one leaves
    // this attempt to the bit-mask matcher and the next runs to the step sets).
    const int step = dfa.LastEndingStep();
    const std::size_t stepCount = std::size_t(dfa.RunStepCount());
    if (step < 0 || std::size_t(step) >= stepCount || static_cast<long long>(stepCount) > dfa.TableStepLimit() ||
        !dfa.SingleEnd(dfa.LastEndingSet()))
        return -1;
    prog.result.clear();
    try {
        if (CollectSegments(dfa, position, step, prog.result)) {
            end = position + step + 1;
            return CRegExp::MatchFound;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    dfa.StopSegments();
    prog.result.clear();
    return -1;
}

// The pattern parser; fills engine. False (engine reset) when the pattern does not compile.
bool CompilePattern(CRegSearch& owner, CEngine& engine, QStringView pattern);

} // namespace regexp_detail
