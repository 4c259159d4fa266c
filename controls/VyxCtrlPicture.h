#pragma once

// CVyxCtrlPicture: an image on a form page (a logo, a drawing). Its bytes are kept as read,
// saved into the container as "Pic%d.pic" and drawn stretched into the control's rectangle with
// one colour keyed out. It has no value and builds no filing XML.

#include "controls/VyxCtrl.h"

#include <QByteArray>
#include <QImage>

#include <optional>

class CVyxCtrlPicture : public CVyxCtrl
{
public:
    enum GridId : int
    {
        kGridTransparentColor = 100,
        kGridImageFile = 101,
    };
    // Image bytes above this many megabytes of decoded pixels are not decoded (placeholder).
    static constexpr int kDecodeLimitMb = 64;

    // A new picture: magenta key, no image.
    CVyxCtrlPicture(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (registered with it), the image bytes copied.
    CVyxCtrlPicture(const CVyxCtrlPicture& source, CDocPageSettings* page);

    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    void ResetToDefault() override {}
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    // The designer grid (VyxCtrlPictureDesigner.cpp): the object groups with "Transparent
    // color" (100) and "Képfájl" (101, a file row) in the object group; no XML groups.
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    // 100 through SetTransparentColor, 101 through SetImageFile (the size rows 9 and 10 follow),
    // other ids through the base; with refresh the page window is repainted.
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    // The common rows, then 100 and 101 when the grid holds them, without refresh.
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;
    // Adds "Pic%d.pic" with the bytes; nothing without image data.
    void SaveToArchive(CZipWriter& archive) override;
    // Takes the bytes of "Pic%d.pic" when the container has it; keeps what it has otherwise.
    void LoadFromArchive(CZipArchive& archive) override;
    // The key, "Picture" with PicLen (the bytes go into the container entry) and the sub-type.
    XMLNode* WriteDefinition() override;
    // WriteDefinition with the image bytes as base64 text inside "Picture" (PicLen 0), the form
    // ReadDefinition takes back without a container: what the clipboard carries. Caller owns it.
    XMLNode* WriteDefinitionWithImage();
    // Reads the key, sub-type and image size; an older definition's base64 image is decoded
    // before anything is registered (CThrownText for a bad length, the control unregistered).
    void ReadDefinition(const XMLNode* element) override;
    bool OnClicked() override { return false; }
    void ClearValue() override {}
    bool SetActive(bool active) override
    {
        (void)active;
        return false;
    }
    bool IsChanged() const override { return false; }
    QString GetDefault() const override { return {}; }
    void SetDefault(const QString& text) override { (void)text; }
    QString GetValue() const override { return {}; }
    void SetValue(const QString& text) override { (void)text; }
    bool IsDefault() const override { return true; }
    void DisableEdit(bool disable) override
    {
        (void)disable;
        m_bEnEdit = false;
    }

    // "Pic%d.pic" of the id and page value (id + 65536 × page).
    QString ArchiveEntryName() const;
    // Replaces the image bytes (the decoded picture follows on the next paint).
    void SetImageData(const QByteArray& bytes);
    const QByteArray& ImageData() const { return m_imageData; }
    // The image drawn: decoded once per byte change, the key colour cleared; null when there
    // are no bytes or they do not decode within the limit. A picture of a document page without
    // bytes of its own shows its template page's picture (the container's entries belong to the
    // template pages, which may be read after the document pages were copied from them).
    const QImage& DecodedImage() const;
    // The picture of the same id on the template page this control's page was copied from; null.
    const CVyxCtrlPicture* TemplatePicture() const;
    // The designer's "Képfájl": reads the file (a trimmed path equal to the stored one does
    // nothing), sizes the control to the image's pixels (40 × 40 when it does not decode) and
    // marks the page modified. The path is kept only when the file was read.
    bool SetImageFile(const QString& path, bool refresh);
    // The designer's "Transparent color"; marks the page modified when it changed.
    bool SetTransparentColor(std::uint32_t color, bool refresh);

    // The image with every fully opaque pixel of the COLORREF (0x00BBGGRR) made transparent.
    static QImage KeyOut(const QImage& image, std::uint32_t colorRef);

    QString m_strImageFile;
    std::uint32_t m_crTransparent = 0xFF00FF; // magenta
    int m_eSubType = 0;                       // "Standard"

private:
    QByteArray m_imageData;
    mutable QImage m_decoded;
    mutable bool m_bDecoded = false;
    mutable std::uint32_t m_decodedKey = 0;
};

// A control's definition as the clipboard carries it (a copy, a cut, a whole page): a picture's
// holds its image bytes, any other control's is WriteDefinition's. Caller owns it; null as those.
XMLNode* WriteCarriedDefinition(CVyxCtrl* control);
// The image bytes a picture's definition carries in its "Picture" element (PicLen 0 with
// base64 text); none when it carries none. Throws CThrownText on base64 that does not decode,
// as reading the definition does, so a reader can check a definition before changing anything.
std::optional<QByteArray> CarriedPictureBytes(const XMLTree& xml, const XMLNode* definition);

const QString& PictureSubTypeToName(int value);
bool NameToPictureSubType(const QString& name, int& value);
