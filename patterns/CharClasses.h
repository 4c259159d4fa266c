#pragma once

// Character classes and Hungarian ordering for the first 384 code points (U+0000 to U+017F,
// which hold every Hungarian letter): the class-bit table, the Hungarian fold weights, the
// lower-case table, the program-wide blank characters, a few text functions and the
// character-type classes that compare texts letter by letter.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

// Size of the three tables; characters from U+0180 up have no bits and no weight.
constexpr int kCharTableSize = 0x180;

// Class bits.
enum CharClassBit : std::uint16_t {
    CharLetter = 0x0001,
    CharBlank = 0x0002,
    CharRoman = 0x0004,
    CharDigit = 0x0008,
    CharLower = 0x0010,
    CharUpper = 0x0020,
    CharWord1 = 0x0040,
    CharAsciiWord = 0x0100,
    CharWord2 = 0x0200,
    CharControlSpace = 0x1000,
    CharWhiteSpace = 0x2000,
    CharWordBoth = 0x0240, // a word character for the regular expressions has both bits
};

// The program-wide class-bit table (writable through SetSeparatorChars and SetClassBits).
extern std::array<std::uint16_t, kCharTableSize> CharClassBits;
// Hungarian case-insensitive collation weight of each code point.
extern const std::array<std::uint16_t, kCharTableSize> HungarianFoldWeights;
// Simple lower-case form of each code point.
extern const std::array<std::uint16_t, kCharTableSize> LowerCaseTable;

// Class bits of c; 0 from U+0180 up.
inline std::uint16_t ClassBitsOf(char16_t c)
{
    return c < kCharTableSize ? CharClassBits[c] : 0;
}
inline bool IsDigitChar(char16_t c) { return (ClassBitsOf(c) & CharDigit) != 0; }
inline bool IsBlankChar(char16_t c) { return (ClassBitsOf(c) & CharBlank) != 0; }
inline bool IsWordChar(char16_t c) { return (ClassBitsOf(c) & CharWordBoth) == CharWordBoth; }

// Case-insensitive Hungarian equality: equal fold weights below U+0180, equal codes from U+0180
// up; a character below U+0180 never equals one above.
inline bool FoldEqual(char16_t a, char16_t b)
{
    if (a < kCharTableSize && b < kCharTableSize)
        return HungarianFoldWeights[a] == HungarianFoldWeights[b];
    return a == b;
}

// The program-wide blank characters (at most 16; initially space and no-break space).
const QString& BlankChars();
constexpr int kMaxBlankChars = 16;

// Redefines the program-wide blanks: decodes "\x…" escapes in text into BlankChars (at most 16
// characters) and sets the class entry of each of them below U+0180 to exactly CharBlank.
// Entries of former blanks keep their bits. CSearchPatterns::SetSeparators forwards here; the
// program calls it once at start-up.
void SetSeparatorChars(QStringView text);
// Sets the class entry of every character of text below U+0180 to value.
void SetClassBits(QStringView text, std::uint16_t value);
// Puts the class table and the blanks back to their initial values (start-up and tests).
void ResetCharClasses();
// Bumped by every change of the class table or the blanks; lets caches notice a change.
unsigned CharClassGeneration();

// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigit(char16_t c);

// Copies text with "\x" + hex digits (any number, either case, only the last four count) turned
// into that character and "\x" without a digit into the character 0; at most maxCount characters.
// The result ends at its first zero character, as the zero-terminated original does.
QString DecodeHexEscapes(QStringView text, int maxCount);

// Every character below U+0180 to its LowerCaseTable entry; the string ends at its first zero.
void FoldChars(QString& text);
// The same on a zero-terminated buffer (null allowed).
void FoldCharsInPlace(char16_t* text);
// Every run of characters of set becomes one copy of set's first character; returns the new
// length. An empty string or set leaves the string unchanged.
int CollapseChars(QString& text, QStringView set);
int CollapseCharsInPlace(char16_t* text, QStringView set);
// Removes the characters of set from both ends; returns the new length.
int TrimChars(QString& text, QStringView set);
int TrimCharsInPlace(char16_t* text, QStringView set);

// Class codes of the character-type classes.
enum CharTypeClass : unsigned char {
    CharTypeEnd = 0,
    CharTypeLetter = 1,
    CharTypeQuote = 2,
    CharTypeSeparator = 3,
    CharTypeLetterOrSeparator = 4, // only in table files; loading turns it into 1 or 3
    CharTypeOther = 5,
};

// Classifies characters into a class code and a 16-bit weight; compares texts letter by letter,
// ignoring everything that is not a letter.
class CCharType
{
public:
    virtual ~CCharType() = default;
    // The weight of c; its class code in cls.
    virtual std::uint16_t Classify(char16_t c, unsigned char& cls) const = 0;
    virtual std::uint16_t ClassifyA(char c, unsigned char& cls) const = 0;
    virtual std::uint16_t ClassifyW(char16_t c, unsigned char& cls) const = 0;
    // Negative, 0 or positive: the texts compared by the weights of their letters (the end of a
    // view or a zero character ends a text).
    virtual int CompareW(QStringView a, QStringView b) const;
    virtual int CompareA(QByteArrayView a, QByteArrayView b) const;
};

// Fixed classification: Hungarian letters (and "*", "+", "?") are letters weighed by their code.
class CSimpleCharType : public CCharType
{
public:
    std::uint16_t Classify(char16_t c, unsigned char& cls) const override;
    // The same strings in code page 1250; the weight is the byte.
    std::uint16_t ClassifyA(char c, unsigned char& cls) const override;
    std::uint16_t ClassifyW(char16_t c, unsigned char& cls) const override;
};

// Table-driven classification loaded from a table file.
class CABCCharType : public CCharType
{
public:
    std::uint16_t Classify(char16_t c, unsigned char& cls) const override;
    // A stub: 5, and cls is left as it is.
    std::uint16_t ClassifyA(char c, unsigned char& cls) const override;
    std::uint16_t ClassifyW(char16_t c, unsigned char& cls) const override;

    // Reads the table file (first line a header, ";" comments, "char|weight|class" decimal
    // fields); 0 on success, -1 when the file cannot be opened (the table is then unchanged).
    int Load(const QString& path, bool class4AsLetter, bool class2AsSeparator);
    int Count() const { return int(m_chars.size()); }

private:
    std::vector<std::uint16_t> m_chars;
    std::vector<std::uint16_t> m_weights;
    std::vector<unsigned char> m_classes;
};

// The program's two instances.
CSimpleCharType& TheSimpleCharType();
CABCCharType& TheABCCharType();
