// The form document's designer switch, control renumbering, copied values and the enable rules
// of its commands.

#include "document/KvrEditorDoc.h"

#include "controls/VyxCtrl.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "document/FormContext.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "platform/AppServices.h"
#include "platform/ContainerKey.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <vector>

namespace {

// The result id of the extra button "Frissítés keresése".
constexpr int kDocModesUpdateButton = 1001;

bool DocModesVersionAtLeast(const QString& version, const char* least)
{
    return CompareVersions(version, QString::fromLatin1(least)) >= 0;
}

// What writing a form changes on the document: the Document XML's stamps (entry, version, dates,
// the version it was filled with, the certificate counter), the file it last wrote, the
// certificates that file holds, the saved and fresh-template flags and the modified flags of the
// document and its pages. One home for them, next to each other, so that a write whose effects
// must not stay (the designer switch's working copy) puts every one of them back.
class CFormWriteMarks
{
public:
    explicit CFormWriteMarks(const CKvrEditorDoc& doc)
        : m_ownFile(doc.m_strOwnFile), m_entryName(doc.m_strXmlEntryName), m_version(doc.m_strVersion),
          m_created(doc.m_strCreated), m_changed(doc.m_strModified), m_origVersion(doc.m_strOrigVersion),
          m_filledWith(doc.m_strFilledWith), m_signFiles(doc.m_SignFileCopies), m_signCounter(doc.m_nSignCounter),
          m_savedState(doc.m_bSavedState), m_fresh(doc.m_bFreshTemplate), m_modified(doc.IsModified())
    {
        for (const CDocPageSettings* page : doc.m_DocumentPages)
            m_pages.push_back(page->m_bModified);
    }
    void PutBack(CKvrEditorDoc& doc) const
    {
        doc.m_strOwnFile = m_ownFile;
        doc.m_strXmlEntryName = m_entryName;
        doc.m_strVersion = m_version;
        doc.m_strCreated = m_created;
        doc.m_strModified = m_changed;
        doc.m_strOrigVersion = m_origVersion;
        doc.m_strFilledWith = m_filledWith;
        doc.m_SignFileCopies = m_signFiles;
        doc.m_nSignCounter = m_signCounter;
        doc.m_bSavedState = m_savedState;
        doc.m_bFreshTemplate = m_fresh;
        for (size_t i = 0; i < m_pages.size() && i < doc.m_DocumentPages.size(); ++i)
            doc.m_DocumentPages[i]->m_bModified = m_pages[i];
        doc.RestoreModifiedFlag(m_modified);
    }

private:
    QString m_ownFile, m_entryName, m_version, m_created, m_changed, m_origVersion, m_filledWith;
    std::map<QString, QByteArray> m_signFiles;
    int m_signCounter = 0;
    bool m_savedState = false;
    bool m_fresh = false;
    bool m_modified = false;
    std::vector<bool> m_pages;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Enable rules

bool CKvrEditorDoc::CanCheckDocument(const CommandEnv& env) const
{
    if (g_bDesignerMode || !DocModesVersionAtLeast(m_strVersion, "1.1.1"))
        return false;
    if ((m_eFormDocType == kFormPaymentOrder && !DocModesVersionAtLeast(m_strVersion, "4.3.0"))
        || (m_eFormDocType == kFormEnforcement && !DocModesVersionAtLeast(m_strVersion, "2.3.1"))
        || (m_eFormDocType == kFormCompanyLegality && !DocModesVersionAtLeast(m_strVersion, "2.9.0")))
        return false;
    return !m_bLegacy && !m_bReadOnly && env.formView;
}

bool CKvrEditorDoc::IsCommandEnabled(int commandId, const CommandEnv& env) const
{
    switch (commandId) {
    case kCmdFileSave: {
        // A form newer than the program is never written over (this program would drop what it
        // does not know of it), in either mode: an edit made in the designer goes to a new file.
        if (IsNewerThanProgram())
            return false;
        // An old or damaged form taken into the designer only shows: it is not offered for saving.
        if (g_bDesignerMode)
            return !m_bLegacy;
        if (m_eDocOrigin == platform::eDocOriginDownload || GetPathName().isEmpty())
            return false;
        const QFileInfo file(GetPathName());
        if (m_bProposedPath) {
            // The path a filing-XML read proposed: saved as the close question saves it, a new
            // file made there, an existing one replaced only when the user agrees. The template
            // the document came from is not written, so a fresh copy may save there too.
            if (file.exists() && (!file.isFile() || !file.isWritable()))
                return false;
            return env.formView && IsModified();
        }
        if (m_strDocId.isEmpty() && m_bFreshTemplate)
            return false;
        // A path that names no file counts as read-only.
        if (!file.isFile() || !file.isWritable())
            return false;
        return env.formView && IsModified();
    }
    case kCmdFileSaveAs:
    case kCmdFileSaveDorvan:
        return m_eDocOrigin != platform::eDocOriginAutomation && env.formView && !m_bLegacy;
    case kCmdEditChangeBkgnd:
    case kCmdEditInsertEmptyPage:
    case kCmdEditAddEmptyPage:
        return g_bDesignerMode;
    case kCmdEditChangeSelectedPage:
    case kCmdEditDeletePage:
        // Both act on the page shown: none once the last template page is gone.
        return g_bDesignerMode && CurrentDesignerPageIndex() >= 0;
    case kCmdFileMakingXmlDocument:
        if (g_bDesignerMode)
            return true;
        return DocModesVersionAtLeast(m_strVersion, "1.1.1") && !m_bLegacy && !m_bReadOnly && env.formView;
    case kCmdFileMakingPdfDocument:
    case kCmdFileSendPdf2Dorvan:
        return g_bDesignerMode || m_eFormDocType == kFormFoundingDeed;
    case kCmdFileSendXml2Dorvan:
        return g_bDesignerMode || IsCompanyRequestForm(m_eFormDocType);
    case kCmdFileTestDocument:
    case kCmdFileReadXmlDocument:
        return m_eFormDocType != kFormFoundingDeed && CanCheckDocument(env);
    case kCmdEditResetDocument:
        return !env.printPreview && !m_bReadOnly && (IsModified() || !m_bFreshTemplate);
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Control identifiers and copied values

void CKvrEditorDoc::ResetControlIds()
{
    if (!g_bDesignerMode)
        return;
    m_ControlById.clear();
    std::map<std::uint32_t, std::uint32_t> idMap;
    std::map<QString, QString> nameMap;
    std::map<QString, QString> defaultNameMap;
    int next = 1000;
    for (CDocPageSettings* page : m_DesignerPages) {
        for (CVyxCtrl* control : page->m_Controls) {
            // GetName and GetDefaultName hand out the control's one buffer: copy at once.
            const QString oldName = control->GetName();
            const QString oldDefault = control->GetDefaultName();
            const std::uint32_t oldId = control->m_ControlId.Value;
            control->m_ControlId.SetID(std::uint16_t(next++));
            idMap[oldId] = control->m_ControlId.Value;
            nameMap[oldName] = QString(control->GetName());
            defaultNameMap[oldDefault] = QString(control->GetDefaultName());
            // A control without an XML name shows its id in the structure tree.
            if (control->m_strXmlName.isEmpty() && control->m_hTreeItem)
                if (IStructureTree* tree = CVyxCtrl::DesignerTree())
                    control->UpdateTreeItem(tree);
        }
    }
    for (CDocPageSettings* page : m_DesignerPages)
        page->RebuildControlMaps(idMap, nameMap, defaultNameMap);
    m_nLastControlId = 0;
    ResetToTemplatePages();
}

void CKvrEditorDoc::CopyValueToSameNamedControls(CVyxCtrl* control, int pageIndex)
{
    const int count = int(m_DocumentPages.size());
    if (!control || count == 0)
        return;
    const QString name = control->GetName();
    const QString value = control->GetFullValue();
    const int start = ((pageIndex % count) + count) % count;
    // At most one round of the pages: the control's own page ends it early.
    for (int step = 1; step <= count; ++step) {
        CDocPageSettings* page = m_DocumentPages[size_t((start + step) % count)];
        CVyxCtrl* other = page->FindControlByName(name);
        if (other == control)
            break;
        if (!other || other->m_nType != control->m_nType)
            continue;
        other->SetFullValue(value);
        page->m_bChanged = true;
        page->m_bModified = true;
        SetModifiedFlag(true);
        OnPageModified(page);
    }
}

// ---------------------------------------------------------------------------------------------
// Designer switch

void CKvrEditorDoc::ChangeDesignerMode()
{
    FreeNodeTree();
    if (g_bDesignerMode) {
        // Leaving the designer: the document pages are made from the designer pages in filling mode.
        CDesignerModeScope filling(false);
        ResetToTemplatePages();
    } else {
        RebuildNodeTree();
    }
    OnDesignerModeChanged();
}

bool CKvrEditorDoc::RefusesNewerFormTarget(const QString& path, bool report)
{
    if (!IsNewerThanProgram() || path.isEmpty())
        return false;
    if (!IsSameFile(path, GetPathName()) && !IsSameFile(path, m_strOwnFile))
        return false;
    if (report)
        ReportError(true, QStringLiteral("A nyomtatvány fájlja nem írható felül."),
                    QStringLiteral("A nyomtatványt a program egy újabb verziója készítette: mentéskor elveszne belőle "
                                   "mindaz, amit ez a program nem ismer. A változtatásokat a Fájl > Mentés másként "
                                   "paranccsal új fájlba mentheti."));
    return true;
}

bool CKvrEditorDoc::SwitchCopiesItsFile() const
{
    return IsNewerThanProgram() && !IsModified() && !m_strOwnFile.isEmpty();
}

bool CKvrEditorDoc::SaveWorkingCopy(const QString& path)
{
    // An untouched form newer than the program is copied as it lies on disk: read again from the
    // copy it is the same form, its data and all this program does not know included.
    if (SwitchCopiesItsFile()) {
        QFile source(m_strOwnFile);
        QString error;
        if (source.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = source.readAll();
            if (!bytes.isEmpty() && WriteFileSafely(path, bytes, error))
                return true;
        }
    }
    // The working copy is written by the form's own writer, which stamps the document as saved
    // into the copy; all of that is put back afterwards, so that a switch given up later leaves
    // the form exactly as it was.
    const CFormWriteMarks marks(*this);
    m_bWritingWorkingCopy = true;
    const bool saved = OnSaveDocument(path);
    m_bWritingWorkingCopy = false;
    marks.PutBack(*this);
    return saved;
}

bool CKvrEditorDoc::WorkingCopyOpensIn(const QString& path, bool designer, QString& reason) const
{
    // The filling mode makes its pages from the designer's: a form without any page has nothing
    // to show there (the open refuses such a file).
    if (!designer && g_bDesignerMode && m_DesignerPages.empty()) {
        reason = QStringLiteral("A nyomtatványnak nincs egyetlen oldala sem, oldal nélkül pedig nem hagyhatja el a "
                                "tervezőt. Adjon hozzá egy oldalt (Szerkesztés > Üres oldal hozzáadása), vagy zárja be "
                                "a nyomtatványt.");
        return false;
    }
    const QString unreadable = QStringLiteral("A nyomtatvány a másik módban nem nyitható meg újra.");
    CDesignerModeScope mode(designer);
    if (!designer) {
        // The probe the open runs outside the designer.
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        bool opened = false;
        bool form = false;
        bool backgrounds = true;
        try {
            opened = archive.OpenFile(path);
            form = opened && GetFormDocType(archive, nullptr, nullptr, nullptr, nullptr);
            backgrounds = opened && !archive.FindMatches(QStringLiteral("*.emf")).empty();
        } catch (const CZipException&) {
            form = false;
        }
        if (!form) {
            // A form is known by its pages' backgrounds: pages without any are refused there.
            reason = opened && !backgrounds
                ? QStringLiteral("A nyomtatvány oldalainak nincs háttere, háttér nélkül pedig nem hagyhatja el a "
                                 "tervezőt. Adjon hátteret az oldalaknak (Szerkesztés > Háttér dokumentum "
                                 "lecserélése), vagy zárja be a nyomtatványt.")
                : unreadable;
            return false;
        }
    }
    // Read as the reopening reads it, without a view and without asking anything. The read-only
    // and reopening requests are the caller's to make afterwards: this document takes none.
    CFormContext& context = CFormContext::Get();
    const bool readOnly = context.TakeOpenReadOnly();
    const bool reopen = context.TakeSwitchReopen();
    bool opened = false;
    QString error;
    {
        CKvrEditorDoc trial;
        trial.m_strProgramVersion = m_strProgramVersion;
        trial.m_strSignRoot.clear();     // no signature folder made for a look
        trial.m_strSchemaFolder.clear(); // no schema fetched for it
        opened = trial.OpenDocument(path, false);
        error = trial.m_strLastError;
    }
    context.RequestOpenReadOnly(readOnly);
    context.RequestSwitchReopen(reopen);
    if (!opened)
        reason = error.isEmpty() ? unreadable : unreadable + u' ' + error;
    return opened;
}

void CKvrEditorDoc::ResetToTemplatePages()
{
    // The document's reset (document/DocReset.cpp): pages by kind, signature files, node tree,
    // page bar; unmodified and fresh from the template afterwards.
    ResetToDefault();
}

void CKvrEditorDoc::OnCloseDocument()
{
    // Copied first: the hand-back after the base closing must not read the document.
    const QString path = GetPathName();
    const int origin = m_eDocOrigin;
    const platform::DOCID_TYPE id = m_DocId;
    const bool saved = m_bSaved;
    if (!g_bDesignerMode && (origin == platform::eDocOriginDde || origin == platform::eDocOriginAutomation))
        HandBack(origin, path, id, saved, false);
    CDocument::OnCloseDocument();
    if (origin == platform::eDocOriginManager)
        HandBack(origin, path, id, saved, true);
}

void CKvrEditorDoc::OnDesignerModeChanged()
{
    if (platform::IDocumentView* view = GetFirstView())
        view->OnDocumentChanged();
}

// ---------------------------------------------------------------------------------------------
// Questions with the update button

int CKvrEditorDoc::AskWithUpdateButton(const QString& text, int commonButtons, int icon, const QString& content)
{
    m_strLastError = text;
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return platform::IDCANCEL;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = text;
    params.content = content;
    params.commonButtons = commonButtons;
    params.icon = icon;
    params.buttons.push_back({kDocModesUpdateButton, QStringLiteral("Frissítés keresése")});
    const int button = services->TaskDialog(params).button;
    if (button == kDocModesUpdateButton)
        services->PostToMainThread(platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")),
                                   std::uintptr_t(kCmdHelpUpdateCheck), 0);
    return button;
}

QString CKvrEditorDoc::RecordedProgramVersion() const
{
    platform::IAppServices* services = platform::AppServices();
    const QString recorded = services
        ? services->Profile().GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Version"))
        : QString();
    return recorded.isEmpty() ? m_strProgramVersion : recorded;
}
