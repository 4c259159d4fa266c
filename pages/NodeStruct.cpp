// Head navigation over the node tree, the node-structure writer and reader of one control,
// and the structure-tree images of heads and sub-heads.

#include "pages/KvrNode.h"

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlTypes.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "pages/ControlAccess.h"
#include "pages/NodeTreeRules.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The kind tag is tested before the static_cast, so null and nodes that are not controls both come
// back as null and callers need a single test.
CVyxCtrl* NodeStructCtrl(CKvrNode* node)
{
    return node && node->m_nKind == CKvrNode::kControl ? static_cast<CVyxCtrl*>(node) : nullptr;
}

// The page a node stands on: a control's own page, else the nearest page above.
CDocPageSettings* NodeStructPageOf(const CKvrNode* node)
{
    if (node && node->m_nKind == CKvrNode::kControl)
        return static_cast<const CVyxCtrl*>(node)->m_pPage;
    return node ? node->GetPage() : nullptr;
}

// Numbers up to 3 stay as they are and higher ones drop to 1, so a child showing 4 weighs less in
// its parent's maximum than a child showing 2.
int NodeStructCountedImage(int image) { return image > 3 ? 1 : image; }

// Recomputes every item above start: its image is the largest of its children's (above 3
// counts as 1); the first one starts from firstImage.
void NodeStructPropagate(IStructureTree* tree, HSTRUCTITEM start, int firstImage)
{
    // start is entered at once, so a tree whose parent links lead back to it ends the walk instead
    // of looping.
    std::unordered_set<HSTRUCTITEM> seen{start};
    bool first = true;
    for (HSTRUCTITEM item = tree->GetParentItem(start); item && seen.insert(item).second;
         item = tree->GetParentItem(item)) {
        // The maximum is taken afresh from all the children, so an item's image can fall as well
        // as rise. Children showing 1, 4 and 2 count as 1, 1 and 2 and give 2; with a firstImage
        // of 3 the first parent gets 3. Going upwards matters, because each level reads the images
        // just set below it.
        int image = first ? firstImage : 0;
        std::unordered_set<HSTRUCTITEM> siblings;
        for (HSTRUCTITEM child = tree->GetChildItem(item); child && siblings.insert(child).second;
             child = tree->GetNextSiblingItem(child))
            image = std::max(image, NodeStructCountedImage(tree->GetItemImage(child)));
        tree->SetItemImage(item, image, image);
        first = false;
    }
}

// Passes the image to those head checks of one page whose nearest head, sequence heads included,
// is exactly this node. The tree is handed on as it came, even when it is null.
void NodeStructNotifyHeadChecks(CDocPageSettings* page, const CKvrNode* head, int image, IStructureTree* tree)
{
    if (!page)
        return;
    for (CVyxCtrlCheck* check : page->m_HeadChecks)
        if (check && check->GetHead(true) == head)
            KvrSetCheckItemImage(check, image, tree);
}

} // namespace

// A control named in a structure element: the last four characters as an ID, else the name
// and default-name maps.
CVyxCtrl* KvrResolveStructureName(CDocPageSettings* page, const QString& name)
{
    if (!page || name.isEmpty())
        return nullptr;
    // A name shorter than four characters is taken whole.
    const QString tail = name.right(4);
    int id = 0;
    int digits = 0;
    // Digits are read from the start of the tail and stop at the first other character:
    // "Field0123" gives 123, "12ab" gives 12, and "ab12" gives no digits and goes to the name
    // lookup. Four digits reach 9999 at most, so the cast to 16 bits loses nothing.
    for (QChar c : tail) {
        if (c < u'0' || c > u'9')
            break;
        id = id * 10 + (c.unicode() - u'0');
        ++digits;
    }
    // An ID that no control on the page has is not an error; the full name is tried next.
    if (digits > 0)
        if (CVyxCtrl* control = page->FindControlByID(std::uint16_t(id)))
            return control;
    return page->FindControlByName(name);
}

// The reader shared by the page's LoadNodeStruct: links the children of one "Child" element
// below the control, walking the elements with an explicit stack. A control that cannot be
// resolved, that is already linked in this reading (named twice, or naming itself or an
// ancestor, which would make the tree a cycle) or that nests too deep gives false.
bool ReadNodeStructLinked(CKvrVyxCtrlNode* top, XMLNode* element, CDocPageSettings* page,
                          std::unordered_set<const CKvrNode*>& linked)
{
    struct Frame
    {
        XMLNode* element;
        CKvrVyxCtrlNode* control;
        int next;
    };
    // The stack holds one frame for each open level, top included, so its size is the current
    // depth.
    std::vector<Frame> stack{{element, top, 0}};
    linked.insert(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        XMLNode* current = frame.element;
        // Tested only on the first visit of an element, before any of its children has been taken.
        if (frame.next == 0 && current->GetChildCount() == 2 && current->GetChild(0)->IsElement() &&
            current->GetChild(0)->GetName() == u"Attributes") {
            stack.pop_back(); // the old layout: nothing to read
            continue;
        }
        if (frame.next >= current->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before anything is pushed, because push_back below may move the stack's
        // storage and leave the frame reference dangling. Nothing may use frame after that push.
        XMLNode* childElement = current->GetChild(frame.next++);
        if (!childElement->IsElement())
            continue;
        QString name;
        (page ? page->Xml() : XMLTree::Shared()).GetAttribute(childElement, u"Name", name);
        CVyxCtrl* control = KvrResolveStructureName(page, name);
        // The control is entered before it is linked, which is what stops rings and double
        // parents. A false result does not undo the links made so far, so the caller is left with
        // a partly built tree.
        if (!control || !linked.insert(control).second)
            return false;
        // Clearing comes after the duplicate check and before anything of this structure is linked
        // below the control, so it happens once for each control read.
        control->Clear(true);
        // An "Attribute" goes to the attribute list and its own child elements are not read; an
        // element of any other name is linked as a child and walked further.
        if (childElement->GetName() == u"Attribute") {
            frame.control->AddAttributeControl(control);
        } else {
            frame.control->AddChild(control);
            // With 200 frames open, one more child makes the reading fail, even if it has no
            // children itself. It has already been added to its parent by then.
            if (int(stack.size()) >= kKvrMaxStructureDepth)
                return false;
            stack.push_back({childElement, control, 0});
        }
    }
    return true;
}

bool CKvrVyxCtrlNode::ReadNodeStruct(XMLNode* element, CDocPageSettings* page)
{
    // The ancestors are entered beforehand, so a structure naming one of them is refused. The loop
    // stops at the first repeated node and therefore ends even if the parent links already form a
    // ring.
    std::unordered_set<const CKvrNode*> linked;
    for (const CKvrNode* node = this; node; node = node->m_pParent)
        if (!linked.insert(node).second)
            break;
    // The reader enters this node itself as its top, so only the ancestors are passed in.
    linked.erase(this);
    // A null element counts as success and leaves the node's links as they were.
    return element ? ReadNodeStructLinked(this, element, page, linked) : true;
}

XMLNode* CKvrNode::WriteNodeStruct(XMLTree& tree) const
{
    // Pages and XML nodes have no element of their own, so the caller must be ready for null.
    if (m_nKind != kControl)
        return nullptr;
    struct Frame
    {
        const CKvrNode* node;
        XMLNode* element;
    };
    auto makeChild = [&tree](const CKvrNode* node) {
        XMLNode* element = tree.CreateNode(QStringLiteral("Child"), {}, true, false, true);
        // The default name is what KvrResolveStructureName has to find again when the structure is
        // read back.
        tree.SetAttribute(element, u"Name", const_cast<CVyxCtrl*>(static_cast<const CVyxCtrl*>(node))->GetDefaultName());
        return element;
    };
    XMLNode* root = makeChild(this);
    std::vector<Frame> stack{{this, root}};
    std::unordered_set<const CKvrNode*> seen{this};
    while (!stack.empty()) {
        // The frame is copied because it is popped at once and the pushes below reuse the storage.
        const Frame frame = stack.back();
        stack.pop_back();
        const auto* control = static_cast<const CKvrVyxCtrlNode*>(frame.node);
        // Attributes are written before the children and without anything below them, which
        // matches the reader, since it does not descend into them.
        for (const CKvrVyxCtrlNode* attribute : control->m_AttrControls) {
            XMLNode* element = tree.CreateNode(QStringLiteral("Attribute"), {}, true, false, true);
            tree.SetAttribute(element, u"Name", const_cast<CVyxCtrl*>(static_cast<const CVyxCtrl*>(attribute))->GetDefaultName());
            frame.element->AppendChild(element);
        }
        std::vector<Frame> children;
        for (const CKvrNode* child : frame.node->m_Children) {
            // A child that is not a control is left out together with its whole subtree. A control
            // met a second time is skipped, so a ring in the tree cannot make the output endless.
            if (!child || child->m_nKind != kControl || !seen.insert(child).second)
                continue;
            XMLNode* element = makeChild(child);
            // Appending here, in list order, fixes the order of the siblings in the file; the
            // stack only decides which of them is expanded first.
            frame.element->AppendChild(element);
            children.push_back({child, element});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return root;
}

// The search begins with the node itself, so a head returns itself. With withSequence false a
// sequence head is passed over and the search goes on to an outer head.
CVyxCtrl* CKvrNode::GetHead(bool withSequence) const
{
    std::unordered_set<const CKvrNode*> seen;
    for (const CKvrNode* node = this; node && seen.insert(node).second; node = node->m_pParent) {
        // An XML node ends the search without a result, while a page is stepped over, so a head
        // can be found beyond the page that holds the node.
        if (node->m_nKind == kXmlNode)
            return nullptr;
        if (node->m_nKind == kPage)
            continue;
        // The cast relies on every kind other than page and XML node being a control.
        const CVyxCtrl* control = static_cast<const CVyxCtrl*>(node);
        if (KvrIsHeadType(control->m_eXmlTagType, withSequence))
            return const_cast<CVyxCtrl*>(control);
        if (node->m_pParent == node)
            return nullptr;
    }
    return nullptr;
}

CVyxCtrl* CKvrNode::GetRovatControl() const
{
    CVyxCtrl* head = GetHead(true);
    if (!head)
        return nullptr;
    // Only the attributes of the nearest head are looked at, and the first match in list order
    // wins.
    for (CKvrVyxCtrlNode* attribute : head->m_AttrControls)
        if (attribute->m_strXmlName == u"rovat")
            return static_cast<CVyxCtrl*>(attribute);
    return nullptr;
}

QString CKvrNode::GetRovatNumber() const
{
    CVyxCtrl* control = GetRovatControl();
    // The number comes from the control's default, whereas GetSorszam reads the current value. A
    // missing control gives an empty string.
    return control ? control->GetDefault() : QString();
}

CVyxCtrl* CKvrNode::GetSubhead() const
{
    CVyxCtrl* head = GetHead(true);
    if (!head)
        return nullptr;
    // Only direct children of the head count, and the first match wins. "Alrovat1" passes the
    // first test and "r13:Alrovat1" the second; "FoAlrovat" passes neither.
    for (CKvrNode* child : head->m_Children) {
        CVyxCtrl* control = NodeStructCtrl(child);
        if (control && (child->m_strXmlName.startsWith(u"Alrovat") || child->m_strXmlName.contains(u":Alrovat")))
            return control;
    }
    return nullptr;
}

CVyxCtrl* CKvrNode::GetSorszamControl() const
{
    CVyxCtrl* subhead = GetSubhead();
    if (!subhead)
        return nullptr;
    // An attribute takes precedence; the children are searched only when no attribute matches, and
    // only below the one head named here.
    for (CKvrVyxCtrlNode* attribute : subhead->m_AttrControls)
        if (attribute->m_strXmlName == u"sorszám")
            return static_cast<CVyxCtrl*>(attribute);
    const CVyxCtrl* head = GetHead(true);
    if (head && head->m_strXmlName == u"ck:KisadózóiNyilatkozat")
        for (CKvrNode* child : subhead->m_Children)
            if (CVyxCtrl* control = NodeStructCtrl(child); control && child->m_strXmlName == u"sorszám")
                return control;
    return nullptr;
}

QString CKvrNode::GetSorszam() const
{
    CVyxCtrl* control = GetSorszamControl();
    return control ? control->GetValue() : QString();
}

CVyxCtrlCheck* CKvrNode::FindNewSubHeadCheck() const
{
    CVyxCtrl* head = GetHead(false);
    // The head must stand directly on a page, because that page's check list is where the search
    // starts.
    if (!head || !head->m_pParent || head->m_pParent->m_nKind != kPage)
        return nullptr;
    // The search of one page's head checks, repeated on each Continue box's page (depth
    // first, in list order); every page is searched once, so rings of pages end.
    struct Frame
    {
        CDocPageSettings* page;
        const CKvrNode* target;
        size_t next;
    };
    std::unordered_set<const CDocPageSettings*> visited;
    auto* firstPage = static_cast<CDocPageSettings*>(head->m_pParent);
    visited.insert(firstPage);
    std::vector<Frame> stack{{firstPage, head, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.page->m_HeadChecks.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a page is pushed, since the push may invalidate frame; when
        // the inner page is done, the search resumes with the next check.
        CVyxCtrlCheck* check = frame.page->m_HeadChecks[frame.next++];
        if (!check)
            continue;
        if (check->m_eHeadType == kKvrHeadNewSubHead) {
            // GetHead(true) stops at sequence heads, so a check below a sequence inside the target
            // belongs to that sequence and does not match.
            if (check->GetHead(true) == frame.target)
                return check;
        } else if (check->m_eHeadType == kKvrHeadContinue) {
            // The first child of a Continue box must be a page that has children; that page's
            // first child then becomes the target whose checks are compared there.
            CKvrNode* first = check->m_Children.empty() ? nullptr : check->m_Children.front();
            if (!first || first->m_nKind != kPage || first->m_Children.empty())
                continue;
            auto* next = static_cast<CDocPageSettings*>(first);
            if (visited.insert(next).second)
                stack.push_back({next, next->m_Children.front(), 0});
        }
    }
    return nullptr;
}

void CKvrNode::GetXmlPath(QString& path, bool toRoot) const
{
    path.clear();
    std::unordered_set<const CKvrNode*> seen;
    // Names are put in front while climbing, so c below b below head a gives "a/b/c". Pages and
    // nodes without a name add nothing. Without toRoot the climb ends at the nearest head, whose
    // own name is still included.
    for (const CKvrNode* node = this; node && seen.insert(node).second; node = node->m_pParent) {
        if (node->m_nKind == kPage)
            continue;
        if (!node->m_strXmlName.isEmpty())
            path = path.isEmpty() ? node->m_strXmlName : node->m_strXmlName + u'/' + path;
        if (!toRoot && node->m_nKind == kControl &&
            KvrIsHeadType(static_cast<const CVyxCtrl*>(node)->m_eXmlTagType, true))
            break;
    }
}

void CKvrNode::GetSubtreeRect(QRect& rect) const
{
    const CVyxCtrl* self = m_nKind == kControl ? static_cast<const CVyxCtrl*>(this) : nullptr;
    if (!self) {
        rect = QRect();
        return;
    }
    auto full = [](const CVyxCtrl* control) { return KvrControlFullRect(control); };
    int left = 0, top = 0, right = 0, bottom = 0;
    {
        // Right and bottom are kept as left plus width and top plus height, because QRect::right()
        // and bottom() lie one less. Spans 10 to 30 and 25 to 40 therefore join to a width of
        // exactly 30.
        const QRect r = full(self);
        left = r.left();
        top = r.top();
        right = r.left() + r.width();
        bottom = r.top() + r.height();
    }
    std::vector<const CKvrNode*> stack(m_Children.begin(), m_Children.end());
    std::unordered_set<const CKvrNode*> seen{this};
    while (!stack.empty()) {
        const CKvrNode* node = stack.back();
        stack.pop_back();
        // Anything below a node that is not a control is left out, so the rectangle does not reach
        // into linked pages.
        if (!node || node->m_nKind != kControl || !seen.insert(node).second)
            continue;
        const QRect r = full(static_cast<const CVyxCtrl*>(node));
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        right = std::max(right, r.left() + r.width());
        bottom = std::max(bottom, r.top() + r.height());
        stack.insert(stack.end(), node->m_Children.begin(), node->m_Children.end());
    }
    // The left side is moved out to 50 units times the zoom when it starts further right: at zoom
    // 2 a left of 130 becomes 100, while 60 stays. The right side is not moved, so the rectangle
    // grows wider.
    const int edge = int(50 * self->m_dZoom);
    if (left > edge)
        left = edge;
    rect = QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

namespace {

// Visits the controls of a subtree in the order of the recursive definition: the control,
// its attribute controls (each with its own subtree), then its children.
template <typename F>
void NodeStructForEachControl(CKvrNode* start, F&& visit)
{
    std::vector<CKvrNode*> stack{start};
    std::unordered_set<const CKvrNode*> seen;
    while (!stack.empty()) {
        CKvrNode* node = stack.back();
        stack.pop_back();
        // Nodes are marked when popped, so a control reachable both as attribute and as child is
        // visited once.
        if (!node || !seen.insert(node).second)
            continue;
        // The lists are read after the visit, so changes the visitor makes to them are followed.
        // They are gathered forwards and pushed reversed to keep attributes ahead of children.
        std::vector<CKvrNode*> next;
        if (node->m_nKind == CKvrNode::kControl) {
            auto* control = static_cast<CKvrVyxCtrlNode*>(node);
            visit(static_cast<CVyxCtrl*>(control));
            next.insert(next.end(), control->m_AttrControls.begin(), control->m_AttrControls.end());
        }
        // Nodes that are not controls are not visited themselves, but the walk continues through
        // their children.
        next.insert(next.end(), node->m_Children.begin(), node->m_Children.end());
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
}

} // namespace

bool CKvrNode::SetEnEditRecursive(bool disabled)
{
    // The result tells whether the subtree held a control at all, not whether an edit state
    // changed.
    bool any = false;
    NodeStructForEachControl(this, [&](CVyxCtrl* control) {
        control->DisableEdit(disabled);
        any = true;
    });
    return any;
}

void CKvrNode::ResetToDefaultRecursive()
{
    NodeStructForEachControl(this, [](CVyxCtrl* control) { control->ResetToDefault(); });
}

void CKvrNode::SetHeadStateImageIdx(IStructureTree* tree, int image)
{
    // A negative image means show the stored one again. Any other number is stored even without a
    // tree, so a later call can still display it.
    if (image < 0)
        image = m_nStateImage;
    else
        m_nStateImage = image;

    if (tree && m_hTreeItem) {
        tree->SetItemImage(m_hTreeItem, image, image);
        TracePrint(u"SetItemImage %s %d", GetDisplayName(), image);
        HSTRUCTITEM last = m_hTreeItem;
        // For these two names the parent item takes the same image directly, and the recomputation
        // starts one level higher so that it does not overwrite it.
        if (m_strXmlName == u"afa:ÁfaNyilatkozat" || m_strXmlName == u"melleklet:Mellékletek") {
            if (HSTRUCTITEM parent = tree->GetParentItem(last)) {
                tree->SetItemImage(parent, image, image);
                last = parent;
            }
        } else if (m_strXmlName == u"KézbesítésiMegbízott" || m_strXmlName == u"KiskorúKépviselője") {
            // Here each item on the way up takes the image, up to and including the first whose
            // node is named exactly "Alrovat", or up to the root if there is none.
            std::unordered_set<HSTRUCTITEM> seen{last};
            for (HSTRUCTITEM item = tree->GetParentItem(last); item && seen.insert(item).second;
                 item = tree->GetParentItem(item)) {
                tree->SetItemImage(item, image, image);
                last = item;
                const CKvrNode* node = tree->GetItemNode(item);
                if (node && node->m_strXmlName == u"Alrovat")
                    break;
            }
        }
        NodeStructPropagate(tree, last, image == 4 ? 1 : image);
    }
    // This stands outside the tree test, so the checks are told even when the node has no tree
    // item.
    NodeStructNotifyHeadChecks(NodeStructPageOf(this), this, image, tree);
}

void CKvrNode::SetSubheadStateImageIdx(IStructureTree* tree, CKvrNode* head, int image)
{
    if (image < 0)
        image = m_nStateImage;
    else
        m_nStateImage = image;
    // Only the head's stored number is set here; its tree item gets a computed image if it lies
    // above the start of the propagation.
    if (head)
        head->m_nStateImage = image;

    if (tree && m_hTreeItem) {
        HSTRUCTITEM start = m_hTreeItem;
        // Pages are skipped to find the parent. For the three names its item takes the image
        // directly, and start moves up to it so that the propagation leaves it alone.
        const CKvrNode* above = GetNonPageParent();
        if (above && (above->m_strXmlName == u"r13:KépviseletreJogosultak" ||
                      above->m_strXmlName == u"r0209:ÜzletrészenJelzálog" ||
                      above->m_strXmlName == u"r0409:ÜzletrészenAlzálog")) {
            if (HSTRUCTITEM parent = tree->GetParentItem(m_hTreeItem)) {
                tree->SetItemImage(parent, image, image);
                start = parent;
            }
        }
        tree->SetItemImage(m_hTreeItem, image, image);
        TracePrint(u"SetItemImage %s %d", GetDisplayName(), image);
        NodeStructPropagate(tree, start, image == 4 ? 1 : image);
    }
    // The checks belong to the head, so the head and its page are used and not those of this node.
    if (head)
        NodeStructNotifyHeadChecks(NodeStructPageOf(head), head, image, tree);
}
