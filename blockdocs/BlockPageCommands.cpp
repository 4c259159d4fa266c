// The block commands of a block-document page (add a copy of the selected block, delete it),
// the page-number switch and the hover that activates the document's window under the pointer.

#include "blockdocs/BlockPageDlg.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Trace.h"
#include "platform/AppServices.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

#include <algorithm>

namespace {

// The pointer rests this long before the page looks again whether it is still there.
constexpr int kHoverIntervalMs = 300;

} // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void CBlockPageDlg::ConnectCommands()
{
    connect(m_btnAddBlock, &QToolButton::clicked, this, [this] { OnPageCommand(kIdAddBlock); });
    connect(m_btnDeleteBlock, &QToolButton::clicked, this, [this] { OnPageCommand(kIdDeleteBlock); });
    // Moves over the page's own area (beside the body) arrive without a button held.
    setMouseTracking(true);
    // A typed or chosen value can make the selected block deletable: the buttons follow once
    // the change has reached the fields, on the next turn of the event loop.
    connect(m_Body, &QTextEdit::textChanged, this, [this] { ScheduleCommandUpdate(); });
}

void CBlockPageDlg::ScheduleCommandUpdate()
{
    if (m_bCommandUpdatePending)
        return;
    m_bCommandUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_bCommandUpdatePending = false;
        UpdateCommandButtons();
    });
}

void CBlockPageDlg::UpdateCommandButtons()
{
    bool enabled = false;
    OnUpdateAddBlock(enabled);
    OnUpdateDeleteBlock(enabled);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CBlockPageDlg::OnPageCommand(int id)
{
    if (id != kIdAddBlock && id != kIdDeleteBlock)
        return false;
    // A disabled command is swallowed: a stale button or menu item does nothing.
    bool enabled = false;
    OnUpdatePageCommand(id, enabled);
    if (!enabled)
        return true;
    if (id == kIdAddBlock)
        OnAddBlock();
    else
        OnDeleteBlock();
    return true;
}

bool CBlockPageDlg::OnUpdatePageCommand(int id, bool& enabled)
{
    if (id == kIdAddBlock) {
        OnUpdateAddBlock(enabled);
        return true;
    }
    if (id == kIdDeleteBlock) {
        OnUpdateDeleteBlock(enabled);
        return true;
    }
    return false;
}

void CBlockPageDlg::OnUpdateAddBlock(bool& enabled)
{
    bool& guard = AddButtonGuard(m_family.nonprofit);
    if (guard) {
        enabled = false;
        return;
    }
    guard = true;
    bool copyable = false;
    Guarded(u"OnUpdateAddBlock", [&] {
        CDataBlock* selected = LiveSelBlock();
        copyable = selected && selected->Template && selected->Template->EnableCopy;
        if (m_btnAddBlock && copyable == m_btnAddBlock->isHidden()) {
            m_btnAddBlock->setVisible(copyable);
            CalculateColorBlockRect(selected);
        }
    });
    guard = false;
    enabled = copyable;
}

void CBlockPageDlg::OnUpdateDeleteBlock(bool& enabled)
{
    enabled = false;
    Guarded(u"OnUpdateDeleteBlock", [&] { enabled = CanDeleteBlock(true); });
}

void CBlockPageDlg::OnAddBlock()
{
    CTraceScope scope(TraceName(u"OnAddBlock"));
    Guarded(u"OnAddBlock", [&] {
        SetSelControl(nullptr);
        CDataBlock* added = AddBlock(LiveSelBlock(), true);
        if (m_pCurPage)
            m_pCurPage->m_pSelBlock = added;
        if (!added) {
            CalculateColorBlockRect(nullptr);
            return;
        }
        SelectTreeItem(added->TreeItem);
        CalculateColorBlockRect(added);
        // The view goes to the block selected on the tree and scrolls it into sight.
        if (m_pView)
            m_pView->TreeSelChanged();
    });
    ScheduleCommandUpdate();
}

CDataBlock* CBlockPageDlg::AddBlock(CDataBlock* block, bool showPage)
{
    CTraceScope scope(TraceName(u"AddBlock"));
    if (!block)
        return nullptr;
    CDataBlock* added = m_pDoc->AddBlock(block);
    if (!added)
        return nullptr;
    Guarded(u"AddBlock", [&] {
        CommonAddDeleteBlock(showPage);
        // The pages were laid out again: the shown record no longer matches the body.
        m_pCurPage = nullptr;
        ChangePage(std::max(0, PageOfBlock(added)), true);
    });
    return added;
}

void CBlockPageDlg::OnDeleteBlock()
{
    CTraceScope scope(TraceName(u"OnDeleteBlock"));
    Guarded(u"OnDeleteBlock", [&] {
        CDataBlock* block = LiveSelBlock();
        if (!block)
            return;
        const int shownPage = m_nCurPage;
        const QPoint scroll = m_pView ? m_pView->ScrollPosition() : QPoint();
        // The parent outlives the deletion: only the block's own subtree goes.
        CDataBlock* parent = block->TreeItem
                                 ? m_pDoc->GetBlockFromItem(m_pDoc->m_BlockTree.GetParentItem(block->TreeItem))
                                 : nullptr;
        const int parentId = parent ? parent->ID : -1;

        m_pCurPage->m_pSelBlock = nullptr;
        SetSelControl(nullptr);
        {
            platform::CWaitCursorScope wait;
            m_pDoc->RemoveDataBlock(block, 1);
        }
        // The document lays the pages out again through its frame; without one the records
        // would still name the deleted blocks.
        if (PagesNameDeletedBlocks())
            CommonAddDeleteBlock(true);
        // The block may be gone now; only the parent is used, looked up again by its ID.
        parent = parentId >= 0 ? m_pDoc->m_DataMap.value(parentId, nullptr) : nullptr;

        m_pCurPage = nullptr;
        ChangePage(std::max(0, PageOfBlock(parent)), true);
        if (m_pCurPage)
            m_pCurPage->m_pSelBlock = parent;
        if (parent)
            SelectTreeItem(parent->TreeItem);
        CalculateColorBlockRect(parent);
        if (!m_pView)
            return;
        if (m_nCurPage == shownPage)
            m_pView->ScrollTo(scroll);
        else
            m_pView->TreeSelChanged();
    });
    ScheduleCommandUpdate();
}

bool CBlockPageDlg::PagesNameDeletedBlocks() const
{
    // Pointers are only compared, never followed: the blocks behind them may be gone.
    for (const auto& page : m_Pages)
        for (auto it = page->m_BlockMap.cbegin(); it != page->m_BlockMap.cend(); ++it)
            if (m_pDoc->m_DataMap.value(it.key(), nullptr) != it.value())
                return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Page number

void CBlockPageDlg::ShowPageNumber()
{
    CTraceScope scope(TraceName(u"ShowPageNumber"));
    if (!m_PageNumber)
        return;
    m_PageNumber->setVisible(m_pDoc->m_bPageNumbering != 0);
    m_MeasurePageNumber->hide();
    repaint();
    m_Body->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Hover

bool CBlockPageDlg::HoverAllowed() const
{
    // Nothing is activated under a drag, a menu or a modal dialog.
    return QGuiApplication::mouseButtons() == Qt::NoButton && !QApplication::activePopupWidget() &&
           !QApplication::activeModalWidget() && isVisible();
}

bool CBlockPageDlg::PointerOverPage() const
{
    const QPoint global = QCursor::pos();
    if (!isVisible() || !rect().contains(mapFromGlobal(global)))
        return false;
    // Another window in front of the page hides it from the pointer.
    const QWidget* top = QApplication::widgetAt(global);
    return !top || top == this || isAncestorOf(top);
}

void CBlockPageDlg::HoverOver()
{
    if (!HoverAllowed())
        return;
    // The document's frame window: the MDI child that holds the page.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        auto* frame = qobject_cast<QMdiSubWindow*>(widget);
        if (!frame)
            continue;
        QMdiArea* area = frame->mdiArea();
        if (area && area->currentSubWindow() != frame)
            area->setActiveSubWindow(frame);
        break;
    }
    if (m_nHoverTimer)
        killTimer(m_nHoverTimer);
    m_nHoverTimer = startTimer(kHoverIntervalMs);
}

void CBlockPageDlg::StopHover()
{
    if (m_nHoverTimer)
        killTimer(m_nHoverTimer);
    m_nHoverTimer = 0;
}

void CBlockPageDlg::enterEvent(QEnterEvent* event)
{
    HoverOver();
    CBasePageDlg::enterEvent(event);
}

void CBlockPageDlg::leaveEvent(QEvent* event)
{
    StopHover();
    CBasePageDlg::leaveEvent(event);
}

void CBlockPageDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton && rect().contains(event->position().toPoint()))
        HoverOver();
    CBasePageDlg::mouseMoveEvent(event);
}

void CBlockPageDlg::timerEvent(QTimerEvent* event)
{
    if (m_nHoverTimer && event->timerId() == m_nHoverTimer) {
        if (!PointerOverPage())
            StopHover();
        return;
    }
    CBasePageDlg::timerEvent(event);
}
