#pragma once

// The ten control types. Each class carries its constructor defaults and the members the pages
// and the node tree read; their own editing, drawing and XML come with each type's own work.

#include "controls/VyxCtrl.h"

#include "widgets/ColorEdit.h"

#include <QList>

class QPainter;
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
    // Saved data: the base element with one child "Value", "1" when checked, else "0"; reading
    // takes the state from a first child "Value"; a copy takes the other control's state.
    XMLNode* WriteData() override;
    void ReadData(const XMLNode* element) override;
    void CopyData(const CVyxCtrl& source) override;

    // Shared by the check box and the radio option (VyxCtrlCheckValue.cpp).
    // The "Caption", "Font" and "Alignment" children of a caption kind's "SubType" element.
    void WriteCaptionParts(XMLNode* subType, const QString& caption) const;
    // Reads them back: the caption from "Caption", the LOGFONT from "Font" (zeroed first, each
    // attribute when present, the face cut to 31), the alignments from "Alignment".
    void ReadCaptionParts(const XMLNode* subType, QString& caption);
    // Draws the face of a box or option: 0 the cross, 1 the underline, 2 the caption
    // ("unticked|ticked" or one text shown when ticked). Designer mode: a selected control
    // shows its underline or the caption's first part (designerName when the caption is
    // empty); an unselected one a light-grey box with the cross. virtualFrame draws a white
    // box with a 2-pixel outline before the cross. The caller has run the base Draw.
    void DrawCheckFace(QPainter& painter, int face, const QString& caption, int lineWidth, int outputKind,
                       const QString& designerName, bool virtualFrame = false);

    bool m_bDefault = false;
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

// The base of the fields that open a CColorEdit over themselves (the text, multi-line and date
// fields): the editor's owner callbacks that are the same for all of them, the field's font and
// the page window's services.
class CVyxCtrlEditorOwner : public CVyxCtrlTextValue, public IColorEditOwner
{
public:
    using CVyxCtrlTextValue::CVyxCtrlTextValue;

    // ---- IColorEditOwner
    // The font of m_lf at its height.
    QFont OwnerFont() const override;
    // The page window's services; each does nothing without a page window.
    bool HasPageWindow() const override { return m_pParentWnd != nullptr; }
    void PageEndEdit() override;
    void PageModified() override;
    void PageTab(Qt::KeyboardModifiers modifiers) override;
    void PagePostCommand(int commandId) override;
    // The field itself becomes current: the editor's window id names no control.
    void MakeOwnerCurrent() override;
    bool OwnerIsCompanyRequestForm() const override;

    // The editor's rectangle: the field at the zoom, one pixel larger on every side.
    CVyxRect EditorRect() const;
    // The editor's font height: the page window's text-size rule of the stored height × zoom
    // (from the stored height each time, so the zoom is applied exactly once).
    int EditorFontHeight() const;
};

// The text field has its own header; the pages and the document reach it through this one.
#include "controls/VyxCtrlEdit.h"
// The check box, the static text and the picture likewise.
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlStatic.h"
// The radio option, the group, the date and the multi-line fields likewise.
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEditMulti.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlRadio.h"
// The combo and the dialog field likewise.
#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDialog.h"
