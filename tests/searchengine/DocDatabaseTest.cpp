// The indexer's document store on a temporary file.

#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/ConvToXML/DocDatabase.h"

#include "tests/searchengine/CaptureJournal.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace ConvToXML2 {
using testsupport::CTempFolder;

namespace {

// Runs a query of the test and returns the first column of every row as text ("NULL" for null).
std::vector<std::string> StoreColumn(sqlite3* db, const char* sql)
{
    // A failed prepare leaves st null; stepping a null statement then returns an error code, the
    // loop is skipped and finalizing null does nothing. The failure is reported and an empty list
    // returned.
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        // The text is copied at once, since SQLite's pointer is valid just until the next step or
        // finalize.
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(st);
    return out;
}

std::string StoreValue(sqlite3* db, const char* sql)
{
    const auto rows = StoreColumn(db, sql);
    return rows.empty() ? std::string("<none>") : rows.front();
}

// Starts from a cleared row, so no value of the previous document is carried over. Values are
// addressed by column name; columns not set here, such as kibocsato, are stored as null.
void FillDocument(DocDatabaseForUpdate& store, const std::string& id, const std::string& title)
{
    store.ClearCurrent();
    store.SetText("id", id);
    store.SetText("md5", "00ff");
    store.SetText("database", "7");
    store.SetText("maintitle1", title);
    // Must be read back as 4026531840; kept in a signed 32-bit number it would turn into
    // -268435456.
    store.SetInteger("idomindec", 0xF0000000u); // above the signed range
    store.SetInteger("idoallapotok", 3);
}

// Dates hold their decimal digits as hex digits, so 0x20240101 is stored as the text 20240101.
SIncDocData Inserted(const std::string& lawid)
{
    SIncDocData d;
    d.md5 = "abc";
    d.lawid = lawid;
    d.database = 7;
    d.idomin = 0x20240101;
    d.idomax = 0x99991231u;
    // One value each for a quote, a backslash and a control character, which the JSON text must
    // escape. The last has its length given, two characters: "e" and 0x01.
    d.childlawids = {"a\"b", "c\\d", std::string("e\x01", 2)};
    d.lc = 5;
    return d;
}

// Tests start with an open, enabled store that keeps history under id 12. The work is in SetUp
// because a failed ASSERT there keeps the test body from running.
class DocDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.Path(u"docs.sqlite"_qs);
        ASSERT_TRUE(store.open(path));
        store.SetJournal(&journal);
        store.SetEnabled(true);
        store.SetHistory(true);
        store.SetHistoryId(12);
        store.SetUpdated("20260101-120000");
    }

    // The store is declared last and so destroyed first, while the journal it points to and the
    // folder with its file still exist.
    CTempFolder dir;
    QString path;
    CaptureJournal journal;
    DocDatabaseForUpdate store;
};

} // namespace

// A result of 0 doesn't prove that something was written: a store that was never opened or not
// enabled also returns it. The saved mark, which stays false here, tells the difference.
TEST(DocDatabaseClosedTest, NeverOpenedOrDisabledSavesNothing)
{
    DocDatabaseForUpdate closed;
    closed.SetEnabled(true);
    closed.SetHistoryId(1);
    SDocData data;
    data.insertedDocs["x"] = Inserted("x");
    EXPECT_EQ(closed.saveCurrent(data), 0);
    EXPECT_FALSE(data.insertedDocs["x"].saved);

    CTempFolder dir;
    // Opened and given a history id but not enabled, so the missing SetEnabled call is the one
    // reason why both save calls write nothing.
    DocDatabaseForUpdate disabled;
    ASSERT_TRUE(disabled.open(dir.Path(u"d.sqlite"_qs)));
    disabled.SetHistoryId(1);
    FillDocument(disabled, "doc", "t");
    EXPECT_EQ(disabled.saveCurrent(data), 0);
    EXPECT_EQ(StoreValue(disabled.handle(), "select count(*) from doc"), "0");
    EXPECT_EQ(disabled.saveInsertedDoc("x", data.insertedDocs["x"]), 0);
    EXPECT_EQ(StoreValue(disabled.handle(), "select count(*) from insdoc"), "0");
}

TEST_F(DocDatabaseTest, TablesHaveTheirColumnsInOrder)
{
    std::string names;
    // Joining the names with commas lets one comparison check the names, their number and their
    // order. A column added to DocColumns but not to the table, or the other way round, fails
    // here.
    for (const std::string& n : StoreColumn(store.handle(), "select name from pragma_table_info('doc')"))
        names += n + ",";
    std::string expected;
    for (const std::string& n : DocDatabaseForUpdate::DocColumns())
        expected += n + ",";
    EXPECT_EQ(names, expected);
    EXPECT_EQ(DocDatabaseForUpdate::DocColumns().size(), 59u);
    EXPECT_EQ(DocDatabaseForUpdate::InsDocColumns().size(), 26u);
    EXPECT_EQ(StoreValue(store.handle(), "select name from pragma_table_info('alldoc') limit 1"), "modtype");
    // The history table has the 26 columns of insdoc plus modtype, 27 in all.
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from pragma_table_info('allinsdoc')"), "27");
    EXPECT_EQ(StoreValue(store.handle(), "select type from pragma_table_info('doc') where name='idomindec'"), "INTEGER");
    EXPECT_EQ(StoreValue(store.handle(), "pragma journal_mode"), "wal");
    // LIKE ignores ASCII case in SQLite, so UNIQUE matches too. Indexes that SQLite makes by
    // itself have no sql text and aren't counted.
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from sqlite_master where type='index' and sql like '%unique%'"), "2");
}

// The same document is saved twice and an inserted one directly afterwards, to follow the change
// from insert to update in both the current tables and the history tables.
TEST_F(DocDatabaseTest, InsertThenUpdateWithHistory)
{
    SDocData data;
    data.changed = 1;
    data.counters.cc = 100;
    data.counters.ccws = 80;
    data.counters.clc = 4;
    // Given with "b" first; the stored JSON must list the names in sorted order.
    data.countsByName = {{"b", 2}, {"a", 1}};
    data.countsByNameOutput = true;
    data.insertedDocs["ins1"] = Inserted("L1");
    // Quotes in both the id and the title must reach the row unchanged. The id matters twice, as
    // it also has to find the row again for the update.
    FillDocument(store, "doc'1", "Cím 'idézőjellel'");
    ASSERT_EQ(store.saveCurrent(data), 0);
    EXPECT_TRUE(data.insertedDocs["ins1"].saved);

    sqlite3* db = store.handle();
    EXPECT_EQ(StoreValue(db, "select maintitle1 from doc"), "Cím 'idézőjellel'");
    EXPECT_EQ(StoreValue(db, "select id from doc"), "doc'1");
    // In SQL, joining with || gives null as soon as one part is null, so this single comparison
    // also shows that all five columns were filled.
    EXPECT_EQ(StoreValue(db, "select history_id || '/' || md5changed || '/' || cc || '/' || ccws || '/' || clc from doc"),
              "12/1/100/80/4");
    EXPECT_EQ(StoreValue(db, "select idomindec from doc"), "4026531840");
    EXPECT_EQ(StoreValue(db, "select lcit from doc"), "{\"a\":1,\"b\":2}");
    EXPECT_EQ(StoreValue(db, "select updated from doc"), "20260101-120000");
    EXPECT_EQ(StoreValue(db, "select kibocsato from doc"), "NULL");
    EXPECT_EQ(StoreValue(db, "select childlawids from insdoc"), "[\"a\\\"b\",\"c\\\\d\",\"e\\u0001\"]");
    // childcnt isn't set by the test: it is the length of the childlawids list, 3.
    EXPECT_EQ(StoreValue(db, "select idomin || ' ' || idomax || ' ' || childcnt || ' ' || lc from insdoc"),
              "20240101 99991231 3 5");

    // Saved again: one row each, history "ins" then "upd"; the saved inserted document is skipped.
    data.insertedDocs["ins2"] = Inserted("L2");
    FillDocument(store, "doc'1", "Új cím");
    // With the output switched off, the update must replace the earlier JSON by an empty text, not
    // leave it in the row.
    data.countsByNameOutput = false;
    ASSERT_EQ(store.saveCurrent(data), 0) << journal.lines.join(u'\n').toStdString();
    EXPECT_EQ(StoreValue(db, "select count(*) from doc"), "1");
    EXPECT_EQ(StoreValue(db, "select maintitle1 from doc"), "Új cím");
    EXPECT_EQ(StoreValue(db, "select lcit from doc"), "");
    EXPECT_EQ(StoreColumn(db, "select modtype from alldoc order by rowid"), (std::vector<std::string>{"ins", "upd"}));
    // "insins1" is modtype "ins" followed by id "ins1". A second write of ins1 would add a row
    // "updins1" between the two.
    EXPECT_EQ(StoreColumn(db, "select modtype || id from allinsdoc order by rowid"),
              (std::vector<std::string>{"insins1", "insins2"}));
    EXPECT_EQ(StoreValue(db, "select count(*) from insdoc"), "2");

    // An inserted document saved again directly is updated in place.
    data.insertedDocs["ins2"].lc = 9;
    // saveCurrent passes over documents already saved, but this direct call writes ins2 again, and
    // the history gets an "upd" row for it.
    ASSERT_EQ(store.saveInsertedDoc("ins2", data.insertedDocs["ins2"]), 0);
    EXPECT_EQ(StoreValue(db, "select lc from insdoc where id='ins2'"), "9");
    EXPECT_EQ(StoreValue(db, "select modtype from allinsdoc order by rowid desc limit 1"), "upd");
}

TEST_F(DocDatabaseTest, LongTextKeepsTheWhereClause)
{
    // A text longer than any statement buffer must not cut the update before its where clause.
    SDocData data;
    FillDocument(store, "a", "short");
    ASSERT_EQ(store.saveCurrent(data), 0);
    // This second row is the witness: an update of "a" that lost its where clause would overwrite
    // its title as well.
    FillDocument(store, "b", "other");
    ASSERT_EQ(store.saveCurrent(data), 0);
    // 2 × 1024 × 1024 = 2097152 characters. They are ASCII, so SQLite's length, which counts
    // characters, equals the byte size.
    const std::string big(2 * 1024 * 1024, 'x');
    FillDocument(store, "a", big);
    ASSERT_EQ(store.saveCurrent(data), 0);
    EXPECT_EQ(StoreValue(store.handle(), "select length(maintitle1) from doc where id='a'"), std::to_string(big.size()));
    EXPECT_EQ(StoreValue(store.handle(), "select maintitle1 from doc where id='b'"), "other");
}

// One refused inserted document must undo the main row, the other inserted document and the
// history rows, since they all belong to one transaction.
TEST_F(DocDatabaseTest, FailingInsertedDocumentRollsEverythingBack)
{
    sqlite3_exec(store.handle(),
                 "create trigger refuse before insert on insdoc when new.id='bad' "
                 "begin select raise(abort, 'refused'); end",
                 nullptr, nullptr, nullptr);
    SDocData data;
    // Visited in key order, "aok" is written before "bad" fails, so there is a finished insert to
    // undo and a saved mark to take back.
    data.insertedDocs["aok"] = Inserted("L1");
    data.insertedDocs["bad"] = Inserted("L2");
    FillDocument(store, "doc", "t");
    EXPECT_EQ(store.saveCurrent(data), -1);
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from doc"), "0");
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from insdoc"), "0");
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from alldoc"), "0");
    // No saved mark survives a rollback: the good document is written by the next save.
    EXPECT_FALSE(data.insertedDocs["aok"].saved);
    EXPECT_FALSE(data.insertedDocs["bad"].saved);
    // An ASSERT, because the next check indexes the list and must not run on an empty one. The
    // SQLite message comes first, with 19 as its constraint error, followed by the store's own
    // line.
    ASSERT_GE(journal.lines.size(), 2);
    EXPECT_TRUE(journal.lines[0].startsWith(u"2 sqlite error #19: refused"_qs)) << journal.lines[0].toStdString();
    EXPECT_TRUE(journal.lines.contains(
        u"2 DocDatabase error at DocDatabaseForUpdate: DocDatabaseForUpdate::saveInsertedDoc #1"_qs));

    // The trigger is still there; leaving out the refused document is enough for the save to
    // succeed.
    data.insertedDocs.erase("bad");
    ASSERT_EQ(store.saveCurrent(data), 0);
    EXPECT_TRUE(data.insertedDocs["aok"].saved);
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from insdoc"), "1");
}

// The document is filled once, yet the last save still writes it: failed saves must keep the
// current values so that the caller can try again.
TEST_F(DocDatabaseTest, HistoryIdMustBeSetAndFailedBeginFails)
{
    SDocData data;
    FillDocument(store, "doc", "t");
    store.SetHistoryId(-1);
    EXPECT_EQ(store.saveCurrent(data), -1);
    // The whole journal is compared, so a history id of -1 must be refused with this one line and
    // no SQLite error.
    EXPECT_EQ(journal.lines,
              QStringList{u"2 DocDatabase error at DocDatabaseForUpdate: DocDatabaseForUpdate::saveCurrent #1"_qs});
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from doc"), "0");

    // A store locked by another writer: begin fails, so the save fails and changes nothing.
    store.SetHistoryId(1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // Without waiting time the locked store fails at once. The other connection must roll back
    // before the last save, which needs the write lock.
    sqlite3_busy_timeout(store.handle(), 0);
    EXPECT_EQ(store.saveCurrent(data), -1);
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from doc"), "0");
    EXPECT_EQ(store.saveCurrent(data), 0);
    EXPECT_EQ(StoreValue(store.handle(), "select count(*) from doc"), "1");
}

// Two kinds of failure: SQLite doesn't create missing folders, and a file of plain text isn't a
// database.
TEST(DocDatabaseOpenTest, UnopenableFileIsReported)
{
    CTempFolder dir;
    CaptureJournal journal;
    DocDatabaseForUpdate store;
    store.SetJournal(&journal);
    EXPECT_FALSE(store.open(dir.Path(u"missing/folder/x.sqlite"_qs)));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(journal.lines.isEmpty());
    // SQLite reads the file header at the first access, not in sqlite3_open, so open has to touch
    // the content to notice this. The file must stay as it was.
    const QString notDb = dir.Write(u"text.sqlite"_qs, QByteArray(4096, 'x'));
    EXPECT_FALSE(store.open(notDb));
    EXPECT_EQ(testsupport::ReadAll(notDb), QByteArray(4096, 'x'));
}

TEST_F(DocDatabaseTest, FailedCommitRollsBackAndLeavesNoMark)
{
    // A deferred foreign key broken by a trigger makes the commit itself fail.
    sqlite3* db = store.handle();
    // The setting belongs to a connection, so it is made on the store's own handle. The row 'none'
    // has no parent, but as the key is deferred the insert passes and the violation shows up at
    // commit.
    ASSERT_EQ(sqlite3_exec(db,
                           "pragma foreign_keys=on;"
                           "create table parent(id text primary key);"
                           "create table child(pid text references parent(id) deferrable initially deferred);"
                           "create trigger orphan after insert on doc begin insert into child values('none'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    SDocData data;
    data.insertedDocs["ins"] = Inserted("L");
    FillDocument(store, "doc", "t");
    // After a commit refused for a foreign key, SQLite keeps the transaction open. The store has
    // to roll back itself, or the rows would stay visible on this connection and the next begin
    // would fail.
    EXPECT_EQ(store.saveCurrent(data), -1);
    EXPECT_FALSE(data.insertedDocs["ins"].saved);
    EXPECT_EQ(StoreValue(db, "select count(*) from doc"), "0");
    EXPECT_EQ(StoreValue(db, "select count(*) from insdoc"), "0");
    EXPECT_EQ(StoreValue(db, "select count(*) from child"), "0");
    EXPECT_TRUE(journal.lines.contains(u"2 DocDatabase error at DocDatabase: DocDatabase::commit #1"_qs))
        << journal.lines.join(u'\n').toStdString();
    // The connection is usable again afterwards.
    sqlite3_exec(db, "drop trigger orphan", nullptr, nullptr, nullptr);
    EXPECT_EQ(store.saveCurrent(data), 0);
    EXPECT_TRUE(data.insertedDocs["ins"].saved);
}

} // namespace ConvToXML2
