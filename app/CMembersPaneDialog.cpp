// The members pane: member rows by company form, their names kept in step with the member blocks,
// and the drop of members onto empty data blocks of the page.

#include "app/CMembersPaneDialog.h"

#include "blockdocs/Block.h"
#include "core/Trace.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCListCtrlX.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPalette>

namespace {

// The program-wide serial counter of member rows.
std::uint16_t g_membersSerial = 0;

} // namespace

CMembersPaneDialog::CMembersPaneDialog(QWidget* parent) : CListPaneDialog(parent)
{
    Create(QStringLiteral("Tagok nevei"), kPaneId);
    m_bDragEnabled = true;
    // White background; a full-row, headerless list with one column as wide as the list.
    QPalette palette = Body()->palette();
    // The palette is changed on a copy and set back; a plain widget paints it only with the
    // automatic background fill switched on below.
    palette.setColor(QPalette::Window, Qt::white);
    Body()->setPalette(palette);
    Body()->setAutoFillBackground(true);
    CMFCListCtrlX* list = List();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->header()->hide();
    list->InsertColumn(0, QStringLiteral("Column"), 100);
    // The one column always spans the list: no sideways scrolling; names of a usual length fit.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->header()->setStretchLastSection(true);
    setMinimumWidth(200);
}

CMembersPaneDialog::~CMembersPaneDialog() = default;

// The profile path is ignored, so the pane's state does not depend on which profile is open.
QString CMembersPaneDialog::StatePath(const QString&) const
{
    return CListPaneDialog::StatePath({});
}

bool CMembersPaneDialog::DesignerMode() const
{
    return g_bDesignerMode;
}

void CMembersPaneDialog::LayoutBody(const QSize& size)
{
    // The column follows the list's width through the header's stretch.
    CListPaneDialog::LayoutBody(size);
}

// The index is the form code less 13: code 14 gives 1 and so two headings, one for each kind of
// member. Index 0 and unknown values give an empty list, which Regroup takes as "no groups".
QStringList CMembersPaneDialog::HeadingsOf(int formIndex)
{
    switch (formIndex) {
    case 1: return {QStringLiteral("Beltagok"), QStringLiteral("Kültagok")};
    case 2: return {QStringLiteral("Cégtulajdonos")};
    case 3: return {QStringLiteral("Alapító")};
    case 4: return {QStringLiteral("Részvényes")};
    case 5: return {QStringLiteral("Tagok")};
    case 6: return {QStringLiteral("Tagok")};
    case 7: return {QStringLiteral("Részvényesek")};
    case 8: return {QStringLiteral("Alapító")};
    case 9: return {QStringLiteral("Tagok")};
    default: return {};
    }
}

void CMembersPaneDialog::SetMemberGroups(int formIndex)
{
    m_headings = HeadingsOf(formIndex);
    Regroup();
}

// Called after rows are added or removed and after the headings change. Groups exist only while
// there are both headings and rows; otherwise a group view left from before is taken down.
void CMembersPaneDialog::Regroup()
{
    CMFCListCtrlX* list = List();
    if (!m_headings.isEmpty() && list->GetItemCount() > 0)
        list->GroupByItemDataLowWord(m_headings);
    else if (list->IsGroupViewEnabled())
        list->RemoveAllGroups();
}

std::uint16_t CMembersPaneDialog::NextSerial() const
{
    // The counter wraps after 65,536 rows: a serial still carried by a row of this pane is
    // passed over, so each row keeps a serial of its own and finds its own block.
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        // The counter belongs to the program and not to the pane, so it can advance in a const
        // method. After 65535 it continues at 0.
        const std::uint16_t serial = g_membersSerial++;
        bool used = false;
        for (const auto& entry : m_blocks)
            if (entry.second == serial) {
                used = true;
                break;
            }
        if (!used)
            return serial;
    }
    // Reached only when all 65,536 serials are in use in this pane; the serial returned is then a
    // duplicate.
    return g_membersSerial++;
}

int CMembersPaneDialog::RowOf(const CDataBlock* block) const
{
    // The cast only serves the lookup, since the map's keys are non-const pointers; the block is
    // not changed.
    const auto it = m_blocks.find(const_cast<CDataBlock*>(block));
    if (it == m_blocks.end())
        return -1;
    CMFCListCtrlX* list = List();
    // Row numbers shift when rows are deleted, so the map stores the serial and the row is
    // searched for by the high word of its data.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if ((list->GetItemData(row) >> 16) == it->second)
            return row;
    return -1;
}

// The reverse of the map's own direction: from a serial to its block. The drop uses it to turn
// selected rows back into blocks.
CDataBlock* CMembersPaneDialog::FindMemberBlock(std::uint16_t number) const
{
    for (const auto& [block, serial] : m_blocks)
        if (serial == number)
            return block;
    return nullptr;
}

bool CMembersPaneDialog::UpdateMember(CDataBlock* block, int group)
{
    if (!block)
        return false;
    const CSzerCtrl* name = block->FindControl(QStringLiteral("Név"));
    if (!name)
        return false;
    QString text;
    // An untouched "Név" field does not hold a member's name. Company members are then named by
    // "Cégnév", except under form codes 15, 21 and 22, where the method stops here.
    if (name->IsUnchanged()) {
        const int form = m_pView ? m_pView->FormCode() : 0;
        if (form == 15 || form == 21 || form == 22)
            return false;
        if (const CSzerCtrl* company = block->FindControl(QStringLiteral("Cégnév")))
            text = company->GetDisplayText();
    } else {
        text = name->GetDisplayText();
    }
    CMFCListCtrlX* list = List();
    // The block already has a row: a new name replaces the text, an empty one removes the row. The
    // group is not looked at again, and the result is false because no row was added.
    if (const int row = RowOf(block); row >= 0) {
        if (text.isEmpty())
            RemoveMember(block);
        else
            list->SetItemText(row, 0, text);
        return false;
    }
    if (text.isEmpty())
        return false;
    // The item data has to be in place before Regroup, which groups by its low word.
    const std::uint16_t serial = NextSerial();
    const int row = list->InsertItem(list->GetItemCount(), text);
    // The serial goes into the high word and the group into the low one: serial 3 with group 1
    // gives 0x00030001. The mask keeps a negative group from spilling into the serial.
    list->SetItemData(row, (std::uint32_t(serial) << 16) | (std::uint32_t(group) & 0xFFFFu));
    m_blocks[block] = serial;
    Regroup();
    return true;
}

void CMembersPaneDialog::RemoveMember(CDataBlock* block)
{
    // The row must be found before the map entry is erased, because RowOf goes through the map.
    // Erasing a block that is not in the map does nothing.
    const int row = RowOf(block);
    m_blocks.erase(block);
    if (row < 0)
        return;
    List()->DeleteItem(row);
    Regroup();
}

void CMembersPaneDialog::RemoveAllMembers()
{
    List()->DeleteAllItems();
    m_blocks.clear();
    // With the list empty this takes the groups down; the headings stay for members added later.
    Regroup();
}

// The prefixes are compared as plain text, not by whole path parts. "TársaságiSzerződés/Tagok"
// therefore also covers "TagokTörzsbetétje", and the separate entry for that path makes a
// difference only for form code 14.
QStringList CMembersPaneDialog::RefusedPrefixes(int formCode)
{
    QStringList prefixes;
    if (formCode == 14)
        prefixes << QStringLiteral("TársaságiSzerződés/Beltagok") << QStringLiteral("TársaságiSzerződés/Kültagok");
    else
        prefixes << QStringLiteral("TársaságiSzerződés/Tagok");
    prefixes << QStringLiteral("TársaságiSzerződés/TagokTörzsbetétje")
             << QStringLiteral("TársaságiSzerződés/Üzletrész/Üzletrészek")
             << QStringLiteral("TársaságiSzerződés/NyereségFelosztása/EredményFelosztás")
             << QStringLiteral("TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog");
    return prefixes;
}

CDataBlock* CMembersPaneDialog::DropTargetAt(QWidget* window, const QPoint& point) const
{
    QPoint at;
    // DropPointIn gives the point in the rich-edit window's own coordinates, which BlockFromPoint
    // expects; a point outside that window has no target.
    if (!m_pView || !DropPointIn(m_pView->RichEditWindow(), window, point, at))
        return nullptr;
    CDataBlock* block = m_pView->BlockFromPoint(at);
    if (!block || !block->FindControl(QStringLiteral("Név")))
        return nullptr;
    const QString path = m_pView->GetBlockPath(block);
    for (const QString& prefix : RefusedPrefixes(m_pView->FormCode()))
        if (path.startsWith(prefix))
            return nullptr;
    return block;
}

// The pane's base class handles targets as untyped pointers; here the pointer is the CDataBlock
// found under the point.
void* CMembersPaneDialog::GetDropTarget(QWidget* window, const QPoint& point)
{
    return DropTargetAt(window, point);
}

void CMembersPaneDialog::ShowNoBlockNotice()
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    const QString section = QStringLiteral("LocalSettings3\\MessageBox");
    const QString guid = QString::fromUtf16(kNoBlockNoticeGuid);
    // A missing value counts as 1, so the notice appears until the user ticks the box, which
    // stores 0.
    if (services->Profile().GetProfileInt(section, guid, 1) == 0)
        return;
    platform::TaskDialogParams params;
    params.owner = this;
    params.title = services->DisplayName();
    params.mainInstruction = QStringLiteral("Nincs elég üres blokk az adatok bemásolásához!");
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
    if (services->TaskDialog(params).verificationChecked)
        services->Profile().WriteProfileInt(section, guid, 0);
}

void CMembersPaneDialog::OnDrop(QWidget* window, const QPoint& point)
{
    CTraceScope scope(u"CMembersPaneDialog::OnDrop");
    if (!m_pView)
        return;
    // The dragged members in list order, looked up by their rows: a block deleted meanwhile has
    // no row any more and is not dropped.
    std::vector<CDataBlock*> dragged;
    // The blocks are collected before anything is filled, so changes to the list during the
    // filling cannot alter what is dropped.
    CMFCListCtrlX* list = List();
    for (int row : list->GetSelectedItems())
        if (CDataBlock* block = FindMemberBlock(std::uint16_t(list->GetItemData(row) >> 16)))
            dragged.push_back(block);
    CDataBlock* target = DropTargetAt(window, point);
    QWidget* richEdit = m_pView->RichEditWindow();
    if (target && richEdit)
        richEdit->setFocus();
    QPoint inBody;
    // A drop outside the rich-edit window fills nothing and only collapses the page's selection.
    if (!DropPointIn(richEdit, window, point, inBody))
        m_pView->CollapseSelection();
    if (target) {
        for (CDataBlock* member : dragged) {
            // The search starts at the block under the pointer for the first member and at the
            // last filled block for the next ones. With three members dropped on one block, the
            // second search starts where the first member went.
            CDataBlock* filled = m_pView->GetNextEmptyBlock(member, target);
            if (!filled) {
                // Members placed before this point stay in their blocks; the rest are given up, so
                // the notice appears once for a drop.
                ShowNoBlockNotice();
                break;
            }
            if (QWidget* frame = m_pView->Frame()) {
                // The frame selects the filled block on its tree. The event is sent synchronously,
                // so an event on the stack is enough.
                platform::CNamedMessageEvent select(platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE")),
                                                    std::uintptr_t(filled->ID), -1);
                QCoreApplication::sendEvent(frame, &select);
            }
            m_pView->SetModified();
            // The next member fills the next empty block after this one.
            target = filled;
        }
    }
    // Runs for a drop without a target too, so a collapsed selection is also redrawn.
    m_pView->RedrawPage();
}
