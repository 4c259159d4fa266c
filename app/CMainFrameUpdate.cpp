// The main window's handling of the update check's answer: "no newer version" when the user
// asked, else the offer of the newer installer, a remembered refusal, and the download.

#include "app/CMainFrame.h"

#include "app/CKvrEditorApp.h"
#include "integrations/http/OnlineUpdate.h"
#include "core/Trace.h"
#include "platform/ProfileStore.h"
#include "widgets/CXTaskDialog.h"

#include <QDialog>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <sys/vfs.h>

namespace {

// True when the file lies on a file system of another machine (NFS, SMB/CIFS, AFS, Coda, 9P).
bool UpdateOnNetworkFileSystem(const QString& path)
{
    struct statfs info {};
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x01021997UL: // 9P
        return true;
    default:
        return false;
    }
}

// The installer's file name: the link's last path component (query and fragment left out).
QString UpdateLinkFileName(const QString& link)
{
    const QString path = QUrl(link).path();
    const QString source = path.isEmpty() ? link : path;
    const qsizetype cut = std::max(source.lastIndexOf(u'/'), source.lastIndexOf(u'\\'));
    return source.mid(cut + 1);
}

} // namespace

int CMainFrame::OnOnlineUpdatePath(std::uintptr_t wParam, std::intptr_t lParam)
{
    CTraceScope scope(u"CMainFrame::OnOnlineUpdatePath");
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    const QStringList texts = CKvrEditorApp::TakeTexts(wParam);
    const QString link = texts.value(0);
    const bool failed = texts.value(1) == QStringLiteral("2");
    TracePrint(u"strLink = \"%s\"", link);
    if (!app)
        return 0;
    app->m_updateCheckStarted = false;
    // The worker ends right after posting; one that does not within a second is left alone and
    // its answer dropped.
    auto* helper = reinterpret_cast<OnlineUpdateHelper*>(lParam);
    if (helper && !helper->WaitThread(0, 1000))
        return 0;
    if (IsClosing())
        return 0;
    if (link.isEmpty()) {
        if (app->m_manualUpdate.exchange(false))
            app->TaskDialog(this, app->AppTitle(),
                            failed ? QStringLiteral("Nem sikerült ellenőrizni, van-e újabb verzió.")
                                   : QStringLiteral("Nincs újabb verzió ehhez a programhoz!"),
                            platform::TDCBF_CLOSE_BUTTON, failed ? platform::TD_WARNING_ICON : platform::TD_INFORMATION_ICON);
        return 0;
    }
    const QString section = QStringLiteral("LocalSettings3\\OnlineUpdate");
    const QString fileName = UpdateLinkFileName(link);
    const QString declined = app->Profile().GetProfileString(section, QStringLiteral("Setup"));
    if (app->m_manualUpdate || declined.compare(fileName, Qt::CaseInsensitive) != 0) {
        const QString program = app->ProgramPath();
        const bool network = app->m_networkPathProbe ? app->m_networkPathProbe(program) : UpdateOnNetworkFileSystem(program);
        bool ticked = false;
        const int answer = app->TaskDialog(
            this, app->AppTitle(), QStringLiteral("A programnak egy újabb verziója\náll rendelkezésre!"), 0,
            kProgramIconId, QStringLiteral("Frissíti a programot?"), 59670, &ticked,
            {{1, QStringLiteral("&Egyéni telepítés\nA program frissítése")},
             {2, QStringLiteral("&Hálózatos telepítés\nKérjük, értesítse a rendszergazdát!")}},
            network ? 2 : 1);
        if (answer == 1) {
            statusBar()->showMessage(QStringLiteral("Frissités letöltése elindult!"));
            const int result = app->m_downloadDialog
                ? app->m_downloadDialog(helper, link)
                : int(QDialog::Rejected);
            if (result == QDialog::Accepted)
                QTimer::singleShot(0, this, [this] { close(); });
        } else if (ticked) {
            app->Profile().WriteProfileString(section, QStringLiteral("Setup"), fileName);
        }
    }
    app->m_manualUpdate = false;
    return 0;
}
