// Mégse during files whose reading qpdf cannot stop from inside (part of bench_pdfopen): a 20 KB
// file holding 10 million integers in an object stream, and a large file with a wrong startxref
// (range(1) MB) that qpdf rebuilds by reading it all. Mégse is pressed 1 s into the preparation;
// megse_ms is the time from the press to its end, prepare_ms the whole. range(2): 1 when the qpdf
// stage runs in the program itself (its program missing), as before it had a process of its own.

#include "integrations/views/PdfSafeLoad.h"

#include "tests/integrations/views/PdfHostileFiles.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// range(0): 0 the integers, 1 the wrong startxref.
void BM_PdfPrepareMegseOnHostileFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ellenseges.pdf"));
    if (state.range(0) == 0) {
        QFile file(path);
        const QByteArray bytes = pdfhostilefiles::TenMillionIntegers();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("no file");
            return;
        }
    } else if (!pdfhostilefiles::WriteLargeWithWrongStartxref(path, state.range(1))) {
        state.SkipWithError("no file");
        return;
    }
    using Clock = std::chrono::steady_clock;
    qint64 megseMs = 0;
    qint64 prepareMs = 0;
    for (auto _ : state) {
        std::atomic<bool> cancelled{false};
        CDrawablePdf::SOptions options;
        options.cancelled = [&cancelled] { return cancelled.load(); };
        if (state.range(2) == 1)
            options.prepareProgram = folder.filePath(QStringLiteral("nincs/quillon-pdfprepare"));
        Clock::time_point pressed;
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            pressed = Clock::now();
            cancelled = true;
        });
        QElapsedTimer timer;
        timer.start();
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        const Clock::time_point ended = Clock::now();
        prepareMs = timer.elapsed();
        user.join();
        megseMs = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(ended - pressed).count());
        if (drawable->Status() != CDrawablePdf::EStatus::Cancelled)
            state.SkipWithError("not cancelled");
    }
    state.counters["file_kb"] = double(QFileInfo(path).size()) / 1024;
    state.counters["prepare_ms"] = double(prepareMs);
    state.counters["megse_ms"] = double(megseMs);
    QFile::remove(path);
}
BENCHMARK(BM_PdfPrepareMegseOnHostileFile)
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 1024, 0})
    ->Args({1, 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
