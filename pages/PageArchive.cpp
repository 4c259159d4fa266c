// The page's part of the form document container: its backgrounds and its controls' entries.

#include "pages/DocPageSettings.h"

#include "controls/VyxCtrl.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "platform/ZipArchive.h"

void CDocPageSettings::SaveToArchive(CZipWriter& archive)
{
    // Backgrounds go first, then the controls in list order; loading keeps the same sequence.
    if (m_pBackgrounds)
        m_pBackgrounds->WriteToArchive(archive, m_nPageNum);
    for (CVyxCtrl* control : m_Controls)
        control->SaveToArchive(archive);
}

void CDocPageSettings::LoadFromArchive(CZipArchive& archive)
{
    if (m_pBackgrounds)
        m_pBackgrounds->ReadFromArchive(archive, m_nPageNum);
    for (CVyxCtrl* control : m_Controls)
        control->LoadFromArchive(archive);
    // Comes last, after the controls have read their own entries, and runs only for a document
    // that has filing XML. Its result does not affect the loading.
    if (m_pDocument && m_pDocument->HasFilingXml())
        LoadNodeStruct(false);
}
