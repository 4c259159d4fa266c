// The start and the end of a run: InitInstance with its stages, the start-up worker,
// ExitInstance, the recent-file list and the application's framework hooks.
#include "app/CKvrEditorApp.h"
#include "integrations/http/OnlineUpdate.h"
#include "app/MainFrameWord.h"
#include "app/CSetupDirDlg.h"
#include "app/ProgramIcon.h"

#include "app/AppLawyer.h"
#include "app/CAppSettings.h"
#include "app/CGuiAppServices.h"
#include "app/CInstanceChecker.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/CompanyFormCommands.h"
#include "app/CSplashWnd.h"
#include "app/FilingCommandHooks.h"
#include "app/OutsidePrograms.h"
#include "config/CConfig.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "core/FoundingDeedXml.h"
#include "core/GeneralHelpers.h"
#include "core/RunFolderSweep.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/XmlCheckerAdapter.h"
#include "core/Trace.h"
#include "document/KvrEditorDocCbVb.h"
#include "document/FormContext.h"
#include "document/KvrEditorDoc.h"
#include "document/SchemaFiles.h"
#include "integrations/http/DownloadFile.h"
#include "integrations/online/CNorvikWq.h"
#include "legaldb/COffline.h"
#include "app/BlockDocImportCommands.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "pages/KvrEditorView.h"
#include "patterns/CAddressSplitter.h"
#include "patterns/CSearchPatterns.h"
#include "platform/CXdgFileTypes.h"
#include "platform/Format.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"
#include "validation/gui/CTestReportDlg.h"
#include "validation/gui/ITestReportNavigator.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"
#include "widgets/CQtHungarianTexts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QTranslator>
#include <chrono>
#include <cstdio>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// A web address on the command line ("www.", or a scheme such as "http://") stays as written:
// it is no path to make absolute.
bool IsWebAddressArgument(const QString& arg)
{
    return arg.startsWith(QStringLiteral("www."), Qt::CaseInsensitive) || arg.contains(QStringLiteral("://"));
}

// Started when the program's code first runs (static initialisation, before main).
struct AppStartClock
{
    AppStartClock() { timer.start(); }
    qint64 elapsed() const { return timer.elapsed(); }
    QElapsedTimer timer;
} g_appStartClock;

constexpr int kAppStartMruCount = 16;
const QString kAppStartNewerCopyAnswer = QStringLiteral("23FCCDEF-5F07-4630-8B52-BEDEEED9FC01");
const QString kAppStartRecentSection = QStringLiteral("Recent File List");

// The worker's report: bit 0 the contents page exists, bit 1 building it failed.
constexpr std::uintptr_t kAppStartContentsReady = 1;
constexpr std::uintptr_t kAppStartContentsFailed = 2;

} // namespace

bool IsTrustedProgramPath(const QString& program)
{
    const QFileInfo given(program);
    if (!given.isAbsolute() || !given.isFile() || !given.isExecutable())
        return false;
    // Links are followed first: the file that would run and its own folder are checked.
    const QFileInfo info(given.canonicalFilePath());
    if (info.filePath().isEmpty())
        return false;
    for (const QString& path : {info.absolutePath(), info.absoluteFilePath()}) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
    }
    return true;
}

namespace {

// The worker's failure box, shown on the main thread once no other box is up (a question of the
// document being opened must not be covered by it).
void AppStartShowNoDocumentsBox()
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(300, [] { AppStartShowNoDocumentsBox(); });
        return;
    }
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (!app)
        return;
    // Only the contents page is missing: the user's own documents open as ever.
    app->TaskDialog(app->MainFrame(), app->AppTitle(), QStringLiteral("A tartalomjegyzék nem érhető el."),
                    platform::TDCBF_CLOSE_BUTTON, platform::TD_WARNING_ICON,
                    QStringLiteral("A saját és a közös dokumentumok ettől függetlenül megnyithatók és kitölthetők."));
}

} // namespace

CCommandLineInfo ParseCommandLineInfo(const QStringList& args)
{
    CCommandLineInfo info;
    for (const QString& arg : args) {
        bool unregister = false;
        if (IsRegisterSwitch(arg, &unregister)) {
            info.shellCommand = unregister ? CCommandLineInfo::AppUnregister : CCommandLineInfo::AppRegister;
            return info;
        }
        if (arg.compare(QStringLiteral("-nologo"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QStringLiteral("/nologo"), Qt::CaseInsensitive) == 0) {
            info.showSplash = false;
            continue;
        }
        if (arg.compare(QStringLiteral("-Automation"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QStringLiteral("/Automation"), Qt::CaseInsensitive) == 0) {
            info.runAutomation = true;
            info.showSplash = false;
            continue;
        }
        if (arg.startsWith(u'-'))
            continue;
        info.fileName = arg;
        info.shellCommand = CCommandLineInfo::FileOpen;
    }
    return info;
}

CKvrEditorApp::CKvrEditorApp(CGuiAppServices& services)
    : CKvrEditorApp(services.Profile(), services.DisplayName())
{
    m_services = &services;
}

QString CKvrEditorApp::GetConfigErrorText(int code)
{
    return CConfig::InitErrorText(code);
}

QString CKvrEditorApp::ConfigErrorContent(int code)
{
    const QString text = GetConfigErrorText(code);
    return text.isEmpty() ? platform::FormatW(u"Hibakód: %d\nEllenőrizze a program telepítését!", code) : text;
}

QString CKvrEditorApp::WorkingFolder() const
{
    return CMainFrame::WorkingFolder();
}

// ---------------------------------------------------------------------------------------------
// InitInstance and its stages

bool CKvrEditorApp::InitInstance()
{
    // The trace is switched on only by the program's own command line (--trace, --trace-host=,
    // --trace-file[=]); nothing else turns it on.
    SetupTraceFromArguments(QCoreApplication::arguments());
    CTraceScope scope(u"CKvrEditorApp::InitInstance");
    // The program-wide blanks of the regular expressions are set once, here, so that matching
    // never depends on whether an address splitter has been built.
    CSearchPatterns::SetSeparators(CAddressSplitter::kSeparators);
    if (m_services) {
        platform::SetAppServices(m_services);
        QApplication::setApplicationDisplayName(m_services->DisplayName());
        SetTempFileRegistry(&m_services->TempFiles());
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_searchBarWidth = std::min(300, screen->geometry().width() / 4);
    // The indexer's one handler lives for the whole run.
    m_indexHandler = std::make_unique<ConvToXML2::BoriToIndexXMLHandler>();

    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    m_cmdInfo = ParseCommandLineInfo(args);
    if (m_cmdInfo.shellCommand == CCommandLineInfo::AppRegister ||
        m_cmdInfo.shellCommand == CCommandLineInfo::AppUnregister)
        return StartRegistration(m_cmdInfo.shellCommand == CCommandLineInfo::AppUnregister);
    return StartNormal();
}

bool CKvrEditorApp::StartRegistration(bool unregister)
{
    CTraceScope scope(u"CKvrEditorApp::StartRegistration", u"Params: %d", int(unregister));
    m_registerRun = true;
    // Per-user XDG folders need no administrator: the registration folder is writable.
    AddFormTemplate(false);
    m_earlyExitCode = InitDocTemplates(true) ? 0 : 1;
    // Unregistering writes the file types as registering does, then removes the automation
    // service's file, so the bus no longer starts the program.
    if (unregister && !platform::CXdgFileTypes(m_xdgDataHome).UnregisterAutomation())
        m_earlyExitCode = 1;
    return false; // the program always ends after registering
}

bool CKvrEditorApp::StartNormal()
{
    CTraceScope scope(u"CKvrEditorApp::StartNormal");
    // 1. single instance
    const QString programName = m_services ? m_services->ProgramName() : QStringLiteral("quillon");
    m_checker = std::make_unique<CInstanceChecker>(programName + QStringLiteral(".InstanceChecker"));
    // The start-up lock orders concurrent starts; it is released when this start-up ends, in
    // every mode and on every path (a "-d" copy never registers, so nothing else releases it).
    struct StartupLockRelease
    {
        CInstanceChecker* checker;
        ~StartupLockRelease() { checker->ReleaseStartupLock(); }
    } lockRelease{m_checker.get()};
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    // A lock not taken within the wait (a copy stuck in its start-up, a lock file of another
    // kind) does not stop this start: a copy that answers gets the command line, otherwise
    // this start goes on as a copy of its own.
    m_checker->LockStartup();
    // A copy met while its exit runs closes the connection unanswered: once it has ended, this
    // start looks again and, with no copy left, goes on as a copy of its own.
    for (int endedCopies = 0; m_checker->IsAnotherInstanceRunning();) {
        TracePrint(u"Previous version detected, will now restore it");
        // Relative paths are made absolute here as well: the running copy's folder differs.
        QStringList handed = args;
        for (QString& arg : handed)
            if (!arg.startsWith(u'-') && !arg.isEmpty() && !IsWebAddressArgument(arg) && QFileInfo(arg).isRelative())
                arg = QFileInfo(arg).absoluteFilePath();
        QString why;
        const bool handedOver = m_checker->HandOverToRunningInstance(JoinCommandLine(handed), 30000, &why);
        if (!handedOver && why == QString::fromUtf16(CInstanceChecker::kCopyEnded) && ++endedCopies <= 3
            && m_checker->WaitForPeerEnd(30000))
            continue;
        if (!handedOver) {
            // Other starts need not wait while the message is open.
            m_checker->ReleaseStartupLock();
            QString file;
            QString title;
            ProcessCmdParam(file, title);
            TaskDialog(nullptr, m_appTitle, platform::FormatW(u"A program már fut, de nem válaszol. A megnyitandó fájl: %s", file),
                       platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        }
        m_earlyExitCode = 0; // the running copy has the file: this run ends normally
        return false;
    }
    TracePrint(u"No previous version detected");
    // Working folders and PDF folders of this user's runs that ended without their exit (a crash,
    // a kill) go, on a thread of their own within a time budget.
    runfolders::StartProgramSweep();

    // 2. the command line: file, title, origin. A relative path is made absolute against the
    // current folder, which the program never changes.
    if (m_cmdInfo.shellCommand == CCommandLineInfo::FileNew)
        m_cmdInfo.shellCommand = CCommandLineInfo::FileNothing;
    int origin = eDocOriginSystem;
    ProcessCmdParam(m_cmdFile, m_cmdTitle, &origin);
    if (!m_cmdFile.isEmpty() && QFileInfo(m_cmdFile).isRelative() && !IsWebAddressArgument(m_cmdFile))
        m_cmdFile = QFileInfo(m_cmdFile).absoluteFilePath();
    m_origin = origin;
    if (m_cmdFile.isEmpty())
        m_cmdInfo.shellCommand = CCommandLineInfo::FileNothing;
    // 3. designer flag
    m_designer = IsDocumentServerMode();
    // 4.
    if (!InitApplication())
        return false;
    // 5. recent files
    CleanRecentFiles();
    // 6. newer installed copy
    if (NewerCopyStarted()) {
        m_earlyExitCode = 0;
        return false;
    }
    // 7. splash
    if (m_cmdInfo.showSplash && !m_designer && !m_cmdInfo.runAutomation)
        CreateSplash();
    // 8. the main frame
    // The window title is the program's name unless "-t" named one.
    m_frame = std::make_unique<CMainFrame>(m_appTitle, m_designer);
    for (const QString& a : args)
        if (a.left(2).toLower() == QStringLiteral("-t") && !m_cmdTitle.isEmpty())
            m_frame->SetProgramTitle(m_cmdTitle);
    if (!m_frame->OnCreate()) {
        m_frame.reset();
        return false;
    }
    SetMainWindow(m_frame.get());
    InstallBlockDocuments(*m_frame);
    InstallBlockDocImportCommands(*m_frame);
    m_frame->InstallViews();
    // Company-registration and change-registration requests open as company-form documents.
    m_frame->SetFormDocFactory(&CKvrEditorApp::MakeFormDocument);
    AttachDesignerGrid(m_frame->PropertiesHost(), [frame = QPointer<CMainFrame>(m_frame.get())]() -> CKvrEditorPageDlg* {
        CKvrEditorView* view = frame ? frame->ActiveFormView() : nullptr;
        return view ? view->PageWindow() : nullptr;
    });
    if (m_services)
        m_services->SetMainWindow(m_frame.get());
    // The legal representatives: one manager over this frame, offered every command first.
    m_lawyerHost = MakeAppLawyerHost(
        m_frame.get(), {[this] { return Settings().Flag(CAppSettings::optJogiKepviselo); },
                        [] { return g_bDesignerMode; },
                        [this] { return m_commonDbFile.isEmpty() ? theConfig.m_strCommonDbFile : m_commonDbFile; },
                        [this] { return m_computerName; }, [this] { return m_userName; }});
    m_lawyer = std::make_unique<CLawyer>();
    m_lawyer->SetHost(m_lawyerHost.get());
    AttachLawyer(*m_lawyer, *m_frame, &Settings());
    InstallCompanyFormCommands(*m_frame, m_lawyer.get());
    m_frame->setAcceptDrops(true);
    m_frame->RebuildRecentMenu(RecentFiles());
    // DDE commands wait in the frame's cache until the start is over.
    m_frame->SetDdeCaching(true);
    m_frame->SetDdeCommandHandler([this](const QString& command) { return OnDDECommand(command); });
    if (!m_designer)
        m_checker->RegisterThisInstance(
            [this](const QString& commandLine, const QString& folder) { OnHandOver(commandLine, folder); }, qApp,
            [this](const QString& command) {
                if (m_frame)
                    m_frame->OnDDEExecute(command);
            });
    InstallVersionHandlers();
    InstallContentsServices();
    AttachDocumentCommands(*m_frame);
    // The automation service follows the main frame in every start; a start made by the session
    // bus for the automation host ends when the service could not take its name.
    if (!StartAutomation() && m_cmdInfo.runAutomation)
        return false;
    InstallWordDocuments(*m_frame);
    InstallPageBackgroundSources();
    m_mainframeCookies.push_back(platform::CMainThreadMessages::Instance().Subscribe(
        platform::RegisterNamedMessage(QStringLiteral("RM_SENDCOMMANDLINE")),
        [this](std::uintptr_t wParam, std::intptr_t) { OnSendCommandLine(wParam); }));
    // A command posted by a form or a dialog (e.g. 32914, the update check of the version
    // questions) runs as if chosen from the menu.
    m_mainframeCookies.push_back(platform::CMainThreadMessages::Instance().Subscribe(
        platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")),
        [this](std::uintptr_t wParam, std::intptr_t) {
            if (m_frame)
                m_frame->OnCmdMsg(int(wParam));
        }));
    // 10.
    if (!SystemInit())
        return false;
    // 11. The older document program's exchange; "-d": the document manager.
    InstallFenrowLink(HostLinkObject(), m_frame.get());
    if (m_designer)
        StartDocumentManager(HostLinkObject(), *m_frame, m_profile, QCoreApplication::applicationDirPath());
    return true;
}

bool CKvrEditorApp::InitApplication()
{
    CTraceScope scope(u"CKvrEditorApp::InitApplication");
    // A common folder the configuration cannot settle by itself is asked for.
    CSetupDirDlg::Install(theConfig, nullptr);
    // The local legal database's ini folder comes from the profile, before the configuration
    // looks for the index ini in it.
    theConfig.ReadLegalDbFolder(m_profile);
    int code = theConfig.Init(false);
    if (code == 1 && theConfig.Init(true) == 0) {
        // No common settings on this machine yet: the first start does what an installer's
        // registration run does (create the common folders and ini), then starts normally.
        code = theConfig.Init(false);
    }
    m_configInitialised = true;
    if (code != 0) {
        ShowSplash(false);
        TaskDialog(nullptr, m_appTitle, QString::fromUtf16(CConfig::kInitFailedText), platform::TDCBF_CLOSE_BUTTON,
                   platform::TD_ERROR_ICON, ConfigErrorContent(code));
        return false;
    }
    // A temporary folder setting the program does not write into (a documents folder, a link, a
    // folder others may write or one holding the user's files): the folder used instead is told.
    if (!theConfig.TempFolderNotice().isEmpty())
        TaskDialog(nullptr, m_appTitle, QStringLiteral("Az átmeneti fájlok könyvtára helyett másik könyvtárat használ a program."),
                   platform::TDCBF_CLOSE_BUTTON, platform::TD_WARNING_ICON, theConfig.TempFolderNotice());
    // 7. defaults of an older profile (they include "CleanState" 1).
    Settings().WriteDefaultsForOldProfile(GetVersion(2));
    theNorvikWq.Init(true);
    InstallFormServices();
    theConfig.m_bDocumentServerMode = m_designer;
    g_bDesignerMode = false;
    InstallShellHandlers();
    AddFormTemplate(m_designer);
    return true;
}

namespace {
// The designer services of the run: the control check through the program's checker and the
// property grid of the main frame's properties pane (attached once the frame exists).
CDesignerServices& AppStartDesignerServices()
{
    static CXmlCheckerControlChecker checker;
    static CDesignerServices services = [] {
        CDesignerServices made;
        made.checker = &checker;
        return made;
    }();
    return services;
}
} // namespace

std::unique_ptr<CKvrEditorDoc> CKvrEditorApp::MakeFormDocument(const QString& className)
{
    if (className == u"CKvrEditorDocCbVb")
        return std::make_unique<CKvrEditorDocCbVb>();
    return std::make_unique<CKvrEditorDoc>();
}

void CKvrEditorApp::InstallFormServices()
{
    SetDesignerServices(&AppStartDesignerServices());
    InstallTempFolderServices();
    SetSchemaDownloader([](const QString& url, QString& localPath, const QString& folder, int timeoutSeconds,
                           bool lowerCase) {
        return DownloadFile(url, localPath, folder, timeoutSeconds, nullptr, nullptr, lowerCase);
    });
    CKvrEditorDoc::SetCompanyDataFetcher([](const QString& registrationNumber, const QString& path) {
        return theNorvikWq.GetDataFromSorbel(registrationNumber, path, false);
    });
    // Stored founding deeds open without a window and build their filing XML.
    CKvrEditorDoc::SetFoundingDeedBuilder([](CKvrEditorDoc& doc) {
        doc.LoadNodeStruct();
        return doc.MakingXmlDocument(false);
    });
    CKvrEditorDoc::InstallFoundingDeedOpener();
    TestReportDlgFactory() = [](ITestReportNavigator* navigator, QWidget* frame) {
        return new CTestReportDlg(navigator, frame);
    };
}

void CKvrEditorApp::InstallTempFolderServices()
{
    CFormContext& context = CFormContext::Get();
    context.m_strSignRoot = theConfig.m_strSignDir;
    context.m_strSchemaFolder = theConfig.m_strTempDir + QStringLiteral("xsd/");
    // The checker resolves imports in the folder the documents download them into.
    XsdImport::SetSchemaFolder(context.m_strSchemaFolder);
    CKvrEditorDoc::SetCompanyDataFolder(theConfig.m_strTempDir);
    // Filing XML read into forms: the section-picking stylesheet and picked copies live in the
    // temporary folder.
    CKvrEditorDoc::SetXmlImportTempFolder(theConfig.m_strTempDir);
    InstallFilingCommandHooks();
}

void CKvrEditorApp::AttachDesignerGrid(QWidget* host, std::function<CKvrEditorPageDlg*()> activePage)
{
    CDesignerServices& services = AppStartDesignerServices();
    auto* bar = qobject_cast<CPropertiesBar*>(host);
    if (!bar || services.grid)
        return;
    // The pane's first grid shows the selected control; its XML splitter holds the structure tree.
    CMFCPropertyGridCtrlX* grid = bar->Grid();
    auto* tree = new CKvrEditorTreeCtrl;
    tree->SetActivePageFinder(std::move(activePage));
    bar->SetStructureTree(tree);
    services.grid = grid;
    services.xmlGrid = bar->XmlGrid();
    services.tree = tree;
    QObject::connect(tree, &QObject::destroyed, [] { AppStartDesignerServices().tree = nullptr; });
    // A committed edit of either grid reaches the active page window as a post naming what was
    // shown; the page applies it only while that is still shown (and, for a control, selected).
    bar->SetRefreshPoster(&CKvrEditorPageDlg::PostRefreshProperties);
    // The document server's Shift+Ctrl right click on a form shows the pane on its grid's tab.
    if (auto* frame = qobject_cast<CMainFrame*>(bar->parent()))
        services.showPropertiesPane = [frame = QPointer<CMainFrame>(frame)] {
            if (frame)
                frame->ShowInspectedProperties();
        };
    // The pane goes with the frame: the services must not keep a dangling grid.
    QObject::connect(grid, &QObject::destroyed, [] {
        CDesignerServices& owner = AppStartDesignerServices();
        owner.grid = nullptr;
        owner.xmlGrid = nullptr;
        owner.shown = nullptr;
        owner.showPropertiesPane = nullptr;
    });
}

void CKvrEditorApp::RemoveFormServices()
{
    XsdImport::SetSchemaFolder(QString());
    CKvrEditorDoc::SetXmlImportTempFolder(QString());
    CKvrEditorDoc::SetFoundingDeedBuilder({});
    SetFoundingDeedXmlOpener({});
    SetSchemaDownloader({});
    CKvrEditorDoc::SetCompanyDataFetcher({});
    CKvrEditorDoc::SetCompanyDataFolder(QString());
    TestReportDlgFactory() = {};
    RemoveFilingCommandHooks();
    RemoveCompanyFormCommands();
    if (DesignerServices() == &AppStartDesignerServices())
        SetDesignerServices(nullptr);
}

bool CKvrEditorApp::SystemInit()
{
    CTraceScope scope(u"CKvrEditorApp::SystemInit");
    if (!theXmlChecker.Init()) {
        ShowSplash(false);
        TaskDialog(nullptr, m_appTitle,
                   QStringLiteral("A program működéséhez szükséges konfigurációt nem sikerült beállítani!"),
                   platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return false;
    }
    LoadStartSettings();
    if (!m_cmdFile.isEmpty() && CheckFileSource(m_cmdFile))
        m_origin = eDocOriginDownload;
    theNorvikWq.Init(false);
    theConfig.InitFeatures();
    SetStatusText(QStringLiteral("Database initialization"));
    if (!InitDatabase(false))
        return false;
    m_databaseConnected = true;
    SetStatusText(QStringLiteral("Layers initialization"));
    if (m_lawyer)
        m_lawyer->InitSelection();
    if (m_origin != eDocOriginSystem)
        ClearRecentFiles();
    // Layout reset after a version change.
    const QString section = CAppSettings::Section();
    const QString oldVersion = m_profile.GetProfileString(section, QStringLiteral("Version"));
    m_profile.WriteProfileString(section, QStringLiteral("Version"), GetVersion(2));
    if (oldVersion != GetVersion(2))
        m_profile.WriteProfileInt(section, QStringLiteral("CleanState"), 1);
    if (!InitDocTemplates(false))
        return false;
    const int ddeRequests = m_frame->FlushDdeCmdCache();
    SetStatusText(QStringLiteral("Load system icons"));
    LoadIcons();
    if (ddeRequests > 0 && m_cmdInfo.shellCommand == CCommandLineInfo::FileNew)
        m_cmdInfo.shellCommand = CCommandLineInfo::FileNothing;

    // 12. Automation: started by the session bus, the window stays hidden for the host.
    if (m_cmdInfo.runAutomation) {
        StartStartupWorker(m_origin);
        CloseSplash();
        m_frame->statusBar()->clearMessage();
        return true;
    }
    // 13.
    if (!(m_cmdInfo.shellCommand == CCommandLineInfo::FileOpen && !m_cmdFile.isEmpty()))
        m_origin = eDocOriginSystem;
    if (!m_designer)
        StartStartupWorker(m_origin);
    if (m_profile.GetProfileInt(section, QStringLiteral("CleanState"), 1) != 0) {
        m_frame->showNormal();
        m_profile.WriteProfileInt(section, QStringLiteral("CleanState"), 0);
    }
    // Without a window manager "maximised" means nothing: the window takes the screen itself.
    if (QScreen* screen = m_frame->screen())
        m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    if (m_lawyer)
        m_lawyer->UpdateLawyerCombo();
    // The hidden "--startup-time" prints the time from the process start to the first show.
    if (QCoreApplication::arguments().contains(QStringLiteral("--startup-time")))
        QTimer::singleShot(0, [] {
            fprintf(stderr, "startup-time-ms %lld\n", static_cast<long long>(g_appStartClock.elapsed()));
        });
    if (m_cmdInfo.shellCommand == CCommandLineInfo::FileOpen) {
        TracePrint(u"Open File=%s", m_cmdFile);
        SetStatusText(QStringLiteral("A kiválasztott fájl megnyitása"));
        if (QFileInfo(m_cmdFile).isFile() || DocKindOfPath(m_cmdFile) == eDocExtHtm) {
            if (DocKindOfPath(m_cmdFile) == eDocExtNone) {
                // A file the program cannot show is said, not passed over in silence.
                ShowSplash(false);
                m_frame->RefuseUnknownKind(m_cmdFile);
            } else {
                m_frame->FileOpen(m_cmdFile, m_cmdTitle, m_origin);
            }
        } else {
            ShowSplash(false);
            if (!m_cmdFile.isEmpty())
                TaskDialog(m_frame.get(), m_appTitle, m_cmdFile + QStringLiteral(" nem található"),
                           platform::TDCBF_OK_BUTTON, platform::TD_NO_ICON);
            m_cmdFile.clear();
            m_origin = eDocOriginSystem;
        }
    }
    m_frame->UpdateCaptionAndSearchBox();
    // The start's progress texts leave the status bar once the start is over.
    m_frame->statusBar()->clearMessage();
    return true;
}

bool CKvrEditorApp::NewerCopyStarted()
{
    QString registered;
    QString registeredVersion;
    if (CheckRegistry(registered, &registeredVersion) != 1 || registered.isEmpty())
        return false;
    // Both versions in mode 2: the registration records the other program's full version.
    if (CompareVersions(VersionText(registeredVersion, QString(), 2), GetVersion(2)) <= 0)
        return false;
    int answer = RememberedAnswer(kAppStartNewerCopyAnswer, 0);
    if (answer == 0) {
        ShowSplash(false);
        bool ticked = false;
        answer = TaskDialog(nullptr, m_appTitle,
                            QStringLiteral("A program újabb verziója található a gépen.\nIndítsa azt a példányt?"),
                            platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_INFORMATION_ICON,
                            platform::FormatW(u"Regisztrált program:\n  %s\n  Verziószám: %s\n\nAktuális program:\n  %s\n  Verziószám: %s",
                                              registered, registeredVersion, ProgramPath(), GetVersion(2)),
                            kDoNotShowAgainTextId, &ticked);
        if (ticked && (answer == platform::IDYES || answer == platform::IDNO))
            RememberAnswer(kAppStartNewerCopyAnswer, answer);
    }
    if (answer != platform::IDYES)
        return false;
    // The registered path comes from a user-writable entry: only a copy in a folder that root
    // owns and nobody else may write is started, with the arguments as a vector.
    if (!IsTrustedProgramPath(registered)) {
        TracePrint(u"Newer copy not started (untrusted folder): %s", registered);
        return false;
    }
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    const QString folder = QDir::currentPath();
    const bool started = m_startProgram ? m_startProgram(registered, args, folder)
                                        : QProcess::startDetached(registered, args, folder);
    return started;
}

// ---------------------------------------------------------------------------------------------
// Start-up worker

int CKvrEditorApp::StartupWorkerProc(int origin)
{
    CTraceScope scope(u"StartupWorkerProc", u"Params: %d", origin);
    bool built = false;
    if (theNorvikWq.m_loggedIn) {
        built = m_onlineIndexHtml ? m_onlineIndexHtml() : false;
    } else if (theConfig.SetIndexParams()) {
        built = true;
    } else if (m_offlineIndexHtml) {
        built = m_offlineIndexHtml();
    }
    std::uintptr_t report = 0;
    if (!theConfig.m_strContentsPage.isEmpty()) {
        TracePrint(u"Start Index=%s", theConfig.m_strContentsPage);
        report |= kAppStartContentsReady;
    }
    if (!built)
        report |= kAppStartContentsFailed;
    // The main thread opens the contents page, closes the splash and shows the box: the worker
    // never touches a widget and never waits for the user.
    platform::CMainThreadMessages::Instance().Post(platform::RegisterNamedMessage(QStringLiteral("RM_OPENTARTALOMJEGYZEK")),
                                                   report, 1);
    const bool first = m_firstTimeProcess ? m_firstTimeProcess() : false;
    if (!first && m_refreshCheck && m_searchNewVersion)
        m_searchNewVersion();
    return 0;
}

void CKvrEditorApp::StartStartupWorker(int origin)
{
    JoinStartupWorker();
    // The report of the worker: splash closed and the box shown here, on the main thread.
    static bool subscribed = false;
    if (!subscribed) {
        subscribed = true;
        platform::CMainThreadMessages::Instance().Subscribe(
            platform::RegisterNamedMessage(QStringLiteral("RM_OPENTARTALOMJEGYZEK")),
            [](std::uintptr_t report, std::intptr_t fromWorker) {
                CKvrEditorApp* app = CKvrEditorApp::Instance();
                if (!app || fromWorker != 1)
                    return;
                app->CloseSplash();
                if (report & kAppStartContentsFailed)
                    AppStartShowNoDocumentsBox();
            });
    }
    // The option is read here: the worker reads no settings object the main thread may change.
    m_refreshCheck = Settings().Flag(CAppSettings::optRefreshCheck);
    {
        std::lock_guard lock(m_startupWorkerMutex);
        m_startupWorkerDone = false;
    }
    m_startupWorker = std::thread([this, origin] {
        StartupWorkerProc(origin);
        std::lock_guard lock(m_startupWorkerMutex);
        m_startupWorkerDone = true;
        m_startupWorkerEnded.notify_all();
    });
}

void CKvrEditorApp::JoinStartupWorker()
{
    if (m_startupWorker.joinable())
        m_startupWorker.join();
}

void CKvrEditorApp::EndStartupWorker()
{
    if (!m_startupWorker.joinable())
        return;
    // The worker reads the legal database's files; a share that stopped answering keeps it in a
    // read for ever. It is told to stop; while it works it is waited for, and once it has waited
    // in a file read for the grace time it is left there: the files are open for reading only,
    // and a left read never returns into the program.
    theOffline.RequestStop();
    constexpr auto kGrace = std::chrono::milliseconds(1500);
    constexpr auto kStep = std::chrono::milliseconds(50);
    auto stuckSince = std::chrono::steady_clock::time_point::max();
    std::unique_lock lock(m_startupWorkerMutex);
    while (!m_startupWorkerEnded.wait_for(lock, kStep, [this] { return m_startupWorkerDone; })) {
        const auto now = std::chrono::steady_clock::now();
        if (!theOffline.InFileRead()) {
            stuckSince = std::chrono::steady_clock::time_point::max();
            continue;
        }
        if (stuckSince == std::chrono::steady_clock::time_point::max())
            stuckSince = now;
        if (now - stuckSince >= kGrace && theOffline.LeaveStuckRead()) {
            lock.unlock();
            TracePrint(u"Start-up worker left waiting in a legal-database file");
            m_startupWorker.detach();
            return;
        }
    }
    lock.unlock();
    m_startupWorker.join();
}

// ---------------------------------------------------------------------------------------------
// ExitInstance

int CKvrEditorApp::ExitInstance(int loopResult)
{
    CTraceScope scope(u"CKvrEditorApp::ExitInstance");
    // The document manager is signed out first.
    StopDocumentManager(m_frame.get());
    // The worker first: it posts only, so it never waits for a box; it may wait on a file.
    EndStartupWorker();
    auto& messages = platform::CMainThreadMessages::Instance();
    for (int cookie : m_mainframeCookies)
        messages.Unsubscribe(cookie);
    m_mainframeCookies.clear();
    if (!m_registerRun) {
        theXmlChecker.Terminate();
        if (m_databaseConnected)
            DisconnectDatabase();
        m_databaseConnected = false;
    }
    RemoveFormServices();
    DetachLawyer();
    RemoveContentsServices();
    theNorvikWq.CloseJournal();
    if (m_configInitialised)
        theConfig.Exit();
    DeleteTempFiles(true);
    CMainFrame::RemoveWorkingFolder();
    CloseSplash();
    StopAutomation();
    SetMainWindow(nullptr);
    if (m_services)
        m_services->SetMainWindow(nullptr);
    m_frame.reset();
    m_indexHandler.reset();
    m_checker.reset();
    if (m_services && platform::AppServices() == m_services)
        platform::SetAppServices(nullptr);
    // A run that ended on purpose before the main loop (registration, hand-over, newer copy)
    // gives its own result.
    return m_earlyExitCode >= 0 ? m_earlyExitCode : loopResult;
}

// ---------------------------------------------------------------------------------------------
// Recent files and framework hooks

QStringList CKvrEditorApp::RecentFiles() const
{
    QStringList files;
    for (int i = 1; i <= kAppStartMruCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (!m_profile.HasValue(kAppStartRecentSection, key))
            break;
        files << m_profile.GetProfileString(kAppStartRecentSection, key);
    }
    return files;
}

namespace {
void AppStartWriteRecent(platform::CProfileStore& profile, const QStringList& files)
{
    profile.Remove(kAppStartRecentSection);
    for (int i = 0; i < files.size() && i < kAppStartMruCount; ++i)
        profile.WriteProfileString(kAppStartRecentSection, QStringLiteral("File%1").arg(i + 1), files[i]);
}
} // namespace

void CKvrEditorApp::AddToRecentFileList(const QString& path)
{
    if (path.isEmpty())
        return;
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    AppStartWriteRecent(m_profile, files.mid(0, kAppStartMruCount));
    if (m_frame)
        m_frame->RebuildRecentMenu(RecentFiles());
}

void CKvrEditorApp::RemoveRecentFile(int index)
{
    QStringList files = RecentFiles();
    if (index < 0 || index >= files.size())
        return;
    files.removeAt(index);
    AppStartWriteRecent(m_profile, files);
    if (m_frame)
        m_frame->RebuildRecentMenu(RecentFiles());
}

void CKvrEditorApp::RemoveFromRecentFileList(const QString& path)
{
    QStringList files = RecentFiles();
    if (files.removeAll(path) == 0)
        return;
    AppStartWriteRecent(m_profile, files);
    if (m_frame)
        m_frame->RebuildRecentMenu(RecentFiles());
}

void CKvrEditorApp::ClearRecentFiles()
{
    AppStartWriteRecent(m_profile, {});
    if (m_frame)
        m_frame->RebuildRecentMenu({});
}

void CKvrEditorApp::CleanRecentFiles()
{
    QStringList files = RecentFiles();
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        if (files[i].isEmpty() || !QFileInfo(files[i]).isFile())
            files.removeAt(i);
    AppStartWriteRecent(m_profile, files);
}

void CKvrEditorApp::OnFileMruFile(int commandId)
{
    CTraceScope scope(u"CKvrEditorApp::OnFileMruFile");
    const int index = commandId - CMainFrame::kCmdMruFirst;
    const QStringList files = RecentFiles();
    if (index < 0 || index >= files.size())
        return;
    const QString path = files[index];
    bool opened = false;
    if (QFileInfo(path).isFile() && m_frame)
        opened = m_frame->FileOpen(path, QFileInfo(path).completeBaseName().left(kMaxTitleLength), eDocOriginSystem) !=
                 nullptr;
    if (!opened)
        RemoveRecentFile(index);
}

platform::CDocument* CKvrEditorApp::OpenDocumentFile(const QString& path)
{
    if (!m_frame)
        return nullptr;
    return m_frame->FileOpen(path, QFileInfo(path).completeBaseName().left(kMaxTitleLength), eDocOriginSystem);
}

void CKvrEditorApp::OnSendCommandLine(std::uintptr_t wParam)
{
    const QStringList texts = TakeTexts(wParam);
    if (texts.isEmpty() || !m_frame)
        return;
    m_frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), texts.value(0), texts.value(1));
}

void CKvrEditorApp::OnAppAbout()
{
    std::unique_ptr<QDialog> box = MakeAboutBox();
    box->exec();
}

QTranslator* CKvrEditorApp::InstallQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    const QString name = QStringLiteral("QtHungarianTexts");
    if (auto* installed = app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return installed;
    auto translator = std::make_unique<QTranslator>();
    translator->setObjectName(name);
    if (!translator->load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        CQtHungarianTexts::Install();
        return nullptr;
    }
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.get());
    // The Qt 6 texts the catalogue lacks, asked before it.
    CQtHungarianTexts::Install();
    return translator.release();
}

std::unique_ptr<QDialog> CKvrEditorApp::MakeAboutBox() const
{
    QWidget* owner = m_frame ? static_cast<QWidget*>(m_frame.get()) : m_mainWindow;
    auto box = std::make_unique<QDialog>(owner);
    box->setObjectName(QStringLiteral("AboutBox"));
    // The frame's caption shows the open document ("1. oldal - Minta"): the product is the title
    // the frame was made with.
    const QString product = m_appTitle.isEmpty() ? QStringLiteral("Quillon") : m_appTitle;
    box->setWindowTitle(product + QStringLiteral(" névjegye"));
    box->setWindowIcon(ProgramIcon());
    auto* layout = new QVBoxLayout(box.get());
    auto* name = new QLabel(product, box.get());
    name->setObjectName(QStringLiteral("11123"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    name->setFont(bold);
    layout->addWidget(name);
    auto* version = new QLabel(platform::FormatW(u"Verziószám : %s", GetVersion(1)), box.get());
    version->setObjectName(QStringLiteral("11045"));
    layout->addWidget(version);
    auto* notice = new QLabel(QStringLiteral("Cégbírósági nyomtatványok kitöltése és ellenőrzése. 2026"), box.get());
    notice->setObjectName(QStringLiteral("11124"));
    layout->addWidget(notice);
    // The link to the program's web page (a setting).
    const QString address = AboutLink().toHtmlEscaped();
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address), box.get());
    link->setObjectName(QStringLiteral("11041"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    layout->addWidget(link);
    // One OK button at the bottom right, the default (Enter), not stretched across the box.
    auto* ok = new QPushButton(QStringLiteral("OK"), box.get());
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, box.get(), &QDialog::accept);
    layout->addSpacing(6);
    layout->addWidget(ok, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return box;
}
