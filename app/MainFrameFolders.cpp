/*
 * Forwards the main frame's folder questions to the core helpers and supplies the document roots
 * they work from. MainFrameInstallDocumentRoots registers MainFrameDocumentRoot as the root
 * provider, which prefers the configured folder and falls back to the platform's known one.
 */
#include "app/MainFrameFolders.h"

#include "config/CConfig.h"
#include "core/Folders.h"
#include "platform/Paths.h"

bool MainFrameGetOpenFileFolder(int kind, QString& folder)
{
    return GetOpenFileFolder(kind, folder);
}

bool MainFrameSetOpenFileFolder(int kind, const QString& folder)
{
    return SetOpenFileFolder(kind, folder);
}

bool MainFrameIsPathInFolder(const QString& path, const QString& folder)
{
    return IsPathInFolder(path, folder);
}

bool MainFrameIsFolderWritable(const QString& folder)
{
    return IsFolderWritable(folder);
}

QString MainFrameDocumentRoot(int kind)
{
    // The configuration's roots are the ones the documents page shows; a relocation changes
    // them there, so they are read on every call.
    if (kind == DOCORIGIN_COMMON)
        return theConfig.m_strCommonDocumentsDir.isEmpty()
            ? platform::KnownFolderPath(platform::KnownFolder::CommonDocuments)
            : theConfig.m_strCommonDocumentsDir;
    if (kind == DOCORIGIN_PRIVATE)
        return theConfig.m_strUserDocumentsDir.isEmpty() ? platform::KnownFolderPath(platform::KnownFolder::Documents)
                                                         : theConfig.m_strUserDocumentsDir;
    // A kind other than common or private has no root here and gets an empty string.
    return {};
}

// Passing false replaces the provider with an empty one, so MainFrameDocumentRoot is no longer
// registered.
void MainFrameInstallDocumentRoots(bool install)
{
    if (install)
        SetOpenFileRootProvider(MainFrameDocumentRoot);
    else
        SetOpenFileRootProvider({});
}
