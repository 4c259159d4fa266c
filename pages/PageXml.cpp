#include "pages/DocPageSettings.h"

#include "core/XMLTree.h"

XMLNode* CDocPageSettings::SaveToXml(bool) { return nullptr; }
void CDocPageSettings::LoadFromXml(CKvrEditorDoc*, XMLNode*, bool) {}
XMLNode* CDocPageSettings::WritePageData(bool) const { return nullptr; }
void CDocPageSettings::ReadPageData(XMLNode*, bool) {}
bool CDocPageSettings::LoadNodeStruct(XMLNode*) { return false; }
void CDocPageSettings::LoadNodeStruct(bool) {}
void CDocPageSettings::BuildNodeStruct() {}
bool UnwrapStructureNode(XMLNode*, const QString&) { return false; }
bool RenameInStructure(XMLNode*, const QString&, const QString&) { return false; }
void RenameAllInStructure(XMLNode*, const std::map<QString, QString>&) {}
