#include "integrations/views/CAdobeReaderView.h"

#include "core/Trace.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/CViewFrames.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/IWebViewHost.h"
#include "integrations/views/PdfSafeLoad.h"
#include "integrations/views/PreparePdfWithProgress.h"
#include "platform/NamedMessages.h"
#include "widgets/RunAnswering.h"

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
#include <QStringList>
#include <QPrintDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScopeGuard>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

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
    m_notice->setWordWrap(true);
    m_notice->setFocusPolicy(Qt::StrongFocus);
    m_notice->hide();
    layout->addWidget(m_notice);
    m_remark = new QLabel(this);
    m_remark->setObjectName(QStringLiteral("PdfRemark"));
    m_remark->setWordWrap(true);
    m_remark->setContentsMargins(8, 4, 8, 4);
    m_remark->setStyleSheet(QStringLiteral("background: #fff4c4; color: black;"));
    m_remark->hide();
    layout->insertWidget(0, m_remark);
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

QString CAdobeReaderView::Remark() const
{
    return m_remark->isHidden() ? QString() : m_remark->text();
}

std::shared_ptr<const CDrawablePdf> CAdobeReaderView::PrepareAnswering(const QString& path, const QString& password,
                                                                       std::shared_ptr<const CDrawablePdf> previous)
{
    CDrawablePdf::SOptions options = m_loadOptions;
    options.previous = std::move(previous);
    return PreparePdfWithProgress(window()->isVisible() ? window() : nullptr, path, password, options);
}

bool CAdobeReaderView::OnInitialUpdate()
{
    m_passwordRefused = false;
    m_rejected = false;
    m_openCancelled = false;
    const QString path = m_document ? m_document->GetPathName() : QString();
    // The view draws a private copy made safe to draw (see CDrawablePdf), never the file itself;
    // it is made on a worker while the window answers.
    m_drawable = PrepareAnswering(path, QString(), nullptr);
    // A protected file: its password is asked until it opens or the user gives up. Each try goes
    // on from the one before (its private folder and what it learnt of the file).
    bool wrongBefore = false;
    while (m_drawable->Status() == CDrawablePdf::EStatus::NeedsPassword) {
        // Over the program's window while this view is not placed yet.
        QWidget* owner = window()->isVisible() ? window() : QApplication::activeWindow();
        CPdfPasswordDlg dialog(QFileInfo(path).fileName(), wrongBefore, owner);
        if (dialog.exec() != QDialog::Accepted) {
            m_passwordRefused = true;
            break;
        }
        m_drawable = PrepareAnswering(path, dialog.Password(), m_drawable);
        wrongBefore = true;
    }
    if (m_drawable->Status() == CDrawablePdf::EStatus::Cancelled) {
        // "Mégse" while the file was prepared: the tab goes.
        TracePrint(u"PDF open cancelled: %s", path);
        m_openCancelled = true;
    }
    if (m_drawable->Status() == CDrawablePdf::EStatus::Rejected) {
        // A file the engine would loop on is not opened: the reason, and the tab goes.
        TracePrint(u"PDF refused: %s", path);
        m_rejected = true;
        if (IWebViewHost* host = WebViewHost())
            host->ShowMessage(QString::fromUtf16(CDrawablePdf::kRejected),
                              QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(path), m_drawable->Reason()));
    }
    const CDrawablePdf::EStatus status = m_drawable->Status();
    const QString remark = m_drawable->Remark();
    const QString reason = m_drawable->Reason();
    const bool programMissing = m_drawable->HelperProgramMissing();
    // The viewer lays the pages out once the document is loaded: detached meanwhile, so that it
    // does so once, in the mode the page count calls for.
    m_view->setDocument(nullptr);
    const QPdfDocument::Error error = m_drawable->Load(*m_pdf);
    const bool ok = error == QPdfDocument::Error::None && m_pdf->pageCount() > 0;
    // Pages one under the other ask the engine for every page's size on each layout (a resize, a
    // zoom); a long file shows one page at a time, turned by scrolling past its edge.
    m_view->setPageMode(ok && m_pdf->pageCount() >= kOnePageAtATimeFrom ? QPdfView::PageMode::SinglePage
                                                                         : QPdfView::PageMode::MultiPage);
    m_view->setDocument(m_pdf);
    if (!ok) {
        TracePrint(u"PDF not shown: %s (error %d)", path, int(error));
        m_pdf->setPassword(QString());
        m_drawable.reset();
    }
    // The notice says what the user can act on: a full or unwritable temporary folder, a missing
    // part of the installation, a password. A copy that was ready and that the engine still
    // refuses for its password is one the engine cannot decrypt, whatever password was given: it
    // cannot be shown, and no password is missing.
    QString notice = QString::fromUtf16(kUnreadable);
    if (status == CDrawablePdf::EStatus::NoTempSpace || programMissing)
        notice = reason;
    else if (error == QPdfDocument::Error::IncorrectPassword && status != CDrawablePdf::EStatus::Ready)
        notice = QString::fromUtf16(kProtected);
    else if (error == QPdfDocument::Error::UnsupportedSecurityScheme)
        notice = QString::fromUtf16(kProtectedUnsupported);
    m_notice->setText(notice);
    m_remark->setText(ok ? remark : QString());
    m_remark->setVisible(ok && !remark.isEmpty());
    m_view->setVisible(ok);
    m_notice->setVisible(!ok);
    // The keyboard focus goes to what shows: a hidden viewer takes none, and the focus would stay
    // in (and bring back to front) the window that had it before.
    setFocusProxy(ok ? static_cast<QWidget*>(m_view) : m_notice);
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
        if (!(wheel->modifiers() & Qt::ControlModifier) && delta != 0 && TurnPageAtEdge(delta < 0))
            return true;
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
        if (modifiers == Qt::NoModifier) {
            const bool down = key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Down || key->key() == Qt::Key_Space;
            const bool up = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_Up;
            if ((down || up) && TurnPageAtEdge(down))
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
    QPdfPageNavigator* navigator = m_view->pageNavigator();
    if (m_view->pageMode() == QPdfView::PageMode::SinglePage) {
        // The page alone, from its top-left corner.
        if (navigator->currentPage() != page)
            navigator->jump(page, QPointF(), navigator->currentZoom());
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
        return;
    }
    if (page == 0) {
        // The first page from its top-left corner.
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
        return;
    }
    // The viewer scrolls to a page's top when its current page changes: where the page is the
    // current one already (its lower part in view), by way of the page before it.
    if (navigator->currentPage() == page)
        navigator->jump(page - 1, QPointF(), navigator->currentZoom());
    navigator->jump(page, QPointF(), navigator->currentZoom());
}

bool CAdobeReaderView::TurnPageAtEdge(bool forward)
{
    if (m_view->pageMode() != QPdfView::PageMode::SinglePage)
        return false;
    QScrollBar* vertical = m_view->verticalScrollBar();
    QPdfPageNavigator* navigator = m_view->pageNavigator();
    const int page = navigator->currentPage();
    if (forward ? vertical->value() < vertical->maximum() || page + 1 >= m_pdf->pageCount()
                : vertical->value() > vertical->minimum() || page <= 0)
        return false;
    // The next page from its top, the one before from its foot.
    navigator->jump(page + (forward ? 1 : -1), QPointF(), navigator->currentZoom());
    vertical->setValue(forward ? vertical->minimum() : vertical->maximum());
    return true;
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
                        m_drawable, m_printOptions);
}

int CAdobeReaderView::PreviewDpi(double squareInches)
{
    // Four bytes a pixel within the budget; never more than the preview shows.
    const double budget = double(kPreviewBudgetBytes) / 4;
    return squareInches > 0 ? std::clamp(int(std::sqrt(budget / squareInches)), 1, 150) : 150;
}

bool CAdobeReaderView::MakePreview(QPrinter& printer, std::vector<CPdfPrintJob::SPreviewPage>& made,
                                   QString& error, QString* note) const
{
    error.clear();
    if (note)
        note->clear();
    CPdfPrintJob job = MakePrintJob();
    // Pictures of a resolution that keeps the whole preview within its budget however many pages
    // it has (a preview made again drops the pictures it had first: one set at a time).
    std::vector<int> chosen = job.ChosenPages(printer);
    // The preview shows the first pages only; its title says so.
    const bool firstPagesOnly = chosen.size() > std::size_t(kPreviewPageLimit);
    if (firstPagesOnly)
        chosen.resize(std::size_t(kPreviewPageLimit));
    double squareInches = 0;
    for (int page : chosen)
        if (page >= 0) {
            const QSizeF points = m_pdf->pagePointSize(page);
            squareInches += points.width() * points.height() / (72.0 * 72.0);
        }
    const int dpi = PreviewDpi(squareInches);
    // The printer's sheet is read here: the worker never touches the printer.
    const CPdfPrintJob::SSheet sheet = CPdfPrintJob::SheetOf(printer);
    bool done = false;
    std::atomic<int> percent{0};
    std::atomic<bool> working{true};
    RunAnswering(
        window(), QString::fromUtf16(pdftext::kPreparingPreview), QStringLiteral("PdfPreviewProgress"), percent,
        [&job] { job.Cancel(); },
        [&] {
            std::thread progress([&] {
                while (working) {
                    if (job.Total() > 0)
                        percent = 100 * job.Done() / job.Total();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            try {
                done = job.MakePreviewPages(sheet, chosen, dpi, made, error);
            } catch (...) {
                working = false;
                progress.join();
                throw;
            }
            working = false;
            progress.join();
        });
    if (!done) {
        made.clear();
        if (job.Cancelled()) {
            error.clear();
        } else {
            if (error.isEmpty())
                error = QString::fromUtf16(CPdfPrintJob::kFailed);
            TracePrint(u"PDF preview failed: %s", error);
        }
    } else if (note) {
        QStringList notes;
        if (firstPagesOnly)
            notes << QString::fromUtf16(pdftext::kPreviewFirstPages).arg(kPreviewPageLimit);
        if (!job.Note().isEmpty())
            notes << job.Note();
        *note = notes.join(u' ');
    }
    return done;
}

bool CAdobeReaderView::PrintTo(QPrinter* printer) const
{
    const int pages = m_pdf->pageCount();
    if (!printer || pages <= 0)
        return false;
    QPaintEngine* engine = printer->paintEngine();
    if (engine && engine->type() == QPaintEngine::Picture) {
        // The print preview: its pictures made on a worker, then handed to the printer here, where
        // the preview's window draws the pages it has (the printer drops them as it begins).
        std::vector<CPdfPrintJob::SPreviewPage> made;
        QString error;
        if (!MakePreview(*printer, made, error))
            return false;
        if (!CPdfPrintJob::DrawPreviewPages(*printer, made, error)) {
            TracePrint(u"PDF preview failed: %s", error);
            return false;
        }
        return true;
    }

    CPdfPrintJob job = MakePrintJob();
    QString error;
    IWebViewHost* host = WebViewHost();
    if (job.Run(*printer, window(), error)) {
        // Pages the view cannot show were left out: the user reads it as the view says it.
        if (!job.Note().isEmpty() && host)
            host->ShowMessage(QString::fromUtf16(pdftext::kPrintedWithout), job.Note());
        return true;
    }
    if (!job.Cancelled()) {
        TracePrint(u"PDF print failed: %s", error);
        if (host)
            host->ShowMessage(QString::fromUtf16(CPdfPrintJob::kFailed), error);
    }
    return false;
}

bool CAdobeReaderView::RemakePreview(QPrinter& printer, QWidget* shownIn) const
{
    // The pictures shown go before the new ones are made, so that the preview never holds two
    // sets. Until it has the new ones its pages point at pictures that are gone: it draws nothing
    // meanwhile (its window's updates off; the user's input waits for the progress window, which
    // is modal).
    const QPointer<QWidget> preview(shownIn);
    if (preview)
        preview->setUpdatesEnabled(false);
    const auto showAgain = qScopeGuard([&preview] {
        if (preview)
            preview->setUpdatesEnabled(true);
    });
    {
        // Beginning a painter on a preview's printer drops the pages it had.
        QPainter dropping(&printer);
    }
    std::vector<CPdfPrintJob::SPreviewPage> made;
    QString error;
    if (!MakePreview(printer, made, error))
        return false;
    if (!CPdfPrintJob::DrawPreviewPages(printer, made, error)) {
        TracePrint(u"PDF preview failed: %s", error);
        return false;
    }
    return true;
}

void CAdobeReaderView::OnPrint(bool preview)
{
    if (preview) {
        {
            QPrinter printer(QPrinter::HighResolution);
            AppPrinter::ApplyTo(printer);
            // The first pictures are made before the preview opens: "Mégse" there opens none.
            std::vector<CPdfPrintJob::SPreviewPage> first;
            QString error;
            QString note;
            // The view may go while the pictures are made (its window closed by another hand).
            const QPointer<CAdobeReaderView> self(this);
            const bool made = MakePreview(printer, first, error, &note);
            if (!self)
                return;
            if (!made) {
                if (!error.isEmpty())
                    if (IWebViewHost* host = WebViewHost())
                        host->ShowMessage(QString::fromUtf16(CPdfPrintJob::kFailed), error);
                return;
            }
            QPrintPreviewDialog dialog(&printer, this);
            // The preview's first pages only, and chosen pages the view cannot show left out: its
            // title says so, the latter in the view's words.
            if (!note.isEmpty())
                dialog.setWindowTitle(note);
            bool firstDrawn = false;
            connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) {
                if (!firstDrawn) {
                    firstDrawn = true;
                    QString drawError;
                    CPdfPrintJob::DrawPreviewPages(*p, first, drawError);
                    first.clear();
                    return;
                }
                // Made again (orientation, page setup), or printed by the preview's Nyomtatás (its
                // printer then no preview's): "Mégse" or a failure closes the preview.
                const QPaintEngine* engine = p->paintEngine();
                const bool remade = engine && engine->type() == QPaintEngine::Picture;
                if (!(remade ? RemakePreview(*p, dialog.findChild<QPrintPreviewWidget*>()) : PrintTo(p)))
                    QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
            });
            dialog.exec();
        }
        // The preview's pictures are gone with it: what they took goes back to the system.
        malloc_trim(0);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    AppPrinter::ApplyTo(printer);
    QPrintDialog dialog(&printer, this);
    // The pages the user may choose: a range, or the page in view.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setMinMax(1, m_pdf->pageCount());
    printer.setPrintRange(QPrinter::AllPages);
    if (AppPrinter::ExecDialog(dialog))
        PrintTo(&printer);
}
