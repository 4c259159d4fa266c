// The page window's input while filling: Tab and Shift+Tab through the fields, the page keys,
// clicks and double clicks on the controls, and the messages that show a page or a control.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/PageTabOrder.h"
#include "platform/NamedMessages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <climits>

int CKvrEditorPageDlg::ChangePageThrowIdMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEPAGETHROWID"));
    return message;
}

int CKvrEditorPageDlg::ChangePageThrowControlMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEPAGETHROWCONTROL"));
    return message;
}

namespace {

// A continuation field stands for its chain: the chain's first field.
CVyxCtrl* PageInputChainHead(CVyxCtrl* control)
{
    if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(control))
        return edit->FirstField();
    return control;
}

} // namespace

bool CKvrEditorPageDlg::HandleInputEvent(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Tab never moves Qt's focus chain here: it steps through the page's fields.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            OnKeyDown(key->key(), 1, int(key->modifiers()));
            key->accept();
            return true;
        }
        return false;
    }
    if (e->type() != platform::CNamedMessageEvent::EventType())
        return false;
    auto* message = static_cast<platform::CNamedMessageEvent*>(e);
    if (message->Message() == ChangePageThrowIdMessage()) {
        // A page command; anything outside int is no page.
        if (message->WParam() <= std::uintptr_t(INT_MAX))
            ChangePageCmd(int(message->WParam()), true);
        setFocus();
        return true;
    }
    if (message->Message() == ChangePageThrowControlMessage()) {
        // A control id (page id in the high half), never a pointer: a control deleted meanwhile
        // is simply not found.
        if (message->WParam() <= std::uintptr_t(UINT32_MAX))
            GoToControl(std::uint32_t(message->WParam()));
        setFocus();
        return true;
    }
    return false;
}

bool CKvrEditorPageDlg::OnKeyDownInNormalMode(int key, int modifiers)
{
    if (!m_pCurPage || !m_pDocument)
        return true;
    if (key != Qt::Key_Delete && m_hooks.clearSelection)
        m_hooks.clearSelection();
    const int count = m_pDocument->GetPageCount();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return TabToNextField(key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
    case Qt::Key_PageUp:
        if (m_nCurPage > 0)
            ChangePage(m_nCurPage - 1, false, true);
        return true;
    case Qt::Key_PageDown:
        if (m_nCurPage < count - 1)
            ChangePage(m_nCurPage + 1, false, true);
        return true;
    case Qt::Key_Home:
        if (m_nCurPage > 0)
            ChangePage(0, false, true);
        return true;
    case Qt::Key_End:
        if (m_nCurPage < count - 1)
            ChangePage(count - 1, false, true);
        return true;
    default:
        return true;
    }
}

bool CKvrEditorPageDlg::TabToNextField(bool backward)
{
    if (!m_pCurPage || m_pCurPage->m_Controls.empty())
        return false;
    const std::vector<CVyxCtrl*> controls = m_pCurPage->m_Controls;
    for (CVyxCtrl* control : controls)
        control->SetActive(false);
    const int start = PageTabStart(controls, m_pCurrentControl, m_pKeyboardControl, backward);
    const int next = PageTabNext(controls, start, backward, [](CVyxCtrl* c) { return c->SetActive(true); });
    if (next < 0 || next >= int(controls.size()))
        return false;
    CVyxCtrl* control = controls[std::size_t(next)];
    // Closing the previous field may refuse (an invalid date): the field stays.
    if (!EndEdit(false))
        return false;
    m_pKeyboardControl = control;
    setFocus();
    switch (control->m_nType) {
    case kVyxEdit:
    case kVyxMultiEdit:
    case kVyxDate:
        m_pCurrentControl = control;
        if (!control->SetActive(true))
            m_pCurrentControl = nullptr;
        break;
    case kVyxCheck:
    case kVyxRadio:
        break;
    default:
        return false;
    }
    // Bring the field into view with a margin around it.
    if (m_pView) {
        const int grow = 2 * g_nPageMargin + 20;
        QRect r = control->GetRect().Normalized().ToQRect().adjusted(-grow, -grow, grow, grow);
        r.moveTopLeft(mapToGlobal(r.topLeft()));
        QSize distance;
        if (CalcScrollToShow(r, distance)) {
            m_pView->horizontalScrollBar()->setValue(m_pView->horizontalScrollBar()->value() + distance.width());
            m_pView->verticalScrollBar()->setValue(m_pView->verticalScrollBar()->value() + distance.height());
        }
    }
    update();
    return false;
}

void CKvrEditorPageDlg::OnLButtonDown(const QPoint& point)
{
    if (point == QPoint(0, 0))
        return;
    m_bReleased = false;
    if (!m_pCurPage)
        return;
    setFocus();
    if (m_bSwallowUp)
        m_bSwallowUp = false;
}

void CKvrEditorPageDlg::OnLButtonUp(const QPoint& point)
{
    if (point == QPoint(0, 0) || m_bReleased || !m_pCurPage)
        return;
    m_bReleased = true;
    if (m_bSwallowUp) {
        // The release that ends a double click is no click.
        m_bSwallowUp = false;
        return;
    }
    if (g_bDesignerMode && m_bShowTabOrder)
        return;
    CVyxCtrl* control = m_pCurPage->ControlFromPoint(point.x(), point.y(), false);
    EndEdit(false);
    if (!m_pCurPage)
        return;
    if (!control) {
        m_pKeyboardControl = nullptr;
        setFocus();
        return;
    }
    if (m_pDocument && m_pDocument->m_bReadOnly)
        return;
    if (!control->OnClicked())
        return;
    if (!g_bDesignerMode && m_hooks.clearSelection && m_hooks.selectionCount && m_hooks.selectionCount() > 0)
        m_hooks.clearSelection();
    m_pKeyboardControl = control;
    switch (control->m_nType) {
    case kVyxEdit:
    case kVyxDate:
    case kVyxMultiEdit:
    case kVyxCombo:
        m_pCurrentControl = PageInputChainHead(control);
        SetCurrentPageModified(true);
        break;
    case kVyxCheck:
    case kVyxRadio:
    case kVyxDialog:
        SetCurrentPageModified(true);
        break;
    default:
        break;
    }
    update();
}

void CKvrEditorPageDlg::OnLButtonDblClk(const QPoint& point)
{
    if (!m_pCurPage || g_bDesignerMode || (m_pDocument && m_pDocument->m_bReadOnly))
        return;
    if (CVyxCtrl* control = PageInputChainHead(m_pCurPage->ControlFromPoint(point.x(), point.y(), false))) {
        if (control->IsEditable()) {
            control->ClearValue();
            SetCurrentPageModified(true);
        }
    }
    update();
    m_bSwallowUp = true;
}

void CKvrEditorPageDlg::GoToControl(std::uint32_t controlId)
{
    const CKvrNode::ControlId id(controlId);
    ChangePageCmd(kCmdPageBase + id.PageId(), false);
    if (!m_pCurPage || !m_pView)
        return;
    CVyxCtrl* control = m_pCurPage->FindControlByID(id.ID());
    if (!control)
        return;
    // Only the vertical position changes: the control's top or bottom to the visible edge.
    const QRect r = control->GetRect().Normalized().ToQRect().adjusted(0, -g_nPageMargin, 0, g_nPageMargin);
    const QWidget* viewport = m_pView->viewport();
    const QRect visible(mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))), viewport->size());
    QScrollBar* bar = m_pView->verticalScrollBar();
    if (r.top() < visible.top())
        bar->setValue(bar->value() - (visible.top() - r.top()));
    else if (r.bottom() > visible.bottom())
        bar->setValue(bar->value() + (r.bottom() - visible.bottom()));
}

void CKvrEditorPageDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    OnLButtonDown(event->position().toPoint());
    event->accept();
}

void CKvrEditorPageDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    OnLButtonUp(event->position().toPoint());
    event->accept();
}

void CKvrEditorPageDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    OnLButtonDblClk(event->position().toPoint());
    event->accept();
}

bool CKvrEditorPageDlg::ForwardEditorClick(const QPoint& point, CVyxCtrl* editing)
{
    if (!m_pCurPage || !editing)
        return false;
    CVyxCtrl* hit = m_pCurPage->ControlFromPoint(point.x(), point.y(), false);
    if (!hit || hit == editing || hit->m_nType != kVyxEdit)
        return false;
    // The edited field's own chain keeps the click (each field of it once).
    if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(editing)) {
        for (CVyxCtrlEdit* field : edit->FirstField()->Chain(false))
            if (field == hit)
                return false;
    }
    OnLButtonDown(point);
    OnLButtonUp(point);
    return true;
}
