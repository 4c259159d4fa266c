#include "app/CGuiAppServices.h"

#include "app/CKvrEditorApp.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

// Names of the platform layer used here (declared one by one: the unity build must not see
// the whole namespace, whose origin codes share their names with the shell's).
using platform::CProfileStore;
using platform::TaskDialogAnswer;
using platform::TaskDialogParams;
using platform::TaskDialogButton;
using platform::IDCANCEL;
using platform::IDOK;
using platform::CMainThreadMessages;

CGuiAppServices::CGuiAppServices()
    : m_profile(CProfileStore::DefaultPath())
{
}

CGuiAppServices::~CGuiAppServices()
{
    m_tempFiles.DeleteAll();
}

QString CGuiAppServices::DisplayName() const
{
    return QStringLiteral("Quillon");
}

QString CGuiAppServices::ProgramName() const
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("quillon") : QFileInfo(path).completeBaseName();
}

void CGuiAppServices::PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    CMainThreadMessages::Instance().Post(message, wParam, lParam);
}

void CGuiAppServices::SetStatusText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" -")).replace(u'\n', QStringLiteral(" -"));
    QPointer<QMainWindow> frame = qobject_cast<QMainWindow*>(m_mainWindow);
    if (!frame)
        return;
    QMetaObject::invokeMethod(frame, [frame, shown] {
        if (frame)
            frame->statusBar()->showMessage(shown);
    }, Qt::AutoConnection);
}

void CGuiAppServices::SetWaitCursor(bool wait)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Every message box of the program is the program's own task dialog, through the application
// object when it exists.
TaskDialogAnswer CGuiAppServices::TaskDialog(const TaskDialogParams& params)
{
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        return app->TaskDialog(params);
    TaskDialogParams p = params;
    if (p.title.isEmpty())
        p.title = DisplayName();
    return CKvrEditorApp::ShowTaskDialog(p, m_mainWindow);
}

bool CGuiAppServices::OpenWithDesktop(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    const QString lower = pathOrUrl.left(8).toLower();
    QUrl url;
    if (lower.startsWith(QStringLiteral("http:")) || lower.startsWith(QStringLiteral("https:")))
        url = QUrl(pathOrUrl, QUrl::StrictMode);
    else if (lower.startsWith(QStringLiteral("www.")))
        url = QUrl(QStringLiteral("https://") + pathOrUrl, QUrl::StrictMode);
    else if (QFileInfo(pathOrUrl).isFile())
        url = QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
