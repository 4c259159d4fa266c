// Attachments and submitter data: the attachment rows of the filing XML spread over the repeated
// attachment heads (their boxes ticked or unticked for the pages needed), and the submitter head
// filled from the current legal representative.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlRadio.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "core/Trace.h"

#include <QString>

#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

const QString& AttachHeadName()
{
    static const QString name = QStringLiteral("melleklet:Mellékletek");
    return name;
}

const QString& AttachCountName()
{
    static const QString name = QStringLiteral("melleklet:MellékletekSzáma");
    return name;
}

CKvrEditorDoc::RepresentativeSource& AttachRepresentativeSource()
{
    static CKvrEditorDoc::RepresentativeSource source;
    return source;
}

// The program-wide refill flag for the time of one refill, restored also on an exception.
class AttachRefillFlagScope
{
public:
    AttachRefillFlagScope() : m_previous(g_bRadioRefillAttachments) { g_bRadioRefillAttachments = true; }
    ~AttachRefillFlagScope() { g_bRadioRefillAttachments = m_previous; }
    AttachRefillFlagScope(const AttachRefillFlagScope&) = delete;
    AttachRefillFlagScope& operator=(const AttachRefillFlagScope&) = delete;
    bool Nested() const { return m_previous; }

private:
    bool m_previous;
};

bool AttachIsElementNamed(const XMLNode* node, const QString& name)
{
    return node && node->IsElement() && node->GetName() == name;
}

// The check box among the node's own children; null.
CVyxCtrlCheck* AttachOwnCheckBox(const CKvrNode* node)
{
    for (CKvrNode* child : node->m_Children) {
        if (!child || child->m_nKind != CKvrNode::kControl)
            continue;
        if (static_cast<CVyxCtrl*>(child)->m_nType == kVyxCheck)
            return static_cast<CVyxCtrlCheck*>(child);
    }
    return nullptr;
}

// The document's attachment heads not yet taken, in document order; the first one, or null.
CVyxCtrl* AttachNextHead(CKvrEditorDoc& doc, const QString& headName,
                         const std::unordered_set<const CVyxCtrl*>& taken)
{
    HeadIterator heads;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = doc.FindFirstHead(heads, headName); head && seen.insert(head).second;
         head = doc.FindNextHead(heads)) {
        if (!taken.count(head))
            return head;
    }
    return nullptr;
}

} // namespace

void CKvrEditorDoc::FillMellekletFromXml(CVyxCtrl* head, XMLTree& tree, XMLNode* element, CVyxCtrlCheck*& box)
{
    box = nullptr;
    if (!head || !element)
        return;
    CKvrNode* countChild = nullptr;
    // The rows are a snapshot: a row's SetFromXML must not change what is walked.
    const std::vector<CKvrNode*> rows = head->m_Children;
    for (CKvrNode* row : rows) {
        if (!row)
            continue;
        if (row->m_strXmlName == AttachCountName()) {
            countChild = row;
            continue;
        }
        if (element->GetChildCount() > 0 && AttachIsElementNamed(element->GetChild(0), AttachCountName()))
            element->DeleteChild(0);
        // The row's box stands for the attachment pages it inserted: its state outlives the
        // row's reset (reset silently, it would show no pages while they are there, and the
        // next tick would insert them twice).
        CVyxCtrlCheck* check = AttachOwnCheckBox(row);
        const bool ticked = check && check->m_bChecked;
        row->ResetToDefaultRecursive();
        if (element->GetChildCount() > 0) {
            if (auto* control = dynamic_cast<CKvrVyxCtrlNode*>(row))
                control->SetFromXML(tree, element->GetChild(0));
            element->DeleteChild(0);
        }
        if (check) {
            check->m_bChecked = ticked;
            box = check;
            return;
        }
    }
    if (!countChild)
        return;
    countChild->ResetToDefaultRecursive();
    for (int i = 0; i < element->GetChildCount(); ++i) {
        if (!AttachIsElementNamed(element->GetChild(i), AttachCountName()))
            continue;
        if (!g_bRadioRefillAttachments) {
            if (auto* control = dynamic_cast<CKvrVyxCtrlNode*>(countChild))
                control->SetFromXML(tree, element->GetChild(i));
        }
        element->DeleteChild(i);
        break;
    }
}

void CKvrEditorDoc::SpreadAttachmentRows(const QString& headName, XMLNode* rows)
{
    XMLTree& tree = Xml();
    int headCount = 0;
    {
        HeadIterator heads;
        std::unordered_set<const CVyxCtrl*> seen;
        for (CVyxCtrl* head = FindFirstHead(heads, headName); head && seen.insert(head).second;
             head = FindNextHead(heads))
            ++headCount;
    }
    try {
        // Each head takes its rows; ticking a box inserts a page whose head is taken next (the
        // head list is searched again after every change). A head taking no row cannot ask for
        // pages without end: at most one head per row beyond the heads there were.
        const int rowCount = rows ? rows->GetChildCount() : 0;
        const int limit = headCount + rowCount + 1;
        std::unordered_set<const CVyxCtrl*> taken;
        for (int step = 0; step < limit; ++step) {
            CVyxCtrl* head = AttachNextHead(*this, headName, taken);
            if (!head)
                break;
            taken.insert(head);
            CVyxCtrlCheck* box = nullptr;
            const int before = rows ? rows->GetChildCount() : 0;
            if (rows) {
                FillMellekletFromXml(head, tree, rows, box);
            } else {
                XMLNode* none = tree.CreateNode(headName);
                FillMellekletFromXml(head, tree, none, box);
                tree.DeleteNode(none);
            }
            const int left = rows ? rows->GetChildCount() : 0;
            if (!box)
                continue;
            if (left == 0 && box->m_bChecked) {
                box->SetState(false, false);
                OnHeadCheckChanged(box);
                break; // the following attachment pages went with the box
            }
            if (left > 0 && !box->m_bChecked) {
                if (left == before)
                    break; // this head takes no row: more pages would not help
                box->SetState(true, false);
                if (OnHeadCheckChanged(box) < 0)
                    break;
            }
        }
    } catch (const std::exception& e) {
        TracePrint(u"SpreadAttachmentRows: %S", e.what());
    }
}

void CKvrEditorDoc::RefillAttachments(bool force)
{
    if (!force && !g_bRadioRefillAttachments)
        return;
    CTraceScope scope(u"CKvrEditorDoc::RefillAttachments");
    XMLTree& tree = Xml();

    // Every attachment head's rows collected into the first head's element.
    XMLNode* collected = nullptr;
    CVyxCtrl* firstHead = nullptr;
    {
        HeadIterator heads;
        std::unordered_set<const CVyxCtrl*> seen;
        for (CVyxCtrl* head = FindFirstHead(heads, AttachHeadName()); head && seen.insert(head).second;
             head = FindNextHead(heads)) {
            if (!firstHead)
                firstHead = head;
            XMLNode* element = head->BuildXML(tree, nullptr, false);
            if (!element)
                continue;
            if (!collected) {
                collected = element;
                continue;
            }
            while (element->GetChildCount() > 0)
                element->MoveChildTo(collected, collected->GetChildCount(), 0);
            tree.DeleteNode(element);
        }
    }
    if (!firstHead) {
        if (collected)
            tree.DeleteNode(collected);
        return;
    }
    if (collected && collected->GetChildCount() == 0)
        tree.DeleteNode(collected);

    bool nested = false;
    {
        AttachRefillFlagScope flag;
        nested = flag.Nested();
        SpreadAttachmentRows(AttachHeadName(), collected);
    }
    if (collected)
        tree.DeleteNode(collected);
    if (nested)
        return;
    // Editing comes back below the first head's count field.
    HeadIterator heads;
    if (CVyxCtrl* head = FindFirstHead(heads, AttachHeadName())) {
        for (CKvrNode* child : head->m_Children) {
            if (child && child->m_strXmlName == AttachCountName()) {
                child->SetEnEditRecursive(false);
                break;
            }
        }
    }
}

void CKvrEditorDoc::SetRepresentativeSource(RepresentativeSource source)
{
    AttachRepresentativeSource() = std::move(source);
}

void CKvrEditorDoc::FillSubmitterData()
{
    if (g_bDesignerMode || !GetFirstPageWindow())
        return;
    const int type = m_eFormDocType;
    if (!(type == kFormCompanyRegistration || type == kFormChangeRegistration || type == kFormNameReservation ||
          type == kFormCompanyLegality))
        return;
    const RepresentativeSource& source = AttachRepresentativeSource();
    if (!source)
        return;
    XMLTree& tree = Xml();
    const bool newLayout = type != kFormCompanyLegality && CompareVersions(m_strVersion, QStringLiteral("3.18.1")) >= 0;
    XMLNode* representative = source(tree, newLayout);
    if (!representative)
        return;
    const QString name = representative->GetName();
    CVyxCtrl* target = nullptr;
    HeadIterator heads;
    if (type == kFormCompanyLegality) {
        if (CVyxCtrl* head = FindFirstHead(heads, QStringLiteral("cgt:BenyújtóFélAdatai"))) {
            // The block below the submitter's head is the element's local name in "cg:".
            const int colon = name.indexOf(u':');
            const QString childName = QStringLiteral("cg:") + (colon >= 0 ? name.mid(colon + 1) : name);
            for (CKvrNode* child : head->m_Children) {
                if (child && child->m_nKind == kControl && child->m_strXmlName == childName) {
                    target = static_cast<CVyxCtrl*>(child);
                    break;
                }
            }
        }
    } else {
        target = FindFirstHead(heads, name);
    }
    if (target) {
        XMLNode* current = target->BuildXML(tree, nullptr, false);
        QString text;
        QString nevText;
        if (current) {
            tree.GetText(current, text, u"Név");
            tree.GetText(current, nevText, u"nev:Név");
        }
        if (text.trimmed().isEmpty() && nevText.trimmed().isEmpty()) {
            target->SetFromXML(tree, representative);
            target->CheckXml(nullptr);
        }
        if (current)
            tree.DeleteNode(current);
    }
    tree.DeleteNode(representative);
}
