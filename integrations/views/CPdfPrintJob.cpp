#include "integrations/views/CPdfPrintJob.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "integrations/views/PdfSafeLoad.h"
#include "widgets/CPrintInfoEx.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QProgressDialog>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::function<void(int)>& PdfPrintPageHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Thrown out of the PDF writer when the user cancels while it writes.
struct SPdfPrintCancelled
{
};

// Opens the source with the password. Older encryptions take the password's bytes as they are:
// where UTF-8 fails, its Latin-1 bytes are tried too, as PDF readers do.
std::shared_ptr<QPDF> OpenPdfSource(const QString& path, const QString& password)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray utf8 = password.toUtf8();
    auto source = QPDF::create();
    source->setSuppressWarnings(true);
    try {
        source->processFile(name.constData(), utf8.constData());
        return source;
    } catch (const QPDFExc& e) {
        const QByteArray latin1 = password.toLatin1();
        if (e.getErrorCode() != qpdf_e_password || latin1 == utf8 || QString::fromLatin1(latin1) != password)
            throw;
        source = QPDF::create();
        source->setSuppressWarnings(true);
        source->processFile(name.constData(), latin1.constData());
        return source;
    }
}

// The writer's percentages as pages of the job's second half; a cancel stops the writer.
class CPdfWriteProgress : public QPDFWriter::ProgressReporter
{
public:
    CPdfWriteProgress(std::function<void(int)> report, const std::atomic<bool>& cancelled)
        : m_report(std::move(report)), m_cancelled(cancelled)
    {
    }
    void reportProgress(int percentage) override
    {
        if (m_cancelled)
            throw SPdfPrintCancelled();
        m_report(percentage);
    }

private:
    std::function<void(int)> m_report;
    const std::atomic<bool>& m_cancelled;
};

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
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&job, &dialog] {
            job.Cancel();
            dialog.setLabelText(QStringLiteral("A nyomtatás leállítása..."));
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

void CPdfPrintJob::SetPageHook(std::function<void(int done)> hook)
{
    PdfPrintPageHook() = std::move(hook);
}

CPdfPrintJob::CPdfPrintJob(QString sourcePath, QString password, int pageCount, int currentPage,
                           std::shared_ptr<const CDrawablePdf> drawable)
    : m_sourcePath(std::move(sourcePath)), m_password(std::move(password)), m_pageCount(pageCount),
      m_currentPage(currentPage), m_drawable(std::move(drawable))
{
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

bool CPdfPrintJob::CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error)
{
    const int count = int(pages.size());
    m_total = 2 * count;
    try {
        std::shared_ptr<QPDF> source = OpenPdfSource(m_sourcePath, m_password);
        source->pushInheritedAttributesToPage();
        const std::vector<QPDFPageObjectHelper> sourcePages = QPDFPageDocumentHelper(*source).getAllPages();
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // Each source page is copied once; a page printed again is a shallow copy sharing its
        // contents and resources.
        std::map<int, QPDFObjectHandle> copied;
        for (int i = 0; i < count; ++i) {
            if (m_cancelled)
                return false;
            const int page = pages[std::size_t(i)];
            if (page >= 0 && page < int(sourcePages.size())) {
                QPDFObjectHandle handle;
                auto it = copied.find(page);
                if (it == copied.end()) {
                    handle = out.copyForeignObject(sourcePages[std::size_t(page)].getObjectHandle());
                    copied.emplace(page, handle);
                } else {
                    handle = out.makeIndirectObject(it->second.shallowCopy());
                }
                outPages.addPage(QPDFPageObjectHelper(handle), false);
            }
            m_done = i + 1;
            if (PdfPrintPageHook())
                PdfPrintPageHook()(i + 1);
        }
        if (copied.empty()) {
            error = QStringLiteral("A kiválasztott oldalak nincsenek a dokumentumban.");
            return false;
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setMinimumPDFVersion(source->getPDFVersion());
        writer.registerProgressReporter(std::make_shared<CPdfWriteProgress>(
            [this, count](int percentage) { m_done = count + count * percentage / 100; }, m_cancelled));
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        pdf = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        m_done = m_total.load();
        return true;
    } catch (const SPdfPrintCancelled&) {
        return false;
    } catch (const QPDFExc& e) {
        error = e.getErrorCode() == qpdf_e_password
                    ? QStringLiteral("A PDF fájl jelszava nem nyitja meg a fájlt.")
                    : QStringLiteral("A PDF fájl nem olvasható: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        error = QStringLiteral("A PDF fájl nem olvasható: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool CPdfPrintJob::RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error)
{
    m_total = int(pages.size());
    // A document of this thread (the view's own belongs to the window's thread) over the drawable
    // copy: form fields and annotations drawn as a reader shows them.
    const std::shared_ptr<const CDrawablePdf> drawable =
        m_drawable ? m_drawable : CDrawablePdf::Prepare(m_sourcePath, m_password);
    QPdfDocument pdf;
    if (drawable->Load(pdf) != QPdfDocument::Error::None || pdf.pageCount() <= 0) {
        error = QStringLiteral("A PDF fájl nem olvasható: %1").arg(m_sourcePath);
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    const int deviceDpi = std::max(1, printer.resolution());
    dpi = std::clamp(dpi, 1, deviceDpi);
    const bool gray = printer.colorMode() == QPrinter::GrayScale;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (m_cancelled) {
            printer.abort();
            painter.end();
            return false;
        }
        if (i > 0 && !printer.newPage()) {
            error = QStringLiteral("A nyomtató nem vett át egy újabb oldalt.");
            painter.end();
            return false;
        }
        const int page = pages[i];
        if (page >= 0 && page < pdf.pageCount()) {
            // The page's place: its real size scaled into the printable area; the picture at dpi.
            const QRect target = painter.viewport();
            QSizeF place = pdf.pagePointSize(page) * deviceDpi / 72.0;
            place.scale(QSizeF(target.size()), Qt::KeepAspectRatio);
            const QSize pixels = (place * dpi / double(deviceDpi)).toSize().expandedTo(QSize(1, 1));
            const QImage rendered = pdf.render(page, pixels);
            if (!rendered.isNull()) {
                // On white, without the transparency: a plain picture is what the paper gets.
                QImage flat(rendered.size(), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
                flat.fill(Qt::white);
                {
                    QPainter onWhite(&flat);
                    onWhite.drawImage(0, 0, rendered);
                }
                painter.drawImage(QRectF(QPointF(target.topLeft()), place), flat);
            }
        }
        m_done = int(i + 1);
        if (PdfPrintPageHook())
            PdfPrintPageHook()(int(i + 1));
    }
    if (!painter.end()) {
        error = QStringLiteral("A nyomtató nem fejezte be a nyomtatást.");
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
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    const QString fileName = printer.outputFileName();
    if (toFile && fileName.isEmpty()) {
        error = QStringLiteral("Nincs megadva a PDF fájl neve.");
        return false;
    }
    QByteArray pdf;
    QString workError;
    const int dpi = std::min(kPrinterDpi, printer.resolution());
    const bool done = RunPdfPrintWork(*this, parent, [&] {
        return toFile ? CopyPages(pages, pdf, workError) : RenderPages(printer, pages, dpi, workError);
    });
    if (!done) {
        error = m_cancelled ? QString() : (workError.isEmpty() ? QString::fromUtf16(kFailed) : workError);
        return false;
    }
    if (toFile && !WriteFileSafely(fileName, pdf, error))
        return false;
    return true;
}
