#include "core/UrlEncoding.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(UrlEncoding, EncodesBySetsAndWholeUtf8Sequences)
{
    struct Case { QString text; bool reserved; QString encoded; };
    const Case cases[] = {
        {u"50%"_s, false, u"50%25"_s},
        {u"Budapest XI/2"_s, true, u"Budapest%20XI%2F2"_s},
        {u"Budapest XI/2"_s, false, u"Budapest%20XI/2"_s},
        {u"Bíróság"_s, false, u"B%C3%ADr%C3%B3s%C3%A1g"_s},
        {u"a\tb\x7f"_s, false, u"a%09b%7F"_s},
        {u" \"<>#{}|\\^~[]`"_s, false, u"%20%22%3C%3E%23%7B%7D%7C%5C%5E%7E%5B%5D%60"_s},
        {u"$&+,./:;=?@-_!*()'"_s, true, u"%24%26%2B%2C%2E%2F%3A%3B%3D%3F%40%2D%5F%21%2A%28%29%27"_s},
        {u"$&+,./:;=?@-_!*()'"_s, false, u"$&+,./:;=?@-_!*()'"_s},
        // From U+0800 up every UTF-8 byte is written: en dash, curly quotes, euro sign, an emoji.
        {u"–"_s, false, u"%E2%80%93"_s},
        {u"„x”"_s, false, u"%E2%80%9Ex%E2%80%9D"_s},
        {u"100 €"_s, false, u"100%20%E2%82%AC"_s},
        {u"😀"_s, false, u"%F0%9F%98%80"_s},
        {QString(QChar(0)), false, u"%00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UrlEncode(c.text, c.reserved), c.encoded);
        EXPECT_EQ(UrlDecode(c.encoded), c.text);
    }
}

TEST(UrlEncoding, DecodesEscapesOnceAndLeavesBrokenOnesAlone)
{
    const std::pair<QString, QString> cases[] = {
        {u"%25%20"_s, u"% "_s},
        {u"%2541"_s, u"%41"_s},          // a decoded "%" starts no new escape
        {u"%E1"_s, u"á"_s},              // a byte alone is the character of that code
        {u"%e1x"_s, u"áx"_s},
        {u"100%"_s, u"100%"_s},
        {u"%G1"_s, u"%G1"_s},
        {u"%4"_s, u"%4"_s},
        {u"a%41b"_s, u"aAb"_s},
        {u"%E1%zz"_s, u"%E1%zz"_s},      // followed by a "%" that starts no escape
        {u"%E2%80"_s, u"â\u0080"_s},     // a sequence cut short: each byte alone
        {u"%E1%41"_s, u"áA"_s},          // a lead byte without continuation
        {u"%C0%80"_s, u"À\u0080"_s},     // an overlong form is not a character
        {u"%c3%a1"_s, u"á"_s},
    };
    for (const auto& [encoded, decoded] : cases) {
        SCOPED_TRACE(encoded.toStdString());
        EXPECT_EQ(UrlDecode(encoded), decoded);
    }
}

TEST(UrlEncoding, EveryCharacterComesBack)
{
    QString all;
    for (char32_t c = 1; c < 0x3000; c += 7)
        if (!QChar::isSurrogate(c))
            all += QChar(char16_t(c));
    all += u"😀 a\xD800 b"_s; // a lone surrogate too
    for (bool reserved : {false, true}) {
        const QString encoded = UrlEncode(all, reserved);
        for (QChar c : encoded)
            EXPECT_LT(c.unicode(), 128);
        EXPECT_EQ(UrlDecode(encoded), all);
    }
}
