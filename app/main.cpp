// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "integrations/online/CNorvikWq.h"
#include "patterns/CAddressSplitter.h"
#include "patterns/CSearchPatterns.h"
#include "platform/NamedMessages.h"
// ---- shell begin ----
#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CInstanceChecker.h"
#include "platform/Format.h"

#include <QFileInfo>
#include <QStatusBar>
// ---- shell end ----

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    // The trace is switched on only by the program's own command line (--trace, --trace-host=,
    // --trace-file[=]); nothing else turns it on.
    SetupTraceFromArguments(QApplication::arguments());
    // The program-wide blanks of the regular expressions are set once, here, so that matching
    // never depends on whether an address splitter has been built.
    CSearchPatterns::SetSeparators(CAddressSplitter::kSeparators);

    CGuiAppServices services;
    platform::SetAppServices(&services);
    QApplication::setApplicationDisplayName(services.DisplayName());
    CKvrEditorApp kvrApp(services.Profile(), services.DisplayName());

    // ---- shell begin: registration run and single instance ----
    kvrApp.SetTempFileRegistry(&services.TempFiles());
    QStringList ownArgs = QApplication::arguments();
    if (!ownArgs.isEmpty())
        ownArgs.removeFirst();
    for (const QString& arg : ownArgs) {
        // "/unregister" writes the same file types as "/register"; both end the program.
        if (IsRegisterSwitch(arg)) {
            kvrApp.AddFormTemplate(false);
            return kvrApp.InitDocTemplates(true) ? 0 : 1;
        }
    }
    CInstanceChecker checker(services.ProgramName() + QStringLiteral(".InstanceChecker"));
    const bool locked = checker.LockStartup();
    if (locked && checker.IsAnotherInstanceRunning()) {
        TracePrint(u"Previous version detected, will now restore it");
        QString why;
        if (!checker.HandOverToRunningInstance(JoinCommandLine(ownArgs), 30000, &why)) {
            QString file;
            QString title;
            kvrApp.ProcessCmdParam(file, title);
            kvrApp.TaskDialog(nullptr, services.DisplayName(),
                              platform::FormatW(u"A program már fut, de nem válaszol. A megnyitandó fájl: %s", file),
                              platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        }
        return 0;
    }
    TracePrint(u"No previous version detected");
    QString cmdFile;
    QString cmdTitle;
    int cmdOrigin = eDocOriginSystem;
    kvrApp.ProcessCmdParam(cmdFile, cmdTitle, &cmdOrigin);
    // ---- shell end ----

    // Folders, ini files and the definitions database; the worker fills the lists meanwhile.
    int initResult = theConfig.Init(false);
    if (initResult == 1 && theConfig.Init(true) == 0) {
        // No common settings on this machine yet: the first start does what an installer's
        // registration run does (create the common folders and ini), then starts normally.
        initResult = theConfig.Init(false);
    }
    if (initResult != 0) {
        kvrApp.TaskDialog(nullptr, services.DisplayName(), CConfig::InitErrorMessage(initResult),
                          platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return 1;
    }
    // The online client: settings, remembered login, reply file, journal (the cache is emptied
    // on this first pass only).
    theNorvikWq.Init(true);
    // ---- shell begin: settings, splash, database ----
    // "-d" (read by ProcessCmdParam) starts the program as a document server; Word is probed
    // (and never found here) after it.
    theConfig.m_bDocumentServerMode = IsDocumentServerMode();
    theConfig.InitFeatures();
    theNorvikWq.Init(false);
    kvrApp.Settings().WriteDefaultsForOldProfile(CKvrEditorApp::GetVersion(2));
    services.Profile().WriteProfileInt(CAppSettings::Section(), QStringLiteral("CleanState"), 1);
    // The broken entries of the built-in configuration and the status texts of workers reach
    // the main thread through the application's handlers.
    kvrApp.InstallShellHandlers();
    kvrApp.AddFormTemplate(IsDocumentServerMode());
    if (!IsDocumentServerMode())
        kvrApp.CreateSplash();
    kvrApp.LoadSettings(true);
    services.Profile().WriteProfileString(CAppSettings::Section(), QStringLiteral("Version"), CKvrEditorApp::GetVersion(2));
    if (!cmdFile.isEmpty() && kvrApp.CheckFileSource(cmdFile))
        cmdOrigin = eDocOriginDownload;
    kvrApp.SetOrigin(cmdOrigin);
    kvrApp.SetStatusText(QStringLiteral("Database initialization"));
    if (!kvrApp.InitDatabase(false)) {
        kvrApp.CloseSplash();
        theConfig.Exit();
        platform::SetAppServices(nullptr);
        return 1;
    }
    // ---- shell end ----

    int rc = 0;
    {
        CMainFrame frame(services.DisplayName());
        services.SetMainWindow(&frame);
        kvrApp.SetMainWindow(&frame);
        // ---- shell begin: registration of this copy, templates, icons ----
        frame.statusBar();
        if (!IsDocumentServerMode())
            checker.RegisterThisInstance(
                [&kvrApp](const QString& commandLine, const QString& folder) { kvrApp.OnHandOver(commandLine, folder); },
                &app);
        const bool templatesOk = kvrApp.InitDocTemplates(false);
        if (templatesOk) {
            kvrApp.SetStatusText(QStringLiteral("Load system icons"));
            kvrApp.LoadIcons();
            kvrApp.CloseSplash();
            frame.show();
            rc = QApplication::exec();
        }
        kvrApp.CloseSplash();
        // ---- shell end ----
        kvrApp.SetMainWindow(nullptr);
        services.SetMainWindow(nullptr);
    }
    // ---- shell begin: shut-down ----
    kvrApp.DisconnectDatabase();
    // ---- shell end ----
    theNorvikWq.CloseJournal();
    theConfig.Exit();
    // ---- shell begin ----
    kvrApp.DeleteTempFiles();
    // ---- shell end ----
    platform::SetAppServices(nullptr);
    return rc;
}
