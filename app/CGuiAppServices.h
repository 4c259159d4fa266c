#pragma once

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// The application's services for the lower subsystems: the profile in the user's config
// folder, message boxes as the program's task dialog (CKvrEditorApp::TaskDialog), temporary files deleted at exit, posts to the main
// thread through the named-message queue.
class CGuiAppServices : public platform::IAppServices
{
public:
    CGuiAppServices();
    ~CGuiAppServices() override; // deletes the registered temporary files

    platform::CProfileStore& Profile() override { return m_profile; }
    platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params) override;
    QString DisplayName() const override;
    QString ProgramName() const override;
    void AddTempFile(const QString& path) override { m_tempFiles.Add(path); }
    void PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The first pane of the main window's status bar (line breaks shown as " -"); from any thread.
    void SetStatusText(const QString& text) override;
    // The application's override cursor; main thread only (other threads are ignored).
    void SetWaitCursor(bool wait) override;
    // The desktop's opener (xdg-open): "http:", "https:" and "www." as web addresses, everything
    // else as an existing local file (never run as a program). True once the opener started; when
    // the desktop has no program for it, a message box names the file (or address) afterwards.
    bool OpenWithDesktop(const QString& pathOrUrl) override;
    // As above; onFailure (when set) runs instead of the message box.
    bool OpenWithDesktop(const QString& pathOrUrl, std::function<void()> onFailure);
    // The message of a hand-off the desktop could not take (no program for the file, no browser
    // for the address): what OpenWithDesktop shows when it has no failure function.
    void ReportDesktopFailure(const QString& target, bool isFile);
    // The opener program (tests put one that fails in its place); "xdg-open" by default.
    void SetDesktopOpener(const QString& program) { m_desktopOpener = program; }

    // The window used as owner when a message box names none (the main frame); may be null.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    // The registry of the temporary files (the application deletes them at exit).
    platform::CTempFileRegistry& TempFiles() { return m_tempFiles; }

private:
    platform::CProfileStore m_profile;
    platform::CTempFileRegistry m_tempFiles;
    QWidget* m_mainWindow = nullptr;
    QString m_desktopOpener = QStringLiteral("xdg-open");
    std::vector<QPointer<QProcess>> m_openers; // openers not yet ended
};
