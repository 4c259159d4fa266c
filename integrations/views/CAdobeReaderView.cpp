#include "integrations/views/CAdobeReaderView.h"

#include "core/Trace.h"
#include "integrations/views/CViewFrames.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "platform/NamedMessages.h"

#include "widgets/CAppPrinter.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWheelEvent>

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
    const QString path = m_document ? m_document->GetPathName() : QString();
    const QPdfDocument::Error error = path.isEmpty() ? QPdfDocument::Error::FileNotFound : m_pdf->load(path);
    const bool ok = error == QPdfDocument::Error::None && m_pdf->pageCount() > 0;
    if (!ok)
        TracePrint(u"PDF not shown: %s (error %d)", path, int(error));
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
    return QWidget::eventFilter(watched, e);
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

bool CAdobeReaderView::PrintTo(QPrinter* printer) const
{
    const int pages = m_pdf->pageCount();
    if (!printer || pages <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const int dpi = printer->resolution();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer->newPage())
            return false;
        const QRect target = painter.viewport();
        // The page rendered at the printer's resolution, scaled into the printable area.
        const QSizeF points = m_pdf->pagePointSize(i);
        QSize size = (points * dpi / 72.0).toSize();
        size.scale(target.size(), Qt::KeepAspectRatio);
        const QImage image = m_pdf->render(i, size);
        if (image.isNull())
            continue;
        painter.drawImage(QRect(target.topLeft(), image.size()), image);
    }
    return painter.end();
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
    if (AppPrinter::ExecDialog(dialog))
        PrintTo(&printer);
}
