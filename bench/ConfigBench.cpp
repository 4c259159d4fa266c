// Loading the built-in configuration archive into the definitions database, and the look-up of
// one postal code and one activity code in it.

#include "config/CConfig.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Both benchmarks that load an archive and the shared look-up object get their paths from this one
// directory, which is created on the first call and removed with its contents at process exit.
QTemporaryDir& TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

void Prepare(CConfig& config)
{
    // The path from Qt has no trailing separator, so the slash is added here; the cache path below
    // is built by plain concatenation and relies on it.
    config.m_strTempDir = TempDir().path() + QStringLiteral("/");
    config.m_strCacheDir = config.m_strTempDir + QStringLiteral("cache/");
}

void BM_LoadConfigArchive(benchmark::State& state)
{
    for (auto _ : state) {
        CConfig config;
        Prepare(config);
        config.ProcessList();
        // The wait sits inside the timed loop, so the result covers the worker's share of the load
        // too.
        config.WaitForWorker(60000);
        if (!config.ConfigErrorText().isEmpty())
            state.SkipWithError("configuration failure");
    }
}
BENCHMARK(BM_LoadConfigArchive)->Unit(benchmark::kMillisecond)->MinTime(2.0);

CConfig& Loaded()
{
    // Loaded once, on the first call. The object is held by pointer and not destroyed at exit.
    static CConfig* config = [] {
        auto* c = new CConfig;
        Prepare(*c);
        c->ProcessList();
        c->WaitForWorker(60000);
        return c;
    }();
    return *config;
}

void BM_LookupPostalCode(benchmark::State& state)
{
    CConfig& config = Loaded();
    for (auto _ : state) {
        CColumnDefinitionTbl columns;
        sql::Table table;
        if (!config.GetListTable(table, columns, 35)) {
            state.SkipWithError("postal-code list not loaded");
            break;
        }
        // Reads the first column definition into the row, so that m_Name is filled before the
        // filter uses it.
        columns.getRecord(0);
        table.open(sql::Filter::Equals(CConfig::DataColumnName(columns.m_Name), QStringLiteral("8200")));
        benchmark::DoNotOptimize(table.recordCount());
    }
}
BENCHMARK(BM_LookupPostalCode)->Unit(benchmark::kMicrosecond);

void BM_LookupActivityCode(benchmark::State& state)
{
    CConfig& config = Loaded();
    for (auto _ : state)
        benchmark::DoNotOptimize(config.GetTevekenyseg(QStringLiteral("6201")));
}
BENCHMARK(BM_LookupActivityCode)->Unit(benchmark::kMicrosecond);

} // namespace
