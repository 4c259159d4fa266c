// The legal representatives: the "&Jogi képviselők" menu filled before it shows, with 100
// lawyers in a common database file (the connection opened, the list read, the items made).

#include "config/CommonTables.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Fixed answers in place of the application: the option is on, no forms are open and there is no
// parent widget. path has to be set before the host is handed to CLawyer.
struct LawyerBenchHost : ILawyerHost
{
    QString path;
    bool LawyerOption() const override { return true; }
    bool DesignerMode() const override { return false; }
    QString CommonDbPath() const override { return path; }
    QString ComputerName() const override { return QStringLiteral("GEP"); }
    QString UserName() const override { return QStringLiteral("felhasznalo"); }
    std::vector<std::unique_ptr<ILawyerForm>> OpenForms() override { return {}; }
    QWidget* DialogParent() const override { return nullptr; }
};

void BM_LawyerMenu100(benchmark::State& state)
{
    QTemporaryDir dir;
    platform::CHeadlessAppServices services(dir.filePath(QStringLiteral("profile.ini")));
    // The previous services are kept and put back at the end, because the new ones are a local
    // object that ends with this function.
    platform::IAppServices* previous = platform::SetAppServices(&services);
    LawyerBenchHost host;
    host.path = dir.filePath(QStringLiteral("KvrEditor_v3_Common.db"));
    {
        // This connection lives only in the inner block, so it is closed before the measurement
        // begins.
        sql::Database db;
        db.open(host.path);
        db.RegisterStringComp(false);
        CCommonDbContext context{host.ComputerName(), host.UserName(), {}};
        // The file is new, so the table checks have to run before the inserts, which need
        // JogiKepviseloAdatai to exist.
        CJogiKepviseloTable(db.getHandle()).CheckTable(db, context);
        CSelectedItemTable(db.getHandle()).CheckTable(db, context);
        sql::Transaction tx(db);
        sql::RecordSet rs(db.getHandle());
        // 37 and 100 share no factor, so (i * 37) % 100 gives every number from 0 to 99 once but
        // out of order: 000, 037, 074, 011. The names therefore arrive unsorted, and each holds an
        // "&", which Qt menus read as a shortcut mark.
        for (int i = 0; i < 100; ++i)
            rs.query(QStringLiteral("insert into JogiKepviseloAdatai (Nev, MunkaltatoNeve, Irsz, Hely, Terulet, Jelleg, "
                                    "Hsz, EMail, Telefon, KamaraiNev, KamaraiSzam) values (?, 'Ügyvédi Iroda', '1055', "
                                    "'Budapest', 'Kossuth Lajos', 'tér', '1.', 'iroda@pelda.hu', '+36 1 234 5678', "
                                    "'Budapesti Ügyvédi Kamara', '12345')"),
                     {sql::Param::Text(QStringLiteral("Dr. Ügyvéd %1 & Társa").arg((i * 37) % 100, 3, 10, QLatin1Char('0')))});
        tx.commit();
    }
    CLawyer lawyer;
    // The host comes first, since InitSelection and the menu are meant to work with it.
    lawyer.SetHost(&host);
    lawyer.InitSelection();
    QMenu menu;
    for (auto _ : state) {
        // Without this the items of earlier passes would stay and the menu would grow.
        menu.clear();
        menu.addAction(QStringLiteral("&Új jogi képviselő"))->setData(int(CLawyer::kCmdNew));
        benchmark::DoNotOptimize(lawyer.OnShowPopupMenu(&menu));
    }
    // Counted after the last pass, as the menu then stands.
    state.counters["items"] = double(menu.actions().size());
    platform::SetAppServices(previous);
}
BENCHMARK(BM_LawyerMenu100)->Unit(benchmark::kMillisecond);

} // namespace
