// A filled PDF form shows its values: fields that leave their drawing to the reader, or whose
// drawing a tool left stale, are drawn with their current value, Hungarian letters as they are. The
// values are read back from the pixels of the view's pages and of a printer's pictures. Beside it:
// where the PDF engine's load program is taken from.

#include "app/MainFrameWord.h"
#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfAppearances.h"
#include "integrations/views/PdfProbeLocation.h"
#include "integrations/views/PdfSafeLoad.h"
#include "pages/PageBackgroundSources.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using pdftestfiles::CHangGuard;
using pdftestfiles::OnWhite;

// Pictures of pages are made at this many pixels per point.
constexpr int kScale = 3;
constexpr double kPageWidth = 400;
constexpr double kPageHeight = 300;
constexpr int kFontSize = 18;

const QString kHungarian = u"ŐSZI ŰR: őr, fűz"_s;
const QString kNewValue = u"UJ ERTEK 999"_s;
const QString kOldValue = u"REGI ERTEK 111"_s;

// The fields of the form (rectangles in points from the page's lower left corner).
const QRectF kHungarianField(20, 220, 360, 40);
const QRectF kStaleField(20, 150, 360, 40);
const QRectF kCheckBox(20, 60, 30, 30);

QPDFObjectHandle Rect(const QRectF& r)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}

QPDFObjectHandle FormXObject(QPDF& pdf, const QRectF& r, const std::string& content, QPDFObjectHandle resources)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, r.width(), r.height())));
    if (!resources.isNull())
        dict.replaceKey("/Resources", resources);
    return stream;
}

// A filled form of one page, as a form filler or a script leaves it: a text field holding Hungarian
// letters with no drawing of its own, a text field whose drawing still shows its former value, and a
// ticked check box whose widget still shows it unticked. needAppearances: the form asks the reader to
// draw its fields (/NeedAppearances true); without it, only the values tell what is stale.
QByteArray FilledForm(bool needAppearances)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle helv = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle fontResources = QPDFObjectHandle::newDictionary();
    fontResources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
    fontResources.getKey("/Font").replaceKey("/Helv", helv);
    const std::string da = "/Helv " + std::to_string(kFontSize) + " Tf 0 g";

    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 400 300] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));

    QPDFObjectHandle hungarian = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nev) /F 4 >>"));
    hungarian.replaceKey("/Rect", Rect(kHungarianField));
    hungarian.replaceKey("/V", QPDFObjectHandle::newUnicodeString(kHungarian.toStdString()));
    hungarian.replaceKey("/DA", QPDFObjectHandle::newString(da));

    QPDFObjectHandle stale = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (ertek) /F 4 >>"));
    stale.replaceKey("/Rect", Rect(kStaleField));
    stale.replaceKey("/V", QPDFObjectHandle::newString(kNewValue.toStdString()));
    stale.replaceKey("/DA", QPDFObjectHandle::newString(da));
    QPDFObjectHandle staleAp = QPDFObjectHandle::newDictionary();
    staleAp.replaceKey("/N", FormXObject(pdf, kStaleField,
                                         "/Tx BMC q BT 0 g /Helv " + std::to_string(kFontSize) + " Tf 4 14 Td (" +
                                             kOldValue.toStdString() + ") Tj ET Q EMC",
                                         fontResources));
    stale.replaceKey("/AP", staleAp);

    QPDFObjectHandle check = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (igen) /F 4 /V /Yes /AS /Off >>"));
    check.replaceKey("/Rect", Rect(kCheckBox));
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    states.replaceKey("/Yes", FormXObject(pdf, kCheckBox, "0 g 0 0 30 30 re f", QPDFObjectHandle::newNull()));
    states.replaceKey("/Off", FormXObject(pdf, kCheckBox, "", QPDFObjectHandle::newNull()));
    QPDFObjectHandle checkAp = QPDFObjectHandle::newDictionary();
    checkAp.replaceKey("/N", states);
    check.replaceKey("/AP", checkAp);

    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle widget : {hungarian, stale, check}) {
        widget.replaceKey("/P", page);
        annots.appendItem(widget);
    }
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);

    QPDFObjectHandle acroForm = QPDFObjectHandle::newDictionary();
    acroForm.replaceKey("/Fields", annots);
    acroForm.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    acroForm.replaceKey("/DR", fontResources);
    if (needAppearances)
        acroForm.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The part of the picture that holds ink (grey below 160), in grey; null when there is none.
QImage Ink(const QImage& picture)
{
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return QImage();
    return picture.copy(left, top, right - left + 1, bottom - top + 1).convertToFormat(QImage::Format_Grayscale8);
}

// The text as the font of the forms' Helvetica (Liberation Sans) writes it at the pictures' scale.
QImage Written(const QString& text)
{
    QImage canvas(kFontSize * kScale * (text.size() + 2), kFontSize * kScale * 3, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QFont font(u"Liberation Sans"_s);
    font.setPixelSize(kFontSize * kScale);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(kFontSize * kScale, kFontSize * kScale * 2), text);
    painter.end();
    return Ink(canvas);
}

// How unlike two pieces of ink are: 1 when their sizes differ by more than a tenth, else the share
// of ink pixels (grey below 128) of either that the other has no ink within a pixel of, once the
// candidate is scaled onto the seen one.
double Unlike(const QImage& seen, const QImage& candidate)
{
    if (seen.isNull() || candidate.isNull())
        return seen.isNull() && candidate.isNull() ? 0 : 1;
    const auto off = [](int a, int b) { return std::abs(a - b) > std::max(a, b) / 10 + 2; };
    if (off(seen.width(), candidate.width()) || off(seen.height(), candidate.height()))
        return 1;
    const QImage scaled = candidate.scaled(seen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto ink = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.constScanLine(y)[x] < 128;
    };
    const auto near = [&](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(image, x + dx, y + dy))
                    return true;
        return false;
    };
    int total = 0;
    int unmatched = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            if (ink(seen, x, y)) {
                ++total;
                unmatched += near(scaled, x, y) ? 0 : 1;
            }
            if (ink(scaled, x, y)) {
                ++total;
                unmatched += near(seen, x, y) ? 0 : 1;
            }
        }
    return total == 0 ? 1 : double(unmatched) / total;
}

// Which of the candidates the field's place on the page picture (kScale pixels per point) shows:
// the most alike of them, or "(semmi)" for no ink.
QString ReadField(const QImage& page, const QRectF& field, const QStringList& candidates)
{
    const QRect place(int(field.left() * kScale), int((kPageHeight - field.bottom()) * kScale),
                      int(field.width() * kScale), int(field.height() * kScale));
    const QImage seen = Ink(page.copy(place));
    if (seen.isNull())
        return u"(semmi)"_s;
    QString best = u"(más)"_s;
    double bestScore = 0.2;
    for (const QString& candidate : candidates) {
        const double score = Unlike(seen, Written(candidate));
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// What the form's picture shows in its three fields.
struct SShown
{
    QString hungarian;
    QString stale;
    bool ticked = false;
};

SShown ReadForm(const QImage& page)
{
    QString plain = kHungarian;
    plain.replace(u'Ő', u'O').replace(u'Ű', u'U').replace(u'ő', u'o').replace(u'ű', u'u');
    QString umlauts = kHungarian;
    umlauts.replace(u'Ő', u'Ö').replace(u'Ű', u'Ü').replace(u'ő', u'ö').replace(u'ű', u'ü');
    QString questions = kHungarian;
    questions.replace(u'Ő', u'?').replace(u'Ű', u'?').replace(u'ő', u'?').replace(u'ű', u'?');
    SShown shown;
    shown.hungarian = ReadField(page, kHungarianField, {kHungarian, plain, umlauts, questions});
    shown.stale = ReadField(page, kStaleField, {kNewValue, kOldValue});
    const QPoint box(int(kCheckBox.center().x() * kScale), int((kPageHeight - kCheckBox.center().y()) * kScale));
    shown.ticked = qGray(page.pixel(box)) < 80;
    return shown;
}

class PdfFormValuesTest : public ::testing::TestWithParam<bool>
{
protected:
    testsupport::CTempFolder folder;
};

// The form opened in the view as a user opens it, printed as a printer's pictures and read as a
// designer's page background: each shows the Hungarian value with its own letters, the current value
// of the stale field and the tick.
TEST_P(PdfFormValuesTest, TheViewAndThePrinterShowTheFieldsCurrentValues)
{
    const QString path = folder.Write(u"urlap.pdf"_s, FilledForm(GetParam()));
    CAdobeReaderDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CAdobeReaderView view(&doc, nullptr);
    view.resize(400, 500);
    view.show();
    ASSERT_TRUE(view.OnInitialUpdate());
    ASSERT_EQ(view.PdfDocument()->pageCount(), 1);
    const QImage page =
        OnWhite(view.PdfDocument()->render(0, QSize(int(kPageWidth) * kScale, int(kPageHeight) * kScale)));
    const SShown shown = ReadForm(page);
    EXPECT_EQ(shown.hungarian, kHungarian);
    EXPECT_EQ(shown.stale, kNewValue);
    EXPECT_TRUE(shown.ticked);

    // A printer's pictures (a PDF printer of the page's own size stands in for it).
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point));
    const QString printed = folder.Path(u"nyomtato.pdf"_s);
    printer.setOutputFileName(printed);
    CPdfPrintJob job(path, QString(), 1, 0);
    QString error;
    ASSERT_TRUE(job.RenderPages(printer, {0}, 300, error)) << error.toStdString();
    QPdfDocument paper;
    ASSERT_EQ(paper.load(printed), QPdfDocument::Error::None);
    const SShown onPaper =
        ReadForm(OnWhite(paper.render(0, QSize(int(kPageWidth) * kScale, int(kPageHeight) * kScale))));
    EXPECT_EQ(onPaper.hungarian, kHungarian);
    EXPECT_EQ(onPaper.stale, kNewValue);
    EXPECT_TRUE(onPaper.ticked);

    // The designer's page background made from the file.
    InstallPageBackgroundSources();
    QString backgroundError;
    std::unique_ptr<IPdfPages> background = PageBackgroundSources::GetPdfRasterizer()(path, backgroundError);
    ASSERT_TRUE(background) << backgroundError.toStdString();
    const SShown asBackground =
        ReadForm(OnWhite(background->Render(0, QSize(int(kPageWidth) * kScale, int(kPageHeight) * kScale))));
    EXPECT_EQ(asBackground.hungarian, kHungarian);
    EXPECT_EQ(asBackground.stale, kNewValue);
    EXPECT_TRUE(asBackground.ticked);
}

INSTANTIATE_TEST_SUITE_P(NeedAppearances, PdfFormValuesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AskedOfTheReader" : "NotAsked";
                         });

// Where a field's drawing lies across its box.
enum class EPlace
{
    Left,
    Centre,
    Right,
    Spread, // from one end of the box to the other (a comb field)
    Bottom, // from the bottom up (a widget turned by 90°)
};

struct SKindRow
{
    const char* name;
    std::string widget;   // the widget's dictionary (its box is kKindBox)
    std::string parent;   // a parent field holding the value, or empty
    QString shows;        // the text the page holds (spaces left out)
    QString hides;        // a text it must not hold, or empty
    EPlace place = EPlace::Left;
    int lines = 1;        // at least this many lines of ink
    bool upright = false; // the text runs upwards (a widget turned by 90°)
};

const QRectF kKindBox(50, 100, 200, 60);

// A one-page form holding the row's field, asking the reader to draw its fields.
QByteArray KindForm(const SKindRow& row)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle helv = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 400 300] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
    QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(row.widget));
    widget.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    widget.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    widget.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    widget.replaceKey("/Rect", Rect(kKindBox));
    widget.replaceKey("/P", page);
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    if (row.parent.empty()) {
        fields.appendItem(widget);
    } else {
        QPDFObjectHandle parent = pdf.makeIndirectObject(QPDFObjectHandle::parse(row.parent));
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        kids.appendItem(widget);
        parent.replaceKey("/Kids", kids);
        widget.replaceKey("/Parent", parent);
        fields.appendItem(parent);
    }
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(widget);
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    QPDFObjectHandle acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) /NeedAppearances true >>");
    acroForm.replaceKey("/Fields", fields);
    acroForm.replaceKey("/DR", QPDFObjectHandle::newDictionary());
    acroForm.getKey("/DR").replaceKey("/Font", QPDFObjectHandle::newDictionary());
    acroForm.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
    pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The bounds of the ink (grey below 160) on the picture; null when there is none.
QRect InkBounds(const QImage& picture)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 160)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Rows of ink separated by blank rows.
int InkLines(const QImage& picture)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 160;
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

// Each kind of field a form leaves to the reader is drawn with its value inside its box, placed as
// the field asks; a password is never drawn; a value of 200,000 letters without a space (a damaged
// or hostile file) is drawn in the time of an ordinary one.
TEST(PdfFormFieldKindsTest, EachKindOfFieldIsDrawnInsideItsBoxAsItAsks)
{
    const std::string endless(200000, 'W');
    CHangGuard guard("drawing the form's fields", std::chrono::seconds(60));
    const std::vector<SKindRow> rows = {
        {"a text field", "<< /FT /Tx /T (a) /V (Kovacs Bela) /DA (/Helv 12 Tf 0 g) >>", {}, u"KovacsBela"_s, {}},
        {"text to the right", "<< /FT /Tx /T (a) /V (123 Ft) /Q 2 /DA (/Helv 12 Tf 0 g) >>", {}, u"123Ft"_s, {},
         EPlace::Right},
        {"text in the middle", "<< /FT /Tx /T (a) /V (kozep) /Q 1 /DA (/Helv 12 Tf 0 g) >>", {}, u"kozep"_s, {},
         EPlace::Centre},
        {"the value on the parent field", "<< /DA (/Helv 12 Tf 0 g) >>",
         "<< /FT /Tx /T (szulo) /V (Orokolt ertek) >>", u"Orokoltertek"_s, {}},
        {"a long value in a multi-line field",
         "<< /FT /Tx /T (a) /Ff 4096 /DA (/Helv 10 Tf 0 g) /V (Az ugyvezeto a tarsasag ugyeit onalloan intezi, "
         "a tagok dontese szerint.) >>",
         {}, u"Azugyvezetoatarsasagugyeitonalloanintezi,atagokdonteseszerint."_s, {}, EPlace::Left, 2},
        {"a long value sized to fit (size 0)",
         "<< /FT /Tx /T (a) /DA (/Helv 0 Tf 0 g) /V (Budapest, Fo utca 123., harmadik emelet, 7-es ajto) >>", {},
         u"Budapest,Foutca123.,harmadikemelet,7-esajto"_s, {}},
        {"a comb field", "<< /FT /Tx /T (a) /Ff 16777216 /MaxLen 6 /DA (/Helv 12 Tf 0 g) /V (123456) >>", {},
         u"123456"_s, {}, EPlace::Spread},
        {"a password", "<< /FT /Tx /T (a) /Ff 8192 /DA (/Helv 12 Tf 0 g) /V (titok) >>", {}, u"*****"_s,
         u"titok"_s},
        {"a combo box with export values",
         "<< /FT /Ch /T (a) /Ff 131072 /DA (/Helv 12 Tf 0 g) /V (kft) /Opt [[(bt) (Beteti tarsasag)] "
         "[(kft) (Korlatolt felelossegu tarsasag)]] >>",
         {}, u"Korlatoltfelelossegutarsasag"_s, u"kft"_s},
        {"a widget turned by 90°", "<< /FT /Tx /T (a) /MK << /R 90 >> /DA (/Helv 12 Tf 0 g) /V (Felfele) >>", {},
         u"Felfele"_s, {}, EPlace::Bottom, 1, true},
        {"200,000 letters in a multi-line field",
         "<< /FT /Tx /T (a) /Ff 4096 /DA (/Helv 10 Tf 0 g) /V (" + endless + ") >>",
         {}, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s, {}, EPlace::Left, 2},
    };
    testsupport::CTempFolder folder;
    int n = 0;
    for (const SKindRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.Write(u"mezo%1.pdf"_s.arg(++n), KindForm(row));
        const std::shared_ptr<const CDrawablePdf> drawable = CDrawablePdf::Prepare(path, QString());
        QPdfDocument document;
        ASSERT_EQ(drawable->Load(document), QPdfDocument::Error::None);
        const QString text = document.getAllText(0).text().remove(QRegularExpression(u"\\s"_s));
        EXPECT_TRUE(text.contains(row.shows)) << text.toStdString();
        if (!row.hides.isEmpty()) {
            EXPECT_FALSE(text.contains(row.hides)) << text.toStdString();
        }

        const QImage page =
            OnWhite(document.render(0, QSize(int(kPageWidth) * kScale, int(kPageHeight) * kScale)));
        const QRect box(int(kKindBox.left() * kScale), int((kPageHeight - kKindBox.bottom()) * kScale),
                        int(kKindBox.width() * kScale), int(kKindBox.height() * kScale));
        const QRect ink = InkBounds(page);
        ASSERT_FALSE(ink.isNull());
        // Inside the box and clear of its edges (a value cut at the edge is not drawn whole).
        EXPECT_TRUE(box.adjusted(kScale, kScale, -kScale, -kScale).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        const int margin = 10 * kScale;
        switch (row.place) {
        case EPlace::Left:
            EXPECT_LT(ink.left() - box.left(), margin);
            break;
        case EPlace::Right:
            EXPECT_LT(box.right() - ink.right(), margin);
            EXPECT_GT(ink.left() - box.left(), box.width() / 2);
            break;
        case EPlace::Centre:
            EXPECT_LT(std::abs(ink.center().x() - box.center().x()), 2 * kScale);
            break;
        case EPlace::Spread:
            // Six cells of a sixth of the box each: the first and last letter sit in the end cells.
            EXPECT_LT(ink.left() - box.left(), box.width() / 6);
            EXPECT_LT(box.right() - ink.right(), box.width() / 6);
            EXPECT_GT(ink.width(), box.width() * 2 / 3);
            break;
        case EPlace::Bottom:
            EXPECT_LT(box.bottom() - ink.bottom(), margin);
            break;
        }
        EXPECT_GE(InkLines(page.copy(ink)), row.lines);
        EXPECT_EQ(ink.height() > ink.width(), row.upright);
    }
}

// A field's drawing that differs from its value is drawn anew, unless the field formats its value
// with a script (its maker's drawing shows the formatted value, which the program cannot make).
TEST(PdfFormFieldKindsTest, AFormattedValueKeepsItsMakersDrawing)
{
    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "plain");
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle helv = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        QPDFObjectHandle page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 300] /Resources << >> >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
        QPDFObjectHandle drawing =
            FormXObject(pdf, kKindBox, "/Tx BMC BT /Helv 12 Tf 2 20 Td (1 234,50 Ft) Tj ET EMC",
                        QPDFObjectHandle::parse("<< /Font << >> >>"));
        drawing.getDict().getKey("/Resources").getKey("/Font").replaceKey("/Helv", helv);
        QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (osszeg) /F 4 /V (1234.5) /DA (/Helv 12 Tf 0 g) >>"));
        if (formatted)
            widget.replaceKey("/AA", QPDFObjectHandle::parse(
                                         "<< /F << /S /JavaScript "
                                         "/JS (AFNumber_Format\\(2, 3, 0, 0, \\( Ft\\), false\\);) >> >>"));
        widget.replaceKey("/Rect", Rect(kKindBox));
        widget.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        widget.getKey("/AP").replaceKey("/N", drawing);
        widget.replaceKey("/P", page);
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        annots.appendItem(widget);
        page.replaceKey("/Annots", annots);
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        QPDFObjectHandle acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
        acroForm.replaceKey("/Fields", annots);
        pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroForm));

        const SFieldAppearanceCounts counts = MakeFieldAppearances(pdf);
        EXPECT_EQ(counts.made, formatted ? 0 : 1);
        EXPECT_EQ(widget.getKey("/AP").getKey("/N").getObjGen() == drawing.getObjGen(), formatted);
    }
}

// The engine's load program is taken only from the program's own installation: beside it, or in
// ../libexec/quillon; a folder without one finds none (no other place is tried).
TEST(PdfEngineProbeLocationTest, FoundOnlyWhereTheProgramIsInstalled)
{
    testsupport::CTempFolder root;
    const auto executable = [&](const QString& name) {
        const QString path = root.Write(name, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    };
    QDir(root.Path(QString())).mkpath(u"beside/bin"_s);
    QDir(root.Path(QString())).mkpath(u"prefix/bin"_s);
    QDir(root.Path(QString())).mkpath(u"prefix/libexec/quillon"_s);
    QDir(root.Path(QString())).mkpath(u"empty/bin"_s);
    QDir(root.Path(QString())).mkpath(u"plain/bin"_s);
    const QString beside = executable(u"beside/bin/quillon-pdfprobe"_s);
    const QString libexec = executable(u"prefix/libexec/quillon/quillon-pdfprobe"_s);
    root.Write(u"plain/bin/quillon-pdfprobe"_s, "not a program\n"); // not executable

    EXPECT_EQ(FindEngineProbeProgram(root.Path(u"beside/bin"_s)), QDir::cleanPath(beside));
    EXPECT_EQ(FindEngineProbeProgram(root.Path(u"prefix/bin"_s)), QDir::cleanPath(libexec));
    EXPECT_EQ(FindEngineProbeProgram(root.Path(u"empty/bin"_s)), QString());
    EXPECT_EQ(FindEngineProbeProgram(root.Path(u"plain/bin"_s)), QString());
    EXPECT_EQ(FindEngineProbeProgram(QString()), QString());

    // This program, as the installed one, finds the one beside it.
    const QString own = FindEngineProbeProgram(QCoreApplication::applicationDirPath());
    EXPECT_EQ(own, QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/quillon-pdfprobe"_s));
}

} // namespace
