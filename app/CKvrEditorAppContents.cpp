// The contents page, the local legal database and the update check as the application wires
// them: the online client's and the local database's page builders, the update helper, the
// installer download dialog and the update host setting. Each hook a test has set already is
// kept.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/HelpCommand.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "integrations/http/OnlineUpdate.h"
#include "integrations/online/CDownloadDlg.h"
#include "integrations/online/CNorvikWq.h"
#include "legaldb/COffline.h"
#include "platform/ProfileStore.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

extern bool g_bDesignerMode;

namespace {
const QString& ContentsUpdateSection()
{
    static const QString section = QStringLiteral("LocalSettings3\\OnlineUpdate");
    return section;
}
} // namespace

void CKvrEditorApp::InstallContentsServices()
{
    CTraceScope scope(u"CKvrEditorApp::InstallContentsServices");
    // The help file, beside the contents: Súgó, F1 and the toolbar's "?".
    if (CMainFrame* frame = MainFrame())
        InstallHelpCommand(*frame);
    if (!m_updateHelper)
        m_updateHelper = std::make_unique<OnlineUpdateHelper>();
    // The update host: a setting, the built-in https host by default.
    const QString server =
        m_profile.GetProfileString(ContentsUpdateSection(), QStringLiteral("Server"), OnlineUpdateServer()).trimmed();
    if (!server.isEmpty())
        SetOnlineUpdateServer(server);

    theOffline.SetDesignerModeProbe([] { return g_bDesignerMode; });
    theOffline.Init();
    if (!m_offlineIndexHtml)
        m_offlineIndexHtml = [] { return theOffline.ProcessIndexHtml(); };
    if (!m_onlineIndexHtml)
        m_onlineIndexHtml = [] { return theNorvikWq.ProcessIndexHtml(); };
    if (!m_localLegalDbInstalled)
        m_localLegalDbInstalled = [] { return theOffline.FindInstallation(); };
    if (!m_startOnlineUpdateCheck)
        m_startOnlineUpdateCheck = [this](const QString& offer, QWidget* mainWindow, const QString& programFolder) {
            (void)programFolder;
            // The answer comes back as "RM_ONLINEUPDATEPATH" with the helper; a failed start
            // posts nothing, so the running flag is cleared here.
            // The user's own temporary folder (the download's too): the check writes files of
            // fixed names, which the shared one would let any other user plant or read.
            QString folder = theConfig.m_strTempDir;
            if (folder.isEmpty() || !QFileInfo(folder).isDir())
                folder = CMainFrame::WorkingFolder();
            const bool started =
                !folder.isEmpty() && StartOnlineUpdateCheck(*m_updateHelper, offer, mainWindow, folder);
            if (!started) {
                m_updateCheckStarted = false;
                if (m_manualUpdate.exchange(false))
                    TaskDialog(nullptr, m_appTitle, QStringLiteral("Nem sikerült ellenőrizni, van-e újabb verzió."),
                               platform::TDCBF_CLOSE_BUTTON, platform::TD_WARNING_ICON);
            }
            return started;
        };
    if (!m_downloadDialog)
        m_downloadDialog = [this](OnlineUpdateHelper* helper, const QString& link) {
            CDownloadDlg dialog(helper ? helper : m_updateHelper.get(), link, m_mainWindow);
            return dialog.exec();
        };
}

void CKvrEditorApp::RemoveContentsServices()
{
    // The check and the download are waited for (at most 5 s each) before the window goes.
    if (m_updateHelper)
        m_updateHelper->WaitThreads();
    theOffline.Exit();
}
