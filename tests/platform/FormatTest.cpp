/*
 * Checks the printf-style formatter for wide and narrow text, and the scope object that switches a
 * thread to C-style numbers. Tables of format, arguments and expected text drive the two
 * list-based functions, and the variadic helpers get a shorter test of their own. Arguments carry
 * their own type, so a mismatched letter converts the value instead of misreading memory, and a
 * missing argument leaves the conversion as written. The locale tests need a process locale with a
 * decimal comma, since otherwise they would prove nothing.
 */
#include "platform/Format.h"
#include "platform/NumericLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <langinfo.h>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

struct WideCase
{
    const char16_t* format;
    std::vector<CFormatArg> args;
    QString expected;
};

// Format and expected result are Windows-1250 bytes here, so an escape such as \xF5 stands for ő.
struct NarrowCase
{
    const char* format;
    std::vector<CFormatArg> args;
    QByteArray expected;
};

// Negative as a 32-bit value. "%08X" must give the eight digits 80004005, without the leading Fs
// that widening to 64 bits would add.
const std::int32_t kHresult = static_cast<std::int32_t>(0x80004005u);
// Too large for 32 bits, so a cut to int anywhere on the way would change the printed number.
const std::int64_t kBig = -9000000000LL;

} // namespace

TEST(Format, WideFormats)
{
    // Some results need working out. 2.5 with "%.0f" gives 2, because an exact tie goes to the
    // even digit. A 16-bit -1 prints as ffffffff, since C widens it to int first. With "%u", -2.5
    // is cut to -2 and then read as an unsigned 64-bit number, 18446744073709551614. A negative
    // "*" width means left alignment, so -4 with the value 2 gives "2   ", while a negative "*"
    // precision counts as none given. Once arguments run out, even a later "%%" stays as two
    // signs.
    const std::vector<WideCase> cases = {
        // Journal and trace line forms.
        {u"[%02d:%02d:%02d.%03d] %s", {9, 5, 3, 7, u"Indítás"_s}, u"[09:05:03.007] Indítás"_s},
        {u"%s: %d", {u"Hiba"_s, 42}, u"Hiba: 42"_s},
        {u"%-10s|", {u"abc"_s}, u"abc       |"_s},
        {u"%10s|", {u"abc"_s}, u"       abc|"_s},
        {u"%.2s|%.0s|%.9s", {u"abcdef"_s, u"x"_s, u"xy"_s}, u"ab||xy"_s},
        {u"%-6.2s|", {u"őrült"_s}, u"őr    |"_s},
        {u"%05s", {u"ab"_s}, u"000ab"_s},
        {u"%5.2f", {3.14159}, u" 3.14"_s},
        {u"%.0f %.1f %f", {2.5, 0.05, 1.0 / 3}, u"2 0.1 0.333333"_s},
        {u"%010.3f|%-8.1f|%+.2f", {-3.14159, 2.0, 1.5}, u"-00003.142|2.0     |+1.50"_s},
        {u"%e %E", {12345.678, 0.000125}, u"1.234568e+04 1.250000E-04"_s},
        {u"%g %g %g %g %G", {100000.0, 1e6, 0.0001, 0.00001234, 2.5e-10}, u"100000 1e+06 0.0001 1.234e-05 2.5E-10"_s},
        {u"%#g %#.0f %#.0e %.3g", {1.0, 3.0, 5.0, 1234.5}, u"1.00000 3. 5.e+00 1.23e+03"_s},
        {u"%f %5.1f %05.1f %F", {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
         u"inf  -inf   inf INF"_s},
        {u"%x %X %#x %o", {255, 255, 255, 8}, u"ff FF 0xff 10"_s},
        {u"%08X", {0xBEEF}, u"0000BEEF"_s},
        // Negative ints print in their own width, as a C call passes them.
        {u"%08X %x %u", {kHresult, -1, -1}, u"80004005 ffffffff 4294967295"_s},
        {u"%x", {static_cast<std::int16_t>(-1)}, u"ffffffff"_s},
        {u"%x", {std::int64_t(-1)}, u"ffffffffffffffff"_s},
        {u"%I64d %I64u %I64x", {kBig, std::numeric_limits<std::uint64_t>::max(), std::uint64_t(0x123456789A)},
         u"-9000000000 18446744073709551615 123456789a"_s},
        {u"%I32d %lld %hd %zu %ld", {-5, kBig, 70000, std::size_t(7), -1L}, u"-5 -9000000000 70000 7 -1"_s},
        {u"%lu", {4000000000u}, u"4000000000"_s},
        {u"%d %i", {std::numeric_limits<std::uint64_t>::max(), 3000000000u}, u"18446744073709551615 3000000000"_s},
        {u"%d %u %x", {3.9, -2.5, 255.0}, u"3 18446744073709551614 ff"_s},
        {u"%+d % d %+d %.3d %-4d|", {5, 5, -5, 5, 7}, u"+5  5 -5 005 7   |"_s},
        {u"%d %d", {true, 'A'}, u"1 65"_s},
        {u"100%% %5%|%%d", {}, u"100% %|%d"_s},
        {u"%c%c|%3c|%-3c|", {u'ő', u'Ű', u'x', 'y'}, u"őŰ|  x|y  |"_s},
        {u"%C%C", {static_cast<char>(0xF5), 'a'}, u"őa"_s},
        {u"%hc %lc %wc", {static_cast<char>(0x8A), u'Ž', u'ž'}, u"Š Ž ž"_s},
        {u"%c", {0x1F600}, u"\U0001F600"_s},
        {u"[%c]", {0}, u"[]"_s},
        {u"%c", {u"szó"_s}, u"s"_s},
        {u"%*d|%-*d|%*d|", {5, 42, 4, 1, -4, 2}, u"   42|1   |2   |"_s},
        {u"%.*f|%*.*f|%.*s", {3, 3.14159, 7, 2, 2.5, 2, u"abcdef"_s}, u"3.142|   2.50|ab"_s},
        {u"%.*d", {-1, 7}, u"7"_s},
        // Strings: "%S" takes 8-bit text (Windows-1250); a string of the other width is
        // converted whichever letter names it.
        {u"%S", {QByteArray("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p \x84\xD5\xDB\x94 \x80")},
         u"Árvíztűrő tükörfúrógép „ŐŰ” €"_s},
        {u"%S|%s|%hs|%ls", {"k\xF6nyv", QByteArray("\xE9v"), std::string("\xF5"), u"ű"_s}, u"könyv|év|ő|ű"_s},
        {u"%-6S|%3.1S|", {"\xE1g", "\xF5z"}, u"ág    |  ő|"_s},
        {u"%s %S %s", {static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr), u"x"}, u"(null) (null) x"_s},
        {u"%.3s|%8s", {static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)}, u"(nu|  (null)"_s},
        {u"%s %s", {12, 2.5}, u"12 2.5"_s},
        // A precision cut never splits a surrogate pair.
        {u"%.1s|%.2s|%.3s", {u"\U0001F600x"_s, u"\U0001F600x"_s, u"\U0001F600x"_s}, u"|\U0001F600|\U0001F600x"_s},
        {u"%p", {reinterpret_cast<const void*>(std::uintptr_t(0xDEADBEEF))}, u"00000000DEADBEEF"_s},
        {u"%20p|", {static_cast<const void*>(nullptr)}, u"    0000000000000000|"_s},
        // Unknown conversions and a lone '%' stand as written and take no argument.
        {u"%y %n %a %d", {7}, u"%y %n %a 7"_s},
        {u"%-5k%", {}, u"%-5k%"_s},
        {u"end %5", {1}, u"end %5"_s},
        {u"%ő %d", {3}, u"%ő 3"_s},
        // Too few arguments: the conversion, and every later one, stands as written.
        {u"%d and %s", {1}, u"1 and %s"_s},
        {u"%d %d", {}, u"%d %d"_s},
        {u"%*d", {5}, u"%*d"_s},
        {u"%d %*.*f %s", {1, 2, 3}, u"1 %*.*f %s"_s},
        {u"%s %%%c", {u"x"_s}, u"x %%c"_s},
        // Extra arguments are ignored.
        {u"%d", {1, 2, 3}, u"1"_s},
        {u"", {1}, QString()},
        {u"text only ű", {}, u"text only ű"_s},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.format).toStdString());
        // Both sides are compared as UTF-8, so a failure prints readable text.
        EXPECT_EQ(VFormatW(c.format, c.args).toStdString(), c.expected.toStdString());
    }
}

TEST(Format, NarrowFormats)
{
    // The letters swap roles against the wide table: "%s" names 8-bit text and "%S" wide text,
    // though the argument's real type still decides whether it is converted. In the "%c%C%C%C" row
    // the last two characters become '?', because neither 一 nor U+0080 has a byte in Windows-1250.
    // Widths count output bytes, so ő in "%-4S" is followed by three spaces.
    const std::vector<NarrowCase> cases = {
        {"[%02d:%02d:%02d.%03d] %s", {23, 59, 0, 999, "\xE1llapot"}, "[23:59:00.999] \xE1llapot"},
        {"%-10s|%5s|", {"abc", "xy"}, "abc       |   xy|"},
        // "%S" takes wide text, written as Windows-1250; characters without a byte become '?'.
        {"%S", {u"Árvíztűrő „€” 一"_s}, "\xC1rv\xEDzt\xFBr\xF5 \x84\x80\x94 ?"},
        {"%s|%S", {u"ő"_s, QByteArray("\xFB")}, "\xF5|\xFB"},
        {"%-4S|%.2S|", {u"ő"_s, u"űűű"_s}, "\xF5   |\xFB\xFB|"},
        {"%c%C%C%C", {'A', u'ő', u'一', char16_t(0x80)}, "A\xF5??"},
        {"%hc %lc %wc", {static_cast<char>(0xF5), u'Ő', u'€'}, "\xF5 \xD5 \x80"},
        {"%5.2f %e %I64d %lu %08X %%", {3.14159, 0.5, kBig, 4000000000u, kHresult},
         " 3.14 5.000000e-01 -9000000000 4000000000 80004005 %"},
        {"%*s|%-*s|", {4, "a", 3, "b"}, "   a|b  |"},
        {"%s", {static_cast<const char*>(nullptr)}, "(null)"},
        {"%d %s %x", {1}, "1 %s %x"},
        {"%q %", {}, "%q %"},
        {"\xE9v: %d", {2026}, "\xE9v: 2026"},
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(VFormatA(c.format, c.args).toStdString(), c.expected.toStdString());
    }
}

TEST(Format, VariadicHelpers)
{
    // 0.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 0.2. The
    // byte \xE9 is read as Windows-1250 and becomes é.
    EXPECT_EQ(FormatW(u"%s %S %d %.1f", u"a"_s, "\xE9", 5, 0.25), u"a é 5 0.2"_s);
    EXPECT_EQ(FormatA("%s %S %u", "a", u"é"_s, 5u), QByteArray("a \xE9 5"));
    EXPECT_EQ(FormatW(u"%d %s"), u"%d %s"_s);
    const std::string text = "x";
    // The view starts in the middle of its literal, so the formatter has to use the view's own
    // start and length.
    EXPECT_EQ(FormatA("%s%s", text, std::string_view("yz").substr(1)), QByteArray("xz"));
}

TEST(Format, HugeWidthAndPrecisionAreClamped)
{
    // A format text from a file must not be able to ask for gigabytes of output.
    const QString wide = FormatW(u"%2147483647d|", 1);
    EXPECT_EQ(wide.size(), 65536 + 1);
    EXPECT_TRUE(wide.endsWith(u"1|"));
    // The smallest 64-bit number has no positive counterpart, so negating it to get a left-aligned
    // width would overflow. The clamp has to cover this case too.
    EXPECT_EQ(FormatW(u"%*s", std::numeric_limits<std::int64_t>::min(), u"a"_s).size(), 65536);
    // The 2 counts the leading "1." and the precision is cut to 65536 digits after it.
    EXPECT_EQ(FormatA("%.99999999f", 1.0).size(), 2 + 65536);
    // The largest double in fixed notation.
    EXPECT_EQ(FormatA("%.0f", std::numeric_limits<double>::max()).size(), 309);
}

TEST(Format, DecimalPointIgnoresTheProcessLocale)
{
    // The tests run in the users' locale, which Qt sets for the process at start-up: Hungarian,
    // with a decimal comma. Formatting must not follow it.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",")
        << "the tests run in the users' locale: hu_HU.UTF-8 (scripts/test makes it; else set LOCPATH and LC_ALL)";
    // The last argument is a number given to "%s", which has to use the point as well.
    const QString wide = FormatW(u"%.2f %g %e %s", 1.5, 0.25, 2.0, 3.5);
    const QByteArray narrow = FormatA("%.2f", 1.5);
    EXPECT_EQ(wide, u"1.50 0.25 2.000000e+00 3.5"_s);
    EXPECT_EQ(narrow, QByteArray("1.50"));
}

TEST(NumericCLocale, SwitchesOnlyTheCallingThreadForItsScope)
{
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Prints through the C library, which follows the calling thread's locale, so the result shows
    // which decimal sign is in force. 607.5 is exact in binary, so rounding cannot affect it.
    auto printed = [] {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", 607.5);
        return std::string(buffer);
    };
    std::string inScope;
    std::string otherThread;
    {
        // The object needs a name: an unnamed temporary would be destroyed at the end of this
        // statement and undo the switch at once.
        const CNumericCLocale numbers;
        EXPECT_FALSE(numbers.failed());
        inScope = printed();
        // The thread is started and joined inside the scope, so it prints while this thread is
        // switched. It still gets the comma, which shows that the change is not process-wide. The
        // join also makes it safe to read its string afterwards.
        std::thread([&] { otherThread = printed(); }).join();
        // The other categories keep the user's locale: only the numbers change.
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        // The Hungarian month name shows that the time category was not replaced along with the
        // numbers.
        EXPECT_STREQ(nl_langinfo(MON_1), "január");
    }
    EXPECT_EQ(inScope, "607.5");
    EXPECT_EQ(otherThread, "607,5");
    // Back on the original thread after the scope, the comma has returned.
    EXPECT_EQ(printed(), "607,5");
    // Nested scopes give back what was before each.
    {
        const CNumericCLocale outer;
        {
            const CNumericCLocale inner;
            EXPECT_EQ(printed(), "607.5");
        }
        // The inner object has gone but the outer one still holds, so the inner must restore the
        // locale it found and not the process default.
        EXPECT_EQ(printed(), "607.5");
    }
    EXPECT_EQ(printed(), "607,5");
}
