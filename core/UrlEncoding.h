#pragma once

// Percent-encoding of wide text: "%" and two hex digits per byte. Characters outside ASCII are
// written as the escapes of all their UTF-8 bytes.

#include <QString>

// The encoded text: "%", the unsafe set (" \"<>#{}|\\^~[]`"), controls 1..31 and 127 always become
// escapes, the reserved set ("$&+,./:;=?@-_!*()'") only when encodeReserved is true; ASCII
// letters and digits stay; every other character becomes the escapes of its UTF-8 bytes.
QString UrlEncode(const QString& text, bool encodeReserved);

// The decoded text. An escape of a byte below 128 becomes that character; an escape of a UTF-8
// lead byte followed at once by the escapes of its continuation bytes becomes the character they
// encode; any other escape of a byte from 128 up becomes the character of that code, except that
// one followed by a "%" that starts no escape is left as it is. A "%" without two hex digits
// stays. Decoded characters are never decoded again.
QString UrlDecode(const QString& text);
