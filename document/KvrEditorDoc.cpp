#include "document/KvrEditorDoc.h"

#include "controls/VyxCtrl.h"
#include "core/XMLTree.h"
#include "document/FormContext.h"
#include "document/PageBackgrounds.h"
#include "document/PageBar.h"
#include "document/TestReportNavigator.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"

#include <algorithm>

bool IsCompanyRequestForm(int formDocType) { return formDocType >= 0 && formDocType <= 2; }
bool IsPaymentOrderForm(int formDocType) { return formDocType == 4 || formDocType == 5; }
bool IsFoundingDeedForm(int formDocType) { return formDocType == 8; }
bool HasFilingXml(int formDocType)
{
    switch (formDocType) {
    case 0: case 1: case 2: case 4: case 5: case 7: case 8:
        return true;
    default:
        return false;
    }
}

CKvrEditorDoc::CKvrEditorDoc()
    : m_dtCalendarDate(QDateTime::currentDateTime()), m_Xml(std::make_unique<XMLTree>(nullptr, true))
{
    // The program's open-read-only request is taken by this document and cleared.
    m_bReadOnly = CFormContext::Get().TakeOpenReadOnly();
    m_bSwitchReopen = CFormContext::Get().TakeSwitchReopen();
    m_strSignRoot = CFormContext::Get().m_strSignRoot;
    m_strSchemaFolder = CFormContext::Get().m_strSchemaFolder;
}

CKvrEditorDoc::~CKvrEditorDoc()
{
    // A test report still open over this document must not reach it any more.
    CTestReportNavigator::DocumentGone(this);
    RemoveSignFolder();
    FreeNodeTree();
    for (CDocPageSettings* page : m_DesignerPages)
        delete page;
    m_DesignerPages.clear();
    for (CDocPageSettings* page : m_DocumentPages)
        delete page;
    m_DocumentPages.clear();
    m_PageById.clear();
    m_PageBackgrounds.clear();
}

int CKvrEditorDoc::GetPageCount() const
{
    return int(g_bDesignerMode ? m_DesignerPages.size() : m_DocumentPages.size());
}

QString CKvrEditorDoc::PageCaption() const
{
    if (GetPageCount() == 0)
        return m_strFullTitle;
    return QStringLiteral("%1. oldal - %2").arg(std::clamp(m_nCurrentPage, 0, GetPageCount() - 1) + 1).arg(m_strFullTitle);
}

void CKvrEditorDoc::AddDocumentPage(CDocPageSettings* page)
{
    m_DocumentPages.push_back(page);
    m_PageById.insert(page->m_nPageId, page);
}

void CKvrEditorDoc::AddDesignerPage(CDocPageSettings* page, std::unique_ptr<PageBackgrounds> backgrounds)
{
    m_DesignerPages.push_back(page);
    if (backgrounds)
        m_PageBackgrounds.push_back(std::move(backgrounds));
}

PageBackgrounds* CKvrEditorDoc::NewBackgrounds()
{
    m_PageBackgrounds.push_back(std::make_unique<PageBackgrounds>());
    return m_PageBackgrounds.back().get();
}

CDocPageSettings* CKvrEditorDoc::FindPage(const QString& pageName) const
{
    const auto& list = g_bDesignerMode ? m_DesignerPages : m_DocumentPages;
    for (CDocPageSettings* page : list)
        if (page->m_strPageName == pageName)
            return page;
    return nullptr;
}

CDocPageSettings* CKvrEditorDoc::FindPage(std::uint16_t pageId) const { return m_PageById.value(pageId, nullptr); }

int CKvrEditorDoc::GetPageIndex(const CDocPageSettings* page) const
{
    if (g_bDesignerMode)
        return -1;
    for (size_t i = 0; i < m_DocumentPages.size(); ++i)
        if (m_DocumentPages[i] == page)
            return int(i);
    return -1;
}

CDocPageSettings* CKvrEditorDoc::GetDocumentPage(int index) const
{
    return index >= 0 && index < int(m_DocumentPages.size()) ? m_DocumentPages[size_t(index)] : nullptr;
}

CVyxCtrl* CKvrEditorDoc::FindControlByKey(std::uint32_t key) const { return m_ControlById.value(key, nullptr); }

CVyxCtrl* CKvrEditorDoc::FindControlByID(std::uint16_t id) const
{
    for (auto it = m_ControlById.cbegin(); it != m_ControlById.cend(); ++it)
        if ((it.key() & 0xFFFFu) == id)
            return it.value();
    return nullptr;
}

int CKvrEditorDoc::GetNextControlID()
{
    if (m_nLastControlId == 0) {
        m_nLastControlId = 999;
        for (const CDocPageSettings* page : m_DesignerPages)
            for (const CVyxCtrl* control : page->m_Controls)
                m_nLastControlId = std::max(m_nLastControlId, int(control->m_ControlId.ID()));
    }
    return ++m_nLastControlId;
}

QString CKvrEditorDoc::GetNextSignFileName()
{
    ++m_nSignCounter;
    return QStringLiteral("Sign%1.cer").arg(m_nSignCounter);
}

CVyxCtrl* CKvrEditorDoc::FindFirstHead(HeadIterator& iterator, const QString& xmlName)
{
    iterator.m_strFilter = xmlName;
    iterator.m_Stack.clear();
    const std::vector<CKvrNode*>* level = &m_Children;
    for (;;) {
        if (level->empty()) {
            iterator.m_Stack.clear();
            return nullptr;
        }
        iterator.m_Stack.emplace_back(level, 0);
        const CKvrNode* first = level->front();
        if (!first || first->m_nKind == kControl)
            break;
        level = &first->m_Children;
    }
    return FindNextHead(iterator);
}

CVyxCtrl* CKvrEditorDoc::FindNextHead(HeadIterator& iterator)
{
    auto& stack = iterator.m_Stack;
    while (!stack.empty()) {
        auto& [vector, index] = stack.back();
        while (index < vector->size()) {
            CKvrNode* node = (*vector)[index++];
            if (!node || node->m_nKind != kControl)
                continue;
            auto* control = static_cast<CVyxCtrl*>(node);
            const bool head = control->m_eXmlTagType == kTagHead || control->m_eXmlTagType == kTagSingleHead;
            if (head && (iterator.m_strFilter.isEmpty() || node->m_strXmlName == iterator.m_strFilter))
                return control;
        }
        // Step the nearest lower level on and refill the levels above it from its new element.
        int level = int(stack.size()) - 2;
        while (level >= 0 && stack[size_t(level)].second + 1 >= stack[size_t(level)].first->size())
            --level;
        if (level < 0) {
            stack.clear();
            return nullptr;
        }
        ++stack[size_t(level)].second;
        for (size_t l = size_t(level); l + 1 < stack.size(); ++l) {
            const CKvrNode* element = (*stack[l].first)[stack[l].second];
            if (!element || element->m_Children.empty()) {
                // An element without children (a page with no control) is skipped: the levels
                // above it are left empty, so the next round steps past it.
                static const std::vector<CKvrNode*> kHeadSearchNoChildren;
                for (size_t k = l + 1; k < stack.size(); ++k)
                    stack[k] = {&kHeadSearchNoChildren, 0};
                break;
            }
            stack[l + 1] = {&element->m_Children, 0};
        }
    }
    return nullptr;
}

void CKvrEditorDoc::SetModifiedFlag(bool modified)
{
    // A read-only form takes no change while it is filled in: a mark then comes from its own
    // reading (a version raised, say) and is nothing to save. The designer edits it all the same;
    // such an edit is marked, so that closing the form asks and Mentés másként can keep it, and
    // the mark carried out of the designer stays (a refused save keeps it) until it is cleared.
    if (!modified)
        m_bDesignerEdit = false;
    CDocument::SetModifiedFlag(modified && (!m_bReadOnly || g_bDesignerMode || m_bDesignerEdit));
}

void CKvrEditorDoc::RestoreModifiedFlag(bool modified)
{
    m_bDesignerEdit = modified && m_bReadOnly;
    CDocument::SetModifiedFlag(modified);
}

void CKvrEditorDoc::FreeNodeTree()
{
    for (CKvrNode* child : m_Children) {
        if (child->m_nKind == kXmlNode)
            delete child;
        else
            child->Clear(true);
    }
    m_Children.clear();
}
