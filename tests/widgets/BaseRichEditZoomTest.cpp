// The rich-edit base as a page shows it: hidden text that draws nothing and takes no width, the
// zoom as a display scale (line breaks, points and sizes), RTF unchanged by the zoom, and the
// font substitution of the program's rich texts.

#include "widgets/CBaseRichEditCtrl.h"

#include <QFontInfo>
#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A line of a page: text around hidden, protected markers; the same line without them.
struct MarkedLine
{
    const char* name;
    // RTF in which \v hides and \protect protects each marker; the braces end both before the
    // visible value begins.
    const char* withMarkers;
    // Must show exactly the visible text of the other string, spaces and formatting included, or
    // the size and pixel comparisons lose their meaning.
    const char* plain;
};

// The second entry is also the page of the RTF test below, so its font, size and bold run matter
// there too.
const MarkedLine kLines[] = {
    {"one control", R"({\rtf1\ansi Name: {\v\protect @C00010000[}Kiss{\v\protect ]C~} end\par})",
     R"({\rtf1\ansi Name: Kiss end\par})"},
    {"bold value and block marker",
     R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman CE;}}\f0\fs24 A {\v\protect @C00010000[}{\b Budapest}{\v\protect ]C~}.{\v\protect @B0001~}\par})",
     R"({\rtf1\ansi{\fonttbl{\f0 Times New Roman CE;}}\f0\fs24 A {\b Budapest}.\par})"},
    {"five controls side by side",
     R"({\rtf1\ansi {\v\protect @C00020000[}a{\v\protect ]C~}{\v\protect @C00020001[}b{\v\protect ]C~}{\v\protect @C00020002[}c{\v\protect ]C~}{\v\protect @C00020003[}d{\v\protect ]C~}{\v\protect @C00020004[}e{\v\protect ]C~}{\v\protect @B0002~}\par})",
     R"({\rtf1\ansi abcde\par})"},
};

class FontSubstitution : public ::testing::Environment
{
public:
    // Runs once before the first test of the program, so every control and font created in a test
    // body already sees the substitutions.
    void SetUp() override { CBaseRichEditCtrl::InstallFontSubstitutions(); }
};
// The variable exists only to make the registration happen during static initialisation, before
// the tests are run. The test framework takes ownership of the object and deletes it.
const auto* const kFonts = ::testing::AddGlobalTestEnvironment(new FontSubstitution);

TEST(BaseRichEditHidden, MarkersStayHiddenDrawNothingAndTakeNoWidth)
{
    for (const MarkedLine& line : kLines) {
        SCOPED_TRACE(line.name);
        CBaseRichEditCtrl marked, plain;
        // Both controls get the same size, no frame and no wrapping, so a difference in width or
        // height can come only from the markers.
        for (CBaseRichEditCtrl* edit : {&marked, &plain}) {
            edit->setFrameStyle(0);
            edit->resize(400, 60);
            edit->setLineWrapMode(QTextEdit::NoWrap);
        }
        ASSERT_GT(marked.StreamInString(QString::fromLatin1(line.withMarkers), SF_RTF), 0);
        ASSERT_GT(plain.StreamInString(QString::fromLatin1(line.plain), SF_RTF), 0);
        // Hidden does not mean removed: the marker must still be in the document's text, or equal
        // widths would prove nothing.
        EXPECT_TRUE(marked.toPlainText().contains(u"]C~"_s));
        EXPECT_NEAR(marked.document()->idealWidth(), plain.document()->idealWidth(), 1.0);
        EXPECT_NEAR(marked.document()->size().height(), plain.document()->size().height(), 1.0);

        // Written back hidden and protected.
        QString rtf;
        marked.StreamOutString(rtf, SF_RTF);
        EXPECT_TRUE(rtf.contains(u"\\protect\\v ]C~"_s)) << rtf.toStdString();

        // Nothing of the markers is drawn: both controls paint alike (antialiasing aside).
        const QImage a = marked.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        // The dark pixels of the plain picture set the scale for the differences. A pixel differs
        // only when its grey is more than 96 levels off, which lets softened glyph edges shift a
        // little.
        int differing = 0, inked = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                inked += qGray(q) < 128;
                differing += std::abs(qGray(p) - qGray(q)) > 96;
            }
        }
        // Guards against two blank pictures passing as equal.
        EXPECT_GT(inked, 20);
        // The allowance grows with the text: 200 dark pixels permit at most 20 differing ones.
        EXPECT_LT(differing, inked / 10 + 1);
    }
}

// The limit is on the ratio and not on its two parts: 65/1 and 1/65 are refused, while the tests
// below use 75/100 and 200/100. The pair 0/0 turns the zoom off, but a zero in just one place is
// refused, as is a negative part.
TEST(BaseRichEditZoom, ZoomRatiosAreCheckedAndTurnOff)
{
    const struct
    {
        int numerator, denominator;
        bool accepted;
        double zoom; // afterwards, starting from 150 %
    } cases[] = {
        {3, 4, true, 0.75}, {0, 0, true, 1.0},   {2, 1, true, 2.0},  {1, 0, false, 1.5},
        {0, 5, false, 1.5}, {-1, 2, false, 1.5}, {1, 65, false, 1.5}, {65, 1, false, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        CBaseRichEditCtrl edit;
        // Starting from 150 % tells a refusal, which must leave 1.5, from a reset to 1.0.
        ASSERT_TRUE(edit.SetZoom(3, 2));
        EXPECT_EQ(edit.SetZoom(c.numerator, c.denominator), c.accepted);
        EXPECT_DOUBLE_EQ(edit.Zoom(), c.zoom);
    }
}

// Sixty numbered words wrap over several lines, and the hard break before the last word adds a
// second paragraph, so both kinds of line start are covered.
QString Words()
{
    QString words;
    for (int i = 0; i < 60; ++i)
        words += u"szó%1 "_s.arg(i);
    return words + u"\r\nvége"_s;
}

TEST(BaseRichEditZoom, ZoomedControlBreaksLinesAsUnzoomedAndMapsPointsBack)
{
    constexpr int kWidth = 300; // the page's width at 100 %
    CBaseRichEditCtrl reference;
    reference.setFrameStyle(0);
    // A scroll bar would take width from the text and move the line breaks; the height of 2000 is
    // meant to hold the whole text without scrolling.
    reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reference.resize(kWidth, 2000);
    reference.StreamInString(Words(), SF_TEXT);
    const int lines = reference.LineCount();
    // Makes sure the text really wraps, otherwise equal line breaks would say little.
    ASSERT_GT(lines, 4);
    // Fills m_nRequestedHeight, which the loop below compares against.
    reference.RequestResize();

    for (const int percent : {75, 100, 200}) {
        SCOPED_TRACE(percent);
        const double zoom = percent / 100.0;
        CBaseRichEditCtrl edit;
        edit.setFrameStyle(0);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The control is scaled along with its text: 225 pixels wide at 75 % and 600 at 200 %, so
        // each line has the same room as at 300.
        edit.resize(int(std::lround(kWidth * zoom)), int(2000 * zoom));
        edit.StreamInString(Words(), SF_TEXT);
        // The text is already loaded here, so the zoom has to act on an existing layout; the
        // measuring control below gets its zoom first and its text afterwards.
        ASSERT_TRUE(edit.SetZoom(percent, 100));

        // The same line breaks as the page at 100 %.
        ASSERT_EQ(edit.LineCount(), lines);
        for (int line = 0; line < lines; ++line)
            EXPECT_EQ(edit.LineIndex(line), reference.LineIndex(line)) << line;

        // Points are zoomed pixels: scaled from the unzoomed ones, and back to the character.
        const int length = edit.document()->characterCount() - 1;
        // A step of one pixel right and two down at 100 %, scaled and rounded up: (1, 2) at 75 %
        // and (2, 4) at 200 %. It moves the point off the character's corner, where rounding could
        // pick a neighbour.
        const QPoint inside(int(std::ceil(zoom)), int(std::ceil(2 * zoom)));
        for (int position = 0; position < length; position += 7) {
            const QPoint unzoomed = reference.PosFromChar(position);
            const QPoint zoomed = edit.PosFromChar(position);
            // Positions are whole pixels, so a scaled value such as 101 * 0.75 = 75.75 can only be
            // met to within rounding.
            EXPECT_NEAR(zoomed.x(), unzoomed.x() * zoom, 1.5) << position;
            EXPECT_NEAR(zoomed.y(), unzoomed.y() * zoom, 1.5) << position;
            EXPECT_EQ(edit.CharFromPos(zoomed + inside), position) << position;
        }

        // The requested size is the laid-out text at the zoom.
        edit.RequestResize();
        EXPECT_NEAR(edit.m_nRequestedHeight, reference.m_nRequestedHeight * zoom, 2.0);

        // A measuring control ignores the zoom: it lays out at its own width.
        CBaseRichEditCtrl measuring;
        measuring.setFrameStyle(0);
        measuring.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        measuring.resize(kWidth, 2000);
        // The width stays 300 at each percentage, so the zoom set on the next line must have no
        // effect on line breaks, height or points.
        measuring.SetZoomIgnored(true);
        measuring.SetZoom(percent, 100);
        measuring.StreamInString(Words(), SF_TEXT);
        EXPECT_EQ(measuring.LineCount(), lines);
        measuring.RequestResize();
        // Compared exactly, unlike the zoomed height above, because no scaling and so no rounding
        // takes part.
        EXPECT_EQ(measuring.m_nRequestedHeight, reference.m_nRequestedHeight);
        EXPECT_EQ(measuring.CharFromPos(reference.PosFromChar(40) + QPoint(1, 2)), 40);
    }
}

// A zoom made by changing the font sizes in the document would show up in the written \fs values.
// The page therefore carries a font size, a bold run and hidden markers, and the output must match
// character for character.
TEST(BaseRichEditZoom, RtfWrittenOutIsTheSameAtEveryZoom)
{
    const QString page = QString::fromLatin1(kLines[1].withMarkers);
    CBaseRichEditCtrl edit;
    edit.resize(400, 200);
    edit.StreamInString(page, SF_RTF);
    QString at100;
    edit.StreamOutString(at100, SF_RTF);
    // The ratios are applied in turn to one control, so anything a zoom left behind in the
    // document would also show in the later rounds, including the last one with the zoom off.
    for (const auto& [numerator, denominator] : std::vector<std::pair<int, int>>{{2, 1}, {3, 4}, {0, 0}}) {
        ASSERT_TRUE(edit.SetZoom(numerator, denominator));
        (void)edit.grab(); // drawn at the zoom
        QString out;
        edit.StreamOutString(out, SF_RTF);
        EXPECT_EQ(out, at100) << numerator << "/" << denominator;
    }
}

// QFontInfo reports the font really used, not the one asked for, so this needs both the
// substitutions installed at the start and Liberation Serif present on the machine.
TEST(BaseRichEditFonts, TimesNewRomanDrawsInLiberationSerif)
{
    for (const QString& family : {u"Times New Roman CE"_s, u"Times New Roman"_s})
        EXPECT_EQ(QFontInfo(QFont(family, 12)).family(), u"Liberation Serif"_s) << family.toStdString();
}

} // namespace
