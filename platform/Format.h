#pragma once

// printf-style formatting with the program's convention for strings: in a wide format "%s"
// takes a wide string and "%S" an 8-bit one; in an 8-bit format "%s" takes an 8-bit string
// and "%S" a wide one. Arguments are type-safe: a string argument is converted to the width
// of the format whichever letter names it (8-bit text is Windows-1250).
//
// Supported: %% %d %i %u %x %X %o %c %C %s %S %f %F %e %E %g %G %p, flags "-+ 0#", width and
// precision as numbers or "*", and the size prefixes h hh l ll I64 I32 z j t L w (accepted and
// ignored: the argument's own type decides; only for %c/%C do h and l/w name the character's
// width). A conversion with no argument left, or an unknown conversion, is copied to the output
// as it stands; once the arguments run out, so is every later conversion. %p prints all the
// pointer's hex digits in upper case; %c of code 0 prints nothing; width and precision are
// clamped to 65536. Floating values always use '.', whatever the process locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One formatting argument: an integer, a floating value, a wide or 8-bit string, or a pointer.
class CFormatArg
{
public:
    enum class Kind { Signed, Unsigned, Double, Wide, Narrow, Pointer };

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    CFormatArg(T v) : m_kind(Kind::Signed), m_i(static_cast<std::int64_t>(v)), m_bytes(PromotedSize(sizeof(T))) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
    CFormatArg(T v) : m_kind(Kind::Unsigned), m_u(static_cast<std::uint64_t>(v)), m_bytes(PromotedSize(sizeof(T))) {}
    CFormatArg(bool v) : m_kind(Kind::Signed), m_i(v ? 1 : 0), m_bytes(sizeof(int)) {}
    CFormatArg(char16_t v) : m_kind(Kind::Unsigned), m_u(v), m_bytes(sizeof(int)) {}
    CFormatArg(double v) : m_kind(Kind::Double), m_d(v) {}
    CFormatArg(float v) : m_kind(Kind::Double), m_d(v) {}
    CFormatArg(const QString& v) : m_kind(Kind::Wide), m_wide(v) {}
    CFormatArg(QStringView v) : m_kind(Kind::Wide), m_wide(v.toString()) {}
    CFormatArg(const char16_t* v) : m_kind(Kind::Wide), m_wide(v ? QString::fromUtf16(v) : QString()), m_null(!v) {}
    CFormatArg(const QByteArray& v) : m_kind(Kind::Narrow), m_narrow(v) {}
    CFormatArg(const char* v) : m_kind(Kind::Narrow), m_narrow(v), m_null(!v) {}
    CFormatArg(const std::string& v) : m_kind(Kind::Narrow), m_narrow(v.data(), static_cast<qsizetype>(v.size())) {}
    CFormatArg(std::string_view v) : m_kind(Kind::Narrow), m_narrow(v.data(), static_cast<qsizetype>(v.size())) {}
    CFormatArg(const void* v) : m_kind(Kind::Pointer), m_u(reinterpret_cast<std::uintptr_t>(v)) {}

    Kind kind() const { return m_kind; }
    std::int64_t AsSigned() const;     // integers as they are; doubles truncated; strings 0
    std::uint64_t AsUnsigned() const;  // the same, as unsigned
    double AsDouble() const;           // numbers as double; strings 0
    QString AsWide() const;            // strings (8-bit ones through Windows-1250); numbers as decimal text
    QByteArray AsNarrow() const;       // strings (wide ones through Windows-1250); numbers as decimal text
    bool IsNull() const { return m_null; } // a null string pointer (printed as "(null)")
    // Size in bytes of an integer argument as a C variadic call passes it (at least that of
    // int): "%x" of the int -1 is "ffffffff", not sixteen digits. 8 for every other kind.
    int ArgBytes() const { return m_bytes; }

private:
    Kind m_kind;
    std::int64_t m_i = 0;
    std::uint64_t m_u = 0;
    double m_d = 0;
    QString m_wide;
    QByteArray m_narrow;
    bool m_null = false;
    int m_bytes = 8;

    static constexpr int PromotedSize(std::size_t size) { return size < sizeof(int) ? int(sizeof(int)) : int(size); }
};

using FormatArgs = std::span<const CFormatArg>;

// Formats a wide format text ("%s" wide, "%S" 8-bit).
QString VFormatW(QStringView format, FormatArgs args);
// Formats an 8-bit format text ("%s" 8-bit, "%S" wide); the result is Windows-1250 text.
QByteArray VFormatA(QByteArrayView format, FormatArgs args);

template <typename... A>
QString FormatW(QStringView format, const A&... args)
{
    const CFormatArg list[] = {CFormatArg(args)..., CFormatArg(0)};
    return VFormatW(format, FormatArgs(list, sizeof...(A)));
}

template <typename... A>
QByteArray FormatA(QByteArrayView format, const A&... args)
{
    const CFormatArg list[] = {CFormatArg(args)..., CFormatArg(0)};
    return VFormatA(format, FormatArgs(list, sizeof...(A)));
}

} // namespace platform
