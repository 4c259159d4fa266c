/*
 * Checks MD5Context against published digests, then against itself: one HexDigest call over a
 * buffer is the reference for the same bytes fed through Update in pieces. The last test finishes
 * a context into a caller's buffer and restarts it with Init.
 */
#include "core/Md5.h"

#include <gtest/gtest.h>

#include <string>

TEST(Md5, ReproducesTheRfc1321Suite)
{
    // The longer texts reach the padding's edge: 62 characters plus the 0x80 byte and the 8-byte
    // length make 71, so the padding spills into a second block.
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MD5Context::HexDigest(QByteArray(text)), QString::fromLatin1(digest));
    }
}

TEST(Md5, PiecesAcrossBlockBoundariesGiveTheSameDigest)
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data += char(i * 7 + 3);
    const QString whole = MD5Context::HexDigest(data);
    // 55, 56, 63, 64 and 119 bytes are the lengths where the padding changes shape.
    for (int split : {1, 55, 56, 63, 64, 65, 119, 128, 999}) {
        SCOPED_TRACE(split);
        MD5Context ctx;
        ctx.Update(data.left(split));
        // An empty piece with a null pointer between two real ones must leave the running digest
        // unchanged.
        ctx.Update(nullptr, 0);
        ctx.Update(data.mid(split));
        EXPECT_EQ(ctx.FinalHex(), whole);
    }
    // 55 + 1 + 8 = 64 just fills one block, while 56 needs another; 119 and 120 repeat this one
    // block later.
    for (int len : {55, 56, 57, 63, 64, 119, 120}) {
        SCOPED_TRACE(len);
        MD5Context a, b;
        a.Update(data.left(len));
        for (int i = 0; i < len; ++i)
            b.Update(data.constData() + i, 1);
        EXPECT_EQ(a.Final(), b.Final());
    }

    MD5Context ctx;
    ctx.Update(QByteArray("abc"));
    char16_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    ctx.FinalHexW(buffer);
    EXPECT_EQ(QString::fromUtf16(buffer), u"900150983cd24fb0d6963f7d28e17f72");
    // 32 digits and the terminator take indexes 0 to 32, so index 33 must keep its filler.
    EXPECT_EQ(buffer[33], u'#');
    ctx.Init(0);
    EXPECT_EQ(ctx.FinalHex(), u"d41d8cd98f00b204e9800998ecf8427e");
}
