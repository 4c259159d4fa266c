// The members of a company-form contract template: each member block keeps one block in each
// member-dependent list (contribution, business share, profit split, voting right) in step with
// its name, its row in the members pane, and the clean-up when a member or a linked block is
// deleted. Also the drop targets that fill the next empty block from a member or an activity.

#include "blockdocs/BlockTreeDoc.h"

#include "blockdocs/BlockPageWindow.h"
#include "core/Trace.h"
#include "platform/AppServices.h"

#include <algorithm>
#include <array>

namespace {

const QString kMembersName = QStringLiteral("Név");
const QString kMembersCompanyName = QStringLiteral("Cégnév");

} // namespace

// The member rules of one company form.
struct CSzerzodesmintaDoc::CMemberRules
{
    int formCode;
    // The member containers; the members are their "TagAdatai" children, the index is the pane group.
    std::array<const char16_t*, 2> containers;
    // The container paths of the member-dependent lists, by link index.
    std::array<const char16_t*, 4> links;
    int linkCount;
    // Only the members pane is kept (no links, no guard, no wait cursor).
    bool paneOnly;
    // The member's name is "Név" alone (no company name).
    bool nameOnly;
    // The link whose list is a run of share blocks ended by another kind of block; -1: none.
    int runLink;
};

namespace {

using Rules = CSzerzodesmintaDoc::CMemberRules;

const Rules kMemberRules[] = {
    {14,
     {u"TársaságiSzerződés/Beltagok", u"TársaságiSzerződés/Kültagok"},
     {u"TársaságiSzerződés/TagokTörzsbetétje", u"TársaságiSzerződés/NyereségFelosztása/EredményFelosztás",
      u"TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog", nullptr},
     3, false, false, -1},
    {15, {u"TársaságiSzerződés/Tagok", nullptr}, {}, 0, true, false, -1},
    {16, {u"TársaságiSzerződés/Tagok", nullptr}, {}, 0, true, false, -1},
    {17, {u"TársaságiSzerződés/Tagok", nullptr}, {}, 0, true, false, -1},
    {18,
     {u"TársaságiSzerződés/Tagok", nullptr},
     {u"TársaságiSzerződés/TagokTörzsbetétje", u"TársaságiSzerződés/Üzletrész/Üzletrészek",
      u"TársaságiSzerződés/NyereségFelosztása/EredményFelosztás",
      u"TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog"},
     4, false, false, 1},
    {19,
     {u"TársaságiSzerződés/Tagok", nullptr},
     {u"TársaságiSzerződés/TagokTörzsbetétje", u"TársaságiSzerződés/NyereségFelosztása/EredményFelosztás",
      u"TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog", nullptr},
     3, false, false, -1},
    {20, {u"TársaságiSzerződés/Tagok", nullptr}, {u"TársaságiSzerződés/TagokTörzsbetétje"}, 1, false, false, -1},
    {21, {u"AlapítóOkirat/Tagok", nullptr}, {}, 0, true, false, -1},
    {22,
     {u"AlapítóOkirat/Tagok", nullptr},
     {u"AlapítóOkirat/TagokTörzsbetétje", u"AlapítóOkirat/Üzletrész/Üzletrészek",
      u"AlapítóOkirat/NyereségFelosztása/EredményFelosztás", u"AlapítóOkirat/IrodaTaggyűlése/TagiSzavazatiJog"},
     4, false, true, -1},
};

// Pushes true on the expand guard for the lifetime of the object.
class CMembersGuard
{
public:
    explicit CMembersGuard(std::deque<bool>& guard) : m_guard(guard) { m_guard.push_back(true); }
    ~CMembersGuard() { m_guard.pop_back(); }
    CMembersGuard(const CMembersGuard&) = delete;
    CMembersGuard& operator=(const CMembersGuard&) = delete;

private:
    std::deque<bool>& m_guard;
};

// Suspends the updates of a tree for the lifetime of the object.
class CMembersTreeLock
{
public:
    explicit CMembersTreeLock(CBlockItemTree& tree) : m_tree(tree) { m_tree.SuspendUpdates(true); }
    ~CMembersTreeLock() { m_tree.SuspendUpdates(false); }
    CMembersTreeLock(const CMembersTreeLock&) = delete;
    CMembersTreeLock& operator=(const CMembersTreeLock&) = delete;

private:
    CBlockItemTree& m_tree;
};

// The member's name: "Név", or while that is unfilled "Cégnév" (unless the form takes "Név" alone).
QString MemberNameOf(const CDataBlock* member, bool nameOnly)
{
    const CSzerCtrl* name = member->FindControl(kMembersName);
    if (nameOnly || (name && !name->IsUnchanged()))
        return name ? name->GetDisplayText() : QString();
    const CSzerCtrl* company = member->FindControl(kMembersCompanyName);
    return company ? company->GetDisplayText() : QString();
}

} // namespace

const CSzerzodesmintaDoc::CMemberRules* CSzerzodesmintaDoc::MemberRules() const
{
    for (const Rules& rules : kMemberRules)
        if (rules.formCode == m_nFormCode)
            return &rules;
    return nullptr;
}

std::vector<CDataBlock*> CSzerzodesmintaDoc::MemberBlocks() const
{
    std::vector<CDataBlock*> members;
    const Rules* rules = MemberRules();
    if (!rules)
        return members;
    for (const char16_t* path : rules->containers) {
        if (!path)
            continue;
        CDataBlock* container = FindBlockByPath(QString::fromUtf16(path));
        if (!container || !container->TreeItem)
            continue;
        for (HBLOCKITEM item : m_BlockTree.Children(container->TreeItem))
            if (auto* block = static_cast<CDataBlock*>(m_BlockTree.GetItemData(item)))
                members.push_back(block);
    }
    return members;
}

int CSzerzodesmintaDoc::RelayoutChangedPages()
{
    IBlockPageWindow* window = Host() ? Host()->PageWindow() : nullptr;
    IBlockPageView* view = window ? window->View() : nullptr;
    if (!view)
        return -1;
    const int changed = view->GetChangedPage();
    if (changed >= 0)
        window->RepaginateFrom(changed, changed);
    return changed;
}

CDataBlock* CSzerzodesmintaDoc::AddCopyOnPage(CDataBlock* block)
{
    // The page window adds it and shows the page again, so that the shown text holds the new
    // block; without a page window the document adds it alone.
    IBlockPageWindow* window = Host() ? Host()->PageWindow() : nullptr;
    if (!window)
        return AddBlock(block);
    CDataBlock* added = window->AddBlock(block, true);
    if (added)
        RelayoutChangedPages();
    return added;
}

void CSzerzodesmintaDoc::UpdateMemberBlocks(CDataBlock* block)
{
    const Rules* rules = MemberRules();
    if (!rules || !block)
        return;
    if (!rules->paneOnly && !m_ExpandGuard.empty() && m_ExpandGuard.back())
        return;
    const QString path = GetBlockPath(block);
    int group = -1;
    for (int i = 0; i < 2 && group < 0; ++i)
        if (rules->containers[i] && path == QString::fromUtf16(rules->containers[i]) + QStringLiteral("/TagAdatai"))
            group = i;
    if (group < 0)
        return;
    IBlockMembersPane* pane = Host() ? Host()->MembersPane() : nullptr;
    if (rules->paneOnly) {
        if (pane && pane->UpdateMember(block, group))
            pane->AutoShow();
        return;
    }

    CTraceScope scope(TraceName(u"UpdateMemberBlocks"));
    CMembersGuard guard(m_ExpandGuard);
    platform::CWaitCursorScope wait;
    const QString name = MemberNameOf(block, rules->nameOnly);
    if (pane && pane->UpdateMember(block, group))
        pane->AutoShow();
    if (block->LinkedBlocks.isEmpty())
        block->LinkedBlocks = QList<CDataBlock*>(rules->linkCount, nullptr);
    CMembersTreeLock lock(m_BlockTree);
    // The first page laid out again after a copy was added (-1: none).
    int relaidFrom = -1;
    const auto EarlierPage = [](int a, int b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); };

    for (int k = 0; k < rules->linkCount && k < block->LinkedBlocks.size(); ++k) {
        if (CDataBlock* linked = block->LinkedBlocks[k]) {
            if (CSzerCtrl* field = linked->FindControl(kMembersName)) {
                field->SetValue(name);
                if (Host())
                    Host()->RefreshControls(linked);
                UpdateTreeText(linked);
            }
            continue;
        }
        CDataBlock* container = name.isEmpty() ? nullptr : FindBlockByPath(QString::fromUtf16(rules->links[k]));
        if (!container || !container->TreeItem)
            continue;
        CDataBlock* previous = nullptr;
        CDataBlock* found = nullptr;
        HBLOCKITEM item = m_BlockTree.GetChildItem(container->TreeItem);
        for (;;) {
            CDataBlock* candidate = nullptr;
            if (!item) {
                // The list ran out: a copy of the last block examined (none: the link stays empty).
                candidate = previous ? AddBlock(previous) : nullptr;
                if (!candidate)
                    break;
                relaidFrom = EarlierPage(relaidFrom, RelayoutChangedPages());
            } else {
                candidate = static_cast<CDataBlock*>(m_BlockTree.GetItemData(item));
                // A share run ends where the previous block's template says the next kind begins:
                // the member's share goes at the end of the run.
                if (k == rules->runLink && previous && previous->Template && candidate && candidate->Template &&
                    previous->Template->InsertBefore >= 0 &&
                    previous->Template->InsertBefore == candidate->Template->ID) {
                    candidate = AddBlock(previous);
                    if (!candidate)
                        break;
                    relaidFrom = EarlierPage(relaidFrom, RelayoutChangedPages());
                }
            }
            if (!candidate)
                break;
            CSzerCtrl* field = candidate->FindControl(kMembersName);
            if (!field)
                break;
            if (field->IsUnchanged()) {
                field->SetValue(name);
                if (Host())
                    Host()->RefreshControls(candidate);
                UpdateTreeText(candidate);
                found = candidate;
                break;
            }
            if (field->GetDisplayText() == name) {
                found = candidate;
                break;
            }
            previous = candidate;
            item = m_BlockTree.GetNextSiblingItem(candidate->TreeItem);
        }
        block->LinkedBlocks[k] = found;
    }
    // A shown page that was laid out again no longer matches its record: it is shown anew from
    // the record, so that neither the screen nor the next store keeps the old text.
    if (IBlockPageWindow* window = Host() ? Host()->PageWindow() : nullptr;
        window && relaidFrom >= 0 && window->CurPage() >= relaidFrom)
        window->ShowPageAgain();
}

void CSzerzodesmintaDoc::UpdateAllMemberBlocks()
{
    const Rules* rules = MemberRules();
    if (!rules || !rules->containers[0] || !FindBlockByPath(QString::fromUtf16(rules->containers[0])))
        return;
    CTraceScope scope(TraceName(u"UpdateAllMemberBlocks"));
    platform::CWaitCursorScope wait;
    // Each member is looked up again after the previous one: its update may add blocks.
    for (const char16_t* path : rules->containers) {
        if (!path)
            continue;
        CDataBlock* container = FindBlockByPath(QString::fromUtf16(path));
        if (!container || !container->TreeItem)
            continue;
        for (int i = 0; i < m_BlockTree.GetChildCount(container->TreeItem); ++i)
            UpdateMemberBlocks(static_cast<CDataBlock*>(m_BlockTree.GetItemData(m_BlockTree.Children(container->TreeItem)[size_t(i)])));
    }
}

void CSzerzodesmintaDoc::OnBlocksRemoved(const QSet<CDataBlock*>& removed)
{
    // The pane keeps blocks too: a member block removed by any route loses its row.
    if (IBlockMembersPane* pane = MemberRules() && Host() ? Host()->MembersPane() : nullptr)
        for (CDataBlock* block : removed)
            pane->RemoveMember(block);
    for (CDataBlock* block : m_DataBlocks)
        for (CDataBlock*& linked : block->LinkedBlocks)
            if (linked && removed.contains(linked))
                linked = nullptr;
}

void CSzerzodesmintaDoc::RemoveDataBlock(CDataBlock* block, int refreshFlag)
{
    const Rules* rules = MemberRules();
    if (!rules) {
        CBlockTreeDoc::RemoveDataBlock(block, refreshFlag);
        return;
    }
    if (!m_ExpandGuard.empty() && m_ExpandGuard.back())
        return;
    if (!block)
        return;
    CTraceScope scope(TraceName(u"RemoveDataBlock"));
    {
        CMembersGuard guard(m_ExpandGuard);
        CMembersTreeLock lock(m_BlockTree);
        IBlockMembersPane* pane = Host() ? Host()->MembersPane() : nullptr;
        // The block's row goes first: deleting may shift another member's values into it.
        if (pane)
            pane->RemoveMember(block);
        // The linked blocks go first; each deletion drops the links to what it removed.
        for (int k = 0; k < block->LinkedBlocks.size(); ++k) {
            CDataBlock* linked = block->LinkedBlocks[k];
            block->LinkedBlocks[k] = nullptr;
            CBlockTreeDoc::RemoveDataBlock(linked, 0);
        }
        block->LinkedBlocks.clear();
        CBlockTreeDoc::RemoveDataBlock(block, refreshFlag);
        // Deleting a block that is not an add-on copy moved the values of the blocks after it
        // up one place: every link is found again by name, and the pane follows the members.
        for (CDataBlock* member : MemberBlocks())
            member->LinkedBlocks.clear();
        RestoreExpansion(nullptr);
    }
    RelinkMembers();
}

void CSzerzodesmintaDoc::RelinkMembers()
{
    const Rules* rules = MemberRules();
    if (!rules)
        return;
    IBlockMembersPane* pane = Host() ? Host()->MembersPane() : nullptr;
    for (int group = 0; group < 2; ++group) {
        if (!rules->containers[group])
            continue;
        CDataBlock* container = FindBlockByPath(QString::fromUtf16(rules->containers[group]));
        if (!container || !container->TreeItem)
            continue;
        for (HBLOCKITEM item : m_BlockTree.Children(container->TreeItem)) {
            auto* member = static_cast<CDataBlock*>(m_BlockTree.GetItemData(item));
            if (!member)
                continue;
            if (pane)
                pane->UpdateMember(member, group);
            if (rules->paneOnly)
                continue;
            const QString name = MemberNameOf(member, rules->nameOnly);
            member->LinkedBlocks = QList<CDataBlock*>(rules->linkCount, nullptr);
            if (name.isEmpty())
                continue;
            for (int k = 0; k < rules->linkCount; ++k) {
                CDataBlock* list = FindBlockByPath(QString::fromUtf16(rules->links[k]));
                if (!list || !list->TreeItem)
                    continue;
                for (HBLOCKITEM child : m_BlockTree.Children(list->TreeItem)) {
                    auto* candidate = static_cast<CDataBlock*>(m_BlockTree.GetItemData(child));
                    const CSzerCtrl* field = candidate ? candidate->FindControl(kMembersName) : nullptr;
                    if (field && !field->IsUnchanged() && field->GetDisplayText() == name) {
                        member->LinkedBlocks[k] = candidate;
                        break;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Filling the next empty block

namespace {

// Target and source fields of a member copied into a block: rows 0–1 a person, 3–7 a company.
struct CMemberCopyRow
{
    const char16_t* target;
    const char16_t* source;
};
const CMemberCopyRow kMemberCopyRows[] = {
    {u"Név", u"Név"},
    {u"Lakcím", u"Lakcím"},
    {nullptr, nullptr},
    {u"Név", u"Cégnév"},
    {u"Lakcím", u"Székhely"},
    {u"KépviseletreJogosult", u"KépviseletreJogosult"},
    {u"KépviselőAnyjaNeve", u"KépviselőAnyjaNeve"},
    {u"KépviselőLakcíme", u"KépviselőLakcíme"},
};

} // namespace

// The first empty block under the item (its own children and theirs, in tree order) that can
// hold what is dropped; null when there is none.
static CDataBlock* MembersFirstEmptyBelow(CSzerzodesmintaDoc& doc, HBLOCKITEM item,
                                          const std::function<bool(const CDataBlock&)>& holds)
{
    const std::vector<HBLOCKITEM>& top = doc.m_BlockTree.Children(item);
    std::vector<HBLOCKITEM> pending(top.rbegin(), top.rend());
    while (!pending.empty()) {
        HBLOCKITEM next = pending.back();
        pending.pop_back();
        auto* block = static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(next));
        if (block && holds(*block) && block->IsEmpty())
            return block;
        const std::vector<HBLOCKITEM>& children = doc.m_BlockTree.Children(next);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// The walk of both drop targets: the first block of the target's list that can hold what is
// dropped and is empty, a copy of the last such block added when none is; the list is found
// again by its path after every addition. A block of the list that cannot hold it is never
// filled (what was dropped would be lost); with lookBelow an empty block under it that can is
// taken (the other activities' group beside the main activity). Forced (a choice made for the
// block being edited), the target itself is filled: taking the list's first block would
// overwrite another member's data.
static CDataBlock* MembersNextEmptyBlock(CSzerzodesmintaDoc& doc, CDataBlock* target, bool force,
                                        const std::function<bool(const CDataBlock&)>& holds, bool lookBelow,
                                        const std::function<CDataBlock*(CDataBlock*)>& addCopy)
{
    if (!target || !target->TreeItem)
        return nullptr;
    if (force)
        return target;
    HBLOCKITEM parentItem = doc.m_BlockTree.GetParentItem(target->TreeItem);
    auto* parent = static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(parentItem));
    const QString parentPath = doc.GetBlockPath(parent);
    // Every round either chooses a block or adds one; a list that takes no further copy ends it.
    for (int round = 0; round < CBlockTreeDoc::kMaxBlockID; ++round) {
        CDataBlock* last = nullptr;
        for (HBLOCKITEM item : doc.m_BlockTree.Children(parentItem)) {
            auto* child = static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(item));
            if (!child)
                continue;
            if (!holds(*child)) {
                if (CDataBlock* below = lookBelow ? MembersFirstEmptyBelow(doc, item, holds) : nullptr)
                    return below;
                continue;
            }
            if (child->IsEmpty())
                return child;
            last = child;
        }
        if (!last || !addCopy(last))
            return nullptr;
        if (parentPath.isEmpty()) {
            parentItem = nullptr;
        } else {
            CDataBlock* again = doc.FindBlockByPath(parentPath);
            if (!again || !again->TreeItem)
                return nullptr;
            parentItem = again->TreeItem;
        }
    }
    return nullptr;
}

CDataBlock* CSzerzodesmintaDoc::GetNextEmptyBlock(CDataBlock* member, CDataBlock* target, bool force)
{
    CTraceScope scope(TraceName(u"GetNextEmptyBlock"));
    // A member fills a block's name: a block without one cannot take it.
    const auto holdsMember = [](const CDataBlock& block) { return block.FindControl(kMembersName) != nullptr; };
    CDataBlock* chosen = MembersNextEmptyBlock(*this, target, force, holdsMember, false,
                                               [this](CDataBlock* last) { return AddCopyOnPage(last); });
    if (!chosen)
        return nullptr;
    if (member) {
        const CSzerCtrl* name = member->FindControl(kMembersName);
        const bool company = name && name->IsUnchanged();
        const int first = company ? 3 : 0;
        const int last = company ? 7 : 1;
        for (int row = first; row <= last; ++row) {
            CSzerCtrl* to = chosen->FindControl(QString::fromUtf16(kMemberCopyRows[row].target));
            const CSzerCtrl* from = member->FindControl(QString::fromUtf16(kMemberCopyRows[row].source));
            if (to && from)
                to->SetValue(from->GetDisplayText());
        }
    }
    if (Host())
        Host()->RefreshControls(chosen);
    UpdateTreeText(chosen);
    SetModifiedFlag(true);
    UpdateMemberBlocks(chosen);
    return chosen;
}

CDataBlock* CSzerzodesmintaDoc::GetNextEmptyActivityBlock(CDataBlock* target, const QString& text, bool force)
{
    CTraceScope scope(TraceName(u"GetNextEmptyActivityBlock"));
    const auto activityField = [](const CDataBlock& block) {
        CSzerCtrl* field = block.FindControl(QStringLiteral("Főtevékenység"));
        return field ? field : block.FindControl(QStringLiteral("Tevékenység"));
    };
    CDataBlock* chosen = MembersNextEmptyBlock(
        *this, target, force, [&](const CDataBlock& block) { return activityField(block) != nullptr; }, true,
        [this](CDataBlock* last) { return AddCopyOnPage(last); });
    // No block that can hold the code (the caller says so): nothing is changed.
    CSzerCtrl* field = chosen ? activityField(*chosen) : nullptr;
    if (!field)
        return nullptr;
    field->SetValue(text);
    if (Host())
        Host()->RefreshControls(chosen);
    UpdateTreeText(chosen);
    SetModifiedFlag(true);
    return chosen;
}
