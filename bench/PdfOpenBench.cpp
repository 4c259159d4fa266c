// Opening a user's PDF for the view: the drawable copy made of files with many pages and many
// marks (annotations), and how long the window waits meanwhile. The files are written here:
// small pages sharing one content stream, one page with many square marks, and a small file that
// lists one page many times, each listing the same many marks.

#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/PdfSafeLoad.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// A PDF of the objects (numbered from 1; object 1 the catalogue) with its cross-reference.
QByteArray BenchPdf(const std::vector<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qlonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    const QByteArray size = QByteArray::number(qlonglong(objects.size() + 1));
    out += "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray BenchStream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// pages small pages, all drawing one shared content stream.
QByteArray ManyPages(int pages)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {},
                                       BenchStream({}, "0 g 10 10 50 50 re f")};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(i + 4) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return BenchPdf(objects);
}

// One page (listed `listings` times in the page tree) with `marks` square marks. With
// distinctMarks each mark is an object of its own, else the page lists one mark `marks` times.
QByteArray ManyMarks(int marks, int listings, bool distinctMarks)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, {},
                                       BenchStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                                                   "1 0 0 rg 0 0 10 10 re f")};
    QByteArray annots;
    for (int i = 0; i < marks; ++i) {
        const int x = 10 + (i % 50) * 11;
        const int y = 10 + (i / 50 % 70) * 11;
        const QByteArray mark = "<< /Type /Annot /Subtype /Square /F 4 /C [1 0 0] /Rect [" + QByteArray::number(x) +
                                " " + QByteArray::number(y) + " " + QByteArray::number(x + 10) + " " +
                                QByteArray::number(y + 10) + "] /AP << /N 4 0 R >> >>";
        if (distinctMarks || i == 0)
            objects.push_back(mark);
        annots += QByteArray::number(distinctMarks ? int(objects.size()) : 5) + " 0 R ";
    }
    QByteArray kids;
    for (int i = 0; i < listings; ++i)
        kids += "3 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(listings) + " >>";
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [" + annots + "] >>";
    return BenchPdf(objects);
}

QString WriteBenchFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The drawable copy of the file, as every reader of a user's PDF makes it.
void PrepareBench(benchmark::State& state, const QByteArray& bytes)
{
    QTemporaryDir folder;
    const QString path = WriteBenchFile(folder, QStringLiteral("forras.pdf"), bytes);
    for (auto _ : state) {
        const auto drawable = CDrawablePdf::Prepare(path, QString());
        if (drawable->Status() != CDrawablePdf::EStatus::Ready)
            state.SkipWithError("not drawable");
    }
    state.counters["file_kb"] = double(bytes.size()) / 1024;
}

void BM_PdfPrepareManyPages(benchmark::State& state)
{
    PrepareBench(state, ManyPages(int(state.range(0))));
}
BENCHMARK(BM_PdfPrepareManyPages)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PdfPrepareSquares(benchmark::State& state)
{
    PrepareBench(state, ManyMarks(int(state.range(0)), 1, true));
}
BENCHMARK(BM_PdfPrepareSquares)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page listing one mark range(0) times, listed range(0) times itself.
void BM_PdfPrepareRepeatedMarks(benchmark::State& state)
{
    const int n = int(state.range(0));
    PrepareBench(state, ManyMarks(n, n, false));
}
BENCHMARK(BM_PdfPrepareRepeatedMarks)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

// The view's open as the frame runs it, then a resize and a zoom, with the window's own timer
// ticking every 10 ms: the counter is the longest time the window did not answer. range(0): the
// pages of small pages (0: 100,000), or else the square marks on one page.
void BM_PdfViewOpenWindowWait(benchmark::State& state)
{
    QTemporaryDir folder;
    const QByteArray bytes = state.range(0) == 0   ? ManyPages(100000)
                             : state.range(0) < 0 ? ManyPages(int(-state.range(0)))
                                                  : ManyMarks(int(state.range(0)), 1, true);
    const QString path = WriteBenchFile(folder, QStringLiteral("nyitott.pdf"), bytes);
    qint64 longest = 0;
    for (auto _ : state) {
        CAdobeReaderDoc doc;
        doc.OnOpenDocument(path);
        CAdobeReaderView view(&doc, nullptr);
        view.show();
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        tick.start(10);
        QCoreApplication::processEvents();
        sinceTick.restart();
        if (!view.OnInitialUpdate())
            state.SkipWithError("not shown");
        longest = std::max(longest, sinceTick.elapsed());
        // Then the user's first steps: a larger window, a zoom, the window's events meanwhile.
        sinceTick.restart();
        view.resize(900, 700);
        QCoreApplication::processEvents();
        longest = std::max(longest, sinceTick.restart());
        view.SetZoom(1.5);
        QCoreApplication::processEvents();
        longest = std::max(longest, sinceTick.restart());
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        longest = std::max(longest, sinceTick.elapsed());
    }
    state.counters["window_wait_ms"] = double(longest);
}
BENCHMARK(BM_PdfViewOpenWindowWait)->Arg(0)->Arg(-1999)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
