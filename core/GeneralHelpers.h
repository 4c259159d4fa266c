#pragma once
// Free text helpers shared by the whole program: numbers in Hungarian words, numbers and dates
// typed by users, dotted versions, the "STRINGCOMP" collation and local names of qualified XML
// names. Everything uses the fixed Hungarian locale table, never the process locale.

#include <QDateTime>
#include <QString>
#include <QStringView>

// Words of 0..1999 ("tizenegy", "egyezerkilencszázkilencvenkilenc"); 0 gives an empty text.
void HundredsToWords(int number, QString& text);
// The value in Hungarian words with the given number of decimals, first letter capitalised;
// empty for negative values and for more than six groups.
void NumberToWords(double value, int decimals, QString& text);
// The number at the start of the text; decimals gets the count of its decimals and the text is
// replaced by what follows the number. Throws std::invalid_argument when the text has a rest
// but does not start with a number.
double ParseLocaleNumber(QString& text, int& decimals);
// True when a date was recognised; the date (time 00:00:00) is invalid when the parts do not
// form a real date.
bool ParseDate(const QString& text, QDateTime& date);
// -1, 0 or 1.
int CompareVersions(const QString& a, const QString& b);
// Returns the text unchanged.
QString ConvertTextForVersion(const QString& text, const QString& version);
// Hungarian alphabetical order on the fixed Hungarian locale: accented vowels are secondary
// differences of their base letter (o/ó before ö/ő and u/ú before ü/ű are letters apart), the
// double letters cs dz dzs gy ly ny sz ty zs are letters of their own (a doubled one such as
// "ssz" counts twice), case is a tertiary difference that ignoreCase drops; hyphen and
// apostrophe are ordinary characters. -1, 0 or 1.
int CompareHungarian(QStringView a, QStringView b, bool ignoreCase);
// A sort key of the same order: two keys compare byte-wise (QByteArray's operator<) as
// CompareHungarian compares their texts. Sorting many texts builds each key once.
QByteArray HungarianSortKey(QStringView text, bool ignoreCase);
// The SQLite collation callbacks registered as "STRINGCOMP" (UTF-8 texts with their lengths).
int CollateStringComp(void* userData, int lengthA, const void* textA, int lengthB, const void* textB);
int CollateStringCompNoCase(void* userData, int lengthA, const void* textA, int lengthB, const void* textB);
// The part after the first ':'; the whole name when it has none.
QString GetLocalName(const QString& qualifiedName);
