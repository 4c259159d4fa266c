#include "platform/Format.h"

#include "platform/CodePages.h"

#include <QLatin1StringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// Widths and precisions above this are clamped: a format text read from a file must not be
// able to ask for gigabytes of padding.
constexpr int kMaxWidth = 65536;

// Shortest text that reads back as the same double, always with '.' (never the process locale).
std::string ShortestDouble(double v)
{
    if (std::isnan(v))
        return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// A pointer as the Windows runtime prints "%p": every hex digit of the pointer, upper case.
std::string PointerText(std::uint64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", int(2 * sizeof(void*)), static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

std::int64_t CFormatArg::AsSigned() const
{
    switch (m_kind) {
    case Kind::Signed:
        return m_i;
    case Kind::Unsigned:
    case Kind::Pointer:
        return static_cast<std::int64_t>(m_u);
    case Kind::Double:
        // Out-of-range conversions are undefined behaviour: saturate instead.
        if (std::isnan(m_d))
            return 0;
        if (m_d >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();
        if (m_d < -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(m_d);
    case Kind::Wide:
    case Kind::Narrow:
        break;
    }
    return 0;
}

std::uint64_t CFormatArg::AsUnsigned() const
{
    switch (m_kind) {
    case Kind::Signed:
        return static_cast<std::uint64_t>(m_i);
    case Kind::Unsigned:
    case Kind::Pointer:
        return m_u;
    case Kind::Double:
        if (std::isnan(m_d))
            return 0;
        if (m_d < 0)
            return static_cast<std::uint64_t>(AsSigned());
        if (m_d >= 18446744073709551616.0)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(m_d);
    case Kind::Wide:
    case Kind::Narrow:
        break;
    }
    return 0;
}

double CFormatArg::AsDouble() const
{
    switch (m_kind) {
    case Kind::Signed:
        return static_cast<double>(m_i);
    case Kind::Unsigned:
    case Kind::Pointer:
        return static_cast<double>(m_u);
    case Kind::Double:
        return m_d;
    case Kind::Wide:
    case Kind::Narrow:
        break;
    }
    return 0;
}

QString CFormatArg::AsWide() const
{
    switch (m_kind) {
    case Kind::Wide:
        return m_wide;
    case Kind::Narrow:
        return Cp1250ToWide(m_narrow);
    case Kind::Signed:
        return QString::number(m_i);
    case Kind::Unsigned:
        return QString::number(m_u);
    case Kind::Double:
        return QString::fromStdString(ShortestDouble(m_d));
    case Kind::Pointer:
        return QString::fromStdString(PointerText(m_u));
    }
    return {};
}

QByteArray CFormatArg::AsNarrow() const
{
    switch (m_kind) {
    case Kind::Wide:
        return WideToCp1250(m_wide);
    case Kind::Narrow:
        return m_narrow;
    case Kind::Signed:
        return QByteArray::number(static_cast<qlonglong>(m_i));
    case Kind::Unsigned:
        return QByteArray::number(static_cast<qulonglong>(m_u));
    case Kind::Double:
        return QByteArray::fromStdString(ShortestDouble(m_d));
    case Kind::Pointer:
        return QByteArray::fromStdString(PointerText(m_u));
    }
    return {};
}

namespace {

// One parsed conversion.
struct Directive
{
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool hash = false;
    int width = 0;
    bool widthStar = false;
    int precision = -1; // -1: none given
    bool precisionStar = false;
    char size = 0;      // 'h' or 'l'/'w' where it changes the meaning of %c, else 0
    char conversion = 0;
};

// snprintf into a std::string of the exact length (integers only: they do not depend on the
// locale).
template <typename... A>
std::string Printf(const char* format, A... args)
{
    char small[128];
    const int n = std::snprintf(small, sizeof small, format, args...);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The narrow snprintf conversion for an integer, rebuilt from the parsed flags, width and
// precision with the 64-bit length modifier.
std::string IntegerDirective(const Directive& dir, char conversion)
{
    std::string f = "%";
    if (dir.minus)
        f += '-';
    if (dir.plus)
        f += '+';
    if (dir.space)
        f += ' ';
    if (dir.zero)
        f += '0';
    if (dir.hash)
        f += '#';
    if (dir.width > 0)
        f += std::to_string(dir.width);
    if (dir.precision >= 0) {
        f += '.';
        f += std::to_string(dir.precision);
    }
    f += "ll";
    f += conversion;
    return f;
}

std::string FormatInteger(const Directive& dir, const CFormatArg& arg)
{
    char conv = dir.conversion;
    if (conv == 'd' || conv == 'i') {
        // The argument's own type decides: an unsigned value too big for int64 stays unsigned.
        if (arg.kind() == CFormatArg::Kind::Unsigned
            && arg.AsUnsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Printf(IntegerDirective(dir, 'u').c_str(), static_cast<unsigned long long>(arg.AsUnsigned()));
        }
        return Printf(IntegerDirective(dir, 'd').c_str(), static_cast<long long>(arg.AsSigned()));
    }
    std::uint64_t value = arg.AsUnsigned();
    // A negative int prints in the width it was passed with, as a C call would pass it.
    if (arg.kind() == CFormatArg::Kind::Signed && arg.ArgBytes() < 8)
        value &= (std::uint64_t(1) << (8 * arg.ArgBytes())) - 1;
    return Printf(IntegerDirective(dir, conv).c_str(), static_cast<unsigned long long>(value));
}

// to_chars into a growing buffer.
template <typename... A>
std::string ToChars(double v, A... args)
{
    std::string buf(64, '\0');
    for (;;) {
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, args...);
        if (res.ec == std::errc()) {
            buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
            return buf;
        }
        buf.resize(buf.size() * 4);
    }
}

// %f %e %g and their upper-case forms, following the C rules for flags, width and precision.
// Built on std::to_chars, so the decimal point is '.' whatever the process locale says.
std::string FormatFloating(const Directive& dir, double v)
{
    const char lower = static_cast<char>(dir.conversion | 0x20);
    const bool upper = dir.conversion != lower;
    const bool negative = std::signbit(v);
    const bool finite = std::isfinite(v);
    const double a = std::fabs(v);
    int precision = dir.precision < 0 ? 6 : dir.precision;

    std::string body;
    if (std::isnan(v)) {
        body = "nan";
    } else if (std::isinf(v)) {
        body = "inf";
    } else if (lower == 'f') {
        body = ToChars(a, std::chars_format::fixed, precision);
        if (dir.hash && precision == 0)
            body += '.';
    } else if (lower == 'e') {
        body = ToChars(a, std::chars_format::scientific, precision);
        if (dir.hash && precision == 0)
            body.insert(body.find('e'), 1, '.');
    } else {
        // %g: scientific when the exponent is below -4 or not below the precision, fixed
        // otherwise; trailing zeros go unless '#' is given.
        const int p = precision == 0 ? 1 : precision;
        const std::string sci = ToChars(a, std::chars_format::scientific, p - 1);
        const int exponent = std::atoi(sci.c_str() + sci.find('e') + 1);
        body = (exponent < p && exponent >= -4) ? ToChars(a, std::chars_format::fixed, p - 1 - exponent) : sci;
        const std::size_t ePos = std::min(body.find('e'), body.size());
        std::string mantissa = body.substr(0, ePos);
        const std::string tail = body.substr(ePos);
        if (dir.hash) {
            if (mantissa.find('.') == std::string::npos)
                mantissa += '.';
        } else if (mantissa.find('.') != std::string::npos) {
            while (mantissa.back() == '0')
                mantissa.pop_back();
            if (mantissa.back() == '.')
                mantissa.pop_back();
        }
        body = mantissa + tail;
    }
    if (upper)
        std::transform(body.begin(), body.end(), body.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; });

    std::string sign;
    if (negative)
        sign = "-";
    else if (dir.plus)
        sign = "+";
    else if (dir.space)
        sign = " ";

    const std::size_t length = sign.size() + body.size();
    const std::size_t width = static_cast<std::size_t>(dir.width);
    if (length >= width)
        return sign + body;
    const std::size_t pad = width - length;
    if (dir.minus)
        return sign + body + std::string(pad, ' ');
    if (dir.zero && finite)
        return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}

// Output helpers for the two result widths.
void AppendAscii(QString& out, const std::string& text)
{
    out.append(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
}

void AppendAscii(QByteArray& out, const std::string& text)
{
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

char32_t UnitAt(QStringView view, qsizetype i)
{
    return view[i].unicode();
}

char32_t UnitAt(QByteArrayView view, qsizetype i)
{
    return static_cast<unsigned char>(view[i]);
}

void AppendRepeat(QString& out, qsizetype count, char c)
{
    if (count > 0)
        out.append(QString(count, QLatin1Char(c)));
}

void AppendRepeat(QByteArray& out, qsizetype count, char c)
{
    if (count > 0)
        out.append(count, c);
}

// Precision cut of a string argument; a wide cut never splits a surrogate pair.
void Truncate(QString& text, int precision)
{
    if (precision < 0 || precision >= text.size())
        return;
    qsizetype n = precision;
    if (n > 0 && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
        --n;
    text.truncate(n);
}

void Truncate(QByteArray& text, int precision)
{
    if (precision >= 0 && precision < text.size())
        text.truncate(precision);
}

// Width padding of a string or character conversion. As in the Windows runtime, '0' pads
// with zeros unless '-' is given.
template <typename Out>
void AppendPadded(Out& out, const Out& text, const Directive& dir)
{
    const qsizetype pad = std::max<qsizetype>(0, dir.width - text.size());
    const char fill = dir.zero && !dir.minus ? '0' : ' ';
    if (dir.minus) {
        out.append(text);
        AppendRepeat(out, pad, fill);
    } else {
        AppendRepeat(out, pad, fill);
        out.append(text);
    }
}

// String argument in the result's width (8-bit text is Windows-1250).
QString StringArg(const CFormatArg& arg, QString*)
{
    return arg.IsNull() ? QStringLiteral("(null)") : arg.AsWide();
}

QByteArray StringArg(const CFormatArg& arg, QByteArray*)
{
    return arg.IsNull() ? QByteArrayLiteral("(null)") : arg.AsNarrow();
}

// The character of a %c/%C conversion in the result's width. "wideCode" tells whether the
// code is a UTF-16 unit (else a Windows-1250 byte). Code 0 gives nothing: a C string would
// end there. A string argument gives its first character.
QString CharArg(const CFormatArg& arg, bool wideCode, QString*)
{
    if (arg.kind() == CFormatArg::Kind::Wide || arg.kind() == CFormatArg::Kind::Narrow)
        return StringArg(arg, static_cast<QString*>(nullptr)).left(1);
    const std::uint64_t code = arg.AsUnsigned();
    if (!wideCode)
        return (code & 0xFF) == 0 ? QString() : QString(QChar(Cp1250ToUnit(static_cast<unsigned char>(code))));
    if (code == 0)
        return {};
    if (code > 0xFFFF && code <= 0x10FFFF) {
        const char32_t ucs4 = static_cast<char32_t>(code);
        return QString::fromUcs4(&ucs4, 1);
    }
    return QString(QChar(static_cast<char16_t>(code)));
}

QByteArray CharArg(const CFormatArg& arg, bool wideCode, QByteArray*)
{
    if (arg.kind() == CFormatArg::Kind::Wide || arg.kind() == CFormatArg::Kind::Narrow)
        return StringArg(arg, static_cast<QByteArray*>(nullptr)).left(1);
    const std::uint64_t code = arg.AsUnsigned();
    if (wideCode) {
        if (code == 0)
            return {};
        const int byte = code <= 0xFFFF ? UnitToCp1250(static_cast<char16_t>(code)) : -1;
        return QByteArray(1, byte < 0 ? '?' : static_cast<char>(byte));
    }
    return (code & 0xFF) == 0 ? QByteArray() : QByteArray(1, static_cast<char>(code));
}

// Reads a decimal number, saturating at kMaxWidth.
template <typename View>
int ReadNumber(View format, qsizetype& pos)
{
    int value = 0;
    while (pos < format.size() && UnitAt(format, pos) >= '0' && UnitAt(format, pos) <= '9') {
        value = std::min(kMaxWidth, value * 10 + static_cast<int>(UnitAt(format, pos) - '0'));
        ++pos;
    }
    return value;
}

int ClampStar(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, -kMaxWidth, kMaxWidth));
}

// The one formatting loop for both widths. "wideFormat" is true for a wide format, where %s
// names a wide argument and %C an 8-bit character; an 8-bit format swaps the two.
template <typename View, typename Out>
Out Format(View format, FormatArgs args, bool wideFormat)
{
    Out out;
    out.reserve(format.size() + 16 * static_cast<qsizetype>(args.size()));
    std::size_t next = 0;
    const qsizetype n = format.size();
    qsizetype pos = 0;

    while (pos < n) {
        // Literal run up to the next '%'.
        qsizetype run = pos;
        while (run < n && UnitAt(format, run) != '%')
            ++run;
        if (run > pos)
            out.append(format.sliced(pos, run - pos));
        if (run >= n)
            break;

        const qsizetype start = run;
        pos = run + 1;
        Directive dir;
        for (; pos < n; ++pos) {
            const char32_t c = UnitAt(format, pos);
            if (c == '-')
                dir.minus = true;
            else if (c == '+')
                dir.plus = true;
            else if (c == ' ')
                dir.space = true;
            else if (c == '0')
                dir.zero = true;
            else if (c == '#')
                dir.hash = true;
            else
                break;
        }
        if (pos < n && UnitAt(format, pos) == '*') {
            dir.widthStar = true;
            ++pos;
        } else {
            dir.width = ReadNumber(format, pos);
        }
        if (pos < n && UnitAt(format, pos) == '.') {
            ++pos;
            if (pos < n && UnitAt(format, pos) == '*') {
                dir.precisionStar = true;
                ++pos;
            } else {
                dir.precision = ReadNumber(format, pos);
            }
        }
        // Size prefixes: accepted; only h/l/w change anything (the width of a %c code).
        auto at = [&](qsizetype i) -> char32_t { return i < n ? UnitAt(format, i) : 0; };
        const char32_t s0 = at(pos);
        if (s0 == 'h' || s0 == 'l') {
            dir.size = static_cast<char>(s0);
            pos += at(pos + 1) == s0 ? 2 : 1;
        } else if (s0 == 'w') {
            dir.size = 'l';
            ++pos;
        } else if (s0 == 'I') {
            if ((at(pos + 1) == '6' && at(pos + 2) == '4') || (at(pos + 1) == '3' && at(pos + 2) == '2'))
                pos += 3;
            else
                ++pos;
        } else if (s0 == 'z' || s0 == 'j' || s0 == 't' || s0 == 'L') {
            ++pos;
        }

        auto copyAsIs = [&] {
            out.append(format.sliced(start, pos - start));
        };
        if (pos >= n) {
            copyAsIs();
            break;
        }
        const char32_t conv = UnitAt(format, pos++);
        static constexpr std::string_view kKnown = "diuxXocCsSfFeEgGp";
        if (conv == '%') {
            AppendRepeat(out, 1, '%');
            continue;
        }
        if (conv > 0x7F || kKnown.find(static_cast<char>(conv)) == std::string_view::npos) {
            copyAsIs();
            continue;
        }
        dir.conversion = static_cast<char>(conv);

        const std::size_t needed = 1 + (dir.widthStar ? 1 : 0) + (dir.precisionStar ? 1 : 0);
        if (args.size() - next < needed) {
            // Too few arguments: the conversion stands as written, and so do all later ones.
            copyAsIs();
            next = args.size();
            continue;
        }
        if (dir.widthStar) {
            const int w = ClampStar(args[next++].AsSigned());
            if (w < 0)
                dir.minus = true;
            dir.width = w < 0 ? -w : w;
        }
        if (dir.precisionStar) {
            const int p = ClampStar(args[next++].AsSigned());
            dir.precision = p < 0 ? -1 : p;
        }
        const CFormatArg& arg = args[next++];

        switch (dir.conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            AppendAscii(out, FormatInteger(dir, arg));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            AppendAscii(out, FormatFloating(dir, arg.AsDouble()));
            break;
        case 'p': {
            Directive padding = dir;
            padding.zero = false;
            std::string text = PointerText(arg.AsUnsigned());
            Out padded;
            AppendPadded(padded, Out::fromStdString(text), padding);
            out.append(padded);
            break;
        }
        case 's':
        case 'S': {
            Out text = StringArg(arg, static_cast<Out*>(nullptr));
            Truncate(text, dir.precision);
            AppendPadded(out, text, dir);
            break;
        }
        case 'c':
        case 'C': {
            // %c is a character of the format's width, %C of the other; h and l/w name the
            // width outright.
            bool wideCode = (dir.conversion == 'c') == wideFormat;
            if (dir.size == 'h')
                wideCode = false;
            else if (dir.size == 'l')
                wideCode = true;
            AppendPadded(out, CharArg(arg, wideCode, static_cast<Out*>(nullptr)), dir);
            break;
        }
        default:
            copyAsIs();
            break;
        }
    }
    return out;
}

} // namespace

QString VFormatW(QStringView format, FormatArgs args)
{
    return Format<QStringView, QString>(format, args, true);
}

QByteArray VFormatA(QByteArrayView format, FormatArgs args)
{
    return Format<QByteArrayView, QByteArray>(format, args, false);
}

} // namespace platform
