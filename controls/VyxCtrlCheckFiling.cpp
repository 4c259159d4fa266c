// The check box in the filing XML and the structure tree: its value text, the element of a
// plain box, the sub-sections head boxes inserted (built into the elements above them and read
// back from an imported filing XML), the search by XML name, the namespace prefix and the
// structure-tree item with its colours and state image.

#include "controls/VyxCtrlCheck.h"

#include "config/CConfig.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint32_t kCheckFilingBrown = 0x004080; // RGB(128, 64, 0)
constexpr std::uint32_t kCheckFilingGreen = 0x00C000; // RGB(0, 192, 0)

bool CheckFilingJoinsChain(const QString& xmlName)
{
    return xmlName == u"d-pont-nev" || xmlName == u"bailiffdelivery";
}

// The text a plain box compares with and halves: XmlTagValue, else the caption, else the
// builder's no and yes words.
QString CheckFilingReference(const CVyxCtrlCheck* box)
{
    if (!box->m_strXmlTagValue.isEmpty())
        return box->m_strXmlTagValue;
    if (!box->m_strCaption.isEmpty())
        return box->m_strCaption;
    return g_strXmlFalse + u'|' + g_strXmlTrue;
}

// One box's own value: the part after "|" when checked, before it when not; without "|" the
// whole text when checked, nothing when not.
QString CheckFilingOwnValue(const CVyxCtrlCheck* box)
{
    const QString text = box->m_eXmlTagType == kTagAttributum ? box->m_strXmlAttrValue : CheckFilingReference(box);
    const qsizetype bar = text.indexOf(u'|');
    if (bar >= 0)
        return box->m_bChecked ? text.mid(bar + 1) : text.left(bar);
    return box->m_bChecked ? text : QString();
}

bool CheckFilingIsCompanyRequest(const CVyxCtrlCheck* box)
{
    const CKvrEditorDoc* doc = box->GetDocument();
    return doc && IsCompanyRequestForm(doc->m_eFormDocType);
}

CKvrVyxCtrlNode* CheckFilingControlNode(CKvrNode* node)
{
    return node && node->m_nKind == CKvrNode::kControl ? static_cast<CKvrVyxCtrlNode*>(node) : nullptr;
}

// Appends the built element to the nearest element up the parent chain from the context: the
// first node with a last built element, or with an XML name (its element is made then). False
// (the element freed) when the chain has neither.
bool CheckFilingPlaceUp(XMLTree& tree, CKvrNode* context, XMLNode* built)
{
    std::unordered_set<const CKvrNode*> seen;
    for (CKvrNode* node = context; node && seen.insert(node).second; node = node->m_pParent) {
        if (node->m_pLastElement) {
            node->m_pLastElement->AppendChild(built);
            return true;
        }
        if (!node->m_strXmlName.isEmpty()) {
            node->m_pLastElement = tree.CreateNode(node->m_strXmlName);
            node->m_pLastElement->AppendChild(built);
            return true;
        }
    }
    tree.DeleteNode(built);
    return false;
}

// The boxes whose FindByXmlPath is running: a page that (through a broken structure) leads
// back to a box does not make the search endless.
std::unordered_set<const CVyxCtrlCheck*>& CheckFilingActive()
{
    static std::unordered_set<const CVyxCtrlCheck*> active;
    return active;
}

class CheckFilingActiveScope
{
public:
    explicit CheckFilingActiveScope(const CVyxCtrlCheck* box) : m_box(box), m_entered(CheckFilingActive().insert(box).second) {}
    ~CheckFilingActiveScope()
    {
        if (m_entered)
            CheckFilingActive().erase(m_box);
    }
    CheckFilingActiveScope(const CheckFilingActiveScope&) = delete;
    CheckFilingActiveScope& operator=(const CheckFilingActiveScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    const CVyxCtrlCheck* m_box;
    bool m_entered;
};

struct CheckFilingImageJob
{
    CVyxCtrlCheck* box;
    int image;
    IStructureTree* tree;
};

struct CheckFilingImageQueue
{
    bool draining = false;
    std::vector<CheckFilingImageJob> jobs;
    std::unordered_set<const CVyxCtrlCheck*> done;
};

CheckFilingImageQueue& CheckFilingImages()
{
    static CheckFilingImageQueue queue;
    return queue;
}

// Marks the queue as being worked off and empties it at the end, also on an exception.
class CheckFilingImageDrain
{
public:
    explicit CheckFilingImageDrain(CheckFilingImageQueue& queue) : m_queue(queue) { m_queue.draining = true; }
    ~CheckFilingImageDrain()
    {
        m_queue.jobs.clear();
        m_queue.done.clear();
        m_queue.draining = false;
    }
    CheckFilingImageDrain(const CheckFilingImageDrain&) = delete;
    CheckFilingImageDrain& operator=(const CheckFilingImageDrain&) = delete;

private:
    CheckFilingImageQueue& m_queue;
};

// The image of a head shown on the head of the box's inserted page (its sub-head, except for
// the two heads that carry their image themselves).
void CheckFilingShowImage(CVyxCtrlCheck* box, int image, IStructureTree* tree)
{
    CTraceScope scope(u"CVyxCtrlCheck::SetCheckItemImageIdx", u"ImageIdx=%d", image);
    CDocPageSettings* page = box->InsertedPage();
    CKvrNode* head = page && !page->m_Children.empty() ? page->m_Children.front() : nullptr;
    if (!head || head == box)
        return;
    CVyxCtrl* sub = head->GetSubhead();
    if (head->m_strXmlName == u"KézbesítésiMegbízott" || head->m_strXmlName == u"KiskorúKépviselője" || !sub)
        head->SetHeadStateImageIdx(tree, image);
    else
        sub->SetSubheadStateImageIdx(tree, head, image);
}

} // namespace

CDocPageSettings* CVyxCtrlCheck::InsertedPage() const
{
    if (m_Children.empty())
        return nullptr;
    CKvrNode* first = m_Children.front();
    return first && first->m_nKind == kPage ? static_cast<CDocPageSettings*>(first) : nullptr;
}

// ---- values

QString CVyxCtrlCheck::FormatXmlValue(bool follow) const
{
    QString result = CheckFilingOwnValue(this);
    if (!follow)
        return result;
    // The chain's boxes each once: a ring joins every value once and ends.
    const QString separator = CheckFilingIsCompanyRequest(this) ? QStringLiteral(",") : QStringLiteral(" ");
    const std::vector<CVyxCtrlCheck*> boxes = ChainBoxes();
    for (size_t i = 1; i < boxes.size(); ++i) {
        const QString value = CheckFilingOwnValue(boxes[i]);
        if (value.isEmpty())
            continue;
        if (!result.isEmpty())
            result += separator;
        result += value;
    }
    return result;
}

bool CVyxCtrlCheck::GetXmlText(QString& text) const
{
    text.clear();
    if (m_strXmlName.isEmpty())
        return false;
    text = FormatXmlValue(CheckFilingJoinsChain(m_strXmlName));
    return true;
}

QString CVyxCtrlCheck::GetXmlAttrValue() const
{
    GetXmlText(m_strXmlAttrText);
    return m_strXmlAttrText;
}

// ---- building

XMLNode* CVyxCtrlCheck::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    m_pLastElement = nullptr;
    if (m_eHeadType == kHeadNormal) {
        if (all) {
            if (m_strXmlName.isEmpty() || m_eXmlTagType == kTagAttributum)
                return nullptr;
            return tree.CreateNode(m_strXmlName);
        }
        QString value;
        GetXmlText(value);
        const bool wanted = m_eXmlTagRequired == kRequired || m_eXmlTagRequired == kRequiredIsNotEmpty ||
                            m_bMarked ||
                            (!value.isEmpty() && (m_eSubType == kCheckBailiffDelivery || m_bChecked != m_bDefault));
        if (!wanted || m_strXmlName.isEmpty())
            return nullptr;
        if (CheckFilingIsCompanyRequest(this) && value.isEmpty())
            return nullptr;
        XMLNode* element = tree.CreateNode(m_strXmlName);
        m_bMarked = false;
        if (!value.isEmpty())
            element->AppendChild(tree.CreateNode(value, {}, false));
        return element;
    }

    // Head boxes: one repetition asked by the node tree goes through the current child.
    if (!all && m_pCurrentChild) {
        CKvrNode* child = m_pCurrentChild;
        m_pCurrentChild = nullptr;
        return child->BuildXML(tree, this, false);
    }
    if (m_eHeadType == kHeadNewSubHead || !m_bChecked)
        return nullptr;
    if (m_strXmlHeadName.isEmpty() || !GetHead(true))
        return nullptr;
    CVyxCtrl* sub = GetSubhead();
    CDocPageSettings* page = InsertedPage();

    if (m_eHeadType == kHeadContinue) {
        CVyxCtrl* c = page ? page->FindControlByXmlName(m_strXmlHeadName) : nullptr;
        if (!c || c == this)
            return nullptr;
        CVyxCtrl* n = c->GetSubhead();
        if (!n)
            n = c;
        for (CKvrVyxCtrlNode* attributeNode : n->m_AttrControls) {
            const CVyxCtrl* attribute = static_cast<const CVyxCtrl*>(attributeNode);
            if (!attribute || attribute->m_eXmlTagType == kTagInvalid)
                continue;
            const QString v = attribute->GetXmlAttrValue();
            if (v.isEmpty() || !sub)
                continue;
            if (!sub->m_pLastElement)
                sub->m_pLastElement = tree.CreateNode(sub->m_strXmlName);
            tree.SetAttribute(sub->m_pLastElement, attribute->m_strXmlName, v);
        }
        for (CKvrNode* k : std::vector<CKvrNode*>(n->m_Children)) {
            if (!k || k == this)
                continue;
            XMLNode* r = k->BuildXML(tree, context, all);
            if (r && !CheckFilingPlaceUp(tree, context, r))
                break;
        }
        return nullptr;
    }

    // InsertInHead (and values above 3, read as it).
    if (theConfig.m_bDocumentServerMode && all)
        return tree.CreateNode(m_strXmlHeadName);
    if (m_ControlRefs.empty() || !page)
        return nullptr;
    const bool single = m_ControlRefs.size() == 1;
    for (const ControlId id : std::vector<ControlId>(m_ControlRefs)) {
        CVyxCtrl* c = page->FindControlByID(id.ID());
        if (!c || c == this)
            break;
        CVyxCtrl* s = c->GetSubhead();
        if (!s) {
            XMLNode* built = c->BuildXML(tree, context, all);
            if (single)
                return built;
            if (!built)
                continue;
            if (context && context->m_pLastElement)
                context->m_pLastElement->AppendChild(built);
            else
                tree.DeleteNode(built); // nowhere to go: freed
            continue;
        }
        XMLNode* r = s->BuildXML(tree, context, all);
        if (!r)
            continue;
        // The sub-head's element goes in under the head name, without text of its own.
        r->SetName(m_strXmlHeadName);
        for (int i = r->GetChildCount() - 1; i >= 0; --i)
            if (!r->GetChild(i)->IsElement())
                r->DeleteChild(i);
        if (!CheckFilingPlaceUp(tree, context, r))
            break;
    }
    return nullptr;
}

// ---- reading

void CVyxCtrlCheck::SetFromXML(XMLTree& tree, XMLNode* element)
{
    const int pageNumber = int(m_ControlId.PageId());
    const int id = int(GetId());
    const bool byHead = m_strXmlName.isEmpty();
    CTraceScope scope(u"CVyxCtrlCheck::SetFromXML",
                      byHead ? u"HeadName='%s' Page=%d ID=%d HeadType=%d" : u"XmlName='%s' Page=%d ID=%d HeadType=%d",
                      byHead ? m_strXmlHeadName : m_strXmlName, pageNumber, id, m_eHeadType);
    m_pLastElement = nullptr;
    if (!element)
        return;

    if (m_eHeadType == kHeadNormal) {
        QString text;
        QString reference;
        if (m_eXmlTagType == kTagAttributum) {
            tree.GetAttribute(element, m_strXmlName, text); // missing reads as empty
            reference = m_strXmlAttrValue;
        } else {
            tree.GetText(element, text);
            if (CheckFilingJoinsChain(m_strXmlName)) {
                SetStateFromText(text, true);
                return;
            }
            reference = CheckFilingReference(this);
        }
        const qsizetype bar = reference.indexOf(u'|');
        const bool checked = bar >= 0 ? text == reference.mid(bar + 1) : text == reference;
        SetCheckState(checked, false);
        if (m_pPage)
            m_pPage->SetModified();
        return;
    }
    if (m_eHeadType == kHeadNewSubHead || (m_eHeadType == kHeadContinue && m_eXmlTagType == kTagAttributum))
        return;
    CKvrEditorDoc* doc = GetDocument();

    if (m_eHeadType == kHeadInsertInHead && m_eXmlTagType != kTagAttributum) {
        XMLNode* f = nullptr;
        if (tree.FindNode(element, f, m_strXmlHeadName) != 0)
            tree.FindNode(element, f, QString(QStringLiteral("cgt:") + m_strXmlHeadName));
        if (!f) {
            if (m_bChecked) {
                SetCheckState(false, false);
                if (doc)
                    doc->OnHeadCheckChanged(this);
            }
            return;
        }
        if (!m_bChecked) {
            SetCheckState(true, false);
            if (doc)
                doc->OnHeadCheckChanged(this);
        }
        CDocPageSettings* page = InsertedPage();
        if (!page)
            return;
        const bool legality = doc && doc->m_eFormDocType == kFormCompanyLegality;
        for (CKvrNode* child : std::vector<CKvrNode*>(page->m_Children)) {
            if (legality) {
                if (CKvrVyxCtrlNode* c = CheckFilingControlNode(child); c && c != this)
                    c->SetFromXML(tree, f);
                continue;
            }
            CKvrVyxCtrlNode* reader =
                child && !child->m_Children.empty() ? CheckFilingControlNode(child->m_Children.front()) : nullptr;
            if (!reader || reader == this)
                continue;
            reader->SetFromXML(tree, f);
            // The element read is taken out of the imported XML so that the next look-up finds
            // the next repetition: unlinked from its parent first, then freed.
            if (XMLNode* parent = f->parent)
                parent->DetachChild(f);
            tree.DeleteNode(f);
            if (tree.FindNode(element, f, m_strXmlHeadName) != 0 || !f)
                break;
        }
        return;
    }

    // Continue (not Attributum) and unknown values.
    TracePrint(u"Process continue");
    TracePrint(u"Pages=%d", int(m_Children.size()));
    CDocPageSettings* page = InsertedPage();
    CKvrNode* headNode = page && !page->m_Children.empty() ? page->m_Children.front() : nullptr;
    TracePrint(u"ValidPage=%s", page ? QStringLiteral("true") : QStringLiteral("false"));
    TracePrint(u"ValidHead=%s", headNode ? QStringLiteral("true") : QStringLiteral("false"));
    CKvrVyxCtrlNode* head = CheckFilingControlNode(headNode);
    if (!head || head == this)
        return;
    XMLNode* parent = element->parent;
    const int start = parent ? parent->IndexOfChild(element) : 0;
    const int end = parent ? parent->GetChildCount() : 1;
    for (int i = start; i < end; ++i) {
        XMLNode* candidate = parent ? parent->GetChild(i) : element;
        if (candidate && candidate->IsElement() && candidate->GetName() == head->m_strXmlName) {
            head->SetFromXML(tree, candidate);
            return;
        }
    }
}

// ---- search and prefix

CKvrVyxCtrlNode* CVyxCtrlCheck::FindByXmlPath(const QString& name)
{
    if (m_eHeadType == kHeadNormal && m_strXmlName == name)
        return this;
    if (m_eHeadType != kHeadContinue && m_eHeadType <= kHeadInsertInHead && !m_bChecked)
        return nullptr;
    CDocPageSettings* page = InsertedPage();
    if (!page)
        return nullptr;
    const CheckFilingActiveScope active(this);
    if (!active.Entered())
        return nullptr;
    for (CKvrNode* child : page->m_Children) {
        CKvrVyxCtrlNode* node = CheckFilingControlNode(child);
        if (!node || node == this)
            continue;
        if (node->m_strXmlName == name)
            return node;
        if (CKvrVyxCtrlNode* found = node->FindByXmlPath(name))
            return found;
    }
    return nullptr;
}

void CVyxCtrlCheck::AddXmlPrefix(const QString& prefix)
{
    CVyxCtrl::AddXmlPrefix(prefix);
    if (m_strXmlHeadName.isEmpty() || prefix.isEmpty() || m_strXmlHeadName.contains(u':'))
        return;
    m_strXmlHeadName.prepend(prefix);
}

// ---- structure tree

QString CVyxCtrlCheck::GetTreeText()
{
    switch (m_eHeadType) {
    case kHeadNormal: return CVyxCtrl::GetTreeText();
    case kHeadContinue: return m_strXmlHeadName;
    default: return m_strNextPageIds;
    }
}

HSTRUCTITEM CVyxCtrlCheck::InsertTreeItem(IStructureTree* tree, HSTRUCTITEM parent, HSTRUCTITEM after)
{
    return CVyxCtrl::InsertTreeItem(tree, parent, after) ? m_hTreeItem : 0;
}

void CVyxCtrlCheck::AttachTreeItem(IStructureTree* tree, HSTRUCTITEM item)
{
    CVyxCtrl::AttachTreeItem(tree, item);
    if (!tree || !item)
        return;
    if (m_eHeadType == kHeadContinue)
        tree->SetItemColor(item, kCheckFilingBrown);
    else if (m_eHeadType == kHeadNewSubHead || m_eHeadType == kHeadInsertInHead)
        tree->SetItemColor(item, kCheckFilingGreen);
}

void CVyxCtrlCheck::UpdateTreeItem(IStructureTree* tree)
{
    CVyxCtrl::UpdateTreeItem(tree);
    if (!tree || !m_hTreeItem)
        return;
    // The base resets the colour: a head box keeps the colour of its kind.
    if (m_strXmlName.isEmpty() || m_eHeadType == kHeadNewSubHead || m_eHeadType == kHeadInsertInHead)
        tree->SetItemColor(m_hTreeItem, kCheckFilingGreen);
    else if (m_eHeadType == kHeadContinue)
        tree->SetItemColor(m_hTreeItem, kCheckFilingBrown);
}

void CVyxCtrlCheck::RefreshTreeItem(IStructureTree* tree)
{
    if (!tree)
        return;
    const bool wanted = !m_strXmlName.isEmpty() || !m_bVisible || m_eHeadType == kHeadInsertInHead ||
                        !m_strNextPageIds.isEmpty();
    const QString label = GetTreeText();
    if (wanted && !m_hTreeItem) {
        if (!label.isEmpty())
            InsertTreeItem(tree, 0, 0);
        return;
    }
    if (!m_hTreeItem)
        return;
    if (wanted && !label.isEmpty()) {
        UpdateTreeItem(tree);
        return;
    }
    tree->DeleteItem(m_hTreeItem);
    m_hTreeItem = 0;
}

void CVyxCtrlCheck::SetCheckItemImageIdx(int image, IStructureTree* tree)
{
    if ((m_eHeadType != kHeadContinue && m_eHeadType != kHeadInsertInHead) || !m_bChecked ||
        m_eXmlTagType == kTagAttributum)
        return;
    // Showing the image on the inserted head makes the node tree come back here for the head
    // checks of that page, and so on down nested sub-sections: the calls made meanwhile are
    // queued and the outermost call works the queue off, each box once.
    CheckFilingImageQueue& queue = CheckFilingImages();
    queue.jobs.push_back({this, image, tree});
    if (queue.draining)
        return;
    const CheckFilingImageDrain drain(queue);
    for (size_t i = 0; i < queue.jobs.size(); ++i) {
        const CheckFilingImageJob job = queue.jobs[i];
        if (queue.done.insert(job.box).second)
            CheckFilingShowImage(job.box, job.image, job.tree);
    }
}
