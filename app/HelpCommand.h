#pragma once

// The help command (Súgó, F1, the toolbar's "?"): the help file beside the program, handed to the
// desktop; when it is missing, or the desktop has no program for it, a message names the file and
// the folder.

#include <QString>

class CMainFrame;

// The help file's name, looked for in the program folder.
inline constexpr char16_t kHelpFileName[] = u"KvrEditorSugo.chm";

// Takes command 32863 of the frame before the frame's own handling.
void InstallHelpCommand(CMainFrame& frame);

// Opens the help file of the folder (with or without its closing '/'). False when it is missing
// or the desktop could not be asked (the message was shown then); true once the desktop took it
// (a program missing for it is told later).
bool ShowProgramHelp(CMainFrame* frame, const QString& programFolder);
