// The page program's answers as the program reads them, from stand-ins that answer one request:
// an answer other than the one asked (a picture of another kind, a text top that is no place on a
// page, a line without end) is not taken; an answer as asked gives its page.

#include "integrations/views/PdfPageProcess.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

// A page program that reads the password line and one request, then writes answer and, when
// pictureBytes > 0, that many bytes of the picture.
QString FakePageProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& answer, qint64 pictureBytes)
{
    const QString path = dir.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nread password\nread request\nprintf '" + answer + "\\n'\n");
    if (pictureBytes > 0)
        script.write("head -c " + QByteArray::number(pictureBytes) + " /dev/zero\n");
    // Alive until ended, as the page program waits for the next request.
    script.write("exec sleep 30\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray ImageHead(const QSize& size, QImage::Format format)
{
    const QImage image(size, format);
    return "image " + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height()) + ' ' +
           QByteArray::number(image.bytesPerLine()) + ' ' + QByteArray::number(int(format));
}

// What the program takes from the page program is what it asked for: a picture of its size at
// four bytes a pixel (the memory budget counts that) and a text top that is a place on a page
// (the picture is cut there). An answer outside that gives no page, or one within it.
TEST(PdfPageProgramTest, AnAnswerOtherThanTheOneAskedGivesNoPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize asked(40, 30);
    const qint64 askedBytes = qint64(asked.width()) * asked.height() * 4;
    const auto pictureBytes = [&asked](QImage::Format format) { return QImage(asked, format).sizeInBytes(); };
    struct Row
    {
        const char* name;
        QByteArray answer;
        qint64 pictureBytes;
        QSize pixels;   // empty: the text's top alone
        bool mustDraw;  // an answer as the page program gives it
    };
    const Row rows[] = {
        {"the engine's picture", "top 12\\n" + ImageHead(asked, QImage::Format_ARGB32_Premultiplied),
         pictureBytes(QImage::Format_ARGB32_Premultiplied), asked, true},
        {"the text's top alone", "top 12", 0, {}, true},
        {"a picture of 16 bytes a pixel", "top 12\\n" + ImageHead(asked, QImage::Format_RGBA32FPx4),
         pictureBytes(QImage::Format_RGBA32FPx4), asked, false},
        {"a text top of infinity", "top inf", 0, {}, false},
        {"a text top that is no number", "top nan", 0, {}, false},
        {"a text top past any page", "top 1e300", 0, {}, false},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString program =
            FakePageProgram(dir, QStringLiteral("oldal%1").arg(++index), row.answer, row.pictureBytes);
        CPdfPageProgram pages(QStringLiteral("/nonexistent.pdf"), {}, program);
        const std::atomic<bool> stop{false};
        const SPdfPageResult result = pages.Draw(0, row.pixels, stop);
        const bool drawn = result.end == SPdfPageResult::EEnd::Drawn;
        if (row.mustDraw) {
            EXPECT_TRUE(drawn);
        }
        if (!drawn)
            continue;
        // A page is 2 metres at most: its text top is within 6000 points of its edge.
        EXPECT_TRUE(std::isfinite(result.textTop) && std::abs(result.textTop) <= 6000) << "text top " << result.textTop;
        EXPECT_LE(result.image.sizeInBytes(), askedBytes) << "format " << int(result.image.format());
    }
}

// A page program that writes on and on without a line end: the program does not keep reading
// (every answer line is a few dozen bytes), it ends the page program and gives no page. The
// stand-in writes 16 MB, then leaves a mark that all of it was taken.
TEST(PdfPageProgramTest, AnAnswerLineWithoutEndIsNotReadOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mark = dir.filePath(QStringLiteral("mind-elolvasva"));
    const QString path = dir.filePath(QStringLiteral("aradat"));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nread password\nread request\nhead -c 16777216 /dev/zero || exit 1\n: > '" +
                 QFile::encodeName(mark) + "'\nexec sleep 2\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CPdfPageProgram pages(QStringLiteral("/nonexistent.pdf"), {}, path);
    const std::atomic<bool> stop{false};
    const SPdfPageResult result = pages.Draw(0, QSize(40, 30), stop);
    EXPECT_EQ(result.end, SPdfPageResult::EEnd::Failed);
    EXPECT_FALSE(QFile::exists(mark)) << "the program took all 16 MB of one answer line";
}

} // namespace
