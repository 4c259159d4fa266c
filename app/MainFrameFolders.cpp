#include "app/MainFrameFolders.h"

#include "core/Folders.h"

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
