// The file finder over a 20,000-file tree (warm: the tree is listed once before measuring), the
// Hungarian sort of 10,000 names, and the metadata search over 500 small documents.

#include "app/CMetaFindDlg.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "core/KestrinFileSystem/CFileFinder.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// 20 folders × 10 subfolders × 100 files, made once.
class CFinderTree
{
public:
    // The tree is built at the first call and kept until the program ends, because the library may
    // call a benchmark function several times while it settles the number of iterations.
    static CFinderTree& Get()
    {
        static CFinderTree tree;
        return tree;
    }
    QString Root() const { return m_dir.path() + u'/'; }

private:
    CFinderTree()
    {
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 10; ++b) {
                // With a = 3, b = 7 and c = 42 the file is f3/s7/dokumentum_42.vyx under the
                // temporary folder. mkpath is needed first, as opening a QFile does not create
                // folders.
                const QString folder = QStringLiteral("%1/f%2/s%3/").arg(m_dir.path()).arg(a).arg(b);
                QDir().mkpath(folder);
                for (int c = 0; c < 100; ++c) {
                    QFile f(folder + QStringLiteral("dokumentum_%1.vyx").arg(c));
                    f.open(QIODevice::WriteOnly);
                    f.write("x");
                }
            }
    }
    QTemporaryDir m_dir;
};

void BM_FileFinderTree20000(benchmark::State& state)
{
    // Fetched before the loop, so that writing the 20,000 files is not timed.
    const QString root = CFinderTree::Get().Root();
    {
        CFileFinder warm;
        warm.SearchFolder(root, QStringLiteral("*.*"), true);
    }
    for (auto _ : state) {
        // A new finder for each search keeps the results of an earlier one out of the count
        // checked below.
        CFileFinder finder;
        CFileFinderOptions options;
        options.m_sBaseFolder = root;
        options.m_bSubfolders = true;
        options.m_dwOptionsFlags = CFileFinderOptions::FIND_ATTRIBUTES;
        options.m_dwFileAttributes = 0xa0;
        benchmark::DoNotOptimize(finder.Search(options));
        // The attribute filter is switched on, so this also shows that it let all the files
        // through.
        if (finder.GetFileCount() != 20000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_FileFinderTree20000)->Unit(benchmark::kMillisecond);

void BM_SortedStringArray10000(benchmark::State& state)
{
    static const QString letters = QStringLiteral("aábccsdeéfggyhiíjklmnnyoóöőprsszttyuúüűvzzs -'");
    // The fixed seed gives the same 10,000 names in each run, which keeps timings comparable.
    std::mt19937 random(7);
    QStringList names;
    for (int i = 0; i < 10000; ++i) {
        QString name;
        // Lengths run from 5 to 24 characters.
        const int length = 5 + int(random() % 20);
        for (int k = 0; k < length; ++k) {
            // One character is drawn at a time, so digraphs such as "cs" arise by chance.
            // Characters that occur several times in the string, like s and z, are drawn more
            // often.
            QChar c = letters[int(random() % letters.size())];
            name += k == 0 ? c.toUpper() : c;
        }
        names << name;
    }
    for (auto _ : state) {
        // Sorting a sorted array would be another measurement, so each iteration starts again from
        // the unsorted names. Building the array is part of the time.
        CSortedStringArray array(names);
        array.Sort();
        benchmark::DoNotOptimize(array.data());
    }
}
BENCHMARK(BM_SortedStringArray10000)->Unit(benchmark::kMillisecond);

// 500 documents in 10 folders, each with three metadata items; one in five names the client
// searched for.
class CMetaDocuments
{
public:
    static CMetaDocuments& Get()
    {
        static CMetaDocuments docs;
        return docs;
    }
    QString Root() const { return m_dir.path() + QStringLiteral("/docs/"); }
    QString Database() const { return m_dir.path() + QStringLiteral("/common.db"); }

private:
    CMetaDocuments()
    {
        {
            // The inner block ends the table object and the database before the documents are
            // written and before the dialog is given the same path.
            sql::Database db;
            db.open(Database());
            CMetaTypeDefinitionTbl defs(db.getHandle());
            defs.CheckTable(db);
        }
        for (int i = 0; i < 500; ++i) {
            const QString folder = Root() + QStringLiteral("f%1/").arg(i % 10);
            QDir().mkpath(folder);
            CZipWriter writer(platform::ContainerObfuscation());
            writer.Add(QStringLiteral("doc.xml"), "<Document/>");
            // Numbers ending in 0 or 5 get the searched client, which makes 100 of the 500. As the
            // folder is i % 10, they all lie in f0 and f5, 50 in each.
            const QByteArray client = i % 5 == 0 ? "Kovács Éva" : "Nagy Noémi";
            writer.Add(QStringLiteral("Meta.data"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MetaDatas>\r\n <Meta Name=\"Irat dátuma\">2026. 12. 15."
                       "</Meta>\r\n <Meta Name=\"Irat típusa\">szerződés</Meta>\r\n <Meta Name=\"Ügyfél neve\">"
                           + client + "</Meta>\r\n</MetaDatas>\r\n");
            QFile f(folder + QStringLiteral("dok%1.vyx").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(writer.Finish());
        }
    }
    QTemporaryDir m_dir;
};

void BM_MetaSearch500(benchmark::State& state)
{
    CMetaDocuments& docs = CMetaDocuments::Get();
    // The "../" puts the profile beside the docs folder, outside the tree being searched.
    platform::CHeadlessAppServices services(docs.Root() + QStringLiteral("../profile.ini"));
    // The services object is local, so the previous one is put back before the function returns.
    // The inner block destroys the dialog first, while these services are still installed.
    platform::IAppServices* previous = platform::SetAppServices(&services);
    {
        CMetaFindDlg dialog(12009, nullptr, docs.Database());
        dialog.m_bMetaSwitch = true;
        // The documents hold "Kovács Éva", so finding 100 files depends on a match that ignores
        // case and accepts part of the value.
        dialog.m_criteria[QStringLiteral("Ügyfél neve")] = QStringLiteral("kovács");
        for (auto _ : state) {
            const QStringList found = CMetaFindDlg::FindFiles(
                docs.Root(), {}, [&](const QString& path) { return dialog.MatchesMetaData(path); });
            if (found.size() != 100)
                state.SkipWithError("wrong count");
        }
    }
    platform::SetAppServices(previous);
}
BENCHMARK(BM_MetaSearch500)->Unit(benchmark::kMillisecond);

} // namespace
