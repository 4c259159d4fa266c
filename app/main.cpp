// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    // Qt's own menus and dialogs speak the program's language.
    CKvrEditorApp::InstallQtTranslations();
    CGuiAppServices services;
    CKvrEditorApp kvrApp(services);
    int rc = 1;
    if (kvrApp.InitInstance())
        rc = QApplication::exec();
    return kvrApp.ExitInstance(rc);
}
