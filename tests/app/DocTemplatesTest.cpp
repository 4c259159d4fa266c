/*
 * Drives the application object without a window to check which document templates it registers
 * and what it leaves on disk for the desktop. Each test gets a data folder of its own, to which
 * the file type and service files are directed. A start in registration mode writes those files,
 * and `CheckRegistry` then reads their state back as 0 or -1. A normal start repairs a first-time
 * absence by itself, but later a broken state is put to the user, whose remembered answer decides
 * whether the start goes on.
 */
#include "app/CKvrEditorApp.h"

#include "config/CConfig.h"
#include "platform/CXdgFileTypes.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::CTempFolder;

namespace {

struct TemplatesFixture : ::testing::Test
{
    CTempFolder folder;
    // The order of the members matters: the profile needs the folder's path, and the application
    // is built on the profile.
    platform::CProfileStore profile{folder.Path(QStringLiteral("p.ini"))};
    CKvrEditorApp app{profile};
    QString share = folder.Path(QStringLiteral("share"));

    void SetUp() override
    {
        app.SetXdgDataHome(share);
        app.SetProgramPath(QStringLiteral("/opt/quillon/bin/quillon"));
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const auto& t : app.DocTemplates().InOrder())
            ids.push_back(t->Id());
        return ids;
    }
};

TEST_F(TemplatesFixture, RegisterRunWritesTypesAndMakesEveryTemplate)
{
    app.AddFormTemplate(false);
    ASSERT_TRUE(app.InitDocTemplates(true));
    // The form template added beforehand stands first, and the others follow in the order
    // `InitDocTemplates` adds them. Compare the start without Word below, where 138 is missing and
    // the rest keep their order.
    EXPECT_EQ(Ids(), (std::vector<int>{129, 119, 120, 138, 203, 204, 137}));
    QString registered;
    EXPECT_EQ(app.CheckRegistry(registered), 0);
    const CDocTemplate* form = app.GetDocTemplate(129);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetDocString(CDocTemplate::filterName), QStringLiteral("Kestrin Fájlok (*.vyx)"));
    EXPECT_EQ(form->GetDocString(CDocTemplate::regFileTypeId), QStringLiteral("KvrEditor.Document"));
    EXPECT_EQ(form->GetDocString(CDocTemplate::regFileTypeName), QStringLiteral("KvrEditor Dokumentum"));
    EXPECT_EQ(app.GetDocTemplate(204)->ResourceId(), 129);
    EXPECT_EQ(app.GetDocTemplate(203)->GetDocString(CDocTemplate::filterExt), QStringLiteral(".htm;.html;.mht"));
    EXPECT_EQ(app.GetDocTemplate(999), nullptr);
}

TEST_F(TemplatesFixture, UnregisterRunKeepsTheFileTypesAndRemovesTheAutomationService)
{
    platform::CXdgFileTypes types(share);
    app.StartRegistration(false);
    ASSERT_TRUE(QFile::exists(types.DBusServicePath()));
    EXPECT_EQ(app.ExitInstance(1), 0);

    // The removal runs in a second application object on the same profile and data folder, so it
    // can rely on nothing but what the first run left on disk.
    CKvrEditorApp second{profile};
    second.SetXdgDataHome(share);
    second.SetProgramPath(QStringLiteral("/opt/quillon/bin/quillon"));
    EXPECT_FALSE(second.StartRegistration(true)) << "a registration run never enters the main loop";
    EXPECT_EQ(second.ExitInstance(1), 0);
    EXPECT_FALSE(QFile::exists(types.DBusServicePath()));
    QString registered;
    EXPECT_EQ(second.CheckRegistry(registered), 0);
}

TEST_F(TemplatesFixture, NormalStartWithoutWordAndWithAWrongRegistration)
{
    theConfig.m_bWordAvailable = false;
    app.AddFormTemplate(true);
    EXPECT_EQ(app.GetDocTemplate(129)->ResourceId(), 170);
    // The first start of this user writes the missing file type itself.
    ASSERT_TRUE(app.InitDocTemplates(false));
    EXPECT_EQ(Ids(), (std::vector<int>{129, 119, 120, 203, 204, 137}));
    QString registered;
    ASSERT_EQ(app.CheckRegistry(registered), 0);

    // A broken registration with the remembered answers: 6 goes on, 7 ends the start.
    platform::CXdgFileTypes types(share);
    // Taking away the MIME package alone is enough to turn the check from 0 to -1.
    QFile::remove(types.MimePackagePath());
    ASSERT_EQ(app.CheckRegistry(registered), -1);
    app.RememberAnswer(QStringLiteral("852613D0-D486-4D47-9CD6-34BC119872C1"), 6);
    EXPECT_TRUE(app.InitDocTemplates(false));
    app.RememberAnswer(QStringLiteral("852613D0-D486-4D47-9CD6-34BC119872C1"), 7);
    EXPECT_FALSE(app.InitDocTemplates(false));
    EXPECT_FALSE(QFile::exists(types.MimePackagePath())); // nothing written behind the user's back
}

} // namespace
