#pragma once

// Fixed Hungarian character tables and the 8-bit conversions built on them: the Latin-2 form
// the journal writes, the DOS code page CWI-2, the code pages of the indexer, and the Hungarian
// upper-case and letter tests.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>

// The Latin-2 table (256 entries, byte to UTF-16); shared with the indexer's files.
const char16_t* Latin2Table();

// UTF-16 to the 8-bit Latin-2 form: ő ű Ő Ű and the typographic quotes and dashes get their
// own bytes, other characters below 256 their low byte, everything else a space. count -1
// converts up to the first zero unit (or the whole text); otherwise count units (at most the
// text's length). The result holds no terminator.
QByteArray WideToLatin2(QStringView text, qsizetype count = -1);

// 8-bit Latin-2 to UTF-16 through the Latin-2 table. count -1 converts every byte up to the
// first zero; otherwise at most count-1 bytes, stopping at a zero byte.
QString Latin2ToWide(QByteArrayView bytes, qsizetype count = -1);

// Every unit as UTF-8 (a surrogate pair as one four-byte sequence), without terminator.
QByteArray WideToUtf8Sequence(QStringView units);

// Converts a zero-terminated CWI-2 string to Windows-1250 in place; null is allowed.
void CwiToAnsi(char* bytes);
// The same for every byte of the array up to its first zero byte.
void CwiToAnsi(QByteArray& bytes);

// Hungarian upper case for code points below 370; others come back unchanged.
char32_t ToUpperHu(char32_t codePoint);
// True for the digits, the Latin letters and the Hungarian accented letters (and § and U+0015).
bool IsAlnumHu(char32_t codePoint);

// Maps a character the fixed map does not know to a position of the code-page table, or -1.
using CodePageMapper = int (*)(char16_t c);

// Converts UTF-16 text into the 8-bit code page described by table (256 bytes: the output byte
// for each position). Stops at a zero unit, at end (when not null), or when fewer than 3 bytes
// of room remain. Characters from 128 up: with ansiFallback, escape+drop drops them, escape
// writes "@#Y<code>~", otherwise they go through the ANSI code page and the table; without
// ansiFallback a fixed map of Hungarian letters (and the mapper) chooses the table position,
// the rest as with ansiFallback. An escape that does not fit stops the conversion before its
// character. The output is always terminated (capacity >= 1); *outLength gets the bytes written
// without the terminator. Returns the position in text where the conversion stopped.
const char16_t* WideToCodePageText(char* out, std::size_t capacity, const char16_t* text, const char16_t* end,
                                   const unsigned char* table, bool ansiFallback, bool escape, bool drop,
                                   std::size_t* outLength, CodePageMapper mapper = nullptr);
