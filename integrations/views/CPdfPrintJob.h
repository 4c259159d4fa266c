#pragma once

// One print of a PDF file: the pages the printer's choice names (every page, a page range, the
// current page; copies where the printer makes none). To a PDF file the source's own pages are
// written as they are (text stays text, a page costs what it weighs in the source); a source the
// copy cannot read (a damaged file the viewer still shows) gets its pages' pictures written
// instead. To a printer each page goes as a picture of at most 300 dpi: every picture is made
// first, kept in a private temporary file, and only a complete job is handed to the printer, so
// that "Mégse" leaves nothing in its queue. The work runs on a worker thread while the window
// keeps painting; a job that lasts shows a progress dialog with "Mégse".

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
    // The progress while a finished job goes to the printer (no longer cancelled).
    static constexpr char16_t kHandingOverText[] = u"Átadás a nyomtatónak...";

    // The PDF file at sourcePath (opened with password, empty for none) of pageCount pages, whose
    // current page (from 0) is currentPage. drawable: the copy a printer's pictures come from (the
    // view's own); without it the printer's road prepares one from the source.
    CPdfPrintJob(QString sourcePath, QString password, int pageCount, int currentPage,
                 std::shared_ptr<const CDrawablePdf> drawable = {});

    // The source pages (from 0) the printer's choice prints, in order; -1 stands for a blank
    // back. Empty when no chosen page is in the document.
    std::vector<int> ChosenPages(const QPrinter& printer) const;

    // Prints the chosen pages to the printer: a PDF file gets the source's pages (or, where the
    // copy cannot read the source, their pictures; through the safe writer), a printer their
    // pictures. Runs on a worker thread; a progress dialog over parent shows once it lasts. False
    // when nothing was printed: error tells why (in Hungarian, without a library's text), empty
    // when the user cancelled (Cancelled() is then true).
    bool Run(QPrinter& printer, QWidget* parent, QString& error);

    // The halves of Run, on the calling thread. CopyPages: the pages (-1 skipped) of the source as
    // a new PDF document; false with error when the source cannot be read (unreadable, when given,
    // then true: the pictures may still print) or when cancelled.
    bool CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error, bool* unreadable = nullptr);
    // RenderPages: each page (-1: an empty page) as a picture at dpi, scaled into the printer's
    // printable area. The pictures are all made before the printer is begun: cancelled before
    // that, the printer gets nothing. False with error when the printer or the source fails, or
    // when cancelled.
    bool RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error);
    // RenderPagesToPdf: those pictures as a PDF document laid out as the printer `like` (its
    // page, margins and colour mode), written in a private temporary file; false with error.
    bool RenderPagesToPdf(const QPrinter& like, const std::vector<int>& pages, int dpi, QByteArray& pdf,
                          QString& error);

    // Asks a running job to stop after its current page (any thread). False when it is too late:
    // the finished job is being handed to the printer and goes out whole.
    bool Cancel();
    bool Cancelled() const { return m_state == kCancelled; }
    // True once a finished job is being handed to the printer.
    bool HandingOver() const { return m_state == kHandingOver; }
    // Pages done so far and the pages of the job.
    int Done() const { return m_done; }
    int Total() const { return m_total; }

    // Called on the working thread after each page a job has done (tests slow a job down with it);
    // an empty function removes it.
    static void SetPageHook(std::function<void(int done)> hook);

private:
    enum EState { kWorking, kCancelled, kHandingOver };
    // Moves a working job on to handing over; false when it was cancelled first.
    bool BeginHandOver();

    QString m_sourcePath;
    QString m_password;
    int m_pageCount;
    int m_currentPage;
    std::shared_ptr<const CDrawablePdf> m_drawable;
    std::atomic<int> m_state{kWorking};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
};
