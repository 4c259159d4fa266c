// The registry's schema of a form document and every schema it imports, kept in the
// document's schema folder: the main file once a day (the old copy as ".bak" until a new one
// came), the imports when missing or when the main file was renewed.

#include "document/KvrEditorDoc.h"

#include "core/Trace.h"
#include "document/SchemaFiles.h"
#include "validation/SAX2XMLHandler.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>

namespace {

bool FilingSchemaRemove(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return QFile::remove(path);
}

// Fetches one import schema into its file: the old file waits as ".bak" and comes back when no
// schema arrives. True when the file holds a schema afterwards.
bool FilingSchemaFetch(const QString& url, const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    const QString backup = file + QStringLiteral(".bak");
    bool backedUp = false;
    if (QFileInfo::exists(file)) {
        FilingSchemaRemove(backup);
        backedUp = QFile::rename(file, backup);
        if (!backedUp)
            return false;
    }
    bool fetched = false;
    if (GetSchemaDownloader()) {
        QString local;
        const int result = GetSchemaDownloader()(url, local, folder, 10, false);
        fetched = result == 0 && QFileInfo(local).absoluteFilePath() == QFileInfo(file).absoluteFilePath()
            && IsSchemaFileContent(file);
    }
    if (!fetched) {
        FilingSchemaRemove(file);
        if (backedUp)
            QFile::rename(backup, file);
    }
    return QFileInfo(file).isFile();
}

} // namespace

int CKvrEditorDoc::FindXsdImport(const std::vector<SchemaImportRecord>& list, const SchemaImportRecord& record)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].uri == record.uri && list[i].localPath == record.localPath && list[i].prefix == record.prefix)
            return int(i);
    return -1;
}

void CKvrEditorDoc::DownloadSchema(const QString& baseAddress, const QString& name, const QString& prefix)
{
    CTraceScope scope(u"CKvrEditorDoc::DownloadSchema");
    if (m_strSchemaFolder.isEmpty())
        return;
    const QString file = QDir(QDir::cleanPath(m_strSchemaFolder)).filePath(name + QStringLiteral(".xsd"));
    const QFileInfo info(file);
    const bool fresh = info.isFile() && info.lastModified().date() == QDate::currentDate();
    m_strSchemaPath = SettleSchemaFile(baseAddress, name, 10, true);
    m_SchemaImportRecords.clear();
    m_SchemaImports.clear();
    if (!m_strSchemaPath.isEmpty())
        DownloadSchemaImports(m_strSchemaPath, baseAddress + name + u'#', prefix, !fresh);
}

void CKvrEditorDoc::DownloadSchemaImports(const QString& schemaPath, const QString& targetNamespace,
                                          const QString& prefix, bool refresh)
{
    CTraceScope scope(u"CKvrEditorDoc::DownloadSchemaImports");
    Q_UNUSED(prefix);
    const QString folder = QDir::cleanPath(m_strSchemaFolder);
    if (folder.isEmpty())
        return;
    const QString folderPrefix = QFileInfo(folder).absoluteFilePath() + u'/';
    // A work list in place of the recursion: each record joins the document's list once, so a
    // cycle of imports ends when its schemas have been read.
    struct Pending
    {
        QString path;
        QString ownNamespace;
    };
    std::deque<Pending> work{{schemaPath, targetNamespace}};
    while (!work.empty()) {
        const Pending current = work.front();
        work.pop_front();
        SAX2XSDParser parser;
        parser.m_strOwnNamespace = current.ownNamespace;
        if (!parser.ParseFile(current.path))
            continue;
        std::vector<SchemaImportRecord> fresh;
        for (const XsdImport& found : parser.m_Imports) {
            SchemaImportRecord record{found.m_strNamespaceUri, found.m_strSchemaUrl, found.m_strLocalPath,
                                      found.m_strPrefix};
            if (FindXsdImport(m_SchemaImportRecords, record) >= 0)
                continue;
            m_SchemaImportRecords.push_back(record);
            m_SchemaImports.push_back({record.uri, record.prefix});
            fresh.push_back(record);
        }
        for (SchemaImportRecord record : fresh) {
            if (record.uri == current.ownNamespace)
                continue;
            // The supervisory-board schema of contract templates is published under another name.
            if (record.localPath == u"szerzodes_minta/felugyelobizottsag-20250301.xsd") {
                record.localPath = QStringLiteral("szerzodes_minta/felugyelo_bizottsag-20250301.xsd");
                record.url.replace(QStringLiteral("felugyelobizottsag"), QStringLiteral("felugyelo_bizottsag"));
                record.uri.replace(QStringLiteral("felugyelobizottsag"), QStringLiteral("felugyelo_bizottsag"));
            }
            // Schemas outside the registry's folders have no local path: neither deleted nor fetched.
            QString local = record.localPath;
            local.remove(QStringLiteral("szerzodes_minta/"));
            if (local.isEmpty() || !XsdImport::IsSafeRelativePath(local)) {
                TracePrint(u"xsd file hianyzik %s", record.uri);
                continue;
            }
            const QString file = QDir::cleanPath(folder + u'/' + local);
            if (!QFileInfo(file).absoluteFilePath().startsWith(folderPrefix))
                continue;
            if (!QFileInfo(file).isFile() || refresh)
                FilingSchemaFetch(record.url, file);
            if (QFileInfo(file).isFile())
                work.push_back({file, record.uri});
            else
                TracePrint(u"xsd file hianyzik %s", file);
        }
    }
}
