#include "app/FenrowCopyPaths.h"

#include "core/Folders.h"

namespace fenrowcopy {

bool MakeFolder(const QString& path)
{
    return MakeDir(path);
}

bool IsInFolder(const QString& path, const QString& folder)
{
    return IsPathInFolder(path, folder);
}

QString CleanFolderLabel(const QString& label)
{
    QString path = label;
    CleanPathComponents(path);
    // A kept root ("/", a drive, "//server/share") would only repeat separators: the label
    // always names a folder below the target.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

QString CleanTitle(const QString& title, const QString& fallback)
{
    return CleanFileName(title, fallback);
}

} // namespace fenrowcopy
