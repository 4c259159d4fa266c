#pragma once

// The form document as the test-report dialog reaches it: CTestReportNavigator implements the
// dialog's ITestReportNavigator over a CKvrEditorDoc. Nodes handed out are the document's
// CKvrNode pointers, tree items its structure tree's handles. The dialog may outlive the
// document: the document's destructor tells every navigator over it, which then answers
// HasDocument false and does nothing more.

#include "validation/gui/ITestReportNavigator.h"

#include <functional>

class CKvrEditorDoc;
class CKvrNode;
class IStructureTree;

class CTestReportNavigator : public ITestReportNavigator
{
public:
    // What the program adds: bringing the document's frame to the front and sending a page
    // command through the main frame (false when the main frame did not take it, say because
    // another document's frame is the active one). Without them the frame is left alone and page
    // commands go straight to the document's page window.
    struct Hooks
    {
        std::function<void(CKvrEditorDoc& doc)> activateFrame;
        std::function<bool(CKvrEditorDoc& doc, int command)> sendPageCommand;
    };

    explicit CTestReportNavigator(CKvrEditorDoc& doc, Hooks hooks = {});
    ~CTestReportNavigator() override;
    CTestReportNavigator(const CTestReportNavigator&) = delete;
    CTestReportNavigator& operator=(const CTestReportNavigator&) = delete;

    // The document's destructor calls it: every navigator over the document forgets it.
    static void DocumentGone(const CKvrEditorDoc* doc);

    bool HasDocument() const override { return m_pDoc != nullptr; }
    int FormDocType() const override;
    bool HasStructureTree() const override;
    void ActivateFrame() override;

    QList<Node> FindHeads(const QString& xmlName) override;
    bool SorszamText(Node head, QString& text) override;
    Node Subhead(Node head) override;
    Node FindByXmlPath(Node node, const QString& path) override;
    QString XmlText(Node node) override;
    int PageNumber(Node node) override;
    int XmlTagType(Node node) override;

    TreeItem TreeItemOf(Node node) override;
    QList<TreeItem> TreeChildren(TreeItem item) override;
    QString TreeItemText(TreeItem item) override;
    Node TreeItemControl(TreeItem item) override;

    void GoToControl(Node control) override;
    void SendPageCommand(int command) override;

private:
    // The document's structure tree when it shows one; null otherwise.
    IStructureTree* Tree() const;

    CKvrEditorDoc* m_pDoc;
    Hooks m_Hooks;
};
