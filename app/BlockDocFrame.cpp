// The block-document frames: caption bar and footnote switch, the contract templates' panes,
// activation, the block tree's selection, the docking layout, menus and the document's host.

#include "app/BlockDocFrame.h"
#include "app/BlockPaneLinks.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockTreeModel.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Trace.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCCaptionBarX.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QTreeView>

namespace {

// The footnote button's picture: a page with a footnote line, the line struck through while the
// footnotes are hidden (381) and plain while they show (382); white is its transparent colour.
QImage BlockFrameFooterImage(int bitmap)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The sheet is off-white so that only the corners take the bar's colour.
    painter.fillRect(2, 0, 12, 16, QColor(0xFA, 0xFA, 0xF5));
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(2, 0, 11, 15);
    painter.setPen(QColor(0x70, 0x70, 0x70));
    for (int y = 3; y <= 7; y += 2)
        painter.drawLine(4, y, 11, y);
    painter.setPen(QColor(0x1F, 0x5F, 0xBF));
    painter.drawLine(4, 10, 11, 10);
    painter.drawLine(4, 12, 9, 12);
    if (bitmap == CAppSettings::kBitmapFooterOn) {
        painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1.5));
        painter.drawLine(3, 14, 12, 8);
    }
    return image;
}

CAppSettings* BlockFrameSettings()
{
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    return app ? &app->Settings() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the panes ask of the contract template's page

class CSzerzodesmintaFrame::MembersLink final : public IMembersBlockView
{
public:
    explicit MembersLink(CSzerzodesmintaFrame& frame) : m_frame(frame) {}
    QWidget* Frame() const override { return &m_frame; }
    QWidget* RichEditWindow() const override
    {
        IBlockPageWindow* page = m_frame.PageWindow();
        return page ? page->BodyCtrl() : nullptr;
    }
    CDataBlock* BlockFromPoint(const QPoint& point) override { return m_frame.BlockAtBodyPoint(point); }
    QString GetBlockPath(const CDataBlock* block) override
    {
        return block ? m_frame.Document()->GetBlockPath(block) : QString();
    }
    // The block of the target's list that the member fills (a copy added when all are filled).
    CDataBlock* GetNextEmptyBlock(CDataBlock* member, CDataBlock* target) override
    {
        auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame.Document());
        return doc ? doc->GetNextEmptyBlock(member, target, false) : nullptr;
    }
    void SetModified() override { m_frame.Document()->SetModifiedFlag(true); }
    void CollapseSelection() override
    {
        if (CRichEditCtrlX* body = RichEditBody()) {
            QTextCursor cursor = body->textCursor();
            cursor.clearSelection();
            body->setTextCursor(cursor);
        }
    }
    void RedrawPage() override
    {
        if (IBlockPageWindow* page = m_frame.PageWindow(); page && page->PageWidget())
            page->PageWidget()->update();
    }
    int FormCode() const override { return m_frame.Document()->m_nFormCode; }

private:
    CRichEditCtrlX* RichEditBody() const
    {
        IBlockPageWindow* page = m_frame.PageWindow();
        return page ? page->BodyCtrl() : nullptr;
    }
    CSzerzodesmintaFrame& m_frame;
};

class CSzerzodesmintaFrame::ActivitiesLink final : public IActivityBlockView
{
public:
    explicit ActivitiesLink(CSzerzodesmintaFrame& frame) : m_frame(frame) {}
    QWidget* View() const override { return m_frame.View(); }
    QWidget* RichEditWindow() const override
    {
        IBlockPageWindow* page = m_frame.PageWindow();
        return page ? page->BodyCtrl() : nullptr;
    }
    Block BlockFromPoint(const QPoint& point) override { return m_frame.BlockAtBodyPoint(point); }
    QString GetBlockPath(Block block) override
    {
        return block ? m_frame.Document()->GetBlockPath(static_cast<const CDataBlock*>(block)) : QString();
    }
    // The activity list's next empty block for the text (a copy added when all are filled).
    Block GetNextEmptyActivityBlock(Block target, const QString& text) override
    {
        auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame.Document());
        auto* block = const_cast<CDataBlock*>(static_cast<const CDataBlock*>(target));
        return doc ? doc->GetNextEmptyActivityBlock(block, text, false) : nullptr;
    }
    int BlockId(Block block) override { return block ? static_cast<const CDataBlock*>(block)->ID : -1; }
    void SetModified() override { m_frame.Document()->SetModifiedFlag(true); }
    void SetEnlarge(bool enlarge) override
    {
        if (m_frame.View())
            m_frame.View()->SetEnlarge(enlarge);
    }

private:
    CSzerzodesmintaFrame& m_frame;
};

// ---------------------------------------------------------------------------------------------
// The common frame

CBlockDocFrame::CBlockDocFrame(int templateId, CBlockTreeDoc* document, CChildFrame* child, CBlockDocView* view)
    : QMainWindow(nullptr, Qt::Widget), m_nTemplateId(templateId), m_pDocument(document), m_pChild(child), m_pView(view)
{
    setObjectName(templateId == 119 ? QStringLiteral("SzerzodesmintaFrame") : QStringLiteral("NonprofitNyomtatvanyFrame"));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // The caption bar: a message bar over the frame's whole width, the footnote switch on its
    // right.
    m_pCaptionBar = new CMFCCaptionBarX(this);
    m_pCaptionBar->setObjectName(QString::number(kCaptionBarId));
    m_pCaptionBar->SetButton(QString(), kCmdViewFooter, CMFCCaptionBarX::ALIGN_RIGHT);
    setMenuWidget(m_pCaptionBar);
    UpdateFooterButton();
    connect(m_pCaptionBar, &CMFCCaptionBarX::buttonCommand, this, [](int command) {
        if (CMainFrame* main = CMainFrame::Instance())
            main->OnCmdMsg(command);
    });
    m_pView->setParent(this);
    setCentralWidget(m_pView);
    if (m_pDocument)
        m_pDocument->SetHost(this);
    if (child)
        connect(child, &CBaseFrame::frameActivated, this, &CBlockDocFrame::OnMDIActivate);
    // The links look the panes up when asked: the contract templates' frame makes them later.
    m_pPaneLinks = CreateBlockPaneLinks(*this);
}

CBlockDocFrame::~CBlockDocFrame()
{
    if (m_pDocument)
        m_pDocument->SetHost(nullptr);
}

CBlockDocFrame* CBlockDocFrame::Of(const CChildFrame* child)
{
    return child ? qobject_cast<CBlockDocFrame*>(child->ViewWidget()) : nullptr;
}

void CBlockDocFrame::OnDocumentOpened(CBlockTreeDoc* document, bool makeVisible)
{
    CTraceScope scope(QStringLiteral("%1::OnDocumentOpened").arg(QString::fromLatin1(metaObject()->className())));
    (void)document;
    // The frame's initial update is the view's (once).
    if (!m_pView->IsInitialised())
        m_pView->OnInitialUpdate();
    // The page window has the keyboard after an open (Page Down turns the page at once), and
    // whenever the program focuses the document's window.
    if (IBlockPageWindow* page = m_pView->PageWindow(); page && page->BodyCtrl()) {
        setFocusProxy(page->BodyCtrl());
        page->BodyCtrl()->setFocus();
    }
    if (QTreeView* tree = m_pDocument ? m_pDocument->BlockTreeWindow() : nullptr) {
        if (QItemSelectionModel* selection = tree->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, this, &CBlockDocFrame::OnTreeSelChanged,
                    Qt::UniqueConnection);
    }
    if (makeVisible)
        show();
}

void CBlockDocFrame::OnMDIActivate(bool activate)
{
    CTraceScope scope(QStringLiteral("%1::OnMDIActivate").arg(QString::fromLatin1(metaObject()->className())),
                      u"Params: %d", int(activate));
    if (activate && !m_bWasActive) {
        // The active view takes the zoom again: a form view through its page window.
        QWidget* active = nullptr;
        if (CMainFrame* main = CMainFrame::Instance(); main && main->ActiveChild())
            active = main->ActiveChild()->ViewWidget();
        if (!active && m_pChild)
            active = m_pChild->ViewWidget();
        if (auto* form = qobject_cast<CKvrEditorView*>(active)) {
            if (form->PageWindow())
                form->PageWindow()->SetEnlarge(true);
        } else if (CBlockDocFrame* frame = qobject_cast<CBlockDocFrame*>(active); frame && frame->View()) {
            frame->View()->SetEnlarge(true);
        }
    }
    m_bWasActive = activate;
    // Only the main frame's active window writes its page on the caption bar: a group activates
    // its front window again of its own accord, behind the window the user chose.
    CMainFrame* main = CMainFrame::Instance();
    if (activate && (!main || !m_pChild || main->ActiveChild() == m_pChild.data()))
        m_pView->OnActivateView(true);
}

void CBlockDocFrame::OnTreeSelChanged()
{
    m_pView->TreeSelChanged();
    if (IBlockPageWindow* page = m_pView->PageWindow(); page && page->BodyCtrl()) {
        page->BodyCtrl()->activateWindow();
        page->BodyCtrl()->setFocus();
    }
    if (CMainFrame* main = CMainFrame::Instance(); main && !main->isMaximized() && main->isVisible())
        main->showMaximized();
}

void CBlockDocFrame::UpdateFooterButton()
{
    const CAppSettings* settings = BlockFrameSettings();
    const bool hidden = settings && settings->FooterHidden(m_nTemplateId);
    const int bitmap = hidden ? CAppSettings::kBitmapFooterOn : CAppSettings::kBitmapFooterOff;
    const QString text = settings ? settings->FooterButtonText(m_nTemplateId)
                         : hidden ? QStringLiteral("Lábjegyzet bekapcsolása")
                                  : QStringLiteral("Lábjegyzet kikapcsolása");
    m_pCaptionBar->SetButton(text, kCmdViewFooter, CMFCCaptionBarX::ALIGN_RIGHT);
    m_pCaptionBar->SetBitmap(BlockFrameFooterImage(settings ? settings->FooterButtonBitmap(m_nTemplateId) : bitmap),
                             Qt::white, CMFCCaptionBarX::ALIGN_RIGHT);
    m_pCaptionBar->RecalcLayout();
    m_pCaptionBar->update();
}

bool CBlockDocFrame::event(QEvent* event)
{
    // The members pane asks the frame to select a block on the tree; the view does it.
    if (event->type() == platform::CNamedMessageEvent::EventType()) {
        const auto* message = static_cast<platform::CNamedMessageEvent*>(event);
        if (message->Message() == CBlockDocView::SetSelOnTreeMessage()) {
            m_pView->OnSetSelOnTree(message->WParam(), message->LParam());
            return true;
        }
    }
    return QMainWindow::event(event);
}

// ---- menus and commands

std::vector<int> CBlockDocFrame::HiddenMenuCommandsFor(int origin)
{
    // Blocks are added and deleted by the page's buttons; the automation host's documents are
    // saved under their own name only. "Tagnevek automatikus betöltése" (33143) stays.
    std::vector<int> ids;
    if (origin == platform::eDocOriginAutomation)
        ids.push_back(kCmdSaveAs);
    ids.push_back(kCmdAddBlock);
    ids.push_back(kCmdDeleteBlock);
    return ids;
}

std::vector<int> CBlockDocFrame::HiddenMenuCommands() const
{
    return HiddenMenuCommandsFor(m_pChild ? m_pChild->DocOrigin() : platform::eDocOriginSystem);
}

void CBlockDocFrame::OnShowPopupMenu(QMenu* menu)
{
    if (!menu)
        return;
    const std::vector<int> hidden = HiddenMenuCommands();
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        const int id = action->data().isValid() ? action->data().toInt() : action->objectName().toInt();
        if (std::find(hidden.begin(), hidden.end(), id) == hidden.end())
            continue;
        menu->removeAction(action);
        if (action->parent() == menu)
            delete action;
    }
}

bool CBlockDocFrame::OnChildCommand(int id)
{
    bool enabled = true;
    int checked = -1;
    if (!QueryChildCommand(id, enabled, checked))
        return false;
    if (!enabled)
        return true;
    if (id == kCmdViewFooter) {
        if (CAppSettings* settings = BlockFrameSettings())
            settings->OnViewFooter(m_nTemplateId);
        return true;
    }
    if (m_pDocument && m_pDocument->OnCommand(id))
        return true;
    return m_pView->OnCommand(id);
}

bool CBlockDocFrame::QueryChildCommand(int id, bool& enabled, int& checked) const
{
    if (id == kCmdViewFooter) {
        const CAppSettings* settings = BlockFrameSettings();
        enabled = settings != nullptr;
        checked = settings && !settings->FooterHidden(m_nTemplateId) ? 1 : 0;
        return true;
    }
    if (id == kCmdViewActivities || id == kCmdViewMembers) {
        // A nonprofit form has no panes.
        enabled = false;
        checked = 0;
        return true;
    }
    CBlockCmdState state;
    if ((m_pDocument && m_pDocument->OnUpdateCommand(id, state)) || m_pView->OnUpdateCommand(id, state)) {
        enabled = state.enabled;
        checked = id == CBlockTreeDoc::kCmdUsePageNumbering ? (state.checked ? 1 : 0) : -1;
        return true;
    }
    return false;
}

// ---- the document's host

bool CBlockDocFrame::SaveModified()
{
    return !m_pDocument || m_pDocument->SaveModified();
}

void CBlockDocFrame::ResetCreationTime()
{
    if (m_pDocument)
        m_pDocument->ResetCreationTime();
}

void CBlockDocFrame::SaveFocus()
{
    m_pSavedFocus = QApplication::focusWidget();
}

void CBlockDocFrame::RestoreFocus()
{
    if (m_pSavedFocus)
        m_pSavedFocus->setFocus();
    m_pSavedFocus = nullptr;
}

void CBlockDocFrame::RefreshControls(CDataBlock* block)
{
    IBlockPageWindow* page = PageWindow();
    const CBlockPageData* shown = page ? page->CurPageData() : nullptr;
    // Only the fields of a block on the shown page are in its body.
    if (!block || !shown || shown->m_BlockMap.value(block->ID) != block)
        return;
    page->UpdateBlockControls(block);
}

void CBlockDocFrame::CommonAddDeleteBlock(int refreshFlag)
{
    if (IBlockPageWindow* page = PageWindow())
        page->CommonAddDeleteBlock(refreshFlag != 0);
}

bool CBlockDocFrame::RebuildPages()
{
    IBlockPageWindow* page = PageWindow();
    if (!page)
        return false;
    page->RepaginateAll();
    page->ChangePage(0, true);
    m_pView->SetEnlarge(true);
    return true;
}

void CBlockDocFrame::RemoveAllMembers() {}

void CBlockDocFrame::SetFrameCaption(const QString& caption)
{
    if (m_pChild)
        m_pChild->setWindowTitle(caption);
    if (CMainFrame* main = CMainFrame::Instance())
        main->UpdateFrameTitles();
    m_pView->OnActivateView(true);
}

void CBlockDocFrame::ShowPageNumber(bool show)
{
    (void)show;
    // The page window shows its page number by the document's switch.
    if (IBlockPageWindow* page = PageWindow())
        page->ShowPageNumber();
}

bool CBlockDocFrame::IsInPrintPreview() const
{
    return m_pChild && m_pChild->m_bInPrintPreview;
}

IBlockPageWindow* CBlockDocFrame::PageWindow()
{
    return m_pView->PageWindow();
}

// ---------------------------------------------------------------------------------------------
// Contract templates

CSzerzodesmintaFrame::CSzerzodesmintaFrame(CBlockTreeDoc* document, CChildFrame* child)
    : CBlockDocFrame(119, document, child, new CSzerzodesmintaView(document))
    , m_pMembersLink(std::make_unique<MembersLink>(*this))
    , m_pActivitiesLink(std::make_unique<ActivitiesLink>(*this))
{
    // "Tevékenységi körök" docked (where it was last), "Tagok nevei" below it; both hidden.
    m_pMembersPane = new CMembersPaneDialog(this);
    m_pMembersPane->LoadState({}, CMembersPaneDialog::kPaneId, -1);
    m_pMembersPane->setMinimumSize(50, 100);
    m_pMembersPane->SetBlockView(m_pMembersLink.get());
    m_pActivitiesPane = new CTeaorPaneDialog(this);
    m_pActivitiesPane->LoadState({}, CTeaorPaneDialog::kPaneId, -1);
    m_pActivitiesPane->setMinimumSize(50, 100);
    m_pActivitiesPane->Fill();
    m_pActivitiesPane->SetBlockView(m_pActivitiesLink.get());
    for (CListPaneDialog* pane : {static_cast<CListPaneDialog*>(m_pActivitiesPane), static_cast<CListPaneDialog*>(m_pMembersPane)}) {
        pane->setAllowedAreas(Qt::AllDockWidgetAreas);
        pane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
    }
    const int area = m_pActivitiesPane->LoadedDockArea();
    addDockWidget(area != 0 ? Qt::DockWidgetArea(area) : Qt::RightDockWidgetArea, m_pActivitiesPane);
    splitDockWidget(m_pActivitiesPane, m_pMembersPane, Qt::Vertical);
    if (m_pActivitiesPane->LoadedFloating())
        m_pActivitiesPane->setFloating(true);
    if (m_pMembersPane->LoadedFloating())
        m_pMembersPane->setFloating(true);
    m_pActivitiesPane->hide();
    m_pMembersPane->hide();
    // Moving, floating or showing a pane lays the docks out again: the page keeps its place.
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_pActivitiesPane), static_cast<QDockWidget*>(m_pMembersPane)}) {
        connect(pane, &QDockWidget::topLevelChanged, this, [this] { KeepPagePlace(); });
        connect(pane, &QDockWidget::dockLocationChanged, this, [this] { KeepPagePlace(); });
        connect(pane, &QDockWidget::visibilityChanged, this, [this] { KeepPagePlace(); });
    }
    View()->SetMembersCommand([this] { OnViewMembers(); },
                              [this](CBlockCmdState& state) {
                                  bool enabled = true;
                                  int checked = 0;
                                  OnUpdateViewMembers(enabled, checked);
                                  state.enabled = enabled;
                                  state.checked = checked == 1;
                              });
}

CSzerzodesmintaFrame::~CSzerzodesmintaFrame()
{
    // The panes' states are kept before the window goes.
    m_pActivitiesPane->SaveState({}, CTeaorPaneDialog::kPaneId, -1);
    m_pMembersPane->SaveState({}, CMembersPaneDialog::kPaneId, -1);
    m_pActivitiesPane->SetBlockView(nullptr);
    m_pMembersPane->SetBlockView(nullptr);
    // The docks hide while the window is taken down: no page place is kept for a frame that goes.
    for (QDockWidget* dock : findChildren<QDockWidget*>())
        disconnect(dock, nullptr, this, nullptr);
}

void CSzerzodesmintaFrame::OnDocumentOpened(CBlockTreeDoc* document, bool makeVisible)
{
    const int formCode = document ? document->m_nFormCode : 13;
    m_pMembersPane->SetMemberGroups(formCode - 13);
    CBlockDocFrame::OnDocumentOpened(document, makeVisible);
    m_pActivitiesPane->hide();
    m_pMembersPane->hide();
    // The members take a third of a dock area the two panes share.
    resizeDocks({m_pActivitiesPane, m_pMembersPane}, {67, 33}, Qt::Vertical);
    m_bOpened = true;
}

void CSzerzodesmintaFrame::OnViewActivities()
{
    if (!m_pActivitiesPane->isHidden()) {
        m_pActivitiesPane->hide();
        return;
    }
    m_pActivitiesPane->show();
    m_bAutoShowActivities = false;
    FitPanes();
}

void CSzerzodesmintaFrame::OnViewMembers()
{
    if (!m_pMembersPane->isHidden()) {
        m_pMembersPane->hide();
        return;
    }
    m_pMembersPane->show();
    m_bAutoShowMembers = false;
    FitPanes();
}

void CSzerzodesmintaFrame::FitPanes()
{
    // A docked pane shown at its minimum width gets a readable one; two panes sharing a dock area
    // give the members a third of it.
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_pActivitiesPane), static_cast<QDockWidget*>(m_pMembersPane)})
        if (!pane->isHidden() && !pane->isFloating() && pane->width() < kPaneWidth)
            resizeDocks({pane}, {kPaneWidth}, Qt::Horizontal);
    if (m_pActivitiesPane->isHidden() || m_pMembersPane->isHidden() || m_pActivitiesPane->isFloating() ||
        m_pMembersPane->isFloating() || dockWidgetArea(m_pActivitiesPane) != dockWidgetArea(m_pMembersPane))
        return;
    const int height = std::max(m_pActivitiesPane->height() + m_pMembersPane->height(), 300);
    resizeDocks({m_pActivitiesPane, m_pMembersPane}, {height - height / 3, height / 3}, Qt::Vertical);
}

void CSzerzodesmintaFrame::OnUpdateViewActivities(bool& enabled, int& checked) const
{
    enabled = true;
    checked = !m_pActivitiesPane->isHidden() ? 1 : 0;
}

void CSzerzodesmintaFrame::OnUpdateViewMembers(bool& enabled, int& checked) const
{
    enabled = true;
    checked = !m_pMembersPane->isHidden() ? 1 : 0;
}

void CSzerzodesmintaFrame::ShowActivitiesAutomatically()
{
    if (m_bAutoShowActivities && m_pActivitiesPane->isHidden())
        OnViewActivities();
}

IBlockMembersPane* CSzerzodesmintaFrame::MembersPane()
{
    if (!m_pMembersAdapter)
        m_pMembersAdapter = std::make_unique<CBlockMembersPaneAdapter>(
            m_pMembersPane, [this] { return m_bAutoShowMembers && m_bOpened; }, [this] { ShowMembersAutomatically(); });
    return m_pMembersAdapter.get();
}

void CSzerzodesmintaFrame::ShowMembersAutomatically()
{
    if (m_bAutoShowMembers && m_pMembersPane->isHidden())
        OnViewMembers();
}

bool CSzerzodesmintaFrame::OnChildCommand(int id)
{
    if (id == kCmdViewActivities) {
        OnViewActivities();
        return true;
    }
    if (id == kCmdViewMembers) {
        OnViewMembers();
        return true;
    }
    return CBlockDocFrame::OnChildCommand(id);
}

bool CSzerzodesmintaFrame::QueryChildCommand(int id, bool& enabled, int& checked) const
{
    if (id == kCmdViewActivities) {
        OnUpdateViewActivities(enabled, checked);
        return true;
    }
    if (id == kCmdViewMembers) {
        OnUpdateViewMembers(enabled, checked);
        return true;
    }
    return CBlockDocFrame::QueryChildCommand(id, enabled, checked);
}

void CSzerzodesmintaFrame::RemoveAllMembers()
{
    m_pMembersPane->RemoveAllMembers();
}

CDataBlock* CSzerzodesmintaFrame::BlockAtBodyPoint(const QPoint& point) const
{
    IBlockPageWindow* page = View()->PageWindow();
    CRichEditCtrlX* body = page ? page->BodyCtrl() : nullptr;
    if (!body || !Document())
        return nullptr;
    // The block a position belongs to is the one whose marker closes its text after it.
    const int position = body->CharFromPos(point);
    const int id = body->BlockIdOf(body->FindBlockMarker(position, true));
    return id >= 0 ? Document()->m_DataMap.value(id) : nullptr;
}

void CSzerzodesmintaFrame::KeepPagePlace()
{
    if (m_bKeeping)
        return;
    m_bKeeping = true;
    m_keptScroll = View()->ScrollPosition();
    IBlockPageWindow* page = View()->PageWindow();
    m_pKeptBody = page ? page->BodyCtrl() : nullptr;
    m_keptPointer = m_pKeptBody ? m_pKeptBody->mapFromGlobal(QCursor::pos()) : QPoint();
    m_bKeptOverBody = m_pKeptBody && m_pKeptBody->rect().contains(m_keptPointer);
}

void CSzerzodesmintaFrame::RestorePagePlace()
{
    if (!m_bKeeping)
        return;
    m_bKeeping = false;
    View()->ScrollTo(m_keptScroll);
    if (m_bKeptOverBody && m_pKeptBody)
        QCursor::setPos(m_pKeptBody->mapToGlobal(m_keptPointer));
    m_pKeptBody = nullptr;
}

void CSzerzodesmintaFrame::AdjustDockingLayout()
{
    KeepPagePlace();
    if (layout())
        layout()->activate();
    RestorePagePlace();
}

bool CSzerzodesmintaFrame::event(QEvent* event)
{
    // A dock change resizes the view, which centres the page again at the origin: the layout
    // has run when the request arrives here, so the place kept at the change comes back.
    const bool handled = CBlockDocFrame::event(event);
    if (event->type() == QEvent::LayoutRequest)
        RestorePagePlace();
    return handled;
}

// ---------------------------------------------------------------------------------------------
// Nonprofit forms

CNonprofitNyomtatvanyFrame::CNonprofitNyomtatvanyFrame(CBlockTreeDoc* document, CChildFrame* child)
    : CBlockDocFrame(120, document, child, new CNonprofitNyomtatvanyView(document))
{
}
