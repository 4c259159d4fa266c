#include "integrations/views/PdfAppearanceReader.h"

#include "integrations/views/PdfWorkBudget.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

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

using Differences = CAppearanceReader::Differences;

// Entries of a /Differences array read at most: 256 codes, each with its own number before it.
constexpr int kMaxDifferencesItems = 512;

// Collects the text a content stream draws, as far as its fonts are simple ones; a Type 0 font
// (whose codes cannot be read without its own map) makes the text unknown.
class CShownText : public QPDFObjectHandle::ParserCallbacks
{
public:
    CShownText(QPDFObjectHandle resources, QPDFObjectHandle formResources, CAppearanceReader::FontCache& fontCache,
               const CPdfWorkBudget& budget)
        : m_resources(resources), m_formResources(formResources), m_fontCache(fontCache), m_budget(budget)
    {
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (++m_objects % 512 == 0 && m_budget.Spent()) {
            m_stopped = true;
            terminateParsing();
        }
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
    bool Stopped() const { return m_stopped; }
    const QString& Text() const { return m_text; }

private:
    void SelectFont(const std::string& name)
    {
        QPDFObjectHandle font;
        for (QPDFObjectHandle resources : {m_resources, m_formResources}) {
            if (!resources.isDictionary() || !resources.getKey("/Font").isDictionary())
                continue;
            font = resources.getKey("/Font").getKey(name);
            if (font.isDictionary())
                break;
        }
        m_simple = !(font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type0"));
        if (!font.isDictionary()) {
            m_differences = &m_none;
            return;
        }
        // A font's /Differences is read once per drawing reader, however often the drawings select it.
        if (font.isIndirect()) {
            const auto cached = m_fontCache.find(font.getObjGen());
            if (cached != m_fontCache.end()) {
                m_differences = &cached->second;
                return;
            }
            m_differences = &(m_fontCache[font.getObjGen()] = ReadDifferences(font));
            return;
        }
        m_direct = ReadDifferences(font);
        m_differences = &m_direct;
    }

    // The glyph names a simple font's /Differences gives its codes. A code names one glyph, so no
    // more than kMaxDifferencesItems entries are read (a longer array only repeats codes).
    Differences ReadDifferences(QPDFObjectHandle font)
    {
        Differences differences;
        QPDFObjectHandle encoding = font.getKey("/Encoding");
        QPDFObjectHandle array = encoding.isDictionary() ? encoding.getKey("/Differences") : QPDFObjectHandle();
        if (!array.isArray())
            return differences;
        const int items = std::min(array.getArrayNItems(), kMaxDifferencesItems);
        int code = 0;
        for (int i = 0; i < items; ++i) {
            if (i % 64 == 63 && m_budget.Spent()) {
                m_stopped = true;
                terminateParsing();
                break;
            }
            QPDFObjectHandle item = array.getArrayItem(i);
            if (item.isInteger())
                code = int(std::clamp<long long>(item.getIntValue(), -1, 256));
            else if (item.isName() && code >= 0 && code < 256)
                differences[code++] = item.getName();
        }
        return differences;
    }

    void Append(const std::string& bytes)
    {
        if (!m_simple) {
            m_known = false;
            return;
        }
        for (const unsigned char byte : bytes) {
            const auto different = m_differences->find(byte);
            if (different != m_differences->end())
                m_text += GlyphNameChar(different->second);
            else if (byte >= 0x80 && byte < 0xA0)
                m_text += QChar(kWinAnsiHigh[byte - 0x80]);
            else
                m_text += QChar(char16_t(byte));
        }
    }

    QPDFObjectHandle m_resources;
    QPDFObjectHandle m_formResources;
    CAppearanceReader::FontCache& m_fontCache;
    const CPdfWorkBudget& m_budget;
    unsigned m_objects = 0;
    bool m_stopped = false;
    std::vector<QPDFObjectHandle> m_operands;
    const Differences m_none;
    Differences m_direct;
    const Differences* m_differences = &m_none;
    bool m_simple = true;
    bool m_known = true;
    QString m_text;
};

// Ends a decoding that passed its size or its budget. Not a standard exception, so that the
// decoders pass it up at once instead of taking it for damaged data.
struct SReadEnded
{
};

// Collects decoded data up to a size, polling the budget at each piece the decoder hands on.
class CBoundedSink final : public Pipeline
{
public:
    CBoundedSink(QByteArray& data, qsizetype maxBytes, const CPdfWorkBudget& budget)
        : Pipeline("drawing read back", nullptr), m_data(data), m_maxBytes(maxBytes), m_budget(budget)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        if (m_full || m_stopped)
            return;
        if (m_budget.Spent()) {
            m_stopped = true;
            throw SReadEnded();
        }
        if (qsizetype(length) > m_maxBytes - m_data.size()) {
            m_full = true;
            throw SReadEnded();
        }
        m_data.append(reinterpret_cast<const char*>(data), qsizetype(length));
    }
    void finish() override {}
    bool Full() const { return m_full; }
    bool Stopped() const { return m_stopped; }

private:
    QByteArray& m_data;
    const qsizetype m_maxBytes;
    const CPdfWorkBudget& m_budget;
    bool m_full = false;
    bool m_stopped = false;
};

} // namespace

EStreamRead ReadStreamWithin(QPDFObjectHandle stream, qsizetype maxBytes, const CPdfWorkBudget& budget,
                             QByteArray& data)
{
    data.clear();
    if (!stream.isStream())
        return EStreamRead::Unreadable;
    if (budget.Spent())
        return EStreamRead::Stopped;
    // The encoded data is read whole before it is decoded: a stream whose encoded data is larger
    // than twice the size is not read at all (no filter decodes to less than half its input).
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle length = dict.getKey("/Length");
    if (length.isInteger() && length.getIntValue() / 2 > maxBytes)
        return EStreamRead::TooLarge;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    const bool filtered = filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
    CBoundedSink sink(data, maxBytes, budget);
    bool attempted = false;
    bool whole = false;
    try {
        whole = stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true);
    } catch (const SReadEnded&) {
    } catch (const std::exception&) {
        whole = false;
    }
    if (sink.Stopped())
        return EStreamRead::Stopped;
    if (sink.Full())
        return EStreamRead::TooLarge;
    if (!whole || (filtered && !attempted))
        return EStreamRead::Unreadable;
    return EStreamRead::Read;
}

CAppearanceReader::CAppearanceReader(QPDFObjectHandle formResources, qsizetype maxBytes)
    : m_formResources(formResources), m_maxBytes(maxBytes), m_scratch(QPDF::create())
{
    m_scratch->emptyPDF();
}

CAppearanceReader::~CAppearanceReader() = default;

SShownText CAppearanceReader::Read(QPDFObjectHandle drawing, const CPdfWorkBudget& budget)
{
    SShownText shown;
    QByteArray data;
    switch (ReadStreamWithin(drawing, m_maxBytes, budget, data)) {
    case EStreamRead::Read:
        break;
    case EStreamRead::TooLarge:
        shown.state = SShownText::EState::TooLarge;
        return shown;
    case EStreamRead::Stopped:
        shown.state = SShownText::EState::Stopped;
        return shown;
    case EStreamRead::Unreadable:
        shown.state = SShownText::EState::Unreadable;
        return shown;
    }
    // The decoded data is parsed as a stream of a document of its own, dropped once read.
    QPDFObjectHandle copy = QPDFObjectHandle::newStream(m_scratch.get(), data.toStdString());
    data.clear();
    CShownText reader(drawing.getDict().getKey("/Resources"), m_formResources, m_fontCache, budget);
    bool parsed = true;
    try {
        copy.parseAsContents(&reader);
    } catch (const std::exception&) {
        parsed = false;
    }
    m_scratch->replaceObject(copy.getObjGen(), QPDFObjectHandle::newNull());
    if (reader.Stopped())
        shown.state = SShownText::EState::Stopped;
    else if (!parsed)
        shown.state = SShownText::EState::Unreadable;
    else if (!reader.Known())
        shown.state = SShownText::EState::Unknown;
    else {
        shown.state = SShownText::EState::Text;
        shown.text = WithoutSpaces(reader.Text());
    }
    return shown;
}

QString WithoutSpaces(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            kept += c;
    return kept;
}
