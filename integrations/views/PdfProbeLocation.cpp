#include "integrations/views/PdfProbeLocation.h"

#include <QDir>
#include <QFileInfo>

QString FindEngineProbeProgram(const QString& programFolder)
{
    if (programFolder.isEmpty())
        return QString();
    const QDir folder(programFolder);
    const QString candidates[] = {
        folder.filePath(QStringLiteral("quillon-pdfprobe")),
        folder.filePath(QStringLiteral("../libexec/quillon/quillon-pdfprobe")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return QString();
}
