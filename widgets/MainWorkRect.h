#pragma once

// The main window's usable rectangle (screen coordinates) for dialogs that place themselves
// against it. The program installs the main frame's; without one the primary screen's
// available area is used.

#include <QRect>

#include <functional>

// Installs the provider (an empty function uninstalls it).
void SetMainWorkRectProvider(std::function<QRect()> provider);
// The provider's rectangle, else the primary screen's available geometry; empty without a screen.
QRect MainWorkRect();
