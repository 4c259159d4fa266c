// The definitions database and its worker, the archive readers and the list look-ups.

#include "config/CConfig.h"

#include "config/CConfigArchive.h"
#include "platform/ZipArchive.h"
#include "core/KvrException.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "patterns/CharClasses.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A manifest line that does not fit the entry: a name that is not a plain file name, or a size
// beyond what was deciphered. Reported as a configuration that cannot be deciphered.
struct CBadEntry {};

// Turns both ways in which deciphering fails, a false result and a KvrException for the key, into
// CBadEntry, so callers handle one type. Container errors pass through as they are. The result
// still has its zero padding, which the caller cuts off with the size from the manifest.
QByteArray DecipherEntry(const CZipArchive& zip, int index, const QByteArray& key)
{
    QByteArray packed, plain;
    zip.ExtractToMemory(index, packed);
    bool ok = false;
    try {
        ok = configarchive::Decipher(packed, key, plain);
    } catch (const KvrException&) {
        ok = false;
    }
    if (!ok)
        throw CBadEntry{};
    return plain;
}

// The manifest line of the entry, its name and size checked against the deciphered bytes.
configarchive::ManifestLine CheckedLine(const QString& manifest, const QString& entryName, qsizetype available)
{
    // The name must be a plain file name before it becomes part of a path. The size may be smaller
    // than the deciphered data but not larger: 20 bytes are padded to 32, so 20 passes and 33 is
    // refused.
    configarchive::ManifestLine line;
    if (!configarchive::FindManifestLine(manifest, entryName, line) || !configarchive::IsPlainFileName(line.fileName)
        || line.size > available)
        throw CBadEntry{};
    return line;
}

// Writes the bytes to the path (read-only state cleared first); false when it cannot.
bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // A read-only copy left from an earlier run would make the open fail, so the owner's write
    // permission is added while the other permissions stay.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush belongs to the test because write may only fill the buffer; a full disk can show
    // up as late as here.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok;
}

// Callers register a file only after it was written in full. Without application services nothing
// is registered.
void RegisterTemp(const QString& path)
{
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(path);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The worker

int CConfig::ProcessList()
{
    // Replaces the definitions database with an empty one in memory and fills it on a worker
    // thread. It returns at once, so 0 says nothing about the outcome: WaitForWorker tells when
    // the work has ended, and failures arrive as the configuration error text with a posted
    // message.
    CTraceScope scope(u"CConfig::ProcessList");
    // A worker still filling the old database is stopped and joined before it is closed.
    StopWorker();
    // Closing discards all lists and trees loaded before, and table objects bound to the old
    // handle must not be used afterwards.
    m_DefinitionsDb.close();
    m_DefinitionsDb.open(QStringLiteral(":memory:"));
    m_DefinitionsDb.RegisterStringComp(false);
    sqlite3* db = m_DefinitionsDb.getHandle();
    // These tables are created before the thread starts, so that an early look-up meets an empty
    // table rather than an absent one.
    CListDefinitionTbl(db).create();
    CTreeDefinitionTbl(db).create();
    CColumnDefinitionTbl(db).create();
    CDokuTbl(db).create();

    // Key and password are read here, on the calling thread; the worker uses the copies. They must
    // be set before the thread starts, since no lock guards them.
    m_key = configarchive::CipherKey();
    m_password = configarchive::ContainerPassword();
    // StopWorker leaves the flag set. Without this reset the new worker would quit before its
    // first entry.
    m_stop.store(false);
    {
        std::lock_guard lock(m_workerMutex);
        // Set before the thread exists; if the thread set it itself, a WaitForWorker called right
        // after this method could find it still false and return too early.
        m_workerRunning = true;
    }
    try {
        m_worker = std::thread([this] {
            try {
                ProcessListFunc();
            } catch (...) {
                // ProcessListFunc reports its own failures; nothing may leave the thread.
            }
            // The flag changes under the mutex, so a waiter cannot miss the notification between
            // testing the flag and going to sleep.
            std::lock_guard lock(m_workerMutex);
            m_workerRunning = false;
            m_workerDone.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread was started, so the flag is taken back; otherwise WaitForWorker would use up
        // its whole timeout for a worker that does not exist.
        std::lock_guard lock(m_workerMutex);
        m_workerRunning = false;
    }
    return 0;
}

bool CConfig::IsWorkerRunning() const
{
    std::lock_guard lock(m_workerMutex);
    return m_workerRunning;
}

// True means that no worker is running, also when none was ever started; it does not mean that the
// lists were loaded. False means that the time ran out. The thread is not joined here.
bool CConfig::WaitForWorker(int ms)
{
    std::unique_lock lock(m_workerMutex);
    return m_workerDone.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_workerRunning; });
}

// Returns only when the thread has ended, so it must not be called from the worker itself. A
// finished thread has to be joined too: assigning a new std::thread to one that is still joinable
// ends the program.
void CConfig::StopWorker()
{
    m_stop.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

// Walks the processing table on the worker thread and hands each entry to the handler of its kind.
// Entries not found in the archive are skipped, while one that cannot be deciphered or does not
// fit its manifest line ends the pass; entries handled before it stay loaded. A stop request also
// ends with 0.
int CConfig::ProcessListFunc()
{
    CTraceScope scope(u"CConfig::ProcessListFunc");
    // This runs on the worker thread, so the error is not shown here. The text is stored before
    // the message is posted, so that the main thread finds it when the message arrives.
    auto fail = [this](const QString& text) {
        SetConfigError(text);
        if (platform::IAppServices* services = platform::AppServices())
            services->PostToMainThread(platform::RegisterNamedMessage(QStringLiteral("RM_CONFIGLISTERROR")), 0, 0);
        return 12;
    };
    const QByteArray archive = ConfigArchive();
    CZipArchive zip;
    try {
        zip.SetPassword(m_password);
        if (!zip.OpenFromMemory(archive.constData(), std::size_t(archive.size())))
            return fail(QStringLiteral("A beépített konfigurációs archívum nem olvasható."));
        const int manifestIndex = zip.FindFile(GetEntryName(configarchive::kManifestIndex));
        if (manifestIndex < 0)
            return 12;
        const QString manifest = configarchive::ManifestText(DecipherEntry(zip, manifestIndex, m_key));

        for (int row : configarchive::ProcessingOrder()) {
            if (StopRequested())
                break;
            const QString name = GetEntryName(row);
            const int index = zip.FindFile(name);
            if (index < 0)
                continue;
            QByteArray bytes = DecipherEntry(zip, index, m_key);
            const configarchive::ManifestLine line = CheckedLine(manifest, name, bytes.size());
            // Cuts off the cipher's zero padding, which would otherwise end up in the parsed text
            // or the written file: 20 bytes come back as 32 and are cut to 20 again.
            bytes.truncate(qsizetype(line.size));
            switch (configarchive::KindOfEntry(row)) {
            case configarchive::EntryKind::CharacterTable:
                LoadCharacterTable(*this, bytes, line.fileName, row);
                break;
            case configarchive::EntryKind::List:
                ParseListDefinition(*this, bytes, line.fileName, row);
                break;
            case configarchive::EntryKind::Tree:
                ParseTreeDefinition(*this, bytes, line.fileName, row);
                break;
            case configarchive::EntryKind::Plain:
                WritePlainFile(bytes, line.fileName);
                break;
            }
        }
    } catch (const CBadEntry&) {
        return fail(QString::fromUtf16(kBadConfigText));
    } catch (const CZipException& e) {
        return fail(e.Message());
    } catch (const CThrownText& e) {
        return fail(e.Text());
    } catch (const sql::Exception& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}

// Opens the container and deciphers its manifest, which the callers need to find names and sizes.
// It reads password and key afresh instead of using m_password and m_key, so extraction does not
// depend on an earlier ProcessList. A manifest that cannot be deciphered is thrown as CBadEntry,
// not returned as false.
bool CConfig::OpenArchive(CZipArchive& zip, const QByteArray& data, QString& manifest) const
{
    zip.SetPassword(configarchive::ContainerPassword());
    if (!zip.OpenFromMemory(data.constData(), std::size_t(data.size())))
        return false;
    const int index = zip.FindFile(GetEntryName(configarchive::kManifestIndex));
    if (index < 0)
        return false;
    manifest = configarchive::ManifestText(DecipherEntry(zip, index, configarchive::CipherKey()));
    return true;
}

void CConfig::WritePlainFile(const QByteArray& bytes, const QString& fileName)
{
    // Schemas go to "xsd/" in the cache folder, other files to the temporary folder. Both folder
    // strings must end in a separator, as names are simply appended. No folder is created here, so
    // a file whose folder does not exist is skipped.
    const bool schema = fileName.right(4).compare(QStringLiteral(".xsd"), Qt::CaseInsensitive) == 0;
    const QString path = (schema ? m_strCacheDir + QStringLiteral("xsd/") : m_strTempDir) + fileName;
    // The empty folder is tested first; otherwise a bare file name would be written into the
    // current directory.
    if (m_strTempDir.isEmpty() || !WriteWholeFile(path, bytes))
        return; // a file that cannot be written is skipped
    RegisterTemp(path);
}

// The character table is loaded from a path, so the bytes are written to the temporary folder
// first. If that fails, the table is not loaded and the worker goes on with the next entry.
void CConfig::LoadCharacterTable(CConfig& config, const QByteArray& file, const QString& fileName, int)
{
    if (config.m_strTempDir.isEmpty())
        return;
    const QString path = config.m_strTempDir + fileName;
    if (!WriteWholeFile(path, file))
        return;
    RegisterTemp(path);
    TheABCCharType().Load(path, false, false);
}

// ---------------------------------------------------------------------------------------------
// On-demand extraction

bool CConfig::ExtractConfigEntryByIndex(int n)
{
    CTraceScope scope(u"CConfig::ExtractConfigEntryByIndex");
    const QByteArray archive = ConfigArchive();
    try {
        CZipArchive zip;
        QString manifest;
        if (!OpenArchive(zip, archive, manifest))
            return false;
        const QString name = GetEntryName(n);
        // This first search lets an entry without a manifest line end quietly; CheckedLine below
        // would throw for it and so cause an error message.
        configarchive::ManifestLine line;
        if (!configarchive::FindManifestLine(manifest, name, line))
            return false;
        const int index = zip.FindFile(name);
        if (index < 0)
            return false;
        QByteArray bytes = DecipherEntry(zip, index, configarchive::CipherKey());
        line = CheckedLine(manifest, name, bytes.size());
        bytes.truncate(qsizetype(line.size));
        const QString path = m_strTempDir + line.fileName;
        if (m_strTempDir.isEmpty() || !WriteWholeFile(path, bytes))
            throw CThrownText(QStringLiteral("CIOFile:") + path);
        RegisterTemp(path);
        return true;
    } catch (const CBadEntry&) {
        SetConfigError(QString::fromUtf16(kBadConfigText));
    } catch (const CZipException& e) {
        SetConfigError(e.Message());
    } catch (const CThrownText& e) {
        SetConfigError(e.Text());
    }
    ShowError(ConfigErrorText());
    return false;
}

// Writes out all entries of the contents archive, not just the requested one, so that a page finds
// its pictures on disk. The requested file's bytes are returned as well. An error in a later entry
// gives false although content may already be filled, so use content only after true.
bool CConfig::ExtractConfigEntry(const QString& requested, QByteArray& content)
{
    CTraceScope scope(u"CConfig::ExtractConfigEntry");
    const QByteArray archive = ContentsArchive();
    QString found; // where the requested file was written
    try {
        CZipArchive zip;
        QString manifest;
        if (!OpenArchive(zip, archive, manifest))
            return false;
        const QByteArray key = configarchive::CipherKey();
        for (const auto& [entryName, entry] : configarchive::ManifestMap(manifest)) {
            const int index = zip.FindFile(entryName);
            if (index < 0)
                continue;
            QByteArray bytes = DecipherEntry(zip, index, key);
            // The line is looked up again because those in the map have not had their name and
            // size checked.
            const configarchive::ManifestLine line = CheckedLine(manifest, entryName, bytes.size());
            bytes.truncate(qsizetype(line.size));
            // "Start.HTML" goes straight to the temporary folder, "logo.png" to "images/" below
            // it.
            const bool page = QFileInfo(line.fileName).suffix().compare(QStringLiteral("html"), Qt::CaseInsensitive) == 0;
            QString folder = m_strTempDir;
            if (!page) {
                folder += QStringLiteral("images/");
                QDir().mkpath(folder);
            }
            if (m_strTempDir.isEmpty() || !WriteWholeFile(folder + line.fileName, bytes))
                throw CThrownText(QStringLiteral("CIOFile:") + folder + line.fileName);
            RegisterTemp(folder + line.fileName);
            if (line.fileName.compare(requested, Qt::CaseInsensitive) == 0) {
                content = bytes;
                found = folder + line.fileName;
            }
        }
    } catch (const CBadEntry&) {
        SetConfigError(QString::fromUtf16(kBadConfigText));
        ShowError(ConfigErrorText());
        return false;
    } catch (const CZipException& e) {
        // Container and write errors only store their text here; unlike the case above, nothing is
        // shown.
        SetConfigError(e.Message());
        return false;
    } catch (const CThrownText& e) {
        SetConfigError(e.Text());
        return false;
    }
    // The file is looked for where it was written (pictures lie in "images/", and names are
    // compared without case as in the archive).
    return !found.isEmpty() && QFileInfo::exists(found);
}

// ---------------------------------------------------------------------------------------------
// Look-ups

bool CConfig::GetListDefinition(CColumnDefinitionTbl& columns, CListDefinitionTbl& list, int id)
{
    sqlite3* db = m_DefinitionsDb.getHandle();
    if (!db)
        return false;
    list.setHandle(db);
    columns.setHandle(db);
    const sql::Filter where = sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(id));
    list.open(where);
    // Sorting by _ID restores the order in which the parser added the columns, so a record's
    // position is its column number.
    columns.open(where, sql::Order::By(QStringLiteral("_ID")));
    if (list.recordCount() != 1)
        return false;
    list.getRecord(0);
    // A list with too few or too many column rows is refused, since callers match columns and data
    // fields by position.
    if (columns.recordCount() != list.m_Columns)
        return false;
    columns.BuildNameIndex();
    return true;
}

bool CConfig::GetListTableName(CColumnDefinitionTbl& columns, QString& tableName, int id)
{
    CListDefinitionTbl list;
    if (!GetListDefinition(columns, list, id))
        return false;
    tableName = list.m_TableName;
    return true;
}

// Sets up a table object for the list's data without creating or opening anything; the caller
// opens it with the filter it needs.
bool CConfig::GetListTable(sql::Table& table, CColumnDefinitionTbl& columns, CListDefinitionTbl& list, int id)
{
    if (!GetListDefinition(columns, list, id))
        return false;
    sql::FieldList fields;
    fields.add(sql::Field(sql::fkKeyId));
    // The fields are the data table's columns as the list parser made them: names in their
    // blank-free form ("cég neve" is "cégNeve"), columns without a name left out. Reads, writes
    // and look-ups by name go through them.
    for (int i = 0; i < columns.recordCount(); ++i) {
        columns.getRecord(i);
        if (!columns.m_Name.isEmpty())
            fields.add(DataColumnName(columns.m_Name), sql::ftText, 0);
    }
    table = sql::Table(m_DefinitionsDb.getHandle(), list.m_TableName, fields);
    return true;
}

bool CConfig::GetListTable(sql::Table& table, CColumnDefinitionTbl& columns, int id)
{
    CListDefinitionTbl list;
    return GetListTable(table, columns, list, id);
}

// Looks the code up in the first column of list 39 and returns the text of the second. The result
// is empty when the list is not loaded, the code is unknown or more than one row has it.
QString CConfig::GetTevekenyseg(const QString& code)
{
    CTraceScope scope(u"CConfig::GetTevekenyseg", u"Params: %s", code);
    m_strTevekenyseg.clear();
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    sql::Table table;
    if (!GetListTable(table, columns, list, 39) || list.recordCount() != 1 || columns.recordCount() < 2)
        return m_strTevekenyseg;
    // Makes the first column current, so that m_Name below is the name of the code column.
    columns.getRecord(0);
    // The code is a bound value: a quote in it is just a character.
    table.open(sql::Filter::Equals(DataColumnName(columns.m_Name), code));
    // Field 0 is the key and field 1 the code, so the text is field 2.
    if (table.recordCount() == 1)
        if (const sql::Value* value = table.getRecord(0)->getValue(2))
            m_strTevekenyseg = value->asString();
    return m_strTevekenyseg;
}
