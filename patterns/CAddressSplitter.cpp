/*
 * Splits an address by running named pattern searches from left to right over a reusable copy of
 * the text, each search starting where the consumed text ends. The leading parts and the
 * public-place type move that start forward, and a missing type or a P.O. box ends the search
 * early. Each hit fills a field of the parts and, from its "data" capture, a range in m_ranges.
 * Those ranges feed the closing check, which decides the return value, so a false result can still
 * come with partly filled parts.
 */
#include "patterns/CAddressSplitter.h"

#include "patterns/CharClasses.h"
#include "platform/Paths.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kInitialWork = 1024;

// Separators that the final check skips.
bool IsFinalSeparator(QChar c)
{
    return c == u'.' || c == u',' || c == u'\t' || c == u' ' || c == QChar(0xA0);
}

// Blanks for collapsing and trimming the public-place name: the program-wide blanks and TAB
// (the shipped patterns treat TAB as a blank whatever the program-wide setting).
QString NameBlanks()
{
    // The set is a local copy, so adding TAB here leaves the program-wide blanks as they are.
    QString set = BlankChars();
    if (!set.contains(u'\t'))
        set += u'\t';
    return set;
}

} // namespace

CAddressSplitter::CAddressSplitter(const QString& folder)
{
    const QString base = platform::ToSlashes(folder);
    m_patternPath = base.isEmpty() ? QString::fromUtf16(kPatternFileName) : platform::JoinPath(base, kPatternFileName);
    m_conversionPath =
        base.isEmpty() ? QString::fromUtf16(kConversionFileName) : platform::JoinPath(base, kConversionFileName);
    m_work.reserve(kInitialWork);
    m_workCapacity = kInitialWork;
    Load(m_patternPath, m_conversionPath, true, true);
}

CAddressSplitter::~CAddressSplitter() = default;

int CAddressSplitter::Reload()
{
    return Load(m_patternPath, m_conversionPath, true, true);
}

bool CAddressSplitter::SplitAddress(QStringView address, CTagoltcimParts& parts)
{
    parts.Reset();
    for (Span& r : m_ranges)
        r = Span();
    const int length = int(address.size());
    // The buffer grows for a longer address and is not shrunk afterwards. m_workCapacity keeps the
    // largest size reserved so far, counting one unit beyond the text.
    if (length + 1 > m_workCapacity) {
        m_work.reserve(length + 1);
        m_workCapacity = length + 1;
    }
    // The work buffer keeps its storage from one address to the next.
    auto copyAddress = [&]() {
        m_work.resize(length);
        char16_t* data = reinterpret_cast<char16_t*>(m_work.data());
        std::copy(address.utf16(), address.utf16() + length, data);
        return data;
    };
    char16_t* buffer = copyAddress();

    int consumed = 0;
    int townStart = 0;
    // The current text: the work buffer from the consumed length on.
    auto current = [&]() { return QStringView(buffer + consumed, length - consumed); };
    auto remaining = [&]() { return length - consumed; };
    // Turns a span relative to the current text into a range of the whole address, so it must run
    // before consumed is advanced for the same match. Span ends are inclusive and range ends
    // exclusive: with consumed 5, a "data" span of 0 to 7 becomes the range 5 to 13. Without a
    // usable "data" capture the range stays unset, and the closing check then sees that text as
    // not understood.
    auto record = [&](Range r, const PatternMatch& m) {
        const CCapture* data = m.captures.FindByName(u"data");
        if (data && !data->spans.isEmpty() && data->spans.first().start >= 0) {
            m_ranges[r].start = consumed + data->spans.first().start;
            m_ranges[r].end = consumed + data->spans.first().end + 1;
        }
    };
    // Leaves out untouched and returns false when the pattern has no such capture or it took no
    // part in the match, so a field keeps its earlier value. The text is copied, so later blanking
    // of the buffer cannot change a part already stored.
    auto capture = [](const PatternMatch& m, QStringView name, QString& out) {
        const CCapture* c = m.captures.FindByName(name);
        if (!c || c->spans.isEmpty() || c->spans.first().start < 0)
            return false;
        out = m.text.mid(c->spans.first().start, c->spans.first().end - c->spans.first().start + 1).toString();
        return true;
    };
    auto find = [&](const char16_t* name, int limit, PatternMatch& m, int mode = FindFirstWins) {
        return Find(QStringView(name), current(), 0, limit, m, mode, true);
    };
    auto poBox = [&](const PatternMatch& m) {
        record(RTerulet, m);
        parts.Jelleg.clear();
        QString text;
        if (capture(m, u"terulet", text))
            parts.Terulet = text;
        if (capture(m, u"hazszam", text))
            parts.Hsz = text;
    };

    PatternMatch match;
    // Runs once; the loop exists so that break can leave the search at any stage and still reach
    // the closing check.
    do {
        if (length == 0)
            break;
        // Postal code.
        if (find(u"irszam", remaining(), match)) {
            record(RIrsz, match);
            if (capture(match, u"irszam", parts.Irsz))
                consumed += match.end;
        }
        // A P.O. box straight after the postal code.
        if (find(u"postafiok", remaining(), match)) {
            poBox(match);
            parts.Hely.clear();
            break;
        }
        // Settlement.
        if (find(u"helyseg", remaining(), match)) {
            record(RHely, match);
            const CCapture* c = match.captures.FindByName(u"helyseg");
            if (c && !c->spans.isEmpty() && c->spans.first().start >= 0) {
                capture(match, u"helyseg", parts.Hely);
                // Must be taken before consumed moves on, since the capture's start is relative to
                // the old value.
                townStart = consumed + c->spans.first().start;
                consumed += match.end;
            }
        }
        // District.
        if (find(u"kerulet", remaining(), match)) {
            record(RKer, match);
            if (capture(match, u"kerulet", parts.Ker))
                consumed += match.end;
        }
        // Land-registry number, else public-place type.
        PatternMatch second;
        PatternMatch* currentMatch = nullptr;
        if (find(u"hrsz", remaining(), second)) {
            record(RHrsz, second);
            currentMatch = &second;
        } else if (find(u"jelleg", remaining(), second)) {
            record(RJelleg, second);
            currentMatch = &second;
        }
        if (!currentMatch) {
            if (find(u"postafiok", remaining(), match)) {
                poBox(match);
            } else if (find(u"hazszam", remaining(), match, FindLongestWins)) {
                QString hsz;
                if (capture(match, u"hazszam", hsz)) {
                    record(RHsz, match);
                    parts.Terulet.clear();
                    parts.Jelleg.clear();
                    parts.Hsz = hsz;
                }
            }
            break;
        }
        // Both searches are read through a capture named "jelleg", so the "hrsz" pattern has to
        // supply one too; without it the split stops here.
        QString jelleg;
        if (!capture(*currentMatch, u"jelleg", jelleg))
            break;
        Convert(jelleg, parts.Jelleg);

        // Public-place name: from the "terulet" match up to the public-place type.
        PatternMatch third;
        if (!find(u"terulet", currentMatch->start, third))
            break;
        {
            // Only the start of the "terulet" match counts; the name runs on to the type whatever
            // the match's own end. This has to happen before consumed passes the type, because
            // both positions are relative to it.
            QString name = current().mid(third.start, currentMatch->start - third.start).toString();
            const QString blanks = NameBlanks();
            CollapseChars(name, blanks);
            TrimChars(name, blanks);
            parts.Terulet = name;
            m_ranges[RTerulet].start = consumed + third.start;
            m_ranges[RTerulet].end = consumed + currentMatch->start;
        }
        consumed += currentMatch->end;
        int limit = remaining();
        int furthest = 0;

        // Building, staircase, floor: each is blanked out of the work buffer once found.
        struct Piece
        {
            const char16_t* name;
            Range range;
            QString* part;
        };
        const Piece pieces[] = {{u"epulet", REpulet, &parts.Epulet},
                                {u"lepcsohaz", RLepcsohaz, &parts.Lepcsohaz},
                                {u"emelet", RSzint, &parts.Szint}};
        for (const Piece& piece : pieces) {
            if (!find(piece.name, remaining(), match))
                continue;
            QString text;
            if (!capture(match, QStringView(piece.name), text))
                continue;
            record(piece.range, match);
            *piece.part = text;
            // Blanks keep the length, so positions stay valid while the later searches no longer
            // see this piece. Its digits, for instance, cannot be taken for the house number.
            std::fill(buffer + consumed + match.start, buffer + consumed + match.end, u' ');
            // The pieces may stand in any order. With a staircase at 10 to 16 and a floor at 4 to
            // 8, limit becomes 4 and furthest 16: the house number is looked for before position
            // 4, and the door from 16 on.
            furthest = std::max(furthest, match.end);
            limit = std::min(limit, match.start);
        }

        // House number, then the door after it.
        if (limit > 0 && find(u"hazszam", limit, match, FindLongestWins)) {
            QString hsz;
            if (capture(match, u"hazszam", hsz)) {
                record(RHsz, match);
                parts.Hsz = hsz;
                consumed += std::max(furthest, match.end);
                if (find(u"ajto", remaining(), match)) {
                    record(RAjto, match);
                    QString text;
                    // A floor found by its own search wins; the door pattern's "emelet" capture
                    // only fills an empty Szint.
                    if (parts.Szint.isEmpty() && capture(match, u"emelet", text))
                        parts.Szint = text;
                    if (capture(match, u"ajto", text))
                        parts.Ajto = text;
                }
            }
        }
    } while (false);

    // Final check: everything outside the recorded ranges, from the settlement on, must be a
    // separator.
    buffer = copyAddress();
    for (const Span& r : m_ranges) {
        if (r.start < 0)
            continue;
        const int s = std::clamp(r.start, 0, length);
        const int e = std::clamp(r.end, s, length);
        std::fill(buffer + s, buffer + e, u' ');
    }
    // Text ahead of the settlement's capture is not checked. When no settlement was found
    // townStart is still 0, so the whole address is.
    int i = std::clamp(townStart, 0, length);
    while (i < length && IsFinalSeparator(QChar(buffer[i])))
        ++i;
    return i >= length;
}
