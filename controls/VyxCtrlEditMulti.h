#pragma once

// CVyxCtrlEditMulti: the free-text field of several lines ("MultiEdit", 32839). It holds one text,
// edited in a multi-line CColorEdit over the field (Enter makes a new line), painted with word
// wrap and written trimmed into the filing XML as the element's text. No chain, no lookup and no
// number handling.

#include "controls/VyxCtrlTypes.h"
#include "widgets/ColorEdit.h"

#include <QPointer>

#include <cstdint>

class CVyxCtrlEditMulti : public CVyxCtrlEditorOwner
{
public:
    // Designer grid ids of the field's own rows.
    enum GridId : int
    {
        kMultiGridDefault = 94,
        kMultiGridFont = 95,
        kMultiGridHAlign = 96,
        kMultiGridTextLength = 97,
    };
    // The editor's background, RGB(255, 255, 192) as a COLORREF.
    static constexpr std::uint32_t kMultiEditorBackground = 0xC0FFFF;
    // The window style of a new field: WS_CHILD | WS_VISIBLE | WS_TABSTOP.
    static constexpr std::uint32_t kMultiStyle = 0x50010000;

    CVyxCtrlEditMulti(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (a working page built from a template): default, value, text length
    // and SubType; no editor. Registered with the page.
    CVyxCtrlEditMulti(const CVyxCtrlEditMulti& source, CDocPageSettings* page);
    // An open editor is let go (no more calls to this field) and deleted later.
    ~CVyxCtrlEditMulti() override;

    // ---- node and base operations
    // With all (names only): an empty element named XmlTagName. Otherwise an element holding the
    // trimmed value when it is required (Required, RequiredIsNotEmpty), filled or marked; an
    // empty one never on company request forms.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    // The element's text becomes the value; the page is marked modified.
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    // The editor follows the field's rectangle and font at the zoom.
    void SetZoom(double zoom) override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    XMLNode* WriteDefinition() override;
    // Default, Caption, Font (cleared first; FaceName at most 31 units), Alignment, TextLength,
    // SubType (unknown: "Standard"); registers with the page.
    void ReadDefinition(const XMLNode* element) override;
    // False with an open editor, in designer mode, read-only or not editable; else opens it.
    bool OnClicked() override;
    void ClearValue() override;
    bool SetActive(bool active) override;
    XMLNode* WriteData() override;
    // "Value" (an empty one empties the field).
    void ReadData(const XMLNode* element) override;
    void CopyData(const CVyxCtrl& source) override;
    bool SetFullValue(const QString& text) override;
    // The trimmed value when XmlTagName is set.
    bool GetXmlText(QString& text) const override;

    // ---- designer (ids 94–97)
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;

    // ---- the field's own operations
    // Opens the in-place editor; false when read-only, not editable or without a page window.
    bool Edit();
    // Closes the editor and keeps its text as typed (not trimmed). Nothing without an editor.
    void EndEdit();
    // A given LOGFONT replaces the field's; the open editor's font is made again at the zoom.
    void SetEditFont(const CLogFont* font);

    // ---- IColorEditOwner (the rest: CVyxCtrlEditorOwner)
    int OwnerCtrlType() const override { return m_nType; }
    void OnEditChanged() override {}
    // The editor's font command: the chosen font becomes the field's LOGFONT.
    void SetEditFont(const QFont& font) override;
    bool OwnerHScroll() const override { return false; }
    int OwnerDrawType() const override { return 0; }
    bool OwnerKeyDown(CColorEdit* editor, int key, Qt::KeyboardModifiers modifiers) override;

    // ---- data
    QPointer<CColorEdit> m_pEditor; // the open in-place editor; null once closed or destroyed
    int m_nTextLength = 0;          // editor limit; 0 = the editor's own maximum
    int m_eSubType = 0;             // "Standard"

private:
    void ApplyEditorFont();
};

// The SubType names of the multi-line field: "Standard" = 0. A name of an unknown number is empty.
const QString& EditMultiSubTypeToName(int value);
bool NameToEditMultiSubType(const QString& name, int& value);
