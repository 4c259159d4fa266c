// The automation members as the host sees them: one call from a client connection to its answer,
// over a private bus (dbus-daemon started here). Goal: every member answers within 50 ms when no
// dialog shows. GetShow is the bare round trip; OpenFromTovik opens (and the loop closes) a
// 10-page form; SetFilenameAndTitle finds it and retitles it.

#include "app/CMainFrame.h"
#include "app/CQuillonApplication.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// The bus, the frame, the service and one client with its object, made once.
struct AutomationBenchWorld
{
    QProcess daemon;
    QTemporaryDir dir;
    platform::CHeadlessAppServices services;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CQuillonAutomation> server;
    QDBusConnection client{QString()};
    QString object;
    QString form;

    // Each step needs the one before: the bus gives the address, the services must be set before
    // the frame is made, and the server must be registered before the client asks for its object.
    // False at any step leaves a half-built world, which the destructor can still take down.
    bool Start()
    {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForStarted(10000))
            return false;
        // Waits for a whole line, as the address may arrive in pieces; the loop gives up after 10
        // seconds without new output.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
        }
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        platform::SetAppServices(&services);
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        if (!frame->OnCreate())
            return false;
        server = std::make_unique<CQuillonAutomation>(QDBusConnection::connectToBus(address, QStringLiteral("bench-server")),
                                                      [this] { return frame.get(); });
        if (!server->Register())
            return false;
        // A second named connection to the same bus, so that the calls travel through the daemon
        // as they would from another program.
        client = QDBusConnection::connectToBus(address, QStringLiteral("bench-client"));
        // The answer's first value is the path of the new object, which Member calls from then on.
        // An error reply yields an empty path, and Start then fails.
        object = Call(QStringLiteral("/Quillon/Application"), QStringLiteral("Quillon.Application"),
                      QStringLiteral("CreateObject"), {})
                     .arguments()
                     .value(0)
                     .value<QDBusObjectPath>()
                     .path();
        form = MakeForm();
        return !object.isEmpty() && !form.isEmpty();
    }
    // The frames are told to close without asking, since nobody is there to answer a dialog. The
    // server goes before the frame it looks up through its callback, both connections close before
    // the daemon is killed, and the services pointer is cleared last because it points into this
    // object.
    ~AutomationBenchWorld()
    {
        if (frame)
            for (CChildFrame* child : frame->Children())
                child->SetCloseWithoutAsking(true);
        server.reset();
        frame.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-server"));
        daemon.kill();
        daemon.waitForFinished(10000);
        platform::SetAppServices(nullptr);
    }

    // Saves a form of 10 pages with 20 edit fields each and returns its path, or an empty one when
    // saving failed. Designer mode is on only while the form is built and saved.
    QString MakeForm()
    {
        g_bDesignerMode = true;
        CKvrEditorDoc doc;
        for (int i = 0; i < 10; ++i) {
            auto record = std::make_unique<PageBackgrounds>();
            auto* page = new CDocPageSettings(i, &doc, record.get());
            // The identifiers do not repeat across pages: page 0 has 1000 to 1019, page 9 has 1180
            // to 1199.
            for (int c = 0; c < 20; ++c)
                page->AddControl(new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i * 20 + c), c));
            // Gives each page 16 KB of background data in a letter of its own, from a to j.
            record->SetMeta(PageBackgrounds::kPage, QByteArray(16 * 1024, char('a' + i)));
            doc.AddDesignerPage(page, std::move(record));
        }
        const QString path = dir.filePath(QStringLiteral("bench.vyx"));
        const bool saved = doc.OnSaveDocument(path);
        g_bDesignerMode = false;
        return saved ? path : QString();
    }

    // One asynchronous call, the main loop run until its answer.
    QDBusMessage Call(const QString& path, const QString& iface, const QString& member, const QVariantList& args)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("Quillon.Application"), path, iface, member);
        message.setArguments(args);
        // Client and service share this thread, so a blocking call would keep the service from
        // ever answering it.
        QDBusPendingCall pending = client.asyncCall(message);
        while (!pending.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return pending.reply();
    }
    QDBusMessage Member(const QString& member, const QVariantList& args = {})
    {
        return Call(object, QStringLiteral("Quillon.IQuillonApplication"), member, args);
    }
};

std::unique_ptr<AutomationBenchWorld> g_automationBenchWorld;

// Gives every benchmark the same world, built by the first one that asks. After a failed start
// nothing is kept: the benchmark is marked as skipped, gets null and must return, and the next one
// tries again.
AutomationBenchWorld* AutomationBenchSetUp(benchmark::State& state)
{
    if (!g_automationBenchWorld) {
        g_automationBenchWorld = std::make_unique<AutomationBenchWorld>();
        if (!g_automationBenchWorld->Start()) {
            g_automationBenchWorld.reset();
            state.SkipWithError("no private bus or service");
            return nullptr;
        }
        // The frame goes while the application still exists.
        qAddPostRoutine([] { g_automationBenchWorld.reset(); });
    }
    return g_automationBenchWorld.get();
}

void BM_AutomationGetShow(benchmark::State& state)
{
    AutomationBenchWorld* world = AutomationBenchSetUp(state);
    if (!world)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(world->Member(QStringLiteral("GetShow")));
}
BENCHMARK(BM_AutomationGetShow)->Unit(benchmark::kMillisecond);

void BM_AutomationOpenFromTovik(benchmark::State& state)
{
    AutomationBenchWorld* world = AutomationBenchSetUp(state);
    if (!world)
        return;
    for (auto _ : state) {
        const QDBusMessage reply =
            world->Member(QStringLiteral("OpenFromTovik"), {QStringLiteral("Fejléc"), world->form, -1});
        // Success is answered with -1. An error reply does not convert to that number, so it ends
        // the run too.
        if (reply.arguments().value(0).toInt() != -1) {
            state.SkipWithError("the form did not open");
            break;
        }
        // Closing is left out of the measured time, but it has to happen in each pass so that the
        // next call opens the form again.
        state.PauseTiming();
        for (CChildFrame* child : world->frame->Children()) {
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        // Carries out the deletions posted so far, so that they do not fall into the next timed
        // call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutomationOpenFromTovik)->Unit(benchmark::kMillisecond);

void BM_AutomationSetFilenameAndTitle(benchmark::State& state)
{
    AutomationBenchWorld* world = AutomationBenchSetUp(state);
    if (!world)
        return;
    // Opened once, outside the timing; the loop then only looks up the open form by its file name.
    world->Member(QStringLiteral("OpenFromTovik"), {QStringLiteral("Fejléc"), world->form, -1});
    // Numbers the titles (Cím 1, Cím 2 and so on), so that within a run no call repeats the title
    // already set.
    int n = 0;
    for (auto _ : state)
        world->Member(QStringLiteral("SetFilenameAndTitle"),
                      {world->form, world->form, QStringLiteral("Cím %1").arg(++n)});
}
BENCHMARK(BM_AutomationSetFilenameAndTitle)->Unit(benchmark::kMillisecond);

} // namespace
