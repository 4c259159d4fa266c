#pragma once

// What a page window asks of the child frame that holds it: the activity pane's list (borrowed
// by the activity fields), showing that pane on its own, and the lock that tells the frame a
// structure-tree selection is the program's, not the user's. The frame installs it on its page
// window and takes it away before the window goes.

class CMFCListCtrlX;

class IFramePanes
{
public:
    virtual ~IFramePanes() = default;
    // The activity pane's list; null when the frame has none.
    virtual CMFCListCtrlX* TeaorList() const = 0;
    // Shows the activity pane when the show-automatically flag is set and the pane is hidden.
    virtual void ShowTeaorPaneAutomatically() = 0;
    // Raises and lowers the tree-selection lock (never below 0).
    virtual void LockTreeSelect() = 0;
    virtual void UnlockTreeSelect() = 0;
};
