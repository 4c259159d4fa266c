// The application's automation service: registered on the session bus once the main frame
// exists, removed at exit.
#include "app/CKvrEditorApp.h"

#include "app/CAppHostLink.h"
#include "app/CMainFrame.h"
#include "app/CQuillonApplication.h"
#include "core/Trace.h"

#include <QCoreApplication>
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
    // Started by the bus for a host: once no host holds an object any more, a window that was
    // never shown and no open document mean nobody uses the program, which then ends as after
    // the members' Close.
    if (m_cmdInfo.runAutomation)
        automation->SetEndWhenUnused([this] {
            CMainFrame* frame = MainFrame();
            if (frame && frame->close())
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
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
