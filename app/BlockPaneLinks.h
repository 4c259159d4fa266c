#pragma once

// The frame's pick-list panes as the page window's selected field reaches them: the activity-code
// pane's and the members pane's lists as a field's pick list, the panes' auto-show and the main
// window's maximising.

#include "blockdocs/BlockPageWindow.h"

#include <memory>

class CBlockDocFrame;

// The links of a block document's frame (contract templates: both panes; nonprofit forms: only
// the main window). The frame outlives the links.
std::unique_ptr<IBlockPaneLinks> CreateBlockPaneLinks(CBlockDocFrame& frame);
