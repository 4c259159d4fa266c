/*
 * Stands in for the interactive services by writing down what the program asks of them and
 * answering at once. A message box takes the front of the scripted queue, or the default button
 * when that queue is empty. One mutex guards the script, the recorded boxes, posts and status
 * texts, and the wait counts. The getters for these return copies made under the lock, so a
 * caller's list does not change while it is being read.
 */
#include "platform/HeadlessAppServices.h"

#include "platform/NamedMessages.h"

#include <QCoreApplication>

#include <algorithm>

namespace platform {

namespace {

// The answer a user who just presses Enter would give: the first common button in the order
// the message box shows them; without common buttons the first further button; else OK.
int DefaultButton(const TaskDialogParams& params)
{
    // The row order decides: with Yes, No and Cancel all set, the Yes row matches first and IDYES
    // is the answer.
    static const struct { int flag; int id; } order[] = {
        {TDCBF_OK_BUTTON, IDOK},         {TDCBF_YES_BUTTON, IDYES},     {TDCBF_NO_BUTTON, IDNO},
        {TDCBF_CANCEL_BUTTON, IDCANCEL}, {TDCBF_RETRY_BUTTON, IDRETRY}, {TDCBF_CLOSE_BUTTON, IDCLOSE},
    };
    for (const auto& common : order)
        if (params.commonButtons & common.flag)
            return common.id;
    if (!params.buttons.empty())
        return params.buttons.front().id;
    return IDOK;
}

} // namespace

CHeadlessAppServices::CHeadlessAppServices(const QString& profilePath)
    : m_profile(profilePath.isEmpty() ? CProfileStore::DefaultPath() : profilePath)
{
}

CHeadlessAppServices::~CHeadlessAppServices()
{
    m_tempFiles.DeleteAll();
}

TaskDialogAnswer CHeadlessAppServices::TaskDialog(const TaskDialogParams& params)
{
    std::lock_guard lock(m_mutex);
    m_shown.push_back(params);
    // Pushed under the same lock as the box, so entry i here belongs to box i.
    m_waitAtShown.push_back(m_waitDepth);
    if (!m_answers.empty()) {
        // A scripted answer is returned as queued; it is not compared with the buttons the box
        // offers.
        const TaskDialogAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    TaskDialogAnswer answer;
    answer.button = DefaultButton(params);
    answer.verificationChecked = params.verificationChecked;
    return answer;
}

void CHeadlessAppServices::PostToMainThread(int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    {
        // The lock ends with this block, before Post: the mutex is not recursive, so a handler run
        // from there that called Posted() would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        m_posted.push_back({message, wParam, lParam});
    }
    if (QCoreApplication::instance())
        CMainThreadMessages::Instance().Post(message, wParam, lParam);
}

void CHeadlessAppServices::ScriptAnswer(TaskDialogAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

void CHeadlessAppServices::ClearScriptedAnswers()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
}

std::vector<TaskDialogParams> CHeadlessAppServices::MessageBoxes() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void CHeadlessAppServices::ClearMessageBoxes()
{
    std::lock_guard lock(m_mutex);
    m_shown.clear();
    // Both lists are emptied together, or later depths would no longer line up with their boxes.
    m_waitAtShown.clear();
}

void CHeadlessAppServices::SetStatusText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_statusTexts.append(text);
}

void CHeadlessAppServices::SetWaitCursor(bool wait)
{
    std::lock_guard lock(m_mutex);
    m_waitDepth += wait ? 1 : -1;
    // The calls true, true, false leave the depth at 1 and the maximum at 2.
    m_maxWaitDepth = std::max(m_maxWaitDepth, m_waitDepth);
}

QStringList CHeadlessAppServices::StatusTexts() const
{
    std::lock_guard lock(m_mutex);
    return m_statusTexts;
}

int CHeadlessAppServices::WaitCursorDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_waitDepth;
}

int CHeadlessAppServices::MaxWaitCursorDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_maxWaitDepth;
}

std::vector<int> CHeadlessAppServices::WaitCursorDepthsAtBoxes() const
{
    std::lock_guard lock(m_mutex);
    return m_waitAtShown;
}

std::vector<CHeadlessAppServices::PostedMessage> CHeadlessAppServices::Posted() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

} // namespace platform
