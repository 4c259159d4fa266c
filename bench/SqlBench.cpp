/*
 * Measures the SQL layer against in-memory databases: a bulk load grouped in transactions, plain
 * inserts without one, and a lookup by postal code. Setup must run first on each database, since
 * it opens it and creates the two definition tables that LoadLists fills. LoadLists then writes
 * the definition rows and creates and fills a data table named after the list's number. The lookup
 * benchmark loads its data once before timing and finds it again by that name, while the two
 * insert benchmarks time the set-up of a new database as well.
 */
#include "config/KvrCommonTable.h"
#include <benchmark/benchmark.h>

static sql::FieldList DataFields()
{
    // The key field takes index 0, so the four text columns sit at 1 to 4; the loops and setString
    // calls below rely on these positions.
    sql::FieldList f;
    f.add(sql::Field(sql::fkKeyId));
    for (const char* n : {"Irsz", "Telepules", "Kerulet", "Megye"})
        f.add(QString::fromUtf8(n), sql::ftText);
    return f;
}

// One list as the worker loads it: definition row, column rows, data rows, one transaction.
static void LoadLists(sql::Database& db, int lists, int rowsPerList)
{
    const sql::FieldList fields = DataFields();
    for (int l = 0; l < lists; ++l) {
        // The transaction object lives for one list, so its definitions, table and rows are
        // committed together.
        sql::Transaction tx(db);
        CListDefinitionTbl list(db.getHandle());
        list.m_FileType = l; list.m_TableName = QStringLiteral("t%1").arg(l); list.m_Columns = 4;
        list.AddRow();
        CColumnDefinitionTbl cols(db.getHandle());
        for (int c = 1; c <= 4; ++c) {
            // The row object is reused, so it is cleared before each column is filled in. The
            // list's own row is added earlier because its m_ID is copied here.
            cols.ClearRow(); cols.m_FileType = l; cols.m_TableName = list.m_TableName; cols.m_ListIdx = list.m_ID;
            cols.m_Name = fields.getByIndex(c)->name(); cols.AddRow();
        }
        sql::Table data(db.getHandle(), list.m_TableName, fields);
        data.create();
        sql::Record r(&data.fields());
        // One record object serves all rows: the four text values are overwritten each time and
        // index 0, the key, is not set.
        for (int i = 0; i < rowsPerList; ++i) {
            r.setString(1, QString::number(1000 + i));
            r.setString(2, QStringLiteral("Település %1").arg(i));
            r.setString(3, QStringLiteral("%1. kerület").arg(i % 23));
            r.setString(4, QStringLiteral("Pest"));
            data.addRecord(&r);
        }
        tx.commit();
    }
}

static void Setup(sql::Database& db)
{
    db.open(QStringLiteral(":memory:"));
    db.RegisterStringComp(false);
    CListDefinitionTbl(db.getHandle()).create();
    CColumnDefinitionTbl(db.getHandle()).create();
}

// About the whole archive: 3,600 postal codes, 1,000 activity codes and 80 small lists.
static void BM_LoadArchiveSized(benchmark::State& state)
{
    for (auto _ : state) {
        sql::Database db;
        Setup(db);
        LoadLists(db, 1, 3600);
        LoadLists(db, 1, 1000);
        LoadLists(db, 80, 40);
    }
}
BENCHMARK(BM_LoadArchiveSized)->Unit(benchmark::kMillisecond);

static void BM_InsertRowsNoTransaction(benchmark::State& state)
{
    for (auto _ : state) {
        sql::Database db;
        Setup(db);
        sql::Table data(db.getHandle(), QStringLiteral("d"), DataFields());
        data.create();
        sql::Record r(&data.fields());
        // Only the first text column is set, and no transaction is opened around the 3,600
        // inserts, in contrast to LoadLists.
        for (int i = 0; i < 3600; ++i) { r.setString(1, QString::number(i)); data.addRecord(&r); }
    }
}
BENCHMARK(BM_InsertRowsNoTransaction)->Unit(benchmark::kMillisecond);

static void BM_LookupOnePostalCode(benchmark::State& state)
{
    sql::Database db;
    Setup(db);
    LoadLists(db, 1, 3600);
    sql::Table data(db.getHandle(), QStringLiteral("t0"), DataFields());
    int i = 0;
    for (auto _ : state) {
        // The keys run from 1000 to 4599 and then start again, which are exactly the codes
        // LoadLists wrote for 3,600 rows, so each lookup has a row to find.
        data.open(sql::Filter::Equals(QStringLiteral("Irsz"), QString::number(1000 + (i++ % 3600))));
        benchmark::DoNotOptimize(data.getTopRecord());
    }
}
BENCHMARK(BM_LookupOnePostalCode)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
