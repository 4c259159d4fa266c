#include "document/FormDocChecker.h"

#include "controls/VyxCtrl.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/IStructureTree.h"
#include "pages/KvrNode.h"
#include "validation/CXmlChecker.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

// One node of the document as the checker reaches it.
class CFormDocChecker::CNodeFace : public IFormNode
{
public:
    CNodeFace(CFormDocChecker& owner, CKvrNode* node) : m_owner(owner), m_pNode(node) {}

    bool IsEmpty() const override { return m_pNode->IsEmpty(); }
    // Built alone: no context element, no full build, so a path mark left on the node's
    // branch is not followed.
    XMLNode* BuildXML(XMLTree& tree) override
    {
        m_pNode->m_pCurrentChild = nullptr;
        return m_pNode->BuildXML(tree, nullptr, false);
    }
    int CheckXml(ICheckListControl* list) override { return m_owner.CheckControl(m_pNode, list); }
    void SetHeadStateImageIdx(int image) override { m_pNode->SetHeadStateImageIdx(m_owner.m_pTree, image); }

private:
    CFormDocChecker& m_owner;
    CKvrNode* m_pNode;
};

CFormDocChecker::CFormDocChecker(CKvrEditorDoc& doc) : CFormDocChecker(doc, theXmlChecker) {}

CFormDocChecker::CFormDocChecker(CKvrEditorDoc& doc, CXmlChecker& checker) : m_doc(doc), m_checker(checker) {}

CFormDocChecker::~CFormDocChecker()
{
    // A checker that still points at this adapter would reach a freed document face.
    if (m_checker.m_pDoc == this)
        m_checker.m_pDoc = nullptr;
}

int CFormDocChecker::FormDocType() const { return m_doc.m_eFormDocType; }

QString CFormDocChecker::Version() const { return m_doc.m_strVersion; }

QString CFormDocChecker::OrigVersion() const { return m_doc.m_strOrigVersion; }

QString CFormDocChecker::LocalSchemaPath() const { return m_doc.m_strSchemaPath; }

XMLTree& CFormDocChecker::XmlTree() { return m_doc.Xml(); }

IFormNode* CFormDocChecker::FindFirstHead(CFormHeadSearch& search, const QString& xmlName)
{
    auto iterator = std::make_shared<HeadIterator>();
    search = CFormHeadSearch{xmlName, 0, iterator};
    // An empty name would match any head in the document's search; the checker asks by name.
    if (xmlName.isEmpty())
        return nullptr;
    CVyxCtrl* head = m_doc.FindFirstHead(*iterator, xmlName);
    if (head)
        ++search.position;
    return NodeOf(head);
}

IFormNode* CFormDocChecker::FindNextHead(CFormHeadSearch& search)
{
    auto* iterator = static_cast<HeadIterator*>(search.state.get());
    if (!iterator || search.name.isEmpty())
        return nullptr;
    CVyxCtrl* head = m_doc.FindNextHead(*iterator);
    if (head)
        ++search.position;
    return NodeOf(head);
}

bool CFormDocChecker::HasStructureTree() const { return m_pTree && m_doc.IsCompanyFormDocument(); }

IFormNode* CFormDocChecker::RequestChild(const QString& name)
{
    CKvrNode* request = nullptr;
    for (CKvrNode* child : m_doc.m_Children) {
        if (child) {
            request = child;
            break;
        }
    }
    if (!request)
        return nullptr;
    // Pages have no element of their own: their children count as the request's children.
    std::vector<const std::vector<CKvrNode*>*> levels{&request->m_Children};
    std::unordered_set<const CKvrNode*> seenPages;
    for (size_t i = 0; i < levels.size(); ++i) {
        for (CKvrNode* child : *levels[i]) {
            if (!child)
                continue;
            if (child->m_nKind == CKvrNode::kPage) {
                if (seenPages.insert(child).second)
                    levels.push_back(&child->m_Children);
                continue;
            }
            if (child->m_strXmlName == name)
                return NodeOf(child);
        }
    }
    return nullptr;
}

IFormNode* CFormDocChecker::NodeOf(CKvrNode* node)
{
    if (!node)
        return nullptr;
    auto& face = m_Faces[node];
    if (!face)
        face = std::make_unique<CNodeFace>(*this, node);
    return face.get();
}

int CFormDocChecker::CheckControl(CKvrNode* node, ICheckListControl* list)
{
    if (!node)
        return 0;
    XMLTree& tree = m_doc.Xml();
    node->MarkPath();
    XMLNode* root = m_doc.BuildXML(tree, &m_doc, false);
    // The build follows the marks and clears them; a branch the build did not reach (a node
    // that yields nothing) keeps its mark, which the next build must not follow.
    std::unordered_set<const CKvrNode*> seen;
    for (CKvrNode* step = node; step && seen.insert(step).second; step = step->m_pParent)
        step->m_pCurrentChild = nullptr;
    if (!root)
        return 0;
    int result = m_checker.CheckXml(root, this, list);
    if (!list)
        result = std::max(result, m_checker.CheckContent(root, this, nullptr, true));
    tree.DeleteNode(root);

    int image = result;
    if (m_checker.m_bSkippedDeleted)
        image = 4;
    else if (image == 2 && !CXmlChecker::ShowWarning())
        image = 1;
    if (image > 0)
        node->SetHeadStateImageIdx(m_pTree, image);
    return result;
}

int CFormDocChecker::CheckDocumentContent(ICheckListControl* list, bool walk)
{
    XMLTree& tree = m_doc.Xml();
    for (CKvrNode* child : m_doc.m_Children)
        if (child)
            child->m_pCurrentChild = nullptr;
    m_doc.m_pCurrentChild = nullptr;
    XMLNode* root = m_doc.BuildXML(tree, &m_doc, false);
    if (!root)
        return 0;
    const int result = m_checker.CheckContent(root, this, list, walk);
    tree.DeleteNode(root);
    return result;
}

int KvrCheckControlXml(CVyxCtrl* control, ICheckListControl* list, IStructureTree* tree)
{
    if (!control || !theXmlChecker.IsInitialized())
        return 0;
    auto* doc = dynamic_cast<CKvrEditorDoc*>(control->GetRoot());
    if (!doc || !doc->HasFilingXml())
        return 0;
    CFormDocChecker adapter(*doc);
    adapter.SetStructureTree(tree);
    return adapter.CheckControl(control, list);
}
