/*
 * Turns dates and numbers into Hungarian text from constant tables and separators, and month names
 * back into numbers. Nothing here keeps state, so calls can come in any order. The date formatters
 * check validity first, because month and weekday numbers less one index the name tables. Numbers
 * are rounded as decimal text, and the sign and separators are put in afterwards.
 */
#include "platform/HungarianLocale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace platform {

const char16_t* const HungarianLocale::MonthNames[12] = {
    u"január", u"február", u"március", u"április", u"május", u"június",
    u"július", u"augusztus", u"szeptember", u"október", u"november", u"december",
};

const char16_t* const HungarianLocale::MonthAbbrevs[12] = {
    u"jan.", u"febr.", u"márc.", u"ápr.", u"máj.", u"jún.",
    u"júl.", u"aug.", u"szept.", u"okt.", u"nov.", u"dec.",
};

const char16_t* const HungarianLocale::DayNames[7] = {
    u"hétfő", u"kedd", u"szerda", u"csütörtök", u"péntek", u"szombat", u"vasárnap",
};

const char16_t* const HungarianLocale::DayAbbrevs[7] = {
    u"H", u"K", u"Sze", u"Cs", u"P", u"Szo", u"V",
};

namespace {

// Fills with zeros on the left and does not cut: 7 with two digits gives "07", 12345 with four
// stays whole.
QString Padded(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Years below 1000 keep four digits, as the short date pattern "yyyy" writes them.
QString YearText(int year)
{
    // The sign is taken off before padding, since the field width would count it: -44 gives
    // "-0044", not "-044".
    return year < 0 ? QStringLiteral("-") + Padded(-year, 4) : Padded(year, 4);
}

// Adds one to the decimal digits in text (digits only, possibly with one '.'); returns the
// carried result, e.g. "9.99" -> "10.00".
void IncrementDecimal(std::string& text)
{
    // Walks from the last digit to the left: a 9 becomes 0 and the carry moves on, another digit
    // takes the one and ends the walk.
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.')
            continue;
        if (text[i] != '9') {
            ++text[i];
            return;
        }
        text[i] = '0';
    }
    // Reached when every digit was a 9. The text grows by one character in front, so positions
    // found earlier no longer hold.
    text.insert(text.begin(), '1');
}

} // namespace

QString HungarianLocale::FormatShortDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    const QString sep = QString::fromUtf16(ShortDateSeparator);
    return YearText(date.year()) + sep + Padded(date.month(), 2) + sep + Padded(date.day(), 2) + u'.';
}

QString HungarianLocale::FormatLongDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return YearText(date.year()) + QStringLiteral(". ") + QString::fromUtf16(MonthNames[date.month() - 1])
        + u' ' + QString::number(date.day()) + u'.';
}

QString HungarianLocale::FormatNumber(double value, int decimals, bool grouping)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    decimals = std::clamp(decimals, 0, 100);

    // Round the shortest decimal text that reads back as the value, not the binary value
    // itself: 2.675 is stored as 2.67499999…, yet the user typed and expects 2.68.
    const bool negative = std::signbit(value);
    // Room for the longest fixed text: the largest double has 309 digits before the point, the
    // smallest ones a few hundred after it.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string text(buf, res.ptr);
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        // A whole number comes without a point; one is added so that the steps below can count on
        // it.
        point = text.size();
        text += '.';
    }
    // Length to keep: the integer digits, the point and the decimals. For 2.675 with two decimals
    // this is 4; text[4] is '5', so "2.67" is raised to "2.68".
    const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
    if (text.size() < keep) {
        text.append(keep - text.size(), '0');
    } else if (text.size() > keep) {
        const bool up = text[keep] >= '5'; // half away from zero: the sign is applied afterwards
        text.resize(keep);
        if (up)
            IncrementDecimal(text);
    }
    // Looked up again because a carry may have moved it: 9.5 with no decimals goes from "9." to
    // "10.".
    point = text.find('.');
    const std::string integer = text.substr(0, point);
    const std::string fraction = text.substr(point + 1);

    QString out;
    // No "-0,00": a value that rounds to zero has no sign.
    const bool allZero = std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
    if (negative && !allZero)
        out += u'-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // The number of digits still to come decides: in 1234567 a separator goes before the 2
        // (six left) and before the 5 (three left).
        if (grouping && i > 0 && (integer.size() - i) % GroupSize == 0)
            out += QChar(GroupSeparator);
        out += QLatin1Char(integer[i]);
    }
    if (decimals > 0) {
        out += QChar(DecimalSeparator);
        out += QLatin1StringView(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return out;
}

int HungarianLocale::MonthFromName(QStringView name)
{
    // One final dot is dropped here and from the table's abbreviations, so "dec." and "DEC" both
    // give 12. A lone "." becomes empty and gives 0.
    QStringView key = name.trimmed();
    if (key.endsWith(u'.'))
        key.chop(1);
    if (key.isEmpty())
        return 0;
    for (int m = 0; m < 12; ++m) {
        QStringView full(MonthNames[m]);
        QStringView abbrev(MonthAbbrevs[m]);
        if (abbrev.endsWith(u'.'))
            abbrev.chop(1);
        if (key.compare(full, Qt::CaseInsensitive) == 0 || key.compare(abbrev, Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

QString HungarianLocale::MonthName(int month, bool full)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(full ? MonthNames[month - 1] : MonthAbbrevs[month - 1]);
}

bool HungarianLocale::IsRealDate(long long year, long long month, long long day)
{
    // The range check comes before the casts, so a huge value cannot wrap into a plausible int.
    // QDate then refuses days the month lacks, such as 30 February.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return QDate(int(year), int(month), int(day)).isValid();
}

// Reads the picture from left to right, taking one quoted text or one run of equal characters per
// round; the length of the run picks the form. For 14 December 2026, "yyyy. MMMM d." gives "2026.
// december 14.". Letters are case-sensitive, so "m" or "D" is copied like punctuation.
QString HungarianLocale::FormatDatePicture(const QDate& date, QStringView picture)
{
    if (!date.isValid())
        return {};
    QString out;
    qsizetype i = 0;
    while (i < picture.size()) {
        const QChar c = picture.at(i);
        if (c == u'\'') {
            // Quoted text; '' inside or outside quotes is one quote.
            ++i;
            // Tested before quoted text is read, so that '' gives a quote and not an empty text.
            if (i < picture.size() && picture.at(i) == u'\'') {
                out += u'\'';
                ++i;
                continue;
            }
            // Without a closing quote the rest of the picture is copied as text.
            while (i < picture.size()) {
                if (picture.at(i) == u'\'') {
                    if (i + 1 < picture.size() && picture.at(i + 1) == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture.at(i++);
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture.at(i + run) == c)
            ++run;
        if (c == u'd') {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += Padded(date.day(), 2);
            else
                out += QString::fromUtf16(run == 3 ? DayAbbrevs[date.dayOfWeek() - 1] : DayNames[date.dayOfWeek() - 1]);
        } else if (c == u'M') {
            if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += Padded(date.month(), 2);
            else
                out += MonthName(date.month(), run >= 4);
        } else if (c == u'y') {
            const int y = date.year();
            // The sign is dropped for the short forms: 2005 gives "5" for y and "05" for yy.
            const int yy = (y < 0 ? -y : y) % 100;
            if (run == 1)
                out += QString::number(yy);
            else if (run == 2)
                out += Padded(yy, 2);
            else
                out += YearText(y);
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

} // namespace platform
