// The page window's input while filling: Tab and Shift+Tab through the fields, the page keys,
// clicks and double clicks on the controls, and the messages that show a page or a control.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlRadio.h"
#include "controls/VyxEditRichCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"

#include "pages/FramePanes.h"
#include "pages/KvrEditorView.h"
#include "widgets/ColorEdit.h"
#include "pages/PageDialogs.h"
#include "pages/PageTabOrder.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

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
    if (auto* radio = dynamic_cast<CVyxCtrlRadio*>(control))
        return radio->FirstOfChain();
    return control;
}

// The date field of the page whose invalid date the user chose to correct: marked to be opened
// again (a date of parts), or a whole date whose editor is open again once every edit has
// ended; null when none.
CVyxCtrlDate* PageInputDateAwaitingCorrection(const std::vector<CVyxCtrl*>& controls)
{
    for (CVyxCtrl* control : controls)
        if (auto* date = dynamic_cast<CVyxCtrlDate*>(control);
            date && !date->PrevField() && (date->m_bReEdit || date->m_pEditor))
            return date;
    return nullptr;
}

bool PageInputIsModifier(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr || key == 0 || key == Qt::Key_unknown;
}

// A command of the main frame, run as if chosen from its menu.
void PageInputPostFrameCommand(int command)
{
    if (platform::IAppServices* services = platform::AppServices())
        services->PostToMainThread(platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")),
                                   std::uintptr_t(command), 0);
}

} // namespace

bool CKvrEditorPageDlg::HandleDesignerRoutedKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C:
            // Ctrl+Shift+C is the whole page, as the frame's shortcut would do.
            if (modifiers & Qt::ShiftModifier)
                OnEditCopypage();
            else
                OnEditCopy();
            return true;
        case Qt::Key_V:
            OnEditPaste();
            return true;
        case Qt::Key_X:
            OnEditCut();
            return true;
        case Qt::Key_F:
            OnEditFind();
            return true;
        case Qt::Key_S:
            PageInputPostFrameCommand(57603);
            return true;
        default:
            return false;
        }
    }
    if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
        PageInputPostFrameCommand(32863);
        return true;
    }
    return false;
}

bool CKvrEditorPageDlg::HandleInputEvent(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the page takes itself never reach the frame's shortcuts; in designer mode that
        // is every key (its own routing posts the few frame commands it keeps).
        auto* key = static_cast<QKeyEvent*>(e);
        // Alt combinations are no plain key-downs: they reach the menus.
        if (g_bDesignerMode && m_pCurPage && !PageInputIsModifier(key->key()) &&
            !(key->modifiers() & Qt::AltModifier)) {
            key->accept();
            return true;
        }
        if (!g_bDesignerMode && FillingKeyConsumed(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        // Tab never moves Qt's focus chain here: it steps through the page's fields.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            OnKeyDown(key->key(), 1, int(key->modifiers()));
            key->accept();
            return true;
        }
        if (g_bDesignerMode && m_pCurPage && HandleDesignerRoutedKey(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
        if (!g_bDesignerMode && HandleFillingKey(key->key(), key->modifiers())) {
            key->accept();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::MouseMove) {
        if (!g_bDesignerMode)
            OnFillingMouseMove();
        return false; // the default handling (and the designer's) still runs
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
        // The frame's structure tree follows, but not as the user's selection.
        if (m_pFramePanes)
            m_pFramePanes->LockTreeSelect();
        if (message->WParam() <= std::uintptr_t(UINT32_MAX))
            GoToControl(std::uint32_t(message->WParam()));
        setFocus();
        if (m_pFramePanes)
            m_pFramePanes->UnlockTreeSelect();
        return true;
    }
    return false;
}

namespace {

bool PageInputIsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

int CKvrEditorPageDlg::FillingSelectionCount() const
{
    return m_hooks.selectionCount ? m_hooks.selectionCount() : 0;
}

bool CKvrEditorPageDlg::FillingKeyConsumed(int key, Qt::KeyboardModifiers modifiers) const
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && (key == Qt::Key_E || key == Qt::Key_T || key == Qt::Key_F))
        return true;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    case Qt::Key_F3:
        return !m_pFindDlg.isNull();
    default:
        // An arrow with nothing selected is swallowed (it would scroll the view).
        return PageInputIsArrow(key) && FillingSelectionCount() == 0;
    }
}

bool CKvrEditorPageDlg::HandleFillingKey(int key, Qt::KeyboardModifiers modifiers)
{
    (void)modifiers;
    if (PageInputIsArrow(key))
        return FillingSelectionCount() == 0;
    if (key == Qt::Key_F3) {
        // F3 is the open find dialog's next step.
        if (CFindDlg* dlg = m_pFindDlg.data()) {
            dlg->OnFindNext();
            return true;
        }
        return false;
    }
    return false;
}

bool CKvrEditorPageDlg::EditorKeyForPage(const QKeyEvent* key, bool run)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        const int command = key->key() == Qt::Key_F   ? int(kCmdEditFind)
                            : key->key() == Qt::Key_E ? int(kCmdCheckSection)
                            : key->key() == Qt::Key_T ? int(kCmdDeleteSection)
                                                      : 0;
        if (command != 0 && run)
            OnPageCommand(command);
        return command != 0;
    }
    if (key->key() == Qt::Key_F3 && mods == Qt::NoModifier && !m_pFindDlg.isNull()) {
        if (run)
            m_pFindDlg->OnFindNext();
        return true;
    }
    // Everything else (F1, Ctrl+S, Ctrl+O, Ctrl+P …) goes on to the frame's shortcuts as on the page.
    return false;
}

bool CKvrEditorPageDlg::eventFilter(QObject* watched, QEvent* e)
{
    const bool keyEvent = e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress;
    if (!keyEvent || g_bDesignerMode || !m_pCurPage
        || !(dynamic_cast<CColorEdit*>(watched) || dynamic_cast<CVyxEditRichCtrl*>(watched)))
        return QWidget::eventFilter(watched, e);
    // None of these keys is in the editors' own key table, so taking them first keeps that order.
    auto* key = static_cast<QKeyEvent*>(e);
    if (!EditorKeyForPage(key, false))
        return QWidget::eventFilter(watched, e);
    key->accept();
    if (e->type() == QEvent::KeyPress)
        EditorKeyForPage(key, true);
    return true;
}

void CKvrEditorPageDlg::OnFillingMouseMove()
{
    // The document window under the pointer becomes the active one, as a click would make it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            QMdiArea* area = sub->mdiArea();
            if (area && area->activeSubWindow() != sub && m_pDocument && !m_pDocument->m_bReadOnly)
                area->setActiveSubWindow(sub);
            break;
        }
    }
    auto* timer = findChild<QTimer*>(QStringLiteral("PageHoverTimer"), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("PageHoverTimer"));
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] {
            // The pointer left without a leave event (another window on top): hover ends.
            if (QApplication::widgetAt(QCursor::pos()) != this)
                m_bHover = false;
        });
    }
    timer->start(300);
}

bool CKvrEditorPageDlg::OnKeyDownInNormalMode(int key, int modifiers)
{
    if (!m_pCurPage || !m_pDocument)
        return true;
    if (key == Qt::Key_Delete) {
        const int selected = FillingSelectionCount();
        if (m_hooks.clearSelection)
            m_hooks.clearSelection();
        if (selected > 0)
            SetCurrentPageModified(true);
        update();
        return true;
    }
    if (m_hooks.clearSelection)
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
    // A read-only document opens no field for typing, by the keyboard no more than by a click.
    if (m_pDocument && m_pDocument->m_bReadOnly)
        return true;
    const QPointer<CKvrEditorPageDlg> self(this);
    // The field being left, remembered by id: the line of a chain the caret is in (a click into
    // the middle of a chain edits from that line on, and Tab moves on from it, not from the
    // chain's head), the edited control and the keyboard control.
    int caretLineId = -1;
    for (CVyxCtrl* control : m_pCurPage->m_Controls)
        if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(control); edit && edit->m_pEditor && edit->m_pEditor->hasFocus()) {
            caretLineId = edit->GetId();
            break;
        }
    const auto idOf = [this](CVyxCtrl* control) {
        if (!control || !m_pCurPage)
            return -1;
        const auto& list = m_pCurPage->m_Controls;
        return std::find(list.begin(), list.end(), control) != list.end() ? int(control->GetId()) : -1;
    };
    const int currentId = idOf(m_pCurrentControl);
    const int keyboardId = idOf(m_pKeyboardControl);
    // The left field's edit ends as a click ends it, with its follow-ups (the copies to the other
    // pages, the attachment rows, the sub-head check, the company-data download). A date the user
    // chose to correct keeps its editor open and the key ends here.
    if (!EndEdit(false) || !self || !m_pCurPage)
        return false;
    if (ReopenDateToCorrect())
        return false;
    // The follow-ups may have added or removed controls: the list and the start are taken now.
    const std::vector<CVyxCtrl*> controls = m_pCurPage->m_Controls;
    if (controls.empty())
        return false;
    const auto byId = [this](int id) { return id >= 0 ? m_pCurPage->FindControlByID(std::uint16_t(id)) : nullptr; };
    for (CVyxCtrl* control : controls)
        control->SetActive(false);
    int start = -1;
    if (CVyxCtrl* line = byId(caretLineId)) {
        const auto it = std::find(controls.begin(), controls.end(), line);
        start = it != controls.end() ? int(it - controls.begin()) : -1;
    }
    if (start < 0)
        start = PageTabStart(controls, byId(currentId), byId(keyboardId), backward);
    m_pKeyboardControl = byId(keyboardId);
    const int next = PageTabNext(controls, start, backward, [](CVyxCtrl* c) { return c->SetActive(true); });
    if (next < 0 || next >= int(controls.size()))
        return false;
    CVyxCtrl* control = controls[std::size_t(next)];
    // The left field was ended above: what is open now is only the probe of the field found,
    // closed without checking it, so that a date is not judged before the user typed into it.
    if (!EndEdit(true))
        return false;
    m_pKeyboardControl = control;
    setFocus();
    // The control becomes the edited one whatever its type: the next Tab starts from it (a
    // check box or radio left behind as the start would be found again and again).
    m_pCurrentControl = control;
    switch (control->m_nType) {
    case kVyxEdit:
    case kVyxMultiEdit:
    case kVyxDate:
    // A combo reached by the keyboard opens its list box as a click opens it, so that a form
    // can be filled without the mouse (Down, Alt+Down, Return and Tab then act in the box).
    case kVyxCombo:
        if (!control->SetActive(true))
            m_pCurrentControl = nullptr;
        break;
    case kVyxCheck:
    case kVyxRadio:
        break;
    default:
        return false;
    }
    // A box or radio reached by Tab gets the mouse pointer at its centre, where a Space or a
    // click acts on it.
    const bool box = control->m_nType == kVyxCheck || control->m_nType == kVyxRadio;
    const auto pointAtBox = [this, control, box] {
        if (box)
            QCursor::setPos(mapToGlobal(control->GetRect().Normalized().ToQRect().center()));
    };
    pointAtBox();
    // Bring the field into view with a margin around it.
    if (m_pView) {
        const int grow = 2 * g_nPageMargin + 20;
        QRect r = control->GetRect().Normalized().ToQRect().adjusted(-grow, -grow, grow, grow);
        r.moveTopLeft(mapToGlobal(r.topLeft()));
        QSize distance;
        if (CalcScrollToShow(r, distance)) {
            m_pView->horizontalScrollBar()->setValue(m_pView->horizontalScrollBar()->value() + distance.width());
            m_pView->verticalScrollBar()->setValue(m_pView->verticalScrollBar()->value() + distance.height());
            pointAtBox();
        }
    }
    update();
    return false;
}

bool CKvrEditorPageDlg::ReopenDateToCorrect()
{
    if (!m_pCurPage)
        return false;
    CVyxCtrlDate* date = PageInputDateAwaitingCorrection(m_pCurPage->m_Controls);
    if (!date)
        return false;
    if (!date->m_pEditor)
        date->SetActive(true);
    // The user goes on typing the date: the keyboard goes to its first editor, whatever took
    // the focus while the question was shown or the other editors closed.
    if (CColorEdit* editor = date->m_pEditor) {
        editor->setFocus(Qt::OtherFocusReason);
        editor->SetSel(0, -1);
        editor->ensureCursorVisible();
    }
    return true;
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
    SelectHeadAtPoint(point);
    EndEdit(false);
    if (!m_pCurPage)
        return;
    // Looked up after the edit ended: its follow-ups (a chain reflowing, a head removed) may have
    // removed or moved the control that was under the point before.
    CVyxCtrl* control = m_pCurPage->ControlFromPoint(point.x(), point.y(), false);
    // A date the user chose to correct is opened again; the click goes no further.
    if (ReopenDateToCorrect())
        return;
    if (!control) {
        m_pKeyboardControl = nullptr;
        setFocus();
        return;
    }
    if (control->IsEditable())
        SelectControlHead(control);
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
        // A head box shows the page it inserted; any other box or radio is checked in the
        // error pane.
        if (!OnHeadBoxClicked(control))
            SetCurrentPageModified(true);
        return;
    case kVyxDialog:
        SetCurrentPageModified(true);
        break;
    case kVyxGroup:
        // An information block's icon: its remark pops up (a second click closes it).
        if (auto* group = dynamic_cast<CVyxCtrlGroup*>(control))
            group->ShowFootNote(false);
        return;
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
            control->CheckXml(nullptr); // the section's state icon follows the cleared value
        }
    }
    update();
    m_bSwallowUp = true;
}

CMFCListCtrlX* CKvrEditorPageDlg::GetTeaorListCtrl() const
{
    return m_pFramePanes ? m_pFramePanes->TeaorList() : nullptr;
}

void CKvrEditorPageDlg::ShowTeaorPaneAutomatically()
{
    if (m_pFramePanes)
        m_pFramePanes->ShowTeaorPaneAutomatically();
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

bool CKvrEditorPageDlg::OnEditorCommand(int commandId)
{
    const bool align = commandId == CColorEdit::kCmdAlignLeft || commandId == CColorEdit::kCmdAlignCenter ||
                       commandId == CColorEdit::kCmdAlignRight;
    if (!align && commandId != CColorEdit::kCmdHScroll)
        return false;
    // The editor sending the command is on the stack: it is closed and reopened only after its
    // menu has returned.
    QPointer<CKvrEditorPageDlg> self(this);
    QTimer::singleShot(0, this, [self, commandId, align] {
        if (!self || !self->m_pCurPage)
            return;
        if (align) {
            for (CVyxCtrl* control : self->m_pCurPage->m_Controls) {
                auto* edit = dynamic_cast<CVyxCtrlEdit*>(control);
                if (!edit || !edit->m_pEditor || (edit->m_nType != kVyxEdit && edit->m_nType != kVyxMultiEdit))
                    continue;
                edit->EndEdit();
                edit->m_nHAlign = commandId - CColorEdit::kCmdAlignLeft;
                edit->Edit(true, false);
            }
            return;
        }
        // Horizontal scrolling of the edited field; other types take no such command.
        auto* edit = dynamic_cast<CVyxCtrlEdit*>(self->m_pCurrentControl);
        if (!edit || edit->m_nType != kVyxEdit)
            return;
        const bool wasOn = edit->m_bHScroll;
        edit->m_bHScroll = !wasOn;
        if (!wasOn)
            edit->m_nHAlign = 0;
        if (!self->EndEdit(false))
            return;
        self->m_paintLock.Unlock(self.data(), true);
        if (edit->OnClicked())
            self->m_pCurrentControl = edit->FirstField();
    });
    return true;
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
