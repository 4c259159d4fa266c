#include "app/CMainFrame.h"

#include <QMdiArea>
#include <gtest/gtest.h>

TEST(MainFrame, ShowsEmptyWindowTitledWithDisplayName)
{
    CMainFrame frame(QStringLiteral("Quillon"));
    frame.show();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Quillon"));
    auto* area = frame.findChild<QMdiArea*>(QStringLiteral("MdiArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(frame.close());
}
