#pragma once

// The program's icon (the main window's and every dialog's), drawn from the SVG built into the
// program; installed once at start as the application's window icon.

#include <QIcon>

// The icon at 16, 24, 32, 48, 64 and 128 pixels; null when the picture does not load.
QIcon ProgramIcon();
// QApplication::setWindowIcon with ProgramIcon(); false when it is null.
bool InstallProgramIcon();
