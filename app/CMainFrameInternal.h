// What the main frame's files share among themselves: the profile section and the makers of the
// pieces that the constructor puts together but another file defines.
#pragma once

#include "app/CAppSettings.h"

#include <QString>

#include <memory>

class CMainFrame;
class IFormDocShell;
class QMdiArea;

// The profile section of the frame's own settings.
inline const QString& MainFrameSection()
{
    return CAppSettings::Section();
}

// The documents' area with the frame's background colour and picture (CMainFrameBackground.cpp).
QMdiArea* MainFrameMakeDocumentsArea(CMainFrame* frame);

// The shell through which form documents reach the frame (CMainFrameFormShell.cpp).
std::unique_ptr<IFormDocShell> MainFrameMakeFormDocShell(CMainFrame* frame);

// A dialog filter of the documents' "text|pattern|…||" form as the program's file dialog takes it.
QString MainFrameDialogFilter(const QString& filter);
// The save dialog of the documents (form and Word): the chosen path, or empty when cancelled or
// when it names the file of another open document, whose changes a save over it would lose
// (said in an error box) (CMainFrameFormShell.cpp).
QString MainFrameChooseSaveFile(CMainFrame* frame, const QString& title, const QString& startFolder,
                                const QString& proposedName, const QString& filter);
