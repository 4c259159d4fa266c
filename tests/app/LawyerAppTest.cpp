// The legal representatives in the main frame: the menu "&Jogi képviselők" filled before it
// shows, its items routed through the frame, the combo box on "Standard", the option command.

#include "app/AppLawyer.h"
#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CommonTables.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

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
