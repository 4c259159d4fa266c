// Document metadata on a 20 MB container: reading the "Meta.data" entry into the handler, and
// replacing it (the other entries copied as they are stored, the file replaced through a
// temporary file).

#include "config/CMetaHandler.h"
#include "config/KvrCommonTable.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// 40 pages of 20 * 1024 * 1024 / 40 = 524,288 bytes each; the division leaves no remainder, so the
// pages make up exactly 20 MB.
constexpr int kMetaBenchPages = 40;
constexpr int kMetaBenchPageBytes = 20 * 1024 * 1024 / kMetaBenchPages;

struct CMetaBenchFiles
{
    QTemporaryDir dir;
    QString container;
    QString commonDb;
};

// Pages of bytes that do not compress, so the container is as large as its contents.
CMetaBenchFiles& MetaBenchFiles()
{
    // Built on the first call and shared by both benchmarks, so the write benchmark changes the
    // same container that the read benchmark opens.
    static CMetaBenchFiles* files = [] {
        auto* f = new CMetaBenchFiles;
        f->commonDb = f->dir.filePath(QStringLiteral("common.db"));
        {
            // The inner block closes this connection once the table is checked, before a
            // CMetaHandler is given the same file.
            sql::Database db;
            db.open(f->commonDb);
            CMetaTypeDefinitionTbl(db.getHandle()).CheckTable(db);
        }
        CZipWriter writer(platform::ContainerObfuscation());
        writer.SetLevel(1);
        writer.Add(QStringLiteral("Minta.xml"), QByteArray(200000, 'x'));
        // The seed runs on from page to page, so the pages differ from one another but are the
        // same in every run.
        quint32 seed = 12345;
        for (int p = 0; p < kMetaBenchPages; ++p) {
            QByteArray page(kMetaBenchPageBytes, '\0');
            for (char& c : page) {
                seed = seed * 1103515245u + 12345u;
                // The top byte is used because the low bits of this generator repeat quickly and
                // would make the pages compressible.
                c = char(seed >> 24);
            }
            writer.Add(QStringLiteral("Page%1.emf").arg(p + 1), page);
        }
        // Stored under the name the handler itself gives, so that ReadFromDocument can find it; it
        // comes after the 41 other entries.
        writer.Add(CMetaHandler::EntryName(),
                   QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MetaDatas>\r\n"
                              " <Meta Name=\"Irat dátuma\">2024. 05. 06.</Meta>\r\n"
                              " <Meta Name=\"Irat típusa\">Társasági szerződés</Meta>\r\n"
                              " <Meta Name=\"Ügyfél neve\">Minta Kft.</Meta>\r\n</MetaDatas>\r\n"));
        f->container = f->dir.filePath(QStringLiteral("big.vyx"));
        QFile out(f->container);
        out.open(QIODevice::WriteOnly);
        // Finish hands back the complete container, which is written in one go.
        out.write(writer.Finish());
        return f;
    }();
    return *files;
}

void BM_MetaReadFromDocument(benchmark::State& state)
{
    CMetaBenchFiles& files = MetaBenchFiles();
    CMetaHandler handler(files.commonDb);
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.ReadFromDocument(files.container));
    // Size of the whole container, for setting the time against it.
    state.counters["MB"] = double(QFile(files.container).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MetaReadFromDocument)->Unit(benchmark::kMillisecond);

void BM_MetaWriteToDocument(benchmark::State& state)
{
    CMetaBenchFiles& files = MetaBenchFiles();
    CMetaHandler handler(files.commonDb);
    // Loads the existing values first, so that each write changes one of them and keeps the
    // others.
    handler.ReadFromDocument(files.container);
    int n = 0;
    for (auto _ : state) {
        // The rising number makes the value new in every pass ("Minta Kft. 1", "Minta Kft. 2"), so
        // there is always a change to write.
        handler.SetValue(QStringLiteral("Ügyfél neve"), QStringLiteral("Minta Kft. %1").arg(++n));
        // Each pass replaces the container left by the one before.
        benchmark::DoNotOptimize(handler.WriteToDocument(files.container));
    }
}
BENCHMARK(BM_MetaWriteToDocument)->Unit(benchmark::kMillisecond);

} // namespace
