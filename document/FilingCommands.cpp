// The filing-XML commands of the form document: making the XML file (32874), the document
// check (32880) and the hand-over of the XML to the outside filing program (59689), with the
// report dialog, the error choice, the remembered notices and the file writing they share.

#include "document/FilingCommands.h"

#include "config/CConfig.h"
#include "config/MessageBoxValues.h"
#include "controls/IPageWindow.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "document/PdfErrorMessage.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "validation/CXmlChecker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// A function-local static is built on first use, so hooks can be installed or read during start-up
// whatever the order of static initialisation. Until a set is installed every hook is empty, and
// each caller below tests the one it needs before calling it.
CFilingCommandHooks& FilingCommandHookStore()
{
    static CFilingCommandHooks hooks;
    return hooks;
}

const QString& FilingMessageSection()
{
    static const QString section = QString::fromUtf16(CConfig::kMessageBoxSection);
    return section;
}

const QString kFilingCourtNotice = QStringLiteral(
    "A benyújtott kérelmek először a Cégszolgálat kitöltési szabályok szerinti informatikai ellenőrzésén esnek át, "
    "majd természetes személy esetén a Személyi- és Lakcímnyilvántartás, cég esetén a Cégnyilvántartás adataival "
    "kerülnek összevetésre. Amennyiben a nyilvántartott és a nyomtatványon közölt adatok között eltérés mutatkozik, "
    "adathibára hivatkozva elutasításra kerül a beadvány. A Quillon program adatellenőrzést jogosultság hiányában "
    "nem tud végezni.");
// Shared by the court notice and the closing reminder of the XML command. The two store the tick
// the opposite way round, so the text says nothing about the value written.
const QString kFilingDontShowAgain = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");

} // namespace

namespace {
namespace filingcmd {

// Returns the pressed button. Without application services no dialog appears and the answer is
// IDCANCEL, which the error choice treats as going back to editing. In that case the checked
// target is not written, so callers set it to false first.
int Ask(const QString& text, int commonButtons, int icon, const QString& content = {},
        const std::vector<platform::TaskDialogButton>& buttons = {}, bool* checked = nullptr,
        const QString& verification = {})
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return platform::IDCANCEL;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = content;
    params.commonButtons = commonButtons;
    params.icon = icon;
    params.buttons = buttons;
    params.verificationText = verification;
    const platform::TaskDialogAnswer answer = services->TaskDialog(params);
    if (checked)
        *checked = answer.verificationChecked;
    return answer.button;
}

// The notice about the court's own checks, unless its value says it was turned off; the check
// box's state is stored as 1 or 0.
void CourtNotice(const char16_t* key)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    const QString name = QString::fromUtf16(key);
    // The value defaults to 0, so a profile that has never stored an answer still shows the
    // notice.
    if (messagebox::GetValue(name, 0) != 0)
        return;
    bool ticked = false;
    Ask(kFilingCourtNotice, platform::TDCBF_OK_BUTTON, platform::TD_INFORMATION_ICON, {}, {}, &ticked,
        kFilingDontShowAgain);
    services->Profile().WriteProfileInt(FilingMessageSection(), name, ticked ? 1 : 0);
}

// Clean means the check found nothing, Continue that the user chose to go on despite findings, End
// that the command must stop. On End the user has already been shown what there was to show, so
// callers just return.
enum class CheckOutcome { Clean, Continue, End };

// The report dialog, the check and, on findings, the error choice. mainInstruction empty: the
// check command's way (the report at once); a third button "continue" only when given.
CheckOutcome CheckWithChoice(CKvrEditorDoc& doc, const QString& mainInstruction, const QString& continueText)
{
    // The folder and the last suffix are dropped for the dialog's caption: "docs/a.b.kvr" gives
    // "a.b".
    const QString caption = QFileInfo(doc.m_strFullTitle).completeBaseName();
    std::unique_ptr<IFilingReportDialog> report;
    if (FilingCommandHooks().reportDialog)
        report = FilingCommandHooks().reportDialog(doc, caption);
    // The check runs with or without a dialog and leaves its XML in theXmlChecker, where the
    // callers pick it up. On a clean result the dialog made above is destroyed unseen when the
    // pointer goes out of scope.
    if (doc.TestDocument(report ? report->Report() : nullptr))
        return CheckOutcome::Clean;

    auto showReport = [&report] {
        if (report) {
            report->ShowModeless();
            report.release(); // the shown dialog lives on by itself
        }
        // Outside the test for a report, so the notice about skipped sections also comes when no
        // report dialog could be made.
        if (FilingCommandHooks().showDeletedRovatNotice)
            FilingCommandHooks().showDeletedRovatNotice(true);
    };
    if (mainInstruction.isEmpty()) {
        showReport();
        return CheckOutcome::End;
    }
    // These ids are compared with the answer below. Returning to the editor uses IDCANCEL, the
    // same value Ask gives when it cannot show a dialog.
    std::vector<platform::TaskDialogButton> buttons{
        {platform::IDNO, QStringLiteral("Megnézi a hibalistát és visszatér a szerkesztésbe")},
        {platform::IDCANCEL, QStringLiteral("Visszatér a szerkesztésbe")}};
    // Of the commands here only the XML file command passes this text; sending the XML and making
    // the PDF leave it empty, so findings stop them.
    if (!continueText.isEmpty())
        buttons.push_back({platform::IDYES, continueText});
    const int answer = Ask(mainInstruction, 0, platform::TD_ERROR_ICON,
                           QStringLiteral("Válasszon az alábbi lehetőségek közül:"), buttons);
    if (answer == platform::IDNO) {
        showReport();
        return CheckOutcome::End;
    }
    if (answer == platform::IDYES && !continueText.isEmpty())
        return CheckOutcome::Continue;
    // "Visszatér a szerkesztésbe", and every answer outside the buttons.
    report.reset();
    // Gives the keyboard focus back to the form, so the user can correct the fields straight away.
    // A document without a page window or host widget is left as it is.
    if (IPageWindow* window = doc.GetFirstPageWindow())
        if (QWidget* widget = window->HostWidget())
            widget->setFocus();
    return CheckOutcome::End;
}

// The checker's bytes of this run, or a message and false: in designer mode and for documents
// whose check built nothing there are none.
bool HaveCheckedBytes()
{
    // TestDocument clears these bytes before each check, so a non-empty value belongs to the run
    // just made. In designer mode it returns true without building anything, which is why a Clean
    // outcome alone does not prove there is XML.
    if (!g_bDesignerMode && !theXmlChecker.m_strLastXml.isEmpty())
        return true;
    Ask(QStringLiteral("Ebből a dokumentumból most nem készült ellenőrzött XML, ezért nincs mit menteni vagy küldeni."),
        platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
    return false;
}

// Writes the byte-order mark (when asked) and the checker's bytes through a temporary file
// renamed onto the path (never through a link); the old file stays whole on failure, which is
// told to the user.
bool WriteCheckedBytes(const QString& path, bool byteOrderMark)
{
    QByteArray bytes;
    if (byteOrderMark)
        bytes = "\xEF\xBB\xBF";
    // The checker's bytes are appended unchanged, so the file holds what was checked, preceded at
    // most by the three bytes of the mark.
    bytes += theXmlChecker.m_strLastXml;
    QString error;
    // An empty path, as the path helpers return for an unusable name, skips the writer and leaves
    // error empty, so the user gets the general message. Only the refusal of a link is shown in
    // its own words.
    const bool ok = !path.isEmpty() && WriteFileSafely(path, bytes, error);
    if (!ok)
        Ask(error == LinkRefusedMessage() ? error : QStringLiteral("Az xml fájlt nem sikerült létrehozni!"),
            platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
    return ok;
}

// True means the document was refused and the user has been told, so the caller returns without a
// further message. It runs before the check, so a refused document costs no build of the XML.
bool RefuseDocument(const CKvrEditorDoc& doc)
{
    // Designer mode is let through here and stopped later by HaveCheckedBytes, which gives its own
    // message.
    if (g_bDesignerMode)
        return false;
    const QString refusal = doc.FilingCommandRefusal();
    if (refusal.isEmpty())
        return false;
    Ask(refusal, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
    return true;
}

} // namespace filingcmd
} // namespace

const CFilingCommandHooks& FilingCommandHooks()
{
    return FilingCommandHookStore();
}

CFilingCommandHooks SetFilingCommandHooks(CFilingCommandHooks hooks)
{
    // After the swap the parameter holds the previous set, which is returned so that a caller can
    // put it back later. References obtained from FilingCommandHooks stay valid but show the new
    // set.
    std::swap(FilingCommandHookStore(), hooks);
    return hooks;
}

QString FilingPortalHost()
{
    // Without application services there is no profile to read, so the built-in host is used.
    platform::IAppServices* services = platform::AppServices();
    const QString fallback = QStringLiteral("cegportal.e-cegjegyzek.hu");
    return services ? services->Profile().GetProfileString(QStringLiteral("Filing"), QStringLiteral("PortalHost"), fallback)
                    : fallback;
}

QString FilingTemplateHelpUrl()
{
    platform::IAppServices* services = platform::AppServices();
    const QString fallback = QStringLiteral("https://www.quillon.hu/szerzodesmintak-beadasa");
    return services
        ? services->Profile().GetProfileString(QStringLiteral("Filing"), QStringLiteral("TemplateHelpUrl"), fallback)
        : fallback;
}

// With "xml", "C:\out\deed.XML.txt" becomes "C:/out/deed.XML.txt", loses ".txt", then ".XML" as
// the doubled extension, and ends as "C:/out/deed.xml".
QString NormaliseFilingTargetPath(const QString& path, const QString& extension)
{
    if (path.isEmpty())
        return {};
    QString clean = path;
    // Backslashes are turned first, because the split below looks only for '/'. Otherwise a
    // Windows path could be taken for one long file name.
    clean.replace(u'\\', u'/');
    clean = QDir::cleanPath(clean);
    // Without a slash the index is -1: the folder stays empty and mid(0) takes the whole text as
    // the name.
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? clean.left(slash + 1) : QString();
    QString name = clean.mid(slash + 1);
    // Only the file name's extensions count: a folder "ügyek.2025" stays.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
        const QString doubled = u'.' + extension;
        if (name.toLower().endsWith(doubled))
            name.chop(doubled.size());
    }
    // A name such as ".xml" is empty once its extension is cut, so the result is an empty path,
    // not a file with nothing before the dot.
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    return folder + name + u'.' + extension;
}

QString FilingFileInFolder(const QString& folder, const QString& title, const QString& extension)
{
    if (folder.isEmpty())
        return {};
    QString name;
    // Replacing the separators keeps the title from adding folders: "12/2025" with "xml" becomes
    // "12_2025.xml". The extension is appended, not exchanged, so "deed.kvr" becomes
    // "deed.kvr.xml".
    for (QChar c : title)
        name.append(c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == QChar(0x7F) ? QChar(u'_') : c);
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("dokumentum");
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + u'/' + name + u'.' + extension);
    // Compares the file's parent with the folder, both absolute. The folder was cleaned
    // beforehand, so a trailing slash does not make equal folders differ.
    if (QFileInfo(path).absolutePath() != QFileInfo(base).absoluteFilePath())
        return {};
    return path;
}

// ---------------------------------------------------------------------------------------------
// 32874 "XML fájl készítése"

void CKvrEditorDoc::OnFileMakingXmlDocument()
{
    CTraceScope scope(u"CKvrEditorDoc::OnFileMakingXmlDocument");
    if (filingcmd::RefuseDocument(*this))
        return;
    const QString defaultName = QFileInfo(m_strFullTitle).completeBaseName();
    const filingcmd::CheckOutcome outcome = filingcmd::CheckWithChoice(
        *this, QStringLiteral("Az Xml fájl létrehozása közben a program hibát talált!"),
        QStringLiteral("Folytatja az Xml fájl generálását"));
    // Continue passes here as well as Clean, so the saved XML may be one with findings. The bytes
    // are tested separately because a check can fail before any were built.
    if (outcome == filingcmd::CheckOutcome::End || !filingcmd::HaveCheckedBytes())
        return;
    filingcmd::CourtNotice(messagebox::kCourtNotice);

    IFormDocShell* shell = FormDocShell();
    const QString chosen = shell ? shell->GetSaveFileName(QStringLiteral("Mentés másként"), QString(), defaultName,
                                                          QStringLiteral("XML Fájlok (*.xml)|*.xml||"))
                                 : QString();
    // A cancelled dialog and a missing shell both give an empty name and end the command quietly.
    if (chosen.isEmpty())
        return;
    const QString path = NormaliseFilingTargetPath(chosen, QStringLiteral("xml"));
    const int type = m_eFormDocType;
    // Form types outside this list are written without a byte-order mark. The other two XML
    // commands keep their own lists, so a change here does not reach them.
    const bool utf8 = type == 0 || type == 1 || type == 2 || type == 4 || type == 5 || type == 8;
    if (!filingcmd::WriteCheckedBytes(path, utf8))
        return;
    ShowXmlDocument(path);

    platform::IAppServices* services = platform::AppServices();
    const QString key = QString::fromLatin1(filingkeys::kMakeXmlClosing);
    // Here 1, also the default, means show, the reverse of the court notice. The value is written
    // only when the box is ticked, so an unticked reminder comes again next time.
    if (services && services->Profile().GetProfileInt(FilingMessageSection(), key, 1) != 0) {
        bool ticked = false;
        filingcmd::Ask(QStringLiteral("Kérjük, ellenőrizze az elkészült dokumentum tartalmát!"),
                       platform::TDCBF_OK_BUTTON, platform::TD_WARNING_ICON, {}, {}, &ticked, kFilingDontShowAgain);
        if (ticked)
            services->Profile().WriteProfileInt(FilingMessageSection(), key, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// 32880 "Dokumentum ellenőrzése"

void CKvrEditorDoc::OnFileTestDocument()
{
    CTraceScope scope(u"CKvrEditorDoc::OnFileTestDocument");
    if (filingcmd::RefuseDocument(*this))
        return;
    filingcmd::CourtNotice(messagebox::kCheckCourtNotice);
    // The empty instruction makes findings open the report at once, with no choice offered.
    // Continue cannot occur, and only a clean document is written and shown.
    if (filingcmd::CheckWithChoice(*this, {}, {}) != filingcmd::CheckOutcome::Clean || !filingcmd::HaveCheckedBytes())
        return;
    platform::IAppServices* services = platform::AppServices();
    const QString folder = FilingCommandHooks().tempFolder.isEmpty() ? QDir::tempPath() : FilingCommandHooks().tempFolder;
    const QString path = FilingFileInFolder(folder, m_strFullTitle, QStringLiteral("xml"));
    const int type = m_eFormDocType;
    const bool mark = type == 0 || type == 1 || type == 2 || type == 4 || type == 5;
    // The folder is created before writing because the hook may name one that does not exist yet.
    // If it cannot be created the command ends without a message.
    if (!QDir().mkpath(folder) || !filingcmd::WriteCheckedBytes(path, mark))
        return;
    // Registered only after the write succeeded, so a failed check file is never added to the
    // list.
    if (services)
        services->AddTempFile(path);
    ShowXmlDocument(path);
}

// ---------------------------------------------------------------------------------------------
// 59689 "XML fájl küldése Dorvanba"

void CKvrEditorDoc::OnFileSendXML2Dorvan()
{
    CTraceScope scope(u"CKvrEditorDoc::OnFileSendXML2Dorvan");
    const QString folder = getDorvanDir();
    // The folder is tested first: when none is known the command does nothing, before any check or
    // dialog.
    if (folder.isEmpty() || filingcmd::RefuseDocument(*this))
        return;
    if (filingcmd::CheckWithChoice(*this, QStringLiteral("Az XML fájl létrehozása közben a program hibát talált!"), {})
            != filingcmd::CheckOutcome::Clean
        || !filingcmd::HaveCheckedBytes())
        return;
    const QString path = FilingFileInFolder(folder, m_strFullTitle, QStringLiteral("xml"));
    const int type = m_eFormDocType;
    const bool mark = type == 0 || type == 1 || type == 2 || type == 4 || type == 5;
    // The result is not needed: a failure has already been told to the user, and nothing follows a
    // successful write.
    filingcmd::WriteCheckedBytes(path, mark);
}

void CKvrEditorDoc::ShowXmlDocument(const QString& path)
{
    // The file is already on disk at this point, so without the hook it is merely not opened. The
    // document's own title stands in when the full title is empty.
    if (FilingCommandHooks().openInProgramWindow)
        FilingCommandHooks().openInProgramWindow(path, m_strFullTitle.isEmpty() ? GetTitle() : m_strFullTitle, 12011);
}

// ---------------------------------------------------------------------------------------------
// 59685 / 59690: the PDF of a founding deed from the company portal

namespace {

// A PDF file starts with "%PDF-" within its first 1024 bytes.
bool FilingLooksLikePdf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened or is empty counts as no PDF, so the caller shows the PDF error
    // dialog.
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

void FilingShowPdfError()
{
    if (FilingCommandHooks().showPdfError) {
        FilingCommandHooks().showPdfError();
        return;
    }
    // A widget dialog needs a QApplication. With a plain QCoreApplication, or none, the cast gives
    // null and nothing is shown.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        CPdfErrorMessage dialog(QApplication::activeWindow());
        dialog.exec();
    }
}

} // namespace

// Both PDF commands run through here and differ only in where the save dialog starts; the user may
// still pick another folder.
void CKvrEditorDoc::CreatePdfDocument(const QString& startFolder)
{
    CTraceScope scope(u"CKvrEditorDoc::CreatePdfDocument");
    if (filingcmd::RefuseDocument(*this))
        return;
    if (filingcmd::CheckWithChoice(*this, QStringLiteral("Az PDF fájl létrehozása közben a program hibát talált!"), {})
            != filingcmd::CheckOutcome::Clean
        || !filingcmd::HaveCheckedBytes())
        return;
    filingcmd::CourtNotice(messagebox::kPdfCourtNotice);

    IFormDocShell* shell = FormDocShell();
    const QString chosen = shell ? shell->GetSaveFileName(QStringLiteral("Mentés másként"), startFolder,
                                                          QFileInfo(m_strFullTitle).completeBaseName(),
                                                          QStringLiteral("Pdf Fájlok (*.pdf)|*.pdf||"))
                                 : QString();
    if (chosen.isEmpty())
        return;
    const QString path = NormaliseFilingTargetPath(chosen, QStringLiteral("pdf"));
    if (path.isEmpty())
        return;

    // The reply goes into a private temporary file; only a PDF is put at the target, by the one
    // writer (a link there, or a folder link on the way, is refused and nothing outside changes).
    QTemporaryFile reply(QDir::tempPath() + QStringLiteral("/quillon-pdf-XXXXXX"));
    // Opening creates the file under a unique name. The object removes it when it is destroyed, so
    // every return below also clears away the reply.
    if (!reply.open()) {
        filingcmd::Ask(QStringLiteral("A PDF fájlt nem sikerült létrehozni!"), platform::TDCBF_CLOSE_BUTTON,
                       platform::TD_ERROR_ICON);
        return;
    }
    // Closed, but not removed, so that the request can write to the file by its name.
    reply.close();
    const QString journalFolder =
        FilingCommandHooks().tempFolder.isEmpty() ? QDir::tempPath() : FilingCommandHooks().tempFolder;
    QDir().mkpath(journalFolder);
    // Without a request hook the result is 1, so the user gets the same message as when the portal
    // cannot be reached.
    const int result = FilingCommandHooks().pdfRequest
        ? FilingCommandHooks().pdfRequest(theXmlChecker.m_strLastXml, reply.fileName(), journalFolder)
        : 1;
    if (result == 1) {
        filingcmd::Ask(QStringLiteral("Nem sikerült kapcsolódni a cégportálhoz, a PDF nem készült el."),
                       platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return;
    }
    // A result of 0 says only that some reply was stored. An error page sent in place of the PDF
    // is caught by looking at the content, before the target file is touched.
    if (result != 0 || !FilingLooksLikePdf(reply.fileName())) {
        FilingShowPdfError();
        return;
    }
    QString error;
    QByteArray bytes;
    if (reply.open())
        bytes = reply.readAll();
    // If the reply cannot be read again or is empty, the writer is not called and error stays
    // empty, which selects the general message.
    if (!reply.isOpen() || bytes.isEmpty() || !WriteFileSafely(path, bytes, error)) {
        filingcmd::Ask(error == LinkRefusedMessage() ? error : QStringLiteral("A PDF fájlt nem sikerült létrehozni!"),
                       platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
        return;
    }
    if (platform::IAppServices* services = platform::AppServices())
        services->OpenWithDesktop(path);
}

void CKvrEditorDoc::OnFileMakingPDFDocument()
{
    CreatePdfDocument(QString());
}

void CKvrEditorDoc::OnFileSendPDF2Dorvan()
{
    const QString folder = getDorvanDir();
    // Without a known folder this command does nothing, whereas the plain PDF command passes an
    // empty start folder and still runs.
    if (!folder.isEmpty())
        CreatePdfDocument(folder);
}
