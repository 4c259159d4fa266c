// Relocation of the document folders and the common database, and the merge of two common
// databases.

#include "app/DocumentsRelocation.h"

#include "app/CMainFrame.h"
#include "app/MainFrameFolders.h"
#include "config/CConfig.h"
#include "config/CTempFolderLock.h"
#include "config/CTempFolderOwner.h"
#include "config/CommonTables.h"
#include "config/SqlWrapper.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

const QString kRelocDatabases = QStringLiteral("Databases");
const QString kRelocCallAdmin = QStringLiteral("Hívja a rendszergazdát!");
const QString kRelocLinkTarget =
    QStringLiteral("A cél szimbolikus hivatkozás (link), rajta keresztül a program nem ír.");
const QString kRelocNoRights =
    QStringLiteral("A program nem rendelkezik a szükséges jogosítványokkal az adott könyvtárban!");

// A folder made absolute and cleaned once ("x/.." and "//" gone), before any check and as it is
// stored: every check and the move itself see the folder the file system means. "~" is the home
// folder; any other relative text is refused before (RefuseTypedFolders) and comes back as typed.
QString RelocWithSlash(QString folder)
{
    folder = folder.trimmed();
    folder.replace(u'\\', u'/');
    if (folder == u'~' || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
        folder = QDir::cleanPath(folder);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Folder names compared as the file system compares them: exactly, after cleaning.
bool RelocSameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A message's text whose paths wrap instead of being cut: a break opportunity (zero-width space)
// after every '/' and inside every long run of characters.
QString RelocWrappable(const QString& text)
{
    constexpr char16_t kBreak = 0x200B;
    constexpr int kLongestRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        const bool pairStart = c.isHighSurrogate() && i + 1 < text.size();
        if (!pairStart && i + 1 < text.size() && !text[i + 1].isSpace() && (c == u'/' || run >= kLongestRun)) {
            out += QChar(kBreak);
            run = 0;
        }
    }
    return out;
}

QString RelocQuoted(const QString& name)
{
    return sql::QuoteIdentifier(name);
}

bool RelocTableExists(sqlite3* db, const QString& table)
{
    sql::RecordSet rs(db, sql::FieldList{sql::Field(QStringLiteral("n"), sql::ftInteger)});
    rs.query(QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
             {sql::Param::Text(table)});
    const sql::Value* v = rs.getTopValue();
    return v && v->asInteger() > 0;
}

QStringList RelocColumns(sqlite3* db, const QString& table)
{
    sql::Table t(db, table, sql::FieldList{});
    return t.columnNames();
}

// Copies the rows of the source table into the target (columns both have, "_ID" new); with a
// key filter only rows that keyFilter lets through.
using RelocRowFilter = std::function<bool(const sql::Record& row)>;

int RelocCopyRows(sqlite3* source, sqlite3* target, const QString& table, const RelocRowFilter& keep)
{
    const QStringList targetColumns = RelocColumns(target, table);
    QStringList columns;
    for (const QString& c : RelocColumns(source, table))
        if (c != QStringLiteral("_ID") && targetColumns.contains(c))
            columns << c;
    if (columns.isEmpty())
        return 0;
    sql::FieldList fields;
    QStringList quoted;
    for (const QString& c : columns) {
        fields.add(c, sql::ftText);
        quoted << RelocQuoted(c);
    }
    sql::RecordSet rows(source, fields);
    rows.query(QStringLiteral("select %1 from %2").arg(quoted.join(u','), RelocQuoted(table)));
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    sql::Statement insert(target, QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(RelocQuoted(table), quoted.join(u','), marks.join(u',')));
    int copied = 0;
    for (int r = 0; r < rows.count(); ++r) {
        const sql::Record* row = rows.getRecord(r);
        if (!row || (keep && !keep(*row)))
            continue;
        for (int c = 0; c < row->count(); ++c) {
            sql::Param p;
            p.value = *row->getValue(c);
            p.columnType = sql::ftText;
            insert.bind(c + 1, p);
        }
        insert.execute();
        ++copied;
    }
    return copied;
}

std::int64_t RelocCount(sqlite3* db, const QString& sqlText, const sql::Params& params)
{
    sql::RecordSet rs(db, sql::FieldList{sql::Field(QStringLiteral("n"), sql::ftInteger)});
    rs.query(sqlText, params);
    const sql::Value* v = rs.getTopValue();
    return v ? v->asInteger() : 0;
}

} // namespace

QString CommonDbFileName()
{
    return QStringLiteral("KvrEditor_v3") + QStringLiteral("_Common.db");
}

void CDocumentsRelocation::Fail(const QString& mainInstruction, const QString& content)
{
    m_host.ShowMessage(RelocWrappable(mainInstruction), RelocWrappable(content), true);
}

QString CDocumentsRelocation::TempInUse() const
{
    // The folder the program uses now: a start that found the setting's folder not safe to write
    // into uses another one, which is the one the dialog shows and the one the move leaves.
    if (!m_paths.tempDir.isEmpty())
        return RelocWithSlash(m_paths.tempDir);
    platform::CProfileStore ini(m_paths.localIni);
    return RelocWithSlash(ini.GetProfileString(kRelocDatabases, QStringLiteral("UserTempDir")));
}

bool CDocumentsRelocation::RefuseTypedFolders(const CDocumentsMoveValues& values)
{
    platform::CProfileStore local(m_paths.localIni);
    platform::CProfileStore common(m_paths.commonIni);
    const struct
    {
        const QString& typed;
        QString old;
        const char16_t* name;
    } fields[] = {
        {values.ownDocuments, local.GetProfileString(kRelocDatabases, QStringLiteral("UserDocuments")),
         u"Saját dokumentumok"},
        {values.tempDocuments, TempInUse(), u"Átmeneti fájlok"},
        {values.commonDocuments, common.GetProfileString(kRelocDatabases, QStringLiteral("CommonDocuments")),
         u"Közös dokumentumok"},
        {values.commonDb, common.GetProfileString(kRelocDatabases, QStringLiteral("CommonDb")), u"Közös adatbázis"},
    };
    for (const auto& field : fields) {
        const QString typed = QString(field.typed).trimmed().replace(u'\\', u'/');
        const QString name = QString::fromUtf16(field.name);
        if (typed.isEmpty()) {
            if (field.old.trimmed().isEmpty())
                continue;
            Fail(QStringLiteral("A(z) '%1' új helye nincs megadva!").arg(name),
                 QStringLiteral("Jelenlegi helye: %1").arg(RelocWithSlash(field.old)));
            return true;
        }
        if (!QDir::isAbsolutePath(typed) && typed != u'~' && !typed.startsWith(QStringLiteral("~/"))) {
            Fail(QStringLiteral("A(z) '%1' új helyét teljes útvonallal kell megadni ('/' vagy '~/' az eleje)!")
                     .arg(name),
                 QStringLiteral("Megadott hely: %1").arg(typed));
            return true;
        }
    }
    return false;
}

bool CDocumentsRelocation::PrepareFolder(const QString& folder, const QString& createFailure)
{
    if (!QDir().mkpath(folder)) {
        Fail(QString(createFailure).replace(QStringLiteral("%s"), folder), kRelocCallAdmin);
        return false;
    }
    if (!MainFrameIsFolderWritable(folder)) {
        Fail(kRelocNoRights, folder);
        return false;
    }
    return true;
}

bool CDocumentsRelocation::RefuseNested(const QString& folder, const QString& oldFolder, const QString& mainInstruction,
                                        const QString& content)
{
    if (folder.isEmpty() || oldFolder.isEmpty())
        return false;
    const bool both = !mainInstruction.isEmpty();
    if (both ? CTempFolderOwner::FoldersOverlap(folder, oldFolder) : CTempFolderOwner::FolderInside(folder, oldFolder)) {
        if (both)
            Fail(mainInstruction, content);
        else
            Fail(QStringLiteral("Az új hely nem lehet a régi könyvtáron belül!"),
                 QStringLiteral("Új hely: %1\nRégi hely: %2").arg(folder, oldFolder));
        return true;
    }
    return false;
}

bool CDocumentsRelocation::RefuseTempInDocuments(const CDocumentsMoveValues& values)
{
    // A lone start empties the temporary folder: a documents or common database folder that were
    // it, held it or lay inside it would lose its documents or the database, and the program's
    // files written under fixed names would take the place of documents of the same name.
    platform::CProfileStore local(m_paths.localIni);
    platform::CProfileStore common(m_paths.commonIni);
    const auto changes = [](const platform::CProfileStore& ini, const char16_t* key, const QString& folder) {
        return !RelocSameFolder(RelocWithSlash(folder),
                                RelocWithSlash(ini.GetProfileString(kRelocDatabases, QString::fromUtf16(key))));
    };
    const QString temp = RelocWithSlash(values.tempDocuments);
    const bool tempChanges = !RelocSameFolder(temp, TempInUse());
    struct Guarded
    {
        QString folder;
        bool changes;
        const char16_t* name;
    };
    Guarded documents[] = {
        {RelocWithSlash(values.ownDocuments), changes(local, u"UserDocuments", values.ownDocuments),
         u"Saját dokumentumok"},
        {RelocWithSlash(values.commonDocuments), changes(common, u"CommonDocuments", values.commonDocuments),
         u"Közös dokumentumok"},
        {RelocWithSlash(values.commonDb), changes(common, u"CommonDb", values.commonDb), u"Közös adatbázis"},
    };
    // The folder that is the temporary folder itself is named first: the text speaks of the folder
    // the user typed, not of one that lies inside it.
    std::stable_partition(std::begin(documents), std::end(documents), [&](const Guarded& docs) {
        return RelocSameFolder(docs.folder, temp);
    });
    for (const auto& docs : documents) {
        if (!tempChanges && !docs.changes)
            continue;
        const QString name = QString::fromUtf16(docs.name);
        if (RefuseNested(temp, docs.folder,
                         QStringLiteral("Az átmeneti fájlok könyvtára és a '%1' könyvtára nem lehet azonos, és "
                                        "egyik sem lehet a másikon belül!")
                             .arg(name),
                         QStringLiteral("Átmeneti fájlok könyvtára: %1\n%2 könyvtára: %3")
                             .arg(temp, name, docs.folder)))
            return true;
    }
    return false;
}

int CDocumentsRelocation::CopyTreeCounted(const QString& oldFolder, const QString& folder)
{
    return CopyCounted(oldFolder + u'*', folder, true);
}

int CDocumentsRelocation::CopyCounted(const QString& pattern, const QString& folder, bool recurse)
{
    int links = 0;
    const int result = CIOFileSystem::CopyTree(pattern, folder, recurse, false, &links);
    m_skippedLinks += links;
    return result;
}

int CDocumentsRelocation::CopyTempTree(const QString& oldFolder, const QString& folder)
{
    // The lock file is the running copies' on the old folder (one copied over the new folder's
    // would take their hold from under them) and the own-folder mark belongs only to a folder the
    // program made: neither goes with the files. Each other entry is copied under its own name;
    // the name is the copy's mask, so one whose mask would take those two too stays behind.
    const QStringList marks{QString::fromUtf16(CTempFolderLock::kFileName), QString::fromUtf16(CTempFolderOwner::kRecordName)};
    const QFileInfoList entries =
        QDir(oldFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (marks.contains(name))
            continue;
        int result = 0;
        if (entry.isDir() && !entry.isSymLink()) {
            const QFileInfo there(folder + name);
            if (there.isSymLink()) {
                TracePrint(u"CopyTree: symbolic link skipped: %s", there.filePath());
                ++m_skippedLinks;
                continue;
            }
            if (!QDir().mkpath(folder + name))
                return -1;
            result = CopyTreeCounted(entry.filePath() + u'/', folder + name + u'/');
        } else if (std::any_of(marks.cbegin(), marks.cend(),
                               [&](const QString& mark) { return MatchFileMask(mark, name); })) {
            TracePrint(u"Temp folder relocation: entry left behind, its name is a mask of the program's files: %s",
                       entry.filePath());
            continue;
        } else {
            result = CopyCounted(oldFolder + name, folder, false);
        }
        if (result != 0)
            return result;
    }
    return 0;
}

bool CDocumentsRelocation::MoveOwnDocuments(const QString& folder, bool copy)
{
    platform::CProfileStore ini(m_paths.localIni);
    const QString old = RelocWithSlash(ini.GetProfileString(kRelocDatabases, QStringLiteral("UserDocuments")));
    if (RelocSameFolder(folder, old))
        return true;
    if (copy) {
        if (RefuseNested(folder, old))
            return false;
        if (!PrepareFolder(folder,
                           QStringLiteral("A 'Saját dokumentumok' új helyét nem sikerült létrehozni a '%s' könyvtárban!")))
            return false;
        m_host.SaveTreeState(12010);
        if (!old.isEmpty() && CopyTreeCounted(old, folder) != 0) {
            Fail(QStringLiteral("Hiba lépett fel a saját dumentumok másolása során!"), kRelocCallAdmin);
            return false;
        }
    } else {
        m_host.SaveTreeState(12010);
    }
    ini.WriteProfileString(kRelocDatabases, QStringLiteral("UserDocuments"), folder);
    m_paths.ownRoot = folder;
    m_paths.indexDir = folder + QStringLiteral("Lucene/");
    MainFrameSetOpenFileFolder(12010, folder);
    m_host.RefreshTree(12010);
    return true;
}

bool CDocumentsRelocation::MoveTempDocuments(const QString& folder)
{
    platform::CProfileStore ini(m_paths.localIni);
    const QString old = TempInUse();
    if (RelocSameFolder(folder, old) || RelocSameFolder(CTempFolderOwner::PrivateSubfolder(folder), old)) {
        // The folder in use confirmed: a setting the start did not write into gives way to it.
        if (!RelocSameFolder(folder, RelocWithSlash(ini.GetProfileString(kRelocDatabases, QStringLiteral("UserTempDir")))))
            ini.WriteProfileString(kRelocDatabases, QStringLiteral("UserTempDir"), folder);
        return true;
    }
    if (RefuseNested(folder, old))
        return false;
    // Nor may the new place hold the old one: the old folder's files would be copied into itself.
    if (!old.isEmpty() && CTempFolderOwner::FolderInside(old, folder)) {
        Fail(QStringLiteral("Az új hely nem tartalmazhatja a régi könyvtárat!"),
             QStringLiteral("Új hely: %1\nRégi hely: %2").arg(folder, old));
        return false;
    }
    // The program writes its files there under fixed names, and a lone start empties a folder it
    // made: a folder other than the default one is taken only when it does not exist (this move
    // makes it, by one mkdir of its own name, and records it as made) or holds nothing at all
    // (recorded as taken: used, never emptied), whatever record an earlier use left in it; never a
    // link, a folder of another user's or one others may write into.
    const bool isDefault = RelocSameFolder(folder, CConfig::DefaultTempFolder());
    const QFileInfo target(folder);
    bool made = !target.exists() && !target.isSymLink();
    if (!made && !isDefault) {
        const CTempFolderOwner::Unsafe unsafe = CTempFolderOwner::Judge(folder, {});
        const QString why = unsafe == CTempFolderOwner::Unsafe::Link ? QStringLiteral("szimbolikus hivatkozás (link)")
            : unsafe == CTempFolderOwner::Unsafe::OtherOwner         ? QStringLiteral("más felhasználó tulajdona")
            : unsafe == CTempFolderOwner::Unsafe::OthersMayWrite     ? QStringLiteral("mások is írhatnak bele")
            : unsafe == CTempFolderOwner::Unsafe::NotAFolder         ? QStringLiteral("nem könyvtár")
            : unsafe == CTempFolderOwner::Unsafe::PathShared
                ? QStringLiteral("útvonalán más felhasználó is átnevezhet vagy kicserélhet könyvtárat")
                : QString();
        if (!why.isEmpty()) {
            Fail(QStringLiteral("Az átmeneti fájlok új helye nem lehet olyan könyvtár, amely %1!").arg(why), folder);
            return false;
        }
        if (!CTempFolderOwner::HoldsNothing(folder)) {
            Fail(QStringLiteral("Az átmeneti fájlok új helye csak üres vagy még nem létező könyvtár lehet!"),
                 QStringLiteral("A(z) '%1' könyvtárban már vannak fájlok: a program átmeneti fájljai ezeket "
                                "felülírhatnák.")
                     .arg(folder));
            return false;
        }
    }
    if (made && !CTempFolderOwner::PathSafe(folder)) {
        Fail(QStringLiteral("Az átmeneti fájlok új helye nem lehet olyan könyvtár, amely útvonalán más felhasználó is "
                            "átnevezhet vagy kicserélhet könyvtárat!"),
             folder);
        return false;
    }
    if (made)
        made = CTempFolderOwner::Make(folder);
    if (!PrepareFolder(folder,
                       QStringLiteral("Az 'Átmeneti fájlok' új helyét nem sikerült létrehozni a '%s' könyvtárban!")))
        return false;
    // An empty folder of the user's is never written into by fixed name: the program works in its
    // private subfolder there (files the user saves beside it later stay the user's).
    QString used = folder;
    if (!made && !isDefault) {
        CTempFolderOwner::Record(folder, CTempFolderOwner::Kind::Taken);
        used = CTempFolderOwner::PrivateSubfolder(folder);
        if (!CTempFolderOwner::Make(used)) {
            Fail(QStringLiteral("Az 'Átmeneti fájlok' új helyén nem sikerült létrehozni a program saját könyvtárát!"),
                 used);
            return false;
        }
    }
    if (!old.isEmpty() && CopyTempTree(old, used) != 0) {
        Fail(QStringLiteral("Hiba lépett fel az átmeneti dumentumok másolása során!"), kRelocCallAdmin);
        return false;
    }
    ini.WriteProfileString(kRelocDatabases, QStringLiteral("UserTempDir"), folder);
    m_paths.tempDir = used;
    // The old folder is no longer the program's: its record goes, nothing else of it (another
    // copy may still run there), so no later start empties it once the user fills it.
    if (!old.isEmpty()) {
        CTempFolderOwner::Leave(old);
        // A folder of the user's the program worked in through its private subfolder: the user's
        // ordinary folder again.
        const QString holder = QFileInfo(QDir::cleanPath(old)).path();
        if (RelocSameFolder(CTempFolderOwner::PrivateSubfolder(holder), old)
            && CTempFolderOwner::RecordOf(holder) == CTempFolderOwner::Kind::Taken)
            CTempFolderOwner::Leave(holder);
    }
    return true;
}

bool CDocumentsRelocation::MoveCommonDocuments(const QString& folder, bool copy)
{
    platform::CProfileStore ini(m_paths.commonIni);
    const QString old = RelocWithSlash(ini.GetProfileString(kRelocDatabases, QStringLiteral("CommonDocuments")));
    if (RelocSameFolder(folder, old))
        return true;
    if (copy && RefuseNested(folder, old))
        return false;
    if (!PrepareFolder(folder,
                       QStringLiteral("A 'Közös dokumentumok' új helyét nem sikerült létrehozni a '%s' könyvtárban!")))
        return false;
    m_host.SaveTreeState(12009);
    if (copy && !old.isEmpty() && CopyTreeCounted(old, folder) != 0) {
        Fail(QStringLiteral("Hiba lépett fel a közös dumentumok másolása során!"), kRelocCallAdmin);
        return false;
    }
    ini.WriteProfileString(kRelocDatabases, QStringLiteral("CommonDocuments"), folder);
    m_paths.commonRoot = folder;
    MainFrameSetOpenFileFolder(12009, folder);
    m_host.RefreshTree(12009);
    m_commonMoved = true;
    return true;
}

bool CDocumentsRelocation::MoveCommonDb(const QString& folder)
{
    platform::CProfileStore ini(m_paths.commonIni);
    const QString old = RelocWithSlash(ini.GetProfileString(kRelocDatabases, QStringLiteral("CommonDb")));
    if (RelocSameFolder(folder, old))
        return true;
    const QString newFile = folder + CommonDbFileName();
    // A link at the new place (a dangling one too) is neither merged into nor written through:
    // in a shared folder it may have been planted to lead the database elsewhere. Looked for
    // again right before the use; the merge opens no link and the copy is renamed into place,
    // so a link put in place later still leads nowhere.
    const auto refuseLink = [&] {
        TracePrint(u"Common database refused: the target is a symbolic link: %s", newFile);
        Fail(kRelocLinkTarget, newFile);
        return false;
    };
    if (QFileInfo(newFile).isSymLink())
        return refuseLink();
    if (QFileInfo::exists(newFile)) {
        if (!MainFrameIsFolderWritable(folder)) {
            Fail(kRelocNoRights, folder);
            return false;
        }
        QString main;
        QString content;
        if (MergeCommonDatabase(m_paths.dbFile, newFile, m_paths.computerName, m_paths.userName, &main, &content) != 0) {
            if (QFileInfo(newFile).isSymLink())
                return refuseLink();
            Fail(main, content);
            return false;
        }
    } else {
        if (!PrepareFolder(folder, QStringLiteral("A program működéséhez szükséges adatbázis új helyét nem "
                                                  "sikerült létrehozni a '%s' könyvtárban!")))
            return false;
        if (QFileInfo(newFile).isSymLink())
            return refuseLink();
        // Through a temporary file: a half-copied database never stands under the real name.
        QFile source(m_paths.dbFile);
        QString error;
        if (!source.open(QIODevice::ReadOnly) || !ReplaceFileByRename(newFile, source, -1, error)) {
            TracePrint(u"Common database copy failed: %s", error.isEmpty() ? source.errorString() : error);
            Fail(QStringLiteral("Hiba lépett fel a közös adatbázis másolása során!"), kRelocCallAdmin);
            return false;
        }
    }
    ini.WriteProfileString(kRelocDatabases, QStringLiteral("CommonDb"), folder);
    m_paths.dbFolder = folder;
    m_paths.dbFile = newFile;
    m_dbMoved = true;
    return true;
}

bool IDocumentsRelocationHost::CloseDocumentsIn(const QStringList& folders)
{
    CMainFrame* frame = CMainFrame::Instance();
    return !frame || frame->CloseDocumentsIn(folders);
}

QStringList CDocumentsRelocation::MovingDocumentFolders(const CDocumentsMoveValues& values) const
{
    platform::CProfileStore local(m_paths.localIni);
    platform::CProfileStore common(m_paths.commonIni);
    const struct
    {
        platform::CProfileStore& ini;
        const char16_t* key;
        const QString& folder;
    } steps[] = {
        {local, u"UserDocuments", values.ownDocuments},
        {local, nullptr, values.tempDocuments},
        {common, u"CommonDocuments", values.commonDocuments},
    };
    QStringList moving;
    for (const auto& step : steps) {
        const QString old = step.key ? RelocWithSlash(step.ini.GetProfileString(kRelocDatabases, QString::fromUtf16(step.key)))
                                     : TempInUse();
        if (!old.isEmpty() && !RelocSameFolder(RelocWithSlash(step.folder), old))
            moving << old;
    }
    return moving;
}

bool CDocumentsRelocation::Run(const CDocumentsMoveValues& values)
{
    CTraceScope scope(u"CKvrEditorApp::OnAppMoveDocuments");
    // A document open from a folder that moves would be saved into the old place, which the
    // program no longer shows: such documents close first (each asked to save), before the
    // watcher stops; a refusal leaves everything as it was.
    if (RefuseTypedFolders(values) || RefuseTempInDocuments(values))
        return false;
    if (const QStringList moving = MovingDocumentFolders(values); !moving.isEmpty() && !m_host.CloseDocumentsIn(moving))
        return false;
    m_host.StopWatching();
    m_commonMoved = m_dbMoved = m_reported = false;
    m_skippedLinks = 0;
    // Every way out restarts the watcher on the roots as they stand then.
    struct Restart
    {
        CDocumentsRelocation* self;
        ~Restart() { self->m_host.StartWatching(self->m_paths.commonRoot, self->m_paths.ownRoot); }
    } restart{this};
    const bool ok = MoveOwnDocuments(RelocWithSlash(values.ownDocuments), values.copyOwn) &&
                    MoveTempDocuments(RelocWithSlash(values.tempDocuments)) &&
                    MoveCommonDocuments(RelocWithSlash(values.commonDocuments), values.copyCommon) &&
                    MoveCommonDb(RelocWithSlash(values.commonDb));
    // Links the copies left out are told, with the closing message or on their own.
    const QString links = m_skippedLinks > 0
        ? QStringLiteral("A másoláskor %1 szimbolikus hivatkozás (link) kimaradt: ezeket a program nem másolja át.")
              .arg(m_skippedLinks)
        : QString();
    if (ok && (m_dbMoved || m_commonMoved)) {
        QString content = QStringLiteral("Kérem ellenőrizze, hogy az új könyvtárakhoz minden felhasználónak meglegyen a "
                                         "szükség szerinti jogosultsága (módosítás, írás, olvasás, törlés)!");
        if (!links.isEmpty())
            content += QStringLiteral("\n\n") + links;
        m_host.ShowMessage(QStringLiteral("A közös dokumentumok és/vagy a közös adatbázis áthelyezése sikerült!"), content,
                           false);
        m_reported = true;
    } else if (ok && !links.isEmpty()) {
        m_host.ShowMessage(links, QString(), false);
    }
    return ok;
}

int CDocumentsRelocation::MergeCommonDatabase(const QString& source, const QString& target,
                                              const QString& computerName, const QString& userName,
                                              QString* mainInstruction, QString* content)
{
    CTraceScope scope(u"CKvrEditorApp::MergeCommonDatabase", u"Params: %s", target);
    const QString lawyers = CJogiKepviseloTable::TableName();
    const QString users = CSelectedItemTable::TableName();
    int stage = 1;
    auto fail = [&](const QString& detail, bool known) {
        if (mainInstruction)
            *mainInstruction = stage == 1
                ? (known ? QStringLiteral("Hiba lépett fel a közös adatbázis jogi képviselőinek szikronizálása során!")
                         : QStringLiteral("Ismeretlen hiba lépett fel a közös adatbázis jogi képviselőinek "
                                          "szikronizálása során!"))
                : (known ? QStringLiteral("Hiba lépett fel a közös adatbázis felhasználók szikronizálása során!")
                         : QStringLiteral("Ismeretlen hiba lépett fel a közös adatbázis felhasználók szikronizálása "
                                          "során!"));
        if (content)
            *content = known ? detail + u'\n' + kRelocCallAdmin : kRelocCallAdmin;
        TracePrint(u"Merge failed: %s", detail);
        return stage;
    };
    try {
        sql::Database from;
        sql::Database into;
        from.open(source);
        // Never a link's target: a link at the name fails the open.
        into.openNoFollow(target);
        from.RegisterStringComp(false);
        into.RegisterStringComp(false);
        // The lawyer this computer and user selected, by name.
        QString selectedName;
        if (RelocTableExists(from.getHandle(), users) && RelocTableExists(from.getHandle(), lawyers)) {
            const sql::Filter me = CSelectedItemTable::ThisUserFilter(computerName, userName);
            sql::RecordSet sel(from.getHandle(), sql::FieldList{sql::Field(QStringLiteral("SelectedId"), sql::ftInteger)});
            sel.query(QStringLiteral("select \"SelectedId\" from %1 where %2").arg(RelocQuoted(users), me.text()),
                      me.params());
            if (const sql::Value* id = sel.getTopValue(); id && !id->isNull()) {
                sql::RecordSet name(from.getHandle(), sql::FieldList{sql::Field(QStringLiteral("Nev"), sql::ftText)});
                name.query(QStringLiteral("select \"Nev\" from %1 where \"_ID\" = ?").arg(RelocQuoted(lawyers)),
                           {sql::Param::Integer(id->asInteger())});
                if (const sql::Value* v = name.getTopValue())
                    selectedName = v->asString();
            }
        }
        // One transaction: either both tables are merged or the target stays as it was.
        sql::Transaction transaction(into);
        if (RelocTableExists(from.getHandle(), lawyers)) {
            if (!RelocTableExists(into.getHandle(), lawyers)) {
                CJogiKepviseloTable(into.getHandle()).create();
                RelocCopyRows(from.getHandle(), into.getHandle(), lawyers, {});
            } else {
                sqlite3* db = into.getHandle();
                RelocCopyRows(from.getHandle(), db, lawyers, [&](const sql::Record& row) {
                    const sql::Value* nev = row.getValue(QStringLiteral("Nev"));
                    if (!nev)
                        return true;
                    return RelocCount(db, QStringLiteral("select count(*) from %1 where \"Nev\" = ?").arg(RelocQuoted(lawyers)),
                                      {sql::Param::Text(nev->text())}) == 0;
                });
            }
        }
        stage = 2;
        const sql::Filter me = CSelectedItemTable::ThisUserFilter(computerName, userName);
        if (RelocTableExists(from.getHandle(), users)) {
            if (!RelocTableExists(into.getHandle(), users)) {
                CSelectedItemTable(into.getHandle()).create();
                RelocCopyRows(from.getHandle(), into.getHandle(), users, {});
            } else {
                sqlite3* db = into.getHandle();
                RelocCopyRows(from.getHandle(), db, users, [&](const sql::Record& row) {
                    const sql::Value* computer = row.getValue(QStringLiteral("ComputerName"));
                    const sql::Value* user = row.getValue(QStringLiteral("UserName"));
                    if (!computer || !user)
                        return true;
                    const sql::Filter other = CSelectedItemTable::ThisUserFilter(computer->text(), user->text());
                    return RelocCount(db, QStringLiteral("select count(*) from %1 where %2").arg(RelocQuoted(users), other.text()),
                                      other.params()) == 0;
                });
            }
        }
        if (RelocTableExists(into.getHandle(), users)) {
            sql::Params params;
            params.push_back(sql::Param::Integer(1));
            for (const sql::Param& p : me.params())
                params.push_back(p);
            sql::RecordSet update(into.getHandle());
            update.query(QStringLiteral("update %1 set \"Connected\" = ? where %2").arg(RelocQuoted(users), me.text()),
                         params);
            std::int64_t selectedId = -1;
            if (!selectedName.isEmpty() && RelocTableExists(into.getHandle(), lawyers)) {
                sql::RecordSet found(into.getHandle(), sql::FieldList{sql::Field(QStringLiteral("_ID"), sql::ftInteger)});
                found.query(QStringLiteral("select \"_ID\" from %1 where \"Nev\" = ?").arg(RelocQuoted(lawyers)),
                            {sql::Param::Text(selectedName)});
                if (const sql::Value* v = found.getTopValue())
                    selectedId = v->asInteger();
            }
            params.front() = sql::Param::Integer(selectedId);
            update.query(QStringLiteral("update %1 set \"SelectedId\" = ? where %2").arg(RelocQuoted(users), me.text()),
                         params);
        }
        transaction.commit();
    } catch (const CThrownText& e) {
        return fail(e.Text(), true);
    } catch (const sql::Exception& e) {
        return fail(e.message(), true);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()), false);
    } catch (...) {
        return fail(QString(), false);
    }
    return 0;
}
