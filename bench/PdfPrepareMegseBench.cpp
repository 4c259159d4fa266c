// The preparation's bounds on hostile files and folders (part of bench_pdfopen).
// - Mégse during files whose reading qpdf cannot stop from inside: a 20 KB file holding 10 million
//   integers in an object stream, and a large file with a wrong startxref (range(1) MB) that qpdf
//   rebuilds by reading it all. Mégse is pressed 1 s into the preparation; megse_ms is the time
//   from the press to its end, prepare_ms the whole.
// - The preparation's program missing: the file goes to the engine's road (its load program in a
//   process of its own, bounded in time and memory), never to qpdf in the program. prepare_ms and
//   the program's own peak resident memory above its level before (peak_mb).
// - A temporary folder too small for the file's copy (a tmpfs of 2 MB, root only): the refusal's
//   time.

#include "integrations/views/PdfSafeLoad.h"

#include "bench/BenchMemory.h"
#include "tests/integrations/views/PdfHostileFiles.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <sys/mount.h>

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// range(0): 0 the integers, 1 the wrong startxref of range(1) MB.
void BM_PdfPrepareMegseOnHostileFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ellenseges.pdf"));
    if (state.range(0) == 0 ? !WriteBytes(path, pdfhostilefiles::TenMillionIntegers())
                            : !pdfhostilefiles::WriteLargeWithWrongStartxref(path, state.range(1))) {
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
    ->Args({0, 0})
    ->Args({1, 1024})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// range(0): 0 an ordinary one-page file, 1 a page whose own dictionary holds 10 million integers.
// The preparation's program is missing; the engine's load program is beside the benchmark.
void BM_PdfPrepareStageProgramMissing(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fajl.pdf"));
    const QByteArray bytes = state.range(0) == 0 ? pdftestfiles::MakePdf(pdftestfiles::OnePage("3 0 R"))
                                                 : pdfhostilefiles::PageOfTenMillionIntegers();
    if (!WriteBytes(path, bytes)) {
        state.SkipWithError("no file");
        return;
    }
    qint64 prepareMs = 0;
    long peakKb = 0;
    int status = -1;
    for (auto _ : state) {
        CDrawablePdf::SOptions options;
        options.prepareProgram = folder.filePath(QStringLiteral("nincs/quillon-pdfprepare"));
        const long before = benchmem::StatusKb("VmRSS:");
        benchmem::ResetPeak();
        QElapsedTimer timer;
        timer.start();
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        prepareMs = timer.elapsed();
        peakKb = std::max(peakKb, benchmem::StatusKb("VmHWM:") - before);
        status = int(drawable->Status());
    }
    state.counters["file_kb"] = double(bytes.size()) / 1024;
    state.counters["prepare_ms"] = double(prepareMs);
    state.counters["peak_mb"] = double(peakKb) / 1024;
    // 0 Ready (the engine's reading, the band naming the program), 3 Rejected.
    state.counters["status"] = status;
}
BENCHMARK(BM_PdfPrepareStageProgramMissing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A file of range(0) MB (a wrong startxref, so both roads would read it all) and a temporary folder
// of 2 MB: refused before any work.
void BM_PdfPrepareFolderTooSmall(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nagy.pdf"));
    const QString small = folder.filePath(QStringLiteral("kicsi"));
    if (!pdfhostilefiles::WriteLargeWithWrongStartxref(path, state.range(0)) || !QDir().mkpath(small)) {
        state.SkipWithError("no file");
        return;
    }
    const QByteArray target = QFile::encodeName(small);
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0) {
        state.SkipWithError("no tmpfs (root only)");
        return;
    }
    double refusedMs = 0;
    for (auto _ : state) {
        CDrawablePdf::SOptions options;
        options.tempFolder = small;
        QElapsedTimer timer;
        timer.start();
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        refusedMs = double(timer.nsecsElapsed()) / 1e6;
        if (drawable->Status() != CDrawablePdf::EStatus::NoTempSpace)
            state.SkipWithError("not refused");
    }
    ::umount2(target.constData(), MNT_DETACH);
    state.counters["file_mb"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["refused_ms"] = refusedMs;
}
BENCHMARK(BM_PdfPrepareFolderTooSmall)->Arg(25)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
