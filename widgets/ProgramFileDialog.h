#pragma once

// The program's file dialogs: Qt's own dialog (alike on every desktop) with Hungarian texts
// (folders and file types named in Hungarian too), the details view with columns wide enough
// for names and dates, started in the folder given.

#include <QString>

class QFileDialog;
class QWidget;

enum class EProgramFileDialog
{
    Open,   // an existing file
    Save,   // a file name to write
    Folder, // an existing folder
};

// Makes the dialog ready: texts, icon provider, view and column widths, start folder (a folder,
// or a path whose folder is taken and whose name is proposed). The dialog keeps the provider.
void PrepareProgramFileDialog(QFileDialog& dialog, EProgramFileDialog kind, const QString& start);

// Shows the dialog modally; the chosen path, or empty when cancelled. filters: Qt's ";;" list.
QString ProgramFileDialog(QWidget* parent, EProgramFileDialog kind, const QString& title, const QString& start,
                          const QString& filters = {});
