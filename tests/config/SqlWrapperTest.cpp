/*
 * Pins how the sql wrapper turns fields, records, filters and orders into SQL text with bound
 * parameters, and how its tables, record sets, transactions and databases behave on success and on
 * failure. Tests of plain objects need no open connection; the fixture's tests start with an
 * in-memory database and an empty Person table. Rows usually go in through a Table and are checked
 * either in its loaded rows or by a separate query in which SQLite reports the stored type or
 * text. Many SQL and error texts are compared exactly, so rewording them in the wrapper breaks
 * tests here.
 */
#include "config/SqlWrapper.h"

#include "core/ThrownText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <climits>
#include <cstdlib>
#include <thread>

using namespace sql;

namespace {

// The person table used by most tests: _ID, Nev TEXT NOT NULL, Hely TEXT, Kor INTEGER,
// Aktiv bool, Suly REAL.
const Field kPersonFields[] = {
    Field(fkKeyId),
    Field(QStringLiteral("Nev"), ftText, ffNotNull),
    Field(QStringLiteral("Hely"), ftText),
    Field(QStringLiteral("Kor"), ftInteger),
    Field(QStringLiteral("Aktiv"), ftBool),
    Field(QStringLiteral("Suly"), ftReal),
    Field(fkEnding),
};

// GoogleTest makes a new fixture object for each test, so no rows carry over and the first person
// added gets id 1. Several tests rely on these ids.
class SqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(QStringLiteral(":memory:"));
        // The table is built on the handle of the open connection, so the database has to be
        // opened first.
        person = Table(db.getHandle(), QStringLiteral("Person"), kPersonFields);
        person.create();
    }

    // Inserts a person and returns its new id.
    std::int64_t Add(const QString& nev, const QString* hely = nullptr, const QString* kor = nullptr)
    {
        // The record refers to the table's own field list, which must outlive it. _ID is left
        // null, so SQLite assigns the next id.
        Record r(&person.fields());
        r.setString(QStringLiteral("Nev"), nev);
        // A null pointer leaves the column unset, while a pointer to an empty string sets it. The
        // two are stored differently in a text column, hence pointers instead of default strings.
        if (hely)
            r.setString(QStringLiteral("Hely"), *hely);
        if (kor)
            r.setString(QStringLiteral("Kor"), *kor);
        // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(person.addRecord(&r));
        return person.lastInsertRowId();
    }

    // The SQLite storage class and text of one cell, straight from SQLite.
    QString Raw(const QString& sql)
    {
        // Result columns land by position, so the single text field takes the first column
        // whatever the query calls it. Callers wrap columns in typeof() or quote() to make the
        // storage class visible.
        RecordSet rs(db.getHandle(), FieldList{Field(QStringLiteral("v"), ftText)});
        rs.query(sql);
        const Value* v = rs.getTopValue();
        // A missing row gives a null pointer and a NULL cell gives a null value; the pointer has
        // to be tested first.
        return !v ? QStringLiteral("<no row>") : v->isNull() ? QStringLiteral("<null>") : v->text();
    }

    // Declared before the table so that it is destroyed after it: members go in reverse order, and
    // the table uses this connection.
    Database db;
    Table person;
};

// Runs f and folds the outcome into one string, so a single comparison checks both the kind of
// exception and its text. A CThrownText gives its bare text, an sql::Exception gets a prefix, and
// other exception types pass through to the caller.
QString ThrownText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CThrownText& e) {
        return e.Text();
    } catch (const Exception& e) {
        return QStringLiteral("sql::Exception ") + e.message();
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace

// The order of the clauses is fixed, whatever the order of the flags: PRIMARY KEY, NOT NULL,
// COLLATE. A quote inside a name is doubled, and a field without a type but with NOT NULL keeps
// both separating spaces.
TEST(SqlField, DefinitionsQuoteNamesAndOrderTheFlags)
{
    struct Case { Field field; const char* expected; };
    const Case cases[] = {
        {Field(fkKeyId), R"("_ID" INTEGER PRIMARY KEY)"},
        {Field(QStringLiteral("A"), ftText, ffNoCase | ffNotNull | ffPrimaryKey), R"("A" TEXT PRIMARY KEY NOT NULL COLLATE NOCASE)"},
        {Field(QStringLiteral("B"), ftBool), R"("B" INTEGER)"},
        {Field(QStringLiteral("C"), ftTime), R"("C" INTEGER)"},
        {Field(QStringLiteral("D"), ftReal), R"("D" REAL)"},
        {Field(QStringLiteral("E"), ftNone), R"("E")"},
        {Field(QStringLiteral("F"), ftNone, ffNotNull), R"("F"  NOT NULL)"},
        {Field(QStringLiteral("Irányító\"sz"), ftText), R"("Irányító""sz" TEXT)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field.getDefinition(), QString::fromUtf8(c.expected));
    EXPECT_THROW(Field().getDefinition(), Exception);
}

TEST(SqlFieldList, StaticArrayCopyAndDuplicateNames)
{
    FieldList list(kPersonFields);
    // The array has seven entries; the fkEnding one ends the list and is not counted.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.getByName(QStringLiteral("Kor"))->index(), 3);
    EXPECT_EQ(list.getByName(QStringLiteral("kor")), nullptr); // case-sensitive
    EXPECT_EQ(list.getByIndex(6), nullptr);
    EXPECT_EQ(list.getByIndex(-1), nullptr);

    FieldList copy = list;
    // A repeated name is accepted, not refused: the new field gets the next index, 6, and the name
    // lookup moves to it from index 1.
    copy.add(QStringLiteral("Nev"), ftInteger);
    EXPECT_EQ(copy.count(), 7);
    EXPECT_EQ(copy.getByName(QStringLiteral("Nev"))->index(), 6); // the later field wins the name
    EXPECT_EQ(list.getByName(QStringLiteral("Nev"))->index(), 1);  // the original is untouched
    EXPECT_EQ(list.getNames(), QStringLiteral(R"("_ID", "Nev", "Hely", "Kor", "Aktiv", "Suly")"));
}

TEST(SqlValue, ConversionsAndSetters)
{
    struct Case { const char* text; std::int64_t expected; };
    // Reading skips leading spaces, takes a sign and digits and stops at the first other
    // character, so "1.9" gives 1 and "  -7x" gives -7. Text without leading digits gives 0, and
    // values outside 64 bits are clamped to the nearest limit.
    const Case cases[] = {
        {"12", 12}, {"  -7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"1.9", 1},
        {"9223372036854775807", LLONG_MAX}, {"99999999999999999999", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN}, {"-99999999999999999999", LLONG_MIN},
    };
    for (const Case& c : cases) {
        Value v;
        v.setString(QString::fromUtf8(c.text));
        EXPECT_EQ(v.asInteger(), c.expected) << c.text;
    }

    Value v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.asInteger(), 0);
    EXPECT_FALSE(v.asBool());
    v.setBool(true);
    EXPECT_EQ(v.text(), QStringLiteral("1"));
    EXPECT_TRUE(v.asBool());
    // The bool reading is stricter than the integer one: a trailing space is enough to make it
    // false.
    v.setString(QStringLiteral("1 "));
    EXPECT_FALSE(v.asBool());
    // A null pointer clears the text but still sets the type, so a null value can carry its
    // column's type.
    v.setValue(nullptr, ftInteger);
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.type(), ftInteger);
    v.setInteger(-5); // only setValue changes the type
    EXPECT_EQ(v.type(), ftInteger);
    EXPECT_EQ(v.text(), QStringLiteral("-5"));
}

TEST(SqlValue, TimeFormatsInLocalTimeWithHungarianDay)
{
    const QByteArray oldTz = qgetenv("TZ");
    // The formatted text depends on the local zone, so the zone is forced before the Database
    // below picks it up. 1700000000 s is 19675 whole days plus 80000 s, which is 22:13:20; the
    // seconds are not shown.
    qputenv("TZ", "UTC");
    Database init; // sets the time-zone data
    const QString secs = QStringLiteral("1700000000"); // 2023-11-14 22:13:20 UTC, a Tuesday
    Value v;
    v.setValue(&secs, ftTime);
    EXPECT_EQ(v.asString(), QStringLiteral("14-11-2023 22:13, K"));
    // A null array means the variable was not set at all, which differs from set but empty, so it
    // is removed again instead of being set to "".
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
}

TEST(SqlRecord, AccessByNameAndPosition)
{
    FieldList list(kPersonFields);
    Record r(&list);
    // An unknown field is handled in three ways: reading by name returns null, setting by name
    // throws, and setting by a position out of range does nothing.
    EXPECT_EQ(r.getValue(QStringLiteral("Nincs")), nullptr);
    EXPECT_EQ(ThrownText([&] { r.setString(QStringLiteral("Nincs"), QStringLiteral("x")); }),
              QStringLiteral("sql::Exception Record::fieldByName: field 'Nincs' not found"));
    r.setString(99, QStringLiteral("ignored"));
    r.setInteger(QStringLiteral("_ID"), 7);
    EXPECT_EQ(r.getKeyIdValue()->asInteger(), 7);
    EXPECT_TRUE(r.getValue(2)->isNull());

    // The text depends on the fields, not on the values: columns that are still null are listed
    // with a placeholder too.
    EXPECT_EQ(r.toSqlInsert(QStringLiteral("T")),
              QStringLiteral(R"(insert into "T" ("_ID", "Nev", "Hely", "Kor", "Aktiv", "Suly") values (?, ?, ?, ?, ?, ?))"));
    // The key is left out of the set list and comes last, in the where clause, so its value has to
    // be bound after all the others.
    EXPECT_EQ(r.toSqlUpdate(QStringLiteral("T")),
              QStringLiteral(R"(update "T" set "Nev"=?, "Hely"=?, "Kor"=?, "Aktiv"=?, "Suly"=? where "_ID" = ?)"));
}

TEST_F(SqlTest, ValuesAreBoundNeverPasted)
{
    // Pasted into a quoted literal, this would close the literal and drop the table. The row must
    // instead be found again by the very same text.
    const QString hostile = QStringLiteral("x'); drop table Person; --");
    const QString oneil = QStringLiteral("O'Neil \"Ő\" ű");
    const std::int64_t id = Add(hostile, &oneil);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(person.exists());
    ASSERT_TRUE(person.open(Filter::Equals(QStringLiteral("Nev"), hostile)));
    ASSERT_EQ(person.recordCount(), 1);
    EXPECT_EQ(person.getTopRecord()->getValue(QStringLiteral("Hely"))->asString(), oneil);

    // A value that is no number in a numeric column is stored as text, not run as SQL.
    const QString kor = QStringLiteral("1 or 1=1");
    Add(QStringLiteral("B"), nullptr, &kor);
    // INTEGER affinity converts only text that looks like a number, so this value keeps its text
    // storage class.
    EXPECT_EQ(Raw(QStringLiteral("select typeof(Kor) || ':' || Kor from Person where Nev = 'B'")),
              QStringLiteral("text:1 or 1=1"));
    EXPECT_EQ(person.totalRecordCount(Filter::Equals(QStringLiteral("Kor"), QStringLiteral("1"))), 0);
}

TEST_F(SqlTest, NullStaysNullAndEmptyNumbersBecomeNull)
{
    // A default-made QString is null to Qt, yet setString takes it as empty text. It is stored as
    // '' in the text column Hely and as NULL in the integer column Kor.
    const QString empty;
    Add(QStringLiteral("A"), &empty, &empty);
    // quote() is needed because joining with a plain NULL would make the whole result NULL, and it
    // also tells '' from NULL.
    EXPECT_EQ(Raw(QStringLiteral("select quote(Hely) || ',' || quote(Kor) || ',' || quote(Suly) from Person")),
              QStringLiteral("'',NULL,NULL"));

    ASSERT_TRUE(person.open());
    const Record* r = person.getTopRecord();
    EXPECT_FALSE(r->getValue(QStringLiteral("Hely"))->isNull()); // empty text stays empty text
    EXPECT_TRUE(r->getValue(QStringLiteral("Kor"))->isNull());    // SQL NULL stays null
    EXPECT_EQ(r->getValue(QStringLiteral("Kor"))->type(), ftInteger);

    // Columns beyond the record set's field list stay null.
    RecordSet narrow(db.getHandle(), FieldList{Field(QStringLiteral("a"), ftText)});
    narrow.query(QStringLiteral("select 'x', 'y'"));
    Record wide = *narrow.getTopRecord();
    // The list has one field, so 'y' has no place in the record and the count stays 1.
    EXPECT_EQ(wide.count(), 1);
    EXPECT_EQ(wide.getValue(0)->text(), QStringLiteral("x"));
}

TEST_F(SqlTest, NumbersAreStoredWithTheirColumnAffinity)
{
    FieldList list(kPersonFields);
    Record r(&list);
    r.setString(QStringLiteral("Nev"), QStringLiteral("12"));
    r.setString(QStringLiteral("Kor"), QStringLiteral("42"));
    r.setBool(QStringLiteral("Aktiv"), true);
    r.setString(QStringLiteral("Suly"), QStringLiteral("71.5"));
    person.addRecord(&r);
    // Three of the values were set as text; the column decides what is stored, so "12" stays text
    // in Nev while "42" becomes an integer in Kor.
    EXPECT_EQ(Raw(QStringLiteral("select typeof(Nev)||typeof(Kor)||typeof(Aktiv)||typeof(Suly) from Person")),
              QStringLiteral("textintegerintegerreal"));
    person.open();
    EXPECT_EQ(person.getTopRecord()->getValue(QStringLiteral("Suly"))->text(), QStringLiteral("71.5"));
    EXPECT_TRUE(person.getTopRecord()->getValue(QStringLiteral("Aktiv"))->asBool());
}

TEST_F(SqlTest, TimeValueInATextColumnIsWrittenAsItReads)
{
    FieldList list(kPersonFields);
    Record r(&list);
    r.setString(QStringLiteral("Nev"), QStringLiteral("T"));
    const QString secs = QStringLiteral("1700000000");
    r.getValue(QStringLiteral("Hely"))->setValue(&secs, ftTime); // text column: the formatted time
    r.getValue(QStringLiteral("Kor"))->setValue(&secs, ftTime);  // integer column: the seconds
    person.addRecord(&r);
    // Compared with asString() instead of a fixed text, so the test holds in whatever time zone it
    // runs.
    EXPECT_EQ(Raw(QStringLiteral("select Hely from Person")), r.getValue(QStringLiteral("Hely"))->asString());
    EXPECT_EQ(Raw(QStringLiteral("select typeof(Kor) || ':' || Kor from Person")), QStringLiteral("integer:1700000000"));
}

TEST_F(SqlTest, FieldsAddedAfterTheRecordAreWrittenAsNull)
{
    // The record was made over a shorter list: the missing values go in as NULL, no crash.
    FieldList list{Field(fkKeyId), Field(QStringLiteral("Nev"), ftText)};
    // The record gets its two values here. The field added below makes the list longer than the
    // record, and the insert names all three columns.
    Record r(&list);
    r.setString(1, QStringLiteral("A"));
    list.add(QStringLiteral("Hely"), ftText);
    ASSERT_TRUE(person.addRecord(&r));
    EXPECT_EQ(Raw(QStringLiteral("select quote(Nev) || ',' || quote(Hely) from Person")), QStringLiteral("'A',NULL"));

    // The same for an update, and for a key field the record has no value for.
    FieldList keyLast{Field(QStringLiteral("Nev"), ftText)};
    Record u(&keyLast);
    u.setString(0, QStringLiteral("B"));
    keyLast.add(Field(fkKeyId));
    // A comparison with NULL is never true in SQL. The result is still true, so it means that the
    // statement ran, not that a row changed.
    EXPECT_TRUE(person.updateRecord(&u)); // where _ID = NULL: no row changes
    EXPECT_EQ(Raw(QStringLiteral("select Nev from Person")), QStringLiteral("A"));
}

TEST_F(SqlTest, TableOperations)
{
    const QString budapest = QStringLiteral("Budapest");
    Add(QStringLiteral("Cecil"), &budapest);
    Add(QStringLiteral("Anna"));
    Add(QStringLiteral("Béla"), &budapest);

    // open: all rows, filtered, ordered.
    ASSERT_TRUE(person.open());
    EXPECT_EQ(person.recordCount(), 3);
    // The last argument asks for descending order, so Cecil comes before Béla.
    person.open(Filter::Equals(QStringLiteral("Hely"), budapest), Order::By(QStringLiteral("Nev"), {}, true));
    ASSERT_EQ(person.recordCount(), 2);
    EXPECT_EQ(person.getRecord(0)->getValue(1)->text(), QStringLiteral("Cecil"));
    EXPECT_EQ(person.getRecord(2), nullptr);
    person.open(Filter::IsNull(QStringLiteral("Hely")));
    EXPECT_EQ(person.recordCount(), 1);

    // Statements on temporary record sets keep the loaded rows.
    EXPECT_EQ(person.totalRecordCount(), 3);
    EXPECT_EQ(person.totalRecordCount(Filter::Equals(QStringLiteral("_ID"), std::int64_t(2))), 1);
    EXPECT_EQ(person.recordCount(), 1);

    // update: the key selects the row; a null goes in as NULL.
    Record* anna = person.getTopRecord();
    // The pointer leads into the table's loaded rows. Its _ID, 2, came with the open and selects
    // the row to update.
    anna->setString(QStringLiteral("Nev"), QStringLiteral("O'Anna"));
    anna->setNull(QStringLiteral("Hely"));
    ASSERT_TRUE(person.updateRecord(anna));
    EXPECT_EQ(Raw(QStringLiteral("select Nev from Person where _ID = 2")), QStringLiteral("O'Anna"));

    // delete with a filter; then everything.
    person.deleteRecords(Filter::Equals(QStringLiteral("Hely"), budapest));
    // Anna's Hely is NULL, which no equality filter matches, so her row survives the delete.
    EXPECT_EQ(person.totalRecordCount(), 1);
    person.deleteRecords();
    EXPECT_EQ(person.totalRecordCount(), 0);
    person.open();
    EXPECT_EQ(person.getTopRecord(), nullptr);

    // create on an existing table runs nothing (the loaded rows stay); drop empties them.
    Add(QStringLiteral("D"));
    person.open();
    EXPECT_TRUE(person.create());
    EXPECT_EQ(person.recordCount(), 1);
    EXPECT_EQ(person.columnNames().join(u','), QStringLiteral("_ID,Nev,Hely,Kor,Aktiv,Suly"));
    EXPECT_TRUE(person.drop());
    EXPECT_EQ(person.recordCount(), 0);
    EXPECT_FALSE(person.exists());
    EXPECT_TRUE(person.columnNames().isEmpty());
    // A null record is turned down with false before the dropped table could cause an exception.
    EXPECT_FALSE(person.addRecord(nullptr));
    EXPECT_FALSE(person.updateRecord(nullptr));
}

TEST_F(SqlTest, IdentifiersAreQuoted)
{
    // Unless the quote in the name is doubled, the identifier would end early and the rest would
    // run as SQL.
    Table odd(db.getHandle(), QStringLiteral("a\"; drop table Person; --"),
              FieldList{Field(fkKeyId), Field(QStringLiteral("x y"), ftText)});
    EXPECT_FALSE(odd.exists());
    ASSERT_TRUE(odd.create());
    EXPECT_TRUE(odd.exists());
    EXPECT_TRUE(person.exists());
    Record r(&odd.fields());
    r.setString(1, QStringLiteral("v"));
    odd.addRecord(&r);
    odd.open(Filter::Equals(QStringLiteral("x y"), QStringLiteral("v")), Order::By(QStringLiteral("x y")));
    EXPECT_EQ(odd.recordCount(), 1);

    // exists() compares like SQLite does, without regard to ASCII case.
    Table upper(db.getHandle(), QStringLiteral("PERSON"), kPersonFields);
    EXPECT_TRUE(upper.exists());
    // A collation name is checked when the order is made, so a bad one throws before a statement
    // exists.
    EXPECT_THROW(Order::By(QStringLiteral("Nev"), QStringLiteral("NOCASE; drop")), Exception);
}

TEST_F(SqlTest, LikeWildcardsInTheSearchTextMatchLiterally)
{
    for (const char* nev : {"100% kész", "1000 kész", "a_b", "axb", "back\\slash"})
        Add(QString::fromUtf8(nev));
    struct Case { const char* search; int expected; };
    // Unescaped, "%" would match all five rows instead of one, and "0%" would match both "100%
    // kész" and "1000 kész". Empty text matches every row.
    const Case cases[] = {{"%", 1}, {"0%", 1}, {"_", 1}, {"kész", 2}, {"\\", 1}, {"", 5}, {"'", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(person.totalRecordCount(Filter::Contains(QStringLiteral("Nev"), QString::fromUtf8(c.search))),
                  c.expected)
            << c.search;
    Filter both = Filter::Contains(QStringLiteral("Nev"), QStringLiteral("kész"));
    // And() narrows the filter in place: "kész" alone matches ids 1 and 2, and the key condition
    // leaves only 2.
    both.And(Filter::Equals(QStringLiteral("_ID"), std::int64_t(2)));
    EXPECT_EQ(person.totalRecordCount(both), 1);
}

TEST_F(SqlTest, FailuresThrowTheWrappersTexts)
{
    RecordSet rs(db.getHandle());
    EXPECT_EQ(ThrownText([&] { rs.query(QStringLiteral("selec 1")); }),
              QStringLiteral("RecordSet::query: near \"selec\": syntax error"));
    // The record set keeps the code and SQLite's own message after the throw; only the thrown text
    // has the "RecordSet::query: " prefix.
    EXPECT_NE(rs.resultCode(), 0);
    EXPECT_EQ(rs.errorText(), QStringLiteral("near \"selec\": syntax error"));
    EXPECT_EQ(rs.getTopRecord(), nullptr);

    Record noName(&person.fields());
    EXPECT_EQ(ThrownText([&] { person.addRecord(&noName); }),
              QStringLiteral("RecordSet::query: NOT NULL constraint failed: Person.Nev"));
    // The cached insert statement is still usable after a failure.
    Add(QStringLiteral("ok"));
    EXPECT_EQ(person.totalRecordCount(), 1);

    // The number of parameters must match the placeholders: both too few and too many throw.
    EXPECT_TRUE(ThrownText([&] { rs.query(QStringLiteral("select ?"), {}); }).startsWith(u"RecordSet::query: missing"));
    EXPECT_TRUE(ThrownText([&] { rs.query(QStringLiteral("select 1"), {Param::Integer(1)}); })
                    .startsWith(u"RecordSet::query: "));

    testsupport::CTempFolder folder;
    Database bad;
    // SQLite can create a missing file but not a missing folder. A failed open throws
    // sql::Exception, unlike a failed query, which throws CThrownText.
    const QString text = ThrownText([&] { bad.open(folder.Path(QStringLiteral("nincs/ilyen.db"))); });
    EXPECT_TRUE(text.startsWith(u"sql::Exception Database::open: ")) << text.toStdString();
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(bad.errorText().isEmpty());
    bad.close();
    EXPECT_EQ(bad.resultCode(), 1);
}

TEST_F(SqlTest, MultipleStatementsAndParametersInOrder)
{
    RecordSet rs(db.getHandle(), FieldList{Field(QStringLiteral("a"), ftInteger)});
    // One parameter list serves both statements from left to right: the first takes 4, the second
    // takes 9 and gives 10. The rows of both are collected in one set.
    rs.query(QStringLiteral("select ?; select ? + 1;"), {Param::Integer(4), Param::Integer(9)});
    ASSERT_EQ(rs.count(), 2);
    EXPECT_EQ(rs.getRecord(0)->getValue(0)->asInteger(), 4);
    EXPECT_EQ(rs.getRecord(1)->getValue(0)->asInteger(), 10);
    RecordSet copy = rs;
    rs.query(QStringLiteral("select 1 where 0"));
    EXPECT_EQ(copy.count(), 2);
    // Copied records must refer to the copy's own field list; pointing at the source's list would
    // leave them dangling once the source is gone.
    EXPECT_EQ(copy.getRecord(1)->fields(), &copy.fields());
}

TEST_F(SqlTest, RebuildCopiesRowsAndRestoresOnRefusal)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    Table copy(db.getHandle(), QStringLiteral("Copy"), kPersonFields);
    EXPECT_TRUE(copy.rebuildFrom(person));
    EXPECT_EQ(copy.totalRecordCount(), 2);
    EXPECT_TRUE(copy.rebuildFrom(person)); // drops and builds again
    EXPECT_EQ(copy.totalRecordCount(), 2);

    // A new NOT NULL column refuses the old rows: the error passes out and the table
    // that was there before the rebuild comes back.
    FieldList strict(kPersonFields);
    // Person has no such column, so the copied rows have nothing to put in it and break the
    // constraint.
    strict.add(QStringLiteral("Uj"), ftText, ffNotNull);
    Table strictCopy(db.getHandle(), QStringLiteral("Copy"), strict);
    EXPECT_TRUE(ThrownText([&] { strictCopy.rebuildFrom(person); }).startsWith(u"RecordSet::query: NOT NULL"));
    EXPECT_EQ(copy.totalRecordCount(), 2);
    // Six columns, not seven, show that the old table definition came back along with its rows.
    EXPECT_EQ(copy.columnNames().size(), 6);
}

TEST_F(SqlTest, TransactionRollsBackUnlessCommitted)
{
    {
        // Leaving the block without commit() undoes the insert.
        Transaction tx(db);
        Add(QStringLiteral("A"));
    }
    EXPECT_EQ(person.totalRecordCount(), 0);
    {
        Transaction outer(db);
        Add(QStringLiteral("B"));
        {
            // An inner transaction that ends without commit undoes only its own work: "C" is lost,
            // while "B" stays for the outer one to commit.
            Transaction inner(db);
            Add(QStringLiteral("C"));
        }
        outer.commit();
        // A second commit is harmless: it neither throws nor changes the result.
        outer.commit();
    }
    EXPECT_EQ(person.totalRecordCount(), 1);
    EXPECT_THROW(Transaction(nullptr), CThrownText);
}

TEST_F(SqlTest, FileDatabaseKeepsRowsAcrossReopen)
{
    testsupport::CTempFolder folder;
    const QString path = folder.Path(QStringLiteral("közös.db"));
    {
        Database file;
        ASSERT_TRUE(file.open(path));
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.filePath(), path);
        Table t(file.getHandle(), QStringLiteral("Person"), kPersonFields);
        t.create();
        Record r(&t.fields());
        r.setString(1, QStringLiteral("Ödön"));
        t.addRecord(&r);
        EXPECT_EQ(file.lastInsertRowId(), 1);
        // The table still holds its insert statement when the database closes.
        file.close();
        // The handle is null after close, although the table and the record are destroyed only at
        // the end of the block.
        EXPECT_EQ(file.getHandle(), nullptr);
    }
    Database again;
    again.open(path);
    Table t(again.getHandle(), QStringLiteral("Person"), kPersonFields);
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.getTopRecord()->getValue(1)->text(), QStringLiteral("Ödön"));
    EXPECT_EQ(Database().filePath(), QString());
}

TEST_F(SqlTest, StringCompCollationIsRegisteredOnRequest)
{
    Add(QStringLiteral("b"));
    Add(QStringLiteral("A"));
    const Order order = Order::By(QStringLiteral("Nev"), QStringLiteral("STRINGCOMP"));
    // The order itself accepts the name, since it is well formed; SQLite refuses it when the query
    // runs.
    EXPECT_TRUE(ThrownText([&] { person.open({}, order); }).contains(u"no such collation sequence: STRINGCOMP"));
    // SQLite keeps collations per connection, so each database that sorts with this one has to
    // register it. Without an open connection the call returns false.
    ASSERT_TRUE(db.RegisterStringComp(false));
    person.open({}, order);
    EXPECT_EQ(person.recordCount(), 2);
    EXPECT_TRUE(Database().RegisterStringComp(true) == false);
}

TEST_F(SqlTest, TwoThreadsOnOneConnectionSeeOnlyWholeTransactions)
{
    // The worker inserts lists of kBatch rows, each in one transaction; the reader on the same
    // connection must never see a list half written.
    constexpr int kBatch = 50;
    constexpr int kLists = 40;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Each thread has its own Table, so record sets and loaded rows are not shared, only the
        // connection.
        Table t(db.getHandle(), QStringLiteral("Person"), kPersonFields);
        Record r(&t.fields());
        for (int list = 0; list < kLists; ++list) {
            // SQLite shows a connection its own uncommitted rows, so database isolation does not
            // protect the reader here. The transaction itself has to keep the other thread's
            // statements out until it ends.
            Transaction tx(db);
            for (int i = 0; i < kBatch; ++i) {
                // One record serves all the inserts: its _ID stays null, so each row gets a new
                // id.
                r.setString(1, QStringLiteral("n%1").arg(i));
                r.setInteger(3, list);
                t.addRecord(&r);
            }
            tx.commit();
        }
        done = true;
    });
    Table reader(db.getHandle(), QStringLiteral("Person"), kPersonFields);
    int reads = 0;
    bool whole = true;
    // The second condition forces at least one read even if the worker finishes before the loop
    // starts.
    while (!done || reads == 0) {
        const std::int64_t n = reader.totalRecordCount();
        // A count such as 150 is three whole lists; 173 would mean that a list was seen after 23
        // of its rows.
        whole = whole && n % kBatch == 0;
        ++reads;
    }
    // The thread must be joined before it goes out of scope, or the program terminates; after that
    // the final count of 2000 is settled.
    worker.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(reader.totalRecordCount(), kBatch * kLists);
}
