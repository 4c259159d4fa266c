// The founding deed of a stored form document as a filing-XML tree, for core's
// LoadFoundingDeedXml: the document is opened without a window, built and freed again.

#include "document/KvrEditorDoc.h"

#include "core/FoundingDeedXml.h"
#include "core/XMLTree.h"
#include "pages/FormGlobals.h"

#include <memory>

namespace {

CKvrEditorDoc::FoundingDeedBuilder& FoundingDeedBuilderSlot()
{
    static CKvrEditorDoc::FoundingDeedBuilder builder;
    return builder;
}

// The node tree's own build with the deed's words; the program-wide words come back after it.
XMLNode* FoundingDeedNodeTreeBuild(CKvrEditorDoc& doc)
{
    const QString yes = g_strXmlTrue;
    const QString no = g_strXmlFalse;
    g_strXmlTrue = QStringLiteral("true");
    g_strXmlFalse = QStringLiteral("false");
    XMLNode* root = nullptr;
    try {
        doc.LoadNodeStruct();
        root = doc.BuildXML(doc.Xml(), &doc, false);
    } catch (...) {
        root = nullptr;
    }
    g_strXmlTrue = yes;
    g_strXmlFalse = no;
    return root;
}

} // namespace

void CKvrEditorDoc::SetFoundingDeedBuilder(FoundingDeedBuilder builder)
{
    FoundingDeedBuilderSlot() = std::move(builder);
}

void CKvrEditorDoc::InstallFoundingDeedOpener()
{
    SetFoundingDeedXmlOpener([](const QString& path) { return OpenFoundingDeedXml(path); });
}

XMLNode* CKvrEditorDoc::OpenFoundingDeedXml(const QString& path)
{
    // Owned here: freed whether the open fails, the form does not fit or the build is done.
    auto doc = std::make_unique<CKvrEditorDoc>();
    bool opened = false;
    try {
        opened = doc->OpenDocument(path, false);
    } catch (...) {
        opened = false;
    }
    if (!opened || doc->m_eFormDocType != kFormFoundingDeed || !doc->FilingXmlRefusal().isEmpty())
        return nullptr;
    const FoundingDeedBuilder& builder = FoundingDeedBuilderSlot();
    XMLNode* root = builder ? builder(*doc) : FoundingDeedNodeTreeBuild(*doc);
    // Only the filler block without the deed's body is no founding deed.
    if (root && root->GetChildCount() < 2) {
        delete root;
        root = nullptr;
    }
    return root;
}
