// Supplement pages of a form document: head check boxes insert copies of template pages after
// their page, link and number the heads on them, and remove them again when unticked; one
// repetition of a sub-head can be taken out while the later ones move up.
//
// Chains of "Continue" boxes and nested "NewSubHead" boxes come from template data, so they are
// walked with work lists and visited sets: a box that names its own page cannot loop.

#include "controls/IPageWindow.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/FormDocShell.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

// Kinds 2, 3 and 4 stay attached to the page in front of them: new pages are put in behind them,
// and with filing XML such a page hangs under its check box instead of under the parent of the
// reference page.
bool SuppIsSkippedKind(int kind) { return kind == 2 || kind == 3 || kind == 4; }

// Template names stand in one string, split at '|'. Empty parts are dropped, so "A||B" gives A and
// B, and an empty string gives an empty list, which the callers take as nothing to insert.
QStringList SuppNames(const CVyxCtrlCheck* check)
{
    QStringList names = check->m_strNextPageIds.split(u'|');
    names.removeAll(QString());
    return names;
}

// Keeps the order of first insertion and no duplicates. The order matters because RemoveHead
// starts from the first link of a box.
void SuppAddLink(std::vector<CKvrNode::ControlId>& list, CKvrNode::ControlId id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// Compares pointers without looking into the page, so a page already taken out of the list simply
// gives -1.
int SuppIndexOf(const std::vector<CDocPageSettings*>& pages, const CDocPageSettings* page)
{
    const auto it = std::find(pages.begin(), pages.end(), page);
    return it == pages.end() ? -1 : int(it - pages.begin());
}

// True while the box still belongs to a document page (removals may delete pages).
bool SuppIsLiveCheck(const CKvrEditorDoc& doc, const CVyxCtrlCheck* check)
{
    // The box is compared by address and not dereferenced, so the question may be put even when
    // its page, and the box with it, has been deleted meanwhile.
    for (const CDocPageSettings* page : doc.m_DocumentPages)
        if (std::find(page->m_HeadChecks.begin(), page->m_HeadChecks.end(), check) != page->m_HeadChecks.end())
            return true;
    return false;
}

// The first box of that type in the order of m_HeadChecks; null entries are passed over, and null
// comes back when the page has none.
CVyxCtrlCheck* SuppFirstCheckOfType(const CDocPageSettings* page, int headType)
{
    for (CVyxCtrlCheck* check : page->m_HeadChecks)
        if (check && check->m_eHeadType == headType)
            return check;
    return nullptr;
}

// The template page of a name: the first with that PageName, or, unnamed, whose number + 1 is it.
int SuppFindTemplate(const CKvrEditorDoc& doc, const QString& name)
{
    // One pass in template order with both rules, so the earlier page wins whichever rule it
    // meets. An unnamed page with m_nPageNum 2 answers to "3"; a page that has a name is not found
    // by its number.
    for (size_t i = 0; i < doc.m_DesignerPages.size(); ++i) {
        const CDocPageSettings* page = doc.m_DesignerPages[i];
        if (page->m_strPageName == name)
            return int(i);
        if (page->m_strPageName.isEmpty() && QString::number(page->m_nPageNum + 1) == name)
            return int(i);
    }
    return -1;
}

// Takes a page out of the document: list, id map, parent node, its bar button; then deletes it.
void SuppDeletePage(CKvrEditorDoc& doc, CDocPageSettings* page)
{
    // A page no longer in the list is left alone, so a pointer that comes twice is deleted once.
    const int index = SuppIndexOf(doc.m_DocumentPages, page);
    if (index < 0)
        return;
    // The page window lets go of the page before it is deleted.
    if (auto* navigator = dynamic_cast<IFormPageNavigator*>(doc.GetFirstPageWindow());
        navigator && navigator->CurrentPageIndex() == index)
        navigator->ForgetCurrentPage();
    // From here on lookups by index or id no longer meet the page. The id entry is removed only
    // while it still leads to this very page.
    doc.m_DocumentPages.erase(doc.m_DocumentPages.begin() + index);
    if (doc.m_PageById.value(page->m_nPageId) == page)
        doc.m_PageById.remove(page->m_nPageId);
    // The parent must drop its child pointer before the delete, or the tree would keep one to
    // freed memory.
    if (page->m_pParent) {
        page->m_pParent->RemoveChild(page);
        page->m_pParent = nullptr;
    }
    // The command id of the bar button is worked out while the page still exists, as it needs the
    // page id: page 5 has command 0x4005.
    const int command = 0x4000 + page->m_nPageId;
    delete page;
    doc.RemovePageButton(command);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ticking and unticking

int CKvrEditorDoc::OnHeadCheckChanged(CVyxCtrlCheck* check)
{
    // Gives the index of the first inserted page after ticking, the index of the box's own page
    // after unticking, and -1 when nothing was done or the step failed.
    if (!check)
        return -1;
    // With filing XML the heads on the new pages are found by this name, so a box without one has
    // nothing to link and is ignored.
    if (HasFilingXml() && check->m_strXmlHeadName.isEmpty())
        return -1;
    int result;
    if (check->m_bChecked) {
        result = InsertHead(check);
        // Runs after ticking even when InsertHead gave -1.
        FillSubmitterData();
    } else {
        result = RemoveHead(check);
    }
    // Form type 7 validates the head of the box again.
    if (m_eFormDocType == kFormCompanyLegality)
        if (CVyxCtrl* head = check->GetHead(false))
            head->CheckXml(nullptr);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Inserting

namespace {

// One box's pages inserted (InsertPage's steps); the "Continue" box that is to receive the rest
// of the names, or null.
CDocPageSettings* SuppInsertOne(CKvrEditorDoc& doc, CVyxCtrlCheck* check, int& firstIndex,
                                CVyxCtrlCheck*& continuation)
{
    CTraceScope scope(u"CKvrEditorDoc::InsertPage");
    firstIndex = -1;
    continuation = nullptr;
    // A box whose page id is not registered inserts nothing; firstIndex stays -1.
    CDocPageSettings* checkPage = doc.m_PageById.value(check->m_ControlId.PageId(), nullptr);
    if (!checkPage)
        return nullptr;
    // The reference page gives the new pages their group type and, with filing XML, their parent
    // node. It is the page of the box's head when there is one, otherwise the page of the box
    // itself.
    CDocPageSettings* reference = checkPage;
    const bool filing = doc.HasFilingXml();
    if (filing) {
        CVyxCtrl* head = check->GetHead(false);
        CDocPageSettings* headPage = head ? head->GetPage() : nullptr;
        if (headPage)
            reference = headPage;
        else
            TracePrint(u"Nincs HEAD(rovat)");
    }

    std::vector<CDocPageSettings*>& pages = doc.m_DocumentPages;
    // Outside the designer the new page goes directly behind the page of the box, or to the end if
    // that page is not in the list. In the designer the search for a place starts at the front.
    int insertion = 0;
    if (!g_bDesignerMode) {
        const int own = SuppIndexOf(pages, checkPage);
        insertion = own < 0 ? int(pages.size()) : own + 1;
    }
    // With the box on page 1 and a page of kind 2 at index 2, the position moves from 2 to 3, so
    // the attached page is not torn from its owner.
    while (insertion < int(pages.size()) && SuppIsSkippedKind(pages[size_t(insertion)]->m_nSupplementType))
        ++insertion;
    // The page that will follow the new ones; null means append. It is held as a pointer because
    // its index shifts with each insertion.
    CDocPageSettings* next = insertion < int(pages.size()) ? pages[size_t(insertion)] : nullptr;

    const QStringList names = SuppNames(check);
    if (names.isEmpty())
        return nullptr;
    // The wanted page already stands there: it is handed back and no copy is made. No link is set
    // here; InsertHeadWalk does that for both cases.
    if (next && next->m_strPageName == names.front()) {
        firstIndex = insertion;
        return next;
    }

    const bool companyForm = IsCompanyRequestForm(doc.m_eFormDocType);
    const bool older = CompareVersions(doc.m_strVersion, QStringLiteral("1.1.3")) < 0;
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QString& name = names[n];
        const int templateIndex = SuppFindTemplate(doc, name);
        if (templateIndex < 0) {
            const QString text =
                QStringLiteral("Page not found!\n\nDocType=%1\nBussinesType=%2\nCheckId=%3\nPageName=%4\nHeadName=%5")
                    .arg(GetFormDocTypeName(doc.m_eFormDocType), doc.m_strBusinessType)
                    .arg(int(check->m_ControlId.ID()))
                    .arg(name, check->m_strXmlHeadName);
            platform::ShowMessageBox(text, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
            // The message has line breaks; they become spaces so that the trace gets it as one
            // line.
            QString line = text;
            line.replace(u'\n', u' ');
            TracePrint(u"%s", line);
            // Nothing inserted: the box is unticked (without notifying) so that it matches the
            // pages. Pages inserted for earlier names stay linked through the box.
            if (firstIndex < 0) {
                check->m_bChecked = false;
                return nullptr;
            }
            // Names after the missing one are not inserted either; what was inserted before it
            // stays.
            break;
        }
        // Works on a copy of the template page. The id counter only goes up here, so an id freed
        // by a removal is not given out again by this code and old links cannot lead to a new
        // page.
        auto* page = new CDocPageSettings(doc.m_nNextPageId++, templateIndex,
                                          *doc.m_DesignerPages[size_t(templateIndex)], false);
        page->m_bSupplement = true;
        ResetPageControls(page, companyForm);
        page->m_strGroupType = reference->m_strGroupType;
        if (!next) {
            pages.push_back(page);
            TracePrint(u"Page=%d Templ=%d added", int(page->m_nPageId), templateIndex);
        } else {
            pages.insert(pages.begin() + insertion, page);
            TracePrint(u"Page=%d Templ=%d inserted before %d", int(page->m_nPageId), templateIndex,
                       int(next->m_nPageId));
        }
        // Must come before the linking and the head walk, since boxes and RemoveHead find pages
        // through their id.
        doc.m_PageById.insert(page->m_nPageId, page);
        // After an append the new page is the last one; after an insertion it stands at the
        // insertion position itself.
        const int pageIndex = next ? insertion : int(pages.size()) - 1;
        if (firstIndex < 0)
            firstIndex = pageIndex;
        // Without filing XML box and page are linked both ways, with control id 0 standing for the
        // page as a whole. With filing XML the links go to the heads on the page and are made
        // later by InsertHeadWalk.
        if (!filing) {
            SuppAddLink(check->m_ControlRefs, CKvrNode::ControlId(0, page->m_nPageId));
            SuppAddLink(page->m_ControlRefs, check->m_ControlId);
        }
        const int count = doc.PageBar() ? doc.PageBar()->GetButtonCount() : 0;
        doc.AddPageButton(pageIndex, page, count, older, page->m_nSupplementType != 2, true);

        if (!filing) {
            // Moves on so that "A|B" ends up as A followed by B in front of the same next page.
            ++insertion;
            continue;
        }
        CKvrNode* parent = reference->m_pParent;
        if (!parent)
            continue;
        if (SuppIsSkippedKind(page->m_nSupplementType)) {
            check->AddChild(page);
        } else {
            // The node goes before the node of the next page only if that page belongs to the same
            // group and is really a child of this parent; otherwise it is appended. This keeps the
            // order of the nodes in line with the order of the pages within a group.
            const auto at = next ? std::find(parent->m_Children.begin(), parent->m_Children.end(), next)
                                 : parent->m_Children.end();
            if (next && next->m_strGroupType == parent->m_strXmlName && at != parent->m_Children.end())
                parent->InsertChild(int(at - parent->m_Children.begin()), page);
            else
                parent->AddChild(page);
        }
        // Company forms insert one page per box. The captions copied from the template are blanked
        // first; InsertHeadWalk writes the real ones.
        if (companyForm) {
            const std::vector<CKvrNode*> children = page->m_Children;
            for (CKvrNode* child : children)
                doc.SetHeadCaptions(1, child, {}, {});
            if (n + 1 < names.size()) {
                // For "A|B|C" page A is inserted and its "Continue" box receives "B|C". If the
                // page has no such box, the chain ends here and the remaining names are not
                // inserted.
                if (CVyxCtrlCheck* cont = SuppFirstCheckOfType(page, CVyxCtrlCheck::kHeadContinue)) {
                    cont->m_strNextPageIds = names.mid(n + 1).join(u'|');
                    continuation = cont;
                }
            }
            break;
        }
    }
    return firstIndex >= 0 ? pages[size_t(firstIndex)] : nullptr;
}

} // namespace

// Returns the first page inserted or found for the box and its index. The head walk for `check`
// itself is left to InsertHead; only the "Continue" boxes reached from it are walked here.
CDocPageSettings* CKvrEditorDoc::InsertPage(CVyxCtrlCheck* check, int& firstIndex)
{
    firstIndex = -1;
    if (!check)
        return nullptr;
    CVyxCtrlCheck* continuation = nullptr;
    CDocPageSettings* page = SuppInsertOne(*this, check, firstIndex, continuation);

    // The rest of the names goes to the new page's "Continue" box, which inserts them in turn:
    // a chain of boxes, followed here one after the other. Their head walks then run from the
    // last box back to the first, as nested reports would have run them.
    std::vector<std::pair<CVyxCtrlCheck*, int>> chain;
    std::unordered_set<const CVyxCtrlCheck*> visited{check};
    while (continuation && visited.insert(continuation).second) {
        CVyxCtrlCheck* box = continuation;
        continuation = nullptr;
        // The same condition as in OnHeadCheckChanged: with filing XML a box without a head name
        // cannot link its pages.
        if (HasFilingXml() && box->m_strXmlHeadName.isEmpty())
            break;
        box->m_bChecked = true; // the box stands for the pages it carries on with
        // The links copied with the template or left from before go; the walk below sets them
        // anew.
        box->m_ControlRefs.clear();
        int index = -1;
        if (!SuppInsertOne(*this, box, index, continuation))
            break;
        // Outside the designer a later page goes behind the page of its own box, so the indexes
        // already noted here stay right while the chain grows.
        chain.emplace_back(box, index);
    }
    // For "A|B|C" the box on B is walked first, then the box on A, and InsertHead then walks from
    // the ticked box. That last walk passes over all three pages, so on company forms its captions
    // are the ones that remain.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!SuppIsLiveCheck(*this, it->first))
            continue;
        InsertHeadWalk(it->first, it->second);
        FillSubmitterData();
    }
    return page;
}

int CKvrEditorDoc::InsertHead(CVyxCtrlCheck* check)
{
    CTraceScope scope(u"CKvrEditorDoc::InsertHead");
    if (!check || SuppNames(check).isEmpty())
        return -1;
    // Old links are dropped before inserting, as InsertPage and the walk add to the list and do
    // not replace it.
    check->m_ControlRefs.clear();
    int first = -1;
    if (!InsertPage(check, first) || first < 0)
        return -1;
    m_bSavedState = true; // a page was added
    return InsertHeadWalk(check, first);
}

// Links the box with the heads of its name on the pages from `first` on, and numbers them. Returns
// `first`, or -1 when the index is outside the document.
int CKvrEditorDoc::InsertHeadWalk(CVyxCtrlCheck* check, int first)
{
    if (first < 0 || first >= int(m_DocumentPages.size()))
        return -1;
    if (!HasFilingXml()) {
        // InsertPage has already linked pages it created, and SuppAddLink skips the repeat. The
        // line counts when the page was already there and merely found.
        SuppAddLink(check->m_ControlRefs, CKvrNode::ControlId(0, m_DocumentPages[size_t(first)]->m_nPageId));
        return first;
    }

    const bool companyForm = IsCompanyRequestForm(m_eFormDocType);
    CVyxCtrl* head = check->GetHead(false);
    QString rovat;
    int number = 0;
    int step = 0;
    QString rowPath;
    QString prefix;
    // New heads take the rovat of the head the box stands in and count on from its sorszam. A
    // NewSubHead box in head 1 gives the next one 2; with other box types the step is 0 and the
    // number is repeated. Without a head the count starts at 0.
    if (companyForm) {
        rovat = head ? head->GetRovatNumber() : QString();
        number = head ? head->GetSorszam().toInt() : 0;
        step = check->m_eHeadType == CVyxCtrlCheck::kHeadNewSubHead ? 1 : 0;
    } else if (IsPaymentOrderForm(m_eFormDocType)) {
        // The first matching word in the head name decides which row is numbered. A name with none
        // of them leaves rowPath empty, and no row is numbered.
        const QString& headName = check->m_strXmlHeadName;
        if (headName.contains(u"persons"))
            rowPath = QStringLiteral("row/person");
        else if (headName.contains(u"principal"))
            rowPath = QStringLiteral("row/demandid");
        else if (headName.contains(u"interest"))
            rowPath = QStringLiteral("row/interestid");
        if (!rowPath.isEmpty() && head) {
            auto* row = dynamic_cast<CVyxCtrl*>(head->FindByXmlPath(rowPath));
            const QString def = row ? row->GetDefault() : QString();
            if (!def.isEmpty()) {
                // The default is cut into its first four characters and the number in its last
                // three: "ABCD107" gives "ABCD" and 107, so the first row on the new pages gets
                // "ABCD108".
                prefix = def.left(4);
                number = def.right(3).toInt();
            }
        }
    }

    // The box that receives the links. It changes to the "Continue" box of each page passed, so
    // that a box is linked to the pages directly behind it, while the head name searched for stays
    // that of the first box.
    CVyxCtrlCheck* current = check;
    std::unordered_set<const CDocPageSettings*> walked;
    for (size_t i = size_t(first); i < m_DocumentPages.size(); ++i) {
        CDocPageSettings* page = m_DocumentPages[i];
        if (!walked.insert(page).second)
            break;
        // Works on a copy, so the loop does not depend on the child list staying unchanged.
        const std::vector<CKvrNode*> children = page->m_Children;
        for (CKvrNode* child : children) {
            if (!child || child->m_strXmlName != check->m_strXmlHeadName)
                continue;
            // Both directions are needed: RemoveHead finds the pages through the links of the box,
            // and tells from the links of a head whether it is still held.
            SuppAddLink(current->m_ControlRefs, CKvrNode::ControlId(child->m_ControlId.ID(), page->m_nPageId));
            SuppAddLink(child->m_ControlRefs, current->m_ControlId);
            if (companyForm) {
                // The head is locked for editing as long as it is linked; RemoveHead unlocks it
                // when it releases it.
                child->SetEnEditRecursive(false);
                // A page of kind 2 carries on the head of the page before it, so it repeats that
                // number: after 2 on the main page it shows 2 again. RemoveHead relies on this
                // match to pair the two.
                if (page->m_nSupplementType != 2)
                    number += step;
                SetHeadCaptions(0, child, rovat, QString::number(number));
            } else if (!prefix.isEmpty() && child->m_nKind == CKvrNode::kControl) {
                auto* row = dynamic_cast<CVyxCtrl*>(static_cast<CKvrVyxCtrlNode*>(child)->FindByXmlPath(rowPath));
                if (row) {
                    // Counts only rows really found, so a head without the row leaves no gap in
                    // the numbers. The new default becomes the row's value through the reset.
                    ++number;
                    row->SetDefault(prefix + QString::number(number));
                    row->ResetToDefault();
                }
            }
        }
        // A founding deed may have no head of this name on the page. While the ticked box has no
        // link, the page as a whole is tied to the box instead.
        if (m_eFormDocType == kFormFoundingDeed && check->m_ControlRefs.empty()) {
            current->AddControlledBy(CKvrNode::ControlId(page->m_ControlId.ID(), page->m_nPageId));
            SuppAddLink(page->m_ControlRefs, current->m_ControlId);
        }
        // A "Continue" box on the page means that the next page belongs to the same insertion;
        // without one the walk ends here.
        CVyxCtrlCheck* cont = SuppFirstCheckOfType(page, CVyxCtrlCheck::kHeadContinue);
        if (!cont)
            break;
        current = cont;
    }
    return first;
}

// The rovat is set as default only, the sorszam as default and as value. A head lacking either
// control is left as it is in that respect, and empty strings blank the captions.
void CKvrEditorDoc::SetHeadCaptions(int, CKvrNode* head, const QString& rovat, const QString& sorszam)
{
    if (!head)
        return;
    if (CVyxCtrl* rovatControl = head->GetRovatControl())
        rovatControl->SetDefault(rovat);
    if (CVyxCtrl* sorszamControl = head->GetSorszamControl()) {
        sorszamControl->SetDefault(sorszam);
        sorszamControl->SetValue(sorszam);
    }
}

// ---------------------------------------------------------------------------------------------
// Removing

namespace {

// One box's removal, split where nested boxes are removed first: collect notes the pages and
// the boxes to remove before them; finish deletes.
struct SuppRemoval
{
    // May be deleted along with its page by the removal of a nested box, hence the question to
    // SuppIsLiveCheck before it is used.
    CVyxCtrlCheck* check = nullptr;
    // False on the first visit, which gathers; true on the second, which comes once the nested
    // boxes above it on the stack are done, and deletes.
    bool collected = false;
    bool failed = false;                     // ends with -1
    // Set when a node on one of the pages is still linked after the release; the pages and the
    // links of the box then stay.
    bool keep = false;
    std::vector<CDocPageSettings*> pages;    // to delete
    size_t linksDone = 0;                    // form types without filing XML: links handled
};

} // namespace

// Removes the pages behind a box, nested boxes first, with a stack in place of recursion. Returns
// the index of the box's page after the deletions, or -1 if it had no links, the removal failed,
// its page is gone or the designer is running.
int CKvrEditorDoc::RemoveHead(CVyxCtrlCheck* check)
{
    CTraceScope scope(u"CKvrEditorDoc::RemoveHead");
    if (!check || check->m_ControlRefs.empty())
        return -1;
    m_bSavedState = true; // its pages go
    const bool filing = HasFilingXml();
    const bool companyForm = IsCompanyRequestForm(m_eFormDocType);

    std::vector<SuppRemoval> stack(1);
    stack[0].check = check;
    std::unordered_set<const CVyxCtrlCheck*> started{check};
    int result = -1;
    while (!stack.empty()) {
        if (!stack.back().collected) {
            // This reference into the stack holds only until the push_back below, which may move
            // the elements; nothing reads it after that.
            SuppRemoval& removal = stack.back();
            removal.collected = true;
            CVyxCtrlCheck* box = removal.check;
            std::vector<CVyxCtrlCheck*> nested;
            // An earlier removal on the stack may have taken the box away or emptied its links.
            if (!SuppIsLiveCheck(*this, box) || box->m_ControlRefs.empty()) {
                removal.failed = true;
            } else if (!filing) {
                TracePrint(u"Page=%d", int(box->m_ControlRefs.front().PageId()));
                // From the last link to the first; a link to a missing page ends the removal.
                const std::vector<CKvrNode::ControlId> links = box->m_ControlRefs;
                for (auto it = links.rbegin(); it != links.rend(); ++it) {
                    CDocPageSettings* page = m_PageById.value(it->PageId(), nullptr);
                    if (!page) {
                        removal.failed = true;
                        break;
                    }
                    // A ticked NewSubHead box on the page has pages of its own. They must go
                    // first, because deleting this page also deletes the box that leads to them.
                    CVyxCtrlCheck* sub = SuppFirstCheckOfType(page, CVyxCtrlCheck::kHeadNewSubHead);
                    if (sub && sub->m_bChecked)
                        nested.push_back(sub);
                    removal.pages.push_back(page);
                }
            } else {
                TracePrint(u"Page=%d", int(box->m_ControlRefs.front().PageId()));
                auto& links = box->m_ControlRefs;
                // Leading links to pages that no longer exist are dropped from the box itself, as
                // the first remaining link decides where the removal starts.
                while (!links.empty() && !m_PageById.contains(links.front().PageId()))
                    links.erase(links.begin());
                if (links.empty()) {
                    removal.failed = true;
                } else {
                    // Starts at the page of the first link, or at the page of kind 2 right behind
                    // it, and goes back to the first page not of kind 2. With the link on page 4
                    // and kind 2 on page 5, it handles 5 and then 4.
                    int handled = SuppIndexOf(m_DocumentPages, m_PageById.value(links.front().PageId()));
                    if (handled >= 0 && handled + 1 < int(m_DocumentPages.size())
                        && m_DocumentPages[size_t(handled) + 1]->m_nSupplementType == 2)
                        ++handled;
                    while (handled >= 0) {
                        CDocPageSettings* page = m_DocumentPages[size_t(handled)];
                        for (const CKvrNode::ControlId link : std::vector<CKvrNode::ControlId>(links)) {
                            CDocPageSettings* linked = m_PageById.value(link.PageId(), nullptr);
                            if (!linked)
                                continue;
                            CVyxCtrl* control = linked->FindControlByID(link.ID());
                            CKvrNode* release = nullptr;
                            if (linked == page) {
                                release = control;
                            } else if (control && page->m_nSupplementType == 2 && companyForm
                                       && SuppIndexOf(m_DocumentPages, linked) == handled - 1) {
                                // The links lead to the head on the page before; its counterpart
                                // on the page of kind 2 is the one with the same two captions.
                                // Going backwards matters here: the captions of the earlier page
                                // are blanked only when its own turn comes.
                                const QString rovat = control->GetRovatNumber();
                                const QString sorszam = control->GetSorszam();
                                for (CKvrNode* child : page->m_Children)
                                    if (child && child->GetRovatNumber() == rovat && child->GetSorszam() == sorszam) {
                                        release = child;
                                        break;
                                    }
                            }
                            if (!release)
                                continue;
                            // Undoes what InsertHeadWalk did to the head: editable again, captions
                            // blank.
                            if (companyForm) {
                                release->SetEnEditRecursive(true);
                                SetHeadCaptions(2, release, {}, {});
                            }
                            // Ticked boxes belonging to the released head lose their tick, and
                            // their pages are queued for removal before this one. "Continue" boxes
                            // are left out.
                            for (CVyxCtrlCheck* box2 : std::vector<CVyxCtrlCheck*>(page->m_HeadChecks))
                                if (box2 && box2->m_bChecked && box2->GetHead(false) == release
                                    && box2->m_eHeadType != CVyxCtrlCheck::kHeadContinue) {
                                    box2->SetState(false, false);
                                    nested.push_back(box2);
                                }
                            // Cleared before the check below, so that the check sees only links
                            // this removal has not released.
                            release->m_ControlRefs.clear();
                        }
                        removal.pages.push_back(page);
                        // Looks at the first child that still has links: exactly one link keeps
                        // the pages, and later children are not asked.
                        for (CKvrNode* child : page->m_Children)
                            if (child && !child->m_ControlRefs.empty()) {
                                if (child->m_ControlRefs.size() == 1)
                                    removal.keep = true;
                                break;
                            }
                        if (page->m_nSupplementType != 2)
                            break;
                        --handled;
                    }
                }
            }
            // The nested boxes are removed first, each once.
            for (auto it = nested.rbegin(); it != nested.rend(); ++it)
                if (started.insert(*it).second) {
                    SuppRemoval next;
                    next.check = *it;
                    stack.push_back(next);
                }
            continue;
        }

        // Copied, since the element leaves the stack before it is used. The stack is empty
        // afterwards only for the box RemoveHead was called with, whose outcome is the result.
        SuppRemoval removal = stack.back();
        stack.pop_back();
        const bool outermost = stack.empty();
        const bool live = SuppIsLiveCheck(*this, removal.check);
        if (!filing) {
            // The pages gathered before a missing one are deleted too, but the box then keeps its
            // links and the call ends with -1.
            for (CDocPageSettings* page : removal.pages)
                SuppDeletePage(*this, page);
            if (!removal.failed && live)
                removal.check->m_ControlRefs.clear();
        } else if (!removal.failed && !removal.keep) {
            // With filing XML it is all or nothing: after a failure or with `keep` set, neither
            // the links of the box nor the pages are touched.
            if (live)
                removal.check->m_ControlRefs.clear();
            for (CDocPageSettings* page : removal.pages)
                SuppDeletePage(*this, page);
        }
        if (outermost) {
            if (removal.failed)
                result = -1;
            else if (g_bDesignerMode || !live)
                result = -1;
            else
                result = SuppIndexOf(m_DocumentPages, removal.check->m_pPage);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Sub-head repetitions

bool CKvrEditorDoc::ResetSubhead(std::uint32_t controlKey)
{
    // Takes out the repetition the control stands in. The values of the later heads move up by
    // one, and the surplus last one is dropped or emptied. False only when the control or its head
    // is not found.
    CVyxCtrl* control = FindControlByKey(controlKey);
    if (!control)
        return false;
    CVyxCtrl* chosen = control->GetHead(false);
    if (!chosen)
        return false;
    const QString xmlName = chosen->m_strXmlName;

    // The heads of the same name in search order. `seen` ends the search if it comes back to a
    // head already listed.
    std::vector<CVyxCtrl*> heads;
    HeadIterator iterator;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = FindFirstHead(iterator, xmlName); head && seen.insert(head).second;
         head = FindNextHead(iterator))
        heads.push_back(head);
    const auto at = std::find(heads.begin(), heads.end(), chosen);
    if (at == heads.end())
        return true; // not reached by the search: left alone

    XMLTree& tree = Xml();
    CVyxCtrlCheck* nextToLastCheck = nullptr;
    // Goes forward, so a head is read before it is overwritten. With heads 1, 2, 3 and 1 chosen,
    // head 1 takes the values of 2 and head 2 those of 3.
    for (auto it = at; it + 1 != heads.end(); ++it) {
        CVyxCtrl* receiver = *it;
        // The element only carries the values across and is deleted again right after, so it does
        // not stay in the document's tree. If none is built, the receiver goes back to its
        // defaults.
        XMLNode* element = (*(it + 1))->BuildXML(tree, nullptr, false); // its values
        if (element) {
            receiver->SetFromXML(tree, element);
            tree.DeleteNode(element);
        } else {
            receiver->ResetToDefault();
        }
        // After the loop this is the box on the last head but one, the one that asks for a further
        // repetition. It stays null when the chosen head is the last.
        nextToLastCheck = receiver->FindNewSubHeadCheck();
    }
    CVyxCtrl* last = heads.back();
    // The last head has nothing behind it to move up, so it is emptied and its page stays.
    if (last == chosen) {
        chosen->ResetToDefault();
    } else if (nextToLastCheck && SuppIsLiveCheck(*this, nextToLastCheck)) {
        // The values of the last head now stand one place earlier, so the box behind which it
        // follows is unticked.
        nextToLastCheck->SetState(false, true);
    } else {
        // Without such a box the last head stays, and must be emptied or its values would appear
        // twice.
        last->ResetToDefault();
    }
    return true;
}

// Finds the head by name and sorszam and passes its key on. Text that is not a number reads as 0,
// so number 0 also matches a head without a numeric sorszam. False when none matches.
bool CKvrEditorDoc::ResetSubhead(const QString& xmlName, int number)
{
    HeadIterator iterator;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = FindFirstHead(iterator, xmlName); head && seen.insert(head).second;
         head = FindNextHead(iterator))
        if (head->GetSorszam().toInt() == number)
            return ResetSubhead(head->m_ControlId.Value);
    return false;
}

// Fills two parallel lists: texts[i] belongs to records[i]. Heads with the same text share an
// entry, so three of them with sorszam 1, 2 and 3 give one text with first 1 and last 3.
void CKvrEditorDoc::GetSubheadList(QStringList& texts, std::vector<SubheadRecord>& records)
{
    texts.clear();
    records.clear();
    std::map<QString, size_t> byText;
    HeadIterator iterator;
    std::unordered_set<const CVyxCtrl*> seen;
    for (CVyxCtrl* head = FindFirstHead(iterator); head && seen.insert(head).second; head = FindNextHead(iterator)) {
        // Heads lacking one of the two caption controls and heads without content are not listed.
        if (!head->GetRovatControl() || !head->GetSorszamControl() || head->IsEmpty())
            continue;
        const QString text = head->GetXmlAttrValue();
        const int sorszam = head->GetSorszam().toInt();
        const auto found = byText.find(text);
        if (found == byText.end()) {
            byText.emplace(text, records.size());
            texts.append(text);
            records.push_back({head->m_strXmlName, sorszam, sorszam});
        } else {
            // Takes the sorszam of the head met last, not the greatest; the range is right as long
            // as the search meets the heads in rising order.
            records[found->second].last = sorszam;
        }
    }
}
