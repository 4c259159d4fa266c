#pragma once

// The application services that lower subsystems call upward: the profile, the message box,
// the program's names, temporary files deleted at exit and posting a named message to the
// main thread. The application installs its implementation at start-up; tests install
// CHeadlessAppServices (platform/HeadlessAppServices.h).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class CProfileStore;

// Common buttons of the message box (bit flags, as the task dialog numbers them).
enum TaskDialogButtonFlags : int {
    TDCBF_OK_BUTTON = 0x01,
    TDCBF_YES_BUTTON = 0x02,
    TDCBF_NO_BUTTON = 0x04,
    TDCBF_CANCEL_BUTTON = 0x08,
    TDCBF_RETRY_BUTTON = 0x10,
    TDCBF_CLOSE_BUTTON = 0x20,
};

// Results of the message box: the button chosen.
enum TaskDialogResult : int {
    IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDCLOSE = 8,
};

// Icons, with the numbers of the system's icon resources.
enum TaskDialogIcon : int {
    TD_NO_ICON = 0,
    TD_WARNING_ICON = 0xFFFF,
    TD_ERROR_ICON = 0xFFFE,
    TD_INFORMATION_ICON = 0xFFFD,
    TD_SHIELD_ICON = 0xFFFC,
    TD_QUESTION_ICON = 0x7F02, // the system's question-mark icon
};

// A further button of the message box: its result id and its text.
struct TaskDialogButton
{
    int id = 0;
    QString text;
};

// Everything one message box shows. owner is an opaque window pointer (null = no owner).
struct TaskDialogParams
{
    void* owner = nullptr;
    QString title;
    QString mainInstruction;
    QString content;
    int commonButtons = TDCBF_OK_BUTTON;
    int icon = TD_NO_ICON;
    QString expandedText;               // empty = none
    QString verificationText;           // empty = no check box
    bool verificationChecked = false;   // initial state of the check box
    std::vector<TaskDialogButton> buttons;
    int defaultButton = 0;              // 0 = the dialog's own default
};

// What the user answered: the button and, when a check box was shown, its state.
struct TaskDialogAnswer
{
    int button = IDOK;
    bool verificationChecked = false;
};

class IAppServices
{
public:
    virtual ~IAppServices();

    // The program's profile (the registry key of the program); owned by the services.
    virtual CProfileStore& Profile() = 0;
    // Shows a message box and returns the answer.
    virtual TaskDialogAnswer TaskDialog(const TaskDialogParams& params) = 0;
    // The display name, used as the title of message boxes ("Quillon").
    virtual QString DisplayName() const = 0;
    // The running program's file name without folder and extension ("quillon").
    virtual QString ProgramName() const = 0;
    // Registers a file deleted at exit; its read-only state is cleared now.
    virtual void AddTempFile(const QString& path) = 0;
    // Posts a registered named message to the main thread (platform/NamedMessages.h).
    virtual void PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Shows a status text (the application's status bar or splash); nothing by default.
    virtual void SetStatusText(const QString& text);
    // Shows (true) or ends (false) the wait cursor; calls nest. Nothing by default.
    virtual void SetWaitCursor(bool wait);
    // Hands a file or web address to the desktop's own program for it (never a program named
    // by the caller). False when nothing took it; the default takes nothing.
    virtual bool OpenWithDesktop(const QString& pathOrUrl);
};

// Shows the wait cursor of the installed services for the lifetime of the object.
class CWaitCursorScope
{
public:
    CWaitCursorScope();
    ~CWaitCursorScope();
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    IAppServices* m_services;
};

// The installed services; null before the application (or a test) installs them.
IAppServices* AppServices();
// Installs the services (not owned); null uninstalls. Returns the previous ones.
IAppServices* SetAppServices(IAppServices* services);

// The program's message box with the display name as its title: the text, the common buttons
// and the icon. Returns the chosen button; IDCANCEL when no services are installed.
int ShowMessageBox(const QString& text, int commonButtons, int icon);
// The program's task dialog with the display name as its title (the params' title is replaced).
// Without installed services nobody can answer: the given answer is returned.
TaskDialogAnswer ShowTaskDialog(TaskDialogParams params, TaskDialogAnswer withoutServices);

// The temporary files registered with AddTempFile: each path once, all deleted by DeleteAll
// or by the destructor. Thread-safe.
class CTempFileRegistry
{
public:
    ~CTempFileRegistry();
    // Registers the path (made absolute, with '/') and clears its read-only state (when the
    // file exists). An empty path is ignored.
    void Add(const QString& path);
    // Deletes every registered file that still exists and forgets them all.
    void DeleteAll();
    // The same, except that the files keep answers true for stay where they are (and are
    // forgotten as well: nobody deletes them later).
    void DeleteAll(const std::function<bool(const QString&)>& keep);
    // The registered paths, in the order of registration.
    QStringList Files() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_files;
};

} // namespace platform
