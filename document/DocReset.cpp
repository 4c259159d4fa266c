// The designer's page commands (insert, append and delete an empty template page) and the
// document reset, which rebuilds the document pages from the template pages.

#include "controls/IPageWindow.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

IFormPageNavigator* ResetNavigator(IPageWindow* window) { return dynamic_cast<IFormPageNavigator*>(window); }

// The start of every command that inserts, deletes or rebuilds pages: the edit ends and the page
// window lets go of what points into the pages (the designer's selection) while it still lives.
void ResetBeginPageChange(IPageWindow* window)
{
    if (!window)
        return;
    window->EndEdit(false);
    if (IFormPageNavigator* navigator = ResetNavigator(window))
        navigator->PagesAboutToChange();
}

// The page window's current index; once it has let go of its page (a command or the reset is
// replacing the pages), the index the document keeps, so the user's place survives the reset.
int ResetCurrentIndex(IPageWindow* window, const CKvrEditorDoc& doc)
{
    const IFormPageNavigator* navigator = ResetNavigator(window);
    const int shown = navigator ? navigator->CurrentPageIndex() : -1;
    return shown >= 0 ? shown : doc.m_nCurrentPage;
}

// The index the reset after a page command shows: the page window lets go of its page (its
// document pages are about to be rebuilt) and the document keeps the index.
void ResetKeepPlace(CKvrEditorDoc& doc, IPageWindow* window, int index)
{
    doc.m_nCurrentPage = index;
    if (IFormPageNavigator* navigator = ResetNavigator(window))
        navigator->ForgetCurrentPage();
}

// The paper and margins of the page shown (ten values) given to a new empty page.
void ResetCopyGeometry(CDocPageSettings* target, const CDocPageSettings* source)
{
    if (!source)
        return;
    target->m_fPaperHeight = source->m_fPaperHeight;
    target->m_fPaperWidth = source->m_fPaperWidth;
    target->m_fLeftMargin = source->m_fLeftMargin;
    target->m_fTopMargin = source->m_fTopMargin;
    target->m_fRightMargin = source->m_fRightMargin;
    target->m_fBottomMargin = source->m_fBottomMargin;
    target->m_fHeaderHorPos = source->m_fHeaderHorPos;
    target->m_fHeaderVertPos = source->m_fHeaderVertPos;
    target->m_fFooterHorPos = source->m_fFooterHorPos;
    target->m_fFooterVertPos = source->m_fFooterVertPos;
}

void ResetRenumber(std::vector<CDocPageSettings*>& pages)
{
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->m_nPageNum = int(i);
}

// Inserts an empty template page (zero background record) at the index.
void ResetInsertEmpty(CKvrEditorDoc& doc, int index, IPageWindow* window)
{
    const int current = ResetCurrentIndex(window, doc);
    const CDocPageSettings* shown =
        current >= 0 && current < int(doc.m_DesignerPages.size()) ? doc.m_DesignerPages[size_t(current)] : nullptr;
    index = std::clamp(index, 0, int(doc.m_DesignerPages.size()));
    auto backgrounds = std::make_unique<PageBackgrounds>();
    auto* page = new CDocPageSettings(index, &doc, backgrounds.get());
    ResetCopyGeometry(page, shown);
    doc.m_DesignerPages.insert(doc.m_DesignerPages.begin() + index, page);
    const size_t at = std::min(size_t(index), doc.m_PageBackgrounds.size());
    doc.m_PageBackgrounds.insert(doc.m_PageBackgrounds.begin() + std::ptrdiff_t(at), std::move(backgrounds));
    ResetRenumber(doc.m_DesignerPages);
}

} // namespace

void CKvrEditorDoc::OnEditInsertEmptyPage()
{
    IPageWindow* window = GetFirstPageWindow();
    ResetBeginPageChange(window);
    const int index = std::max(0, ResetCurrentIndex(window, *this));
    ResetInsertEmpty(*this, index, window);
    // The new empty page takes the place of the one shown.
    ResetKeepPlace(*this, window, std::min(index, int(m_DesignerPages.size()) - 1));
    ResetToDefault();
    SetModifiedFlag(true);
}

void CKvrEditorDoc::OnEditAddEmptyPage()
{
    IPageWindow* window = GetFirstPageWindow();
    ResetBeginPageChange(window);
    const int index = int(m_DesignerPages.size());
    ResetInsertEmpty(*this, index, window);
    // The new page becomes the current one.
    ResetKeepPlace(*this, window, index);
    ResetToDefault();
    SetModifiedFlag(true);
}

int CKvrEditorDoc::CurrentDesignerPageIndex() const
{
    const int index = ResetCurrentIndex(GetFirstPageWindow(), *this);
    return index >= 0 && index < int(m_DesignerPages.size()) ? index : -1;
}

void CKvrEditorDoc::OnEditDeletePage()
{
    IPageWindow* window = GetFirstPageWindow();
    ResetBeginPageChange(window);
    const int index = ResetCurrentIndex(window, *this);
    if (index < 0 || index >= int(m_DesignerPages.size()))
        throw std::invalid_argument("OnEditDeletePage: no valid current page");
    CDocPageSettings* page = m_DesignerPages[size_t(index)];
    if (page->m_pParent) {
        page->m_pParent->RemoveChild(page);
        page->m_pParent = nullptr;
    }
    m_DesignerPages.erase(m_DesignerPages.begin() + index);
    if (IFormPageNavigator* navigator = ResetNavigator(window))
        navigator->ForgetCurrentPage();
    delete page;
    if (size_t(index) < m_PageBackgrounds.size())
        m_PageBackgrounds.erase(m_PageBackgrounds.begin() + index);
    ResetRenumber(m_DesignerPages);
    // The page that took the deleted one's index, or the new last page.
    ResetKeepPlace(*this, window, std::min(index, int(m_DesignerPages.size()) - 1));
    ResetToDefault();
    SetModifiedFlag(true);
}

void CKvrEditorDoc::ResetToDefault(IPageWindow* window)
{
    CTraceScope scope(u"CKvrEditorDoc::ResetToDefault");
    const bool treeRefresh = m_bTreeRefresh;
    m_bTreeRefresh = false;
    ResetBeginPageChange(window);

    // 2. The template pages: chains relinked, controls reset.
    for (CDocPageSettings* page : m_DesignerPages) {
        page->LinkContinuations();
        if (g_bDesignerMode) {
            ResetPageControls(page, false);
            page->SetTabIndexes();
        } else {
            page->ClearPage();
        }
    }

    // 3. The document pages go, whatever a single deletion does.
    if (IFormPageNavigator* navigator = ResetNavigator(window))
        navigator->ForgetCurrentPage();
    FreeNodeTree();
    std::vector<CDocPageSettings*> pages;
    pages.swap(m_DocumentPages);
    for (CDocPageSettings* page : pages) {
        try {
            delete page;
        } catch (...) {
            TracePrint(u"page deletion failed");
        }
    }
    m_DocumentPages.clear();
    m_PageById.clear();
    m_ControlById.clear();
    m_nNextPageId = 0;

    // 4. New document pages from the template pages, as the page kinds say.
    for (size_t i = 0; i < m_DesignerPages.size(); ++i) {
        const CDocPageSettings* source = m_DesignerPages[i];
        if (!g_bDesignerMode) {
            const int kind = source->m_nSupplementType;
            if (kind == 1 || kind == 3 || kind == 4)
                continue;
            if (kind == 2 && i > 0 && m_DesignerPages[i - 1]->m_nSupplementType == 1)
                continue;
        }
        auto* page = new CDocPageSettings(m_nNextPageId++, int(i), *source, true);
        page->SetParentWnd(window);
    }

    // 5. No signature files, counter 0.
    // Only a signature folder below the sign root is touched.
    if (!m_bResetKeepsSignFiles) {
        if (!m_strTempFolder.isEmpty() && !m_strSignRoot.isEmpty() && QFileInfo(m_strTempFolder).isDir()) {
            const QString root = QDir::cleanPath(QDir(m_strSignRoot).absolutePath()) + u'/';
            const QString folder = QDir::cleanPath(QDir(m_strTempFolder).absolutePath());
            if (folder.startsWith(root))
                for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                    QFile::remove(file.absoluteFilePath());
        }
        m_SignFileCopies.clear();
        m_nSignCounter = 0;
    }

    // 6. Node tree, page bar, head checks.
    LoadNodeStruct();
    m_bTreeRefresh = treeRefresh;
    const IFormPageNavigator* navigator = ResetNavigator(window);
    ResetOutlookBar(std::max(0, navigator ? navigator->CurrentPageIndex() : m_nCurrentPage));
    for (CDocPageSettings* page : m_DocumentPages)
        page->CheckXml();
}

void CKvrEditorDoc::ResetToDefault()
{
    IPageWindow* window = GetFirstPageWindow();
    // Read before the reset, which makes the page window let go of its page.
    const int current = ResetCurrentIndex(window, *this);
    ResetToDefault(window);
    m_nCompanyDataState = 0;
    int index = 0;
    if (g_bDesignerMode)
        index = std::clamp(current, 0, std::max(0, int(m_DesignerPages.size()) - 1));
    m_nCurrentPage = index;
    // Without pages too: the page window then lets go of everything it showed.
    if (IFormPageNavigator* navigator = ResetNavigator(window))
        navigator->ShowPage(index);
    SetModifiedFlag(false);
    m_bFreshTemplate = true;
    m_bSavedState = true;
    FillSubmitterData();
}

void CKvrEditorDoc::EditResetdocument()
{
    if (!SaveModified())
        return;
    ResetCreationTime();
    ResetToDefault();
}

void CKvrEditorDoc::OnEditResetdocument()
{
    EditResetdocument();
    // The title again from the one the document was opened with (the base keeps it).
    SetTitle(m_strOpenedTitle.isEmpty() ? m_strFullTitle : m_strOpenedTitle);
    if (IFormDocShell* shell = FormDocShell())
        shell->SetMainCaption(m_strFullTitle);
}
