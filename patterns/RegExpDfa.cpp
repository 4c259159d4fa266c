#include "patterns/RegExpDfa.h"

#include "patterns/CharClasses.h"
#include "patterns/RegExpInternal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

namespace regexp_detail {

namespace {

// What the assertions read of a character (and, for the character before a position, whether
// there is one): the flags word of a state and of a character class.
enum DfaCharFlag : std::uint64_t {
    DfaFlagWord = 1,
    DfaFlagBlank = 2,
    DfaFlagLineFeed = 4,
    DfaFlagReturn = 8,
    DfaFlagTextStart = 16,
    DfaFlagCount = 32,
};

std::uint64_t DfaFlagsOf(char16_t c)
{
    std::uint64_t f = 0;
    if (IsWordChar(c))
        f |= DfaFlagWord;
    if (IsBlankChar(c))
        f |= DfaFlagBlank;
    if (c == u'\n')
        f |= DfaFlagLineFeed;
    if (c == u'\r')
        f |= DfaFlagReturn;
    return f;
}

std::uint64_t DfaHashWords(const std::uint64_t* key, int count)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (int k = 0; k < count; ++k) {
        h ^= key[k] + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h *= 0xff51afd7ed558ccdULL;
    }
    return h ^ (h >> 29);
}

using DfaSet = std::array<std::uint64_t, CFastGraph::kMaxWords>;

} // namespace

// ---- CDfaSetTable ----

void CDfaSetTable::Reset(int stride)
{
    m_stride = stride;
    m_count = 0;
    m_data.clear();
    m_slots.assign(64, -1);
}

void CDfaSetTable::Grow()
{
    m_slots.assign(m_slots.size() * 2, -1);
    const std::size_t mask = m_slots.size() - 1;
    for (int id = 0; id < m_count; ++id) {
        std::size_t slot = std::size_t(DfaHashWords(At(id), m_stride)) & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = id;
    }
}

int CDfaSetTable::Intern(const std::uint64_t* key)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::size_t(DfaHashWords(key, m_stride)) & mask;
    while (m_slots[slot] >= 0) {
        const int id = m_slots[slot];
        if (std::equal(key, key + m_stride, At(id)))
            return id;
        slot = (slot + 1) & mask;
    }
    const int id = m_count++;
    m_data.insert(m_data.end(), key, key + m_stride);
    m_slots[slot] = id;
    if (std::size_t(m_count) * 2 > m_slots.size())
        Grow();
    return id;
}

// ---- CLazyDfa ----

void CLazyDfa::Clear()
{
    m_valid = false;
    m_states = CDfaSetTable();
    m_classes = CDfaSetTable();
    m_steps = CDfaSetTable();
    m_trans = std::vector<CTransition>();
    m_startStates = std::vector<int>();
    m_low = std::vector<std::uint8_t>();
    m_pages = std::vector<std::vector<std::uint8_t>>();
    m_stepCaptures = std::vector<std::uint64_t>();
    m_stepSingleEnd = std::vector<std::uint8_t>();
    m_stride = 0;
    m_segmentable = false;
    m_segmentsOff = false;
    m_runHasSegments = false;
    m_resumeAt = -1;
}

std::uint64_t CLazyDfa::NewStepCaptures(int id, const CFastGraph& g)
{
    if (std::size_t(id) >= m_stepCaptures.size()) {
        m_stepCaptures.resize(std::size_t(m_steps.Size()), kUnknownCaptures);
        m_stepSingleEnd.resize(std::size_t(m_steps.Size()), 0);
    }
    const std::uint64_t* set = m_steps.At(id);
    int ends = 0;
    for (int w = 0; w < m_words; ++w)
        ends += std::popcount(set[w] & g.charNodes[std::size_t(w)] & g.endMask[std::size_t(w)]);
    m_stepSingleEnd[std::size_t(id)] = ends == 1 ? 1 : 0;
    std::uint64_t common = 0;
    bool first = true;
    std::uint64_t result = 0;
    for (int w = 0; w < m_words && result != kMixedCaptures; ++w)
        for (std::uint64_t bits = set[w] & g.charNodes[std::size_t(w)]; bits; bits &= bits - 1) {
            const int x = w * 64 + std::countr_zero(bits);
            std::uint64_t in = 0;
            for (int c = 0; c < g.captureCount; ++c)
                if ((g.captureNodes[std::size_t(c) * std::size_t(m_words) + std::size_t(x >> 6)] >> (x & 63)) & 1)
                    in |= std::uint64_t(1) << c;
            if (first) {
                common = in;
                first = false;
            } else if (in != common) {
                result = kMixedCaptures;
                break;
            }
        }
    if (result != kMixedCaptures)
        result = common;
    m_stepCaptures[std::size_t(id)] = result;
    return result;
}

bool CLazyDfa::Prepare(CMatcher& m)
{
    const CFastGraph& g = m.Engine().fast;
    if (!g.usable)
        return false;
    if (m_valid && m_caseSensitive == m.CaseSensitive() && m_dotMatchesNewline == m.DotMatchesNewline() &&
        m_generation == CharClassGeneration())
        return true;
    Clear();
    try {
        m_words = g.words;
        // steps * nodes > limit exactly when steps > limit / nodes (rounded down).
        const std::size_t nodes = std::max<std::size_t>(1, m.Engine().root->nodes.size());
        m_tableStepLimit = static_cast<long long>(CEngine::kMaxEntries / nodes);
        m_asserts = std::any_of(g.assertNodes.begin(), g.assertNodes.end(), [](std::uint64_t w) { return w != 0; });
        m_states.Reset(m_words + 1);
        m_classes.Reset(m_words + 1);
        m_steps.Reset(m_words);
        m_stride = 16;
        const std::vector<std::uint64_t> zero(std::size_t(m_words) + 1, 0);
        // State 0: nothing reached; every transition stays there and ends nothing.
        m_states.Intern(zero.data());
        m_steps.Intern(zero.data());
        // Segments need every step set's captures as the set is made (the empty one has none).
        m_segmentable = !m_asserts && g.captureCount <= kMaxUniformCaptures;
        if (m_segmentable) {
            m_stepCaptures.assign(1, 0);
            m_stepSingleEnd.assign(1, 0);
        }
        m_trans.assign(std::size_t(m_stride), CTransition{0, 0});
        m_startStates.assign(DfaFlagCount, -1);
        m_low.assign(kLowChars, 0);
        m_pages.assign(256, {});
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    m_valid = true;
    m_caseSensitive = m.CaseSensitive();
    m_dotMatchesNewline = m.DotMatchesNewline();
    m_generation = CharClassGeneration();
    return true;
}

bool CLazyDfa::Full()
{
    return m_states.Size() > kMaxStates || std::size_t(m_states.Size()) * std::size_t(m_stride) > kMaxCells;
}

int CLazyDfa::AddState(const std::uint64_t* key)
{
    const int before = m_states.Size();
    const int id = m_states.Intern(key);
    if (id == before) {
        if (Full())
            return -1;
        m_trans.resize(m_trans.size() + std::size_t(m_stride));
    }
    return id;
}

inline int CLazyDfa::StartState(CMatcher& m, int position)
{
    std::uint64_t flags = 0;
    if (m_asserts)
        flags = position == 0 ? std::uint64_t(DfaFlagTextStart) : DfaFlagsOf(m.Text()[position - 1]);
    const int known = m_startStates[std::size_t(flags)];
    return known >= 0 ? known : NewStartState(m, flags);
}

int CLazyDfa::NewStartState(CMatcher& m, std::uint64_t flags)
{
    const CFastGraph& g = m.Engine().fast;
    std::vector<std::uint64_t> key(g.start.begin(), g.start.end());
    key.push_back(flags);
    const int id = AddState(key.data());
    m_startStates[std::size_t(flags)] = id;
    return id;
}

inline int CLazyDfa::ClassOf(CMatcher& m, int position)
{
    const char16_t c = m.Text()[position];
    if (c < kLowChars) {
        if (const int known = m_low[c])
            return known;
    } else if (const std::vector<std::uint8_t>& page = m_pages[c >> 8]; !page.empty()) {
        if (const int known = page[c & 0xff])
            return known;
    }
    return NewClass(m, position);
}

int CLazyDfa::NewClass(CMatcher& m, int position)
{
    const char16_t c = m.Text()[position];
    // The character nodes that accept c, through the matchers' own test, and what the assertions
    // read of c.
    const CFastGraph& g = m.Engine().fast;
    const CProgram& prog = *m.Engine().root;
    std::vector<std::uint64_t> key(std::size_t(m_words) + 1, 0);
    for (int w = 0; w < m_words; ++w)
        for (std::uint64_t bits = g.charNodes[std::size_t(w)]; bits; bits &= bits - 1) {
            const int x = w * 64 + std::countr_zero(bits);
            if (m.MatchChar(position, &c, prog.nodes[std::size_t(x)].item))
                key[std::size_t(w)] |= std::uint64_t(1) << (x & 63);
        }
    if (m_asserts)
        key[std::size_t(m_words)] = DfaFlagsOf(c);
    const int cls = m_classes.Intern(key.data()) + 1; // column 0 is the end of the text
    if (cls > kMaxClasses)
        return -1;
    if (cls >= m_stride) {
        // More classes than columns: widen the table.
        const int stride = std::min(kMaxClasses + 1, std::max(m_stride * 2, cls + 1));
        if (std::size_t(m_states.Size()) * std::size_t(stride) > kMaxCells)
            return -1;
        std::vector<CTransition> wide(std::size_t(m_states.Size()) * std::size_t(stride));
        for (int s = 0; s < m_states.Size(); ++s)
            for (int k = 0; k < m_stride; ++k) {
                CTransition t = m_trans[std::size_t(s) * std::size_t(m_stride) + std::size_t(k)];
                if (t.next >= 0)
                    t.next = t.next / m_stride * stride;
                wide[std::size_t(s) * std::size_t(stride) + std::size_t(k)] = t;
            }
        // The dead state's new columns lead to itself as well.
        for (int k = m_stride; k < stride; ++k)
            wide[std::size_t(k)] = CTransition{0, 0};
        m_trans = std::move(wide);
        m_stride = stride;
    }
    if (c < kLowChars) {
        m_low[c] = std::uint8_t(cls);
    } else {
        std::vector<std::uint8_t>& page = m_pages[c >> 8];
        if (page.empty())
            page.assign(256, 0);
        page[c & 0xff] = std::uint8_t(cls);
    }
    return cls;
}

bool CLazyDfa::Compute(CMatcher& m, int state, int cls, int position, CTransition& out)
{
    const CFastGraph& g = m.Engine().fast;
    const CProgram& prog = *m.Engine().root;
    const int w = m_words;
    DfaSet reach{};
    std::copy_n(m_states.At(state), w, reach.begin());
    // The assertions that hold at position, each tested once; the closure goes on through them.
    DfaSet held{};
    DfaSet tested{};
    for (;;) {
        DfaSet cand{};
        bool any = false;
        for (int k = 0; k < w; ++k) {
            cand[std::size_t(k)] = reach[std::size_t(k)] & g.assertNodes[std::size_t(k)] & ~tested[std::size_t(k)];
            any |= cand[std::size_t(k)] != 0;
        }
        if (!any)
            break;
        for (int k = 0; k < w; ++k)
            for (std::uint64_t bits = cand[std::size_t(k)]; bits; bits &= bits - 1) {
                const int x = k * 64 + std::countr_zero(bits);
                tested[std::size_t(k)] |= std::uint64_t(1) << (x & 63);
                if (m.TestAssertion(position, prog.nodes[std::size_t(x)].item)) {
                    held[std::size_t(k)] |= std::uint64_t(1) << (x & 63);
                    const std::uint64_t* row = g.follow.data() + std::size_t(x) * std::size_t(w);
                    for (int j = 0; j < w; ++j)
                        reach[std::size_t(j)] |= row[j];
                }
            }
    }
    // The character nodes reached that accept the character (none at the end of the text).
    DfaSet chars{};
    if (cls > 0) {
        const std::uint64_t* row = m_classes.At(cls - 1);
        for (int k = 0; k < w; ++k)
            chars[std::size_t(k)] = reach[std::size_t(k)] & g.charNodes[std::size_t(k)] & row[k];
    }
    int info = 0;
    DfaSet step{};
    DfaSet next{};
    bool alive = false;
    for (int k = 0; k < w; ++k) {
        step[std::size_t(k)] = held[std::size_t(k)] | chars[std::size_t(k)];
        if (held[std::size_t(k)] & g.endMask[std::size_t(k)])
            info |= 1;
        if (chars[std::size_t(k)] & g.endMask[std::size_t(k)])
            info |= 2;
        for (std::uint64_t bits = chars[std::size_t(k)]; bits; bits &= bits - 1) {
            const int x = k * 64 + std::countr_zero(bits);
            const std::uint64_t* row = g.follow.data() + std::size_t(x) * std::size_t(w);
            for (int j = 0; j < w; ++j)
                next[std::size_t(j)] |= row[j];
        }
    }
    for (int k = 0; k < w; ++k)
        alive |= next[std::size_t(k)] != 0;
    int target = 0;
    if (alive) {
        std::uint64_t key[CFastGraph::kMaxWords + 1];
        std::copy_n(next.begin(), w, key);
        key[w] = m_asserts ? m_classes.At(cls - 1)[w] : 0;
        target = AddState(key);
        if (target < 0)
            return false;
    }
    out.next = target * m_stride;
    const int stepId = m_steps.Intern(step.data());
    if (m_segmentable && std::size_t(stepId) >= m_stepCaptures.size())
        NewStepCaptures(stepId, g);
    out.info = (stepId << 2) | info;
    return true;
}

// Inlined into Run: one call less per attempt.
inline int CLazyDfa::RunCached(CMatcher& m, int position, int& end, long long& steps, bool recordSteps)
{
    end = -1;
    steps = 0;
    const char16_t* text = m.Text();
    const int length = m.Length();
    // A search prepares the cache once; after a flush within it, the cache is prepared again.
    if (!text || position < 0 || position > length || (!m_valid && !Prepare(m)))
        return Unknown;
    m_runStepCount = 0;
    m_runSegmentCount = 0;
    m_lastEndingStep = -1;
    m_lastEndingSet = -1;
    m_runHasSegments = recordSteps && m_segmentable && !m_segmentsOff;
    // KnownNoMatch's steps at this position are taken over (the cache is unchanged since: no
    // transition was added in between, it was not emptied).
    const bool resume = m_resumeAt >= 0 && m_resumeFrom == position && m_resumeAt <= length;
    m_resumeAt = -1;
    const int startState = resume ? 0 : StartState(m, position);
    int best = -1;
    bool done = false;
    if (startState >= 0) {
        const bool shortest = m.Shortest();
        const std::size_t base = resume ? m_resumeBase : std::size_t(startState) * std::size_t(m_stride);
        if (m_runHasSegments)
            done = shortest ? Walk<2, true>(m, position, base, resume, best, steps)
                            : Walk<2, false>(m, position, base, resume, best, steps);
        else if (recordSteps)
            done = shortest ? Walk<1, true>(m, position, base, resume, best, steps)
                            : Walk<1, false>(m, position, base, resume, best, steps);
        else
            done = shortest ? Walk<0, true>(m, position, base, resume, best, steps)
                            : Walk<0, false>(m, position, base, resume, best, steps);
    }
    if (!done) {
        // The cache is full: empty it; this run is left to the bit-mask matcher.
        Clear();
        return Unknown;
    }
    if (best < 0)
        return NoMatch;
    end = best;
    return Match;
}

int CLazyDfa::Run(CMatcher& m, int position, int& end, long long& steps, bool recordSteps)
{
    try {
        return RunCached(m, position, end, steps, recordSteps);
    } catch (const std::bad_alloc&) {
        Clear();
        end = -1;
        return Unknown;
    }
}

template <int Record, bool Shortest>
bool CLazyDfa::Walk(CMatcher& m, int position, std::size_t startBase, bool resume, int& best, long long& steps)
{
    const char16_t* text = m.Text();
    const int length = m.Length();
    // Room for a step (or a segment) per character from position on and the end of the text.
    const std::size_t room = std::size_t(length - position) + 1;
    int* out = nullptr;
    if (Record == 1) {
        if (m_runSteps.size() < room)
            m_runSteps.resize(room);
        out = m_runSteps.data();
    }
    CSegment* segments = nullptr;
    const std::uint64_t* stepCaptures = nullptr;
    int segmentCount = 0;
    std::uint64_t segmentCaptures = kUnknownCaptures; // no step set has these
    int segmentSet = -1;
    if (Record == 2) {
        if (m_runSegments.size() < room)
            m_runSegments.resize(room);
        segments = m_runSegments.data();
        stepCaptures = m_stepCaptures.data();
    }
    // The last step at which a match ended, its step set and the match's end, kept local while
    // the run writes its steps.
    int lastEnding = -1;
    int lastEndingSet = -1;
    int bestEnd = -1;
    const auto record = [&](int n, int info) {
        if (Record == 1)
            out[n - position] = info >> 2;
        if (Record == 2) {
            // A new segment where the captures change; a step set like the step before's (a run of
            // one class) is passed over without reading its captures.
            const int id = info >> 2;
            if (id != segmentSet) {
                segmentSet = id;
                const std::uint64_t captures = stepCaptures[id];
                if (captures != segmentCaptures) {
                    segments[segmentCount++] = CSegment{n - position, captures};
                    segmentCaptures = captures;
                }
            }
        }
    };
    const auto finish = [&](int n) {
        best = bestEnd;
        steps = n - position + 1;
        m_runStepCount = Record ? n - position + 1 : 0;
        m_runSegmentCount = segmentCount;
        m_lastEndingStep = lastEnding;
        m_lastEndingSet = lastEndingSet;
    };
    // The steps KnownNoMatch took: alive, no match ended.
    int n = position;
    if (resume) {
        for (; n < position + kQuickSteps; ++n)
            record(n, m_resumeIds[n - position] << 2);
    }
    // The current state as the index of its first cell.
    std::size_t base = startBase;
    for (;;) {
        // The usual steps: a character below kLowChars whose class and transition are known and
        // that leads to a live state. The tables in locals.
        {
            const std::uint8_t* low = m_low.data();
            const CTransition* trans = m_trans.data();
            for (; n < length; ++n) {
                const char16_t c = text[n];
                const int cls = c < kLowChars ? low[c] : 0;
                if (cls == 0)
                    break;
                // One 8-byte load per transition and the next state's cell taken unsigned: the
                // chain from one state to the next is an add and a load.
                static_assert(sizeof(CTransition) == 8 && offsetof(CTransition, info) == 4);
                std::uint64_t cellBits;
                // The class's column is found apart from the state (the character does not wait
                // for the state), so that the chain from one state to the next is the load alone.
                const CTransition* column = trans + std::size_t(cls);
#if defined(__GNUC__)
                asm("" : "+r"(column)); // keeps the compiler from adding the state to the class first
#endif
                std::memcpy(&cellBits, column + base, sizeof cellBits);
                constexpr int kNextShift = std::endian::native == std::endian::little ? 0 : 32;
                const std::uint32_t nextBits = std::uint32_t(cellBits >> kNextShift);
                const CTransition t{int(nextBits), int(std::uint32_t(cellBits >> (32 - kNextShift)))};
                if (t.next <= 0) {
                    if (t.next < 0)
                        break;
                    // The dead state: the last step.
                    record(n, t.info);
                    if (t.info & 3) {
                        lastEnding = n - position;
                        lastEndingSet = t.info >> 2;
                        if (Shortest)
                            bestEnd = (t.info & 1) ? n : n + 1;
                        else
                            bestEnd = (t.info & 2) ? n + 1 : n;
                    }
                    finish(n);
                    return true;
                }
                record(n, t.info);
                if (t.info & 3) [[unlikely]] {
                    lastEnding = n - position;
                    lastEndingSet = t.info >> 2;
                    if (Shortest) {
                        bestEnd = (t.info & 1) ? n : n + 1;
                        finish(n);
                        return true;
                    }
                    bestEnd = (t.info & 2) ? n + 1 : n;
                }
                base = std::size_t(nextBits);
            }
        }
        // Any other step: the end of the text, a new class or transition (the table may widen or
        // move), or the dead state.
        int cls = 0;
        if (n < length) {
            const std::size_t stride = std::size_t(m_stride);
            cls = ClassOf(m, n);
            if (cls < 0)
                return false;
            if (stride != std::size_t(m_stride))
                base = base / stride * std::size_t(m_stride);
        }
        const std::size_t cell = base + std::size_t(cls);
        if (m_trans[cell].next < 0) {
            CTransition t;
            if (!Compute(m, int(base / std::size_t(m_stride)), cls, n, t))
                return false;
            m_trans[cell] = t;
            if (Record == 2)
                stepCaptures = m_stepCaptures.data();
        }
        const CTransition t = m_trans[cell];
        record(n, t.info);
        if (t.info & 3) {
            lastEnding = n - position;
            lastEndingSet = t.info >> 2;
            if (Shortest) {
                bestEnd = (t.info & 1) ? n : n + 1;
                finish(n);
                return true;
            }
            bestEnd = (t.info & 2) ? n + 1 : n;
        }
        if (n >= length || t.next == 0) {
            finish(n);
            return true;
        }
        base = std::size_t(t.next);
        ++n;
    }
}

} // namespace regexp_detail
