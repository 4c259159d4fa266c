// Line-by-line reading of a ~20 MB Hungarian text in each encoding the program reads, beside a
// plain std::getline over the UTF-8 file.

#include "core/CIOTextFile.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// A size in bytes, the same for each encoding, so a wider encoding gets fewer lines into its file.
constexpr qint64 kFileSize = 20 * 1024 * 1024;

// The test files, written once into a temporary folder that goes at exit.
class CTextFiles
{
public:
    // The first call constructs the object and writes all four files; later calls return the same
    // one. The benchmarks call it before their loops, so the writing is not timed.
    static CTextFiles& Get()
    {
        static CTextFiles files;
        return files;
    }

    // Throws for an encoding that the constructor did not write.
    QString Path(TextEncoding encoding) const { return m_paths.at(encoding); }
    qint64 Size(TextEncoding encoding) const { return QFileInfo(Path(encoding)).size(); }

private:
    CTextFiles()
    {
        for (TextEncoding e : {TextEncodingAnsi, TextEncodingUtf8, TextEncodingUtf16LE, TextEncodingUtf32LE})
            m_paths[e] = Write(e);
    }

    QString Write(TextEncoding encoding)
    {
        static const QStringList words = {
            u"Árvíztűrő"_s, u"tükörfúrógép"_s, u"cégjegyzék"_s, u"ügyvezető"_s, u"törzstőke"_s,
            u"székhely"_s, u"Budapest"_s, u"kft."_s, u"zrt."_s, u"végzés"_s, u"bejegyzés"_s,
            u"változásbejegyzési"_s, u"kérelem"_s, u"jogi"_s, u"képviselő"_s, u"Győr"_s,
            u"Szőlő utca 12."_s, u"Pécs"_s, u"tulajdonos"_s, u"üzletrész"_s, u"cégbíróság"_s,
        };
        const QString path = m_dir.filePath(QString::number(int(encoding)) + u".txt"_s);
        CIOTextFile file(encoding);
        if (file.Open(path, u"wb"_s) != 0)
            return path;
        file.WriteBOM();
        // The fixed start value gives each encoding the same sequence of words and lines, so the
        // files hold the same text up to the point where each reaches its size.
        unsigned seed = 12345;
        QString line;
        // The size is checked before a line is begun, so the last line is complete and the file
        // ends at or slightly past the limit.
        while (file.Tell() < kFileSize) {
            line.clear();
            // Gives 3 to 16 words. The first line has 3, since 12345 >> 16 is 0.
            const int count = 3 + int((seed >> 16) % 14);
            for (int i = 0; i < count; ++i) {
                // A linear congruential step; unsigned arithmetic wraps by definition. The word is
                // picked from the upper bits because the low bits of such a generator repeat after
                // short periods.
                seed = seed * 1103515245u + 12345u;
                if (i > 0)
                    line += u' ';
                line += words[int((seed >> 16) % unsigned(words.size()))];
            }
            line += u"\r\n"_s;
            file.PutsW(line);
        }
        return path;
    }

    QTemporaryDir m_dir;
    std::map<TextEncoding, QString> m_paths;
};

void BM_ReadLineW(benchmark::State& state, TextEncoding encoding)
{
    CTextFiles& files = CTextFiles::Get();
    const QString path = files.Path(encoding);
    qint64 lines = 0;
    for (auto _ : state) {
        CIOTextFile file(encoding);
        if (file.Open(path, u"rb"_s) != 0) {
            state.SkipWithError("cannot open the test file");
            return;
        }
        // Past the byte-order mark (FF FE 00 00 reads as the UTF-16LE mark).
        if (encoding == TextEncodingUtf32LE)
            file.Seek(4, SEEK_SET);
        else if (encoding != TextEncodingAnsi)
            file.DetectEncoding();
        // Sets the encoding under test again, whatever the detection above has chosen, so that the
        // lines are decoded as they were written.
        file.SetEncoding(encoding);
        QString line;
        // Reset for each pass, so the counter reports the lines of one reading of the file and not
        // the sum over all iterations.
        lines = 0;
        while (file.ReadLineW(line) == 0) {
            benchmark::DoNotOptimize(line.constData());
            ++lines;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.Size(encoding));
    state.counters["lines"] = double(lines);
}

// The baseline finds line ends in raw bytes and decodes nothing. With the file opened as binary,
// the carriage return stays at the end of each line.
void BM_StdGetline(benchmark::State& state)
{
    CTextFiles& files = CTextFiles::Get();
    const std::string path = files.Path(TextEncodingUtf8).toStdString();
    qint64 lines = 0;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        lines = 0;
        while (std::getline(in, line)) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
    }
    state.SetBytesProcessed(state.iterations() * files.Size(TextEncodingUtf8));
    state.counters["lines"] = double(lines);
}

} // namespace

// One function is registered four times, with the encoding as the bound argument and the short
// word as the suffix in the benchmark's name.
BENCHMARK_CAPTURE(BM_ReadLineW, ansi, TextEncodingAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLineW, utf8, TextEncodingUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLineW, utf16le, TextEncodingUtf16LE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLineW, utf32le, TextEncodingUtf32LE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdGetline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
