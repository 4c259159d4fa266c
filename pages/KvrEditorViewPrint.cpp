// Printing and print preview of the form view: page ranges, copies, duplex backs and the
// orientation of each page.

#include "pages/KvrEditorView.h"

#include "pages/FormPrintPreview.h"

#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "widgets/CBaseFrame.h"
#include "widgets/CPrintInfoEx.h"

#include <QPainter>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QPrinter>

void CKvrEditorView::PreparePrintInfo(CPrintInfoEx& info)
{
    // Runs first, before the m_bChanged flags of the pages are read below.
    m_pPageWnd->EndEdit(true);
    const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
    info.m_pageRanges.clear();
    info.m_bPageRangeMode = false;
    info.m_bCurrentPageMode = false;
    if (!info.m_bPreview && !g_bDesignerMode && m_pDocument) {
        // Runs of changed pages are proposed as ranges.
        int start = 0;
        // The loop runs one step past the last page; there the page is null, which closes a run
        // that reaches the end. With pages 2, 3 and 5 changed out of 5, i = 4 adds 2-3 and i = 6
        // adds 5-5.
        for (int i = 1; i <= count + 1; ++i) {
            const CDocPageSettings* page = i <= count ? m_pDocument->GetDocumentPage(i - 1) : nullptr;
            const bool changed = page && page->m_bChanged;
            if (changed && start == 0)
                start = i;
            if (!changed && start != 0) {
                info.m_pageRanges.addRange(start, i - 1);
                start = 0;
            }
        }
        info.m_bPageRangeMode = !info.m_pageRanges.isEmpty();
    }
    info.SetMinPage(1);
    info.SetMaxPage(count);
    // Page numbers in info are one-based, while the document and m_pPageWnd count from zero.
    info.m_nCurPage = m_pPageWnd->GetCurrentPageIndex() + 1;
    QPrinter& printer = info.Printer();
    // In Qt, 0 and 0 stand for the whole document. This drops older ranges, so it has to come
    // before setPageRanges, or it would wipe the proposal.
    printer.setFromTo(0, 0);
    if (info.m_bPageRangeMode) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(info.m_pageRanges);
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
}

bool CKvrEditorView::OnPreparePrinting(CPrintInfoEx& info)
{
    PreparePrintInfo(info);
    if (info.m_bPreview)
        return true;
    QPrintDialog& dialog = info.Dialog();
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    // A form without pages has maximum 0; raising it to 1 keeps the dialog's range valid.
    dialog.setMinMax(1, std::max(1, info.GetMaxPage()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QPrinter& printer = info.Printer();
    // The user may have replaced the proposed ranges, so both flags are read again from the
    // printer; PrintDocument relies on them.
    info.m_bPageRangeMode = printer.printRange() == QPrinter::PageRange;
    info.m_bCurrentPageMode = printer.printRange() == QPrinter::CurrentPage;
    if (info.m_bPageRangeMode)
        info.m_pageRanges = printer.pageRanges();
    if (info.m_bCurrentPageMode) {
        info.SetMinPage(info.m_nCurPage);
        info.SetMaxPage(info.m_nCurPage);
    }
    return true;
}

// Loads the page to draw and sets its orientation. pageNumber is one-based and m_nPrintPage
// zero-based, so 3 is compared with 2 + 1; the page is fetched again only when the number differs
// or none is held. Qt applies the orientation to the next page started, so RunJob calls this
// before begin or newPage.
void CKvrEditorView::OnPrepareDC(QPrinter& printer, int pageNumber)
{
    if (!m_pDocument)
        return;
    if (!m_pPrintPage || pageNumber != m_nPrintPage + 1) {
        m_nPrintPage = pageNumber - 1;
        m_pPrintPage = m_pDocument->GetPage(m_nPrintPage);
    }
    if (!m_pPrintPage)
        return;
    // Orientation 2 is landscape; every other value prints portrait.
    printer.setPageOrientation(m_pPrintPage->m_nOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void CKvrEditorView::OnPrint(QPainter& painter, CPrintInfoEx& info)
{
    if (m_pPrintPage)
        m_pPageWnd->DrawPage(painter, &info, m_pPrintPage);
}

// Forgets the held page and, for a preview, takes back the flags that OnFilePrintPreview set.
void CKvrEditorView::OnEndPrinting(bool preview)
{
    m_pPrintPage = nullptr;
    m_nPrintPage = -1;
    if (preview) {
        m_bPrintPreview = false;
        CBaseFrame::SetPrintPreviewOf(this, false);
        ShowCaption();
    }
}

// Prints one side for each entry of sequence, in order. An entry of 0 or less produces a blank
// side: {1, 0, 2} draws page 1, starts an empty page, then draws page 2. A cleared
// m_bContinuePrinting ends the loop but still finishes the job and returns true; false means that
// the job did not start or was aborted.
bool CKvrEditorView::RunJob(QPrinter& printer, CPrintInfoEx& info, const std::vector<int>& sequence)
{
    // Page coordinates are measured from the paper's corner.
    printer.setFullPage(true);
    QPainter painter;
    bool begun = false;
    bool aborted = false;
    for (int pageNumber : sequence) {
        if (!info.m_bContinuePrinting)
            break;
        if (pageNumber > 0)
            OnPrepareDC(printer, pageNumber);
        // begin opens the first page itself, so newPage is called from the second entry on.
        if (!begun) {
            if (!painter.begin(&printer)) {
                OnEndPrinting(info.m_bPreview);
                platform::ShowMessageBox(QStringLiteral("Could not start print job."), platform::TDCBF_OK_BUTTON,
                                         platform::TD_ERROR_ICON);
                return false;
            }
            begun = true;
        } else if (!printer.newPage()) {
            // A page the printer refuses aborts the job.
            aborted = true;
            break;
        }
        if (pageNumber > 0)
            OnPrint(painter, info);
    }
    if (begun) {
        // The abort has to come while the painter is still active, since end would complete the
        // job.
        if (aborted)
            printer.abort();
        painter.end();
    }
    return !aborted;
}

bool CKvrEditorView::PrintDocument(CPrintInfoEx& info)
{
    QPrinter& printer = info.Printer();
    printer.setDocName(m_pDocument ? m_pDocument->GetTitle() : window()->windowTitle());
    const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
    std::vector<std::pair<int, int>> ranges;
    if (info.m_bCurrentPageMode) {
        ranges.emplace_back(info.m_nCurPage, info.m_nCurPage);
    } else if (info.m_bPageRangeMode) {
        for (const QPageRanges::Range& r : info.m_pageRanges.toRangeList())
            ranges.emplace_back(r.from, r.to);
    } else {
        ranges.emplace_back(info.GetMinPage(), std::min(info.GetMaxPage(), count));
    }
    // Copies are made here, one page at a time, at the printer's copy count 1.
    const int copies = std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    const bool duplex = printer.duplex() != QPrinter::DuplexNone;
    // The sequence already holds the copies, so a printer count left at 3 would turn 3 copies into
    // 9. The count goes back after the job.
    printer.setCopyCount(1);
    const std::vector<int> sequence = ::PrintSequence(ranges, count, copies, collate, duplex);

    m_pPrintPage = nullptr;
    m_nPrintPage = -1;
    bool ok = false;
    {
        CPrintDisableScope disabled(window() != this ? window() : nullptr);
        ok = RunJob(printer, info, sequence);
    }
    printer.setCopyCount(copies);
    OnEndPrinting(false);
    return ok;
}

void CKvrEditorView::OnFilePrint()
{
    CPrintInfoEx info(this);
    if (OnPreparePrinting(info))
        PrintDocument(info);
}

// Draws every page once in document order, without regard to ranges or copies.
void CKvrEditorView::RenderPreview(QPrinter* printer, CPrintInfoEx& info)
{
    const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
    std::vector<int> sequence;
    for (int p = 1; p <= count; ++p)
        sequence.push_back(p);
    m_pPrintPage = nullptr;
    m_nPrintPage = -1;
    RunJob(*printer, info, sequence);
    m_pPrintPage = nullptr;
    m_nPrintPage = -1;
}

std::unique_ptr<CFormPrintPreviewDlg> CKvrEditorView::MakePrintPreview(CPrintInfoEx& info)
{
    // Each page on a sheet of its own orientation (as OnPrepareDC sets it for printing).
    std::vector<QPageLayout::Orientation> orientations;
    const int count = m_pDocument ? m_pDocument->GetPageCount() : 0;
    for (int p = 0; p < count; ++p) {
        const CDocPageSettings* page = m_pDocument->GetPage(p);
        orientations.push_back(page && page->m_nOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    // The page callback runs a one-entry job and keeps a reference to info, so info must outlive
    // the dialog. The print callback defers OnFilePrint through a zero timer, so it starts from
    // the event loop after the callback has returned.
    auto dialog = std::make_unique<CFormPrintPreviewDlg>(
        info.Printer().pageLayout(), orientations,
        [this, &info](QPrinter* printer, int pageNumber) {
            m_pPrintPage = nullptr;
            m_nPrintPage = -1;
            RunJob(*printer, info, {pageNumber});
            m_pPrintPage = nullptr;
            m_nPrintPage = -1;
        },
        [this] { QTimer::singleShot(0, this, [this] { OnFilePrint(); }); }, this);
    // As large as the program's window (the preview takes the window's place).
    if (const QWidget* top = window())
        dialog->resize(top->size());
    return dialog;
}

void CKvrEditorView::OnFilePrintPreview()
{
    if (m_pPageWnd->Hooks().clearSelection)
        m_pPageWnd->Hooks().clearSelection();
    CPrintInfoEx info(this);
    // Must be set before PreparePrintInfo, which proposes no changed-page ranges for a preview.
    info.m_bPreview = true;
    PreparePrintInfo(info);
    m_bPrintPreview = true;
    // The main frame's idle update sees the frame's flag and sets its bars up anew.
    CBaseFrame::SetPrintPreviewOf(this, true);
    std::unique_ptr<CFormPrintPreviewDlg> dialog = MakePrintPreview(info);
    dialog->exec();
    dialog.reset();
    OnEndPrinting(true);
}
