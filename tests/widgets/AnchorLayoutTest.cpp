// The anchor layout rule and its application to a dialog's children, and the caption band's
// drawing (gradient, frame, bold text 10 pixels in).

#include "widgets/CAnchorLayout.h"
#include "widgets/CColorStatic.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Checks two widget parts by running them and comparing numbers. The anchor rule is first tried as
// pure arithmetic, through tables of child, old client and new client rectangles, and then through
// a layout object that moves the children of a dialog that is never shown. The object needs its
// parent before it takes a control, and Resize is called by hand after each change of the dialog's
// size. The caption band is painted straight into an image, so its colours and text are judged
// pixel by pixel.
struct AnchorCase
{
    const char* name;
    // Bits as the cases show them: 0x001 top, 0x002 left, 0x004 right, 0x008 bottom; the 0xF00
    // group snaps edges to the client area. With neither bit of an axis set, the child moves by
    // half the change on that axis.
    int flags;
    CAnchorRect child;
    // The client area for which the child rectangle was valid; the rule works from the difference
    // between this and the new one.
    CAnchorRect last;
    CAnchorRect now;
    CAnchorRect expected;
};

TEST(AnchorLayoutRule, TableOfCases)
{
    // Edges are left, top, right, bottom, with right and bottom exclusive, so this is a client
    // area 200 wide and 100 high.
    const CAnchorRect last{0, 0, 200, 100};
    // Halves are whole pixels: growing from 200 to 201 moves a centred child by 0, from 201 to 203
    // by 1, and a height going from 100 to 141 moves it by 20. The last row must come out
    // inverted: its right edge is 190 + (5 - 200) = -5, left of its left edge 10.
    const AnchorCase cases[] = {
        {"left+right stretches by the width change", 0x006, {10, 10, 190, 30}, last, {0, 0, 250, 100}, {10, 10, 240, 30}},
        {"right only moves, keeps width", 0x004, {150, 10, 190, 30}, last, {0, 0, 250, 100}, {200, 10, 240, 30}},
        {"left only stays", 0x002, {10, 10, 50, 30}, last, {0, 0, 250, 100}, {10, 10, 50, 30}},
        {"no horizontal anchor: centred, odd growth", 0x001, {80, 10, 120, 30}, last, {0, 0, 201, 100}, {80, 10, 120, 30}},
        {"no horizontal anchor: centred, halves apart", 0x001, {80, 10, 120, 30}, {0, 0, 201, 100}, {0, 0, 203, 100}, {81, 10, 121, 30}},
        {"top+bottom stretches vertically", 0x009, {10, 10, 50, 90}, last, {0, 0, 200, 140}, {10, 10, 50, 130}},
        {"bottom only moves down", 0x008 | 0x002, {10, 70, 50, 90}, last, {0, 0, 200, 140}, {10, 110, 50, 130}},
        {"vertically centred", 0x002, {10, 40, 50, 60}, last, {0, 0, 200, 141}, {10, 60, 50, 80}},
        {"snap flags take the client edges", 0xF00, {10, 10, 50, 30}, last, {0, 0, 300, 150}, {0, 0, 300, 150}},
        {"snap top with bottom anchor", 0x100 | 0x008 | 0x002, {10, 70, 50, 90}, last, {0, 0, 200, 120}, {10, 0, 50, 110}},
        {"shrinking below the child inverts, never clamps the rule", 0x006, {10, 10, 190, 30}, last, {0, 0, 5, 100}, {10, 10, -5, 30}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CAnchorRect got = CAnchorLayout::LayoutRect(c.child, c.flags, c.last, c.now);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

// The result of the first step is fed back as the child of the second, so the rule must lose
// nothing on the way. With 0x006 the right edge goes to 200 - 181 = 19, left of the unmoved 100,
// and only an unclamped 19 comes back to 200. Snap flags are left out, since a snapped edge no
// longer holds its old place.
TEST(AnchorLayoutRule, ShrinkAndGrowBackReturnsToFirstRectangle)
{
    const CAnchorRect first{0, 0, 301, 201};
    const CAnchorRect small{0, 0, 120, 77};
    for (int flags : {0x000, 0x002, 0x004, 0x006, 0x001, 0x008, 0x009, 0x00F}) {
        SCOPED_TRACE(flags);
        const CAnchorRect child{100, 60, 200, 140};
        const CAnchorRect shrunk = CAnchorLayout::LayoutRect(child, flags, first, small);
        EXPECT_EQ(CAnchorLayout::LayoutRect(shrunk, flags, small, first), child);
    }
}

TEST(AnchorLayout, MovesChildrenOfARealDialog)
{
    QWidget dialog;
    dialog.resize(200, 100);
    auto* list = new QWidget(&dialog);
    list->setGeometry(10, 10, 180, 60); // stretches both ways
    auto* ok = new QWidget(&dialog);
    ok->setGeometry(150, 75, 40, 20); // right-bottom
    auto* inner = new QWidget(&dialog);
    // The holder is not added to the layout, so it keeps its size; its child still moves by the
    // dialog's change in width.
    inner->setGeometry(0, 0, 200, 100);
    auto* deep = new QWidget(inner);
    deep->setGeometry(20, 20, 10, 10); // inside a holder, anchored right

    CAnchorLayout layout;
    // Without a parent there is no client size to measure from, so both adding and resizing are
    // refused until SetParent has run.
    EXPECT_FALSE(layout.AddControl(list, 0x00F)) << "no dialog set yet";
    EXPECT_FALSE(layout.Resize());
    layout.SetParent(&dialog);
    ASSERT_TRUE(layout.AddControl(list, 0x00F));
    ASSERT_TRUE(layout.AddControl(ok, 0x00C));
    ASSERT_TRUE(layout.AddControl(deep, 0x005));
    EXPECT_FALSE(layout.AddControl(nullptr, 0));
    QWidget stranger;
    EXPECT_FALSE(layout.AddControl(&stranger, 0x00F)) << "not a child of the dialog";

    dialog.resize(260, 150);
    ASSERT_TRUE(layout.Resize(false));
    // The dialog grew by 60 and 50: the right edge goes from 190 to 250 and the bottom from 70 to
    // 120, which leaves a size of 240 by 110.
    EXPECT_EQ(list->geometry(), QRect(10, 10, 240, 110));
    EXPECT_EQ(ok->geometry(), QRect(210, 125, 40, 20));
    EXPECT_EQ(deep->geometry(), QRect(80, 20, 10, 10));

    delete ok; // a destroyed child is passed over
    dialog.resize(20, 20);
    EXPECT_TRUE(layout.Resize(false));
    // From 260 by 150 to 20 by 20 the right edge becomes 250 - 240 = 10 and the bottom 120 - 130 =
    // -10, above the top at 10.
    EXPECT_EQ(list->geometry().size(), QSize(0, 0)) << "an inverted rectangle is shown empty";
    dialog.resize(200, 100);
    EXPECT_TRUE(layout.Resize(false));
    // This holds only if the layout remembers the inverted rectangle. Starting from the empty
    // widget, whose bottom is at 10, the growth of 80 would give a height of 80 in place of 60.
    EXPECT_EQ(list->geometry(), QRect(10, 10, 180, 60)) << "growing back restores the first rectangle";
    EXPECT_EQ(deep->geometry(), QRect(20, 20, 10, 10));
}

QImage RenderBand(CColorStatic& band)
{
    QImage image(band.size(), QImage::Format_ARGB32);
    // Magenta has full red and no green, so a pixel the band leaves unpainted is never counted as
    // green text.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    band.PaintBand(painter, QRect(QPoint(0, 0), band.size()));
    return image;
}

TEST(ColorStatic, PaletteColoursAndGradient)
{
    CColorStatic band;
    const QPalette pal = QApplication::palette();
    EXPECT_EQ(band.TopColor(), pal.color(QPalette::Midlight));
    EXPECT_EQ(band.BottomColor(), pal.color(QPalette::Mid));
    EXPECT_EQ(band.TextColor(), pal.color(QPalette::WindowText));

    band.SetColors(QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0));
    // An odd height gives a true middle row, 20 of 0 to 40, where red and blue should both be near
    // half.
    band.resize(100, 41);
    const QImage empty = RenderBand(band);
    // An empty text draws only the gradient: no green pixel anywhere, red at the top, blue below.
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(qGreen(empty.pixel(x, y)), 0) << x << "," << y;
    // Rows 1 and 39 lie just inside the one-pixel frame, so these two samples read the gradient
    // itself.
    const QColor top = empty.pixelColor(50, 1);
    const QColor bottom = empty.pixelColor(50, 39);
    EXPECT_GT(top.red(), 240);
    EXPECT_GT(bottom.blue(), 240);
    const QColor middle = empty.pixelColor(50, 20);
    EXPECT_NEAR(middle.red(), 128, 12);
    EXPECT_NEAR(middle.blue(), 128, 12);
    // The frame: top colour on the top-left edges, bottom colour on the bottom-right ones.
    EXPECT_EQ(empty.pixelColor(0, 20), QColor(255, 0, 0));
    // Halfway down, the gradient is a mix of red and blue, so a pure colour in the outer columns
    // can come only from the frame.
    EXPECT_EQ(empty.pixelColor(99, 20), QColor(0, 0, 255));
    EXPECT_EQ(empty.pixelColor(50, 40), QColor(0, 0, 255));
}

TEST(ColorStatic, BoldTextTenPixelsIn)
{
    QWidget parent;
    QFont font = parent.font();
    font.setPixelSize(14);
    // The band is given no font of its own; it takes this 14 pixel one from its parent, which
    // makes the text size known.
    parent.setFont(font);
    CColorStatic band(QStringLiteral("WWW Őrség"), &parent);
    // Equal top and bottom colours make gradient and frame plain white, so the text is the only
    // thing that is not white.
    band.SetColors(Qt::white, Qt::white, QColor(0, 200, 0));
    band.resize(200, 30);
    const QImage image = RenderBand(band);
    // The first scan goes column by column to find the leftmost inked pixel. White also has high
    // green, so low red is what tells ink from background.
    int firstX = -1, minY = 1000, maxY = -1;
    for (int x = 0; x < image.width() && firstX < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGreen(image.pixel(x, y)) > 100 && qRed(image.pixel(x, y)) < 100) {
                firstX = x;
                break;
            }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) > 100 && qRed(image.pixel(x, y)) < 100) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Also stops the test when no ink was found, as firstX is then still -1 and the row limits
    // hold their starting values.
    ASSERT_GE(firstX, 10);
    EXPECT_LE(firstX, 13);
    EXPECT_NEAR((minY + maxY) / 2.0, 15.0, 3.0) << "vertically centred";

    // Bold: the same text drawn by hand in a regular weight covers fewer pixels.
    auto inked = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qRed(img.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    };
    QImage regular(200, 30, QImage::Format_ARGB32);
    regular.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are counted.
        QPainter p(&regular);
        p.setFont(font);
        p.setPen(QColor(0, 200, 0));
        p.drawText(QRect(10, 0, 190, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, band.text());
    }
    EXPECT_GT(inked(image), inked(regular));
}

TEST(ColorStatic, FillGradientRectDirectionsAndEmpty)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // An empty rectangle is reported as not drawn.
    EXPECT_FALSE(FillGradientRect(painter, QRect(), 1, Qt::white, Qt::black));
    ASSERT_TRUE(FillGradientRect(painter, QRect(0, 0, 64, 64), 1, QColor(0, 0, 0), QColor(255, 255, 255)));
    // Painting must be finished before the pixels are read.
    painter.end();
    // Direction 1 runs from left to right: one pixel in from each side, the grey is still close to
    // black or to white.
    EXPECT_LT(qRed(image.pixel(1, 32)), 20);
    EXPECT_GT(qRed(image.pixel(62, 32)), 235);
    EXPECT_EQ(image.pixel(32, 1), image.pixel(32, 62)) << "horizontal: columns are uniform";
}

} // namespace
