/*
 * Turns the run of literals that a match has to begin with into a cheap search over the text.
 * FindLiteralPrefix walks the program for that run, and PrepareProbe expands each literal into the
 * units it accepts and picks two offsets to compare. ScanProbe then finds positions where both
 * offsets fit, and FindRun checks the rest of the run at each of them. A probe must be prepared
 * before it is scanned with, and it depends on the case flag it was prepared for.
 * FindStartAssertion and FindBeforeRequired read other facts from the same node graph: a lone
 * opening assertion, and the characters passed before a required literal.
 */
#include "patterns/RegExpScan.h"

#include "patterns/CharClasses.h"
#include "patterns/RegExpInternal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace regexp_detail {

namespace {

// Rough frequency of a unit in Hungarian prose, per 10,000 units: the scan compares the two
// rarest units of a prefix, so that few positions pass both compares.
int RegExpScanFrequency(char16_t c)
{
    // a..z
    static constexpr short kRegExpScanLatin[26] = {900, 190, 50,  180, 990, 90,  320, 130, 420, 120, 470, 560, 340,
                                                   540, 380, 100, 1,   440, 590, 720, 110, 190, 1,   1,   210, 430};
    if (c == u' ')
        return 1500;
    if (c >= u'0' && c <= u'9')
        return 40;
    if (c == u'.' || c == u',')
        return 100;
    // Has to come before the table lookup below, which has no entry for such a unit.
    if (c >= kCharTableSize)
        return 5;
    const char16_t lower = LowerCaseTable[c];
    const int divisor = lower != c ? 10 : 1; // capitals are rarer than their small letters
    int f = 10;
    if (lower >= u'a' && lower <= u'z') {
        f = kRegExpScanLatin[lower - u'a'];
    } else {
        switch (lower) {
        case 0xE1: f = 360; break; // á
        case 0xE9: f = 390; break; // é
        case 0xED: f = 40; break;  // í
        case 0xF3: f = 90; break;  // ó
        case 0xF6: f = 100; break; // ö
        case 0x151: f = 90; break; // ő
        case 0xFA: f = 30; break;  // ú
        case 0xFC: f = 50; break;  // ü
        case 0x171: f = 10; break; // ű
        default: break;
        }
    }
    // With e at 990, a small e scores 991 and a capital E 990 / 10 + 1 = 100. The 1 added keeps
    // every score above zero, so each further unit in a set raises the set's sum.
    return f / divisor + 1;
}

bool RegExpScanIn(const CScanUnits& set, char16_t c)
{
    for (int k = 0; k < set.count; ++k)
        if (set.units[std::size_t(k)] == c)
            return true;
    return false;
}

// The SSE2 loop for unit sets of at most NA and NB members (shorter sets repeat their first unit).
template <int NA, int NB>
int RegExpScanVector(const char16_t* text, int from, int last, const CPrefixProbe& probe)
{
#if !defined(__SSE2__)
    // Without SSE2 (not an x86-64 build), one position at a time.
    for (int p = from; p <= last; ++p)
        if (RegExpScanIn(probe.a, text[p + probe.offsetA]) && RegExpScanIn(probe.b, text[p + probe.offsetB]))
            return p;
    return -1;
#else
    __m128i a[NA];
    __m128i b[NB];
    // A set of three runs in the four-slot version, so its fourth slot repeats units[0]. Taking
    // units[3] instead would compare against a unit that is not in the set.
    for (int k = 0; k < NA; ++k)
        a[k] = _mm_set1_epi16(short(probe.a.units[std::size_t(k < probe.a.count ? k : 0)]));
    for (int k = 0; k < NB; ++k)
        b[k] = _mm_set1_epi16(short(probe.b.units[std::size_t(k < probe.b.count ? k : 0)]));
    const char16_t* pa = text + probe.offsetA;
    const char16_t* pb = text + probe.offsetB;
    // Bit pair 2k of the mask: position at + k passes both compares.
    auto maskAt = [&](int at) {
        // Unaligned loads, since a position can fall on any char16_t. Each reads eight units, so
        // at + 7 must not exceed last if the reads are to stay within the promised bound.
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + at));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + at));
        __m128i ma = _mm_cmpeq_epi16(va, a[0]);
        for (int k = 1; k < NA; ++k)
            ma = _mm_or_si128(ma, _mm_cmpeq_epi16(va, a[k]));
        __m128i mb = _mm_cmpeq_epi16(vb, b[0]);
        for (int k = 1; k < NB; ++k)
            mb = _mm_or_si128(mb, _mm_cmpeq_epi16(vb, b[k]));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
    };
    int p = from;
    // A full block fits only while its eighth position is still within last. The byte mask has two
    // bits per unit, so the lowest set bit halved is the first matching position in the block.
    for (; p + 7 <= last; p += 8)
        if (const unsigned mask = maskAt(p))
            return p + (__builtin_ctz(mask) >> 1);
    if (p <= last && last - 7 >= from) {
        // The last eight positions once more, those before p (already passed) masked off.
        const int q = last - 7;
        // With from 0 and last 9, the loop leaves p at 8 and q is 2. The shift by 12 clears the
        // bits of positions 2 to 7 and keeps those of 8 and 9.
        const unsigned mask = maskAt(q) & (0xffffu << (2 * (p - q)));
        return mask ? q + (__builtin_ctz(mask) >> 1) : -1;
    }
    // Reached with work left only when the whole range holds fewer than eight positions, where a
    // block would read past the end.
    for (; p <= last; ++p)
        if (RegExpScanIn(probe.a, pa[p]) && RegExpScanIn(probe.b, pb[p]))
            return p;
    return -1;
#endif
}

// Second half of the dispatch begun in ScanProbe: set sizes become template arguments, so the
// inner compare loops have fixed lengths. Three units share the version for four.
template <int NA>
int RegExpScanVectorB(const char16_t* text, int from, int last, const CPrefixProbe& probe)
{
    if (probe.b.count == 1)
        return RegExpScanVector<NA, 1>(text, from, last, probe);
    if (probe.b.count == 2)
        return RegExpScanVector<NA, 2>(text, from, last, probe);
    return RegExpScanVector<NA, 4>(text, from, last, probe);
}

// Collects the units that fold equal to c, in ascending order. A unit outside the fold table
// stands only for itself, even when case is ignored.
bool RegExpScanUnitsOf(char16_t c, bool caseSensitive, CScanUnits& out)
{
    out.count = 0;
    if (caseSensitive || c >= kCharTableSize) {
        out.units[0] = c;
        out.count = 1;
        return true;
    }
    for (char16_t u = 0; u < kCharTableSize; ++u) {
        if (HungarianFoldWeights[u] != HungarianFoldWeights[c])
            continue;
        // A fifth unit does not fit. The set is emptied rather than cut short, because a partial
        // set would make the scan miss matches; a count of 0 marks the literal as unusable for a
        // probe.
        if (out.count == CScanUnits::kMaxUnits) {
            out.count = 0;
            return false;
        }
        out.units[std::size_t(out.count++)] = u;
    }
    return out.count > 0;
}

// Keeps the two lowest scores in one pass. For single-unit sets t, h, e (721, 131, 991), h becomes
// best and pushes t down to second, and e changes nothing, giving offsets 1 and 0. On a tie the
// earlier literal stays.
void RegExpScanChooseProbe(const std::vector<CScanUnits>& sets, CPrefixProbe& probe)
{
    probe.valid = true;
    probe.usable = false;
    int best = -1;
    int second = -1;
    long bestScore = 0;
    long secondScore = 0;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        if (sets[k].count == 0)
            continue;
        // The scores are summed because a position passes when any unit of the set is there.
        long score = 0;
        for (int m = 0; m < sets[k].count; ++m)
            score += RegExpScanFrequency(sets[k].units[std::size_t(m)]);
        if (best < 0 || score < bestScore) {
            second = best;
            secondScore = bestScore;
            best = int(k);
            bestScore = score;
        } else if (second < 0 || score < secondScore) {
            second = int(k);
            secondScore = score;
        }
    }
    if (best < 0)
        return;
    // With one usable literal, both compares test the same offset, so the scan needs no separate
    // single-compare path.
    if (second < 0)
        second = best;
    probe.offsetA = best;
    probe.offsetB = second;
    probe.a = sets[std::size_t(best)];
    probe.b = sets[std::size_t(second)];
    probe.usable = true;
}

} // namespace

std::vector<int> FindLiteralPrefix(const CProgram& program, const std::vector<int>& filterStart, bool filterPossible)
{
    std::vector<int> prefix;
    // A second possible first node would mean that no single literal begins every match.
    if (!filterPossible || filterStart.size() != 1 || program.direction != 0)
        return prefix;
    int y = filterStart.front();
    while (y >= 0 && std::size_t(y) < program.nodes.size()) {
        const CNode& node = program.nodes[std::size_t(y)];
        if (node.kind != KindChar || node.item.type != RegLiteral)
            break;
        prefix.push_back(y);
        // The node is already in the prefix, since every match passes it. What follows is not
        // certain if a match may end here or the path forks. The cap of 16 also ends a walk that
        // leads back to itself.
        if (node.mayEnd || node.next.size() != 1 || prefix.size() >= 16)
            break;
        y = node.next.front();
    }
    return prefix;
}

int FindStartAssertion(const CProgram& program)
{
    if (program.direction != 0 || program.start.size() != 1)
        return -1;
    const int y = program.start.front();
    if (y < 0 || std::size_t(y) >= program.nodes.size() || program.nodes[std::size_t(y)].kind != KindAssertion)
        return -1;
    return y;
}

// Walks the graph from the start nodes, collecting character nodes and passing through assertions.
// An early return leaves beforeValid false with beforeRequired possibly half filled, so the list
// counts only when the flag is set.
void FindBeforeRequired(const CProgram& program, const std::vector<std::vector<int>>& chains, CLiteralScan& scan)
{
    scan.beforeValid = false;
    scan.beforeRequired.clear();
    scan.beforeTables = {};
    if (chains.empty() || program.direction != 0)
        return;
    std::vector<char> seen(program.nodes.size(), 0);
    for (const std::vector<int>& chain : chains) {
        if (chain.empty() || chain.front() < 0 || std::size_t(chain.front()) >= program.nodes.size())
            return;
        seen[std::size_t(chain.front())] = 1; // the walk stops at a chain's first node
    }
    std::vector<int> stack(program.start.begin(), program.start.end());
    while (!stack.empty()) {
        const int y = stack.back();
        stack.pop_back();
        if (y < 0 || std::size_t(y) >= program.nodes.size())
            return;
        // Covers both loops in the graph and the chain heads marked above, which are neither
        // collected nor walked past.
        if (seen[std::size_t(y)])
            continue;
        seen[std::size_t(y)] = 1;
        const CNode& node = program.nodes[std::size_t(y)];
        if (node.kind == KindChar)
            scan.beforeRequired.push_back(y);
        else if (node.kind != KindAssertion)
            return;
        for (int z : node.next)
            stack.push_back(z);
    }
    scan.beforeValid = true;
}

void PrepareProbe(const CProgram& program, const std::vector<int>& prefix, bool caseSensitive,
                  CPrefixProbe& probe)
{
    std::vector<CScanUnits> sets(prefix.size());
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const RS_ITEM& item = program.nodes[std::size_t(prefix[k])].item;
        // The item's own case rule wins over the search's (as CRegExp::ItemIsCaseSensitive).
        bool cs = caseSensitive;
        if (item.mode & RegModeCaseSensitive)
            cs = true;
        else if (item.mode & RegModeCaseInsensitive)
            cs = false;
        // The result can be ignored: a literal with too many units leaves a count of 0, which the
        // probe choice skips and the check below detects.
        RegExpScanUnitsOf(item.character, cs, sets[k]);
    }
    // Must run before sets is moved into probe.all, as it copies the two chosen sets out of it.
    RegExpScanChooseProbe(sets, probe);
    bool all = true;
    for (const CScanUnits& set : sets)
        all = all && set.count > 0;
    if (all)
        probe.all = std::move(sets);
}

// Reads up to text[last + size - 1], so last must leave room for the whole run. Searching for
// "the" in "tho the", the probe passes at 0, the third literal fails on o, and the scan resumes at
// 1 to find 4.
int FindRun(const char16_t* text, int from, int last, const CPrefixProbe& probe)
{
    const std::size_t size = probe.all.size();
    while (from <= last) {
        const int p = ScanProbe(text, from, last, probe);
        if (p < 0)
            return -1;
        std::size_t k = 0;
        while (k < size && RegExpScanIn(probe.all[k], text[std::size_t(p) + k]))
            ++k;
        if (k == size)
            return p;
        // Nothing is skipped, since p was the first position from the old start to pass the probe.
        from = p + 1;
    }
    return -1;
}

// The compare loops run over whole texts: the function starts on a 64-byte line, so that where its
// loops fall against the lines (a loop across two lines ran at half speed) does not change with
// the code around it.
#if defined(__GNUC__)
__attribute__((aligned(64)))
#endif
int ScanProbe(const char16_t* text, int from, int last, const CPrefixProbe& probe)
{
    if (from > last)
        return -1;
    // Expects a usable probe, whose two sets each hold at least one unit.
    if (probe.a.count == 1)
        return RegExpScanVectorB<1>(text, from, last, probe);
    if (probe.a.count == 2)
        return RegExpScanVectorB<2>(text, from, last, probe);
    return RegExpScanVectorB<4>(text, from, last, probe);
}

} // namespace regexp_detail
