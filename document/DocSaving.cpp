// Opening and saving form documents: the target checks, the choice of file and folder by the
// document's origin, the three save commands, the Dorvan folder and the close question.

#include "document/DocSaving.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/IPageWindow.h"
#include "core/Folders.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "document/FormContext.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/ProgramFileDialog.h"
#include "platform/AppServices.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <map>

namespace {

IFormDocShell* g_formDocShell = nullptr;

enum : int {
    kSaveButtonHere = 1001,
    kSaveButtonNo = 1002,
    kSaveButtonSave = 1003,
    kSaveButtonKeepEditing = 1004,
};

QString SaveProgramTitle()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? services->DisplayName() : QString();
}

int SaveAsk(const QString& instruction, const QString& content, int icon, int commonButtons,
            std::vector<platform::TaskDialogButton> buttons, int defaultButton = 0)
{
    platform::TaskDialogParams params;
    params.defaultButton = defaultButton;
    params.mainInstruction = instruction;
    params.content = content;
    params.icon = icon;
    params.commonButtons = commonButtons;
    params.buttons = std::move(buttons);
    return platform::ShowTaskDialog(std::move(params), {platform::IDCANCEL, false}).button;
}

// Whether the text after a name's last dot is an extension: one with a letter. A date's or a
// version's number ("Szerződés 2025.05.05", "jelentés v1.2") is part of the name.
bool SaveIsExtension(const QString& suffix)
{
    return std::any_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetter(); });
}

// The path with its file name's extension replaced by ".vyx" (added when it has none); only the
// file name is looked at, never a dot of a folder.
QString SaveForceVyx(const QString& path)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && (dot == name.size() - 1 || SaveIsExtension(name.mid(dot + 1))))
        name.truncate(dot);
    name += QStringLiteral(".vyx");
    const QString folder = info.path();
    return folder.isEmpty() || folder == u"." ? name : folder + u'/' + name;
}

// The values the document's filled pages hold, each under its place: the control's name, its id,
// its page, its corner on the page and the how-manieth control of all these it is (page by page:
// a page filled more than once holds its controls again), so that two reads of one form give a
// control the same place. A control pasted in the designer keeps its original's name and gets an
// id of its own, but renumbering the ids may hand it the id the original has in the file: its
// page and its corner still tell it from the original, so a value typed into the copy is never
// taken for the original's. A control moved in the designer is asked about once more, which
// loses nothing. A piece of a field chain (text and date fields) holds its own part of the
// chain's value; any other control its whole value.
std::map<QString, QString> SaveFilledValues(const CKvrEditorDoc& doc)
{
    std::map<QString, QString> values;
    std::map<QString, int> seen;
    for (CDocPageSettings* page : doc.m_DocumentPages) {
        if (!page)
            continue;
        for (CVyxCtrl* control : page->m_Controls) {
            const QString identity = control->GetName() + u'#' + QString::number(control->m_ControlId.ID()) + u'#'
                                     + QString::number(page->m_nPageId) + u'#'
                                     + QString::number(control->m_rcPos.left) + u','
                                     + QString::number(control->m_rcPos.top);
            const int nth = seen[identity]++;
            const bool piece = dynamic_cast<const CVyxCtrlEdit*>(control) || dynamic_cast<const CVyxCtrlDate*>(control);
            if (piece ? control->IsChanged() : !control->IsDefault())
                values.emplace(identity + u'#' + QString::number(nth), control->GetValue());
        }
    }
    return values;
}

} // namespace

QString SavePlainFileName(const QString& title)
{
    QString name;
    for (QChar c : title)
        name.append(c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == QChar(0x7F) ? QChar(u'_') : c);
    name = name.trimmed();
    if (name == u"." || name == u"..")
        return {};
    return name;
}

// ---------------------------------------------------------------------------------------------
// The shell interface's defaults

QString IFormDocShell::DocumentFolderRoot(int origin) const
{
    if (origin == DOCORIGIN_COMMON)
        return platform::KnownFolderPath(platform::KnownFolder::CommonDocuments);
    if (origin == DOCORIGIN_PRIVATE)
        return platform::KnownFolderPath(platform::KnownFolder::Documents);
    return {};
}

QString IFormDocShell::CreateGuidString() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString IFormDocShell::ProfileFolder() const { return QDir::homePath(); }

bool IFormDocShell::ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent)
{
    Q_UNUSED(saving);
    const QFileInfo target(written);
    if (!userPresent)
        return !target.exists() && !target.isSymLink();
    return ConfirmReplaceFile(nullptr, written);
}

IFormDocShell* FormDocShell() { return g_formDocShell; }

bool IsReadOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (!info.isWritable() || !(info.permissions() & QFile::WriteOwner));
}

bool SaveTargetAllowed(const QString& written, const QString& ownPath, const platform::CDocument* saving)
{
    // The document's own file goes unasked only while the user may write it as it stands: a
    // read-only one is asked about as the save dialog asks about any file there.
    if (IsSameFile(written, ownPath) && !IsReadOnlyFile(written))
        return true;
    if (IFormDocShell* shell = FormDocShell())
        return shell->ConfirmSaveTarget(written, saving, shell->UserPresent());
    const QFileInfo target(written);
    return !target.exists() && !target.isSymLink();
}

IFormDocShell* SetFormDocShell(IFormDocShell* shell)
{
    IFormDocShell* previous = g_formDocShell;
    g_formDocShell = shell;
    return previous;
}

QString SaveFolderButtonText(int origin, bool ownMode)
{
    if (origin == DOCORIGIN_COMMON)
        return QStringLiteral("Mentés a &'Közös dokumentumok' közé");
    if (origin == DOCORIGIN_SYSTEM)
        return QStringLiteral("Mentés &tetszőleges helyre");
    return ownMode ? QStringLiteral("Mentés a &'Saját dokumentumok' közé")
                   : QStringLiteral("Mentés a &'Kitöltött dokumentumok' közé");
}

bool SaveIsIn(const QString& path, int origin)
{
    IFormDocShell* shell = FormDocShell();
    const QString root = shell ? shell->DocumentFolderRoot(origin) : QString();
    return !root.isEmpty() && IsPathInFolder(path, root);
}

bool SaveFolderAccepts(int origin, const QString& path)
{
    return origin == DOCORIGIN_SYSTEM || (origin == DOCORIGIN_COMMON && SaveIsIn(path, DOCORIGIN_COMMON))
           || (origin == DOCORIGIN_PRIVATE && SaveIsIn(path, DOCORIGIN_PRIVATE));
}

int SaveOriginOfPath(const QString& path, bool ownFirst, bool commonInUse)
{
    if (ownFirst && SaveIsIn(path, DOCORIGIN_PRIVATE))
        return DOCORIGIN_PRIVATE;
    if (commonInUse && SaveIsIn(path, DOCORIGIN_COMMON))
        return DOCORIGIN_COMMON;
    if (!ownFirst && SaveIsIn(path, DOCORIGIN_PRIVATE))
        return DOCORIGIN_PRIVATE;
    return DOCORIGIN_SYSTEM;
}

QString GetDocumentFolderCaption(int origin)
{
    if (origin == DOCORIGIN_COMMON)
        return QStringLiteral("Közös dokumentumok");
    if (origin == DOCORIGIN_PRIVATE)
        return QStringLiteral("Saját dokumentumok");
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writing

CSaveFeedback::CSaveFeedback(CKvrEditorDoc& doc) : m_doc(doc)
{
    if (platform::IAppServices* services = platform::AppServices()) {
        services->SetWaitCursor(true);
        services->SetStatusText(QStringLiteral("Dokumentum mentése"));
        services->SetStatusText(QStringLiteral("XML fájl létrehozása"));
    }
    if (IFormDocShell* shell = FormDocShell())
        shell->SetProgress(int(doc.m_DesignerPages.size()), 0);
}

CSaveFeedback::~CSaveFeedback()
{
    if (platform::IAppServices* services = platform::AppServices()) {
        services->SetStatusText(QStringLiteral("Kész"));
        services->SetWaitCursor(false);
    }
    if (IFormDocShell* shell = FormDocShell())
        shell->SetProgress(-1, 0);
    m_doc.m_bFreshTemplate = false;
}

bool CKvrEditorDoc::CheckSaveFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        SaveAsk(QStringLiteral("Hibás fájlnév!"),
                QStringLiteral("A(z) \"%1\" könyvtár nem létezik!\nElképzelhető, hogy a fájlnév érvénytelen "
                               "karaktert tartalmaz.").arg(folder),
                platform::TD_ERROR_ICON, platform::TDCBF_CLOSE_BUTTON, {});
        return false;
    }
    // The probe goes into the folder the write will use, never through a link the write refuses.
    QString instruction, content;
    if (!CheckSaveTargetFolder(path, instruction, content)) {
        SaveAsk(instruction, content, platform::TD_ERROR_ICON, platform::TDCBF_CLOSE_BUTTON, {});
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Values a save would drop

bool CKvrEditorDoc::HoldsValues() const
{
    return !g_bDesignerMode && !SaveFilledValues(*this).empty();
}

bool CKvrEditorDoc::SwitchDropsValues() const
{
    return HoldsValues() && !SwitchCopiesItsFile();
}

bool CKvrEditorDoc::SaveDropsFileValues(const QString& path) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // The file is read as the filling mode reads it, without a view and asking nothing. The
    // requests made for the next open are not this read's.
    CFormContext& context = CFormContext::Get();
    const bool readOnly = context.TakeOpenReadOnly();
    const bool reopen = context.TakeSwitchReopen();
    std::map<QString, QString> inFile;
    {
        CDesignerModeScope filling(false);
        CKvrEditorDoc file;
        file.m_strProgramVersion = m_strProgramVersion;
        file.m_strSignRoot.clear();
        file.m_strSchemaFolder.clear();
        file.m_bOnlyLooking = true;
        if (file.OpenDocument(path, false))
            inFile = SaveFilledValues(file);
    }
    context.RequestOpenReadOnly(readOnly);
    context.RequestSwitchReopen(reopen);
    if (inFile.empty())
        return false;
    if (g_bDesignerMode)
        return true; // the designer writes no values
    // A value the form holds in a place, the file's or another, is what the user wants written
    // there; a place the form leaves at its default loses the file's value.
    const std::map<QString, QString> inForm = SaveFilledValues(*this);
    for (const auto& [place, value] : inFile) {
        if (!inForm.contains(place)) {
            TracePrint(u"A save drops the file's value at %s: %s", place, value);
            return true;
        }
    }
    return false;
}

bool CKvrEditorDoc::MayWriteOverFileValues(const QString& path) const
{
    // Only the designer, which writes no values, and a form whose values the designer switch left
    // in its file write less than a file may hold.
    if ((!g_bDesignerMode && !m_bValuesLeftInFile) || !SaveDropsFileValues(path))
        return true;
    const QString instruction =
        QStringLiteral("Ha a(z) '%1' nyomtatványt most menti, a fájlban lévő kitöltött adatok elvesznek. Felülírja?")
            .arg(m_strFullTitle);
    QString reason;
    if (g_bDesignerMode)
        reason = QStringLiteral("A tervező csak a nyomtatvány sablonját menti, a kitöltött adatokat nem.");
    else if (IsSameFile(path, GetPathName()) || IsSameFile(path, m_strOwnFile))
        reason = QStringLiteral("A tervezői eszközök bekapcsolásakor a kitöltött adatok kimaradtak a nyomtatványból, a "
                                "fájl azonban még tartalmazza őket.");
    else
        reason = QStringLiteral("A fájlban olyan kitöltött adatok is vannak, amelyek a nyomtatványban nem szerepelnek.");
    return SaveAsk(instruction, reason + u'\n' + QDir::toNativeSeparators(path), platform::TD_WARNING_ICON,
                   platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, {}, platform::IDNO)
           == platform::IDYES;
}

// ---------------------------------------------------------------------------------------------
// Choosing the target

// The form view's page window before saving or closing: its editing ended, optionally its
// designer selection cleared, and its tab-order mode switched off (32856 sent to it).
static void SaveEndPageModes(IPageWindow* window, bool clearSelection)
{
    if (!window)
        return;
    window->EndEdit(false);
    auto* page = dynamic_cast<CKvrEditorPageDlg*>(window);
    if (!page)
        return;
    if (clearSelection && page->Hooks().clearSelection) {
        page->Hooks().clearSelection();
        // The grids show the page, as after a click beside the controls, not nothing.
        if (g_bDesignerMode)
            page->SetProperties();
    }
    if (page->m_bShowTabOrder)
        page->OnCommand(32856);
}

bool CKvrEditorDoc::DoSave(const QString& path, bool replace)
{
    CTraceScope scope(u"CKvrEditorDoc::DoSave");
    Q_UNUSED(replace);
    SaveEndPageModes(GetFirstPageWindow(), true);
    // The file of a form newer than the program is never written over, by any road (told before
    // any other question).
    if (RefusesNewerFormTarget(path, true))
        return false;
    if (!g_bDesignerMode) {
        if (GetDocOrigin() == kDocOriginFenrow)
            return DoSaveFenrow(path, replace);
        if (GetDocOrigin() == kDocOriginHost)
            return DoSaveForHost(path, replace);
    }

    // The names a save gives (title, DocTitle, origin, path, remembered folder) change only once
    // its file is written (DocTitle goes into it): a refused or failed save leaves the document
    // under its old name.
    QString target = path;
    QString newTitle = m_strFullTitle;
    QString newDocTitle = m_strDocTitle;
    int newOrigin = GetDocOrigin();
    if (target.isEmpty()) {
        IFormDocShell* shell = FormDocShell();
        if (!shell)
            return false;
        QString proposed = m_strFullTitle;
        if (proposed.isEmpty()) {
            const qsizetype dot = m_strXmlEntryName.lastIndexOf(u'.');
            proposed = dot > 0 ? m_strXmlEntryName.left(dot) : m_strXmlEntryName;
        }
        proposed += QStringLiteral(".vyx");
        const QString filter =
            QStringLiteral("%1 Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||").arg(SaveProgramTitle());
        const QString dialogTitle = QStringLiteral("Mentés másként");

        if (g_bDesignerMode) {
            // The dialog's questions look at the file the save writes: the ".vyx" of the name.
            const QString chosen = shell->ChooseSaveFile(dialogTitle, {}, proposed, filter, [](const QString& path) {
                return SaveForceVyx(QDir::cleanPath(path));
            });
            if (chosen.isEmpty())
                return false;
            const QFileInfo info(chosen);
            newTitle = info.suffix().isEmpty() || SaveIsExtension(info.suffix()) ? info.completeBaseName() : info.fileName();
            newDocTitle = newTitle;
            target = QDir::cleanPath(chosen);
        } else {
            QString folder;
            const int origin = GetDocOrigin();
            if (origin == DOCORIGIN_COMMON || origin == DOCORIGIN_PRIVATE || origin == DOCORIGIN_SYSTEM)
                GetOpenFileFolder(origin, folder);
            // The dialog's questions look at the file the save writes: always a ".vyx".
            const auto written = [](const QString& chosen) {
                QString path = QDir::cleanPath(chosen);
                const QFileInfo info(path);
                const QString extension = info.suffix().toLower();
                if (SaveIsExtension(extension)
                    && info.completeBaseName().endsWith(u'.' + extension, Qt::CaseInsensitive))
                    path.chop(extension.size() + 1);
                return SaveForceVyx(path);
            };
            for (;;) {
                const QString chosen = shell->ChooseSaveFile(dialogTitle, folder, proposed, filter, written);
                if (chosen.isEmpty())
                    return false;
                target = QDir::cleanPath(chosen);
                const QFileInfo info(target);
                const QString extension = info.suffix().toLower();
                // The title as typed: here a name differently cased is another file. A number
                // after the last dot is part of it.
                QString title =
                    extension.isEmpty() || SaveIsExtension(extension) ? info.completeBaseName() : info.fileName();
                if (SaveIsExtension(extension) && title.endsWith(u'.' + extension, Qt::CaseInsensitive)) {
                    title.chop(extension.size() + 1);
                    target.chop(extension.size() + 1);
                }
                newTitle = title;
                if (SaveFolderAccepts(origin, target))
                    break;
                // Outside the origin's folder: asked. Origins without a folder of their own are
                // offered the own-documents folder.
                const int folderKind = origin == DOCORIGIN_COMMON ? DOCORIGIN_COMMON : DOCORIGIN_PRIVATE;
                const bool ownMode = shell->IsOwnDocumentsMode();
                QString caption = GetDocumentFolderCaption(folderKind);
                if (folderKind == DOCORIGIN_PRIVATE && !ownMode)
                    caption = QStringLiteral("Kitöltött dokumentumok");
                const int answer = SaveAsk(
                    QStringLiteral("A kiválasztott könyvtár nem tartozik a\n'%1' közé! ").arg(caption), {},
                    platform::TD_QUESTION_ICON, 0,
                    {{folderKind, SaveFolderButtonText(folderKind, ownMode)},
                     {kSaveButtonHere, QStringLiteral("&Mentés a kiválasztott helyre")},
                     {kSaveButtonNo, QStringLiteral("&Nem kell menteni")}},
                    kSaveButtonHere);
                if (answer == folderKind) {
                    GetOpenFileFolder(folderKind, folder);
                    continue;
                }
                if (answer == kSaveButtonHere)
                    break;
                return false;
            }
            newDocTitle = newTitle;
        }
        newOrigin = SaveOriginOfPath(target, false, true);
        target = SaveForceVyx(target);
    } else if (!SaveTargetAllowed(target, m_bProposedPath ? QString() : m_strOwnFile, this)) {
        // A path given (Mentés, the close question, the Dorvan folder) that is not the file the
        // document was read from or last written is asked about as in the save dialog: a form
        // read from a filing XML is named after that file (a proposed path), and a file of the
        // user may stand there.
        return false;
    }

    // Values the file there holds that the save would leave out are asked about, over the form's
    // own file or any other (after the save dialog's own question about a file that exists).
    if (!MayWriteOverFileValues(target))
        return false;

    // The metadata sheet (while the user keeps metadata) before the container is written: what
    // is applied there is saved now.
    if (!g_bDesignerMode)
        EditMetaData();
    // The file carries the title it is saved under; a failed write gives the old one back.
    const QString oldDocTitle = m_strDocTitle;
    m_strDocTitle = newDocTitle;
    const bool saved = OnSaveDocument(target);
    if (!saved)
        m_strDocTitle = oldDocTitle;
    if (saved) {
        SetPathName(target);
        m_bProposedPath = false;
        SetDocOrigin(newOrigin);
        SetOpenFileFolder(newOrigin, QFileInfo(target).absolutePath() + u'/');
        SetTitle(newTitle);
        if (!g_bDesignerMode)
            m_bValuesLeftInFile = false; // the file now holds what the form holds
    }
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(PageCaption());
    SetModifiedFlag(!saved);
    return saved;
}

void CKvrEditorDoc::OnFileSave()
{
    // A form newer than the program is not written over: only what this program read of it would
    // be left.
    if (IsNewerThanProgram())
        return;
    // Nor is an old or damaged form the designer only shows.
    if (g_bDesignerMode && m_bLegacy)
        return;
    DoSave(GetPathName(), true);
}

void CKvrEditorDoc::OnFileSaveAs()
{
    const int previousOrigin = GetDocOrigin();
    if (g_bDesignerMode) {
        SetDocOrigin(DOCORIGIN_SYSTEM);
    } else if (GetDocOrigin() != kDocOriginFenrow && GetDocOrigin() != kDocOriginHost) {
        IFormDocShell* shell = FormDocShell();
        const bool ownMode = !shell || shell->IsOwnDocumentsMode();
        std::vector<platform::TaskDialogButton> buttons{{DOCORIGIN_PRIVATE, SaveFolderButtonText(DOCORIGIN_PRIVATE, ownMode)}};
        if (ownMode)
            buttons.push_back({DOCORIGIN_COMMON, SaveFolderButtonText(DOCORIGIN_COMMON, true)});
        buttons.push_back({DOCORIGIN_SYSTEM, SaveFolderButtonText(DOCORIGIN_SYSTEM, ownMode)});
        // Esc or the Cancel button leave the document as it was.
        const int answer = SaveAsk(QStringLiteral("Hová mentse a fájlt?"), {}, platform::TD_QUESTION_ICON,
                                   platform::TDCBF_CANCEL_BUTTON, buttons);
        if (answer != DOCORIGIN_PRIVATE && answer != DOCORIGIN_SYSTEM && !(ownMode && answer == DOCORIGIN_COMMON))
            return;
        SetDocOrigin(answer);
    }
    if (IFormDocShell* shell = FormDocShell())
        m_strDocId = shell->CreateGuidString();
    else
        m_strDocId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!DoSave({}, true)) {
        // Nothing written: the document keeps its place (the new identifier stays, as after
        // a cancelled dialog).
        SetDocOrigin(previousOrigin);
    }
}

QString CKvrEditorDoc::getDorvanDir()
{
    IFormDocShell* shell = FormDocShell();
    const QString profile = shell ? shell->ProfileFolder() : QDir::homePath();
    if (profile.isEmpty()) {
        SaveAsk(QStringLiteral("Nincs a Dorvan telepítve!"), {}, platform::TD_WARNING_ICON, platform::TDCBF_OK_BUTTON, {});
        return {};
    }
    const QString folder = QDir::cleanPath(profile + QStringLiteral("/.dorvan/SaveAs"));
    if (!QFileInfo(folder).isDir()) {
        SaveAsk(QStringLiteral("A Dorvan nincs telepítve!"), {}, platform::TD_WARNING_ICON, platform::TDCBF_OK_BUTTON, {});
        return {};
    }
    return folder;
}

void CKvrEditorDoc::OnFileSaveDorvan()
{
    const QString folder = getDorvanDir();
    if (folder.isEmpty())
        return;
    // The title may come from the file's DocTitle: it becomes one plain file name that must
    // land in the Dorvan folder.
    QString name = SavePlainFileName(m_strFullTitle);
    if (name.isEmpty())
        name = QStringLiteral("dokumentum");
    const QString target = QDir::cleanPath(folder + u'/' + name + QStringLiteral(".vyx"));
    if (QFileInfo(target).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return;
    const int previousOrigin = GetDocOrigin();
    SetDocOrigin(DOCORIGIN_SYSTEM);
    if (IFormDocShell* shell = FormDocShell())
        m_strDocId = shell->CreateGuidString();
    else
        m_strDocId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!DoSave(target, true)) {
        SetDocOrigin(previousOrigin);
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

bool CKvrEditorDoc::SaveModified()
{
    if (m_bLegacy)
        return true;
    IPageWindow* window = GetFirstPageWindow();
    SaveEndPageModes(window, false);
    // In designer mode the grids show nothing of a document that may be closing; one that stays
    // open (the question's "A szerkesztés folytatása", a save that failed) shows its selection
    // there again.
    struct GridsEmptied
    {
        IPageWindow* window = nullptr;
        bool stays = false;
        ~GridsEmptied()
        {
            IDesignerServices* services = g_bDesignerMode ? DesignerServices() : nullptr;
            if (!services)
                return;
            if (auto* page = stays ? dynamic_cast<CKvrEditorPageDlg*>(window) : nullptr) {
                page->SetProperties();
                return;
            }
            services->SetShownControl(nullptr);
            for (CMFCPropertyGridCtrlX* grid : {services->PropertyGrid(), services->XmlPropertyGrid()})
                if (grid)
                    grid->RemoveAll();
        }
    } gridsEmptied{window};
    if (!IsModified())
        return true;
    if (!platform::AppServices())
        return CDocument::SaveModified();
    QString question = QStringLiteral("Menti a(z) %1 változtatásait?");
    question.replace(QStringLiteral("%1"), QStringLiteral("'%1'"));
    question = question.arg(m_strFullTitle);
    // Return keeps the document open and unsaved.
    const int answer = SaveAsk(question, {}, platform::TD_QUESTION_ICON, 0,
                               {{kSaveButtonSave, QStringLiteral("&Mentés")},
                                {kSaveButtonNo, QStringLiteral("&Nem kell menteni")},
                                {kSaveButtonKeepEditing, QStringLiteral("A &szerkesztés folytatása")}},
                               kSaveButtonKeepEditing);
    if (answer == kSaveButtonNo)
        return true;
    if (answer == kSaveButtonSave) {
        const bool saved = SaveToItsFile();
        gridsEmptied.stays = !saved;
        return saved;
    }
    gridsEmptied.stays = true;
    if (window) {
        ResetOutlookBar(m_nCurrentPage);
        for (CDocPageSettings* page : m_DocumentPages)
            page->CheckXml();
    }
    return false;
}

bool CKvrEditorDoc::SavesToItsFile() const
{
    const QString path = GetPathName();
    const QFileInfo file(path);
    // A form newer than the program keeps its file, and one in a folder the user may not write
    // cannot be saved there at all (the file is replaced through a new one beside it): the
    // changes go to a new file instead of a question about its own and a failed write. A form of
    // a host (the older document program, an automation client) is saved where the host keeps it:
    // a failed write there leaves the form open, while an empty path would only start the host's
    // rename.
    const bool hostDecides =
        !g_bDesignerMode && (GetDocOrigin() == kDocOriginFenrow || GetDocOrigin() == kDocOriginHost);
    return !path.isEmpty() && file.suffix().compare(u"vyx", Qt::CaseInsensitive) == 0 && !IsNewerThanProgram()
           && (hostDecides || !IsReadOnlyFile(file.absolutePath()));
}

bool CKvrEditorDoc::SaveToItsFile()
{
    const QString target = SavesToItsFile() ? GetPathName() : QString();
    // An automation host's form without a file of its own hands the save as to the host, which
    // names the file later: the host is told, but nothing is written yet.
    const bool hostNamesTheFile = target.isEmpty() && !g_bDesignerMode && GetDocOrigin() == kDocOriginHost;
    return DoSave(target, true) && !hostNamesTheFile;
}
