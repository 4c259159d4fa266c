#pragma once

// The program's file-open dialog with the document's metadata beside the file list: Qt's own
// (non-native) file dialog, widened, with the metadata sheet at its right. Choosing a file reads
// its metadata into the sheet (after a warning when the file lies outside the chosen document
// folder); the sheet's Apply (12321) writes the edited metadata into that document. A file not
// read (the warning answered "Nem", a damaged file, a name typed but not yet read with Return)
// leaves the sheet empty and disabled, so Apply writes nothing;
// the sheet is enabled again by the next file read. In
// metadata-only mode the dialog only shows and edits metadata: OK is hidden, Cancel reads
// "Kilépés", and no file closes it.

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// What the dialog needs of the metadata sheet: its widget, reading a document's metadata into
// it and writing the edited items back; the sheet calls the apply callback for its 12321.
class IKvrFileDialogSheet
{
public:
    virtual ~IKvrFileDialogSheet() = default;
    // The sheet's widget.
    virtual QWidget* Widget() = 0;
    // Makes the sheet a modeless, shown child of the dialog.
    virtual void Attach(QWidget* dialog) = 0;
    // False when the document could not be read (the error shown).
    virtual bool ReadFromDocument(const QString& path) = 0;
    // Shows no document: the values emptied as a read empties them first.
    virtual void Clear() = 0;
    virtual bool WriteToDocument(const QString& path) = 0;
    // The callback the sheet runs when the user applies (command 12321).
    virtual void SetApplyCallback(std::function<void()> apply) = 0;
};

class CKvrFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    // An open dialog (save: a save dialog) with the default extension, the file name, and the
    // filter in the "text|patterns|…||" form.
    CKvrFileDialog(bool openFileDialog, const QString& defaultExt, const QString& fileName, const QString& filter,
                   QWidget* parent = nullptr);
    ~CKvrFileDialog() override;

    // Set by the owner before exec.
    bool m_bMetaDataMode = false;
    int m_nFolderKind = 12011;

    // Makes the dialog's sheet; the default makes the metadata sheet (none when the common
    // database cannot be opened). Tests install their own; an empty factory restores the default.
    using SheetFactory = std::function<std::unique_ptr<IKvrFileDialogSheet>()>;
    static void SetSheetFactory(SheetFactory factory);

    // Builds the sheet and the layout; exec runs it once when it was not run before.
    void OnInitDone();
    // A selection changed (the steps for a file of an open dialog).
    void OnFileNameChange(const QString& path);
    // The sheet's apply: the metadata into the current document.
    void OnApplyMetaData();

    // The dialog of the metadata command for a folder kind: an open dialog in metadata mode.
    static void RunMetaDataDialog(int kind, QWidget* parent);

    IKvrFileDialogSheet* Sheet() const { return m_sheet.get(); }
    // The document whose metadata the sheet shows, the one Apply writes; empty before a file
    // was read and after a file was not read.
    QString CurrentPath() const { return m_currentPath; }
    // The folder warning's "do not show again" answer, held for this dialog only.
    bool m_bDontShowFolderWarning = false;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // No file shown: the sheet emptied and disabled, nothing for Apply.
    void ClearSheet();

    bool m_bOpen;
    bool m_initDone = false;
    std::unique_ptr<IKvrFileDialogSheet> m_sheet;
    QString m_currentPath;
};
