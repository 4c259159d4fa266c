// The web engine's sandbox at start: switched off only for a root run that has not switched it
// off already; the environment's own switches are recognised.
#include "integrations/views/WebEngineSandbox.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

TEST(WebEngineSandbox, OnlyARootRunWithTheSandboxStillOnSwitchesItOff)
{
    const struct
    {
        bool root;
        bool alreadyOff;
        bool switchOff;
    } rows[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& row : rows)
        EXPECT_EQ(WebSandboxMustBeSwitchedOff(row.root, row.alreadyOff), row.switchOff)
            << "root " << row.root << ", already off " << row.alreadyOff;
}

TEST(WebEngineSandbox, TheEnvironmentsSwitchesCountAsOff)
{
    const QByteArray savedVariable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool hadVariable = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const struct
    {
        const char* variable; // null: unset
        const char* flags;
        bool off;
    } rows[] = {
        {nullptr, "", false},
        {"1", "", true},
        {"", "", true}, // set, even empty
        {nullptr, "--disable-gpu --no-sandbox", true},
        {nullptr, "--no-sandboxes", false},
    };
    for (const auto& row : rows) {
        if (row.variable)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", row.variable);
        else
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", row.flags);
        EXPECT_EQ(WebSandboxAlreadyOff(), row.off) << (row.variable ? row.variable : "(unset)") << " " << row.flags;
    }
    // Once switched off here, a second preparation has nothing left to do.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "");
    PrepareWebEngineSandbox();
    EXPECT_FALSE(PrepareWebEngineSandbox());

    if (hadVariable)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", savedVariable);
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);
}

} // namespace
