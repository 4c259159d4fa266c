#pragma once

// The members pane of a contract template's frame as the member logic of the document sees it:
// the pane's rows, and the frame's "Ta&gok nevei" command (33184) that shows the pane while the
// frame's auto-show flag is set.

#include "blockdocs/BlockTreeDoc.h"

#include <QPointer>

#include <functional>

class CMembersPaneDialog;

class CBlockMembersPaneAdapter : public IBlockMembersPane
{
public:
    // autoShowPending: whether the frame's auto-show flag is still set; runShowCommand: the
    // frame's command 33184. Either may be empty (no auto-show).
    CBlockMembersPaneAdapter(CMembersPaneDialog* pane, std::function<bool()> autoShowPending,
                             std::function<void()> runShowCommand);

    bool UpdateMember(CDataBlock* member, int group) override;
    void RemoveMember(CDataBlock* block) override;
    void RemoveAllMembers() override;
    void AutoShow() override;

private:
    QPointer<CMembersPaneDialog> m_pane;
    std::function<bool()> m_autoShowPending;
    std::function<void()> m_runShowCommand;
};
