#pragma once

// Set-up of the form benchmarks: a 96-dpi page window that answers the controls' questions and
// records nothing but the current control, optionally with a widget for the editors; the A4 page
// most of them fill; and a control made and registered on a page without a window.

#include "controls/IPageWindow.h"
#include "controls/VyxCtrlTypes.h"
#include "controls/VyxRect.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"

#include <QWidget>

#include <memory>

class CBenchPageWindow : public IPageWindow
{
public:
    // withWidget: a host widget for the editors (a designer run needs none); keepCurrent: the
    // current control is remembered (otherwise it stays null).
    explicit CBenchPageWindow(bool withWidget = true, bool keepCurrent = true)
        : widget(withWidget ? std::make_unique<QWidget>() : nullptr), m_keepCurrent(keepCurrent)
    {
    }

    QWidget* HostWidget() const override { return widget.get(); }
    CKvrEditorDoc* GetDocument() const override { return doc; }
    CVyxCtrl* GetControl(std::uint16_t id) const override { return page ? page->FindControlByID(id) : nullptr; }
    CVyxCtrl* GetCurrentControl() const override { return current; }
    void SetCurrentControl(CVyxCtrl* c) override
    {
        if (m_keepCurrent)
            current = c;
    }
    bool EndEdit(bool) override { return true; }
    void SetCurrentPageModified(bool) override {}
    int ScaleFontHeight(int h, bool) const override { return h; }
    int LogicalDpiX() const override { return 96; }
    int LogicalDpiY() const override { return 96; }
    void InvalidateRect(const CVyxRect&, bool) override {}
    void SendCommand(int) override {}
    void OnKeyDown(int, int, int) override {}
    void ChangeRect(CVyxCtrl*) override {}

    // Adds page 0 of A4 size to the document as this window's page; the widget (when there is
    // one) gets the page's size at 96 dpi.
    CDocPageSettings* AddA4Page(CKvrEditorDoc& document)
    {
        page = new CDocPageSettings(0, &document, nullptr);
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        document.AddDocumentPage(page);
        doc = &document;
        if (widget)
            widget->resize(800, 1130);
        return page;
    }

    std::unique_ptr<QWidget> widget;
    CKvrEditorDoc* doc = nullptr;
    CDocPageSettings* page = nullptr;
    CVyxCtrl* current = nullptr;

private:
    bool m_keepCurrent;
};

// A control of type T with the id (page 0 in its control reference), the XML name and tag type,
// registered on the page.
template <typename T>
T* BenchMakeControl(CDocPageSettings* page, int id, const QString& xmlName, int tagType = kTagNormal)
{
    auto* control = new T(nullptr, page, std::uint16_t(id), -1);
    control->m_ControlId = CKvrNode::ControlId(std::uint16_t(id), 0);
    control->m_strXmlName = xmlName;
    control->m_eXmlTagType = tagType;
    page->AddControl(control);
    return control;
}
