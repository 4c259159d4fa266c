/*
 * Connects the host link and the main frame to two outside programs through small callbacks.
 * Requests to the older document program pass to the Fenrow functions with a hook that raises the
 * window; manager commands pass to CCommService, whose library exceptions end here as a false
 * result. StartDocumentManager reads the settings, signs in and gives the frame its command;
 * StopDocumentManager takes that command back before the shutdown.
 */
#include "app/OutsidePrograms.h"

#include "app/CAppHostLink.h"
#include "app/CMainFrame.h"
#include "core/Trace.h"
#include "integrations/fenrow/FenrowLink.h"
#include "integrations/sarnet/CCommService.h"
#include "integrations/sarnet/PDLL.h"
#include "integrations/sarnet/SarnetSession.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QPointer>

namespace {

// The QPointer turns null when the frame is destroyed, so a request that ends later skips the
// raising.
FenrowLinkOptions OutsideFenrowOptions(const QPointer<CMainFrame>& frame)
{
    FenrowLinkOptions options;
    options.afterRequest = [frame] {
        if (frame)
            frame->SetToForeground();
    };
    return options;
}

// A command of the manager; its library's errors are traced and count as failure.
bool OutsideManagerExecute(int code, const QString& parameters, QString* reply)
{
    if (!CKvrSarnetDll::Instance().IsLoaded())
        return false;
    try {
        return CCommService::Instance().Execute(code, &parameters, reply);
    } catch (const CDllException& e) {
        TracePrint(u"%s", e.Text());
        return false;
    }
}

// The library's error text, shown to the user who chose to open from the manager.
void OutsideTellManagerError(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    services->TaskDialog(params);
}

} // namespace

void InstallFenrowLink(CAppHostLink& link, CMainFrame* frame)
{
    const QPointer<CMainFrame> window(frame);
    link.SetExchanger([window](const QString& blockText, const QString& command, QString& answer) {
        return FenrowExchange(blockText, command, answer, OutsideFenrowOptions(window));
    });
    link.SetRequester([window](const QString& command, QString* reply) {
        return FenrowRequest(command, reply, OutsideFenrowOptions(window));
    });
}

bool StartDocumentManager(CAppHostLink& link, CMainFrame& frame, const platform::CProfileStore& profile,
                          const QString& installFolder)
{
    // Can be set before the library is loaded, because both callbacks test IsLoaded on every call.
    link.SetManager([] { return CKvrSarnetDll::Instance().IsLoaded(); }, &OutsideManagerExecute);
    SarnetSettings settings;
    // Only the program's own folder: a library from anywhere else would run with the user's rights.
    settings.libraryFolder = installFolder;
    const QString section = QStringLiteral("Sarnet");
    settings.serverFolder = profile.GetProfileString(section, QStringLiteral("ServerFolder"));
    settings.account = profile.GetProfileString(section, QStringLiteral("Account"));
    settings.domainPrefix = profile.GetProfileString(section, QStringLiteral("DomainPrefix"));
    CKvrSarnetDll& dll = CKvrSarnetDll::Instance();
    const bool signedIn = SarnetStartup(dll, settings, quint64(frame.winId()),
                                        SarnetUserName(SarnetLoginName(), settings.domainPrefix));
    // Depends on the loaded library, not on signedIn: after a failed sign-in the command is still
    // there, and an error it raises is shown to the user.
    if (dll.IsLoaded()) {
        frame.SetManagerCommand([](int code, const QString& argument, QString& reply) {
            if (!CKvrSarnetDll::Instance().IsLoaded())
                return false;
            try {
                return CCommService::Instance().Execute(code, &argument, &reply);
            } catch (const CDllException& e) {
                OutsideTellManagerError(e.Text());
                return false;
            }
        });
    }
    return signedIn;
}

void StopDocumentManager(CMainFrame* frame)
{
    // The command goes first, so the frame cannot start a manager call during the shutdown. A null
    // frame skips only this step.
    if (frame)
        frame->SetManagerCommand(nullptr);
    SarnetShutdown(CKvrSarnetDll::Instance());
}
