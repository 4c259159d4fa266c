#pragma once

// The narrow faces through which the checker reaches the windows and documents above it: the
// form document whose filing XML it checks, the list control that shows the findings and the
// test-report dialog. The form library and the report dialog implement them; tests use stubs.

#include <QString>

#include <memory>

class ICheckListControl;
class SAX2XMLHandler;
class XMLNode;
class XMLTree;

// A node of the form document's node tree as the checker reaches it: a head control, or a
// group node of the request. The document owns it.
class IFormNode
{
public:
    virtual ~IFormNode() = default;
    // True when every child control of the node is empty.
    virtual bool IsEmpty() const = 0;
    // A new element with the node's filing XML, made in the tree and attached to nothing: the
    // caller owns it (XMLTree::DeleteNode). Null when the node yields nothing.
    virtual XMLNode* BuildXML(XMLTree& tree) = 0;
    // The single-control check of the node: its XML schema-checked with the list, and without a
    // list its content rules in walk mode (this re-enters the checker); its structure-tree
    // icons follow the result. The severity.
    virtual int CheckXml(ICheckListControl* list) = 0;
    // Sets the node's state image in the structure tree (its parents recomputed).
    virtual void SetHeadStateImageIdx(int image) = 0;
};

// The state of a head search (FindFirstHead/FindNextHead): the name searched and whatever the
// document keeps to go on from where it stopped.
struct CFormHeadSearch
{
    QString name;
    int position = 0;
    std::shared_ptr<void> state;
};

// The form document as the checker reads it. The document owns its XML tree.
class IFormDocument
{
public:
    virtual ~IFormDocument() = default;
    // The form kind (0 company registration … 8 founding deed; see CXmlChecker::CheckContent).
    virtual int FormDocType() const = 0;
    // The form version of the document ("Version"); empty when unknown.
    virtual QString Version() const = 0;
    // The form version in which the document was first created ("OrigVersion"); empty when unknown.
    virtual QString OrigVersion() const = 0;
    // The local schema file path (in the "xsd" folder); empty when the document has none.
    virtual QString LocalSchemaPath() const = 0;
    // The tree that holds the document's filing XML nodes (and serialises them).
    virtual XMLTree& XmlTree() = 0;

    // The first head control (Head or SingleHead) whose XML name equals the name, in a
    // depth-first walk of the node tree; null when none (and for documents without controls).
    virtual IFormNode* FindFirstHead(CFormHeadSearch& search, const QString& xmlName)
    {
        search = CFormHeadSearch{xmlName, 0, {}};
        return nullptr;
    }
    // The next head of the search's name; null at the end.
    virtual IFormNode* FindNextHead(CFormHeadSearch&) { return nullptr; }
    // True for a company-form document whose structure tree window exists.
    virtual bool HasStructureTree() const { return false; }
    // The child of the request's node (the first child of the node-tree root) whose XML name
    // equals the name; null when none.
    virtual IFormNode* RequestChild(const QString&) { return nullptr; }
};

// One row of a findings list: item text (the section's element name), severity image
// (1 ok, 2 warning, 3 error), position ("rovat" or "rovat/sorszám") and message.
struct CCheckListRow
{
    QString text;
    int image = 0;
    QString position;
    QString message;
};

// The Hungarian text of the parser's "element '{0}' is not allowed for content model '{1}'".
// The control check recognises it by the part before ": '{1}'" (with {0} filled in), so the
// checker's message table and the control check share this one text.
inline constexpr char16_t kContentModelMessageHu[] = u"A(z) '{0}' elem nem érvényes tartalommodell esetén: '{1}'";
// The Hungarian text of the parser's "missing elements in content model '{0}'", which the
// control check tells apart the same way.
inline constexpr char16_t kMissingElementsMessageHu[] = u"hiányzó elemek a(z) '{0}' tartalommodellben";

// The report-style list with the columns "Rovat megnevezés", "Rovat/Alrovat", "Leírás".
class ICheckListControl
{
public:
    virtual ~ICheckListControl() = default;
    // Deletes every row.
    virtual void DeleteAllItems() = 0;
    // The number of rows.
    virtual int GetItemCount() const = 0;
    // Deletes the row at the index; false (nothing deleted) outside 0..count−1.
    virtual bool DeleteItem(int index) = 0;
    // Appends the row at the end.
    virtual void AppendRow(const CCheckListRow& row) = 0;
    // Redraws the list at once (update, erase, invalidate).
    virtual void Redraw() = 0;
};

// The test-report dialog as the checker drives it.
class ITestReportDlg
{
public:
    virtual ~ITestReportDlg() = default;
    // The dialog's handler face: it collects the schema messages of the report check.
    virtual SAX2XMLHandler& Handler() = 0;
    // Shows the serialised XML and resets the dialog's schema messages.
    virtual void SetXml(const QString& xml) = 0;
    // Moves the XML view to the first schema error (nothing when there was none).
    virtual void ShowFirstError() = 0;
    // The content list of the dialog; null when it has none.
    virtual ICheckListControl* ContentList() = 0;
};
