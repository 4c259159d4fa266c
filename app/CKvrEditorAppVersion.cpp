// The application's version texts, the update search, the online log-in and log-out, and the
// offer to convert the older document program's documents.

#include "app/CKvrEditorApp.h"

#include "app/CAppSettings.h"
#include "app/CCopyFromFenrowDlg.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"
#include "integrations/online/CLoginDlg.h"
#include "integrations/online/CNorvikWq.h"
#include "platform/Document.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CModuleVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kFirstTimeQuestion = QStringLiteral("Akarja korábbi dokumentációit az új rendszerbe konvertálni?");
const QString kFirstTimeContent = QStringLiteral(
    "Ha a korábban kitöltött nyomtatványokat használni óhajtja az új programban, válassza az \"Igen\" gombot. "
    "Ebben az esetben a dokumentumait konvertálhatja az új rendszerbe úgy, hogy azok továbbra is változatlan "
    "formában megmaradnak.\nHa nem akarja most konvertálni a meglévő dokumentumait, a későbbiek során bármikor "
    "van lehetősége arra, hogy használja korábbi nyomtatványait, ha a \"Segítség/Dokumentumok az Morvaneból\" "
    "menüpontot választja.");

// The messages the start-up worker hands to the main thread.
int VersionFirstTimeMessage()
{
    static const int id = platform::RegisterNamedMessage(QStringLiteral("RM_FIRSTTIMEPROCESS"));
    return id;
}

int VersionStartCheckMessage()
{
    static const int id = platform::RegisterNamedMessage(QStringLiteral("RM_STARTUPDATECHECK"));
    return id;
}

} // namespace

QString CKvrEditorApp::VersionText(const QString& productVersion, const QString& specialBuild, int mode)
{
    QString text = productVersion;
    text.replace(u',', u'.');
    text.remove(u' ');
    if (text.isEmpty())
        return {};
    if (mode == 0) {
        const qsizetype dot = text.lastIndexOf(u'.');
        if (dot >= 0)
            text.truncate(dot);
    } else if (mode == 2) {
        text += u'.' + specialBuild;
    }
    return text;
}

QString CKvrEditorApp::GetVersion(int mode, const QString& executable) const
{
    CTraceScope scope(u"CKvrEditorApp::GetVersion");
    const QString self = ProgramPath();
    const bool own = executable.isEmpty() || QFileInfo(executable).canonicalFilePath() == QFileInfo(self).canonicalFilePath();
    if (own)
        return GetVersion(mode);
    // Another program has no version resource here: its registration records its version.
    QString registered;
    QString registeredVersion;
    if (const_cast<CKvrEditorApp*>(this)->CheckRegistry(registered, &registeredVersion) < 0 || registered.isEmpty())
        return {};
    if (QFileInfo(registered).absoluteFilePath() != QFileInfo(executable).absoluteFilePath())
        return {};
    return VersionText(registeredVersion, QString(), mode);
}

QString CKvrEditorApp::ProgramFolder() const
{
    if (!m_programFolder.isEmpty())
        return m_programFolder;
    return QFileInfo(ProgramPath()).absolutePath();
}

QString CKvrEditorApp::FindUpdateOfferFile(const QString& folder) const
{
    const QString where = folder.isEmpty() ? ProgramFolder() : folder;
    QStringList names;
    CIOFindFile finder;
    finder.InitW(where, QStringLiteral("*.ini"));
    QString path;
    QString name;
    bool isFolder = false;
    while (finder.NextString(path, name, isFolder) == 0)
        if (!isFolder && name.size() >= 12 && name.right(12).compare(QStringLiteral("_version.ini"), Qt::CaseInsensitive) == 0)
            names << path;
    // The folder's listing order is the file system's: the first by name is "the first".
    std::sort(names.begin(), names.end());
    return names.value(0);
}

void CKvrEditorApp::SearchNewVersion()
{
    CTraceScope scope(u"CKvrEditorApp::SearchNewVersion");
    if (m_designer)
        return;
    const QString offer = FindUpdateOfferFile();
    if (offer.isEmpty())
        return;
    TracePrint(u"Start OnlineUpdateHelper.KvrCheckOnlineUpdate");
    m_updateCheckStarted = true;
    // The check is started on the main thread: it is given the main window.
    PostTexts(VersionStartCheckMessage(), {offer});
}

bool CKvrEditorApp::CanRefresh() const
{
    return !m_designer && m_origin == eDocOriginSystem && !m_updateCheckStarted && !FindUpdateOfferFile().isEmpty();
}

void CKvrEditorApp::OnAppRefresh()
{
    const QString offer = FindUpdateOfferFile();
    if (m_designer || offer.isEmpty())
        return;
    m_manualUpdate = true;
    m_updateCheckStarted = true;
    if (m_startOnlineUpdateCheck)
        m_startOnlineUpdateCheck(offer, m_mainWindow, theConfig.m_strProgramDir);
}

bool CKvrEditorApp::FirstTimeProcess()
{
    CTraceScope scope(u"CKvrEditorApp::FirstTimeProcess");
    if (m_profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("FenrowConvert"), 1) == 0)
        return false;
    if (!QFileInfo::exists(ProgramFolder() + QStringLiteral("/Fenrow.ini")))
        return false;
    // The worker never waits for the user: the question is asked on the main thread.
    return PostTexts(VersionFirstTimeMessage(), {});
}

bool CKvrEditorApp::AskFirstTimeConversion()
{
    const int answer = TaskDialog(nullptr, m_appTitle, kFirstTimeQuestion,
                                  platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON,
                                  platform::TD_INFORMATION_ICON, kFirstTimeContent);
    m_profile.WriteProfileInt(CAppSettings::Section(), QStringLiteral("FenrowConvert"), 0);
    if (answer != platform::IDYES)
        return false;
    if (m_copyFromFenrowDialog)
        m_copyFromFenrowDialog(Settings().Flag(CAppSettings::optRefreshCheck), m_mainWindow);
    else
        (new CCopyFromFenrowDlg(Settings().Flag(CAppSettings::optRefreshCheck), m_mainWindow))->ShowModeless();
    return true;
}

// ---- log-in and log-out

namespace {

// The framework's "save all modified" and a close of every document without asking: false
// when the user kept a document.
bool VersionCloseAllDocuments(CMainFrame* frame)
{
    if (!frame)
        return true;
    for (CChildFrame* child : frame->Children())
        if (platform::CDocument* doc = child->Document(); doc && !doc->SaveModified())
            return false;
    // Closed and destroyed now, not after the log-in dialog's own event loop: each document's
    // page on the navigation bar goes with its window.
    for (CChildFrame* child : frame->Children()) {
        if (platform::CDocument* doc = child->Document())
            doc->SetModifiedFlag(false);
        child->SetCloseWithoutAsking(true);
        child->close();
        delete child;
    }
    return true;
}

} // namespace

void CKvrEditorApp::OnAppLogin()
{
    CTraceScope scope(u"CKvrEditorApp::OnAppLogin");
    if (!VersionCloseAllDocuments(m_frame.get()))
        return;
    const int result = m_onlineLogin ? m_onlineLogin(m_mainWindow) : RunOnlineLoginCommand(m_mainWindow);
    bool reloaded = true;
    if (result == 0) {
        DeleteTempFiles();
        LoadSettings(true);
        theConfig.InitFeatures();
        reloaded = theConfig.ProcessList() == 0;
        if (reloaded && m_onlineIndexHtml)
            m_onlineIndexHtml();
    }
    CloseSplash();
    if (m_frame)
        m_frame->UpdateCaptionAndSearchBox();
    // A cancelled dialog and a refused connection (the client showed its messages) lead back to
    // the contents page like a log-in; a failed reload gets the error box.
    if (reloaded) {
        if (m_frame)
            m_frame->OnOpenContents();
    } else {
        TaskDialog(nullptr, m_appTitle,
                   QStringLiteral("A program működéséhez szükséges konfigurációt nem sikerült beállítani!"),
                   platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON, QStringLiteral("Indítsa újra a programot!"));
    }
}

bool CKvrEditorApp::CanLogout() const
{
    return theNorvikWq.m_loggedIn && !(m_localLegalDbInstalled && m_localLegalDbInstalled());
}

void CKvrEditorApp::OnAppLogout()
{
    CTraceScope scope(u"CKvrEditorApp::OnAppLogout");
    if (!VersionCloseAllDocuments(m_frame.get()))
        return;
    if (m_onlineLogout)
        m_onlineLogout();
    else
        RunOnlineLogOutCommand();
    DeleteTempFiles();
    LoadSettings(true);
    theConfig.InitFeatures();
    if (theConfig.ProcessList() == 0) {
        // The start-up worker's work, here on the main thread: its messages arrive afterwards
        // and open the contents page.
        JoinStartupWorker();
        m_refreshCheck = Settings().Flag(CAppSettings::optRefreshCheck);
        StartupWorkerProc(eDocOriginSystem);
    }
    CloseSplash();
    if (m_frame)
        m_frame->UpdateCaptionAndSearchBox();
}

// ---- the main thread's side of the worker's requests

void CKvrEditorApp::InstallVersionHandlers()
{
    auto& messages = platform::CMainThreadMessages::Instance();
    m_versionCookies.push_back(messages.Subscribe(VersionFirstTimeMessage(), [this](std::uintptr_t wParam, std::intptr_t) {
        TakeTexts(wParam);
        // After a No the update search follows, as it would have after no offer at all.
        if (!AskFirstTimeConversion() && m_refreshCheck)
            SearchNewVersion();
    }));
    m_versionCookies.push_back(messages.Subscribe(VersionStartCheckMessage(), [this](std::uintptr_t wParam, std::intptr_t) {
        const QString offer = TakeTexts(wParam).value(0);
        if (!offer.isEmpty() && m_startOnlineUpdateCheck)
            m_startOnlineUpdateCheck(offer, m_mainWindow, theConfig.m_strProgramDir);
    }));
    m_versionCookies.push_back(messages.Subscribe(platform::RegisterNamedMessage(QStringLiteral("RM_ONLINEUPDATEPATH")),
                                                  [this](std::uintptr_t wParam, std::intptr_t lParam) {
                                                      if (m_frame)
                                                          m_frame->OnOnlineUpdatePath(wParam, lParam);
                                                      else
                                                          TakeTexts(wParam);
                                                  }));
    m_firstTimeProcess = [this] { return FirstTimeProcess(); };
    m_searchNewVersion = [this] { SearchNewVersion(); };
}

void CKvrEditorApp::RemoveVersionHandlers()
{
    auto& messages = platform::CMainThreadMessages::Instance();
    for (int cookie : m_versionCookies)
        messages.Unsubscribe(cookie);
    m_versionCookies.clear();
}
