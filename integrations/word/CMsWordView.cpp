/*
 * Shows a Word document as PDF pages, or a message when there is no preview, below a toolbar for
 * editing and printing. CMsWordDoc does the document work: its previewChanged signal leads to
 * ReloadPreview, which chooses the page of the stack to show. The edit action calls the document
 * directly, while a print click goes through CButtonHandler, arrives in event as a named message
 * and ends in OnButtonClick. Changes of the zoom take the same message route to SetZoom.
 */
#include "integrations/word/CMsWordView.h"

#include "integrations/word/CButtonHandler.h"
#include "integrations/word/CMsWordDoc.h"
#include "platform/NamedMessages.h"

#include <QAction>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

CMsWordView::CMsWordView(CMsWordDoc* document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("MsWordView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("MsWordToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_edit = m_toolbar->addAction(QIcon::fromTheme(QStringLiteral("document-edit")), QStringLiteral("Szerkesztés"));
    m_edit->setObjectName(QStringLiteral("MsWordEdit"));
    m_edit->setToolTip(QStringLiteral("A dokumentum szerkesztése a Word-dokumentumok programjában"));
    m_print = m_toolbar->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("&Nyomtatás"));
    m_print->setObjectName(QStringLiteral("MsWordPrint"));
    m_print->setToolTip(QStringLiteral("A dokumentum nyomtatása az alapértelmezett nyomtatón"));
    layout->addWidget(m_toolbar);

    m_stack = new QStackedWidget(this);
    m_pdf = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_stack);
    m_pdfView->setObjectName(QStringLiteral("MsWordPreview"));
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    // Custom mode is what makes SetZoom visible: the fit modes work out the scale themselves and
    // ignore the zoom factor.
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    // Later changes of the program-wide zoom reach the view as "RM_CHANGEENLARGE".
    setProperty("followsPageZoom", true);
    m_pdfView->setPageSpacing(12);
    m_pdfView->setDocumentMargins(QMargins(16, 16, 16, 16));
    m_message = new QLabel(m_stack);
    m_message->setObjectName(QStringLiteral("MsWordMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(24);
    m_stack->addWidget(m_pdfView);
    m_stack->addWidget(m_message);
    layout->addWidget(m_stack, 1);

    connect(m_edit, &QAction::triggered, this, [this] {
        if (m_document && !m_document->OpenForEditing())
            m_message->setText(QStringLiteral("A dokumentumot nem sikerült megnyitni szerkesztésre."));
    });
    // The print button reaches the view the way every command-bar button does: through its sink.
    m_printHandler = new CButtonHandler(this, this);
    m_printHandler->Advise(m_print);
    if (m_document)
        connect(m_document, &CMsWordDoc::previewChanged, this, &CMsWordView::ReloadPreview);
    // The signal reports later changes, so the first preview is loaded here, once both pages of
    // the stack exist.
    ReloadPreview();
}

CMsWordView::~CMsWordView()
{
    // The sink and the PDF document are let go while the child objects still exist; Qt deletes
    // those after this body, in the base class destructors.
    m_printHandler->Unadvise();
    m_pdfView->setDocument(nullptr);
}

void CMsWordView::SetZoom(double factor)
{
    // Zero, negative and NaN factors all fail the test and become 1.0.
    m_pdfView->setZoomFactor(factor > 0 ? factor : 1.0);
}

void CMsWordView::ReloadPreview()
{
    // Closing first drops the old pages, so a failed load cannot leave them behind the message.
    m_pdf->close();
    const QString error = m_document ? m_document->PreviewError() : QStringLiteral("A dokumentum nincs megnyitva.");
    const QString file = m_document ? m_document->PreviewFile() : QString();
    if (error.isEmpty() && !file.isEmpty() && m_pdf->load(file) == QPdfDocument::Error::None) {
        m_stack->setCurrentWidget(m_pdfView);
        return;
    }
    m_message->setText(QStringLiteral("A dokumentum előnézete nem készíthető el.\n%1").arg(error));
    m_stack->setCurrentWidget(m_message);
}

bool CMsWordView::OnButtonClick(const QString& caption)
{
    // The literal repeats the print action's text, ampersand included, so a change to one needs
    // the same change to the other.
    if (caption != QStringLiteral("&Nyomtatás") || !m_document)
        return false;
    return m_document->PrintWordDocument(this);
}

bool CMsWordView::event(QEvent* e)
{
    static const int changeEnlarge = platform::RegisterNamedMessage(QStringLiteral("RM_CHANGEENLARGE"));
    if (e->type() == platform::CNamedMessageEvent::EventType()) {
        auto* message = static_cast<platform::CNamedMessageEvent*>(e);
        // The program-wide zoom, in percent.
        if (message->Message() == changeEnlarge && message->WParam() > 0) {
            // A value of 150 becomes the factor 1.5. Zero or a negative value does not get here
            // and goes on to QWidget::event.
            SetZoom(double(message->WParam()) / 100.0);
            return true;
        }
        if (message->Message() == CButtonHandler::ButtonClickMessage()) {
            // WParam carries the address of the caption, so the sender must keep that string alive
            // until the event has been handled.
            if (message->WParam())
                OnButtonClick(*reinterpret_cast<const QString*>(message->WParam()));
            // The message counts as handled even when the caption is null or OnButtonClick returns
            // false.
            return true;
        }
    }
    return QWidget::event(e);
}
