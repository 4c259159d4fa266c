// Filling an open form from a filing-XML tree. The walk follows the document's node tree; each
// head or control takes the element of its XmlName. Repeated sections are consumed: a used
// occurrence leaves the working tree, so the next head of the same name finds the next one, and
// while occurrences remain the head's new-sub-head box is ticked to make a further sub-head.

#include "document/KvrEditorDoc.h"

#include "companydata/FilingSectionCodes.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QStringList>

#include <algorithm>

namespace {

// Fills an open form from an XML tree by one of four walks, chosen by the document kind. The walks
// go through pages and their nodes in order, find the element for a node, hand it to the control
// and, in most branches, delete what was used, so the tree itself records what is left to place.
// Three of the walks tick the box kept in m_pAttachmentCheck when content is left, so that member
// has to be set for the current node before the tick. Numbered sub-heads of a company request go
// through FillSubheadFromXml, which may push the content of a filled head back into the tree for a
// later one.
constexpr int kFxFillNoDataSheets = 2;
// Combined with kFxFillNoDataSheets this leaves a company request without any group to fill, as
// each group is refused by one of the two tests. The other walks ignore both bits.
constexpr int kFxFillDataSheetsOnly = 4;
constexpr int kFxFillNoReset = 8;
constexpr int kFxFillCheck = 16;
constexpr int kFxFillNoPageBar = 32;

// A box may be ticked for an element only when the element shrank since its last tick: a new
// sub-head that took nothing ends the insertion for that element (no endless pages).
struct FxFillTickGuard
{
    // Used only to compare addresses and count children of the element passed in; the guard owns
    // nothing.
    const XMLNode* element = nullptr;
    int count = -1;

    bool MayTick(const XMLNode* e)
    {
        // Example: a tick at 3 children stores 3. The same element still at 3 is refused, at 2 it
        // is allowed and 2 is stored. Another element is allowed at once and replaces the stored
        // pair, so only the latest element is remembered.
        if (e == element && e->GetChildCount() >= count)
            return false;
        element = e;
        count = e->GetChildCount();
        return true;
    }
};

// The node is unlinked from its parent before it is deleted, so the parent keeps no pointer to it.
// A null node is accepted, which lets callers pass a search result straight in. The caller's own
// pointer is dangling afterwards.
void FxFillRemove(XMLTree& tree, XMLNode* node)
{
    if (!node)
        return;
    if (node->parent)
        node->parent->DetachChild(node);
    tree.DeleteNode(node);
}

CKvrVyxCtrlNode* FxFillControl(CKvrNode* node)
{
    return node && node->m_nKind == CKvrNode::kControl ? static_cast<CKvrVyxCtrlNode*>(node) : nullptr;
}

void FxFillSetFromXml(XMLTree& tree, CKvrNode* node, XMLNode* element, bool check)
{
    // Nodes that are not controls are passed over silently, so callers need not test the kind. The
    // check comes after the fill because it has to see the new value, and it runs without a result
    // list.
    CKvrVyxCtrlNode* control = FxFillControl(node);
    if (!control)
        return;
    control->SetFromXML(tree, element);
    if (check)
        if (auto* ctrl = dynamic_cast<CVyxCtrl*>(control))
            ctrl->CheckXml(nullptr);
}

// The sub-head number control of the head gets the number as its default and value.
void FxFillSetSorszam(CKvrNode* head, const QString& number)
{
    CVyxCtrl* control = head ? head->GetSorszamControl() : nullptr;
    if (!control)
        return;
    // Editing is ended before the number is set, so the new value does not meet an edit still
    // under way.
    if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(control))
        edit->EndEdit();
    control->SetDefault(number);
    control->SetValue(number);
}

// A number text of the file: digits (with blanks around) only; -1 otherwise.
int FxFillNumber(const QString& text)
{
    // " 12 " gives 12, while "1a", "-3" and an empty text give -1. Callers may therefore use a
    // result below zero as the sign for no number.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

// The path of the node below the root: the XML path without the root's name and its "/".
QString FxFillPathBelowRoot(const QString& path)
{
    // "a/b/c" gives "b/c". A path of the root alone gives an empty text, which the callers take as
    // nothing to look up.
    const qsizetype cut = path.indexOf(u'/');
    return cut < 0 ? QString() : path.mid(cut + 1);
}

bool FxFillSkippedSupplement(const CKvrNode* node)
{
    if (!node || node->m_nKind != CKvrNode::kPage)
        return false;
    // The cast relies on the kind test above: only a page may be read as CDocPageSettings. The
    // company request and founding deed walks skip these pages; the other two walks do not ask.
    const int kind = static_cast<const CDocPageSettings*>(node)->m_nSupplementType;
    return kind == 2 || kind == 3 || kind == 4;
}

} // namespace

// Consumes the tree: elements under root are deleted as they are used, so a caller that still
// needs the XML must keep a copy. The nodes are freed through Xml(), so root has to belong to that
// tree. A null root leaves the form untouched, without even the reset. A document kind outside the
// four branches is still reset and has its page bar rebuilt, but takes no values.
void CKvrEditorDoc::FillDocumentFromXml(XMLNode* root, int options)
{
    if (!root)
        return;
    XMLTree& tree = Xml();
    // The old value is put back at the end of the method. A return added between the two places
    // would leave refreshing switched off.
    const bool treeRefresh = m_bTreeRefresh;
    m_bTreeRefresh = false;
    if (!(options & kFxFillNoReset))
        EditResetdocument();
    m_pAttachmentCheck = nullptr; // a box of an earlier fill may be gone with its page
    const bool check = (options & kFxFillCheck) != 0;
    FxFillTickGuard guard;
    // The box is read from the member at each call, so it is the one of the node being filled.
    // MayTick stands last because it records the child count; it must do so only when an unticked
    // box is really about to be ticked.
    auto tick = [&](XMLNode* element) {
        CVyxCtrlCheck* box = m_pAttachmentCheck;
        if (box && !box->m_bChecked && guard.MayTick(element))
            box->SetState(true, true);
    };
    // Page indexes of the walk follow nodes inserted behind the current one.
    auto childAt = [](const CKvrNode* parent, size_t i) -> CKvrNode* {
        return parent && i < parent->m_Children.size() ? parent->m_Children[i] : nullptr;
    };

    if (IsCompanyRequestForm(m_eFormDocType)) {
        // These words for true and false are program-wide and differ by document kind, so each
        // branch sets them before its first fill. They stay set after the method ends.
        g_strXmlTrue = QStringLiteral("igen");
        g_strXmlFalse = QStringLiteral("nem");
        CKvrNode* requestNode = m_Children.empty() ? nullptr : m_Children[0];
        XMLNode* request = root->GetChild(0);
        for (int code = 0; code <= 7 && requestNode && request; ++code) {
            const bool dataSheet = code == 0 || code == 3 || code == 6;
            if ((options & kFxFillNoDataSheets) && dataSheet)
                continue;
            if ((options & kFxFillDataSheetsOnly) && !dataSheet)
                continue;
            XMLNode* group = KvrNodeFindChildElement(request, GetRovatGroupName(code));
            if (!group)
                continue;
            // Codes 0, 3 and 6 go to section 0, codes 1, 4 and 7 to section 1, codes 2 and 5 to
            // section 2.
            const size_t sectionIndex = dataSheet ? 0 : (code == 1 || code == 4 || code == 7) ? 1 : 2;
            CKvrNode* section = childAt(requestNode, sectionIndex);
            if (!section)
                continue; // a request node without that section: the group is skipped
            // The sizes are read again on each turn because a tick may add nodes during the walk.
            // The test of group ends both loops once the group itself has been deleted.
            for (size_t p = 0; group && p < section->m_Children.size(); ++p) {
                CKvrNode* page = section->m_Children[p];
                if (!page || FxFillSkippedSupplement(page))
                    continue;
                for (size_t n = 0; group && n < page->m_Children.size(); ++n) {
                    CKvrNode* node = page->m_Children[n];
                    if (!node || node->m_strXmlName.isEmpty())
                        continue;
                    const QString& name = node->m_strXmlName;
                    // 1. The element of the node.
                    XMLNode* element = KvrNodeFindChildElement(group, name);
                    if (!element) {
                        // For versions below 3.16.0 the group itself serves as the element of this
                        // node. That is why the cleanup further down has to tell whether it has
                        // just deleted the group.
                        if (name == u"CégAzonosító" && CompareVersions(m_strVersion, QStringLiteral("3.16.0")) < 0)
                            element = group;
                        else
                            continue;
                    }
                    bool usedUp = element->HasNoChildren();
                    if (!usedUp) {
                        // 3.–6.
                        m_pAttachmentCheck = node->FindNewSubHeadCheck();
                        // The reset comes before the emptiness test, so that test sees the control
                        // at its default and not at an earlier value.
                        if (name == u"jka:JogiKépviselőAdatai")
                            if (CKvrVyxCtrlNode* control = FxFillControl(node))
                                control->ResetToDefault();
                        // A node that already holds content keeps it, which matters above all when
                        // the fill runs without a reset. Its element still reaches the tick below,
                        // so the remaining occurrences can go to a further sub-head.
                        if (node->IsEmpty()) {
                            const bool attachments = name == u"melleklet:Mellékletek";
                            if (attachments) {
                                FillMellekletFromXml(node, element, m_pAttachmentCheck);
                            } else if (!node->GetSubhead()) {
                                FxFillSetFromXml(tree, node, element, check);
                            } else {
                                FillSubheadFromXml(node, element, check);
                            }
                            // With a section control the first child is dropped as used and the
                            // walk goes on to the tick. Without one the node is finished here: the
                            // continue skips both the tick and the removal of the element.
                            // Attachments that have a box lose no child at this point.
                            if (node->GetRovatControl()) {
                                if (!(attachments && m_pAttachmentCheck))
                                    element->DeleteChild(0);
                            } else if (!(attachments && m_pAttachmentCheck)) {
                                QString path;
                                node->GetXmlPath(path, true);
                                if (path == u"ny:Nyomtatvány/nk:NévfoglalásiKérelem/nk:Névfoglalások/nk:Névfoglalás")
                                    group->DeleteChild(0); // the next proposal takes the next one
                                continue;
                            }
                        }
                        // 7. More occurrences: a further sub-head.
                        if (!element->HasNoChildren())
                            tick(element);
                        // Asked again after the tick, since the fill and the deletion above may
                        // have emptied the element. An element that was empty from the start comes
                        // straight to the removal.
                        usedUp = element->HasNoChildren();
                    }
                    if (usedUp) {
                        // 8. Used up.
                        const bool wholeGroup = element == group;
                        FxFillRemove(tree, element);
                        if (wholeGroup)
                            group = nullptr; // the group itself was the element: its walk ends
                        if (CVyxCtrl* number = node->GetSorszamControl())
                            CheckSubheadNumber(number);
                    }
                }
            }
        }
        RefillAttachments(true);
    } else if (m_eFormDocType == kFormFoundingDeed) {
        g_strXmlTrue = QStringLiteral("true");
        g_strXmlFalse = QStringLiteral("false");
        // A deed node with fewer than two children (no body) fills nothing.
        CKvrNode* deedNode = childAt(this, 1);
        for (int code = 0; code <= 33 && deedNode; ++code) {
            const QString name = GetLoGroupName(code);
            // The second child of the root is searched first, and the first child only when the
            // group is not there.
            XMLNode* group = KvrNodeFindChildElement(root->GetChild(1), name);
            if (!group)
                group = KvrNodeFindChildElement(root->GetChild(0), name);
            if (!group)
                continue;
            CKvrNode* section = nullptr;
            for (size_t i = 0; i < std::min<size_t>(33, deedNode->m_Children.size()) && !section; ++i)
                if (deedNode->m_Children[i] && deedNode->m_Children[i]->m_strXmlName == name)
                    section = deedNode->m_Children[i];
            if (!section)
                continue;
            for (size_t p = 0; p < section->m_Children.size(); ++p) {
                CKvrNode* page = section->m_Children[p];
                if (!page || FxFillSkippedSupplement(page))
                    continue;
                // A level with one unnamed child stands for that child.
                CKvrNode* level = page;
                while (level->m_Children.size() == 1 && level->m_Children[0] &&
                       level->m_Children[0]->m_strXmlName.isEmpty())
                    level = level->m_Children[0];
                for (size_t n = 0; n < level->m_Children.size(); ++n) {
                    CKvrNode* node = level->m_Children[n];
                    if (!node || node->m_strXmlName.isEmpty())
                        continue;
                    XMLNode* element = KvrNodeFindChildElement(group, node->m_strXmlName);
                    // Without an element of its own the node reads from the whole group. The later
                    // test against group keeps such a node from deleting the group.
                    if (!element)
                        element = group;
                    if (element->HasNoChildren())
                        continue;
                    m_pAttachmentCheck = node->FindNewSubHeadCheck();
                    if (!node->IsEmpty())
                        continue;
                    if (!node->GetSubhead()) {
                        FxFillSetFromXml(tree, node, element, check);
                        if (node->m_strXmlName == u"TovábbiTevékenység" && element != group) {
                            FxFillRemove(tree, element);
                            // With a single child left in the group, the remaining nodes of this
                            // level are skipped; the walk goes on with the next page.
                            if (group->GetChildCount() == 1)
                                break;
                        }
                        continue;
                    }
                    HeadIterator heads;
                    for (CVyxCtrl* head = FindFirstHead(heads, node->m_strXmlName); head; head = FindNextHead(heads)) {
                        CKvrNode* subhead = head->GetSubhead();
                        // The old content is built before the fill overwrites the head, then put
                        // at the front once the used occurrence is gone. With heads A and B, A
                        // takes the new occurrence and B takes what A held. If the insertion
                        // fails, the built node has no owner and is deleted here.
                        XMLNode* built = subhead ? subhead->BuildXML(tree, nullptr, false) : nullptr;
                        FxFillSetFromXml(tree, head, element, check);
                        if (!element->HasNoChildren())
                            element->DeleteChild(0);
                        if (built && !element->InsertChild(built, 0))
                            tree.DeleteNode(built);
                    }
                }
            }
        }
    } else if (IsPaymentOrderForm(m_eFormDocType)) {
        g_strXmlTrue = QStringLiteral("true");
        g_strXmlFalse = QStringLiteral("false");
        for (size_t p = 0; p < m_Children.size(); ++p) {
            CKvrNode* page = m_Children[p];
            for (size_t n = 0; page && n < page->m_Children.size(); ++n) {
                CKvrNode* node = page->m_Children[n];
                if (!node)
                    continue;
                QString path;
                node->GetXmlPath(path, true);
                path = FxFillPathBelowRoot(path);
                XMLNode* element = nullptr;
                // FindNode reports success with 0. Used elements are removed from the tree, so the
                // same path leads a later node to the next occurrence.
                if (path.isEmpty() || tree.FindNode(root, element, path) != 0 || !element)
                    continue;
                m_pAttachmentCheck = node->FindNewSubHeadCheck();
                // The check is always on here, whatever kFxFillCheck says; the company legality
                // walk does the same.
                FxFillSetFromXml(tree, node, element, true);
                if (element->HasNoChildren())
                    continue;
                // Leading children that are not rows are dropped first, then one row is taken as
                // used. Children name, row, row become row, row and then row, and the one left
                // leads to the tick.
                if (node->m_strXmlName == u"principal")
                    while (!element->HasNoChildren() && element->GetChild(0)->GetName() != u"row")
                        element->DeleteChild(0);
                if (XMLNode* first = element->GetChild(0); first && first->IsElement() && first->GetName() == u"row")
                    element->DeleteChild(0);
                // These two children are no rows. Left in place, they would keep the element from
                // becoming empty and a further sub-head would be asked for without a row to fill
                // it.
                if (node->m_strXmlName == u"evidence") {
                    FxFillRemove(tree, KvrNodeFindChildElement(element, u"explanation"));
                    FxFillRemove(tree, KvrNodeFindChildElement(element, u"extratext"));
                }
                if (element->HasNoChildren())
                    FxFillRemove(tree, element);
                else
                    tick(element);
            }
        }
    } else if (m_eFormDocType == kFormCompanyLegality) {
        g_strXmlTrue = QStringLiteral("igen");
        g_strXmlFalse = QStringLiteral("nem");
        CKvrNode* request = childAt(this, 0);
        for (size_t p = 0; request && p < request->m_Children.size(); ++p) {
            CKvrNode* page = request->m_Children[p];
            for (size_t n = 0; page && n < page->m_Children.size(); ++n) {
                CKvrNode* node = page->m_Children[n];
                if (!node)
                    continue;
                QString full;
                node->GetXmlPath(full, true);
                XMLNode* element = nullptr;
                const QString path = FxFillPathBelowRoot(full);
                if (path.isEmpty() || tree.FindNode(root, element, path) != 0 || !element) {
                    element = nullptr;
                    // The court's own prefix before every segment that has none (a segment
                    // already prefixed would otherwise become "cgt:cgt:…" and never match).
                    QStringList segments = full.split(u'/');
                    // Starts at 1 because the root segment is cut off afterwards. "cgt:A/B/x:C"
                    // becomes "cgt:A/cgt:B/x:C", and the search then uses "cgt:B/x:C".
                    for (qsizetype i = 1; i < segments.size(); ++i)
                        if (segments[i].indexOf(u':') < 0)
                            segments[i].prepend(QStringLiteral("cgt:"));
                    const QString other = FxFillPathBelowRoot(segments.join(u'/'));
                    if (other.isEmpty() || tree.FindNode(root, element, other) != 0 || !element)
                        continue;
                }
                m_pAttachmentCheck = node->FindNewSubHeadCheck();
                FxFillSetFromXml(tree, node, element, true);
                if (element->HasNoChildren())
                    continue;
                element->DeleteChild(0);
                if (element->HasNoChildren())
                    FxFillRemove(tree, element);
                else
                    tick(element);
            }
        }
    }

    m_bTreeRefresh = treeRefresh;
    if (IPageWindow* window = GetFirstPageWindow())
        window->SetCurrentPageModified(true);
    // A current page below zero counts as page 0.
    if (!(options & kFxFillNoPageBar))
        ResetOutlookBar(std::max(0, m_nCurrentPage));
}

// Places the front occurrence of element in a head of the node's name, going through the heads in
// search order until node itself is filled. Earlier heads may take the occurrence on the way and
// hand on their old content, which keeps the numbers ascending. If no sub-element is found,
// nothing is filled.
void CKvrEditorDoc::FillSubheadFromXml(CKvrNode* node, XMLNode* element, bool check)
{
    XMLTree& tree = Xml();
    const QString& name = node->m_strXmlName;
    const qsizetype colon = element->GetName().indexOf(u':');
    // The sub-element shares the prefix of its parent: "r9:X" leads to "r9:Alrovat". A name
    // without a prefix gives an empty text, and that search is left out.
    const QString subName = colon < 0 ? QString() : element->GetName().left(colon) + QStringLiteral(":Alrovat");
    HeadIterator heads;
    for (CVyxCtrl* head = FindFirstHead(heads, name); head; head = FindNextHead(heads)) {
        // 1. The occurrence at the front.
        XMLNode* sub = nullptr;
        if (name == u"r9:CégTevékenységiKöre")
            sub = KvrNodeFindChildElement(element, u"r9:Alrovat1");
        if (!sub && !subName.isEmpty())
            sub = KvrNodeFindChildElement(element, subName);
        if (!sub)
            continue;
        // 2. Its number; a number that is not one counts as none.
        QString number;
        tree.GetAttribute(sub, u"sorszám", number);
        if (!number.isEmpty() && FxFillNumber(number) < 0)
            number.clear();
        if (static_cast<CKvrNode*>(head) == node) {
            // 3. The node itself.
            if (!number.isEmpty())
                FxFillSetSorszam(node, number);
            else
                tree.SetAttribute(sub, u"sorszám", node->GetSorszam());
            FxFillSetFromXml(tree, node, element, check);
            return;
        }
        // Without a number there is no order to keep, so the occurrence goes straight to node and
        // the earlier heads stay as they are.
        if (number.isEmpty()) {
            tree.SetAttribute(sub, u"sorszám", node->GetSorszam());
            FxFillSetFromXml(tree, node, element, check);
            return;
        }
        // 4. An earlier head of a higher number takes this occurrence; its own content waits
        // at the front for a later head.
        if (FxFillNumber(number) > FxFillNumber(head->GetSorszam()))
            continue;
        CKvrNode* subhead = head->GetSubhead();
        // Has to come before the number and the values are set, since both overwrite what is being
        // saved.
        XMLNode* built = subhead ? subhead->BuildXML(tree, nullptr, false) : nullptr;
        FxFillSetSorszam(head, number);
        FxFillSetFromXml(tree, head, element, check);
        element->DeleteChild(0);
        if (built && !element->InsertChild(built, 0))
            tree.DeleteNode(built);
    }
}
