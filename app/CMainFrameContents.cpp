// Opening the contents page ("Tartalomjegyzék") once its path is known.
#include "app/CMainFrame.h"

#include "app/CCommandLine.h"
#include "config/CConfig.h"
#include "pages/FormGlobals.h"
#include "platform/BaseDoc.h"

void CMainFrame::OnOpenContents()
{
    // Called on the main thread once the start-up worker has reported (or by the commands that
    // are enabled only after that): the configuration's path is settled then.
    const QString path = theConfig.m_strContentsPage;
    m_contentsPath = path;
    if (path.isEmpty() || g_bDesignerMode)
        return;
    FileOpen(path, QStringLiteral("Tartalomjegyzék"), eDocOriginSystem);
}
