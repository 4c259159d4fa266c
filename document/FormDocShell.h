#pragma once

// What form documents need of the shell and of the page window beyond IPageWindow: the save
// file dialog, the main window's own-documents mode and document roots, captions, the status
// bar's progress, the navigation bar's pages and new identifiers. The application installs its
// implementation; tests install a scripted one. Without one, dialogs count as cancelled and the
// rest does nothing (roots: the per-user documents folders).

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class CDocument;
}

class IFormDocShell
{
public:
    virtual ~IFormDocShell() = default;

    // The save dialog: title, start folder (may be empty), proposed file name, filter text.
    // The chosen path, or empty when cancelled.
    virtual QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                                    const QString& filter) = 0;
    // The same dialog for a document save: written turns the chosen path into the file the save
    // will write (the document's extension rule), and the overwrite question and the refusal of
    // another open document's file run on that file. The chosen path as the dialog gave it, or
    // empty. The default: GetSaveFileName.
    virtual QString ChooseSaveFile(const QString& title, const QString& folder, const QString& proposedName,
                                   const QString& filter, const std::function<QString(const QString&)>& written)
    {
        Q_UNUSED(written);
        return GetSaveFileName(title, folder, proposedName, filter);
    }
    // Before a save writes `written` without the save dialog (Mentés, the close question,
    // Kilépés, a host's answer) where that is not the saving document's own file: the save
    // dialog's refusal of another open document's file and its overwrite question ("Nem" the
    // default). userPresent false: nobody is asked or told, and any file there is refused. True
    // when the save may write. The default: the question alone.
    virtual bool ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent);
    // Whether a user is at the program to answer a question (its main window is shown).
    virtual bool UserPresent() const { return true; }
    // The open dialog of an existing file (filter in the "text|pattern|…||" form). The chosen
    // path, or empty when cancelled (the default: no dialog).
    virtual QString GetOpenFileName(const QString& /*title*/, const QString& /*folder*/, const QString& /*filter*/)
    {
        return {};
    }
    // True when the main window is in its own-documents mode ("Saját dokumentumok"), false for
    // "Kitöltött dokumentumok".
    virtual bool IsOwnDocumentsMode() const { return true; }
    // The root folder of the common (12009) or own (12010) documents; empty for others.
    virtual QString DocumentFolderRoot(int origin) const;
    // The main window's caption text.
    virtual void SetMainCaption(const QString&) {}
    // Progress in the status bar's second pane; total < 0 hides it.
    virtual void SetProgress(int /*total*/, int /*position*/) {}
    // Adds a widget as a page of the navigation bar; its index, or -1 when there is none.
    virtual int AddShortcutsBarPage(QWidget* /*page*/, const QString& /*caption*/) { return -1; }
    virtual void RemoveShortcutsBarPage(int /*index*/) {}
    virtual void SetShortcutsBarPageLabel(int /*index*/, const QString& /*text*/) {}
    // A new document identifier: a GUID in lower case without braces.
    virtual QString CreateGuidString() const;
    // The user's profile folder (the home folder).
    virtual QString ProfileFolder() const;
};

// The installed shell; null before one is installed.
IFormDocShell* FormDocShell();
// Installs (not owned); null uninstalls. Returns the previous one.
IFormDocShell* SetFormDocShell(IFormDocShell* shell);

// What the document asks of its page window about pages (the page window implements it beside
// IPageWindow; the document finds it with dynamic_cast).
class IFormPageNavigator
{
public:
    virtual ~IFormPageNavigator() = default;
    // The index of the page shown; -1 when none.
    virtual int CurrentPageIndex() const = 0;
    // Shows the page of the mode's list at the index.
    virtual void ShowPage(int index) = 0;
    // Drops the pointer to the shown page (the page is about to be deleted).
    virtual void ForgetCurrentPage() = 0;
    // Lets go of everything that points into the pages (the designer's selection and what the
    // property grids show): a command is about to insert, delete or rebuild pages. The page
    // shown stays until ForgetCurrentPage.
    virtual void PagesAboutToChange() = 0;
};
