// A "$NEXT$" link on an offline result page: the link decision, the result page rebuilt by the
// offline view (2,000 matching rows of 20,000), and the web view's reload until the page has
// loaded. Needs the web engine: shared OpenGL contexts, and no engine sandbox when run as root.

#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/views/IWebViewHost.h"
#include "legaldb/COffline.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

// The web engine pairs new and delete of different sizes inside Chromium (sanitizer builds).
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this hook at start-up to read its options; without the sanitizer
    // nothing in this code calls it.
    return "new_delete_type_mismatch=0";
}

namespace {

const QByteArray kContentsBenchTemplate =
    "\xEF\xBB\xBF<html><head><meta charset='utf-8'><title>Találatok</title></head><body></body></html>";

// Set before the application object exists.
const bool kContentsBenchSetUp = [] {
    // This lambda initialises a namespace-scope constant, so it runs during static initialisation,
    // ahead of main. Moved into the benchmark body, it would come too late for the attribute.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start with its sandbox as root, so the variable is set for that user
    // only.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

// The offline result pages over the bench's database; everything else does nothing.
class ContentsBenchHost final : public IWebViewHost
{
public:
    // The database handle is borrowed. In the benchmark the database is declared before the host
    // and so outlives it.
    ContentsBenchHost(sqlite3* db, QString folder) : m_db(db), m_folder(std::move(folder)) {}
    platform::CDocument* FileOpen(const QString&, const QString&, int) override { return nullptr; }
    void AddTempFile(const QString&) override {}
    QStringList PageFolders() const override { return {m_folder}; }
    void SetCaption(const QString&) override {}
    void RemoveCaptionButton() override {}
    void SetStatusText(const QString&) override {}
    void SetStatusIdle() override {}
    void CreateSplash() override {}
    void CloseSplash() override {}
    void ShowMessage(const QString&, const QString&) override {}
    bool DesignerMode() const override { return false; }
    bool WordAvailable() const override { return false; }
    bool IsOnline() const override { return false; }
    QStringList TrustedHosts() const override { return {}; }
    int Download(const QString&, QString&) override { return 2; }
    int BuildResultPage(const QString& term, int page, const QString& path) override
    {
        // Passes no hit counter: the total is taken once during the set-up and handed to the view
        // through SetPageState.
        return COffline::BuildSearchPage(kContentsBenchTemplate, m_db, term, page, nullptr, path);
    }
    bool LookupForm(const QString&, QString&, int&) override { return false; }
    int FetchForm(QString&, int, QString&) override { return -1; }
    bool RebuildContents() override { return false; }

private:
    sqlite3* m_db;
    QString m_folder;
};

void BM_ContentsNextPage(benchmark::State& state)
{
    (void)kContentsBenchSetUp;
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    sql::Database db;
    db.open(QStringLiteral(":memory:"));
    db.RegisterStringComp(false);
    // The table works on the raw handle of the database declared above it, so it is destroyed
    // first.
    CDokuTbl documents(db.getHandle());
    documents.create();
    {
        // One transaction around all the inserts; otherwise SQLite would commit each of the 20,000
        // rows on its own.
        sql::Transaction transaction(db);
        for (int i = 0; i < 20000; ++i) {
            documents.ClearRow();
            documents.m_Name = QStringLiteral("d%1.htm").arg(i);
            documents.m_DbId = i % 20;
            // Every tenth row gets the word that is searched for, which makes 2,000 hits. The
            // number is scattered by i * 7919 % 20000: row 10 gives 79,190 and so 19,190. As 7919
            // and 20000 share no factor, no number repeats.
            documents.m_Description = (i % 10 == 0 ? QStringLiteral("Határozat %1 a cégjegyzékről")
                                                   : QStringLiteral("Végzés %1 a cégbíróságról"))
                                          .arg(i * 7919 % 20000);
            // The search term below is in lower case, like this copy of the description.
            documents.m_LcDescription = documents.m_Description.toLower();
            documents.m_Type = QStringLiteral("IRAT");
            documents.AddRow();
        }
        transaction.commit();
    }
    ContentsBenchHost host(db.getHandle(), folder);
    // The registered pointer refers to a local object, so it is taken back at the end of the
    // function. The view lives in an inner block and is gone before that.
    SetWebViewHost(&host);
    const QString term = QStringLiteral("határozat");
    const QString page = folder + QStringLiteral("search_hatarozat_0.html");
    int hits = 0;
    // The first page must be on disk before the document opens it; this call also delivers the
    // number of hits.
    COffline::BuildSearchPage(kContentsBenchTemplate, db.getHandle(), term, 0, &hits, page);

    CWebBrowserDoc doc;
    doc.OnOpenDocument(page);
    doc.SetTitle(term);
    {
        CWebBrowserView view(&doc, nullptr);
        view.resize(1000, 800);
        view.show();
        int loads = 0;
        // Connected before the initial update, so that the first load is counted as well.
        QObject::connect(&view, &QWebEngineView::loadFinished, [&loads](bool) { ++loads; });
        view.OnInitialUpdate();
        // Waits for the first page, so that its load does not fall into the first measured step.
        while (loads == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        view.SetPageState(0, hits);
        bool forward = true;
        for (auto _ : state) {
            // Next and previous alternate, so the view swings between pages 0 and 1 and does not
            // run past the end of the result, however many iterations there are.
            const QUrl link = QUrl::fromLocalFile(folder + (forward ? QStringLiteral("$NEXT$") : QStringLiteral("$PREV$")));
            forward = !forward;
            // The count is taken before the navigation, so a load that finishes during the call is
            // noticed too.
            const int before = loads;
            view.OnBeforeNavigate(link, QWebEnginePage::NavigationTypeLinkClicked, true);
            QElapsedTimer deadline;
            deadline.start();
            // Events must be pumped here for the load to be reported. The limit of 10,000 ms keeps
            // a load that never finishes from hanging the program.
            while (loads == before && deadline.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        state.counters["hits"] = hits;
    }
    SetWebViewHost(nullptr);
}
// Wall-clock time is used because the engine works in other processes, whose CPU time would not
// show up here.
BENCHMARK(BM_ContentsNextPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
