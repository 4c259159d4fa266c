#pragma once

// What the legal-representative commands (CLawyer) need of the program around them: the
// lawyer-data option, the designer mode, the common database and this computer's and user's
// names, and the open form documents with the members the lawyer's data is written through.
// The program installs one host; tests install a fake one.

#include <QString>

#include <memory>
#include <vector>

class QWidget;
class XMLNode;
class XMLTree;

// A section head or block of an open form.
class ILawyerFormNode
{
public:
    virtual ~ILawyerFormNode() = default;
    // True when the node's own value and every child are empty.
    virtual bool IsEmpty() const = 0;
    // The node's filing-XML element, owned by the caller; null when it builds none.
    virtual XMLNode* BuildXML(XMLTree& tree) = 0;
    // Loads the node's controls from an element (by XML name; missing values reset).
    virtual void SetFromXML(XMLTree& tree, const XMLNode* element) = 0;
    // The descendant at the "/"-separated path of XML names; null.
    virtual std::unique_ptr<ILawyerFormNode> FindByXmlPath(const QString& path) = 0;
    // Rebuilds the node's filing XML, runs the checker on it and updates the structure tree.
    virtual void CheckXml() = 0;
};

// An open form document (template 129). A form closed meanwhile answers as an empty one.
class ILawyerForm
{
public:
    virtual ~ILawyerForm() = default;
    virtual int FormDocType() const = 0;
    virtual bool IsReadOnly() const = 0;
    // Set when the document was saved or reset or a page was added or removed; cleared when a
    // filing XML was read into it.
    virtual bool IsSaved() const = 0;
    virtual QString Title() const = 0;
    // The document's version (dotted text).
    virtual QString Version() const = 0;
    // The document's own XML tree (translating); the nodes above are built and read with it.
    virtual XMLTree* Xml() = 0;
    // The first section head with that XML name; null.
    virtual std::unique_ptr<ILawyerFormNode> FindFirstHead(const QString& xmlName) = 0;
    // Repaints the current page at once when it holds a control of that name.
    virtual void RepaintIfShown(const QString& controlName) = 0;
};

class ILawyerHost
{
public:
    virtual ~ILawyerHost() = default;
    // The lawyer-data option (command 32887).
    virtual bool LawyerOption() const = 0;
    virtual bool DesignerMode() const = 0;
    // While the toolbars are being customised no lawyer menu is shown (never, by default).
    virtual bool ToolbarCustomizing() const { return false; }
    virtual QString CommonDbPath() const = 0;
    virtual QString ComputerName() const = 0;
    virtual QString UserName() const = 0;
    // The open form documents, in the template's order.
    virtual std::vector<std::unique_ptr<ILawyerForm>> OpenForms() = 0;
    // The parent of the data dialog (null: none).
    virtual QWidget* DialogParent() const = 0;
};
