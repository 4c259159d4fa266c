// The online contents page built warm: 20 databases whose blocks and "Documents.csv" are all in
// the cache folder, 5,000 document links in all; the rows are restored and the page written.

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "integrations/online/CNorvikWq.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// 20 databases with 250 links each give the 5,000 links. The 250 must stay divisible by ten,
// because the links are spread evenly over ten groups.
constexpr int kDatabases = 20;
constexpr int kLeavesPerDatabase = 250;

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void WarmContentsPage(benchmark::State& state)
{
    QTemporaryDir folder;
    theConfig.m_strTempDir = folder.path() + QStringLiteral("/tmp/");
    QDir().mkpath(theConfig.m_strTempDir);
    CNorvikWq client;
    // The trailing slash is needed: the file names below are appended straight to this string.
    client.m_centersFolder = folder.path() + QStringLiteral("/WqCenters/");
    QDir().mkpath(client.m_centersFolder);

    QByteArray csv = "\xEF\xBB\xBF";
    for (int db = 1; db <= kDatabases; ++db) {
        DbInfo info;
        info.dbNum = db;
        info.displayName = QStringLiteral("Adatbázis %1").arg(db);
        // The date has to agree with the one in the block's file name further down (1-20261130.xml
        // for database 1). An invalid QTime makes Qt use midnight.
        info.closeDate = QDateTime(QDate(2026, 11, 30), QTime());
        client.m_databases[db] = info;
        QByteArray block = "\xEF\xBB\xBF<div id=\"content\"><h1>Adatbázis " + QByteArray::number(db) + "</h1>";
        for (int group = 0; group < 10; ++group) {
            // The same id goes into the heading's click handler and the div after it, so that the
            // heading refers to its own list, such as c3-1 for the first group of database 3.
            const QByteArray id = "c" + QByteArray::number(db) + "-" + QByteArray::number(group + 1);
            block += "<h2 onClick=\"divOpenClose('" + id + "');\">Fejezet</h2><div id=\"" + id
                     + "\" style=\"display:none\"><ul class=\"1szint\">";
            for (int leaf = 0; leaf < kLeavesPerDatabase / 10; ++leaf) {
                // Names are unique over all databases: a group has 25 leaves, fewer than the step
                // of 100 between groups. Group 3, leaf 7 of database 2 becomes d2_307.doc.
                const QByteArray name = "d" + QByteArray::number(db) + "_" + QByteArray::number(group * 100 + leaf) + ".doc";
                block += "<li><a href=\"" + name + "\">Nyomtatvány &amp; minta " + name + "</a></li>";
                // One row per link: name, database number, title and type, parted by semicolons.
                // The title has a plain ampersand here, while the block holds it as an HTML
                // entity. Rows of all databases collect in one text, written once after the loop.
                csv += name + ";" + QByteArray::number(db) + ";Nyomtatvány & minta " + name + ";DOC0\r\n";
            }
            block += "</ul></div>";
        }
        block += "</div>";
        WriteBytes(client.m_centersFolder + QString::number(db) + QStringLiteral("-20261130.xml"), block);
    }
    WriteBytes(client.m_centersFolder + QStringLiteral("Documents.csv"), csv);

    sql::Database db;
    db.open(folder.path() + QStringLiteral("/defs.db"));
    CDokuTbl documents(db.getHandle());
    documents.create();
    const QByteArray pageTemplate = "\xEF\xBB\xBF<html><body>\r\n</body></html>";
    for (auto _ : state) {
        // Emptying the table is kept out of the measured time. It makes each pass restore the rows
        // into an empty table instead of one already filled by the pass before.
        state.PauseTiming();
        documents.deleteRecords();
        state.ResumeTiming();
        if (!client.MakeIndexHtml(pageTemplate, documents))
            state.SkipWithError("no page");
    }
    db.close();
}
BENCHMARK(WarmContentsPage)->Unit(benchmark::kMillisecond);

} // namespace
