#pragma once

// The two 8-bit code pages the program reads and writes: Windows-1250 (the "ANSI code page"
// everywhere in the program) and ISO-8859-2 (some filing XML). Own tables, no dependence on
// installed locales or on Qt's codecs.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Windows-1250 byte to its UTF-16 unit. The five bytes the code page leaves undefined
// (81 83 88 90 98) map to the C1 control of the same value, so every byte round-trips.
char16_t Cp1250ToUnit(unsigned char byte);
// UTF-16 unit to its Windows-1250 byte; -1 when the code page has no such character.
int UnitToCp1250(char16_t unit);

// ISO-8859-2 byte to its UTF-16 unit (every byte is defined).
char16_t Iso88592ToUnit(unsigned char byte);
// UTF-16 unit to its ISO-8859-2 byte; -1 when the code page has no such character.
int UnitToIso88592(char16_t unit);

// Whole-text conversions. Characters without a byte in the code page (surrogates too)
// become the replacement byte; a surrogate pair becomes one replacement byte.
QString Cp1250ToWide(QByteArrayView bytes);
QByteArray WideToCp1250(QStringView text, char replacement = '?');
QString Iso88592ToWide(QByteArrayView bytes);
QByteArray WideToIso88592(QStringView text, char replacement = '?');

} // namespace platform
