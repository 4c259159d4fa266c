#pragma once

// The frame's pick-list panes as the page window's selected field reaches them: the activity-code
// pane's and the members pane's lists as a field's pick list, the panes' auto-show and the main
// window's maximising.
//
// A field linked to a pane holds the pane's pick list (its ListCtrl) and is the pane list's owner:
// a row chosen in the list (a click, or Enter while the list has the focus) reaches the field's
// OnListItemSelected. Neither side dangles: a field that goes away unhooks the list (ClearOwner);
// a list that goes away leaves the pick list answering empty; the pick lists go with the frame and
// then unlink every field of the document that still holds one.

#include "blockdocs/BlockPageWindow.h"

#include <memory>

class CBlockDocFrame;

// The links of a block document's frame (contract templates: both panes; nonprofit forms: only
// the main window). The frame outlives the links; its document outlives them too.
std::unique_ptr<IBlockPaneLinks> CreateBlockPaneLinks(CBlockDocFrame& frame);
