#pragma once

// The ten control types. Each class carries its constructor defaults and the members the pages
// and the node tree read; their own editing, drawing and XML come with each type's own work.

#include "controls/VyxCtrl.h"

#include <QList>

class QWidget;

// A type with a text value and a default text (the base of the thin value types).
class CVyxCtrlTextValue : public CVyxCtrl
{
public:
    using CVyxCtrl::CVyxCtrl;
    CVyxCtrlTextValue(const CVyxCtrlTextValue& source, CDocPageSettings* page);

    void ResetToDefault() override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    bool OnClicked() override;
    void ClearValue() override;
    bool IsChanged() const override;
    // The common part, then registration with the page.
    void ReadDefinition(const XMLNode* element) override;
    QString GetDefault() const override { return m_strDefault; }
    void SetDefault(const QString& text) override { m_strDefault = text; }
    QString GetValue() const override { return m_strValue; }
    void SetValue(const QString& text) override { m_strValue = text; }
    bool IsDefault() const override;
    void DisableEdit(bool disable) override;

    QString m_strDefault;
    QString m_strValue;
};

// Combo box (32841).
class CVyxCtrlCombo : public CVyxCtrlTextValue
{
public:
    CVyxCtrlCombo(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlCombo(const CVyxCtrlCombo& source, CDocPageSettings* page);

    int m_nTreeLabelOwner = 0;
    QWidget* m_pEditor = nullptr;
};

// A type whose value is the checked state (Check and Radio).
class CVyxCtrlCheckValue : public CVyxCtrl
{
public:
    using CVyxCtrl::CVyxCtrl;
    CVyxCtrlCheckValue(const CVyxCtrlCheckValue& source, CDocPageSettings* page);

    void ResetToDefault() override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    bool OnClicked() override;
    void ClearValue() override;
    bool SetActive(bool active) override;
    void ReadDefinition(const XMLNode* element) override;
    bool IsChanged() const override { return m_bChecked != m_bDefault; }
    QString GetDefault() const override;
    void SetDefault(const QString& text) override;
    QString GetValue() const override;
    void SetValue(const QString& text) override;
    bool IsDefault() const override { return m_bChecked == m_bDefault; }
    void DisableEdit(bool disable) override;

    bool m_bDefault = false;
};

// Radio button (32843).
class CVyxCtrlRadio : public CVyxCtrlCheckValue
{
public:
    CVyxCtrlRadio(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlRadio(const CVyxCtrlRadio& source, CDocPageSettings* page);

    void SetPageNumber(std::uint16_t page) override;

    int m_nLineWidth = 25;
    CKvrNode::ControlId m_idNext{};
    CKvrNode::ControlId m_idPrev{};
    CKvrNode::ControlId m_idConnected{};
    CKvrNode::ControlId m_idConnectedEdit{};
    CKvrNode::ControlId m_idConnectedFrom{}; // back link; never saved
    CKvrNode::ControlId m_idCooperate{};
    QString m_strCaption;
    int m_eKind = 0; // 0 "Standard", 1 "Underscore", 2 "Text"
};

// Date field (32844).
class CVyxCtrlDate : public CVyxCtrlTextValue
{
public:
    CVyxCtrlDate(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlDate(const CVyxCtrlDate& source, CDocPageSettings* page);

    void SetPageNumber(std::uint16_t page) override;

    CKvrNode::ControlId m_idConnectedNext{};
    CKvrNode::ControlId m_idConnectedPrev{};
    bool m_bReEdit = false; // the page activates this field again on the next Tab or click
    int m_nTreeLabelOwner = 0;
    QWidget* m_pEditor = nullptr;
};

// A type without a value (Group, Picture, Dialog).
class CVyxCtrlNoValue : public CVyxCtrl
{
public:
    using CVyxCtrl::CVyxCtrl;
    CVyxCtrlNoValue(const CVyxCtrlNoValue& source, CDocPageSettings* page);

    void ResetToDefault() override {}
    void ReadDefinition(const XMLNode* element) override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    bool OnClicked() override { return false; }
    void ClearValue() override {}
    bool IsChanged() const override { return false; }
    QString GetDefault() const override { return {}; }
    void SetDefault(const QString&) override {}
    QString GetValue() const override { return {}; }
    void SetValue(const QString&) override {}
    bool IsDefault() const override { return true; }
    void DisableEdit(bool disable) override;
};

// Group / info box (32845).
class CVyxCtrlGroup : public CVyxCtrlNoValue
{
public:
    enum SubType : int
    {
        kInfoBlock = 0,
        kControlBlock = 1,
    };

    CVyxCtrlGroup(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlGroup(const CVyxCtrlGroup& source, CDocPageSettings* page);

    int m_eSubType = kInfoBlock;
    QString m_strFootNote; // RTF
};

// Dialog field (33128).
class CVyxCtrlDialog : public CVyxCtrlNoValue
{
public:
    CVyxCtrlDialog(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    CVyxCtrlDialog(const CVyxCtrlDialog& source, CDocPageSettings* page);

    int m_eSubType = 0; // 0 "Address"
};

// The text field has its own header; the pages and the document reach it through this one.
#include "controls/VyxCtrlEdit.h"
// The check box, the static text and the picture likewise.
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlStatic.h"
// The multi-line text field likewise.
#include "controls/VyxCtrlEditMulti.h"
