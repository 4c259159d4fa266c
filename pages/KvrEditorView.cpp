// The form view: layout of the page window, the shadow, navigation, commands and the caption.

#include "pages/KvrEditorView.h"

#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/PageZoom.h"
#include "platform/Format.h"
#include "platform/NamedMessages.h"

#include <QFocusEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace {

std::function<void(const QString&)>& FormViewCaptionHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<const CKvrEditorView*()>& FormViewActiveQuery()
{
    static std::function<const CKvrEditorView*()> query;
    return query;
}

// The view whose page the caption bar shows last; a view going away clears only its own text.
QPointer<CKvrEditorView>& FormViewCaptionOwner()
{
    static QPointer<CKvrEditorView> owner;
    return owner;
}

// 300 hundredths of a millimetre in pixels of the dpi.
int FormViewMarginPixels(int dpi)
{
    return (300 * dpi + 1270) / 2540;
}

} // namespace

CPageCanvas::CPageCanvas(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    SetBackground(QColor(0x8C, 0x8C, 0x8C));
}

void CPageCanvas::SetBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void CPageCanvas::paintEvent(QPaintEvent*)
{
    if (!m_page || !m_page->isVisible())
        return;
    QPainter painter(this);
    const QRect r = m_page->geometry().adjusted(-2, -2, 0, 0);
    const int depth = std::max(1, g_nPageShadow);
    // The shadow on the right and below, fading from dark to the background: two strips meeting on
    // the corner's diagonal, each filled with one gradient (one fill each, where a line per pixel
    // column made every switch between forms wait for the painter's fill threads dozens of times).
    const int x0 = r.right() + 1;
    const int y0 = r.bottom() + 1;
    auto fade = [depth](QPointF from, QPointF to) {
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, QColor(0, 0, 0, 110));
        gradient.setColorAt(1, QColor(0, 0, 0, 110 / depth));
        return gradient;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade(QPointF(x0, 0), QPointF(x0 + depth - 1, 0)));
    painter.drawPolygon(QPolygon({QPoint(x0, r.top() + depth), QPoint(x0 + depth, r.top() + depth),
                                  QPoint(x0 + depth, y0 + depth), QPoint(x0, y0)}));
    painter.setBrush(fade(QPointF(0, y0), QPointF(0, y0 + depth - 1)));
    painter.drawPolygon(QPolygon({QPoint(r.left() + depth, y0), QPoint(x0, y0), QPoint(x0 + depth, y0 + depth),
                                  QPoint(r.left() + depth, y0 + depth)}));
}

CKvrEditorView::CKvrEditorView(CKvrEditorDoc* document, QWidget* parent)
    : CBaseView(parent)
    , m_pDocument(document)
{
    setObjectName(QStringLiteral("KvrEditorView"));
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The margin and the shadow: 300 hundredths of a millimetre each on the screen (the main
    // frame sets them; the first view computes what is still unset).
    const int dpi = logicalDpiY();
    if (g_nPageMargin <= 0)
        g_nPageMargin = FormViewMarginPixels(dpi);
    if (g_nPageShadow <= 0)
        g_nPageShadow = FormViewMarginPixels(dpi);

    auto* canvas = new CPageCanvas(this);
    canvas->setObjectName(QStringLiteral("KvrEditorViewCanvas"));
    m_pCanvas = canvas;
    m_pPageWnd = new CKvrEditorPageDlg(this, canvas);
    m_pPageWnd->SetDocument(document);
    canvas->SetPage(m_pPageWnd);
    setWidget(canvas);
    canvas->resize(1, 1);
    m_pPageWnd->hide();

    // The caption strip above the page, until the main frame's caption bar takes the text.
    m_pStrip = new QLabel(this);
    m_pStrip->setObjectName(QStringLiteral("KvrEditorCaptionStrip"));
    m_pStrip->setContentsMargins(6, 2, 6, 2);
    m_pStrip->setAutoFillBackground(true);
    QPalette p = m_pStrip->palette();
    p.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
    m_pStrip->setPalette(p);
    const int stripHeight = m_pStrip->sizeHint().height();
    setViewportMargins(0, stripHeight, 0, 0);
    m_pStrip->setGeometry(frameWidth(), frameWidth(), width(), stripHeight);
}

CKvrEditorView::~CKvrEditorView()
{
    // The caption bar forgets the page of a view that is gone, only while it still shows this
    // view's page: the window left in front after a close (of any kind) has written its own by now.
    if (FormViewCaptionHook() && FormViewCaptionOwner() == this)
        FormViewCaptionHook()(QString());
}

CKvrEditorView* CKvrEditorView::CreateInMdi(QMdiArea* area, CKvrEditorDoc* document)
{
    auto* view = new CKvrEditorView(document);
    QMdiSubWindow* child = area->addSubWindow(view);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(document ? document->GetTitle() : QString());
    child->show();
    // Activation of the child shows the caption of its page.
    QObject::connect(area, &QMdiArea::subWindowActivated, view, [view, child](QMdiSubWindow* active) {
        if (active == child)
            view->OnActivateView(true);
    });
    view->OnInitialUpdate();
    return view;
}

void CKvrEditorView::OnInitialUpdate()
{
    m_pPageWnd->InitialUpdate();
    m_pPageWnd->show();
    LayoutPage(true);
}

QPoint CKvrEditorView::PagePosition(const QSize& client, const QSize& page, int margin)
{
    const int w = page.width() + margin;
    const int h = page.height() + margin;
    const int x = client.width() < w ? margin : (client.width() - w) / 2;
    const int y = client.height() < h ? margin : (client.height() - h) / 2;
    return {x, y};
}

void CKvrEditorView::LayoutPage(bool redraw)
{
    LayoutPageOnCanvas(this, m_pCanvas, m_pPageWnd, g_nPageMargin, redraw);
}

void CKvrEditorView::LayoutPageOnCanvas(QScrollArea* view, QWidget* canvas, QWidget* pageWindow, int m, bool redraw)
{
    if (!view || !canvas || !pageWindow)
        return;
    const QSize page = pageWindow->size();
    const QSize client = view->viewport()->size();
    // The scroll size is the page plus three margins; a larger client fills the canvas.
    const QSize scroll(page.width() + m + 2 * m, page.height() + m + 2 * m);
    canvas->resize(std::max(scroll.width(), client.width()), std::max(scroll.height(), client.height()));
    // The scroll bars follow the new size now, not on a later pass that would repaint again.
    // (Showing a scroll bar asks for one more layout pass: a few rounds settle it.)
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    // The client size the scroll bars leave.
    const QSize visible = view->viewport()->size();
    pageWindow->move(PagePosition(visible, page, m));
    if (redraw)
        canvas->update(QRegion(canvas->rect()).subtracted(pageWindow->geometry()));
}

void CKvrEditorView::resizeEvent(QResizeEvent* event)
{
    CBaseView::resizeEvent(event);
    m_pStrip->setGeometry(frameWidth(), frameWidth(), width() - 2 * frameWidth(), m_pStrip->height());
    if (m_pPageWnd)
        LayoutPage(true);
}

bool CKvrEditorView::event(QEvent* e)
{
    // The main window active again (after a message box, a dialog, another program): every
    // visible view hears it, the windows behind other tabs and the other group's too; only the
    // active view's page goes on the caption bar.
    if (e->type() == QEvent::WindowActivate && IsActiveView())
        OnActivateView(true);
    // A click on the grey area around the page focuses the view: the keyboard goes on to the page
    // window, so that Page Up/Down turn pages instead of scrolling.
    if (e->type() == QEvent::FocusIn && m_pPageWnd && m_pPageWnd->isVisible()) {
        CBaseView::event(e);
        m_pPageWnd->setFocus(static_cast<QFocusEvent*>(e)->reason());
        return true;
    }
    // The main frame's designer switch reaches the view: the page window shows the first page anew.
    if (e->type() == platform::CNamedMessageEvent::EventType() && m_pPageWnd
        && static_cast<platform::CNamedMessageEvent*>(e)->Message() == CKvrEditorPageDlg::ScreenDesignerMessage())
        return QCoreApplication::sendEvent(m_pPageWnd, e);
    return CBaseView::event(e);
}

// ---- caption

QString CKvrEditorView::CaptionText() const
{
    if (!m_pDocument)
        return {};
    // No page left (the designer deleted the last one): the document's name, and no page.
    if (!m_pPageWnd->GetCurrentPage())
        return m_pDocument->GetTitle();
    return platform::FormatW(u"%d. oldal - %s", m_pPageWnd->GetCurrentPageIndex() + 1, m_pDocument->GetTitle());
}

void CKvrEditorView::SetCaptionHook(std::function<void(const QString&)> hook)
{
    FormViewCaptionHook() = std::move(hook);
}

const std::function<void(const QString&)>& CKvrEditorView::CaptionHook()
{
    return FormViewCaptionHook();
}

void CKvrEditorView::ReleaseCaption()
{
    FormViewCaptionOwner() = nullptr;
}

void CKvrEditorView::SetActiveViewQuery(std::function<const CKvrEditorView*()> query)
{
    FormViewActiveQuery() = std::move(query);
}

bool CKvrEditorView::IsActiveView() const
{
    if (FormViewActiveQuery())
        return FormViewActiveQuery()() == this;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(w))
            return window->mdiArea() && window->mdiArea()->activeSubWindow() == window;
    return true;
}

QString CKvrEditorView::StripText() const
{
    return m_pStrip->text();
}

void CKvrEditorView::ShowCaption()
{
    const QString text = CaptionText();
    if (FormViewCaptionHook()) {
        // The hook's writer releases the bar first (ReleaseCaption); the bar is ours after it.
        FormViewCaptionHook()(text);
        FormViewCaptionOwner() = this;
        m_pStrip->hide();
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    m_pStrip->setText(text);
    m_pStrip->repaint();
}

void CKvrEditorView::OnActivateView(bool activate)
{
    // Another view being deactivated is never closed from here (the old in-frame preview was).
    // Without a page too: the caption then names this document alone, not the one before.
    if (activate)
        ShowCaption();
}

// ---- commands

bool CKvrEditorView::UpdateCommand(int command, CCmdState& state) const
{
    state.checked = -1;
    const int index = m_pPageWnd->GetCurrentPageIndex();
    const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
    switch (command) {
    case kCmdZoomIn:
        state.enabled = pagezoom::ZoomInEnabled(g_dZoom);
        return true;
    case kCmdZoomOut:
        state.enabled = pagezoom::ZoomOutEnabled(g_dZoom);
        return true;
    case kCmdFirstPage:
    case kCmdPrevPage:
        state.enabled = index > 0;
        return true;
    case kCmdNextPage:
    case kCmdLastPage:
        state.enabled = index < count - 1;
        return true;
    case kCmdFilePrint:
    case kCmdFilePrintPreview:
        state.enabled = count > 0;
        return true;
    default:
        return m_pPageWnd->UpdateCommand(command, state);
    }
}

bool CKvrEditorView::OnCommand(int command)
{
    const int index = m_pPageWnd->GetCurrentPageIndex();
    switch (command) {
    case kCmdFirstPage:
        m_pPageWnd->ChangePage(0, false, true);
        return true;
    case kCmdPrevPage:
        m_pPageWnd->ChangePage(index - 1, false, true);
        return true;
    case kCmdNextPage:
        m_pPageWnd->ChangePage(index + 1, false, true);
        return true;
    case kCmdLastPage:
        if (m_pDocument)
            m_pPageWnd->ChangePage(m_pDocument->GetPageCount() - 1, false, true);
        return true;
    case kCmdZoomIn:
    case kCmdZoomOut:
        pagezoom::ApplyZoom(pagezoom::EntryOfZoom(pagezoom::NextZoom(g_dZoom, command == kCmdZoomIn)), window());
        return true;
    case kCmdFilePrint:
        OnFilePrint();
        return true;
    case kCmdFilePrintPreview:
        OnFilePrintPreview();
        return true;
    default:
        return m_pPageWnd->OnCommand(command);
    }
}
