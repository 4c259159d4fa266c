#pragma once

// A Word document shown inside the program. The file is kept as a working ".docx" copy in a
// private folder (a ".doc" or ".rtf" is converted by LibreOffice on opening); the view shows a
// PDF preview of that copy, the desktop's own program edits it, and saving converts it into
// the target's format (".doc", ".docx", or the program's container in the documents folders).
// The program's document identifier travels in the copy as the custom property "KvrDocID".

#include "platform/BaseDoc.h"
#include "platform/Document.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QPrinter;
class QTemporaryDir;
class QTimer;
class QWidget;

// What the Word document asks of the shell. The program installs its implementation; without
// one the file dialog counts as cancelled and the rest takes the defaults below.
class IMsWordHost
{
public:
    virtual ~IMsWordHost() = default;
    // The save dialog: title, start folder, proposed name and the "text|pattern|…||" filter;
    // written turns a chosen path into the file the save writes, and the overwrite question and
    // the refusal of another open document's file look at that file. The chosen path as the
    // dialog gave it, or empty when cancelled.
    virtual QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                                    const QString& filter, const std::function<QString(const QString&)>& written) = 0;
    // Whether save-as asks where to save first (the program-wide switch).
    virtual bool AskSavePlace() const { return true; }
    // The main frame's document-folder mode: true for own and common documents, false for
    // "Kitöltött dokumentumok".
    virtual bool OwnAndCommonMode() const { return true; }
    // Whether the form designer is on.
    virtual bool DesignerMode() const { return false; }
    // Reads a reply of the older document program like a command line: path and title.
    virtual void ParseCommandLine(const QString& text, QString& path, QString& title) = 0;
    // Brings the main window to the front.
    virtual void SetToForeground() {}
    // The program-wide zoom factor (1.0 = 100 %).
    virtual double ZoomFactor() const { return 1.0; }
    // Chooses the printer: with the print dialog when asked (false: cancelled), else the
    // default printer. False when there is nothing to print to.
    virtual bool PreparePrinter(QPrinter& printer, bool withDialog, QWidget* parent) = 0;
    // The program-wide read-only switch (an outside host's request for the next document),
    // cleared by taking it.
    virtual bool TakeReadOnlySwitch() { return false; }
    // Hands the file to the desktop's program for its type; when the desktop has none (now or,
    // for a hand-off that finds out later, then), otherProgram runs instead: true when it started
    // one, else the desktop's failure is told as usual. False when nothing was started at once.
    // The default: the application services' hand-off, otherProgram when they take nothing.
    virtual bool OpenWithDesktop(const QString& path, const std::function<bool()>& otherProgram);
    // Whether the older document program answers on the session bus (its client is made and
    // asked); a save of its document without it goes on at the given path.
    virtual bool OlderProgramAvailable() const;
    // Before a save writes `written` without the save dialog (Mentés, the close question, the
    // older program's answer) where that is not the document's own file: the save dialog's
    // refusal of another open document's file and its overwrite question ("Nem" the default),
    // asked only when userPresent. True when the save may write. The default asks nobody: only a
    // path where nothing lies may be written.
    virtual bool ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent);
    // Whether a user is at the program to answer a question (its main window is shown).
    virtual bool UserPresent() const { return true; }
};

// The installed host; null before one is installed.
IMsWordHost* MsWordHost();
// Installs (not owned); null uninstalls. Returns the previous one.
IMsWordHost* SetMsWordHost(IMsWordHost* host);

class CMsWordDoc : public QObject, public platform::CDocument, public platform::CBaseDoc
{
    Q_OBJECT
public:
    // Takes the program-wide read-only switch and clears it.
    CMsWordDoc();
    ~CMsWordDoc() override;

    // Makes the working copy, reads "KvrDocID" and the preview. False after a message when the
    // file cannot be read or converted.
    bool OnOpenDocument(const QString& path) override;
    // Writes the document to the path in the format its extension names; true on success.
    bool OnSaveDocument(const QString& path) override;
    bool SaveModified() override;
    void OnCloseDocument() override;
    // The title without the template's extension (".cwx"); shown shortened to 20 characters.
    void SetTitle(const QString& title) override;

    bool DoSave(const QString& path, bool replace);
    bool DoFileSave();
    void OnFileSave();
    void OnFileSaveAs();
    bool OnUpdateFileSave() const;
    // The print command (57607): the print dialog, then the preview's pages.
    bool OnFilePrint(QWidget* parent = nullptr);
    // The print button: the default printer without a dialog.
    bool PrintWordDocument(QWidget* parent = nullptr);
    // Prints the preview's pages the printer's choice names (CPdfPrintJob; a progress over parent
    // when it lasts); false when there is no preview or nothing was printed (the reason shown,
    // unless the user cancelled).
    bool PrintTo(QPrinter& printer, QWidget* parent = nullptr);
    // Hands the working copy to the desktop's program for editing; false when nothing took it.
    bool OpenForEditing();

    const QString& FullName() const { return m_strFullName; }
    bool IsReadOnly() const { return m_bReadOnly; }
    // The working ".docx" copy and its PDF preview; empty before opening.
    const QString& WorkingFile() const { return m_strWorkFile; }
    const QString& PreviewFile() const { return m_strPreviewFile; }
    // The message of the last failed preview; empty when the preview is current.
    const QString& PreviewError() const { return m_strPreviewError; }
    // Whether the desktop's program may still hold the working copy open (its lock file lies
    // beside it).
    bool WorkingCopyHeld() const;
    // Converts the working copy into the preview again; false with PreviewError set.
    bool RefreshPreview();
    // Looks at the working copy now (the folder watcher's job, callable by tests): a changed
    // copy marks the document modified and refreshes the preview.
    void CheckWorkingFile();

signals:
    // The preview was made again (or failed: PreviewError).
    void previewChanged();
    // The title or the modified state changed (captions follow).
    void titleChanged(const QString& fullName);

private:
    bool ShowSaveMessage(const QString& main, const QString& content, int icon);
    QString TempFolder() const;

    QString m_strFullName;
    bool m_bReadOnly = false;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_strWorkFile;
    QString m_strPreviewFile;
    QString m_strPreviewError;
    // The file the last successful save wrote (a container beside a ".docx" path is written by
    // every Mentés): the document's own as much as its path.
    QString m_strLastWritten;
    qint64 m_workStamp = 0;
    qint64 m_workSize = -1;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};
