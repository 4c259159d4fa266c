// quillon: starts the application and shows the main window.
#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/ProgramIcon.h"
#include "core/Trace.h"
#include "integrations/views/WebEngineSandbox.h"
#include "widgets/CBaseRichEditCtrl.h"

#include <QApplication>

// Sanitizer builds: the web engine pairs new and delete of different sizes inside Chromium.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

int main(int argc, char** argv)
{
    // As root the web engine runs only without its sandbox; it reads the switch when it starts.
    const bool sandboxSwitchedOff = PrepareWebEngineSandbox();
    // The web engine shares its OpenGL contexts with the widgets: set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    // The main window and every dialog carry the program's icon.
    InstallProgramIcon();
    // Rich texts name Windows fonts: they draw in the metric-compatible free ones.
    CBaseRichEditCtrl::InstallFontSubstitutions();
    // Qt's own menus and dialogs speak the program's language.
    CKvrEditorApp::InstallQtTranslations();
    CGuiAppServices services;
    CKvrEditorApp kvrApp(services);
    int rc = 1;
    const bool started = kvrApp.InitInstance();
    // The trace is switched on by the start itself.
    if (sandboxSwitchedOff)
        TracePrint(u"Running as root: the web engine's sandbox is switched off for this run");
    if (started)
        rc = QApplication::exec();
    return kvrApp.ExitInstance(rc);
}
