// The indexer's compressor beside zlib and libbz2 used directly, the document store's save, and
// whole documents read by the handler through its driver.

#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/ConvToXML/DocDatabase.h"
#include "searchengine/ConvToXML/IndexerDriver.h"
#include "searchengine/ConvToXML/KestrinZip.h"
#include "searchengine/ConvToXML/KvrIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

// Reads a string; counts what is written.
class BenchStream : public KvrIO
{
public:
    // With a string the stream is a source, without one it only counts output. Read and AtEnd use
    // m_in unchecked, so they may be called only on a source.
    explicit BenchStream(const std::string* in = nullptr) : m_in(in) {}
    // Single-byte reading is not offered: the input can be taken only in blocks through Read.
    int ReadByte() override { return -1; }
    int UnreadByte(int) override { return -1; }
    // The comma expression counts the byte and then returns it, as fputc does on success.
    int WriteByte(int b) override { return ++m_out, b; }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        // Returns whole items, like fread. With 10 bytes left, size 4 and count 3, min(12, 10) / 4
        // gives 2 items: 8 bytes are copied and 2 stay unread. size must not be 0.
        const std::size_t n = std::min(size * count, m_in->size() - m_pos) / size;
        std::memcpy(buffer, m_in->data() + m_pos, n * size);
        m_pos += n * size;
        return n;
    }
    std::size_t Write(const void*, std::size_t size, std::size_t count) override
    {
        // The data is dropped and only its length kept, so no disk or memory cost of the output
        // enters the measurement.
        m_out += size * count;
        return count;
    }
    // A source reports the full length of its string, whatever has been read so far; a sink
    // reports the bytes counted.
    std::uint64_t BytesWritten() const override { return m_in ? m_in->size() : m_out; }
    // Only the read position goes back; the count of written bytes stays.
    int Rewind() override { return m_pos = 0, 0; }
    int AtEnd() override { return m_pos >= m_in->size(); }
    std::size_t Out() const { return m_out; }

private:
    // Borrowed, not owned: the string must outlive the stream. LegalText returns a static string,
    // which does.
    const std::string* m_in;
    std::size_t m_pos = 0;
    std::size_t m_out = 0;
};

const std::string& LegalText()
{
    // Built on the first call and shared afterwards, so every compressor here gets the same bytes.
    // The callers fetch it before their timed loop, which keeps the building out of the results.
    static const std::string text = [] {
        static const char* const words[] = {
            "a",        "törvény",  "hatálybalépés", "bíróság",   "§",        "(1)",       "bekezdés", "szerint",
            "Kft.",     "cégjegyzék", "alapján",     "rendelet",  "módosítás", "jogszabály", "határozat", "ügyvezető",
            "társaság", "tagja",    "kötelezettség", "végrehajtás", "\r\n"};
        // A fixed seed gives the same text in every run, so times and ratios can be compared
        // between runs.
        std::mt19937 rng(7);
        std::string s;
        s.reserve(16u << 20);
        while (s.size() < (16u << 20)) {
            s += words[rng() % std::size(words)];
            s += ' ';
        }
        // The loop stops just past the limit; this cuts the text to exactly 16,777,216 bytes. The
        // cut may fall inside a word or a multi-byte character, which does not matter to
        // compressors that work on bytes.
        s.resize(16u << 20);
        return s;
    }();
    return text;
}

void BM_KestrinDeflateLevel9(benchmark::State& state)
{
    const std::string& text = LegalText();
    std::size_t out = 0;
    for (auto _ : state) {
        // New streams for each pass: the source has to start at position 0 and the sink at a count
        // of 0.
        BenchStream src(&text), dst;
        KestrinZip zip;
        benchmark::DoNotOptimize(zip.Compress(src, dst, 2, 9));
        out = dst.Out();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    // Output size over input size, so a smaller value means better compression: 0.25 is a quarter
    // of the text.
    state.counters["ratio"] = double(out) / double(text.size());
}
BENCHMARK(BM_KestrinDeflateLevel9)->Unit(benchmark::kMillisecond);

void BM_ZlibDefaultWindowLevel9(benchmark::State& state)
{
    const std::string& text = LegalText();
    // Allocated once for the worst case, so that a single deflate call with Z_FINISH can complete
    // the stream.
    std::string out(compressBound(static_cast<uLong>(text.size())), '\0');
    std::size_t size = 0;
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits mean raw deflate without the zlib header and checksum; 15 is the 32
        // KB window and 8 zlib's default memory level.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // Must be read before deflateEnd, while the stream's totals are still in use.
        size = z.total_out;
        deflateEnd(&z);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["ratio"] = double(size) / double(text.size());
}
BENCHMARK(BM_ZlibDefaultWindowLevel9)->Unit(benchmark::kMillisecond);

void BM_KestrinBzip2(benchmark::State& state)
{
    const std::string& text = LegalText();
    // The method number comes from the registration below, which runs this once with 3 and once
    // with 5.
    const int method = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BenchStream src(&text), dst;
        KestrinZip zip;
        benchmark::DoNotOptimize(zip.Compress(src, dst, method, 9));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
// The number of passes is fixed at two instead of being chosen by the library from the running
// time.
BENCHMARK(BM_KestrinBzip2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Bzip2Direct(benchmark::State& state)
{
    const std::string& text = LegalText();
    // The worst case libbz2 documents: the input plus 1 percent plus 600 bytes. For 16,777,216
    // bytes that is 16,945,588.
    std::string out(text.size() + text.size() / 100 + 600, '\0');
    for (auto _ : state) {
        // size goes in as the capacity and comes back as the compressed length, so it has to be
        // set again for each pass.
        unsigned int size = static_cast<unsigned int>(out.size());
        // 9 selects blocks of 900,000 bytes; the two zeros mean no messages and the default work
        // factor.
        benchmark::DoNotOptimize(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                                          static_cast<unsigned int>(text.size()), 9, 0, 0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Bzip2Direct)->Unit(benchmark::kMillisecond)->Iterations(2);

// 10,000 saves of a document with two inserted documents, history on, on a file store.
void BM_SaveCurrent10000(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating the folder and opening the store are not timed. The store is declared after the
        // folder, so it is destroyed first and its file is closed before the folder is removed.
        state.PauseTiming();
        QTemporaryDir dir;
        ConvToXML2::DocDatabaseForUpdate store;
        store.open(dir.filePath(QStringLiteral("docs.sqlite")));
        store.SetEnabled(true);
        store.SetHistory(true);
        store.SetHistoryId(1);
        store.SetUpdated("20260101-120000");
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            ConvToXML2::SDocData data;
            // Only 5,000 different ids occur, so the second half saves known documents again: i =
            // 3 and i = 5003 both give "doc3". This covers first saves and repeated ones.
            const std::string id = "doc" + std::to_string(i % 5000);
            for (int k = 0; k < 2; ++k) {
                // operator[] creates the entry on first use; "doc3" gets "doc3-ins0" and
                // "doc3-ins1".
                ConvToXML2::SIncDocData& ins = data.insertedDocs[id + "-ins" + std::to_string(k)];
                ins.md5 = "0123456789abcdef0123456789abcdef";
                ins.childlawids = {"a", "b"};
            }
            // Called before the fields of each document are set, so the calls must stay in this
            // order: clear, set the texts, save.
            store.ClearCurrent();
            store.SetText("id", id);
            store.SetText("md5", "0123456789abcdef0123456789abcdef");
            store.SetText("maintitle1", "2013. évi V. törvény a Polgári Törvénykönyvről");
            if (store.saveCurrent(data) != 0)
                state.SkipWithError("save failed");
        }
    }
}
// One pass is already 10,000 saves, so the reported time is for all of them together.
BENCHMARK(BM_SaveCurrent10000)->Unit(benchmark::kMillisecond)->Iterations(1);


// 10,000 generated CWI-2 documents of about 2 KB (envelope with metadata, titles, footnotes,
// ranges, cross-references) written once; each run reads all of them through the driver.
std::vector<ConvToXML2::IndexerJob> BenchIndexerDocuments(const QTemporaryDir& dir, bool xml)
{
    // The accented letters are single bytes written as hex escapes, not UTF-8. A literal is split
    // where the next letter is a hex digit, as in "szerz\x94" "d\x82s": unsplit, the escape would
    // take in the d.
    static const char* const words[] = {"a",      "t\x94rv\x82ny", "szerz\x94" "d\x82s", "b\xA0r\xA2s\xA0g",
                                        "hat\xA0rid\x94", "k\x94telezetts\x82g", "jog", "bekezd\x82s",
                                        "rendelkez\x82s", "\x8Fllam", "k\xA0r", "hat\xA0ly"};
    std::mt19937 random(7);
    std::vector<ConvToXML2::IndexerJob> jobs;
    for (int i = 0; i < 10000; ++i) {
        std::string text = "@#W201001012010020199991231~@#M1A#biro-neve#SZOVEG#Kiss Anna~@EHU-BP~@#y1,Ad\xA2jog~\r\n";
        text += "@A1~T\x94rv\x82ny a munk\xA0r\xA2l " + std::to_string(i) + "\r\n";
        int section = 1;
        // The length is checked only between sections, so a document ends somewhat above 2,000
        // bytes and always with a complete section.
        while (text.size() < 2000) {
            text += "@1" + std::to_string(section) + "~@NP(" + std::to_string(section) + ")~";
            // The remainders mix the kinds of markup: section 3 gets this one, 4 a footnote, 5 a
            // cross-reference, and section 12 both this one and a footnote.
            if (section % 3 == 0)
                text += "@W2010010120301231~";
            for (int w = 0; w < 24; ++w) {
                text += words[random() % std::size(words)];
                text += ' ';
            }
            if (section % 4 == 0)
                text += "@Bl\xA0" "bjegyzet " + std::to_string(section) + "~ ";
            if (section % 5 == 0)
                text += "@Ddoc#x" + std::to_string(section) + "#~ ";
            text += "v\x82ge.\r\n";
            ++section;
        }
        const QString name = dir.filePath(QStringLiteral("doc%1.cwi").arg(i));
        QFile file(name);
        // One failed or short write gives up the whole set; the empty list tells BenchIndexerRun
        // to report the error instead of measuring.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return {};
        ConvToXML2::IndexerJob job;
        job.fileName = name;
        job.docId = QStringLiteral("doc%1").arg(i);
        job.docNumber = i;
        job.database = QStringLiteral("7");
        // Without the XML operation the name stays unset in the job.
        if (xml)
            job.xmlFileName = dir.filePath(QStringLiteral("doc%1.xml").arg(i));
        jobs.push_back(job);
    }
    return jobs;
}

void BenchIndexerRun(benchmark::State& state, unsigned operations)
{
    // The jobs hold only paths into this folder, so it has to live until the last run is over.
    QTemporaryDir dir;
    // Tests one bit of the mask; any nonzero result becomes true.
    const bool xml = operations & ConvToXML2::kOperationXml;
    const auto jobs = BenchIndexerDocuments(dir, xml);
    if (jobs.empty()) {
        state.SkipWithError("fixture not written");
        return;
    }
    ConvToXML2::BoriToIndexXMLHandler handler;
    // Works on the handler above and is declared after it, so it is destroyed first.
    ConvToXML2::CIndexerDriver driver(handler);
    driver.operations = operations;
    int ok = 0;
    for (auto _ : state)
        ok = driver.RunAll(jobs);
    // The result of RunAll is compared with the number of jobs, so anything short of all 10,000
    // marks the run as failed. Only the last pass is looked at.
    if (ok != static_cast<int>(jobs.size()))
        state.SkipWithError("a document failed");
    state.counters["documents"] = static_cast<double>(jobs.size());
}

void BM_Handler10000Read(benchmark::State& state)
{
    BenchIndexerRun(state, ConvToXML2::kOperationIndex);
}
BENCHMARK(BM_Handler10000Read)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Handler10000WithRecordFiles(benchmark::State& state)
{
    // The operations are bits joined into one mask. The XML bit also makes BenchIndexerDocuments
    // give every job the name of an output file.
    BenchIndexerRun(state, ConvToXML2::kOperationXml | ConvToXML2::kOperationIndex);
}
BENCHMARK(BM_Handler10000WithRecordFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
