#include "app/CGuiAppServices.h"

#include "app/CKvrEditorApp.h"
#include "core/Trace.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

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
    // An opener still running reports to nobody any more.
    for (const QPointer<QProcess>& opener : m_openers)
        if (opener)
            QObject::disconnect(opener, nullptr, nullptr, nullptr);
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
    return OpenWithDesktop(pathOrUrl, {});
}

namespace {

// The file or address as the failure message names it: a path elided in its middle so that the
// box stays narrow; the whole of it goes into the expanded text.
QString DesktopShownName(const QString& text)
{
    constexpr qsizetype kShown = 80;
    if (text.size() <= kShown)
        return text;
    return text.left(kShown / 2 - 1) + QStringLiteral("…") + text.right(kShown / 2 - 1);
}

} // namespace

void CGuiAppServices::ReportDesktopFailure(const QString& target, bool isFile)
{
    TaskDialogParams params;
    params.owner = m_mainWindow;
    params.title = DisplayName();
    params.icon = platform::TD_WARNING_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    if (isFile) {
        params.mainInstruction = QStringLiteral("A fájlt nem sikerült megnyitni.");
        params.content = QStringLiteral("Ezen a gépen nincs program, amely megnyitná ezt a fájlt:\n%1\n\n"
                                        "Telepítsen programot az ilyen típusú fájlokhoz, vagy nyissa meg "
                                        "a fájlt egy másik géppel.")
                             .arg(DesktopShownName(QFileInfo(target).fileName()));
        params.expandedText = target;
    } else {
        params.mainInstruction = QStringLiteral("A webcímet nem sikerült megnyitni.");
        params.content = QStringLiteral("Ezen a gépen nincs beállítva böngésző, amely megnyitná ezt a címet:\n%1")
                             .arg(DesktopShownName(target));
        params.expandedText = target;
    }
    TaskDialog(params);
}

bool CGuiAppServices::OpenWithDesktop(const QString& pathOrUrl, std::function<void()> onFailure)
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

    // The desktop's opener starts the program the desktop has for the type and ends; its exit
    // says whether there was one. It is watched from the event loop, so the window never waits
    // for it; a failure is told to the user afterwards.
    const bool isFile = url.isLocalFile();
    const QString target = isFile ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    auto* opener = new QProcess(qApp);
    opener->setProgram(m_desktopOpener);
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto failed = std::make_shared<bool>(false);
    auto report = [this, failed, isFile, target, onFailure] {
        if (std::exchange(*failed, true))
            return;
        TracePrint(u"Desktop open failed: %s", target);
        if (onFailure) {
            onFailure();
            return;
        }
        ReportDesktopFailure(target, isFile);
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, report](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             report();
                     });
    // Queued: an opener that cannot start is told from the event loop too, never inside the call.
    QObject::connect(
        opener, &QProcess::errorOccurred, opener,
        [opener, report](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            opener->deleteLater();
            report();
        },
        Qt::QueuedConnection);
    m_openers.erase(std::remove_if(m_openers.begin(), m_openers.end(), [](const QPointer<QProcess>& p) { return !p; }),
                    m_openers.end());
    m_openers.push_back(opener);
    opener->start();
    return true;
}
