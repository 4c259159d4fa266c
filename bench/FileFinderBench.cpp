// The file finder over a 20,000-file tree (warm: the tree is listed once before measuring) and
// the Hungarian sort of 10,000 names.

#include "core/KestrinFileSystem/CFileFinder.h"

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
    const QString root = CFinderTree::Get().Root();
    {
        CFileFinder warm;
        warm.SearchFolder(root, QStringLiteral("*.*"), true);
    }
    for (auto _ : state) {
        CFileFinder finder;
        CFileFinderOptions options;
        options.m_sBaseFolder = root;
        options.m_bSubfolders = true;
        options.m_dwOptionsFlags = CFileFinderOptions::FIND_ATTRIBUTES;
        options.m_dwFileAttributes = 0xa0;
        benchmark::DoNotOptimize(finder.Search(options));
        if (finder.GetFileCount() != 20000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_FileFinderTree20000)->Unit(benchmark::kMillisecond);

void BM_SortedStringArray10000(benchmark::State& state)
{
    static const QString letters = QStringLiteral("aábccsdeéfggyhiíjklmnnyoóöőprsszttyuúüűvzzs -'");
    std::mt19937 random(7);
    QStringList names;
    for (int i = 0; i < 10000; ++i) {
        QString name;
        const int length = 5 + int(random() % 20);
        for (int k = 0; k < length; ++k) {
            QChar c = letters[int(random() % letters.size())];
            name += k == 0 ? c.toUpper() : c;
        }
        names << name;
    }
    for (auto _ : state) {
        CSortedStringArray array(names);
        array.Sort();
        benchmark::DoNotOptimize(array.data());
    }
}
BENCHMARK(BM_SortedStringArray10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
