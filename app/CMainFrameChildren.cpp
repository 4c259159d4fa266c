// The documents' windows: the child frame, a plain view for documents without a view of their own,
// adding a window, the active child and the list of children in both tab groups, following the
// active form view, and the active document's origin and the work area's rectangles.
#include "app/CMainFrame.h"

#include "app/CCommandLine.h"
#include "app/CKvrEditorFrame.h"
#include "app/InfoTextEditor.h"
#include "app/MainFrameFolders.h"
#include "controls/IDesignerServices.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeySequence>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// CChildFrame

CChildFrame::CChildFrame(int templateId, std::unique_ptr<platform::CDocument> document, QWidget* parent)
    : CBaseFrame(parent), m_templateId(templateId), m_document(std::move(document))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChildFrame"));
    // The window's own menu closes it with Ctrl+F4 as well; a key with two owners reaches
    // neither, so the frame's "Ablak bezárása" keeps it alone (it closes this window too).
    const QKeySequence closeKey(QStringLiteral("Ctrl+F4"));
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) {
            QList<QKeySequence> keys = action->shortcuts();
            if (keys.removeAll(closeKey) > 0)
                action->setShortcuts(keys);
        }
}

CChildFrame::~CChildFrame()
{
    // The view goes first: it may still point to the document.
    if (QWidget* view = widget()) {
        setWidget(nullptr);
        delete view;
    }
    if (m_document)
        m_document->OnCloseDocument();
}

platform::CBaseDoc* CChildFrame::BaseDoc() const
{
    return dynamic_cast<platform::CBaseDoc*>(m_document.get());
}

int CChildFrame::DocOrigin() const
{
    const platform::CBaseDoc* base = BaseDoc();
    return base ? base->GetOrigin() : platform::eDocOriginSystem;
}

bool CChildFrame::OnChildCommand(int id)
{
    auto* content = dynamic_cast<IChildFrameContent*>(ViewWidget());
    return content && content->OnChildCommand(id);
}

bool CChildFrame::QueryChildCommand(int id, bool& enabled, int& checked) const
{
    const auto* content = dynamic_cast<const IChildFrameContent*>(ViewWidget());
    return content && content->QueryChildCommand(id, enabled, checked);
}

std::vector<int> CChildFrame::HiddenMenuCommands() const
{
    const auto* content = dynamic_cast<const IChildFrameContent*>(ViewWidget());
    return content ? content->HiddenMenuCommands() : std::vector<int>{};
}

void CChildFrame::OnShowPopupMenu(QMenu* menu)
{
    if (auto* content = dynamic_cast<IChildFrameContent*>(ViewWidget()))
        content->OnShowPopupMenu(menu);
    else
        CBaseFrame::OnShowPopupMenu(menu);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closeWithoutAsking && m_document && !m_document->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Children of the frame

namespace {

// A plain view of a document while its subsystem's view is not installed: the title and the
// kind of document, so that an opened document is visible and can be closed.
class CMainFramePlainView : public QWidget
{
public:
    explicit CMainFramePlainView(CChildFrame* child) : m_child(child) { setObjectName(QStringLiteral("PlainView")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF4, 0xF6, 0xF9));
        QRect page(40, 30, std::min(595, width() - 80), std::max(0, height() - 60));
        painter.fillRect(page.translated(4, 4), QColor(0xC8, 0xCE, 0xD8));
        painter.fillRect(page, Qt::white);
        painter.setPen(QColor(0x33, 0x44, 0x55));
        QFont font = painter.font();
        font.setPointSize(14);
        font.setBold(true);
        painter.setFont(font);
        const QString title = m_child && m_child->Document() ? m_child->Document()->GetTitle() : QString();
        painter.drawText(page.adjusted(24, 24, -24, -24), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, title);
    }

private:
    QPointer<CChildFrame> m_child;
};

} // namespace

CChildFrame* CMainFrame::AddDocumentWindow(int templateId, std::unique_ptr<platform::CDocument> document,
                                           const QString& title)
{
    // Form documents open in the form frame with its panes.
    CChildFrame* child = templateId == kTplForm ? new CKvrEditorFrame(std::move(document))
                                                : new CChildFrame(templateId, std::move(document));
    QWidget* view = nullptr;
    auto it = m_viewFactories.find(templateId);
    if (it != m_viewFactories.end() && it->second)
        view = it->second(child);
    if (!view)
        view = new CMainFramePlainView(child);
    child->SetView(view);
    child->setWindowTitle(title);
    m_mdi->addSubWindow(child);
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    if (auto* form = qobject_cast<CKvrEditorView*>(view)) {
        infotext::InstallOpener(this, form->PageWindow());
        form->OnInitialUpdate();
        form->OnActivateView(true);
    }
    return child;
}


CChildFrame* CMainFrame::ActiveChild() const
{
    // The window activated last, while it is still a window of one of the groups.
    if (auto* child = qobject_cast<CChildFrame*>(m_activeChild.data())) {
        QMdiArea* area = child->mdiArea();
        if (area && (area == m_mdi || area == m_mdiSecond) && area->subWindowList().contains(child))
            return child;
    }
    // Else the active window of a group, the first group first (a group whose window lost the
    // activation with the program's keeps its history).
    for (QMdiArea* area : {m_mdi, m_mdiSecond}) {
        if (!area)
            continue;
        QMdiSubWindow* w = area->activeSubWindow();
        if (!w) {
            const auto list = area->subWindowList(QMdiArea::ActivationHistoryOrder);
            w = list.isEmpty() ? nullptr : list.last();
        }
        if (auto* child = qobject_cast<CChildFrame*>(w))
            return child;
    }
    return nullptr;
}

std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> out;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<CChildFrame*>(w))
            out.push_back(child);
    if (m_mdiSecond)
        for (QMdiSubWindow* w : m_mdiSecond->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = qobject_cast<CChildFrame*>(w))
                out.push_back(child);
    return out;
}

void CMainFrame::OnActiveChildChanged()
{
    CChildFrame* child = ActiveChild();
    ResetBarsForActiveChild();
    UpdatePanesForActiveChild(child, false);
    FollowActiveFormView();
    UpdateFrameTitles();
    // The navigation bar shows the page bar of the active form.
    SelectNavigationTabOf(child);
    ShowActiveChildCaption();
    // The commands follow the window now in front before the next key, not only at the next
    // idle update; posted, so a window still being made or closed is not asked.
    QTimer::singleShot(0, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::ShowActiveChildCaption()
{
    CChildFrame* child = ActiveChild();
    if (!child)
        SetTextAndRedraw({});
    else if (auto* view = qobject_cast<CKvrEditorView*>(child->ViewWidget()))
        // The page caption of the form now in front.
        view->OnActivateView(true);
    else if (child->ViewWidget() && child->ViewWidget()->objectName() == QStringLiteral("PlainView") && child->Document())
        // The plain view has no pages of its own: the caption follows the active document (a page
        // window keeps it up to date itself).
        SetTextAndRedraw(QStringLiteral("1. oldal - %1").arg(child->Document()->GetTitle()), Qt::AlignHCenter);
    else
        // The other kinds write their caption when their window is activated; a window that was
        // the active one of its group already is not activated again by its group.
        emit child->frameActivated(true);
}

void CMainFrame::FollowActiveFormView()
{
    CKvrEditorView* view = ActiveFormView();
    // The same form view again, or still none: nothing to do. A form view that went away
    // (closed) left its items behind, so they are emptied even when no form follows.
    if (view ? m_structureView.data() == view : !m_structureFollowed)
        return;
    const bool hadForm = m_structureFollowed;
    m_structureFollowed = view != nullptr;
    m_structureView = view;
    IDesignerServices* services = DesignerServices();
    IStructureTree* tree = services ? services->StructureTree() : nullptr;
    // The items of the form left behind point at its controls: they go first.
    if (tree && hadForm)
        tree->DeleteAllItems();
    if (CKvrEditorPageDlg* window = view ? view->PageWindow() : nullptr) {
        // The zoom applied when it differs from the page's (a forced re-layout on every switch
        // would lay the page out and paint it again for nothing).
        window->SetEnlarge(false);
        window->LoadNodeStruct();
    }
}

int CMainFrame::GetActiveDocOrigin() const
{
    CChildFrame* child = ActiveChild();
    if (!child)
        return eDocOriginSystem;
    switch (child->TemplateId()) {
    case kTplSzerzodesminta:
    case kTplNonprofit:
    case kTplForm:
    case kTplPdf:
    case kTplWord:
    case kTplWeb:
    case kTplWebChild:
        return child->DocOrigin();
    default:
        return eDocOriginSystem;
    }
}

QRect CMainFrame::GetWorkRect() const
{
    QRect r = frameGeometry();
    if (const QWidget* central = centralWidget()) {
        const int top = central->mapToGlobal(QPoint(0, 0)).y();
        r.setTop(top);
        r.setBottom(top + central->height() - 1);
    }
    return r;
}

QRect CMainFrame::GetClientAreaRect() const
{
    QRect r = m_mdi->viewport()->rect();
    r.moveTopLeft(m_mdi->viewport()->mapToGlobal(QPoint(0, 0)));
    return r;
}

bool CMainFrame::SameDocumentPath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // Files by their canonical paths (links, "..", a second spelling); anything else (web
    // addresses) only as written.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

CChildFrame* CMainFrame::ChildOfPath(const QString& path) const
{
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        // A Word document taken from a container carries the container's path. A path only
        // proposed to a form (by a filing-XML read) does not make the file its own.
        if (auto* form = dynamic_cast<const CKvrEditorDoc*>(doc); form && form->m_bProposedPath)
            continue;
        if (doc && SameDocumentPath(doc->GetPathName(), path))
            return child;
    }
    return nullptr;
}

void CMainFrame::ActivateChild(CChildFrame* child)
{
    if (!child)
        return;
    QMdiArea* area = child->mdiArea();
    if (area)
        area->setActiveSubWindow(child);
    child->raise();
    // A window already active in its group sends no activation: it is made the active child here.
    if (m_activeChild.data() != child && area && (area == m_mdi || area == m_mdiSecond)) {
        m_activeChild = child;
        OnActiveChildChanged();
    }
    // The keyboard goes with it: a focus left in the window before would hand the activation
    // back to that one with the next popup menu or message box.
    if (m_activeChild.data() == child)
        FocusChild(child);
}

void CMainFrame::ActivateNeighbourChild(int step)
{
    // The tabs' order: each group's windows as its tab bar shows them, the first group first.
    std::vector<CChildFrame*> order;
    for (QMdiArea* area : {m_mdi, m_mdiSecond}) {
        if (!area)
            continue;
        // A moved tab moves its window in the creation order too.
        for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
            if (auto* child = qobject_cast<CChildFrame*>(window))
                order.push_back(child);
    }
    if (order.size() < 2)
        return;
    const auto it = std::find(order.begin(), order.end(), ActiveChild());
    const int n = int(order.size());
    const int at = it == order.end() ? 0 : int(it - order.begin());
    ActivateChild(order[std::size_t(((at + step) % n + n) % n)]);
}

bool CMainFrame::CloseDocumentsIn(const QStringList& folders)
{
    std::vector<QPointer<CChildFrame>> closing;
    for (CChildFrame* child : Children()) {
        platform::CDocument* doc = child->Document();
        const QString path = doc ? doc->GetPathName() : QString();
        if (path.isEmpty())
            continue;
        for (const QString& folder : folders)
            if (MainFrameIsPathInFolder(path, folder)) {
                closing.emplace_back(child);
                break;
            }
    }
    // Every document is asked before any closes: a refusal leaves them all open (those answered
    // with a save are saved).
    for (const QPointer<CChildFrame>& child : closing) {
        if (!child)
            continue;
        ActivateChild(child);
        platform::CDocument* doc = child->Document();
        if (doc && !doc->SaveModified())
            return false;
    }
    for (const QPointer<CChildFrame>& child : closing) {
        if (!child)
            continue;
        if (platform::CDocument* doc = child->Document())
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    return true;
}
