// The form document's designer switch, control renumbering, copied values and the enable rules
// of its commands.

#include "document/KvrEditorDoc.h"

#include "controls/VyxCtrl.h"
#include "core/GeneralHelpers.h"
#include "document/FormContext.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

// The result id of the extra button "Frissítés keresése".
constexpr int kDocModesUpdateButton = 1001;

bool DocModesVersionAtLeast(const QString& version, const char* least)
{
    return CompareVersions(version, QString::fromLatin1(least)) >= 0;
}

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
        // A form newer than the program is never written over (the designer would drop what it
        // does not know of it).
        if (g_bDesignerMode)
            return !IsNewerThanProgram();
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
