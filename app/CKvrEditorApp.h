#pragma once

// The application object of the program (so far its message box): every question, warning and
// error goes through CKvrEditorApp::TaskDialog, a CXTaskDialog with cancellation allowed,
// centred on its owner's screen, custom buttons as command links. The "do not show again"
// answers are kept per message under the profile section "LocalSettings3\MessageBox", one
// integer value per message named by its GUID (upper case, no braces).

#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "widgets/CXTaskDialog.h"

#include <QString>

#include <vector>

class QMainWindow;
class QWidget;

namespace platform {
class CProfileStore;
}

class CKvrEditorApp
{
public:
    // The application object for this run; registers itself as Instance(). The profile is not
    // owned.
    CKvrEditorApp(platform::CProfileStore& profile, const QString& appTitle = QStringLiteral("Quillon"));
    ~CKvrEditorApp();
    CKvrEditorApp(const CKvrEditorApp&) = delete;
    CKvrEditorApp& operator=(const CKvrEditorApp&) = delete;

    // The application object; null before one exists.
    static CKvrEditorApp* Instance();

    void SetMainWindow(QMainWindow* frame) { m_mainWindow = frame; }
    QMainWindow* MainWindow() const { return m_mainWindow; }
    QString AppTitle() const { return m_appTitle; }
    platform::CProfileStore& Profile() { return m_profile; }

    // The application's entity set: the five XML entities plus "&cr;" for CR and "&lf;" for LF,
    // so that text and values written through it keep their line breaks.
    XMLEntity& Entities() { return m_entities; }
    // The translating tree over that set (installed as XMLTree::ApplicationTree() for the
    // object's lifetime), beside the non-translating XMLTree::Shared(). Like its entity set,
    // used from one thread at a time.
    XMLTree& DocumentTree() { return m_documentTree; }

    // The program's message box. owner null: the main frame's MDI area when there is one.
    // checkBoxTextId names the check box's string resource (0 = none); *checkBoxResult is
    // cleared first and receives its state. Returns the chosen button id (IDCANCEL after Esc),
    // 0 when the dialog could not be shown. May be called from any thread.
    int TaskDialog(QWidget* owner, const QString& title, const QString& mainInstruction, int commonButtons,
                   int icon, const QString& content = {}, int checkBoxTextId = 0, bool* checkBoxResult = nullptr,
                   const std::vector<TaskDialogButtonDef>& buttons = {}, int defaultButton = 0);
    // The same with the main instruction as a string-resource id (unknown: empty).
    int TaskDialogFromResource(QWidget* owner, const QString& title, int mainInstructionId, int commonButtons,
                               int icon, const QString& content = {}, int checkBoxTextId = 0,
                               bool* checkBoxResult = nullptr, const std::vector<TaskDialogButtonDef>& buttons = {},
                               int defaultButton = 0);
    // The message box of the application services (platform::IAppServices::TaskDialog).
    platform::TaskDialogAnswer TaskDialog(const platform::TaskDialogParams& params);

    // The message box for services without an application object: the same dialog, owned by
    // the given window when params names none. Button 0 when it could not be shown.
    static platform::TaskDialogAnswer ShowTaskDialog(const platform::TaskDialogParams& params, QWidget* defaultOwner);

    // ---- remembered answers ----
    static const QString& MessageBoxSection(); // "LocalSettings3\MessageBox"
    static constexpr int kDoNotShowAgainTextId = 59651;
    // Show-flag convention: the box is shown while the value (default 1) is nonzero.
    bool IsMessageShown(const QString& guid) const;
    bool SetMessageShown(const QString& guid, bool shown);
    // Answer convention: a stored nonzero value is the answer given without asking.
    int RememberedAnswer(const QString& guid, int defaultAnswer = 0) const;
    bool RememberAnswer(const QString& guid, int button);

    // A message under the show-flag convention with the "do not show again" check box: not
    // shown (result IDOK) while suppressed; a ticked box suppresses it from then on.
    int TaskDialogShowFlag(const QString& guid, QWidget* owner, const QString& title, const QString& mainInstruction,
                           int commonButtons, int icon, const QString& content = {});
    // A question under the answer convention: a remembered nonzero answer is returned without
    // asking; a ticked box remembers the chosen button.
    int TaskDialogRememberedAnswer(const QString& guid, int defaultAnswer, QWidget* owner, const QString& title,
                                   const QString& mainInstruction, int commonButtons, int icon,
                                   const QString& content = {}, const std::vector<TaskDialogButtonDef>& buttons = {},
                                   int defaultButton = 0);

private:
    QWidget* DefaultOwner() const;

    platform::CProfileStore& m_profile;
    QString m_appTitle;
    XMLEntity m_entities;
    XMLTree m_documentTree;
    QMainWindow* m_mainWindow = nullptr;
};
