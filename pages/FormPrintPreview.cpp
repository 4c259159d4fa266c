/*
 * Builds a dialog that shows a scrolling column of sheets, one per entry in the orientation list.
 * The constructor gives each page its own screen-resolution printer and a preview widget bound to
 * it; when a preview needs its content, it calls the render callback with that printer and the
 * page number. Zooming changes one shared scale, and LayoutSheets then resizes each sheet from its
 * size in millimetres.
 */
#include "pages/FormPrintPreview.h"

#include <QAction>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// The printer is owned here, while the preview is a plain pointer to a child widget that the
// dialog's destructor deletes.
struct CFormPrintPreviewDlg::Page
{
    std::unique_ptr<QPrinter> printer;
    QPrintPreviewWidget* preview = nullptr;
    QSizeF sheet; // millimetres, as oriented
};

CFormPrintPreviewDlg::CFormPrintPreviewDlg(const QPageLayout& layout,
                                           const std::vector<QPageLayout::Orientation>& orientations,
                                           PageRenderer render, std::function<void()> print, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("KvrEditorPrintPreview"));
    setWindowTitle(QStringLiteral("Nyomtatási kép"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);
    QAction* printAction = bar->addAction(QStringLiteral("&Nyomtatás..."));
    printAction->setObjectName(QStringLiteral("PreviewPrint"));
    printAction->setEnabled(bool(print));
    // The dialog closes with the accepted result before printing starts, so anything the callback
    // opens does not appear over the preview.
    connect(printAction, &QAction::triggered, this, [this, print] {
        accept();
        if (print)
            print();
    });
    bar->addSeparator();
    QAction* zoomIn = bar->addAction(QStringLiteral("Na&gyítás"));
    zoomIn->setObjectName(QStringLiteral("PreviewZoomIn"));
    connect(zoomIn, &QAction::triggered, this, &CFormPrintPreviewDlg::ZoomIn);
    QAction* zoomOut = bar->addAction(QStringLiteral("&Kicsinyítés"));
    zoomOut->setObjectName(QStringLiteral("PreviewZoomOut"));
    connect(zoomOut, &QAction::triggered, this, &CFormPrintPreviewDlg::ZoomOut);
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("&Bezárás"));
    close->setObjectName(QStringLiteral("PreviewClose"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PreviewPages"));
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    auto* sheets = new QWidget(scroll);
    m_column = new QVBoxLayout(sheets);
    m_column->setSpacing(16);
    m_column->setContentsMargins(16, 16, 16, 16);
    scroll->setWidget(sheets);
    outer->addWidget(scroll, 1);

    for (size_t i = 0; i < orientations.size(); ++i) {
        auto page = std::make_unique<Page>();
        page->printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        // Orientation is set on a copy, so one page's turn does not carry over to the next.
        QPageLayout own = layout;
        own.setOrientation(orientations[i]);
        page->printer->setPageLayout(own);
        page->printer->setFullPage(true);
        // Read after the orientation is set, so width and height are already swapped: A4 gives 210
        // x 297 upright and 297 x 210 landscape.
        page->sheet = own.fullRect(QPageLayout::Millimeter).size();
        page->preview = new QPrintPreviewWidget(page->printer.get(), sheets);
        page->preview->setObjectName(QStringLiteral("PreviewPage%1").arg(i + 1));
        // Each sheet shows whole in its own frame; the column scrolls, not the sheets.
        if (auto* view = page->preview->findChild<QGraphicsView*>()) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        page->preview->setZoomMode(QPrintPreviewWidget::FitInView);
        // Captured by value, as painting happens after the loop has moved on; index 0 becomes page
        // 1.
        const int number = int(i) + 1;
        connect(page->preview, &QPrintPreviewWidget::paintRequested, this,
                [render, number](QPrinter* printer) {
                    if (render)
                        render(printer, number);
                });
        m_column->addWidget(page->preview, 0, Qt::AlignHCenter);
        m_pages.push_back(std::move(page));
    }
    m_column->addStretch(1);
    // Needs m_pages filled, since it sizes the sheets found there.
    LayoutSheets();
}

// Members are destroyed before the QWidget base deletes its children, so without this loop the
// printers would go first.
CFormPrintPreviewDlg::~CFormPrintPreviewDlg()
{
    // The preview widgets go before the printers they draw on.
    for (auto& page : m_pages)
        delete page->preview;
}

QSizeF CFormPrintPreviewDlg::SheetSize(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)]->sheet : QSizeF();
}

QPrintPreviewWidget* CFormPrintPreviewDlg::PagePreview(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)]->preview : nullptr;
}

void CFormPrintPreviewDlg::ZoomIn()
{
    // From 2.0 the steps run 2.5, 3.125 and so on; the seventh would give about 9.54 and stops at
    // 8.0. Zooming out from there gives 6.4, not the earlier step.
    m_scale = std::min(8.0, m_scale * 1.25);
    LayoutSheets();
}

void CFormPrintPreviewDlg::ZoomOut()
{
    m_scale = std::max(0.5, m_scale / 1.25);
    LayoutSheets();
}

void CFormPrintPreviewDlg::LayoutSheets()
{
    for (auto& page : m_pages) {
        // Adding 0.5 rounds to the nearest pixel: 297 mm at scale 2.5 is 742.5, giving 743.
        const QSize size(int(page->sheet.width() * m_scale + 0.5), int(page->sheet.height() * m_scale + 0.5));
        page->preview->setFixedSize(size);
        // The page is fitted again because its frame has just changed size.
        page->preview->fitInView();
    }
}
