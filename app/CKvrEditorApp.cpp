/*
 * Shows the program's message boxes and ties the application object's process-wide registrations
 * to its lifetime. Separate arguments and a parameter structure are both turned into one request,
 * which a single runner builds and shows on the main thread, giving back a button id or 0 when no
 * box could be shown. Two kinds of per-message memory in the profile sit on top: whether a message
 * is still shown, and which answer was given. The constructor installs pointers and callbacks to
 * the object in other modules, so the destructor has to take them out before the members they
 * refer to are destroyed.
 */
#include "app/CKvrEditorApp.h"
#include "app/CAppHostLink.h"
#include "integrations/http/OnlineUpdate.h"
#include "app/CQuillonApplication.h"

#include "platform/Document.h"

// ---- mainframe begin ----
#include "app/CMainFrame.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "searchengine/ConvToXML/BoriToIndexXMLHandler.h"
// ---- mainframe end ----
// ---- shell begin ----
#include "app/CAppSettings.h"
#include "app/CInstanceChecker.h"
#include "app/CSplashWnd.h"
// ---- shell end ----

#include "core/Trace.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CXTaskDialogMFCClient.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QThread>

// Names of the platform layer used here (declared one by one: the unity build must not see
// the whole namespace, whose origin codes share their names with the shell's).
using platform::CProfileStore;
using platform::TaskDialogAnswer;
using platform::TaskDialogParams;
using platform::TaskDialogButton;
using platform::IDCANCEL;
using platform::IDOK;
using platform::CMainThreadMessages;

namespace {

// The object constructed last wins. The destructor clears this only while it still names the
// object being destroyed, so an older object going away does not unregister a newer one.
CKvrEditorApp* g_app = nullptr;

// The GUID names values in one spelling: upper case, without braces.
QString ValueName(const QString& guid)
{
    // Trimming comes first, as blanks around the text would hide the braces: " {ab12-cd} " becomes
    // "AB12-CD". A brace on one side only is kept.
    QString name = guid.trimmed().toUpper();
    if (name.startsWith(QLatin1Char('{')) && name.endsWith(QLatin1Char('}')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Runs fn on the main thread: widgets exist only there, and worker threads ask too.
template <typename Fn>
void OnMainThread(Fn&& fn)
{
    // On the main thread fn must run directly, since a blocking queued call to the thread's own
    // event loop would deadlock. From a worker the call returns only after fn has finished, so fn
    // may capture the caller's locals by reference; the main thread must be processing events
    // meanwhile and must not be waiting for that worker. Without an application object fn runs on
    // the calling thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        fn();
    else
        QMetaObject::invokeMethod(app, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

// The common form of both kinds of box call. Run reads it by reference from the main thread, which
// is sound because the calling thread is blocked until the box closes.
struct DialogRequest
{
    QWidget* owner = nullptr;
    QString title, mainInstruction, content, verificationText, expandedInformation;
    int commonButtons = 0;
    int icon = 0;
    bool verificationChecked = false;
    std::vector<TaskDialogButtonDef> buttons;
    int defaultButton = 0;
};

// Builds the box as every message box of the program is built and runs it on the main thread.
// Returns the button (0 when it could not be shown) and the check box's state.
TaskDialogAnswer Run(const DialogRequest& r)
{
    CTraceScope scope(u"CKvrEditorApp::TaskDialog");
    // Button 0 is the result of each early return in the lambda; those returns leave only the
    // lambda, not Run.
    TaskDialogAnswer answer{0, false};
    OnMainThread([&] {
        // Widgets need a QApplication; with a plain QCoreApplication, or none, the box is skipped
        // and the answer stays 0.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        CXTaskDialogMFCClient client(r.owner);
        client.SetMainIcon(r.icon);
        client.ModifyFlags(0, TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW);
        client.ModifyFlags(0, TDF_USE_COMMAND_LINKS | TDF_NO_DEFAULT_RADIO_BUTTON);
        client.SetWindowTitle(r.title);
        client.SetMainInstruction(r.mainInstruction, 0);
        client.SetCommonButtons(r.commonButtons);
        if (r.buttons.empty()) {
            // A quarter of a wide screen, else 300 dialog units.
            QScreen* screen = QGuiApplication::primaryScreen();
            // The limit keeps the quarter from falling below 300: 1204 / 4 is 301 and 1920 / 4 is
            // 480, while 1024 would give 256 and takes 300 instead. No screen counts as width 0,
            // hence also 300. Boxes with custom buttons get no explicit width.
            const int screenWidth = screen ? screen->geometry().width() : 0;
            client.SetWidth(screenWidth >= 1204 ? screenWidth / 4 : 300);
        }
        if (!r.content.isEmpty())
            client.SetContent(r.content);
        client.Config().expandedInformation = r.expandedInformation;
        if (!r.verificationText.isEmpty())
            client.SetVerificationText(r.verificationText);
        if (r.verificationChecked)
            client.ModifyFlags(0, TDF_VERIFICATION_FLAG_CHECKED);
        // Custom buttons take their default along in the same call, even when it is 0; without
        // them a default is set only when the caller named one.
        if (!r.buttons.empty())
            client.SetButtons(r.buttons, r.defaultButton);
        else if (r.defaultButton != 0)
            client.SetDefaultButton(r.defaultButton); // a common button ("Nem" of a question)
        if (FAILED(client.DoModal()))
            return;
        answer.button = client.GetSelectedButton();
        answer.verificationChecked = client.IsVerificationChecked();
    });
    return answer;
}

} // namespace

namespace {

// Returns its argument so that the constructor can prepare the set inside its initialiser list,
// before the tree receives the pointer. This depends on m_entities being declared ahead of
// m_documentTree in the class, because members are initialised in declaration order.
XMLEntity& WithLineBreakEntities(XMLEntity& entities)
{
    entities.SelectSet();
    entities.AddLineBreakEntities();
    return entities;
}

} // namespace

CKvrEditorApp::CKvrEditorApp(CProfileStore& profile, const QString& appTitle)
    : m_profile(profile), m_appTitle(appTitle), m_documentTree(&WithLineBreakEntities(m_entities), true)
{
    // Set first, so that whatever the steps below call can already reach the object through
    // Instance().
    g_app = this;
    XMLTree::SetApplicationTree(&m_documentTree);
    m_hostLink = std::make_unique<CAppHostLink>();
    // Only the raw pointer is handed over; m_hostLink keeps ownership.
    platform::SetHostLink(m_hostLink.get());
    InstallMetaDataEditor(true);
    // Every document path set with the recent-file flag (opened, saved as) is recorded.
    platform::CDocument::SetRecentFileSink([this](const QString& path) { AddToRecentFileList(path); });
    // ---- shell begin ----
    ShellConstruct();
    // ---- shell end ----
}

CKvrEditorApp::~CKvrEditorApp()
{
    StopAutomation();
    // Taken out only when it is still this object's link, so that one installed later by another
    // object stays in place.
    if (platform::HostLink() == m_hostLink.get())
        platform::SetHostLink(nullptr);
    InstallMetaDataEditor(false);
    // ---- mainframe begin ----
    EndStartupWorker();
    RemoveVersionHandlers();
    // The frame is destroyed here rather than with the other members, while Instance() and the
    // document tree can still be reached and after the start-up worker has been dealt with.
    m_frame.reset();
    m_indexHandler.reset();
    // ---- mainframe end ----
    if (XMLTree::ApplicationTree() == &m_documentTree)
        XMLTree::SetApplicationTree(nullptr);
    // The recent-file callback captures this and must not outlive the object. The g_app test
    // stands for ownership of the callback: when a newer object exists, the callback is that
    // object's and is kept.
    if (g_app == this)
        platform::CDocument::SetRecentFileSink({});
    // ---- shell begin ----
    ShellDestruct();
    // ---- shell end ----
    if (g_app == this)
        g_app = nullptr;
}

CKvrEditorApp* CKvrEditorApp::Instance()
{
    return g_app;
}

QWidget* CKvrEditorApp::DefaultOwner() const
{
    if (!m_mainWindow)
        return nullptr;
    // The search covers nested children too, and gives null when the window has no MDI area; the
    // box then has no owner.
    return m_mainWindow->findChild<QMdiArea*>();
}

int CKvrEditorApp::TaskDialog(QWidget* owner, const QString& title, const QString& mainInstruction,
                              int commonButtons, int icon, const QString& content, int checkBoxTextId,
                              bool* checkBoxResult, const std::vector<TaskDialogButtonDef>& buttons,
                              int defaultButton)
{
    DialogRequest r;
    r.owner = owner ? owner : DefaultOwner();
    r.title = title;
    r.mainInstruction = mainInstruction;
    r.content = content;
    r.commonButtons = commonButtons;
    r.icon = icon;
    if (checkBoxTextId != 0)
        r.verificationText = CXTaskDialog::LoadString(checkBoxTextId);
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    if (checkBoxResult)
        *checkBoxResult = false;
    const TaskDialogAnswer answer = Run(r);
    // The caller's check box result was cleared above and stays false here, so a box that failed
    // never reads as ticked.
    if (answer.button == 0)
        return 0;
    if (checkBoxResult)
        *checkBoxResult = answer.verificationChecked;
    return answer.button;
}

int CKvrEditorApp::TaskDialogFromResource(QWidget* owner, const QString& title, int mainInstructionId,
                                          int commonButtons, int icon, const QString& content, int checkBoxTextId,
                                          bool* checkBoxResult, const std::vector<TaskDialogButtonDef>& buttons,
                                          int defaultButton)
{
    return TaskDialog(owner, title, CXTaskDialog::LoadString(mainInstructionId), commonButtons, icon, content,
                      checkBoxTextId, checkBoxResult, buttons, defaultButton);
}

TaskDialogAnswer CKvrEditorApp::ShowTaskDialog(const TaskDialogParams& params, QWidget* defaultOwner)
{
    DialogRequest r;
    // Being static, this function cannot look up the main window, so the caller supplies the
    // fallback owner.
    r.owner = params.owner ? static_cast<QWidget*>(params.owner) : defaultOwner;
    r.title = params.title;
    r.mainInstruction = params.mainInstruction;
    r.content = params.content;
    r.commonButtons = params.commonButtons;
    r.icon = params.icon;
    r.verificationText = params.verificationText;
    r.expandedInformation = params.expandedText;
    r.verificationChecked = params.verificationChecked;
    for (const TaskDialogButton& b : params.buttons)
        r.buttons.push_back({b.id, b.text});
    r.defaultButton = params.defaultButton;
    TaskDialogAnswer answer = Run(r);
    // Run sets the checked flag even when there is no check box text, so without this reset a
    // caller could get back a tick the user never saw.
    if (params.verificationText.isEmpty())
        answer.verificationChecked = false;
    return answer;
}

TaskDialogAnswer CKvrEditorApp::TaskDialog(const TaskDialogParams& params)
{
    // Works on a copy because the caller's parameters are const and an empty title is replaced by
    // the program's.
    TaskDialogParams p = params;
    if (p.title.isEmpty())
        p.title = m_appTitle;
    return ShowTaskDialog(p, DefaultOwner());
}

const QString& CKvrEditorApp::MessageBoxSection()
{
    static const QString section = QStringLiteral("LocalSettings3\\MessageBox");
    return section;
}

bool CKvrEditorApp::IsMessageShown(const QString& guid) const
{
    // The default of 1 means that a message without a stored value is shown.
    return m_profile.GetProfileInt(MessageBoxSection(), ValueName(guid), 1) != 0;
}

bool CKvrEditorApp::SetMessageShown(const QString& guid, bool shown)
{
    return m_profile.WriteProfileInt(MessageBoxSection(), ValueName(guid), shown ? 1 : 0);
}

int CKvrEditorApp::RememberedAnswer(const QString& guid, int defaultAnswer) const
{
    // Both conventions share the section and the value names, so one GUID must keep to one of
    // them: a remembered button 7 would read as "shown" in IsMessageShown, and a show flag of 1
    // would be returned here as button 1.
    return m_profile.GetProfileInt(MessageBoxSection(), ValueName(guid), defaultAnswer);
}

bool CKvrEditorApp::RememberAnswer(const QString& guid, int button)
{
    return m_profile.WriteProfileInt(MessageBoxSection(), ValueName(guid), button);
}

int CKvrEditorApp::TaskDialogShowFlag(const QString& guid, QWidget* owner, const QString& title,
                                      const QString& mainInstruction, int commonButtons, int icon,
                                      const QString& content)
{
    if (!IsMessageShown(guid))
        return IDOK;
    bool ticked = false;
    const int button = TaskDialog(owner, title, mainInstruction, commonButtons, icon, content,
                                  kDoNotShowAgainTextId, &ticked);
    // The tick counts with whichever button closed the box, cancel included, unlike in
    // TaskDialogRememberedAnswer. Only a box that could not be shown changes nothing.
    if (button != 0 && ticked)
        SetMessageShown(guid, false);
    return button;
}

int CKvrEditorApp::TaskDialogRememberedAnswer(const QString& guid, int defaultAnswer, QWidget* owner,
                                              const QString& title, const QString& mainInstruction,
                                              int commonButtons, int icon, const QString& content,
                                              const std::vector<TaskDialogButtonDef>& buttons, int defaultButton)
{
    // A nonzero defaultAnswer acts like a stored one: with no value in the profile it is returned
    // at once and the box is not shown. Pass 0 to have the question asked. After a ticked button
    // 7, later calls return 7 from here.
    const int remembered = RememberedAnswer(guid, defaultAnswer);
    if (remembered != 0)
        return remembered;
    bool ticked = false;
    const int button = TaskDialog(owner, title, mainInstruction, commonButtons, icon, content,
                                  kDoNotShowAgainTextId, &ticked, buttons, defaultButton);
    // A cancelled box is no answer to remember.
    if (button != 0 && button != IDCANCEL && ticked)
        RememberAnswer(guid, button);
    return button;
}
