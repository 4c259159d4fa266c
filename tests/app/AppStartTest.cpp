/*
 * Takes the application object from its command line through settings, recent files and the
 * startup worker to ExitInstance. Apart from a few checks of static functions, a test builds its
 * own application on a profile file in a temporary folder, so stored settings do not pass from one
 * test to another. What the application installs is global to the process: form services, designer
 * services, report factory, translators and mode flags. Tests that install the form services
 * therefore end with ExitInstance, and those that change the configuration, designer mode or
 * translators put them back themselves.
 */
#include "app/CKvrEditorApp.h"

#include "app/CAppSettings.h"
#include "config/CConfig.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"
#include "document/FilingCommands.h"
#include "document/FormContext.h"
#include "document/SchemaFiles.h"
#include "validation/SAX2XMLHandler.h"
#include "validation/gui/ITestReportNavigator.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTabWidget>
#include <QAction>
#include <QTranslator>
#include <QMenu>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QMainWindow>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <gtest/gtest.h>

using testsupport::CTempFolder;

// Checks the parsed command line row by row. Both "-" and "/" introduce a switch and letter case
// varies, yet "/tervek/a.vyx" also begins with a slash and must be taken as a file. The splash
// screen is off for -nologo and -AUTOMATION, and RegServer means the same command as register.
// With no file and no registering switch the command stays FileNew, as for "-tCím" with "-d".
TEST(AppStart, ShellCommandOfTheCommandLine)
{
    const struct
    {
        QStringList args;
        CCommandLineInfo::ShellCommand command;
        bool splash;
        bool automation;
        const char* file;
    } rows[] = {
        {{}, CCommandLineInfo::FileNew, true, false, ""},
        {{QStringLiteral("/tervek/a.vyx")}, CCommandLineInfo::FileOpen, true, false, "/tervek/a.vyx"},
        {{QStringLiteral("-nologo"), QStringLiteral("a.vyx")}, CCommandLineInfo::FileOpen, false, false, "a.vyx"},
        {{QStringLiteral("-AUTOMATION")}, CCommandLineInfo::FileNew, false, true, ""},
        {{QStringLiteral("/register")}, CCommandLineInfo::AppRegister, true, false, ""},
        {{QStringLiteral("/Unregister")}, CCommandLineInfo::AppUnregister, true, false, ""},
        {{QStringLiteral("/RegServer")}, CCommandLineInfo::AppRegister, true, false, ""},
        {{QStringLiteral("-Unregserver")}, CCommandLineInfo::AppUnregister, true, false, ""},
        {{QStringLiteral("-tCím"), QStringLiteral("-d")}, CCommandLineInfo::FileNew, true, false, ""},
    };
    for (const auto& row : rows) {
        // The argument list holds no program name: an empty list is a plain start.
        const CCommandLineInfo info = ParseCommandLineInfo(row.args);
        EXPECT_EQ(info.shellCommand, row.command) << row.args.join(u' ').toStdString();
        EXPECT_EQ(info.showSplash, row.splash) << row.args.join(u' ').toStdString();
        EXPECT_EQ(info.runAutomation, row.automation) << row.args.join(u' ').toStdString();
        EXPECT_EQ(info.fileName, QString::fromUtf8(row.file));
    }
}

// Code 1 has a text of its own, while 4242 has none and falls back to the general text with the
// number in it.
TEST(AppStart, ConfigErrorContentIsTheCodesTextOrTheGenericOne)
{
    EXPECT_FALSE(CKvrEditorApp::ConfigErrorContent(1).isEmpty());
    EXPECT_FALSE(CKvrEditorApp::ConfigErrorContent(1).startsWith(QStringLiteral("A program működéséhez")));
    EXPECT_EQ(CKvrEditorApp::ConfigErrorContent(4242), QStringLiteral("Hibakód: 4242\nEllenőrizze a program telepítését!"));
}

// Covers the order of the list, the clean-up, and choosing an entry whose file is gone.
TEST(AppStart, RecentFilesDropMissingAndEmptyEntries)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    const QString kept = folder.Write(QStringLiteral("kept.vyx"), "x");
    const QString gone = folder.Write(QStringLiteral("gone.vyx"), "x");
    app.AddToRecentFileList(gone);
    app.AddToRecentFileList(kept);
    app.AddToRecentFileList(gone); // moves to the top, once
    // Newest first: gone, kept, gone again gives two entries, with the repeated one moved to the
    // front instead of being listed twice.
    EXPECT_EQ(app.RecentFiles(), (QStringList{gone, kept}));
    QFile::remove(gone);
    // Writes an empty third entry straight into the profile, so the clean-up meets a blank entry
    // as well as a missing file.
    profile.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File3"), QString());
    app.CleanRecentFiles();
    EXPECT_EQ(app.RecentFiles(), QStringList{kept});
    // A chosen entry whose file vanished is removed and nothing opens.
    QFile::remove(kept);
    // With one entry left, this command id picks the first of the list; the entry is dropped
    // because its file was removed just before.
    app.OnFileMruFile(57616);
    EXPECT_TRUE(app.RecentFiles().isEmpty());
}

// The defaults overwrite a profile whose stored version is below 3.0.0 or absent. For "2.9" the
// zoom goes from 150% back to 100%; for "3.0.0" and "4.1" it stays at 150%.
TEST(AppStart, OldProfilesGetTheDefaultsOnce)
{
    const struct
    {
        // Null means that no version is written to the profile at all.
        const char* stored;
        bool written;
    } rows[] = {{"2.9", true}, {nullptr, true}, {"3.0.0", false}, {"4.1", false}};
    for (const auto& row : rows) {
        CTempFolder folder;
        platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
        if (row.stored)
            profile.WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Version"), QString::fromUtf8(row.stored));
        // A value that differs from the default, so that overwriting it can be seen.
        profile.WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), QStringLiteral("150%"));
        CKvrEditorApp app(profile);
        app.Settings().WriteDefaultsForOldProfile(CKvrEditorApp::GetVersion(2));
        EXPECT_EQ(profile.GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom")),
                  row.written ? QStringLiteral("100%") : QStringLiteral("150%"))
            << (row.stored ? row.stored : "none");
    }
}

// Changes one permission at a time, so that each refusal has a single cause: first the folder,
// then the file, then a link, a relative name and a missing file.
TEST(AppStart, NewerCopyOnlyFromAFolderNobodyElseMayWrite)
{
    CTempFolder folder;
    const QString program = folder.Write(QStringLiteral("quillon"), "#!/bin/sh\n");
    // The file itself starts with write permission for its owner alone, which leaves the folder as
    // the reason for the first refusal.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                       QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther);
    const QString folderPath = QFileInfo(program).absolutePath();
    // In Qt's permission bits 0x7777 is read, write and execute for owner, user, group and others.
    QFile::setPermissions(folderPath, QFile::Permissions(0x7777));
    EXPECT_FALSE(IsTrustedProgramPath(program)) << "world-writable folder";
    QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The roles are swapped: the folder is now limited to its owner and the file is open to
    // everyone.
    QFile::setPermissions(program, QFile::Permissions(0x7777));
    EXPECT_FALSE(IsTrustedProgramPath(program)) << "world-writable file";
    // A link in a trusted folder to a file in an untrusted one is judged by its target.
    const QString link = folder.Path(QStringLiteral("link"));
    // The target still has the open permissions set above, so the link has to be refused because
    // of them.
    QFile::link(program, link);
    EXPECT_FALSE(IsTrustedProgramPath(link));
    EXPECT_FALSE(IsTrustedProgramPath(QStringLiteral("quillon")));
    EXPECT_FALSE(IsTrustedProgramPath(folder.Path(QStringLiteral("missing"))));
    // The accepting case; it relies on a system where this program exists and others may not write
    // to it or its folder.
    EXPECT_TRUE(IsTrustedProgramPath(QStringLiteral("/usr/bin/env")));
}

// Runs the startup worker with counting hooks and checks that ExitInstance waits for it.
TEST(AppStart, WorkerRunsTheHooksAndIsJoinedByExit)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    // Atomic because the hooks run on the worker's thread and the test reads the values on its
    // own. They are declared outside the block so that they outlive the application object.
    std::atomic<int> firstTime{0};
    std::atomic<int> search{0};
    // Starts as true, so the false expected at the end shows that the hook ran and did so on
    // another thread.
    std::atomic<bool> onMainThread{true};
    {
        CKvrEditorApp app(profile);
        app.LoadSettings(true);
        app.m_firstTimeProcess = [&] {
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++firstTime;
            return false;
        };
        app.m_searchNewVersion = [&] { ++search; };
        app.StartStartupWorker(12011);
        // The worker is joined here, which makes the counters below final; read before this call,
        // they could still be changing.
        EXPECT_EQ(app.ExitInstance(0), 0);
        EXPECT_EQ(firstTime, 1);
        // The version search depends on the setting, so the expected count is taken from it rather
        // than fixed at 1.
        EXPECT_EQ(search, app.Settings().Flag(CAppSettings::optRefreshCheck) ? 1 : 0);
        EXPECT_FALSE(onMainThread);
    }
    // The worker's report reaches a program without an application object: nothing happens.
    QCoreApplication::processEvents();
}

// Compares the global services right after installing them and again after ExitInstance, while the
// application object still exists.
TEST(AppStart, FormServicesAreInstalledAtStartAndRemovedByExit)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    const QString oldSign = theConfig.m_strSignDir;
    const QString oldTemp = theConfig.m_strTempDir;
    // The folders have to be set before InstallFormServices, which takes them over. The closing
    // slash matters because paths are joined as plain text: ".../tmp/" becomes ".../tmp/xsd/" for
    // the schemas.
    theConfig.m_strSignDir = folder.Path(QStringLiteral("sign")) + QLatin1Char('/');
    theConfig.m_strTempDir = folder.Path(QStringLiteral("tmp")) + QLatin1Char('/');
    {
        CKvrEditorApp app(profile);
        CKvrEditorApp::InstallFormServices();
        EXPECT_EQ(CFormContext::Get().m_strSignRoot, theConfig.m_strSignDir);
        EXPECT_EQ(CFormContext::Get().m_strSchemaFolder, theConfig.m_strTempDir + QStringLiteral("xsd/"));
        // The checker finds the imports where the documents download them.
        EXPECT_EQ(XsdImport::SchemaFolder(), CFormContext::Get().m_strSchemaFolder);
        EXPECT_EQ(CKvrEditorDoc::XmlImportTempFolder(), theConfig.m_strTempDir);
        EXPECT_TRUE(bool(GetSchemaDownloader()));
        EXPECT_TRUE(bool(TestReportDlgFactory()));
        ASSERT_NE(DesignerServices(), nullptr);
        EXPECT_NE(DesignerServices()->Checker(), nullptr);
        // Called inside the block, so that the checks below show the work of ExitInstance and not
        // of the destructor.
        EXPECT_EQ(app.ExitInstance(0), 0);
        EXPECT_EQ(DesignerServices(), nullptr);
        // After the exit no form document can reach the network or the report dialog.
        EXPECT_FALSE(bool(GetSchemaDownloader()));
        EXPECT_FALSE(bool(TestReportDlgFactory()));
        EXPECT_TRUE(CKvrEditorDoc::XmlImportTempFolder().isEmpty());
    }
    theConfig.m_strSignDir = oldSign;
    theConfig.m_strTempDir = oldTemp;
}

// Follows a report request from the filing hook to the dialog factory and checks that the
// navigator handed over describes the given document.
TEST(AppStart, FilingReportDialogIsMadeWithTheDocumentsNavigator)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    CKvrEditorApp::InstallFormServices();
    ASSERT_TRUE(bool(FilingCommandHooks().reportDialog));
    // The maker sees what the filing commands hand it; it makes no dialog here.
    int made = 0;
    // Assigning through the returned reference replaces the factory that InstallFormServices put
    // in. The lambda refers to the local counter, and ExitInstance empties the factory before that
    // counter goes away.
    TestReportDlgFactory() = [&made](ITestReportNavigator* navigator, QWidget*) -> CTestReportDlg* {
        // The navigator arrives as an owning raw pointer; with no dialog to take it, the lambda
        // has to delete it.
        std::unique_ptr<ITestReportNavigator> owned(navigator);
        if (owned && owned->HasDocument() && owned->FormDocType() == kFormChangeRegistration)
            ++made;
        return nullptr;
    };
    CKvrEditorDoc doc;
    // The factory compares this type, so the count rises only if the navigator reports the type of
    // this document.
    doc.m_eFormDocType = kFormChangeRegistration;
    EXPECT_EQ(FilingCommandHooks().reportDialog(doc, QStringLiteral("Minta")), nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// Attaches the designer grids to a properties pane, checks its tabs, shows a field in the grid and
// then destroys the pane. The services hold pointers into the pane, so they must follow its
// lifetime.
TEST(AppStart, DesignerGridsLiveInThePropertiesPaneAndEditsGoToThePageWindow)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    CKvrEditorApp::InstallFormServices();
    // A plain widget is no properties pane: nothing is attached.
    QWidget plain;
    CKvrEditorApp::AttachDesignerGrid(&plain);
    EXPECT_EQ(DesignerServices()->PropertyGrid(), nullptr);
    // Held by pointer so that the pane can be destroyed in the middle of the test.
    auto host = std::make_unique<CPropertiesBar>();
    CKvrEditorApp::AttachDesignerGrid(host.get());
    ASSERT_NE(DesignerServices(), nullptr);
    CMFCPropertyGridCtrlX* grid = DesignerServices()->PropertyGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid, host->Grid());
    EXPECT_EQ(host->findChild<CMFCPropertyGridCtrlX*>(QStringLiteral("11147")), grid);
    // The structure tree sits in the second tab, "XML struktúra", above the XML grid.
    auto* tabs = host->findChild<QTabWidget*>(QStringLiteral("PropertiesTabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->widget(0), grid);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("XML struktúra"));
    // The pane returns a more general type; the cast checks that the concrete tree class was put
    // in.
    auto* tree = dynamic_cast<CKvrEditorTreeCtrl*>(host->StructureTree());
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(tree));
    EXPECT_EQ(tree->objectName(), QStringLiteral("11136"));
    // The cast brings both sides to the same interface type before the pointers are compared.
    EXPECT_EQ(DesignerServices()->StructureTree(), static_cast<IStructureTree*>(tree));
    // A second frame does not replace the grid the services hold.
    CPropertiesBar other;
    CKvrEditorApp::AttachDesignerGrid(&other);
    EXPECT_EQ(DesignerServices()->PropertyGrid(), grid);

    {
        // The block ends the document and its page before the pane is destroyed below.
        const bool oldMode = g_bDesignerMode;
        g_bDesignerMode = true;
        CKvrEditorDoc doc;
        auto* page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 29700;
        doc.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
        auto* field = new CVyxCtrlEdit(nullptr, page, 1000, 0);
        page->AddControl(field);
        // Even with null as the argument, the field becomes the shown control and the XML grid of
        // the attached pane is used.
        field->FillPropertyGrid(nullptr);
        EXPECT_EQ(DesignerServices()->ShownControl(), field);
        EXPECT_EQ(DesignerServices()->XmlPropertyGrid(), host->XmlGrid());
        // An edit goes to a page window that has the field selected (there is none here): a
        // control only shown, as a hovered one is, takes nothing.
        ASSERT_TRUE(grid->CommitText(grid->FindItemByData(3), QStringLiteral("Új_név")));
        // Delivers events still in the queue, so that a delayed rename would have taken effect
        // before the name is checked.
        QCoreApplication::sendPostedEvents();
        // The name is still the one derived from the id 1000 given at construction, although the
        // grid accepted the new text.
        EXPECT_EQ(field->GetName(), QStringLiteral("Edit_1000"));
        g_bDesignerMode = oldMode;
    }
    // The pane goes with its frame; the services keep no dangling grid.
    host.reset();
    // All three pointers must be null once the pane is gone, as nothing else tells later callers
    // that it no longer exists.
    EXPECT_EQ(DesignerServices()->PropertyGrid(), nullptr);
    EXPECT_EQ(DesignerServices()->StructureTree(), nullptr);
    EXPECT_EQ(DesignerServices()->ShownControl(), nullptr);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// The about box names the program even while the main window's caption names a document; its one
// button is the default and sits at the bottom right.
TEST(AppStart, AboutBoxNamesTheProgramNotTheOpenDocument)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    QMainWindow window;
    // A caption in the style of an open document, which must not turn up in the title of the box.
    window.setWindowTitle(QStringLiteral("1. oldal - Minta"));
    app.SetMainWindow(&window);
    std::unique_ptr<QDialog> box = app.MakeAboutBox();
    ASSERT_FALSE(app.AppTitle().isEmpty());
    EXPECT_EQ(box->windowTitle(), app.AppTitle() + QStringLiteral(" névjegye"));
    EXPECT_EQ(box->parentWidget(), &window);
    // The layout gives the button its final place when the box is shown, and the size checks below
    // need that.
    box->show();
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // Together with the next check this places the button on the right: in a box 400 wide it must
    // be narrower than 200 and start beyond 200.
    EXPECT_LT(ok->width(), box->width() / 2);
    EXPECT_GT(ok->x(), box->width() / 2);
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("11045"))->text().startsWith(QStringLiteral("Verziószám : ")));
    // With QUILLON_SHOTS set to a folder, a picture of the box is saved there; otherwise nothing
    // is written.
    if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS"); !shots.isEmpty())
        box->grab().save(shots + QStringLiteral("/about.png"));
    // The box is a child of the window, so it has to go first; the window would otherwise delete
    // it while the unique_ptr still owns it.
    box.reset();
    app.SetMainWindow(nullptr);
    EXPECT_EQ(app.ExitInstance(0), 0);
}

// Qt's own texts, e.g. an edit field's context menu, are Hungarian once the translations are in.
TEST(AppStart, QtsOwnTextsAreHungarian)
{
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_hu.qm");
    if (!QFile::exists(path))
        GTEST_SKIP() << "qt6-translations-l10n not installed";
    // Builds a new menu on each call, because the texts are translated when the menu is created.
    // The caller owns the menu that Qt returns.
    const auto menuTexts = [] {
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // Separators have no text. The part after the tab is the shortcut, so "&Copy" is kept from
        // "&Copy" followed by a tab and "Ctrl+C".
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().section(u'\t', 0, 0);
        return texts;
    };
    const QStringList before = menuTexts();
    // Shows that no translation is active yet; otherwise the comparison below would prove nothing.
    ASSERT_TRUE(before.contains(QStringLiteral("&Copy"))) << before.join(u' ').toStdString();
    QTranslator* translator = CKvrEditorApp::InstallQtTranslations();
    ASSERT_NE(translator, nullptr);
    // A repeated call returns the installed translator instead of adding another.
    EXPECT_EQ(CKvrEditorApp::InstallQtTranslations(), translator);
    const QStringList after = menuTexts();
    // Equal length lets the loop pair each text with the same action before the translation.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        EXPECT_NE(after[i], before[i]);
    // The texts Qt 6 added, which the catalogue lacks, come from the program's own translator.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QStringLiteral("Mappa"));
    EXPECT_EQ(QCoreApplication::translate("QPrintSettingsOutput", "Pages"), QStringLiteral("Oldalak"));
    // The rest of this test program sees Qt's texts as they were.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    // The second translator is not returned by InstallQtTranslations, so it is found by name among
    // the direct children of the application and removed in the same way.
    if (auto* additions = qApp->findChild<QTranslator*>(QStringLiteral("QtHungarianAdditions"),
                                                        Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(additions);
        delete additions;
    }
}

// Switches the remarks off and on through the option command and checks both the global flag and
// the stored setting.
TEST(AppStart, RemarksFollowTheirSetting)
{
    CTempFolder folder;
    platform::CProfileStore profile(folder.Path(QStringLiteral("profile.ini")));
    CKvrEditorApp app(profile);
    app.LoadSettings(true);
    EXPECT_TRUE(g_bGroupShowRemarks); // on by default
    EXPECT_TRUE(app.Settings().OnOptionCommand(32886));
    EXPECT_FALSE(g_bGroupShowRemarks);
    // Stored: the next start reads it off.
    g_bGroupShowRemarks = true;
    // The flag was set to true by hand just before, so the false that follows can come only from
    // the stored value.
    app.LoadSettings(true);
    EXPECT_FALSE(g_bGroupShowRemarks);
    // The second switch checks the way back and leaves the global flag on for later tests.
    EXPECT_TRUE(app.Settings().OnOptionCommand(32886));
    EXPECT_TRUE(g_bGroupShowRemarks);
}
