// The application's automation service: registered on the session bus once the main frame
// exists, removed at exit.
#include "app/CKvrEditorApp.h"

#include "app/CAppHostLink.h"
#include "app/CQuillonApplication.h"
#include "core/Trace.h"

#include <QDBusConnection>

bool CKvrEditorApp::StartAutomation()
{
    CTraceScope scope(u"CKvrEditorApp::StartAutomation");
    StopAutomation();
    // The session bus only: its callers are this user's programs, and each call is checked again.
    auto automation = std::make_unique<CQuillonAutomation>(QDBusConnection::sessionBus(),
                                                           [this] { return MainFrame(); });
    if (!automation->Register()) {
        TracePrint(u"Automation is not available");
        return false;
    }
    m_automation = std::move(automation);
    CQuillonAutomation::InstallEventSender(HostLinkObject());
    return true;
}

void CKvrEditorApp::StopAutomation()
{
    if (!m_automation)
        return;
    HostLinkObject().SetEventSender({});
    m_automation.reset();
}
