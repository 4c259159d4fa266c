// The page window: display, zoom, text size, tooltips, page changes and its update rules.

#include "pages/KvrEditorPageDlg.h"

#include "config/pickers/TreePickers.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "widgets/ColorEdit.h"
#include "core/GeneralHelpers.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "pages/PageDialogs.h"
#include "platform/NamedMessages.h"
#include "widgets/CPrintInfoEx.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QChildEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>

const char* const kMimeRichText = "text/rtf";

namespace {

// One zoom change at a time in the whole program: a nested SetEnlarge of any page window returns.
bool g_bPageWndEnlarging = false;

// The flag for the lifetime of the scope, also when an exception leaves it.
class PageWndEnlargeGuard
{
public:
    PageWndEnlargeGuard() { g_bPageWndEnlarging = true; }
    ~PageWndEnlargeGuard() { g_bPageWndEnlarging = false; }
    PageWndEnlargeGuard(const PageWndEnlargeGuard&) = delete;
    PageWndEnlargeGuard& operator=(const PageWndEnlargeGuard&) = delete;
};

constexpr int kPageWndSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24};
constexpr int kPageWndSizeCount = int(sizeof(kPageWndSizes) / sizeof(kPageWndSizes[0]));
constexpr int kPageWndTipWidth = 250;
constexpr int kPageWndTipMs = 10000;

bool PageWndHasTip(const CVyxCtrl* control)
{
    const int t = control->m_nType;
    return t != kVyxStatic && t != kVyxGroup && t != kVyxPicture && t != kVyxDialog && !control->m_strToolTip.isEmpty();
}

// Breaks the tip into lines of at most the width (words kept whole where they fit).
QString PageWndWrapTip(const QString& text)
{
    const QFontMetrics metrics(QToolTip::font());
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ')) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > kPageWndTipWidth) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines << line;
    }
    return lines.join(u'\n');
}

int PageWndChangeEnlargeMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEENLARGE"));
    return message;
}

} // namespace

CKvrEditorPageDlg::CKvrEditorPageDlg(CKvrEditorView* view, QWidget* parent)
    : QWidget(parent)
    , m_pView(view)
    , m_dZoom(g_dZoom)
{
    setObjectName(QStringLiteral("KvrEditorPageDlg"));
    // Every pixel is painted by the page: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    (void)PageWndChangeEnlargeMessage();
    m_pTracker = std::make_unique<CKvrEditorTracker>();
    InstallDesignerHooks();
}

CKvrEditorPageDlg::~CKvrEditorPageDlg()
{
    // The designer's selection is detached from the window that goes.
    if (m_hooks.clearSelection)
        m_hooks.clearSelection();
    // In every mode: the grids let go of what this window showed (the document server's
    // inspection fills them in filling mode too), so no row of a closed form stays.
    ClearDesignerGridsOfThisWindow();
    // The pages outlive the window: they must not keep pointing at it, nor at the in-place
    // editors that go with it as its children.
    if (m_pDocument) {
        for (auto* list : {&m_pDocument->m_DesignerPages, &m_pDocument->m_DocumentPages})
            for (CDocPageSettings* page : *list) {
                for (int i = 0; i < page->GetControlCount(); ++i)
                    if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(page->GetControl(i)); edit && edit->m_pEditor)
                        edit->CloseEditor();
                page->SetParentWnd(nullptr);
            }
        if (m_pDocument->GetFirstPageWindow() == this)
            m_pDocument->SetFirstPageWindow(nullptr);
    }
    QToolTip::hideText();
}

// ---- IPageWindow

CVyxCtrl* CKvrEditorPageDlg::GetControl(std::uint16_t id) const
{
    return m_pCurPage ? m_pCurPage->FindControlByID(id) : nullptr;
}

bool CKvrEditorPageDlg::EndEdit(bool cancel)
{
    // No field is edited any more: the next Tab starts from the keyboard control.
    const QPointer<QWidget> self(this);
    // The open popup of the page goes, else the open picker: hidden now, destroyed once the
    // event that ended the edit is done (the popup may be the one reporting), and forgotten.
    if (QWidget* popup = m_pEditorWnd ? m_pEditorWnd.data() : static_cast<QWidget*>(m_pPickerWnd.data())) {
        // A picker window the user worked in leaves the keyboard with this window, not with
        // nobody (the window manager may not hand it back).
        const bool hadKeyboard = popup->isWindow() && popup->isActiveWindow();
        popup->hide();
        popup->deleteLater();
        if (hadKeyboard && window()) {
            window()->activateWindow();
            setFocus(Qt::OtherFocusReason);
        }
        if (m_pEditorWnd)
            m_pEditorWnd = nullptr;
        else
            m_pPickerWnd = nullptr;
    }
    CVyxCtrl* edited = m_pCurrentControl;
    m_pCurrentControl = nullptr;
    if (!m_pCurPage)
        return true;
    if (m_hooks.endEdit)
        return m_hooks.endEdit(m_pCurPage, m_nCurPage, cancel);
    if (!m_pDocument)
        return true;
    const bool result = EndPageEdits(cancel);
    if (!self)
        return result;
    // The structure the designer's tree shows is the page's again; the edited field is checked
    // in the frame's error pane (looked up again: the edit's follow-ups may have removed it).
    if (g_bDesignerMode)
        SaveNodeStruct(false);
    if (edited && m_pErrorPane && m_pCurPage
        && std::find(m_pCurPage->m_Controls.begin(), m_pCurPage->m_Controls.end(), edited) != m_pCurPage->m_Controls.end())
        m_pErrorPane->CheckControl(edited);
    // A refused end keeps the reopened date editor's focus.
    if (result)
        setFocus();
    return result;
}

bool CKvrEditorPageDlg::EndPageEdits(bool cancel)
{
    // The page's field edits end and their follow-ups run under the paint lock.
    const bool wasLocked = m_paintLock.IsLocked(this);
    m_paintLock.Lock(this);
    bool ended = false;
    try {
        ended = m_pDocument->EndPageEdit(m_pCurPage, m_nCurPage, cancel);
    } catch (...) {
        if (!wasLocked)
            m_paintLock.Unlock(this, false);
        throw;
    }
    if (!wasLocked)
        m_paintLock.Unlock(this, false);
    update();
    // Refused because the user chose to correct a date: its editor is back, ready for typing.
    if (!ended && !g_bDesignerMode)
        ReopenDateToCorrect();
    return ended;
}

void CKvrEditorPageDlg::SetCurrentPageModified(bool modified)
{
    if (g_bDesignerMode && m_hooks.setProperties)
        m_hooks.setProperties();
    if (!m_pCurPage)
        return;
    // The page's flags, its page-bar button and the document's modified flag.
    SetPageModified(m_pCurPage, m_nCurPage, modified ? 1 : 0);
    m_pCurPage->m_bChanged = true;
}

int CKvrEditorPageDlg::ScaleFontHeightFor(int height, bool shift, int command, int dpiY, bool designer)
{
    if (designer || height > 0)
        return height;
    int points = -vyxgeom::MulDiv(height, 72, 96);
    if (dpiY != 96)
        points = vyxgeom::MulDiv(points, dpiY, 96);
    int index = 0;
    while (index < kPageWndSizeCount && kPageWndSizes[index] < points)
        ++index;
    if (index == kPageWndSizeCount)
        return height;
    if (shift) {
        const int step = std::clamp(command, int(kCmdTextSmallest), int(kCmdTextLargest)) - kCmdTextNormal;
        index = std::clamp(index + step, 0, kPageWndSizeCount - 1);
    }
    return -vyxgeom::MulDiv(kPageWndSizes[index], 96, 72);
}

int CKvrEditorPageDlg::ScaleFontHeight(int height, bool applyTextSize) const
{
    return ScaleFontHeightFor(height, applyTextSize, m_nTextSize, logicalDpiY(), g_bDesignerMode);
}

void CKvrEditorPageDlg::InvalidateRect(const CVyxRect& rect, bool erase)
{
    (void)erase; // the page paints every pixel
    update(rect.Normalized().ToQRect());
}

void CKvrEditorPageDlg::SendCommand(int commandId)
{
    if (OnLookupCommand(commandId) || OnEditorCommand(commandId))
        return;
    if (m_hooks.command)
        m_hooks.command(commandId);
}

void CKvrEditorPageDlg::OnKeyDown(int key, int repeat, int flags)
{
    if (m_hooks.keyDown)
        m_hooks.keyDown(key, repeat, flags);
    if (m_pCurPage && !g_bDesignerMode)
        OnKeyDownInNormalMode(key, flags);
    else if (m_pCurPage && g_bDesignerMode)
        OnKeyDownInDesignerMode(key, flags);
}

void CKvrEditorPageDlg::ChangeRect(CVyxCtrl* control)
{
    if (m_hooks.changeRect)
        m_hooks.changeRect(control);
}

// ---- zoom

QSize CKvrEditorPageDlg::PageSizeInPixels(double widthHm, double heightHm, int dpiX, int dpiY, double zoom)
{
    // A page without a size (or with an unusable one) is A4.
    double paperW = 0;
    double paperH = 0;
    CDocPageSettings::PaperSizeOf(widthHm, heightHm, paperW, paperH);
    const double w = vyxgeom::RoundHalfAway(std::min(paperW, 2e9));
    const double h = vyxgeom::RoundHalfAway(std::min(paperH, 2e9));
    if (!std::isfinite(zoom) || zoom <= 0)
        zoom = 1.0;
    const auto side = [&](double hm, int dpi) {
        const double device = std::round(hm * (dpi > 0 ? dpi : 96) / 2540.0) * zoom;
        const double rounded = device < 0 ? -std::floor(-device + 0.5) : std::floor(device + 0.5);
        return int(std::clamp(rounded, 0.0, double(QWIDGETSIZE_MAX)));
    };
    return {side(w, dpiX), side(h, dpiY)};
}

namespace {

// Whether the page window takes the keyboard focus after a zoom. The zoom reaches the page
// windows of every open form, and a window of a background tab counts as visible: focused, it
// would bring its tab to the front. Inside a document window only the window that holds the
// focus already takes it; the frame gives the focus to the active window's view.
bool PageWndTakesZoomFocus(const QWidget* page)
{
    if (!page->isVisible())
        return false;
    const QWidget* sub = page->parentWidget();
    while (sub && !qobject_cast<const QMdiSubWindow*>(sub))
        sub = sub->parentWidget();
    if (!sub)
        return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == sub || sub->isAncestorOf(focus));
}

} // namespace

void CKvrEditorPageDlg::SetEnlarge(bool force)
{
    if (m_paintLock.IsLocked(this) || g_bPageWndEnlarging)
        return;
    PageWndEnlargeGuard guard;
    if (!m_pCurPage)
        return;
    if (!force && m_dZoom == g_dZoom)
        return;

    m_paintLock.Lock(this);
    if (m_pView) {
        m_pView->horizontalScrollBar()->setValue(0);
        m_pView->verticalScrollBar()->setValue(0);
    }
    m_dZoom = g_dZoom;
    const QSize size = PageSizeInPixels(m_pCurPage->m_fPaperWidth, m_pCurPage->m_fPaperHeight, logicalDpiX(),
                                        logicalDpiY(), m_dZoom);
    const bool changed = size != this->size();
    if (changed) {
        ++m_nResizes;
        setGeometry(0, 0, size.width(), size.height());
    } else {
        move(0, 0);
    }
    if (m_pView)
        m_pView->LayoutPage(changed);
    if (PageWndTakesZoomFocus(this))
        setFocus();
    // Unlocked without its own repaint: the one redraw follows once zoom and selection are in place.
    m_paintLock.Unlock(this, false);
    m_pCurPage->SetZoom(m_dZoom);
    if (m_hooks.changeRect)
        for (CVyxCtrl* control : m_pCurPage->m_Controls)
            if (control->m_bSelected)
                m_hooks.changeRect(control);
    repaint();
}

// ---- painting

void CKvrEditorPageDlg::paintEvent(QPaintEvent* event)
{
    if (m_paintLock.IsLocked(this))
        return;
    if (m_pCurPage)
        m_pCurPage->SetRequired();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    DrawPage(painter, nullptr, nullptr);
}

void CKvrEditorPageDlg::DrawPage(QPainter& painter, const CPrintInfoEx* info, CDocPageSettings* page)
{
    if (!page)
        page = m_pCurPage;
    painter.setBackground(Qt::white);
    const QPaintDevice* device = painter.device();
    const bool printer = device && device->devType() == QInternal::Printer;
    const bool preview = info && info->m_bPreview;
    if (printer || preview) {
        if (page)
            page->DrawBackground(painter, preview, this);
        return;
    }
    // The screen: Qt's backing store is the off-screen bitmap, copied to the screen once.
    ++m_nPaints;
    painter.fillRect(rect(), Qt::white);
    if (page)
        page->DrawBackground(painter, false, this);
    if (g_bDesignerMode && m_hooks.drawSelection)
        m_hooks.drawSelection(painter);
}

// ---- text size

void CKvrEditorPageDlg::OnTextSizeCommand(int command)
{
    if (command >= kCmdTextSmallest && command <= kCmdTextLargest)
        m_nTextSize = command;
    else if (command == kCmdTextGrow)
        m_nTextSize = std::min(m_nTextSize + 1, int(kCmdTextLargest));
    else if (command == kCmdTextShrink)
        m_nTextSize = std::max(m_nTextSize - 1, int(kCmdTextSmallest));
    else
        return;
    if (m_pDocument)
        m_pDocument->m_nTextSize = m_nTextSize; // saved with the document
    ApplyTextSize();
    repaint();
}

void CKvrEditorPageDlg::SetTextSizeCommand(int command)
{
    m_nTextSize = std::clamp(command, int(kCmdTextSmallest), int(kCmdTextLargest));
    if (m_pDocument)
        m_pDocument->m_nTextSize = m_nTextSize;
    ApplyTextSize();
    update();
}

void CKvrEditorPageDlg::ApplyTextSize()
{
    if (!m_pCurPage)
        return;
    // The open editors take the font of their control at the new size.
    for (CVyxCtrl* control : m_pCurPage->m_Controls) {
        if (control->m_nType == kVyxMultiEdit) {
            if (auto* multi = dynamic_cast<CVyxCtrlEditMulti*>(control); multi && multi->m_pEditor)
                multi->SetEditFont(static_cast<const CLogFont*>(nullptr));
            continue;
        }
        if (control->m_nType == kVyxCombo) {
            if (auto* combo = dynamic_cast<CVyxCtrlCombo*>(control); combo && combo->InPlaceCombo())
                combo->SetEditFont(nullptr);
            continue;
        }
        if (control->m_nType != kVyxEdit)
            continue;
        auto* edit = static_cast<CVyxCtrlEdit*>(control);
        if (edit->m_pEditor) {
            const int height = int(std::trunc(ScaleFontHeight(edit->m_lf.lfHeight, true) * edit->m_dZoom));
            edit->m_pEditor->setFont(edit->MakeFont(height));
        }
    }
    // Multi-line text fields (editor style ES_MULTILINE) without an open editor are laid out
    // again at the new size.
    constexpr std::uint32_t kPageWndEsMultiline = 0x0004;
    for (CVyxCtrl* control : m_pCurPage->m_Controls) {
        if (control->m_nType != kVyxEdit || !(control->m_dwStyle & kPageWndEsMultiline)
            || static_cast<CVyxCtrlEdit*>(control)->m_pEditor)
            continue;
        const QString value = control->GetValue();
        if (!value.isEmpty())
            control->SetFullValue(value);
    }
}

// ---- tooltips

void CKvrEditorPageDlg::AddToolTips()
{
    m_toolIds.clear();
    if (!m_pCurPage)
        return;
    for (CVyxCtrl* control : m_pCurPage->m_Controls)
        if (PageWndHasTip(control))
            m_toolIds.push_back(control->GetId());
}

void CKvrEditorPageDlg::RemoveToolTips()
{
    m_toolIds.clear();
    QToolTip::hideText();
}

QString CKvrEditorPageDlg::ToolTipAt(const QPoint& point, QRect* rect) const
{
    if (!m_pCurPage)
        return {};
    for (std::uint16_t id : m_toolIds) {
        const CVyxCtrl* control = m_pCurPage->FindControlByID(id);
        if (!control || !PageWndHasTip(control))
            continue;
        // The rectangle of now, not of when the tool was registered: the zoom may have changed.
        const QRect r = control->GetRect().Normalized().ToQRect();
        if (r.contains(point)) {
            if (rect)
                *rect = r;
            return control->m_strToolTip;
        }
    }
    return {};
}

bool CKvrEditorPageDlg::event(QEvent* e)
{
    // The in-place editors opened on the page are watched for the page's own keys.
    if (e->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(e)->child();
        if (child && child->isWidgetType())
            child->installEventFilter(this);
    }
    if (HandleDesignerEvent(e) || HandleInputEvent(e) || HandlePageCommandMessage(e))
        return true;
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        QRect r;
        const QString text = ToolTipAt(help->pos(), &r);
        if (text.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), PageWndWrapTip(text), this, r, kPageWndTipMs);
        }
        return true;
    }
    if (e->type() == platform::CNamedMessageEvent::EventType()) {
        auto* message = static_cast<platform::CNamedMessageEvent*>(e);
        if (message->Message() == PageWndChangeEnlargeMessage()) {
            if (m_pView) {
                m_pView->horizontalScrollBar()->setValue(0);
                m_pView->verticalScrollBar()->setValue(0);
            }
            SetEnlarge(true);
            return true;
        }
    }
    return QWidget::event(e);
}

void CKvrEditorPageDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // A page is no dialog: Enter and Escape close nothing.
        event->accept();
        OnKeyDown(event->key(), 1, int(event->modifiers()));
        return;
    default: {
        // A key the page acts on stops here; only the others reach the view, which scrolls.
        // Judged before the key runs: the key itself may change the selection.
        const bool consumed = KeyConsumed(event->key(), event->modifiers());
        OnKeyDown(event->key(), 1, int(event->modifiers()));
        if (consumed) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    }
}

bool CKvrEditorPageDlg::KeyConsumed(int key, Qt::KeyboardModifiers modifiers) const
{
    if (!m_pCurPage)
        return false;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (!g_bDesignerMode)
        return false;
    const bool selected = m_hooks.selectionCount && m_hooks.selectionCount() > 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return selected;
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_F5:
        return true;
    case Qt::Key_C:
        return (modifiers & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

void CKvrEditorPageDlg::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    QWidget::enterEvent(event);
}

void CKvrEditorPageDlg::leaveEvent(QEvent* event)
{
    m_bHover = false;
    QWidget::leaveEvent(event);
}

// ---- scrolling into view

bool CKvrEditorPageDlg::CalcScrollDistances(const QRect& rect, const QRect& ref, bool hasVScroll, bool hasHScroll,
                                            int edge, int scrollBarExtent, QSize& distance)
{
    if (ref.contains(rect.topLeft()) && ref.contains(rect.bottomRight()))
        return false;
    int dx = rect.left() < ref.left() ? 0 : std::max(0, rect.right() - ref.right());
    int dy = rect.top() < ref.top() ? 0 : std::max(0, rect.bottom() - ref.bottom());
    if (dx > 0 && hasVScroll && scrollBarExtent > 0)
        dx += 2 * edge + scrollBarExtent;
    if (dy > 0 && hasHScroll && scrollBarExtent > 0)
        dy += 2 * edge + scrollBarExtent;
    distance = QSize(dx, dy);
    return dx != 0 || dy != 0;
}

bool CKvrEditorPageDlg::CalcScrollToShow(const QRect& screenRect, QSize& distance) const
{
    // The reference is the MDI area that holds the view (the view itself without one).
    QWidget* reference = m_pView ? static_cast<QWidget*>(m_pView) : const_cast<CKvrEditorPageDlg*>(this);
    for (QWidget* w = reference; w; w = w->parentWidget())
        if (w->inherits("QMdiArea")) {
            reference = w;
            break;
        }
    const QRect ref(reference->mapToGlobal(QPoint(0, 0)), reference->size());
    const bool v = m_pView && m_pView->verticalScrollBar()->isVisible();
    const bool h = m_pView && m_pView->horizontalScrollBar()->isVisible();
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return CalcScrollDistances(screenRect, ref, v, h, edge, extent, distance);
}

void CKvrEditorPageDlg::ScrollByDistance(const QSize& distance)
{
    if (!m_pView)
        return;
    m_pView->horizontalScrollBar()->setValue(m_pView->horizontalScrollBar()->value() + distance.width());
    m_pView->verticalScrollBar()->setValue(m_pView->verticalScrollBar()->value() + distance.height());
}

bool CKvrEditorPageDlg::IsCtrlKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// ---- pages

void CKvrEditorPageDlg::ShowCaption()
{
    if (m_pView)
        m_pView->ShowCaption();
}

bool CKvrEditorPageDlg::ChangePage(int index, bool force, bool selectHead)
{
    if (!m_pDocument)
        return false;
    m_paintLock.UnlockAll();
    CVyxCtrlGroup::CloseFootNoteDlg(); // a group's footnote belongs to the page it was opened on
    if (m_pCurPage && !force && index == m_nCurPage) {
        m_pCurPage->SetParentWnd(this);
        ShowCaption();
        update();
        if (m_hooks.setProperties)
            m_hooks.setProperties();
        return true;
    }
    if (!EndEdit(false))
        return false;

    // Window updates of the view stay off until the new page is in place (also on a throw).
    QWidget* frozen = m_pView ? static_cast<QWidget*>(m_pView) : static_cast<QWidget*>(this);
    const bool wasEnabled = frozen->updatesEnabled();
    frozen->setUpdatesEnabled(false);
    struct UpdatesBack
    {
        QWidget* w;
        bool enabled;
        ~UpdatesBack() { w->setUpdatesEnabled(enabled); }
    } updatesBack{frozen, wasEnabled};

    m_paintLock.Lock(this);
    QPoint scroll;
    if (m_pView) {
        scroll = QPoint(m_pView->horizontalScrollBar()->value(), m_pView->verticalScrollBar()->value());
        m_pView->horizontalScrollBar()->setValue(0);
        m_pView->verticalScrollBar()->setValue(0);
    }
    if (m_hooks.clearSelection)
        m_hooks.clearSelection();

    const bool hadPage = m_pCurPage != nullptr;
    int oldOrientation = 0;
    if (m_pCurPage) {
        RemoveToolTips();
        oldOrientation = m_pCurPage->m_nOrientation;
        if (m_hooks.pageButton)
            m_hooks.pageButton(m_nCurPage, false);
    }
    if (m_hooks.clearSelection)
        m_hooks.clearSelection();
    m_nCurPage = index;
    m_pCurPage = m_pDocument->GetPage(m_nCurPage);
    m_pCurrentControl = nullptr;
    m_pKeyboardControl = nullptr;
    if (!m_pCurPage) {
        m_paintLock.Unlock(this, false);
        // No such page (the last one deleted): the grids let go of the page shown before, and
        // the caption no longer names it.
        if (m_hooks.setProperties)
            m_hooks.setProperties();
        ShowCaption();
        update();
        return false;
    }
    m_pCurPage->SetZoom(m_dZoom);
    m_pCurPage->SetParentWnd(this);
    if (m_pView) {
        m_pView->horizontalScrollBar()->setValue(scroll.x());
        m_pView->verticalScrollBar()->setValue(scroll.y());
    }
    AddToolTips();
    if (!hadPage || oldOrientation != m_pCurPage->m_nOrientation) {
        m_paintLock.Unlock(this, false);
        SetEnlarge(true);
        m_paintLock.Lock(this);
    }
    if (m_hooks.pageButton)
        m_hooks.pageButton(m_nCurPage, true);
    else
        m_pDocument->MarkCurrentPageButton(m_nCurPage);
    if (selectHead && m_pDocument->IsCompanyFormDocument() && m_hooks.selectHead)
        m_hooks.selectHead(m_pCurPage);
    ShowCaption();
    if (m_bShowTabOrder) {
        m_bShowTabOrder = false;
        m_nTabOrderCounter = 0;
    }
    if (m_hooks.setProperties)
        m_hooks.setProperties();
    m_pCurPage->CheckXml();
    m_paintLock.Unlock(this, false);
    update();
    if (g_bDesignerMode && m_hooks.loadNodeStruct)
        m_hooks.loadNodeStruct();
    return true;
}

void CKvrEditorPageDlg::ChangePageCmd(int command, bool selectHead)
{
    if (!m_pDocument)
        return;
    const int n = command - kCmdPageBase;
    if (g_bDesignerMode || CompareVersions(m_pDocument->m_strVersion, QStringLiteral("1.1.3")) < 0) {
        ChangePage(n, false, selectHead);
        return;
    }
    if (n < 0 || n > 0xFFFF)
        return;
    const int index = m_pDocument->GetPageIdxFromCmd(std::uint16_t(n));
    if (index >= 0)
        ChangePage(index, false, selectHead);
}

void CKvrEditorPageDlg::InitialUpdate()
{
    if (!m_pDocument)
        return;
    for (auto* list : {&m_pDocument->m_DesignerPages, &m_pDocument->m_DocumentPages})
        for (CDocPageSettings* page : *list)
            page->SetParentWnd(this);
    m_pDocument->SetFirstPageWindow(this);
    PrepareCompanyForm();
    // The text size the document was saved with (read before this window existed).
    if (m_pDocument->m_nTextSize >= kCmdTextSmallest && m_pDocument->m_nTextSize <= kCmdTextLargest)
        m_nTextSize = m_pDocument->m_nTextSize;
    m_nCurPage = m_pDocument->m_nCurrentPage;
    m_pCurPage = m_pDocument->GetPage(m_nCurPage);
    AddToolTips();
    SetEnlarge(true);
    ChangePage(m_nCurPage, false, true);
    EndEdit(false);
    if (g_bDesignerMode && m_hooks.loadNodeStruct)
        m_hooks.loadNodeStruct();
    if (isVisible() && QGuiApplication::platformName() != u"offscreen")
        QCursor::setPos(mapToGlobal(rect().center()));
}

// ---- update rules and commands (one rule per command)

namespace {

bool PageWndClipboardHas(const char* mime)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(mime));
}

} // namespace

bool CKvrEditorPageDlg::UpdateCommand(int command, CCmdState& state) const
{
    const int selected = m_hooks.selectionCount ? m_hooks.selectionCount() : 0;
    state.checked = -1;
    switch (command) {
    case kCmdEditCopy:
        state.enabled = selected > 0;
        return true;
    case kCmdEditCut:
        state.enabled = g_bDesignerMode && selected > 0;
        return true;
    case kCmdEditPaste:
        state.enabled = PageWndClipboardHas(kMimeScreenDesigner)
                        || (g_bDesignerMode && PageWndClipboardHas(kMimeRichText));
        return true;
    case kCmdEditSelectAll:
        state.enabled = g_bDesignerMode && m_pCurPage && m_pCurPage->GetControlCount() > 0;
        return true;
    case kCmdEditFind:
        OnUpdateEditFind(state);
        return true;
    case kCmdBtnCourt:
    case kCmdBtnSignpath:
    case kCmdBtnChamber:
    case kCmdBtnNotary:
    case kCmdBtnTree:
    case kCmdBtnMelleklet:
    case kCmdCheckSection:
    case kCmdDeleteSection:
    case kCmdCopyPersonIndex:
    case kCmdPastePersonIndex:
    case kCmdCopyCompanyId:
    case kCmdPasteCompanyId:
    case kCmdResetSelectedSubhead:
        return UpdatePageCommand(command, state);
    case kCmdResetObjectIds:
        state.enabled = g_bDesignerMode;
        return true;
    case kCmdDeleteCurrentPage:
        state.enabled = !(m_pView && m_pView->IsPrintPreview()) && m_pDocument && !m_pDocument->m_bReadOnly
                        && !m_pDocument->m_bLegacy && !g_bDesignerMode && m_pCurPage && m_pCurPage->m_bModified;
        // A company form's first page stays while its company-data view is open.
        if (auto* company = dynamic_cast<const CKvrEditorDocCbVb*>(m_pDocument))
            state.enabled = state.enabled && company->IsDeleteCurrentPageEnabled(m_nCurPage);
        return true;
    case kCmdTextSmallest:
    case kCmdTextSmaller:
    case kCmdTextNormal:
    case kCmdTextLarger:
    case kCmdTextLargest:
        state.enabled = true;
        state.checked = command == m_nTextSize ? 1 : 0;
        return true;
    case kCmdTextGrow:
        state.enabled = m_nTextSize < kCmdTextLargest;
        return true;
    case kCmdTextShrink:
        state.enabled = m_nTextSize > kCmdTextSmallest;
        return true;
    case kCmdShowGroups:
        state.enabled = true;
        state.checked = m_bShowGroups ? 1 : 0;
        return true;
    case 32883: // the whole page to the clipboard
        state.enabled = true;
        return true;
    case 33165: // the same XML properties
        state.enabled = g_bDesignerMode;
        return true;
    default:
        break;
    }
    // The designer's insert commands and its selection commands: designer mode only (a filled
    // page takes no new controls), the layout ones by the number of selected controls.
    if ((command >= kVyxEdit && command <= kVyxPicture) || command == 32856 || command == 32875 || command == 33128) {
        state.enabled = g_bDesignerMode;
        return true;
    }
    if (command >= 32847 && command <= 32853) {
        state.enabled = g_bDesignerMode && selected > 1;
        return true;
    }
    if (command == 32860 || command == 32861) {
        state.enabled = g_bDesignerMode && selected > 2;
        return true;
    }
    if (command == 32876) {
        state.enabled = g_bDesignerMode && selected >= 1;
        return true;
    }
    return false; // 32854, 32855, 32857–32859 and the rest: left as they are
}

bool CKvrEditorPageDlg::OnCommand(int command)
{
    if (command >= kCmdTextSmallest && command <= kCmdTextShrink) {
        OnTextSizeCommand(command);
        return true;
    }
    if (command == kCmdShowGroups) {
        m_bShowGroups = !m_bShowGroups;
        update();
        return true;
    }
    if (OnDesignerCommand(command))
        return true;
    return OnPageCommand(command);
}
