#pragma once

// Base64 with the standard alphabet ('+', '/') and '=' padding.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

class Base64Coder
{
public:
    // Writes 4 characters per group of 3 bytes (the last group padded with '='), no terminator;
    // returns 4 * ceil(count / 3), 0 for a count of 0. The caller provides the room.
    // Throws CThrownText "Invalid parameter" (wide) for a null source or destination.
    static std::size_t Encode(const unsigned char* source, char* destination, std::size_t count);
    // Decodes every group of 4 characters; returns the bytes written: 3 per group, 2 for a group
    // ending in one '=', 1 for one ending in two. The destination needs 3 bytes per group.
    // Characters outside the alphabet are not detected (they count as 'A').
    // Throws CThrownText "Invalid parameter" for a null source or destination and
    // "Invalid source, size is not a multiple of 4" for such a count (both wide).
    static std::size_t Decode(const char* source, unsigned char* destination, std::size_t count);

    // The same over byte arrays; Decode throws as above.
    static QByteArray Encode(QByteArrayView bytes);
    static QByteArray Decode(QByteArrayView text);
};
