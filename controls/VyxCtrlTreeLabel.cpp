// The labels of repeated sections in the structure tree, and the walk over the children of a
// node that lie on its own page.

#include "controls/VyxCtrl.h"

#include "companydata/XmlNameTables.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlTypes.h"
#include "core/UrlEncoding.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "patterns/TaggedAddress.h"

#include <memory>

namespace {

// The text a listed control gives the label; empty when it gives none.
QString TreeLabelValueOf(CVyxCtrl* control, const QString& listedName)
{
    switch (control->m_nType) {
    case kVyxEdit:
    case kVyxCombo:
        return control->GetFullValue();
    case kVyxDate: {
        QString text;
        control->GetXmlText(text);
        return text;
    }
    case kVyxGroup: {
        if (listedName != u"TagoltCím")
            return {};
        XMLTree& tree = control->Xml();
        XMLNode* built = control->BuildXML(tree, nullptr, false);
        QString text;
        if (built) {
            FormatTagoltCim(built, text);
            tree.DeleteNode(built);
        }
        // The build leaves the element as the group's last one: it is gone now.
        control->m_pLastElement = nullptr;
        return text;
    }
    default:
        return {};
    }
}

bool TreeLabelIsHead(const CKvrNode* node)
{
    if (node->m_nKind != CKvrNode::kControl)
        return false;
    const int type = static_cast<const CVyxCtrl*>(node)->m_eXmlTagType;
    return type == kTagHead || type == kTagSingleHead || type == kTagHeadSequence;
}

// The page a node lies on: a page itself, a control its owning page, else the nearest page above.
const CKvrNode* TreeLabelPageOf(const CKvrNode* node)
{
    if (node->m_nKind == CKvrNode::kPage)
        return node;
    if (node->m_nKind == CKvrNode::kControl)
        if (const CDocPageSettings* page = static_cast<const CVyxCtrl*>(node)->m_pPage)
            return page;
    return node->GetPage();
}

} // namespace

QString CVyxCtrl::BuildNameOnTree(bool updateTree)
{
    if (m_strNameOnTree.isEmpty())
        return m_strNameOnTree;
    const CVyxCtrl* head = GetHead(true);
    const QString number = head ? head->GetRovatNumber() : QString();
    if (number.isEmpty())
        return m_strNameOnTree;
    const QString serial = head->GetSorszam();
    QString value;
    for (const QString& name : m_strNameOnTree.split(u'|')) {
        CKvrVyxCtrlNode* found = FindByXmlPath(name);
        if (!found || found->m_nKind != CKvrNode::kControl)
            continue;
        value = TreeLabelValueOf(static_cast<CVyxCtrl*>(found), name);
        if (!value.isEmpty())
            break;
    }
    if (value.isEmpty()) {
        value = m_strXmlName;
        XmlPathToLabels(value);
    }
    const QString label = QStringLiteral("%1/%2 %3").arg(number, serial, value);
    m_strLabel = UrlEncode(label, true);
    if (updateTree && m_hTreeItem)
        if (IStructureTree* tree = ItemTree())
            tree->SetItemText(m_hTreeItem, label);
    return m_strNameOnTree;
}

IStructureTree* CVyxCtrl::ItemTree() const
{
    // While filling, the items of sections and sub-sections are the document's own tree's (a
    // company form's); the designer's tree holds the controls of the page being designed.
    if (g_bDesignerMode)
        return DesignerTree();
    IDesignerServices* services = DesignerServices();
    return services ? services->DocumentStructureTree(GetDocument()) : nullptr;
}

CKvrNode* CVyxCtrl::GetFirstPageChild(CKvrNode* node, std::size_t& it)
{
    it = 0;
    return GetNextPageChild(node, it);
}

CKvrNode* CVyxCtrl::GetNextPageChild(CKvrNode* node, std::size_t& it)
{
    if (!node || it >= node->m_Children.size())
        return nullptr;
    CKvrNode* child = node->m_Children[it++];
    if (!child)
        return nullptr;
    if (TreeLabelPageOf(child) != TreeLabelPageOf(node))
        return nullptr;
    if (TreeLabelIsHead(child))
        return nullptr;
    if (child->m_nKind == CKvrNode::kControl && static_cast<CVyxCtrl*>(child)->m_nType == kVyxGroup &&
        !node->m_strXmlName.isEmpty() && child->m_strXmlName == node->m_strXmlName)
        return nullptr;
    return child;
}
