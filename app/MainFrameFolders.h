#pragma once

// The last-used folders and the folder test of core/Folders.h for the main frame. Kept apart:
// core/Folders.h and app/CCommandLine.h both name the origin enumeration.

#include <QString>

// The last folder used for the origin kind (its root when none is stored); false when unknown.
bool MainFrameGetOpenFileFolder(int kind, QString& folder);
// Stores the folder for the origin kind; false when it could not be written.
bool MainFrameSetOpenFileFolder(int kind, const QString& folder);
// True when the path lies in the folder (canonical paths, component by component).
bool MainFrameIsPathInFolder(const QString& path, const QString& folder);
// Writes, appends to and deletes a probe file in the folder: true when every step succeeded.
bool MainFrameIsFolderWritable(const QString& folder);
// The root of the own (12010) or the common (12009) documents: the configuration's folder, the
// desktop's Documents folders while the configuration names none; empty for any other kind.
QString MainFrameDocumentRoot(int kind);
// Makes MainFrameDocumentRoot the roots of the open-file folders; false removes it again.
void MainFrameInstallDocumentRoots(bool install);
