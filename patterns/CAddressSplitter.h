#pragma once

// The Hungarian address splitter: turns a free-text address into the ten parts of a structured
// address. What the parts look like lies in "SplitAddress.txt" and "Conversions.txt" beside the
// program; the splitter fixes the order of the named searches, the captures it reads and the
// final check that the whole address was understood.

#include "patterns/CSearchPatterns.h"
#include "patterns/CTagoltcimParts.h"

#include <QString>
#include <QStringView>

class CAddressSplitter : public CSearchPatterns
{
public:
    // The blanks the shipped patterns were written for (space, TAB, no-break space), for the
    // program's one call of CSearchPatterns::SetSeparators at start-up. The splitter itself
    // never changes the program-wide blanks.
    static constexpr const char16_t* kSeparators = u" \\x09\\xA0";
    static constexpr const char16_t* kPatternFileName = u"SplitAddress.txt";
    static constexpr const char16_t* kConversionFileName = u"Conversions.txt";

    // Loads "SplitAddress.txt" and "Conversions.txt" from the folder (the current folder when
    // empty). Missing files leave the set empty: nothing is recognised.
    explicit CAddressSplitter(const QString& folder = {});
    ~CAddressSplitter() override;

    // Fills parts (reset first: Hely, Terület, Jelleg, Hsz "??") and returns true when every
    // character of the address outside the recognised parts is a separator (".", ",", TAB,
    // space, no-break space). An empty address gives true.
    bool SplitAddress(QStringView address, CTagoltcimParts& parts);

    // Re-reads the two files when their status changed (a long-lived splitter).
    int Reload();

    // The consumed ranges of the last split (start, exclusive end; -1 when unset), in the order
    // postal code, settlement, district, public-place name (or P.O. box), public-place type,
    // house number, building, staircase, floor, door, land-registry number.
    enum Range { RIrsz, RHely, RKer, RTerulet, RJelleg, RHsz, REpulet, RLepcsohaz, RSzint, RAjto, RHrsz, RangeCount };
    struct Span
    {
        int start = -1;
        int end = -1;
    };
    const Span& ConsumedRange(Range r) const { return m_ranges[r]; }

private:
    QString m_patternPath;
    QString m_conversionPath;
    int m_workCapacity = 0;
    QString m_work;
    Span m_ranges[RangeCount];
};
