#include "patterns/CRegSearch.h"

#include "patterns/CharClasses.h"
#include "patterns/RegExpInternal.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

using regexp_detail::CEngine;

// ---- CCaptures ----

int CCaptures::IndexOf(QStringView name) const
{
    for (int k = 0; k < int(m_items.size()); ++k)
        if (m_items[k].name == name)
            return k;
    return -1;
}

const CCapture* CCaptures::FindByName(QStringView name) const
{
    const int k = IndexOf(name);
    return k < 0 ? nullptr : &m_items[k];
}

int CCaptures::GetSpans(QStringView name, QList<CCapturePos>& out) const
{
    out.clear();
    if (const CCapture* c = FindByName(name))
        out = c->spans;
    return int(out.size());
}

QString CCaptures::FirstSpanText(QStringView name, QStringView text) const
{
    const CCapture* c = FindByName(name);
    if (!c || c->spans.isEmpty())
        return QString();
    const CCapturePos& s = c->spans.first();
    if (s.start < 0 || s.end < s.start || s.end >= text.size())
        return QString();
    return text.mid(s.start, s.end - s.start + 1).toString();
}

int CCaptures::Declare(const QString& name)
{
    const int k = IndexOf(name);
    if (k >= 0)
        return k;
    m_items.append(CCapture{name, {}});
    return int(m_items.size()) - 1;
}

void CCaptures::AddSpan(int index, int start, int end)
{
    if (index < 0 || index >= int(m_items.size()) || start < 0 || end < start)
        return;
    // The table is written only through data() (one detach check for the table, one for the
    // list).
    QList<CCapturePos>& spans = m_items.data()[index].spans;
    if (spans.isEmpty() || std::as_const(spans).last().end + 1 < start) {
        spans.emplaceBack(CCapturePos{start, end}); // the usual case: spans arrive in order
        return;
    }
    CCapturePos merged{start, end};
    QList<CCapturePos> kept;
    kept.reserve(spans.size() + 1);
    for (const CCapturePos& s : std::as_const(spans)) {
        // Overlapping or touching spans become one.
        if (s.end + 1 < merged.start || merged.end + 1 < s.start) {
            kept.append(s);
        } else {
            merged.start = std::min(merged.start, s.start);
            merged.end = std::max(merged.end, s.end);
        }
    }
    const auto at = std::lower_bound(kept.begin(), kept.end(), merged,
                                     [](const CCapturePos& a, const CCapturePos& b) { return a.start < b.start; });
    kept.insert(at, merged);
    spans = std::move(kept);
}

void CCaptures::ClearSpans()
{
    // Only lists that hold spans are written: a pattern without captures (or a search after a
    // failed one) then clears nothing, where a write would detach the table first.
    const qsizetype count = m_items.size();
    for (qsizetype k = 0; k < count; ++k) {
        if (!std::as_const(m_items)[k].spans.isEmpty()) {
            CCapture* items = m_items.data();
            for (; k < count; ++k)
                items[k].spans.clear(); // an empty list returns at once
            return;
        }
    }
}

void CCaptures::SetSpans(const regexp_detail::CSpan* spans, std::size_t count)
{
    // The usual case: every span is one that AddSpan keeps as it is (index in range, not empty), no
    // capture has two, each of those holds one span already in a list of its own, and every other
    // capture none; the spans are then written over the old ones in place (through the lists'
    // own storage, which nothing shares). Anything else goes the general way.
    const qsizetype size = m_items.size();
    constexpr qsizetype kMaxInPlace = 64;
    if (size > kMaxInPlace || !m_items.isDetached()) {
        AddSpansOneByOne(spans, count);
        return;
    }
    const CCapture* items = m_items.constData();
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const regexp_detail::CSpan& s = spans[k];
        if (s.capture < 0 || s.capture >= size || s.start < 0 || s.end < s.start || ((seen >> s.capture) & 1) ||
            items[s.capture].spans.size() != 1 || !items[s.capture].spans.isDetached()) {
            AddSpansOneByOne(spans, count);
            return;
        }
        seen |= std::uint64_t(1) << s.capture;
    }
    const std::uint64_t all = size == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << size) - 1;
    for (std::uint64_t rest = all & ~seen; rest; rest &= rest - 1) {
        if (!items[std::countr_zero(rest)].spans.isEmpty()) {
            AddSpansOneByOne(spans, count);
            return;
        }
    }
    for (std::size_t k = 0; k < count; ++k)
        *const_cast<CCapturePos*>(items[spans[k].capture].spans.constData()) = CCapturePos{spans[k].start, spans[k].end};
}

void CCaptures::AddSpansOneByOne(const regexp_detail::CSpan* spans, std::size_t count)
{
    ClearSpans();
    for (std::size_t k = 0; k < count; ++k)
        AddSpan(spans[k].capture, spans[k].start, spans[k].end);
}

// ---- CRegExp ----

CRegExp::CRegExp()
    : m_engine(std::make_unique<CEngine>())
{
}

CRegExp::~CRegExp() = default;

bool CRegExp::IsCompiled() const
{
    return m_engine->compiled && m_engine->root;
}

void CRegExp::SetInput(QStringView text, int length)
{
    m_text = reinterpret_cast<const char16_t*>(text.utf16());
    const int size = int(std::min<qsizetype>(text.size(), 0x7fffffff));
    m_length = (length < 0 || length > size) ? size : length;
    if (text.isNull())
        m_length = 0;
}

void CRegExp::SetSearchFlags(bool caseSensitive, bool shortestMatch)
{
    m_caseSensitive = caseSensitive;
    m_shortestMatch = shortestMatch;
}

void CRegExp::SetFastMatching(bool enabled)
{
    m_engine->fastEnabled = enabled;
}

void CRegExp::SetOnePassSearch(bool always)
{
    m_engine->onePassAlways = always;
}

bool CRegExp::HasFastMatching() const
{
    return IsCompiled() && m_engine->fast.usable;
}

bool CRegExp::GaveUp() const
{
    return m_engine->gaveUp;
}

const CCaptures& CRegExp::Captures() const
{
    return m_engine->captures;
}

int CRegExp::MatchAt(int position, int& end)
{
    m_engine->work = 0;
    m_engine->gaveUp = false;
    return Attempt(position, end);
}

int CRegExp::Attempt(int position, int& end)
{
    end = -1;
    if (!IsCompiled())
        return MatchNoneActive;
    regexp_detail::CMatcher matcher{*this, m_engine->trackLinks};
    int r = -1;
    // The bit-mask matcher relies on the hooks of CRegSearch, which ignore the position of a
    // character test.
    if (m_engine->fastEnabled && m_engine->fast.usable && typeid(*this) == typeid(CRegSearch))
        r = matcher.RunFast(position, end);
    if (r < 0)
        r = matcher.Run(*m_engine->root, position, end, nullptr);
    if (r == MatchFound && m_engine->trackLinks)
        m_engine->captures.SetSpans(m_engine->root->result.data(), m_engine->root->result.size());
    return r;
}

bool CRegExp::TestAssertion(int, const RS_ITEM&)
{
    return false;
}

bool CRegExp::CompareChars(const char16_t*, const char16_t*, const RS_ITEM&)
{
    return false;
}

bool CRegExp::MatchChar(int, const char16_t*, const RS_ITEM&)
{
    return false;
}

bool CRegExp::ItemIsCaseSensitive(const RS_ITEM& item) const
{
    if (item.mode & RegModeCaseSensitive)
        return true;
    if (item.mode & RegModeCaseInsensitive)
        return false;
    return m_caseSensitive;
}

// ---- CRegSearch ----

CRegSearch::CRegSearch() = default;

CRegSearch::CRegSearch(const QString& pattern, bool dotMatchesNewline)
{
    if (!pattern.isNull())
        Compile(pattern, false);
    m_dotMatchesNewline = dotMatchesNewline;
}

CRegSearch::~CRegSearch() = default;

bool CRegSearch::Compile(const QString& pattern, bool dotMatchesNewline)
{
    m_dotMatchesNewline = dotMatchesNewline;
    m_patternMode = 0;
    return regexp_detail::CompilePattern(*this, *m_engine, pattern);
}

namespace {

// The lazily built DFA serves patterns without lookarounds and back-references that have the
// bit-mask graph, with fast matching on and CRegSearch's own hooks (ownHooks); prepares its cache.
bool DfaServes(CEngine& e, bool ownHooks, regexp_detail::CMatcher& m)
{
    return ownHooks && e.fastEnabled && e.linear && e.fast.usable &&
           (e.dfa.Fits(m.CaseSensitive(), m.DotMatchesNewline(), CharClassGeneration()) || e.dfa.Prepare(m));
}

// An attempt at position decided by the DFA: 1 a match (end set, captures filled as an attempt of
// the bit-mask matcher fills them), 0 no match, -1 left to the matcher (the cache filled up,
// accepting nodes compete for the captures, or the attempt is long enough for the matcher's step
// table to reach its limit and give up: that must still happen). The steps are charged as work.
// quick: first try the cached transitions of the attempt's first characters (pays on short ranges
// dense with candidate starts that die at once; on long texts the words outlive it and the run
// would repeat it).
int DfaAttempt(CEngine& e, regexp_detail::CMatcher& m, int position, int& end, bool quick)
{
    long long steps = 0;
    const int r = quick && e.dfa.KnownNoMatch(m.Text(), m.Length(), position, steps)
                      ? regexp_detail::CLazyDfa::NoMatch
                      : e.dfa.Run(m, position, end, steps, e.trackLinks);
    e.work += steps;
    const bool tableLimit = e.trackLinks && steps > e.dfa.TableStepLimit();
    if (r == regexp_detail::CLazyDfa::NoMatch)
        return tableLimit ? -1 : 0;
    if (r != regexp_detail::CLazyDfa::Match)
        return -1;
    if (!e.trackLinks)
        return 1;
    if ((e.dfa.RunHasSegments() ? m.SegmentsToCaptures(position, end) : m.StepsToCaptures(position, end)) !=
        CRegExp::MatchFound)
        return -1;
    e.captures.SetSpans(e.root->result.data(), e.root->result.size());
    return 1;
}

bool InString(QStringView s, char16_t c, bool caseSensitive)
{
    for (QChar m : s)
        if (caseSensitive ? m.unicode() == c : FoldEqual(m.unicode(), c))
            return true;
    return false;
}

} // namespace

bool CRegSearch::MatchChar(int, const char16_t* p, const RS_ITEM& item)
{
    const char16_t c = *p;
    switch (item.type) {
    case RegLiteral:
        return ItemIsCaseSensitive(item) ? c == item.character : FoldEqual(c, item.character);
    case RegSet: {
        const bool cs = ItemIsCaseSensitive(item);
        // The class is the union of its members and of the complement of each "\\D", "\\S"
        // or "\\W" written in it; a negated class is the complement of that whole union.
        // A class that lists nothing matches nothing, negated or not.
        if (item.members.isEmpty() && item.complementSets.isEmpty())
            return false;
        if (const regexp_detail::CSetTables* t = item.prepared.get()) {
            bool in = t->members && t->members->Contains(c, cs);
            for (std::size_t k = 0; !in && k < t->complements.size(); ++k)
                in = !t->complements[k].Contains(c, cs);
            return in != item.negated;
        }
        bool in = !item.members.isEmpty() && InString(item.members, c, cs);
        for (qsizetype k = 0; !in && k < item.complementSets.size(); ++k)
            in = !InString(item.complementSets[k], c, cs);
        return in != item.negated;
    }
    case RegAnyChar:
        return m_dotMatchesNewline || (c != u'\r' && c != u'\n');
    case RegDigit:
        return IsDigitChar(c) != item.negated;
    case RegBlank:
        return IsBlankChar(c) != item.negated;
    case RegWord:
        return IsWordChar(c) != item.negated;
    default:
        return false;
    }
}

bool CRegSearch::TestAssertion(int p, const RS_ITEM& item)
{
    // The edges of the text are told by the position, not by a zero character: a NUL inside
    // the text is an ordinary character.
    const bool atStart = p < 1 || p > m_length || !m_text;
    const bool atEnd = p < 0 || p >= m_length || !m_text;
    const char16_t before = atStart ? char16_t(0) : m_text[p - 1];
    const char16_t at = atEnd ? char16_t(0) : m_text[p];
    switch (item.character) {
    case u'^':
        return atStart || before == u'\n';
    case u'$':
        return atEnd || at == u'\r';
    case u'A':
        return atStart;
    case u'Z':
        return atEnd;
    case u'b':
        return (!atStart && IsWordChar(before)) != (!atEnd && IsWordChar(at));
    case u'B':
        return (!atStart && IsWordChar(before)) == (!atEnd && IsWordChar(at));
    case u'h': {
        const bool b1 = atStart || IsBlankChar(before);
        const bool b2 = atEnd || IsBlankChar(at);
        return b1 != b2;
    }
    default:
        return false;
    }
}

bool CRegSearch::CompareChars(const char16_t* a, const char16_t* b, const RS_ITEM& item)
{
    return ItemIsCaseSensitive(item) ? *a == *b : FoldEqual(*a, *b);
}

bool CRegSearch::Search(QStringView text, int start, int length, int& matchStart, int& matchEnd,
                        bool caseSensitive, bool shortestMatch)
{
    matchStart = matchEnd = -1;
    CEngine& e = *m_engine;
    if (!e.compiled || !e.root || text.isNull() || start < 0)
        return false;
    // The range never reaches past the text.
    if (length > text.size())
        length = int(text.size());
    if (start >= length)
        return false;
    m_caseSensitive = caseSensitive;
    m_shortestMatch = shortestMatch;
    SetInput(text, length);
    e.work = 0;
    e.gaveUp = false;
    // The capture table holds the last attempt's results until the next attempt: a match writes
    // its spans over the old ones, and a search whose attempts all fail (or a pattern without
    // captures) leaves it empty, so that no caller reads an earlier match's spans as this
    // search's. A search that returned false above made no attempt and keeps the last spans.
    struct CSpansKept
    {
        CCaptures& table;
        bool kept = false;
        ~CSpansKept()
        {
            if (!kept)
                table.ClearSpans();
        }
    } spansKept{e.captures};
    const regexp_detail::CProgram& root = *e.root;
    // The scan for the literals every match must contain pays on short ranges (fields, addresses)
    // and for patterns with lookarounds or back-references, whose attempts are dear; a pattern
    // without them searches a long range in one linear pass, which the scan would only repeat.
    constexpr int kRequiredScanRange = 1024;
    const bool filter = e.startFilterPossible && e.fastEnabled;
    // Every match begins with a literal run: attempts start only where the run is found (the
    // character tests of CRegSearch's own hooks ignore the position, so the run's units can be
    // compared ahead of them). For a linear pattern that scan also stands for the required
    // literals' one.
    const regexp_detail::CPrefixProbe* prefix = nullptr;
    if (filter && !e.literalScan.prefix.empty() && typeid(*this) == typeid(CRegSearch)) {
        regexp_detail::CPrefixProbe& probe = e.literalScan.prefixProbes[caseSensitive ? 1 : 0];
        if (!probe.valid)
            regexp_detail::PrepareProbe(root, e.literalScan.prefix, caseSensitive, probe);
        if (probe.usable)
            prefix = &probe;
    }
    // One chain looked for with SSE2 is scanned on any range: the scan stops at the chain's first
    // occurrence, which lies before the end of any match, so a find-next loop pays one fast pass in
    // all (with several chains the scan may run past the match by up to a window).
    // The first start worth an attempt: a linear pattern's match cannot begin before the units
    // leading up to the first required chain (when no attempt on the range can reach the step
    // table's limit, so that passing over starts cannot hide a limit).
    int firstStart = start;
    if (e.fastEnabled && !e.requiredChains.empty()) {
        const bool requiredScan =
            !e.linear || (!prefix && (length - start <= kRequiredScanRange ||
                                      (e.requiredChains.size() == 1 && RequiredChainsScanned())));
        const bool bound = e.linear && e.literalScan.beforeValid &&
                           static_cast<long long>(root.nodes.size()) * (length - start + 1) <=
                               static_cast<long long>(CEngine::kMaxEntries);
        int first = -1;
        if (requiredScan && !HasRequiredLiteral(start, length, bound ? &first : nullptr))
            return false;
        if (first >= 0)
            firstStart = RequiredRunStart(start, first);
    }
    if (filter && !prefix && (!e.filterValid || e.filterCaseSensitive != caseSensitive ||
                   e.filterGeneration != CharClassGeneration())) {
        // Which characters below U+0180 can start a match; the others are tested as they come.
        e.filterLow.fill(0);
        for (char16_t c = 0; c < kCharTableSize; ++c) {
            for (int s : e.filterStart) {
                if (MatchChar(0, &c, root.nodes[s].item)) {
                    e.filterLow[c >> 6] |= std::uint64_t(1) << (c & 63);
                    break;
                }
            }
        }
        e.filterValid = true;
        e.filterCaseSensitive = caseSensitive;
        e.filterGeneration = CharClassGeneration();
        FillPairFilter();
    }
    const regexp_detail::CLiteralScan& scan = e.literalScan;
    const bool pairs = filter && !prefix && scan.pairValid;
    // Only for patterns whose attempts are exhaustive without a budget (see pairCovered).
    const bool continues = pairs && scan.continueValid && e.linear;
    int noMatchAt = -2; // the last start known to begin no match
    // Attempts from one start after another are quick on the usual short texts. Once they have
    // cost more than a few passes over the rest of the text would (a long run of characters
    // keeps every attempt alive), a pattern without back-references and lookarounds finishes
    // with the one pass that follows every start at once, so the whole search stays linear in
    // the text.
    // A lone lookbehind of one character at the start: its test, made here before each attempt.
    const regexp_detail::CNode* gate = nullptr;
    bool gatePositive = false;
    if (e.gateNode >= 0 && e.fastEnabled) {
        const regexp_detail::CNode& node = root.nodes[std::size_t(e.gateNode)];
        gate = &node.body->nodes.front();
        gatePositive = node.kind == regexp_detail::KindLookbehind;
    }
    // An assertion that alone begins every match ("^", "\A", "\b" …): tested here before each
    // attempt, which could only fail where it does not hold.
    const RS_ITEM* startAssertion = nullptr;
    if (e.fastEnabled && e.literalScan.startAssertion >= 0)
        startAssertion = &root.nodes[std::size_t(e.literalScan.startAssertion)].item;
    const long long onePassAfter = e.onePassAlways ? -1 : 4LL * (length - start) + 1024;
    // Linear patterns: each attempt first runs the lazily built DFA (whether a match begins there
    // and where it ends; the captures then come from its steps).
    regexp_detail::CMatcher dfaMatcher{*this, e.trackLinks};
    const bool dfa = DfaServes(e, typeid(*this) == typeid(CRegSearch), dfaMatcher);
    const bool quick = length - start <= kRequiredScanRange;
    for (int i = firstStart; i <= length; ++i) {
        if (e.linear && e.work > onePassAfter) {
            regexp_detail::CMatcher matcher{*this, e.trackLinks};
            const int at = matcher.FindStart(i);
            int end = -1;
            if (at >= 0 && Attempt(at, end) == MatchFound) {
                matchStart = at;
                matchEnd = end;
                spansKept.kept = e.trackLinks;
                return true;
            }
            return false;
        }
        if (prefix) {
            if ((i = NextPrefixStart(i, *prefix)) < 0)
                break;
        } else if (filter) {
            // Units below U+0180 that no start node accepts are passed over in a tight loop (no
            // attempt runs there, so the work, and with it the one-pass switch, stays as it is).
            while (i < length && m_text[i] < kCharTableSize &&
                   !((e.filterLow[m_text[i] >> 6] >> (m_text[i] & 63)) & 1))
                ++i;
            if (i == length)
                break; // every start node needs a character
            const char16_t c = m_text[i];
            if (c < kCharTableSize) {
                // No match from the unit before, and every start node accepting c follows one
                // that accepts that unit: any match from here would have begun there.
                if (continues && noMatchAt == i - 1) {
                    const char16_t c0 = m_text[i - 1];
                    if (c0 < kCharTableSize && !(scan.pairFirst[c] & ~scan.pairCovered[c0])) {
                        noMatchAt = i;
                        continue;
                    }
                }
                // The unit after it must be able to follow one of the start nodes that accept c.
                if (pairs && i + 1 < length) {
                    const char16_t c1 = m_text[i + 1];
                    if (c1 < kCharTableSize && !(scan.pairFirst[c] & scan.pairSecond[c1])) {
                        noMatchAt = i;
                        continue;
                    }
                }
            } else {
                bool any = false;
                for (int s : e.filterStart)
                    if ((any = MatchChar(i, m_text + i, root.nodes[s].item)))
                        break;
                if (!any)
                    continue;
            }
        }
        if (startAssertion && !TestAssertion(i, *startAssertion))
            continue;
        if (gate) {
            const bool holds = i > 0 && MatchChar(i - 1, m_text + i - 1, gate->item);
            if (holds != gatePositive)
                continue;
        }
        int end = -1;
        if (const int decided = dfa ? DfaAttempt(e, dfaMatcher, i, end, quick) : -1; decided == 0) {
            noMatchAt = i;
            continue;
        } else if (decided > 0) {
            matchStart = i;
            matchEnd = end;
            spansKept.kept = e.trackLinks;
            return true;
        }
        if (Attempt(i, end) == MatchFound) {
            matchStart = i;
            matchEnd = end;
            spansKept.kept = e.trackLinks;
            return true;
        }
        if (e.gaveUp)
            return false; // a limit was reached: later starts could not make the answer leftmost
        noMatchAt = i;
    }
    return false;
}

void CRegSearch::FillPairFilter()
{
    CEngine& e = *m_engine;
    const regexp_detail::CProgram& root = *e.root;
    regexp_detail::CLiteralScan& scan = e.literalScan;
    // The tables call the character test ahead of the text, which only CRegSearch's own test
    // allows (it ignores the position). Filling them costs a character test per unit below
    // U+0180 for every start node and every successor of one: patterns with more than a few
    // hundred successors are left to the one-unit filter.
    constexpr std::size_t kMaxPairSuccessors = 256;
    std::size_t successors = 0;
    for (int y : e.filterStart)
        successors += root.nodes[std::size_t(y)].next.size();
    scan.pairValid = typeid(*this) == typeid(CRegSearch) && e.filterStart.size() <= 64 &&
                     successors <= kMaxPairSuccessors;
    scan.continueValid = false;
    if (!scan.pairValid)
        return;
    scan.pairFirst.assign(std::size_t(kCharTableSize), 0);
    scan.pairSecond.assign(std::size_t(kCharTableSize), 0);
    for (std::size_t k = 0; k < e.filterStart.size(); ++k) {
        const regexp_detail::CNode& node = root.nodes[std::size_t(e.filterStart[k])];
        const std::uint64_t bit = std::uint64_t(1) << k;
        bool anyUnit = node.mayEnd;
        for (int y : node.next)
            anyUnit = anyUnit || root.nodes[std::size_t(y)].kind != regexp_detail::KindChar;
        for (char16_t c = 0; c < kCharTableSize; ++c) {
            if (MatchChar(0, &c, node.item))
                scan.pairFirst[c] |= bit;
            bool follows = anyUnit;
            for (std::size_t n = 0; !follows && n < node.next.size(); ++n)
                follows = MatchChar(1, &c, root.nodes[std::size_t(node.next[n])].item);
            if (follows)
                scan.pairSecond[c] |= bit;
        }
    }
    // The start nodes that follow a start node directly, when every start of the root is a
    // character node (an assertion or lookaround before one would have to hold at the earlier
    // start too).
    bool allChars = true;
    for (int y : root.start)
        allChars = allChars && y >= 0 && std::size_t(y) < root.nodes.size() &&
                   root.nodes[std::size_t(y)].kind == regexp_detail::KindChar;
    if (!allChars)
        return;
    std::vector<std::uint64_t> follows(e.filterStart.size(), 0);
    for (std::size_t k = 0; k < e.filterStart.size(); ++k)
        for (int y : root.nodes[std::size_t(e.filterStart[k])].next)
            for (std::size_t j = 0; j < e.filterStart.size(); ++j)
                if (e.filterStart[j] == y)
                    follows[k] |= std::uint64_t(1) << j;
    scan.pairCovered.assign(std::size_t(kCharTableSize), 0);
    for (char16_t c = 0; c < kCharTableSize; ++c)
        for (std::size_t k = 0; k < e.filterStart.size(); ++k)
            if ((scan.pairFirst[c] >> k) & 1)
                scan.pairCovered[c] |= follows[k];
    scan.continueValid = true;
}

int CRegSearch::NextPrefixStart(int from, const regexp_detail::CPrefixProbe& probe)
{
    const regexp_detail::CProgram& root = *m_engine->root;
    const std::vector<int>& nodes = m_engine->literalScan.prefix;
    const int size = int(nodes.size());
    const int last = m_length - size;
    if (!probe.all.empty())
        return regexp_detail::FindRun(m_text, from, last, probe);
    while (from <= last) {
        const int p = regexp_detail::ScanProbe(m_text, from, last, probe);
        if (p < 0)
            return -1;
        int k = 0;
        while (k < size && MatchChar(p + k, m_text + p + k, root.nodes[std::size_t(nodes[std::size_t(k)])].item))
            ++k;
        if (k == size)
            return p;
        from = p + 1;
    }
    return -1;
}

bool CRegSearch::RequiredChainsScanned()
{
    CEngine& e = *m_engine;
    if (typeid(*this) != typeid(CRegSearch) || e.requiredChains.empty())
        return false;
    regexp_detail::CLiteralScan::CRequiredProbes& rp = e.literalScan.required[m_caseSensitive ? 1 : 0];
    if (!rp.valid) {
        rp.probes.assign(e.requiredChains.size(), regexp_detail::CPrefixProbe());
        rp.usable = true;
        for (std::size_t k = 0; k < e.requiredChains.size(); ++k) {
            regexp_detail::PrepareProbe(*e.root, e.requiredChains[k], m_caseSensitive, rp.probes[k]);
            rp.usable = rp.usable && rp.probes[k].usable;
        }
        rp.valid = true;
    }
    return rp.usable;
}

int CRegSearch::RequiredRunStart(int start, int first)
{
    CEngine& e = *m_engine;
    regexp_detail::CLiteralScan::CBeforeTable& t = e.literalScan.beforeTables[m_caseSensitive ? 1 : 0];
    if (!t.valid || t.generation != CharClassGeneration()) {
        t.low.fill(0);
        for (char16_t c = 0; c < kCharTableSize; ++c) {
            for (int y : e.literalScan.beforeRequired) {
                if (MatchChar(0, &c, e.root->nodes[std::size_t(y)].item)) {
                    t.low[c >> 6] |= std::uint64_t(1) << (c & 63);
                    break;
                }
            }
        }
        t.valid = true;
        t.generation = CharClassGeneration();
    }
    // Units above the table count as ones the pattern may consume (the bound only gets lower).
    int p = first;
    while (p > start) {
        const char16_t c = m_text[p - 1];
        if (c < kCharTableSize && !((t.low[c >> 6] >> (c & 63)) & 1))
            break;
        --p;
    }
    return p;
}

bool CRegSearch::HasRequiredLiteral(int start, int length, int* first)
{
    CEngine& e = *m_engine;
    if (first)
        *first = -1;
    const regexp_detail::CProgram& root = *e.root;
    // With the hooks of this class a character test ignores its position, so the first characters
    // are looked up in a table below U+0180.
    const bool table = typeid(*this) == typeid(CRegSearch);
    const regexp_detail::CLiteralScan::CRequiredProbes& probes = e.literalScan.required[m_caseSensitive ? 1 : 0];
    if (table && (probes.valid ? probes.usable : RequiredChainsScanned())) {
        // Each chain looked for with the SSE2 scan of two of its units, the rest tested at the
        // positions found.
        // The range goes by windows, every chain in each, so that the scan ends near the first
        // occurrence of any chain (one chain searched through the whole range first could run far
        // past another's occurrence, on every search of a find-next loop).
        constexpr int kWindow = 1024;
        const regexp_detail::CLiteralScan::CRequiredProbes& rp = probes;
        // One chain whose literals all have their unit sets: one scan, the run tested against them.
        if (rp.probes.size() == 1 && !rp.probes.front().all.empty()) {
            const int p = regexp_detail::FindRun(m_text, start, length - int(e.requiredChains.front().size()),
                                                 rp.probes.front());
            if (first)
                *first = p;
            return p >= 0;
        }
        // With first asked for, the chains after the one found are scanned in the same window up
        // to the position found, so that the earliest occurrence of any chain is told.
        int found = -1;
        for (int window = start; window < length; window += kWindow) {
            for (std::size_t k = 0; k < e.requiredChains.size(); ++k) {
                const std::vector<int>& chain = e.requiredChains[k];
                const int size = int(chain.size());
                int last = std::min(length - size, window + kWindow - 1);
                if (found >= 0)
                    last = std::min(last, found - 1);
                for (int from = window; from <= last;) {
                    const int p = regexp_detail::ScanProbe(m_text, from, last, rp.probes[k]);
                    if (p < 0)
                        break;
                    int n = 0;
                    while (n < size &&
                           MatchChar(p + n, m_text + p + n, root.nodes[std::size_t(chain[std::size_t(n)])].item))
                        ++n;
                    if (n == size) {
                        if (!first)
                            return true;
                        found = p;
                        break;
                    }
                    from = p + 1;
                }
            }
            if (found >= 0) {
                *first = found;
                return true;
            }
        }
        return false;
    }
    if (table && (!e.requiredValid || e.requiredCaseSensitive != m_caseSensitive ||
                  e.requiredGeneration != CharClassGeneration())) {
        e.requiredLow.fill(0);
        e.requiredShortest = e.requiredChains.front().size();
        for (const std::vector<int>& chain : e.requiredChains) {
            e.requiredShortest = std::min(e.requiredShortest, chain.size());
            const RS_ITEM& first = root.nodes[std::size_t(chain.front())].item;
            for (char16_t c = 0; c < kCharTableSize; ++c)
                if (MatchChar(0, &c, first))
                    e.requiredLow[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
        e.requiredValid = true;
        e.requiredCaseSensitive = m_caseSensitive;
        e.requiredGeneration = CharClassGeneration();
    }
    const int last = table ? length - int(e.requiredShortest) : length - 1;
    for (int i = start; i <= last; ++i) {
        const char16_t c = m_text[i];
        if (table && c < kCharTableSize && !((e.requiredLow[c >> 6] >> (c & 63)) & 1))
            continue;
        for (const std::vector<int>& chain : e.requiredChains) {
            const int size = int(chain.size());
            if (i + size > length)
                continue;
            int k = 0;
            while (k < size && MatchChar(i + k, m_text + i + k, root.nodes[std::size_t(chain[std::size_t(k)])].item))
                ++k;
            if (k == size)
                return true;
        }
    }
    return false;
}

bool CRegSearch::MatchesWhole(QStringView text, bool caseSensitive)
{
    if (!IsCompiled() || text.isNull())
        return false;
    SetSearchFlags(caseSensitive, false);
    SetInput(text);
    int end = -1;
    CEngine& e = *m_engine;
    regexp_detail::CMatcher matcher{*this, e.trackLinks};
    if (DfaServes(e, typeid(*this) == typeid(CRegSearch), matcher)) {
        e.work = 0;
        e.gaveUp = false;
        if (const int decided = DfaAttempt(e, matcher, 0, end, false); decided >= 0)
            return decided > 0 && end == m_length;
    }
    return MatchAt(0, end) == MatchFound && end == m_length;
}
