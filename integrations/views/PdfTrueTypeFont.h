#pragma once

// A TrueType font file as drawing a PDF form field's text needs it: glyphs of characters, their
// advances and the font's metrics, and the file itself to embed. The system's fonts (Liberation,
// else DejaVu) for the faces a form names. No widgets are used: callable on any thread.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

class CTrueTypeFont
{
public:
    // Reads the font file; nullopt when it is not a TrueType font with a Unicode character map.
    static std::optional<CTrueTypeFont> Read(const QString& path);
    // The same from the file's bytes; name is the font's name in a PDF (no spaces or hyphens).
    static std::optional<CTrueTypeFont> FromData(const QByteArray& data, const QByteArray& name);

    // The glyph of a character (0: the font has none).
    quint16 Glyph(char32_t c) const;
    // The glyph's advance in thousandths of the font size (0 for a font without metrics).
    double Advance(quint16 glyph) const;

    // Metrics in thousandths of the font size.
    double Ascent() const { return m_ascent * 1000.0 / m_unitsPerEm; }
    double Descent() const { return m_descent * 1000.0 / m_unitsPerEm; }
    double CapHeight() const { return m_capHeight * 1000.0 / m_unitsPerEm; }
    std::array<double, 4> Box() const;

    // The file, the file compressed for embedding (zlib stream), and the font's name.
    const QByteArray& Data() const { return m_data; }
    const QByteArray& Compressed() const { return m_compressed; }
    const QByteArray& Name() const { return m_name; }

private:
    CTrueTypeFont() = default;
    bool Parse();

    QByteArray m_data;
    QByteArray m_compressed;
    QByteArray m_name;
    int m_unitsPerEm = 1000;
    int m_box[4] = {0, 0, 0, 0};
    int m_ascent = 800;
    int m_descent = -200;
    int m_capHeight = 700;
    int m_metrics = 0;
    qsizetype m_hmtx = 0;
    qsizetype m_cmap = 0;
    int m_cmapFormat = 0;
};

enum class EFontFace
{
    Sans,
    SansBold,
    Serif,
    SerifBold,
    Mono,
    MonoBold,
};

// The face a font's name stands for ("Helvetica-Bold", "/TiRo", "Courier" …); Sans when it names none.
EFontFace FontFaceForName(const QString& name);

// The system's font for a face, read once per run; a missing face is stood in for by the plain one.
// Null when the system has no font at all. The font lives as long as the program.
const CTrueTypeFont* SystemFont(EFontFace face);
