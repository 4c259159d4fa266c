// The matcher: simulates a compiled graph as the set of nodes active at each step, one input
// character per step, and keeps every step's entries with their predecessor links so that the
// captures can be computed over all paths that reach the accepted entry. Nothing here recurses
// on the input; only a lookaround runs its body as a nested attempt, at most four deep.

#include "patterns/CharClasses.h"
#include "patterns/RegExpInternal.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

namespace regexp_detail {

namespace {

struct COverflow
{
};

// Per-attempt working state of one graph.
struct CAttempt
{
    CAttempt(CMatcher& matcher, CProgram& program, const CCallContext* from, int len, const char16_t* input)
        : m(matcher), prog(program), caller(from), length(len), text(input)
    {
    }

    CMatcher& m;
    CProgram& prog;
    const CCallContext* caller;
    int length;
    const char16_t* text;
    int stepBegin = 0; // first entry of the step being built
    int prevBegin = 0; // first entry of the previous step
    int prevEnd = 0;
    // Back-reference chain entries of the step being built, for lookups.
    std::vector<int>& chainEntries = prog.chainEntries;
    using CFrame = CClosureFrame;
    std::vector<CFrame>& stack = prog.stack;

    bool Forward() const { return prog.direction == 0; }

    void AddLink(int entry, int pred)
    {
        if (!m.trackLinks || pred < 0)
            return;
        if (prog.links.size() >= CEngine::kMaxLinks)
            throw COverflow();
        prog.links.push_back(CLink{pred, prog.entries[entry].firstLink});
        prog.entries[entry].firstLink = int(prog.links.size()) - 1;
    }

    int NewEntry(int node, int chain, int chainLength, int pos, int pred)
    {
        if (prog.entries.size() >= CEngine::kMaxEntries)
            throw COverflow();
        prog.entries.push_back(CEntry{node, chain, chainLength, pos, -1, 0, -1});
        const int e = int(prog.entries.size()) - 1;
        AddLink(e, pred);
        return e;
    }

    bool Consumes(const CEntry& e) const { return e.chain > 0 || prog.nodes[e.node].kind == KindChar; }

    bool MayEnd(const CEntry& e) const
    {
        const CNode& n = prog.nodes[e.node];
        if (e.chain > 0)
            return e.chain == e.chainLength && n.mayEnd;
        return n.mayEnd;
    }

    // The character consumed at position n: forward the one at n, backward the one before.
    int CharIndex(int n) const { return Forward() ? n : n - 1; }

    // The chain entry (node, k, length) of this step, created or given a further predecessor.
    void ChainEntry(int node, int k, int chainLength, int pos, int pred)
    {
        for (int e : chainEntries) {
            const CEntry& c = prog.entries[e];
            if (c.node == node && c.chain == k && c.chainLength == chainLength) {
                AddLink(e, pred);
                return;
            }
        }
        chainEntries.push_back(NewEntry(node, k, chainLength, pos, pred));
    }

    // Y becomes active at position n; the closure continues from it.
    void Activate(int y, int n, int pred)
    {
        CNode& node = prog.nodes[y];
        node.entry = NewEntry(y, 0, 0, n, pred);
        stack.push_back(CFrame{&node.next, 0, node.entry, Visit(std::size_t(y), node.next, n)});
    }

    void BackReference(int y, int n, int pred)
    {
        CNode& node = prog.nodes[y];
        std::vector<CSpan> spans;
        CMatcher::CollectSpans(prog, pred, node.refCapture, spans);
        for (const CCallContext* c = caller; c; c = c->parent)
            CMatcher::CollectSpans(*c->program, c->entry, node.refCapture, spans);
        CCaptures merged;
        merged.Declare(QString());
        for (const CSpan& s : spans)
            merged.AddSpan(0, s.start, s.end);
        const QList<CCapturePos>& list = merged.At(0).spans;
        if (list.isEmpty()) {
            if (node.entry >= 0)
                AddLink(node.entry, pred);
            else
                Activate(y, n, pred);
            return;
        }
        const CCapturePos span = Forward() ? list.last() : list.first();
        const int len = span.end - span.start + 1;
        if (Forward() ? (length - n < len) : (n < len))
            return;
        for (int k = 0; k < len; ++k) {
            const char16_t* a = Forward() ? text + span.start + k : text + span.end - k;
            const char16_t* b = Forward() ? text + n + k : text + n - 1 - k;
            if (!m.CompareChars(a, b, node.item))
                return;
        }
        ChainEntry(y, 1, len, CharIndex(n), pred);
    }

    bool Lookaround(CNode& node, int n, int pred, int& snapshot)
    {
        snapshot = -1;
        if (!node.body || node.body->running || n < 0 || n > length)
            return false;
        const bool positive = node.kind == KindLookahead || node.kind == KindLookbehind;
        CProgram& body = *node.body;
        if (body.nodes.size() == 1 && !body.hasCaptures && body.start.size() == 1 && body.start.front() == 0 &&
            m.FastWithinBudget()) {
            const CNode& test = body.nodes.front();
            if (test.kind == KindChar && test.mayEnd && test.next.empty()) {
                // A body of one character test: the test itself, with the one visit its run
                // would charge (the budget is not near its end, so that run could not give up).
                m.Spend(1);
                const int c = body.direction == 0 ? n : n - 1;
                const bool matched = c >= 0 && c < length && m.MatchChar(c, text + c, test.item);
                body.result.clear();
                return matched == positive;
            }
        }
        const CCallContext context{caller, &prog, pred};
        int end = -1;
        const int r = m.Run(body, n, end, &context);
        if (positive) {
            if (r != CRegExp::MatchFound)
                return false;
            if (m.trackLinks && !node.body->result.empty()) {
                prog.snapshots.push_back(node.body->result);
                snapshot = int(prog.snapshots.size()) - 1;
            }
            return true;
        }
        return r != CRegExp::MatchFound;
    }

    // The visit row of a successor list for the character consumed at n, or null.
    const std::uint64_t* Visit(std::size_t listIndex, const std::vector<int>& list, int n)
    {
        if (list.size() < CListFilter::kMinMembers)
            return nullptr;
        const int c = CharIndex(n);
        if (c < 0 || c >= length || text[c] >= kCharTableSize)
            return nullptr;
        return m.VisitRow(prog, listIndex, text[c]);
    }

    // Closure from the successor list (listIndex as in CProgram::listFilters) at position n with
    // predecessor pred.
    void Closure(std::size_t listIndex, int n, int pred)
    {
        const std::vector<int>& list = listIndex < prog.nodes.size() ? prog.nodes[listIndex].next : prog.start;
        // The work is charged once per closure; one closure visits at most every edge once.
        long long work = 0;
        struct CCharge
        {
            CMatcher& m;
            long long& work;
            ~CCharge() { m.Spend(work); }
        } charge{m, work};
        if (m.Exhausted())
            throw COverflow();
        stack.clear();
        stack.push_back(CFrame{&list, 0, pred, Visit(listIndex, list, n)});
        while (!stack.empty()) {
            CFrame& f = stack.back();
            if (f.visit) {
                // Members that cannot accept the character are passed over, charged as visits.
                while (f.index < f.list->size() && !((f.visit[f.index >> 6] >> (f.index & 63)) & 1)) {
                    ++f.index;
                    ++work;
                }
            }
            if (f.index >= f.list->size()) {
                stack.pop_back();
                continue;
            }
            const int y = (*f.list)[f.index++];
            const int from = f.pred;
            ++work;
            CNode& node = prog.nodes[y];
            if (node.stamp == prog.pass) {
                // A back-reference is evaluated again for every path that reaches it: another
                // path may have captured other text. It gets the new path as a predecessor only
                // when that path lets it match the empty string.
                if (node.kind == KindBackReference)
                    BackReference(y, n, from);
                else if (node.entry >= 0)
                    AddLink(node.entry, from);
                continue;
            }
            node.stamp = prog.pass;
            node.entry = -1;
            switch (node.kind) {
            case KindChar: {
                const int c = CharIndex(n);
                if (c >= 0 && c < length && m.MatchChar(c, text + c, node.item))
                    node.entry = NewEntry(y, 0, 0, c, from);
                break;
            }
            case KindAssertion:
                if (m.TestAssertion(n, node.item))
                    Activate(y, n, from);
                break;
            case KindLookahead:
            case KindNegLookahead:
            case KindLookbehind:
            case KindNegLookbehind: {
                int snapshot = -1;
                if (Lookaround(node, n, from, snapshot)) {
                    Activate(y, n, from);
                    prog.entries[prog.nodes[y].entry].snapshot = snapshot;
                }
                break;
            }
            case KindBackReference:
                BackReference(y, n, from);
                break;
            default:
                break;
            }
        }
    }

    void BeginStep()
    {
        ++prog.pass;
        chainEntries.clear();
        if (!m.trackLinks && prevBegin > 0) {
            // Without captures only the previous step is needed: move it to the front.
            std::copy(prog.entries.begin() + prevBegin, prog.entries.begin() + prevEnd, prog.entries.begin());
            prog.entries.resize(std::size_t(prevEnd - prevBegin));
            prevEnd -= prevBegin;
            prevBegin = 0;
        }
        stepBegin = int(prog.entries.size());
    }

    // A step at position n from the consuming entries of the previous step; true when it added
    // entries.
    bool Step(int n)
    {
        BeginStep();
        for (int e = prevBegin; e < prevEnd; ++e) {
            const CEntry entry = prog.entries[e];
            if (entry.chain > 0) {
                if (entry.chain < entry.chainLength)
                    ChainEntry(entry.node, entry.chain + 1, entry.chainLength, CharIndex(n), e);
                else
                    Closure(std::size_t(entry.node), n, e);
            } else if (prog.nodes[entry.node].kind == KindChar) {
                Closure(std::size_t(entry.node), n, e);
            }
        }
        prevBegin = stepBegin;
        prevEnd = int(prog.entries.size());
        return prevEnd > prevBegin;
    }

    // The accepting entry of the latest step, or -1.
    int Choose() const
    {
        int consuming = -1;
        int other = -1;
        for (int e = prevBegin; e < prevEnd; ++e) {
            const CEntry& entry = prog.entries[e];
            if (!MayEnd(entry))
                continue;
            if (Consumes(entry)) {
                if (consuming < 0)
                    consuming = e;
            } else if (other < 0) {
                other = e;
            }
        }
        if (m.Shortest())
            return other >= 0 ? other : consuming;
        return consuming >= 0 ? consuming : other;
    }
};

} // namespace

int CMatcher::Run(CProgram& prog, int position, int& end, const CCallContext* caller)
{
    end = -1;
    if (!owner.m_text || position < 0 || position > owner.m_length)
        return CRegExp::MatchNoneActive;
    prog.running = true;
    prog.entries.clear();
    prog.links.clear();
    prog.snapshots.clear();
    CAttempt a(*this, prog, caller, owner.m_length, owner.m_text);
    int result = CRegExp::MatchNoneActive;
    try {
        a.BeginStep();
        a.Closure(prog.nodes.size(), position, -1);
        a.prevBegin = a.stepBegin;
        a.prevEnd = int(prog.entries.size());
        if (a.prevEnd == a.prevBegin) {
            prog.running = false;
            return CRegExp::MatchNoneActive;
        }
        int n = position;
        int remembered = -1;
        int rememberedEnd = -1;
        auto remember = [&](int e) {
            remembered = e;
            const CEntry& entry = prog.entries[e];
            rememberedEnd = a.Consumes(entry) ? (a.Forward() ? entry.pos + 1 : entry.pos) : entry.pos;
        };
        bool ended = false;
        for (;;) {
            if (a.prevEnd > a.prevBegin) {
                const int e = a.Choose();
                if (e >= 0) {
                    remember(e);
                    if (owner.m_shortestMatch)
                        break;
                }
            }
            bool last;
            if (a.Forward()) {
                if (n < a.length) {
                    last = n + 1 == a.length;
                    ++n;
                } else {
                    last = true;
                }
            } else {
                if (n <= 0) {
                    last = true;
                } else {
                    last = n == 1;
                    --n;
                }
            }
            if (last) {
                if (a.Step(n)) {
                    const int e = a.Choose();
                    if (e >= 0)
                        remember(e);
                }
                if (remembered < 0) {
                    result = CRegExp::MatchInputEnded;
                    ended = true;
                }
                break;
            }
            if (!a.Step(n)) {
                if (remembered < 0) {
                    result = CRegExp::MatchNoneActive;
                    ended = true;
                }
                break;
            }
        }
        if (!ended) {
            prog.result.clear();
            if (trackLinks) {
                CollectSpans(prog, remembered, -1, prog.result);
            }
            end = rememberedEnd;
            result = CRegExp::MatchFound;
        }
    } catch (const COverflow&) {
        GiveUp();
        result = CRegExp::MatchNoneActive;
    } catch (const std::bad_alloc&) {
        GiveUp();
        result = CRegExp::MatchNoneActive;
    }
    prog.running = false;
    return result;
}

void CMatcher::CollectSpans(CProgram& prog, int entry, int onlyCapture, std::vector<CSpan>& out)
{
    if (entry < 0 || entry >= int(prog.entries.size()))
        return;
    const unsigned mark = ++prog.markStamp;
    std::vector<int>& stack = prog.markStack;
    stack.clear();
    stack.push_back(entry);
    prog.entries[entry].mark = mark;
    // Covered positions per capture, as (capture, position) pairs.
    std::vector<std::pair<int, int>>& covered = prog.covered;
    covered.clear();
    while (!stack.empty()) {
        const int e = stack.back();
        stack.pop_back();
        const CEntry& en = prog.entries[e];
        const CNode& node = prog.nodes[en.node];
        if (en.chain > 0 || node.kind == KindChar) {
            for (int c : node.enclosing)
                if (onlyCapture < 0 || c == onlyCapture)
                    covered.emplace_back(c, en.pos);
        }
        if (en.snapshot >= 0) {
            for (const CSpan& s : prog.snapshots[en.snapshot])
                if (onlyCapture < 0 || s.capture == onlyCapture)
                    out.push_back(s);
        }
        for (int l = en.firstLink; l >= 0; l = prog.links[l].next) {
            const int p = prog.links[l].pred;
            if (prog.entries[p].mark != mark) {
                prog.entries[p].mark = mark;
                stack.push_back(p);
            }
        }
    }
    // The walk goes backwards through the steps: the pairs usually arrive in reverse order.
    std::reverse(covered.begin(), covered.end());
    if (!std::is_sorted(covered.begin(), covered.end()))
        std::sort(covered.begin(), covered.end());
    covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
    for (std::size_t k = 0; k < covered.size();) {
        std::size_t j = k;
        while (j + 1 < covered.size() && covered[j + 1].first == covered[k].first &&
               covered[j + 1].second == covered[j].second + 1)
            ++j;
        out.push_back(CSpan{covered[k].first, covered[k].second, covered[j].second});
        k = j + 1;
    }
}

// ---- the bit-mask matcher ----

void BuildFastGraph(CEngine& engine)
{
    CFastGraph& g = engine.fast;
    g = CFastGraph();
    if (!engine.root)
        return;
    const CProgram& prog = *engine.root;
    const int n = int(prog.nodes.size());
    if (prog.direction != 0 || n > CFastGraph::kMaxNodes)
        return;
    for (const CNode& node : prog.nodes)
        if (node.kind != KindChar && node.kind != KindAssertion)
            return;
    const int w = std::max(1, (n + 63) / 64);
    g.words = w;
    g.captureCount = engine.captures.GetSize();
    g.follow.assign(std::size_t(n) * w, 0);
    g.pred.assign(std::size_t(n) * w, 0);
    g.start.assign(w, 0);
    g.charNodes.assign(w, 0);
    g.assertNodes.assign(w, 0);
    g.endMask.assign(w, 0);
    g.captureNodes.assign(std::size_t(g.captureCount) * w, 0);
    auto set = [](std::uint64_t* bits, int k) { bits[k >> 6] |= std::uint64_t(1) << (k & 63); };
    for (int s : prog.start)
        set(g.start.data(), s);
    for (int x = 0; x < n; ++x) {
        const CNode& node = prog.nodes[x];
        set(node.kind == KindChar ? g.charNodes.data() : g.assertNodes.data(), x);
        if (node.mayEnd)
            set(g.endMask.data(), x);
        for (int y : node.next) {
            set(g.follow.data() + std::size_t(x) * w, y);
            set(g.pred.data() + std::size_t(y) * w, x);
        }
        if (node.kind == KindChar)
            for (int c : node.enclosing)
                if (c >= 0 && c < g.captureCount)
                    set(g.captureNodes.data() + std::size_t(c) * w, x);
    }
    g.usable = true;
}

namespace {

// One attempt over the bit-mask graph with W words per node set.
template <int W>
struct CFastAttempt
{
    using Set = std::array<std::uint64_t, W>;

    CMatcher& m;
    CFastGraph& g;
    CProgram& prog;
    const char16_t* text;
    int length;
    CFastGraph::CCharTable& table;

    static Set Load(const std::uint64_t* p)
    {
        Set s;
        for (int w = 0; w < W; ++w)
            s[w] = p[w];
        return s;
    }
    static bool Any(const Set& s)
    {
        std::uint64_t a = 0;
        for (int w = 0; w < W; ++w)
            a |= s[w];
        return a != 0;
    }
    // Bits set in s; inline arithmetic, since without a popcnt instruction std::popcount becomes
    // a library call.
    static int Count(const Set& s)
    {
        int c = 0;
        for (int w = 0; w < W; ++w) {
            std::uint64_t x = s[w];
            x = x - ((x >> 1) & 0x5555555555555555ULL);
            x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
            x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
            c += int((x * 0x0101010101010101ULL) >> 56);
        }
        return c;
    }
    static Set And(const Set& a, const Set& b)
    {
        Set r;
        for (int w = 0; w < W; ++w)
            r[w] = a[w] & b[w];
        return r;
    }
    template <typename F>
    static void ForEach(const Set& s, F f)
    {
        for (int w = 0; w < W; ++w)
            for (std::uint64_t bits = s[w]; bits; bits &= bits - 1)
                f(w * 64 + std::countr_zero(bits));
    }
    // The union of the rows (follow or pred) of the nodes of s.
    Set Union(const std::vector<std::uint64_t>& rows, const Set& s, int* visited = nullptr) const
    {
        Set r{};
        ForEach(s, [&](int x) {
            if (visited)
                ++*visited;
            const std::uint64_t* row = rows.data() + std::size_t(x) * W;
            for (int w = 0; w < W; ++w)
                r[w] |= row[w];
        });
        return r;
    }

    // The character nodes of cand that accept the character at n.
    Set CharMatches(int n, const Set& cand)
    {
        Set r{};
        if (n < 0 || n >= length)
            return r;
        const char16_t c = text[n];
        if (c < kCharTableSize) {
            std::uint64_t* row = table.rows.data() + std::size_t(c) * W;
            if (!((table.known[c >> 6] >> (c & 63)) & 1)) {
                ForEach(Load(g.charNodes.data()), [&](int x) {
                    if (m.MatchChar(n, &c, prog.nodes[x].item))
                        row[x >> 6] |= std::uint64_t(1) << (x & 63);
                });
                table.known[c >> 6] |= std::uint64_t(1) << (c & 63);
            }
            for (int w = 0; w < W; ++w)
                r[w] = cand[w] & row[w];
            return r;
        }
        ForEach(cand, [&](int x) {
            if (m.MatchChar(n, text + n, prog.nodes[x].item))
                r[x >> 6] |= std::uint64_t(1) << (x & 63);
        });
        return r;
    }

    // The entries of a step at position n reached from the nodes of reach: the assertion nodes
    // that hold (the closure continues through them) and the character nodes that accept the
    // character at n. Each assertion is tested once per step.
    Set Closure(Set reach, int n)
    {
        const Set asserts = Load(g.assertNodes.data());
        Set held{};
        Set tested{};
        for (;;) {
            Set cand;
            for (int w = 0; w < W; ++w)
                cand[w] = reach[w] & asserts[w] & ~tested[w];
            if (!Any(cand))
                break;
            ForEach(cand, [&](int x) {
                tested[x >> 6] |= std::uint64_t(1) << (x & 63);
                if (m.TestAssertion(n, prog.nodes[x].item)) {
                    held[x >> 6] |= std::uint64_t(1) << (x & 63);
                    const std::uint64_t* row = g.follow.data() + std::size_t(x) * W;
                    for (int w = 0; w < W; ++w)
                        reach[w] |= row[w];
                }
            });
        }
        const Set chars = CharMatches(n, And(reach, Load(g.charNodes.data())));
        Set r;
        for (int w = 0; w < W; ++w)
            r[w] = held[w] | chars[w];
        return r;
    }

    // Spans of the captures on every path to node f of step last (the attempt started at
    // position), into prog.result.
    void Collect(int position, int last, int f, std::vector<CSpan>& out)
    {
        CollectWith(position, last, f, out, [this](int k) { return g.history.data() + std::size_t(k) * W; });
    }

    // The same over the node sets of the steps that stepAt(k) gives.
    template <typename StepAt>
    void CollectWith(int position, int last, int f, std::vector<CSpan>& out, StepAt stepAt)
    {
        const int captures = g.captureCount;
        g.runStart.assign(std::size_t(captures), -1);
        g.runEnd.assign(std::size_t(captures), -1);
        const Set chars = Load(g.charNodes.data());
        const Set asserts = Load(g.assertNodes.data());
        const bool anyAsserts = Any(asserts);
        Set marked{};
        marked[f >> 6] |= std::uint64_t(1) << (f & 63);
        for (int k = last;; --k) {
            const Set step = Load(stepAt(k));
            // Assertion entries of the same step that lead to marked ones.
            Set frontier = marked;
            while (anyAsserts) {
                const Set preds = Union(g.pred, frontier);
                Set add;
                for (int w = 0; w < W; ++w)
                    add[w] = preds[w] & step[w] & asserts[w] & ~marked[w];
                if (!Any(add))
                    break;
                for (int w = 0; w < W; ++w)
                    marked[w] |= add[w];
                frontier = add;
            }
            const int pos = position + k;
            const Set consumed = And(marked, And(step, chars));
            if (Any(consumed)) {
                for (int c = 0; c < captures; ++c) {
                    if (!Any(And(consumed, Load(g.captureNodes.data() + std::size_t(c) * W))))
                        continue;
                    if (g.runStart[c] == pos + 1) {
                        g.runStart[c] = pos; // the walk goes backwards: runs grow downwards
                    } else {
                        if (g.runStart[c] >= 0)
                            out.push_back(CSpan{c, g.runStart[c], g.runEnd[c]});
                        g.runStart[c] = g.runEnd[c] = pos;
                    }
                }
            }
            if (k == 0)
                break;
            const Set prev = Load(stepAt(k - 1));
            marked = And(Union(g.pred, marked), And(prev, chars));
            if (!Any(marked))
                break;
        }
        for (int c = 0; c < captures; ++c)
            if (g.runStart[c] >= 0)
                out.push_back(CSpan{c, g.runStart[c], g.runEnd[c]});
        std::reverse(out.begin(), out.end());
    }

    int Run(int position, int& end)
    {
        const bool track = m.trackLinks;
        const bool shortest = m.Shortest();
        const Set chars = Load(g.charNodes.data());
        const Set asserts = Load(g.assertNodes.data());
        const Set ends = Load(g.endMask.data());
        g.history.clear();
        // Entries of the step table, counted exactly only once the number of steps times the
        // number of nodes could pass the limit.
        const std::size_t nodeCount = prog.nodes.size();
        std::size_t bound = 0;
        bool counting = false;
        std::size_t entries = 0;
        auto record = [&](const Set& s) {
            if (!track)
                return true;
            g.history.insert(g.history.end(), s.begin(), s.end());
            if (!counting) {
                bound += nodeCount;
                if (bound <= CEngine::kMaxEntries)
                    return true;
                counting = true;
                for (std::size_t k = 0; k + W <= g.history.size(); k += W)
                    entries += std::size_t(Count(Load(g.history.data() + k)));
            } else {
                entries += std::size_t(Count(s));
            }
            return entries <= CEngine::kMaxEntries;
        };

        if (m.Exhausted())
            return CRegExp::MatchNoneActive;
        m.Spend(1);
        Set cur = Closure(Load(g.start.data()), position);
        if (!Any(cur))
            return CRegExp::MatchNoneActive;
        if (!record(cur)) {
            m.GiveUp();
            return CRegExp::MatchNoneActive;
        }
        int k = 0;
        int n = position;
        int rememberedStep = -1;
        int rememberedEnd = -1;
        Set rememberedSet{};
        // Remembers the accepting nodes of a step at position pos; those that consume a
        // character are preferred for the longest match, the others for the shortest.
        auto choose = [&](const Set& s, int step, int pos) {
            const Set consuming = And(s, And(chars, ends));
            const Set other = And(s, And(asserts, ends));
            const bool takeOther = shortest ? Any(other) : !Any(consuming);
            const Set& pick = takeOther ? other : consuming;
            if (!Any(pick))
                return false;
            rememberedStep = step;
            rememberedSet = pick;
            rememberedEnd = takeOther ? pos : pos + 1;
            return true;
        };
        for (;;) {
            if (choose(cur, k, n) && shortest)
                break;
            bool last;
            if (n < length) {
                last = n + 1 == length;
                ++n;
            } else {
                last = true;
            }
            int visited = 1;
            const Set reach = Union(g.follow, And(cur, chars), &visited);
            if (m.Exhausted())
                return CRegExp::MatchNoneActive;
            m.Spend(visited);
            const Set next = Any(reach) ? Closure(reach, n) : Set{};
            const bool added = Any(next);
            if (added && !record(next)) {
                m.GiveUp();
                return CRegExp::MatchNoneActive;
            }
            if (last) {
                if (added)
                    choose(next, k + 1, n);
                if (rememberedStep < 0)
                    return CRegExp::MatchInputEnded;
                break;
            }
            if (!added) {
                if (rememberedStep < 0)
                    return CRegExp::MatchNoneActive;
                break;
            }
            cur = next;
            ++k;
        }
        prog.result.clear();
        if (track) {
            // The first accepting entry in creation order is known only when there is one.
            if (Count(rememberedSet) != 1)
                return -1;
            int f = 0;
            ForEach(rememberedSet, [&](int x) { f = x; });
            Collect(position, rememberedStep, f, prog.result);
        }
        end = rememberedEnd;
        return CRegExp::MatchFound;
    }
};

// The spans of the backward walk over steps 0..last whose captures CLazyDfa::StepCaptures gives
// (in the walk's order); false when a step's character nodes are in different captures.
bool CollectUniform(const CFastGraph& g, CLazyDfa& dfa, const int* ids, int position, int last, std::vector<CSpan>& out)
{
    const int captures = g.captureCount;
    std::array<int, CLazyDfa::kMaxUniformCaptures> runStart;
    std::array<int, CLazyDfa::kMaxUniformCaptures> runEnd;
    std::fill_n(runStart.begin(), captures, -1);
    std::fill_n(runEnd.begin(), captures, -1);
    // Steps with the same captures are taken as one segment (high..low positions, walked
    // downwards); a capture's run grows over a segment as it would step by step.
    std::uint64_t cur = dfa.StepCaptures(ids[last], g);
    int segmentHigh = last;
    for (int k = last - 1;; --k) {
        std::uint64_t bits = 0;
        if (k >= 0) {
            bits = dfa.StepCaptures(ids[k], g);
            if (bits == cur)
                continue;
        }
        if (cur == CLazyDfa::kMixedCaptures) [[unlikely]] {
            out.clear();
            return false;
        }
        const int high = position + segmentHigh;
        const int low = position + k + 1;
        for (; cur; cur &= cur - 1) {
            const std::size_t c = std::size_t(std::countr_zero(cur));
            if (runStart[c] == high + 1) {
                runStart[c] = low; // the walk goes backwards: runs grow downwards
            } else {
                if (runStart[c] >= 0)
                    out.push_back(CSpan{int(c), runStart[c], runEnd[c]});
                runStart[c] = low;
                runEnd[c] = high;
            }
        }
        if (k < 0)
            break;
        cur = bits;
        segmentHigh = k;
    }
    for (int c = 0; c < captures; ++c)
        if (runStart[std::size_t(c)] >= 0)
            out.push_back(CSpan{c, runStart[std::size_t(c)], runEnd[std::size_t(c)]});
    std::reverse(out.begin(), out.end());
    return true;
}

template <int W>
int StepsToCapturesWith(CMatcher& m, CFastGraph& g, CProgram& prog, CLazyDfa& dfa, int position, int& end)
{
    using A = CFastAttempt<W>;
    const int* ids = dfa.RunSteps();
    const std::size_t stepCount = std::size_t(dfa.RunStepCount());
    // The step table a run of the bit-mask matcher would hold; beyond the bound at which it
    // starts counting its entries, that run decides.
    const int rememberedStep = dfa.LastEndingStep();
    if (rememberedStep < 0 || std::size_t(rememberedStep) >= stepCount ||
        stepCount * prog.nodes.size() > CEngine::kMaxEntries)
        return -1;
    // The accepting nodes the matcher remembers: those of the last step at which a match ends.
    const typename A::Set chars = A::Load(g.charNodes.data());
    const typename A::Set asserts = A::Load(g.assertNodes.data());
    const typename A::Set ends = A::Load(g.endMask.data());
    const typename A::Set last = A::Load(dfa.StepSet(dfa.LastEndingSet()));
    const typename A::Set consuming = A::And(last, A::And(chars, ends));
    const typename A::Set other = A::And(last, A::And(asserts, ends));
    const bool takeOther = m.Shortest() ? A::Any(other) : !A::Any(consuming);
    const typename A::Set rememberedSet = takeOther ? other : consuming;
    const int rememberedEnd = position + rememberedStep + (takeOther ? 0 : 1);
    if (rememberedStep < 0 || A::Count(rememberedSet) != 1)
        return -1;
    int f = 0;
    A::ForEach(rememberedSet, [&](int x) { f = x; });
    prog.result.clear();
    // Without assertion nodes, every node marked by the walk at a step has a predecessor in the
    // step before, so the walk reaches the first step; when each step's character nodes share
    // their captures, those are the captures of the step, read from the DFA's cache.
    if (!A::Any(asserts) && g.captureCount <= CLazyDfa::kMaxUniformCaptures &&
        CollectUniform(g, dfa, ids, position, rememberedStep, prog.result)) {
        end = rememberedEnd;
        return CRegExp::MatchFound;
    }
    prog.result.clear();
    A a{m, g, prog, m.Text(), m.Length(), g.tables[0]};
    // The step sets are stored one after another, W words each.
    const std::uint64_t* sets = dfa.StepSet(0);
    a.CollectWith(position, rememberedStep, f, prog.result,
                  [ids, sets](int k) { return sets + std::size_t(ids[k]) * std::size_t(W); });
    end = rememberedEnd;
    return CRegExp::MatchFound;
}

template <int W>
int RunFastWith(CMatcher& m, CFastGraph& g, CProgram& prog, const char16_t* text, int length,
                CFastGraph::CCharTable& table, int position, int& end)
{
    CFastAttempt<W> a{m, g, prog, text, length, table};
    return a.Run(position, end);
}

} // namespace

const std::uint64_t* CMatcher::VisitRow(CProgram& program, std::size_t listIndex, char16_t c)
{
    // The rows call the character test once per character ahead of time, which is only sound for
    // CRegSearch's own test (it ignores the position); the comparison tests turn them off with the
    // other fast paths.
    if (listFilterUse < 0)
        listFilterUse = owner.m_engine->fastEnabled && typeid(owner) == typeid(CRegSearch) ? 1 : 0;
    if (listFilterUse == 0)
        return nullptr;
    if (program.listFilters.size() != program.nodes.size() + 1)
        program.listFilters.assign(program.nodes.size() + 1, CListFilter());
    CListFilter& f = program.listFilters[listIndex];
    if (!f.valid || f.caseSensitive != owner.m_caseSensitive || f.dotMatchesNewline != owner.m_dotMatchesNewline ||
        f.generation != CharClassGeneration()) {
        const std::vector<int>& list = listIndex < program.nodes.size() ? program.nodes[listIndex].next : program.start;
        f.words = (list.size() + 63) / 64;
        f.rows.assign(std::size_t(kCharTableSize) * f.words, 0);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const CNode& node = program.nodes[std::size_t(list[k])];
            const std::uint64_t bit = std::uint64_t(1) << (k & 63);
            for (char16_t ch = 0; ch < kCharTableSize; ++ch) {
                if (node.kind != KindChar || MatchChar(0, &ch, node.item))
                    f.rows[std::size_t(ch) * f.words + (k >> 6)] |= bit;
            }
        }
        f.valid = true;
        f.caseSensitive = owner.m_caseSensitive;
        f.dotMatchesNewline = owner.m_dotMatchesNewline;
        f.generation = CharClassGeneration();
    }
    return f.rows.data() + std::size_t(c) * f.words;
}

CFastGraph::CCharTable* CMatcher::FastTable()
{
    CFastGraph& g = owner.m_engine->fast;
    if (!g.usable)
        return nullptr;
    CFastGraph::CCharTable& table = g.tables[owner.m_caseSensitive ? 1 : 0];
    if (!table.valid || table.dotMatchesNewline != owner.m_dotMatchesNewline ||
        table.generation != CharClassGeneration()) {
        table.rows.assign(std::size_t(kCharTableSize) * std::size_t(g.words), 0);
        table.known.fill(0);
        table.valid = true;
        table.dotMatchesNewline = owner.m_dotMatchesNewline;
        table.generation = CharClassGeneration();
    }
    return &table;
}

int CMatcher::RunFast(int position, int& end)
{
    end = -1;
    CEngine& e = *owner.m_engine;
    CFastGraph& g = e.fast;
    if (!owner.m_text || position < 0 || position > owner.m_length)
        return CRegExp::MatchNoneActive;
    CFastGraph::CCharTable& table = *FastTable();
    CProgram& prog = *e.root;
    try {
        switch (g.words) {
        case 1:
            return RunFastWith<1>(*this, g, prog, owner.m_text, owner.m_length, table, position, end);
        case 2:
            return RunFastWith<2>(*this, g, prog, owner.m_text, owner.m_length, table, position, end);
        case 3:
            return RunFastWith<3>(*this, g, prog, owner.m_text, owner.m_length, table, position, end);
        case 4:
            return RunFastWith<4>(*this, g, prog, owner.m_text, owner.m_length, table, position, end);
        default:
            return -1;
        }
    } catch (const std::bad_alloc&) {
        end = -1;
        GiveUp();
        return CRegExp::MatchNoneActive;
    }
}

int CMatcher::StepsToCaptures(int position, int& end)
{
    end = -1;
    CEngine& e = *owner.m_engine;
    CFastGraph& g = e.fast;
    CProgram& prog = *e.root;
    try {
        CLazyDfa& dfa = e.dfa;
        if (dfa.RunHasSegments())
            return SegmentsToCaptures(position, end);
        switch (g.words) {
        case 1:
            return StepsToCapturesWith<1>(*this, g, prog, e.dfa, position, end);
        case 2:
            return StepsToCapturesWith<2>(*this, g, prog, e.dfa, position, end);
        case 3:
            return StepsToCapturesWith<3>(*this, g, prog, e.dfa, position, end);
        case 4:
            return StepsToCapturesWith<4>(*this, g, prog, e.dfa, position, end);
        default:
            return -1;
        }
    } catch (const std::bad_alloc&) {
        end = -1;
        return -1;
    }
}

// ---- the one-pass start search ----
//
// Every position of the text starts a candidate; the candidates run side by side as one set of
// active nodes, and each active node carries the smallest start among the candidates that reach
// it (a later candidate at the same node has exactly the same future, so only the leftmost one
// matters). The entries of a step are kept in the order of their starts: the candidates of the
// previous step are followed in that order, and the new candidate of this position comes last.
// The first accepting node seen gives a start that matches; the pass goes on only while
// candidates with a smaller start are alive. The cost is one closure per active node and step,
// whatever the length of a run of characters that keeps candidates alive.
int CMatcher::FindStart(int from)
{
    CEngine& e = *owner.m_engine;
    CProgram& prog = *e.root;
    CEngine::CScan& sc = e.scan;
    const int length = owner.m_length;
    const char16_t* text = owner.m_text;
    if (!text || from < 0 || from > length)
        return -1;
    const std::size_t nodeCount = prog.nodes.size();
    if (sc.stamp.size() != nodeCount) {
        sc.stamp.assign(nodeCount, 0);
        sc.pass = 0;
    }
    // Character tests go through the bit-mask graph's table when there is one (the same
    // answers as the hook, computed once per character).
    CFastGraph::CCharTable* table = nullptr;
    if (e.fastEnabled && typeid(owner) == typeid(CRegSearch))
        table = FastTable();
    const int words = e.fast.words;
    auto accepts = [&](int y, int n) {
        const char16_t c = text[n];
        if (table && c < kCharTableSize) {
            std::uint64_t* row = table->rows.data() + std::size_t(c) * std::size_t(words);
            if (!((table->known[c >> 6] >> (c & 63)) & 1)) {
                for (std::size_t x = 0; x < nodeCount; ++x)
                    if (prog.nodes[x].kind == KindChar && MatchChar(n, &c, prog.nodes[x].item))
                        row[x >> 6] |= std::uint64_t(1) << (x & 63);
                table->known[c >> 6] |= std::uint64_t(1) << (c & 63);
            }
            return ((row[y >> 6] >> (y & 63)) & 1) != 0;
        }
        return MatchChar(n, text + n, prog.nodes[y].item);
    };
    auto closure = [&](const std::vector<int>& list, int n, int label) {
        sc.stack.clear();
        sc.stack.emplace_back(&list, 0);
        while (!sc.stack.empty()) {
            auto& f = sc.stack.back();
            if (f.second >= f.first->size()) {
                sc.stack.pop_back();
                continue;
            }
            const int y = (*f.first)[f.second++];
            if (sc.stamp[y] == sc.pass)
                continue;
            sc.stamp[y] = sc.pass;
            const CNode& node = prog.nodes[y];
            if (node.kind == KindChar) {
                if (n < length && accepts(y, n)) {
                    sc.next.push_back(y);
                    sc.nextLabel.push_back(label);
                }
            } else if (node.kind == KindAssertion && TestAssertion(n, node.item)) {
                sc.next.push_back(y);
                sc.nextLabel.push_back(label);
                sc.stack.emplace_back(&node.next, 0);
            }
        }
    };
    // The table is the one the search filled before it came here (it is used under the same
    // condition there).
    const bool filter = e.startFilterPossible && e.fastEnabled && e.filterValid;
    auto canStart = [&](int n) {
        if (!filter)
            return true;
        if (n >= length)
            return false; // every start node needs a character
        const char16_t c = text[n];
        if (c < kCharTableSize)
            return ((e.filterLow[c >> 6] >> (c & 63)) & 1) != 0;
        for (int s : e.filterStart)
            if (MatchChar(n, text + n, prog.nodes[s].item))
                return true;
        return false;
    };
    constexpr int kNone = 0x7fffffff;
    int best = kNone;
    sc.cur.clear();
    sc.curLabel.clear();
    for (int n = from; n <= length; ++n) {
        if (sc.cur.empty() && best == kNone && filter) {
            // Nothing alive: go straight to the next position where a match can begin.
            while (n < length && !canStart(n))
                ++n;
            if (n >= length)
                break;
        }
        if (++sc.pass == 0) {
            std::fill(sc.stamp.begin(), sc.stamp.end(), 0u);
            sc.pass = 1;
        }
        sc.next.clear();
        sc.nextLabel.clear();
        for (std::size_t k = 0; k < sc.cur.size(); ++k) {
            if (sc.curLabel[k] >= best)
                break; // the rest starts no further left than the match already known
            const CNode& node = prog.nodes[sc.cur[k]];
            if (node.kind == KindChar)
                closure(node.next, n, sc.curLabel[k]);
        }
        if (best == kNone && canStart(n))
            closure(prog.start, n, n);
        for (std::size_t k = 0; k < sc.next.size(); ++k) {
            if (sc.nextLabel[k] >= best)
                break;
            if (prog.nodes[sc.next[k]].mayEnd) {
                best = sc.nextLabel[k];
                break;
            }
        }
        std::swap(sc.cur, sc.next);
        std::swap(sc.curLabel, sc.nextLabel);
        if (best != kNone && (sc.cur.empty() || sc.curLabel.front() >= best))
            break;
    }
    return best == kNone ? -1 : best;
}

} // namespace regexp_detail
