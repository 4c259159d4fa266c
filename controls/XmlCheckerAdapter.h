#pragma once

// The control check's checker over the program's filing-XML checker: the document reaches the
// checker through its full face (heads, request children), so rules that re-enter the control
// check find the real controls. Header only; the program installs it in its designer services.

#include "controls/IDesignerServices.h"
#include "document/FormDocChecker.h"
#include "document/KvrEditorDoc.h"
#include "validation/CXmlChecker.h"

class CXmlCheckerControlChecker : public IControlChecker
{
public:
    explicit CXmlCheckerControlChecker(CXmlChecker& checker = theXmlChecker) : m_checker(checker) {}

    int CheckXml(XMLNode* root, CKvrEditorDoc* doc, ICheckListControl* list) override
    {
        CFormDocChecker face(*doc, m_checker);
        const int severity = m_checker.CheckXml(root, &face, list);
        m_checker.m_pDoc = nullptr; // the face ends here
        return severity;
    }
    QStringList SchemaMessages() const override { return m_checker.m_Messages; }
    int CheckContentQuick(XMLNode* root, CKvrEditorDoc* doc) override
    {
        CFormDocChecker face(*doc, m_checker);
        const int severity = m_checker.CheckContent(root, &face, nullptr, false);
        m_checker.m_pDoc = nullptr; // the face ends here
        return severity;
    }
    bool MetDeletedSection() const override { return m_checker.m_bSkippedDeleted; }
    void ForgetDeletedSection() override { m_checker.m_bSkippedDeleted = false; }
    bool ShowWarning() const override { return CXmlChecker::ShowWarning(); }

private:
    CXmlChecker& m_checker;
};
