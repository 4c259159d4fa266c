/*
 * Passes the document's member changes on to the pane's rows and opens the pane through two
 * callbacks supplied by its creator; the pane is held weakly, so once it is gone the calls do
 * nothing and UpdateMember answers false.
 */
#include "app/BlockMembersPaneAdapter.h"

#include "app/CMembersPaneDialog.h"

CBlockMembersPaneAdapter::CBlockMembersPaneAdapter(CMembersPaneDialog* pane, std::function<bool()> autoShowPending,
                                                   std::function<void()> runShowCommand)
    : m_pane(pane), m_autoShowPending(std::move(autoShowPending)), m_runShowCommand(std::move(runShowCommand))
{
}

bool CBlockMembersPaneAdapter::UpdateMember(CDataBlock* member, int group)
{
    return m_pane && m_pane->UpdateMember(member, group);
}

void CBlockMembersPaneAdapter::RemoveMember(CDataBlock* block)
{
    if (m_pane)
        m_pane->RemoveMember(block);
}

void CBlockMembersPaneAdapter::RemoveAllMembers()
{
    if (m_pane)
        m_pane->RemoveAllMembers();
}

// The tests run left to right, so neither callback is called while empty.
void CBlockMembersPaneAdapter::AutoShow()
{
    // The command shows the pane and clears the flag; a pane already on screen stays as it is.
    if (!m_pane || m_pane->isVisible() || !m_autoShowPending || !m_autoShowPending() || !m_runShowCommand)
        return;
    m_runShowCommand();
}
