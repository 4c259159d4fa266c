#pragma once

// The form document as the checker sees it: CFormDocChecker implements the checker's
// IFormDocument over a CKvrEditorDoc (form kind, versions, schema path, XML tree, heads by XML
// name, the request node's children, the structure tree) and hands out the document's nodes as
// IFormNode. It also runs the control check of a head (the filing XML of the head's path from
// the document root, schema-checked, then its content rules in walk mode), the check the
// checker itself re-enters for the VAT statement, the small-taxpayer refresh and the company
// identifier of a change registration.

#include "validation/CheckerInterfaces.h"

#include <QString>

#include <memory>
#include <unordered_map>

class CKvrEditorDoc;
class CKvrNode;
class CVyxCtrl;
class CXmlChecker;
class IStructureTree;
class XMLNode;
class XMLTree;

class CFormDocChecker : public IFormDocument
{
public:
    // The document and the checker are not owned and must outlive the adapter.
    explicit CFormDocChecker(CKvrEditorDoc& doc);
    CFormDocChecker(CKvrEditorDoc& doc, CXmlChecker& checker);
    ~CFormDocChecker() override;
    CFormDocChecker(const CFormDocChecker&) = delete;
    CFormDocChecker& operator=(const CFormDocChecker&) = delete;

    // The structure tree whose images the checks set; null when its window does not exist.
    void SetStructureTree(IStructureTree* tree) { m_pTree = tree; }
    IStructureTree* StructureTree() const { return m_pTree; }
    CKvrEditorDoc& Document() const { return m_doc; }

    // ---- IFormDocument
    int FormDocType() const override;
    QString Version() const override;
    QString OrigVersion() const override;
    QString LocalSchemaPath() const override;
    XMLTree& XmlTree() override;
    IFormNode* FindFirstHead(CFormHeadSearch& search, const QString& xmlName) override;
    IFormNode* FindNextHead(CFormHeadSearch& search) override;
    bool HasStructureTree() const override;
    IFormNode* RequestChild(const QString& name) override;

    // The checker's face of a node of this document (made once, kept while the adapter lives);
    // null for a null node.
    IFormNode* NodeOf(CKvrNode* node);

    // The control check of a node: the filing XML of the path from the document root to the
    // node is built and schema-checked; with a list the content rules list their rows there,
    // without one they run in walk mode. The node's state image follows the result (4 when a
    // deleted sub-section was skipped, a warning the user hides shows as ok). The severity; 0
    // when nothing was built.
    int CheckControl(CKvrNode* node, ICheckListControl* list);
    // The content rules of the whole filing XML (report rows into the list); 0 when the
    // document builds nothing or its kind has no rules.
    int CheckDocumentContent(ICheckListControl* list, bool walk);

private:
    class CNodeFace;

    CKvrEditorDoc& m_doc;
    CXmlChecker& m_checker;
    IStructureTree* m_pTree = nullptr;
    std::unordered_map<CKvrNode*, std::unique_ptr<CNodeFace>> m_Faces;
};

// The control check of a form control as the pages start it: the control's document (the root
// of its node tree) is checked through a CFormDocChecker with theXmlChecker. Nothing (0) when
// the control has no document or the checker is not initialised.
int KvrCheckControlXml(CVyxCtrl* control, ICheckListControl* list, IStructureTree* tree = nullptr);
