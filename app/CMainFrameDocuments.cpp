// The document trees as the document commands see them, until the documents page with its two
// folder trees and its watcher is part of the frame: no common tree is shown, there is no
// watcher, and the tree calls have nothing to act on.

#include "app/CMainFrame.h"

bool CMainFrame::IsCommonTreeShown() const
{
    return false;
}

platform::CFileChangeEvent* CMainFrame::FolderWatcher() const
{
    return nullptr;
}

void CMainFrame::SaveShellTreeState(int kind)
{
    (void)kind;
}

void CMainFrame::LoadShellTreeState(int kind)
{
    (void)kind;
}

void CMainFrame::RefreshShellTree(int kind)
{
    (void)kind;
}
