// What the main frame's files share among themselves: the profile section and the makers of the
// pieces that the constructor puts together but another file defines.
#pragma once

#include "app/CAppSettings.h"

#include <QString>

#include <functional>
#include <memory>

class CMainFrame;
class IFormDocShell;
namespace platform {
class CDocument;
}
class QMdiArea;

// The profile section of the frame's own settings.
inline const QString& MainFrameSection()
{
    return CAppSettings::Section();
}

// The documents' area with the frame's background colour and picture (CMainFrameBackground.cpp).
QMdiArea* MainFrameMakeDocumentsArea(CMainFrame* frame);
// The picture of one such area handed to another (the second group taking the first's place).
void MainFrameTakeBackground(QMdiArea* from, QMdiArea* to);

// The shell through which form documents reach the frame (CMainFrameFormShell.cpp).
std::unique_ptr<IFormDocShell> MainFrameMakeFormDocShell(CMainFrame* frame);

// A dialog filter of the documents' "text|pattern|…||" form as the program's file dialog takes it.
QString MainFrameDialogFilter(const QString& filter);
// The save dialog of the documents (form, block and Word): the chosen path, or empty when
// cancelled or when the file it writes is another open document's, whose changes a save over it
// would lose (said in an error box); an existing file is asked about (CMainFrameFormShell.cpp).
// written: the file a save of the chosen path writes (the document's extension rule; empty: the
// path itself); the overwrite question and the refusal look at that file.
QString MainFrameChooseSaveFile(CMainFrame* frame, const QString& title, const QString& startFolder,
                                const QString& proposedName, const QString& filter,
                                const std::function<QString(const QString&)>& written = {});
// The checks of a save that writes `written` without the dialog (Mentés, the close question,
// Kilépés, a host's answer), for the documents' shells: the dialog's refusal of another open
// document's file (`saving` itself excepted) and its overwrite question. Without a user at the
// program (userPresent false) nobody is asked or told: any file there is refused. True when the
// save may write.
bool MainFrameConfirmSaveTarget(CMainFrame* frame, const QString& written, const platform::CDocument* saving,
                                bool userPresent);
// Whether a user is at the program to answer a question: the main window is shown (an
// automation start keeps it hidden until a member shows it).
bool MainFrameUserPresent(const CMainFrame* frame);
