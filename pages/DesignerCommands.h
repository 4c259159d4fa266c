#pragma once

// The designer's commands as its menus, its tool bar (157) and its popup offer them: the control
// types to add, the layout commands (align, same size, equal spacing) and the other edits (type
// change, tab order, groups, control ids). One table serves the main frame and the page window.

#include <QIcon>

#include <functional>
#include <vector>

class QMenu;

struct DesignerCommandEntry
{
    int id;
    // The submenu the command sits in (with its Alt letter); null: directly in the menu.
    const char16_t* group;
    // The item's text with its Alt letter.
    const char16_t* text;
    // The tool bar's tip; also the text without a menu.
    const char16_t* toolTip;
    // Only in the main frame's menu, not in the popup.
    bool menuOnly;
};

// The control types first (the toolbox order), then the layout and the other commands.
const std::vector<DesignerCommandEntry>& DesignerCommandTable();
// True for the ten control-type commands.
bool IsDesignerControlCommand(int id);
// True for every command of the table.
bool IsDesignerCommand(int id);
// The commands of the designer tool bar in order; 0 stands for a separator.
const std::vector<int>& DesignerToolbarCommands();
// The picture of a command of the table at size × size pixels (ours, drawn); an empty icon
// for another id.
QIcon DesignerCommandIcon(int id, int size = 16);

// The state of a command: (id, enabled, checked); checked -1 when the command has no check.
using DesignerCommandState = std::function<void(int id, bool& enabled, int& checked)>;
// Adds the control types to the menu: under "&Vezérlő beszúrása" with submenu, else directly.
// Each action carries its id as data.
void AddDesignerControlCommands(QMenu& menu, bool submenu);
// Adds the layout and other commands after a separator, each group as a submenu; the popup
// leaves out the menu-only ones. Enabled and checked states come from state (none: enabled).
void AddDesignerLayoutCommands(QMenu& menu, bool popup, const DesignerCommandState& state);
