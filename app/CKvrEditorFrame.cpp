// The form child frame: its inner window with the view and the two panes, the menu filter, the
// activity-pane command, activation, keys, the shortcuts tree and the tree-selection lock.

#include "app/CKvrEditorFrame.h"

#include "app/FilingCommandHooks.h"

#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"
#include "widgets/CTreeCtrlEx.h"
#include "pages/ErrorListPane.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/KvrNode.h"
#include "pages/TeaorPaneDialog.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCListCtrlX.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QTreeWidget>

#include <unordered_set>

CKvrEditorFrame::CKvrEditorFrame(std::unique_ptr<platform::CDocument> document, QWidget* parent)
    : CChildFrame(CMainFrame::kTplForm, std::move(document), parent)
{
    setObjectName(QStringLiteral("KvrEditorFrame"));
    // A caption and a sizing border: no system menu, no minimise or maximise box.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_pInner = new QMainWindow(nullptr, Qt::Widget);
    m_pInner->setObjectName(QStringLiteral("KvrEditorFrameInner"));
    m_pInner->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    setWidget(m_pInner);
    CreatePanes();
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
        const bool was = old.testFlag(Qt::WindowActive);
        const bool is = now.testFlag(Qt::WindowActive);
        if (was != is)
            OnMDIActivate(is);
    });
}

CKvrEditorFrame::~CKvrEditorFrame()
{
    // The base still reports its state as it goes, when this frame is no frame any more.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    if (m_pTeaorPane)
        m_pTeaorPane->SaveState({}, CTeaorPaneDialog::kPaneId, -1);
    if (m_pErrorPane)
        m_pErrorPane->SaveState({}, CErrorListPane::kPaneId, -1);
    if (CKvrEditorPageDlg* window = PageWindow()) {
        window->SetFramePanes(nullptr);
        window->SetErrorPane(nullptr);
    }
    if (auto* company = dynamic_cast<CKvrEditorDocCbVb*>(Document()))
        company->SetTreeNotify({});
    // The view and the panes go now, before the base destroys the document: an activity field
    // being edited lets go of the pane's list while both still exist.
    if (QWidget* inner = widget()) {
        setWidget(nullptr);
        delete inner;
    }
}

void CKvrEditorFrame::CreatePanes()
{
    m_pTeaorPane = new CTeaorPaneDialog(m_pInner);
    m_pTeaorPane->LoadState({}, CTeaorPaneDialog::kPaneId, -1);
    m_pTeaorPane->setMinimumSize(300, 600);
    m_pTeaorPane->Fill();
    m_pErrorPane = new CErrorListPane(m_pInner);
    m_pErrorPane->LoadState({}, CErrorListPane::kPaneId, -1);
    // The pane's clicks reach the program as the test report's do.
    CTestReportNavigator::Hooks hooks = FormNavigatorHooks();
    m_pErrorPane->SetNavigatorHooks(hooks);

    // The activity pane docks on every side (where it was last), hidden until asked for.
    m_pTeaorPane->setAllowedAreas(Qt::AllDockWidgetAreas);
    const int area = m_pTeaorPane->LoadedDockArea();
    m_pInner->addDockWidget(area != 0 ? Qt::DockWidgetArea(area) : Qt::RightDockWidgetArea, m_pTeaorPane);
    if (m_pTeaorPane->LoadedFloating())
        m_pTeaorPane->setFloating(true);
    m_pTeaorPane->hide();

    // The error pane floats and never docks: where it was last, else at (100, 100)–(700, 240) of
    // the frame's client area.
    m_pErrorPane->setAllowedAreas(Qt::NoDockWidgetArea);
    m_pErrorPane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    m_pErrorPane->setFloating(true);
    const QRect saved = m_pErrorPane->FloatRect();
    if (!saved.isEmpty())
        m_pErrorPane->setGeometry(saved);
    else
        m_pErrorPane->setGeometry(QRect(mapToGlobal(QPoint(100, 100)), QSize(600, 140)));
    m_pErrorPane->hide();
}

void CKvrEditorFrame::SetView(QWidget* view)
{
    m_pView = view;
    m_pInner->setCentralWidget(view);
    auto* form = qobject_cast<CKvrEditorView*>(view);
    m_pTeaorPane->SetFormView(form);
    if (CKvrEditorPageDlg* window = form ? form->PageWindow() : nullptr) {
        window->SetErrorPane(m_pErrorPane);
        window->SetFramePanes(this);
    }
    FollowDocumentTree();
}

void CKvrEditorFrame::FollowDocumentTree()
{
    // A company form's structure tree lives in the navigation bar; this frame follows the
    // user's choices in it as it follows its own shortcuts tree.
    auto* company = dynamic_cast<CKvrEditorDocCbVb*>(Document());
    if (!company || !company->StructureTreeCtrl())
        return;
    m_pShortcutsTree = company->StructureTreeCtrl();
    m_nodeOfItem = [company](QTreeWidgetItem* item) { return company->NodeOfItem(item); };
    company->SetTreeNotify([this](QTreeWidgetItem* item) { OnShortcutsTreeClick(item); });
}

QWidget* CKvrEditorFrame::ViewWidget() const
{
    return m_pView.data();
}

CKvrEditorPageDlg* CKvrEditorFrame::PageWindow() const
{
    auto* form = qobject_cast<CKvrEditorView*>(m_pView.data());
    return form ? form->PageWindow() : nullptr;
}

// ---- commands and menus

bool CKvrEditorFrame::OnChildCommand(int id)
{
    if (id != kCmdViewTevekenysegiKorok)
        return false;
    bool enabled = false;
    int checked = 0;
    QueryChildCommand(id, enabled, checked);
    if (enabled)
        OnViewTevekenysegiKorok();
    return true;
}

bool CKvrEditorFrame::QueryChildCommand(int id, bool& enabled, int& checked) const
{
    if (id != kCmdViewTevekenysegiKorok)
        return false;
    const auto* doc = dynamic_cast<const CKvrEditorDoc*>(Document());
    const int type = doc ? doc->m_eFormDocType : -1;
    enabled = type == kFormCompanyRegistration || type == kFormFoundingDeed;
    checked = m_pTeaorPane && !m_pTeaorPane->isHidden() ? 1 : 0;
    return true;
}

void CKvrEditorFrame::OnViewTevekenysegiKorok()
{
    if (!m_pTeaorPane)
        return;
    const bool wasHidden = m_pTeaorPane->isHidden();
    m_pTeaorPane->setVisible(wasHidden);
    // Shown by the user: the activity fields no longer show it on their own.
    if (wasHidden)
        m_bShowTeaorAutomatically = false;
}

std::vector<int> CKvrEditorFrame::HiddenMenuCommandsFor(int origin, int type)
{
    // 12007: opened for the automation host; 12011: from the system folder (the default).
    std::vector<int> ids;
    if (origin == 12007)
        ids.push_back(CMainFrame::kCmdFileSaveAs);
    if (origin != 12011) {
        ids.push_back(CMainFrame::kCmdMruFirst); // the whole recent-file list
        ids.push_back(CMainFrame::kCmdFileNew);
    }
    if (type == kFormFoundingDeed) {
        ids.push_back(59689);
    } else {
        ids.push_back(59685);
        ids.push_back(59690);
    }
    if (!HasFilingXml(type)) {
        ids.insert(ids.end(), {32880, 32874, 32882});
    } else if (!IsCompanyRequestForm(type)) {
        ids.insert(ids.end(), {32867, 33209, 33208});
    }
    ids.push_back(33143);
    return ids;
}

std::vector<int> CKvrEditorFrame::HiddenMenuCommands() const
{
    const auto* doc = dynamic_cast<const CKvrEditorDoc*>(Document());
    return HiddenMenuCommandsFor(DocOrigin(), doc ? doc->m_eFormDocType : -1);
}

// ---- the frame's panes as the page window asks for them

CMFCListCtrlX* CKvrEditorFrame::TeaorList() const
{
    return m_pTeaorPane ? m_pTeaorPane->List() : nullptr;
}

void CKvrEditorFrame::ShowTeaorPaneAutomatically()
{
    if (m_bShowTeaorAutomatically && m_pTeaorPane && m_pTeaorPane->isHidden())
        OnViewTevekenysegiKorok();
}

// ---- activation, keys, trees

void CKvrEditorFrame::OnMDIActivate(bool activate)
{
    CTraceScope scope(u"CKvrEditorFrame::OnMDIActivate", u"Params: %d", int(activate));
    if (activate && !m_bActive) {
        // The form view's zoom and structure follow through the main frame; the block views here.
        if (m_pBlockView)
            m_pBlockView->SetEnlarge(true);
        if (m_pErrorPane)
            m_pErrorPane->hide();
    }
    m_bActive = activate;
}

void CKvrEditorFrame::keyPressEvent(QKeyEvent* event)
{
    if (CKvrEditorPageDlg* window = PageWindow()) {
        window->OnKeyDown(event->key(), 1, int(event->modifiers()));
        event->accept();
        return;
    }
    CChildFrame::keyPressEvent(event);
}

void CKvrEditorFrame::SetShortcutsTree(QTreeWidget* tree, std::function<CKvrNode*(QTreeWidgetItem*)> nodeOf)
{
    m_pShortcutsTree = tree;
    m_nodeOfItem = std::move(nodeOf);
    if (!tree)
        return;
    tree->setObjectName(QString::number(kShortcutsTreeId));
    auto* dock = new QDockWidget(QStringLiteral("Tartalom"), m_pInner);
    dock->setObjectName(QStringLiteral("ShortcutsPane"));
    dock->setWidget(tree);
    m_pInner->addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OnShortcutsTreeClick(item); });
}

bool CKvrEditorFrame::OnShortcutsTreeClick(QTreeWidgetItem* item)
{
    CKvrEditorPageDlg* window = PageWindow();
    // While the lock is raised the tree follows the program's own jump: no jump back.
    if (!window || !m_nodeOfItem || !IsUserTreeSelection())
        return false;
    // Down through first children while the items carry nodes; each item once.
    std::unordered_set<QTreeWidgetItem*> seen;
    while (item && seen.insert(item).second) {
        CKvrNode* node = m_nodeOfItem(item);
        if (!node)
            return false;
        if (node->m_nKind == CKvrNode::kControl) {
            // The control's whole id, not its address: a control gone meanwhile is not found.
            platform::PostNamedMessage(window, CKvrEditorPageDlg::ChangePageThrowControlMessage(),
                                       std::uintptr_t(node->m_ControlId.Value), 0);
            return true;
        }
        item = item->childCount() > 0 ? item->child(0) : nullptr;
    }
    return false;
}

void CKvrEditorFrame::SetBlockView(IActivityBlockView* view)
{
    m_pBlockView = view;
    if (m_pTeaorPane)
        m_pTeaorPane->SetBlockView(view);
}
