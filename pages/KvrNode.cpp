#include "pages/KvrNode.h"

#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"

CKvrNode::CKvrNode() = default;

CKvrNode::CKvrNode(int kind) : m_nKind(kind) {}

CKvrNode::CKvrNode(const QString& xmlName) : m_strXmlName(xmlName) {}

CKvrNode::~CKvrNode()
{
    for (CKvrNode* child : m_Children) {
        if (!child)
            continue;
        if (child->m_nKind == kXmlNode)
            delete child;
        else
            child->Clear(true);
    }
}

void CKvrNode::Assign(const CKvrNode& node)
{
    m_nKind = node.m_nKind;
    m_pParent = node.m_pParent;
    m_pCurrentChild = node.m_pCurrentChild;
    m_strLabel = node.m_strLabel;
    m_hTreeItem = node.m_hTreeItem;
    m_Children = node.m_Children;
    m_strXmlName = node.m_strXmlName;
    if (&node != this)
        m_Attributes = node.m_Attributes;
    m_pLastElement = node.m_pLastElement;
    m_nStateImage = node.m_nStateImage;
}

void CKvrNode::MarkPath() {}

void CKvrNode::Clear(bool detach)
{
    m_Attributes.clear();
    m_Children.clear();
    if (detach)
        m_pParent = nullptr;
}

XMLNode* CKvrNode::BuildXML(XMLTree&, CKvrNode*, bool) { return nullptr; }

QString CKvrNode::GetDisplayName() const { return m_strLabel.isEmpty() ? m_strXmlName : m_strLabel; }

bool CKvrNode::IsEmpty() const { return true; }

void CKvrNode::AddChild(CKvrNode* node)
{
    m_Children.push_back(node);
    node->m_pParent = this;
}

void CKvrNode::InsertChild(int position, CKvrNode* node)
{
    if (position < 0)
        position = 0;
    if (position > int(m_Children.size()))
        position = int(m_Children.size());
    m_Children.insert(m_Children.begin() + position, node);
    node->m_pParent = this;
}

bool CKvrNode::RemoveChild(CKvrNode* node)
{
    for (auto it = m_Children.begin(); it != m_Children.end(); ++it) {
        if (*it == node) {
            m_Children.erase(it);
            return true;
        }
    }
    return false;
}

void CKvrNode::SetAttribute(const QString& name, const QString& value, bool overwrite)
{
    if (!overwrite && m_Attributes.count(name))
        return;
    if (value.isEmpty())
        m_Attributes.erase(name);
    else
        m_Attributes[name] = value;
}

CKvrNode* CKvrNode::GetRoot()
{
    CKvrNode* node = this;
    while (node->m_pParent)
        node = node->m_pParent;
    return node;
}

CDocPageSettings* CKvrNode::GetPage() const { return nullptr; }
CKvrNode* CKvrNode::GetNonPageParent() const { return nullptr; }
CVyxCtrl* CKvrNode::GetHead(bool) const { return nullptr; }
CVyxCtrl* CKvrNode::GetRovatControl() const { return nullptr; }
QString CKvrNode::GetRovatNumber() const { return {}; }
CVyxCtrl* CKvrNode::GetSubhead() const { return nullptr; }
CVyxCtrl* CKvrNode::GetSorszamControl() const { return nullptr; }
QString CKvrNode::GetSorszam() const { return {}; }
CVyxCtrlCheck* CKvrNode::FindNewSubHeadCheck() const { return nullptr; }
void CKvrNode::GetXmlPath(QString& path, bool) const { path.clear(); }
void CKvrNode::GetSubtreeRect(QRect& rect) const { rect = {}; }
bool CKvrNode::SetEnEditRecursive(bool) { return false; }
void CKvrNode::ResetToDefaultRecursive() {}
XMLNode* CKvrNode::WriteNodeStruct(XMLTree&) const { return nullptr; }
void CKvrNode::SetHeadStateImageIdx(IStructureTree*, int) {}
void CKvrNode::SetSubheadStateImageIdx(IStructureTree*, CKvrNode*, int) {}

CKvrPageNode::CKvrPageNode() : CKvrNode(kPage) {}
CKvrPageNode::CKvrPageNode(int kind) : CKvrNode(kind) {}
CKvrPageNode::~CKvrPageNode() = default;
void CKvrPageNode::Clear(bool detach) { CKvrNode::Clear(detach); }
XMLNode* CKvrPageNode::BuildXML(XMLTree&, CKvrNode*, bool) { return nullptr; }
bool CKvrPageNode::SetRequired() { return false; }

CKvrVyxCtrlNode::CKvrVyxCtrlNode() : CKvrPageNode(kControl) {}
CKvrVyxCtrlNode::~CKvrVyxCtrlNode() = default;
void CKvrVyxCtrlNode::MarkPath() { CKvrNode::MarkPath(); }
void CKvrVyxCtrlNode::Clear(bool detach)
{
    m_AttrControls.clear();
    CKvrPageNode::Clear(detach);
}
XMLNode* CKvrVyxCtrlNode::BuildXML(XMLTree&, CKvrNode*, bool) { return nullptr; }
bool CKvrVyxCtrlNode::IsEmpty() const { return true; }
void CKvrVyxCtrlNode::Assign(const CKvrVyxCtrlNode& node)
{
    CKvrNode::Assign(node);
    m_AttrControls = node.m_AttrControls;
}
void CKvrVyxCtrlNode::SetFromXML(XMLTree&, XMLNode*) {}
void CKvrVyxCtrlNode::ResetToDefault() {}
CKvrVyxCtrlNode* CKvrVyxCtrlNode::FindByXmlPath(const QString&) { return nullptr; }
void CKvrVyxCtrlNode::AddAttributeControl(CKvrVyxCtrlNode* control)
{
    control->m_pParent = this;
    m_AttrControls.push_back(control);
}
bool CKvrVyxCtrlNode::ReadNodeStruct(XMLNode*, CDocPageSettings*) { return false; }
