#pragma once

// One print of a PDF file: the pages the printer's choice names (every page, a page range, the
// current page; copies where the printer makes none). The pages are those the view shows, drawn
// as it draws them: its private copy, made when it read the file (not a file put in its place or
// written over on disk since); pages it cannot show are left out, and the job says so. To a PDF
// file those pages are written as they are (text stays text, a page costs what it weighs, a form's
// fields as the view drew them); a copy the library cannot read as the view does (a damaged file
// the viewer still shows) gets its pages' pictures written instead. To a printer each page goes
// as a picture of at most 300 dpi. A job of pictures is made whole first, as a PDF in a private
// temporary file whose every write is checked, and only then handed over: to the printer's queue
// (a failure on the way withdraws the job there), or to the chosen file through the safe writer,
// so that "Mégse", a full temporary folder or a failing printer leaves nothing in the queue and
// the file there before as it was. The work runs on a worker thread while the window keeps
// painting; a job that lasts shows a progress dialog with "Mégse".

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDrawablePdf;
class QPrinter;
class QWidget;
struct _http_s; // libcups' connection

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
    // Withdraws the open job, so that nothing of it prints; false when the queue did not confirm
    // it (the job may still print).
    virtual bool Cancel() = 0;
    // The printer whose queue this is, as the user finds it in the system's printer settings
    // (empty when unknown).
    virtual QString PrinterName() const { return QString(); }
};

// The printer's CUPS queue: a job created on the print server, the PDF sent on a connection of its
// own, then closed; a failure on the way withdraws the job (Cancel-Job on a new connection).
class CCupsPrintQueue : public IPdfPrintQueue
{
public:
    // How long the print server's answers are waited for; the defaults serve the program.
    struct SOptions
    {
        // The answer to the document (the server answers once it has it whole).
        double answerSeconds = 30;
        // The answer to a withdrawal: the user waits for it in a dialog without "Mégse".
        double cancelSeconds = 10;
    };
    CCupsPrintQueue() = default;
    explicit CCupsPrintQueue(SOptions options) : m_options(options) {}
    ~CCupsPrintQueue() override;
    CCupsPrintQueue(const CCupsPrintQueue&) = delete;
    CCupsPrintQueue& operator=(const CCupsPrintQueue&) = delete;
    // The printer's name without its instance; the default printer when the printer names none.
    bool Begin(const QPrinter& printer, QString& error) override;
    bool Write(const char* data, qint64 size) override;
    bool Finish() override;
    bool Cancel() override;
    QString PrinterName() const override;

private:
    SOptions m_options;
    QByteArray m_printer;
    _http_s* m_http = nullptr;
    int m_job = 0;
    bool m_finished = false;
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

    // What a caller passes in; the defaults serve the program.
    struct SOptions
    {
        // Called on the working thread after each page a job has done (tests slow a job down with
        // it); empty: nothing is called.
        std::function<void(int done)> pageDone;
        // The queue a printer's job is handed to instead of the printer's own (as SetQueue);
        // null: the printer's own.
        std::shared_ptr<IPdfPrintQueue> queue;
    };

    // A preview's page made ahead of the preview (any thread): the page's picture on white and
    // its place on the preview's sheet; a null picture for a page left empty.
    struct SPreviewPage
    {
        QImage picture;
        QRectF place;
    };
    // The preview's sheet: its printable area in device pixels, its resolution, grey or colour.
    struct SSheet
    {
        QRect target;
        int resolution = 72;
        bool gray = false;
    };

    // The PDF file at sourcePath (opened with password, empty for none) of pageCount pages, whose
    // current page (from 0) is currentPage. drawable: the copy the view shows, which every print
    // is made from; without it Run prepares one from the source as the view does (behind the
    // program's progress window), and the halves below on the calling thread.
    CPdfPrintJob(QString sourcePath, QString password, int pageCount, int currentPage,
                 std::shared_ptr<const CDrawablePdf> drawable = {}, SOptions options = {});

    // The source pages (from 0) the printer's choice prints, in order; -1 stands for a blank
    // back. Empty when no chosen page is in the document.
    std::vector<int> ChosenPages(const QPrinter& printer) const;

    // Prints the chosen pages to the printer: a PDF file gets the pages of the copy the view shows
    // (or, where a page of it cannot be copied, their pictures; through the safe writer), a
    // printer their pictures. Runs on a worker thread; a progress dialog over parent shows once it
    // lasts. False when nothing was printed: error tells why (in Hungarian, without a library's
    // text), empty when the user cancelled (Cancelled() is then true). Pages the view names as
    // unreadable are left out; Note() then says which.
    bool Run(QPrinter& printer, QWidget* parent, QString& error);

    // The halves of Run, on the calling thread. CopyPages: the pages (-1 skipped) of the copy the
    // view shows as a new PDF document; false with error when it cannot be read or a chosen page
    // of it cannot be copied (unreadable, when given, then true: the pictures may still print) or
    // when cancelled.
    bool CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error, bool* unreadable = nullptr);
    // RenderPages: each page (-1: an empty page) as a picture at dpi, scaled into the printer's
    // printable area. A print preview gets them made, then drawn (both here). Any other printer
    // gets them as    // one job made whole first (a PDF laid out as the printer's pages, in a private temporary
    // file) and then handed over: a PDF printer's job to its output file through the safe writer,
    // a real printer's to its queue (or to the queue SetQueue gave). Cancelled, failed or cut
    // short before that, the printer gets nothing and the file there stays as it was. False with
    // error when the temporary folder, the printer or the source fails, or when cancelled.
    bool RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error);
    // A preview's halves: the pictures of the pages made for a sheet (any thread; the job's
    // progress and cancel apply), then drawn into the preview's printer on the thread that shows
    // the preview, so that the preview's earlier pages (which its window may be drawing) are
    // replaced only there. False with error when the source fails, or when cancelled.
    bool MakePreviewPages(const SSheet& sheet, const std::vector<int>& pages, int dpi,
                          std::vector<SPreviewPage>& made, QString& error);
    static bool DrawPreviewPages(QPrinter& printer, const std::vector<SPreviewPage>& made, QString& error);
    // The sheet of a printer (on its own thread).
    static SSheet SheetOf(QPrinter& printer);

    // What the last print left out (the view's words on pages it cannot read); empty when nothing.
    QString Note() const { return m_note; }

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

private:
    enum EState { kWorking, kCancelled, kHandingOver };
    // Moves a working job on to handing over; false when it was cancelled first.
    bool BeginHandOver();
    // The copy the view shows (the job's own when no view gave one; null when none could be made).
    std::shared_ptr<const CDrawablePdf> Drawable();
    void PageDone(int done);
    // Notes the pages (from 0) left out as unreadable of those chosen, with the file's pages the
    // view's copy lacks where the chosen pages span them.
    void NoteLeftOut(const std::vector<int>& chosen, const std::vector<int>& pages);

    QString m_sourcePath;
    QString m_password;
    int m_pageCount;
    int m_currentPage;
    std::shared_ptr<const CDrawablePdf> m_drawable;
    SOptions m_options;
    std::shared_ptr<IPdfPrintQueue> m_queue;
    QString m_note;
    // The printer's sheet in points (its orientation's): a copied page of the other orientation is
    // turned to fit it; empty: none is turned.
    QSizeF m_sheetPoints;
    std::atomic<int> m_state{kWorking};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
};
