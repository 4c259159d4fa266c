// What the option commands change in the open windows at once: icon sizes, toolbar buttons,
// repaints, the company forms' check-state images and the warnings of the active form.

#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorFrame.h"
#include "controls/VyxCtrl.h"
#include "document/KvrEditorDocCbVb.h"
#include "pages/ErrorListPane.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "widgets/CListPaneDialog.h"
#include "widgets/CTreeCtrlEx.h"

#include <QLayout>
#include <QToolBar>

namespace {

constexpr int kOptionsStandardNormal = 175;
constexpr int kOptionsStandardServer = 128;
constexpr int kOptionsIeToolbar = 203;

// The window and every part of it drawn again.
void OptionsRepaint(QWidget* view)
{
    if (!view)
        return;
    view->update();
    for (QWidget* part : view->findChildren<QWidget*>())
        part->update();
}

// The control of a head that is checked: its sub-head when it has one.
CVyxCtrl* OptionsCheckedHead(CVyxCtrl* head)
{
    CVyxCtrl* sub = head->GetSubhead();
    return sub ? sub : head;
}

} // namespace

void CMainFrame::OnOptionChanged(int command, bool on)
{
    switch (command) {
    case 59409: {
        // Large icons: 32 pixels, else 16; the frame lays itself out again.
        const QSize size = on ? QSize(32, 32) : QSize(16, 16);
        for (QToolBar* bar : {m_standardBar, m_ieBar, m_designerBar})
            if (bar)
                bar->setIconSize(size);
        if (QLayout* frameLayout = layout())
            frameLayout->invalidate();
        break;
    }
    case 33180:
        // "Meta adatok": the metadata search button comes or goes.
        OnToolbarReset(m_documentServer ? kOptionsStandardServer : kOptionsStandardNormal);
        OnToolbarReset(kOptionsIeToolbar);
        break;
    case 32866:
    case 32897:
    case 32886:
        // Explanatory texts, required-field marks and remark marks are drawn by the view (an
        // open remark was closed before, by the application's own handler).
        if (CChildFrame* child = ActiveChild())
            OptionsRepaint(child->ViewWidget());
        break;
    case 33172:
        OnCheckHeadChanged(on);
        break;
    case 33208:
        OnShowWarning();
        break;
    default:
        break;
    }
}

void CMainFrame::OnCheckHeadChanged(bool on)
{
    // Every company form shows the heads' check states in its tree, or none; switched on, each
    // head is checked again so that its image is current.
    QList<QPixmap> images;
    if (on)
        for (const QIcon& icon : CListPaneDialog::SeverityIcons())
            images.push_back(icon.pixmap(16, 16));
    for (CChildFrame* child : Children()) {
        auto* form = dynamic_cast<CKvrEditorDocCbVb*>(child->Document());
        if (!form)
            continue;
        if (on) {
            HeadIterator iterator;
            for (CVyxCtrl* head = form->FindFirstHead(iterator); head; head = form->FindNextHead(iterator))
                OptionsCheckedHead(head)->CheckXml(nullptr);
        }
        if (CTreeCtrlEx* tree = form->StructureTreeCtrl())
            tree->SetImageList(form->m_bReadOnly ? QList<QPixmap>() : images);
        form->RefreshTree();
    }
    if (CKvrEditorView* view = ActiveFormView())
        OptionsRepaint(view);
}

void CMainFrame::OnShowWarning()
{
    // The active company form is checked again with the warnings shown or hidden: the control
    // the visible error list shows is checked into that list, the others without one.
    CChildFrame* child = ActiveChild();
    auto* form = child ? dynamic_cast<CKvrEditorDocCbVb*>(child->Document()) : nullptr;
    if (!form)
        return;
    auto* formFrame = dynamic_cast<CKvrEditorFrame*>(child);
    CErrorListPane* pane = formFrame ? formFrame->ErrorPane() : nullptr;
    // The control the visible list shows, whatever its kind (a field edited last, a head).
    CVyxCtrl* shown = pane && pane->isVisible() && pane->RememberedKey() != 0 ? form->FindControlByKey(pane->RememberedKey())
                                                                              : nullptr;
    // A control is checked through its head: every head once, the shown control's into the list.
    CVyxCtrl* shownHead = shown ? shown->GetHead(false) : nullptr;
    bool shownChecked = false;
    HeadIterator iterator;
    for (CVyxCtrl* head = form->FindFirstHead(iterator); head; head = form->FindNextHead(iterator)) {
        CVyxCtrl* checked = OptionsCheckedHead(head);
        if (shown && !shownChecked && (shown == head || shown == checked || shownHead == head || shownHead == checked)) {
            pane->CheckControl(shown);
            shownChecked = true;
        } else {
            checked->CheckXml(nullptr);
        }
    }
    if (shown && !shownChecked)
        pane->CheckControl(shown);
    form->RefreshTree();
    OptionsRepaint(child->ViewWidget());
}
