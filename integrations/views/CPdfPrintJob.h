#pragma once

// One print of a PDF file: the pages the printer's choice names (every page, a page range, the
// current page; copies where the printer makes none). To a PDF file the source's own pages are
// written as they are (text stays text, a page costs what it weighs in the source); to a printer
// each page goes as a picture of at most 300 dpi. The work runs on a worker thread while the
// window keeps painting; a job that lasts shows a progress dialog with "Mégse".

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDrawablePdf;
class QByteArray;
class QPrinter;
class QWidget;

class CPdfPrintJob
{
public:
    // The resolution of the pictures a printer gets (lower when the printer's own is lower).
    static constexpr int kPrinterDpi = 300;
    // How long a job runs before its progress dialog shows.
    static constexpr int kShowProgressAfterMs = 500;
    static constexpr char16_t kProgressText[] = u"Nyomtatás...";
    static constexpr char16_t kFailed[] = u"A nyomtatás nem sikerült.";

    // The PDF file at sourcePath (opened with password, empty for none) of pageCount pages, whose
    // current page (from 0) is currentPage. drawable: the copy a printer's pictures come from (the
    // view's own); without it the printer's road prepares one from the source.
    CPdfPrintJob(QString sourcePath, QString password, int pageCount, int currentPage,
                 std::shared_ptr<const CDrawablePdf> drawable = {});

    // The source pages (from 0) the printer's choice prints, in order; -1 stands for a blank
    // back. Empty when no chosen page is in the document.
    std::vector<int> ChosenPages(const QPrinter& printer) const;

    // Prints the chosen pages to the printer: a PDF file gets the source's pages (through the safe
    // writer), a printer their pictures. Runs on a worker thread; a progress dialog over parent
    // shows once it lasts. False when nothing was printed: error tells why, empty when the user
    // cancelled (Cancelled() is then true).
    bool Run(QPrinter& printer, QWidget* parent, QString& error);

    // The two halves of Run, on the calling thread. CopyPages: the pages (-1 skipped) of the
    // source as a new PDF document; false with error when the source cannot be read.
    bool CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error);
    // RenderPages: each page (-1: an empty page) as a picture at dpi, scaled into the printer's
    // printable area; false with error when the printer or the source fails, or when cancelled.
    bool RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error);

    // Asks a running job to stop after its current page (any thread).
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // Pages done so far and the pages of the job.
    int Done() const { return m_done; }
    int Total() const { return m_total; }

    // Called on the working thread after each page a job has done (tests slow a job down with it);
    // an empty function removes it.
    static void SetPageHook(std::function<void(int done)> hook);

private:
    QString m_sourcePath;
    QString m_password;
    int m_pageCount;
    int m_currentPage;
    std::shared_ptr<const CDrawablePdf> m_drawable;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
};
