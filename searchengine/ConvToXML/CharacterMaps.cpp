/*
 * Turns a font name and a numeric code into a UTF-16 character through constant tables and range
 * rules. The parts fit together as ReadCharacterCode for the number, CleanFontName for the name,
 * then MapFontCharacter, which picks one family's map by exact name. Nothing is kept between
 * calls. A code the chosen map does not know ends as 0 and is not tried against another family.
 */
#include "searchengine/ConvToXML/CharacterMaps.h"

#include <QString>

#include <array>
#include <climits>

namespace ConvToXML2 {
namespace {

struct CharMapPair
{
    char16_t code;
    char16_t character;
};

// The Symbol font's codes 0..255; codes not listed give 0.
constexpr std::array<char16_t, 256> BuildSymbolMapTable()
{
    // Starts all zero, so a code that no step below fills, such as 72, keeps the result 0. The
    // table is built in a constant expression, so a code above 255 in the lists would stop the
    // compile instead of writing past the array.
    std::array<char16_t, 256> t{};
    constexpr char16_t same[] = {32, 37, 38, 42, 43, 44, 60, 61, 62, 91, 95, 123, 125, 126, 160, 176, 177, 183};
    for (char16_t c : same)
        t[c] = c;
    for (char16_t c = 48; c <= 57; ++c)
        t[c] = c;
    constexpr CharMapPair pairs[] = {
        {65, 913}, {66, 914}, {67, 935}, {68, 916}, {69, 917}, {70, 934}, {71, 915}, {73, 921}, {74, 952},
        {75, 922}, {76, 923}, {77, 924}, {78, 925}, {79, 927}, {80, 928}, {81, 920}, {82, 929}, {83, 931},
        {84, 932}, {85, 933}, {86, 962}, {87, 937}, {89, 936},
        {97, 945}, {98, 946}, {99, 967}, {100, 948}, {101, 949}, {102, 966}, {103, 947}, {104, 951},
        {105, 953}, {106, 966}, {107, 954}, {108, 955}, {109, 956}, {110, 957}, {111, 959}, {112, 960},
        {113, 952}, {114, 961}, {115, 963}, {116, 964}, {117, 965}, {118, 974}, {119, 969}, {120, 958},
        {121, 968}, {122, 950},
        {0, 9835}, {64, 9835}, {45, 8211}, {124, 9474}, {189, 9474}, {234, 9474}, {239, 9474}, {247, 9474},
        {250, 9474}, {255, 61450}, {162, 8242}, {163, 8804}, {165, 8734}, {181, 8734}, {166, 402},
        {171, 8596}, {172, 8592}, {173, 8593}, {174, 8594}, {222, 8594}, {175, 8595}, {178, 8243},
        {179, 8805}, {180, 215}, {196, 215}, {185, 8800}, {186, 8801}, {187, 8776}, {190, 9472}, {197, 43},
        {198, 216}, {206, 8712}, {209, 8710}, {210, 174}, {211, 169}, {227, 169}, {214, 8730}, {215, 183},
        {217, 94}, {229, 8721}, {236, 8992}, {237, 9508}, {238, 9492}, {242, 8747}, {249, 9488},
        {252, 9488}, {251, 9496}, {254, 9496}, {253, 9500}};
    for (const CharMapPair& p : pairs)
        t[p.code] = p.character;
    // Runs last, so the placeholder would replace anything the lists above put in 127 to 159; 126
    // and 160 keep their own values.
    for (char16_t c = 127; c <= 159; ++c)
        t[c] = kUnrepresentableChar;
    return t;
}

constexpr std::array<char16_t, 256> kSymbolMapTable = BuildSymbolMapTable();

// A code missing from this list gives 0, even a plain letter such as 65. Code 179 gives 322, for
// example.
constexpr CharMapPair kTextMapPairs[] = {
    {34, 34}, {43, 43}, {62, 62}, {64, 9835}, {94, 94}, {100, 100}, {108, 108}, {118, 118}, {124, 124},
    {126, 126}, {127, 61450}, {130, 8218}, {132, 8222}, {137, 8240}, {146, 8217}, {148, 8221}, {150, 8211},
    {151, 8212}, {153, 8482}, {163, 163}, {169, 169}, {171, 171}, {174, 174}, {176, 176}, {177, 177},
    {179, 322}, {181, 181}, {183, 183}, {187, 187}, {194, 194}, {223, 223}, {224, 341}, {226, 226},
    {227, 227}, {228, 228}, {229, 229}, {231, 231}, {232, 232}, {233, 233}, {234, 281}, {244, 244},
    {248, 248}, {249, 367}, {730, 176}};

constexpr CharMapPair kWingdingsMapPairs[] = {{111, 61450}, {127, 61450}, {168, 61450}, {129, 178}, {130, 179},
                                              {161, 9675},  {162, 9675},  {175, 9788},  {225, 8593}, {227, 8593},
                                              {228, 8593}};

char16_t LookUpCharMapPair(const CharMapPair* first, const CharMapPair* last, char16_t code)
{
    for (const CharMapPair* p = first; p != last; ++p) {
        if (p->code == code)
            return p->character;
    }
    return 0;
}

bool CharMapNameIn(QStringView name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names) {
        if (name == QStringView(n))
            return true;
    }
    return false;
}

} // namespace

bool IsIndexedCharacter(char16_t c)
{
    return c <= 256 || c == 336 || c == 337 || c == 368 || c == 369 || (c >= 913 && c <= 937)
        || (c >= 945 && c <= 969) || (c >= 1040 && c <= 1103) || c == 8211 || c == 8212 || c == 8221
        || c == 8222 || c == 8230 || c == 8240;
}

char16_t MapSymbolCode(char16_t code)
{
    // Code 0 also goes through the table and gives 9835, so it is not treated as a missing code.
    // Above 255 only indexed characters pass: 913 stays 913, 300 gives 0.
    if (code <= 255)
        return kSymbolMapTable[code];
    return IsIndexedCharacter(code) ? code : 0;
}

char16_t MapTextCode(char16_t code)
{
    return LookUpCharMapPair(std::begin(kTextMapPairs), std::end(kTextMapPairs), code);
}

char16_t MapGreekCode(char16_t code)
{
    if (code <= 126)
        return code;
    // Shifts 190..254 onto 910..974, so 225 becomes 945. Codes 127 to 189, and 255, miss both
    // ranges and come back unchanged at the end, because IsIndexedCharacter accepts everything up
    // to 256.
    if (code >= 190 && code <= 254)
        return static_cast<char16_t>(code + 720);
    if (code >= 910 && code <= 974)
        return code;
    return IsIndexedCharacter(code) ? code : 0;
}

char16_t MapWingdingsCode(char16_t code)
{
    return LookUpCharMapPair(std::begin(kWingdingsMapPairs), std::end(kWingdingsMapPairs), code);
}

char16_t MapDingbatsCode(char16_t code)
{
    return code == 168 ? 9827 : 0;
}

bool IsSymbolFont(QStringView name)
{
    return CharMapNameIn(name, {u"Symbol", u"symbol", u"S", u"SymbolMT"});
}

bool IsTextFont(QStringView name)
{
    // The union of both lists of text fonts: "T" and the cleaned "H-Times-Roman" are both known.
    return CharMapNameIn(name, {u"", u"Times", u"HTimes", u"TimesRoman", u"HTimesRoman", u"Times New Roman", u"T",
                                u"PallitTimes", u"Tms Rmn", u"Arial", u"Courier", u"Garamond", u"Helvetica",
                                u"MS Mincho", u"MS Mincho Baltic"});
}

bool IsGreekFont(QStringView name)
{
    return name == u"Times New Roman Greek";
}

bool IsWingdingsFont(QStringView name)
{
    return name == u"wingdings" || name == u"Wingdings";
}

bool IsDingbatsFont(QStringView name)
{
    return name == u"ZapfDingbats";
}

QString CleanFontName(QStringView name)
{
    // " CE" is cut wherever it stands. Hyphens go before the trailing H's, so that an H in front
    // of a hyphen is still cut: "Arial-H-" becomes "ArialH" and then "Arial". A leading H stays,
    // which gives "HTimesRoman" for "H-Times-Roman".
    QString cleaned = name.toString();
    cleaned.remove(QStringLiteral(" CE"));
    cleaned.remove(u'-');
    while (cleaned.endsWith(u'H'))
        cleaned.chop(1);
    return cleaned;
}

char16_t MapFontCharacter(QStringView cleanedName, char16_t code)
{
    // The name has to come from CleanFontName: a raw "H-Times-Roman" matches no family and gives
    // 0.
    if (IsSymbolFont(cleanedName))
        return MapSymbolCode(code);
    if (IsTextFont(cleanedName))
        return MapTextCode(code);
    if (IsGreekFont(cleanedName))
        return MapGreekCode(code);
    if (IsWingdingsFont(cleanedName))
        return MapWingdingsCode(code);
    if (IsDingbatsFont(cleanedName))
        return MapDingbatsCode(code);
    return 0;
}

int ReadCharacterCode(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    // At most one sign is taken and no blank may follow it: " -12x" gives -12, "- 12" gives 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    // The value is clamped at INT_MAX + 1 after each digit, so the next multiplication stays far
    // inside long long however many digits follow. The extra one above INT_MAX lets "-2147483648"
    // reach INT_MIN, while "2147483648" gives INT_MAX.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturated
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace ConvToXML2
