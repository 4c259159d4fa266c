// The form document container: saving and reopening a 40-page form with 8 MB of page
// backgrounds, and our traditional-encryption writer beside libzip's own on the same entries.

#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <zip.h>

namespace {

constexpr int kContainerBenchPages = 40;
// Integer division: 8,388,608 / 40 gives 209,715 bytes a page, so the forty pages together stay 8
// bytes below 8 MB.
constexpr int kContainerBenchBytes = 8 * 1024 * 1024 / kContainerBenchPages;

// Metafile-like bytes: records of repeating words with some variation (compresses as EMF does).
QByteArray ContainerBenchBackground(int page)
{
    QByteArray bytes(kContainerBenchBytes, '\0');
    // The page number alone fixes the seed, so a page has the same bytes in each run while two
    // pages differ. Page 0 starts from 1. The arithmetic is unsigned and wraps by definition.
    quint32 seed = quint32(page) * 2654435761u + 1;
    for (int i = 0; i < bytes.size(); i += 4) {
        seed = seed * 1103515245u + 12345u;
        // Of the sixteen words in a 64-byte block, the first four are pseudo-random and the other
        // twelve repeat the block number. At i = 68 the remainder is 4, a random word; at i = 80
        // it is 16, so the word is 1.
        const quint32 word = (i % 64 < 16) ? (seed >> 8) : quint32(i / 64);
        // The size is not a multiple of four: the last word starts at 209,712 and only three of
        // its bytes fit, which the second condition takes care of.
        for (int k = 0; k < 4 && i + k < bytes.size(); ++k)
            bytes[i + k] = char(word >> (8 * k));
    }
    return bytes;
}

std::unique_ptr<CKvrEditorDoc> ContainerBenchDocument()
{
    auto doc = std::make_unique<CKvrEditorDoc>();
    for (int i = 0; i < kContainerBenchPages; ++i) {
        auto record = std::make_unique<PageBackgrounds>();
        auto* page = new CDocPageSettings(i, doc.get(), record.get());
        // Ids run on across pages: page 0 has 1000 to 1019, page 39 has 1780 to 1799, so none
        // occurs twice in the document.
        for (int c = 0; c < 20; ++c)
            page->AddControl(new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i * 20 + c), c));
        record->SetMeta(PageBackgrounds::kPage, ContainerBenchBackground(i));
        // The page keeps a raw pointer to the record. Moving the unique_ptr leaves the record at
        // the same address, but the local pointer is null afterwards, so SetMeta has to come
        // first.
        doc->AddDesignerPage(page, std::move(record));
    }
    return doc;
}

void BM_ContainerSave(benchmark::State& state)
{
    QTemporaryDir dir;
    g_bDesignerMode = true;
    auto doc = ContainerBenchDocument();
    const QString path = dir.filePath(QStringLiteral("bench.vyx"));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->OnSaveDocument(path));
    g_bDesignerMode = false;
}
BENCHMARK(BM_ContainerSave)->Unit(benchmark::kMillisecond);

void BM_ContainerOpen(benchmark::State& state)
{
    QTemporaryDir dir;
    g_bDesignerMode = true;
    const QString path = dir.filePath(QStringLiteral("bench.vyx"));
    // Written once before timing; the temporary document is destroyed at the end of this
    // statement, before the first open.
    ContainerBenchDocument()->OnSaveDocument(path);
    for (auto _ : state) {
        CKvrEditorDoc doc;
        benchmark::DoNotOptimize(doc.OpenDocument(path, false));
    }
    g_bDesignerMode = false;
}
BENCHMARK(BM_ContainerOpen)->Unit(benchmark::kMillisecond);

void BM_ZipOwnWriter(benchmark::State& state)
{
    std::vector<QByteArray> entries;
    // The data is generated ahead, so neither writer's time includes it.
    for (int i = 0; i < kContainerBenchPages; ++i)
        entries.push_back(ContainerBenchBackground(i));
    for (auto _ : state) {
        CZipWriter writer("quorbex");
        writer.SetLevel(CZipWriter::kLevelDefault);
        for (int i = 0; i < kContainerBenchPages; ++i)
            writer.Add(PageBackgrounds::EntryName(0, i), entries[size_t(i)]);
        benchmark::DoNotOptimize(writer.Finish());
    }
}
BENCHMARK(BM_ZipOwnWriter)->Unit(benchmark::kMillisecond);

void BM_ZipLibzipWriter(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("libzip.zip")).toLocal8Bit();
    std::vector<QByteArray> entries;
    for (int i = 0; i < kContainerBenchPages; ++i)
        entries.push_back(ContainerBenchBackground(i));
    for (auto _ : state) {
        int error = 0;
        // ZIP_TRUNCATE drops the archive left by the previous iteration, so each one starts with
        // no entries.
        zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < kContainerBenchPages; ++i) {
            // The last argument 0 leaves the buffer with the caller. libzip reads it only when the
            // archive is closed, so the entries must live until then.
            zip_source_t* src = zip_source_buffer(z, entries[size_t(i)].constData(), zip_uint64_t(entries[size_t(i)].size()), 0);
            const zip_int64_t index = zip_file_add(z, PageBackgrounds::EntryName(0, i).toUtf8().constData(), src, 0);
            zip_file_set_encryption(z, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, "quorbex");
        }
        // libzip compresses, encrypts and writes the file here, so the call must stay inside the
        // timed loop.
        zip_close(z);
    }
}
BENCHMARK(BM_ZipLibzipWriter)->Unit(benchmark::kMillisecond);

} // namespace
