#pragma once

// What the filing-XML commands of the form document need from above: the report dialog of a
// check, the PDF request to the company portal, opening a file in a program window and the
// notice about skipped sections. The program installs them at start-up; tests install fakes.
// Without them: no report dialog (the check still runs), no PDF request (failure), nothing
// opened, no notice.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class CKvrEditorDoc;
class ITestReportDlg;

// The report dialog of one check as the commands use it.
class IFilingReportDialog
{
public:
    virtual ~IFilingReportDialog() = default;
    // The checker's face of the dialog; never null.
    virtual ITestReportDlg* Report() = 0;
    // Shows the dialog modeless; it then lives on by itself (closing it deletes it) and this
    // object only lets go of it.
    virtual void ShowModeless() = 0;
};

// Makes the (hidden) report dialog of a check of the document with the caption; null when none
// can be made.
using FilingReportDialogMaker =
    std::function<std::unique_ptr<IFilingReportDialog>(CKvrEditorDoc& doc, const QString& caption)>;

// The PDF request: the body is posted to the company portal and the reply body written to
// replyPath (whatever it holds); the journal goes to journalFolder. 0 when a reply was stored,
// 1 when no connection was made or nothing came back, another value when the request failed.
using PdfRequester =
    std::function<int(const QByteArray& body, const QString& replyPath, const QString& journalFolder)>;

struct CFilingCommandHooks
{
    FilingReportDialogMaker reportDialog;
    PdfRequester pdfRequest;
    // Opens the path as a new document of a program window with the title and origin; false
    // when nothing was opened.
    std::function<bool(const QString& path, const QString& title, int origin)> openInProgramWindow;
    // The one-time notice after a check skipped sections marked deleted.
    std::function<void(bool schemaNote)> showDeletedRovatNotice;
    // Shows the PDF error dialog (CPdfErrorMessage); the default (empty) shows the dialog on the
    // main window when a GUI application runs.
    std::function<void()> showPdfError;
    // The program's temporary folder (the checked XML of the check command goes there); empty:
    // the system's temporary folder.
    QString tempFolder;
};

// The installed hooks (a copy of the set given); SetFilingCommandHooks returns the previous set.
const CFilingCommandHooks& FilingCommandHooks();
CFilingCommandHooks SetFilingCommandHooks(CFilingCommandHooks hooks);

// The deployment's addresses: the company portal's host ("[Filing] PortalHost" of the profile)
// and the help page about filing contract templates ("[Filing] TemplateHelpUrl").
QString FilingPortalHost();
QString FilingTemplateHelpUrl();

// The target of a save dialog made fit for the extension ("xml" or "pdf"): the path cleaned
// (QDir::cleanPath), the file name's last extension replaced by the extension, and a second
// one equal to it (compared in lower case) dropped; a name without extension gets it. Empty
// when no plain file name is left.
QString NormaliseFilingTargetPath(const QString& path, const QString& extension);

// The path of "title.extension" in the folder: the title made one plain file name (folder
// separators and control characters replaced, never empty, "." or ".."); empty when the file
// would not lie directly in the folder.
QString FilingFileInFolder(const QString& folder, const QString& title, const QString& extension);

// Remembered answers of the filing commands ("LocalSettings3\MessageBox"); the court notices'
// values are in config/MessageBoxValues.h (the page window's section check shares one).
namespace filingkeys {
inline constexpr const char* kMakeXmlClosing = "97C4C5E2-7BF6-4A33-856F-147F0D25444B";
} // namespace filingkeys
