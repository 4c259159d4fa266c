#pragma once

// CVyxCtrlDialog: a field whose value is edited in a dialog (33128). Its one kind, "Address",
// holds a structured address ("tc:TagoltCím" with its prefixed parts) and shows it as one line;
// a click opens the structured-address dialog over the field. It writes nothing into the filing
// XML.

#include "controls/VyxCtrlTypes.h"

#include <functional>

class CTagoltcimPropertyDlg;

class CVyxCtrlDialog : public CVyxCtrlNoValue
{
public:
    // Grid property ids of the dialog field.
    enum : int
    {
        kPropCaption = 67,
        kPropFont = 68,
        kPropHAlign = 69,
        kPropVAlign = 70,
    };

    // Both alignments 0 and an empty address.
    CVyxCtrlDialog(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // The base, default text, SubType, alignments and a deep copy of the address (the empty one
    // when the source has none) with its value text. Registered with the page.
    CVyxCtrlDialog(const CVyxCtrlDialog& source, CDocPageSettings* page);
    // Frees the address through the control's XML tree.
    ~CVyxCtrlDialog() override;

    // Forgets the last built element; no element.
    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;
    // "Default", "Font", "Alignment", "States" after the common part.
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;
    // Opens the address dialog; true.
    bool OnClicked() override;
    bool SetActive(bool active) override
    {
        (void)active;
        return false;
    }
    bool IsChanged() const override { return m_strValue != m_strDefault; }
    QString GetDefault() const override { return m_strDefault; }
    void SetDefault(const QString& text) override { m_strDefault = text; }
    QString GetValue() const override { return m_strValue; }
    // "Default" and "Value" holding a copy of the address.
    XMLNode* WriteData() override;
    // "Default" sets the default text; "Value" replaces the address by a copy of its first
    // element (bare names get their prefixes) or by the empty address.
    void ReadData(const XMLNode* element) override;
    // The base's, the default text, and a copy of the other field's address.
    void CopyData(const CVyxCtrl& source) override;
    bool GetXmlText(QString& text) const override
    {
        text = m_strValue;
        return true;
    }
    void DisableEdit(bool disable) override
    {
        (void)disable;
        m_bEnEdit = false;
    }

    // Runs the address dialog at the field: only IDOK stores (a copy of the returned
    // "tc:TagoltCím"); the page window's edit ends in every case. True.
    bool EditAddress();
    // The value text: the one-line address, or the default text when it has none.
    void UpdateValueText(const XMLNode* address);
    // Builds the empty address when there is none; empties the value text.
    void CreateEmptyAddress();
    // Only traces: the page's end of editing calls it.
    void EndEdit();
    // The address element (owned by the control); null only transiently.
    const XMLNode* Address() const { return m_pAddress; }

    // Runs the dialog in place of its own modal loop (tests script it); unset: exec().
    static std::function<int(CTagoltcimPropertyDlg& dialog)> s_runHook;

    QString m_strDefault;
    QString m_strValue;
    int m_eSubType = 0; // "Address"

private:
    void SetAddressCopy(const XMLNode* source);
    void FreeAddress();

    XMLNode* m_pAddress = nullptr;
};
