#include "pages/DocPageSettings.h"

#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"

CDocPageSettings::CDocPageSettings(int pageNum, CKvrEditorDoc* document, PageBackgrounds* backgrounds)
    : m_nPageNum(pageNum), m_pBackgrounds(backgrounds), m_pDocument(document)
{
}

CDocPageSettings::CDocPageSettings(XMLNode* pageElement, CKvrEditorDoc* document, PageBackgrounds* backgrounds)
    : CDocPageSettings(0, document, backgrounds)
{
    LoadFromXml(document, pageElement, false);
}

CDocPageSettings::CDocPageSettings(std::uint16_t pageId, int templatePage, const CDocPageSettings& source,
                                   bool registerPage)
    : CDocPageSettings(source.m_nPageNum, source.m_pDocument, source.m_pBackgrounds)
{
    m_nPageId = pageId;
    m_nTemplatePage = templatePage;
    m_bTemplate = false;
    if (registerPage && m_pDocument)
        m_pDocument->AddDocumentPage(this);
}

CDocPageSettings::~CDocPageSettings() = default;

int CDocPageSettings::AddControl(CVyxCtrl*) { return -1; }
CVyxCtrl* CDocPageSettings::RemoveControl(std::uint16_t) { return nullptr; }
void CDocPageSettings::ReplaceControl(CVyxCtrl*, CVyxCtrl*) {}
void CDocPageSettings::SetPageNumber(std::uint16_t) {}
void CDocPageSettings::RebuildControlMaps(const std::map<std::uint32_t, std::uint32_t>&,
                                          const std::map<QString, QString>&)
{
}
CVyxCtrl* CDocPageSettings::FindControlByID(std::uint16_t id) const { return m_ControlById.value(id, nullptr); }
CVyxCtrl* CDocPageSettings::FindControlByName(const QString& name) const
{
    if (CVyxCtrl* c = m_ControlByName.value(name, nullptr))
        return c;
    return m_ControlByDefaultName.value(name, nullptr);
}
CVyxCtrl* CDocPageSettings::FindControlByXmlName(const QString&) const { return nullptr; }
int CDocPageSettings::GetControlIndex(std::uint16_t) const { return -1; }
CVyxCtrl* CDocPageSettings::ControlFromPoint(int, int, bool) const { return nullptr; }
CVyxCtrl* CDocPageSettings::GetControl(int index) const
{
    return index >= 0 && index < int(m_Controls.size()) ? m_Controls[size_t(index)] : nullptr;
}
void CDocPageSettings::SetZoom(double) {}
void CDocPageSettings::SetParentWnd(IPageWindow*) {}
int CDocPageSettings::SetTabIndexes() { return 0; }
void CDocPageSettings::SortControls(std::vector<CVyxCtrl*>&, bool) {}
void CDocPageSettings::SetModified()
{
    m_bChanged = true;
    m_bModified = true;
}
void CDocPageSettings::DrawBackground(QPainter&, bool, IPageWindow*) {}
QRect CDocPageSettings::BackgroundRect(int, double, double, double) const { return {}; }
CVyxCtrl* CDocPageSettings::GetFirstHead(int& iterator, bool withSequence) const
{
    iterator = 0;
    return GetNextHead(iterator, withSequence);
}
CVyxCtrl* CDocPageSettings::GetNextHead(int&, bool) const { return nullptr; }
int CDocPageSettings::CheckXml() { return 0; }
void CDocPageSettings::ClearPage() {}
void CDocPageSettings::LinkContinuations() {}
XMLTree& CDocPageSettings::Xml() const { return m_pDocument ? m_pDocument->Xml() : XMLTree::Shared(); }
void CDocPageSettings::RegisterControl(CVyxCtrl*) {}
void CDocPageSettings::UnregisterAll() {}
void CDocPageSettings::DeleteControls() {}
bool CDocPageSettings::LoadNodeStructLinked(bool, std::vector<CDocPageSettings*>&) { return false; }

bool ResetPageControls(CDocPageSettings*, bool) { return true; }
