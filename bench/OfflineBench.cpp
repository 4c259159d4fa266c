// The offline view's pages: the contents page from 20 centre files of 2,000 lines each, and one
// search page over 20,000 contents entries.

#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "legaldb/COffline.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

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

} // namespace
