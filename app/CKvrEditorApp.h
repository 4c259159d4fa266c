#pragma once

// The application object of the program (so far its message box): every question, warning and
// error goes through CKvrEditorApp::TaskDialog, a CXTaskDialog with cancellation allowed,
// centred on its owner's screen, custom buttons as command links. The "do not show again"
// answers are kept per message under the profile section "LocalSettings3\MessageBox", one
// integer value per message named by its GUID (upper case, no braces).

#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "widgets/CXTaskDialog.h"

#include <QString>

#include <vector>

// ---- shell begin: includes ----
#include "app/CCommandLine.h"
#include "app/CDocTemplates.h"

#include "app/DocumentsRelocation.h"

#include <QIcon>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CAppSettings;
class CLawyer;
class ILawyerHost;
class CSplashThread;
class QPrinter;
namespace platform {
class CTempFileRegistry;
}
// ---- shell end ----

class QDialog;
class QTranslator;
class QMainWindow;
class QWidget;

// ---- mainframe begin: forward declarations ----
class CChildFrame;
class CGuiAppServices;
class CInstanceChecker;
class CMainFrame;
class CKvrEditorDoc;
namespace ConvToXML2 {
class BoriToIndexXMLHandler;
}
namespace platform {
class CDocument;
}

// The shell command of a command line: what the start does with it.
struct CCommandLineInfo
{
    enum ShellCommand { FileNew, FileOpen, FileNothing, FileDDE, FileDDENoShow, AppRegister, AppUnregister };
    ShellCommand shellCommand = FileNew;
    QString fileName;
    bool showSplash = true;     // off with "-nologo"
    bool runAutomation = false; // "-Automation": started by the session bus for the automation host
};
// Reads the shell command from the arguments (the program path left out): "/register",
// "/unregister", "-nologo", "-Automation" (words compared without regard to case), the last
// argument that is no option as the file (FileOpen), else FileNew.
CCommandLineInfo ParseCommandLineInfo(const QStringList& args);
// True when the program file and its folder are owned by root and writable by no one else: only
// such a newer copy is started in place of this one.
bool IsTrustedProgramPath(const QString& program);
// ---- mainframe end ----

namespace platform {
class CProfileStore;
}

class CKvrEditorPageDlg;

class CAppHostLink;
class OnlineUpdateHelper;
class CQuillonAutomation;

class CKvrEditorApp
{
public:
    // The application object for this run; registers itself as Instance(). The profile is not
    // owned.
    CKvrEditorApp(platform::CProfileStore& profile, const QString& appTitle = QStringLiteral("Quillon"));
    ~CKvrEditorApp();
    CKvrEditorApp(const CKvrEditorApp&) = delete;
    CKvrEditorApp& operator=(const CKvrEditorApp&) = delete;

    // The application object; null before one exists.
    static CKvrEditorApp* Instance();

    void SetMainWindow(QMainWindow* frame) { m_mainWindow = frame; }
    // The link documents use to reach the peers that opened them (installed as
    // platform::HostLink() for the object's lifetime); its parts are set by those peers' code.
    CAppHostLink& HostLinkObject() { return *m_hostLink; }
    QMainWindow* MainWindow() const { return m_mainWindow; }
    QString AppTitle() const { return m_appTitle; }
    platform::CProfileStore& Profile() { return m_profile; }

    // The application's entity set: the five XML entities plus "&cr;" for CR and "&lf;" for LF,
    // so that text and values written through it keep their line breaks.
    XMLEntity& Entities() { return m_entities; }
    // The translating tree over that set (installed as XMLTree::ApplicationTree() for the
    // object's lifetime), beside the non-translating XMLTree::Shared(). Like its entity set,
    // used from one thread at a time.
    XMLTree& DocumentTree() { return m_documentTree; }

    // The program's message box. owner null: the main frame's MDI area when there is one.
    // checkBoxTextId names the check box's string resource (0 = none); *checkBoxResult is
    // cleared first and receives its state. Returns the chosen button id (IDCANCEL after Esc),
    // 0 when the dialog could not be shown. May be called from any thread.
    int TaskDialog(QWidget* owner, const QString& title, const QString& mainInstruction, int commonButtons,
                   int icon, const QString& content = {}, int checkBoxTextId = 0, bool* checkBoxResult = nullptr,
                   const std::vector<TaskDialogButtonDef>& buttons = {}, int defaultButton = 0);
    // The same with the main instruction as a string-resource id (unknown: empty).
    int TaskDialogFromResource(QWidget* owner, const QString& title, int mainInstructionId, int commonButtons,
                               int icon, const QString& content = {}, int checkBoxTextId = 0,
                               bool* checkBoxResult = nullptr, const std::vector<TaskDialogButtonDef>& buttons = {},
                               int defaultButton = 0);
    // The message box of the application services (platform::IAppServices::TaskDialog).
    platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params);

    // The message box for services without an application object: the same dialog, owned by
    // the given window when params names none. Button 0 when it could not be shown.
    static platform::TaskDialogAnswer ShowTaskDialog(const platform::TaskDialogParams& params, QWidget* defaultOwner);

    // ---- remembered answers ----
    static const QString& MessageBoxSection(); // "LocalSettings3\MessageBox"
    static constexpr int kDoNotShowAgainTextId = 59651;
    // Show-flag convention: the box is shown while the value (default 1) is nonzero.
    bool IsMessageShown(const QString& guid) const;
    bool SetMessageShown(const QString& guid, bool shown);
    // Answer convention: a stored nonzero value is the answer given without asking.
    int RememberedAnswer(const QString& guid, int defaultAnswer = 0) const;
    bool RememberAnswer(const QString& guid, int button);

    // A message under the show-flag convention with the "do not show again" check box: not
    // shown (result IDOK) while suppressed; a ticked box suppresses it from then on.
    int TaskDialogShowFlag(const QString& guid, QWidget* owner, const QString& title, const QString& mainInstruction,
                           int commonButtons, int icon, const QString& content = {});
    // A question under the answer convention: a remembered nonzero answer is returned without
    // asking; a ticked box remembers the chosen button.
    int TaskDialogRememberedAnswer(const QString& guid, int defaultAnswer, QWidget* owner, const QString& title,
                                   const QString& mainInstruction, int commonButtons, int icon,
                                   const QString& content = {}, const std::vector<TaskDialogButtonDef>& buttons = {},
                                   int defaultButton = 0);


    // ---- shell begin: command line, settings, templates, services, database, splash ----
    // The program's version from its product version ("4, 5, 0, 0"): mode 0 "4.5.0", mode 1
    // "4.5.0.0", mode 2 "4.5.0.0." followed by the special-build text (none by default). Form
    // documents record mode 1 in "FilledWith", so a document saved here reopens without asking.
    static QString GetVersion(int mode);

    // Reads a command line: the process's own arguments (cmdLine null; the program path left
    // out) or a handed-over text. "-d" (the document-server flag), "-w" and "-f" (the trace) take
    // effect only for the process's own arguments. origin null: no origin wanted. With
    // checkSource a path in a download folder gets origin 12012.
    void ProcessCmdParam(QString& filePath, QString& title, int* origin = nullptr, const QString* cmdLine = nullptr,
                         bool checkSource = false);
    // True when the path lies in one of the download folders of the per-user ini.
    bool CheckFileSource(const QString& path) const;
    // The per-user ini of the configuration (download folders); empty: theConfig's.
    void SetLocalIniPath(const QString& path) { m_localIniPath = path; }
    int Origin() const { return m_origin; }
    void SetOrigin(int origin) { m_origin = origin; }

    // The option flags and view settings (made on first use over the profile).
    CAppSettings& Settings();
    void LoadSettings(bool read);
    // The settings the start reads: LargeIcons (the main frame's toolbars take its size), then
    // LoadSettings(true).
    void LoadStartSettings();

    // Templates 119, 120 (138 in register mode or with Word), the registration check and its
    // questions, then 203, 204 and 137; template 129 comes first from AddFormTemplate. False
    // when the start must end.
    bool InitDocTemplates(bool registerMode);
    // Template 129 (resources 170 in designer mode).
    void AddFormTemplate(bool designerMode);
    CDocTemplate* GetDocTemplate(int id) const { return m_templates.Get(id); }
    const CDocTemplateSet& DocTemplates() const { return m_templates; }
    // Writes the file type of ".vyx" for this program (the XDG data folder, or the one set).
    void LocalRegisterShellFileTypes();
    // 1 a newer program is registered (its path), 0 sound, -1 wrong or missing.
    int CheckRegistry(QString& registeredPath, QString* registeredVersion = nullptr);
    void SetXdgDataHome(const QString& folder) { m_xdgDataHome = folder; }
    void SetProgramPath(const QString& path) { m_programPath = path; }
    QString ProgramPath() const;

    // Temporary files deleted at exit (the registry of the application services).
    void SetTempFileRegistry(platform::CTempFileRegistry* registry) { m_tempFiles = registry; }
    void AddTempFile(const QString& path);
    // Deletes the registered files no other running copy uses (see CConfig::DeleteTempFiles);
    // atExit gives up the temporary folder's hold afterwards.
    void DeleteTempFiles(bool atExit = false);

    // The text on the splash while it exists, else in the main frame's status bar ("\n" as " -").
    void SetStatusText(const QString& text);
    // Posts "RM_SETSTATUSTEXT" with a copy of the text to the main thread (any thread).
    static void PostStatusText(const QString& text);
    // Posts a named message to the main thread whose wParam stands for a copy of the texts;
    // the handler takes them with TakeTexts (a second take gives nothing). False when nothing
    // could be posted (the texts are dropped).
    static bool PostTexts(int message, const QStringList& texts);
    static QStringList TakeTexts(std::uintptr_t wParam);
    // The running copy's side of a second start: brings the main window to the front and posts
    // "RM_SENDCOMMANDLINE" with the texts {command line, sender's working folder}.
    void OnHandOver(const QString& commandLine, const QString& workingFolder);
    // Subscribes the application's named messages ("RM_SETSTATUSTEXT", "RM_CONFIGLISTERROR")
    // and installs the ShowWarning option into the checker. Undone by the destructor.
    void InstallShellHandlers();
    void OnConfigListError();

    bool CreateSplash();
    void ShowSplash(bool show);
    void CloseSplash();
    CSplashThread* Splash() const { return m_splash.get(); }

    // A new lower-case GUID without braces.
    static QString CreateGuidString();
    // A printer set up for the named printer with the orientation (0 portrait, 1 landscape);
    // null when no such printer is known.
    static std::unique_ptr<QPrinter> ChangeDevMode(const QString& printerName, int orientation);
    // The icons of ".pdf", ".doc" (with Word) and ".html" files from the desktop's theme.
    void LoadIcons();
    QIcon FileTypeIcon(const QString& extension) const;
    // The one-time notice after the checker skipped sections marked deleted.
    void ShowDeletedRovatNotice(bool schemaNote);

    // This computer's and user's names (taken at construction).
    const QString& ComputerName() const { return m_computerName; }
    const QString& UserName() const { return m_userName; }
    // The common database of theConfig (or the one set): tables checked, this user connected.
    bool InitDatabase(bool registerMode);
    void DisconnectDatabase();
    void SetCommonDb(const QString& folder, const QString& file)
    {
        m_commonDbFolder = folder;
        m_commonDbFile = file;
    }
    // ---- shell end ----

    // ---- mainframe begin: start-up, shut-down, recent files ----
    // The program's application object over the GUI services (installed by InitInstance).
    explicit CKvrEditorApp(CGuiAppServices& services);
    // The start: trace and services, the registration run or the normal start. False ends
    // the run (ExitInstance still follows).
    bool InitInstance();
    // The shut-down of any run, whatever got started; returns the exit code to give back.
    int ExitInstance(int loopResult);
    // The stages of the start.
    bool StartRegistration(bool unregister);
    bool StartNormal();
    bool InitApplication();
    bool SystemInit();
    // The services the form library and the checker leave to the program: the form context's
    // sign and schema folders (from the configuration), the schema downloader, the company-data
    // fetcher and folder, and the maker of the test-report dialog. Removed again at exit.
    static void InstallFormServices();
    // The services that work in the temporary folder and its subfolders, set from theConfig's
    // folders (at the start, and anew after a relocation moves the temporary folder).
    static void InstallTempFolderServices();
    static void RemoveFormServices();
    // The main frame's maker of form documents: "CKvrEditorDocCbVb" gives a company-form
    // document, any other class name a plain one. Never null; the caller owns it.
    static std::unique_ptr<CKvrEditorDoc> MakeFormDocument(const QString& className);
    // Hands the properties pane's grid (host: the frame's CPropertiesBar; anything else does
    // nothing) and a new structure tree, put into the pane's XML splitter, to the designer
    // services; edits in the grid reach the shown control, the tree works on the page window
    // activePage answers (the active form view's; none: the tree's page steps are skipped).
    static void AttachDesignerGrid(QWidget* host, std::function<CKvrEditorPageDlg*()> activePage = {});
    // The start-up worker's body (any thread; touches no widget): contents page, first-time
    // processing, update search. 0.
    int StartupWorkerProc(int origin);
    // Starts / joins the worker.
    void StartStartupWorker(int origin);
    void JoinStartupWorker();
    // The exit's end of the worker: tells it to stop and waits for it while it works; a worker
    // waiting in a legal-database file that does not answer is left there (detached) after a
    // short wait.
    void EndStartupWorker();
    // The table of the configuration's error codes; empty for an unknown code.
    static QString GetConfigErrorText(int code);
    // The content of the configuration error box: the code's text or "Hibakód: %d\n…".
    static QString ConfigErrorContent(int code);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    // The legal representatives of this run (made with the main frame); null before.
    CLawyer* Lawyer() const { return m_lawyer.get(); }
    const CCommandLineInfo& CmdInfo() const { return m_cmdInfo; }
    // The search box width: a quarter of the screen, at most 300.
    int SearchBarWidth() const { return m_searchBarWidth; }
    bool DesignerFlag() const { return m_designer; }
    // Working folder of this run (private, removed at exit).
    QString WorkingFolder() const;

    // Recent files ("Recent File List", "File1" … "File16").
    QStringList RecentFiles() const;
    void AddToRecentFileList(const QString& path);
    void RemoveRecentFile(int index);
    // Removes every entry naming the path (compared as written); nothing when none does.
    void RemoveFromRecentFileList(const QString& path);
    void ClearRecentFiles();
    // Drops empty entries and those whose file is gone (last to first).
    void CleanRecentFiles();
    void OnFileMruFile(int commandId);
    // Shell and hand-over opens: base name as title, origin 12011.
    platform::CDocument* OpenDocumentFile(const QString& path);
    void OnAppAbout();
    // The about box OnAppAbout shows: "<program> névjegye" with the program's own title (not the
    // main window's caption, which names the open document), its version and the notice line.
    std::unique_ptr<QDialog> MakeAboutBox() const;
    // Qt's own texts (the edit fields' context menus, the file, print, font and colour dialogs) in
    // Hungarian, from the Qt translations of the system. Returns the installed translator (owned
    // by the application object), or null when the translations are missing or there is no
    // application object; a second call returns the first translator.
    static QTranslator* InstallQtTranslations();
    // "RM_SENDCOMMANDLINE": the handed-over command line opens its file.
    void OnSendCommandLine(std::uintptr_t wParam);

    // Hooks of later issues, called on the start-up worker (they must not touch widgets).
    std::function<bool()> m_firstTimeProcess;
    std::function<void()> m_searchNewVersion;
    // Builds the contents page from the local legal database (absent: not built).
    std::function<bool()> m_offlineIndexHtml;
    // The newer-copy question's program starter (tests replace it): true when started.
    std::function<bool(const QString& program, const QStringList& args, const QString& folder)> m_startProgram;
    // ---- documents, DDE, version and update (CKvrEditorAppDocuments.cpp, CKvrEditorAppVersion.cpp)
    // A DDE command "[open("path")]" or "[print("path")]": true when it succeeded.
    bool OnDDECommand(const QString& command);
    // The verb (lower case) and path of "[verb("path")]"; false for anything else.
    static bool ParseDdeCommand(const QString& command, QString& verb, QString& path);
    // Prints the document a DDE print command opened (default: the frame's print command).
    std::function<bool(CChildFrame* child)> m_ddePrint;
    // The version text of an executable (empty path: this program): mode 0 without its last
    // number, 1 as it stands, 2 with "." and the special-build text. Another program's text is
    // the version its registration records (empty when it is not the registered program).
    QString GetVersion(int mode, const QString& executable) const;
    // The version text of a product version ("4, 5, 0, 0") and special build in the mode.
    static QString VersionText(const QString& productVersion, const QString& specialBuild, int mode);
    // The first "*_version.ini" of the folder (empty: the program's folder); empty when none.
    QString FindUpdateOfferFile(const QString& folder = {}) const;
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }
    QString ProgramFolder() const;
    // The automatic update search (any thread): starts the update check when an offer file exists.
    void SearchNewVersion();
    // 32914: the update search the user asked for, and its update rule.
    void OnAppRefresh();
    bool CanRefresh() const;
    // 33178 / 33205: log-in and log-out of the online service with their reloads; 33205 is
    // offered only while logged in and without a local legal database.
    void OnAppLogin();
    void OnAppLogout();
    bool CanLogout() const;
    // The offer to convert the older program's documents (start-up worker): true when the offer
    // was handed to the main thread (it asks there and searches for updates after a No).
    bool FirstTimeProcess();
    // The question of FirstTimeProcess on the main thread: true on Yes.
    bool AskFirstTimeConversion();
    // The update flags: a check is running / the user asked for it.
    std::atomic<bool> m_updateCheckStarted{false};
    std::atomic<bool> m_manualUpdate{false};
    // The update check's and the installer download's threads (the update offer waits for the
    // check; the exit waits for both).
    std::unique_ptr<OnlineUpdateHelper> m_updateHelper;
    // Hooks of the online-update, older-program and legal-database issues (tests fake them).
    std::function<bool(const QString& offerIni, QWidget* mainWindow, const QString& programFolder)>
        m_startOnlineUpdateCheck;
    std::function<int(OnlineUpdateHelper* helper, const QString& link)> m_downloadDialog;
    std::function<void(bool refreshCheck, QWidget* parent)> m_copyFromFenrowDialog;
    std::function<bool()> m_localLegalDbInstalled;
    std::function<bool()> m_onlineIndexHtml;
    std::function<int(QWidget* parent)> m_onlineLogin;
    std::function<void()> m_onlineLogout;
    // 33157, 33158, 33159: import, export and relocation of documents.
    void OnFileImport();
    void OnFileExport();
    void OnAppMoveDocuments();
    // The file and folder choosers of those commands (tests replace them): chosen paths, or
    // empty when cancelled.
    std::function<QStringList(const QString& title, const QString& folder, const QString& filter)> m_chooseFiles;
    std::function<QString(const QString& title, const QString& folder)> m_chooseFolder;
    // The relocation dialog: false when it was not accepted.
    std::function<bool(CDocumentsMoveValues& values)> m_moveDocumentsDialog;
    // Installs the command targets and update rules of these commands on the frame.
    void AttachDocumentCommands(CMainFrame& frame);
    // Whether a file lies on another machine's file system (tests replace the probe).
    std::function<bool(const QString& path)> m_networkPathProbe;
    // The main thread's handlers of the worker's requests (first-time offer, update check start)
    // and of "RM_ONLINEUPDATEPATH"; they also fill m_firstTimeProcess and m_searchNewVersion.
    void InstallVersionHandlers();
    void RemoveVersionHandlers();
    // The contents builders (online service, local legal database), the local database's
    // start and end, the update check and the download dialog; hooks already set are kept.
    void InstallContentsServices();
    void RemoveContentsServices();
    OnlineUpdateHelper* UpdateHelper() const { return m_updateHelper.get(); }
    // The indexer's handler, made at start-up and released at exit.
    ConvToXML2::BoriToIndexXMLHandler* IndexHandler() const { return m_indexHandler.get(); }
    // ---- mainframe end ----

    // ---- documents begin: the document commands of the application ----
    // 32915: starts the older program "Quillon_old" (beside this program, else on the search
    // path) with the working folder as current folder; a missing program gets a message.
    void OnAppStartOldPrg();
    // 33181: the older document program's copy dialog, modal (the hook when set).
    void OnAppMorvaneDocuments();
    // 33162: the active form's or contract template's metadata sheet; otherwise the folder kind
    // question and the file dialog in metadata mode.
    void OnFileMetaData();
    // 33163: the folder kind question, then the metadata search dialog.
    void OnFileMetaSearch();
    // The metadata sheet over a document's "Meta.data" (modal; nothing while the "Meta adatok"
    // option is off); applied values are written into the buffer. Installed as the documents'
    // metadata editor for the application's lifetime (AppMetaDataEditor.cpp).
    void EditDocumentMetaData(QByteArray& metaData);
    void InstallMetaDataEditor(bool install);
    // The folder kind question of the metadata commands: 12010, 12009, or 0 when closed.
    int AskDocumentFolderKind(const QString& mainInstruction);
    // The update rule of these commands; false for another command.
    bool QueryDocumentCommand(int id, bool& enabled) const;
    // Runs one of these commands; false for another command.
    bool OnDocumentCommand(int id);
    // Hooks of the parts that come later, and of the tests: the copy dialog (RefreshCheck as its
    // flag), a document's metadata sheet (true: changed), the metadata file dialog and the
    // metadata search of a folder kind (defaults: the program's dialogs).
    std::function<void(bool refreshCheck)> m_copyFromFenrowDlg;
    std::function<bool(platform::CDocument* document)> m_editMetaData;
    std::function<void(int kind)> m_metaFileDialog;
    std::function<void(int kind)> m_metaFindDialog;
    // The web address behind the about box's link (a setting: "AboutLink" under
    // "LocalSettings3", this default when unset).
    QString AboutLink() const;
    // ---- documents end ----

    // ---- automation begin (CKvrEditorAppAutomation.cpp) ----
    // The automation service on the session bus, with the documents' events routed to it; false
    // (nothing registered) without a session bus or when the name is taken.
    bool StartAutomation();
    // Removes the service; its objects end.
    void StopAutomation();
    CQuillonAutomation* Automation() const { return m_automation.get(); }
    // ---- automation end ----

private:
    QWidget* DefaultOwner() const;

    platform::CProfileStore& m_profile;
    QString m_appTitle;
    XMLEntity m_entities;
    XMLTree m_documentTree;
    std::unique_ptr<CAppHostLink> m_hostLink;
    QMainWindow* m_mainWindow = nullptr;

    // ---- shell begin: members ----
    void ShellConstruct();
    void ShellDestruct();
    int m_origin = eDocOriginSystem;
    QString m_localIniPath;
    std::unique_ptr<CAppSettings> m_settings;
    CDocTemplateSet m_templates;
    QString m_xdgDataHome;
    QString m_programPath;
    platform::CTempFileRegistry* m_tempFiles = nullptr;
    std::unique_ptr<CSplashThread> m_splash;
    std::map<QString, QIcon> m_icons;
    QString m_computerName;
    QString m_userName;
    QString m_commonDbFolder;
    QString m_commonDbFile;
    std::vector<int> m_shellCookies;
    // ---- shell end ----

    // ---- mainframe begin: members ----
    bool NewerCopyStarted();
    CGuiAppServices* m_services = nullptr;
    CCommandLineInfo m_cmdInfo;
    QString m_cmdFile;
    QString m_cmdTitle;
    bool m_designer = false;
    bool m_registerRun = false;
    int m_searchBarWidth = 300;
    std::unique_ptr<CInstanceChecker> m_checker;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<ConvToXML2::BoriToIndexXMLHandler> m_indexHandler;
    std::unique_ptr<ILawyerHost> m_lawyerHost;
    std::unique_ptr<CLawyer> m_lawyer;
    std::thread m_startupWorker;
    std::mutex m_startupWorkerMutex;
    std::condition_variable m_startupWorkerEnded;
    bool m_startupWorkerDone = false;
    bool m_refreshCheck = true; // RefreshCheck as the worker was started
    int m_earlyExitCode = -1;   // the result of a run that ended on purpose before the loop
    bool m_configInitialised = false;
    bool m_databaseConnected = false;
    std::vector<int> m_mainframeCookies;
    // ---- mainframe end ----
    QString m_programFolder;
    std::vector<int> m_versionCookies;
    std::unique_ptr<CQuillonAutomation> m_automation;
};
