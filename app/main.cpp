// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "core/Trace.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    // The trace is switched on only by the program's own command line (--trace, --trace-host=,
    // --trace-file[=]); nothing else turns it on.
    SetupTraceFromArguments(QApplication::arguments());

    CGuiAppServices services;
    platform::SetAppServices(&services);
    QApplication::setApplicationDisplayName(services.DisplayName());
    CKvrEditorApp kvrApp(services.Profile(), services.DisplayName());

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
    platform::SetAppServices(nullptr);
    return rc;
}
