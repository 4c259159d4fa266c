// The matcher: simulates a compiled graph as the set of nodes active at each step, one input
// character per step, and keeps every step's entries with their predecessor links so that the
// captures can be computed over all paths that reach the accepted entry. Nothing here recurses
// on the input; only a lookaround runs its body as a nested attempt, at most four deep.

#include "patterns/RegExpInternal.h"

#include <algorithm>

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
        stack.push_back(CFrame{&node.next, 0, node.entry});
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
        const CCallContext context{caller, &prog, pred};
        int end = -1;
        const int r = m.Run(*node.body, n, end, &context);
        const bool positive = node.kind == KindLookahead || node.kind == KindLookbehind;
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

    // Closure from the successor list at position n with predecessor pred.
    void Closure(const std::vector<int>& list, int n, int pred)
    {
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
        stack.push_back(CFrame{&list, 0, pred});
        while (!stack.empty()) {
            CFrame& f = stack.back();
            if (f.index >= f.list->size()) {
                stack.pop_back();
                continue;
            }
            const int y = (*f.list)[f.index++];
            const int from = f.pred;
            ++work;
            CNode& node = prog.nodes[y];
            if (node.stamp == prog.pass) {
                if (node.entry >= 0)
                    AddLink(node.entry, from);
                else if (node.kind == KindBackReference)
                    BackReference(y, n, from);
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
                    Closure(prog.nodes[entry.node].next, n, e);
            } else if (prog.nodes[entry.node].kind == KindChar) {
                Closure(prog.nodes[entry.node].next, n, e);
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
        a.Closure(prog.start, position, -1);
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
        result = CRegExp::MatchNoneActive;
    } catch (const std::bad_alloc&) {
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

} // namespace regexp_detail
