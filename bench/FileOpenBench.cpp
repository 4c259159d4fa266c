// Opening a 40-page form: the document's own open beside the main frame's FileOpen (probe of the
// container, document class, child window, title, caption). The form is written in designer mode
// and opened as a user opens it. The difference is what FileOpen adds.

#include "app/CMainFrame.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Writes a form of 40 pages to a temporary container, then times opening it in two ways: straight
// into a document, and through the main frame. Designer mode is a global switch: it is on while
// the form is written and off while it is opened. The temporary folder has to outlive the timed
// loop, since each iteration reads the file again.
constexpr int kFileOpenBenchPages = 40;

QString FileOpenBenchContainer(const QTemporaryDir& dir)
{
    CKvrEditorDoc doc;
    for (int i = 0; i < kFileOpenBenchPages; ++i) {
        auto record = std::make_unique<PageBackgrounds>();
        auto* page = new CDocPageSettings(i, &doc, record.get());
        // Ids run on across the pages: field 5 of page 2 is 1045 and the last one is 1799, so no
        // two fields share an id.
        for (int c = 0; c < 20; ++c)
            page->AddControl(new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i * 20 + c), c));
        // Each page carries 64 KiB of background, about 2.5 MiB in all, one repeated letter per
        // page.
        record->SetMeta(PageBackgrounds::kPage, QByteArray(64 * 1024, char('a' + i % 26)));
        // The page already holds a plain pointer to the record. Moving the unique_ptr passes on
        // ownership without moving the record, so that pointer stays valid.
        doc.AddDesignerPage(page, std::move(record));
    }
    const QString path = dir.filePath(QStringLiteral("bench.vyx"));
    doc.OnSaveDocument(path);
    return path;
}

void BM_FileOpenDocumentOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    g_bDesignerMode = true;
    const QString path = FileOpenBenchContainer(dir);
    g_bDesignerMode = false;
    for (auto _ : state) {
        // A new document for each iteration; destroying it is part of the measured time.
        CKvrEditorDoc doc;
        if (!doc.OpenDocument(path, false)) {
            state.SkipWithError("the form did not open");
            break;
        }
    }
}
BENCHMARK(BM_FileOpenDocumentOnly)->Unit(benchmark::kMillisecond);

void BM_FileOpenMainFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::CHeadlessAppServices services(dir.filePath(QStringLiteral("profile.ini")));
    platform::SetAppServices(&services);
    g_bDesignerMode = true;
    const QString path = FileOpenBenchContainer(dir);
    g_bDesignerMode = false;
    CMainFrame frame(QStringLiteral("Quillon"));
    frame.OnCreate();
    frame.show();
    for (auto _ : state) {
        if (!frame.FileOpen(path, {}, 12011)) {
            state.SkipWithError("the form did not open");
            break;
        }
        // Removing the opened windows is not part of opening, so it is left out of the time. It
        // also keeps children from gathering in the frame over the iterations.
        state.PauseTiming();
        for (CChildFrame* child : frame.Children()) {
            child->SetCloseWithoutAsking(true);
            delete child;
        }
        state.ResumeTiming();
    }
    platform::SetAppServices(nullptr);
}
BENCHMARK(BM_FileOpenMainFrame)->Unit(benchmark::kMillisecond);

} // namespace
