#pragma once

// The private folders of PDF copies (quillon-pdf-XXXXXX in the temporary folder, each locked by
// its program while it runs). Their sweep is the program's one sweep of the temporary folder
// (core/RunFolderSweep.h), which takes the run's working folders in the same pass.

#include "core/RunFolderSweep.h"

#include <QString>

namespace pdffolders {

// The private folders' names in the temporary folder.
extern const QString kFolderPrefix;

// Makes and takes the lock of a folder just made (kept open, not inherited by child processes): a
// file descriptor, or -1. The file is made anew, never opened through a link.
int LockNewFolder(const QString& folder);

// Starts the program's sweep of the temporary folder unless it has started already (the first
// copy of a program whose start did not).
using runfolders::StartProgramSweep;

} // namespace pdffolders
