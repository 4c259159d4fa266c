#include "integrations/views/PdfAppearances.h"

#include "core/Trace.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace {

// Field flags (ISO 32000 table 226, 228, 230).
constexpr int kFlagMultiline = 1 << 12;
constexpr int kFlagPassword = 1 << 13;
constexpr int kFlagRadio = 1 << 15;
constexpr int kFlagPushButton = 1 << 16;
constexpr int kFlagCombo = 1 << 17;
constexpr int kFlagComb = 1 << 24;
// Annotation flag: hidden.
constexpr int kAnnotHidden = 1 << 1;

// The resource name the made drawings give their font.
constexpr char kFontKey[] = "/QlnFont";

// ---------------------------------------------------------------------------------------------
// A TrueType font file: what laying out text and embedding the file need.

quint16 U16(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

qint16 S16(const QByteArray& data, qsizetype at)
{
    return qint16(U16(data, at));
}

quint32 U32(const QByteArray& data, qsizetype at)
{
    return (quint32(U16(data, at)) << 16) | U16(data, at + 2);
}

class CTrueType
{
public:
    // Reads the font file; nullopt when it is not a TrueType font with a Unicode character map.
    static std::optional<CTrueType> Read(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        CTrueType font;
        font.m_data = file.readAll();
        font.m_name = QFileInfo(path).completeBaseName().remove(QLatin1Char('-')).toLatin1();
        if (!font.Parse())
            return std::nullopt;
        // Embedded compressed, once per run.
        font.m_compressed = qCompress(font.m_data, 6).mid(4);
        return font;
    }

    quint16 Glyph(char32_t c) const
    {
        if (m_cmapFormat == 12) {
            const quint32 groups = U32(m_data, m_cmap + 12);
            for (quint32 i = 0; i < groups && i < 100000; ++i) {
                const qsizetype at = m_cmap + 16 + qsizetype(i) * 12;
                const quint32 start = U32(m_data, at);
                const quint32 end = U32(m_data, at + 4);
                if (c >= start && c <= end)
                    return quint16(U32(m_data, at + 8) + (c - start));
            }
            return 0;
        }
        if (c > 0xFFFF)
            return 0;
        const int segX2 = U16(m_data, m_cmap + 6);
        const qsizetype ends = m_cmap + 14;
        const qsizetype starts = ends + segX2 + 2;
        const qsizetype deltas = starts + segX2;
        const qsizetype ranges = deltas + segX2;
        for (int s = 0; s < segX2 / 2; ++s) {
            const quint16 end = U16(m_data, ends + 2 * s);
            if (c > end)
                continue;
            const quint16 start = U16(m_data, starts + 2 * s);
            if (c < start)
                return 0;
            const quint16 delta = U16(m_data, deltas + 2 * s);
            const quint16 range = U16(m_data, ranges + 2 * s);
            if (range == 0)
                return quint16(c + delta);
            const quint16 glyph = U16(m_data, ranges + 2 * s + range + 2 * (c - start));
            return glyph == 0 ? 0 : quint16(glyph + delta);
        }
        return 0;
    }

    // The glyph's advance in thousandths of the font size.
    double Advance(quint16 glyph) const
    {
        if (m_metrics == 0)
            return 0;
        const int index = std::min<int>(glyph, m_metrics - 1);
        return U16(m_data, m_hmtx + 4 * qsizetype(index)) * 1000.0 / m_unitsPerEm;
    }

    double Ascent() const { return m_ascent * 1000.0 / m_unitsPerEm; }
    double Descent() const { return m_descent * 1000.0 / m_unitsPerEm; }
    double CapHeight() const { return m_capHeight * 1000.0 / m_unitsPerEm; }
    std::array<double, 4> Box() const
    {
        std::array<double, 4> box;
        for (int i = 0; i < 4; ++i)
            box[i] = m_box[i] * 1000.0 / m_unitsPerEm;
        return box;
    }
    const QByteArray& Data() const { return m_data; }
    const QByteArray& Compressed() const { return m_compressed; }
    const QByteArray& Name() const { return m_name; }

private:
    bool Parse()
    {
        const quint32 version = U32(m_data, 0);
        if (version != 0x00010000 && version != 0x74727565)
            return false;
        std::map<QByteArray, qsizetype> tables;
        const int count = U16(m_data, 4);
        for (int i = 0; i < count; ++i) {
            const qsizetype at = 12 + 16 * qsizetype(i);
            const quint32 offset = U32(m_data, at + 8);
            const quint32 length = U32(m_data, at + 12);
            if (qsizetype(offset) + qsizetype(length) > m_data.size())
                return false;
            tables[m_data.mid(at, 4)] = offset;
        }
        for (const char* needed : {"head", "hhea", "hmtx", "cmap", "glyf"})
            if (!tables.count(needed))
                return false;
        const qsizetype head = tables["head"];
        m_unitsPerEm = U16(m_data, head + 18);
        if (m_unitsPerEm == 0)
            return false;
        for (int i = 0; i < 4; ++i)
            m_box[i] = S16(m_data, head + 36 + 2 * i);
        const qsizetype hhea = tables["hhea"];
        m_ascent = S16(m_data, hhea + 4);
        m_descent = S16(m_data, hhea + 6);
        m_metrics = U16(m_data, hhea + 34);
        m_hmtx = tables["hmtx"];
        m_capHeight = m_ascent * 7 / 10;
        if (tables.count("OS/2")) {
            const qsizetype os2 = tables["OS/2"];
            if (U16(m_data, os2) >= 2 && S16(m_data, os2 + 88) > 0)
                m_capHeight = S16(m_data, os2 + 88);
        }
        // The Unicode map: the full repertoire (3,10) if there is one, else the BMP (3,1 / 0,x).
        const qsizetype cmap = tables["cmap"];
        int best = 0;
        for (int i = 0; i < U16(m_data, cmap + 2); ++i) {
            const qsizetype at = cmap + 4 + 8 * qsizetype(i);
            const int platform = U16(m_data, at);
            const int encoding = U16(m_data, at + 2);
            const qsizetype sub = cmap + U32(m_data, at + 4);
            const int format = U16(m_data, sub);
            int rank = 0;
            if (format == 12 && (platform == 3 && encoding == 10))
                rank = 3;
            else if (format == 4 && platform == 3 && encoding == 1)
                rank = 2;
            else if ((format == 4 || format == 12) && platform == 0)
                rank = 1;
            if (rank > best) {
                best = rank;
                m_cmap = sub;
                m_cmapFormat = format;
            }
        }
        return best > 0 && m_metrics > 0;
    }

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

enum class EFace
{
    Sans,
    SansBold,
    Serif,
    SerifBold,
    Mono,
    MonoBold,
};

// The system's font for a face, read once per run; null when the system has none.
std::shared_ptr<const CTrueType> ReadSystemFont(EFace face)
{
    static const std::map<EFace, QStringList> kFiles = {
        {EFace::Sans, {"liberation/LiberationSans-Regular.ttf", "dejavu/DejaVuSans.ttf"}},
        {EFace::SansBold, {"liberation/LiberationSans-Bold.ttf", "dejavu/DejaVuSans-Bold.ttf"}},
        {EFace::Serif, {"liberation/LiberationSerif-Regular.ttf", "dejavu/DejaVuSerif.ttf"}},
        {EFace::SerifBold, {"liberation/LiberationSerif-Bold.ttf", "dejavu/DejaVuSerif-Bold.ttf"}},
        {EFace::Mono, {"liberation/LiberationMono-Regular.ttf", "dejavu/DejaVuSansMono.ttf"}},
        {EFace::MonoBold, {"liberation/LiberationMono-Bold.ttf", "dejavu/DejaVuSansMono-Bold.ttf"}},
    };
    for (const QString& name : kFiles.at(face)) {
        // The data folders of the session, else the system's (a session may leave it out of them).
        QString path =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("fonts/truetype/") + name);
        if (path.isEmpty() && QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/") + name))
            path = QStringLiteral("/usr/share/fonts/truetype/") + name;
        if (path.isEmpty())
            continue;
        if (std::optional<CTrueType> read = CTrueType::Read(path))
            return std::make_shared<const CTrueType>(std::move(*read));
    }
    return nullptr;
}

// The font for a face; a missing face is stood in for by the plain one.
const CTrueType* SystemFont(EFace face)
{
    static std::mutex mutex;
    static std::map<EFace, std::shared_ptr<const CTrueType>> fonts;
    std::lock_guard<std::mutex> lock(mutex);
    for (const EFace wanted : {face, EFace::Sans}) {
        auto found = fonts.find(wanted);
        if (found == fonts.end()) {
            found = fonts.emplace(wanted, ReadSystemFont(wanted)).first;
            if (!found->second && wanted == EFace::Sans)
                TracePrint(u"No TrueType font for PDF form fields");
        }
        if (found->second)
            return found->second.get();
    }
    return nullptr;
}

// The face a field's font name stands for (the form's /DR gives the name's /BaseFont).
EFace FaceFor(const std::string& resourceName, QPDFObjectHandle resources)
{
    std::string name = resourceName;
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle();
    if (fonts.isDictionary()) {
        QPDFObjectHandle font = fonts.getKey(resourceName);
        if (font.isDictionary() && font.getKey("/BaseFont").isName())
            name = font.getKey("/BaseFont").getName();
    }
    const QString lower = QString::fromStdString(name).toLower();
    const bool bold = lower.contains(QLatin1String("bold")) || lower.endsWith(QLatin1String("bo")) ||
                      lower.contains(QLatin1String("bd"));
    if (lower.contains(QLatin1String("cour")) || lower.contains(QLatin1String("mono")))
        return bold ? EFace::MonoBold : EFace::Mono;
    if (lower.contains(QLatin1String("times")) || lower.contains(QLatin1String("tiro")) ||
        lower.contains(QLatin1String("serif")) || lower.startsWith(QLatin1String("/ti")))
        return bold ? EFace::SerifBold : EFace::Serif;
    return bold ? EFace::SansBold : EFace::Sans;
}

// ---------------------------------------------------------------------------------------------
// One embedded font of the document: a Type 0 font over the TrueType file, glyph ids as codes.

class CDocumentFont
{
public:
    CDocumentFont(QPDF& pdf, const CTrueType& font) : m_font(font)
    {
        m_object = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        m_pdf = &pdf;
    }

    const CTrueType& Font() const { return m_font; }
    QPDFObjectHandle Object() const { return m_object; }

    // The text as a hex string of glyph ids; width in thousandths of the font size.
    QByteArray Encode(const QString& text, double* width = nullptr)
    {
        QByteArray hex = "<";
        double total = 0;
        for (const char32_t c : text.toUcs4()) {
            const quint16 glyph = GlyphOf(c);
            if (!m_used.count(glyph))
                m_used[glyph] = c;
            total += m_font.Advance(glyph);
            hex += QByteArray::number(glyph, 16).rightJustified(4, '0');
        }
        if (width)
            *width = total;
        return hex + ">";
    }

    double Width(const QString& text) const
    {
        double total = 0;
        for (const char32_t c : text.toUcs4())
            total += Width(c);
        return total;
    }
    double Width(char32_t c) const { return m_font.Advance(GlyphOf(c)); }

    // The glyph of a character; a character the font lacks is drawn as "?".
    quint16 GlyphOf(char32_t c) const
    {
        const auto found = m_glyphs.constFind(c);
        if (found != m_glyphs.constEnd())
            return *found;
        quint16 glyph = m_font.Glyph(c);
        if (glyph == 0 && c != U'?')
            glyph = GlyphOf(U'?');
        m_glyphs.insert(c, glyph);
        return glyph;
    }

    // Writes the font's dictionaries: widths and the text map of the glyphs used.
    void Finish()
    {
        QPDF& pdf = *m_pdf;
        QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf);
        file.replaceStreamData(m_font.Compressed().toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
        file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(m_font.Data().size()));

        const std::string name = "/" + m_font.Name().toStdString();
        const std::array<double, 4> box = m_font.Box();
        QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /Flags 32 /ItalicAngle 0 /StemV 80 >>"));
        descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
        descriptor.replaceKey("/FontBBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                               box[0], box[1], box[2], box[3])));
        descriptor.replaceKey("/Ascent", QPDFObjectHandle::newReal(m_font.Ascent(), 1));
        descriptor.replaceKey("/Descent", QPDFObjectHandle::newReal(m_font.Descent(), 1));
        descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newReal(m_font.CapHeight(), 1));
        descriptor.replaceKey("/FontFile2", file);

        QPDFObjectHandle widths = QPDFObjectHandle::newArray();
        for (const auto& [glyph, c] : m_used) {
            widths.appendItem(QPDFObjectHandle::newInteger(glyph));
            QPDFObjectHandle one = QPDFObjectHandle::newArray();
            one.appendItem(QPDFObjectHandle::newReal(m_font.Advance(glyph), 2));
            widths.appendItem(one);
        }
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
        for (std::size_t start = 0; start < entries.size(); start += 100) {
            const std::size_t end = std::min(entries.size(), start + 100);
            map += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
            for (std::size_t i = start; i < end; ++i) {
                const QString text = QString::fromUcs4(&entries[i].second, 1);
                QByteArray utf16;
                for (const QChar unit : text)
                    utf16 += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
                map += "<" + QByteArray::number(entries[i].first, 16).rightJustified(4, '0') + "> <" + utf16 + ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";

        m_object.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
        m_object.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
        m_object.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
        m_object.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
        QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
        descendants.appendItem(cidFont);
        m_object.replaceKey("/DescendantFonts", descendants);
        m_object.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, map.toStdString()));
    }

private:
    const CTrueType& m_font;
    QPDF* m_pdf = nullptr;
    QPDFObjectHandle m_object;
    std::map<quint16, char32_t> m_used;
    mutable QHash<char32_t, quint16> m_glyphs;
};

// ---------------------------------------------------------------------------------------------
// Reading what an existing drawing shows.

// Windows-1252's letters at 0x80-0x9F (the rest of the byte range is Latin-1).
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QChar GlyphNameChar(const std::string& name)
{
    static const std::map<std::string, char16_t> kNames = {
        {"/ohungarumlaut", u'ő'}, {"/uhungarumlaut", u'ű'}, {"/Ohungarumlaut", u'Ő'},
        {"/Uhungarumlaut", u'Ű'}, {"/odieresis", u'ö'},     {"/udieresis", u'ü'},
        {"/Odieresis", u'Ö'},     {"/Udieresis", u'Ü'},     {"/aacute", u'á'},
        {"/eacute", u'é'},        {"/iacute", u'í'},        {"/oacute", u'ó'},
        {"/uacute", u'ú'},        {"/Aacute", u'Á'},        {"/Eacute", u'É'},
        {"/Iacute", u'Í'},        {"/Oacute", u'Ó'},        {"/Uacute", u'Ú'},
        {"/space", u' '},
    };
    const auto found = kNames.find(name);
    if (found != kNames.end())
        return QChar(found->second);
    if (name.size() == 8 && name.compare(0, 4, "/uni") == 0) {
        bool ok = false;
        const uint code = QString::fromStdString(name.substr(4)).toUInt(&ok, 16);
        if (ok)
            return QChar(char16_t(code));
    }
    return QChar(0xFFFD);
}

// Collects the text a content stream draws, as far as its fonts are simple ones; a Type 0 font
// (whose codes cannot be read without its own map) makes the text unknown.
class CShownText : public QPDFObjectHandle::ParserCallbacks
{
public:
    CShownText(QPDFObjectHandle resources, QPDFObjectHandle formResources)
        : m_resources(resources), m_formResources(formResources)
    {
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "Tf" && m_operands.size() >= 2 && m_operands[m_operands.size() - 2].isName())
            SelectFont(m_operands[m_operands.size() - 2].getName());
        else if ((op == "Tj" || op == "'" || op == "\"") && !m_operands.empty() && m_operands.back().isString())
            Append(m_operands.back().getStringValue());
        else if (op == "TJ" && !m_operands.empty() && m_operands.back().isArray())
            for (QPDFObjectHandle item : m_operands.back().aitems())
                if (item.isString())
                    Append(item.getStringValue());
        m_operands.clear();
    }
    void handleEOF() override {}

    bool Known() const { return m_known; }
    const QString& Text() const { return m_text; }

private:
    void SelectFont(const std::string& name)
    {
        m_differences.clear();
        QPDFObjectHandle font;
        for (QPDFObjectHandle resources : {m_resources, m_formResources}) {
            if (!resources.isDictionary() || !resources.getKey("/Font").isDictionary())
                continue;
            font = resources.getKey("/Font").getKey(name);
            if (font.isDictionary())
                break;
        }
        m_simple = !(font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0"));
        if (!font.isDictionary())
            return;
        QPDFObjectHandle encoding = font.getKey("/Encoding");
        QPDFObjectHandle differences = encoding.isDictionary() ? encoding.getKey("/Differences") : QPDFObjectHandle();
        if (!differences.isArray())
            return;
        int code = 0;
        for (QPDFObjectHandle item : differences.aitems()) {
            if (item.isInteger())
                code = int(item.getIntValue());
            else if (item.isName() && code >= 0 && code < 256)
                m_differences[code++] = item.getName();
        }
    }

    void Append(const std::string& bytes)
    {
        if (!m_simple) {
            m_known = false;
            return;
        }
        for (const unsigned char byte : bytes) {
            const auto different = m_differences.find(byte);
            if (different != m_differences.end())
                m_text += GlyphNameChar(different->second);
            else if (byte >= 0x80 && byte < 0xA0)
                m_text += QChar(kWinAnsiHigh[byte - 0x80]);
            else
                m_text += QChar(char16_t(byte));
        }
    }

    QPDFObjectHandle m_resources;
    QPDFObjectHandle m_formResources;
    std::vector<QPDFObjectHandle> m_operands;
    std::map<int, std::string> m_differences;
    bool m_simple = true;
    bool m_known = true;
    QString m_text;
};

QString WithoutSpaces(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            kept += c;
    return kept;
}

// ---------------------------------------------------------------------------------------------
// The parts of a field's drawing.

struct SDefaultAppearance
{
    std::string font = "/Helv";
    double size = 0;
    QByteArray colour = "0 g";
};

SDefaultAppearance ParseDefaultAppearance(const std::string& da)
{
    SDefaultAppearance result;
    std::vector<QByteArray> operands;
    for (const QByteArray& word : QByteArray::fromStdString(da).simplified().split(' ')) {
        if (word.isEmpty())
            continue;
        const char first = word[0];
        const bool operand = first == '/' || first == '-' || first == '.' || first == '+' ||
                             (first >= '0' && first <= '9');
        if (operand) {
            operands.push_back(word);
            continue;
        }
        if (word == "Tf" && operands.size() >= 2) {
            result.font = operands[operands.size() - 2].toStdString();
            result.size = std::max(0.0, operands.back().toDouble());
        } else if ((word == "g" && operands.size() >= 1) || (word == "rg" && operands.size() >= 3) ||
                   (word == "k" && operands.size() >= 4)) {
            const std::size_t n = word == "g" ? 1 : word == "rg" ? 3 : 4;
            QByteArray colour;
            for (std::size_t i = operands.size() - n; i < operands.size(); ++i)
                colour += operands[i] + ' ';
            result.colour = colour + word;
        }
        operands.clear();
    }
    return result;
}

QByteArray Number(double value)
{
    if (std::abs(value) < 0.0005)
        return "0";
    return QByteArray::number(value, 'f', 3);
}

// A colour of an /MK entry as a fill (or stroke) operator; empty for none.
QByteArray ColourOperator(QPDFObjectHandle colour, bool stroke)
{
    if (!colour.isArray())
        return {};
    QByteArray out;
    const int n = colour.getArrayNItems();
    for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = colour.getArrayItem(i);
        if (!item.isNumber())
            return {};
        out += Number(item.getNumericValue()) + ' ';
    }
    switch (n) {
    case 1:
        return out + (stroke ? "G" : "g");
    case 3:
        return out + (stroke ? "RG" : "rg");
    case 4:
        return out + (stroke ? "K" : "k");
    default:
        return {};
    }
}

double BorderWidth(QPDFObjectHandle annotation)
{
    QPDFObjectHandle bs = annotation.getKey("/BS");
    if (bs.isDictionary()) {
        QPDFObjectHandle width = bs.getKey("/W");
        return width.isNumber() ? std::max(0.0, width.getNumericValue()) : 1.0;
    }
    QPDFObjectHandle border = annotation.getKey("/Border");
    if (border.isArray() && border.getArrayNItems() >= 3 && border.getArrayItem(2).isNumber())
        return std::max(0.0, border.getArrayItem(2).getNumericValue());
    return 1.0;
}

// Splits text into the lines that fit width (in text space at the given size), breaking at spaces and,
// for a word longer than a line, between its letters; at most maxLines lines (the rest is not seen).
QStringList WrapLines(const QString& text, double width, double size, const CDocumentFont& font, int maxLines)
{
    QStringList lines;
    const double limit = width * 1000.0 / size;
    const double space = font.Width(U' ');
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                       .split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QString line;
        double lineWidth = 0;
        const auto push = [&] {
            lines << line;
            line.clear();
            lineWidth = 0;
            return lines.size() >= maxLines;
        };
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const double wordWidth = font.Width(word);
            if (line.isEmpty() ? wordWidth <= limit : lineWidth + space + wordWidth <= limit) {
                if (!line.isEmpty()) {
                    line += QLatin1Char(' ');
                    lineWidth += space;
                }
                line += word;
                lineWidth += wordWidth;
                continue;
            }
            if (!line.isEmpty() && push())
                return lines;
            if (wordWidth <= limit) {
                line = word;
                lineWidth = wordWidth;
                continue;
            }
            for (const char32_t c : word.toUcs4()) {
                const double letter = font.Width(c);
                if (!line.isEmpty() && lineWidth + letter > limit && push())
                    return lines;
                line += QString::fromUcs4(&c, 1);
                lineWidth += letter;
            }
        }
        if (push())
            return lines;
    }
    return lines;
}

struct SFieldText
{
    QStringList lines;      // list boxes: the options; else one value (multi-line: its lines)
    std::set<int> selected; // list boxes: the selected options
    int top = 0;            // list boxes: the first option shown
    bool listBox = false;
};

// The field's drawing as content (between /Tx BMC and EMC): the text laid out in the box.
QByteArray TextContent(const SFieldText& field, int flags, int quadding, const SDefaultAppearance& da,
                       double width, double height, double inset, CDocumentFont& font, int maxLength)
{
    const CTrueType& face = font.Font();
    const double pad = inset + 2;
    const double lineFactor = (face.Ascent() - face.Descent()) / 1000.0;
    const double innerWidth = std::max(1.0, width - 2 * pad);
    const double innerHeight = std::max(1.0, height - 2 * inset);
    QByteArray out = "q\n" + Number(inset) + ' ' + Number(inset) + ' ' + Number(width - 2 * inset) + ' ' +
                     Number(height - 2 * inset) + " re W n\n";
    const bool multiline = field.listBox || (flags & kFlagMultiline);
    QString value = field.lines.value(0);
    // No box shows more letters than this; a longer value (a damaged or hostile file) is cut.
    constexpr qsizetype kMostLetters = 20000;
    if (value.size() > kMostLetters)
        value.truncate(value.at(kMostLetters - 1).isHighSurrogate() ? kMostLetters - 1 : kMostLetters);
    if (!field.listBox && (flags & kFlagPassword))
        value = QString(value.size(), QLatin1Char('*'));

    double size = da.size;
    QStringList lines;
    if (field.listBox) {
        if (size <= 0)
            size = 12;
        lines = field.lines.mid(field.top);
    } else if (multiline) {
        const auto fitting = [&](double at) { return int(innerHeight / (at * lineFactor)) + 1; };
        if (size <= 0) {
            size = 12;
            while (size > 4 &&
                   WrapLines(value, innerWidth, size, font, fitting(size) + 1).size() * size * lineFactor > innerHeight)
                size -= 0.5;
        }
        lines = WrapLines(value, innerWidth, size, font, fitting(size));
    } else {
        if (size <= 0) {
            size = std::min(12.0, (innerHeight - 2) / lineFactor);
            const double textWidth = font.Width(value);
            if (textWidth > 0)
                size = std::min(size, innerWidth * 1000.0 / textWidth);
            size = std::max(size, 4.0);
        }
        lines << value;
    }
    const double step = size * lineFactor;

    // Selected options of a list box lie on the highlight colour.
    if (field.listBox) {
        for (int index : field.selected) {
            const int row = index - field.top;
            if (row < 0)
                continue;
            const double top = height - inset - row * step;
            if (top - step < 0)
                break;
            out += "0.600 0.757 0.855 rg " + Number(inset) + ' ' + Number(top - step) + ' ' +
                   Number(width - 2 * inset) + ' ' + Number(step) + " re f\n";
        }
    }

    out += "BT\n" + da.colour + "\n" + QByteArray(kFontKey) + ' ' + Number(size) + " Tf\n";
    const bool comb = !multiline && (flags & kFlagComb) && !(flags & kFlagPassword) && maxLength > 0;
    if (comb) {
        const double cell = width / maxLength;
        const double y = (height - step) / 2 - face.Descent() * size / 1000.0;
        const QList<uint> letters = value.toUcs4();
        for (int i = 0; i < letters.size() && i < maxLength; ++i) {
            const QString letter = QString::fromUcs4(reinterpret_cast<const char32_t*>(&letters[i]), 1);
            double letterWidth = 0;
            const QByteArray hex = font.Encode(letter, &letterWidth);
            const double x = i * cell + (cell - letterWidth * size / 1000.0) / 2;
            out += "1 0 0 1 " + Number(x) + ' ' + Number(y) + " Tm " + hex + " Tj\n";
        }
        return out + "ET\nQ\n";
    }
    for (int row = 0; row < lines.size(); ++row) {
        double y;
        if (multiline) {
            y = height - pad - face.Ascent() * size / 1000.0 - row * step;
            if (field.listBox)
                y = height - inset - face.Ascent() * size / 1000.0 - row * step;
            if (y + face.Ascent() * size / 1000.0 < 0)
                break;
        } else {
            y = (height - step) / 2 - face.Descent() * size / 1000.0;
        }
        double lineWidth = 0;
        const QByteArray hex = font.Encode(lines[row], &lineWidth);
        lineWidth *= size / 1000.0;
        double x = pad;
        if (quadding == 1)
            x = (width - lineWidth) / 2;
        else if (quadding == 2)
            x = width - pad - lineWidth;
        out += "1 0 0 1 " + Number(x) + ' ' + Number(y) + " Tm " + hex + " Tj\n";
    }
    return out + "ET\nQ\n";
}

// The display text of a choice field's option.
QString OptionText(QPDFObjectHandle option)
{
    if (option.isArray() && option.getArrayNItems() >= 2)
        option = option.getArrayItem(1);
    return option.isString() ? QString::fromStdString(option.getUTF8Value()) : QString();
}

QString OptionExport(QPDFObjectHandle option)
{
    if (option.isArray() && option.getArrayNItems() >= 1)
        option = option.getArrayItem(0);
    return option.isString() ? QString::fromStdString(option.getUTF8Value()) : QString();
}

// What a text or choice field shows.
SFieldText FieldText(QPDFFormFieldObjectHelper& field, int flags)
{
    SFieldText text;
    QPDFObjectHandle value = field.getValue();
    QStringList values;
    if (value.isString())
        values << QString::fromStdString(value.getUTF8Value());
    else if (value.isName())
        values << QString::fromStdString(value.getName().substr(1));
    else if (value.isArray())
        for (QPDFObjectHandle item : value.aitems())
            if (item.isString())
                values << QString::fromStdString(item.getUTF8Value());
    if (field.getFieldType() != "/Ch") {
        text.lines << values.value(0);
        return text;
    }
    QPDFObjectHandle options = field.getInheritableFieldValue("/Opt");
    std::vector<QPDFObjectHandle> list;
    if (options.isArray())
        list = options.getArrayAsVector();
    if (flags & kFlagCombo) {
        // A combo box shows its value, by the option's display text where the value is an export value.
        QString shown = values.value(0);
        for (QPDFObjectHandle option : list)
            if (OptionExport(option) == shown) {
                shown = OptionText(option);
                break;
            }
        text.lines << shown;
        return text;
    }
    text.listBox = true;
    QPDFObjectHandle indices = field.getInheritableFieldValue("/I");
    for (std::size_t i = 0; i < list.size(); ++i) {
        text.lines << OptionText(list[i]);
        if (values.contains(OptionExport(list[i])))
            text.selected.insert(int(i));
    }
    if (indices.isArray())
        for (QPDFObjectHandle index : indices.aitems())
            if (index.isInteger())
                text.selected.insert(int(index.getIntValue()));
    QPDFObjectHandle top = field.getInheritableFieldValue("/TI");
    if (top.isInteger() && top.getIntValue() > 0 && top.getIntValue() < qint64(list.size()))
        text.top = int(top.getIntValue());
    return text;
}

// The drawing's box and matrix for a widget of the given rectangle and rotation (/MK /R).
struct SBox
{
    double width = 0;
    double height = 0;
    QByteArray matrix; // empty: none
};

SBox BoxFor(QPDFAnnotationObjectHelper& widget)
{
    const QPDFObjectHandle::Rectangle rect = widget.getRect();
    SBox box{std::abs(rect.urx - rect.llx), std::abs(rect.ury - rect.lly), {}};
    QPDFObjectHandle mk = widget.getObjectHandle().getKey("/MK");
    int rotation = 0;
    if (mk.isDictionary() && mk.getKey("/R").isInteger())
        rotation = int(((mk.getKey("/R").getIntValue() % 360) + 360) % 360);
    if (rotation == 90 || rotation == 270)
        std::swap(box.width, box.height);
    if (rotation == 90)
        box.matrix = "[0 1 -1 0 0 0]";
    else if (rotation == 180)
        box.matrix = "[-1 0 0 -1 0 0]";
    else if (rotation == 270)
        box.matrix = "[0 -1 1 0 0 0]";
    return box;
}

// ---------------------------------------------------------------------------------------------

class CAppearanceMaker
{
public:
    explicit CAppearanceMaker(QPDF& pdf) : m_pdf(pdf), m_forms(pdf) {}

    SFieldAppearanceCounts Run(const std::function<bool()>& shouldStop)
    {
        SFieldAppearanceCounts counts;
        if (!m_forms.hasAcroForm())
            return counts;
        QPDFObjectHandle acroForm = m_pdf.getRoot().getKey("/AcroForm");
        m_formResources = acroForm.getKey("/DR");
        m_redrawAll = m_forms.getNeedAppearances();
        std::set<QPDFObjGen> seen;
        for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(m_pdf).getAllPages()) {
            for (QPDFAnnotationObjectHelper widget : m_forms.getWidgetAnnotationsForPage(page)) {
                if (shouldStop && shouldStop()) {
                    counts.stopped = true;
                    Finish();
                    return counts;
                }
                QPDFObjectHandle object = widget.getObjectHandle();
                if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                    continue;
                if (widget.getFlags() & kAnnotHidden)
                    continue;
                // A field that cannot be drawn keeps what it has; the others are still made.
                try {
                    QPDFFormFieldObjectHelper field = m_forms.getFieldForAnnotation(widget);
                    const std::string type = field.getFieldType();
                    if (type == "/Tx" || type == "/Ch") {
                        if (MakeText(widget, field))
                            ++counts.made;
                    } else if (type == "/Btn") {
                        if (SetButtonState(widget, field))
                            ++counts.switched;
                    }
                } catch (const std::exception& e) {
                    TracePrint(u"PDF form field not drawn: %S", QByteArray(e.what()));
                }
            }
        }
        Finish();
        return counts;
    }

private:
    void Finish()
    {
        for (auto& [face, font] : m_fonts)
            font->Finish();
        m_fonts.clear();
        // Every field's drawing is now up to date: flattening takes them.
        if (m_forms.hasAcroForm())
            m_forms.setNeedAppearances(false);
    }

    CDocumentFont* FontFor(EFace face)
    {
        const CTrueType* font = SystemFont(face);
        if (!font)
            return nullptr;
        auto& made = m_fonts[font];
        if (!made)
            made = std::make_unique<CDocumentFont>(m_pdf, *font);
        return made.get();
    }

    // Whether the widget's drawing shows the text (as far as it can be read; an unreadable one counts
    // as showing it, since its maker knew the form's fonts better).
    bool Shows(QPDFObjectHandle drawing, const SFieldText& text)
    {
        QString shown;
        const auto cached = drawing.isIndirect() ? m_shown.find(drawing.getObjGen()) : m_shown.end();
        if (cached != m_shown.end()) {
            if (!cached->second)
                return true;
            shown = *cached->second;
        } else {
            std::optional<QString> read;
            try {
                CShownText reader(drawing.getDict().getKey("/Resources"), m_formResources);
                drawing.parseAsContents(&reader);
                if (reader.Known())
                    read = WithoutSpaces(reader.Text());
            } catch (const std::exception&) {
                read = QString(); // a drawing that cannot be read is drawn anew
            }
            if (drawing.isIndirect())
                m_shown[drawing.getObjGen()] = read;
            if (!read)
                return true;
            shown = *read;
        }
        if (text.listBox)
            return shown == WithoutSpaces(text.lines.mid(text.top).join(QString()));
        return shown == WithoutSpaces(text.lines.value(0));
    }

    static bool HasFormat(QPDFFormFieldObjectHelper& field)
    {
        // From the widget up to the dictionary that names the field (which holds its actions).
        QPDFFormFieldObjectHelper node = field;
        for (int depth = 0; depth < 32 && !node.isNull(); ++depth, node = node.getParent()) {
            QPDFObjectHandle actions = node.getObjectHandle().getKey("/AA");
            if (actions.isDictionary() && actions.hasKey("/F"))
                return true;
            if (node.getObjectHandle().getKey("/T").isString())
                break;
        }
        return false;
    }

    bool MakeText(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field)
    {
        QPDFObjectHandle annotation = widget.getObjectHandle();
        const int flags = field.getFlags();
        const SFieldText text = FieldText(field, flags);
        QPDFObjectHandle existing = widget.getAppearanceStream("/N");
        if (!m_redrawAll && existing.isStream()) {
            // A password's drawing never shows the password, and a field with a format script shows its
            // value formatted ("1 234,50 Ft" for 1234.5), which only its maker can draw: both keep theirs.
            if ((flags & kFlagPassword) || HasFormat(field) || Shows(existing, text))
                return false;
        }
        const SDefaultAppearance da = ParseDefaultAppearance(field.getDefaultAppearance());
        CDocumentFont* font = FontFor(FaceFor(da.font, m_formResources));
        if (!font)
            return false;
        const SBox box = BoxFor(widget);
        if (box.width <= 0 || box.height <= 0)
            return false;

        QPDFObjectHandle mk = annotation.getKey("/MK");
        const QByteArray background = mk.isDictionary() ? ColourOperator(mk.getKey("/BG"), false) : QByteArray();
        const QByteArray borderColour = mk.isDictionary() ? ColourOperator(mk.getKey("/BC"), true) : QByteArray();
        double borderWidth = borderColour.isEmpty() ? 0 : BorderWidth(annotation);
        QPDFObjectHandle style = annotation.getKey("/BS").isDictionary() ? annotation.getKey("/BS").getKey("/S")
                                                                         : QPDFObjectHandle();
        const double inset = (style.isNameAndEquals("/B") || style.isNameAndEquals("/I")) ? 2 * borderWidth
                                                                                            : borderWidth;
        QPDFObjectHandle maxLength = field.getInheritableFieldValue("/MaxLen");
        const QByteArray body =
            TextContent(text, flags, field.getQuadding(), da, box.width, box.height, inset, *font,
                        maxLength.isInteger() ? int(std::clamp<long long>(maxLength.getIntValue(), 0, 10000)) : 0);

        QByteArray content;
        if (!background.isEmpty())
            content += background + " 0 0 " + Number(box.width) + ' ' + Number(box.height) + " re f\n";
        if (borderWidth > 0) {
            content += borderColour + ' ' + Number(borderWidth) + " w ";
            if (style.isNameAndEquals("/U"))
                content += "0 " + Number(borderWidth / 2) + " m " + Number(box.width) + ' ' +
                           Number(borderWidth / 2) + " l S\n";
            else
                content += Number(borderWidth / 2) + ' ' + Number(borderWidth / 2) + ' ' +
                           Number(box.width - borderWidth) + ' ' + Number(box.height - borderWidth) + " re S\n";
        }
        content += "/Tx BMC\n" + body + "EMC\n";

        QPDFObjectHandle drawing = QPDFObjectHandle::newStream(&m_pdf, content.toStdString());
        QPDFObjectHandle dict = drawing.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, box.width, box.height)));
        if (!box.matrix.isEmpty())
            dict.replaceKey("/Matrix", QPDFObjectHandle::parse(box.matrix.toStdString()));
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey(kFontKey, font->Object());
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
        dict.replaceKey("/Resources", resources);

        QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
        appearances.replaceKey("/N", drawing);
        annotation.replaceKey("/AP", appearances);
        annotation.removeKey("/AS");
        return true;
    }

    // A check box or radio button shows the state its value names; one without drawings gets them.
    bool SetButtonState(QPDFAnnotationObjectHelper& widget, QPDFFormFieldObjectHelper& field)
    {
        const int flags = field.getFlags();
        if (flags & kFlagPushButton)
            return false;
        QPDFObjectHandle annotation = widget.getObjectHandle();
        QPDFObjectHandle value = field.getValue();
        QPDFObjectHandle ap = annotation.getKey("/AP");
        QPDFObjectHandle normal = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle();
        std::string onState;
        if (normal.isDictionary())
            for (const std::string& key : normal.getKeys())
                if (key != "/Off") {
                    onState = key;
                    break;
                }
        if (onState.empty()) {
            if (!MakeButtonDrawings(widget, (flags & kFlagRadio) != 0))
                return false;
            onState = "/Yes";
            if (value.isName() && value.getName() != "/Off") {
                // The drawing made for the on state is named after the value it stands for.
                ap = annotation.getKey("/AP");
                QPDFObjectHandle made = ap.getKey("/N");
                QPDFObjectHandle on = made.getKey("/Yes");
                made.removeKey("/Yes");
                made.replaceKey(value.getName(), on);
                onState = value.getName();
            }
        }
        // Without a value the widget's own state stands (some writers set only that).
        if (!value.isName())
            return false;
        const std::string state = value.getName() == onState ? onState : "/Off";
        QPDFObjectHandle current = annotation.getKey("/AS");
        if (current.isName() && current.getName() == state)
            return false;
        annotation.replaceKey("/AS", QPDFObjectHandle::newName(state));
        return true;
    }

    bool MakeButtonDrawings(QPDFAnnotationObjectHelper& widget, bool radio)
    {
        const SBox box = BoxFor(widget);
        if (box.width <= 0 || box.height <= 0)
            return false;
        const double side = std::min(box.width, box.height);
        const double x0 = (box.width - side) / 2;
        const double y0 = (box.height - side) / 2;
        QByteArray mark = "q 0 g\n";
        if (radio) {
            // A filled circle of half the side, from four Bézier arcs.
            const double r = side / 4;
            const double cx = box.width / 2;
            const double cy = box.height / 2;
            const double k = 0.5523 * r;
            mark += Number(cx + r) + ' ' + Number(cy) + " m " + Number(cx + r) + ' ' + Number(cy + k) + ' ' +
                    Number(cx + k) + ' ' + Number(cy + r) + ' ' + Number(cx) + ' ' + Number(cy + r) + " c " +
                    Number(cx - k) + ' ' + Number(cy + r) + ' ' + Number(cx - r) + ' ' + Number(cy + k) + ' ' +
                    Number(cx - r) + ' ' + Number(cy) + " c " + Number(cx - r) + ' ' + Number(cy - k) + ' ' +
                    Number(cx - k) + ' ' + Number(cy - r) + ' ' + Number(cx) + ' ' + Number(cy - r) + " c " +
                    Number(cx + k) + ' ' + Number(cy - r) + ' ' + Number(cx + r) + ' ' + Number(cy - k) + ' ' +
                    Number(cx + r) + ' ' + Number(cy) + " c f\n";
        } else {
            // A check mark.
            mark += Number(side * 0.1) + " w 1 J 1 j " + Number(x0 + side * 0.2) + ' ' + Number(y0 + side * 0.5) +
                    " m " + Number(x0 + side * 0.42) + ' ' + Number(y0 + side * 0.25) + " l " +
                    Number(x0 + side * 0.8) + ' ' + Number(y0 + side * 0.78) + " l S\n";
        }
        mark += "Q\n";
        const auto makeStream = [&](const QByteArray& content) {
            QPDFObjectHandle drawing = QPDFObjectHandle::newStream(&m_pdf, content.toStdString());
            QPDFObjectHandle dict = drawing.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            dict.replaceKey("/BBox",
                            QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, box.width, box.height)));
            if (!box.matrix.isEmpty())
                dict.replaceKey("/Matrix", QPDFObjectHandle::parse(box.matrix.toStdString()));
            return drawing;
        };
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/Yes", makeStream(mark));
        states.replaceKey("/Off", makeStream(QByteArray()));
        QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
        appearances.replaceKey("/N", states);
        QPDFObjectHandle annotation = widget.getObjectHandle();
        annotation.replaceKey("/AP", appearances);
        if (!annotation.getKey("/AS").isName())
            annotation.replaceKey("/AS", QPDFObjectHandle::newName("/Off"));
        return true;
    }

    QPDF& m_pdf;
    QPDFAcroFormDocumentHelper m_forms;
    QPDFObjectHandle m_formResources;
    bool m_redrawAll = false;
    std::map<const CTrueType*, std::unique_ptr<CDocumentFont>> m_fonts;
    std::map<QPDFObjGen, std::optional<QString>> m_shown;
};

} // namespace

SFieldAppearanceCounts MakeFieldAppearances(QPDF& pdf, const std::function<bool()>& shouldStop)
{
    return CAppearanceMaker(pdf).Run(shouldStop);
}
