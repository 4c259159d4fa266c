// The offline view's pages: the contents page from 20 centre files of 2,000 lines each, and one
// search page over 20,000 contents entries; a centre file of a million documents: the first and a
// following search page over its million hits, and the peak memory of its build and search
// against the file's size.

#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "legaldb/COffline.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QByteArray kOfflineBenchTemplate = "\xEF\xBB\xBF<html><body></body></html>";

void BM_OfflineContentsPage(benchmark::State& state)
{
    QTemporaryDir dir;
    std::vector<COffline::CenterFile> centres;
    for (int db = 1; db <= 20; ++db) {
        QByteArray text;
        for (int line = 0; line < 2000; ++line) {
            if (line % 20 == 0)
                text += QByteArray::number(line / 20 + 1) + " FEJLEC 0 ~FEJEZET " + QByteArray::number(line) + "\r\n";
            else
                text += QByteArray::number(line / 20 + 1) + "." + QByteArray::number(line % 20) + " IRAT 0 D" +
                        QByteArray::number(db) + "_" + QByteArray::number(line) + ".HTM ~Dokumentum " +
                        QByteArray::number(line) + "@hivatkozas~\r\n";
        }
        const QString path = dir.filePath(QString::asprintf("%02dcent_irat.mn1", db));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        centres.push_back({db, QStringLiteral("Adatbázis %1").arg(db), path});
    }
    sql::Database db;
    db.open(QStringLiteral(":memory:"));
    CDokuTbl documents(db.getHandle());
    documents.create();
    const QString output = dir.filePath(QStringLiteral("contents.html"));
    COffline offline;
    for (auto _ : state) {
        state.PauseTiming();
        documents.deleteRecords();
        state.ResumeTiming();
        benchmark::DoNotOptimize(offline.BuildIndexPage(kOfflineBenchTemplate, centres, documents, output));
    }
}
BENCHMARK(BM_OfflineContentsPage)->Unit(benchmark::kMillisecond);

void BM_OfflineSearchPage(benchmark::State& state)
{
    QTemporaryDir dir;
    sql::Database db;
    db.open(QStringLiteral(":memory:"));
    db.RegisterStringComp(false);
    CDokuTbl documents(db.getHandle());
    documents.create();
    {
        sql::Transaction transaction(db);
        for (int i = 0; i < 20000; ++i) {
            documents.ClearRow();
            documents.m_Name = QStringLiteral("d%1.htm").arg(i);
            documents.m_DbId = i % 20;
            documents.m_Description = QStringLiteral("Határozat %1 a cégjegyzékről").arg(i * 7919 % 20000);
            documents.m_LcDescription = documents.m_Description.toLower();
            documents.m_Type = QStringLiteral("IRAT");
            documents.AddRow();
        }
        transaction.commit();
    }
    const QString output = dir.filePath(QStringLiteral("search.html"));
    for (auto _ : state)
        benchmark::DoNotOptimize(COffline::BuildSearchPage(kOfflineBenchTemplate, db.getHandle(),
                                                           QStringLiteral("határozat"), 300, nullptr, output));
}
BENCHMARK(BM_OfflineSearchPage)->Unit(benchmark::kMillisecond);

// ---- a million documents

constexpr int kOfflineBenchDocuments = 1'000'000;

long OfflineBenchStatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long value = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            value = std::atol(line + std::strlen(key));
    std::fclose(f);
    return value;
}

// Resets the peak resident set to the current one (Linux).
void OfflineBenchResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// A centre file of a million documents under a heading every 50 lines, each title holding
// "Irat" (about 80 bytes a line, as installed centre files have them).
QString OfflineBenchWriteBigCentre(const QTemporaryDir& dir)
{
    static const char* words[] = {"cégjegyzékről", "végzés", "határozat", "kérelem", "árvíztűrő", "szerződés"};
    const QString path = dir.filePath(QStringLiteral("01cent_irat.mn1"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int n = 0; n < kOfflineBenchDocuments; ++n) {
        if (n % 50 == 0)
            text += QByteArray::number(n / 50 + 1) + " FEJLEC 0 ~FEJEZET " + QByteArray::number(n / 50) + "\r\n";
        // The bytes go through the installed files' 8-bit code page like any title.
        text += QByteArray::number(n / 50 + 1) + "." + QByteArray::number(n % 50) + " IRAT 0 D" + QByteArray::number(n) +
                ".HTM ~Irat " + words[n % 6] + " " + words[(n / 6) % 6] + " " + QByteArray::number((n * 7919) % 1000003) +
                "@hiv~\r\n";
        if (text.size() > (1 << 22)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    return path;
}

// The million documents built once into a database of their own.
struct OfflineBenchBig
{
    QTemporaryDir dir;
    QString centre;
    qint64 centreBytes = 0;
    sql::Database db;
    long buildPeakKb = 0;
    long baseKb = 0;
};

OfflineBenchBig& OfflineBenchBigBuilt()
{
    static std::unique_ptr<OfflineBenchBig> big;
    if (big)
        return *big;
    big = std::make_unique<OfflineBenchBig>();
    big->centre = OfflineBenchWriteBigCentre(big->dir);
    big->centreBytes = QFileInfo(big->centre).size();
    big->db.open(QStringLiteral(":memory:"));
    big->db.RegisterStringComp(false);
    CDokuTbl documents(big->db.getHandle());
    documents.create();
    OfflineBenchResetPeak();
    big->baseKb = OfflineBenchStatusKb("VmRSS:");
    COffline offline;
    offline.BuildIndexPage(kOfflineBenchTemplate, {{1, QStringLiteral("Egy millió"), big->centre}}, documents,
                           big->dir.filePath(QStringLiteral("contents.html")));
    big->buildPeakKb = OfflineBenchStatusKb("VmHWM:") - big->baseKb;
    return *big;
}

// The first page of a new search: every hit read and sorted (two keywords in turn, so that no
// iteration finds the order of the one before).
void BM_OfflineSearchFirstPageOfAMillion(benchmark::State& state)
{
    OfflineBenchBig& big = OfflineBenchBigBuilt();
    const QString output = big.dir.filePath(QStringLiteral("search.html"));
    int count = 0;
    int turn = 0;
    for (auto _ : state) {
        const QString keyword = turn++ % 2 ? QStringLiteral("irat") : QStringLiteral("IRAT");
        benchmark::DoNotOptimize(
            COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), keyword, 0, &count, output));
    }
    state.counters["hits"] = count;
}
BENCHMARK(BM_OfflineSearchFirstPageOfAMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Következő >>": the next page of the same search.
void BM_OfflineSearchNextPageOfAMillion(benchmark::State& state)
{
    OfflineBenchBig& big = OfflineBenchBigBuilt();
    const QString output = big.dir.filePath(QStringLiteral("search.html"));
    int count = 0;
    COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), QStringLiteral("irat"), 0, &count, output);
    int page = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(),
                                                           QStringLiteral("irat"), page++, &count, output));
    state.counters["hits"] = count;
}
BENCHMARK(BM_OfflineSearchNextPageOfAMillion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak resident memory that the build and then a search add, as multiples of the centre
// file's size (the goal: under 5).
void BM_OfflineBuildAndSearchPeakMemory(benchmark::State& state)
{
    OfflineBenchBig& big = OfflineBenchBigBuilt();
    const QString output = big.dir.filePath(QStringLiteral("search.html"));
    long searchPeakKb = 0;
    for (auto _ : state) {
        OfflineBenchResetPeak();
        COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), QStringLiteral("Irat"), 3, nullptr, output);
        searchPeakKb = OfflineBenchStatusKb("VmHWM:") - big.baseKb;
    }
    const double fileKb = double(big.centreBytes) / 1024.0;
    state.counters["centre_MB"] = fileKb / 1024.0;
    state.counters["build_peak_x"] = double(big.buildPeakKb) / fileKb;
    state.counters["search_peak_x"] = double(searchPeakKb) / fileKb;
}
BENCHMARK(BM_OfflineBuildAndSearchPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
