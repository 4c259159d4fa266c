// The static text and the picture: their XML, saved data, drawing cells, colour key, container
// entry and the designer's image file.

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlStatic.h"
#include "core/Base64.h"
#include "core/ThrownText.h"
#include "platform/ZipArchive.h"
#include "tests/support/FormsTestHost.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

using pagetest::CDocFixture;

// Fixture for the tests that need a document. NewPage, Parse, Text and m_doc are inherited; the
// only addition is Read, which takes a control through the same creation from XML that a stored
// definition uses.
class StaticPicture : public CDocFixture
{
protected:
    // A control read from the XML text on the page; null when none was made.
    CVyxCtrl* Read(CDocPageSettings* page, const QString& text)
    {
        // The node lives only for the creation and is deleted before the control is returned, so
        // what a test sees afterwards is what the control took over while it was being read.
        XMLNode* el = Parse(text);
        CVyxCtrl* control = CVyxCtrl::CreateFromXml(nullptr, page, el, 0, 0);
        m_doc->Xml().DeleteNode(el);
        return control;
    }
};

// Encodes in memory, with the format named because a buffer has no file suffix to derive it from.
// Some callers pass a QImage that was never filled; its pixels are uninitialised, so those tests
// may rely on the encoded bytes and the dimensions but not on a colour.
QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes a definition with non-default values, reads it back on another page and compares field by
// field, then feeds single DrawType values to the reader.
TEST_F(StaticPicture, StaticDefinitionRoundTripsAndOldDrawTypesFallBack)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlStatic source(nullptr, page, 1001, 0);
    source.m_strText = QStringLiteral("Cégnév & székhely");
    source.m_nHAlign = 2;
    source.m_nVAlign = 8;
    source.m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
    // Colours are written as decimal numbers: 0x123456 is 1193046, the text expected below.
    source.m_crBackground = 0x00123456;
    source.m_eDrawType = CVyxCtrlStatic::kStaticDrawStructured;
    source.m_lf.SetFaceName(QStringLiteral("Arial"));
    source.m_lf.lfHeight = -16;
    const QString text = Text(source.WriteDefinition());
    EXPECT_TRUE(text.contains(u"<BackGround Mode=\"1\" Color=\"1193046\"/>")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<States SubType=\"Standard\" DrawType=\"Structured\"/>")) << text.toStdString();
    // The children come in their order after the common part.
    EXPECT_LT(text.indexOf(u"<Default>"), text.indexOf(u"<Font "));
    EXPECT_LT(text.indexOf(u"<Font "), text.indexOf(u"<Alignment "));
    EXPECT_LT(text.indexOf(u"<Alignment "), text.indexOf(u"<BackGround "));

    // A second page, so that the lookup of ID 1001 at the end can only find the control that was
    // read back, not the source.
    CDocPageSettings* other = NewPage(2);
    auto* back = dynamic_cast<CVyxCtrlStatic*>(Read(other, text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_strText, source.m_strText);
    EXPECT_EQ(back->m_nHAlign, 2);
    EXPECT_EQ(back->m_nVAlign, 8);
    EXPECT_EQ(back->m_nBackMode, 1);
    EXPECT_EQ(back->m_crBackground, 0x00123456u);
    EXPECT_EQ(back->m_eDrawType, 1);
    EXPECT_EQ(back->m_lf, source.m_lf);
    // Creating from XML also enters the control on the page under its ID. That is why the loops in
    // these tests give each control they read a new ID.
    EXPECT_EQ(other->FindControlByID(1001), back);

    // Just "1" and the exact word "Structured" select the structured drawing. The comparison is
    // case sensitive, and another number such as 2 falls back to 0 instead of being stored as it
    // is.
    const struct
    {
        const char16_t* drawType;
        int expected;
    } cases[] = {{u"1", 1}, {u"Structured", 1}, {u"Normal", 0}, {u"2", 0}, {u"structured", 0}, {u"x", 0}};
    std::uint16_t id = 1100;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.drawType).toStdString());
        auto* s = dynamic_cast<CVyxCtrlStatic*>(
            Read(other, QStringLiteral("<Control Type=\"Static\" ID=\"%1\"><States DrawType=\"%2\"/></Control>")
                            .arg(id++)
                            .arg(QString::fromUtf16(c.drawType))));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->m_eDrawType, c.expected);
    }
}

// A Font child replaces the whole font and does not merge into the default one: attributes it
// leaves out end up as zero, as the weight does here.
TEST_F(StaticPicture, StaticFontIsClearedFirstAndFaceNameCut)
{
    CDocPageSettings* page = NewPage(1);
    // Longer than a face name can be: LOGFONT has room for 32 characters including the closing
    // null, so 31 of these 40 remain.
    const QString longName(40, u'F');
    auto* s = dynamic_cast<CVyxCtrlStatic*>(
        Read(page, QStringLiteral("<Control Type=\"Static\" ID=\"1001\"><Font Height=\"-13\" Italic=\"257\" "
                                  "FaceName=\"%1\"/></Control>")
                       .arg(longName)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->m_lf.lfHeight, -13);
    EXPECT_EQ(s->m_lf.lfWeight, 0); // the default bold is cleared with the rest
    EXPECT_EQ(s->m_lf.lfItalic, 1); // the low byte
    EXPECT_EQ(s->m_lf.FaceName(), longName.left(31));
    // Without a Font child the defaults stay; the font colour is no part of the XML.
    auto* plain = dynamic_cast<CVyxCtrlStatic*>(Read(page, QStringLiteral("<Control Type=\"Static\" ID=\"1002\"/>")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->m_lf, CVyxCtrl::DefaultFont());
    EXPECT_EQ(plain->m_crText, 0u);
}

// A static text with the XML name TEÁOR loses its whole binding when it is read: name, tag type,
// both required flags and attribute name. Lower case or a longer name starting with the same
// letters keeps all of them.
TEST_F(StaticPicture, TeaorUnbindsOnlyInThatSpelling)
{
    CDocPageSettings* page = NewPage(1);
    const struct
    {
        const char16_t* name;
        bool unbound;
    } cases[] = {{u"TEÁOR", true}, {u"teáor", false}, {u"TEÁOR25", false}};
    std::uint16_t id = 1001;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        auto* s = dynamic_cast<CVyxCtrlStatic*>(
            Read(page, QStringLiteral("<Control Type=\"Static\" ID=\"%1\"><XmlProperties XmlTagName=\"%2\" "
                                      "XmlTagType=\"Attributum\" XmlTagRequired=\"Required\" XmlAttrName=\"a\"/>"
                                      "<CheckingRequired RequiredInCheck=\"Required\"/></Control>")
                           .arg(id++)
                           .arg(name)));
        ASSERT_TRUE(s);
        // Every binding field is checked in both directions, so a reader that cleared just the
        // name, or cleared too much for the similar names, would fail.
        EXPECT_EQ(s->m_strXmlName.isEmpty(), c.unbound);
        EXPECT_EQ(s->m_eXmlTagType, c.unbound ? kTagNormal : kTagAttributum);
        EXPECT_EQ(s->m_eXmlTagRequired, c.unbound ? kNonRequired : kRequired);
        EXPECT_EQ(s->m_eRequiredInCheck, c.unbound ? kNonRequired : kRequired);
        EXPECT_EQ(s->m_strXmlAttrName.isEmpty(), c.unbound);
    }
}

// Which child of the saved data supplies the text depends on the document version, on whether the
// control has a host, and on the order of the children.
TEST_F(StaticPicture, StaticSavedDataTakesValueOnlyInOldDocuments)
{
    testsupport::CFormsTestHost host;
    host.document = m_doc.get();
    CDocPageSettings* page = NewPage(1);
    // With a host, Value is ignored in version 2.9 but read in 1.1.3; without a host it is read in
    // 2.9 too. Where both children count, the later one wins: Default then Value gives "érték",
    // the reverse order gives "régi". An empty Value does not overwrite the text, while an empty
    // Default does.
    const struct
    {
        const char* version;
        bool window;
        const char16_t* data;
        const char16_t* expected;
    } cases[] = {
        {"2.9", true, u"<Default>régi</Default><Value>érték</Value>", u"régi"},
        {"1.1.3", true, u"<Default>régi</Default><Value>érték</Value>", u"érték"},
        {"1.1.3", true, u"<Value>érték</Value><Default>régi</Default>", u"régi"},
        {"2.9", false, u"<Default>régi</Default><Value>érték</Value>", u"érték"},
        {"1.1.2", true, u"<Default>régi</Default><Value/>", u"régi"},
        {"2.9", true, u"<Default/>", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.data).toStdString() + " " + c.version);
        m_doc->m_strVersion = QString::fromLatin1(c.version);
        CVyxCtrlStatic s(c.window ? &host : nullptr, page, 1001, 0);
        // A text that differs from every expected result, so the last case can tell an empty
        // Default that was applied from one that was skipped.
        s.m_strText = QStringLiteral("definíció");
        XMLNode* el = Parse(QStringLiteral("<ControlData Type=\"Static\" ID=\"1001\">%1</ControlData>")
                                .arg(QString::fromUtf16(c.data)));
        s.ReadData(el);
        m_doc->Xml().DeleteNode(el);
        EXPECT_EQ(s.m_strText, QString::fromUtf16(c.expected));
    }
    CVyxCtrlStatic s(&host, page, 1002, 0);
    EXPECT_TRUE(Text(s.WriteData()).contains(u"<Default/>")); // the empty text is still written
}

// A static text can take its text from an attribute of the imported XML, but it contributes no
// element of its own when XML is built and does not react to clicks or activation.
TEST_F(StaticPicture, StaticBindsAttributeKeepsTextOnResetAndBuildsNothing)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlStatic s(nullptr, page, 1001, 0);
    s.m_strXmlName = QStringLiteral("verzió");
    s.m_strText = QStringLiteral("1.0");
    // The attribute is looked up by m_strXmlName on the element passed in; m_strXmlAttrName stays
    // unset in this test.
    XMLNode* el = Parse(QStringLiteral("<Kérelem verzió=\"2.1\"/>"));
    s.SetFromXML(m_doc->Xml(), el);
    EXPECT_EQ(s.m_strText, QStringLiteral("1.0")); // a Normal binding changes nothing
    s.m_eXmlTagType = kTagAttributum;
    s.SetFromXML(m_doc->Xml(), el);
    m_doc->Xml().DeleteNode(el);
    EXPECT_EQ(s.m_strText, QStringLiteral("2.1"));
    EXPECT_EQ(s.GetXmlAttrValue(), QStringLiteral("2.1"));
    // A fixed attribute value takes precedence over the text, which itself stays "2.1".
    s.m_strXmlAttrValue = QStringLiteral("fix");
    EXPECT_EQ(s.GetXmlAttrValue(), QStringLiteral("fix"));
    // Neither call may touch the text: it is a label, not an entry to be emptied.
    s.ResetToDefault();
    s.ClearValue();
    EXPECT_EQ(s.m_strText, QStringLiteral("2.1"));
    EXPECT_EQ(s.BuildXML(m_doc->Xml(), m_doc.get(), true), nullptr);
    EXPECT_FALSE(s.OnClicked());
    EXPECT_FALSE(s.SetActive(true));
    EXPECT_TRUE(s.IsDefault());
}

// Choices arrive as the captions shown in the designer and are mapped to stored numbers. The
// return value says whether something changed, and only a change marks the page.
TEST_F(StaticPicture, DesignerEntriesChangeByCaptionAndMarkThePage)
{
    testsupport::CFormsTestHost host;
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlStatic s(&host, page, 1001, 0);
    // The cases run in order on one control, so a repeated value tests the unchanged path. The
    // caption is trimmed before it is stored, which is why the second case, without the spaces, is
    // no change.
    const struct
    {
        int id;
        const char16_t* value;
        bool changed;
    } cases[] = {
        {CVyxCtrlStatic::kGridCaption, u" Új felirat ", true},
        {CVyxCtrlStatic::kGridCaption, u"Új felirat", false},
        {CVyxCtrlStatic::kGridHAlign, u"Jobbra", true},
        {CVyxCtrlStatic::kGridHAlign, u"jobbra", false}, // no caption: ignored
        {CVyxCtrlStatic::kGridVAlign, u"Középre", true},
        {CVyxCtrlStatic::kGridBackMode, u"Átlátszó", true},
        {CVyxCtrlStatic::kGridDrawType, u"Tagolt", true},
        {CVyxCtrlStatic::kGridBackColor, u"255", true},
        {CVyxCtrlStatic::kGridBackColor, u"255", false},
    };
    // Counts the marks expected so far: one for each change and none for an ignored or equal
    // value.
    size_t marks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(s.OnTypePropertyChanged(c.id, QString::fromUtf16(c.value), false), c.changed);
        marks += c.changed ? 1 : 0;
        EXPECT_EQ(host.pageModified.size(), marks);
    }
    EXPECT_EQ(s.m_strText, QStringLiteral("Új felirat"));
    EXPECT_EQ(s.m_nHAlign, 2);
    EXPECT_EQ(s.m_nVAlign, 4);
    EXPECT_EQ(s.m_nBackMode, 1);
    EXPECT_EQ(s.m_eDrawType, 1);
    EXPECT_EQ(s.m_crBackground, 255u);
    // Passing the present font and colour is no change. Afterwards both differ, and the last
    // argument is true for the first time in this test, which accounts for the single
    // invalidation.
    CLogFont font = s.m_lf;
    EXPECT_FALSE(s.OnFontChanged(font, s.m_crText, false));
    font.lfItalic = 1;
    EXPECT_TRUE(s.OnFontChanged(font, 0x0000FF, true));
    EXPECT_EQ(host.invalidated.size(), 1u);
}

// The expected values follow left = round(i * width / n) and right = left + round(width / n). For
// width 100 and 3 cells, cell 1 is 33 to 66 and cell 2 is 67 to 100. As the width is rounded on
// its own, neighbours need not meet: there is a gap of one here, and for width 10 and 4 cells, 3
// to 6 overlaps 5 to 8.
TEST(StaticCells, SpacedLettersSplitTheRowIntoRoundedCells)
{
    const struct
    {
        int width, n, i, left, right;
    } cases[] = {
        {100, 4, 0, 0, 25}, {100, 4, 3, 75, 100}, {100, 3, 1, 33, 66}, {100, 3, 2, 67, 100},
        {10, 4, 1, 3, 6},   {10, 4, 2, 5, 8},     {7, 1, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "/" << c.n << " #" << c.i);
        int left = 0;
        int right = 0;
        CVyxCtrlStatic::StructuredCell(0, c.width, c.n, c.i, left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// Probes one pixel inside the control, near its bottom right corner, and one outside it, first in
// designer mode and then in normal mode.
TEST_F(StaticPicture, StaticDrawsGreyLabelInDesignerAndWhiteWhenOpaque)
{
    testsupport::CFormsModeGuard mode(true, 1.0);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlStatic s(nullptr, page, 1001, 0);
    // An inch is 2540 units, thus 96 pixels at scale 1.0, and y grows upwards, so the bottom is
    // the top minus the height.
    s.m_rcPos = CVyxRect{0, 29700, 2540, 29700 - 1270}; // 96 × 48 pixels at the top left
    QImage image(200, 100, QImage::Format_RGB32);
    // Each drawing starts from a black image, so a black pixel means that the control painted
    // nothing there.
    const auto draw = [&] {
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setBackground(Qt::white);
        s.Draw(painter, false, kOutScreen);
    };
    draw();
    EXPECT_EQ(image.pixel(90, 45), qRgb(0xD7, 0xD7, 0xD7)); // "Label" on light grey
    EXPECT_EQ(image.pixel(150, 80), qRgb(0, 0, 0));
    s.m_bSelected = true;
    draw();
    EXPECT_EQ(image.pixel(90, 45), qRgb(0, 0, 0)); // the tracker shows a selected one

    mode.Set(false, 1.0);
    s.m_bSelected = false;
    draw();
    EXPECT_EQ(image.pixel(90, 45), qRgb(255, 255, 255)); // opaque: its background colour, white by default
    // Without the designer's grey, a transparent text leaves what lies below it untouched.
    s.m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
    draw();
    EXPECT_EQ(image.pixel(90, 45), qRgb(0, 0, 0));
}

// ---- picture

TEST_F(StaticPicture, PictureEntryNameAndContainerRoundTrip)
{
    CDocPageSettings* page = NewPage(3);
    CVyxCtrlPicture picture(nullptr, page, 7, 0);
    // The name joins page and control ID into one number, with the page in the upper 16 bits: 3 *
    // 65536 + 7 = 196615. Changing this would make images in existing containers unreachable.
    EXPECT_EQ(picture.ArchiveEntryName(), QStringLiteral("Pic196615.pic"));

    const QByteArray bytes = PngOf(QImage(4, 2, QImage::Format_RGB32));
    picture.SetImageData(bytes);
    CVyxCtrlPicture empty(nullptr, page, 8, 0);
    CZipWriter writer("jelszo");
    picture.SaveToArchive(writer);
    empty.SaveToArchive(writer); // nothing without image data
    const QByteArray zip = writer.Finish();
    CZipArchive archive;
    ASSERT_TRUE(archive.OpenFromMemory(zip.constData(), std::size_t(zip.size())));
    archive.SetPassword("jelszo");
    EXPECT_EQ(archive.Count(), 1);
    // Same page and ID as the saved picture, hence the same entry name; nothing else links the
    // two.
    CVyxCtrlPicture back(nullptr, page, 7, 0);
    back.LoadFromArchive(archive);
    EXPECT_EQ(back.ImageData(), bytes);
    // ID 8 leads to Pic196616.pic, which was not written. Loading must not clear the bytes in that
    // case.
    empty.SetImageData("keep");
    empty.LoadFromArchive(archive); // no entry: keeps what it has
    EXPECT_EQ(empty.ImageData(), QByteArray("keep"));
}

// The definition carries only the length of the image, since the bytes travel in the container.
// Definitions with the image as Base64 text inside Picture must still be readable.
TEST_F(StaticPicture, PictureDefinitionAndLegacyBase64)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlPicture source(nullptr, page, 1001, 0);
    source.m_crTransparent = 0x00FF00;
    source.SetImageData(QByteArray(10, 'x'));
    const QString text = Text(source.WriteDefinition());
    EXPECT_TRUE(text.contains(u"<TransparentColor Color=\"65280\"/><Picture PicLen=\"10\"/>"
                              u"<States SubType=\"Standard\"/>"))
        << text.toStdString();

    const QByteArray png = PngOf(QImage(3, 3, QImage::Format_RGB32));
    // The PicLen of 0 contradicts the text on purpose: the image comes from the text, and the
    // length written later is that of the decoded bytes.
    auto* legacy = dynamic_cast<CVyxCtrlPicture*>(Read(
        page, QStringLiteral("<Control Type=\"Picture\" ID=\"1002\"><Picture PicLen=\"0\">%1</Picture></Control>")
                  .arg(QString::fromLatin1(Base64Coder::Encode(png)))));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->ImageData(), png);
    // Magenta is the key colour when the definition has no TransparentColor child.
    EXPECT_EQ(legacy->m_crTransparent, 0xFF00FFu);
    EXPECT_TRUE(Text(legacy->WriteDefinition()).contains(QStringLiteral("<Picture PicLen=\"%1\"/>").arg(png.size())));

    // A text of a wrong length: the decoder's error, and no control is left on the page.
    const int before = page->GetControlCount();
    // Five characters, so not a multiple of 4. The control is created directly and not through
    // Read, because the node still has to be deleted after the exception.
    XMLNode* bad = Parse(QStringLiteral("<Control Type=\"Picture\" ID=\"1003\"><Picture>QUJD=</Picture></Control>"));
    try {
        CVyxCtrl::CreateFromXml(nullptr, page, bad, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const CThrownText& e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Invalid source, size is not a multiple of 4"));
    }
    m_doc->Xml().DeleteNode(bad);
    // Both the count and the lookup are checked: a control whose reading fails must not stay
    // behind half read.
    EXPECT_EQ(page->GetControlCount(), before);
    EXPECT_EQ(page->FindControlByID(1003), nullptr);
}

// The key matches a pixel only when red, green and blue are equal to it and alpha is 255; there is
// no tolerance, so soft edges around a keyed area stay.
TEST(PictureKey, OnlyFullyOpaquePixelsOfExactlyTheKeyVanish)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 255, 255)); // magenta
    image.setPixel(1, 0, qRgba(255, 0, 255, 128)); // half transparent magenta
    image.setPixel(2, 0, qRgba(254, 0, 255, 255)); // nearly magenta
    image.setPixel(3, 0, qRgba(0, 0, 255, 255));   // blue
    // Magenta reads the same in either byte order, so this key alone could not reveal swapped red
    // and blue. The blue key below can.
    const QImage magenta = CVyxCtrlPicture::KeyOut(image, 0xFF00FF);
    EXPECT_EQ(qAlpha(magenta.pixel(0, 0)), 0);
    EXPECT_EQ(magenta.pixel(1, 0), image.pixel(1, 0));
    EXPECT_EQ(magenta.pixel(2, 0), image.pixel(2, 0));
    EXPECT_EQ(magenta.pixel(3, 0), image.pixel(3, 0));
    // COLORREF is 0x00BBGGRR: 0xFF0000 is blue.
    const QImage blue = CVyxCtrlPicture::KeyOut(image, 0xFF0000);
    EXPECT_EQ(qAlpha(blue.pixel(3, 0)), 0);
    EXPECT_EQ(qAlpha(blue.pixel(0, 0)), 255);
}

TEST_F(StaticPicture, PictureDecodesOncePerByteChangeAndRefusesHugeImages)
{
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlPicture picture(nullptr, page, 1001, 0);
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    picture.SetImageData(PngOf(red));
    // The cache key of a QImage stays the same for copies of one image, while a new decoding gives
    // a new one. Equal keys therefore prove that the decoded image was reused.
    const qint64 first = picture.DecodedImage().cacheKey();
    EXPECT_EQ(picture.DecodedImage().cacheKey(), first); // not decoded again
    // Setting new bytes has to discard the decoded image, otherwise the width would still be 2.
    picture.SetImageData(PngOf(QImage(3, 3, QImage::Format_RGB32)));
    EXPECT_EQ(picture.DecodedImage().width(), 3);

    // A PNG header claiming 40000 × 40000 pixels: refused, the placeholder drawn, bytes kept.
    QByteArray huge = PngOf(red);
    // Two big-endian 32-bit numbers, 0x9C40 = 40000 each. In a PNG they stand at offset 16, after
    // the 8 bytes of signature and the length and type of the IHDR chunk, with the width first.
    const char dims[] = {0, 0, char(0x9C), 0x40, 0, 0, char(0x9C), 0x40};
    huge.replace(16, 8, QByteArray(dims, 8));
    picture.SetImageData(huge);
    EXPECT_TRUE(picture.DecodedImage().isNull());
    // Failing to decode does not alter the stored bytes, so an image that cannot be shown is not
    // lost from the document.
    EXPECT_EQ(picture.ImageData(), huge);
    picture.m_rcPos = CVyxRect{0, 29700, 2540, 29700 - 1270};
    testsupport::CFormsModeGuard mode(true, 1.0);
    QImage out(120, 60, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    picture.Draw(painter, false, kOutScreen);
    painter.end();
    EXPECT_EQ(out.pixel(2, 2), qRgb(0xD7, 0xD7, 0xD7)); // the designer's placeholder
}

// Goes through a missing file, a readable image, the same path again and a file that is no image.
// The path is remembered only after a successful read, so a missing file can be tried again later
// under the same path.
TEST_F(StaticPicture, ImageFileSizesTheControlAndKeepsOnlyAPathItRead)
{
    testsupport::CFormsTestHost host(96);
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlPicture picture(&host, page, 1001, 0);
    picture.m_rcPos = CVyxRect{1000, 20000, 2000, 19000};
    testsupport::CTempFolder folder;
    const QString path = folder.Path(QStringLiteral("logo.png"));

    // The call reports a change and marks the page even though nothing was read, but leaves path
    // and bytes empty.
    EXPECT_TRUE(picture.SetImageFile(path, false)); // not there yet
    EXPECT_TRUE(picture.ImageData().isEmpty());
    EXPECT_TRUE(picture.m_strImageFile.isEmpty());
    EXPECT_EQ(host.pageModified.size(), 1u);

    folder.Write(QStringLiteral("logo.png"), PngOf(QImage(200, 100, QImage::Format_RGB32)));
    // The path is trimmed before use, and the trimmed form is stored. This also lets the repeated
    // call below recognise the same file.
    EXPECT_TRUE(picture.SetImageFile(QStringLiteral("  ") + path + QStringLiteral(" "), false));
    EXPECT_EQ(picture.m_strImageFile, path);
    EXPECT_FALSE(picture.ImageData().isEmpty());
    // 200 × 100 pixels at 96 dpi, left and top kept.
    EXPECT_EQ(picture.m_rcPos, (CVyxRect{1000, 20000, 1000 + 5292, 20000 - 2646}));
    EXPECT_EQ(host.changedRects.size(), 1u);
    const size_t marks = host.pageModified.size();
    EXPECT_FALSE(picture.SetImageFile(path, false)); // the same file again: nothing
    EXPECT_EQ(host.pageModified.size(), marks);

    // Bytes that are no image: dropped, 40 × 40 pixels.
    const QString junk = folder.Write(QStringLiteral("junk.png"), "not an image");
    EXPECT_TRUE(picture.SetImageFile(junk, false));
    EXPECT_TRUE(picture.ImageData().isEmpty());
    // The fallback size: 40 * 2540 / 96 = 1058.33, rounded to 1058.
    EXPECT_EQ(picture.m_rcPos.Width(), 1058);
}

} // namespace
