// The main frame's documents page (the own and common documents folder panes in one splitter, the
// folder watcher that refreshes them, opening a file by double click) and the navigation bar's
// tab synchronisation with the documents' windows.
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CMainFrameDocPage.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockTreeDoc.h"
#include "app/MainFrameFolders.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "document/KvrEditorDocCbVb.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCShellTreeCtrlX.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString& DocPageSplitterEntry()
{
    static const QString entry = QStringLiteral("Splitter-%1").arg(int(CMainFrameDocPage::kSplitterId));
    return entry;
}

// The page's small icon: two stacked document folders.
QIcon DocPageIcon()
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(0x9A, 0x74, 0x12), 1));
        p.setBrush(QColor(0xF2, 0xC9, 0x4C));
        p.drawRoundedRect(QRectF(3.5, 2.5, 11, 8), 1, 1);
        p.setBrush(QColor(0xF7, 0xDA, 0x7A));
        p.drawRoundedRect(QRectF(1.5, 5.5, 11, 8), 1, 1);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A restored layout is used only when every share is a number from 0 to 1, the rows' shares add
// up to at most the whole height and no size is negative: foreign bytes of the right length
// could otherwise give rows of no or endless height.
bool DocPageLayoutSane(CSplitterCtrl& splitter)
{
    double rows = 0;
    for (int r = 0; r < splitter.GetRowCount(); ++r) {
        const SplitterCell* cell = splitter.GetPane(r, 0);
        if (!cell || !std::isfinite(cell->now.vShare) || cell->now.vShare < 0 || cell->now.vShare > 1 ||
            cell->now.height < 0)
            return false;
        rows += cell->now.vShare;
    }
    for (int c = 0; c < splitter.GetColumnCount(); ++c) {
        const SplitterCell* cell = splitter.GetPane(0, c);
        if (!cell || !std::isfinite(cell->now.hShare) || cell->now.hShare < 0 || cell->now.hShare > 1 ||
            cell->now.width < 0)
            return false;
    }
    return splitter.GetRowCount() == 0 || (rows > 0 && rows <= 1.0 + 1e-6);
}

// The row of the splitter that shows the window; -1 when none.
int DocPageRowOf(CSplitterCtrl& splitter, const QWidget* window)
{
    for (int r = 0; r < splitter.GetRowCount(); ++r)
        if (splitter.GetPaneWindow(r, 0) == window)
            return r;
    return -1;
}

// Gives the row the percentage of the height and the other row the rest; a single row takes the
// whole height. A percentage of 0 (not known) or out of range splits two rows equally.
void DocPageSetRowShare(CSplitterCtrl& splitter, int row, float percent)
{
    const int count = splitter.GetRowCount();
    if (count == 1) {
        splitter.GetPane(0, 0)->now.vShare = 1.0;
        splitter.GetPane(0, 0)->now.height = std::max(0, splitter.TotalHeight());
        return;
    }
    if (count != 2 || row < 0 || row > 1)
        return;
    const double share = std::isfinite(percent) && percent > 0 && percent < 100 ? percent / 100.0 : 0.5;
    splitter.GetPane(row, 0)->now.vShare = share;
    splitter.GetPane(1 - row, 0)->now.vShare = 1.0 - share;
    const int total = splitter.TotalHeight();
    if (total > 0) {
        splitter.GetPane(row, 0)->now.height = int(std::lround(total * share));
        splitter.GetPane(1 - row, 0)->now.height = total - splitter.GetPane(row, 0)->now.height;
    }
}

// Sizes the rows once the splitter first has a height of its own.
class CDocPageSizer : public QObject
{
public:
    CDocPageSizer(CMainFrame* frame, QObject* parent) : QObject(parent), m_frame(frame) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->size().height() > 0)
            m_frame->SizeDocumentsSplitter();
        return false;
    }

private:
    CMainFrame* m_frame;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Building and destroying the page

bool CMainFrame::CreateDocumentsPage()
{
    CTraceScope scope(u"CMainFrame::CreateShortcutsBar");
    m_docPage = std::make_unique<CMainFrameDocPage>();
    CMainFrameDocPage& page = *m_docPage;
    auto* splitter = new CSplitterCtrl(m_navTabs);
    if (!splitter->Create(m_navTabs, QRect(0, 0, 180, 180), CMainFrameDocPage::kSplitterId)) {
        delete splitter;
        return false;
    }
    page.splitter = splitter;
    splitter->setWindowTitle(QStringLiteral("Kitöltött dokumentumok"));
    splitter->setAccessibleName(QStringLiteral("Kitöltött dokumentumok"));
    splitter->AddColumn();
    splitter->SetResizeMode(2);

    // The own documents first, the common ones below; a pane switched off has no row.
    for (int id : {int(CShellTreeDlg::kPaneOwn), int(CShellTreeDlg::kPaneCommon)}) {
        auto* tree = new CShellTreeDlg(id, splitter);
        if (!tree->Create())
            return false;
        (id == CShellTreeDlg::kPaneOwn ? page.ownTree : page.commonTree) = tree;
        connect(tree, &CShellTreeDlg::treeDblClk, this, &CMainFrame::OnShellTreeDblClk);
        if (tree->m_bShow) {
            splitter->AddRow();
            splitter->SetPaneWindow(splitter->GetRowCount() - 1, 0, tree);
            tree->show();
        } else {
            tree->hide();
        }
    }
    // A row keeps room for the pane's caption and a few lines of its tree.
    page.minRowHeight = 80;
    splitter->ShowBorder(false);
    splitter->SetRecalcManager(nullptr);
    page.splitterLook = std::make_unique<CSplitterCtrlCustom1>();
    splitter->SetDrawManager(page.splitterLook.get());
    page.sizer = new CDocPageSizer(this, splitter);
    splitter->installEventFilter(page.sizer);
    splitter->Update();

    page.tabId = AddShortcutsBarPage(splitter, QStringLiteral("Kitöltött dokumentumok"), DocPageIcon());
    if (page.tabId < 0)
        return false;

    // The watcher posts "RM_REFRESHTREE" with the folder's kind.
    page.watcher = std::make_unique<platform::CFileChangeEvent>();
    if (!theConfig.m_strCommonDocumentsDir.isEmpty())
        page.watcher->AddFolder(theConfig.m_strCommonDocumentsDir, eDocOriginCommon);
    if (!theConfig.m_strUserDocumentsDir.isEmpty())
        page.watcher->AddFolder(theConfig.m_strUserDocumentsDir, eDocOriginPrivate);
    page.watcher->StartWatching();
    return true;
}

void CMainFrame::SizeDocumentsSplitter()
{
    if (!m_docPage || !m_docPage->splitter || m_docPage->splitter->height() <= 0)
        return;
    CSplitterCtrl& splitter = *m_docPage->splitter;
    // The least row height, while two rows of it fit.
    splitter.SetMinRowHeight(std::min(m_docPage->minRowHeight, std::max(0, splitter.height() / 2 - 8)));
    if (m_docPage->sized)
        return;
    m_docPage->sized = true;
    bool restored = false;
    if (platform::CProfileStore* profile = Profile())
        restored = splitter.LoadState(*profile, CAppSettings::Section(), DocPageSplitterEntry()) &&
                   DocPageLayoutSane(splitter);
    if (!restored) {
        // Shares first (a rejected value may have left some behind), then the layout, then the
        // sizes that follow from it.
        for (int pass = 0; pass < 2; ++pass) {
            splitter.SetColumnsEqual();
            if (splitter.GetRowCount() > 0)
                DocPageSetRowShare(splitter, 0, 50);
            splitter.Update();
        }
    }
    splitter.Update();
}

void CMainFrame::SaveDocumentsPage(bool destroying)
{
    if (!m_docPage)
        return;
    if (destroying && m_docPage->watcher)
        m_docPage->watcher->StopWatching();
    // A layout never sized holds no size of the user's: the stored one stays.
    if (m_docPage->splitter && m_docPage->sized)
        if (platform::CProfileStore* profile = Profile())
            m_docPage->splitter->SaveState(*profile, CAppSettings::Section(), DocPageSplitterEntry());
    for (CShellTreeDlg* tree : {m_docPage->ownTree.data(), m_docPage->commonTree.data()})
        if (tree)
            tree->DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// The panes

bool CMainFrame::IsCommonTreeShown() const
{
    return m_docPage && m_docPage->commonTree && m_docPage->commonTree->m_bShow;
}

bool CMainFrame::IsOwnTreeShown() const
{
    return m_docPage && m_docPage->ownTree && m_docPage->ownTree->m_bShow;
}

CShellTreeDlg* CMainFrame::ShellTreeDlg(int paneId) const
{
    if (!m_docPage)
        return nullptr;
    if (paneId == CShellTreeDlg::kPaneCommon)
        return m_docPage->commonTree;
    if (paneId == CShellTreeDlg::kPaneOwn)
        return m_docPage->ownTree;
    return nullptr;
}

CSplitterCtrl* CMainFrame::DocumentsSplitter() const
{
    return m_docPage ? m_docPage->splitter.data() : nullptr;
}

int CMainFrame::DocumentsPageTabId() const
{
    return m_docPage ? m_docPage->tabId : -1;
}

platform::CFileChangeEvent* CMainFrame::FolderWatcher() const
{
    return m_docPage ? m_docPage->watcher.get() : nullptr;
}

void CMainFrame::OnOwnDocumentsTree()
{
    CSplitterCtrl* splitter = DocumentsSplitter();
    CShellTreeDlg* tree = ShellTreeDlg(CShellTreeDlg::kPaneOwn);
    if (!splitter || !tree)
        return;
    if (tree->m_bShow) {
        tree->hide();
        tree->m_bShow = false;
        splitter->DeleteRow(DocPageRowOf(*splitter, tree));
        DocPageSetRowShare(*splitter, 0, 100);
    } else {
        tree->show();
        tree->m_bShow = true;
        // The own documents come first: the rows move one down.
        splitter->AddRow();
        for (int r = splitter->GetRowCount() - 1; r > 0; --r)
            splitter->SetPaneWindow(r, 0, splitter->GetPaneWindow(r - 1, 0));
        splitter->SetPaneWindow(0, 0, tree);
        DocPageSetRowShare(*splitter, 0, tree->m_fPercent);
    }
    splitter->Update();
}

void CMainFrame::OnCommonDocumentsTree()
{
    CSplitterCtrl* splitter = DocumentsSplitter();
    CShellTreeDlg* tree = ShellTreeDlg(CShellTreeDlg::kPaneCommon);
    if (!splitter || !tree)
        return;
    if (tree->m_bShow) {
        const SplitterCell* cell = splitter->FindPane(tree);
        tree->m_fPercent = cell ? float(cell->now.vShare * 100.0) : 0.0f;
        tree->hide();
        tree->m_bShow = false;
        splitter->DeleteRow(DocPageRowOf(*splitter, tree));
        DocPageSetRowShare(*splitter, 0, 100);
    } else {
        tree->show();
        tree->m_bShow = true;
        splitter->AddRow();
        const int row = splitter->GetRowCount() - 1;
        splitter->SetPaneWindow(row, 0, tree);
        DocPageSetRowShare(*splitter, row, tree->m_fPercent);
    }
    splitter->Update();
}

void CMainFrame::RefreshShellTree(int kind, bool keepExpanded)
{
    if (g_bDesignerMode)
        return;
    if (kind == eDocOriginCommon || kind == -1)
        if (CShellTreeDlg* tree = ShellTreeDlg(CShellTreeDlg::kPaneCommon))
            tree->Tree()->Refresh(keepExpanded);
    if (kind == eDocOriginPrivate || kind == -1)
        if (CShellTreeDlg* tree = ShellTreeDlg(CShellTreeDlg::kPaneOwn))
            tree->Tree()->Refresh(keepExpanded);
}

// A burst of folder changes gives one rebuild per tree: it runs after a quiet spell without a
// further message, and at the latest a second after the first message of the burst.
int CMainFrameDocPage::RefreshDelayMs(qint64 sinceFirstMs)
{
    return int(std::clamp<qint64>(kRefreshLatestMs - sinceFirstMs, 0, kRefreshQuietMs));
}

namespace {
constexpr int kDocPagePendingCommon = 1;
constexpr int kDocPagePendingOwn = 2;
} // namespace

void CMainFrame::OnRefreshTreeMessage(int kind)
{
    if (g_bDesignerMode || !m_docPage)
        return;
    const int trees = kind == eDocOriginCommon ? kDocPagePendingCommon
                    : kind == eDocOriginPrivate ? kDocPagePendingOwn
                    : kind == -1                ? kDocPagePendingCommon | kDocPagePendingOwn
                                                : 0;
    if (trees == 0)
        return;
    CMainFrameDocPage& page = *m_docPage;
    if (!page.refreshTimer) {
        page.refreshTimer = new QTimer(this);
        page.refreshTimer->setSingleShot(true);
        connect(page.refreshTimer, &QTimer::timeout, this, [this] {
            if (!m_docPage)
                return;
            const int due = std::exchange(m_docPage->pendingTrees, 0);
            if (due & kDocPagePendingCommon)
                RefreshShellTree(eDocOriginCommon, true);
            if (due & kDocPagePendingOwn)
                RefreshShellTree(eDocOriginPrivate, true);
        });
    }
    // Each message is one wake-up of the watcher, and a copy of many files wakes it many times:
    // a waiting rebuild covers them all, so a message only moves the rebuild after itself, never
    // later than the latest time of the burst.
    if (page.pendingTrees == 0)
        page.pendingSince.start();
    page.pendingTrees |= trees;
    page.refreshTimer->start(CMainFrameDocPage::RefreshDelayMs(page.pendingSince.elapsed()));
}

bool CMainFrame::IsShellTreeRefreshPending() const
{
    return m_docPage && m_docPage->pendingTrees != 0;
}

namespace {
int DocPagePaneOfKind(int kind)
{
    return kind == eDocOriginCommon ? CShellTreeDlg::kPaneCommon
         : kind == eDocOriginPrivate ? CShellTreeDlg::kPaneOwn
                                     : 0;
}
} // namespace

bool CMainFrame::SaveShellTreeState(int kind)
{
    CShellTreeDlg* tree = ShellTreeDlg(DocPagePaneOfKind(kind));
    return tree && tree->Tree()->SaveState(QStringLiteral("LocalSettings3"),
                                           QStringLiteral("ShellTree-%1").arg(tree->PaneId()));
}

bool CMainFrame::LoadShellTreeState(int kind)
{
    CShellTreeDlg* tree = ShellTreeDlg(DocPagePaneOfKind(kind));
    return tree && tree->Tree()->LoadState(QStringLiteral("LocalSettings3"),
                                           QStringLiteral("ShellTree-%1").arg(tree->PaneId()));
}

void CMainFrame::OnShellTreeDblClk(int paneId)
{
    CTraceScope scope(u"CMainFrame::OnShellTreeDblClk", u"Params: %d", paneId);
    CShellTreeDlg* tree = ShellTreeDlg(paneId);
    QString path;
    if (!tree || !tree->Tree()->GetItemPath(path) || path.isEmpty() || QFileInfo(path).isDir())
        return;
    // The origin is the file's folder, as for the File Open command.
    int origin = eDocOriginSystem;
    if (!theConfig.m_strCommonDocumentsDir.isEmpty() && MainFrameIsPathInFolder(path, theConfig.m_strCommonDocumentsDir))
        origin = eDocOriginCommon;
    else if (!theConfig.m_strUserDocumentsDir.isEmpty() && MainFrameIsPathInFolder(path, theConfig.m_strUserDocumentsDir))
        origin = eDocOriginPrivate;
    if (RefuseUnknownKind(path))
        return;
    if (FileOpen(path, QFileInfo(path).completeBaseName(), origin))
        MainFrameSetOpenFileFolder(origin, path.left(path.lastIndexOf(u'/') + 1));
}

// ---------------------------------------------------------------------------------------------
// Tab synchronisation and page buttons

int CMainFrame::NavigationTabOf(CChildFrame* child) const
{
    if (!child)
        return -1;
    auto* form = child->TemplateId() == kTplForm ? dynamic_cast<CKvrEditorDoc*>(child->Document()) : nullptr;
    if (!form) {
        // A contract template's or nonprofit form's tab is its block tree's, which the document
        // added itself.
        if (CBlockTreeDoc* block = BlockDocumentOf(child)) {
            const int id = block->m_nShortcutsBarPage;
            const auto it = m_navPages.find(id);
            const bool own = it != m_navPages.end() && it->second && it->second == block->BlockTreeWindow();
            child->SetNavigationTabId(own ? id : -1);
        }
        return child->NavigationTabId();
    }
    // The form's tab is the one its page bar was added as (the documents page never is).
    int id = form->m_nShortcutsPage;
    const auto it = m_navPages.find(id);
    // A company form's page is its tabbed pane (the tree and the page bar), others' the page bar.
    QWidget* page = form->PageBar() ? form->PageBar()->Widget() : nullptr;
    if (auto* company = dynamic_cast<CKvrEditorDocCbVb*>(form); company && company->Pane())
        page = company->Pane();
    if (it == m_navPages.end() || !it->second || !page || it->second != page)
        id = -1;
    if (child->NavigationTabId() != id)
        child->SetNavigationTabId(id);
    return id;
}

void CMainFrame::SelectNavigationTabOf(CChildFrame* child)
{
    const int id = NavigationTabOf(child);
    const auto it = m_navPages.find(id);
    if (id < 0 || it == m_navPages.end() || !it->second)
        return;
    QWidget* page = it->second;
    const int index = m_navTabs->indexOf(page);
    // The page shown and the bold button are both the child's. They can part: a focus that Qt
    // moves while the pane changes its page (the page with the focus hidden) may activate another
    // window, whose switch of the pane runs inside the first and leaves the button of one page
    // over the other page. Either half is put right here.
    if (index < 0 || (m_navTabs->currentWidget() == page && m_navTabs->currentIndex() == index))
        return;
    const bool syncing = std::exchange(m_tabSyncing, true);
    if (m_navTabs->currentIndex() != index) {
        m_navTabs->setCurrentIndex(index);
    } else if (auto* stack = m_navTabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The button is already this page's: the tab bar says nothing, the page is shown directly.
        stack->setCurrentWidget(page);
    }
    m_tabSyncing = syncing;
}

void CMainFrame::OnNavigationTabChanged(int index)
{
    QWidget* page = m_navTabs ? m_navTabs->widget(index) : nullptr;
    if (!page)
        return;
    bool known = false;
    const int id = page->property("navTabId").toInt(&known);
    if (!m_tabSyncing && known && id != DocumentsPageTabId()) {
        // The form whose page bar this is, else the contract template or nonprofit form whose
        // block tree it is.
        CChildFrame* found = nullptr;
        for (int templateId : {int(kTplForm), int(kTplSzerzodesminta), int(kTplNonprofit)}) {
            for (CChildFrame* child : Children())
                if (child->TemplateId() == templateId && NavigationTabOf(child) == id) {
                    found = child;
                    break;
                }
            if (found)
                break;
        }
        if (found && ActiveChild() != found) {
            const bool syncing = std::exchange(m_tabSyncing, true);
            ActivateChild(found);
            m_tabSyncing = syncing;
        }
    }
    OnActivatePage(page);
}

void CMainFrame::OnActivatePage(QWidget* page)
{
    CTraceScope scope(u"CMFCOutlookBarPaneX::OnActivatePage");
    CKvrEditorView* view = ActiveFormView();
    CKvrEditorDoc* form = view ? view->GetDocument() : nullptr;
    // Only the page bar of the form in front: a bar added while its form opens waits for it.
    if (!form || !form->PageBar() || form->PageBar()->Widget() != page || !view->PageWindow())
        return;
    view->PageWindow()->setFocus();
    static const int setVisible = platform::RegisterNamedMessage(QStringLiteral("RM_SETBUTTONVISIBLE"));
    platform::PostNamedMessage(page, setVisible, std::uintptr_t(std::max(0, view->PageWindow()->GetCurrentPageIndex())));
}
