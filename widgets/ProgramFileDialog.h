#pragma once

// The program's file dialogs: Qt's own dialog (alike on every desktop) with Hungarian texts
// (folders and file types named in Hungarian too), the details view with columns wide enough
// for names and dates, started in the folder given.

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

enum class EProgramFileDialog
{
    Open,   // an existing file
    Save,   // a file name to write
    Folder, // an existing folder
    OpenFiles, // one or more existing files
};

// Makes the dialog ready: texts, icon provider, view and column widths, start folder (a folder,
// or a path whose folder is taken and whose name is proposed). The dialog keeps the provider.
void PrepareProgramFileDialog(QFileDialog& dialog, EProgramFileDialog kind, const QString& start);

// Shows the dialog modally; the chosen path, or empty when cancelled. filters: Qt's ";;" list.
QString ProgramFileDialog(QWidget* parent, EProgramFileDialog kind, const QString& title, const QString& start,
                          const QString& filters = {});

// The dialog for several existing files (kind OpenFiles); the chosen paths, or none when cancelled.
QStringList ProgramOpenFilesDialog(QWidget* parent, const QString& title, const QString& start,
                                   const QString& filters = {});

// What the save dialog checks on the file the program will write, once a name is accepted.
struct ProgramSaveChecks
{
    // The file a save of the chosen path writes (the caller's extension rule); empty: the chosen
    // path itself.
    std::function<QString(const QString& chosen)> written;
    // True when that file may not be written (another open document's); the function tells the
    // user why, and the dialog counts as cancelled. No function: allowed.
    std::function<bool(const QString& written)> refused;
};

// Whether the path holds a read-only file a save replaces: a regular file without its owner's
// write bit (a link is not followed) that is the user's own or that the user may write (through
// its group, say). The writer replaces such a file after the user agreed and makes it writable
// for its owner, so the question about it says so.
bool IsReplaceableReadOnlyFile(const QString& path);
// What the question about such a file adds: "Felülírás után a fájl már nem lesz írásvédett."
QString ReadOnlyReplaceNote();

// The question before a save replaces a file: "A(z) '<name>' fájl már létezik. Felülírja?" (a
// read-only file: "A(z) '<name>' fájl írásvédett. Felülírja?", saying that it will not
// stay read-only), with "Nem" the default. True when nothing is at the path (no file, no link) or
// "Igen" was answered; without installed services nobody answers and the file is kept (false).
// A name the writer refuses as a link (at the name or a folder link on the way) is told with the
// link message instead, and false.
bool ConfirmReplaceFile(QWidget* parent, const QString& written);

// The save dialog whose overwrite question and refusal run on the file that will be written
// (the dialog's own question is off, so the question comes once): an existing file asks "Igen"
// (taken) or "Nem" (the dialog again, the name kept); a name the writer refuses as a link is
// told at once and ends the dialog. The chosen path as the dialog gave it (the caller applies its
// rule again), or empty when cancelled or refused.
QString ProgramSaveFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filters,
                              const ProgramSaveChecks& checks);
