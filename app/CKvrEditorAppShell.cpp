// The shell services of the application object: command line, settings, document templates
// and file types, temporary files, status texts, splash, GUIDs, printers, icons and the common
// database.
#include "app/CKvrEditorApp.h"

#include "app/CAppSettings.h"
#include "app/CCommonDatabase.h"
#include "app/CMainFrame.h"
#include "app/CSplashWnd.h"
#include "config/CConfig.h"
#include "controls/VyxCtrlGroup.h"
#include "core/Trace.h"
#include "pages/FormGlobals.h"
#include "platform/CXdgFileTypes.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "validation/CXmlChecker.h"
#include "widgets/CModuleVersion.h"
#include "widgets/MainWorkRect.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QUuid>

#include <mutex>

namespace {

// The ticked answer to the faulty-registration question of InitDocTemplates is stored under this
// key. A stored 0 counts as no answer, so the question is put again.
const QString kShellRegistrationAnswer = QStringLiteral("852613D0-D486-4D47-9CD6-34BC119872C1");
// ShowDeletedRovatNotice both tests and sets the "do not show again" state through this key; the
// two uses must name the same one.
const QString kShellDeletedNoticeFlag = QStringLiteral("2F6283A4-5786-415F-A4B0-C82D0EAE5226");

} // namespace

// Fills the computer and user name that InitDatabase and DisconnectDatabase pass on, so it has to
// run before either of them.
void CKvrEditorApp::ShellConstruct()
{
    GetComputerParams(m_computerName, m_userName);
}

// Undoes InstallShellHandlers. Its callbacks hold this object or a raw pointer to its settings, so
// they must be gone before the object is; a message or a validation arriving later would otherwise
// reach freed memory.
void CKvrEditorApp::ShellDestruct()
{
    auto& messages = platform::CMainThreadMessages::Instance();
    for (int cookie : m_shellCookies)
        messages.Unsubscribe(cookie);
    m_shellCookies.clear();
    CXmlChecker::SetShowWarningProvider({});
    SetMainWorkRectProvider({});
    CloseSplash();
}

// Empty when the module has no readable version information. Mode 1 is used for the splash, the
// About box and the file type registration. Mode 2 is the full form, used for comparing versions
// and for the profile's "Version" entry.
QString CKvrEditorApp::GetVersion(int mode)
{
    CModuleVersion version;
    if (!version.GetModuleVersionInfo())
        return {};
    return VersionText(version.GetValue(QStringLiteral("ProductVersion")),
                       version.GetValue(QStringLiteral("SpecialBuild")), mode);
}

// ---- command line ----

void CKvrEditorApp::ProcessCmdParam(QString& filePath, QString& title, int* origin, const QString* cmdLine,
                                    bool checkSource)
{
    QStringList args;
    // Without cmdLine the process's own arguments are read, and their first element, the program
    // itself, is dropped. A handed-over text has no such element, because StartNormal removes it
    // before joining the arguments.
    if (cmdLine) {
        args = SplitCommandLine(*cmdLine);
    } else {
        args = QCoreApplication::arguments();
        if (!args.isEmpty())
            args.removeFirst();
    }
    CTraceScope scope(u"CKvrEditorApp::ProcessCmdParam", u"Params: = %s", JoinCommandLine(args));
    for (int i = 0; i < args.size(); ++i)
        TracePrint(u"Param%d=%s", i, args[i]);
    const CCmdParams p = ParseCmdParams(args, origin != nullptr);
    filePath = p.filePath;
    title = p.title;
    if (origin)
        *origin = p.origin;
    // The document-server mode and the trace are switched only by the program's own arguments: a
    // handed-over text comes from another process. Its "-d" would switch the documents to the
    // mode's rules while the frame (its menus, the designer, the panes) was built without it.
    if (!cmdLine) {
        if (p.documentServer) {
            SetDocumentServerMode();
            theConfig.m_bDocumentServerMode = true;
        }
        if (p.traceConnect)
            CTraceClass::Process().Connect(QFileInfo(ProgramPath()).fileName(), p.traceHost, 7777);
        if (p.traceFile)
            CTraceClass::Process().SetLogFile(p.traceFilePath, 1048576);
    }
    // Only the default origin is raised to a download; an origin named on the command line stays.
    // The check needs the local ini path, so SystemInit makes the same test itself once the
    // configuration has been read.
    if (checkSource && origin && !filePath.isEmpty() && *origin == eDocOriginSystem && CheckFileSource(filePath))
        *origin = eDocOriginDownload;
}

// True when the path lies in one of the download folders listed in the local ini. The path set on
// this object goes before the configuration's; with neither the answer is false. The ini is opened
// anew on each call, so a changed folder list counts at once.
bool CKvrEditorApp::CheckFileSource(const QString& path) const
{
    CTraceScope scope(u"CKvrEditorApp::CheckFileSource", u"Params: %s", path);
    const QString iniPath = m_localIniPath.isEmpty() ? theConfig.m_strLocalIni : m_localIniPath;
    if (iniPath.isEmpty())
        return false;
    const platform::CProfileStore ini(iniPath);
    for (const QString& folder : DownloadFolders(ini))
        if (IsPathInsideFolder(path, folder))
            return true;
    return false;
}

// ---- settings ----

CAppSettings& CKvrEditorApp::Settings()
{
    // Made on first use, so the handler below is connected exactly once. The settings object is
    // also the connection's context, which ends the connection with it. Word's availability is
    // asked through a function and not copied, so a value the configuration finds later still
    // counts.
    if (!m_settings) {
        m_settings = std::make_unique<CAppSettings>(m_profile, ProgramPath());
        m_settings->SetWordAvailable([] { return theConfig.m_bWordAvailable; });
        // The remarks of the forms' information blocks follow "Megjegyzések": switched off
        // outside the designer, an open remark closes. "MS Word beépítése" decides how the next
        // Word document opens (never embedded while Word is missing).
        QObject::connect(m_settings.get(), &CAppSettings::optionChanged, m_settings.get(), [](int command, bool on) {
            const int option = CAppSettings::OptionOfCommand(command);
            if (option == CAppSettings::optEmbeddingWord) {
                theConfig.m_bEmbeddingWord = on && theConfig.m_bWordAvailable;
                return;
            }
            if (option != CAppSettings::optRemark)
                return;
            g_bGroupShowRemarks = on;
            if (!on && !g_bDesignerMode)
                CVyxCtrlGroup::CloseFootNoteDlg();
        });
    }
    return *m_settings;
}

void CKvrEditorApp::LoadSettings(bool read)
{
    Settings().LoadSettings(read);
    // Other code reads these two options from globals. They are copied after every load; the
    // optionChanged handler in Settings() then keeps them in step when the user switches an
    // option.
    theConfig.m_bEmbeddingWord = Settings().Flag(CAppSettings::optEmbeddingWord);
    g_bGroupShowRemarks = Settings().Flag(CAppSettings::optRemark);
}

void CKvrEditorApp::LoadStartSettings()
{
    Settings().ReadLargeIcons();
    LoadSettings(true);
}

// ---- document templates and file types ----

QString CKvrEditorApp::ProgramPath() const
{
    // A path set on this object stands in for the running file, and with it the path that is
    // registered, the one shown in the version questions and the file name given to the trace.
    if (!m_programPath.isEmpty())
        return m_programPath;
    const QString path = QCoreApplication::applicationFilePath();
    return path;
}

// The first number is 129 in both modes, so GetDocTemplate(129) finds the form template either
// way; only the second one changes, to 170 in the designer.
void CKvrEditorApp::AddFormTemplate(bool designerMode)
{
    m_templates.Add(129, designerMode ? 170 : 129);
}

void CKvrEditorApp::LocalRegisterShellFileTypes()
{
    CTraceScope scope(u"CKvrEditorApp::LocalRegisterShellFileTypes");
    platform::CXdgFileTypes types(m_xdgDataHome);
    // The desktop caches are refreshed only after a successful write to the user's real data
    // folder. With m_xdgDataHome set, the files go elsewhere and the caches are left alone.
    if (types.Register(ProgramPath(), GetVersion(1)) && m_xdgDataHome.isEmpty())
        types.RefreshCaches();
}

// Negative means missing or faulty entries, above 0 a newer registered program; NewerCopyStarted
// acts on exactly 1. The form template must have been added before, otherwise the result is -1 and
// registeredPath is not filled.
int CKvrEditorApp::CheckRegistry(QString& registeredPath, QString* registeredVersion)
{
    CTraceScope scope(u"CKvrEditorApp::CheckRegistry");
    const CDocTemplate* form = GetDocTemplate(129);
    if (!form || form->GetDocString(CDocTemplate::regFileTypeId).isEmpty()) {
        TracePrint(u"Doc template error");
        return -1;
    }
    QString reason;
    const int result =
        platform::CXdgFileTypes(m_xdgDataHome).Check(GetVersion(1), registeredPath, &reason, registeredVersion);
    if (result < 0)
        TracePrint(u"%s", reason);
    return result;
}

// Adds the document templates and settles the file type registration between them. In a
// registration run false becomes exit code 1; in a normal start it makes SystemInit fail and the
// start ends.
bool CKvrEditorApp::InitDocTemplates(bool registerMode)
{
    CTraceScope scope(u"CKvrEditorApp::InitDocTemplates");
    // Both kinds of start have normally added the form template already, the normal one with the
    // designer's choice. The test keeps that one from being added again as the plain variant.
    if (!GetDocTemplate(129))
        AddFormTemplate(false);
    m_templates.Add(119, 119);
    m_templates.Add(120, 120);
    // A registration run never goes through InitApplication, so the configuration has not looked
    // for Word; the template is therefore added without asking.
    if (registerMode || theConfig.m_bWordAvailable)
        m_templates.Add(138, 138);

    QString registered;
    QString registeredVersion;
    int r = CheckRegistry(registered, &registeredVersion);
    if (registerMode) {
        const QString details =
            platform::FormatW(u"Regisztrált program:\n  %s\n  Verziószám: %s\n\nAktuális program:\n  %s\n  Verziószám: %s",
                              registered, registeredVersion, ProgramPath(), GetVersion(2));
        // Yes is the preset answer, since only a newer registered program (r > 0) raises the
        // question. With r = 0 or -1 the registration runs unasked; with r = 1 and No nothing is
        // written, r stays 1 and the run still counts as successful.
        int answer = platform::IDYES;
        if (r > 0)
            answer = TaskDialog(nullptr, m_appTitle,
                                QStringLiteral("A program újabb verziója található a gépen.\nFolytassa a regisztrációt?"),
                                platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_INFORMATION_ICON,
                                details);
        if (r <= 0 || answer == platform::IDYES) {
            LocalRegisterShellFileTypes();
            // Checked again after writing, so a registration that did not take effect leaves r
            // negative and falls into the error branch below.
            r = CheckRegistry(registered);
        }
    } else if (r < 0 && !QFileInfo::exists(platform::CXdgFileTypes(m_xdgDataHome).DesktopEntryPath(
                                QString::fromUtf16(platform::CXdgFileTypes::kTypeId)))) {
        // No registration at all: this is the user's first start. The file type belongs to the
        // user here, so it is written now instead of asking for a "/register" run.
        LocalRegisterShellFileTypes();
        r = CheckRegistry(registered);
    }
    if (r < 0) {
        const QString main = QStringLiteral("A program működéséhez szükséges nyilvántartó bejegyzések hibásak vagy hiányoznak!");
        if (registerMode) {
            ShowSplash(false);
            TaskDialog(nullptr, m_appTitle, main, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON,
                       QStringLiteral("Futtassa le a programot újra \"/register\" kapcsolóval,\nés adminisztrátori jogosulsággal!"));
            return false;
        }
        // A program started from a network path goes on without the question, even with faulty
        // entries.
        if (!Settings().OnNetworkPath()) {
            int answer = RememberedAnswer(kShellRegistrationAnswer, 0);
            if (answer == 0) {
                ShowSplash(false);
                bool ticked = false;
                answer = TaskDialog(nullptr, m_appTitle, main, 0, platform::TD_ERROR_ICON, {}, kDoNotShowAgainTextId,
                                    &ticked,
                                    {{6, QStringLiteral("Folytatja a program futtatását")},
                                     {7, QStringLiteral("Újraindítja a programot \"/register\" kapcsolóval\n"
                                                        "(adminisztrátori jogosulság szükséges)")}});
                // Only a real choice is remembered. A box that was cancelled or gave 0 leaves
                // nothing behind, even when ticked, and the next start asks again.
                if (ticked && answer != 0 && answer != platform::IDCANCEL)
                    RememberAnswer(kShellRegistrationAnswer, answer);
            }
            if (answer == 7)
                return false;
            ShowSplash(true);
        }
    }
    // These templates come last, so they are missing whenever the registration step has ended the
    // start.
    m_templates.Add(203, 203);
    m_templates.Add(204, 129);
    m_templates.Add(137, 137);
    return true;
}

// ---- application services ----

void CKvrEditorApp::AddTempFile(const QString& path)
{
    // This object's own registry goes first, then the application services. With neither, the path
    // is not recorded and the exit clean-up will not know of the file.
    if (m_tempFiles)
        m_tempFiles->Add(path);
    else if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(path);
}

void CKvrEditorApp::DeleteTempFiles(bool atExit)
{
    // The files in the shared temporary folder stay while another copy runs on it.
    if (m_tempFiles)
        theConfig.DeleteTempFiles(*m_tempFiles, atExit);
}

// While a splash is up it gets the text, afterwards the main window's status bar does. The bar has
// one line, so a line break turns into " -": "A\nB" is shown as "A -B". It touches widgets and
// belongs to the main thread; other threads use PostStatusText.
void CKvrEditorApp::SetStatusText(const QString& text)
{
    if (m_splash && m_splash->Window()) {
        m_splash->Window()->SetStatusText(text);
        return;
    }
    if (!m_mainWindow)
        return;
    if (QStatusBar* bar = m_mainWindow->findChild<QStatusBar*>())
        bar->showMessage(QString(text).replace(QLatin1Char('\n'), QStringLiteral(" -")));
}

void CKvrEditorApp::PostStatusText(const QString& text)
{
    PostTexts(platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT")), {text});
}

// The message carries only a number, so the texts are parked under an id that travels as wParam,
// and the receiver collects them with TakeTexts. When the post fails nobody will collect them, so
// they are taken back here.
bool CKvrEditorApp::PostTexts(int message, const QStringList& texts)
{
    const std::uintptr_t id = platform::PutPostedTexts(texts);
    if (platform::CMainThreadMessages::Instance().Post(message, id, 0))
        return true;
    platform::TakePostedTexts(id);
    return false;
}

QStringList CKvrEditorApp::TakeTexts(std::uintptr_t wParam)
{
    return platform::TakePostedTexts(wParam);
}

void CKvrEditorApp::InstallShellHandlers()
{
    auto& messages = platform::CMainThreadMessages::Instance();
    m_shellCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT")),
                                                [this](std::uintptr_t wParam, std::intptr_t) {
                                                    // value(0) gives an empty text when the list is
                                                    // empty, where indexing would fail.
                                                    SetStatusText(TakeTexts(wParam).value(0));
                                                }));
    m_shellCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_CONFIGLISTERROR")),
                                                [this](std::uintptr_t, std::intptr_t) { OnConfigListError(); }));
    // Creates the settings if nothing has asked for them yet. The provider keeps the bare pointer,
    // which is why ShellDestruct clears it.
    CAppSettings* settings = &Settings();
    CXmlChecker::SetShowWarningProvider([settings] { return settings->Flag(CAppSettings::optShowWarning); });
    // Dialogs that open beside a field keep inside the main window.
    SetMainWorkRectProvider([this] { return MainFrame() ? MainFrame()->GetWorkRect() : QRect(); });
}

// Reached through RM_CONFIGLISTERROR, so the box opens on the main thread whichever thread posted
// the error.
void CKvrEditorApp::OnConfigListError()
{
    TaskDialog(nullptr, m_appTitle, theConfig.ConfigErrorText(), platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

// True on every path, because a start without a splash is no error. m_splash is set only once the
// splash has started; until then ShowSplash does nothing and status texts go to the status bar.
bool CKvrEditorApp::CreateSplash()
{
    CTraceScope scope(u"CKvrEditorApp::CreateSplash");
    CloseSplash();
    auto splash = std::make_unique<CSplashThread>();
    // A reference: the defaults filled in below stay in the configuration, and a later call finds
    // them there.
    CConfig::StartScreenStyle& style = theConfig.m_StartScreen;
    // The configuration's second text names a picture file; without one the built-in picture.
    if (!style.text2.isEmpty() && QFileInfo::exists(style.text2))
        splash->SetBitmapFile(style.text2);
    else
        splash->SetBitmapResource(319);
    // Without a configured text the version is drawn at x 260, y 84 in a field 71 wide and 10
    // high. The display time is not part of these defaults and comes from the configuration either
    // way.
    if (style.text.isEmpty()) {
        style.text = GetVersion(1);
        style.values[0] = 260;
        style.values[1] = 84;
        style.values[2] = 71;
        style.values[3] = 10;
        style.textColor = 0x061844; // RGB(6, 24, 68)
    }
    CSplashWnd* wnd = splash->Window();
    wnd->SetVersionRect(QRect(style.values[0], style.values[1], style.values[2], style.values[3]));
    wnd->SetVersionText(style.text);
    wnd->SetTextColor(QColor::fromRgb(style.textColor));
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    wnd->SetVersionFont(font);
    wnd->SetDisplayTime(style.value);
    // A picture that cannot be loaded gives no splash; the start goes on without it.
    if (!splash->Start())
        return true;
    m_splash = std::move(splash);
    return true;
}

// Does nothing without a splash, so code about to open a box can hide it without testing first.
void CKvrEditorApp::ShowSplash(bool show)
{
    if (m_splash)
        m_splash->Show(show);
}

void CKvrEditorApp::CloseSplash()
{
    // May be called repeatedly: the worker's report, ExitInstance and ShellDestruct can each find
    // the splash already gone.
    if (m_splash) {
        m_splash->Close();
        m_splash.reset();
    }
}

QString CKvrEditorApp::CreateGuidString()
{
    // 36 characters with hyphens, in lower case and without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::unique_ptr<QPrinter> CKvrEditorApp::ChangeDevMode(const QString& printerName, int orientation)
{
    CTraceScope scope(u"CKvrEditorApp::ChangeDevMode");
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    // An unknown or empty printer name gives null, which the caller must test for. Otherwise the
    // caller owns the new printer; orientation 1 means landscape and any other value portrait.
    if (info.isNull() || printerName.isEmpty())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info);
    printer->setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

void CKvrEditorApp::LoadIcons()
{
    CTraceScope scope(u"CKvrEditorApp::LoadIcons");
    QMimeDatabase mimes;
    QStringList extensions{QStringLiteral("pdf"), QStringLiteral("html")};
    if (theConfig.m_bWordAvailable)
        extensions.insert(1, QStringLiteral("doc"));
    for (const QString& ext : extensions) {
        // MatchExtension judges by the name alone, so "x.pdf" need not exist. If the theme has no
        // icon for the exact type, the one of its general kind is used.
        const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
        m_icons[ext] = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
}

QIcon CKvrEditorApp::FileTypeIcon(const QString& extension) const
{
    // The keys are lower case and have no dot: "PDF" finds the icon, ".pdf" does not. An unknown
    // extension, or "doc" when Word was missing at loading, gives an empty icon.
    auto it = m_icons.find(extension.toLower());
    return it == m_icons.end() ? QIcon() : it->second;
}

void CKvrEditorApp::ShowDeletedRovatNotice(bool schemaNote)
{
    // Shown only if the checker really skipped something marked for deletion and the user has not
    // switched the notice off.
    if (!theXmlChecker.m_bSkippedDeleted || !IsMessageShown(kShellDeletedNoticeFlag))
        return;
    const QString content =
        schemaNote ? QStringLiteral("A séma ellenőrzésénél a program nem tesz különbséget a törölt és nem törölt "
                                    "rovatok között, ezért a törölt rovatok esetleges sémahibáit is megjeleníti!")
                   : QString();
    TaskDialogShowFlag(kShellDeletedNoticeFlag, nullptr, m_appTitle,
                       QStringLiteral("A törlésre kijelölt rovat(ok) tartalmi ellenőrzését a program kihagyja!"),
                       platform::TDCBF_OK_BUTTON, platform::TD_WARNING_ICON, content);
}

// ---- common database ----

bool CKvrEditorApp::InitDatabase(bool registerMode)
{
    // The callback lets the database code take the splash away before it puts a question to the
    // user.
    CCommonDbContext context{m_computerName, m_userName, [this] { ShowSplash(false); }};
    // Folder and file are chosen separately: a value set on this object goes first, the
    // configuration's fills in for an empty one.
    const QString folder = m_commonDbFolder.isEmpty() ? theConfig.m_strCommonDbDir : m_commonDbFolder;
    const QString file = m_commonDbFile.isEmpty() ? theConfig.m_strCommonDbFile : m_commonDbFile;
    return InitCommonDatabase(folder, file, registerMode, context);
}

void CKvrEditorApp::DisconnectDatabase()
{
    // Chosen as in InitDatabase, so the same file is left that was joined. It reads the
    // configuration, so ExitInstance calls it before theConfig.Exit().
    const QString file = m_commonDbFile.isEmpty() ? theConfig.m_strCommonDbFile : m_commonDbFile;
    DisconnectCommonDatabase(file, m_computerName, m_userName);
}

// ---- second start ----

void CKvrEditorApp::OnHandOver(const QString& commandLine, const QString& workingFolder)
{
    CTraceScope scope(u"CKvrEditorApp::OnHandOver", u"Params: %s", commandLine);
    // The window comes forward first, restored if minimised, so that the file and any question
    // about it open in front of the user.
    if (m_mainWindow) {
        if (m_mainWindow->isMinimized())
            m_mainWindow->showNormal();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    // Posted, so this call returns to the instance checker without waiting for the file to open.
    // OnSendCommandLine takes the texts by position: the command line first, then the folder.
    PostTexts(platform::RegisterNamedMessage(QStringLiteral("RM_SENDCOMMANDLINE")), {commandLine, workingFolder});
}
