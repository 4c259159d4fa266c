// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "integrations/online/CNorvikWq.h"
#include "patterns/CAddressSplitter.h"
#include "patterns/CSearchPatterns.h"
#include "platform/NamedMessages.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    // The trace is switched on only by the program's own command line (--trace, --trace-host=,
    // --trace-file[=]); nothing else turns it on.
    SetupTraceFromArguments(QApplication::arguments());
    // The program-wide blanks of the regular expressions are set once, here, so that matching
    // never depends on whether an address splitter has been built.
    CSearchPatterns::SetSeparators(CAddressSplitter::kSeparators);

    CGuiAppServices services;
    platform::SetAppServices(&services);
    QApplication::setApplicationDisplayName(services.DisplayName());
    CKvrEditorApp kvrApp(services.Profile(), services.DisplayName());

    // Folders, ini files and the definitions database; the worker fills the lists meanwhile.
    int initResult = theConfig.Init(false);
    if (initResult == 1 && theConfig.Init(true) == 0) {
        // No common settings on this machine yet: the first start does what an installer's
        // registration run does (create the common folders and ini), then starts normally.
        initResult = theConfig.Init(false);
    }
    if (initResult != 0) {
        kvrApp.TaskDialog(nullptr, services.DisplayName(), CConfig::InitErrorMessage(initResult),
                          platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return 1;
    }
    // The online client: settings, remembered login, reply file, journal (the cache is emptied
    // on this first pass only).
    theNorvikWq.Init(true);
    // "-d" starts the program as a document server; Word is probed (and never found here) after it.
    theConfig.m_bDocumentServerMode = QApplication::arguments().contains(QStringLiteral("-d"));
    theConfig.InitFeatures();
    theNorvikWq.Init(false);

    // A broken entry of the built-in configuration reaches the user here, on the main thread.
    auto& messages = platform::CMainThreadMessages::Instance();
    const int configErrorCookie = messages.Subscribe(
        platform::RegisterNamedMessage(QStringLiteral("RM_CONFIGLISTERROR")), [&](std::uintptr_t, std::intptr_t) {
            kvrApp.TaskDialog(nullptr, services.DisplayName(), theConfig.ConfigErrorText(),
                              platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        });

    // Status texts of worker threads: a new QString each, deleted here.
    const int statusTextCookie = messages.Subscribe(
        platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT")), [&](std::uintptr_t wParam, std::intptr_t) {
            std::unique_ptr<QString> text(reinterpret_cast<QString*>(wParam));
            if (text)
                services.SetStatusText(*text);
        });

    int rc = 0;
    {
        CMainFrame frame(services.DisplayName());
        services.SetMainWindow(&frame);
        kvrApp.SetMainWindow(&frame);
        frame.show();
        rc = QApplication::exec();
        kvrApp.SetMainWindow(nullptr);
        services.SetMainWindow(nullptr);
    }
    messages.Unsubscribe(configErrorCookie);
    messages.Unsubscribe(statusTextCookie);
    theNorvikWq.CloseJournal();
    theConfig.Exit();
    platform::SetAppServices(nullptr);
    return rc;
}
