// The block-document views: page layout and zoom, keys and page commands, the tree, the address
// dialog and the marker-free copy of a block.

#include "blockdocs/BlockDocView.h"

#include "blockdocs/BlockPrinting.h"
#include "blockdocs/BlockRender.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/Format.h"
#include "platform/NamedMessages.h"
#include "widgets/CTagoltcimPropertyDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Shows one page of a block document as a sheet on a scrolling canvas and turns keys, commands and
// named messages into page changes, tree selection, zooming and printing. OnInitialUpdate creates
// the page window under a paint lock; zoom requests made meanwhile stay pending until
// LockLayout(false) lets them run. Every placement goes through PlacePage, which sizes the sheet,
// centres it and moves the text area along with it. Menu commands arrive as named messages in
// event() and are carried out by OnCommand, while the block work itself is left to the page
// window. Without a page window the view keeps an empty sheet, so methods test m_pPage before
// using it.
bool CSzerzodesmintaView::s_bZoomPending = false;
bool CSzerzodesmintaView::s_bZoomBusy = false;
bool CSzerzodesmintaView::s_bAddressDialogOpen = false;
// Static like the set above: one flag for all views of this class, kept apart from the flags of
// the other class.
bool CNonprofitNyomtatvanyView::s_bZoomPending = false;
bool CNonprofitNyomtatvanyView::s_bZoomBusy = false;
bool CNonprofitNyomtatvanyView::s_bAddressDialogOpen = false;

namespace {

// The one set of hooks for all views, handed out by reference so that SetHooks can replace it. A
// hook may be empty, so callers test it before the call.
CBlockDocView::Hooks& BlockViewHooks()
{
    static CBlockDocView::Hooks hooks;
    return hooks;
}

// Hundredths of a millimetre in pixels of the dpi, rounded to the nearest.
int BlockViewHimetricToPixels(double himetric, int dpi)
{
    // 2540 hundredths of a millimetre make an inch. At 96 dpi a gap of 300 gives 11.34, so 11
    // pixels, and the A4 width of 21000 gives 793.7, so 794.
    return int(std::lround(himetric * dpi / 2540.0));
}

// A4 in hundredths of a millimetre.
constexpr int kBlockViewA4Width = 21000;
constexpr int kBlockViewA4Height = 29700;

// Sets a flag for a scope and clears it at the end.
class BlockViewFlagGuard
{
public:
    // The guard does not nest: its end writes false, not the earlier value. Code using it must
    // therefore test the flag first, as SetEnlargeFunc and OnBtnClickedAdress do, or an inner
    // guard would clear the flag of the outer one.
    explicit BlockViewFlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BlockViewFlagGuard() { m_flag = false; }
    // A copy would clear the flag at its own end while the first guard is still in its scope.
    BlockViewFlagGuard(const BlockViewFlagGuard&) = delete;
    BlockViewFlagGuard& operator=(const BlockViewFlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CBlockDocView::CBlockDocView(int templateId, CBlockTreeDoc* document, QWidget* parent)
    : CBaseView(parent), m_nTemplateId(templateId), m_pDocument(document), m_dZoom(g_dZoom)
{
    setObjectName(QStringLiteral("BlockDocView"));
    // The canvas keeps the size the layout gives it; a resizable widget would be stretched to the
    // viewport and the scroll range lost.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    // The gap and the shadow: 300 hundredths of a millimetre on the screen unless the main frame
    // set them already.
    if (g_nPageMargin <= 0)
        g_nPageMargin = BlockViewHimetricToPixels(300, logicalDpiY());
    if (g_nPageShadow <= 0)
        g_nPageShadow = BlockViewHimetricToPixels(300, logicalDpiY());
    m_pCanvas = new CPageCanvas(this);
    m_pCanvas->setObjectName(QStringLiteral("BlockDocViewCanvas"));
    // Lets eventFilter drop the canvas's paint events while the view is locked.
    m_pCanvas->installEventFilter(this);
    setWidget(m_pCanvas);
    m_pCanvas->resize(1, 1);
    // This frame stays hidden in the code here; it carries the rectangle between the margins as
    // its geometry, which PlacePage renews with each layout.
    m_pTextArea = new QFrame(m_pCanvas);
    m_pTextArea->setObjectName(QString::number(kTextAreaId));
    m_pTextArea->setFrameShape(QFrame::Box);
    m_pTextArea->hide();
}

// The page window is deleted while the view's own members still exist; left to Qt's deletion of
// children it would outlive them. The blank sheet makes no calls back and is left to its parent,
// the canvas.
CBlockDocView::~CBlockDocView()
{
    // The page window goes first: it may still call its view.
    if (QWidget* page = m_pPageWidget.data(); page && page != m_pBlank)
        delete page;
    m_pPage = nullptr;
}

// The 119 is what OnCommand and OnUpdateCommand look for before they answer the members list
// command.
CSzerzodesmintaView::CSzerzodesmintaView(CBlockTreeDoc* document, QWidget* parent)
    : CBlockDocView(119, document, parent)
{
    setObjectName(QStringLiteral("SzerzodesmintaView"));
}

// With 120 the members list command is answered with false, as one that does not belong to this
// view.
CNonprofitNyomtatvanyView::CNonprofitNyomtatvanyView(CBlockTreeDoc* document, QWidget* parent)
    : CBlockDocView(120, document, parent)
{
    setObjectName(QStringLiteral("NonprofitNyomtatvanyView"));
}

// Replaces the whole set: a hook left empty in the argument also removes the one set before. The
// page background is read once per view in OnInitialUpdate, so a later change does not reach views
// already open.
void CBlockDocView::SetHooks(Hooks hooks)
{
    BlockViewHooks() = std::move(hooks);
}

int CBlockDocView::SetSelOnTreeMessage()
{
    // Registered at the first call and kept for the rest of the run. The number is known only at
    // run time, so event() compares it with if and not in a switch.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE"));
    return message;
}

int CBlockDocView::ChangeControlMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGECONTROL"));
    return message;
}

int CBlockDocView::ChangeEnlargeMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEENLARGE"));
    return message;
}

int CBlockDocView::CommandMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("WM_COMMAND"));
    return message;
}

QWidget* CBlockDocView::PageWidget() const
{
    return m_pPageWidget.data();
}

QWidget* CBlockDocView::Canvas() const
{
    return m_pCanvas;
}

// Either function may be empty. Without run the command is shown disabled, unless update, called
// last, sets the state otherwise.
void CBlockDocView::SetMembersCommand(std::function<void()> run, std::function<void(CBlockCmdState&)> update)
{
    m_membersRun = std::move(run);
    m_membersUpdate = std::move(update);
}

// ---------------------------------------------------------------------------------------------
// Initial update, zoom, layout

void CBlockDocView::OnInitialUpdate()
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnInitialUpdate"));
    // A second call does nothing. Without a document the flag is not set either, so a call made
    // once there is one still does the work.
    if (m_bInitialised || !m_pDocument)
        return;
    m_bInitialised = true;
    // Nothing is drawn or zoomed until the opening ends (LockLayout(false)).
    m_PaintLock.Lock(this);
    const QColor background =
        BlockViewHooks().pageBackground ? BlockViewHooks().pageBackground() : QColor(0x8C, 0x8C, 0x8C);
    SetBackgroundBrush(background);
    m_pCanvas->SetBackground(background);
    // A first geometry at zoom 1; the pending zoom puts the real one in its place.
    m_pTextArea->setGeometry(TextAreaAt(1.0));

    // The page window gets the view to call back and the canvas as its parent. A window without a
    // widget counts as none.
    m_pPage = CreateBlockPageWindow(m_nTemplateId, m_pDocument, this, m_pCanvas);
    if (m_pPage && m_pPage->PageWidget()) {
        m_pPageWidget = m_pPage->PageWidget();
        if (m_pPageWidget->parentWidget() != m_pCanvas)
            m_pPageWidget->setParent(m_pCanvas);
    } else {
        // Without a page window the view shows an empty sheet.
        m_pPage = nullptr;
        // From here on m_pPage is null while m_pPageWidget is set: layout and zoom work on the
        // sheet, and everything that needs blocks or pages returns early.
        m_pBlank = new QWidget(m_pCanvas);
        m_pBlank->setObjectName(QStringLiteral("BlockPageBlank"));
        m_pBlank->setAutoFillBackground(true);
        QPalette look = m_pBlank->palette();
        look.setColor(QPalette::Window, Qt::white);
        m_pBlank->setPalette(look);
        m_pPageWidget = m_pBlank;
    }
    m_pCanvas->SetPage(m_pPageWidget);
    if (m_pPage)
        m_pPage->ChangePage(0, true);
    // The view is still locked, so this only marks the zoom as pending; LockLayout(false) carries
    // it out.
    SetEnlarge(true);
    m_pPageWidget->show();

    if (BlockViewHooks().removeCaptionButton)
        BlockViewHooks().removeCaptionButton();
    m_pDocument->ShowBlockTree();
    m_pDocument->m_bLoaded = false;
    // The cast gives null for the other document class, which skips the member blocks.
    if (auto* contract = dynamic_cast<CSzerzodesmintaDoc*>(m_pDocument))
        contract->UpdateAllMemberBlocks();
    if (m_pPage && m_pPage->BodyCtrl())
        m_pPage->BodyCtrl()->setFocus();
}

// The zoom comes first, since the highlight of the selected block is worked out again for the page
// as it then stands.
void CBlockDocView::SetEnlarge(bool force)
{
    CTraceScope scope(TraceClass() + QStringLiteral("::SetEnlarge"));
    SetEnlargeFunc(force);
    if (m_pPage)
        if (CBlockPageData* page = m_pPage->CurPageData())
            m_pPage->CalculateColorBlockRect(page->m_pSelBlock);
}

void CBlockDocView::SetEnlargeFunc(bool force)
{
    if (force)
        ZoomPending() = true;
    // A locked view or a zoom already running leaves a request pending.
    if (m_PaintLock.IsLocked(this) || ZoomBusy())
        return;
    // Taken only after the busy test above; an earlier guard would clear the flag of the zoom
    // still running.
    BlockViewFlagGuard busy(ZoomBusy());
    if (ZoomPending())
        force = true;
    // Cleared before the zoom runs: a forced request arriving from inside ZoomPage finds the view
    // busy, sets the flag again and is kept for the next call instead of being lost.
    ZoomPending() = false;
    ZoomPage(g_dZoom, force);
}

QSize CBlockDocView::PageSizeAt(double zoom) const
{
    int width = m_pDocument ? int(std::lround(m_pDocument->m_PaperWidth)) : 0;
    int height = m_pDocument ? int(std::lround(m_pDocument->m_PaperHeight)) : 0;
    // Only a paper with both sides zero is taken as unset and becomes A4.
    if (width == 0 && height == 0) {
        width = kBlockViewA4Width;
        height = kBlockViewA4Height;
    }
    // Pixels are rounded before the zoom is applied. A4 at 96 dpi is 794 by 1123; at zoom 1.5 that
    // gives 1191 by 1684.5, so 1191 by 1685.
    const double w = BlockViewHimetricToPixels(width, logicalDpiX()) * zoom;
    const double h = BlockViewHimetricToPixels(height, logicalDpiY()) * zoom;
    // At least one pixel each way, so a tiny zoom or a paper with one side zero never gives an
    // empty page.
    return {std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h)))};
}

QRect CBlockDocView::TextAreaAt(double zoom) const
{
    if (!m_pDocument)
        return {};
    int width = int(std::lround(m_pDocument->m_PaperWidth));
    int height = int(std::lround(m_pDocument->m_PaperHeight));
    if (width == 0 && height == 0) {
        width = kBlockViewA4Width;
        height = kBlockViewA4Height;
    }
    // Left and top are rounded down and right and bottom up, so rounding the zoomed margins can
    // widen the text area but not cut into it.
    const double left = std::floor(std::lround(m_pDocument->m_LeftMargin) * zoom);
    const double top = std::floor(std::lround(m_pDocument->m_TopMargin) * zoom);
    const double right = std::ceil((width - std::lround(m_pDocument->m_RightMargin)) * zoom);
    const double bottom = std::ceil((height - std::lround(m_pDocument->m_BottomMargin)) * zoom);
    const int dx = logicalDpiX();
    const int dy = logicalDpiY();
    // QRect's second corner lies inside the rectangle, hence the minus one. At zoom 1 and 96 dpi,
    // A4 with side margins of 2500 runs from pixel 94 to 698: 18500 gives 699, less one, and the
    // width is 605.
    return QRect(QPoint(BlockViewHimetricToPixels(left, dx), BlockViewHimetricToPixels(top, dy)),
                 QPoint(BlockViewHimetricToPixels(right, dx) - 1, BlockViewHimetricToPixels(bottom, dy) - 1));
}

void CBlockDocView::ZoomPage(double zoom, bool force)
{
    // The exact comparison is enough, as m_dZoom is a plain copy of the zoom last applied. Force
    // is for cases where the zoom is the same but the page must be laid out anew.
    if (!force && zoom == m_dZoom)
        return;
    // The frame around the view is drawn once at the end.
    QWidget* frame = parentWidget();
    if (frame) {
        m_PaintLock.Lock(frame);
        frame->setUpdatesEnabled(false);
    }
    // Stored before PlacePage, which reads it to work out the height of further sheets.
    m_dZoom = zoom;
    PlacePage(PageSizeAt(zoom), TextAreaAt(zoom), true);
    if (frame) {
        m_PaintLock.Unlock(frame, false);
        frame->setUpdatesEnabled(true);
        frame->update();
    }
    // The contents are scaled after the window has its new size.
    if (m_pPage)
        m_pPage->SetEnlarge(zoom);
}

void CBlockDocView::CenterPage(bool redraw)
{
    PlacePage(PageSizeAt(g_dZoom), TextAreaAt(g_dZoom), redraw);
}

// The text area is given relative to the page and the size for a single sheet; both are completed
// here. Does nothing before the page widget exists.
void CBlockDocView::PlacePage(const QSize& pageSize, const QRect& textArea, bool redraw)
{
    QWidget* page = m_pPageWidget.data();
    if (!page)
        return;
    // A page of several sheets is taller by its further text areas.
    QSize size = pageSize;
    if (m_pPage)
        size.rheight() += m_pPage->ExtraPageHeight(m_dZoom);
    // Sized before the layout, which needs the final size to centre the page and set the scroll
    // range.
    page->resize(size);
    // The scroll size is the page plus three gaps; the page is centred by the gap.
    CKvrEditorView::LayoutPageOnCanvas(this, m_pCanvas, page, g_nPageMargin, redraw);
    // Moved by the page's new position, so it must come after the layout.
    m_pTextArea->setGeometry(textArea.translated(page->pos()));
    if (redraw)
        page->update();
}

void CBlockDocView::PageResized()
{
    // The zoom is unchanged, but PlacePage asks the page window again for the height of its
    // further sheets.
    PlacePage(PageSizeAt(m_dZoom), TextAreaAt(m_dZoom), true);
}

void CBlockDocView::LockLayout(bool lock)
{
    if (lock) {
        m_PaintLock.Lock(this);
        return;
    }
    // Also ends the lock OnInitialUpdate takes and leaves in place. The unforced zoom request
    // becomes a forced one if something was left pending; the canvas update makes up for paint
    // events dropped while locked.
    m_PaintLock.Unlock(this, false);
    SetEnlargeFunc(false);
    m_pCanvas->update();
}

void CBlockDocView::resizeEvent(QResizeEvent* event)
{
    CBaseView::resizeEvent(event);
    // A resize can come before OnInitialUpdate has made a page; there is nothing to centre then.
    if (m_pPageWidget)
        CenterPage(true);
}

bool CBlockDocView::eventFilter(QObject* watched, QEvent* event)
{
    // A locked view draws nothing.
    if (watched == m_pCanvas && event->type() == QEvent::Paint && m_PaintLock.IsLocked(this))
        return true;
    // The scroll area watches its widget's resize events through this filter, so everything not
    // dropped must reach the base class.
    return CBaseView::eventFilter(watched, event);
}

QSize CBlockDocView::ClientSize() const
{
    return viewport()->size();
}

QPoint CBlockDocView::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CBlockDocView::ScrollTo(const QPoint& position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

// ---------------------------------------------------------------------------------------------
// Activation, keys, commands

QString CBlockDocView::CaptionText() const
{
    if (!m_pDocument)
        return {};
    // Pages count sheets: the shown page's first sheet.
    const int page = m_pPage ? std::max(0, m_pPage->CurPage()) : 0;
    const int sheet = m_pPage ? BlockFirstSheetOf(*m_pPage, page) : 0;
    // A sheet number of 0 falls back to the page index plus one: a view without a page window
    // shows "1. oldal - " and the title.
    return platform::FormatW(u"%d. oldal - %s", sheet > 0 ? sheet : page + 1, m_pDocument->GetTitle());
}

void CBlockDocView::OnActivateView(bool activate)
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnActivateView"), u"Params: %d", int(activate));
    // A view losing its activation to another kind of view never closes that view's frame.
    if (!activate)
        return;
    // Only a view that was unlocked on entry is unlocked at the end, so an activation during the
    // opening does not end the opening's lock.
    const bool wasLocked = m_PaintLock.IsLocked(this);
    m_PaintLock.Lock(this);
    if (const auto& caption = CKvrEditorView::CaptionHook())
        caption(CaptionText());
    if (!wasLocked)
        m_PaintLock.Unlock(this, false);
}

void CBlockDocView::ChangePageAndTree(int index)
{
    if (!m_pPage)
        return;
    m_pPage->ChangePage(index, false);
    // The tree follows the page's first block; a page without blocks leaves the tree alone.
    const CBlockPageData* page = m_pPage->PageAt(index);
    if (!page || page->m_Blocks.empty() || page->m_BlockMap.isEmpty())
        return;
    const CDataBlock* first = page->m_Blocks.front();
    // The map runs from ID to block, so the ID of the first block is found by searching the
    // values.
    for (auto it = page->m_BlockMap.constBegin(); it != page->m_BlockMap.constEnd(); ++it)
        if (it.value() == first) {
            m_pPage->SetSelOnTree(it.key());
            return;
        }
}

// True means the key is used up, even when nothing could be done; false lets keyPressEvent hand it
// to the base class.
bool CBlockDocView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnKeyDown"), u"Params: %d", key);
    // Ctrl+C alone, without Alt or Shift. The copy is left to the body control, which knows the
    // selection, and works while the view has the focus.
    if (key == Qt::Key_C && (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::ShiftModifier))) {
        if (m_pPage && m_pPage->BodyCtrl()) {
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
            // sendEvent returns only after delivery, so the event may live on the stack.
            QCoreApplication::sendEvent(m_pPage->BodyCtrl(), &copy);
        }
        return true;
    }
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    if (!m_pPage)
        return true;
    const int count = m_pPage->PageCount();
    const int current = m_pPage->CurPage();
    if (count <= 0)
        return true;
    // A page of several sheets is scrolled through before the next page comes.
    const CBlockPageData* shown = m_pPage->CurPageData();
    QScrollBar* bar = verticalScrollBar();
    // With Ctrl held the page changes at once, without scrolling through the sheets.
    if (shown && shown->m_nSheets > 1 && !(modifiers & Qt::ControlModifier)) {
        if (key == Qt::Key_PageDown && bar->value() < bar->maximum()) {
            // With a maximum of 1500, a step of 600 and the bar at 1200, this press stops at 1500
            // and the next one goes on to the following page.
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            return true;
        }
        if (key == Qt::Key_PageUp && bar->value() > bar->minimum()) {
            bar->setValue(std::max(bar->minimum(), bar->value() - bar->pageStep()));
            return true;
        }
    }
    int next = current;
    switch (key) {
    case Qt::Key_PageUp:
        next = std::max(current - 1, 0);
        break;
    case Qt::Key_PageDown:
        next = std::min(current + 1, count - 1);
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        next = 0;
        break;
    }
    // At either end the clamped index equals the current one, so the key is used up without laying
    // out the page again.
    if (next != current)
        ChangePageAndTree(next);
    return true;
}

void CBlockDocView::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    CBaseView::keyPressEvent(event);
}

// The answer says whether the command belongs to the view, not whether it did anything: a disabled
// page command or a print without a page still gives true.
bool CBlockDocView::OnCommand(int id)
{
    const int count = m_pPage ? m_pPage->PageCount() : 0;
    const int current = m_pPage ? m_pPage->CurPage() : 0;
    switch (id) {
    case kCmdFirstPage:
    case kCmdPrevPage:
    case kCmdNextPage:
    case kCmdLastPage: {
        CBlockCmdState state;
        // The same test that greys the menu guards the command, since one can arrive by message
        // without the menu. Enabled also means that m_pPage is set and the target lies within the
        // pages: on the last of 3 pages, index 2, the next page is disabled and index 3 is never
        // asked for.
        OnUpdateCommand(id, state);
        if (!state.enabled)
            return true;
        const int target = id == kCmdFirstPage  ? 0
                           : id == kCmdPrevPage ? current - 1
                           : id == kCmdNextPage ? current + 1
                                                : count - 1;
        m_pPage->ChangePage(target, false);
        return true;
    }
    case kCmdMembersList:
        if (m_nTemplateId != 119)
            return false;
        if (m_membersRun)
            m_membersRun();
        return true;
    case kCmdEditFind:
        if (m_pPage)
            m_pPage->OnEditFind();
        return true;
    case kCmdFilePrint:
        if (m_pPage)
            blockprint::PrintBlockDocument(*m_pPage, this);
        return true;
    case kCmdFilePrintPreview:
        if (m_pPage)
            blockprint::PreviewBlockDocument(*m_pPage, this);
        return true;
    case kCmdAddress:
        OnBtnClickedAdress();
        return true;
    case kCmdAddBlock:
    case kCmdDeleteBlock:
        // The page window acts on its selected block.
        return m_pPage && m_pPage->OnPageCommand(id);
    default:
        return false;
    }
}

// False means the command is not handled here and leaves the state untouched.
bool CBlockDocView::OnUpdateCommand(int id, CBlockCmdState& state) const
{
    const int count = m_pPage ? m_pPage->PageCount() : 0;
    const int current = m_pPage ? m_pPage->CurPage() : 0;
    switch (id) {
    case kCmdFirstPage:
    case kCmdPrevPage:
        state.enabled = m_pPage && current > 0;
        return true;
    case kCmdNextPage:
    case kCmdLastPage:
        // Without pages, or with a single one, the comparison fails: 0 is not below 0.
        state.enabled = m_pPage && current < count - 1;
        return true;
    case kCmdMembersList:
        if (m_nTemplateId != 119)
            return false;
        state.enabled = bool(m_membersRun);
        if (m_membersUpdate)
            m_membersUpdate(state);
        return true;
    case kCmdEditFind: {
        CCmdState find;
        CKvrEditorPageDlg::OnUpdateEditFind(find);
        // The editor's shared find state decides, but there must also be a page to search in.
        state.enabled = find.enabled && m_pPage;
        return true;
    }
    case kCmdFilePrint:
    case kCmdFilePrintPreview:
        state.enabled = m_pPage && count > 0;
        return true;
    case kCmdAddBlock:
    case kCmdDeleteBlock: {
        bool enabled = false;
        // A page window that does not know the command may have left any value behind, so its
        // refusal counts as disabled.
        if (!m_pPage || !m_pPage->OnUpdatePageCommand(id, enabled))
            enabled = false;
        state.enabled = enabled;
        return true;
    }
    default:
        return false;
    }
}

// Named messages not listed here go on to the base class like other events.
bool CBlockDocView::event(QEvent* event)
{
    if (event->type() == platform::CNamedMessageEvent::EventType()) {
        const auto* message = static_cast<platform::CNamedMessageEvent*>(event);
        if (message->Message() == SetSelOnTreeMessage()) {
            OnSetSelOnTree(message->WParam(), message->LParam());
            return true;
        }
        if (message->Message() == ChangeControlMessage()) {
            OnChangeControl();
            return true;
        }
        if (message->Message() == ChangeEnlargeMessage()) {
            OnChangeEnlarge();
            return true;
        }
        if (message->Message() == CommandMessage()) {
            // The command number travels in the first parameter. The message counts as handled
            // whatever OnCommand answers.
            OnCommand(int(message->WParam()));
            return true;
        }
    }
    return CBaseView::event(event);
}

// ---------------------------------------------------------------------------------------------
// Blocks and the tree

void CBlockDocView::TreeSelChanged()
{
    CTraceScope scope(TraceClass() + QStringLiteral("::TreeSelChanged"));
    QTreeView* tree = m_pDocument ? m_pDocument->BlockTreeWindow() : nullptr;
    auto* model = tree ? qobject_cast<CBlockTreeModel*>(tree->model()) : nullptr;
    if (!model || !m_pPage)
        return;
    HBLOCKITEM item = model->ItemFromIndex(tree->currentIndex());
    // A tree item without a block of its own leaves the page where it is.
    CDataBlock* block = item ? m_pDocument->GetBlockFromItem(item) : nullptr;
    if (!block)
        return;
    // Must run before the scrolling, which reads the highlight of the page shown by then.
    m_pPage->GoToBlock(block);
    EnsureColorRectVisible();
}

void CBlockDocView::EnsureColorRectVisible()
{
    const CBlockPageData* page = m_pPage ? m_pPage->CurPageData() : nullptr;
    QWidget* pageWidget = m_pPageWidget.data();
    if (!page || !pageWidget || page->m_rcColor.isEmpty())
        return;
    // The highlight on the canvas: the scroll position counts in canvas coordinates.
    const QRect rect = page->m_rcColor.translated(pageWidget->pos());
    QScrollBar* bar = verticalScrollBar();
    const int position = bar->value();
    const int height = viewport()->height();
    const int gap = g_nPageMargin;
    // A highlight above the view is brought a gap below its top edge: a top of 100 with a gap of
    // 11 scrolls to 89. One starting below it is brought up to the bottom edge: with a step of
    // 600, a maximum of 1000 and a bottom of 900 the bar goes to 911 - 600 = 311. The bounds keep
    // both within the canvas.
    if (rect.top() < position)
        bar->setValue(std::max(rect.top() - gap, 0));
    else if (rect.top() > position + height)
        bar->setValue(std::min(rect.bottom() + gap, bar->maximum() + bar->pageStep()) - bar->pageStep());
}

void CBlockDocView::EnsurePageRectVisible(const QRect& rect)
{
    QWidget* pageWidget = m_pPageWidget.data();
    if (!pageWidget || !rect.isValid())
        return;
    // The page's rectangle on the canvas, whose coordinates the scroll bars count in. One seen
    // whole stays where it is; another comes into the middle of the view (as far as it scrolls).
    const QRect onCanvas = rect.translated(pageWidget->pos());
    const QSize visible = viewport()->size();
    if (QRect(ScrollPosition(), visible).contains(onCanvas))
        return;
    // ensureVisible takes distances from a centre point. In a view of 800 by 600 a rectangle of
    // 200 by 100 gets margins of 300 and 250, so the distances are 400 and 300, half the view each
    // way, which centres it. A rectangle larger than the view gets no margin.
    const int xMargin = std::max(0, (visible.width() - onCanvas.width()) / 2);
    const int yMargin = std::max(0, (visible.height() - onCanvas.height()) / 2);
    ensureVisible(onCanvas.center().x(), onCanvas.center().y(), onCanvas.width() / 2 + xMargin,
                  onCanvas.height() / 2 + yMargin);
}

// Only the block ID is used to select; the caret goes no further than the trace. Without a page
// window the answer is 0.
int CBlockDocView::OnSetSelOnTree(std::uintptr_t blockId, std::intptr_t caret)
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnSetSelOnTree"), u"Params: %d, %d", int(blockId), int(caret));
    return m_pPage ? m_pPage->SetSelOnTree(int(blockId)) : 0;
}

void CBlockDocView::OnChangeEnlarge()
{
    // The old offsets belong to the old page size, so the view returns to the corner before the
    // forced zoom.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    SetEnlarge(true);
}

// Finds the page from which the layout no longer matches the document by comparing block IDs from
// the end backwards, down to the shown page. With pages {1,2} and {3,4}, page 0 shown and the
// document now 1,2,5,3,4, blocks 4 and 3 match, then 2 meets 5 and page 0 is returned. -1 means no
// difference was met in the compared pages, or that there is nothing to compare.
int CBlockDocView::GetChangedPage()
{
    CTraceScope scope(TraceClass() + QStringLiteral("::GetChangedPage"));
    if (!m_pPage || !m_pDocument)
        return -1;
    const int count = m_pPage->PageCount();
    const int current = m_pPage->CurPage();
    if (current < 0 || current >= count)
        return -1;
    const std::vector<CDataBlock*>& blocks = m_pDocument->m_DataBlocks;
    // Signed, so that it can run below zero once the document's blocks are used up.
    qsizetype next = qsizetype(blocks.size()) - 1;
    for (int index = count - 1; index >= current; --index) {
        const CBlockPageData* page = m_pPage->PageAt(index);
        if (!page || page->m_Blocks.empty())
            continue;
        // A page record may name blocks deleted since it was laid out: its blocks are known by
        // the IDs they had then, never by reading them.
        std::unordered_map<const CDataBlock*, int> idOf;
        // The map turned round, from block to ID. The pointers serve only as keys and are not
        // followed.
        for (auto it = page->m_BlockMap.constBegin(); it != page->m_BlockMap.constEnd(); ++it)
            idOf.emplace(it.value(), it.key());
        for (auto it = page->m_Blocks.rbegin(); it != page->m_Blocks.rend(); ++it) {
            // More laid-out blocks than the document has: the pages from the shown one on.
            if (next < 0)
                return current;
            const auto id = idOf.find(*it);
            // Only the document's own block is read here, as it is known to exist. A block absent
            // from the page's map counts as a difference.
            if (id == idOf.end() || id->second != blocks[size_t(next)]->ID)
                return index;
            --next;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The address dialog

void CBlockDocView::OnBtnClickedAdress()
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnBtnClickedAdress"));
    // The dialog runs its own event loop, in which the same command can arrive again; the flag
    // keeps a second dialog from opening.
    if (AddressDialogOpen() || !m_pPage || !m_pDocument)
        return;
    BlockViewFlagGuard open(AddressDialogOpen());
    // The page or its body may be destroyed while the dialog is open; these pointers then become
    // null and are tested before use.
    QPointer<QWidget> pageWidget = m_pPageWidget.data();
    CRichEditCtrlX* body = m_pPage->BodyCtrl();
    QPointer<CRichEditCtrlX> bodyGuard = body;
    // Anchor and position are kept apart so that a selection made backwards comes back the same
    // way round.
    const int anchor = body ? body->textCursor().anchor() : 0;
    const int position = body ? body->textCursor().position() : 0;
    QPoint at = mapToGlobal(rect().center());
    if (body) {
        QTextCursor start = body->textCursor();
        start.setPosition(body->textCursor().selectionStart());
        // With a body the dialog opens at its right edge, level with the line where the selection
        // starts; otherwise at the middle of the view.
        at = body->mapToGlobal(QPoint(body->width(), body->cursorRect(start).top()));
    }
    CSzerCtrl* control = m_pPage->GetSelControl();
    // Types 5 and 9 are the ones that open the dialog, and only 9 lets the country be edited.
    if (!control || (control->Type != 5 && control->Type != 9))
        return;
    auto* address = dynamic_cast<CSzerCtrlAddress*>(control);
    if (!address)
        return;
    // The control is found again by its block and ID after the dialog: the page may have been
    // laid out anew meanwhile.
    const int blockId = control->BlockID;
    const int controlId = control->ID;
    const bool countryEditable = control->Type == 9;

    CTagoltcimPropertyDlg dialog(at.x(), at.y(), this);
    dialog.LoadAddress(address->GetAddress(false));
    dialog.AllowCountryEdit(countryEditable);
    if (dialog.DoModal() == platform::IDOK) {
        XMLNode* element = dialog.StoreAddress();
        // A block deleted meanwhile gives null here; the target then stays null and the entered
        // address is dropped.
        CDataBlock* block = m_pDocument->m_DataMap.value(blockId);
        CSzerCtrlAddress* target = nullptr;
        if (block)
            for (CSzerCtrl* candidate : std::as_const(block->Controls))
                if (candidate->ID == controlId) {
                    target = dynamic_cast<CSzerCtrlAddress*>(candidate);
                    break;
                }
        if (element && target) {
            const XMLTree& xml = XMLTree::Shared();
            // The stored element may be the address itself or a wrapper around it, in which case
            // the inner element is looked for.
            if (element->GetName() == kTagoltCimElement) {
                target->SetAddress(element);
            } else {
                XMLNode* inner = nullptr;
                if (xml.FindNode(element, inner, QStringLiteral("TagoltCím")) == 0 && inner)
                    target->SetAddress(inner);
            }
            m_pDocument->SetModifiedFlag(true);
        }
    }
    if (!pageWidget || !m_pPage)
        return;
    // Runs after a cancelled dialog too, and the caret is put back below in both cases.
    m_pPage->UpdateControlValue(nullptr);
    if (bodyGuard) {
        QTextCursor cursor = bodyGuard->textCursor();
        // The character count includes the closing paragraph mark, so "abc" counts 4 and its last
        // valid position is 3. The new text may be shorter than the old, hence the clamping.
        const int end = int(bodyGuard->document()->characterCount()) - 1;
        cursor.setPosition(std::clamp(anchor, 0, std::max(0, end)));
        // KeepAnchor moves only the caret end, which rebuilds the selection from the anchor set
        // just before.
        cursor.setPosition(std::clamp(position, 0, std::max(0, end)), QTextCursor::KeepAnchor);
        bodyGuard->setTextCursor(cursor);
    }
}

// ---------------------------------------------------------------------------------------------
// The marker-free copy of a block

int CBlockDocView::OnChangeControl()
{
    CTraceScope scope(TraceClass() + QStringLiteral("::OnChangeControl"));
    const CBlockPageData* page = m_pPage ? m_pPage->CurPageData() : nullptr;
    CDataBlock* block = page ? page->m_pSelBlock : nullptr;
    if (!block)
        return 0;
    // A temporary control takes the block's contents, so the one on the page is not touched.
    auto* edit = new CRichEditCtrlX(this);
    edit->setObjectName(QStringLiteral("11121"));
    if (blockrender::PrepareTmpEdit(m_pDocument, block, edit, this)) {
        QString rtf;
        QString text;
        edit->StreamOutString(rtf, SF_RTF);
        edit->StreamOutString(text, SF_TEXT);
        auto* data = new QMimeData;
        // The RTF goes out as bytes of code page 1250, the plain text as Unicode; the program
        // pasting picks the form it understands.
        data->setData(QStringLiteral("text/rtf"), platform::WideToCp1250(rtf));
        data->setText(text);
        // The clipboard takes ownership of the data, so it is not deleted here. When the
        // preparation fails, the clipboard keeps what it held.
        QApplication::clipboard()->setMimeData(data);
    }
    // Deleted on both paths; as a child of the view it would otherwise stay until the view closes,
    // one more for each copy.
    delete edit;
    return 0;
}
