/*
 * Writes text as glyph ids of one TrueType font and builds the PDF dictionaries a reader needs to
 * draw, measure and copy it. The constructor reserves an empty indirect object that drawings can
 * refer to at once; Encode records the glyphs it writes, and Finish turns that record into widths
 * and a text map. Finish therefore has to come after the last Encode, as glyphs first encoded
 * later would have neither. Measuring with Width records nothing, so trying out a layout adds no
 * glyphs to the font.
 */
#include "integrations/views/PdfFontWriter.h"

#include "integrations/views/PdfTrueTypeFont.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

CPdfFontWriter::CPdfFontWriter(QPDF& pdf, const CTrueTypeFont& font) : m_font(font), m_pdf(&pdf)
{
    m_object = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
}

QByteArray CPdfFontWriter::Encode(const QString& text, double* width)
{
    QByteArray hex = "<";
    double total = 0;
    for (const char32_t c : text.toUcs4()) {
        const quint16 glyph = GlyphOf(c);
        // Several characters can share a glyph, but the text map holds one entry per glyph: the
        // first character encoded stays.
        if (!m_used.count(glyph))
            m_used[glyph] = c;
        total += m_font.Advance(glyph);
        // Four hex digits per glyph, because Identity-H reads two-byte codes: glyph 36 becomes
        // 0024.
        hex += QByteArray::number(glyph, 16).rightJustified(4, '0');
    }
    if (width)
        *width = total;
    return hex + ">";
}

double CPdfFontWriter::Width(const QString& text) const
{
    double total = 0;
    for (const char32_t c : text.toUcs4())
        total += Width(c);
    return total;
}

double CPdfFontWriter::Width(char32_t c) const
{
    return m_font.Advance(GlyphOf(c));
}

quint16 CPdfFontWriter::GlyphOf(char32_t c) const
{
    const auto found = m_glyphs.constFind(c);
    if (found != m_glyphs.constEnd())
        return *found;
    quint16 glyph = m_font.Glyph(c);
    // Leaving out "?" itself ends the recursion: where the font lacks that too, glyph 0 stays.
    if (glyph == 0 && c != U'?')
        glyph = GlyphOf(U'?');
    m_glyphs.insert(c, glyph);
    return glyph;
}

void CPdfFontWriter::Finish()
{
    QPDF& pdf = *m_pdf;
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf);
    // The bytes are handed over already compressed, so the filter is only declared here, not
    // applied.
    file.replaceStreamData(m_font.Compressed().toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    // /Length1 is the length of the font file once decompressed, hence Data() and not
    // Compressed().
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(m_font.Data().size()));

    const std::string name = "/" + m_font.Name().toStdString();
    const std::array<double, 4> box = m_font.Box();
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /FontDescriptor /Flags 32 /ItalicAngle 0 /StemV 80 >>"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/FontBBox",
                          QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box[0], box[1], box[2], box[3])));
    descriptor.replaceKey("/Ascent", QPDFObjectHandle::newReal(m_font.Ascent(), 1));
    descriptor.replaceKey("/Descent", QPDFObjectHandle::newReal(m_font.Descent(), 1));
    descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newReal(m_font.CapHeight(), 1));
    descriptor.replaceKey("/FontFile2", file);

    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    // Each glyph adds its id and an array of one width: glyph 36 with an advance of 667 gives 36
    // [667]. Glyphs not listed would take /DW.
    for (const auto& [glyph, c] : m_used) {
        widths.appendItem(QPDFObjectHandle::newInteger(glyph));
        QPDFObjectHandle one = QPDFObjectHandle::newArray();
        one.appendItem(QPDFObjectHandle::newReal(m_font.Advance(glyph), 2));
        widths.appendItem(one);
    }
    // Identity-H turns a code into the same CID, and the identity map turns that into the same
    // glyph id, so the codes from Encode reach the font file unchanged.
    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /CIDToGIDMap /Identity /DW 1000"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/W", widths);

    // The text behind each glyph, for copying and searching the drawn values.
    QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    std::vector<std::pair<quint16, char32_t>> entries(m_used.begin(), m_used.end());
    // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
    // and 50.
    for (std::size_t start = 0; start < entries.size(); start += 100) {
        const std::size_t end = std::min(entries.size(), start + 100);
        map += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            const QString text = QString::fromUcs4(&entries[i].second, 1);
            QByteArray utf16;
            // The map's target is UTF-16, so a character above U+FFFF takes two units: U+1F600
            // becomes d83dde00.
            for (const QChar unit : text)
                utf16 += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
            map += "<" + QByteArray::number(entries[i].first, 16).rightJustified(4, '0') + "> <" + utf16 + ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";

    // The reserved object is filled in place, not replaced, so that references already held by
    // drawings lead to the finished font.
    m_object.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    m_object.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    m_object.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    m_object.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(cidFont);
    m_object.replaceKey("/DescendantFonts", descendants);
    m_object.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, map.toStdString()));
}
