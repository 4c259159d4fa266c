#pragma once

// One print of a PDF file: the pages the printer's choice names (every page, a page range, the
// current page; copies where the printer makes none). The pages are those the view shows: its
// file as it read it (not a file put in its place on disk since). To a PDF file those pages are
// written as they are (text stays text, a page costs what it weighs, a form keeps its fields); a
// source the copy cannot read (a damaged file the viewer still shows) gets its pages' pictures
// written instead. To a printer each page goes as a picture of at most 300 dpi. A job of pictures
// is made whole first, as a PDF in a private temporary file whose every write is checked, and only
// then handed over: to the printer's queue (a failure on the way withdraws the job there), or to
// the chosen file through the safe writer, so that "Mégse", a full temporary folder or a failing
// printer leaves nothing in the queue and the file there before as it was. The work runs on a
// worker thread while the window keeps painting; a job that lasts shows a progress dialog with
// "Mégse".

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDrawablePdf;
class QByteArray;
class QPrinter;
class QWidget;

// Where a printer's finished job goes: its print queue. The program's own hands the job to the
// printer's CUPS queue; tests pass one of their own.
class IPdfPrintQueue
{
public:
    virtual ~IPdfPrintQueue() = default;
    // Opens a job on the printer (its name, options and document name); false with the reason (in
    // Hungarian) when the queue takes none.
    virtual bool Begin(const QPrinter& printer, QString& error) = 0;
    // Hands over the next bytes of the job (a PDF); false when the queue failed to take them.
    virtual bool Write(const char* data, qint64 size) = 0;
    // Submits the job whole; false when the queue refused it.
    virtual bool Finish() = 0;
    // Withdraws the open job: nothing of it is printed.
    virtual void Cancel() = 0;
};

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
    // printable area. A print preview gets them drawn one by one. Any other printer gets them as
    // one job made whole first (a PDF laid out as the printer's pages, in a private temporary
    // file) and then handed over: a PDF printer's job to its output file through the safe writer,
    // a real printer's to its queue (or to the queue SetQueue gave). Cancelled, failed or cut
    // short before that, the printer gets nothing and the file there stays as it was. False with
    // error when the temporary folder, the printer or the source fails, or when cancelled.
    bool RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error);

    // The queue a printer's job is handed to instead of the printer's own (any printer but a
    // preview, a PDF printer too); null restores the printer's own.
    void SetQueue(std::shared_ptr<IPdfPrintQueue> queue) { m_queue = std::move(queue); }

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
    // The file the pages are copied from: the view's drawable copy when there is one.
    QString CopySource() const;

    QString m_sourcePath;
    QString m_password;
    int m_pageCount;
    int m_currentPage;
    std::shared_ptr<const CDrawablePdf> m_drawable;
    std::shared_ptr<IPdfPrintQueue> m_queue;
    std::atomic<int> m_state{kWorking};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
};
