// Opening a user's PDF for the view: the drawable copy made of files with many pages and many
// marks (annotations), and how long the window waits meanwhile. The files are written here:
// small pages sharing one content stream, one page with many square marks, and a small file that
// lists one page many times, each listing the same many marks.

#include "integrations/views/CAdobeReaderView.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "core/RunFolderSweep.h"
#include "integrations/views/PdfFolderSweep.h"
#include "integrations/views/PdfSafeLoad.h"

#include "app/MainFrameWord.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"

#include "bench/BenchMemory.h"
#include "tests/app/ProgramRun.h"
#include "tests/integrations/views/PdfTestFiles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using pdftestfiles::MakePdf;
using pdftestfiles::Stream;

// pages small pages (or of the size given, in points), all drawing one shared content stream.
QByteArray ManyPages(int pages, const QByteArray& mediaBox = "[0 0 100 100]")
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {},
                                       Stream({}, "0 g 10 10 50 50 re f")};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(i + 4) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return MakePdf(objects);
}

// One page (listed `listings` times in the page tree) with `marks` square marks. With
// distinctMarks each mark is an object of its own, else the page lists one mark `marks` times.
QByteArray ManyMarks(int marks, int listings, bool distinctMarks)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, {},
                                       Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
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
    return MakePdf(objects);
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

// The longest time the window's own timer (ticking every 10 ms) waited while step ran.
qint64 LongestWindowWait(const std::function<void()>& step)
{
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start(10);
    QCoreApplication::processEvents();
    sinceTick.restart();
    step();
    return std::max(longest, sinceTick.elapsed());
}

// The print preview of a file of range(0) A4 pages as the view's "Nyomtatási kép" shows it, made
// range(1) times while it shows (Fekvő, then Álló, and so on): the window's longest wait while
// the preview is made, the most memory it took and the resident memory the program keeps once the
// preview is closed.
void BM_PdfPreviewWindowWait(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = WriteBenchFile(folder, QStringLiteral("elonezet.pdf"),
                                        ManyPages(int(state.range(0)), "[0 0 595 842]"));
    qint64 longest = 0;
    long keptKb = 0;
    long firstKeptKb = -1;
    CAdobeReaderDoc doc;
    doc.OnOpenDocument(path);
    CAdobeReaderView view(&doc, nullptr);
    view.show();
    if (!view.OnInitialUpdate())
        state.SkipWithError("not shown");
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const long before = benchmem::StatusKb("VmRSS:");
    long peakKb = 0;
    for (auto _ : state) {
        benchmem::ResetPeak();
        longest = std::max(longest, LongestWindowWait([&] {
            // The view's own command; the preview is made again as the orientation changes, and
            // closed once it has shown a while.
            int shownFor = 0;
            int made = 1;
            bool remaking = false;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                if (!dialog || remaking || ++shownFor < 20)
                    return;
                auto* preview = dialog->findChild<QPrintPreviewWidget*>();
                if (preview && made < state.range(1)) {
                    remaking = true;
                    if (made % 2 == 1)
                        preview->setLandscapeOrientation();
                    else
                        preview->setPortraitOrientation();
                    ++made;
                    shownFor = 0;
                    remaking = false;
                    return;
                }
                dialog->reject();
            });
            closer.start(10);
            view.OnCommand(57609);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        }));
        peakKb = std::max(peakKb, benchmem::StatusKb("VmHWM:") - before);
        keptKb = benchmem::StatusKb("VmRSS:") - before;
        firstKeptKb = firstKeptKb < 0 ? keptKb : firstKeptKb;
    }
    state.counters["window_wait_ms"] = double(longest);
    // Over the open file's, after the first preview closed and after the second (memory the
    // allocator keeps for the next preview does not grow with it).
    state.counters["kept_after_first_mb"] = double(firstKeptKb) / 1024;
    state.counters["kept_after_close_mb"] = double(keptKb) / 1024;
    // The most the preview took while it showed.
    state.counters["peak_mb"] = double(peakKb) / 1024;
}
BENCHMARK(BM_PdfPreviewWindowWait)
    ->ArgNames({"pages", "made"})
    ->Args({2000, 1})
    ->Args({100000, 1})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The bytes in the private copies' folders under folder.
qint64 CopiesBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.filePath().contains(QStringLiteral("/quillon-pdf-")))
            bytes += it.fileInfo().size();
    }
    return bytes;
}

// A file of about range(0) MB: one page whose resources hold an image of that size it never
// draws (written in pieces, never whole in memory). The view's open: the window's longest wait,
// and what the private copy wrote into the temporary folder. The file is removed at the end.
void BM_PdfOpenHugeFileWindowWait(benchmark::State& state)
{
    QTemporaryDir folder;
    QTemporaryDir temp;
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const qint64 imageBytes = state.range(0) * 1024 * 1024;
    const QString path = folder.filePath(QStringLiteral("nagy.pdf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no file");
            return;
        }
        std::vector<qint64> offsets;
        const auto object = [&](const QByteArray& text) {
            offsets.push_back(file.pos());
            file.write(QByteArray::number(qlonglong(offsets.size())) + " 0 obj\n" + text + "\nendobj\n");
        };
        file.write("%PDF-1.7\n");
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
               "/Resources << /XObject << /Kep 5 0 R >> >> >>");
        object(Stream({}, "0 g 100 100 200 200 re f"));
        const qint64 side = qint64(std::sqrt(double(imageBytes / 3)));
        offsets.push_back(file.pos());
        file.write("5 0 obj\n<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(side) + " /Height " +
                   QByteArray::number(side) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
                   QByteArray::number(side * side * 3) + " >>\nstream\n");
        const QByteArray piece(64 * 1024 * 1024, char(0x80));
        for (qint64 left = side * side * 3; left > 0; left -= piece.size())
            file.write(piece.constData(), std::min<qint64>(left, piece.size()));
        file.write("\nendstream\nendobj\n");
        const qint64 xref = file.pos();
        file.write("xref\n0 6\n0000000000 65535 f \n");
        for (qint64 offset : offsets)
            file.write(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
        file.write("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        if (!file.flush() || file.error() != QFile::NoError) {
            state.SkipWithError("file not written whole");
            return;
        }
    }
    qint64 longest = 0;
    qint64 copied = 0;
    qint64 openMs = 0;
    for (auto _ : state) {
        CAdobeReaderDoc doc;
        doc.OnOpenDocument(path);
        CAdobeReaderView view(&doc, nullptr);
        view.show();
        QElapsedTimer opening;
        opening.start();
        longest = std::max(longest, LongestWindowWait([&] {
            if (!view.OnInitialUpdate())
                state.SkipWithError("not shown");
            openMs = opening.elapsed();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        }));
        copied = std::max(copied, CopiesBytes(temp.path()));
    }
    QFile::remove(path);
    if (tmpBefore.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpBefore);
    state.counters["file_mb"] = double(imageBytes) / (1024 * 1024);
    state.counters["window_wait_ms"] = double(longest);
    state.counters["copy_written_mb"] = double(copied) / (1024 * 1024);
    state.counters["open_ms"] = double(openMs);
}
BENCHMARK(BM_PdfOpenHugeFileWindowWait)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);

class CBenchBackgroundShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString GetOpenFileName(const QString&, const QString&, const QString&) override { return path; }
    QString path;
};

// The designer's new template from a PDF of range(0) A4 pages (Új, the file, OK) with the reader
// the program installs: the window's longest wait, the peak resident memory over the program's
// before it, and what the template keeps once made (a file whose pictures pass their budget is
// refused: pages 0).
void BM_PdfDesignerBackgroundWindowWait(benchmark::State& state)
{
    g_bDesignerMode = true;
    QTemporaryDir folder;
    CBenchBackgroundShell shell;
    shell.path = WriteBenchFile(folder, QStringLiteral("hatter.pdf"), ManyPages(int(state.range(0)), "[0 0 595 842]"));
    InstallPageBackgroundSources();
    CKvrEditorDoc::SetBackgroundOptionsAsker([](bool&, bool&, bool&) { return true; });
    IFormDocShell* previous = SetFormDocShell(&shell);
    qint64 longest = 0;
    long peakKb = 0;
    long keptKb = 0;
    int pages = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const long before = benchmem::StatusKb("VmRSS:");
        benchmem::ResetPeak();
        auto doc = std::make_unique<CKvrEditorDoc>();
        longest = std::max(longest, LongestWindowWait([&] { doc->OnNewDocument(); }));
        peakKb = std::max(peakKb, benchmem::StatusKb("VmHWM:") - before);
        keptKb = benchmem::StatusKb("VmRSS:") - before;
        pages = int(doc->m_DesignerPages.size());
        doc.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SetFormDocShell(previous);
    CKvrEditorDoc::SetBackgroundOptionsAsker({});
    g_bDesignerMode = false;
    state.counters["window_wait_ms"] = double(longest);
    state.counters["peak_mb"] = double(peakKb) / 1024;
    state.counters["kept_mb"] = double(keptKb) / 1024;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PdfDesignerBackgroundWindowWait)->Arg(90)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first open of a program beside range(0) folders another user planted in the temporary
// folder under the private folders' names (links, and folders open to others): the
// program's sweep starts on a thread of its own, as at the program's first Prepare, and the open
// does not wait for it. prepare_ms: the first open; sweep_ms: the sweep's own time (it stops at
// its budget, runfolders::kSweepBudgetMs); sweep_whole: whether it reached every entry.
void BM_PdfFirstOpenBesidePlantedFolders(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    const QByteArray tempName = QFile::encodeName(temp);
    for (int i = 0; i < int(state.range(0)); ++i) {
        const QByteArray name = tempName + "/quillon-pdf-idegen" + QByteArray::number(i);
        // A folder costs the sweep one fstatat, a link only a look at its type; a folder is slow to
        // remove again on some disks, so a quarter are folders.
        if ((i % 4 == 0 ? ::mkdir(name.constData(), 0755) : ::symlink("/", name.constData())) != 0) {
            state.SkipWithError("folders not planted");
            return;
        }
    }
    const QString path = WriteBenchFile(folder, QStringLiteral("egy.pdf"), ManyPages(1));
    double prepareMs = 0;
    double sweepMs = 0;
    bool whole = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runfolders::CFolderSweep sweep(temp, runfolders::SSweepOptions());
        CDrawablePdf::SOptions options;
        options.tempFolder = temp;
        const auto drawable = CDrawablePdf::Prepare(path, QString(), options);
        prepareMs = std::max(prepareMs, double(timer.nsecsElapsed()) / 1e6);
        if (drawable->Status() != CDrawablePdf::EStatus::Ready)
            state.SkipWithError("not drawable");
        whole = sweep.Wait().whole && whole;
        sweepMs = std::max(sweepMs, double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["prepare_ms"] = prepareMs;
    state.counters["sweep_ms"] = sweepMs;
    state.counters["sweep_whole"] = whole ? 1 : 0;
}
BENCHMARK(BM_PdfFirstOpenBesidePlantedFolders)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Plants count entries of another user in temp under the run folders' names, half as working
// folders' and half as PDF folders': a quarter folders open to everyone (each costs the sweep one
// fstatat), the rest links (a look at their type); as root, all of uid 65534. A folder is slow
// to remove again on some disks, hence the links. False when they cannot be made.
bool PlantForeignRunFolders(const QString& temp, int count)
{
    const QByteArray tempName = QFile::encodeName(temp);
    const bool root = ::geteuid() == 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = tempName + '/' + (i % 2 ? runfolders::kWorkFolders.prefix : runfolders::kPdfFolders.prefix)
                                + "idegen" + QByteArray::number(i);
        const bool made = i % 4 == 0 ? ::mkdir(name.constData(), 0777) == 0 && ::chmod(name.constData(), 0777) == 0
                                     : ::symlink("/", name.constData()) == 0;
        if (!made || (root && ::lchown(name.constData(), 65534, 65534) != 0))
            return false;
    }
    return true;
}

// The program's start (the program itself, started as a user starts it, with TMPDIR on a folder
// beside range(0) planted entries of another user under the working and PDF folders' names),
// up to the point where it has ended its configuration's start and written the program's
// version into its profile, which is after the start's sweep was called; the sweep runs on a
// thread of its own. start_ms: the starts' mean; slowest_ms: the slowest; sweep_ms: the same
// sweep whole in one thread on the planted folder (what a start would wait for were it on the
// window's thread).
void BM_StartBesidePlantedRunFolders(benchmark::State& state)
{
    QTemporaryDir folder(QStringLiteral("/tmp/qbs-XXXXXX"));
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    const QString home = folder.filePath(QStringLiteral("h"));
    QDir().mkpath(temp);
    if (!PlantForeignRunFolders(temp, int(state.range(0)))) {
        state.SkipWithError("entries not planted");
        return;
    }
    const QString ini = home + QStringLiteral("/config/KvrEditor_v3.ini");
    const auto startOnce = [&] {
        {
            QSettings profile(ini, QSettings::IniFormat);
            profile.remove(QStringLiteral("LocalSettings3/Version"));
        }
        qputenv("TMPDIR", temp.toUtf8());
        QElapsedTimer timer;
        timer.start();
        testsupport::ProgramRun run(home, {QStringLiteral("-nologo")});
        qunsetenv("TMPDIR");
        while (run.Running()
               && QSettings(ini, QSettings::IniFormat).value(QStringLiteral("LocalSettings3/Version")).toString().isEmpty())
            QThread::msleep(5);
        return run.Running() ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
    };
    // A first start on a fresh profile registers first: not the start measured.
    startOnce();
    double totalMs = 0;
    double slowestMs = 0;
    for (auto _ : state) {
        const double ms = startOnce();
        if (ms < 0)
            state.SkipWithError("the program ended in its start");
        totalMs += ms;
        slowestMs = std::max(slowestMs, ms);
    }
    QElapsedTimer timer;
    timer.start();
    runfolders::SSweepOptions whole;
    whole.budgetMs = 0;
    const runfolders::SSweepResult result = runfolders::SweepEndedRuns(temp, runfolders::ProgramKinds(), whole);
    state.counters["start_ms"] = totalMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["slowest_ms"] = slowestMs;
    state.counters["sweep_ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.counters["left_alone"] = result.leftAlone;
}
BENCHMARK(BM_StartBesidePlantedRunFolders)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);


} // namespace
