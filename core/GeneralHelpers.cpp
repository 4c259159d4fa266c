#include "core/GeneralHelpers.h"

#include "platform/HungarianLocale.h"

#include <QDate>

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Numbers in words

namespace {

const char16_t* const kUnits[10] = {u"", u"egy", u"kettő", u"három", u"négy", u"öt", u"hat", u"hét", u"nyolc", u"kilenc"};
const char16_t* const kTensAlone[10] = {u"", u"tíz", u"húsz", u"harminc", u"negyven", u"ötven", u"hatvan", u"hetven",
                                        u"nyolcvan", u"kilencven"};
const char16_t* const kTensBefore[10] = {u"", u"tizen", u"huszon", u"harminc", u"negyven", u"ötven", u"hatvan",
                                         u"hetven", u"nyolcvan", u"kilencven"};
const char16_t* const kHundreds[10] = {u"", u"egyszáz", u"kétszáz", u"háromszáz", u"négyszáz", u"ötszáz", u"hatszáz",
                                       u"hétszáz", u"nyolcszáz", u"kilencszáz"};
const char16_t* const kScales[6] = {u"", u"ezer", u"millió", u"milliárd", u"billió", u"billiárd"};
const char16_t* const kDenominators[7] = {u"", u" tized", u" század", u" ezred", u" tízezred", u" százezred",
                                          u" milliomod"};
constexpr int kMaxGroups = 6;

// Cuts a number into groups from the right; the rest is kept whole as the last group when it
// is below 2000 and no group or three or more groups have been cut. False for more than six.
bool CutGroups(std::int64_t number, std::vector<int>& groups)
{
    groups.clear();
    while (number > 0) {
        const int cut = static_cast<int>(groups.size());
        if (number < 2000 && (cut == 0 || cut >= 3)) {
            groups.push_back(static_cast<int>(number));
            break;
        }
        groups.push_back(static_cast<int>(number % 1000));
        number /= 1000;
    }
    return groups.size() <= kMaxGroups;
}

QString GroupsToWords(const std::vector<int>& groups)
{
    QString text;
    for (std::size_t i = groups.size(); i-- > 0;) {
        QString words;
        HundredsToWords(groups[i], words);
        if (words.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u' ';
        text += words + QString::fromUtf16(kScales[i]);
    }
    return text;
}

} // namespace

void HundredsToWords(int number, QString& text)
{
    text.clear();
    if (number <= 0 || number > 1999)
        return;
    if (number >= 1000) {
        text = QStringLiteral("egyezer");
        number -= 1000;
    }
    text += QString::fromUtf16(kHundreds[number / 100]);
    const int lastTwo = number % 100;
    if (lastTwo != 0) {
        const int tens = lastTwo / 10, units = lastTwo % 10;
        if (units != 0)
            text += QString::fromUtf16(kTensBefore[tens]) + QString::fromUtf16(kUnits[units]);
        else
            text += QString::fromUtf16(kTensAlone[tens]);
    }
}

void NumberToWords(double value, int decimals, QString& text)
{
    text.clear();
    if (decimals < 0)
        decimals = 0;
    // Amounts beyond what 64-bit totals hold have more than six groups anyway.
    if (decimals > 18 || !std::isfinite(value))
        return;
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const double scaled = value * double(scale) + 0.5;
    if (!(scaled < 9.2e18) || scaled <= -9.2e18)
        return;
    const std::int64_t total = static_cast<std::int64_t>(scaled);
    const std::int64_t whole = total / scale;
    std::int64_t fraction = total % scale;
    if (whole < 0)
        return;
    std::vector<int> groups;
    if (whole == 0) {
        text = QStringLiteral("Nulla");
    } else {
        if (!CutGroups(whole, groups))
            return;
        text = GroupsToWords(groups);
    }
    if (fraction > 0) {
        int places = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        if (!CutGroups(fraction, groups)) {
            text.clear();
            return;
        }
        text += QStringLiteral(" egész ") + GroupsToWords(groups) +
                (places < 7 ? QString::fromUtf16(kDenominators[places]) : QStringLiteral(" ???"));
    }
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
}

// ---------------------------------------------------------------------------------------------
// Numbers and dates typed by users

double ParseLocaleNumber(QString& text, int& decimals)
{
    // The copy without digit-group separators, remembering where each character came from.
    QString copy;
    std::vector<qsizetype> origin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'.' || c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\t')
            continue;
        copy.append(c);
        origin.push_back(i);
    }
    // A number in the Hungarian form: sign, digits, decimal comma, digits, exponent.
    qsizetype i = 0;
    const qsizetype n = copy.size();
    auto isDigit = [&](qsizetype k) { return k < n && copy.at(k) >= u'0' && copy.at(k) <= u'9'; };
    if (i < n && (copy.at(i) == u'+' || copy.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    qsizetype comma = -1;
    if (i < n && copy.at(i) == platform::HungarianLocale::DecimalSeparator) {
        qsizetype k = i + 1, fracDigits = 0;
        while (isDigit(k)) {
            ++k;
            ++fracDigits;
        }
        if (digits + fracDigits > 0) {
            comma = i;
            digits += fracDigits;
            i = k;
        }
    }
    qsizetype end = 0;
    double value = 0;
    if (digits > 0) {
        end = i;
        if (i < n && (copy.at(i) == u'e' || copy.at(i) == u'E')) {
            qsizetype k = i + 1;
            if (k < n && (copy.at(k) == u'+' || copy.at(k) == u'-'))
                ++k;
            if (isDigit(k)) {
                while (isDigit(k))
                    ++k;
                end = k;
            }
        }
        QByteArray c = copy.left(end).toLatin1();
        c.replace(',', '.');
        const char* first = c.constData();
        if (*first == '+')
            ++first;
        std::from_chars(first, c.constData() + c.size(), value);
    }
    decimals = comma >= 0 ? static_cast<int>(end - comma - 1) : 0;
    if (end >= n) {
        text.clear();
        return value;
    }
    // The rest begins at copy[end]; the new text begins after the last digit before it.
    qsizetype k = origin[static_cast<std::size_t>(end)];
    while (k > 0 && !(text.at(k - 1) >= u'0' && text.at(k - 1) <= u'9'))
        --k;
    if (k == 0)
        throw std::invalid_argument("ParseLocaleNumber: the text does not start with a number");
    text = text.mid(k);
    return value;
}

namespace {

// The leading decimal number of a text as the C library's integer reader takes it (blanks,
// sign, digits); 0 when there is none. Saturates instead of overflowing.
long long LeadingNumber(QStringView s, qsizetype* used = nullptr)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        negative = s.at(i++) == u'-';
    const qsizetype start = i;
    long long v = 0;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
        if (v < std::numeric_limits<long long>::max() / 10)
            v = v * 10 + (s.at(i).unicode() - u'0');
        ++i;
    }
    if (i == start) {
        if (used)
            *used = 0;
        return 0;
    }
    if (used)
        *used = i;
    return negative ? -v : v;
}

bool AllDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool ParseDate(const QString& text, QDateTime& date)
{
    date = QDateTime();
    if (text.isEmpty())
        return false;
    using Order = platform::HungarianLocale::DateOrder;
    Order order = platform::HungarianLocale::Order;

    qsizetype i = 0;
    while (i < text.size() && !(text.at(i) >= u'0' && text.at(i) <= u'9'))
        ++i;
    QStringList parts;
    QString part;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // 'T' separates an ISO date from its time; only between digits, so that a month name
        // written in capitals is not cut at its T.
        const bool isoT = c == u'T' && AllDigits(part) && i + 1 < text.size() && text.at(i + 1).isDigit();
        if (c == u'.' || c == u' ' || c == u'/' || c == u'-' || isoT) {
            if (!part.isEmpty())
                parts.append(part);
            part.clear();
            if (isoT) {
                order = Order::YearMonthDay;
                break;
            }
            continue;
        }
        part.append(c);
    }
    if (i >= text.size() && !part.isEmpty())
        parts.append(part);
    if (parts.size() < 3)
        return false;

    int yi = 0, mi = 1, di = 2;
    if (order == Order::MonthDayYear) {
        mi = 0;
        di = 1;
        yi = 2;
    } else if (order == Order::DayMonthYear) {
        di = 0;
        mi = 1;
        yi = 2;
    }
    const long long day = LeadingNumber(parts.at(di));
    long long month = LeadingNumber(parts.at(mi));
    if (month == 0) {
        month = platform::HungarianLocale::MonthFromName(parts.at(mi));
        if (month == 0)
            return false;
    }
    long long year = LeadingNumber(parts.at(yi));
    if (year >= 0 && year < 100) {
        const int current = QDate::currentDate().year() % 100;
        year += year > current ? 1900 : 2000;
    }
    const bool inRange = day > 0 && day <= 31 && month > 0 && month <= 12 && year > 0 && year <= 9999;
    const QDate d = inRange ? QDate(int(year), int(month), int(day)) : QDate();
    if (d.isValid())
        date = QDateTime(d, QTime(0, 0, 0));
    return true;
}

int CompareVersions(const QString& a, const QString& b)
{
    QStringView x = QStringView(a).trimmed();
    QStringView y = QStringView(b).trimmed();
    for (;;) {
        if (x == y)
            return 0;
        if (x.isEmpty())
            return -1;
        if (y.isEmpty())
            return 1;
        qsizetype ux = 0, uy = 0;
        const long long nx = LeadingNumber(x, &ux);
        const long long ny = LeadingNumber(y, &uy);
        x = x.mid(std::min(ux + 1, x.size()));
        y = y.mid(std::min(uy + 1, y.size()));
        if (nx != ny)
            return nx < ny ? -1 : 1;
    }
}

QString ConvertTextForVersion(const QString& text, const QString& /*version*/)
{
    return text;
}

// ---------------------------------------------------------------------------------------------
// Hungarian alphabetical comparison

namespace {

// The Hungarian alphabet; the double letters are letters of their own after their first one.
// Views with their lengths fixed at compile time: the look-up runs for every letter compared.
constexpr QStringView kAlphabet[] = {u"a", u"b", u"c", u"cs", u"d", u"dz", u"dzs", u"e", u"f", u"g", u"gy", u"h",
                                     u"i", u"j", u"k", u"l", u"ly", u"m", u"n", u"ny", u"o", u"ö", u"p", u"q",
                                     u"r", u"s", u"sz", u"t", u"ty", u"u", u"ü", u"v", u"w", u"x", u"y", u"z",
                                     u"zs"};
constexpr int kAlphabetSize = int(sizeof kAlphabet / sizeof kAlphabet[0]);

// The index of a single base letter (a–z, ö, ü) without the scan: the letters compared most.
int SingleLetterIndex(char16_t letter)
{
    static const auto table = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);
        for (int i = 0; i < kAlphabetSize; ++i)
            if (kAlphabet[i].size() == 1 && kAlphabet[i].front().unicode() < 128)
                t[kAlphabet[i].front().unicode()] = static_cast<signed char>(i);
        return t;
    }();
    if (letter < 128)
        return table[letter];
    static_assert(kAlphabet[21].front() == u'ö' && kAlphabet[30].front() == u'ü');
    if (letter == u'ö')
        return 21;
    if (letter == u'ü')
        return 30;
    return -1;
}

// Whether a double letter can start with the base letter (c, d, g, l, n, s, t, z).
bool StartsDoubleLetter(char16_t letter)
{
    switch (letter) {
    case u'c': case u'd': case u'g': case u'l': case u'n': case u's': case u't': case u'z':
        return true;
    default:
        return false;
    }
}

int AlphabetIndex(QStringView letter)
{
    if (letter.isEmpty())
        return -1;
    if (letter.size() == 1)
        return SingleLetterIndex(letter.front().unicode());
    for (int i = 0; i < kAlphabetSize; ++i)
        if (kAlphabet[i].size() == letter.size() && kAlphabet[i].front() == letter.front() && letter == kAlphabet[i])
            return i;
    return -1;
}

// A lower-case letter's base letter in the alphabet and its accent (the secondary weight).
// Accented vowels are secondary differences of their base letter, except ö/ő and ü/ű, which
// are letters of their own.
struct BaseLetter
{
    char16_t base = 0;
    std::uint16_t accent = 0;
};

BaseLetter BaseOf(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return {c, 0};
    switch (c) {
    case u'á': return {u'a', 1};
    case u'é': return {u'e', 1};
    case u'í': return {u'i', 1};
    case u'ó': return {u'o', 1};
    case u'ö': return {u'ö', 0};
    case u'ő': return {u'ö', 1};
    case u'ú': return {u'u', 1};
    case u'ü': return {u'ü', 0};
    case u'ű': return {u'ü', 1};
    default: break;
    }
    if (c >= u'a' && c <= u'z')
        return {c, 0};
    // Other Latin letters with a mark sort with their base letter, after the Hungarian ones.
    const QString d = QChar(c).decomposition();
    if (d.size() >= 2 && d.at(0) >= u'a' && d.at(0) <= u'z')
        return {d.at(0).unicode(), static_cast<std::uint16_t>(2 + d.at(1).unicode())};
    return {0, 0};
}

struct SortKey
{
    std::vector<std::uint32_t> primary;
    std::vector<std::uint16_t> secondary;
    std::vector<std::uint8_t> tertiary;
};

constexpr std::uint32_t kDigitWeight = 0x20000;
constexpr std::uint32_t kLetterWeight = 0x30000;
constexpr std::uint32_t kOtherLetterWeight = 0x40000;

void BuildKey(QStringView s, SortKey& key)
{
    const qsizetype n = s.size();
    std::vector<BaseLetter> bases(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> upper(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        // ASCII without the general case tables.
        if (c < 128) {
            const bool up = c >= u'A' && c <= u'Z';
            upper[i] = up;
            bases[i] = BaseOf(up ? char16_t(c + 32) : c);
            continue;
        }
        const QChar q(c);
        upper[i] = q.isUpper();
        bases[i] = BaseOf(q.toLower().unicode());
    }
    key.primary.reserve(std::size_t(n));
    key.secondary.reserve(std::size_t(n));
    key.tertiary.reserve(std::size_t(n));
    // The longest double letter starting at i ("dzs" before "dz"), by base letters.
    auto digraphAt = [&](qsizetype i) -> int {
        if (!StartsDoubleLetter(bases[i].base))
            return 0;
        for (int len = 3; len >= 2; --len) {
            if (i + len > n)
                continue;
            char16_t letters[3];
            bool plain = true;
            for (int k = 0; k < len; ++k) {
                const BaseLetter& b = bases[i + k];
                // Only the first letter of a double letter may carry nothing but case.
                if (!b.base || (k > 0 && b.accent))
                    plain = false;
                letters[k] = b.base;
            }
            if (!plain || bases[i].accent)
                continue;
            if (AlphabetIndex(QStringView(letters, len)) >= 0)
                return len;
        }
        return 0;
    };
    auto push = [&](std::uint32_t p, std::uint16_t sec, bool up) {
        key.primary.push_back(p);
        key.secondary.push_back(sec);
        key.tertiary.push_back(up ? 1 : 0);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = s.at(i);
        const BaseLetter& b = bases[i];
        if (b.base) {
            // A doubled double letter ("ssz", "ccs", "ddzs") stands for the double letter twice.
            if (i + 1 < n && bases[i + 1].base == b.base && !b.accent) {
                const int len = digraphAt(i + 1);
                if (len > 0) {
                    char16_t letters[3];
                    for (int k = 0; k < len; ++k)
                        letters[k] = bases[i + 1 + k].base;
                    const std::uint32_t w = kLetterWeight + std::uint32_t(AlphabetIndex(QStringView(letters, len)));
                    push(w, 0, upper[i]);
                    push(w, 0, upper[i + 1]);
                    i += 1 + len;
                    continue;
                }
            }
            const int len = digraphAt(i);
            if (len > 0) {
                char16_t letters[3];
                for (int k = 0; k < len; ++k)
                    letters[k] = bases[i + k].base;
                push(kLetterWeight + std::uint32_t(AlphabetIndex(QStringView(letters, len))), 0, upper[i]);
                i += len;
                continue;
            }
            const int index = AlphabetIndex(QStringView(&b.base, 1));
            push(kLetterWeight + std::uint32_t(index), b.accent, upper[i]);
            ++i;
            continue;
        }
        if (c >= u'0' && c <= u'9')
            push(kDigitWeight + std::uint32_t(c.unicode() - u'0'), 0, false);
        else if (c.isLetter())
            push(kOtherLetterWeight + c.toLower().unicode(), 0, upper[i]);
        else
            push(1 + std::uint32_t(c.unicode()), 0, false); // blanks, hyphen, apostrophe, signs
        ++i;
    }
}

template <typename T>
int CompareSeq(const std::vector<T>& a, const std::vector<T>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int Collate(int lengthA, const void* textA, int lengthB, const void* textB, bool ignoreCase)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(textA), textA ? lengthA : 0);
    const QString b = QString::fromUtf8(static_cast<const char*>(textB), textB ? lengthB : 0);
    return CompareHungarian(a, b, ignoreCase);
}

} // namespace

int CompareHungarian(QStringView a, QStringView b, bool ignoreCase)
{
    SortKey ka, kb;
    BuildKey(a, ka);
    BuildKey(b, kb);
    if (const int r = CompareSeq(ka.primary, kb.primary))
        return r;
    if (const int r = CompareSeq(ka.secondary, kb.secondary))
        return r;
    if (ignoreCase)
        return 0;
    return CompareSeq(ka.tertiary, kb.tertiary);
}

namespace {

// The key's bytes compare as CompareHungarian compares the texts, in about one byte a letter.
// Each level ends with a zero byte, below every weight's bytes, so that a shorter sequence that is
// a prefix of a longer one sorts first. A weight's first byte tells its length and keeps the
// order: one byte for signs, digits and the Hungarian letters, an escape byte and the weight's
// bytes for the rest.
void AppendPrimaryWeight(QByteArray& out, std::uint32_t w)
{
    const auto escaped = [&](char escape, int bytes) {
        out += escape;
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            out += char((w >> shift) & 0xFF);
    };
    if (w >= 1 && w <= 0x7F)
        out += char(w);
    else if (w < kDigitWeight)
        escaped(char(0x80), 3);
    else if (w < kDigitWeight + 10)
        out += char(0x90 + (w - kDigitWeight));
    else if (w < kLetterWeight)
        escaped(char(0x9A), 3);
    else if (w < kLetterWeight + 0x40)
        out += char(0xA0 + (w - kLetterWeight));
    else
        escaped(char(0xE0), 4);
}

// The secondary and tertiary levels hold one weight a letter, as the primary does: they are only
// compared between texts of equal primary weights, hence of equal length, where trailing zero
// weights decide nothing and are left out.
void AppendTrimmedLevel(QByteArray& out, const auto& weights)
{
    std::size_t n = weights.size();
    while (n > 0 && weights[n - 1] == 0)
        --n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = weights[i];
        if (v < 0xF0) {
            out += char(v + 1);
        } else {
            out += char(0xF1);
            out += char((v >> 8) & 0xFF);
            out += char(v & 0xFF);
        }
    }
    out += '\0';
}

} // namespace

QByteArray HungarianSortKey(QStringView text, bool ignoreCase)
{
    SortKey key;
    BuildKey(text, key);
    QByteArray out;
    out.reserve(qsizetype(key.primary.size() + key.secondary.size() + 8));
    for (const std::uint32_t w : key.primary)
        AppendPrimaryWeight(out, w);
    out += '\0';
    AppendTrimmedLevel(out, key.secondary);
    if (!ignoreCase)
        AppendTrimmedLevel(out, key.tertiary);
    return out;
}

int CollateStringComp(void*, int lengthA, const void* textA, int lengthB, const void* textB)
{
    return Collate(lengthA, textA, lengthB, textB, false);
}

int CollateStringCompNoCase(void*, int lengthA, const void* textA, int lengthB, const void* textB)
{
    return Collate(lengthA, textA, lengthB, textB, true);
}

QString GetLocalName(const QString& qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}
