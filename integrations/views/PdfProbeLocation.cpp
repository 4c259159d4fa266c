#include "integrations/views/PdfProbeLocation.h"

#include <QDir>
#include <QFileInfo>

QString FindEngineProbeProgram(const QString& programFolder)
{
    return FindHelperProgram(programFolder, QStringLiteral("quillon-pdfprobe"));
}

QString FindHelperProgram(const QString& programFolder, const QString& name)
{
    if (programFolder.isEmpty())
        return QString();
    const QDir folder(programFolder);
    const QString candidates[] = {
        folder.filePath(name),
        folder.filePath(QStringLiteral("../libexec/quillon/") + name),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}
