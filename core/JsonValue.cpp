#include "core/JsonValue.h"

#include <QByteArray>

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

// The stripped input, shared read-only by every unparsed value of one tree. aux holds, for each
// position outside strings: for '[' and '{' the position of the bracket that closes it, for a
// '"' that opens a string the position of the quote that ends it (kNone when there is none),
// for a '#' that marks a comment the index of its text in comments; kPlain everywhere else.
// With these a container is split by jumping over its nested containers and strings, so that
// every character is scanned once however deep the nesting.
struct JsonSource
{
    QString text;
    std::vector<std::int32_t> aux;
    std::vector<QString> comments;
};

namespace {

constexpr std::int32_t kNone = -1;
constexpr std::int32_t kPlain = -2;
constexpr char16_t kEscapedQuote = 1; // stands for '"' after a backslash in the stripped text

const QString& LiteralTrue()
{
    static const QString text = QStringLiteral("true");
    return text;
}

const QString& LiteralFalse()
{
    static const QString text = QStringLiteral("false");
    return text;
}

const QString& LiteralNull()
{
    static const QString text = QStringLiteral("null");
    return text;
}

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Drops white space, keeps strings whole (an escaped quote as backslash and kEscapedQuote),
// replaces each comment by one '#' that refers to its text, and ends the text at a '/' that
// starts no comment or at a character outside 32..126.
std::shared_ptr<JsonSource> Strip(QStringView in)
{
    auto source = std::make_shared<JsonSource>();
    QString& out = source->text;
    std::vector<std::int32_t>& aux = source->aux;
    out.reserve(in.size());
    aux.reserve(std::size_t(in.size()));
    const auto put = [&](char16_t c, std::int32_t a = kPlain) {
        out.append(QChar(c));
        aux.push_back(a);
    };
    const auto comment = [&](QStringView text) {
        put('#', std::int32_t(source->comments.size()));
        source->comments.emplace_back(text.toString());
    };

    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = in[i].unicode();
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            ++i;
        } else if (c == '"') {
            put(c);
            ++i;
            while (i < n) {
                const char16_t d = in[i].unicode();
                if (d == '\\') {
                    put(d);
                    if (i + 1 < n) {
                        const char16_t e = in[i + 1].unicode();
                        put(e == '"' ? kEscapedQuote : e);
                    }
                    i += 2;
                    continue;
                }
                put(d);
                ++i;
                if (d == '"')
                    break;
            }
        } else if (c == '#' || (c == '/' && i + 1 < n && in[i + 1] == u'/')) {
            const qsizetype start = i + (c == '#' ? 1 : 2);
            qsizetype end = start;
            while (end < n && in[end] != u'\n')
                ++end;
            qsizetype textEnd = end;
            if (textEnd > start && in[textEnd - 1] == u'\r')
                --textEnd;
            comment(in.sliced(start, textEnd - start));
            i = end;
        } else if (c == '/' && i + 1 < n && in[i + 1] == u'*') {
            const qsizetype start = i + 2;
            const qsizetype close = in.indexOf(u"*/", start);
            if (close < 0) {
                // An unclosed block comment runs to the end and ends the stripping.
                comment(in.sliced(start));
                break;
            }
            comment(in.sliced(start, close - start));
            i = close + 2;
        } else if (c == '/' || c < 32 || c > 126) {
            break;
        } else {
            put(c);
            ++i;
        }
    }
    return source;
}

// Fills aux for brackets and strings in one pass with an explicit stack. A closing bracket
// pairs with the innermost open one of either kind, exactly as a depth count would.
void MatchBrackets(JsonSource& source)
{
    const QString& t = source.text;
    const std::int32_t n = std::int32_t(t.size());
    std::vector<std::int32_t> open;
    std::int32_t i = 0;
    while (i < n) {
        const char16_t c = t[i].unicode();
        if (c == '"') {
            std::int32_t j = i + 1;
            while (j < n && t[j] != u'"')
                ++j;
            source.aux[std::size_t(i)] = j < n ? j : kNone;
            i = j + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            source.aux[std::size_t(i)] = kNone;
            open.push_back(i);
        } else if ((c == ']' || c == '}') && !open.empty()) {
            source.aux[std::size_t(open.back())] = i;
            open.pop_back();
        }
        ++i;
    }
}

// The next top-level ',' (or ':' too) in [p, end): strings and nested containers are skipped
// whole. kNone when a top-level closing bracket comes first, or when the range ends, also
// inside a string or nested container.
std::int32_t FindSeparator(const JsonSource& s, std::int32_t p, std::int32_t end, bool colonToo)
{
    while (p < end) {
        const char16_t c = s.text[p].unicode();
        if (c == '"' || c == '[' || c == '{') {
            const std::int32_t close = s.aux[std::size_t(p)];
            if (close < 0 || close >= end)
                return kNone;
            p = close + 1;
            continue;
        }
        if (c == ']' || c == '}')
            return kNone;
        if (c == ',' || (colonToo && c == ':'))
            return p;
        ++p;
    }
    return kNone;
}

// Takes the marked comments at the start of [p, end) off, joining their texts into comment.
std::int32_t TakeComments(const JsonSource& s, std::int32_t p, std::int32_t end, QString& comment)
{
    while (p < end && s.text[p] == u'#' && s.aux[std::size_t(p)] >= 0) {
        if (!comment.isEmpty())
            comment.append(u'\n');
        comment.append(s.comments[std::size_t(s.aux[std::size_t(p)])]);
        ++p;
    }
    return p;
}

// Decodes the escapes of a string's content; false for an invalid escape (a backslash at the
// end, or \x, \u and octal escapes without their digits).
bool Unescape(QStringView in, QString& out)
{
    out.clear();
    out.reserve(in.size());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = in[i].unicode();
        if (c != '\\') {
            out.append(QChar(c));
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return false;
        const char16_t d = in[i + 1].unicode();
        i += 2;
        switch (d) {
        case 'n': out.append(u'\n'); break;
        case 'r': out.append(u'\r'); break;
        case 't': out.append(u'\t'); break;
        case 'b': out.append(u'\b'); break;
        case 'f': out.append(u'\f'); break;
        case 'v': out.append(u'\v'); break;
        case kEscapedQuote: out.append(u'"'); break;
        case 'x':
        case 'u': {
            const int digits = d == 'x' ? 2 : 4;
            if (i + digits > n)
                return false;
            int value = 0;
            for (int k = 0; k < digits; ++k) {
                const int h = HexValue(in[i + k].unicode());
                if (h < 0)
                    return false;
                value = value * 16 + h;
            }
            out.append(QChar(char16_t(value)));
            i += digits;
            break;
        }
        default:
            if (d >= '0' && d <= '7') {
                if (i + 2 > n)
                    return false;
                const char16_t d1 = in[i].unicode();
                const char16_t d2 = in[i + 1].unicode();
                if (d1 < '0' || d1 > '7' || d2 < '0' || d2 > '7')
                    return false;
                out.append(QChar(char16_t((d - '0') * 64 + (d1 - '0') * 8 + (d2 - '0'))));
                i += 2;
            } else {
                out.append(QChar(d)); // also '\\', '/' and '"'
            }
            break;
        }
    }
    return true;
}

// Digits with at most one '.' and at most one exponent (e or E, an optional sign, then at least
// one digit), the '.' never after the exponent; from position i to the end.
bool IsDecimalTail(QStringView s, qsizetype i)
{
    bool dot = false;
    bool exponent = false;
    const qsizetype n = s.size();
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (IsDigit(c)) {
            ++i;
        } else if (c == '.') {
            if (dot || exponent)
                return false;
            dot = true;
            ++i;
        } else if (c == 'e' || c == 'E') {
            if (exponent)
                return false;
            exponent = true;
            ++i;
            if (i < n && (s[i] == u'+' || s[i] == u'-'))
                ++i;
            if (i >= n || !IsDigit(s[i].unicode()))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The number literals the reader accepts: decimal forms, "0x" and hexadecimal digits, "0" and
// octal digits, "0e" forms, a leading '.' or sign.
bool IsNumberLiteral(QStringView s)
{
    const qsizetype n = s.size();
    if (n == 0)
        return false;
    const char16_t c0 = s[0].unicode();
    if (c0 == '0') {
        if (n == 1)
            return true;
        const char16_t c1 = s[1].unicode();
        if (c1 == '.')
            return IsDecimalTail(s, 1);
        if (c1 == 'x') {
            if (n == 2)
                return false;
            for (qsizetype i = 2; i < n; ++i)
                if (HexValue(s[i].unicode()) < 0)
                    return false;
            return true;
        }
        if (c1 >= '1' && c1 <= '7') {
            for (qsizetype i = 2; i < n; ++i)
                if (s[i] < u'0' || s[i] > u'7')
                    return false;
            return true;
        }
        if (c1 == 'e' || c1 == 'E') {
            qsizetype i = 2;
            if (i < n && (s[i] == u'+' || s[i] == u'-'))
                ++i;
            if (i >= n)
                return false;
            for (; i < n; ++i)
                if (!IsDigit(s[i].unicode()))
                    return false;
            return true;
        }
        return false;
    }
    if (c0 >= '1' && c0 <= '9')
        return IsDecimalTail(s, 1);
    if (c0 == '.')
        return n > 1 && IsDigit(s[1].unicode()) && IsDecimalTail(s, 0);
    if (c0 == '+' || c0 == '-')
        return n > 1 && IsDigit(s[1].unicode()) && IsDecimalTail(s, 1);
    return false;
}

// True when the decimal literal (an optional '-', digits with an optional '.', an optional
// exponent) that from_chars found out of range is too small rather than too large: the power of
// ten of its first non-zero digit is negative.
bool IsBelowRange(const QByteArray& a)
{
    qsizetype i = a.startsWith('-') ? 1 : 0;
    std::int64_t intDigits = 0;
    std::int64_t leadingZeros = 0;
    bool dot = false;
    bool nonZero = false;
    for (; i < a.size() && a[i] != 'e' && a[i] != 'E'; ++i) {
        if (a[i] == '.') {
            dot = true;
            continue;
        }
        if (!dot)
            ++intDigits;
        if (!nonZero && a[i] == '0')
            ++leadingZeros;
        else
            nonZero = true;
    }
    std::int64_t exponent = 0;
    if (i < a.size()) {
        ++i;
        const bool negative = i < a.size() && a[i] == '-';
        if (i < a.size() && (a[i] == '-' || a[i] == '+'))
            ++i;
        for (; i < a.size() && exponent < 1000000000; ++i)
            exponent = exponent * 10 + (a[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return intDigits - 1 - leadingZeros + exponent < 0;
}

// Reads the longest decimal number at the start of the text (after white space), '.' being the
// decimal separator whatever the locale; 0 when none stands there. ok becomes false when the
// number lies beyond the range of a double; one too small for a double reads 0.
double ReadDecimal(QStringView s, bool& ok)
{
    ok = true;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r'))
        ++i;
    QByteArray ascii;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            ascii.append('-');
        ++i;
    }
    const qsizetype mantissa = i;
    qsizetype digits = 0;
    while (i < n && IsDigit(s[i].unicode()))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && IsDigit(s[i].unicode()))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < n && IsDigit(s[j].unicode())) {
            while (j < n && IsDigit(s[j].unicode()))
                ++j;
            i = j;
        }
    }
    ascii.append(s.sliced(mantissa, i - mantissa).toLatin1());
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    (void)end;
    if (error != std::errc()) {
        ok = IsBelowRange(ascii);
        return 0;
    }
    return value;
}

} // namespace

// Builds the children of a container from pieces of the stripped text.
struct JsonSplitter
{
    // A child from the piece [b, e) with the name and comment already taken off.
    static JsonValueData* NewChild(const std::shared_ptr<const JsonSource>& source, std::int32_t b, std::int32_t e,
                                   QString name, QString comment)
    {
        auto* d = new JsonValueData;
        d->m_name = std::move(name);
        d->m_comment = std::move(comment);
        const QStringView piece = QStringView(source->text).sliced(b, e - b);
        const auto unparsed = [&](std::uint8_t type) {
            d->m_type = type;
            d->m_parsed = false;
            d->m_source = source;
            d->m_begin = b;
            d->m_end = e;
        };
        if (piece.isEmpty()) {
            d->m_text = LiteralNull();
            return d;
        }
        const char16_t first = piece.front().unicode();
        const char16_t last = piece.back().unicode();
        if (first == '"' && last == '"' && piece.size() >= 2) {
            unparsed(JsonString);
        } else if ((first == 't' || first == 'T') && piece == LiteralTrue()) {
            d->m_type = JsonBoolean;
            d->m_text = LiteralTrue();
            d->m_number = 1;
        } else if ((first == 'f' || first == 'F') && piece == LiteralFalse()) {
            d->m_type = JsonBoolean;
            d->m_text = LiteralFalse();
        } else if (first == '[' && last == ']') {
            unparsed(JsonArray);
        } else if (first == '{' && last == '}') {
            unparsed(JsonObject);
        } else if (IsNumberLiteral(piece)) {
            unparsed(JsonNumber);
        } else {
            d->m_text = LiteralNull(); // also the literal null
        }
        return d;
    }

    static void Split(JsonValueData& d)
    {
        const std::shared_ptr<const JsonSource> source = d.m_source;
        const JsonSource& s = *source;
        d.m_children = std::make_unique<JsonValueList>();
        JsonValueList& list = *d.m_children;
        const std::int32_t b = d.m_begin + 1;
        const std::int32_t e = d.m_end - 1;
        if (b >= e)
            return;

        std::int32_t p = b;
        if (d.m_type == JsonArray) {
            for (;;) {
                const std::int32_t sep = FindSeparator(s, p, e, true);
                if (sep >= 0 && s.text[sep] == u':') {
                    d.BecomeNull();
                    return;
                }
                const std::int32_t pieceEnd = sep >= 0 ? sep : e;
                QString comment;
                const std::int32_t start = TakeComments(s, p, pieceEnd, comment);
                list.Append(JsonValue(NewChild(source, start, pieceEnd, QString(), std::move(comment))));
                if (sep < 0)
                    return;
                p = sep + 1;
            }
        }

        for (;;) {
            // Nothing after a trailing comma is no further member.
            if (p == e && list.Count() > 0)
                return;
            const std::int32_t colon = FindSeparator(s, p, e, true);
            if (colon < 0 || s.text[colon] != u':') {
                d.BecomeNull();
                return;
            }
            QString comment;
            const std::int32_t nameStart = TakeComments(s, p, colon, comment);
            QString name;
            if (colon - nameStart >= 2
                && !Unescape(QStringView(s.text).sliced(nameStart + 1, colon - nameStart - 2), name)) {
                d.BecomeNull();
                return;
            }
            const std::int32_t valueStart = colon + 1;
            const std::int32_t comma = FindSeparator(s, valueStart, e, false);
            const std::int32_t valueEnd = comma >= 0 ? comma : e;
            list.Append(JsonValue(NewChild(source, valueStart, valueEnd, std::move(name), std::move(comment))));
            if (comma < 0)
                return;
            p = comma + 1;
        }
    }
};

// ---- JsonValueData

JsonValueData* JsonValueData::New(std::uint8_t type)
{
    auto* d = new JsonValueData;
    d->m_type = type;
    if (type == JsonNull)
        d->m_text = LiteralNull();
    else if (type == JsonBoolean)
        d->m_text = LiteralFalse();
    else if (type == JsonArray || type == JsonObject)
        d->m_children = std::make_unique<JsonValueList>();
    return d;
}

JsonValueData* JsonValueData::NewCopy(const JsonValueData& value)
{
    const auto shallow = [](const JsonValueData& s) {
        auto* d = new JsonValueData;
        d->m_type = s.m_type;
        d->m_name = s.m_name;
        d->m_text = s.m_text;
        d->m_number = s.m_number;
        d->m_parsed = s.m_parsed;
        d->m_comment = s.m_comment;
        d->m_source = s.m_source;
        d->m_begin = s.m_begin;
        d->m_end = s.m_end;
        if (s.m_children)
            d->m_children = std::make_unique<JsonValueList>();
        return d;
    };
    // The root is held by a handle while the copy grows, so a failed allocation frees it.
    JsonValue root(shallow(value));
    std::vector<std::pair<const JsonValueData*, JsonValueData*>> pending{{&value, root.m_data}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        if (!from->m_children)
            continue;
        for (const JsonValue& child : from->m_children->m_items) {
            if (!child.m_data)
                continue;
            JsonValueData* copy = shallow(*child.m_data);
            to->m_children->Append(JsonValue(copy));
            pending.emplace_back(child.m_data, copy);
        }
    }
    return std::exchange(root.m_data, nullptr);
}

void JsonValueData::Delete(JsonValueData* value)
{
    delete value;
}

JsonValueData::~JsonValueData()
{
    if (!m_children)
        return;
    // Children whose last reference goes are collected here and deleted one by one, each with
    // an already emptied list, so the depth of the tree never becomes a depth of calls.
    std::vector<JsonValueData*> pending;
    const auto take = [&pending](JsonValueList& list) {
        for (JsonValue& handle : list.m_items) {
            JsonValueData* child = std::exchange(handle.m_data, nullptr);
            if (child && --child->m_refs == 0)
                pending.push_back(child);
        }
        list.m_items.clear();
    };
    take(*m_children);
    while (!pending.empty()) {
        JsonValueData* d = pending.back();
        pending.pop_back();
        if (d->m_children)
            take(*d->m_children);
        delete d;
    }
}

QString JsonValueData::RawText() const
{
    if (m_parsed || !m_source)
        return QString();
    return m_source->text.mid(m_begin, m_end - m_begin);
}

void JsonValueData::BecomeNull()
{
    m_type = JsonNull;
    m_text = LiteralNull();
    m_number = 0;
    m_children.reset();
}

void JsonValueData::Split()
{
    JsonSplitter::Split(*this);
}

void JsonValueData::EnsureParsed()
{
    if (m_parsed)
        return;
    m_parsed = true;
    const QStringView raw = m_source ? QStringView(m_source->text).sliced(m_begin, m_end - m_begin) : QStringView();
    switch (m_type) {
    case JsonString:
        if (raw.size() < 2 || !Unescape(raw.sliced(1, raw.size() - 2), m_text))
            BecomeNull();
        break;
    case JsonNumber: {
        bool ok = true;
        m_number = ReadDecimal(raw, ok);
        if (ok)
            m_text = raw.toString();
        else
            BecomeNull();
        break;
    }
    case JsonArray:
    case JsonObject:
        Split();
        // A malformed container has turned null and keeps its "null".
        if (m_type != JsonNull)
            m_text.clear();
        break;
    default:
        BecomeNull();
        break;
    }
    m_source.reset();
}

// ---- JsonValue

JsonValue::JsonValue() : m_data(JsonValueData::New(JsonNull)) {}

JsonValue::JsonValue(const JsonValue& other) noexcept : m_data(other.m_data)
{
    if (m_data)
        ++m_data->m_refs;
}

JsonValue::JsonValue(JsonValue&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)) {}

JsonValue& JsonValue::operator=(const JsonValue& other) noexcept
{
    if (other.m_data)
        ++other.m_data->m_refs;
    Release();
    m_data = other.m_data;
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

JsonValue::~JsonValue()
{
    Release();
}

void JsonValue::Release() noexcept
{
    if (m_data && --m_data->m_refs == 0)
        delete m_data;
    m_data = nullptr;
}

JsonValue JsonValue::Parse(QStringView text)
{
    // Positions are 32-bit; an answer of 2 G characters is no answer.
    if (text.size() >= std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument("");
    std::shared_ptr<JsonSource> source = Strip(text);
    QString comment;
    const std::int32_t n = std::int32_t(source->text.size());
    const std::int32_t start = TakeComments(*source, 0, n, comment);
    const QString& t = source->text;
    if (n - start < 2
        || !((t[start] == u'[' && t[n - 1] == u']') || (t[start] == u'{' && t[n - 1] == u'}')))
        throw std::invalid_argument("");
    MatchBrackets(*source);

    auto* d = new JsonValueData;
    d->m_type = t[start] == u'[' ? JsonArray : JsonObject;
    d->m_parsed = false;
    d->m_comment = std::move(comment);
    d->m_source = std::move(source);
    d->m_begin = start;
    d->m_end = n;
    return JsonValue(d);
}

JsonValue JsonValue::New(JsonValueData* data)
{
    return JsonValue(data);
}

JsonValue JsonValue::NewShared(const JsonValue& handle)
{
    return JsonValue(handle);
}

void JsonValue::Delete(JsonValue* handle)
{
    delete handle;
}

bool JsonValue::Prepare()
{
    if (!m_data)
        return false;
    if (m_data->m_refs > 1) {
        JsonValueData* copy = JsonValueData::NewCopy(*m_data);
        --m_data->m_refs;
        m_data = copy;
    }
    if (m_data->m_type == JsonArray || m_data->m_type == JsonObject)
        m_data->EnsureParsed();
    return true;
}

JsonValue* JsonValue::Find(QStringView name)
{
    if (!Prepare() || !m_data->m_children)
        return nullptr;
    for (JsonValue& child : m_data->m_children->m_items)
        if (child.m_data && child.m_data->m_name == name)
            return &child;
    return End();
}

JsonValue* JsonValue::Begin()
{
    if (!Prepare() || !m_data->m_children)
        return nullptr;
    return m_data->m_children->begin();
}

JsonValue* JsonValue::End()
{
    if (!Prepare() || !m_data->m_children)
        return nullptr;
    return m_data->m_children->end();
}

JsonValue& JsonValue::At(qsizetype index)
{
    if (!Prepare() || !m_data->m_children || index < 0 || index >= m_data->m_children->Count())
        throw std::out_of_range("");
    return m_data->m_children->m_items[std::size_t(index)];
}

qsizetype JsonValue::Count()
{
    if (!Prepare() || !m_data->m_children)
        return 0;
    return m_data->m_children->Count();
}

void JsonValue::Clear()
{
    // Made unique and split first, as for every look into a value: a malformed container
    // turns null and stays null.
    if (!Prepare())
        return;
    if (m_data->m_children)
        m_data->m_children->DeleteAll();
}

QString JsonValue::AsString() const
{
    if (!m_data)
        return QString();
    m_data->EnsureParsed();
    return m_data->m_text;
}

double JsonValue::AsNumber() const
{
    if (!m_data)
        return 0;
    m_data->EnsureParsed();
    switch (m_data->m_type) {
    case JsonString: {
        bool ok = true;
        const double value = ReadDecimal(m_data->m_text, ok);
        return ok ? value : 0;
    }
    case JsonNumber:
    case JsonBoolean:
        return m_data->m_number;
    default:
        return 0;
    }
}

QString JsonValue::GetName() const
{
    return m_data ? m_data->m_name : QString();
}

std::uint8_t JsonValue::Type() const
{
    return m_data ? m_data->m_type : std::uint8_t(JsonNull);
}

// ---- JsonValueList

void JsonValueList::Append(JsonValue handle)
{
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.empty() ? 8 : m_items.capacity() * 2);
    m_items.push_back(std::move(handle));
}

void JsonValueList::DeleteAll()
{
    // Each released child deletes its own subtree without recursion (see ~JsonValueData).
    m_items.clear();
}
