/*
 * Checks how the start of the common database creates, repairs, migrates or refuses its SQLite
 * file, and what it tells the user. The fixture tests run InitCommonDatabase on a file in a
 * temporary folder, mostly through Init and as one fixed computer and user. Exec puts older or
 * damaged contents in place beforehand, and Rows reads the outcome straight through SQLite, so the
 * check does not lean on the wrapper used for writing. Headless services stand in for the
 * application's during each of these tests and record the message boxes.
 */
#include "app/CCommonDatabase.h"

#include "config/CommonTables.h"
#include "config/SqlWrapper.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <sqlite3.h>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::CTempFolder;

namespace {

struct CommonDbFixture : ::testing::Test
{
    CTempFolder folder;
    // This and dbFile are initialised from folder, so folder has to stay declared first.
    CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    QString dbFile = folder.Path(QStringLiteral("KvrEditor_v3_Common.db"));
    // Both names hold an apostrophe, so a statement that pastes them in without doubling it would
    // fail in every test that connects. The accented letter checks the encoding as well.
    CCommonDbContext context{QStringLiteral("GÉP'01"), QStringLiteral("o'brien"), {}};
    IAppServices* previous = nullptr;

    // The services are global to the process, so the former ones are kept and put back after each
    // test.
    void SetUp() override { previous = SetAppServices(&services); }
    void TearDown() override { SetAppServices(previous); }

    // May be called repeatedly in one test, each call playing another start of the program on the
    // same file.
    bool Init() { return InitCommonDatabase(folder.Path(QString()), dbFile, false, context); }

    // Runs statements of the test's own on the file.
    void Exec(const QString& sqlText)
    {
        sql::Database db;
        db.open(dbFile);
        sql::RecordSet rs(db.getHandle());
        // The text may hold several statements separated by semicolons.
        rs.query(sqlText);
    }
    // Rows of a query as "a|b|c" lines (NULL as empty), read straight through SQLite.
    QStringList Rows(const QString& sqlText)
    {
        QStringList rows;
        sqlite3* db = nullptr;
        // Opened read-only, so a missing file is an error here and is not quietly created empty.
        // The handle has to be closed even when opening fails.
        if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {QStringLiteral("<no database>")};
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sqlText.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList cells;
                // SQLite returns a null pointer for NULL, which becomes an empty string. NULL and
                // empty text therefore look alike, and a test that must tell them apart asks for
                // "is null" in its query.
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                rows << cells.join(u'|');
            }
        } else {
            // An error becomes a row of its own, so a broken query cannot pass for an empty
            // result.
            rows << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        // The statement goes before the connection, because sqlite3_close refuses while one is
        // still open. Finalizing a null statement after a failed prepare does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(CommonDbFixture, NewDatabaseGetsTablesAndOneConnectedRow)
{
    ASSERT_TRUE(Init());
    EXPECT_TRUE(services.MessageBoxes().empty());
    // The new table's own first row (disconnected) is this user's; it is connected now.
    EXPECT_EQ(Rows(QStringLiteral("select ComputerName, UserName, SelectedId, Connected from SelectedItem")),
              (QStringList{QStringLiteral("GÉP'01|o'brien|0|1")}));
    EXPECT_EQ(Rows(QStringLiteral("select MetaTypeName from MetaTypeDescription order by Position")),
              (QStringList{QStringLiteral("Irat dátuma"), QStringLiteral("Irat típusa"), QStringLiteral("Ügyfél neve")}));
    // Leaving only clears the flag. The row stays, and with it the user's selection.
    DisconnectCommonDatabase(dbFile, context.computerName, context.userName);
    EXPECT_EQ(Rows(QStringLiteral("select Connected from SelectedItem")), (QStringList{QStringLiteral("0")}));
}

TEST_F(CommonDbFixture, DuplicatesDroppedOtherUsersOfThisComputerDisconnected)
{
    // The first start creates the table in its current layout, which the five-value inserts below
    // rely on.
    ASSERT_TRUE(Init());
    Exec(QStringLiteral("delete from SelectedItem;"
                        "insert into SelectedItem values (5, 'GÉP''01', 'o''brien', 7, 0);"
                        "insert into SelectedItem values (6, 'GÉP''01', 'o''brien', 8, 1);"
                        "insert into SelectedItem values (7, 'GÉP''01', 'anna', 0, 1);"
                        "insert into SelectedItem values (8, 'other', 'anna', 0, 1);"));
    // Rows 5 and 6 belong to the same user and computer: the lower one survives with its selection
    // 7 and is connected, although only row 6 was connected before. Row 7, another user of this
    // computer, is disconnected, and row 8 on another computer is left alone.
    ASSERT_TRUE(Init());
    EXPECT_EQ(Rows(QStringLiteral("select _ID, UserName, SelectedId, Connected from SelectedItem order by _ID")),
              (QStringList{QStringLiteral("5|o'brien|7|1"), QStringLiteral("7|anna|0|0"), QStringLiteral("8|anna|0|1")}));
}

TEST_F(CommonDbFixture, OldLayoutsMigrateByColumnName)
{
    // An older representatives table without the chamber columns and with its columns in
    // another order, and an older selected-item table.
    Exec(QStringLiteral("create table JogiKepviseloAdatai (Telefon TEXT, _ID INTEGER PRIMARY KEY, Nev TEXT NOT NULL, Hely TEXT, Regi TEXT);"
                        "insert into JogiKepviseloAdatai values ('06-1', 40, 'Dr. O''Neil', 'Pécs', 'x');"
                        "insert into JogiKepviseloAdatai values (NULL, 41, 'Dr. B', NULL, 'y');"
                        "create table SelectedItem (_ID INTEGER PRIMARY KEY, UserName TEXT, ComputerName TEXT, SelectedId INTEGER);"
                        "insert into SelectedItem values (9, 'o''brien', 'GÉP''01', 40);"));
    // The old table begins with Telefon, so a copy by position would put '06-1' into _ID. Copied
    // by name, the values land in their own columns, the chamber columns the old table lacked
    // become NULL, and Regi has no place in the new table.
    ASSERT_TRUE(Init());
    EXPECT_TRUE(services.MessageBoxes().empty());
    EXPECT_EQ(Rows(QStringLiteral("select _ID, Nev, Hely, Telefon, KamaraiNev is null, KamaraiSzam is null from JogiKepviseloAdatai order by _ID")),
              (QStringList{QStringLiteral("40|Dr. O'Neil|Pécs|06-1|1|1"), QStringLiteral("41|Dr. B|||1|1")}));
    // The old rows are kept under the _bak name, so the dropped column is not lost.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from JogiKepviseloAdatai_bak")), (QStringList{QStringLiteral("2")}));
    // The selection 40 still points at the right person, because the migration kept the
    // representatives' _ID values.
    EXPECT_EQ(Rows(QStringLiteral("select ComputerName, UserName, SelectedId, Connected from SelectedItem")),
              (QStringList{QStringLiteral("GÉP'01|o'brien|40|1")}));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from SelectedItem_bak")), (QStringList{QStringLiteral("1")}));
    // A second start finds the current layout and changes nothing.
    ASSERT_TRUE(Init());
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from JogiKepviseloAdatai")), (QStringList{QStringLiteral("2")}));
}

TEST_F(CommonDbFixture, FileThatIsNoDatabaseIsReportedAndKept)
{
    // Long enough to fill SQLite's 100-byte file header. SQLite reads the header only when the
    // first statement runs, so the failure appears in the check of a table and not on opening.
    const QByteArray garbage = QByteArray("this is not a database at all, just text\n").repeated(100);
    folder.Write(QStringLiteral("KvrEditor_v3_Common.db"), garbage);
    EXPECT_FALSE(Init());
    const auto boxes = services.MessageBoxes();
    // One box only: the start gives up at the first table that fails and does not report the
    // others in turn.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mainInstruction,
              QStringLiteral("Hiba a 'JogiKepviselo' tábla módosításakor a '%1' adatbázisban!").arg(dbFile));
    EXPECT_TRUE(boxes[0].expandedText.startsWith(QStringLiteral("\"CJogiKepviseloTable::CheckTable\" initialization failed with error")));
    EXPECT_TRUE(boxes[0].expandedText.contains(QStringLiteral("not a database")));
    EXPECT_TRUE(boxes[0].expandedText.endsWith(QStringLiteral("catched in line 327")));
    // The user's file must stay byte for byte as it was, neither emptied nor replaced by a new
    // database.
    EXPECT_EQ(testsupport::ReadAll(dbFile), garbage);
}

TEST_F(CommonDbFixture, MissingFolderEndsTheStartWithItsMessage)
{
    bool hidden = false;
    // The hook has to run when a message is about to be shown; the flag records that it did.
    context.beforeMessage = [&] { hidden = true; };
    // Never created by the test. The closing slash is deliberate, as the message is expected to
    // show the folder without it.
    const QString missing = folder.Path(QStringLiteral("nincs/"));
    EXPECT_FALSE(InitCommonDatabase(missing, missing + QStringLiteral("x.db"), false, context));
    const auto boxes = services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("A közös adatbázis könyvtárának létrehozása nem sikerült!\n'%1'")
                                            .arg(folder.Path(QStringLiteral("nincs"))));
    EXPECT_EQ(boxes[0].content, QStringLiteral("Hívja a rendszergazdát!"));
    EXPECT_TRUE(hidden);
}

// The two names together identify a user's row in SelectedItem, so an empty one would make
// different users share a row.
TEST(ComputerParams, NamesAreNeverEmpty)
{
    QString computer, user;
    GetComputerParams(computer, user);
    EXPECT_FALSE(computer.isEmpty());
    EXPECT_FALSE(user.isEmpty());
}

} // namespace
