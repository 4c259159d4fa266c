// The legal representatives in the main frame: the menu "&Jogi képviselők" filled before it
// shows, its items routed through the frame, the combo box on "Standard", the option command.

#include "app/AppLawyer.h"
#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CommonTables.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "config/pickers/LawyerDlg.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The common database with its lawyer tables and three lawyers.
void MakeLawyerDb(const QString& dbPath)
{
    sql::Database db;
    db.open(dbPath);
    db.RegisterStringComp(false);
    CCommonDbContext context{QStringLiteral("gep"), QStringLiteral("felhasznalo"), {}};
    ASSERT_TRUE(CJogiKepviseloTable(db.getHandle()).CheckTable(db, context));
    ASSERT_TRUE(CSelectedItemTable(db.getHandle()).CheckTable(db, context));
    sql::RecordSet rs(db.getHandle());
    for (const char* name : {"Dr. Kovács & Társa", "Nagy Noémi", "Szabó Szilárd"})
        rs.query(QStringLiteral("insert into JogiKepviseloAdatai (Nev) values (?);"),
                 {sql::Param::Text(QString::fromUtf8(name))});
}

struct LawyerFrameFixture : ::testing::Test
{
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    QString dbPath = folder.Path(QStringLiteral("KvrEditor_v3_Common.db"));

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        MakeLawyerDb(dbPath);
    }
    void TearDown() override
    {
        DetachLawyer();
        platform::SetAppServices(previous);
    }
    static QMenu* TopMenu(CMainFrame& frame, const QString& text)
    {
        for (QAction* a : frame.menuBar()->actions())
            if (a->text() == text)
                return a->menu();
        return nullptr;
    }
    static QAction* Item(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
};

} // namespace

TEST_F(LawyerFrameFixture, MenuComboAndOptionThroughTheFrame)
{
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    CMainFrame frame(QStringLiteral("Quillon"));
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1000, 700);
    frame.show();
    auto host = MakeAppLawyerHost(&frame, {[&app] { return app.Settings().Flag(CAppSettings::optJogiKepviselo); },
                                           [] { return g_bDesignerMode; }, [this] { return dbPath; },
                                           [] { return QStringLiteral("gep"); },
                                           [] { return QStringLiteral("felhasznalo"); }});
    CLawyer lawyer;
    lawyer.SetHost(host.get());
    int dialogs = 0;
    lawyer.SetDialogRunner([&dialogs](XMLTree&, XMLNode*, QWidget*) {
        ++dialogs;
        return 2;
    });
    AttachLawyer(lawyer, frame, &app.Settings());
    lawyer.InitSelection();
    lawyer.UpdateLawyerCombo();

    // The combo box on "Standard", the first lawyer current.
    auto* standard = frame.findChild<QToolBar*>(QStringLiteral("Standard"));
    ASSERT_TRUE(standard);
    auto* box = standard->findChild<QComboBox*>(QStringLiteral("33145"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("Dr. Kovács & Társa"));

    // The menu is filled as it is about to show; an item runs through the frame's routing.
    QMenu* menu = TopMenu(frame, QStringLiteral("&Jogi képviselők"));
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    ASSERT_TRUE(Item(menu, QStringLiteral("Dr. Kovács && Társa")));
    EXPECT_TRUE(Item(menu, QStringLiteral("Dr. Kovács && Társa"))->isChecked());
    QAction* nagy = Item(menu, QStringLiteral("Nagy Noémi"));
    ASSERT_TRUE(nagy);
    nagy->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(lawyer.CurrentPosition(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("Nagy Noémi"));
    frame.UpdateCommandUI();

    // Under "&Eszközök" the option; switched off, the combo box empties and the menu shrinks.
    QMenu* tools = TopMenu(frame, QStringLiteral("&Eszközök"));
    ASSERT_TRUE(tools);
    QAction* option = Item(tools, QStringLiteral("Jogi ké&pviselő adatai"));
    ASSERT_TRUE(option);
    EXPECT_TRUE(option->isCheckable());
    EXPECT_TRUE(option->isChecked());
    option->trigger();
    EXPECT_FALSE(app.Settings().Flag(CAppSettings::optJogiKepviselo));
    EXPECT_EQ(box->count(), 0);
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text() + (a->isEnabled() ? QStringLiteral("+") : QStringLiteral("-"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Új jogi képviselő-"), QStringLiteral("&Jogi képviselő törlése-")}));
    // A disabled command reaching the frame is swallowed by the lawyer.
    EXPECT_TRUE(frame.OnCmdMsg(CLawyer::kCmdNew));
    EXPECT_EQ(dialogs, 1);
}

namespace {

QString SizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The program's frame with the lawyers wired in as at start-up, the real dialog behind the menu.
struct LawyerMenuFrame
{
    CKvrEditorApp app;
    CMainFrame frame{QStringLiteral("Quillon")};
    std::unique_ptr<ILawyerHost> host;
    CLawyer lawyer;

    LawyerMenuFrame(platform::CProfileStore& profile, const QString& dbPath) : app(profile)
    {
        app.LoadSettings(true);
        if (!frame.OnCreate())
            ADD_FAILURE() << "no frame";
        frame.resize(1000, 700);
        frame.show();
        host = MakeAppLawyerHost(&frame, {[this] { return app.Settings().Flag(CAppSettings::optJogiKepviselo); },
                                          [] { return g_bDesignerMode; }, [dbPath] { return dbPath; },
                                          [] { return QStringLiteral("gep"); },
                                          [] { return QStringLiteral("felhasznalo"); }});
        lawyer.SetHost(host.get());
        AttachLawyer(lawyer, frame, &app.Settings());
        lawyer.InitSelection();
        lawyer.UpdateLawyerCombo();
    }
    ~LawyerMenuFrame() { DetachLawyer(); }

    // How the dialog showed itself.
    struct Shown
    {
        QSize size;
        QString Size() const { return SizeText(size); }
        bool allRows = false;    // the grid shows every row without scrolling
        bool buttons = false;    // both buttons whole inside the window
        bool onScreen = false;   // the window whole on its screen
    };
    // Jogi képviselők > Új jogi képviselő; while the dialog is shown, what it looks like is noted
    // and `use` plays the user's part; then Kilépés.
    Shown OpenNew(const std::function<void(CLawyerDlg&)>& use = {})
    {
        Shown shown;
        bool seen = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen)
                return;
            // A dialog that never shows is ended after ten seconds (the test has failed then).
            if (++ticks > 1000) {
                poll.stop();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dlg = qobject_cast<CLawyerDlg*>(w))
                        dlg->QuitButton()->click();
                return;
            }
            auto* dlg = qobject_cast<CLawyerDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            seen = true;
            poll.stop();
            QCoreApplication::processEvents(); // the first layout
            shown.size = dlg->size();
            shown.allRows = dlg->Grid()->Tree()->verticalScrollBar()->maximum() == 0;
            shown.buttons = dlg->rect().contains(dlg->SaveButton()->geometry())
                            && dlg->rect().contains(dlg->QuitButton()->geometry())
                            && !dlg->SaveButton()->geometry().intersects(dlg->Grid()->geometry());
            shown.onScreen = dlg->screen()->availableGeometry().contains(dlg->frameGeometry());
            if (use)
                use(*dlg);
            QTest::mouseClick(dlg->QuitButton(), Qt::LeftButton);
        });
        poll.start();
        QMenu* menu = nullptr;
        for (QAction* a : frame.menuBar()->actions())
            if (a->text() == QStringLiteral("&Jogi képviselők"))
                menu = a->menu();
        if (!menu) {
            ADD_FAILURE() << "no menu";
            return shown;
        }
        emit menu->aboutToShow();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&Új jogi képviselő"))
                item = a;
        if (!item || !item->isEnabled()) {
            ADD_FAILURE() << "no enabled item";
            return shown;
        }
        item->trigger();
        EXPECT_TRUE(seen) << "the dialog came";
        return shown;
    }
};

// The size grip at the window's corner dragged by the given distance.
void DragSizeGrip(CLawyerDlg& dlg, QPoint by)
{
    auto* grip = dlg.findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    const QPoint at = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, at);
    QTest::mouseMove(grip, at + by);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, at + by);
}

} // namespace

// Jogi képviselők > Új jogi képviselő opened and left by Kilépés ten times over a fresh profile:
// every opening shows all rows and both buttons at the size of the one before. A size the user
// dragged is the next opening's, in this run and in a fresh process over the same profile; a
// window left smaller than its rows and buttons need opens large enough, one left partly off
// the screen opens whole on it.
TEST_F(LawyerFrameFixture, TheNewLawyerDialogReopensAtTheSizeItWasLeftWith)
{
    LawyerMenuFrame run(services.Profile(), dbPath);
    const LawyerMenuFrame::Shown first = run.OpenNew();
    EXPECT_TRUE(first.allRows);
    EXPECT_TRUE(first.buttons);
    EXPECT_TRUE(first.onScreen);
    ASSERT_GT(first.size.height(), 100);
    for (int i = 2; i <= 10; ++i) {
        SCOPED_TRACE(i);
        const LawyerMenuFrame::Shown again = run.OpenNew();
        EXPECT_EQ(again.Size(), first.Size());
        EXPECT_TRUE(again.allRows && again.buttons && again.onScreen);
    }

    // Made larger by the size grip: so it opens next, twice over.
    QSize dragged;
    run.OpenNew([&](CLawyerDlg& dlg) {
        dlg.move(dlg.screen()->availableGeometry().topLeft() + QPoint(20, 20)); // room to grow
        DragSizeGrip(dlg, QPoint(60, 80));
        dragged = dlg.size();
    });
    ASSERT_EQ(SizeText(dragged), SizeText(first.size + QSize(60, 80)));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(run.OpenNew().Size(), SizeText(dragged)) << i;

    // A fresh process over the same profile opens it at that size, twice over.
    QProcess next;
    next.setProgram(QCoreApplication::applicationFilePath());
    next.setArguments({QStringLiteral("--gtest_filter=LawyerNextRun.OpensAtTheStoredSize")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_LAWYER_PROFILE"), folder.Path(QStringLiteral("profile.ini")));
    env.insert(QStringLiteral("QUILLON_LAWYER_SIZE"), SizeText(dragged));
    next.setProcessEnvironment(env);
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start();
    ASSERT_TRUE(next.waitForStarted());
    ASSERT_TRUE(next.waitForFinished(120000));
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.exitCode(), 0) << "the next run (its output is above)";

    // Left smaller than its rows and buttons need: it opens large enough for them.
    run.OpenNew([](CLawyerDlg& dlg) { dlg.resize(120, 40); });
    const LawyerMenuFrame::Shown small = run.OpenNew();
    EXPECT_TRUE(small.allRows);
    EXPECT_TRUE(small.buttons);
    EXPECT_GE(small.size.height(), first.size.height());

    // Left partly off the screen: it opens whole on it, at its size.
    run.OpenNew([&](CLawyerDlg& dlg) {
        dlg.resize(dragged);
        const QRect area = dlg.screen()->availableGeometry();
        dlg.move(area.right() - 100, area.bottom() - 100);
    });
    const LawyerMenuFrame::Shown moved = run.OpenNew();
    EXPECT_TRUE(moved.onScreen);
    EXPECT_EQ(moved.Size(), SizeText(dragged));
}

// The next run of the test above: a process of its own over the profile it names.
TEST(LawyerNextRun, OpensAtTheStoredSize)
{
    const QString profilePath = qEnvironmentVariable("QUILLON_LAWYER_PROFILE");
    if (profilePath.isEmpty())
        GTEST_SKIP() << "started by TheNewLawyerDialogReopensAtTheSizeItWasLeftWith only";
    const QStringList size = qEnvironmentVariable("QUILLON_LAWYER_SIZE").split(u'x');
    ASSERT_EQ(size.size(), 2);
    const QSize expected(size[0].toInt(), size[1].toInt());
    testsupport::CTempFolder folder;
    const QString dbPath = folder.Path(QStringLiteral("KvrEditor_v3_Common.db"));
    MakeLawyerDb(dbPath);
    platform::CHeadlessAppServices services(profilePath);
    platform::IAppServices* previous = platform::SetAppServices(&services);
    g_bDesignerMode = false;
    {
        LawyerMenuFrame run(services.Profile(), dbPath);
        for (int i = 0; i < 2; ++i) {
            const LawyerMenuFrame::Shown shown = run.OpenNew();
            EXPECT_EQ(shown.Size(), SizeText(expected)) << i;
            EXPECT_TRUE(shown.allRows && shown.buttons && shown.onScreen) << i;
        }
    }
    platform::SetAppServices(previous);
}
