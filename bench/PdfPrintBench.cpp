// Printing a 200-page PDF from the PDF view's print job: to a PDF file (the file's own pages
// written out), from the view's copy and without a view, the preparation alone and, for
// comparison, the pictures a printer gets (300 dpi) for 10 of its pages. The counters give the
// sizes beside the source's.

#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/PdfSafeLoad.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// A text document of the given number of A4 pages: a heading and twenty lines of text a page.
QString WritePdfPrintSource(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 16));
        painter.drawText(QPoint(200, 300), QStringLiteral("%1. oldal").arg(i + 1));
        painter.setFont(QFont(QStringLiteral("Serif"), 11));
        for (int line = 0; line < 20; ++line)
            painter.drawText(QPoint(200, 450 + line * 80),
                             QStringLiteral("%1. sor: a társaság székhelye, telephelye és fióktelepe.").arg(line + 1));
    }
    painter.end();
    return path;
}

struct SPdfPrintBenchFiles
{
    QTemporaryDir folder;
    QString source;
    // The copy the view draws, made when it opened the file (the printer's pictures come from it).
    std::shared_ptr<const CDrawablePdf> drawable;
    SPdfPrintBenchFiles()
    {
        source = WritePdfPrintSource(folder.filePath(QStringLiteral("forras.pdf")), 200);
        drawable = CDrawablePdf::Prepare(source, QString());
    }
};

SPdfPrintBenchFiles& PdfPrintBenchFiles()
{
    static SPdfPrintBenchFiles files;
    return files;
}

// A print to a PDF file, the progress loop included. range(0) 1: the print command's road, the
// job given the copy the view made when it opened the file; 0: a job without a view (the Word
// preview's print), which prepares the file as the view does first, each time.
void BM_PdfPrint200PagesToFile(benchmark::State& state)
{
    SPdfPrintBenchFiles& files = PdfPrintBenchFiles();
    const bool fromView = state.range(0) != 0;
    const QString target = files.folder.filePath(QStringLiteral("nyomtatott.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        CPdfPrintJob job(files.source, QString(), 200, 0,
                         fromView ? files.drawable : std::shared_ptr<const CDrawablePdf>());
        QString error;
        if (!job.Run(printer, nullptr, error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["source_kb"] = double(QFileInfo(files.source).size()) / 1024.0;
    state.counters["printed_kb"] = double(QFileInfo(target).size()) / 1024.0;
}
BENCHMARK(BM_PdfPrint200PagesToFile)->ArgName("view")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the no-view road's time goes: the file prepared as the view prepares it (the qpdf stage
// in its own program, the copy written), alone.
void BM_PdfPrintPrepare200Pages(benchmark::State& state)
{
    SPdfPrintBenchFiles& files = PdfPrintBenchFiles();
    for (auto _ : state) {
        const auto drawable = CDrawablePdf::Prepare(files.source, QString());
        if (drawable->Status() != CDrawablePdf::EStatus::Ready)
            state.SkipWithError("not drawable");
    }
}
BENCHMARK(BM_PdfPrintPrepare200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the view's road's time goes: the pages of the view's copy copied into a new PDF in
// memory with qpdf (the job's work on its worker), without the thread, the progress loop and the
// safe writer.
void BM_PdfPrintCopy200Pages(benchmark::State& state)
{
    SPdfPrintBenchFiles& files = PdfPrintBenchFiles();
    std::vector<int> pages;
    for (int i = 0; i < 200; ++i)
        pages.push_back(i);
    qint64 bytes = 0;
    for (auto _ : state) {
        CPdfPrintJob job(files.source, QString(), 200, 0, files.drawable);
        QByteArray pdf;
        QString error;
        if (!job.CopyPages(pages, pdf, error))
            state.SkipWithError(error.toUtf8().constData());
        bytes = pdf.size();
    }
    state.counters["printed_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_PdfPrintCopy200Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a printer gets: n pages as 300-dpi pictures, drawn from the view's copy as the view prints
// them (a PDF printer stands in for the printer: the finished job goes to its file).
void BM_PdfPrintPagesAsPictures(benchmark::State& state)
{
    SPdfPrintBenchFiles& files = PdfPrintBenchFiles();
    const QString target = files.folder.filePath(QStringLiteral("kepek.pdf"));
    std::vector<int> pages;
    for (int i = 0; i < state.range(0); ++i)
        pages.push_back(i);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        CPdfPrintJob job(files.source, QString(), 200, 0, files.drawable);
        QString error;
        if (!job.RenderPages(printer, pages, CPdfPrintJob::kPrinterDpi, error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["printed_kb"] = double(QFileInfo(target).size()) / 1024.0;
}
BENCHMARK(BM_PdfPrintPagesAsPictures)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
