// 57600 "Új": a new form template whose pages come from another document. The document's own
// new step chooses the source and builds the pages; only a document that succeeded gets a window.

#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "platform/BaseDoc.h"

#include <exception>

void CMainFrame::OnFileNew()
{
    std::unique_ptr<CKvrEditorDoc> form = m_formDocFactory ? m_formDocFactory(QStringLiteral("CKvrEditorDoc")) : nullptr;
    if (!form)
        form = std::make_unique<CKvrEditorDoc>();
    form->m_strSignRoot = theConfig.m_strSignDir;
    form->SetDocOrigin(platform::eDocOriginSystem);
    bool made = false;
    try {
        made = form->OnNewDocument();
    } catch (const std::exception& e) {
        TracePrint(u"Exception while making a new document: %S", QByteArray(e.what()));
    }
    if (!made)
        return;
    const QString title = form->GetTitle();
    AddDocumentWindow(kTplForm, std::move(form), title);
}
