#pragma once

// The narrow face of the form document through which a click in the test report leads the user
// to a field: head controls by XML name, their sub-section number and sub-head, descent by XML
// path, the structure tree, pages and the document's frame. The forms library implements it over
// its document; tests use a fake. Node and tree-item handles are opaque.

#include <QList>
#include <QString>

#include <functional>

class CTestReportDlg;
class QWidget;

class ITestReportNavigator
{
public:
    using Node = const void*;     // a control node of the document; null = none
    using TreeItem = const void*; // an item of the document's structure tree; null = none

    virtual ~ITestReportNavigator() = default;

    // False once the document is gone: clicks then do nothing.
    virtual bool HasDocument() const = 0;
    // The document's form kind (FormDocType).
    virtual int FormDocType() const = 0;
    // True for a document that shows a structure tree (the company-request document).
    virtual bool HasStructureTree() const = 0;
    // Brings the document's frame to the front when it is not the active one.
    virtual void ActivateFrame() = 0;

    // Every head control (Head or SingleHead) with that XML name, depth first; empty when none.
    virtual QList<Node> FindHeads(const QString& xmlName) = 0;
    // The value text of the head's sub-section number control ("sorszám"); false when the head
    // has no such control.
    virtual bool SorszamText(Node head, QString& text) = 0;
    // The head's sub-head (its child named "Alrovat…" or "…:Alrovat…"); null when none.
    virtual Node Subhead(Node head) = 0;
    // The descendant reached through the '/'-separated XML names; null when a name is not found.
    virtual Node FindByXmlPath(Node node, const QString& path) = 0;
    // The control's text as written into the filing XML; empty for a node that is no control.
    virtual QString XmlText(Node node) = 0;
    // The control's page number.
    virtual int PageNumber(Node node) = 0;
    // The control's XmlTagType (0 Head, 1 SingleHead, 2 HeadSequence, …); 0 for no control.
    virtual int XmlTagType(Node node)
    {
        (void)node;
        return 0;
    }

    // The node's item in the structure tree; null when it has none.
    virtual TreeItem TreeItemOf(Node node) = 0;
    virtual QList<TreeItem> TreeChildren(TreeItem item) = 0;
    virtual QString TreeItemText(TreeItem item) = 0;
    // The control an item stands for; null when the item's data is not a control.
    virtual Node TreeItemControl(TreeItem item) = 0;

    // Shows the control in the page view (switches to its page and scrolls its head into view).
    virtual void GoToControl(Node control) = 0;
    // Sends a page command (0x4000 + page number) to the main frame.
    virtual void SendPageCommand(int command) = 0;
};

// How the form document makes its report dialog: the program installs a maker at start-up (the
// dialog lives in a library above the form document). The dialog takes the navigator over and is
// a child of the frame; empty when no maker is installed.
using TestReportDlgMaker = std::function<CTestReportDlg*(ITestReportNavigator* navigator, QWidget* frame)>;
inline TestReportDlgMaker& TestReportDlgFactory()
{
    static TestReportDlgMaker maker;
    return maker;
}
