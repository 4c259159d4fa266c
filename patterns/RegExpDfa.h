#pragma once

// A lazily built DFA over the bit-mask graph (CFastGraph): each state is the set of nodes reached
// before a step (plus, when the graph tests assertions, what the assertions need to know of the
// character before), and each transition is computed the first time a character of its class is
// met, through the same character and assertion hooks the matchers call. An anchored run tells
// whether a match begins at a position and where it ends (longest or shortest) with one table
// lookup per character; the bit-mask matcher then runs over that span only to fill the captures.
// The cache of states is bounded: when it is full, it is emptied and the run answers "unknown",
// so that the caller takes the bit-mask matcher instead.
// Only patterns/RegExp*.cpp and CRegSearch.cpp include this header (through RegExpInternal.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace regexp_detail {

struct CMatcher;
struct CFastGraph;

// Sets of a fixed number of 64-bit words, each stored once and named by its index.
class CDfaSetTable
{
public:
    void Reset(int stride);
    int Stride() const { return m_stride; }
    int Size() const { return m_count; }
    const std::uint64_t* At(int id) const { return m_data.data() + std::size_t(id) * std::size_t(m_stride); }
    // The index of the set equal to key, added when new.
    int Intern(const std::uint64_t* key);

private:
    void Grow();

    int m_stride = 1;
    int m_count = 0;
    std::vector<std::uint64_t> m_data;
    std::vector<int> m_slots; // open addressing, -1 empty; size a power of two
};

class CLazyDfa
{
public:
    // Bounds of the cache: states, character classes and transition cells (states times classes).
    static constexpr int kMaxStates = 4096;
    static constexpr int kMaxClasses = 255;
    static constexpr std::size_t kMaxCells = std::size_t(1) << 18;

    enum { Unknown = -1, NoMatch = 0, Match = 1 };

    // Anchored run of the engine's bit-mask graph at position over the matcher's input, with the
    // owner's hooks (only for CRegSearch's own, which ignore a character test's position).
    // Match with the end (exclusive; the longest or, when the owner asks, the shortest), NoMatch,
    // or Unknown when the cache filled up on the way (or memory ran out). steps counts the
    // characters looked at. With recordSteps, what the captures need of the run's steps is kept:
    // for patterns without assertions and with at most kMaxUniformCaptures captures, the run's
    // segments (RunHasSegments, RunSegments: steps with the same StepCaptures taken as one);
    // otherwise RunSteps() holds the node set of every step (the step table of the bit-mask
    // matcher: assertions that held and character nodes that accepted) from position on, up to
    // the step that decided the end or the last one alive.
    int Run(CMatcher& m, int position, int& end, long long& steps, bool recordSteps = false);
    // For patterns without assertions: true when the attempt at position over text (length
    // characters) dies within its first two characters, through transitions already in the
    // cache, before any match ends (steps then counts its characters as Run would); false when
    // Run must decide. Cheaper than Run for the many candidate starts that fail at once. When
    // both characters were taken (alive, no match ended), the next Run at the same position
    // goes on from there instead of starting over.
    bool KnownNoMatch(const char16_t* text, int length, int position, long long& steps)
    {
        m_resumeAt = -1;
        if (!m_valid || m_asserts || m_startStates[0] < 0)
            return false;
        std::size_t base = std::size_t(m_startStates[0]) * std::size_t(m_stride);
        int ids[kQuickSteps];
        for (int n = position; n < position + kQuickSteps; ++n) {
            int cls = 0;
            if (n < length) {
                const char16_t c = text[n];
                if (c >= kLowChars || (cls = m_low[c]) == 0)
                    return false;
            }
            const CTransition& t = m_trans[base + std::size_t(cls)];
            if (t.next < 0 || (t.info & 3))
                return false;
            if (t.next == 0) {
                steps = n - position + 1;
                return true;
            }
            ids[n - position] = t.info >> 2;
            base = std::size_t(t.next);
        }
        // The end of the text leads to the dead state: both were characters of the text.
        m_resumeFrom = position;
        m_resumeAt = position + kQuickSteps;
        m_resumeBase = base;
        std::copy_n(ids, kQuickSteps, m_resumeIds);
        return false;
    }
    // Makes the cache fit the owner's case rule, dot rule and character classes (emptied when they
    // changed since it was built); a search calls it once before its runs. False when the engine
    // has no bit-mask graph.
    bool Prepare(CMatcher& m);
    // Whether the cache was prepared for that case rule, dot rule and class generation (Prepare
    // would keep it as it is).
    bool Fits(bool caseSensitive, bool dotMatchesNewline, unsigned generation) const
    {
        return m_valid && m_caseSensitive == caseSensitive && m_dotMatchesNewline == dotMatchesNewline &&
               m_generation == generation;
    }
    const int* RunSteps() const { return m_runSteps.data(); }
    // The most steps an attempt may take before the bit-mask matcher's step table could pass its
    // entry limit (steps times the root's nodes over CEngine::kMaxEntries); valid once prepared.
    long long TableStepLimit() const { return m_tableStepLimit; }
    // A run's steps with the same StepCaptures, in order: the first step of each (relative to the
    // run's position) and those captures. Adjacent segments differ in their captures.
    struct CSegment
    {
        int low;
        std::uint64_t captures;
    };
    bool RunHasSegments() const { return m_runHasSegments; }
    const CSegment* RunSegments() const { return m_runSegments.data(); }
    int RunSegmentCount() const { return m_runSegmentCount; }
    // The node set (a StepSet index) of the step LastEndingStep names.
    int LastEndingSet() const { return m_lastEndingSet; }
    // Whether a step set holds exactly one character node that ends a match (known for the
    // step sets of runs that recorded segments): the bit-mask matcher's choice of the accepting
    // node at that step is then that node, else the matcher decides.
    bool SingleEnd(int id) const { return m_stepSingleEnd[std::size_t(id)] != 0; }
    // A step set of the run held character nodes in different captures: later runs record their
    // steps for the bit-mask walk instead of segments (until the cache is emptied).
    void StopSegments() { m_segmentsOff = true; }
    int RunStepCount() const { return m_runStepCount; }
    // The index in RunSteps of the last step at which a match ended (-1 when none did).
    int LastEndingStep() const { return m_lastEndingStep; }
    // The node set of a step named in RunSteps (the bit-mask graph's word count).
    const std::uint64_t* StepSet(int id) const { return m_steps.At(id); }
    // The captures (bit c for capture c, at most kMaxUniformCaptures) that hold every character
    // node of a step set, when all its character nodes are in the same captures; kMixedCaptures
    // when they differ. Then a backward walk through steps without assertions marks a subset of
    // them, so the captures that consumed the step's character are these. Cached per step set.
    static constexpr int kMaxUniformCaptures = 62;
    static constexpr std::uint64_t kMixedCaptures = std::uint64_t(1) << 62;
    std::uint64_t StepCaptures(int id, const CFastGraph& g)
    {
        if (std::size_t(id) < m_stepCaptures.size() && m_stepCaptures[std::size_t(id)] != kUnknownCaptures)
            return m_stepCaptures[std::size_t(id)];
        return NewStepCaptures(id, g);
    }
    void Clear();

private:
    // Read as one 8-byte word in the walk: next in the low half.
    struct CTransition
    {
        int next = -1; // the next state's first cell (state times stride); -1 not yet computed
        int info = 0;  // step set << 2 | 1 (a match ends before the character) | 2 (after it)
    };

    std::uint64_t NewStepCaptures(int id, const CFastGraph& g);
    int RunCached(CMatcher& m, int position, int& end, long long& steps, bool recordSteps);
    // The run's loop from the start state; false when the cache filled up.
    // Record: 0 nothing, 1 the step sets, 2 the segments of the step sets' captures.
    template <int Record, bool Shortest>
    // The walk from position (the start state's cell startBase), or on from the steps that
    // KnownNoMatch took when resume.
    bool Walk(CMatcher& m, int position, std::size_t startBase, bool resume, int& best, long long& steps);
    int StartState(CMatcher& m, int position);
    int NewStartState(CMatcher& m, std::uint64_t flags);
    int ClassOf(CMatcher& m, int position);
    int NewClass(CMatcher& m, int position);
    bool Compute(CMatcher& m, int state, int cls, int position, CTransition& out);
    int AddState(const std::uint64_t* key);
    bool Full();

    bool m_valid = false;
    bool m_caseSensitive = false;
    bool m_dotMatchesNewline = false;
    unsigned m_generation = 0;
    bool m_asserts = false; // the graph tests assertions: states and classes carry character flags
    int m_words = 1;
    long long m_tableStepLimit = 0;

    CDfaSetTable m_states;  // reach set + flags of the character before
    CDfaSetTable m_classes; // accepting character nodes + flags of the character
    CDfaSetTable m_steps;   // node sets of steps
    std::vector<CTransition> m_trans; // m_stride cells per state (column 0: the end of the text)
    int m_stride = 0;
    std::vector<int> m_startStates;  // per flags of the character before the start, -1 unknown
    // The class (column) of each character, 0 while unknown: the first characters in one table,
    // the rest by 256-unit page.
    static constexpr int kLowChars = 0x200;
    std::vector<std::uint8_t> m_low;
    std::vector<std::vector<std::uint8_t>> m_pages;
    // Where KnownNoMatch stopped (m_resumeAt, -1 none) for the run at m_resumeFrom: the state's
    // first cell and the step sets of its steps.
    static constexpr int kQuickSteps = 2;
    int m_resumeFrom = -1;
    int m_resumeAt = -1;
    std::size_t m_resumeBase = 0;
    int m_resumeIds[kQuickSteps] = {};
    std::vector<int> m_runSteps; // grown to the longest run recorded; the first m_runStepCount count
    int m_runStepCount = 0;
    int m_lastEndingStep = -1;
    int m_lastEndingSet = -1;
    // Runs record segments (no assertions, few captures; every step set's StepCaptures is then
    // computed as the set is made), unless a mixed step set was met.
    bool m_segmentable = false;
    bool m_segmentsOff = false;
    bool m_runHasSegments = false;
    std::vector<CSegment> m_runSegments; // grown as m_runSteps; the first m_runSegmentCount count
    int m_runSegmentCount = 0;
    std::vector<std::uint64_t> m_stepCaptures; // per step set: StepCaptures, kUnknownCaptures before
    std::vector<std::uint8_t> m_stepSingleEnd; // per step set: SingleEnd, with m_stepCaptures
    static constexpr std::uint64_t kUnknownCaptures = std::uint64_t(1) << 63;
};

} // namespace regexp_detail
