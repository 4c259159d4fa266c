// The form document's schema files: which file of the registry's schema site a form uses, its
// same-day reuse and the download that keeps the old copy as ".bak".

#include "document/KvrEditorDoc.h"

#include "config/CConfig.h"
#include "core/GeneralHelpers.h"
#include "document/FormDocTypes.h"
#include "document/SchemaFiles.h"
#include "platform/AppServices.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Removes a file after clearing its read-only state; true when it is gone.
bool DocSchemaRemove(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return QFile::remove(path);
}

} // namespace

void CKvrEditorDoc::SettleSchemaFiles(bool interactive)
{
    // The document server settles no schema on opening: nothing is fetched and no copy is moved.
    // Without a schema the document's check is not clean (its elements are declared nowhere).
    if (theConfig.m_bDocumentServerMode) {
        m_strSchemaPath.clear();
        return;
    }
    if (m_strSchemaFolder.isEmpty() || !IsSafeXmlVersion(m_strXmlVersion))
        return;
    const QString base = SchemaBaseAddress();
    const QString version = m_strXmlVersion;
    switch (m_eFormDocType) {
    case kFormCompanyRegistration:
    case kFormChangeRegistration:
    case kFormNameReservation:
    case kFormCompanyLegality:
        if (CompareVersions(m_strVersion, QStringLiteral("4.0.0")) < 0) {
            const QString from =
                CompareVersions(m_strVersion, QStringLiteral("2.3.5")) < 0 ? SchemaOldBaseAddress() : base;
            m_strSchemaPath = SettleSchemaFile(from, QStringLiteral("cegnyomtatvany%1").arg(version), 10, false);
        } else if (interactive) {
            // With the schemas it imports (their namespaces serve the root and the reader).
            DownloadSchema(base + QStringLiteral("cegnyomtatvany/"), QStringLiteral("cegnyomtatvany-%1").arg(version),
                           QStringLiteral("ny"));
        } else {
            m_strSchemaPath = SettleSchemaFile(base + QStringLiteral("cegnyomtatvany/"),
                                               QStringLiteral("cegnyomtatvany-%1").arg(version), 10, interactive);
        }
        if (m_eFormDocType == kFormCompanyLegality)
            m_strSchemaPath = SettleSchemaFile(base, QStringLiteral("cgturlap%1").arg(version), 4, false);
        break;
    case kFormFoundingDeed:
        if (CompareVersions(m_strVersion, QStringLiteral("4.4.0")) < 0)
            m_strSchemaPath = SettleSchemaFile(base, QStringLiteral("letesitookirat-%1").arg(version), 10, interactive);
        else if (interactive)
            DownloadSchema(base + QStringLiteral("szerzodes_minta/"), QStringLiteral("szerzodes_minta-%1").arg(version),
                           QStringLiteral("lo"));
        else
            m_strSchemaPath = SettleSchemaFile(base + QStringLiteral("szerzodes_minta/"),
                                               QStringLiteral("szerzodes_minta-%1").arg(version), 10, interactive);
        break;
    default:
        break;
    }
}

QString CKvrEditorDoc::SettleSchemaFile(const QString& baseAddress, const QString& name, int timeoutSeconds,
                                        bool interactive)
{
    const QString folder = QDir::cleanPath(m_strSchemaFolder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".xsd"));
    const QFileInfo info(file);
    if (info.isFile() && info.lastModified().date() == QDate::currentDate())
        return file;

    // The old copy waits as ".bak" while the new one comes; it is put back when none comes.
    const QString backup = file + QStringLiteral(".bak");
    bool backedUp = false;
    if (info.exists()) {
        DocSchemaRemove(backup);
        backedUp = QFile::rename(file, backup);
        if (!backedUp)
            return info.isFile() ? file : QString();
    }

    platform::IAppServices* services = platform::AppServices();
    if (services)
        services->SetStatusText(QStringLiteral("XSD fájl letöltése"));
    const QString url = baseAddress + name + QStringLiteral(".xsd");
    bool fetched = false;
    if (IsAllowedSchemaAddress(url) && GetSchemaDownloader() && QDir().mkpath(folder)) {
        QString local;
        const int result = GetSchemaDownloader()(url, local, folder, timeoutSeconds, false);
        // Only the expected file counts, and only when it is a schema (not an error page).
        fetched = result == 0 && QFileInfo(local).absoluteFilePath() == QFileInfo(file).absoluteFilePath()
            && IsSchemaFileContent(file);
    }
    // The download is over, whatever came of it: its status text goes.
    if (services)
        services->SetStatusText(QStringLiteral("Kész"));
    if (!fetched) {
        DocSchemaRemove(file);
        if (backedUp)
            QFile::rename(backup, file);
        if (interactive && services) {
            m_strLastError = QStringLiteral("Nem sikerült a séma letöltése, a kitöltésnél ez hibát okozhat!");
            platform::ShowMessageBox(m_strLastError, platform::TDCBF_OK_BUTTON, platform::TD_ERROR_ICON);
        }
    }
    return QFileInfo(file).isFile() ? file : QString();
}
