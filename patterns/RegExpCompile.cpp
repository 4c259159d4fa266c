// The pattern parser and the building of the compiled graphs. The parser keeps an explicit
// stack of open groups (no recursion on the pattern's nesting); repetitions are expanded into
// copies, and every graph is bounded by the limits of CRegExp.

#include "patterns/CharClasses.h"
#include "patterns/RegExpInternal.h"

#include <algorithm>

namespace regexp_detail {

namespace {

constexpr QStringView kHungarianAlphabet =
    u"AÁBCDEÉFGHIÍJKLMNOÓÖŐPQRSTUÚÜŰVWXYZaábcdeéfghiíjklmnoóöőpqrstuúüűvwxyz";
constexpr QStringView kDigitMembers = u"0123456789";
constexpr QStringView kWordMembers =
    u"_0123456789AÁBCDEÉFGHIÍJKLMNOÓÖŐPQRSTUÚÜŰVWXYZaábcdeéfghiíjklmnoóöőpqrstuúüűvwxyz";

// Total of the member characters of all bracket classes of one pattern.
constexpr int kMaxMemberChars = 1'000'000;
// Junction visits while the successor lists are computed.
constexpr long kMaxClosureWork = 20'000'000;

void SetBit(std::array<std::uint64_t, 6>& bits, unsigned c)
{
    bits[c >> 6] |= std::uint64_t(1) << (c & 63);
}

struct CFailed
{
};

// A node of the fragment graph: a junction (item -1) or the compiled node it stands for.
struct CGraphNode
{
    int item = -1;
    std::vector<int> out;
    unsigned stamp = 0;
};

// A fragment: entry and exit junctions, and the first graph node and compiled node created for
// it (everything created since belongs to it while it is the newest operand).
struct CFragment
{
    int in = -1;
    int out = -1;
    int gLo = 0;
    int iLo = 0;
};

// A graph under construction: the whole pattern or one lookaround body.
struct CBuilder
{
    std::shared_ptr<CProgram> program = std::make_shared<CProgram>();
    std::vector<CGraphNode> graph;
    std::vector<int> openCaptures;
};

enum FrameKind {
    FrameStart = 5,
    FramePlain = 10,
    FrameCapture = 11,
    FrameLookahead = 12,
    FrameNegLookahead = 13,
    FrameLookbehind = 14,
    FrameNegLookbehind = 15,
};

struct CFrame
{
    int kind = FrameStart;
    std::int32_t savedMode = 0;
    int captureIndex = -1;
    int gLo = 0;
    int iLo = 0;
    std::vector<CFragment> alternatives;
    CFragment seq;
    bool hasSeq = false;
    CFragment last;
    bool hasLast = false;
};

} // namespace

struct CCompiler
{
    CCompiler(CEngine& e, QStringView pattern)
        : engine(e), p(pattern)
    {
    }

    CEngine& engine;
    QStringView p;
    qsizetype i = 0;
    std::int32_t mode = 0;
    std::vector<CBuilder> builders; // back() is the graph in use; more than one inside lookarounds
    std::vector<CFrame> frames;
    std::vector<int> allOpenCaptures;
    long totalNodes = 0;
    long totalEdges = 0;
    long memberChars = 0;
    long closureWork = 0;

    [[noreturn]] static void Fail() { throw CFailed(); }

    CBuilder& B() { return builders.back(); }

    int NewGraphNode(int item = -1)
    {
        B().graph.push_back(CGraphNode{item, {}, 0});
        return int(B().graph.size()) - 1;
    }

    void Edge(int from, int to) { B().graph[from].out.push_back(to); }

    void CountNodes(long n)
    {
        totalNodes += n;
        if (totalNodes > CRegExp::kMaxNodes)
            Fail();
    }

    // A fragment with one compiled node.
    CFragment Atom(CNode node)
    {
        CountNodes(1);
        CBuilder& b = B();
        CFragment f;
        f.gLo = int(b.graph.size());
        f.iLo = int(b.program->nodes.size());
        node.enclosing = b.openCaptures;
        if (!node.enclosing.empty())
            b.program->hasCaptures = true;
        b.program->nodes.push_back(std::move(node));
        f.in = NewGraphNode();
        const int x = NewGraphNode(f.iLo);
        f.out = NewGraphNode();
        Edge(f.in, x);
        Edge(x, f.out);
        return f;
    }

    CFragment Concat(const CFragment& a, const CFragment& b)
    {
        Edge(a.out, b.in);
        return CFragment{a.in, b.out, a.gLo, a.iLo};
    }

    CFragment Optional(const CFragment& a)
    {
        const int in = NewGraphNode();
        const int out = NewGraphNode();
        Edge(in, a.in);
        Edge(in, out);
        Edge(a.out, out);
        return CFragment{in, out, a.gLo, a.iLo};
    }

    CFragment Star(const CFragment& a)
    {
        const int in = NewGraphNode();
        const int out = NewGraphNode();
        Edge(in, a.in);
        Edge(in, out);
        Edge(a.out, a.in);
        Edge(a.out, out);
        return CFragment{in, out, a.gLo, a.iLo};
    }

    CFragment Plus(const CFragment& a)
    {
        const int out = NewGraphNode();
        Edge(a.out, a.in);
        Edge(a.out, out);
        return CFragment{a.in, out, a.gLo, a.iLo};
    }

    // A deep copy of fragment a, which must be the newest one: its graph nodes [gLo, gEnd) and
    // compiled nodes [iLo, iEnd) are copied with their edges.
    CFragment Copy(const CFragment& a, int gEnd, int iEnd)
    {
        CBuilder& b = B();
        const int gBase = int(b.graph.size());
        const int iBase = int(b.program->nodes.size());
        CountNodes(iEnd - a.iLo);
        for (int k = a.iLo; k < iEnd; ++k) {
            CNode copy = b.program->nodes[k];
            b.program->nodes.push_back(std::move(copy));
        }
        for (int k = a.gLo; k < gEnd; ++k) {
            CGraphNode g;
            const CGraphNode& src = b.graph[k];
            g.item = src.item < 0 ? -1 : src.item - a.iLo + iBase;
            g.out.reserve(src.out.size());
            for (int t : src.out)
                g.out.push_back(t - a.gLo + gBase);
            b.graph.push_back(std::move(g));
        }
        return CFragment{a.in - a.gLo + gBase, a.out - a.gLo + gBase, gBase, iBase};
    }

    // Applies {m,n} (n -1: unbounded) to the frame's newest operand.
    void Repeat(CFrame& f, int m, int n)
    {
        if (!f.hasLast)
            Fail();
        CFragment a = f.last;
        if (m == 0 && n == 1) {
            f.last = Optional(a);
            return;
        }
        if (m == 0 && n < 0) {
            f.last = Star(a);
            return;
        }
        if (m == 1 && n < 0) {
            f.last = Plus(a);
            return;
        }
        if (m == 1 && n == 1)
            return;
        const int pieces = n < 0 ? m : n;
        const int gEnd = int(B().graph.size());
        const int iEnd = int(B().program->nodes.size());
        if (long(gEnd - a.gLo) * pieces > 4L * CRegExp::kMaxNodes + 64)
            Fail();
        std::vector<CFragment> parts{a};
        for (int k = 1; k < pieces; ++k)
            parts.push_back(Copy(a, gEnd, iEnd));
        if (n < 0)
            parts[pieces - 1] = Plus(parts[pieces - 1]);
        // The optional copies are nested, x(x(x)?)? rather than x?x?x?: the same texts with a
        // linear number of successor entries.
        const int required = n < 0 ? pieces : m;
        bool hasTail = false;
        CFragment tail;
        for (int k = pieces - 1; k >= required; --k) {
            tail = Optional(hasTail ? Concat(parts[k], tail) : parts[k]);
            hasTail = true;
        }
        CFragment whole = required > 0 ? parts[0] : tail;
        for (int k = 1; k < required; ++k)
            whole = Concat(whole, parts[k]);
        if (required > 0 && hasTail)
            whole = Concat(whole, tail);
        whole.gLo = a.gLo;
        whole.iLo = a.iLo;
        f.last = whole;
    }

    void PushOperand(const CFragment& fr)
    {
        CFrame& f = frames.back();
        if (f.hasLast) {
            f.seq = f.hasSeq ? Concat(f.seq, f.last) : f.last;
            f.hasSeq = true;
        }
        f.last = fr;
        f.hasLast = true;
    }

    // The frame's alternatives joined into one fragment; fails when the last alternative is empty.
    CFragment CloseAlternatives(CFrame& f)
    {
        if (!f.hasLast)
            Fail();
        CFragment cur = f.hasSeq ? Concat(f.seq, f.last) : f.last;
        if (f.alternatives.empty())
            return cur;
        f.alternatives.push_back(cur);
        const int in = NewGraphNode();
        const int out = NewGraphNode();
        for (const CFragment& alt : f.alternatives) {
            Edge(in, alt.in);
            Edge(alt.out, out);
        }
        return CFragment{in, out, f.gLo, f.iLo};
    }

    CNode Item(int type, char16_t c = 0, bool negated = false)
    {
        CNode node;
        node.kind = type == RegAssertion ? KindAssertion : KindChar;
        node.item.type = type;
        node.item.character = c;
        node.item.negated = negated;
        node.item.mode = mode & 0xf;
        return node;
    }

    void OpenFrame(int kind, std::int32_t savedMode)
    {
        if (int(frames.size()) > CRegExp::kMaxNesting)
            Fail();
        CFrame f;
        f.kind = kind;
        f.savedMode = savedMode;
        f.gLo = int(B().graph.size());
        f.iLo = int(B().program->nodes.size());
        frames.push_back(std::move(f));
    }

    void OpenLookaround(int kind, std::int32_t savedMode)
    {
        if (int(builders.size()) > CRegExp::kMaxLookaroundDepth)
            Fail();
        builders.emplace_back();
        OpenFrame(kind, savedMode);
    }

    // ")": closes the innermost group; its body becomes the newest operand.
    void CloseGroup()
    {
        if (frames.size() < 2)
            Fail();
        CFrame& f = frames.back();
        const CFragment body = CloseAlternatives(f);
        const int kind = f.kind;
        const std::int32_t saved = f.savedMode;
        const int capture = f.captureIndex;
        frames.pop_back();
        mode = saved;
        if (kind == FrameCapture) {
            B().openCaptures.pop_back();
            allOpenCaptures.pop_back();
            (void)capture;
        }
        if (kind >= FrameLookahead) {
            std::shared_ptr<CProgram> program = FinishGraph(body, kind >= FrameLookbehind ? 1 : 0);
            builders.pop_back();
            CNode node;
            node.kind = kind == FrameLookahead      ? KindLookahead
                        : kind == FrameNegLookahead ? KindNegLookahead
                        : kind == FrameLookbehind   ? KindLookbehind
                                                    : KindNegLookbehind;
            node.item.type = RegAssertion;
            node.item.mode = mode & 0xf;
            node.body = std::move(program);
            const bool bodyCaptures = node.body->hasCaptures;
            PushOperand(Atom(std::move(node)));
            if (bodyCaptures)
                B().program->hasCaptures = true;
            return;
        }
        PushOperand(body);
    }

    // Successor lists of the builder's compiled nodes for the fragment, in the direction given.
    std::shared_ptr<CProgram> FinishGraph(const CFragment& root, int direction)
    {
        CBuilder& b = B();
        CProgram& prog = *b.program;
        std::vector<CGraphNode>& g = b.graph;
        const int nodeCount = int(prog.nodes.size());
        std::vector<int> itemGraphNode(nodeCount, -1);
        for (int k = 0; k < int(g.size()); ++k)
            if (g[k].item >= 0)
                itemGraphNode[g[k].item] = k;
        unsigned stamp = 0;
        std::vector<int> stack;
        // Compiled nodes reachable from the edges of graph node from through junctions only.
        auto walk = [&](int from, std::vector<int>& out, bool& reachesEnd) {
            ++stamp;
            reachesEnd = false;
            stack.clear();
            for (auto it = g[from].out.rbegin(); it != g[from].out.rend(); ++it)
                stack.push_back(*it);
            while (!stack.empty()) {
                const int k = stack.back();
                stack.pop_back();
                if (g[k].stamp == stamp)
                    continue;
                g[k].stamp = stamp;
                if (++closureWork > kMaxClosureWork)
                    Fail();
                if (g[k].item >= 0) {
                    out.push_back(g[k].item);
                    continue;
                }
                if (k == root.out)
                    reachesEnd = true;
                for (auto it = g[k].out.rbegin(); it != g[k].out.rend(); ++it)
                    if (g[*it].stamp != stamp)
                        stack.push_back(*it);
            }
            totalEdges += long(out.size());
            if (totalEdges > CRegExp::kMaxEdges)
                Fail();
        };
        bool startMayEnd = false;
        std::vector<int> start;
        // The entry itself may be the exit (a graph with nothing in it is never built here).
        {
            CGraphNode entry;
            entry.out = {root.in};
            g.push_back(entry);
            walk(int(g.size()) - 1, start, startMayEnd);
            g.pop_back();
        }
        for (int x = 0; x < nodeCount; ++x) {
            bool mayEnd = false;
            std::vector<int> next;
            if (itemGraphNode[x] >= 0)
                walk(itemGraphNode[x], next, mayEnd);
            prog.nodes[x].next = std::move(next);
            prog.nodes[x].mayEnd = mayEnd;
        }
        if (direction == 1) {
            // The reverse graph: edges turned round, start and ends exchanged.
            std::vector<std::vector<int>> back(nodeCount);
            std::vector<bool> wasStart(nodeCount, false);
            for (int s : start)
                wasStart[s] = true;
            std::vector<int> newStart;
            for (int x = 0; x < nodeCount; ++x) {
                for (int y : prog.nodes[x].next)
                    back[y].push_back(x);
                if (prog.nodes[x].mayEnd)
                    newStart.push_back(x);
            }
            for (int x = 0; x < nodeCount; ++x) {
                prog.nodes[x].next = std::move(back[x]);
                prog.nodes[x].mayEnd = wasStart[x];
            }
            start = std::move(newStart);
        }
        prog.start = std::move(start);
        prog.direction = direction;
        (void)startMayEnd; // an empty match counts only through an assertion or lookaround
        std::shared_ptr<CProgram> result = b.program;
        g.clear();
        g.shrink_to_fit();
        return result;
    }

    char16_t At(qsizetype k) const { return k < p.size() ? p[k].unicode() : char16_t(0); }
    bool AtEnd(qsizetype k) const { return k >= p.size(); }

    // "\x" with 1 to 4 hex digits at i (pointing at the "x"); the value, or 0 (i unchanged) when
    // no digit follows.
    int ReadHex(qsizetype& k)
    {
        qsizetype j = k + 1;
        int value = 0;
        int digits = 0;
        while (digits < 4 && !AtEnd(j) && HexDigit(At(j)) >= 0) {
            value = value * 16 + HexDigit(At(j));
            ++j;
            ++digits;
        }
        if (digits == 0 || value == 0)
            return 0;
        k = j;
        return value;
    }

    void ParseEscape()
    {
        // i points after the backslash.
        if (AtEnd(i)) {
            PushOperand(Atom(Item(RegLiteral, u'\\')));
            return;
        }
        const char16_t c = At(i);
        switch (c) {
        case u'$': case u'(': case u')': case u'*': case u'+': case u'.': case u'?':
        case u'[': case u'\\': case u'^': case u'{': case u'|':
            ++i;
            PushOperand(Atom(Item(RegLiteral, c)));
            return;
        case u'A': case u'B': case u'Z': case u'b': case u'h':
            ++i;
            PushOperand(Atom(Item(RegAssertion, c)));
            return;
        case u'n': ++i; PushOperand(Atom(Item(RegLiteral, u'\n'))); return;
        case u'r': ++i; PushOperand(Atom(Item(RegLiteral, u'\r'))); return;
        case u't': ++i; PushOperand(Atom(Item(RegLiteral, u'\t'))); return;
        case u'd': ++i; PushOperand(Atom(Item(RegDigit))); return;
        case u's': ++i; PushOperand(Atom(Item(RegBlank))); return;
        case u'w': ++i; PushOperand(Atom(Item(RegWord))); return;
        case u'D': ++i; PushOperand(Atom(Item(RegDigit, 0, true))); return;
        case u'S': ++i; PushOperand(Atom(Item(RegBlank, 0, true))); return;
        case u'W': ++i; PushOperand(Atom(Item(RegWord, 0, true))); return;
        case u'x': {
            const int value = ReadHex(i);
            if (value != 0) {
                PushOperand(Atom(Item(RegLiteral, char16_t(value))));
                return;
            }
            break; // a literal backslash; the "x" is read again
        }
        default:
            break;
        }
        PushOperand(Atom(Item(RegLiteral, u'\\')));
    }

    void AddMembers(QString& members, QStringView add)
    {
        memberChars += add.size();
        if (memberChars > kMaxMemberChars)
            Fail();
        members.append(add);
    }

    void ParseBracket()
    {
        // i points after "[".
        CNode node = Item(RegSet);
        QString members;
        bool first = true;
        // The single member just before the current token (for ranges), -1 when none.
        int prevSingle = -1;
        for (;;) {
            if (AtEnd(i))
                Fail();
            char16_t c = At(i);
            if (c == u']') {
                ++i;
                break;
            }
            // Only one "^" negates: a second one in first place is a member, so that "[^^]"
            // means every character but "^" rather than an empty class.
            if (first && c == u'^' && !node.item.negated) {
                node.item.negated = true;
                ++i;
                continue; // the next token still counts as first
            }
            if (c == u'-' && !first) {
                if (prevSingle < 0)
                    Fail();
                ++i;
                if (AtEnd(i) || At(i) == u']')
                    Fail();
                if (At(i) == u'-') {
                    ++i; // "--": no range
                    prevSingle = -1;
                    first = false;
                    continue;
                }
                int single = -1;
                ReadBracketToken(node, members, &single);
                if (single < 0)
                    Fail(); // a class escape after "-"
                // The range replaces nothing: the first end is a member already.
                AddRange(members, char16_t(prevSingle), char16_t(single));
                prevSingle = -1;
                first = false;
                continue;
            }
            int single = -1;
            ReadBracketToken(node, members, &single);
            if (single >= 0)
                members.append(QChar(char16_t(single)));
            prevSingle = single;
            first = false;
        }
        node.item.members = members;
        auto tables = std::make_shared<CSetTables>();
        if (!members.isEmpty())
            tables->members = std::make_unique<CCharSet>(members);
        for (const QString& s : std::as_const(node.item.complementSets))
            tables->complements.emplace_back(s);
        node.item.prepared = std::move(tables);
        PushOperand(Atom(std::move(node)));
    }

    // One token inside brackets at i: a single character (in *single, not yet added) or a class
    // escape (members or complement sets added, *single stays -1).
    void ReadBracketToken(CNode& node, QString& members, int* single)
    {
        const char16_t c = At(i);
        if (c != u'\\') {
            ++i;
            *single = c;
            return;
        }
        const char16_t e = At(i + 1);
        if (AtEnd(i + 1)) {
            ++i;
            *single = u'\\';
            return;
        }
        switch (e) {
        case u'-': case u'\\': case u']': case u'^':
            i += 2; *single = e; return;
        case u'n': i += 2; *single = u'\n'; return;
        case u'r': i += 2; *single = u'\r'; return;
        case u't': i += 2; *single = u'\t'; return;
        case u'd': i += 2; AddMembers(members, kDigitMembers); return;
        case u's': i += 2; AddMembers(members, BlankChars()); return;
        case u'w': i += 2; AddMembers(members, kWordMembers); return;
        case u'D': i += 2; node.item.complementSets.append(kDigitMembers.toString()); return;
        case u'S': i += 2; node.item.complementSets.append(BlankChars()); return;
        case u'W': i += 2; node.item.complementSets.append(kWordMembers.toString()); return;
        case u'x': {
            qsizetype k = i + 1;
            const int value = ReadHex(k);
            if (value != 0) {
                i = k;
                *single = value;
                return;
            }
            break;
        }
        default:
            break;
        }
        ++i; // a backslash; the next character is read again as a token
        *single = u'\\';
    }

    void AddRange(QString& members, char16_t a, char16_t b)
    {
        const qsizetype ia = kHungarianAlphabet.indexOf(QChar(a));
        const qsizetype ib = kHungarianAlphabet.indexOf(QChar(b));
        if (ia >= 0 && ib >= 0) {
            if (ib < ia)
                Fail();
            AddMembers(members, kHungarianAlphabet.mid(ia, ib - ia + 1));
            return;
        }
        if (b < a)
            Fail();
        QString range;
        for (unsigned c = a; c <= b; ++c)
            range.append(QChar(char16_t(c)));
        AddMembers(members, range);
    }

    void ParseRepeat()
    {
        // i points after "{".
        long m = -1;
        long n = -1;
        bool comma = false;
        bool digitsAfterComma = false;
        for (;;) {
            if (AtEnd(i))
                Fail();
            const char16_t c = At(i++);
            if (c >= u'0' && c <= u'9') {
                long& v = comma ? n : m;
                v = (v < 0 ? 0 : v) * 10 + (c - u'0');
                if (v > CRegExp::kMaxRepeat)
                    Fail();
                if (comma)
                    digitsAfterComma = true;
            } else if (c == u',' && !comma) {
                if (m < 0)
                    Fail();
                comma = true;
            } else if (c == u'}') {
                break;
            } else {
                Fail();
            }
        }
        if (m < 0)
            Fail();
        if (!comma)
            n = m;
        else if (!digitsAfterComma)
            n = -1;
        if (n == 0 || (n >= 0 && n < m))
            Fail();
        Repeat(frames.back(), int(m), int(n));
    }

    // Characters up to the terminator (not included); i moves past the terminator.
    QString ReadName(char16_t terminator)
    {
        const qsizetype end = p.indexOf(QChar(terminator), i);
        if (end < 0 || end == i)
            Fail();
        QString name = p.mid(i, end - i).toString();
        i = end + 1;
        return name;
    }

    void ParseGroup()
    {
        // i points after "(".
        const std::int32_t saved = mode;
        if (At(i) != u'?' || AtEnd(i)) {
            OpenFrame(FramePlain, saved);
            return;
        }
        ++i;
        const char16_t c = At(i);
        if (AtEnd(i))
            Fail();
        if (c == u':') {
            ++i;
            OpenFrame(FramePlain, saved);
            mode |= RegModeCaptureOff;
            return;
        }
        if (c == u'=' || c == u'!') {
            ++i;
            OpenLookaround(c == u'=' ? FrameLookahead : FrameNegLookahead, saved);
            return;
        }
        if (c == u'<' || c == 0xAB || c == 0x2039) {
            ++i;
            const char16_t d = At(i);
            if (AtEnd(i) || (d != u'=' && d != u'!'))
                Fail();
            ++i;
            OpenLookaround(d == u'=' ? FrameLookbehind : FrameNegLookbehind, saved);
            return;
        }
        if (c == u'i' || c == u'-') {
            const bool off = c == u'-';
            if (off) {
                ++i;
                if (At(i) != u'i' || AtEnd(i))
                    Fail();
            }
            ++i;
            const char16_t t = At(i);
            if (AtEnd(i) || (t != u')' && t != u':'))
                Fail();
            ++i;
            const std::int32_t newMode = off ? ((mode & ~0xe) | RegModeCaseSensitive)
                                             : ((mode & ~0xd) | RegModeCaseInsensitive);
            if (t == u':') {
                OpenFrame(FramePlain, saved);
            }
            mode = newMode; // "(?i)": up to the end of the enclosing group
            return;
        }
        if (c == u'P') {
            ++i;
            const char16_t d = At(i);
            if (AtEnd(i))
                Fail();
            if (d == u'<' || d == 0xAB || d == 0x2039) {
                ++i;
                const char16_t close = d == u'<' ? u'>' : d == 0xAB ? char16_t(0xBB) : char16_t(0x203A);
                const QString name = ReadName(close);
                if (mode & RegModeCaptureOff) {
                    OpenFrame(FramePlain, saved);
                    return;
                }
                const int index = engine.captures.Declare(name);
                OpenFrame(FrameCapture, saved);
                frames.back().captureIndex = index;
                B().openCaptures.push_back(index);
                allOpenCaptures.push_back(index);
                return;
            }
            if (d == u'=') {
                ++i;
                const QString name = ReadName(u')');
                if (mode & RegModeCaptureOff)
                    return; // dropped: matches the empty string
                const int index = engine.captures.Declare(name);
                if (std::find(allOpenCaptures.begin(), allOpenCaptures.end(), index) != allOpenCaptures.end())
                    Fail();
                CNode node;
                node.kind = KindBackReference;
                node.item.type = RegBackReference;
                node.item.mode = mode & 0xf;
                node.refCapture = index;
                PushOperand(Atom(std::move(node)));
                return;
            }
        }
        Fail();
    }

    void Parse()
    {
        builders.emplace_back();
        OpenFrame(FrameStart, 0);
        while (!AtEnd(i)) {
            const char16_t c = At(i);
            CFrame& f = frames.back();
            switch (c) {
            case u'^': case u'$':
                ++i;
                PushOperand(Atom(Item(RegAssertion, c)));
                break;
            case u'.':
                ++i;
                PushOperand(Atom(Item(RegAnyChar)));
                break;
            case u'*': case u'+': case u'?':
                if (i == 0) {
                    ++i;
                    PushOperand(Atom(Item(RegLiteral, c)));
                    break;
                }
                ++i;
                Repeat(f, c == u'+' ? 1 : 0, c == u'?' ? 1 : -1);
                break;
            case u'{':
                ++i;
                ParseRepeat();
                break;
            case u'|': {
                ++i;
                if (!f.hasLast)
                    Fail();
                f.alternatives.push_back(f.hasSeq ? Concat(f.seq, f.last) : f.last);
                f.hasSeq = f.hasLast = false;
                break;
            }
            case u'(':
                ++i;
                ParseGroup();
                break;
            case u')':
                ++i;
                CloseGroup();
                break;
            case u'[':
                ++i;
                ParseBracket();
                break;
            case u'\\':
                ++i;
                ParseEscape();
                break;
            default:
                ++i;
                PushOperand(Atom(Item(RegLiteral, c)));
                break;
            }
        }
        if (frames.size() != 1)
            Fail(); // a group left open
        CFrame& top = frames.back();
        if (!top.hasLast && top.alternatives.empty()) {
            // An empty pattern: compiled, matches nowhere.
            engine.root = B().program;
            return;
        }
        const CFragment whole = CloseAlternatives(top);
        engine.root = FinishGraph(whole, 0);
    }
};

CCharSet::CCharSet(QStringView chars)
{
    std::array<std::uint64_t, 6> weights{};
    for (QChar qc : chars) {
        const char16_t c = qc.unicode();
        if (c < kCharTableSize) {
            SetBit(exact, c);
            SetBit(weights, HungarianFoldWeights[c]);
        } else {
            high.push_back(c);
        }
    }
    for (unsigned c = 0; c < unsigned(kCharTableSize); ++c) {
        const unsigned w = HungarianFoldWeights[c];
        if (weights[w >> 6] & (std::uint64_t(1) << (w & 63)))
            SetBit(folded, c);
    }
    std::sort(high.begin(), high.end());
    high.erase(std::unique(high.begin(), high.end()), high.end());
}

bool CCharSet::Contains(char16_t c, bool caseSensitive) const
{
    if (c < kCharTableSize) {
        const auto& bits = caseSensitive ? exact : folded;
        return (bits[c >> 6] >> (c & 63)) & 1;
    }
    return std::binary_search(high.begin(), high.end(), c);
}

// Every match consumes its first character at its start through one of the character nodes
// found here, when the start reaches character nodes only through assertions and lookarounds
// (which consume nothing), and none of those can end the match or leads to anything else. False
// (no filter) otherwise. The walk keeps its own stack and visits each node once.
static bool FindFilterStart(const CProgram& program, std::vector<int>& chars)
{
    chars.clear();
    if (program.direction != 0 || program.start.empty())
        return false;
    std::vector<char> seen(program.nodes.size(), 0);
    std::vector<int> stack(program.start.rbegin(), program.start.rend());
    while (!stack.empty()) {
        const int y = stack.back();
        stack.pop_back();
        if (y < 0 || std::size_t(y) >= program.nodes.size())
            return false;
        if (seen[std::size_t(y)])
            continue;
        seen[std::size_t(y)] = 1;
        const CNode& node = program.nodes[std::size_t(y)];
        if (node.kind == KindChar) {
            chars.push_back(y);
            continue;
        }
        const bool zeroWidth = node.kind == KindAssertion || node.kind == KindLookahead ||
                               node.kind == KindNegLookahead || node.kind == KindLookbehind ||
                               node.kind == KindNegLookbehind;
        if (!zeroWidth || node.mayEnd)
            return false;
        for (auto it = node.next.rbegin(); it != node.next.rend(); ++it)
            stack.push_back(*it);
    }
    return !chars.empty();
}

// The lookbehind that alone begins every match, when its body is one character test (see
// CEngine::gateNode); -1 otherwise.
static int FindLookbehindGate(const CProgram& program)
{
    if (program.direction != 0 || program.start.size() != 1)
        return -1;
    const int y = program.start.front();
    if (y < 0 || std::size_t(y) >= program.nodes.size())
        return -1;
    const CNode& node = program.nodes[std::size_t(y)];
    if ((node.kind != KindLookbehind && node.kind != KindNegLookbehind) || !node.body)
        return -1;
    const CProgram& body = *node.body;
    if (body.direction != 1 || body.nodes.size() != 1 || body.start.size() != 1 || body.start.front() != 0)
        return -1;
    const CNode& test = body.nodes.front();
    if (test.kind != KindChar || !test.mayEnd || !test.next.empty())
        return -1;
    return y;
}

// The literal chain that begins at node y: y and the literal nodes after it, each the only
// successor of the one before, which cannot end the match there.
static std::vector<int> RequiredLiteralChain(const CProgram& program, int y)
{
    std::vector<int> chain;
    for (;;) {
        const CNode& node = program.nodes[std::size_t(y)];
        if (node.kind != KindChar || node.item.type != RegLiteral)
            break;
        chain.push_back(y);
        if (node.mayEnd || node.next.size() != 1 || int(chain.size()) >= 16)
            break;
        y = node.next.front();
        if (y < 0 || std::size_t(y) >= program.nodes.size())
            break;
    }
    return chain;
}

// True when every path from the start to a node that may end the match passes through a node
// marked in cut (a consuming character node). The walk keeps its own stack.
static bool RequiredLiteralIsCut(const CProgram& program, const std::vector<char>& cut)
{
    std::vector<char> seen(program.nodes.size(), 0);
    std::vector<int> stack;
    for (int s : program.start)
        stack.push_back(s);
    while (!stack.empty()) {
        const int y = stack.back();
        stack.pop_back();
        if (y < 0 || std::size_t(y) >= program.nodes.size())
            return false;
        if (seen[std::size_t(y)] || cut[std::size_t(y)])
            continue;
        seen[std::size_t(y)] = 1;
        const CNode& node = program.nodes[std::size_t(y)];
        if (node.mayEnd)
            return false;
        for (int z : node.next)
            stack.push_back(z);
    }
    return true;
}

// A small set of literal chains of which every match must contain one (CEngine::requiredChains):
// literal chains of at least two characters whose first nodes together cut every path to the
// end, made minimal by dropping the shortest chains while the rest still cut. Empty when the
// chains do not cut, or when there are too many to be worth a scan.
static std::vector<std::vector<int>> FindRequiredLiterals(const CProgram& program)
{
    constexpr std::size_t kMaxCandidates = 256;
    constexpr std::size_t kMaxChains = 8;
    std::vector<std::vector<int>> chains;
    if (program.direction != 0 || program.start.empty())
        return chains;
    std::vector<std::vector<int>> candidates;
    for (std::size_t y = 0; y < program.nodes.size(); ++y) {
        const CNode& node = program.nodes[y];
        if (node.kind != KindChar || node.item.type != RegLiteral)
            continue;
        std::vector<int> chain = RequiredLiteralChain(program, int(y));
        if (chain.size() < 2)
            continue;
        if (candidates.size() >= kMaxCandidates)
            return chains;
        candidates.push_back(std::move(chain));
    }
    std::vector<char> cut(program.nodes.size(), 0);
    for (const auto& c : candidates)
        cut[std::size_t(c.front())] = 1;
    if (candidates.empty() || !RequiredLiteralIsCut(program, cut))
        return chains;
    // Shortest chains first: they filter least. Ties keep the later node first out, so that of
    // two chains inside one literal run the inner (later) one goes before the one that begins it.
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (candidates[a].size() != candidates[b].size())
            return candidates[a].size() < candidates[b].size();
        return candidates[a].front() > candidates[b].front();
    });
    std::vector<char> kept(candidates.size(), 1);
    for (std::size_t k : order) {
        cut[std::size_t(candidates[k].front())] = 0;
        if (RequiredLiteralIsCut(program, cut))
            kept[k] = 0;
        else
            cut[std::size_t(candidates[k].front())] = 1;
    }
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (kept[k])
            chains.push_back(std::move(candidates[k]));
    if (chains.size() > kMaxChains)
        chains.clear();
    return chains;
}

void CEngine::Reset()
{
    compiled = false;
    root.reset();
    captures.Clear();
    trackLinks = false;
    startFilterPossible = false;
    filterStart.clear();
    gateNode = -1;
    literalScan.Clear();
    requiredChains.clear();
    requiredValid = false;
    filterValid = false;
    linear = false;
    gaveUp = false;
    fast = CFastGraph();
    dfa.Clear();
}

bool CompilePattern(CRegSearch&, CEngine& engine, QStringView pattern)
{
    engine.Reset();
    CCompiler compiler(engine, pattern);
    try {
        compiler.Parse();
    } catch (const CFailed&) {
        engine.Reset();
        return false;
    } catch (const std::bad_alloc&) {
        engine.Reset();
        return false;
    }
    engine.compiled = true;
    engine.trackLinks = !engine.captures.IsEmpty();
    engine.startFilterPossible = FindFilterStart(*engine.root, engine.filterStart);
    engine.gateNode = FindLookbehindGate(*engine.root);
    engine.literalScan.prefix = FindLiteralPrefix(*engine.root, engine.filterStart, engine.startFilterPossible);
    engine.literalScan.startAssertion = FindStartAssertion(*engine.root);
    engine.requiredChains = FindRequiredLiterals(*engine.root);
    FindBeforeRequired(*engine.root, engine.requiredChains, engine.literalScan);
    engine.linear = true;
    for (const CNode& node : engine.root->nodes)
        if (node.kind != KindChar && node.kind != KindAssertion)
            engine.linear = false;
    BuildFastGraph(engine);
    return true;
}

} // namespace regexp_detail
