#pragma once

// The program's icon (icon 129): a document page with a quill, drawn once in 16, 32 and 48
// pixels. Dialogs of the shell show it in their title bar.

#include <QIcon>

const QIcon& ProgramIcon();
