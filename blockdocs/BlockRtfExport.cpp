#include "blockdocs/BlockRtfExport.h"

#include "blockdocs/BlockRender.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "widgets/RtfCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

#include <unistd.h>

namespace {

blockexport::IBlockDocConverter*& ExportInstalledConverter()
{
    static blockexport::IBlockDocConverter* converter = nullptr;
    return converter;
}

void ExportSetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Writes the bytes through a temporary file renamed over the target: an existing target stays
// whole until the new one is complete, the user's own read-only target is replaced (the save
// dialog asked first) while another user's file the user may not write is refused, and a link at
// the name is never written through.
bool ExportWriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QString reason;
    if (WriteFileSafely(path, bytes, reason))
        return true;
    ExportSetError(error, reason == LinkRefusedMessage()
                              ? reason
                              : QStringLiteral("A(z) \"%1\" fájl nem írható: %2").arg(path, reason));
    return false;
}

// The office program's format for a suffix: Word 2007, OpenDocument, or Word 97 for the rest.
QString ExportConverterFormat(const QString& suffix)
{
    if (suffix == u"docx")
        return QStringLiteral("docx:MS Word 2007 XML");
    if (suffix == u"odt")
        return QStringLiteral("odt");
    return QStringLiteral("doc:MS Word 97");
}

QString ExportSuffixOf(const QString& target)
{
    const QString name = QFileInfo(target).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 1 ? name.mid(dot + 1).toLower() : QString();
}

// The message of a failed save, with the reason below it.
void ExportShowFailure(const QString& reason)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = QStringLiteral("A dokumentum mentése nem sikerült!");
    params.content = reason;
    params.icon = platform::TD_ERROR_ICON;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    services->TaskDialog(params);
}

} // namespace

namespace blockexport
{

int WordSaveFormat(const QString& target)
{
    const QString suffix = ExportSuffixOf(target);
    if (suffix.isEmpty())
        return kWordFormatNone;
    if (suffix == u"txt")
        return kWordFormatText;
    if (suffix == u"html")
        return kWordFormatHtml;
    if (suffix == u"rtf")
        return kWordFormatRtf;
    if (suffix == u"docx")
        return kWordFormatXml;
    return kWordFormatDocument;
}

bool SaveRtf(CBlockTreeDoc& document, const QString& path, QWidget* view, QString* error)
{
    CTraceScope scope(document.GetTraceClassName() + QStringLiteral("::SaveRtf"));
    CDataBlock* root = document.GetBlockFromItem(document.m_BlockTree.GetRootItem());
    // The edit is never shown: without a view it has no parent.
    CRichEditCtrlX edit;
    if (!root || !blockrender::PrepareTmpEdit(&document, root, &edit, view)) {
        ExportSetError(error, QStringLiteral("A dokumentumnak nincsenek blokkjai."));
        return false;
    }
    return ExportWriteFile(path, CRtfWriter::Write(*edit.document()), error);
}

bool CLibreOfficeDocConverter::Available()
{
    const QString program = platform::CLibreOfficeRunner::FindProgram();
    if (program.isEmpty())
        return false;
    // One probe per program: starting an office program costs seconds.
    static QHash<QString, bool> answered;
    const auto known = answered.constFind(program);
    if (known != answered.constEnd())
        return known.value();
    platform::CLibreOfficeRunner runner(program);
    const bool ok = runner.Probe();
    answered.insert(program, ok);
    return ok;
}

QString CLibreOfficeDocConverter::Convert(const QString& source, const QString& format, const QString& folder,
                                          const QString& name)
{
    platform::CLibreOfficeRunner runner;
    runner.SetTimeout(m_timeoutMs);
    const platform::CLibreOfficeRunner::Result result = runner.Convert(source, format, folder, name);
    return result.Ok() ? QString() : result.error;
}

IBlockDocConverter& DocConverter()
{
    static CLibreOfficeDocConverter libreOffice;
    IBlockDocConverter* installed = ExportInstalledConverter();
    return installed ? *installed : libreOffice;
}

void SetDocConverter(IBlockDocConverter* converter)
{
    ExportInstalledConverter() = converter;
}

bool ExportWithWord(const QString& source, const QString& target, QString* error)
{
    CTraceScope scope(u"ExportWithWord", u"%s, %s", source, target);
    const int format = WordSaveFormat(target);
    if (format == kWordFormatNone) {
        ExportSetError(error, QStringLiteral("A(z) \"%1\" fájlnévnek nincs kiterjesztése.").arg(target));
        return false;
    }
    const QFileInfo info(target);
    // What the writer would refuse at the end is refused before the office program runs: another
    // user's file the user may not write. The user's own read-only file is replaced as the RTF
    // is (the save dialog asked first); a link at the name is the writer's to refuse, with its
    // own message.
    if (!info.isSymLink() && info.exists() && !info.isWritable() && info.ownerId() != ::geteuid()) {
        ExportSetError(error, QStringLiteral("A(z) \"%1\" fájl írásvédett.").arg(target));
        return false;
    }
    if (format == kWordFormatText || format == kWordFormatHtml || format == kWordFormatRtf) {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly)) {
            ExportSetError(error, QStringLiteral("A(z) \"%1\" fájl nem olvasható.").arg(source));
            return false;
        }
        QTextDocument text;
        if (!CRtfReader::Read(input.readAll(), text)) {
            ExportSetError(error, QStringLiteral("A(z) \"%1\" fájl nem RTF.").arg(source));
            return false;
        }
        QByteArray bytes;
        if (format == kWordFormatText) {
            QString plain = text.toPlainText();
            plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            bytes = plain.toUtf8();
        } else if (format == kWordFormatHtml) {
            bytes = text.toHtml().toUtf8();
        } else {
            bytes = CRtfWriter::Write(text);
        }
        return ExportWriteFile(target, bytes, error);
    }
    IBlockDocConverter& converter = DocConverter();
    if (!converter.Available()) {
        std::fputs("Fatal Error: CreateInstance failed\n", stdout);
        std::fflush(stdout);
        ExportSetError(error, QStringLiteral("A Word-dokumentumok mentéséhez szükséges LibreOffice nem található."));
        return false;
    }
    // The converter writes only into a folder of the program's own; the result is put in place
    // by the one writer (the kept folder of the question, the link rules, the mode of the file
    // replaced).
    QTemporaryDir converted(QDir::tempPath() + QStringLiteral("/quillon-convert-XXXXXX"));
    if (!converted.isValid()) {
        ExportSetError(error, QStringLiteral("Az ideiglenes mappa nem hozható létre."));
        return false;
    }
    const QString failure = converter.Convert(source, ExportConverterFormat(ExportSuffixOf(target)),
                                              converted.path(), info.fileName());
    if (!failure.isEmpty()) {
        ExportSetError(error, failure);
        return false;
    }
    QFile result(converted.filePath(info.fileName()));
    if (!result.open(QIODevice::ReadOnly)) {
        ExportSetError(error, QStringLiteral("Az átalakítás nem hozott létre fájlt."));
        return false;
    }
    return ExportWriteFile(target, result.readAll(), error);
}

bool SaveRtfFile(CBlockTreeDoc& document, const QString& path)
{
    QString error;
    if (SaveRtf(document, path, nullptr, &error))
        return true;
    ExportShowFailure(error);
    return false;
}

bool SaveWithWord(CBlockTreeDoc& document, const QString& path)
{
    QString error;
    if (WordSaveFormat(path) == kWordFormatNone) {
        ExportShowFailure(QStringLiteral("A(z) \"%1\" fájlnévnek nincs kiterjesztése.").arg(path));
        return false;
    }
    // The intermediate RTF lives in a folder only this user can read, removed on every path.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quillon-export-XXXXXX"));
    if (!folder.isValid()) {
        ExportShowFailure(QStringLiteral("Az ideiglenes mappa nem hozható létre."));
        return false;
    }
    const QString temporary = folder.filePath(QStringLiteral("TempRtf.rtf"));
    if (!SaveRtf(document, temporary, nullptr, &error) || !ExportWithWord(temporary, path, &error)) {
        ExportShowFailure(error);
        return false;
    }
    return true;
}

bool WordExportOffered()
{
    return DocConverter().Available();
}

} // namespace blockexport
