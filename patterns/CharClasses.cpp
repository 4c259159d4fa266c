/*
 * Classifies, folds, trims and compares characters of Hungarian text. Constexpr builders produce
 * the fold weights, the lower-case table and the initial class bits; the bits, together with one
 * string of blank characters, are shared state that can change at run time. SetSeparatorChars,
 * SetClassBits and ResetCharClasses alter that state and then advance a generation number, so that
 * a holder of derived data can notice the change. Separately, CCharType compares two texts letter
 * by letter, with classes and weights that come from fixed lists in CSimpleCharType and from a
 * loaded file in CABCCharType.
 */
#include "patterns/CharClasses.h"

#include "core/CIOTextFile.h"
#include "platform/CodePages.h"

#include <QList>

#include <atomic>

namespace {

using Table = std::array<std::uint16_t, kCharTableSize>;

constexpr char16_t kHuUpper[] = u"AÁBCDEÉFGHIÍJKLMNOÓÖŐPQRSTUÚÜŰVWXYZ";
constexpr char16_t kHuLower[] = u"aábcdeéfghiíjklmnoóöőpqrstuúüűvwxyz";
// Counts the letters without the terminating zero. Both arrays are paired by index, so a letter
// must stand at the same place in each.
constexpr int kHuLetters = 35;

constexpr bool InHu(const char16_t* letters, char16_t c)
{
    for (int i = 0; i < kHuLetters; ++i)
        if (letters[i] == c)
            return true;
    return false;
}

// Simple upper case inside the table's range; µ and ſ stay, ı becomes İ, ÿ becomes Ÿ.
constexpr char16_t UpperOf(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 0x20);
    // U+00F7 (÷) lies among the letters but has no capital; LowerOf leaves out U+00D7 (×)
    // likewise.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // Here the capital has the even code: ő U+0151 gives Ő U+0150. U+0138 and U+0149 fall between
    // the ranges and stay unchanged.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? char16_t(c - 1) : c;
    // In these ranges the capital has the odd code, so the parity test is reversed: ž U+017E gives
    // Ž U+017D.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : char16_t(c - 1);
    return c;
}

// Mirrors the ranges of UpperOf. By the parity rule İ U+0130 becomes ı U+0131, not a plain i.
constexpr char16_t LowerOf(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : char16_t(c + 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? char16_t(c + 1) : c;
    return c;
}

// Position of every code point in the Hungarian ordering sequence: U+0000-U+0040, the capitals,
// "[\]^_`", the small letters, then the rest from U+007B on in code order.
constexpr Table MakeOrder()
{
    Table w{};
    int pos = 0;
    for (char16_t c = 0; c <= 0x40; ++c)
        w[c] = std::uint16_t(pos++);
    for (int i = 0; i < kHuLetters; ++i)
        w[kHuUpper[i]] = std::uint16_t(pos++);
    for (char16_t c = 0x5B; c <= 0x60; ++c)
        w[c] = std::uint16_t(pos++);
    for (int i = 0; i < kHuLetters; ++i)
        w[kHuLower[i]] = std::uint16_t(pos++);
    // The accented Hungarian letters already have their position from the two letter loops;
    // without the test they would be numbered again here.
    for (char16_t c = 0x7B; c < kCharTableSize; ++c)
        if (!InHu(kHuUpper, c) && !InHu(kHuLower, c))
            w[c] = std::uint16_t(pos++);
    return w;
}

// Gives both cases of a letter the position of its capital: A is 65, Á and á are both 66, B is 67.
// Since ÿ maps to U+0178, the table has to reach beyond that code.
constexpr Table MakeFoldWeights()
{
    const Table order = MakeOrder();
    Table t{};
    for (int c = 0; c < kCharTableSize; ++c)
        t[c] = order[UpperOf(char16_t(c))];
    return t;
}

constexpr Table MakeLowerCase()
{
    Table t{};
    for (int c = 0; c < kCharTableSize; ++c)
        t[c] = LowerOf(char16_t(c));
    return t;
}

constexpr bool IsRoman(char16_t c)
{
    // The loop over the literal also visits its terminating zero, which the test of r keeps from
    // counting as a numeral.
    for (char16_t r : u"CDILMVXcdilmvx")
        if (r && r == c)
            return true;
    return false;
}

constexpr Table MakeInitialBits()
{
    Table t{};
    t[u'\t'] = t[u'\n'] = t[u'\r'] = 0x3000;
    t[u' '] = 0x3002;
    t[0xA0] = 0x2002;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        t[c] = 0x0348;
    t[u'_'] = 0x0340;
    // Accented letters lack the 0x0100 bit of the ASCII ones, and Roman numerals add 0x0004: D
    // gets 0x0365, é gets 0x0251. Characters not assigned in this function, ä for instance, stay
    // 0.
    for (int i = 0; i < kHuLetters; ++i) {
        const char16_t up = kHuUpper[i];
        const char16_t lo = kHuLower[i];
        const bool ascii = up < 0x80;
        t[up] = std::uint16_t((ascii ? 0x0361 : 0x0261) | (IsRoman(up) ? 0x0004 : 0));
        t[lo] = std::uint16_t((ascii ? 0x0351 : 0x0251) | (IsRoman(lo) ? 0x0004 : 0));
    }
    return t;
}

constexpr Table kInitialBits = MakeInitialBits();

// A function-local static is built on first use, so initialisers in other source files can already
// call this.
QString& BlankStore()
{
    static QString blanks = QStringLiteral(u" \u00A0");
    return blanks;
}

std::atomic<unsigned> g_generation{1};

int ZeroLength(const char16_t* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Reads a decimal field: leading blanks skipped, digits up to the first non-digit, 0 without one.
unsigned ReadDecimal(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    unsigned value = 0;
    // Stops at the first non-digit, so "12a" gives 12 and "-5" gives 0. A value too large for
    // unsigned wraps round.
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i)
        value = value * 10 + unsigned(field[i].unicode() - u'0');
    return value;
}

} // namespace

// Returns -1 for a non-digit because 0 is a valid digit; DecodeHexEscapes ends its digit run on
// it.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::array<std::uint16_t, kCharTableSize> CharClassBits = kInitialBits;
const std::array<std::uint16_t, kCharTableSize> HungarianFoldWeights = MakeFoldWeights();
const std::array<std::uint16_t, kCharTableSize> LowerCaseTable = MakeLowerCase();

// Refers to the live string, whose content changes with SetSeparatorChars and ResetCharClasses; a
// view taken of it must not be kept across those calls.
const QString& BlankChars()
{
    return BlankStore();
}

void SetSeparatorChars(QStringView text)
{
    QString& blanks = BlankStore();
    blanks = DecodeHexEscapes(text, kMaxBlankChars);
    // The entry is assigned, not combined, so a letter or digit named as a separator loses its
    // former bits. Characters beyond the table are kept only in the blank string.
    for (QChar c : std::as_const(blanks))
        if (c.unicode() < kCharTableSize)
            CharClassBits[c.unicode()] = CharBlank;
    ++g_generation;
}

// Replaces the whole entry of each character and leaves the blank string alone, so BlankChars does
// not reflect bits set here.
void SetClassBits(QStringView text, std::uint16_t value)
{
    for (QChar c : text)
        if (c.unicode() < kCharTableSize)
            CharClassBits[c.unicode()] = value;
    ++g_generation;
}

void ResetCharClasses()
{
    CharClassBits = kInitialBits;
    BlankStore() = QStringLiteral(u" \u00A0");
    // Advanced rather than set back to 1, so that data derived before the reset is also seen as
    // out of date.
    ++g_generation;
}

unsigned CharClassGeneration()
{
    // Relaxed order makes only the number itself atomic; it does not synchronise the class table
    // or the blank string between threads.
    return g_generation.load(std::memory_order_relaxed);
}

// Turns "\x20\xA0" into a blank and a no-break space. An escape takes all hex digits that follow,
// so "\x20A0" is one character; maxCount limits the characters produced, not those read.
QString DecodeHexEscapes(QStringView text, int maxCount)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && out.size() < maxCount;) {
        if (text[i] == u'\\' && i + 1 < n && text[i + 1] == u'x') {
            i += 2;
            std::uint16_t value = 0;
            int d;
            while (i < n && (d = HexDigit(text[i].unicode())) >= 0) {
                // Only the last four digits survive in 16 bits: "\x12345" gives U+2345.
                value = std::uint16_t((value << 4) | d);
                ++i;
            }
            out.append(QChar(value));
        } else {
            out.append(text[i++]);
        }
    }
    // An escape without digits or with value 0 yields a zero character, which ends the result
    // here.
    const qsizetype zero = out.indexOf(QChar(0));
    if (zero >= 0)
        out.truncate(zero);
    return out;
}

void FoldChars(QString& text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    for (QChar& c : text)
        if (c.unicode() < kCharTableSize)
            c = QChar(LowerCaseTable[c.unicode()]);
}

void FoldCharsInPlace(char16_t* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        if (*text < kCharTableSize)
            *text = LowerCaseTable[*text];
}

// Replaces each run of set members, even a single one, by the first character of the set: with
// blank and no-break space as the set, "a", two no-break spaces, "b" becomes "a b" and 3 is
// returned. Runs at the ends shrink to one character but are not removed.
int CollapseCharsInPlace(char16_t* text, QStringView set)
{
    if (!text)
        return 0;
    const int length = ZeroLength(text);
    if (length == 0 || set.isEmpty())
        return length;
    const char16_t first = set[0].unicode();
    int out = 0;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        const bool member = set.contains(QChar(text[i]));
        if (member) {
            // out never passes i, so writing into the same buffer cannot overwrite unread text.
            if (!inRun)
                text[out++] = first;
            inRun = true;
        } else {
            text[out++] = text[i];
            inRun = false;
        }
    }
    text[out] = 0;
    return out;
}

int CollapseChars(QString& text, QStringView set)
{
    if (text.isEmpty() || set.isEmpty())
        return int(text.size());
    QString work = text;
    // data() detaches the copy, so text stays intact until the assignment below. The result ends
    // at the first zero character, if there is one.
    const int length = CollapseCharsInPlace(reinterpret_cast<char16_t*>(work.data()), set);
    text = work.left(length);
    return length;
}

int TrimCharsInPlace(char16_t* text, QStringView set)
{
    if (!text)
        return 0;
    const int length = ZeroLength(text);
    int begin = 0;
    int end = length;
    while (begin < end && set.contains(QChar(text[begin])))
        ++begin;
    while (end > begin && set.contains(QChar(text[end - 1])))
        --end;
    // Copies forwards, which suits the overlap because the target never lies behind the source. A
    // text made up only of set members ends up empty.
    for (int i = begin; i < end; ++i)
        text[i - begin] = text[i];
    text[end - begin] = 0;
    return end - begin;
}

// Works on the full length, so unlike TrimCharsInPlace it treats a zero character as ordinary
// text.
int TrimChars(QString& text, QStringView set)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && set.contains(text[begin]))
        ++begin;
    while (end > begin && set.contains(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    return int(text.size());
}

// Letter-by-letter comparison: everything but letters is skipped, the end of a text (or a zero
// character) ends it.
int CCharType::CompareW(QStringView a, QStringView b) const
{
    // Each round moves both positions to their next letter and compares the weights. If '-' is not
    // a letter, "a-b" equals "ab"; "ab" against "abc" gives -1, because the text that ends first
    // is the smaller.
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        unsigned char ca = CharTypeEnd;
        unsigned char cb = CharTypeEnd;
        std::uint16_t wa = 0;
        std::uint16_t wb = 0;
        for (; i < a.size(); ++i) {
            ca = CharTypeOther;
            wa = ClassifyW(a[i].unicode(), ca);
            if (ca == CharTypeEnd || ca == CharTypeLetter)
                break;
        }
        // After skipped trailing characters ca still holds the class of the last one, so the end
        // has to be set explicitly.
        if (i >= a.size()) {
            ca = CharTypeEnd;
            wa = 0;
        }
        for (; j < b.size(); ++j) {
            cb = CharTypeOther;
            wb = ClassifyW(b[j].unicode(), cb);
            if (cb == CharTypeEnd || cb == CharTypeLetter)
                break;
        }
        if (j >= b.size()) {
            cb = CharTypeEnd;
            wb = 0;
        }
        if (ca == CharTypeEnd)
            return cb == CharTypeEnd ? 0 : -1;
        if (cb == CharTypeEnd)
            return 1;
        if (wa != wb)
            return int(wa) - int(wb);
        ++i;
        ++j;
    }
}

int CCharType::CompareA(QByteArrayView a, QByteArrayView b) const
{
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        unsigned char ca = CharTypeEnd;
        unsigned char cb = CharTypeEnd;
        std::uint16_t wa = 0;
        std::uint16_t wb = 0;
        for (; i < a.size(); ++i) {
            // Preset because a classifier may leave the class untouched; such a byte is then
            // skipped.
            ca = CharTypeOther;
            wa = ClassifyA(a[i], ca);
            if (ca == CharTypeEnd || ca == CharTypeLetter)
                break;
        }
        if (i >= a.size()) {
            ca = CharTypeEnd;
            wa = 0;
        }
        for (; j < b.size(); ++j) {
            cb = CharTypeOther;
            wb = ClassifyA(b[j], cb);
            if (cb == CharTypeEnd || cb == CharTypeLetter)
                break;
        }
        if (j >= b.size()) {
            cb = CharTypeEnd;
            wb = 0;
        }
        if (ca == CharTypeEnd)
            return cb == CharTypeEnd ? 0 : -1;
        if (cb == CharTypeEnd)
            return 1;
        if (wa != wb)
            return int(wa) - int(wb);
        ++i;
        ++j;
    }
}

namespace {
constexpr QStringView kSimpleLetters =
    u"aábcdeéfghiíjklmnoóöoôőpqrstuúüuűvwxyzAÁBCDEÉFGHIÍJKLMNOÓÖOÔŐPQRSTUÚÜUŰVWXYZ*+?";
constexpr QStringView kSimpleSeparators = u" .,;:/?!()";

unsigned char SimpleClass(char16_t c)
{
    if (c == 0)
        return CharTypeEnd;
    // Tested before the separators, so '?', which stands in both lists, counts as a letter.
    if (kSimpleLetters.contains(QChar(c)))
        return CharTypeLetter;
    if (c == u'"' || c == u'\'')
        return CharTypeQuote;
    if (kSimpleSeparators.contains(QChar(c)))
        return CharTypeSeparator;
    return CharTypeOther;
}
} // namespace

std::uint16_t CSimpleCharType::Classify(char16_t c, unsigned char& cls) const
{
    return ClassifyW(c, cls);
}

std::uint16_t CSimpleCharType::ClassifyW(char16_t c, unsigned char& cls) const
{
    cls = SimpleClass(c);
    return c;
}

std::uint16_t CSimpleCharType::ClassifyA(char c, unsigned char& cls) const
{
    const unsigned char byte = static_cast<unsigned char>(c);
    // The class comes from the Windows-1250 character but the weight is the raw byte: ő is 0xF5
    // here and U+0151 in ClassifyW, so weights of the two forms must not be mixed.
    cls = byte == 0 ? static_cast<unsigned char>(CharTypeEnd) : SimpleClass(platform::Cp1250ToUnit(byte));
    return byte;
}

std::uint16_t CABCCharType::Classify(char16_t c, unsigned char& cls) const
{
    if (c == 0) {
        cls = CharTypeEnd;
        return 0;
    }
    // The three vectors run in parallel, and the first entry of a repeated code wins.
    for (std::size_t i = 0; i < m_chars.size(); ++i) {
        if (m_chars[i] == c) {
            cls = m_classes[i];
            return m_weights[i];
        }
    }
    cls = CharTypeOther;
    return 0;
}

std::uint16_t CABCCharType::ClassifyW(char16_t c, unsigned char& cls) const
{
    return Classify(c, cls);
}

std::uint16_t CABCCharType::ClassifyA(char, unsigned char&) const
{
    return CharTypeOther;
}

// Reads lines of "code|weight|class" in decimal; "97|5" followed by a class gives 'a' the weight
// 5. Missing fields count as 0. Returns -1 for an empty path or a file that does not open, and the
// previous table then stays.
int CABCCharType::Load(const QString& path, bool class4AsLetter, bool class2AsSeparator)
{
    if (path.isEmpty())
        return -1;
    CIOTextFile file;
    if (file.Open(path, QStringLiteral("rb")) != 0)
        return -1;
    file.DetectEncoding();
    std::vector<std::uint16_t> chars;
    std::vector<std::uint16_t> weights;
    std::vector<unsigned char> classes;
    QString line;
    bool header = true;
    // The last line counts also without a line end: ReadLineTrimW returns it like any other.
    while (file.ReadLineTrimW(line) == 0) {
        // The first line is dropped whatever it holds, even if it starts with ';'.
        if (header) {
            header = false;
            continue;
        }
        if (line.startsWith(u';'))
            continue;
        const QList<QStringView> fields = QStringView(line).split(u'|');
        const auto field = [&](int i) { return i < fields.size() ? ReadDecimal(fields[i]) : 0u; };
        unsigned char cls = static_cast<unsigned char>(field(2));
        if (cls == CharTypeLetterOrSeparator)
            cls = class4AsLetter ? CharTypeLetter : CharTypeSeparator;
        else if (cls == CharTypeQuote && class2AsSeparator)
            cls = CharTypeSeparator;
        chars.push_back(static_cast<std::uint16_t>(field(0)));
        weights.push_back(static_cast<std::uint16_t>(field(1)));
        classes.push_back(cls);
    }
    // Replaced only after the whole file has been read, and all three together, so that their
    // indexes keep matching.
    m_chars = std::move(chars);
    m_weights = std::move(weights);
    m_classes = std::move(classes);
    return 0;
}

CSimpleCharType& TheSimpleCharType()
{
    static CSimpleCharType instance;
    return instance;
}

// One shared instance: a Load through it changes the classification for all its users.
CABCCharType& TheABCCharType()
{
    static CABCCharType instance;
    return instance;
}
