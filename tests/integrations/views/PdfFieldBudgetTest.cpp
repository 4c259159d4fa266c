// A filled form's fields drawn within bounds: a field whose existing drawing inflates to a gigabyte
// and a list box of 40,000 options and values open through the view with their fields drawn, and a
// Mégse while such a field is drawn is heeded inside it. Beside them, the parts the drawing is made
// of, each alone: a stream read back within a size, what a drawing shows, the /DA parser, the font
// and the text layout.

#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfAppearanceReader.h"
#include "integrations/views/PdfAppearances.h"
#include "integrations/views/PdfDaParser.h"
#include "integrations/views/PdfFontWriter.h"
#include "integrations/views/PdfSafeLoad.h"
#include "integrations/views/PdfTextLayout.h"
#include "integrations/views/PdfTrueTypeFont.h"
#include "integrations/views/PdfWorkBudget.h"
#include "tests/integrations/views/FakeWebViewHost.h"
#include "tests/integrations/views/PdfFieldFiles.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>

#include <qpdf/QPDF.hh>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace pdftestfiles;
using namespace pdffieldfiles;

namespace {

// Dark pixels inside the field's box of a page rendered at one pixel a point.
int InkInField(const QImage& page)
{
    const QImage flat = OnWhite(page);
    int ink = 0;
    for (int y = 300 - kFieldTop + 2; y < 300 - kFieldBottom - 2; ++y)
        for (int x = kFieldLeft + 2; x < kFieldRight - 2; ++x)
            if (qGray(flat.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

struct SHostileField
{
    const char* name;
    QByteArray (*bytes)();
};

const SHostileField kHostileFields[] = {
    {"a drawing inflating to 1 GiB", [] { return HugeDrawingField(); }},
    {"40,000 options and 40,000 values", [] { return ManyOptionsField(40000, 40000); }},
    {"a font's /Differences of 100,000 pairs selected 170 times", [] { return LongDifferencesField(100000, 170); }},
    {"an option of 2 million letters", [] { return LongOptionField(2000000); }},
    {"a /DA of a million operands", [] { return LongDaField(1000000); }},
};

class PdfFieldBudgetTest : public ::testing::Test
{
protected:
    PdfFieldBudgetTest() : host(folder.Path(QString()) + u'/') {}

    bool Open(const QString& path, const CDrawablePdf::SOptions& options)
    {
        view.reset();
        doc = std::make_unique<CAdobeReaderDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path));
        view = std::make_unique<CAdobeReaderView>(doc.get(), nullptr);
        view->SetLoadOptions(options);
        view->resize(400, 500);
        view->show();
        return view->OnInitialUpdate();
    }

    testsupport::CTempFolder folder;
    viewstest::FakeWebViewHost host;
    std::unique_ptr<CAdobeReaderDoc> doc;
    std::unique_ptr<CAdobeReaderView> view;
};

// Each file opens in the view with its field drawn and nothing said (the time limit is set past
// the hang guard's, so that a slow machine draws them too: their time is the benchmark's). The huge
// drawing is drawn anew, so the copy the engine draws does not hold it.
TEST_F(PdfFieldBudgetTest, AHostileFieldIsDrawnAndTheFileShows)
{
    CDrawablePdf::SOptions options;
    options.markTimeLimitMs = 600000;
    for (const SHostileField& row : kHostileFields) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = row.bytes();
        const QString path = folder.Write(u"urlap.pdf"_s, bytes);
        CHangGuard guard(row.name, kRowLimit);
        ASSERT_TRUE(Open(path, options));
        EXPECT_EQ(view->Remark(), QString());
        EXPECT_GT(InkInField(view->PdfDocument()->render(0, QSize(400, 300))), 50);
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        ASSERT_EQ(drawable->Status(), CDrawablePdf::EStatus::Ready);
        // The field is flattened into its page: the copy holds neither its old drawing nor its options.
        EXPECT_LT(QFileInfo(drawable->DrawPath()).size(), 300 * 1024);
    }
}

// Mégse while the field is drawn: the drawing stops inside the field (the first look at the cancel
// comes before the field, the second from inside it), and the open ends cancelled.
TEST_F(PdfFieldBudgetTest, MegseIsHeededInsideTheField)
{
    for (const SHostileField& row : kHostileFields) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = row.bytes();
        CHangGuard guard(row.name, kRowLimit);
        {
            QPDF pdf;
            pdf.processMemoryFile("urlap", bytes.constData(), size_t(bytes.size()));
            int looks = 0;
            const SFieldAppearanceCounts counts =
                MakeFieldAppearances(pdf, CPdfWorkBudget([&looks] { return ++looks >= 2; }, 0));
            EXPECT_TRUE(counts.stopped);
            EXPECT_EQ(counts.made, 0);
        }
        // Through the preparation every reader of a PDF uses: the cancel pressed once the fields'
        // drawing is under way.
        const QString path = folder.Write(u"urlap.pdf"_s, bytes);
        std::atomic<bool> drawing{false};
        std::atomic<int> looks{0};
        CDrawablePdf::SOptions options;
        options.markTimeLimitMs = 600000;
        options.progress = [&drawing](int percent) { drawing = drawing || percent >= 10; };
        options.cancelled = [&] { return drawing && ++looks >= 2; };
        EXPECT_EQ(CDrawablePdf::Prepare(path, QString(), options)->Status(), CDrawablePdf::EStatus::Cancelled);
    }
}

// A field whose maker drew it formatted (a format script) or masked (a password) keeps that
// drawing, even one too large to read back: the program could only draw the bare value.
TEST_F(PdfFieldBudgetTest, AFormattedOrPasswordFieldKeepsItsLargeDrawing)
{
    const QByteArray drawing = pdftestfiles::Stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 360 260] /Filter /FlateDecode", DeflatedZeros(qint64(1) << 20));
    const struct
    {
        const char* name;
        QByteArray keys;
    } rows[] = {
        {"format script", "/FT /Tx /T (osszeg) /V (1234.5) /AA << /F << /S /JavaScript /JS (AFNumber_Format) >> >>"},
        {"password", "/FT /Tx /Ff 8192 /T (jelszo) /V (titok)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = OneFieldForm(row.keys + " /AP << /N 5 0 R >>", {drawing});
        QPDF pdf;
        pdf.processMemoryFile("urlap", bytes.constData(), size_t(bytes.size()));
        EXPECT_EQ(MakeFieldAppearances(pdf, CPdfWorkBudget()).made, 0);
        EXPECT_EQ(pdf.getObjectByID(3, 0).getKey("/AP").getKey("/N").getObjGen(), QPDFObjGen(5, 0));
    }
}

// A Mégse at any step of the preparation, after the fields' drawing too, ends it cancelled: never
// a ready copy after the user said Mégse.
TEST(PdfPrepareCancelTest, MegseAtAnyStepEndsCancelled)
{
    testsupport::CTempFolder folder;
    const QString path = folder.Write(u"urlap.pdf"_s, OneFieldForm("/FT /Tx /T (nev) /V (Ertek)"));
    // The progress from which on the cancel says yes: 10 once the page tree is read, 40 once the
    // marks are drawn, 99 once the copy is written.
    for (const int from : {10, 40, 99}) {
        SCOPED_TRACE(from);
        CHangGuard guard("Megse", kRowLimit);
        std::atomic<bool> pressed{false};
        CDrawablePdf::SOptions options;
        options.progress = [&pressed, from](int percent) { pressed = pressed || (percent >= from && percent < 100); };
        options.cancelled = [&pressed] { return pressed.load(); };
        EXPECT_EQ(CDrawablePdf::Prepare(path, QString(), options)->Status(), CDrawablePdf::EStatus::Cancelled);
    }
}

// ---------------------------------------------------------------------------------------------
// The parts, each alone.

// A stream is read back whole up to the size, and no further: a gigabyte of zeros stops at it.
TEST(PdfAppearancePartsTest, AStreamIsReadBackWithinItsSize)
{
    QPDF pdf;
    pdf.emptyPDF();
    // inflated bytes of zeros deflated (0: a gibibyte).
    const auto flate = [&pdf](qint64 inflated) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
        stream.replaceStreamData((inflated > 0 ? DeflatedZeros(inflated) : DeflatedGiB()).toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        return stream;
    };
    QPDFObjectHandle unknownFilter = QPDFObjectHandle::newStream(&pdf);
    unknownFilter.replaceStreamData("abc", QPDFObjectHandle::newName("/NoSuchDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle damaged = QPDFObjectHandle::newStream(&pdf);
    damaged.replaceStreamData("not zlib", QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    struct SRow
    {
        const char* name;
        QPDFObjectHandle stream;
        bool cancelled;
        EStreamRead read;
        qsizetype size; // -1: at most the size read back
    };
    const SRow rows[] = {
        {"plain", QPDFObjectHandle::newStream(&pdf, "BT (a) Tj ET"), false, EStreamRead::Read, 12},
        {"100 KB deflated", flate(100 * 1024), false, EStreamRead::Read, 100 * 1024},
        {"1 GiB deflated", flate(0), false, EStreamRead::TooLarge, -1},
        {"cancelled", flate(100 * 1024), true, EStreamRead::Stopped, -1},
        {"unknown filter", unknownFilter, false, EStreamRead::Unreadable, -1},
        {"damaged", damaged, false, EStreamRead::Unreadable, -1},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray data;
        const CPdfWorkBudget budget([&row] { return row.cancelled; }, 0);
        EXPECT_EQ(ReadStreamWithin(row.stream, kMaxDrawingReadBack, budget, data), row.read);
        if (row.size >= 0) {
            EXPECT_EQ(data.size(), row.size);
        }
        EXPECT_LE(data.size(), kMaxDrawingReadBack);
    }
}

// What a drawing shows: the letters of a simple font (Windows-1252 and /Differences), spaces left
// out; unknown behind a Type 0 font; a drawing too large to read back is said to be so. A
// /Differences longer than any font needs (a code names one glyph) is read only to that length.
TEST(PdfAppearancePartsTest, ADrawingsTextIsReadBack)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = QPDFObjectHandle::parse(
        "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
        "[245 /ohungarumlaut] >> >> /Uni << /Type /Font /Subtype /Type0 /BaseFont /X >> >> >>");
    const auto drawing = [&](const std::string& content) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
        stream.getDict().replaceKey("/Resources", resources);
        return stream;
    };
    std::string longDifferences = "<< /Font << /Helv << /Type /Font /Subtype /Type1 /Encoding << /Differences [";
    for (int i = 0; i < 300; ++i)
        longDifferences += "0 /a ";
    QPDFObjectHandle longFont = QPDFObjectHandle::newStream(&pdf, "BT /Helv 12 Tf (x\365) Tj /Helv 9 Tf (x) Tj ET");
    longFont.getDict().replaceKey("/Resources",
                                  QPDFObjectHandle::parse(longDifferences + "245 /ohungarumlaut] >> >> >> >>"));
    QPDFObjectHandle huge = QPDFObjectHandle::newStream(&pdf);
    huge.replaceStreamData(DeflatedZeros(qint64(64) << 20).toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    struct SRow
    {
        const char* name;
        QPDFObjectHandle drawing;
        SShownText::EState state;
        QString text;
    };
    const SRow rows[] = {
        {"simple", drawing("BT /Helv 12 Tf (\xC9rt\xE9k t\xF5) Tj [(k ) 20 (a)] TJ ET"), SShownText::EState::Text,
         u"Értékt\u0151ka"_s},
        {"Type 0", drawing("BT /Uni 12 Tf <0041> Tj ET"), SShownText::EState::Unknown, QString()},
        {"long /Differences", longFont, SShownText::EState::Text, u"x\u00F5x"_s},
        {"too large", huge, SShownText::EState::TooLarge, QString()},
    };
    CAppearanceReader reader{QPDFObjectHandle::newNull()};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SShownText shown = reader.Read(row.drawing, CPdfWorkBudget());
        EXPECT_EQ(shown.state, row.state);
        EXPECT_EQ(shown.text, row.text);
    }
}

TEST(PdfAppearancePartsTest, TheDefaultAppearanceIsParsed)
{
    struct SRow
    {
        const char* da;
        const char* font;
        double size;
        const char* colour;
    };
    const SRow rows[] = {
        {"/Helv 12 Tf 0 g", "/Helv", 12, "0 g"},
        {"0 0 1 rg /TiBo 0 Tf", "/TiBo", 0, "0 0 1 rg"},
        {"/F1 -3 Tf 0.1 0.2 0.3 0.4 k", "/F1", 0, "0.1 0.2 0.3 0.4 k"},
        {"", "/Helv", 0, "0 g"},
        {"Tf rg 12", "/Helv", 0, "0 g"},
        // Of a long /DA only its end is read: the font before it is not seen.
        {nullptr, "/Helv", 0, "1 g"},
    };
    const std::string longDa = "/Cour 9 Tf " + std::string(6000, ' ') + "0 0 0 1 g";
    for (const SRow& row : rows) {
        const std::string text = row.da ? std::string(row.da) : longDa;
        SCOPED_TRACE(text.substr(0, 40));
        const SDefaultAppearance da = ParseDefaultAppearance(text);
        EXPECT_EQ(da.font, row.font);
        EXPECT_EQ(da.size, row.size);
        EXPECT_EQ(da.colour, QByteArray(row.colour));
    }
}

// The font: what is not a TrueType file is refused; the system's font has the Hungarian letters;
// a form's font names map to their faces.
TEST(PdfAppearancePartsTest, TheFontReadsItsGlyphsAndFaces)
{
    EXPECT_FALSE(CTrueTypeFont::FromData("not a font", "X").has_value());
    EXPECT_FALSE(CTrueTypeFont::FromData(QByteArray(64, '\0'), "X").has_value());
    for (const auto& [name, face] : {std::pair{"/Helv", EFontFace::Sans}, std::pair{"/Helvetica-Bold", EFontFace::SansBold},
                                     std::pair{"/TiRo", EFontFace::Serif}, std::pair{"/Courier", EFontFace::Mono},
                                     std::pair{"/CourierNew,Bold", EFontFace::MonoBold}})
        EXPECT_EQ(FontFaceForName(QString::fromLatin1(name)), face) << name;
    const CTrueTypeFont* font = SystemFont(EFontFace::Sans);
    if (!font)
        GTEST_SKIP() << "no TrueType font on this system";
    for (const char32_t c : {U'A', U'ő', U'Ű'}) {
        EXPECT_NE(font->Glyph(c), 0);
        EXPECT_GT(font->Advance(font->Glyph(c)), 0);
    }
    EXPECT_EQ(font->Glyph(U'\U0010FFFD'), 0);
}

// The layout: wrapped lines fit the width and keep every letter; a word longer than a line is
// split between its letters; at most the lines asked for.
TEST(PdfAppearancePartsTest, TextIsWrappedIntoTheBox)
{
    const CTrueTypeFont* font = SystemFont(EFontFace::Sans);
    if (!font)
        GTEST_SKIP() << "no TrueType font on this system";
    QPDF pdf;
    pdf.emptyPDF();
    CPdfFontWriter writer(pdf, *font);
    const QString text = u"Árvíztűrő tükörfúrógép Szentendrei úti telephely Hosszúszóegybeírvaazegészsoron"_s;
    const double width = 60;
    const double size = 10;
    const QStringList lines = WrapLines(text, width, size, writer, 100);
    ASSERT_GT(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(writer.Width(line) * size / 1000, width) << line.toStdString();
    EXPECT_EQ(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
    EXPECT_EQ(WrapLines(text, width, size, writer, 2).size(), 2);
}

} // namespace
