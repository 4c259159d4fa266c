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
#include <QPushButton>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <condition_variable>
#include <cstring>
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

// The pictures of a job's pages until the printer gets them: each kept compressed (losslessly,
// fast: pages are mostly white) in a private temporary file, so that a long job holds one page's
// picture in memory at a time, whatever its number of pages.
class CPdfPagePictures
{
public:
    bool Open() { return m_file.open(); }
    // Keeps the picture and its place on the sheet; a null picture stands for an empty page.
    bool Add(const QImage& picture, const QRectF& place)
    {
        SEntry entry;
        entry.place = place;
        if (!picture.isNull()) {
            const QByteArray packed =
                qCompress(QByteArray::fromRawData(reinterpret_cast<const char*>(picture.constBits()),
                                                  picture.sizeInBytes()),
                          1);
            entry.offset = m_file.pos();
            entry.bytes = packed.size();
            entry.size = picture.size();
            entry.format = picture.format();
            if (m_file.write(packed) != packed.size())
                return false;
        }
        m_entries.push_back(entry);
        return true;
    }
    // The picture kept at index (a null one for an empty page) and its place; false when the
    // temporary file fails.
    bool Read(int index, QImage& picture, QRectF& place)
    {
        const SEntry& entry = m_entries[std::size_t(index)];
        place = entry.place;
        picture = QImage();
        if (entry.size.isEmpty())
            return true;
        if (!m_file.seek(entry.offset))
            return false;
        const QByteArray raw = qUncompress(m_file.read(entry.bytes));
        QImage image(entry.size, entry.format);
        if (image.isNull() || raw.size() != image.sizeInBytes())
            return false;
        std::memcpy(image.bits(), raw.constData(), std::size_t(raw.size()));
        picture = image;
        return true;
    }

private:
    struct SEntry
    {
        qint64 offset = 0;
        qint64 bytes = 0;
        QSize size;
        QImage::Format format = QImage::Format_Invalid;
        QRectF place;
    };
    QTemporaryFile m_file;
    std::vector<SEntry> m_entries;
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

void CPdfPrintJob::SetPageHook(std::function<void(int done)> hook)
{
    PdfPrintPageHook() = std::move(hook);
}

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

} // namespace

bool CPdfPrintJob::CopyPages(const std::vector<int>& pages, QByteArray& pdf, QString& error, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    // The library's own words go to the trace; the user reads why in Hungarian.
    const auto cannotRead = [&](const char* why) {
        TracePrint(u"PDF copy failed: %s: %S", m_sourcePath, QByteArray(why));
        error = QStringLiteral("A PDF fájl nem olvasható: %1").arg(m_sourcePath);
        if (unreadable)
            *unreadable = true;
    };
    const int count = int(pages.size());
    m_total = 2 * count;
    try {
        std::shared_ptr<QPDF> source = OpenPdfWithPassword(m_sourcePath, m_password);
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
            if (Cancelled())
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
        RelinkPageDestinations(sourcePages, copied);
        if (copied.empty()) {
            // The copy reads fewer pages than the viewer shows.
            cannotRead("no chosen page in the page tree");
            return false;
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.setMinimumPDFVersion(source->getPDFVersion());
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
            error = QStringLiteral("A PDF fájl jelszava nem nyitja meg a fájlt.");
        else
            cannotRead(e.what());
    } catch (const std::exception& e) {
        cannotRead(e.what());
    }
    return false;
}

bool CPdfPrintJob::RenderPages(QPrinter& printer, const std::vector<int>& pages, int dpi, QString& error)
{
    const int count = int(pages.size());
    // Half the progress makes the pictures, half hands them to the printer.
    m_total = 2 * count;
    m_done = 0;
    // A document of this thread (the view's own belongs to the window's thread) over the drawable
    // copy: form fields and annotations drawn as a reader shows them.
    const std::shared_ptr<const CDrawablePdf> drawable =
        m_drawable ? m_drawable : CDrawablePdf::Prepare(m_sourcePath, m_password);
    QPdfDocument pdf;
    if (drawable->Load(pdf) != QPdfDocument::Error::None || pdf.pageCount() <= 0) {
        error = QStringLiteral("A PDF fájl nem olvasható: %1").arg(m_sourcePath);
        return false;
    }
    // The pictures first, the printer untouched: a print engine cannot take back what it was
    // given (ending its painter submits the job), so a cancel here leaves the printer nothing.
    CPdfPagePictures pictures;
    if (!pictures.Open()) {
        error = QStringLiteral("A nyomtatás ideiglenes fájlja nem hozható létre.");
        return false;
    }
    // The painter's viewport on the printer: its printable area in device pixels.
    const QRect target(0, 0, printer.width(), printer.height());
    const int deviceDpi = std::max(1, printer.resolution());
    dpi = std::clamp(dpi, 1, deviceDpi);
    const bool gray = printer.colorMode() == QPrinter::GrayScale;
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return false;
        const int page = pages[std::size_t(i)];
        QImage flat;
        QRectF placed;
        if (page >= 0 && page < pdf.pageCount()) {
            // The page's place: its real size scaled into the printable area; the picture at dpi.
            QSizeF place = pdf.pagePointSize(page) * deviceDpi / 72.0;
            place.scale(QSizeF(target.size()), Qt::KeepAspectRatio);
            const QSize pixels = (place * dpi / double(deviceDpi)).toSize().expandedTo(QSize(1, 1));
            const QImage rendered = pdf.render(page, pixels);
            if (rendered.isNull()) {
                // A page the engine cannot draw is no blank sheet.
                error = QStringLiteral("A PDF fájl %1. oldala nem rajzolható meg: %2").arg(page + 1).arg(m_sourcePath);
                return false;
            }
            // On white, without the transparency: a plain picture is what the paper gets.
            flat = QImage(rendered.size(), gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            flat.fill(Qt::white);
            {
                QPainter onWhite(&flat);
                onWhite.drawImage(0, 0, rendered);
            }
            placed = QRectF(QPointF(target.topLeft()), place);
        }
        if (!pictures.Add(flat, placed)) {
            error = QStringLiteral("A nyomtatás ideiglenes fájlja nem írható (megtelt a lemez?).");
            return false;
        }
        m_done = i + 1;
        if (PdfPrintPageHook())
            PdfPrintPageHook()(i + 1);
    }
    if (!BeginHandOver())
        return false;
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !printer.newPage()) {
            error = QStringLiteral("A nyomtató nem vett át egy újabb oldalt.");
            painter.end();
            return false;
        }
        QImage picture;
        QRectF place;
        if (!pictures.Read(i, picture, place)) {
            error = QStringLiteral("A nyomtatás ideiglenes fájlja nem olvasható.");
            painter.end();
            return false;
        }
        if (!picture.isNull())
            painter.drawImage(place, picture);
        m_done = count + i + 1;
        if (PdfPrintPageHook())
            PdfPrintPageHook()(count + i + 1);
    }
    if (!painter.end()) {
        error = QStringLiteral("A nyomtató nem fejezte be a nyomtatást.");
        return false;
    }
    return true;
}

bool CPdfPrintJob::RenderPagesToPdf(const QPrinter& like, const std::vector<int>& pages, int dpi, QByteArray& pdf,
                                    QString& error)
{
    // A private file for the PDF printer to write; the caller puts the result in place.
    QTemporaryFile file;
    if (!file.open()) {
        error = QStringLiteral("A nyomtatás ideiglenes fájlja nem hozható létre.");
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file.fileName());
    printer.setFullPage(like.fullPage());
    printer.setPageLayout(like.pageLayout());
    printer.setColorMode(like.colorMode());
    printer.setDocName(like.docName());
    if (!RenderPages(printer, pages, dpi, error))
        return false;
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("A nyomtatás ideiglenes fájlja nem olvasható.");
        return false;
    }
    pdf = written.readAll();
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
        if (!toFile)
            return RenderPages(printer, pages, dpi, workError);
        bool unreadable = false;
        if (CopyPages(pages, pdf, workError, &unreadable))
            return true;
        // A source the copy cannot read but the viewer shows (a damaged cross-reference it
        // repairs): the pages' pictures, as a printer would get them.
        if (!unreadable || Cancelled())
            return false;
        TracePrint(u"PDF print to a file: the pages' pictures instead of the pages");
        return RenderPagesToPdf(printer, pages, dpi, pdf, workError);
    });
    if (!done) {
        error = Cancelled() ? QString() : (workError.isEmpty() ? QString::fromUtf16(kFailed) : workError);
        return false;
    }
    if (toFile && !WriteFileSafely(fileName, pdf, error))
        return false;
    return true;
}
