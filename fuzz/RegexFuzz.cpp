// Fuzz target for the regular-expression compiler and matcher. Input: one flag byte, then UTF-8
// text; a zero byte separates the pattern from the text searched. Both are kept short so that one
// run stays quick; the engine's own limits bound the rest. Patterns that take the fast matcher
// are searched a second time with the general matcher, and every pattern once more with the
// one-pass start search taken from the start: they must agree on the match and on every
// capture span. The general search also runs without the start filter, without the visit rows
// of long successor lists, without the scan for the literals every match must contain (nor the
// starts it passes over before the first one), without passing over the starts a start loop
// covered after a failed attempt, and with every lookaround body run (also those of one character
// test), so each is compared with the plain search (over a range that may end before the text
// does). The fast search's attempts of patterns
// without lookarounds and back-references are decided by a lazily built DFA, with the captures
// filled from its steps; a last search of the same object under the other case rule checks that
// its states are not reused across case rules. The object searches again and again, so that each
// search's capture table is compared after one that may have had other spans; a search that
// returns false at once (its start not below the range's end) makes no attempt and must leave the
// last attempt's spans as they were.

#include "patterns/CRegSearch.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest = size - 1;
    std::size_t split = 0;
    while (split < rest && bytes[split] != 0)
        ++split;
    const QString pattern = QString::fromUtf8(bytes, qsizetype(std::min<std::size_t>(split, 400)));
    QString text;
    if (split < rest)
        text = QString::fromUtf8(bytes + split + 1, qsizetype(std::min<std::size_t>(rest - split - 1, 300)));

    CRegSearch r;
    if (!r.Compile(pattern, (flags & 1) != 0))
        return 0;
    const bool caseSensitive = (flags & 2) != 0;
    const bool shortest = (flags & 4) != 0;
    int start = 0;
    int end = 0;
    const int from = (flags >> 4) % 4;
    if (r.Search(text, from, int(text.size()), start, end, caseSensitive, shortest)) {
        if (start < from || end < start || end > text.size())
            __builtin_trap();
        const CCaptures& c = r.Captures();
        for (int k = 0; k < c.GetSize(); ++k)
            for (const CCapturePos& s : c.At(k).spans)
                if (s.start < 0 || s.end < s.start || s.end >= text.size())
                    __builtin_trap();
    }
    {
        // Every pattern: the general search also goes without the start filter.
        CRegSearch general;
        general.Compile(pattern, (flags & 1) != 0);
        general.SetFastMatching(false);
        int generalStart = 0;
        int generalEnd = 0;
        // The range ends up to three characters before the text's end (the top flag bits), so that
        // the scan for required literals meets literals cut off by the range.
        const int limit = std::max(from, int(text.size()) - int((flags >> 6) % 4));
        const CCaptures before = r.Captures();
        const bool found = r.Search(text, from, limit, start, end, caseSensitive, shortest);
        const bool generalFound = general.Search(text, from, limit, generalStart, generalEnd, caseSensitive, shortest);
        if (from >= limit) {
            // No attempt: both say no match at once, and the object's table is the one it had.
            if (found || generalFound || start != -1 || end != -1 || generalStart != -1 || generalEnd != -1)
                __builtin_trap();
            const CCaptures& kept = r.Captures();
            if (kept.GetSize() != before.GetSize())
                __builtin_trap();
            for (int k = 0; k < kept.GetSize(); ++k)
                if (kept.At(k).spans != before.At(k).spans)
                    __builtin_trap();
            return 0;
        }
        // The general search tries every start, so it may reach a work limit the other does not.
        const bool comparable = !r.GaveUp() && !general.GaveUp();
        if (comparable && (found != generalFound || start != generalStart || end != generalEnd))
            __builtin_trap();
        // Also after a search whose attempts all failed: the object searched before, and its
        // table holds no span of that search's match.
        const CCaptures& a = r.Captures();
        const CCaptures& b = general.Captures();
        if (comparable) {
            if (a.GetSize() != b.GetSize())
                __builtin_trap();
            for (int k = 0; k < a.GetSize(); ++k) {
                const auto& sa = a.At(k).spans;
                const auto& sb = b.At(k).spans;
                if (sa.size() != sb.size())
                    __builtin_trap();
                for (qsizetype i = 0; i < sa.size(); ++i)
                    if (sa[i].start != sb[i].start || sa[i].end != sb[i].end)
                        __builtin_trap();
            }
        }
    }
    {
        // The same object once more under the other case rule: the states its DFA built under the
        // first rule must not decide this search.
        CRegSearch general;
        general.Compile(pattern, (flags & 1) != 0);
        general.SetFastMatching(false);
        int generalStart = 0;
        int generalEnd = 0;
        const bool found = r.Search(text, from, int(text.size()), start, end, !caseSensitive, shortest);
        const bool generalFound =
            general.Search(text, from, int(text.size()), generalStart, generalEnd, !caseSensitive, shortest);
        if (!r.GaveUp() && !general.GaveUp()) {
            if (found != generalFound || start != generalStart || end != generalEnd)
                __builtin_trap();
            const CCaptures& a = r.Captures();
            const CCaptures& b = general.Captures();
            for (int k = 0; found && k < a.GetSize() && k < b.GetSize(); ++k)
                if (a.At(k).spans != b.At(k).spans)
                    __builtin_trap();
        }
    }
    {
        CRegSearch onePass;
        onePass.SetOnePassSearch(true);
        onePass.Compile(pattern, (flags & 1) != 0);
        int onePassStart = 0;
        int onePassEnd = 0;
        const bool found = r.Search(text, from, int(text.size()), start, end, caseSensitive, shortest);
        const bool onePassFound =
            onePass.Search(text, from, int(text.size()), onePassStart, onePassEnd, caseSensitive, shortest);
        if (!r.GaveUp() && !onePass.GaveUp()) {
            if (found != onePassFound || start != onePassStart || end != onePassEnd)
                __builtin_trap();
            const CCaptures& a = r.Captures();
            const CCaptures& b = onePass.Captures();
            if (found) {
                for (int k = 0; k < a.GetSize() && k < b.GetSize(); ++k) {
                    const auto& sa = a.At(k).spans;
                    const auto& sb = b.At(k).spans;
                    if (sa.size() != sb.size())
                        __builtin_trap();
                    for (qsizetype i = 0; i < sa.size(); ++i)
                        if (sa[i].start != sb[i].start || sa[i].end != sb[i].end)
                            __builtin_trap();
                }
            }
        }
    }
    r.MatchesWhole(text, caseSensitive);
    return 0;
}
