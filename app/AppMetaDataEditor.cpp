// The metadata sheet that documents offer before they save, and that command 33162 opens: modal,
// over the document's "Meta.data" buffer, while the user's "Meta adatok" option is on.

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "platform/BaseDoc.h"
#include "widgets/CMetaPropSheet.h"

#include <QBuffer>

void CKvrEditorApp::EditDocumentMetaData(QByteArray& metaData)
{
    if (!Settings().Flag(CAppSettings::optMetaAdatok))
        return;
    // The sheet reads the buffer and, for the values the user applies, rewrites it whole.
    QBuffer file(&metaData);
    if (!file.open(QIODevice::ReadWrite))
        return;
    CMetaPropSheet sheet(&file, CMainFrame::Instance());
    sheet.DoModal();
}

void CKvrEditorApp::InstallMetaDataEditor(bool install)
{
    if (install)
        platform::CBaseDoc::MetaDataEditorHook() = [this](QByteArray& metaData) { EditDocumentMetaData(metaData); };
    else
        platform::CBaseDoc::MetaDataEditorHook() = nullptr;
}
