#pragma once

// CVyxCtrlStatic: fixed text on a form page (captions, headings, the letters of boxed fields).
// Its text comes from the definition, is replaced by saved data and, bound to an XML attribute,
// by imported filing XML; it builds no element of its own.

#include "controls/VyxCtrl.h"

class CVyxCtrlStatic : public CVyxCtrl
{
public:
    enum DrawType : int
    {
        kStaticDrawNormal = 0,     // "Normal"
        kStaticDrawStructured = 1, // "Structured": one letter per cell
    };
    enum BackMode : int
    {
        kStaticTransparent = 1,
        kStaticOpaque = 2,
    };
    // Designer grid ids of the Static's own entries.
    enum GridId : int
    {
        kGridCaption = 115,
        kGridFont = 116,
        kGridHAlign = 117,
        kGridVAlign = 118,
        kGridBackMode = 119,
        kGridBackColor = 120,
        kGridDrawType = 121,
    };

    // A new Static: both alignments 0, opaque white background, draw type 0.
    CVyxCtrlStatic(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (registered with it); the text, background, sub-type, draw type and
    // both alignments are copied.
    CVyxCtrlStatic(const CVyxCtrlStatic& source, CDocPageSettings* page);

    // No filing-XML element: the last built element is cleared, null returned.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // Attributum bindings take the attribute's value as the text; other kinds change nothing.
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    void ResetToDefault() override {}
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    // The designer grid (VyxCtrlStaticDesigner.cpp): the object groups, "Szöveg" (115, 116,
    // "Igazítás" with 117 and 118, 121), "Háttér" (119, 120) and the XML groups.
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    // A committed row: 115–121 through the handlers below (121 refills the grid with refresh),
    // other ids through the base; with refresh the page window is repainted.
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    // The common rows, then 115–121 that the grid holds, without refresh.
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;
    XMLNode* WriteDefinition() override;
    // The Static's children; a "TEÁOR" binding is removed; registers with the page.
    void ReadDefinition(const XMLNode* element) override;
    bool OnClicked() override { return false; }
    void ClearValue() override {}
    bool SetActive(bool active) override
    {
        (void)active;
        return false;
    }
    bool IsChanged() const override { return false; }
    QString GetDefault() const override { return m_strText; }
    void SetDefault(const QString& text) override { m_strText = text; }
    QString GetValue() const override { return {}; }
    void SetValue(const QString& text) override { (void)text; }
    // XmlAttrValue when set, else the text.
    QString GetXmlAttrValue() const override;
    XMLNode* WriteData() override;
    // "Default" and (only without page window or in documents up to "1.1.3") "Value"; the later wins.
    void ReadData(const XMLNode* element) override;
    bool IsDefault() const override { return true; }
    void CopyData(const CVyxCtrl& source) override;
    void DisableEdit(bool disable) override
    {
        (void)disable;
        m_bEnEdit = false;
    }

    // Applies one of the Static's designer entries (115–121) given as text (a caption of the
    // list entries, the colour as a COLORREF number); the font entry takes font and colour.
    // False when nothing changed or the text matches no caption. With refresh the control is
    // repainted. A change marks the current page modified.
    bool OnTypePropertyChanged(int gridId, const QString& value, bool refresh);
    bool OnFontChanged(const CLogFont& font, std::uint32_t color, bool refresh);

    // The cell of letter i of n in a row [left, left + width): left + round(i × w), right = that +
    // round(w), with w = width / n (halves away from zero).
    static void StructuredCell(int left, int width, int n, int i, int& cellLeft, int& cellRight);

    std::uint32_t m_crBackground = 0xFFFFFF; // COLORREF; an opaque label is filled with it
    int m_nBackMode = kStaticOpaque;
    QString m_strText;
    int m_eSubType = 0;                      // "Standard"
    int m_eDrawType = kStaticDrawNormal;
};

// Name tables of the Static.
const QString& StaticSubTypeToName(int value);
bool NameToStaticSubType(const QString& name, int& value);
const QString& StaticDrawTypeToName(int value);
bool NameToStaticDrawType(const QString& name, int& value);
