#pragma once

// One embedded font of a PDF: a Type 0 font over a TrueType file, glyph ids as the codes of the
// text drawn with it. Text is encoded as it is drawn; Finish() writes the font's dictionaries with
// the widths and the text map (for copying and searching) of the glyphs used.

#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <map>

class CTrueTypeFont;
class QPDF;

class CPdfFontWriter
{
public:
    // The font's object is made in pdf at once (empty until Finish()); font must outlive this.
    CPdfFontWriter(QPDF& pdf, const CTrueTypeFont& font);

    const CTrueTypeFont& Font() const { return m_font; }
    // The indirect Type 0 font dictionary, for the resources of the drawings that use it.
    QPDFObjectHandle Object() const { return m_object; }

    // The text as a hex string of glyph ids; width (when given) in thousandths of the font size.
    QByteArray Encode(const QString& text, double* width = nullptr);
    // Widths in thousandths of the font size.
    double Width(const QString& text) const;
    double Width(char32_t c) const;
    // The glyph of a character; a character the font lacks is drawn as "?".
    quint16 GlyphOf(char32_t c) const;

    // Writes the font's dictionaries: the embedded file, widths and the text map of the glyphs used.
    void Finish();

private:
    const CTrueTypeFont& m_font;
    QPDF* m_pdf = nullptr;
    QPDFObjectHandle m_object;
    std::map<quint16, char32_t> m_used;
    mutable QHash<char32_t, quint16> m_glyphs;
};
