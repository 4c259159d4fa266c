#pragma once

// What one search reports — found or not, the match's span, whether a work limit ended it and every
// capture's spans — so that comparison tests can put a fast and a plain search side by side.

#include "patterns/CRegSearch.h"

#include <QList>
#include <QString>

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
