// The status bar's progress pane, which the filing-XML walks drive through the form shell.

#include "app/CMainFrame.h"

#include "document/FormDocShell.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <gtest/gtest.h>

TEST(MainFrameProgress, BarTakesTheSecondPaneWhileATotalIsSet)
{
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    {
        CMainFrame frame(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(frame.OnCreate());
        frame.show();
        IFormDocShell* shell = FormDocShell();
        ASSERT_TRUE(shell);
        auto* caps = frame.statusBar()->findChild<QLabel*>(QStringLiteral("CapsPane"));
        ASSERT_TRUE(caps);

        shell->SetProgress(10, 0);
        auto* bar = frame.statusBar()->findChild<QProgressBar*>(QStringLiteral("ProgressPane"));
        ASSERT_TRUE(bar);
        shell->SetProgress(10, 5);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(caps->isVisible());
        EXPECT_EQ(bar->maximum(), 10);
        EXPECT_EQ(bar->value(), 5);
        // Beyond the total and an empty total stay inside the bar.
        shell->SetProgress(10, 12);
        EXPECT_EQ(bar->value(), 10);
        shell->SetProgress(0, 0);
        EXPECT_EQ(bar->value(), 0);
        // Kept on screen for that many milliseconds, to be looked at under a real display.
        if (const int show = qEnvironmentVariableIntValue("QUILLON_SHOW_PROGRESS_MS"); show > 0) {
            shell->SetProgress(10, 5);
            frame.resize(900, 400);
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < show)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }

        shell->SetProgress(-1, 0);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(caps->isVisible());
    }
    platform::SetAppServices(previous);
}
