#pragma once

// A form field's default appearance (/DA): the font, size and colour its text is drawn with.

#include <QByteArray>

#include <cstddef>
#include <string>

struct SDefaultAppearance
{
    std::string font = "/Helv"; // the font's resource name
    double size = 0;            // 0: fitted to the field
    QByteArray colour = "0 g";  // the colour operator as written (g, rg or k)
};

// The bytes at the end of a /DA that are read at most.
constexpr std::size_t kMaxDefaultAppearance = 4096;

// Reads the last font and colour operators of da (of its last kMaxDefaultAppearance bytes); what it
// lacks keeps the defaults above.
SDefaultAppearance ParseDefaultAppearance(const std::string& da);
