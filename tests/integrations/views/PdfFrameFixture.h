#pragma once

// The program's frame for the PDF tests, as the command line, a link or a download open a file
// (FileOpen): shown, its views installed, the headless services in place.

#include "app/CMainFrame.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace pdftestfiles {

class CFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"));
        ASSERT_TRUE(frame->OnCreate());
        frame->InstallViews();
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        platform::SetAppServices(previous);
    }

    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace pdftestfiles
