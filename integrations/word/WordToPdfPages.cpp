#include "integrations/word/WordToPdfPages.h"

#include "integrations/word/DocxProperties.h"
#include "platform/LibreOfficeRunner.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kWordPagesDocxFormat = QStringLiteral("docx:MS Word 2007 XML");

// A Word package by its content (whatever its name says): a ZIP archive with content types and
// a "word/" part. An OpenDocument text or an RTF named ".docx" goes through the converter.
bool WordPagesIsDocx(const QString& path)
{
    CZipArchive archive;
    if (!archive.OpenFile(path) || archive.FindFile(QStringLiteral("[Content_Types].xml")) < 0)
        return false;
    for (int i = 0; i < archive.Count(); ++i)
        if (archive.GetFileName(i).startsWith(QStringLiteral("word/")))
            return true;
    return false;
}

} // namespace

bool ConvertWordToPdfPages(platform::CLibreOfficeRunner& runner, const QString& source, const QString& folder,
                           bool header, bool footer, QString& pdfPath, QString& error)
{
    QString input = source;
    // Declared before the copy's path so it outlives the conversion that reads the copy.
    std::unique_ptr<QTemporaryDir> copyFolder;
    if (!header || !footer) {
        // The office program draws every header and footer a section names into its pages, so
        // the pages are made from a copy whose sections name none.
        copyFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillon-bkgnd-XXXXXX"));
        if (!copyFolder->isValid()) {
            error = QStringLiteral("Az ideiglenes mappa nem hozható létre: %1").arg(copyFolder->errorString());
            return false;
        }
        const QFileInfo info(source);
        const QString base = info.completeBaseName().isEmpty() ? QStringLiteral("dokumentum") : info.completeBaseName();
        input = copyFolder->filePath(base + QStringLiteral(".docx"));
        if (WordPagesIsDocx(source)) {
            if (!QFile::copy(source, input)) {
                error = QStringLiteral("A dokumentum nem másolható: %1").arg(source);
                return false;
            }
            QFile::setPermissions(input, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            const platform::CLibreOfficeRunner::Result made =
                runner.Convert(source, kWordPagesDocxFormat, copyFolder->path(), QFileInfo(input).fileName());
            if (!made.Ok()) {
                error = made.error;
                return false;
            }
            input = made.path;
        }
        if (!RemoveDocxHeaderFooterReferences(input, !header, !footer, error))
            return false;
    }
    const platform::CLibreOfficeRunner::Result result = runner.Convert(input, QStringLiteral("pdf"), folder);
    if (!result.Ok()) {
        error = result.error;
        return false;
    }
    pdfPath = result.path;
    return true;
}
