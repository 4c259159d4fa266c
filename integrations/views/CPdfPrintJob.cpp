#include "integrations/views/CPdfPrintJob.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/PdfTexts.h"
#include "core/Trace.h"
#include "integrations/views/PdfPagePlacement.h"
#include "integrations/views/PdfSafeLoad.h"
#include "integrations/views/PreparePdfWithProgress.h"
#include "widgets/CPrintInfoEx.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTransform>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <functional>
#include <cmath>
#include <map>
#include <limits>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Thrown out of the PDF writer when the user cancels while it writes.
struct SPdfPrintCancelled
{
};

// The writer's percentages as pages of the job's second half; a cancel stops the writer.
class CPdfWriteProgress : public QPDFWriter::ProgressReporter
{
public:
    CPdfWriteProgress(std::function<void(int)> report, const CPdfPrintJob& job)
        : m_report(std::move(report)), m_job(job)
    {
    }
    void reportProgress(int percentage) override
    {
        if (m_job.Cancelled())
            throw SPdfPrintCancelled();
        m_report(percentage);
    }

private:
    std::function<void(int)> m_report;
    const CPdfPrintJob& m_job;
};

// A job of pictures as it is made: a PDF written into a private temporary file, every write
// checked. Qt's PDF engine ignores a short write (a full disk leaves a cut file behind it without a
// word), so the file counts as whole only when every byte it was given reached the disk. The file
// has no name once made: nothing stays behind, whatever ends the program.
class CPdfJobFile : public QIODevice
{
public:
    ~CPdfJobFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Makes the file in the temporary folder; false with errno's value in Error().
    bool Create()
    {
        QByteArray name = QFile::encodeName(QDir::tempPath()) + "/quillon-print-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_error = errno;
            return false;
        }
        ::unlink(name.constData());
        return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // The errno of the first failed write (0: none so far).
    int Error() const { return m_error; }
    // Whether the file holds every byte written to it and ends as a PDF ends.
    bool Whole()
    {
        if (!Flush() || m_error != 0)
            return false;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || st.st_size != m_written) {
            m_error = EIO;
            return false;
        }
        char tail[32] = {};
        const qint64 from = std::max<qint64>(0, m_written - qint64(sizeof tail));
        const ssize_t got = ::pread(m_fd, tail, std::size_t(m_written - from), from);
        if (got <= 0 || !QByteArray(tail, qsizetype(got)).contains("%%EOF")) {
            m_error = EIO;
            return false;
        }
        return true;
    }
    qint64 Written() const { return m_written; }
    // Reads size bytes at offset; false when the file fails.
    bool ReadAt(qint64 offset, char* data, qint64 size) const
    {
        while (size > 0) {
            const ssize_t got = ::pread(m_fd, data, std::size_t(size), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            data += got;
            offset += got;
            size -= got;
        }
        return true;
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_error != 0)
            return -1;
        // The PDF engine writes in many small pieces: they reach the file a megabyte at a time.
        m_buffer.append(data, qsizetype(size));
        if (m_buffer.size() >= kBufferBytes && !Flush())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kBufferBytes = 1 << 20;

    // Writes the buffered bytes; false (errno's value kept) when the file takes them not all.
    bool Flush()
    {
        if (m_error != 0)
            return false;
        const char* data = m_buffer.constData();
        qint64 left = m_buffer.size();
        while (left > 0) {
            const ssize_t put = ::write(m_fd, data, std::size_t(left));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                // A full disk, a write limit, a folder taken away: the job is cut.
                m_error = put < 0 ? errno : ENOSPC;
                break;
            }
            data += put;
            left -= put;
            m_written += put;
        }
        m_buffer.resize(0);
        return m_error == 0;
    }

    QByteArray m_buffer;
    int m_fd = -1;
    int m_error = 0;
    qint64 m_written = 0;
};

// Keeps freed memory for the next page while a job's pictures are made. A page's picture is large
// (some 32 MB at 300 dpi on A4, several copies a page: the engine's, the one on white, the PDF
// engine's); the C library maps such blocks afresh and gives them back at each free, and touching
// fresh memory page by page then costs more than drawing the page (three times the job's time
// once the process has made and freed a drawable copy). The library's settings cannot be read
// back, so the first job to begin sets them and the last to end puts back the values the library
// starts with (128 KiB for both; its own sliding of them after large frees stays off once they
// were set, as after any setting) and hands what the jobs freed back to the system.
class CKeepFreedMemory
{
public:
    CKeepFreedMemory()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Holders()++ == 0) {
            mallopt(M_MMAP_THRESHOLD, kLargest);
            mallopt(M_TRIM_THRESHOLD, 16 * kLargest);
        }
    }
    ~CKeepFreedMemory()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (--Holders() == 0) {
            mallopt(M_MMAP_THRESHOLD, kLibraryDefault);
            mallopt(M_TRIM_THRESHOLD, kLibraryDefault);
            malloc_trim(0);
        }
    }
    CKeepFreedMemory(const CKeepFreedMemory&) = delete;
    CKeepFreedMemory& operator=(const CKeepFreedMemory&) = delete;

private:
    // The largest block the library serves from its heap (its maximum for this setting).
    static constexpr int kLargest = 32 * 1024 * 1024;
    // Both thresholds as the library starts.
    static constexpr int kLibraryDefault = 128 * 1024;
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int& Holders()
    {
        static int holders = 0;
        return holders;
    }
};

// Why the temporary folder did not take the job, in Hungarian, with the folder named.
QString TempFolderError(int code)
{
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    TracePrint(u"PDF print job not written in %s: errno %d", folder, code);
    if (code == ENOSPC || code == EDQUOT || code == EFBIG)
        return QString::fromUtf16(pdftext::kTempFull).arg(folder);
    if (code == EACCES || code == EPERM || code == EROFS)
        return QString::fromUtf16(pdftext::kTempNotWritable).arg(folder);
    return QString::fromUtf16(pdftext::kTempFailed).arg(folder);
}

// Runs work on a worker thread. Meanwhile this thread handles its events (the window paints, the
// user's input waits) and, once the work lasts, shows a modal progress dialog whose "Mégse"
// cancels the job.
bool RunPdfPrintWork(CPdfPrintJob& job, QWidget* parent, const std::function<bool()>& work)
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool result = false;
    std::thread worker([&] {
        bool ok = false;
        try {
            ok = work();
        } catch (const std::exception& e) {
            TracePrint(u"PDF print failed: %S", QByteArray(e.what()));
        } catch (...) {
            TracePrint(u"PDF print failed");
        }
        std::lock_guard<std::mutex> lock(mutex);
        result = ok;
        finished = true;
        finishedChanged.notify_all();
    });
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QProgressDialog dialog(QString::fromUtf16(CPdfPrintJob::kProgressText), QStringLiteral("Mégse"), 0, 0,
                               parent);
        dialog.setObjectName(QStringLiteral("PdfPrintProgress"));
        dialog.setWindowTitle(QStringLiteral("Nyomtatás"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(CPdfPrintJob::kShowProgressAfterMs);
        const auto showHandingOver = [&dialog] {
            // A finished job goes to the printer whole: nothing left to cancel.
            dialog.setLabelText(QString::fromUtf16(CPdfPrintJob::kHandingOverText));
            if (auto* cancel = dialog.findChild<QPushButton*>())
                cancel->setEnabled(false);
        };
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&job, &dialog, showHandingOver] {
            if (job.Cancel()) {
                dialog.setLabelText(QStringLiteral("A nyomtatás leállítása..."));
                return;
            }
            // Too late: the dialog stays until the printer has the job.
            showHandingOver();
            dialog.show();
        });
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // The first value starts the dialog's clock.
        dialog.setValue(0);
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (finishedChanged.wait_for(lock, std::chrono::milliseconds(30), [&] { return finished; }))
                    break;
            }
            if (job.HandingOver() && dialog.labelText() != QString::fromUtf16(CPdfPrintJob::kHandingOverText))
                showHandingOver();
            if (job.Total() > 0 && dialog.maximum() != job.Total())
                dialog.setMaximum(job.Total());
            if (dialog.maximum() > 0 && !job.Cancelled())
                dialog.setValue(std::min(job.Done(), dialog.maximum()));
            // Until the (modal) dialog shows, the user's input waits.
            QCoreApplication::processEvents(dialog.isVisible() ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
        }
        QApplication::restoreOverrideCursor();
    }
    worker.join();
    return result;
}

} // namespace

bool CPdfPrintJob::Cancel()
{
    int expected = kWorking;
    return m_state.compare_exchange_strong(expected, kCancelled) || expected == kCancelled;
}

bool CPdfPrintJob::BeginHandOver()
{
    int expected = kWorking;
    return m_state.compare_exchange_strong(expected, kHandingOver) || expected == kHandingOver;
}

CPdfPrintJob::CPdfPrintJob(QString sourcePath, QString password, int pageCount, int currentPage,
                           std::shared_ptr<const CDrawablePdf> drawable, SOptions options)
    : m_sourcePath(std::move(sourcePath)), m_password(std::move(password)), m_pageCount(pageCount),
      m_currentPage(currentPage), m_drawable(std::move(drawable)), m_options(std::move(options)),
      m_queue(m_options.queue)
{
}

std::shared_ptr<const CDrawablePdf> CPdfPrintJob::Drawable()
{
    // A half of the job called alone without a view's copy prepares one here, on the calling
    // thread (Run has prepared it before, behind the progress window).
    if (!m_drawable) {
        CDrawablePdf::SOptions options;
        options.cancelled = [this] { return Cancelled(); };
        m_drawable = CDrawablePdf::Prepare(m_sourcePath, m_password, options);
    }
    return m_drawable;
}

void CPdfPrintJob::PageDone(int done)
{
    m_done = done;
    if (m_options.pageDone)
        m_options.pageDone(done);
}

void CPdfPrintJob::NoteLeftOut(const std::vector<int>& chosen, const std::vector<int>& pages)
{
    // The chosen pages left out, each once, in the view's words, by the file's page numbers;
    // nothing when none was.
    m_note.clear();
    const std::vector<int> fileLeftOut = m_drawable ? m_drawable->PagesLeftOut() : std::vector<int>();
    // The file's page number of a page of the copy, which lacks the file's pages left out of it.
    const auto fileNumber = [&](int copyPage) {
        int number = copyPage + 1;
        for (int missing : fileLeftOut)
            if (missing <= number)
                ++number;
        return number;
    };
    std::vector<int> fromOne;
    for (int page : pages)
        fromOne.push_back(fileNumber(page));
    // The file's pages the copy lacks, where the print spans them: from the first chosen page to
    // the last (past the document's ends when its first or last page is chosen).
    int first = 0;
    int last = -1;
    bool any = false;
    for (int page : chosen)
        if (page >= 0) {
            first = any ? std::min(first, page) : page;
            last = any ? std::max(last, page) : page;
            any = true;
        }
    if (any) {
        const int from = first == 0 ? 1 : fileNumber(first);
        const int to = last >= m_pageCount - 1 ? std::numeric_limits<int>::max() : fileNumber(last);
        for (int missing : fileLeftOut)
            if (missing >= from && missing <= to)
                fromOne.push_back(missing);
    }
    if (fromOne.empty())
        return;
    std::sort(fromOne.begin(), fromOne.end());
    fromOne.erase(std::unique(fromOne.begin(), fromOne.end()), fromOne.end());
    m_note = CDrawablePdf::PagesUnreadableText(fromOne);
}

std::vector<int> CPdfPrintJob::ChosenPages(const QPrinter& printer) const
{
    std::vector<std::pair<int, int>> ranges;
    if (printer.printRange() == QPrinter::PageRange)
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            ranges.emplace_back(range.from, range.to);
    else if (printer.printRange() == QPrinter::CurrentPage)
        ranges.emplace_back(m_currentPage + 1, m_currentPage + 1);
    if (ranges.empty())
        ranges.emplace_back(1, m_pageCount);
    // A printer that makes its copies gets each page once; for a file the copies are written.
    const bool printerCopies = printer.supportsMultipleCopies();
    const int copies = printerCopies ? 1 : printer.copyCount();
    const bool duplex = !printerCopies && printer.outputFormat() == QPrinter::NativeFormat &&
                        printer.duplex() != QPrinter::DuplexNone;
    std::vector<int> pages = PrintSequence(ranges, m_pageCount, copies, printer.collateCopies(), duplex);
    for (int& page : pages)
        page -= 1;
    return pages;
}

namespace {

// The page a link annotation goes to: its /Dest array, or its GoTo action's /D array; null when
// it names no page directly (a named destination, another action).
QPDFObjectHandle LinkDestination(QPDFObjectHandle annotation)
{
    if (!annotation.isDictionary())
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle dest = annotation.getKey("/Dest");
    if (dest.isArray())
        return dest;
    QPDFObjectHandle action = annotation.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) {
        dest = action.getKey("/D");
        if (dest.isArray())
            return dest;
    }
    return QPDFObjectHandle::newNull();
}

// The /Rotate a copied page gets to be turned on the sheet (as the engine draws it, from its
// crop or media box and its own /Rotate); none when it is not turned, or its box or its turn
// cannot be read.
std::optional<int> RotateOnSheet(QPDFPageObjectHelper page, const QSizeF& sheet)
{
    QPDFObjectHandle box = page.getCropBox();
    if (!box.isRectangle())
        box = page.getMediaBox();
    if (!box.isRectangle())
        return std::nullopt;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    int rotate = 0;
    QPDFObjectHandle given = page.getObjectHandle().getKey("/Rotate");
    if (given.isInteger() && !given.getValueAsInt(rotate))
        return std::nullopt;
    return pdfplacement::RotateOnSheet(QSizeF(std::abs(r.urx - r.llx), std::abs(r.ury - r.lly)), rotate, sheet);
}

// Copying a page into another document leaves its links to other pages pointing nowhere (the
// library copies no page but the one asked for): a link to a page that was copied too is pointed
// at that copy; one to a page left out stays empty.
void RelinkPageDestinations(const std::vector<QPDFPageObjectHelper>& sourcePages,
                            const std::map<int, QPDFObjectHandle>& copied)
{
    std::map<QPDFObjGen, int> indexOf;
    for (std::size_t i = 0; i < sourcePages.size(); ++i) {
        QPDFObjectHandle page = sourcePages[i].getObjectHandle();
        indexOf.emplace(page.getObjGen(), int(i));
    }
    for (const auto& [page, copy] : copied) {
        QPDFObjectHandle sourcePage = sourcePages[std::size_t(page)].getObjectHandle();
        QPDFObjectHandle copyPage = copy;
        QPDFObjectHandle sourceAnnots = sourcePage.getKey("/Annots");
        QPDFObjectHandle copyAnnots = copyPage.getKey("/Annots");
        if (!sourceAnnots.isArray() || !copyAnnots.isArray())
            continue;
        const int n = std::min(sourceAnnots.getArrayNItems(), copyAnnots.getArrayNItems());
        for (int k = 0; k < n; ++k) {
            QPDFObjectHandle sourceDest = LinkDestination(sourceAnnots.getArrayItem(k));
            QPDFObjectHandle copyDest = LinkDestination(copyAnnots.getArrayItem(k));
            if (!sourceDest.isArray() || !copyDest.isArray() || sourceDest.getArrayNItems() < 1 ||
                copyDest.getArrayNItems() < 1)
                continue;
            const QPDFObjectHandle target = sourceDest.getArrayItem(0);
            if (!target.isIndirect())
                continue;
            const auto index = indexOf.find(target.getObjGen());
            if (index == indexOf.end())
                continue;
            const auto targetCopy = copied.find(index->second);
            if (targetCopy != copied.end())
                copyDest.setArrayItem(0, targetCopy->second);
        }
    }
}

// A form whose fields the copied pages still carry (the view's copy draws them into the pages,
// except where the form asks readers to draw them) keeps them: the copy gets an /AcroForm listing
// the fields of the copied widgets (each field's topmost parent) with the form's defaults and its
// own /NeedAppearances (a page copied alone carries its widgets but no form).
void KeepForm(QPDF& source, QPDF& out, const std::map<int, QPDFObjectHandle>& copied)
{
    QPDFObjectHandle form = source.getRoot().getKey("/AcroForm");
    if (!form.isDictionary())
        return;
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    std::set<QPDFObjGen> listed;
    for (const auto& entry : copied) {
        QPDFObjectHandle page = entry.second;
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (int k = 0; k < annots.getArrayNItems(); ++k) {
            QPDFObjectHandle field = annots.getArrayItem(k);
            if (!field.isDictionary() || !field.getKey("/Subtype").isNameAndEquals("/Widget"))
                continue;
            // Up the parents to the field the form lists, with a visited set against a loop.
            std::set<QPDFObjGen> seen;
            while (field.getKey("/Parent").isDictionary() && field.getKey("/Parent").isIndirect() &&
                   seen.insert(field.getKey("/Parent").getObjGen()).second)
                field = field.getKey("/Parent");
            if (field.isIndirect() && listed.insert(field.getObjGen()).second)
                fields.appendItem(field);
        }
    }
    if (fields.getArrayNItems() == 0)
        return;
    QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
    kept.replaceKey("/Fields", fields);
    for (const char* key : {"/DA", "/DR", "/Q", "/NeedAppearances"}) {
        QPDFObjectHandle value = form.getKey(key);
        if (value.isNull())
            continue;
        kept.replaceKey(key, value.isIndirect() || value.isDictionary() || value.isArray()
                                 ? out.copyForeignObject(value.isIndirect() ? value : source.makeIndirectObject(value))
                                 : value);
    }
    out.getRoot().replaceKey("/AcroForm", out.makeIndirectObject(kept));
}

} // namespace

bool CPdfPrintJob::CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    m_note.clear();
    const int count = int(pages.size());
    m_total = 2 * count;
    // The copy the view shows: the fields and marks as drawn there, the pages it shows, the file
    // as it was read at the open.
    const std::shared_ptr<const CDrawablePdf> drawable = Drawable();
    if (Cancelled())
        return false;
    if (!drawable || drawable->Status() != CDrawablePdf::EStatus::Ready) {
        error = drawable && !drawable->Reason().isEmpty()
                    ? drawable->Reason()
                    : QString::fromUtf16(pdftext::kUnreadableAt).arg(m_sourcePath);
        if (unreadable)
            *unreadable = !drawable || drawable->Status() == CDrawablePdf::EStatus::Unreadable;
        return false;
    }
    // The library's own words go to the trace; the user reads why in Hungarian.
    const auto cannotRead = [&](const char* why) {
        TracePrint(u"PDF copy failed: %s: %S", m_sourcePath, QByteArray(why));
        error = QString::fromUtf16(pdftext::kUnreadableAt).arg(m_sourcePath);
        if (unreadable)
            *unreadable = true;
    };
    const std::vector<int> notShown = drawable->UnreadablePages();
    try {
        std::shared_ptr<QPDF> source = OpenPdfWithPassword(drawable->ReadPath(), m_password);
        source->pushInheritedAttributesToPage();
        const std::vector<QPDFPageObjectHelper> sourcePages = QPDFPageDocumentHelper(*source).getAllPages();
        // A copy whose pages this library reads otherwise than the view (a page it takes for
        // null, a page tree it repairs differently) would print other pages than those shown.
        if (m_pageCount > 0 && int(sourcePages.size()) != m_pageCount) {
            cannotRead("the copy's pages differ from the pages shown");
            return false;
        }
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // Each source page is copied once; a page printed again is a shallow copy sharing its
        // contents and resources.
        std::map<int, QPDFObjectHandle> copied;
        std::vector<int> leftOut;
        for (int i = 0; i < count; ++i) {
            if (Cancelled())
                return false;
            const int page = pages[std::size_t(i)];
            if (page >= 0 && std::find(notShown.begin(), notShown.end(), page) != notShown.end()) {
                leftOut.push_back(page);
            } else if (page >= 0 && page < int(sourcePages.size())) {
                QPDFObjectHandle sourcePage = sourcePages[std::size_t(page)].getObjectHandle();
                if (!sourcePage.isDictionary()) {
                    cannotRead("a page of the copy is no page");
                    return false;
                }
                QPDFObjectHandle handle;
                auto it = copied.find(page);
                if (it == copied.end()) {
                    handle = out.copyForeignObject(sourcePage);
                    copied.emplace(page, handle);
                    // Turned on the sheet as the preview and the printer turn it.
                    if (const std::optional<int> rotate =
                            RotateOnSheet(sourcePages[std::size_t(page)], m_sheetPoints))
                        handle.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*rotate));
                } else {
                    handle = out.makeIndirectObject(it->second.shallowCopy());
                }
                outPages.addPage(QPDFPageObjectHelper(handle), false);
            }
            PageDone(i + 1);
        }
        RelinkPageDestinations(sourcePages, copied);
        KeepForm(*source, out, copied);
        NoteLeftOut(pages, leftOut);
        if (copied.empty()) {
            if (!leftOut.empty()) {
                error = m_note;
                return false;
            }
            // The copy reads fewer pages than the viewer shows.
            cannotRead("no chosen page in the page tree");
            return false;
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setMinimumPDFVersion(source->getPDFVersion());
        // The printed file asks for the same password as the file shown, with the same rights. The
        // copy has a protection only where the file needs a password (one that opens without a
        // password is copied without it), so such a file prints to an open file as before.
        if (source->isEncrypted())
            writer.copyEncryptionParameters(*source);
        writer.registerProgressReporter(std::make_shared<CPdfWriteProgress>(
            [this, count](int percentage) { m_done = count + count * percentage / 100; }, *this));
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        pdf = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        m_done = m_total.load();
        return true;
    } catch (const SPdfPrintCancelled&) {
        return false;
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            error = QString::fromUtf16(pdftext::kWrongPassword);
        else
            cannotRead(e.what());
    } catch (const std::exception& e) {
        cannotRead(e.what());
    }
    return false;
}

namespace {

enum class EPagePicture
{
    Drawn,  // the page's picture
    Empty,  // a blank back (-1): a sheet without a picture
    LeftOut // a page the engine cannot draw: no sheet
};

// The page's picture at dpi, on white (a plain picture is what the paper gets), and its place in
// the printable area target of a device of deviceDpi.
EPagePicture PagePicture(QPdfDocument& pdf, const std::vector<int>& notShown, int page, const QRect& target,
                         int deviceDpi, int dpi, bool gray, QImage& flat, QRectF& placed)
{
    flat = QImage();
    if (page < 0)
        return EPagePicture::Empty;
    if (page >= pdf.pageCount() || std::find(notShown.begin(), notShown.end(), page) != notShown.end())
        return EPagePicture::LeftOut;
    const QSizeF own = pdf.pagePointSize(page);
    if (!(own.width() > 0 && own.height() > 0))
        return EPagePicture::LeftOut;
    // A page of the other orientation than the sheet is turned a quarter clockwise to fill it.
    const pdfplacement::SPlacement placement = pdfplacement::PlaceOnSheet(own, target, deviceDpi, dpi);
    QImage rendered = pdf.render(page, placement.pixels);
    if (!rendered.isNull() && placement.turned)
        rendered = rendered.transformed(QTransform().rotate(90));
    if (rendered.isNull()) {
        TracePrint(u"PDF print: page %d not drawn", page + 1);
        return EPagePicture::LeftOut;
    }
    flat = QImage(rendered.size(), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter onWhite(&flat);
        onWhite.drawImage(0, 0, rendered);
    }
    placed = placement.place;
    return EPagePicture::Drawn;
}

// Loads the drawable copy into pdf, a document of the calling thread (the view's own belongs to
// the window's thread): the copy the view shows, its form fields and annotations drawn as there.
// False, with the reason in error, when it cannot be loaded (a job that prepared its own copy and
// failed says why, e.g. a full temporary folder).
bool LoadOwnDocument(const std::shared_ptr<const CDrawablePdf>& drawable, const QString& sourcePath,
                     QPdfDocument& pdf, QString& error)
{
    if (drawable && drawable->Load(pdf) == QPdfDocument::Error::None && pdf.pageCount() > 0)
        return true;
    error = drawable && drawable->Status() != CDrawablePdf::EStatus::Ready && !drawable->Reason().isEmpty()
                ? drawable->Reason()
                : QString::fromUtf16(pdftext::kUnreadableAt).arg(sourcePath);
    return false;
}

} // namespace

CPdfPrintJob::SSheet CPdfPrintJob::SheetOf(QPrinter& printer)
{
    return SSheet{QRect(0, 0, printer.width(), printer.height()), std::max(1, printer.resolution()),
                  printer.colorMode() == QPrinter::GrayScale};
}

bool CPdfPrintJob::MakePreviewPages(const SSheet& sheet, const std::vector<int>& pages, int dpi,
                                    std::vector<SPreviewPage>& made, QString& error)
{
    made.clear();
    m_note.clear();
    const int count = int(pages.size());
    m_total = count;
    m_done = 0;
    const std::shared_ptr<const CDrawablePdf> drawable = Drawable();
    if (Cancelled())
        return false;
    QPdfDocument pdf;
    if (!LoadOwnDocument(drawable, m_sourcePath, pdf, error))
        return false;
    const std::vector<int> notShown = drawable->UnreadablePages();
    const CKeepFreedMemory keepFreed;
    std::vector<int> leftOut;
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return false;
        SPreviewPage page;
        if (PagePicture(pdf, notShown, pages[std::size_t(i)], sheet.target, sheet.resolution, dpi, sheet.gray,
                        page.picture, page.place) == EPagePicture::LeftOut)
            leftOut.push_back(pages[std::size_t(i)]);
        else
            made.push_back(std::move(page));
        PageDone(i + 1);
    }
    NoteLeftOut(pages, leftOut);
    if (made.empty()) {
        error = m_note;
        return false;
    }
    return true;
}

bool CPdfPrintJob::DrawPreviewPages(QPrinter& printer, const std::vector<SPreviewPage>& made, QString& error)
{
    // Beginning a painter on a preview's printer drops the pages it had: only on the thread that
    // shows them, with no event handled until the preview has the new ones.
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (i > 0)
            printer.newPage();
        // The preview's picture keeps the image itself (shared, not copied).
        if (!made[i].picture.isNull())
            painter.drawImage(made[i].place, made[i].picture);
    }
    return painter.end();
}

bool CPdfPrintJob::RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error)
{
    // A print preview only records the pages: made, then drawn into it, both here.
    const QPaintEngine* engine = printer.paintEngine();
    if (engine && engine->type() == QPaintEngine::Picture && !m_queue) {
        std::vector<SPreviewPage> made;
        return MakePreviewPages(SheetOf(printer), pages, dpi, made, error) && DrawPreviewPages(printer, made, error);
    }
    m_note.clear();
    const int count = int(pages.size());
    // Half the progress makes the pictures, half hands them to the printer.
    m_total = 2 * count;
    m_done = 0;
    const std::shared_ptr<const CDrawablePdf> drawable = Drawable();
    if (Cancelled())
        return false;
    QPdfDocument pdf;
    if (!LoadOwnDocument(drawable, m_sourcePath, pdf, error))
        return false;
    const std::vector<int> notShown = drawable->UnreadablePages();
    const bool gray = printer.colorMode() == QPrinter::GrayScale;
    const CKeepFreedMemory keepFreed;

    // The job made whole first, in a file of our own, as a PDF laid out as the printer's pages. A
    // print engine cannot take back what it was given (ending its painter submits the job) nor
    // tells of a short write, so the printer is not touched until then.
    CPdfJobFile job;
    if (!job.Create()) {
        error = TempFolderError(job.Error());
        return false;
    }
    std::vector<int> leftOut;
    int sheets = 0;
    {
        QPdfWriter writer(&job);
        writer.setResolution(std::max(1, printer.resolution()));
        QPageLayout layout = printer.pageLayout();
        if (printer.fullPage())
            layout.setMode(QPageLayout::FullPageMode);
        writer.setPageLayout(layout);
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        QPainter painter;
        if (!painter.begin(&writer)) {
            error = job.Error() != 0 ? TempFolderError(job.Error()) : QString::fromUtf16(kFailed);
            return false;
        }
        const QRect target(0, 0, writer.width(), writer.height());
        for (int i = 0; i < count; ++i) {
            if (Cancelled() || job.Error() != 0)
                break;
            QImage flat;
            QRectF placed;
            if (PagePicture(pdf, notShown, pages[std::size_t(i)], target, writer.resolution(), dpi, gray, flat,
                            placed) == EPagePicture::LeftOut) {
                // No sheet for a page the view cannot show.
                leftOut.push_back(pages[std::size_t(i)]);
                PageDone(i + 1);
                continue;
            }
            if (sheets > 0 && !writer.newPage()) {
                painter.end();
                error = job.Error() != 0 ? TempFolderError(job.Error()) : QString::fromUtf16(kFailed);
                return false;
            }
            ++sheets;
            if (!flat.isNull())
                painter.drawImage(placed, flat);
            PageDone(i + 1);
        }
        painter.end();
    }
    if (Cancelled())
        return false;
    NoteLeftOut(pages, leftOut);
    if (sheets == 0) {
        error = m_note.isEmpty() ? QString::fromUtf16(kFailed) : m_note;
        return false;
    }
    if (!job.Whole()) {
        error = TempFolderError(job.Error());
        return false;
    }
    if (!BeginHandOver())
        return false;

    // The whole job handed over in count pieces (the second half of the progress).
    const qint64 size = job.Written();
    const auto handOver = [&](const std::function<bool(const char*, qint64)>& take) {
        QByteArray piece;
        qint64 offset = 0;
        for (int i = 0; i < count; ++i) {
            const qint64 end = size * (i + 1) / std::max(1, count);
            piece.resize(qsizetype(end - offset));
            if (!job.ReadAt(offset, piece.data(), end - offset)) {
                TracePrint(u"PDF print: the job file could not be read back");
                return false;
            }
            if (!take(piece.constData(), end - offset))
                return false;
            offset = end;
            PageDone(count + i + 1);
        }
        return true;
    };
    if (!m_queue && printer.outputFormat() == QPrinter::PdfFormat) {
        // A PDF printer: its file gets the whole job through the safe writer, or stays as it was.
        QByteArray whole;
        whole.reserve(qsizetype(size));
        if (!handOver([&](const char* data, qint64 bytes) {
                whole.append(data, qsizetype(bytes));
                return true;
            })) {
            error = TempFolderError(EIO);
            return false;
        }
        return WriteFileSafely(printer.outputFileName(), whole, error);
    }
    std::shared_ptr<IPdfPrintQueue> queue = m_queue ? m_queue : std::make_shared<CCupsPrintQueue>();
    if (!queue->Begin(printer, error))
        return false;
    if (!handOver([&](const char* data, qint64 bytes) { return queue->Write(data, bytes); }) || !queue->Finish()) {
        // A job cut on its way is withdrawn, not submitted with the pages it got so far; where the
        // queue does not confirm that, the user is told where to look for it.
        if (queue->Cancel()) {
            error = QString::fromUtf16(pdftext::kHandOverFailed);
        } else {
            QString name = queue->PrinterName();
            if (name.isEmpty())
                name = printer.printerName();
            error = QString::fromUtf16(pdftext::kHandOverNotWithdrawn)
                        .arg(name.isEmpty() ? QStringLiteral("alapértelmezett") : name);
        }
        return false;
    }
    return true;
}

bool CPdfPrintJob::Run(QPrinter& printer, QWidget* parent, QString& error)
{
    CTraceScope scope(u"CPdfPrintJob::Run");
    error.clear();
    const std::vector<int> pages = ChosenPages(printer);
    if (pages.empty()) {
        error = QStringLiteral("A kiválasztott oldalak nincsenek a dokumentumban.");
        return false;
    }
    // A queue given takes the job of any printer.
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !m_queue;
    const QString fileName = printer.outputFileName();
    if (toFile && fileName.isEmpty()) {
        error = QStringLiteral("Nincs megadva a PDF fájl neve.");
        return false;
    }
    // A job without a view (the Word preview's) prints what a view of its file would show: the
    // copy prepared as the view prepares it, on the program's one entry for that.
    if (!m_drawable) {
        CDrawablePdf::SOptions options;
        options.cancelled = [this] { return Cancelled(); };
        m_drawable = PreparePdfWithProgress(parent, m_sourcePath, m_password, options);
        if (m_drawable->Status() == CDrawablePdf::EStatus::Cancelled) {
            Cancel();
            return false;
        }
    }
    QByteArray pdf;
    QString workError;
    bool picturesToFile = false;
    // The sheet the copied pages are turned to fit, as the printer's pictures are.
    m_sheetPoints = printer.pageLayout().fullRectPoints().size().toSizeF();
    const int dpi = std::min(kPrinterDpi, printer.resolution());
    const bool done = RunPdfPrintWork(*this, parent, [&] {
        if (!toFile)
            return RenderPages(printer, pages, dpi, workError);
        bool unreadable = false;
        if (CopyPages(pages, pdf, workError, &unreadable))
            return true;
        // A copy this library cannot read as the viewer does (a damaged cross-reference the
        // engine repairs, a page it takes for null): the pages' pictures, as a printer gets them.
        if (!unreadable || Cancelled())
            return false;
        TracePrint(u"PDF print to a file: the pages' pictures instead of the pages");
        picturesToFile = true;
        return RenderPages(printer, pages, dpi, workError);
    });
    if (!done) {
        error = Cancelled() ? QString() : (workError.isEmpty() ? QString::fromUtf16(kFailed) : workError);
        return false;
    }
    // The pictures' road wrote its file itself.
    if (toFile && !picturesToFile && !WriteFileSafely(fileName, pdf, error))
        return false;
    return true;
}
