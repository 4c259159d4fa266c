/*
 * Answers the frame's help command by resolving the program folder, checking that the help file is
 * there and passing it to the desktop. The installed command target calls ShowProgramHelp, which
 * reports failures through HelpMessage. A failure can show at once or arrive later through a
 * callback, so both closures hold the frame in a QPointer.
 */
#include "app/HelpCommand.h"

#include "app/CGuiAppServices.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "platform/AppServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

void HelpMessage(CMainFrame* frame, const QString& content, const QString& folder)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.owner = frame;
    params.title = services->DisplayName();
    params.mainInstruction = QStringLiteral("A súgó nem nyitható meg.");
    params.content = content;
    params.expandedText = QDir::toNativeSeparators(folder);
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_INFORMATION_ICON;
    services->TaskDialog(params);
}

} // namespace

bool ShowProgramHelp(CMainFrame* frame, const QString& programFolder)
{
    QString folder = programFolder;
    // Strips closing slashes, so "/opt/app//" becomes "/opt/app"; the size test leaves a lone "/"
    // as it is.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    const QString name = QString::fromUtf16(kHelpFileName);
    const QString path = folder + u'/' + name;
    TracePrint(u"Help file: %s", path);
    const QString where = QStringLiteral("\nMappa: %1").arg(folder);
    if (!QFileInfo(path).isFile()) {
        HelpMessage(frame, QStringLiteral("A súgófájl (%1) nem található a program mappájában.").arg(name) + where,
                    folder);
        return false;
    }
    // The callback can run after this function has returned, so it owns copies of its strings and
    // a guarded frame pointer.
    QPointer<CMainFrame> guard(frame);
    auto failed = [guard, name, where, folder] {
        HelpMessage(guard, QStringLiteral("Ezen a gépen nincs program, amely megnyitná a súgófájlt (%1).").arg(name) + where,
                    folder);
    };
    // Only CGuiAppServices takes the failure callback; other services give just the immediate
    // result, and having no services counts as not started.
    auto* services = dynamic_cast<CGuiAppServices*>(platform::AppServices());
    const bool started = services ? services->OpenWithDesktop(path, failed)
                                  : platform::AppServices() && platform::AppServices()->OpenWithDesktop(path);
    if (!started)
        failed();
    return started;
}

void InstallHelpCommand(CMainFrame& frame)
{
    QPointer<CMainFrame> guard(&frame);
    frame.AddCommandTarget([guard](int id) {
        // Returning false leaves other command ids to the frame's own handling.
        if (id != CMainFrame::kCmdHelp || !guard)
            return false;
        platform::CWaitCursorScope wait;
        const QString folder = theConfig.m_strProgramDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                    : theConfig.m_strProgramDir;
        ShowProgramHelp(guard, folder);
        return true;
    });
}
