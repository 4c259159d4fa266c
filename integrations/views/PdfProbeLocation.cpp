/*
 * Finds helper programs by testing an ordered list of places under the given folder, and measures
 * a running helper's memory through /proc.
 */
#include "integrations/views/PdfProbeLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString FindEngineProbeProgram(const QString& programFolder)
{
    return FindHelperProgram(programFolder, QStringLiteral("quillon-pdfprobe"));
}

QString FindHelperProgram(const QString& programFolder, const QString& name)
{
    // QDir takes an empty path as the working directory, which must not supply a helper.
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

qint64 HelperResidentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    // Zero never exceeds RunHelper's budget, so a process already gone isn't reported as over it.
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> words = statm.readAll().split(' ');
    // The second word counts resident pages: 2560 pages of 4096 bytes give 10485760.
    return words.size() > 1 ? words[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}
