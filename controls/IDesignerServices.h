#pragma once

// What the controls' designer operations need of the program: the property grid of the
// designer's properties pane (and showing that pane), the record of the control whose
// properties it shows, the designer's structure tree, a document's own structure tree and the
// filing-XML checker. The program installs one object at start-up; without it the designer
// operations do nothing.

#include <QStringList>

#include <functional>

class CKvrEditorDoc;
class CMFCPropertyGridCtrlX;
class CVyxCtrl;
class ICheckListControl;
class IStructureTree;
class XMLNode;

// The filing-XML checker as the control check uses it (the program fills it with CXmlChecker).
class IControlChecker
{
public:
    virtual ~IControlChecker() = default;
    // Schema check (and, with a list, the content rules into it) of the built XML; the highest
    // severity.
    virtual int CheckXml(XMLNode* root, CKvrEditorDoc* doc, ICheckListControl* list) = 0;
    // The schema messages the last CheckXml collected, in order.
    virtual QStringList SchemaMessages() const = 0;
    // The content rules in their quick form, without a list: 1 correct, 2 warning, 3 error, 0.
    virtual int CheckContentQuick(XMLNode* root, CKvrEditorDoc* doc) = 0;
    // True when the last content check met a section marked Törölve="true".
    virtual bool MetDeletedSection() const = 0;
    // Clears that record before a check, so that a check running no content rule reports none.
    virtual void ForgetDeletedSection() {}
    // The application's ShowWarning setting.
    virtual bool ShowWarning() const = 0;
};

class IDesignerServices
{
public:
    virtual ~IDesignerServices() = default;
    // The designer's property grid; null when the program shows none.
    virtual CMFCPropertyGridCtrlX* PropertyGrid() const = 0;
    // The pane's XML properties grid; null when the program shows none.
    virtual CMFCPropertyGridCtrlX* XmlPropertyGrid() const { return nullptr; }
    // The control whose properties the grid shows; null when none.
    virtual CVyxCtrl* ShownControl() const = 0;
    virtual void SetShownControl(CVyxCtrl* control) = 0;
    // The designer's structure tree ("XML struktúra"); null when none.
    virtual IStructureTree* StructureTree() const = 0;
    // The document's own structure tree (company-form documents whose frame has one); null.
    virtual IStructureTree* DocumentStructureTree(CKvrEditorDoc* doc) const = 0;
    // The checker of the control check; null: the check does nothing.
    virtual IControlChecker* Checker() const = 0;
    // Shows the program's properties pane; nothing when the program has none.
    virtual void ShowPropertiesPane() {}
};

// The installed services; null before the program installs them (and in most tests).
IDesignerServices* DesignerServices();
// Installs the services (null uninstalls); the caller keeps ownership.
void SetDesignerServices(IDesignerServices* services);

// A plain services object with settable parts: the program's designer and the tests use it.
class CDesignerServices : public IDesignerServices
{
public:
    CMFCPropertyGridCtrlX* PropertyGrid() const override { return grid; }
    CMFCPropertyGridCtrlX* XmlPropertyGrid() const override { return xmlGrid; }
    CVyxCtrl* ShownControl() const override { return shown; }
    void SetShownControl(CVyxCtrl* control) override { shown = control; }
    IStructureTree* StructureTree() const override { return tree; }
    // The tree set below, else the company-form document's own tree (null for other documents).
    IStructureTree* DocumentStructureTree(CKvrEditorDoc* doc) const override;
    IControlChecker* Checker() const override { return checker; }
    void ShowPropertiesPane() override
    {
        if (showPropertiesPane)
            showPropertiesPane();
    }

    CMFCPropertyGridCtrlX* grid = nullptr;
    CMFCPropertyGridCtrlX* xmlGrid = nullptr;
    CVyxCtrl* shown = nullptr;
    IStructureTree* tree = nullptr;
    IStructureTree* documentTree = nullptr;
    IControlChecker* checker = nullptr;
    std::function<void()> showPropertiesPane;
};
