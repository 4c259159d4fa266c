#pragma once

// Application services without a window, for tests and tools: message boxes are recorded and
// answered from a script, posts are recorded and also delivered through the named-message
// dispatcher when an application object exists.

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <deque>
#include <mutex>
#include <vector>

namespace platform {

class CHeadlessAppServices : public IAppServices
{
public:
    // Profile kept in the given ini file (default: CProfileStore::DefaultPath()).
    explicit CHeadlessAppServices(const QString& profilePath = {});
    ~CHeadlessAppServices() override; // deletes the registered temporary files

    CProfileStore& Profile() override { return m_profile; }
    TaskDialogAnswer TaskDialog(const TaskDialogParams& params) override;
    QString DisplayName() const override { return m_displayName; }
    QString ProgramName() const override { return m_programName; }
    void AddTempFile(const QString& path) override { m_tempFiles.Add(path); }
    void PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Recorded: StatusTexts() and WaitCursorDepth().
    void SetStatusText(const QString& text) override;
    void SetWaitCursor(bool wait) override;

    // Queues the answer of the next message box. Without a queued answer a message box is
    // answered with its first common button (OK, Yes, No, Cancel, Retry, Close in that order),
    // without common buttons with its first further button, or IDOK when it has no button at
    // all; its check box stays as it was shown.
    void ScriptAnswer(TaskDialogAnswer answer);
    // Drops the queued answers no message box took (a table's row that ended early).
    void ClearScriptedAnswers();
    // Every message box shown so far, in order.
    std::vector<TaskDialogParams> MessageBoxes() const;
    void ClearMessageBoxes();

    struct PostedMessage { int message; std::uintptr_t wParam; std::intptr_t lParam; };
    std::vector<PostedMessage> Posted() const;

    // Every status text shown so far, in order.
    QStringList StatusTexts() const;
    // Wait-cursor calls still open; the most that were open at once.
    int WaitCursorDepth() const;
    int MaxWaitCursorDepth() const;
    // The wait-cursor calls open when each message box was shown, in the order of MessageBoxes().
    std::vector<int> WaitCursorDepthsAtBoxes() const;

    void SetDisplayName(const QString& name) { m_displayName = name; }
    void SetProgramName(const QString& name) { m_programName = name; }
    CTempFileRegistry& TempFiles() { return m_tempFiles; }

private:
    CProfileStore m_profile;
    QString m_displayName = QStringLiteral("Quillon");
    QString m_programName = QStringLiteral("quillon");
    CTempFileRegistry m_tempFiles;
    mutable std::mutex m_mutex;
    std::deque<TaskDialogAnswer> m_answers;
    std::vector<TaskDialogParams> m_shown;
    std::vector<int> m_waitAtShown;
    std::vector<PostedMessage> m_posted;
    QStringList m_statusTexts;
    int m_waitDepth = 0;
    int m_maxWaitDepth = 0;
};

} // namespace platform
