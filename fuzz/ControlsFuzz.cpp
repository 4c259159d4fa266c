// Feeds arbitrary "Control" and "ControlData" elements to the control factory and the readers and
// writers of the form controls, in designer and in filling mode, with and without a page.

#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Host for the controls under test, with no widget behind it: lookups find no control, edits end
// at once, and redraw or command calls do nothing. Only the document is real.
class CFuzzPageWindow : public IPageWindow
{
public:
    QWidget* HostWidget() const override { return nullptr; }
    CKvrEditorDoc* GetDocument() const override { return doc; }
    CVyxCtrl* GetControl(std::uint16_t) const override { return nullptr; }
    CVyxCtrl* GetCurrentControl() const override { return nullptr; }
    void SetCurrentControl(CVyxCtrl*) override {}
    bool EndEdit(bool) override { return true; }
    void SetCurrentPageModified(bool) override {}
    int ScaleFontHeight(int height, bool) const override { return height; }
    int LogicalDpiX() const override { return 96; }
    int LogicalDpiY() const override { return 120; }
    void InvalidateRect(const CVyxRect&, bool) override {}
    void SendCommand(int) override {}
    void OnKeyDown(int, int, int) override {}
    void ChangeRect(CVyxCtrl*) override {}

    // Borrowed, not owned: ControlsFuzzOne points it at its local document before the control is
    // created.
    CKvrEditorDoc* doc = nullptr;
};

void ControlsFuzzOne(const XMLTree& tree, XMLNode* element, bool withPage, std::uint8_t flags)
{
    // Declared first so that it is destroyed last, after the window that points to it and after a
    // control held without a page.
    CKvrEditorDoc doc;
    // The whole byte is used, so the kind is tied to the other choices: 71 gives kind 1 in
    // designer mode, a page for root and children alike, 77 as the last factory argument and zoom
    // 0.75.
    doc.m_eFormDocType = flags % 10;
    CFuzzPageWindow window;
    window.doc = &doc;
    CDocPageSettings* page = nullptr;
    if (withPage) {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 29700;
        page->m_nPageId = 1;
        doc.AddDocumentPage(page);
    }
    CVyxCtrl* control = CVyxCtrl::CreateFromXml(&window, page, element, 0, (flags & 0x40) ? 77 : 0);
    if (!control)
        return;
    // Without a page nobody owns it; with one the page does.
    std::unique_ptr<CVyxCtrl> owned(page ? nullptr : control);
    // The same element serves as definition and as data, so one input reaches both readers.
    control->ReadData(element);
    control->SetZoom((flags & 0x80) ? 2.5 : 0.75);
    (void)control->GetRect();
    control->SetRect({1, 2, 3, 4});
    (void)control->GetName();
    control->AddXmlPrefix(QStringLiteral("cgt:"));
    // Both trees are written after the zoom, rectangle and prefix changes, and belong to this
    // function, which must delete them.
    XMLNode* definition = control->WriteDefinition();
    XMLNode* data = control->WriteData();
    QString text;
    tree.ToString(definition, text, {}, {}, -1);
    tree.ToString(data, text, {}, {}, -1);
    tree.DeleteNode(definition);
    tree.DeleteNode(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    g_bDesignerMode = flags & 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const XMLTree& tree = XMLTree::Shared();
    XMLNode* root = nullptr;
    if (tree.Parse(text, root) == 0 && root) {
        ControlsFuzzOne(tree, root, flags & 2, flags);
        // Only direct children are tried, and those that are not elements count towards the
        // sixteen too.
        for (int i = 0; i < root->GetChildCount() && i < 16; ++i) {
            XMLNode* child = root->GetChild(i);
            if (child && child->IsElement())
                ControlsFuzzOne(tree, child, flags & 4, flags);
        }
    }
    tree.DeleteNode(root);
    // The flag is global and the process goes on to further inputs, so it is put back.
    g_bDesignerMode = false;
    return 0;
}
