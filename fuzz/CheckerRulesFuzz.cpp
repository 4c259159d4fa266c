// Feeds arbitrary bytes, read as filing XML, to every section rule of the company requests (in
// list and in quick mode, the parsed root as section and as entry node) and to the party,
// attachment and legal-representative sub-checks, and to the content check of every form kind
// with rules (report, walk and quick mode). No pick list is loaded: the rules that need one take
// their fallbacks.

#include "validation/CXmlChecker.h"
#include "validation/SectionRules.h"

#include "core/XMLTree.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

class CRulesFuzzList : public ICheckListControl
{
public:
    void DeleteAllItems() override {}
    void AppendRow(const CCheckListRow&) override {}
    void Redraw() override {}
    int GetItemCount() const override { return 0; }
    bool DeleteItem(int) override { return false; }
};

// The filing's document: its tree and a form kind.
class CRulesFuzzDocument : public IFormDocument
{
public:
    CRulesFuzzDocument(XMLTree& tree, int kind) : m_tree(tree), m_kind(kind) {}
    int FormDocType() const override { return m_kind; }
    QString Version() const override { return QStringLiteral("3.16.0"); }
    QString OrigVersion() const override { return {}; }
    QString LocalSchemaPath() const override { return {}; }
    XMLTree& XmlTree() override { return m_tree; }

private:
    XMLTree& m_tree;
    int m_kind;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CXmlChecker checker;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    XMLTree tree;
    XMLNode* root = nullptr;
    if (tree.Parse(text, root) != 0 || !root) {
        tree.DeleteNode(root);
        return 0;
    }
    CRulesFuzzList list;
    for (const CSectionRule& entry : SectionRuleTable()) {
        CSectionRuleArgs withList{tree, root, QStringLiteral("s"), &list, root, QStringLiteral("12")};
        entry.rule(checker, withList);
        CSectionRuleArgs quick{tree, root, QStringLiteral("s"), nullptr, nullptr, {}};
        entry.rule(checker, quick);
    }
    CheckMessageList findings;
    checker.CheckCompanyId(tree, root, findings, QStringLiteral("L"));
    checker.CheckDeliveryAgent(tree, root, findings, {});
    checker.CheckCompanyReference(tree, root, findings, {}, false);
    checker.CheckOfficer(tree, root, findings, {});
    checker.CheckMember(tree, root, findings, {}, false);
    checker.CheckMinorsRepresentatives(tree, root, findings, {});
    checker.CheckAttachments(tree, root, findings);
    checker.CheckUnattachedDocuments(tree, root, findings);
    checker.CheckLegalRepresentative(tree, root, findings, QStringLiteral("ck:"), {});
    checker.CheckLegalRepresentative(tree, root, findings, {}, QStringLiteral("cg:"));
    // The content check of every kind with rules, in report, walk and quick mode.
    for (int kind : {0, 1, 2, 4, 5, 7}) {
        CRulesFuzzDocument doc(tree, kind);
        checker.CheckContent(root, &doc, &list, false);
        checker.CheckContent(root, &doc, &list, true);
        checker.CheckContent(root, &doc, nullptr, false);
    }
    checker.m_pDoc = nullptr;
    tree.DeleteNode(root);
    return 0;
}
