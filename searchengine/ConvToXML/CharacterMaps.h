#pragma once
// Font-character markers of legal-database texts: the font families, their maps from a font's
// character code to a UTF-16 character, and the reader of the marker's decimal code. A map
// result of 0 means the marker gives no character.

#include <QStringView>

namespace ConvToXML2 {

// The private-use character that stands for a symbol the indexer cannot represent.
constexpr char16_t kUnrepresentableChar = 61450;

// True for the characters that pass the maps unchanged (Latin-1, ő Ő ű Ű, basic Greek and
// Cyrillic letters, a few dashes, quotes and signs).
bool IsIndexedCharacter(char16_t c);

char16_t MapSymbolCode(char16_t code);
char16_t MapTextCode(char16_t code);
char16_t MapGreekCode(char16_t code);
char16_t MapWingdingsCode(char16_t code);
char16_t MapDingbatsCode(char16_t code);

// Exact, case-sensitive tests of the cleaned font name.
bool IsSymbolFont(QStringView name);
bool IsTextFont(QStringView name);
bool IsGreekFont(QStringView name);
bool IsWingdingsFont(QStringView name);
bool IsDingbatsFont(QStringView name);

// The font name as the reader compares it: " CE" removed, every '-' removed, trailing 'H's cut.
QString CleanFontName(QStringView name);
// The character of a marker: the first family matching the cleaned name chooses the map; 0
// for any other font.
char16_t MapFontCharacter(QStringView cleanedName, char16_t code);

// The decimal code of a marker: leading blanks and a sign allowed, reading stops at the first
// non-digit; 0 without digits. Saturates at the int range.
int ReadCharacterCode(QStringView text);

} // namespace ConvToXML2
