// Import, export and relocation of documents, and the merge of two common databases.

#include "app/CKvrEditorApp.h"
#include "app/DocumentsRelocation.h"

#include "app/CAppSettings.h"
#include "app/CMainFrame.h"
#include "app/MainFrameFolders.h"
#include "config/CConfig.h"
#include "config/CTempFolderLock.h"
#include "config/CTempFolderOwner.h"
#include "config/CommonTables.h"
#include "config/SqlWrapper.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

// From core/Folders.h, which cannot stand beside the application's headers (both define the
// document origins).
void SetFolderProbeHook(std::function<void(const QString& probePath)> hook);

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// Runs one statement on an already open database. The parameters are bound to the question marks
// in order, so a name with an apostrophe needs no escaping in the SQL text.
void DocsExec(sql::Database& db, const QString& text, const sql::Params& params = {})
{
    sql::RecordSet rs(db.getHandle());
    rs.query(text, params);
}

// Returns one column of a query as text, a row per list entry. It opens the file through a
// connection of its own, so it sees what the tested code has committed. The query must select a
// single column, and numbers come back as text too, which is why a flag is compared with "1". No
// rows give an empty list.
QStringList DocsColumn(const QString& path, const QString& sqlText)
{
    sql::Database db;
    db.open(path);
    db.RegisterStringComp(false);
    sql::RecordSet rs(db.getHandle(), sql::FieldList{sql::Field(QStringLiteral("v"), sql::ftText)});
    rs.query(sqlText);
    QStringList out;
    for (int i = 0; i < rs.count(); ++i)
        out << rs.getRecord(i)->getValue(0)->asString();
    return out;
}

// A common database with the two tables and the given lawyers and users.
void DocsMakeCommonDb(const QString& path, const QStringList& lawyers,
                      const std::vector<std::tuple<QString, QString, int, int>>& users)
{
    sql::Database db;
    db.open(path);
    db.RegisterStringComp(false);
    CJogiKepviseloTable(db.getHandle()).create();
    CSelectedItemTable(db.getHandle()).create();
    // The rows go in one by one in list order, so in a fresh table the keys count up from 1. The
    // tests rely on it: a selected id of 2 means the second name of the list. A name given twice
    // makes two rows with different keys.
    for (const QString& name : lawyers)
        DocsExec(db, QStringLiteral("insert into JogiKepviseloAdatai (Nev, EMail) values (?, ?)"),
                 {sql::Param::Text(name), sql::Param::Text(name + QStringLiteral("@x.hu"))});
    // Each tuple is computer, user, selected lawyer's key and connected flag. The key is
    // meaningful only inside the database it was written to, which is what makes the merge
    // translate it.
    for (const auto& [computer, user, selected, connected] : users)
        DocsExec(db, QStringLiteral("insert into SelectedItem (ComputerName, UserName, SelectedId, Connected) values (?, ?, ?, ?)"),
                 {sql::Param::Text(computer), sql::Param::Text(user), sql::Param::Integer(selected),
                  sql::Param::Integer(connected)});
}

} // namespace

// Merges a source with four lawyer rows and two users into a target with two lawyers and one user.
// The source's chosen lawyer has key 2 there; in the target the same name is added after the two
// present ones and gets another key, so copying the number as it is would select the wrong person.
TEST(DocumentsMerge, LawyersByNameUsersByComputerAndUserSelectionByName)
{
    CTempFolder folder;
    const QString source = folder.Path(QStringLiteral("source.db"));
    const QString target = folder.Path(QStringLiteral("target.db"));
    // Apostrophes and a duplicate in the source; one name both have.
    DocsMakeCommonDb(source, {QStringLiteral("Kiss Béla"), QStringLiteral("O'Brien Anna"), QStringLiteral("Kiss Béla"),
                              QStringLiteral("Nagy 'Éva'")},
                     {{QStringLiteral("PC1"), QStringLiteral("anna"), 2, 1}, {QStringLiteral("PC2"), QStringLiteral("béla"), 1, 0}});
    DocsMakeCommonDb(target, {QStringLiteral("Tóth Ödön"), QStringLiteral("Kiss Béla")},
                     {{QStringLiteral("PC2"), QStringLiteral("béla"), 2, 0}});
    // The last two arguments name the user whose selection is carried over, and 0 means that both
    // tables were merged.
    ASSERT_EQ(CDocumentsRelocation::MergeCommonDatabase(source, target, QStringLiteral("PC1"), QStringLiteral("anna")), 0);
    // The target's own two names keep their places. Of the source's four rows the doubled name is
    // left out both times because the target already has it, and the other two are appended in
    // source order.
    EXPECT_EQ(DocsColumn(target, QStringLiteral("select Nev from JogiKepviseloAdatai order by _ID")),
              (QStringList{QStringLiteral("Tóth Ödön"), QStringLiteral("Kiss Béla"), QStringLiteral("O'Brien Anna"),
                           QStringLiteral("Nagy 'Éva'")}));
    EXPECT_EQ(DocsColumn(target, QStringLiteral("select EMail from JogiKepviseloAdatai where Nev = 'O''Brien Anna'")),
              QStringList{QStringLiteral("O'Brien Anna@x.hu")});
    // The PC2 user is in both databases and stays a single row; the PC1 user is new and comes
    // after it.
    EXPECT_EQ(DocsColumn(target, QStringLiteral("select ComputerName || '/' || UserName from SelectedItem order by _ID")),
              (QStringList{QStringLiteral("PC2/béla"), QStringLiteral("PC1/anna")}));
    // This user keeps the chosen lawyer by name, under the target's key, and is connected.
    EXPECT_EQ(DocsColumn(target, QStringLiteral("select SelectedId from SelectedItem where ComputerName = 'PC1'")),
              DocsColumn(target, QStringLiteral("select _ID from JogiKepviseloAdatai where Nev = 'O''Brien Anna'")));
    EXPECT_EQ(DocsColumn(target, QStringLiteral("select Connected from SelectedItem where ComputerName = 'PC1'")),
              QStringList{QStringLiteral("1")});
}

// The lawyers alone could be merged here, since just the user table refuses rows. The result 2
// tells which table failed, and the empty lawyer list at the end shows that the merge is undone as
// a whole rather than table by table.
TEST(DocumentsMerge, AFailureLeavesTheTargetAsItWasAndNamesTheTable)
{
    CTempFolder folder;
    const QString source = folder.Path(QStringLiteral("source.db"));
    const QString target = folder.Path(QStringLiteral("target.db"));
    DocsMakeCommonDb(source, {QStringLiteral("Új Ügyvéd")}, {{QStringLiteral("PC1"), QStringLiteral("anna"), 1, 1}});
    {
        // A target whose user table refuses every new row.
        sql::Database db;
        db.open(target);
        CJogiKepviseloTable(db.getHandle()).create();
        // The CHECK constraint accepts one computer name that the source does not use, so
        // inserting the PC1 row fails inside SQLite. The columns are otherwise those the merge
        // expects, so the failure comes from the row and not from a missing column.
        DocsExec(db, QStringLiteral("create table SelectedItem (_ID INTEGER PRIMARY KEY, ComputerName TEXT NOT NULL "
                                    "CHECK (ComputerName = 'senki'), UserName TEXT NOT NULL, SelectedId INTEGER, "
                                    "Connected INTEGER)"));
    }
    QString main;
    QString content;
    EXPECT_EQ(CDocumentsRelocation::MergeCommonDatabase(source, target, QStringLiteral("PC1"), QStringLiteral("anna"),
                                                        &main, &content),
              2);
    EXPECT_EQ(main, QStringLiteral("Hiba lépett fel a közös adatbázis felhasználók szikronizálása során!"));
    EXPECT_TRUE(content.endsWith(QStringLiteral("\nHívja a rendszergazdát!"))) << content.toStdString();
    EXPECT_GT(content.size(), QStringLiteral("\nHívja a rendszergazdát!").size()); // SQLite's own text first
    EXPECT_TRUE(DocsColumn(target, QStringLiteral("select Nev from JogiKepviseloAdatai")).isEmpty());
}

namespace {

// Records what the relocation asks of the main window.
class FakeRelocationHost : public IDocumentsRelocationHost
{
public:
    // Each callback appends a short text to one list, so a test can compare the calls together
    // with their order and arguments as plain strings.
    void StopWatching() override { calls << QStringLiteral("stop"); }
    void StartWatching(const QString& commonRoot, const QString& ownRoot) override
    {
        calls << QStringLiteral("start ") + commonRoot + u' ' + ownRoot;
    }
    void SaveTreeState(int kind) override { calls << QStringLiteral("save %1").arg(kind); }
    void RefreshTree(int kind) override { calls << QStringLiteral("refresh %1").arg(kind); }
    // The error flag becomes the prefix "E:" or "I:", so one string comparison covers both kind
    // and wording. `messages` and `contents` grow together: the same index in both belongs to the
    // same message.
    void ShowMessage(const QString& mainInstruction, const QString& content, bool error) override
    {
        // (Read as the user reads them: the break opportunities in paths left out.)
        messages << (error ? QStringLiteral("E:") : QStringLiteral("I:")) + QString(mainInstruction).remove(QChar(0x200B));
        contents << QString(content).remove(QChar(0x200B));
    }
    QStringList calls;
    QStringList messages;
    QStringList contents;
};

// A complete set of folders, two ini files and a common database under one temporary folder.
// `paths` is handed to the relocation and is updated by a successful run, so after `Run` a test
// reads the new locations from it, and a second run starts from there.
struct RelocationFixture : ::testing::Test
{
    CTempFolder folder;
    CRelocationPaths paths;
    FakeRelocationHost host;

    void SetUp() override
    {
        // Asking for the path of "x" and cutting off that one letter gives the folder with its
        // trailing slash: "/tmp/t/x" becomes "/tmp/t/". The names below can then simply be
        // appended.
        QString base = folder.Path(QStringLiteral("x"));
        base.chop(1);
        paths.localIni = base + QStringLiteral("local.ini");
        paths.commonIni = base + QStringLiteral("common.ini");
        paths.ownRoot = base + QStringLiteral("own/");
        paths.tempDir = base + QStringLiteral("temp/");
        paths.commonRoot = base + QStringLiteral("common/");
        paths.dbFolder = base + QStringLiteral("db/");
        paths.dbFile = paths.dbFolder + CommonDbFileName();
        paths.computerName = QStringLiteral("PC1");
        paths.userName = QStringLiteral("anna");
        // The four folders must exist before a run, because they are the places it moves from.
        for (const QString& f : {paths.ownRoot, paths.tempDir, paths.commonRoot, paths.dbFolder})
            QDir().mkpath(f);
        // The ini files start with the same folders as `paths`. Tests compare the two after a run,
        // so a step that changes one without the other is noticed.
        platform::CProfileStore local(paths.localIni);
        local.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserDocuments"), paths.ownRoot);
        local.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), paths.tempDir);
        platform::CProfileStore common(paths.commonIni);
        common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDocuments"), paths.commonRoot);
        common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb"), paths.dbFolder);
        // One file in a subfolder is enough to show later whether a copy went down into the tree.
        QDir().mkpath(paths.ownRoot + QStringLiteral("sub"));
        folder.Write(QStringLiteral("own/sub/a.vyx"), "own");
        DocsMakeCommonDb(paths.dbFile, {QStringLiteral("Kiss Béla")}, {{QStringLiteral("PC1"), QStringLiteral("anna"), 1, 1}});
    }
    // The dialog's values when nothing was altered: the four current folders and both copy flags
    // off. A test changes just the fields it is about, and the untouched ones count as "do not
    // move".
    CDocumentsMoveValues Unchanged() const
    {
        return {paths.ownRoot, paths.tempDir, paths.commonRoot, paths.dbFolder, false, false};
    }
    // Opens a new store for the read, so the answer comes from the ini file as the relocation left
    // it and not from `paths`.
    QString Ini(const QString& ini, const QString& key) const
    {
        return platform::CProfileStore(ini).GetProfileString(QStringLiteral("Databases"), key);
    }
};

} // namespace

// Moves the own documents with copying. The new folder is typed without a trailing slash, yet the
// ini file and `paths` hold it with one, as later code appends names to it directly.
TEST_F(RelocationFixture, OwnDocumentsCopiedAndTheWatcherRestartedOnTheNewRoots)
{
    CDocumentsMoveValues values = Unchanged();
    values.ownDocuments = folder.Path(QStringLiteral("moved/own"));
    values.copyOwn = true;
    ASSERT_TRUE(CDocumentsRelocation(host, paths).Run(values));
    const QString moved = folder.Path(QStringLiteral("moved/own/"));
    EXPECT_EQ(ReadAll(moved + QStringLiteral("sub/a.vyx")), QByteArray("own"));
    EXPECT_TRUE(QFile::exists(folder.Path(QStringLiteral("own/sub/a.vyx")))); // nothing deleted
    EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserDocuments")), moved);
    EXPECT_EQ(paths.ownRoot, moved);
    // The index folder lies below the own documents and has to follow them, or it would keep
    // pointing into the old place.
    EXPECT_EQ(paths.indexDir, moved + QStringLiteral("Lucene/"));
    // The order is the point here: the watcher stops before files are touched, the tree's state is
    // saved before the refresh, and watching starts again last, with the new own root beside the
    // unchanged common root.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("save 12010"), QStringLiteral("refresh 12010"),
                                       QStringLiteral("start ") + paths.commonRoot + u' ' + moved}));
    EXPECT_TRUE(host.messages.isEmpty()); // only own documents moved: no success message
}

// Each row asks for a move that has to be refused. The folders in `paths`, the ini entry and the
// watched roots must then be as before, with exactly one error shown.
TEST_F(RelocationFixture, RefusedStepsChangeNothingAndStillRestartTheWatcher)
{
    const struct
    {
        const char* name;
        std::function<void(CDocumentsMoveValues&, const CTempFolder&)> change;
        // Null marks a row whose full message is not compared; there it is enough that the message
        // names the field concerned.
        const char* message;
    } rows[] = {
        {"own documents into a folder inside the old one",
         [](CDocumentsMoveValues& v, const CTempFolder& f) {
             v.ownDocuments = f.Path(QStringLiteral("own/sub/deeper"));
             v.copyOwn = true;
         },
         "E:Az új hely nem lehet a régi könyvtáron belül!"},
        {"temporary documents into themselves",
         [](CDocumentsMoveValues& v, const CTempFolder& f) { v.tempDocuments = f.Path(QStringLiteral("temp/x")); },
         "E:Az új hely nem lehet a régi könyvtáron belül!"},
        {"common documents into a file",
         [](CDocumentsMoveValues& v, const CTempFolder& f) {
             // A plain file stands where a parent folder would be needed, so "plain/common" cannot
             // be created whatever the permissions are.
             f.Write(QStringLiteral("plain"), "x");
             v.commonDocuments = f.Path(QStringLiteral("plain/common"));
         },
         nullptr},
    };
    for (const auto& row : rows) {
        // The host is shared by the rows, so its lists are emptied before each run; otherwise the
        // count of one message and the first and last call would mix rows.
        host.calls.clear();
        host.messages.clear();
        CDocumentsMoveValues values = Unchanged();
        row.change(values, folder);
        // A copy of the paths from before the run. The relocation works on `paths` itself, so
        // comparing with the member alone would prove nothing.
        const CRelocationPaths before = paths;
        EXPECT_FALSE(CDocumentsRelocation(host, paths).Run(values)) << row.name;
        ASSERT_EQ(host.messages.size(), 1) << row.name;
        if (row.message)
            EXPECT_EQ(host.messages.front(), QString::fromUtf8(row.message)) << row.name;
        else
            EXPECT_TRUE(host.messages.front().contains(QStringLiteral("'Közös dokumentumok' új helyét"))) << row.name;
        EXPECT_EQ(paths.ownRoot, before.ownRoot) << row.name;
        EXPECT_EQ(paths.tempDir, before.tempDir) << row.name;
        EXPECT_EQ(paths.commonRoot, before.commonRoot) << row.name;
        EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserDocuments")), before.ownRoot) << row.name;
        // Even a refused run stops the watcher first and ends by starting it on the old roots.
        // Without the restart a refusal would leave the trees without updates.
        EXPECT_EQ(host.calls.front(), QStringLiteral("stop")) << row.name;
        EXPECT_EQ(host.calls.back(), QStringLiteral("start ") + before.commonRoot + u' ' + before.ownRoot) << row.name;
    }
    // If the copy had begun before the refusal, the old tree's "sub" would have appeared inside
    // its own new place.
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("own/sub/deeper/sub"))));
}

// A typed folder is a whole path ("~/" the home folder); a relative text or an emptied field is
// refused before anything changes, naming the field and what was typed, and a refusal about the
// old folder names both folders whole.
TEST_F(RelocationFixture, TypedFoldersAreWholePathsAndRefusalsNameThem)
{
    // `message` is compared whole, while `named` lists the texts that must appear in the details
    // below it. For the emptied field that is the folder still in use, as there is no typed text
    // to show; the field holds two blanks, which count as empty.
    const struct
    {
        const char* name;
        std::function<void(CDocumentsMoveValues&)> change;
        const char* message;
        QStringList named;
    } rows[] = {
        {"a relative temporary folder", [](CDocumentsMoveValues& v) { v.tempDocuments = QStringLiteral("qtemp/x"); },
         "E:A(z) 'Átmeneti fájlok' új helyét teljes útvonallal kell megadni ('/' vagy '~/' az eleje)!",
         {QStringLiteral("qtemp/x")}},
        {"an emptied own documents field", [](CDocumentsMoveValues& v) { v.ownDocuments = QStringLiteral("  "); },
         "E:A(z) 'Saját dokumentumok' új helye nincs megadva!", {paths.ownRoot}},
        {"the temporary folder into itself, a long name",
         [&](CDocumentsMoveValues& v) { v.tempDocuments = paths.tempDir + QString(300, u'd'); },
         "E:Az új hely nem lehet a régi könyvtáron belül!", {paths.tempDir + QString(300, u'd') + u'/', paths.tempDir}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.messages.clear();
        host.contents.clear();
        CDocumentsMoveValues values = Unchanged();
        row.change(values);
        EXPECT_FALSE(CDocumentsRelocation(host, paths).Run(values));
        // Comparing the whole list also proves that a single message is shown and not one for each
        // later step.
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(row.message)});
        for (const QString& named : row.named)
            EXPECT_TRUE(host.contents.value(0).contains(named)) << host.contents.value(0).toStdString();
        EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserTempDir")), paths.tempDir);
        EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserDocuments")), paths.ownRoot);
    }
    // A relative "qtemp/x" taken at face value would have been created below the working directory
    // of the test.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("qtemp"))));
}

// The temporary folder's files go with it, but not the running copies' lock file nor the mark of
// a folder the program made: the new folder is marked only when the move made it (an empty folder
// of the user's is worked in through the program's private folder there), and the old folder's
// mark goes (it is no longer the program's).
TEST_F(RelocationFixture, TemporaryFolderMovesWithoutTheProgramsLockFileAndMark)
{
    // The file names come from the classes that own them, so the test follows if those names
    // change. Both are UTF-16 constants and need the conversion to `QString`.
    const QString lock = QString::fromUtf16(CTempFolderLock::kFileName);
    const QString mark = QString::fromUtf16(CTempFolderOwner::kRecordName);
    // The old temporary folder gets four things: the lock file and the mark, which must not
    // travel, and one file at the top and one in a subfolder, which must.
    folder.Write(QStringLiteral("temp/") + lock, "");
    folder.Write(QStringLiteral("temp/") + mark, "Quillon\n");
    folder.Write(QStringLiteral("temp/Pemdor.xslt"), "<xsl/>");
    QDir().mkpath(paths.tempDir + QStringLiteral("sign"));
    folder.Write(QStringLiteral("temp/sign/a.cer"), "cer");
    // This folder exists and is empty before the move, unlike the target of the first row. That
    // difference alone decides whether the program uses the folder directly or a private one
    // inside it.
    QDir().mkpath(folder.Path(QStringLiteral("ures")));
    const struct
    {
        const char* name;
        QString to;
        QString used; // where the program's files go
    } rows[] = {
        {"a folder the move makes", folder.Path(QStringLiteral("uj/temp/")), folder.Path(QStringLiteral("uj/temp/"))},
        {"an empty folder of the user's", folder.Path(QStringLiteral("ures/")),
         CTempFolderOwner::PrivateSubfolder(folder.Path(QStringLiteral("ures/")))},
    };
    const QString old = paths.tempDir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDocumentsMoveValues values = Unchanged();
        values.tempDocuments = row.to;
        ASSERT_TRUE(CDocumentsRelocation(host, paths).Run(values)) << host.messages.join(u'\n').toStdString();
        // `paths` must name the folder really used. For the user's empty folder that is the
        // private subfolder, not the one that was typed.
        EXPECT_EQ(paths.tempDir, row.used);
        EXPECT_EQ(ReadAll(row.used + QStringLiteral("Pemdor.xslt")), QByteArray("<xsl/>"));
        EXPECT_EQ(ReadAll(row.used + QStringLiteral("sign/a.cer")), QByteArray("cer"));
        EXPECT_FALSE(QFileInfo::exists(row.used + lock));
        // `MayEmpty` is true for the folder in use, so the move has marked it as the program's
        // own. For the user's folder around it the same question is answered with false below,
        // which protects what the user puts there later.
        EXPECT_TRUE(CTempFolderOwner::MayEmpty(row.used, CConfig::DefaultTempFolder()));
        // An empty folder of the user's gets no file of the program's under a fixed name.
        if (row.used != row.to) {
            EXPECT_FALSE(QFileInfo::exists(row.to + QStringLiteral("Pemdor.xslt")));
            EXPECT_FALSE(CTempFolderOwner::MayEmpty(row.to, CConfig::DefaultTempFolder()));
        }
        EXPECT_TRUE(QFileInfo::exists(old + lock)) << "the old folder keeps its lock file";
        EXPECT_FALSE(QFileInfo::exists(old + mark)) << "the old folder's mark goes";
        // Brings back what the row changed: the mark that was taken away, the ini entry and the
        // path. The other files need no rewriting, because the move copies them and leaves the old
        // ones in place.
        folder.Write(QStringLiteral("temp/") + mark, "Quillon\n");
        platform::CProfileStore(paths.localIni).WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), old);
        paths.tempDir = old;
    }
}

// Two relocations in a row. The first finds no database at the new folder and takes the old one
// there; the second finds one and has to merge into it.
TEST_F(RelocationFixture, WithoutCopyingTheIniPointsToTheNewFolderAndTheDatabaseMovesOrMerges)
{
    // Own documents without copying, a new common-documents folder and a database folder that
    // holds no database yet.
    CDocumentsMoveValues values = Unchanged();
    values.ownDocuments = folder.Path(QStringLiteral("elsewhere/own"));
    values.commonDocuments = folder.Path(QStringLiteral("shared/docs"));
    values.commonDb = folder.Path(QStringLiteral("shared/db"));
    ASSERT_TRUE(CDocumentsRelocation(host, paths).Run(values));
    // Without the copy flag the new folder for the own documents is just noted in the ini file; it
    // is not even created.
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("elsewhere/own"))));
    EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserDocuments")), folder.Path(QStringLiteral("elsewhere/own/")));
    EXPECT_EQ(Ini(paths.commonIni, QStringLiteral("CommonDb")), folder.Path(QStringLiteral("shared/db/")));
    EXPECT_EQ(paths.dbFile, folder.Path(QStringLiteral("shared/db/")) + CommonDbFileName());
    // The name from the old database is readable at the new place, so the file was brought along
    // and not merely a new empty one created.
    EXPECT_EQ(DocsColumn(paths.dbFile, QStringLiteral("select Nev from JogiKepviseloAdatai")),
              QStringList{QStringLiteral("Kiss Béla")});
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("I:A közös dokumentumok és/vagy a közös adatbázis áthelyezése sikerült!")});

    // Back to a folder that already holds a database: merged, not overwritten.
    const QString other = folder.Path(QStringLiteral("third/"));
    QDir().mkpath(other);
    // The database waiting at the third folder has one lawyer of its own. After the merge that
    // name comes first and the one brought along second, which could not be so if either file had
    // replaced the other.
    DocsMakeCommonDb(other + CommonDbFileName(), {QStringLiteral("Tóth Ödön")}, {});
    host.messages.clear();
    // `paths` already holds the results of the first run, so just the database folder differs and
    // nothing else is moved again.
    values = {paths.ownRoot, paths.tempDir, paths.commonRoot, other, false, false};
    ASSERT_TRUE(CDocumentsRelocation(host, paths).Run(values));
    EXPECT_EQ(DocsColumn(paths.dbFile, QStringLiteral("select Nev from JogiKepviseloAdatai order by _ID")),
              (QStringList{QStringLiteral("Tóth Ödön"), QStringLiteral("Kiss Béla")}));
    EXPECT_EQ(host.messages.size(), 1);
}

namespace {

// Runs the import and export commands of a real application object with both choosers replaced.
// Tests set `chosen`, queue answers for the message boxes on `driver`, call the command and look
// into `target`.
struct ImportExportFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CProfileStore profile{folder.Path(QStringLiteral("profile.ini"))};
    CKvrEditorApp app{profile};
    CDialogDriver driver;
    QStringList chosen;
    QString target;
    QString chosenFolder; // the folder the import's chooser answers; empty: target
    bool savedWord = false;
    QString savedOwn;
    QString savedCommon;

    void SetUp() override
    {
        // `theConfig` is global and outlives the test, so the three values changed here are kept
        // for `TearDown` to put back.
        savedWord = theConfig.m_bWordAvailable;
        savedOwn = theConfig.m_strUserDocumentsDir;
        savedCommon = theConfig.m_strCommonDocumentsDir;
        target = folder.Path(QStringLiteral("target/"));
        for (const char* sub : {"target", "in", "docs"})
            QDir().mkpath(folder.Path(QString::fromUtf8(sub)));
        theConfig.m_strUserDocumentsDir = target;
        // The replacements read `chosen` and `chosenFolder` when they are called, not when they
        // are installed. A test can therefore alter them between two commands without setting the
        // hooks again.
        app.m_chooseFiles = [this](const QString&, const QString&, const QString&) { return chosen; };
        app.m_chooseFolder = [this](const QString&, const QString&) {
            return chosenFolder.isEmpty() ? target : chosenFolder;
        };
    }
    void TearDown() override
    {
        theConfig.m_bWordAvailable = savedWord;
        theConfig.m_strUserDocumentsDir = savedOwn;
        theConfig.m_strCommonDocumentsDir = savedCommon;
        // A box that a test did not foresee makes it fail here, even if its file checks passed.
        EXPECT_EQ(driver.Unexpected(), 0);
    }
    // Answers the next box with the button after checking its main instruction.
    void Answer(int button, const QString& expected)
    {
        // The answer runs later, when the box opens inside the command. It therefore captures the
        // button and the text by value; references to the parameters would be gone by then. Queued
        // answers are used in order, one for each box.
        driver.OnNext([button, expected](CXTaskDialog& d) {
            auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
            EXPECT_TRUE(label && label->text().contains(expected)) << (label ? label->text().toStdString() : "");
            d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(button))->click();
        });
    }
};

// Builds a container in memory with the key the program uses, keeping the entries in the given
// order. Names go in unchanged, so a test can also create entries with folder parts in them.
QByteArray DocsContainer(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    CZipWriter zip(platform::ContainerObfuscation());
    for (const auto& [name, data] : entries)
        zip.Add(name, data);
    return zip.Finish();
}

// Reads one entry of a container back. An unreadable file and a missing entry both give an empty
// array, so compare with expected content rather than test for emptiness. `bytes` is declared
// before the archive and outlives it.
QByteArray DocsEntry(const QString& path, const QString& name)
{
    const QByteArray bytes = ReadAll(path);
    CZipArchive zip;
    if (!zip.OpenFromMemory(bytes.constData(), std::size_t(bytes.size())))
        return {};
    zip.SetPassword(platform::ContainerObfuscation());
    const int index = zip.FindFile(name);
    QByteArray out;
    if (index >= 0)
        zip.ExtractToMemory(index, out);
    return out;
}

} // namespace

TEST_F(ImportExportFixture, ImportAsksBeforeReplacingAndWrapsWordOnlyWithWord)
{
    // Both files lead to the same target name, so a single import produces the conflict: the first
    // is written without a question, and the second then finds "a.vyx" standing there.
    chosen = {folder.Write(QStringLiteral("in/a.vyx2"), "second"), folder.Write(QStringLiteral("in/a.vyx3"), "third")};
    // a.vyx2 becomes a.vyx; a.vyx3 would become a.vyx too: asked, and refused.
    Answer(platform::IDNO, QStringLiteral("a.vyx' fájl már létezik. Felülírja?"));
    app.OnFileImport();
    // The refused second file leaves the content of the first. One box was shown, so the first
    // file was written without being asked about.
    EXPECT_EQ(ReadAll(target + QStringLiteral("a.vyx")), QByteArray("second"));
    EXPECT_EQ(driver.Driven(), 1);
    // Return at the question keeps the file too: "Nem" is its default.
    chosen = {chosen.back()};
    // Sends the Return key to the box itself instead of clicking a button, so the default button
    // decides what happens.
    driver.OnNext([](CXTaskDialog& d) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &enter);
    });
    app.OnFileImport();
    EXPECT_EQ(ReadAll(target + QStringLiteral("a.vyx")), QByteArray("second"));
    EXPECT_EQ(driver.Driven(), 2);
    // Agreed: replaced through a temporary file (nothing else left in the folder).
    chosen = {chosen.back()};
    Answer(platform::IDYES, QStringLiteral("Felülírja?"));
    app.OnFileImport();
    EXPECT_EQ(ReadAll(target + QStringLiteral("a.vyx")), QByteArray("third"));
    // Listing the folder's files shows that the temporary file of the replacement is gone and that
    // no second name was made up.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("a.vyx")});

    // A Word document: wrapped into a container only while Word is available.
    chosen = {folder.Write(QStringLiteral("in/contract.docx"), "WORD")};
    // Without Word the document is copied under its own name. The second import of the same file
    // goes to "contract.vyx", a name still free, so it needs no answer from the driver although
    // the first copy is there.
    theConfig.m_bWordAvailable = false;
    app.OnFileImport();
    EXPECT_EQ(ReadAll(target + QStringLiteral("contract.docx")), QByteArray("WORD"));
    theConfig.m_bWordAvailable = true;
    app.OnFileImport();
    EXPECT_EQ(DocsEntry(target + QStringLiteral("contract.vyx"), QStringLiteral("contract.docx")), QByteArray("WORD"));
}

// The user's own read-only file at the import's target: the question says it is read-only and
// will not stay so; "Nem" keeps it byte for byte with its mode, "Igen" replaces it, writable for
// its owner from then on.
TEST_F(ImportExportFixture, ImportAsksAboutTheOwnReadOnlyFileAsReadOnly)
{
    // The file belongs to the user running the test, so its mode can be changed and the
    // replacement is possible at all; the mode is read-only for owner, group and others.
    const QString existing = folder.Write(QStringLiteral("target/v.vyx"), "régi");
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(existing, readOnly));
    chosen = {folder.Write(QStringLiteral("in/v.vyx"), "új")};
    QString content;
    // Checks the question and collects the text of the labels in the box, separated by bars. The
    // note about losing the read-only state is outside the main instruction, so it is searched in
    // this collected text.
    const auto answer = [&](int button) {
        driver.OnNext([&content, button](CXTaskDialog& d) {
            auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
            EXPECT_TRUE(label && label->text().endsWith(QStringLiteral("v.vyx' fájl írásvédett. Felülírja?")))
                << (label ? label->text().toStdString() : "");
            for (QLabel* text : d.findChildren<QLabel*>())
                content += text->text() + u'|';
            d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(button))->click();
        });
    };
    answer(platform::IDNO);
    app.OnFileImport();
    EXPECT_EQ(driver.Driven(), 1);
    EXPECT_TRUE(content.contains(QStringLiteral("Felülírás után a fájl már nem lesz írásvédett."))) << content.toStdString();
    EXPECT_EQ(ReadAll(existing), QByteArray("régi"));
    // Qt reports the current user's rights as separate flags beside the owner's. Those are masked
    // out, so that just the file's mode for owner, group and others is compared with what was set.
    EXPECT_EQ(QFile::permissions(existing) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
    answer(platform::IDYES);
    app.OnFileImport();
    EXPECT_EQ(driver.Driven(), 2);
    EXPECT_EQ(ReadAll(existing), QByteArray("új"));
    // The content alone would not show it: the replacement also has to leave the file writable, as
    // the question announced.
    EXPECT_TRUE(QFile::permissions(existing) & QFile::WriteOwner);
}

TEST_F(ImportExportFixture, ExportTakesTheWordEntryUnderItsBaseNameOnly)
{
    // One container with two Word entries, both with folder parts that climb out of the target.
    // With the folders kept, "sub\..\..\evil.doc" below target/ would end one level higher, beside
    // target/ itself; the test looks there too.
    const QString withDoc = folder.Write(QStringLiteral("docs/w.vyx"),
                                         DocsContainer({{QStringLiteral("page.xml"), "<x/>"},
                                                        {QStringLiteral("../../x.docx"), "DOCX"},
                                                        {QStringLiteral("sub\\..\\..\\evil.doc"), "DOC"}}));
    const QString plain = folder.Write(QStringLiteral("docs/p.vyx"), DocsContainer({{QStringLiteral("page.xml"), "<x/>"}}));
    chosen = {withDoc, plain};
    app.OnFileExport();
    // "*.doc" before "*.docx"; the entry's folders are dropped, whatever separator they use.
    EXPECT_EQ(ReadAll(target + QStringLiteral("evil.doc")), QByteArray("DOC"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("x.docx")));
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("evil.doc"))));
    EXPECT_EQ(ReadAll(target + QStringLiteral("p.vyx")), ReadAll(plain)); // no Word entry: copied as it is
    // The complete listing shows that the two chosen files gave exactly two results.
    EXPECT_EQ(QDir(target).entryList(QDir::Files), (QStringList{QStringLiteral("evil.doc"), QStringLiteral("p.vyx")}));
    // A file that is no archive: the open error, nothing written.
    chosen = {folder.Write(QStringLiteral("docs/broken.vyx"), "not a zip")};
    // The expected box is queued before the export, because the command does not return until the
    // box is closed.
    Answer(platform::IDCLOSE, QStringLiteral("Fájl megnyitási hiba"));
    app.OnFileExport();
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 2);
}

// Links planted in a shared folder: the import never writes through one (a dangling one too is
// an existing target, asked about and then refused); the relocation's copies skip every link
// and say how many.
TEST_F(ImportExportFixture, ImportNeverWritesThroughALink)
{
    // Two links stand at the targets: "a.vyx" leads to an existing file outside the folder,
    // "b.vyx" to a name that does not exist. Writing through the first would change the file,
    // writing through the second would create one.
    const QString outside = folder.Write(QStringLiteral("docs/private.txt"), "titok");
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(target + QStringLiteral("a.vyx")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(folder.Path(QStringLiteral("docs/none"))).constData(),
                        QFile::encodeName(target + QStringLiteral("b.vyx")).constData()),
              0);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        chosen = {folder.Write(QStringLiteral("in/%1.vyx").arg(QString::fromLatin1(name)), "beírt")};
        // Two answers for each name: Igen to the question about replacing, then closing the
        // message that refuses the link. Agreeing to the replacement does not override the
        // refusal.
        Answer(platform::IDYES, QStringLiteral("%1.vyx' fájl már létezik. Felülírja?").arg(QString::fromLatin1(name)));
        Answer(platform::IDCLOSE, QStringLiteral("szimbolikus hivatkozás"));
        app.OnFileImport();
        // The link itself is left as it was, neither deleted nor replaced by a file.
        EXPECT_TRUE(QFileInfo(target + QString::fromLatin1(name) + QStringLiteral(".vyx")).isSymLink());
    }
    // Two names with two boxes each make four.
    EXPECT_EQ(driver.Driven(), 4);
    EXPECT_EQ(ReadAll(outside), QByteArray("titok"));
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("docs/none"))));
    // Declined: nothing is written and nothing more is said.
    chosen = {folder.Path(QStringLiteral("in/a.vyx"))};
    // One answer is queued. If the refusal about the link followed a Nem as well, it would be
    // counted as unexpected in `TearDown`.
    Answer(platform::IDNO, QStringLiteral("Felülírja?"));
    app.OnFileImport();
    EXPECT_EQ(ReadAll(outside), QByteArray("titok"));
}

TEST_F(RelocationFixture, CopiesSkipLinksAndTheClosingMessageCountsThem)
{
    // In the own folder: a link to a private file outside the tree and a dangling one; in the
    // temporary folder one more. The common documents move too, so the closing message shows.
    const QString secret = folder.Write(QStringLiteral("secret.txt"), "titok");
    // Three links in all: two below the own documents, at different depths and one of them
    // dangling, and one in the temporary folder. Ordinary files beside them show that the copying
    // goes on around the links.
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(paths.ownRoot + QStringLiteral("sub/b.vyx")).constData()), 0);
    ASSERT_EQ(::symlink("nincs-ilyen", QFile::encodeName(paths.ownRoot + QStringLiteral("lost.vyx")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(paths.tempDir + QStringLiteral("t.vyx")).constData()), 0);
    folder.Write(QStringLiteral("temp/rendes.vyx"), "temp");
    CDocumentsMoveValues values = Unchanged();
    values.ownDocuments = folder.Path(QStringLiteral("moved/own"));
    values.copyOwn = true;
    values.tempDocuments = folder.Path(QStringLiteral("moved/temp"));
    values.commonDocuments = folder.Path(QStringLiteral("moved/common"));
    values.copyCommon = true;
    CDocumentsRelocation relocation(host, paths);
    ASSERT_TRUE(relocation.Run(values)) << host.messages.join(u'\n').toStdString();
    // The count covers the whole run, so the links of the own and of the temporary documents are
    // added up: 2 + 1.
    EXPECT_EQ(relocation.SkippedLinks(), 3);
    EXPECT_EQ(ReadAll(folder.Path(QStringLiteral("moved/own/sub/a.vyx"))), QByteArray("own"));
    EXPECT_EQ(ReadAll(folder.Path(QStringLiteral("moved/temp/rendes.vyx"))), QByteArray("temp"));
    for (const char* gone : {"moved/own/sub/b.vyx", "moved/own/lost.vyx", "moved/temp/t.vyx"}) {
        const QFileInfo info(folder.Path(QString::fromLatin1(gone)));
        // Both questions are needed. `exists` follows a link and is false for a dangling one, so a
        // copied dangling link would go unnoticed without `isSymLink`.
        EXPECT_FALSE(info.exists() || info.isSymLink()) << gone;
    }
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].startsWith(QStringLiteral("I:A közös dokumentumok")));
    EXPECT_TRUE(host.contents.back().contains(QStringLiteral("3 szimbolikus hivatkozás (link) kimaradt")))
        << host.contents.back().toStdString();

    // Only the own documents, one link: the count is said on its own. A link already standing
    // at the new place is neither followed nor replaced.
    const QString second = folder.Path(QStringLiteral("again/own/"));
    QDir().mkpath(second + QStringLiteral("sub"));
    // After the first run the own root is moved/own, which has no links left in it. The single
    // link counted below is therefore this one at the destination, standing where "sub/a.vyx"
    // should go.
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(second + QStringLiteral("sub/a.vyx")).constData()), 0);
    host.messages.clear();
    values = Unchanged();
    values.ownDocuments = second;
    values.copyOwn = true;
    // A new relocation object is used, so its count starts from nothing instead of going on from
    // the three of the first run.
    CDocumentsRelocation again(host, paths);
    ASSERT_TRUE(again.Run(values));
    EXPECT_EQ(again.SkippedLinks(), 1);
    EXPECT_EQ(ReadAll(secret), QByteArray("titok"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("I:A másoláskor 1 szimbolikus hivatkozás (link) kimaradt: ezeket a "
                                                        "program nem másolja át.")});
}

namespace {

// What a folder holds, links as links (their targets, not followed): path -> content.
std::map<QString, QByteArray> DocsSnapshot(const QString& root)
{
    std::map<QString, QByteArray> out;
    // Hidden entries and, through `System`, dangling links are listed as well, so something newly
    // created in the folder cannot go unseen. The iterator is not told to follow links and
    // therefore does not go down into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link question has to come first, because `isDir` looks at what a link points to. A
        // link becomes "->" with its target, a folder a fixed text and a file its bytes, so
        // replacing one kind by another shows up as a difference.
        out[path] = info.isSymLink() ? "->" + QFile::encodeName(info.symLinkTarget())
                    : info.isDir()   ? QByteArray("<dir>")
                                     : ReadAll(path);
    }
    return out;
}

// Puts a link at a path whatever stands there now. The first removal takes a file or a link and
// the second a real folder. Their order matters: with a link to a folder still in place, the
// second would empty the folder it leads to.
void DocsLink(const QString& target, const QString& at)
{
    QFile::remove(at);
    QDir(at).removeRecursively();
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

// The import and export, the relocation's tree copy, the writable probe and the common
// database's copy and merge, with the program and the headless relocation host both at hand.
struct LinkSwapFixture : ImportExportFixture
{
    FakeRelocationHost host;
    CRelocationPaths paths;
    // The folder no tested operation may change. The links planted by the rows lead into it, and
    // its snapshot is compared before and after each row.
    QString outside;

    void SetUp() override
    {
        // The base must go first: it sets `target`, makes the folders and installs the chooser
        // replacements used below.
        ImportExportFixture::SetUp();
        outside = folder.Path(QStringLiteral("kint/"));
        QDir().mkpath(outside + QStringLiteral("mappa"));
        folder.Write(QStringLiteral("kint/titok.txt"), "titok");
        // A second valid database outside the program's folders. A merge that followed a link to
        // it would succeed and add a name, which makes a wrong write visible.
        DocsMakeCommonDb(outside + QStringLiteral("masik.db"), {QStringLiteral("Tóth Ödön")}, {});
        QDir().mkpath(folder.Path(QStringLiteral("db")));
        DocsMakeCommonDb(folder.Path(QStringLiteral("db/")) + CommonDbFileName(), {QStringLiteral("Kiss Béla")},
                         {{QStringLiteral("PC1"), QStringLiteral("anna"), 1, 1}});
        Reset();
    }
    // The folders as they stand before a relocation, in the paths and in the ini files.
    void Reset()
    {
        // Every row starts from the same private file, whatever an earlier row did to it.
        folder.Write(QStringLiteral("kint/titok.txt"), "titok");
        // The own tree is removed and rebuilt because a row may have replaced one of its files by
        // a link; writing to that name would then go through the link.
        QDir(folder.Path(QStringLiteral("own"))).removeRecursively();
        QDir().mkpath(folder.Path(QStringLiteral("own/sub")));
        folder.Write(QStringLiteral("own/a.vyx"), "a");
        folder.Write(QStringLiteral("own/sub/b.vyx"), "b");
        QString base = folder.Path(QStringLiteral("x"));
        base.chop(1);
        // A successful relocation moves the entries in `paths` and the ini files, so both are set
        // back together. If they disagreed, the checks for an unchanged ini entry would compare
        // with the wrong folder.
        paths.localIni = base + QStringLiteral("local.ini");
        paths.commonIni = base + QStringLiteral("common.ini");
        paths.ownRoot = base + QStringLiteral("own/");
        paths.tempDir = base + QStringLiteral("temp/");
        paths.commonRoot = base + QStringLiteral("common/");
        paths.dbFolder = base + QStringLiteral("db/");
        paths.dbFile = paths.dbFolder + CommonDbFileName();
        paths.computerName = QStringLiteral("PC1");
        paths.userName = QStringLiteral("anna");
        for (const QString& f : {paths.tempDir, paths.commonRoot})
            QDir().mkpath(f);
        platform::CProfileStore local(paths.localIni);
        local.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserDocuments"), paths.ownRoot);
        local.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), paths.tempDir);
        platform::CProfileStore common(paths.commonIni);
        common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDocuments"), paths.commonRoot);
        common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb"), paths.dbFolder);
    }
    void TearDown() override
    {
        // The hooks are global and hold lambdas that refer to a test's local variables. They are
        // cleared here so that they are not called once those variables are gone, even when a test
        // ended early.
        SetCopyTreeHook({});
        SetFolderProbeHook({});
        SetTargetWriteHook({});
        ImportExportFixture::TearDown();
    }
    // Moves the own documents (copied) or the common database to the new folder.
    bool Relocate(const QString& own, const QString& db)
    {
        // Starts from the folders as they stand, and an empty argument leaves its part unmoved. A
        // new own folder always turns copying on here, since the rows about the tree copy need it
        // to run.
        CDocumentsMoveValues values{paths.ownRoot, paths.tempDir, paths.commonRoot, paths.dbFolder, false, false};
        if (!own.isEmpty()) {
            values.ownDocuments = own;
            values.copyOwn = true;
        }
        if (!db.isEmpty())
            values.commonDb = db;
        return CDocumentsRelocation(host, paths).Run(values);
    }
    QString Ini(const QString& ini, const QString& key) const
    {
        return platform::CProfileStore(ini).GetProfileString(QStringLiteral("Databases"), key);
    }
};

} // namespace

// A link put in place between the check and the use, by whoever else can write to a shared
// folder: while "Felülírja?" is open, during the tree copy after an entry was looked at, during
// the writable probe (which runs between the common database's check and its copy or merge).
// Nothing outside the folders changes, no private file is copied in, and the user is told.
TEST_F(LinkSwapFixture, ALinkSwappedInBetweenTheCheckAndTheWriteLeadsNowhere)
{
    const QString linkText = QStringLiteral("A cél szimbolikus hivatkozás (link), rajta keresztül a program nem ír.");
    const QString secret = outside + QStringLiteral("titok.txt");
    const QString moved = folder.Path(QStringLiteral("uj/own/"));
    const QString newDb = folder.Path(QStringLiteral("uj/db/"));
    const QString newDbFile = newDb + CommonDbFileName();
    struct Row
    {
        const char* name;
        // The exact number of boxes is part of the expectation: 0 means that the operation has to
        // finish or fail without asking through the application's boxes. The relocation's messages
        // go to `host` and are not counted.
        int dialogs; // the program's own message boxes, each answered
        std::function<void()> act;
        std::function<void()> check;
    };
    // The question answered with Igen once the link is in place; then the link message.
    const auto press = [](CXTaskDialog& d, int button) {
        // If the wanted button is missing, the box is closed with a code that belongs to no
        // button. Otherwise the modal box would stay open and the test would wait instead of
        // failing.
        if (auto* b = d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(button)))
            b->click();
        else
            d.done(-99);
    };
    const auto swapOnQuestion = [&](const QString& at) {
        // Queues two answers. The first makes the swap while the question is open and then agrees
        // to it, so the check made before the question no longer fits what is on disk. The second
        // expects the refusal and closes it.
        driver.OnNext([at, secret, press](CXTaskDialog& d) {
            auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
            EXPECT_TRUE(label && label->text().contains(QStringLiteral("Felülírja?")));
            DocsLink(secret, at);
            press(d, platform::IDYES);
        });
        driver.OnNext([linkText, press](CXTaskDialog& d) {
            auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
            EXPECT_TRUE(label && label->text() == linkText) << (label ? label->text().toStdString() : "");
            // With QUILLON_SHOTS the message is kept as a picture, for a look at it.
            if (!qEnvironmentVariable("QUILLON_SHOTS").isEmpty())
                d.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/link_refused.png"));
            press(d, platform::IDCLOSE);
        });
    };
    const auto lawyers = [](const QString& db) {
        return DocsColumn(db, QStringLiteral("select Nev from JogiKepviseloAdatai order by _ID"));
    };
    // Building the table runs nothing; the lambdas are called in the loop below. Whatever a row
    // needs on disk is therefore made inside its `act`, after `Reset` and after the previous row
    // was cleared away.
    const Row rows[] = {
        {"import: the target replaced by a link while the question is open",
         2,
         [&] {
             // The ordinary file standing at the target is what makes the import ask, and the open
             // question gives the moment for the swap.
             folder.Write(QStringLiteral("target/a.vyx"), "régi");
             chosen = {folder.Write(QStringLiteral("in/a.vyx"), "beírt")};
             swapOnQuestion(target + QStringLiteral("a.vyx"));
             app.OnFileImport();
         },
         [] {}},
        {"export: the same writer",
         2,
         [&] {
             // The container has no Word entry, so the export copies it under its own name and
             // meets the existing "p.vyx".
             folder.Write(QStringLiteral("target/p.vyx"), "régi");
             chosen = {folder.Write(QStringLiteral("docs/p.vyx"), DocsContainer({{QStringLiteral("page.xml"), "<x/>"}}))};
             swapOnQuestion(target + QStringLiteral("p.vyx"));
             app.OnFileExport();
         },
         [] {}},
        {"import: the target's folder renamed away and a link put in its place while the question is open",
         2,
         [&] {
             // Here the file name stays the same and the folder changes under it. "titok.txt"
             // exists both in the renamed folder and in the outside one, so looking the path up
             // again after the answer would lead to the outside file.
             QDir().mkpath(target + QStringLiteral("alma"));
             folder.Write(QStringLiteral("target/alma/titok.txt"), "régi");
             chosenFolder = target + QStringLiteral("alma/");
             chosen = {folder.Write(QStringLiteral("in/titok.txt"), "beírt")};
             driver.OnNext([&, press](CXTaskDialog& d) {
                 ASSERT_TRUE(QDir().rename(target + QStringLiteral("alma"), target + QStringLiteral("alma2")));
                 DocsLink(outside, target + QStringLiteral("alma"));
                 press(d, platform::IDYES);
             });
             driver.OnNext([linkText, press](CXTaskDialog& d) {
                 auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
                 EXPECT_TRUE(label && label->text() == linkText) << (label ? label->text().toStdString() : "");
                 press(d, platform::IDCLOSE);
             });
             app.OnFileImport();
         },
         [&] {
             // The old file must keep its content too, as the refused import wrote to neither
             // place. The link and the renamed folder are removed here because the loop's cleanup
             // deletes entries as files, which does not work for a folder.
             EXPECT_EQ(ReadAll(target + QStringLiteral("alma2/titok.txt")), QByteArray("régi"));
             QFile::remove(target + QStringLiteral("alma"));
             QDir(target + QStringLiteral("alma2")).removeRecursively();
         }},
        {"import: a folder link planted below the common documents folder",
         1,
         [&] {
             // The folder link lies below the common documents folder named in the configuration.
             // "titok.txt" also exists behind the link, but the single box is the refusal: the
             // link is noticed before a question about replacing could come up.
             theConfig.m_strCommonDocumentsDir = paths.commonRoot;
             DocsLink(outside, paths.commonRoot + QStringLiteral("Ügyfelek"));
             chosenFolder = paths.commonRoot + QStringLiteral("Ügyfelek/");
             chosen = {folder.Write(QStringLiteral("in/titok.txt"), "beírt")};
             driver.OnNext([linkText, press](CXTaskDialog& d) {
                 auto* label = d.findChild<QLabel*>(QStringLiteral("MainInstruction"));
                 EXPECT_TRUE(label && label->text() == linkText) << (label ? label->text().toStdString() : "");
                 press(d, platform::IDCLOSE);
             });
             app.OnFileImport();
         },
         [&] { QFile::remove(paths.commonRoot + QStringLiteral("Ügyfelek")); }},
        {"import: a link planted at the name after the last check is replaced, not written through",
         0,
         [&] {
             chosen = {folder.Write(QStringLiteral("in/uj.vyx"), "beírt")};
             // The target is free at the start, so there is no question. The hook plants the link
             // at the last moment before the new file takes its name, and the check wants a
             // regular file there afterwards, with the outside file unchanged.
             SetTargetWriteHook([&](const QString& path) { DocsLink(secret, path); });
             app.OnFileImport();
         },
         [&] {
             EXPECT_FALSE(QFileInfo(target + QStringLiteral("uj.vyx")).isSymLink());
             EXPECT_EQ(ReadAll(target + QStringLiteral("uj.vyx")), QByteArray("beírt"));
         }},
        {"tree copy: the source file replaced by a link to a private file",
         0,
         [&] {
             // The hook gets the source and target path of an entry. Replacing the source here
             // means that the copy has looked at a file but would open a link, so the entry must
             // count as skipped instead of bringing the outside text in.
             SetCopyTreeHook([&](const QString& source, const QString&) {
                 if (source.endsWith(QStringLiteral("sub/b.vyx")))
                     DocsLink(secret, source);
             });
             EXPECT_TRUE(Relocate(moved, {}));
         },
         [&] {
             EXPECT_NE(ReadAll(moved + QStringLiteral("sub/b.vyx")), QByteArray("titok"));
             EXPECT_EQ(ReadAll(moved + QStringLiteral("a.vyx")), QByteArray("a"));
             EXPECT_EQ(host.messages, QStringList{QStringLiteral("I:A másoláskor 1 szimbolikus hivatkozás (link) "
                                                                 "kimaradt: ezeket a program nem másolja át.")});
         }},
        {"tree copy: a link planted at the target file",
         0,
         [&] {
             // Unlike a link that stood at the target before the run, which is skipped, one
             // planted at this point is replaced by the copied file. In both cases the file behind
             // it stays as it was.
             SetCopyTreeHook([&](const QString&, const QString& to) {
                 if (to.endsWith(QStringLiteral("sub/b.vyx")))
                     DocsLink(secret, to);
             });
             EXPECT_TRUE(Relocate(moved, {}));
         },
         [&] {
             EXPECT_EQ(ReadAll(moved + QStringLiteral("sub/b.vyx")), QByteArray("b"));
             EXPECT_FALSE(QFileInfo(moved + QStringLiteral("sub/b.vyx")).isSymLink());
         }},
        {"tree copy: the target subfolder replaced by a link to a folder outside",
         0,
         [&] {
             // The link takes the place of the subfolder before its contents are copied. "b.vyx"
             // must not appear in the outside folder, which the snapshot shows, while the file at
             // the top still arrives and a single message is given.
             SetCopyTreeHook([&](const QString&, const QString& to) {
                 if (to.endsWith(QStringLiteral("/sub")))
                     DocsLink(outside + QStringLiteral("mappa"), to);
             });
             EXPECT_TRUE(Relocate(moved, {}));
         },
         [&] {
             EXPECT_EQ(ReadAll(moved + QStringLiteral("a.vyx")), QByteArray("a"));
             EXPECT_EQ(host.messages.size(), 1);
         }},
        {"probe: a \"test.prb\" link planted in the folder",
         0,
         [&] {
             // The probe tries whether the folder can be written to and uses a file name of its
             // own. With that name taken by a link it must still succeed, and the link must be
             // there afterwards, neither written through nor removed.
             QDir().mkpath(moved);
             DocsLink(secret, moved + QStringLiteral("test.prb"));
             EXPECT_TRUE(Relocate(moved, {}));
         },
         [&] {
             EXPECT_EQ(ReadAll(moved + QStringLiteral("sub/b.vyx")), QByteArray("b"));
             EXPECT_TRUE(QFileInfo(moved + QStringLiteral("test.prb")).isSymLink());
         }},
        {"probe: the probe file replaced by a link before its append",
         0,
         [&] {
             // Here the swap hits the probe's own file. The probe fails, so the whole move is
             // refused with the message about missing rights, and the ini entry keeps the old
             // folder.
             SetFolderProbeHook([&](const QString& probe) { DocsLink(secret, probe); });
             EXPECT_FALSE(Relocate(moved, {}));
         },
         [&] {
             EXPECT_EQ(host.messages.value(0), QStringLiteral("E:A program nem rendelkezik a szükséges "
                                                              "jogosítványokkal az adott könyvtárban!"));
             EXPECT_EQ(Ini(paths.localIni, QStringLiteral("UserDocuments")), paths.ownRoot);
         }},
        {"database copy: a dangling link put at the new name during the probe",
         0,
         [&] {
             // The probe runs after the database file was looked for and before it is copied, so
             // the hook can place the link in that gap. It leads to a name that does not exist: a
             // copy that followed it would create "uj.db" outside, and the snapshot would show it.
             SetFolderProbeHook([&](const QString&) { DocsLink(outside + QStringLiteral("uj.db"), newDbFile); });
             EXPECT_FALSE(Relocate({}, newDb));
         },
         [&] {
             EXPECT_EQ(host.messages, QStringList{QStringLiteral("E:") + linkText});
             EXPECT_EQ(Ini(paths.commonIni, QStringLiteral("CommonDb")), paths.dbFolder);
         }},
        {"database merge: the database at the new place replaced by a link during the probe",
         0,
         [&] {
             // A real database at the new place leads the relocation to the merge. By the time the
             // merge opens it, the name leads to the outside database, whose single lawyer must
             // stay alone.
             QDir().mkpath(newDb);
             DocsMakeCommonDb(newDbFile, {QStringLiteral("Nagy Éva")}, {});
             SetFolderProbeHook([&](const QString&) { DocsLink(outside + QStringLiteral("masik.db"), newDbFile); });
             EXPECT_FALSE(Relocate({}, newDb));
         },
         [&] {
             EXPECT_EQ(host.messages, QStringList{QStringLiteral("E:") + linkText});
             EXPECT_EQ(Ini(paths.commonIni, QStringLiteral("CommonDb")), paths.dbFolder);
             EXPECT_EQ(lawyers(outside + QStringLiteral("masik.db")), QStringList{QStringLiteral("Tóth Ödön")});
         }},
        {"database: a dangling link standing at the new name beforehand",
         0,
         [&] {
             // The same dangling link without a swap: a plain existence check would take the name
             // for free, as it follows the link to nothing. The refusal and its text must be the
             // same as for the late one.
             QDir().mkpath(newDb);
             DocsLink(outside + QStringLiteral("uj.db"), newDbFile);
             EXPECT_FALSE(Relocate({}, newDb));
         },
         [&] {
             EXPECT_EQ(host.messages, QStringList{QStringLiteral("E:") + linkText});
             EXPECT_EQ(Ini(paths.commonIni, QStringLiteral("CommonDb")), paths.dbFolder);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.messages.clear();
        Reset();
        // Taken after `Reset`, which rewrites a file in this folder, and before the row acts, so a
        // difference can come from the tested operation alone.
        const auto before = DocsSnapshot(outside);
        // The driver counts over the whole test, so the row's share is the difference from this
        // value.
        const int driven = driver.Driven();
        row.act();
        // The hooks are removed before the checks and before the next row prepares its files; a
        // hook left in place would plant its link in the next operation as well.
        SetCopyTreeHook({});
        SetFolderProbeHook({});
        SetTargetWriteHook({});
        chosenFolder.clear();
        theConfig.m_strCommonDocumentsDir = savedCommon;
        // The common condition of the rows: nothing outside was changed, added or removed. What
        // differs from row to row is in `check`.
        EXPECT_EQ(DocsSnapshot(outside), before);
        EXPECT_EQ(ReadAll(secret), QByteArray("titok"));
        row.check();
        EXPECT_EQ(driver.Unexpected(), 0);
        EXPECT_EQ(driver.Driven() - driven, row.dialogs);
        EXPECT_EQ(driver.Driven() - driven, row.dialogs);
        // The next row starts from clean new folders.
        QDir(folder.Path(QStringLiteral("uj"))).removeRecursively();
        // `System` makes dangling links part of the list too. `QFile::remove` deletes a link
        // itself and not the file it leads to.
        for (const QString& name : QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QFile::remove(target + name);
    }
}

// Fájl > Importálás opens the program's own file dialog: several files may be chosen, a folder is
// a "Mappa" in the Típus column, sizes are Hungarian, and the Módosítva column shows the whole
// date with its time.
TEST(ImportChooser, FileImportShowsTheProgramsDialog)
{
    CTempFolder folder;
    QDir().mkpath(folder.Path(QStringLiteral("in/Régi iratok")));
    folder.Write(QStringLiteral("in/kérelem.vyx"), "x");
    platform::CHeadlessAppServices services(folder.Path(QStringLiteral("profile.ini")));
    // The services are set for the whole process. The inner block lets the frame and the
    // application be destroyed while these services are still installed, and the previous ones are
    // put back after it.
    platform::IAppServices* previous = platform::SetAppServices(&services);
    {
        CKvrEditorApp app(services.Profile());
        CMainFrame frame(QStringLiteral("Quillon"));
        ASSERT_TRUE(frame.OnCreate());
        app.AttachDocumentCommands(frame);
        // Sets the folder in which the chooser opens, so the dialog lists the two prepared
        // entries.
        MainFrameSetOpenFileFolder(12011, folder.Path(QStringLiteral("in/")));
        QString dialogName;
        QString folderType, fileType, fileSize, date;
        bool several = false;
        bool dateWhole = false;
        // Queued before the action is triggered, because the modal dialog keeps `trigger` from
        // returning. The lambda runs in the dialog's own event loop, stores what it sees in the
        // local variables and closes the dialog; the comparisons come after that.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogName = dialog->objectName();
            several = dialog->fileMode() == QFileDialog::ExistingFiles;
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            // The folder is listed by a worker of the model: its rows come a little later.
            const auto row = [&](const QString& name) {
                // Searches the names in column 0 below the folder shown and gives -1 when there is
                // none. The model is asked again on every call, as its rows appear while the wait
                // below is going on.
                QAbstractItemModel* model = view->model();
                for (int r = 0; model && r < model->rowCount(view->rootIndex()); ++r)
                    if (model->index(r, 0, view->rootIndex()).data().toString() == name)
                        return r;
                return -1;
            };
            testsupport::ProcessEventsUntil([&] { return row(QStringLiteral("Régi iratok")) >= 0 && row(QStringLiteral("kérelem.vyx")) >= 0; });
            QAbstractItemModel* model = view->model();
            const int dirRow = row(QStringLiteral("Régi iratok"));
            const int fileRow = row(QStringLiteral("kérelem.vyx"));
            if (dirRow >= 0 && fileRow >= 0) {
                // Column 1 holds the size, 2 the type and 3 the date. The values are read as
                // displayed text, since the wording is what the test is about.
                folderType = model->index(dirRow, 2, view->rootIndex()).data().toString();
                fileType = model->index(fileRow, 2, view->rootIndex()).data().toString();
                fileSize = model->index(fileRow, 1, view->rootIndex()).data().toString();
                date = model->index(fileRow, 3, view->rootIndex()).data().toString();
                // The column has to be wider than the drawn date in the view's own font; otherwise
                // the end of the time would be cut off.
                dateWhole = view->header()->sectionSize(3) > view->fontMetrics().horizontalAdvance(date);
            }
            if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS"); !shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/import-chooser.png"));
            // Closing the dialog as cancelled ends its event loop, so `trigger` returns and no
            // file is imported.
            dialog->reject();
        });
        frame.Action(33157)->trigger();
        EXPECT_EQ(dialogName, QStringLiteral("ProgramFileDialog"));
        EXPECT_TRUE(several);
        EXPECT_EQ(folderType, QStringLiteral("Mappa"));
        EXPECT_EQ(fileType, QStringLiteral("VYX fájl"));
        // The prepared file holds a single letter, hence one byte.
        EXPECT_EQ(fileSize, QStringLiteral("1 bájt"));
        // The expected date is taken from the file itself, so the comparison does not depend on
        // when the test runs.
        const QDateTime modified = QFileInfo(folder.Path(QStringLiteral("in/kérelem.vyx"))).lastModified();
        EXPECT_EQ(date, modified.toString(QStringLiteral("yyyy. MM. dd. HH:mm")));
        EXPECT_TRUE(dateWhole) << date.toStdString();
    }
    platform::SetAppServices(previous);
}
