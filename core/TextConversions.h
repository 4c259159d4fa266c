#pragma once

// Conversions between the program's UTF-16 text, UTF-8, UTF-32LE and the ANSI code page
// (Windows-1250 in both directions).
//
// UTF-8 here is the lenient form the program has always read: continuation bytes are not
// checked and the old 5- and 6-byte forms are accepted. A surrogate pair is one 4-byte
// sequence; a lone surrogate is written in its 3-byte form.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>

// The text in Windows-1250; characters the code page lacks become '?' (a surrogate pair one '?').
QByteArray WideToAnsi(QStringView text);
// The same into a caller's buffer, in the manner of WideCharToMultiByte: returns the bytes
// written; with outSize 0 the bytes needed; 0 when the buffer is too small. No terminator is
// added (include one in the text to have it converted).
int WideToAnsi(QStringView text, char* out, int outSize);

// Windows-1250 bytes as UTF-16 (every byte has a character).
QString AnsiToWide(QByteArrayView bytes);
// The same into a caller's buffer: the units written; with outSize 0 the units needed; 0 when
// the buffer is too small.
int AnsiToWide(QByteArrayView bytes, char16_t* out, int outSize);

// UTF-16 as 4-byte little-endian units: a surrogate pair becomes one unit, any other unit
// (a lone surrogate too) is zero-extended.
QByteArray Utf16ToUtf32(QStringView text);
// 4-byte little-endian units as UTF-16: a unit of 0x10000..0x10FFFF becomes a surrogate pair,
// any other unit keeps its low 16 bits. A trailing partial unit is ignored.
QString Utf32ToUtf16(QByteArrayView units);

// Writes one character as UTF-8 followed by a zero byte; out must hold 5 bytes. A UTF-16
// unit (a lone surrogate too) takes 1 to 3 bytes, a code point of 0x10000..0x10FFFF 4 bytes;
// a larger value is taken by its low 16 bits. Returns the number of bytes written before the
// zero byte.
int EncodeUtf8Char(char32_t codePoint, char* out);

// Encodes the whole text as UTF-8 into out. *size is the capacity of out in bytes; a null size
// means the buffer is large enough. Characters are copied, each followed by a zero byte, while
// the running total of encoded bytes (this character included) stays below the capacity.
// Returns 0 when the whole text fitted with its terminator; otherwise stores the encoded length
// of the whole text (without terminator) in *size and returns -1. A null out measures only.
int WideToUtf8(QStringView text, char* out, std::size_t* size);
// The same operation under its second name.
int WideToUtf8Buffer(QStringView text, char* out, std::size_t* size);
// The text as UTF-8.
QByteArray WideToUtf8(QStringView text);

// Length of the UTF-8 sequence that the byte starts in memory: 1 for ASCII and for bytes that
// cannot lead (80..BF, FE, FF), 2 to 6 for lead bytes.
int Utf8SequenceLength(unsigned char lead);
// Decodes one sequence at cursor (never reading at or past end) and advances the cursor past
// the bytes it consumed. Returns the character: a code point of 0x10000..0x10FFFF from a 4-byte
// sequence as it is, 0 for a byte that cannot lead, and otherwise a 16-bit value (the longer
// forms keep the low 16 bits of their last three bytes). At the end of the data, and for a
// sequence cut off by end (whose bytes are then consumed), returns 0xFFFF.
char32_t DecodeUtf8Char(const char*& cursor, const char* end);
// The UTF-8 bytes as UTF-16 by the decoder above; a sequence cut off at the end is dropped.
QString Utf8ToWide(QByteArrayView bytes);
