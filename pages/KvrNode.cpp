/*
 * Turns the node tree of a form into XML, hands XML elements back down to the matching controls,
 * and keeps the parent links, attributes and clean-up of the nodes. In a build each node records
 * its element in m_pLastElement and asks its children for theirs; pages have no element and pass
 * their children's results to the context above. MarkPath leaves a trail of m_pCurrentChild marks
 * that a BuildXML with all false follows and uses up, so marking has to come before each partial
 * build. SetFromXML goes the other way, matching child controls by name and resetting filled ones
 * that have no element.
 */
#include "pages/KvrNode.h"

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/NodeTreeRules.h"

#include <unordered_set>

XMLNode* KvrNodeFindChildElement(const XMLNode* element, QStringView name)
{
    if (!element)
        return nullptr;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        XMLNode* child = element->GetChild(i);
        if (child && child->IsElement() && child->GetName() == name)
            return child;
    }
    return nullptr;
}

namespace {

// The static cast relies on kind kControl being used by CVyxCtrl objects only; a node of that kind
// but another class would break the callers.
CVyxCtrl* KvrNodeCtrl(CKvrNode* node)
{
    return node && node->m_nKind == CKvrNode::kControl ? static_cast<CVyxCtrl*>(node) : nullptr;
}

const CVyxCtrl* KvrNodeCtrl(const CKvrNode* node)
{
    return node && node->m_nKind == CKvrNode::kControl ? static_cast<const CVyxCtrl*>(node) : nullptr;
}

bool KvrNodeHasChildElement(const XMLNode* element)
{
    for (int i = 0; element && i < element->GetChildCount(); ++i)
        if (element->GetChild(i)->IsElement())
            return true;
    return false;
}

// The document a node belongs to: a page's own, a control's page's, else the root when it is
// a document (the root of a form's node tree always is).
CKvrEditorDoc* KvrNodeDocument(const CKvrNode* node)
{
    if (!node)
        return nullptr;
    if (node->m_nKind == CKvrNode::kPage)
        return static_cast<const CDocPageSettings*>(node)->m_pDocument;
    if (const CVyxCtrl* control = KvrNodeCtrl(node))
        return control->m_pPage ? control->m_pPage->m_pDocument : nullptr;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CKvrNode

CKvrNode::CKvrNode() = default;

CKvrNode::CKvrNode(int kind) : m_nKind(kind) {}

CKvrNode::CKvrNode(const QString& xmlName) : m_strXmlName(xmlName) {}

CKvrNode::~CKvrNode()
{
    // XML nodes are owned by their parent: deleting them one level at a time through their own
    // destructors would recurse as deep as the tree, so the owned subtree is collected first.
    std::vector<CKvrNode*> owned;
    for (CKvrNode* child : m_Children) {
        if (!child)
            continue;
        // Pages and controls have other owners, so they are only detached; they must still exist
        // when this runs.
        if (child->m_nKind == kXmlNode)
            owned.push_back(child);
        else
            child->Clear(true);
    }
    m_Children.clear();
    // An index loop, because owned grows while it is walked and push_back would invalidate
    // iterators.
    for (size_t i = 0; i < owned.size(); ++i) {
        CKvrNode* node = owned[i];
        for (CKvrNode* child : node->m_Children) {
            if (!child)
                continue;
            if (child->m_nKind == kXmlNode)
                owned.push_back(child);
            else
                child->Clear(true);
        }
        // Each node is emptied before deletion, so its own destructor finds no children to delete
        // a second time.
        node->m_Children.clear();
    }
    for (CKvrNode* node : owned)
        delete node;
}

// Children are shared as pointers, not copied, and their m_pParent still names the parent they had
// before.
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

// Leaves the trail that a partial BuildXML follows. For a control in a group on a page, the group
// points to the control, the page to the group and the page's parent to the page. The set ends the
// walk if the parent links form a loop.
void CKvrNode::MarkPath()
{
    CKvrNode* child = this;
    std::unordered_set<const CKvrNode*> seen{this};
    for (CKvrNode* parent = m_pParent; parent && seen.insert(parent).second; parent = parent->m_pParent) {
        parent->m_pCurrentChild = child;
        child = parent;
    }
}

void CKvrNode::Clear(bool detach)
{
    m_Attributes.clear();
    for (CKvrNode* child : m_Children)
        if (child && child != this)
            child->Clear(true);
    m_Children.clear();
    if (detach)
        m_pParent = nullptr;
}

XMLNode* CKvrNode::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    Q_UNUSED(context);
    XMLNode* element = tree.CreateNode(m_strXmlName, {}, true, false, false);
    // Stored before the children build, because a page child puts its results into the context's
    // m_pLastElement.
    m_pLastElement = element;

    auto append = [element](XMLNode* built) {
        if (built)
            element->AppendChild(built);
    };

    if (!all && m_pCurrentChild) {
        CKvrNode* child = m_pCurrentChild;
        // The mark is used up by this build; without a new MarkPath the next partial build goes
        // through all the children.
        m_pCurrentChild = nullptr;
        append(child->BuildXML(tree, this, false));
    } else {
        const CKvrEditorDoc* document = dynamic_cast<const CKvrEditorDoc*>(GetRoot());
        for (CKvrNode* child : m_Children) {
            if (!child)
                continue;
            if (child->m_nKind == kPage) {
                // Supplement types 2 to 4 are built only under a kFormCompanyLegality document.
                // Type 3 in another document, or under a root that is no document, is left out;
                // types 1 and 5 pass.
                const int supplement = static_cast<CDocPageSettings*>(child)->m_nSupplementType;
                const bool legality = document && document->m_eFormDocType == kFormCompanyLegality;
                if (supplement >= 2 && supplement <= 4 && !legality)
                    continue;
                append(child->BuildXML(tree, this, all));
            } else if (child->m_nKind == kXmlNode) {
                const QString& name = child->m_strXmlName;
                if (name == u"KözleményHelye" || name == u"Ellenjegyzés")
                    continue;
                if (name == u"Kelt") {
                    // The date wrapper and its first child are flattened away.
                    CKvrNode* first = child->m_Children.empty() ? nullptr : child->m_Children.front();
                    if (first && first->m_Children.size() >= 2)
                        for (CKvrNode* grandChild : first->m_Children)
                            append(grandChild->BuildXML(tree, this, all));
                    continue;
                }
                if (name == u"Főtevékenység") {
                    // An only child stands in for the wrapper; with none or several, nothing is
                    // written.
                    if (child->m_Children.size() == 1)
                        append(child->m_Children.front()->BuildXML(tree, this, all));
                    continue;
                }
                append(child->BuildXML(tree, this, all));
            } else {
                append(child->BuildXML(tree, this, all));
            }
        }
    }

    // Attributes are written only by a partial build and only on nodes with a parent.
    if (!all && m_pParent)
        for (const auto& [name, value] : m_Attributes)
            tree.SetAttribute(element, name, value);

    if (m_strXmlName == u"Könyvvizsgáló" && !KvrNodeHasChildElement(element)) {
        // The pointer is cleared too, so that later lookups through m_pLastElement do not reach
        // the deleted element.
        m_pLastElement = nullptr;
        tree.DeleteNode(element);
        return nullptr;
    }
    return element;
}

QString CKvrNode::GetDisplayName() const { return m_strLabel.isEmpty() ? m_strXmlName : m_strLabel; }

bool CKvrNode::IsEmpty() const
{
    for (const CKvrNode* child : m_Children)
        if (child && !child->IsEmpty())
            return false;
    return true;
}

// A former parent keeps the node in its list, so a move needs RemoveChild there first.
void CKvrNode::AddChild(CKvrNode* node)
{
    m_Children.push_back(node);
    node->m_pParent = this;
}

void CKvrNode::InsertChild(int position, CKvrNode* node)
{
    // With 3 children, 10 becomes 3 and appends, and -4 becomes 0.
    position = std::clamp(position, 0, int(m_Children.size()));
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
    // Tested before the empty value, so with overwrite false an empty value does not remove an
    // existing attribute.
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
    std::unordered_set<const CKvrNode*> seen{this};
    while (node->m_pParent && seen.insert(node->m_pParent).second)
        node = node->m_pParent;
    return node;
}

CDocPageSettings* CKvrNode::GetPage() const
{
    std::unordered_set<const CKvrNode*> seen{this};
    for (CKvrNode* node = m_pParent; node && seen.insert(node).second; node = node->m_pParent)
        if (node->m_nKind == kPage)
            return static_cast<CDocPageSettings*>(node);
    return nullptr;
}

CKvrNode* CKvrNode::GetNonPageParent() const
{
    std::unordered_set<const CKvrNode*> seen{this};
    for (CKvrNode* node = m_pParent; node && seen.insert(node).second; node = node->m_pParent) {
        if (node->m_nKind == kXmlNode)
            return nullptr;
        if (node->m_nKind != kPage)
            return node;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CKvrPageNode

CKvrPageNode::CKvrPageNode() : CKvrNode(kPage) {}

CKvrPageNode::CKvrPageNode(int kind) : CKvrNode(kind) {}

CKvrPageNode::~CKvrPageNode() = default;

void CKvrPageNode::Clear(bool detach) { CKvrNode::Clear(detach); }

XMLNode* CKvrPageNode::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    m_pLastElement = nullptr;

    // A page has no element: what its children build goes into the element of the nearest
    // node above the context that has one; a named node on the way without an element gets one.
    auto place = [&tree, context](XMLNode* built) {
        if (!built)
            return;
        std::unordered_set<const CKvrNode*> seen;
        for (CKvrNode* node = context; node && seen.insert(node).second; node = node->m_pParent) {
            if (node->m_pLastElement) {
                node->m_pLastElement->AppendChild(built);
                return;
            }
            // The element made here is not attached to anything yet. A control context finds it in
            // its own m_pLastElement and returns it from its BuildXML for the caller to append.
            if (!node->m_strXmlName.isEmpty()) {
                node->m_pLastElement = tree.CreateNode(node->m_strXmlName, {}, true, false, false);
                node->m_pLastElement->AppendChild(built);
                return;
            }
        }
        // No node above could take the element, and without a parent nothing would own it in the
        // tree.
        tree.DeleteNode(built);
    };

    if (!all && m_pCurrentChild) {
        CKvrNode* child = m_pCurrentChild;
        m_pCurrentChild = nullptr;
        // The child gets the page's context, not the page itself, so a head control inside looks
        // for an existing element where the page's output goes.
        place(child->BuildXML(tree, context, false));
    } else {
        for (CKvrNode* child : m_Children)
            if (child)
                place(child->BuildXML(tree, context, all));
    }
    return nullptr;
}

bool CKvrPageNode::SetRequired()
{
    if (g_bDesignerMode)
        return false;
    const CKvrEditorDoc* document = KvrNodeDocument(this);
    if (!document || document->m_bReadOnly)
        return false;
    if (CompareVersions(document->m_strVersion, QStringLiteral("1.1.4")) <= 0)
        return false;
    bool changed = false;
    for (CKvrNode* child : m_Children) {
        CVyxCtrl* control = KvrNodeCtrl(child);
        if (!control)
            continue;
        const bool empty = control->IsEmpty();
        // A filled optional control is passed on as required too; only an empty control without
        // kKvrRequired gets 0.
        const bool required = control->m_eRequiredInCheck == kKvrRequired || !empty;
        TracePrint(u"strName=%s bIsEmpty=%s", control->GetName(), empty ? QStringLiteral("true") : QStringLiteral("false"));
        if (control->ControlRequired(required ? kKvrRequired : 0, empty))
            changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// CKvrVyxCtrlNode

CKvrVyxCtrlNode::CKvrVyxCtrlNode() : CKvrPageNode(kControl) {}

CKvrVyxCtrlNode::~CKvrVyxCtrlNode() = default;

void CKvrVyxCtrlNode::MarkPath()
{
    // The flag lets BuildXML create the element of an optional control that is not empty even if
    // no child returns one.
    static_cast<CVyxCtrl*>(this)->m_bMarked = true;
    CKvrNode::MarkPath();
}

void CKvrVyxCtrlNode::Clear(bool detach)
{
    m_AttrControls.clear();
    CKvrPageNode::Clear(detach);
}

// Returns an element only when this control made it or a page below made it on its behalf. In a
// partial build an optional control that is not marked gets its element late, from the first child
// that returns something, so no empty tag is left when none does.
XMLNode* CKvrVyxCtrlNode::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    CVyxCtrl* self = static_cast<CVyxCtrl*>(this);
    m_pLastElement = nullptr;
    // Leaves before any child is asked, so the whole subtree contributes nothing.
    if (m_strXmlName.isEmpty() || self->m_eXmlTagType == kKvrTagInvalid)
        return nullptr;

    const int tagType = self->m_eXmlTagType;
    const int required = self->m_eXmlTagRequired;
    bool reused = false;
    // Keeps an element that is already there, be it a reused head or one a page placed for this
    // node.
    auto create = [&]() {
        if (!m_pLastElement)
            m_pLastElement = tree.CreateNode(m_strXmlName, {}, true, false, false);
    };
    auto append = [&](XMLNode* built) {
        if (!built)
            return false;
        create();
        m_pLastElement->AppendChild(built);
        return true;
    };

    if (!all && m_pCurrentChild) {
        // These two settings call for the element even if the marked child returns null.
        if (required == kKvrRequired || required == kKvrRequiredIsNotEmpty)
            create();
        CKvrNode* child = m_pCurrentChild;
        m_pCurrentChild = nullptr;
        append(child->BuildXML(tree, this, false));
    } else {
        // Head controls of one name share an element: when the context already holds one, the
        // children are built into it.
        if (tagType == kKvrTagHead && context && context->m_pLastElement) {
            if (XMLNode* found = KvrNodeFindChildElement(context->m_pLastElement, m_strXmlName)) {
                m_pLastElement = found;
                reused = true;
            }
        }

        if (!all && (required == kKvrNonRequired || required == kKvrConditionalRequired)) {
            if (IsEmpty()) {
                // The found element belongs to output built earlier, so this node must not keep
                // pointing to it.
                if (reused)
                    m_pLastElement = nullptr;
                return nullptr;
            }
            if (self->m_bMarked) {
                create();
                self->m_bMarked = false;
            }
        } else {
            create();
            self->m_bMarked = false;
        }

        const bool headWithRepeat = all && (tagType == kKvrTagHead || tagType == kKvrTagSingleHead) &&
                                    FindNewSubHeadCheck() != nullptr;
        bool first = true;
        for (CKvrNode* child : m_Children) {
            if (!child)
                continue;
            const CVyxCtrl* childControl = KvrNodeCtrl(child);
            if (childControl && childControl->m_eXmlTagType == kKvrTagInvalid)
                continue;
            const bool built = append(child->BuildXML(tree, this, all));
            if (headWithRepeat && m_pLastElement) {
                // The attribute goes to the first direct Alrovat child, else to Alrovat1, else to
                // the element of the head itself.
                XMLNode* target = KvrNodeFindChildElement(m_pLastElement, QStringLiteral("Alrovat"));
                if (!target)
                    target = KvrNodeFindChildElement(m_pLastElement, QStringLiteral("Alrovat1"));
                if (!target)
                    target = m_pLastElement;
                tree.SetAttributeInt(target, u"repeat", 1);
            }
            // Null children and those with an invalid tag have already been passed over, so first
            // means the first child really asked. If it returns nothing, a partial build skips the
            // rest.
            if (first && !built && self->m_eXmlTagBreak == kKvrBreakAtFirstTagEmpty && !all)
                break;
            first = false;
        }

        if (m_pLastElement && m_strXmlName == u"cgt:CgtÜgyAdatai" &&
            !KvrNodeFindChildElement(m_pLastElement, QStringLiteral("cgt:CgtÜgyszám"))) {
            XMLNode* newCase = tree.CreateNode(QStringLiteral("cgt:ÚjCgtÜgy"), {}, true, false, false);
            tree.SetText(newCase, u"igen");
            m_pLastElement->InsertChild(newCase, 0);
        }
    }

    // An element a nameless child group (or a page) made for this node during the build is
    // this node's as well: returned, not dropped.
    if (!m_pLastElement || reused)
        return nullptr;

    // A reused head has returned null above: it is attached already, and the caller would append
    // it a second time. It also gets no attributes from this control.
    XMLNode* element = m_pLastElement;
    if (!self->m_strXmlAttrName.isEmpty())
        tree.SetAttribute(element, self->m_strXmlAttrName, self->GetXmlAttrValue());
    for (CKvrVyxCtrlNode* attribute : m_AttrControls) {
        const CVyxCtrl* attrControl = static_cast<const CVyxCtrl*>(attribute);
        if (attrControl && attrControl->m_eXmlTagType != kKvrTagInvalid)
            tree.SetAttribute(element, attribute->m_strXmlName, attrControl->GetXmlAttrValue());
    }
    return element;
}

bool CKvrVyxCtrlNode::IsEmpty() const
{
    const CVyxCtrl* self = static_cast<const CVyxCtrl*>(this);
    if (!self->IsDefault())
        return false;
    // In a check group one checked box is enough, even if that box is checked by default.
    if (self->m_nType == kKvrTypeGroup && self->m_eXmlTagType == kKvrTagCheckGroup) {
        for (const CKvrNode* child : m_Children) {
            const CVyxCtrl* control = KvrNodeCtrl(child);
            if (control && control->m_bChecked)
                return false;
        }
    }
    return CKvrNode::IsEmpty();
}

void CKvrVyxCtrlNode::Assign(const CKvrVyxCtrlNode& node)
{
    CKvrNode::Assign(node);
    m_AttrControls = node.m_AttrControls;
}

void CKvrVyxCtrlNode::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CKvrVyxCtrlNode::SetFromXML", u"XMLNode=%p", static_cast<const void*>(element));
    m_pLastElement = nullptr; // an element of an earlier build is not this reading's
    if (!element)
        return;
    TracePrint(u"XmlName='%s' Page=%d ID=%d", m_strXmlName, int(m_ControlId.PageId()), int(m_ControlId.ID()));

    // Attribute controls read from the same element as this control. One that is its own head
    // leaves them out, and ResetToDefault keeps the same rule.
    if (GetHead(true) != static_cast<CVyxCtrl*>(this))
        for (CKvrVyxCtrlNode* attribute : m_AttrControls)
            attribute->SetFromXML(tree, element);

    for (CKvrNode* child : m_Children) {
        if (!child || child->m_nKind != kControl)
            continue;
        CKvrVyxCtrlNode* childNode = static_cast<CKvrVyxCtrlNode*>(child);
        // A nameless child is transparent: its children are looked up in this same element.
        if (child->m_strXmlName.isEmpty()) {
            childNode->SetFromXML(tree, element);
            continue;
        }
        XMLNode* found = nullptr;
        // A nonzero result leads to the next try: the name as it stands, then its local name, then
        // the name with the cgt: prefix, so a control named Név can also match cgt:Név.
        if (tree.FindNode(element, found, child->m_strXmlName) != 0) {
            const QString local = GetLocalName(child->m_strXmlName);
            if (tree.FindNode(element, found, local) != 0)
                tree.FindNode(element, found, QStringLiteral("cgt:") + child->m_strXmlName);
        }
        if (found) {
            childNode->SetFromXML(tree, found);
            if (child->m_strXmlName == u"KépviselőAdatai") {
                // The next control of that name takes the next occurrence.
                if (XMLNode* parent = found->parent) {
                    // Reading thus changes the tree: the element is removed once its child control
                    // has been loaded, and a second reading of the same tree would not meet it.
                    parent->DetachChild(found);
                    tree.DeleteNode(found);
                }
            }
        } else if (!child->IsEmpty()) {
            // With no matching element, content left from before is reset; an empty control is
            // left alone.
            childNode->ResetToDefault();
        }
    }
}

void CKvrVyxCtrlNode::ResetToDefault()
{
    CTraceScope scope(u"CKvrVyxCtrlNode::ResetToDefault");
    TracePrint(u"XmlName='%s' Page=%d ID=%d", m_strXmlName, int(m_ControlId.PageId()), int(m_ControlId.ID()));
    if (GetHead(true) != static_cast<CVyxCtrl*>(this))
        for (CKvrVyxCtrlNode* attribute : m_AttrControls)
            attribute->ResetToDefault();
    for (CKvrNode* child : m_Children)
        if (child && child->m_nKind == kControl)
            static_cast<CKvrVyxCtrlNode*>(child)->ResetToDefault();
}

// Each matched part moves current further down. A part that matches nothing is passed over, so
// "A/X" without an X returns A, and null results only when no part matched.
CKvrVyxCtrlNode* CKvrVyxCtrlNode::FindByXmlPath(const QString& path)
{
    CKvrVyxCtrlNode* current = this;
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        CKvrVyxCtrlNode* next = nullptr;
        for (CKvrVyxCtrlNode* attribute : current->m_AttrControls) {
            if (attribute->m_strXmlName == part) {
                next = attribute;
                break;
            }
        }
        if (!next) {
            for (CKvrNode* child : current->m_Children) {
                if (!child || child->m_nKind != kControl)
                    continue;
                CKvrVyxCtrlNode* childNode = static_cast<CKvrVyxCtrlNode*>(child);
                if (child->m_strXmlName == part) {
                    next = childNode;
                    break;
                }
                // A part may skip levels, because a child's subtree is searched before the next
                // child's name is compared. If the first child holds an X and the second is itself
                // named X, the path "X" gives the one inside the first.
                if (CKvrVyxCtrlNode* deeper = childNode->FindByXmlPath(part)) {
                    next = deeper;
                    break;
                }
            }
        }
        if (next)
            current = next;
    }
    return current == this ? nullptr : current;
}

// The control gets a parent but does not enter m_Children, so loops over children, such as those
// in IsEmpty and SetRequired, pass it by.
void CKvrVyxCtrlNode::AddAttributeControl(CKvrVyxCtrlNode* control)
{
    control->m_pParent = this;
    m_AttrControls.push_back(control);
}
