#pragma once

// The page window of a shown view over a test document, as the page tests open it.

#include "document/KvrEditorDoc.h"
#include "pages/KvrEditorView.h"

#include <QCoreApplication>

#include <memory>

namespace pagetest {

// Titles the document "Minta", makes `view` a shown view of it of width × height with its first
// update done and the events processed; the view's page window.
inline CKvrEditorPageDlg& ShowDocumentView(std::unique_ptr<CKvrEditorView>& view, CKvrEditorDoc& doc, int width = 900,
                                           int height = 700)
{
    doc.SetTitle(QStringLiteral("Minta"));
    view = std::make_unique<CKvrEditorView>(&doc);
    view->resize(width, height);
    view->show();
    view->OnInitialUpdate();
    QCoreApplication::processEvents();
    return *view->PageWindow();
}

} // namespace pagetest
