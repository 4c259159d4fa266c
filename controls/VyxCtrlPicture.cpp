// The Picture control: its container entry, its definition XML and its drawing.

#include "controls/VyxCtrlPicture.h"

#include "controls/EnumNameTable.h"
#include "controls/IPageWindow.h"
#include "core/Base64.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace {

const EnumNameTable& PictureSubTypeTable()
{
    static const EnumNameTable table{{u"Standard", 0}};
    return table;
}

// The lowest byte is red, then green, then blue: 0x00FF8040 gives red 64, green 128 and blue 255.
// Bits above the third byte are ignored.
QColor PictureColorOf(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Decodes bytes from another's document with a bound on the decoded size; null when refused.
QImage PictureDecode(const QByteArray& bytes)
{
    QByteArray copy = bytes; // QBuffer needs a non-const array; shares the data
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes of decoded pixels, so a small file with huge dimensions is refused
    // too. At four bytes per pixel, 64 MB is an image of 4096 × 4096. A refused read fails below
    // and comes back as a null image.
    reader.setAllocationLimit(CVyxCtrlPicture::kDecodeLimitMb);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace

const QString& PictureSubTypeToName(int value)
{
    return PictureSubTypeTable().ValueToName(value);
}
bool NameToPictureSubType(const QString& name, int& value)
{
    return PictureSubTypeTable().NameToValue(name, value);
}

CVyxCtrlPicture::CVyxCtrlPicture(IPageWindow* wnd, CDocPageSettings* page, std::uint16_t id, int tab)
    : CVyxCtrl(wnd, page, kVyxPicture, id, tab)
{
    m_dwStyle = 0x50000000;
    if (page)
        SetPageNumber(page->m_nPageId);
}

// The decoded image and its flag are not copied, so the copy decodes its own bytes when it is
// first drawn.
CVyxCtrlPicture::CVyxCtrlPicture(const CVyxCtrlPicture& s, CDocPageSettings* page)
    : CVyxCtrl(s, page)
    , m_strImageFile(s.m_strImageFile)
    , m_crTransparent(s.m_crTransparent)
    , m_eSubType(s.m_eSubType)
    , m_imageData(s.m_imageData)
{
    // The page number goes in before the registration, so the control already carries its new page
    // when the page gets it.
    if (page)
        SetPageNumber(page->m_nPageId);
    RegisterWithPage();
}

XMLNode* CVyxCtrlPicture::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)tree;
    (void)context;
    (void)all;
    m_pLastElement = nullptr;
    return nullptr;
}

QString CVyxCtrlPicture::ArchiveEntryName() const
{
    // The page is part of the number, so equal ids on two pages get different entries: id 5 on
    // page 2 is 2 × 65536 + 5, "Pic131077.pic". Saving and loading both take the name from here
    // and must agree on it.
    return QStringLiteral("Pic%1.pic").arg(GetControlId().Value);
}

void CVyxCtrlPicture::SetImageData(const QByteArray& bytes)
{
    m_imageData = bytes;
    // Dropping the flag makes DecodedImage decode again. Code that changes m_imageData directly
    // would leave the old picture on screen.
    m_bDecoded = false;
    m_decoded = QImage();
}

// ---- container entry

void CVyxCtrlPicture::SaveToArchive(CZipWriter& archive)
{
    if (m_imageData.isEmpty())
        return;
    archive.Add(ArchiveEntryName(), m_imageData);
}

void CVyxCtrlPicture::LoadFromArchive(CZipArchive& archive)
{
    const int index = archive.FindFile(ArchiveEntryName());
    // SaveToArchive writes no entry for an empty picture, so a missing entry is normal and leaves
    // the present bytes alone.
    if (index < 0)
        return;
    QByteArray bytes;
    archive.ExtractToMemory(index, bytes);
    SetImageData(bytes);
}

// ---- definition XML

XMLNode* CVyxCtrlPicture::WriteDefinition()
{
    XMLNode* el = CVyxCtrl::WriteDefinition();
    const XMLTree& xml = Xml();
    XMLNode* key = el->AppendChild(xml.CreateNode(QStringLiteral("TransparentColor")));
    // The attribute is a signed integer. ReadDefinition casts it back to unsigned, so all 32 bits
    // survive the round trip.
    xml.SetAttributeInt(key, u"Color", std::int32_t(m_crTransparent));
    XMLNode* picture = el->AppendChild(xml.CreateNode(QStringLiteral("Picture")));
    // A length other than 0 tells CarriedPictureBytes that the bytes are not in this element.
    xml.SetAttributeInt(picture, u"PicLen", std::int32_t(m_imageData.size()));
    XMLNode* states = el->AppendChild(xml.CreateNode(QStringLiteral("States")));
    xml.SetAttribute(states, u"SubType", PictureSubTypeToName(m_eSubType));
    return el;
}

XMLNode* CVyxCtrlPicture::WriteDefinitionWithImage()
{
    XMLNode* el = WriteDefinition();
    XMLNode* picture = nullptr;
    // FindNode returns 0 when it finds the element, here the "Picture" that WriteDefinition has
    // just added. A picture without bytes keeps its plain definition.
    if (!el || m_imageData.isEmpty() || Xml().FindNode(el, picture, u"Picture") != 0)
        return el;
    // A pasted picture has no container to read its bytes from: they travel in the definition.
    Xml().SetAttributeInt(picture, u"PicLen", 0);
    // PicLen had to go back to 0 first: with the real length still there, CarriedPictureBytes
    // would ignore this text.
    Xml().SetText(picture, QString::fromLatin1(Base64Coder::Encode(m_imageData)));
    return el;
}

XMLNode* WriteCarriedDefinition(CVyxCtrl* control)
{
    if (!control)
        return nullptr;
    // WriteDefinitionWithImage is not virtual and exists only on pictures, hence the cast by
    // run-time type.
    if (auto* picture = dynamic_cast<CVyxCtrlPicture*>(control))
        return picture->WriteDefinitionWithImage();
    return control->WriteDefinition();
}

std::optional<QByteArray> CarriedPictureBytes(const XMLTree& xml, const XMLNode* definition)
{
    XMLNode* node = nullptr;
    if (!definition || xml.FindNode(definition, node, u"Picture") != 0)
        return std::nullopt;
    std::int32_t length = 0;
    xml.GetAttributeInt(node, u"PicLen", length);
    QString text;
    // Both conditions must hold, a length of 0 and readable text. Otherwise the caller gets no
    // value, which ReadDefinition takes as "leave the image bytes alone".
    if (length != 0 || xml.GetText(node, text) != 0)
        return std::nullopt;
    return Base64Coder::Decode(text.toLatin1()); // throws on a bad length
}

void CVyxCtrlPicture::ReadDefinition(const XMLNode* el)
{
    CVyxCtrl::ReadDefinition(el);
    if (el) {
        const XMLTree& xml = Xml();
        XMLNode* node = nullptr;
        std::int32_t n = 0;
        // The key changes only when both the element and its attribute are found. Otherwise the
        // magenta default stays.
        if (xml.FindNode(el, node, u"TransparentColor") == 0 && xml.GetAttributeInt(node, u"Color", n) == 0)
            m_crTransparent = std::uint32_t(n);
        if (xml.FindNode(el, node, u"States") == 0) {
            QString text;
            if (xml.GetAttribute(node, u"SubType", text) == 0) {
                int value = 0;
                // An unknown sub-type name falls back to 0, "Standard", instead of failing the
                // whole definition.
                m_eSubType = NameToPictureSubType(text, value) ? value : 0;
            }
        }
        // PicLen 0 with content: the image in base64 (older definitions, pasted pictures). It
        // is decoded before the control registers, so a bad text leaves nothing half-made; the
        // next write stores it as a container entry with PicLen set.
        if (std::optional<QByteArray> bytes = CarriedPictureBytes(xml, el))
            SetImageData(*bytes);
    }
    // Runs for a null element too: such a control registers with its default values.
    RegisterWithPage();
}

// ---- drawing

QImage CVyxCtrlPicture::KeyOut(const QImage& image, std::uint32_t colorRef)
{
    // This format gives one plain 32-bit value per pixel, not multiplied by alpha, so a pixel can
    // be compared with the key as a whole. Images without an alpha channel get alpha 255 here.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The alpha of 255 is part of the comparison: with the key 0xFF00FF a solid magenta pixel is
    // cleared, while a half-transparent magenta one stays.
    const QRgb key = qRgba(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF), 255);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = qRgba(255, 255, 255, 0);
    }
    return out;
}

const CVyxCtrlPicture* CVyxCtrlPicture::TemplatePicture() const
{
    // A template page is itself the source, so its pictures have nothing to fall back on.
    if (!m_pPage || m_pPage->m_bTemplate)
        return nullptr;
    const CKvrEditorDoc* doc = m_pPage->GetDocument();
    const int index = m_pPage->m_nTemplatePage;
    if (!doc || index < 0 || index >= int(doc->m_DesignerPages.size()))
        return nullptr;
    // The search goes by the id without the page part, because the two pages have different page
    // numbers.
    const CVyxCtrl* source = doc->m_DesignerPages[size_t(index)]->FindControlByID(GetId());
    // The type is checked before the static cast, since the template may hold another kind of
    // control under this id.
    return source && source != this && source->m_nType == kVyxPicture ? static_cast<const CVyxCtrlPicture*>(source)
                                                                      : nullptr;
}

const QImage& CVyxCtrlPicture::DecodedImage() const
{
    // The source has bytes of its own, so its call does not delegate again. The image returned is
    // keyed with the template's colour, not with this control's.
    if (m_imageData.isEmpty())
        if (const CVyxCtrlPicture* source = TemplatePicture(); source && !source->m_imageData.isEmpty())
            return source->DecodedImage();
    // The cache is valid for one set of bytes and one key colour. The flag is set before decoding,
    // so bytes that fail to decode are not tried again on every paint.
    if (!m_bDecoded || m_decodedKey != m_crTransparent) {
        m_bDecoded = true;
        m_decodedKey = m_crTransparent;
        const QImage image = m_imageData.isEmpty() ? QImage() : PictureDecode(m_imageData);
        m_decoded = image.isNull() ? QImage() : KeyOut(image, m_crTransparent);
    }
    return m_decoded;
}

void CVyxCtrlPicture::Draw(QPainter& painter, bool showTabNumbers, int outputKind)
{
    CVyxCtrl::Draw(painter, showTabNumbers, outputKind);
    // The test depends on the mode: the designer skips the image of a selected picture, while
    // outside the designer only an invisible one is skipped.
    if (g_bDesignerMode ? m_bSelected : !m_bVisible)
        return;
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const QRect box(r.left, r.top, r.Width(), r.Height());
    const QImage& image = DecodedImage();
    if (!image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, image);
        painter.restore();
    } else {
        // The grey box helps to find an empty picture in the designer. Elsewhere only the word is
        // drawn.
        if (g_bDesignerMode)
            painter.fillRect(box, QColor(0xD7, 0xD7, 0xD7));
        painter.save();
        painter.setFont(MakeFont(GetFontHeight(painter, printing, printing ? 1.0 : m_dZoom)));
        painter.setPen(PictureColorOf(m_crText));
        painter.drawText(box, int(Qt::AlignCenter | Qt::TextSingleLine), QStringLiteral("Picture"));
        painter.restore();
    }
    if (outputKind == kOutScreen && showTabNumbers)
        DrawTabNumber(painter, false);
}

// ---- designer entries

bool CVyxCtrlPicture::SetTransparentColor(std::uint32_t color, bool refresh)
{
    // No cache reset is needed here, because DecodedImage compares the key it last used with the
    // current one.
    const bool changed = color != m_crTransparent;
    m_crTransparent = color;
    if (changed && m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    if (refresh && m_pParentWnd)
        m_pParentWnd->InvalidateRect(GetRect(), false);
    return changed;
}

bool CVyxCtrlPicture::SetImageFile(const QString& rawPath, bool refresh)
{
    const QString path = rawPath.trimmed();
    // False means that nothing changed, and the property grid then leaves its size rows as they
    // are.
    if (path == m_strImageFile)
        return false;
    // The old image goes before the new file is opened, so a failed open leaves an empty picture.
    // That is a change as well, so the page is marked and true returned.
    SetImageData({});
    // The path is kept only once its file was read: a file that could not be read can be
    // chosen again after it was fixed.
    m_strImageFile.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_pParentWnd)
            m_pParentWnd->SetCurrentPageModified(true);
        return true;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_strImageFile = path;
    // Decoded here only to check the bytes and get the pixel size. What is stored is the file's
    // original bytes, and only if they decode.
    const QImage image = PictureDecode(bytes);
    int width = 40;
    int height = 40;
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        SetImageData(bytes);
        width = image.width();
        height = image.height();
    }
    // Device pixels of the page window to hundredths of a millimetre; left and top stay.
    const int dpiX = m_pParentWnd ? m_pParentWnd->LogicalDpiX() : 96;
    const int dpiY = m_pParentWnd ? m_pParentWnd->LogicalDpiY() : 96;
    const CVyxRect old = m_rcPos.Normalized();
    // One inch is 2540 units, so 96 pixels at 96 dpi become 2540, and the 40-pixel fallback
    // becomes 1058. A resolution of 0 or less is replaced by 96 to avoid dividing by it.
    const int w = vyxgeom::RoundHalfAway(width * 2540.0 / (dpiX > 0 ? dpiX : 96));
    const int h = vyxgeom::RoundHalfAway(height * 2540.0 / (dpiY > 0 ? dpiY : 96));
    m_rcPos.left = old.left;
    // Page coordinates grow upwards, so the larger of the two values is the upper edge, even if
    // the rectangle was stored upside down. The height is then subtracted to get the bottom.
    m_rcPos.top = std::max(m_rcPos.top, m_rcPos.bottom);
    m_rcPos.right = m_rcPos.left + w;
    m_rcPos.bottom = m_rcPos.top - h;
    if (m_pParentWnd) {
        m_pParentWnd->ChangeRect(this);
        m_pParentWnd->SetCurrentPageModified(true);
        if (refresh)
            m_pParentWnd->InvalidateRect(GetRect(), false);
    }
    return true;
}
