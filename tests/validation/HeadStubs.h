#pragma once
// A form document with heads for the checker tests: heads built from their XML text, whose
// control check checks a fragment as a form control does (re-entering the checker).

#include "ValidationTestSupport.h"

#include <memory>
#include <vector>

namespace validationtest {

class CHeadDocument;

// A head of the document: built from its XML text (empty: builds nothing); its control check
// checks its fragment as a control does, re-entering the checker.
class CStubHead : public IFormNode
{
public:
    CStubHead(CHeadDocument& doc, QString name, QString xml, bool empty = false)
        : m_doc(doc), name(std::move(name)), xml(std::move(xml)), empty(empty) {}
    bool IsEmpty() const override { return empty; }
    XMLNode* BuildXML(XMLTree& tree) override
    {
        ++builds;
        XMLNode* root = nullptr;
        if (xml.isEmpty() || tree.Parse(xml, root) != 0)
            return nullptr;
        return root;
    }
    int CheckXml(ICheckListControl* list) override;
    void SetHeadStateImageIdx(int value) override { image = value; }

    CHeadDocument& m_doc;
    QString name;
    QString xml;
    bool empty;
    QString fragment;   // what the control check checks (a whole request fragment)
    int image = 0;
    int checks = 0;
    int builds = 0;
    bool walkSeen = false;
};

class CHeadDocument : public validationtest::CStubDocument
{
public:
    explicit CHeadDocument(CXmlChecker& checker) : CStubDocument(0), checker(checker) {}

    IFormNode* FindFirstHead(CFormHeadSearch& search, const QString& xmlName) override
    {
        search = CFormHeadSearch{xmlName, 0, {}};
        return FindNextHead(search);
    }
    IFormNode* FindNextHead(CFormHeadSearch& search) override
    {
        while (search.position < int(heads.size())) {
            CStubHead* head = heads[search.position++].get();
            if (head->name == search.name)
                return head;
        }
        return nullptr;
    }
    bool HasStructureTree() const override { return structureTree; }
    IFormNode* RequestChild(const QString& name) override
    {
        for (auto& node : requestChildren) {
            if (node->name == name)
                return node.get();
        }
        return nullptr;
    }
    CStubHead& AddHead(const QString& name, const QString& xml, bool empty = false)
    {
        heads.push_back(std::make_unique<CStubHead>(*this, name, xml, empty));
        return *heads.back();
    }

    CXmlChecker& checker;
    std::vector<std::unique_ptr<CStubHead>> heads;
    std::vector<std::unique_ptr<CStubHead>> requestChildren;
    bool structureTree = false;
};

inline int CStubHead::CheckXml(ICheckListControl* list)
{
    ++checks;
    XMLNode* root = nullptr;
    if (fragment.isEmpty() || m_doc.m_tree.Parse(fragment, root) != 0)
        return 0;
    int result = m_doc.checker.CheckXml(root, &m_doc, list);
    if (!list) {
        result = std::max(result, m_doc.checker.CheckContent(root, &m_doc, nullptr, true));
        walkSeen = m_doc.checker.m_bWalk;
    }
    m_doc.m_tree.DeleteNode(root);
    return result;
}

} // namespace validationtest
