// The offline view's pages: the contents page from 20 centre files of 2,000 lines each, and one
// search page over 20,000 contents entries; a million contents rows: the first and a following
// search page for a term that every row holds, half of them, a few hundred, one and none; and the
// peak memory of the build and search of a centre file against the file's size.

#include "bench/BenchMemory.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "legaldb/COffline.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// A document title holding "Irat" (the lines are about 80 bytes, as installed centre files
// have them).
const char* OfflineBenchTitle(int n)
{
    static const char* titles[] = {"Irat a cegjegyzekrol szolo vegzesrol", "Irat hatarozat a kerelem targyaban",
                                   "Irat szerzodes minta arviztuero", "Irat kerelem a vegzes ellen",
                                   "Irat hatarozat szerzodesrol", "Irat a cegjegyzek valtozasarol"};
    return titles[n % 6];
}

// A centre file of the given number of documents under a heading every 50 lines.
QString OfflineBenchWriteCentre(const QTemporaryDir& dir, int documents)
{
    const QString path = dir.filePath(QStringLiteral("01cent_irat.mn1"));
    std::string text;
    text.reserve(std::size_t(documents) * 90);
    char line[256];
    for (int n = 0; n < documents; ++n) {
        if (n % 50 == 0) {
            std::snprintf(line, sizeof line, "%d FEJLEC 0 ~FEJEZET %d\r\n", n / 50 + 1, n / 50);
            text += line;
        }
        std::snprintf(line, sizeof line, "%d.%d IRAT 0 D%d.HTM ~%s %d@hiv~\r\n", n / 50 + 1, n % 50, n,
                      OfflineBenchTitle(n), int((long long)n * 7919 % 1000003));
        text += line;
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    return path;
}

// A million contents rows, written once as a build writes them.
struct OfflineBenchMillion
{
    QTemporaryDir dir;
    sql::Database db;
};

OfflineBenchMillion& OfflineBenchMillionRows()
{
    static std::unique_ptr<OfflineBenchMillion> big;
    if (big)
        return *big;
    big = std::make_unique<OfflineBenchMillion>();
    big->db.open(QStringLiteral(":memory:"));
    big->db.RegisterStringComp(false);
    CDokuTbl(big->db.getHandle()).create();
    // Plain statements, then the sort keys and their index as a build makes them.
    sql::Transaction transaction(big->db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(big->db.getHandle(),
                       "INSERT INTO \"Documents\" (\"Name\", \"DbId\", \"Description\", \"LcDescription\", \"Type\") "
                       "VALUES (?1, 1, ?2, ?3, 'IRAT')",
                       -1, &insert, nullptr);
    for (int n = 0; n < kOfflineBenchDocuments; ++n) {
        const QByteArray name = "d" + QByteArray::number(n) + ".htm";
        const QByteArray description = QByteArray(OfflineBenchTitle(n)) + " " + QByteArray::number(int((long long)n * 7919 % 1000003));
        const QByteArray lower = description.toLower();
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, description.constData(), int(description.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    COffline::EnsureSortKeys(big->db.getHandle());
    transaction.commit();
    return *big;
}

// The kinds of search term over the million rows: each kind has two terms with the same number
// of hits, so that the first-page benchmark alternates them and no iteration finds the order of
// the one before (the order kept for a term serves only that term). Every description holds
// "irat", half of them a word ending in "rol", and each a number of its own.
struct OfflineBenchTerm
{
    const char* kind;
    const char* terms[2];
    int hits;
};

constexpr OfflineBenchTerm kOfflineBenchTerms[] = {
    {"every row", {"irat", "IRAT"}, kOfflineBenchDocuments},
    {"half the rows", {"rol", "ROL"}, kOfflineBenchDocuments / 2 - 1},
    {"a few hundred", {"4321", "2026"}, 300},
    {"one hit", {" 999999", " 888888"}, 1},
    {"no hit", {"nincs ilyen", "NINCS ILYEN"}, 0},
};

// The first page of a new search: the hits counted and the first ones read in order.
void BM_OfflineSearchFirstPageOfAMillion(benchmark::State& state)
{
    const OfflineBenchTerm& term = kOfflineBenchTerms[state.range(0)];
    OfflineBenchMillion& big = OfflineBenchMillionRows();
    const QString output = big.dir.filePath(QStringLiteral("search.html"));
    int count = 0;
    int turn = 0;
    for (auto _ : state) {
        const QString keyword = QString::fromUtf8(term.terms[turn++ % 2]);
        benchmark::DoNotOptimize(
            COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), keyword, 0, &count, output));
    }
    if (count != term.hits)
        state.SkipWithError("the term's hits differ from the table");
    state.SetLabel(term.kind);
    state.counters["hits"] = count;
}
BENCHMARK(BM_OfflineSearchFirstPageOfAMillion)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Következő >>": the next page of the same search, page after page (after the last one the
// second again). Only the kinds with more than one page of twenty hits have a next page.
void BM_OfflineSearchNextPageOfAMillion(benchmark::State& state)
{
    const OfflineBenchTerm& term = kOfflineBenchTerms[state.range(0)];
    const QString keyword = QString::fromUtf8(term.terms[0]);
    OfflineBenchMillion& big = OfflineBenchMillionRows();
    const QString output = big.dir.filePath(QStringLiteral("search.html"));
    int count = 0;
    COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), keyword, 0, &count, output);
    const int pages = (count + 19) / 20; // twenty hits a page
    int page = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            COffline::BuildSearchPage(kOfflineBenchTemplate, big.db.getHandle(), keyword, page, &count, output));
        page = page + 1 < pages ? page + 1 : 1;
    }
    state.SetLabel(term.kind);
    state.counters["hits"] = count;
}
BENCHMARK(BM_OfflineSearchNextPageOfAMillion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak resident memory that the build of a centre file of the given number of documents and
// then a search over them add, as multiples of the file's size (the goal: under 5).
void BM_OfflineBuildAndSearchPeakMemory(benchmark::State& state)
{
    const int documents = int(state.range(0));
    QTemporaryDir dir;
    const QString centre = OfflineBenchWriteCentre(dir, documents);
    const double fileKb = double(QFileInfo(centre).size()) / 1024.0;
    long buildPeakKb = 0;
    long searchPeakKb = 0;
    for (auto _ : state) {
        sql::Database db;
        db.open(QStringLiteral(":memory:"));
        db.RegisterStringComp(false);
        CDokuTbl table(db.getHandle());
        table.create();
        benchmem::ResetPeak();
        const long baseKb = benchmem::StatusKb("VmRSS:");
        COffline offline;
        offline.BuildIndexPage(kOfflineBenchTemplate, {{1, QStringLiteral("Tartalom"), centre}}, table,
                               dir.filePath(QStringLiteral("contents.html")));
        buildPeakKb = benchmem::StatusKb("VmHWM:") - baseKb;
        benchmem::ResetPeak();
        COffline::BuildSearchPage(kOfflineBenchTemplate, db.getHandle(), QStringLiteral("Irat"), 3, nullptr,
                                  dir.filePath(QStringLiteral("search.html")));
        searchPeakKb = benchmem::StatusKb("VmHWM:") - baseKb;
    }
    state.counters["centre_MB"] = fileKb / 1024.0;
    state.counters["build_peak_x"] = double(buildPeakKb) / fileKb;
    state.counters["search_peak_x"] = double(searchPeakKb) / fileKb;
}
BENCHMARK(BM_OfflineBuildAndSearchPeakMemory)->Arg(50'000)->Arg(200'000)->Arg(kOfflineBenchDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
