#pragma once

// What one search reports — found or not, the match's span, whether a work limit ended it and every
// capture's spans — so that comparison tests can put a fast and a plain search side by side; and
// the comparison of the two over every range of a text.

#include "patterns/CRegSearch.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

struct SearchOutcome
{
    bool found = false;
    int start = 0;
    int end = 0;
    bool gaveUp = false;
    QList<QList<CCapturePos>> spans;
    bool operator==(const SearchOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SearchOutcome& o)
{
    os << o.found << " [" << o.start << ',' << o.end << ')' << (o.gaveUp ? " gave up" : "");
    for (const auto& list : o.spans) {
        os << " {";
        for (const CCapturePos& p : list)
            os << ' ' << p.start << '-' << p.end;
        os << " }";
    }
    return os;
}

// Every capture's spans after the last search or attempt.
inline QList<QList<CCapturePos>> CaptureSpans(const CRegSearch& r)
{
    QList<QList<CCapturePos>> spans;
    for (int k = 0; k < r.Captures().GetSize(); ++k)
        spans.append(r.Captures().At(k).spans);
    return spans;
}

inline SearchOutcome RunSearch(CRegSearch& r, const QString& text, int start, int end, bool caseSensitive,
                               bool shortest)
{
    SearchOutcome o;
    o.found = r.Search(text, start, end, o.start, o.end, caseSensitive, shortest);
    o.gaveUp = r.GaveUp();
    o.spans = CaptureSpans(r);
    return o;
}

// Searches every range [start, end) of text under both case flags and both match lengths with
// the fast paths and scans on and off; returns the number of searches that found a match.
inline int ScanCompareEveryRange(const QString& pattern, const QString& text, bool dotMatchesNewline = false)
{
    CRegSearch fast;
    CRegSearch plain;
    EXPECT_TRUE(fast.Compile(pattern, dotMatchesNewline)) << pattern.toStdString();
    EXPECT_TRUE(plain.Compile(pattern, dotMatchesNewline));
    plain.SetFastMatching(false);
    int found = 0;
    for (int flags = 0; flags < 4; ++flags) {
        const bool cs = flags & 1;
        const bool shortest = flags & 2;
        for (int end = 0; end <= int(text.size()); ++end) {
            for (int start = 0; start <= end; ++start) {
                const SearchOutcome a = RunSearch(fast, text, start, end, cs, shortest);
                const SearchOutcome b = RunSearch(plain, text, start, end, cs, shortest);
                EXPECT_EQ(a, b) << pattern.toStdString() << " in [" << start << ',' << end << ") cs " << cs
                                << " shortest " << shortest;
                found += a.found;
            }
        }
    }
    return found;
}

// One pattern and text of a comparison table (the pattern compiled with dotMatchesNewline).
struct PatternTextCase
{
    const char16_t* pattern;
    const char16_t* text;
    bool dotMatchesNewline = false;
};

// Every row's fast and plain searches agree over every range, and each row finds something.
template <std::size_t N>
inline void ExpectEveryRangeAgrees(const PatternTextCase (&cases)[N])
{
    for (const PatternTextCase& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_GT(ScanCompareEveryRange(pattern, QString::fromUtf16(c.text), c.dotMatchesNewline), 0)
            << pattern.toStdString();
    }
}
