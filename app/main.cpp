// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CMainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));

    CGuiAppServices services;
    platform::SetAppServices(&services);
    QApplication::setApplicationDisplayName(services.DisplayName());

    int rc = 0;
    {
        CMainFrame frame(services.DisplayName());
        services.SetMainWindow(&frame);
        frame.show();
        rc = QApplication::exec();
        services.SetMainWindow(nullptr);
    }
    platform::SetAppServices(nullptr);
    return rc;
}
