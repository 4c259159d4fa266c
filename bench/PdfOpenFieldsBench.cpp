// Opening a form whose fields are hostile to their drawing (part of bench_pdfopen): a text field
// whose existing drawing inflates to 1 GiB, and a list box of 40,000 options and 40,000 values.
// For each: the preparation's time, its peak resident memory above the program's before it, and
// how long a Mégse pressed halfway through the preparation takes to end it. Goal: under 2 s and
// under 200 MB each.

#include "integrations/views/PdfSafeLoad.h"

#include "bench/BenchMemory.h"
#include "tests/integrations/views/PdfFieldFiles.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// range(0): 0 the 1 GiB drawing, 1 the 40,000 × 40,000 list box.
void BM_PdfPrepareHostileField(benchmark::State& state)
{
    const QByteArray bytes =
        state.range(0) == 0 ? pdffieldfiles::HugeDrawingField() : pdffieldfiles::ManyOptionsField(40000, 40000);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("urlap.pdf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("no file");
            return;
        }
    }
    long peakKb = 0;
    qint64 prepareMs = 0;
    for (auto _ : state) {
        const long before = benchmem::StatusKb("VmRSS:");
        benchmem::ResetPeak();
        QElapsedTimer timer;
        timer.start();
        const auto drawable = CDrawablePdf::Prepare(path, QString());
        prepareMs = timer.elapsed();
        peakKb = std::max(peakKb, benchmem::StatusKb("VmHWM:") - before);
        if (drawable->Status() != CDrawablePdf::EStatus::Ready || !drawable->Remark().isEmpty())
            state.SkipWithError("not drawn whole");
    }
    // Mégse halfway: the time from the press to the end of the preparation.
    std::atomic<bool> cancelled{false};
    CDrawablePdf::SOptions options;
    options.cancelled = [&cancelled] { return cancelled.load(); };
    using Clock = std::chrono::steady_clock;
    Clock::time_point pressed;
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(prepareMs / 2));
        pressed = Clock::now();
        cancelled = true;
    });
    CDrawablePdf::Prepare(path, QString(), options);
    const Clock::time_point ended = Clock::now();
    user.join();
    // 0 when the preparation ended before the press.
    const qint64 megseMs =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(ended - pressed).count());
    state.counters["file_kb"] = double(bytes.size()) / 1024;
    state.counters["prepare_ms"] = double(prepareMs);
    state.counters["peak_above_mb"] = double(peakKb) / 1024;
    state.counters["megse_ms"] = double(megseMs);
}
BENCHMARK(BM_PdfPrepareHostileField)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
