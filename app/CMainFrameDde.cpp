// The main frame's side of a second start and of DDE execute commands: the handed-over command
// line, the DDE cache kept during start-up, and bringing the window to the front.

#include "app/CMainFrame.h"

#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"
#include "core/Trace.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>

namespace {

// Ends a flush that a modal dialog held up: the frame hears when it is free again.
class CDdeUnblockWatch : public QObject
{
public:
    CDdeUnblockWatch(CMainFrame* frame, std::function<void()> onFree) : QObject(frame), m_onFree(std::move(onFree))
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::EnabledChange)
            QTimer::singleShot(0, this, [this] { m_onFree(); });
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFree;
};

} // namespace

bool CMainFrame::OnCopyData(const QString& tag, const QString& commandLine, const QString& workingFolder)
{
    if (tag != QStringLiteral("RM_SENDCOMMANDLINE"))
        return false;
    CTraceScope scope(u"CMainFrame::OnCopyData", u"Params: %s", commandLine);
    if (m_documentServer)
        OnCmdMsg(kCmdViewProperties);
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    QString path;
    QString title;
    int origin = eDocOriginSystem;
    if (app)
        app->ProcessCmdParam(path, title, &origin, &commandLine, true);
    if (!path.isEmpty()) {
        if (QFileInfo(path).isRelative() && DocKindOfPath(path) != eDocExtHtm && !workingFolder.isEmpty())
            path = QDir(workingFolder).absoluteFilePath(path);
        if (QFileInfo(path).isFile() || DocKindOfPath(path) == eDocExtHtm) {
            if (!RefuseUnknownKind(path))
                FileOpen(path, title, origin);
        }
        else
            ShowErrorBox(path + QStringLiteral(" not found"));
    }
    SetToForeground();
    return true;
}

bool CMainFrame::DdeBlocked() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return !isEnabled() || (modal && modal != this);
}

void CMainFrame::WatchDdeUnblock()
{
    if (!m_ddeWatch)
        m_ddeWatch = new CDdeUnblockWatch(this, [this] {
            if (m_ddeFlushPending && !DdeBlocked())
                FlushDdeCmdCache();
        });
}

int CMainFrame::OnDDEExecute(const QString& command)
{
    CTraceScope scope(u"CMainFrame::OnDDEExecute", u"Params: %s", command.left(1024));
    // A command that comes while a modal dialog is open waits for it: dropping it would lose a
    // request the sender was told had arrived.
    if (DdeBlocked()) {
        m_ddeCache.append(command);
        if (!m_ddeCaching)
            m_ddeFlushPending = true;
        WatchDdeUnblock();
        return 0;
    }
    if (m_ddeCaching) {
        m_ddeCache.append(command);
        return 0;
    }
    if (m_ddeHandler)
        m_ddeHandler(command);
    return 0;
}

int CMainFrame::FlushDdeCmdCache()
{
    CTraceScope scope(u"CMainFrame::FlushDdeCmdCache");
    if (DdeBlocked()) {
        m_ddeFlushPending = true;
        WatchDdeUnblock();
        return -1;
    }
    m_ddeFlushPending = false;
    int successOpen = 0;
    // Commands that come while the cached ones run (a handler may wait for the user) join the
    // queue and run in turn.
    while (!m_ddeCache.isEmpty()) {
        const QString command = m_ddeCache.takeFirst();
        const bool ok = m_ddeHandler && m_ddeHandler(command);
        if (ok && command.left(7) == QStringLiteral("[open(\""))
            ++successOpen;
        if (DdeBlocked() && !m_ddeCache.isEmpty()) {
            // A handler left a modal dialog open: the rest waits for it.
            m_ddeFlushPending = true;
            WatchDdeUnblock();
            break;
        }
    }
    m_ddeCaching = false;
    TracePrint(u"Return value nSuccessOpen=%d", successOpen);
    return successOpen;
}

void CMainFrame::SetToForeground()
{
    CTraceScope scope(u"CMainFrame::SetToForeground");
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---- the application's DDE commands

bool CKvrEditorApp::ParseDdeCommand(const QString& command, QString& verb, QString& path)
{
    const QString text = command.trimmed();
    if (!text.startsWith(u'[') || !text.endsWith(u']'))
        return false;
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    if (open < 2 || close < open)
        return false;
    verb = text.mid(1, open - 1).trimmed().toLower();
    const QString argument = text.mid(open + 1, close - open - 1).trimmed();
    if (text.mid(close + 1).trimmed() != QStringLiteral("]"))
        return false;
    if (argument.size() < 2 || !argument.startsWith(u'"') || !argument.endsWith(u'"'))
        return false;
    path = argument.mid(1, argument.size() - 2);
    return !path.isEmpty() && !path.contains(u'"') && !path.contains(QChar(0));
}

bool CKvrEditorApp::OnDDECommand(const QString& command)
{
    CTraceScope scope(u"CKvrEditorApp::OnDDECommand", u"Params: %s", command.left(1024));
    QString verb;
    QString path;
    if (!ParseDdeCommand(command, verb, path) || !m_frame)
        return false;
    path.replace(u'\\', u'/');
    if (verb == QStringLiteral("open"))
        return OpenDocumentFile(path) != nullptr;
    if (verb != QStringLiteral("print"))
        return false;
    // Print: the document opens, prints, and closes again when it was not open before.
    const std::vector<CChildFrame*> before = m_frame->Children();
    if (!OpenDocumentFile(path))
        return false;
    CChildFrame* child = m_frame->ActiveChild();
    if (!child)
        return false;
    const bool wasOpen = std::find(before.begin(), before.end(), child) != before.end();
    const bool printed = m_ddePrint ? m_ddePrint(child) : m_frame->OnCmdMsg(57607);
    if (!wasOpen) {
        child->SetCloseWithoutAsking(true);
        child->close();
    }
    return printed;
}
