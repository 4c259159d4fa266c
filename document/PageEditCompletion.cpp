// The end of a page's edits: the open editors are closed and what an edited value triggers runs
// (copies to other pages, the attachment refill or sub-head check of company requests, the
// company-data download), then the page's button in the page bar.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"

#include "document/PageBar.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/FormGlobals.h"
#include "patterns/TaggedAddress.h"
#include "platform/AppServices.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <utility>

namespace {

CKvrEditorDoc::CompanyDataFetcher& EditCompletionFetcher()
{
    static CKvrEditorDoc::CompanyDataFetcher fetcher;
    return fetcher;
}

QString& EditCompletionFolder()
{
    static QString folder;
    return folder;
}

// Restores a value when the scope ends, also when an exception leaves it.
class EditCompletionRestore
{
public:
    EditCompletionRestore(int& slot, int value) : m_slot(slot), m_old(slot) { m_slot = value; }
    ~EditCompletionRestore() { m_slot = m_old; }
    EditCompletionRestore(const EditCompletionRestore&) = delete;
    EditCompletionRestore& operator=(const EditCompletionRestore&) = delete;

private:
    int& m_slot;
    int m_old;
};

bool EditCompletionIsRegistrationNumber(const QString& text)
{
    if (text.size() != 10)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void CKvrEditorDoc::SetCompanyDataFetcher(CompanyDataFetcher fetcher)
{
    EditCompletionFetcher() = std::move(fetcher);
}

void CKvrEditorDoc::SetCompanyDataFolder(const QString& folder)
{
    EditCompletionFolder() = folder;
}

bool CKvrEditorDoc::EndDateEdit(CVyxCtrl* date, bool dateFlag)
{
    // The first field of a chain ends the whole chain (its followers close with it); false when
    // the user chose to correct an invalid date.
    auto* field = dynamic_cast<CVyxCtrlDate*>(date);
    if (!field || field->PrevField())
        return true;
    return field->EndEdit(dateFlag);
}

void CKvrEditorDoc::CopyAddressActivity(CDocPageSettings* page)
{
    (void)page;
}

void CKvrEditorDoc::CheckSubheadNumber(CVyxCtrl* control)
{
    // The page window checks the number and renumbers the heads that follow.
    if (auto* window = dynamic_cast<CKvrEditorPageDlg*>(GetFirstPageWindow()))
        window->CheckSubheadNumber(control, false);
}

void CKvrEditorDoc::UpdatePageButton(CDocPageSettings* page, int commandId, bool indexForm, bool current)
{
    // Every document kind: the button of the edited page shows its new state at once.
    CPageBar* bar = m_wndPageBar.get();
    if (!bar || !page)
        return;
    SetPageButtonImage(bar->GetButtonById(commandId), page, indexForm, indexForm ? false : current);
    bar->Refresh();
}

bool CKvrEditorDoc::DownloadCompanyData(const QString& registrationNumber)
{
    // The number becomes part of a file name: only ten digits go on.
    if (!EditCompletionIsRegistrationNumber(registrationNumber))
        return false;
    const CompanyDataFetcher& fetch = EditCompletionFetcher();
    const QString folder = EditCompletionFolder();
    if (!fetch || folder.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(registrationNumber + QStringLiteral(".xml"));
    bool fetched = false;
    {
        // Synchronous under the wait cursor: no nested event loop lets a click re-enter the edit's end.
        platform::CWaitCursorScope wait;
        fetched = fetch(registrationNumber, path);
    }
    if (!fetched || !QFileInfo::exists(path))
        return false;
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(path);
    XMLNode* root = nullptr;
    if (Xml().LoadFile(path, root) != 0 || !root) {
        if (root)
            Xml().DeleteNode(root);
        return false;
    }
    SplitTaggedAddresses(root);
    {
        EditCompletionRestore state(m_nCompanyDataState, 2);
        try {
            FillDocumentFromXml(root, 60);
        } catch (...) {
            Xml().DeleteNode(root);
            throw;
        }
    }
    Xml().DeleteNode(root);
    return true;
}

bool CKvrEditorDoc::EndPageEdit(CDocPageSettings* page, int pageIndex, bool dateFlag)
{
    if (!GetFirstPageWindow() || !page)
        return false;
    const bool companyRequest = !g_bDesignerMode && IsCompanyRequestForm(m_eFormDocType)
                                && m_eFormDocType != kFormNameReservation;
    // A copy of the list: the follow-ups may insert or remove controls of other pages.
    const std::vector<CVyxCtrl*> controls = page->m_Controls;
    for (CVyxCtrl* control : controls) {
        switch (control->m_nType) {
        case kVyxEdit: {
            auto* edit = dynamic_cast<CVyxCtrlEdit*>(control);
            // The multi-line head of a working page edits its lines in its own rich editor.
            auto* linesHead = dynamic_cast<CVyxCtrlEditStdMulti*>(control);
            const bool richOpen = linesHead && linesHead->RichEditor();
            if (!edit || (!edit->m_pEditor && !richOpen))
                break;
            const bool rich = richOpen || edit->m_eSubType == kEditMultiline; // the multi-line kind edits in a rich editor
            edit->EndEdit();
            if (edit->m_bCopyHeader)
                CopyValueToSameNamedControls(edit, pageIndex);
            if (!rich) {
                // The field and the fields along its forward links, each once.
                for (CVyxCtrlEdit* field : edit->Chain(false))
                    ApplyCopyControl(field, pageIndex, nullptr);
            }
            if (IsCompanyFormDocument())
                CopyAddressActivity(page);
            if (companyRequest) {
                if (edit->m_strXmlName == QStringLiteral("MellékletekSzáma")) {
                    RefillAttachments(false);
                } else {
                    CheckSubheadNumber(edit);
                    if (GetLocalName(edit->m_strXmlName) == QStringLiteral("Cégjegyzékszám")
                        && edit->GetFullValue().size() == 10)
                        DownloadCompanyData(edit->GetFullValue());
                }
            }
            break;
        }
        case kVyxMultiEdit: {
            // The multi-line field keeps its editor's text.
            if (auto* multi = dynamic_cast<CVyxCtrlEditMulti*>(control); multi && multi->m_pEditor)
                multi->EndEdit();
            break;
        }
        case kVyxCombo: {
            auto* combo = dynamic_cast<CVyxCtrlCombo*>(control);
            if (!combo || !combo->InPlaceCombo())
                break;
            combo->EndEdit();
            if (combo->m_bCopyHeader)
                CopyValueToSameNamedControls(combo, pageIndex);
            ApplyCopyControl(combo, pageIndex, nullptr);
            break;
        }
        case kVyxDialog: {
            // The address is stored when its dialog closes: nothing is open here.
            if (auto* dialog = dynamic_cast<CVyxCtrlDialog*>(control))
                dialog->EndEdit();
            break;
        }
        case kVyxDate: {
            auto* date = dynamic_cast<CVyxCtrlDate*>(control);
            // The chain's first field ends the edit of the whole chain.
            if (!date || !date->m_pEditor || date->PrevField())
                break;
            if (!EndDateEdit(date, dateFlag))
                return false;
            if (date->m_bCopyHeader)
                CopyValueToSameNamedControls(date, pageIndex);
            // The field and the fields along its forward links, each with its own copy path.
            for (CVyxCtrlDate* field : date->Chain(false))
                ApplyCopyControl(field, pageIndex, nullptr);
            break;
        }
        default:
            break;
        }
    }
    const bool indexForm = CompareVersions(m_strVersion, QStringLiteral("1.1.3")) < 0;
    const int commandId = 0x4000 + (indexForm ? pageIndex : int(page->m_nPageId));
    UpdatePageButton(page, commandId, indexForm, GetPageIndex(page) == pageIndex);
    return true;
}
