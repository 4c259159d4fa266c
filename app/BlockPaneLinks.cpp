// The page's fields linked to the frame's activity-code and members panes: the pick-list adapters
// over the panes' lists, the panes' auto-show and the main window's maximising.

#include "app/BlockPaneLinks.h"

#include "app/BlockDocFrame.h"
#include "app/CMainFrame.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/Block.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "pages/TeaorPaneDialog.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCListCtrlX.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <array>

namespace {

using LinkedPane = IBlockPaneLinks::Pane;

// The contract template's frame; null for a nonprofit frame, and while the frame is still being
// built or already being taken down.
const CSzerzodesmintaFrame* LinkedContractFrame(const CBlockDocFrame& frame)
{
    return dynamic_cast<const CSzerzodesmintaFrame*>(&frame);
}

CListPaneDialog* LinkedPaneOf(const CBlockDocFrame& frame, LinkedPane pane)
{
    const CSzerzodesmintaFrame* contract = LinkedContractFrame(frame);
    if (!contract)
        return nullptr;
    if (pane == LinkedPane::Activities)
        return contract->ActivitiesPane();
    return contract->MembersPaneDialog();
}

// A pane's list as the pick list of a field. The list is held weakly: once the list is gone the
// pick list answers empty and does nothing, so a field that still holds it stays safe. The field
// made the list's owner is compared, never called, from here.
class CBlockPanePickList final : public QObject, public IBlockPickList
{
public:
    CBlockPanePickList(CBlockDocFrame& frame, LinkedPane pane, CListPaneDialog* paneDialog)
        : m_frame(frame), m_pane(pane), m_pPane(paneDialog), m_pList(paneDialog->List())
    {
        if (m_pList)
            m_pList->installEventFilter(this);
    }

    // The frame goes: the list reports to no field any more, and no field of the document keeps
    // this pick list.
    ~CBlockPanePickList() override
    {
        if (m_pList && m_pOwner && m_pList->Owner() == m_pOwner)
            m_pList->SetOwner(nullptr);
        CBlockTreeDoc* document = m_frame.Document();
        if (!document)
            return;
        for (CDataBlock* block : std::as_const(document->m_DataMap))
            UnlinkFields(block);
        for (CDataBlock* block : document->m_DataBlocks)
            UnlinkFields(block);
    }

    CMFCListCtrlX* List() const { return m_pList.data(); }

    // The control becomes the list's owner and holds this pick list (null: the list reports to
    // no field).
    void SetOwner(CSzerCtrl* control)
    {
        m_pOwner = m_pList ? control : nullptr;
        if (!m_pList)
            return;
        m_pList->SetOwner(control);
        if (control)
            control->ListCtrl = this;
    }

    QString GetItemText(int item, int column) const override
    {
        return m_pList ? m_pList->GetItemText(item, column) : QString();
    }
    std::uint32_t GetItemData(int item) const override { return m_pList ? m_pList->GetItemData(item) : 0; }
    void SetFocus() override
    {
        if (m_pList)
            m_pList->setFocus();
    }
    void ClearOwner(const CVyxCtrlCommon* owner) override
    {
        if (!owner)
            return;
        if (m_pOwner == owner)
            m_pOwner = nullptr;
        if (m_pList && m_pList->Owner() == owner)
            m_pList->SetOwner(nullptr);
    }
    CDataBlock* FindMemberBlock(std::uint16_t number) const override
    {
        if (m_pane != LinkedPane::Members)
            return nullptr;
        auto* members = qobject_cast<CMembersPaneDialog*>(m_pPane.data());
        return members ? members->FindMemberBlock(number) : nullptr;
    }
    void FocusActivePage() override
    {
        IBlockPageWindow* page = m_frame.PageWindow();
        if (CRichEditCtrlX* body = page ? page->BodyCtrl() : nullptr)
            body->setFocus();
    }
    void FillEditedBlockFromMember(CDataBlock* member) override
    {
        auto* document = dynamic_cast<CSzerzodesmintaDoc*>(m_frame.Document());
        IBlockPageWindow* page = m_frame.PageWindow();
        const CBlockPageData* shown = page ? page->CurPageData() : nullptr;
        CDataBlock* target = shown ? shown->m_pSelBlock : nullptr;
        if (!document || !member || !target)
            return;
        CDataBlock* filled = document->GetNextEmptyBlock(member, target, true);
        if (!filled)
            return;
        // As after a member dropped from the pane: the filled block is selected on the tree and
        // the page drawn again.
        platform::CNamedMessageEvent select(CBlockDocView::SetSelOnTreeMessage(), std::uintptr_t(filled->ID), -1);
        QCoreApplication::sendEvent(&m_frame, &select);
        document->SetModifiedFlag(true);
        page = m_frame.PageWindow();
        if (QWidget* widget = page ? page->PageWidget() : nullptr)
            widget->update();
    }
    int FindItemByPrefix(const QString& text, int column) override
    {
        if (!m_pList)
            return -1;
        QString found = text;
        return m_pList->FindItemByPrefix(found, column);
    }

protected:
    // Enter on the list chooses its selected row, as a click on the row does.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pList.data() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
            return false;
        CVyxCtrlCommon* owner = m_pList->Owner();
        const int row = m_pList->GetSelectedItem();
        if (!owner || row < 0)
            return false;
        owner->OnListItemSelected(row, 0);
        return true;
    }

private:
    void UnlinkFields(CDataBlock* block)
    {
        if (!block)
            return;
        for (CSzerCtrl* control : std::as_const(block->Controls))
            if (control && control->ListCtrl == this)
                control->ListCtrl = nullptr;
    }

    CBlockDocFrame& m_frame;
    LinkedPane m_pane;
    QPointer<CListPaneDialog> m_pPane;
    QPointer<CMFCListCtrlX> m_pList;
    CSzerCtrl* m_pOwner = nullptr;
};

class CBlockPaneLinks final : public IBlockPaneLinks
{
public:
    explicit CBlockPaneLinks(CBlockDocFrame& frame) : m_frame(frame) {}

    IBlockPickList* PickList(Pane pane) override { return Adapter(pane); }
    int RowCount(Pane pane) const override
    {
        const CListPaneDialog* dialog = LinkedPaneOf(m_frame, pane);
        return dialog && dialog->List() ? dialog->List()->GetItemCount() : 0;
    }
    void SetCurrentControl(Pane pane, CSzerCtrl* control) override
    {
        if (CBlockPanePickList* list = Adapter(pane))
            list->SetOwner(control);
    }
    bool ShowsAutomatically(Pane pane) const override
    {
        const CSzerzodesmintaFrame* contract = LinkedContractFrame(m_frame);
        if (!contract)
            return false;
        return pane == Pane::Activities ? contract->m_bAutoShowActivities : contract->m_bAutoShowMembers;
    }
    bool IsShown(Pane pane) const override
    {
        // Shown as the frame's view commands judge it: the pane is not hidden.
        const CListPaneDialog* dialog = LinkedPaneOf(m_frame, pane);
        return dialog && !dialog->isHidden();
    }
    // The program's own opening of the pane (33183, 33184): it opens the pane while the frame
    // still shows it automatically and it is hidden, and never closes a pane the user opened.
    void RunShowCommand(Pane pane) override
    {
        auto* contract = const_cast<CSzerzodesmintaFrame*>(LinkedContractFrame(m_frame));
        if (!contract)
            return;
        if (pane == Pane::Activities)
            contract->ShowActivitiesAutomatically();
        else
            contract->ShowMembersAutomatically();
    }
    void MaximiseMainWindow() override
    {
        // As the frame does when the tree's selection moves: a main window kept hidden stays so.
        CMainFrame* main = CMainFrame::Instance();
        if (main && main->isVisible() && !main->isMaximized())
            main->showMaximized();
    }

private:
    // The pane's pick list, made on first use; null without the pane or once its list is gone.
    CBlockPanePickList* Adapter(Pane pane)
    {
        std::unique_ptr<CBlockPanePickList>& slot = m_lists[pane == Pane::Activities ? 0 : 1];
        if (!slot) {
            CListPaneDialog* dialog = LinkedPaneOf(m_frame, pane);
            if (!dialog || !dialog->List())
                return nullptr;
            slot = std::make_unique<CBlockPanePickList>(m_frame, pane, dialog);
        }
        return slot->List() ? slot.get() : nullptr;
    }

    CBlockDocFrame& m_frame;
    // Kept until the frame goes, even after their lists: fields may still hold them.
    std::array<std::unique_ptr<CBlockPanePickList>, 2> m_lists;
};

} // namespace

std::unique_ptr<IBlockPaneLinks> CreateBlockPaneLinks(CBlockDocFrame& frame)
{
    return std::make_unique<CBlockPaneLinks>(frame);
}
