#pragma once

// The control check's checker over the program's filing-XML checker. Header only: the program
// (which links the validation library) includes it and installs the adapter in its designer
// services; the form library itself does not link the checker.

#include "controls/IDesignerServices.h"
#include "document/KvrEditorDoc.h"
#include "validation/CXmlChecker.h"

class CXmlCheckerControlChecker : public IControlChecker
{
public:
    explicit CXmlCheckerControlChecker(CXmlChecker& checker = theXmlChecker) : m_checker(checker) {}

    int CheckXml(XMLNode* root, CKvrEditorDoc* doc, ICheckListControl* list) override
    {
        CDocumentFace face(doc);
        const int severity = m_checker.CheckXml(root, &face, list);
        m_checker.m_pDoc = nullptr; // the face ends here
        return severity;
    }
    QStringList SchemaMessages() const override { return m_checker.m_Messages; }
    int CheckContentQuick(XMLNode* root, CKvrEditorDoc* doc) override
    {
        CDocumentFace face(doc);
        const int severity = m_checker.CheckContent(root, &face, nullptr, false);
        m_checker.m_pDoc = nullptr; // the face ends here
        return severity;
    }
    bool MetDeletedSection() const override { return m_checker.m_bSkippedDeleted; }
    bool ShowWarning() const override { return CXmlChecker::ShowWarning(); }

private:
    // The form document as the checker reads it.
    class CDocumentFace : public IFormDocument
    {
    public:
        explicit CDocumentFace(CKvrEditorDoc* doc) : m_doc(doc) {}
        int FormDocType() const override { return m_doc->m_eFormDocType; }
        QString Version() const override { return m_doc->m_strVersion; }
        QString OrigVersion() const override { return m_doc->m_strOrigVersion; }
        QString LocalSchemaPath() const override { return m_doc->m_strSchemaPath; }
        XMLTree& XmlTree() override { return m_doc->Xml(); }

    private:
        CKvrEditorDoc* m_doc;
    };

    CXmlChecker& m_checker;
};
