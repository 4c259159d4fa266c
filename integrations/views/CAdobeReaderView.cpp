#include "integrations/views/CAdobeReaderView.h"

#include "core/Trace.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CViewFrames.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/IWebViewHost.h"
#include "integrations/views/PdfSafeLoad.h"
#include "platform/NamedMessages.h"

#include "widgets/CAppPrinter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPalette>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

CAdobeReaderView::CAdobeReaderView(CAdobeReaderDoc* document, CBaseFrame* frame, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("AdobeReaderView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pdf = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("AdobeWnd"));
    m_view->setDocument(m_pdf);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    // Pages on a grey ground, a little apart, so that their edges show.
    m_view->setDocumentMargins(QMargins(8, 8, 8, 8));
    m_view->setPageSpacing(8);
    QPalette ground = m_view->palette();
    ground.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    m_view->setPalette(ground);
    layout->addWidget(m_view);
    // The program-wide zoom reaches this view too; Ctrl+wheel over the pages runs its commands.
    setProperty("followsPageZoom", true);
    m_view->viewport()->installEventFilter(this);
    // Home/End and Ctrl+Home/Ctrl+End go to the first and last page.
    m_view->installEventFilter(this);
    setFocusProxy(m_view);
    m_notice = new QLabel(QString::fromUtf16(kUnreadable), this);
    m_notice->setObjectName(QStringLiteral("PdfNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    layout->addWidget(m_notice);
    m_frameLink = new CAdobeReaderFrame(
        frame, [this] { return m_document ? m_document->FullTitle() : QString(); }, this);
}

CAdobeReaderView::~CAdobeReaderView()
{
    // The viewer lets go of the document before it goes.
    if (m_view)
        m_view->setDocument(nullptr);
}

bool CAdobeReaderView::ShowsNotice() const
{
    return !m_notice->isHidden();
}

bool CAdobeReaderView::OnInitialUpdate()
{
    m_passwordRefused = false;
    m_rejected = false;
    const QString path = m_document ? m_document->GetPathName() : QString();
    // The view draws a private copy made safe to draw (see CDrawablePdf), never the file itself.
    m_drawable = CDrawablePdf::Prepare(path, QString());
    // A protected file: its password is asked until it opens or the user gives up.
    bool wrongBefore = false;
    while (m_drawable->Status() == CDrawablePdf::EStatus::NeedsPassword) {
        // Over the program's window while this view is not placed yet.
        QWidget* owner = window()->isVisible() ? window() : QApplication::activeWindow();
        CPdfPasswordDlg dialog(QFileInfo(path).fileName(), wrongBefore, owner);
        if (dialog.exec() != QDialog::Accepted) {
            m_passwordRefused = true;
            break;
        }
        m_drawable = CDrawablePdf::Prepare(path, dialog.Password());
        wrongBefore = true;
    }
    if (m_drawable->Status() == CDrawablePdf::EStatus::Rejected) {
        // A file the engine would loop on is not opened: the reason, and the tab goes.
        TracePrint(u"PDF refused: %s", path);
        m_rejected = true;
        if (IWebViewHost* host = WebViewHost())
            host->ShowMessage(QString::fromUtf16(CDrawablePdf::kRejected),
                              QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), m_drawable->Reason()));
    }
    const QPdfDocument::Error error = m_drawable->Load(*m_pdf);
    const bool ok = error == QPdfDocument::Error::None && m_pdf->pageCount() > 0;
    if (!ok) {
        TracePrint(u"PDF not shown: %s (error %d)", path, int(error));
        m_pdf->setPassword(QString());
        m_drawable.reset();
    }
    const char16_t* notice = kUnreadable;
    if (error == QPdfDocument::Error::IncorrectPassword)
        notice = kProtected;
    else if (error == QPdfDocument::Error::UnsupportedSecurityScheme)
        notice = kProtectedUnsupported;
    m_notice->setText(QString::fromUtf16(notice));
    m_view->setVisible(ok);
    m_notice->setVisible(!ok);
    if (m_frameLink->IsActive())
        m_frameLink->ShowCaption();
    return ok;
}

void CAdobeReaderView::SetZoom(double factor)
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(factor > 0 ? factor : 1.0);
}

bool CAdobeReaderView::event(QEvent* e)
{
    static const int changeEnlarge = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEENLARGE"));
    if (e->type() == platform::CNamedMessageEvent::EventType()) {
        auto* message = static_cast<platform::CNamedMessageEvent*>(e);
        if (message->Message() == changeEnlarge && message->WParam() > 0) {
            SetZoom(double(message->WParam()) / 100.0);
            return true;
        }
    }
    return QWidget::event(e);
}

bool CAdobeReaderView::eventFilter(QObject* watched, QEvent* e)
{
    if (m_view && watched == m_view->viewport() && e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        const int delta = wheel->angleDelta().y();
        if ((wheel->modifiers() & Qt::ControlModifier) && delta != 0) {
            // The frame's own "Nagyítás" (33151) and "Kicsinyítés" (33152), with their rules.
            QWidget* top = window();
            QAction* zoom = top ? top->findChild<QAction*>(QStringLiteral("Cmd%1").arg(delta > 0 ? 33151 : 33152))
                                : nullptr;
            if (zoom && zoom->isEnabled())
                zoom->trigger();
            return true;
        }
    }
    if (m_view && watched == m_view && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            GoToPage(key->key() == Qt::Key_Home ? 0 : m_pdf->pageCount() - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void CAdobeReaderView::GoToPage(int page)
{
    const int pages = m_pdf->pageCount();
    if (pages <= 0)
        return;
    page = std::clamp(page, 0, pages - 1);
    if (page == 0) {
        // The first page from its top-left corner.
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
        return;
    }
    // The viewer scrolls to a page's top when its current page changes: where the page is the
    // current one already (its lower part in view), by way of the page before it.
    QPdfPageNavigator* navigator = m_view->pageNavigator();
    if (navigator->currentPage() == page)
        navigator->jump(page - 1, QPointF(), navigator->currentZoom());
    navigator->jump(page, QPointF(), navigator->currentZoom());
}

bool CAdobeReaderView::UpdateCommand(int id, bool& enabled) const
{
    switch (id) {
    case 57607:
    case 57609:
        enabled = m_pdf->pageCount() > 0;
        return true;
    case 57603:
        enabled = false;
        return true;
    default:
        return false;
    }
}

bool CAdobeReaderView::OnCommand(int id)
{
    bool enabled = false;
    if (!UpdateCommand(id, enabled))
        return false;
    if (enabled && (id == 57607 || id == 57609)) {
        CTraceScope scope(id == 57607 ? u"CAdobeReaderView::OnFilePrint" : u"CAdobeReaderView::OnFilePrintPreview");
        OnPrint(id == 57609);
    }
    return true;
}

CPdfPrintJob CAdobeReaderView::MakePrintJob() const
{
    const QString path = m_document ? m_document->GetPathName() : QString();
    const QPdfPageNavigator* navigator = m_view->pageNavigator();
    return CPdfPrintJob(path, m_pdf->password(), m_pdf->pageCount(), navigator ? navigator->currentPage() : 0,
                        m_drawable);
}

bool CAdobeReaderView::PrintTo(QPrinter* printer) const
{
    const int pages = m_pdf->pageCount();
    if (!printer || pages <= 0)
        return false;
    CPdfPrintJob job = MakePrintJob();
    QPaintEngine* engine = printer->paintEngine();
    if (engine && engine->type() == QPaintEngine::Picture) {
        // The print preview records each page: pictures of a resolution that keeps the whole
        // preview within about 256 MB.
        const std::vector<int> chosen = job.ChosenPages(*printer);
        double squareInches = 0;
        for (int page : chosen)
            if (page >= 0) {
                const QSizeF points = m_pdf->pagePointSize(page);
                squareInches += points.width() * points.height() / (72.0 * 72.0);
            }
        const double budget = 256.0 * 1024 * 1024 / 4;
        const int dpi = squareInches > 0 ? std::clamp(int(std::sqrt(budget / squareInches)), 36, 150) : 150;
        QString error;
        return job.RenderPages(*printer, chosen, dpi, error);
    }
    QString error;
    if (job.Run(*printer, window(), error))
        return true;
    if (!job.Cancelled()) {
        TracePrint(u"PDF print failed: %s", error);
        if (IWebViewHost* host = WebViewHost())
            host->ShowMessage(QString::fromUtf16(CPdfPrintJob::kFailed), error);
    }
    return false;
}

void CAdobeReaderView::OnPrint(bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    AppPrinter::ApplyTo(printer);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    // The pages the user may choose: a range, or the page in view.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setMinMax(1, m_pdf->pageCount());
    printer.setPrintRange(QPrinter::AllPages);
    if (AppPrinter::ExecDialog(dialog))
        PrintTo(&printer);
}
