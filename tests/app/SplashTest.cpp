/*
 * Checks the start picture by itself and as the application object runs it. The first tests set a
 * splash up through its window, start it and follow it with Exists(): the program's Close() or the
 * display time ends it, while a close of the window is refused. The others let CKvrEditorApp
 * create the splash and decide where a status text goes, the splash first and the main window's
 * status bar once it is gone.
 */
#include "app/CKvrEditorApp.h"
#include "app/CSplashWnd.h"

#include "config/CConfig.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QMainWindow>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <thread>

using testsupport::CTempFolder;
using testsupport::ProcessEventsUntil;

namespace {

TEST(Splash, BuiltInPictureWithVersionAndWrappedStatus)
{
    CSplashThread splash;
    CSplashWnd* wnd = splash.Window();
    wnd->SetBitmapResource(319);
    wnd->SetVersionText(QStringLiteral("4.0.0.0"));
    wnd->SetVersionRect(QRect(260, 84, 71, 10));
    wnd->SetTextColor(QColor(6, 24, 68));
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(12);
    versionFont.setBold(true);
    wnd->SetVersionFont(versionFont);
    ASSERT_TRUE(splash.Start());
    ASSERT_TRUE(splash.Exists());
    EXPECT_EQ(wnd->size(), QSize(380, 230));
    EXPECT_TRUE(wnd->windowFlags() & Qt::WindowStaysOnTopHint);
    wnd->SetStatusText(QStringLiteral("Adatbázis inicializálása, a közös könyvtár ellenőrzése folyik"));
    EXPECT_EQ(wnd->StatusText(), QStringLiteral("Adatbázis inicializálása, a közös könyvtár ellenőrzése folyik"));
    const QImage shot = wnd->grab().toImage();
    const QString out = qEnvironmentVariable("QUILLON_SHOTS");
    if (!out.isEmpty())
        shot.save(out + QStringLiteral("/splash.png"));
    // The long status text wraps below the status rectangle: ink below its bottom line.
    bool inkBelow = false;
    // The background colour is taken at (250, 215), inside the area scanned below. A pixel counts
    // as ink only if it differs from that colour and is darker than grey 120, so light picture
    // noise does not pass for text.
    const QColor background = CSplashWnd::BuiltInPicture().pixelColor(250, 215);
    for (int x = 198; x < 330 && !inkBelow; ++x)
        for (int y = 172; y < 225 && !inkBelow; ++y)
            inkBelow = shot.pixelColor(x, y) != background && qGray(shot.pixel(x, y)) < 120;
    EXPECT_TRUE(inkBelow);

    // The user cannot close it; the program can.
    EXPECT_FALSE(wnd->close());
    EXPECT_TRUE(splash.Exists());
    splash.Close();
    EXPECT_FALSE(splash.Exists());
}

TEST(Splash, DisplayTimeClosesItAndTheOwnerNeverWaits)
{
    CSplashThread splash;
    splash.Window()->SetBitmapResource(319);
    splash.Window()->SetDisplayTime(50);
    ASSERT_TRUE(splash.Start());
    // Nothing has called Close() yet, so only the display time can end the splash here.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !splash.Exists(); }));
    splash.Show(true); // nothing to show: no crash
    splash.Close();
}

TEST(Splash, BadPictureGivesNoSplashAndTheStartGoesOn)
{
    CTempFolder folder;
    // The file exists but holds plain text, so the picture fails to load for its content and not
    // for a missing path.
    const QString bad = folder.Write(QStringLiteral("splash.bmp"), "no picture");
    CSplashThread splash;
    splash.SetBitmapFile(bad);
    EXPECT_FALSE(splash.Start());
    EXPECT_FALSE(splash.Exists());

    CTempFolder profileFolder;
    platform::CProfileStore profile(profileFolder.Path(QStringLiteral("p.ini")));
    CKvrEditorApp app(profile);
    theConfig.m_StartScreen.text2 = bad;
    // True although there is no splash: the result means that the start may go on, and Splash()
    // has to be tested for null separately.
    EXPECT_TRUE(app.CreateSplash());
    EXPECT_EQ(app.Splash(), nullptr);
    // theConfig outlives this test, and the next one expects CreateSplash() to give a splash.
    theConfig.m_StartScreen.text2.clear();
}

TEST(Splash, StatusTextGoesToSplashElseToTheStatusBar)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("p.ini")));
    CKvrEditorApp app(profile);
    QMainWindow frame;
    frame.statusBar();
    app.SetMainWindow(&frame);
    ASSERT_TRUE(app.CreateSplash());
    ASSERT_NE(app.Splash(), nullptr);
    app.SetStatusText(QStringLiteral("első\nmásodik"));
    EXPECT_EQ(app.Splash()->Window()->StatusText(), QStringLiteral("első\nmásodik"));
    app.CloseSplash();
    EXPECT_EQ(app.Splash(), nullptr);
    app.SetStatusText(QStringLiteral("első\nmásodik"));
    // The status bar has a single line, so the line break the splash keeps becomes " -" here.
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("első -második"));

    // A worker's text travels as a copy and arrives on the main thread.
    app.InstallShellHandlers();
    std::thread worker([] { CKvrEditorApp::PostStatusText(QStringLiteral("háttérből")); });
    // Joined before any event is processed: posting must not wait for the main thread, or this
    // would hang.
    worker.join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame.statusBar()->currentMessage() == u"háttérből"; }));
    // The frame is destroyed before app, being declared after it, so its pointer is taken back
    // first.
    app.SetMainWindow(nullptr);
}

} // namespace
