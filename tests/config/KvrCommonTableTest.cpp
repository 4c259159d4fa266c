/*
 * Checks the tables that describe lists, columns, trees, documents and meta types against an
 * in-memory SQLite database. The first tests compare column names and create statements without a
 * database; the others write a row through an object's members and AddRow, then read it back with
 * open and getRecord or getTopRecord, which fill the same members. An object thus holds one
 * current row at a time, and the tests depend on when that row changes. The last tests cover
 * CheckTable, which creates the meta type table, moves an older layout to the current one and
 * reports a failure.
 */
#include "config/KvrCommonTable.h"

#include "core/ThrownText.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Creates four of the five tables. The meta type table is left out because its tests need
// CheckTable to meet a missing, an old or a blocked table.
class DefinitionTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(QStringLiteral(":memory:"));
        // Registers the STRINGCOMP collation that the document search sorts by. SQLite keeps
        // collations per connection, so a query naming it fails on a connection where this was not
        // done.
        db.RegisterStringComp(false);
        CListDefinitionTbl(db.getHandle()).create();
        CColumnDefinitionTbl(db.getHandle()).create();
        CTreeDefinitionTbl(db.getHandle()).create();
        CDokuTbl(db.getHandle()).create();
    }

    // Goes round the definition classes to show what SQLite really stored, such as typeof of a
    // column. The "<no row>" text keeps an empty result apart from an empty value.
    QString Raw(const QString& sql)
    {
        sql::RecordSet rs(db.getHandle(), sql::FieldList{sql::Field(QStringLiteral("v"), sql::ftText)});
        rs.query(sql);
        const sql::Value* v = rs.getTopValue();
        return v ? v->text() : QStringLiteral("<no row>");
    }

    // ClearRow comes first, so what a caller put into the members before the call does not reach
    // the new row. An ASSERT in here ends only this helper, not the test that called it.
    void AddColumn(CColumnDefinitionTbl& t, int fileType, const QString& name, int width)
    {
        t.ClearRow();
        t.m_FileType = fileType;
        t.m_TableName = QStringLiteral("teaor25");
        t.m_ListIdx = 1;
        t.m_Name = name;
        t.m_Width = width;
        ASSERT_TRUE(t.AddRow());
    }

    // An in-memory database lives as long as its connection, so each test starts with empty tables
    // and the tables may not be used after db is closed.
    sql::Database db;
};

} // namespace

TEST(DefinitionTables, ColumnNameMaps)
{
    struct Case { const QString& (*get)(int); int position; const char* expected; };
    // The position just past the last field and the negative one must give an empty name instead
    // of reading outside the map. CListDefinitionTbl ends at 10, so 11 is the first one outside.
    const Case cases[] = {
        {&CListDefinitionTbl::GetColumnName, 0, "_ID"},
        {&CListDefinitionTbl::GetColumnName, 4, "Columns"},
        {&CListDefinitionTbl::GetColumnName, 10, "EditCtrl"},
        {&CListDefinitionTbl::GetColumnName, 11, ""},
        {&CListDefinitionTbl::GetColumnName, -1, ""},
        {&CColumnDefinitionTbl::GetColumnName, 7, "Aligment"},
        {&CColumnDefinitionTbl::GetColumnName, 8, ""},
        {&GetTreeDefinitionColumnName, 6, "Xml"},
        {&GetTreeDefinitionColumnName, 7, ""},
        {&CMetaTypeDefinitionTbl::GetColumnName, 2, "Position"},
        {&CMetaTypeDefinitionTbl::GetColumnName, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(c.position), QString::fromUtf8(c.expected)) << c.position;
    // The same names looked up the other way, from name to position: seven entries match the last
    // position, 6, above.
    EXPECT_EQ(GetTreeDefinitionColumns().at(QStringLiteral("OutLevel")), 4);
    EXPECT_EQ(GetTreeDefinitionColumns().size(), 7u);
}

TEST(DefinitionTables, Schemas)
{
    // Compared as whole text, so a changed type, order or constraint shows. Columns is TEXT here
    // although m_Columns is a number.
    EXPECT_EQ(CListDefinitionTbl().getCreateSql(),
              QStringLiteral(R"(CREATE TABLE "ListDescription" ("_ID" INTEGER PRIMARY KEY, "FileType" INTEGER NOT NULL, )"
                             R"("TableName" TEXT NOT NULL, "Caption" TEXT, "Columns" TEXT, "OutFormat" TEXT, "Header" INTEGER, )"
                             R"("SortColumn" INTEGER, "SortBy" INTEGER, "TitleBar" INTEGER, "EditCtrl" INTEGER))"));
    // FileType is TEXT in this table but INTEGER in the list and tree tables; the round-trip test
    // below relies on that.
    EXPECT_EQ(CColumnDefinitionTbl().getCreateSql(),
              QStringLiteral(R"(CREATE TABLE "ColDescription" ("_ID" INTEGER PRIMARY KEY, "FileType" TEXT NOT NULL, )"
                             R"("TableName" TEXT NOT NULL, "ListIdx" INTEGER NOT NULL, "Name" TEXT, "Width" INTEGER, )"
                             R"("Visible" INTEGER, "Aligment" INTEGER))"));
    EXPECT_EQ(CTreeDefinitionTbl().getCreateSql(),
              QStringLiteral(R"(CREATE TABLE "TreeDescription" ("_ID" INTEGER PRIMARY KEY, "FileType" INTEGER NOT NULL, )"
                             R"("TableName" TEXT NOT NULL, "Caption" TEXT, "OutLevel" INTEGER, "OutFormat" TEXT, "Xml" TEXT))"));
    // Name is the key and there is no _ID. That is why m_ID stays 0 for documents and a repeated
    // name is refused.
    EXPECT_EQ(CDokuTbl().getCreateSql(),
              QStringLiteral(R"(CREATE TABLE "Documents" ("Name" TEXT PRIMARY KEY NOT NULL, "DbId" INTEGER NOT NULL, )"
                             R"("Description" TEXT, "LcDescription" TEXT, "Type" TEXT))"));
    EXPECT_EQ(CMetaTypeDefinitionTbl().getCreateSql(),
              QStringLiteral(R"(CREATE TABLE "MetaTypeDescription" ("_ID" INTEGER PRIMARY KEY, "MetaTypeName" TEXT NOT NULL, "Position" INTEGER))"));
}

TEST_F(DefinitionTablesTest, ColumnRowsRoundTripAndDefaults)
{
    CColumnDefinitionTbl cols(db.getHandle());
    EXPECT_EQ(cols.m_Width, 0); // fresh object
    cols.ClearRow();
    EXPECT_EQ(cols.m_Width, -1);

    AddColumn(cols, 12, QStringLiteral("Kód"), 80);
    EXPECT_EQ(cols.m_ID, 1);
    // These two lines touch only the members after the row was stored, so the first row still
    // reads back as visible.
    cols.m_Visible = false;
    cols.m_Aligment = 2;
    AddColumn(cols, 12, QStringLiteral("Megnevezés"), 0);
    // FileType is a TEXT column holding the number's two characters.
    EXPECT_EQ(Raw(QStringLiteral("select typeof(FileType) || ':' || FileType from ColDescription where _ID = 1")),
              QStringLiteral("text:12"));

    // The filter value is a number while the column stores text; it must still find both rows.
    cols.open(sql::Filter::Equals(CColumnDefinitionTbl::GetColumnName(1), std::int64_t(12)));
    ASSERT_EQ(cols.recordCount(), 2);
    ASSERT_NE(cols.getRecord(0), nullptr);
    EXPECT_EQ(cols.m_FileType, 12);
    EXPECT_EQ(cols.m_Name, QStringLiteral("Kód"));
    EXPECT_EQ(cols.m_Width, 80);
    EXPECT_TRUE(cols.m_Visible);
    EXPECT_EQ(cols.m_TableName, QStringLiteral("teaor25"));

    // Past the end: null and the ClearRow defaults.
    EXPECT_EQ(cols.getRecord(cols.recordCount()), nullptr);
    EXPECT_EQ(cols.m_Width, -1);
    EXPECT_TRUE(cols.m_Name.isEmpty());
}

TEST_F(DefinitionTablesTest, ColumnNameIndex)
{
    // Two rows share the name A, with widths 10 and 30, so the width tells which of them a lookup
    // returned.
    CColumnDefinitionTbl cols(db.getHandle());
    AddColumn(cols, 3, QStringLiteral("A"), 10);
    AddColumn(cols, 3, QStringLiteral("B"), 20);
    AddColumn(cols, 3, QStringLiteral("A"), 30);

    CColumnDefinitionTbl reader;
    reader.setHandle(db.getHandle());
    reader.open();
    EXPECT_EQ(reader.FindByName(QStringLiteral("A")), nullptr); // no index yet
    reader.BuildNameIndex();
    // Building the index walks through the rows and leaves the last one current, so a caller
    // cannot count on the row it had before.
    EXPECT_EQ(reader.m_Width, 30); // the last row
    // A hit makes the found row current and fills the members; a miss, as with "a" below, returns
    // null and leaves the members alone.
    ASSERT_NE(reader.FindByName(QStringLiteral("B")), nullptr);
    EXPECT_EQ(reader.m_Width, 20);
    ASSERT_NE(reader.FindByName(QStringLiteral("A")), nullptr);
    EXPECT_EQ(reader.m_Width, 30); // a later row with the same name wins
    EXPECT_EQ(reader.FindByName(QStringLiteral("a")), nullptr);
    EXPECT_EQ(reader.m_Width, 30); // unchanged

    // A new load empties what the old index pointed at.
    reader.open(sql::Filter::Equals(QStringLiteral("Name"), QStringLiteral("none")));
    EXPECT_EQ(reader.FindByName(QStringLiteral("B")), nullptr);
}

TEST_F(DefinitionTablesTest, ListRowsGetTheirNewIds)
{
    CListDefinitionTbl lists(db.getHandle());
    lists.m_FileType = 39;
    lists.m_TableName = QStringLiteral("teaor25");
    lists.m_Caption = QStringLiteral("TEÁOR'25 – tevékenységek");
    lists.m_Columns = 2;
    lists.m_SortColumn = 1;
    lists.m_Header = true;
    ASSERT_TRUE(lists.AddRow());
    EXPECT_EQ(lists.m_ID, 1);
    lists.m_ID = 77; // ignored: SQLite assigns the next id
    // The same object is written a second time with only the file type changed; the other members
    // keep their values because ClearRow is not called.
    lists.m_FileType = 40;
    ASSERT_TRUE(lists.AddRow());
    EXPECT_EQ(lists.m_ID, 2);

    CListDefinitionTbl reader(db.getHandle());
    reader.open(sql::Filter::Equals(CListDefinitionTbl::GetColumnName(1), std::int64_t(39)));
    ASSERT_EQ(reader.recordCount(), 1);
    reader.getTopRecord();
    EXPECT_EQ(reader.m_Caption, QStringLiteral("TEÁOR'25 – tevékenységek"));
    EXPECT_EQ(reader.m_Columns, 2);
    EXPECT_EQ(reader.m_SortColumn, 1);
    EXPECT_TRUE(reader.m_Header);
    // SortBy and EditCtrl were not set before writing, so these are the defaults of a fresh
    // object: one on, the other off.
    EXPECT_TRUE(reader.m_SortBy);
    EXPECT_FALSE(reader.m_EditCtrl);
    // The column type turns the number 2 into text in the file, yet m_Columns reads it back as a
    // number.
    EXPECT_EQ(Raw(QStringLiteral("select typeof(Columns) from ListDescription where _ID = 1")), QStringLiteral("text"));
}

TEST_F(DefinitionTablesTest, TreeRowsKeepTheirXml)
{
    CTreeDefinitionTbl trees(db.getHandle());
    trees.m_FileType = 6;
    trees.m_TableName = QStringLiteral("birosagok");
    trees.m_OutLevel = 2;
    // The percent signs and doubled quotes must come back unchanged, neither decoded nor halved on
    // the way.
    trees.m_Xml = QStringLiteral("<root><F%C5%91v%C3%A1rosi a='x''y'/></root>");
    ASSERT_TRUE(trees.AddRow());
    CTreeDefinitionTbl reader(db.getHandle());
    reader.open(sql::Filter::Equals(GetTreeDefinitionColumnName(1), std::int64_t(6)));
    ASSERT_NE(reader.getTopRecord(), nullptr);
    EXPECT_EQ(reader.m_Xml, trees.m_Xml);
    EXPECT_EQ(reader.m_OutLevel, 2);
    EXPECT_EQ(reader.m_ID, 1);
}

TEST_F(DefinitionTablesTest, DocumentsSearchAndDuplicateNames)
{
    CDokuTbl docs(db.getHandle());
    const struct { const char* name; const char* description; } rows[] = {
        {"b.doc", "Társasági törvény 100%"}, {"a.doc", "Ártörvény"}, {"c.doc", "Polgári törvénykönyv"}};
    for (const auto& row : rows) {
        docs.ClearRow();
        EXPECT_EQ(docs.m_DbId, -1);
        docs.m_Name = QString::fromUtf8(row.name);
        docs.m_DbId = 3;
        docs.m_Description = QString::fromUtf8(row.description);
        // The search runs on a copy lowered by Qt, because SQLite by itself folds only ASCII
        // letters and would not match "Á" with "á".
        docs.m_LcDescription = docs.m_Description.toLower();
        docs.m_Type = QStringLiteral("IRAT");
        ASSERT_TRUE(docs.AddRow());
        EXPECT_EQ(docs.m_ID, 0); // no key column
    }
    docs.m_Name = QStringLiteral("a.doc");
    // Only the name differs from the last stored row. The key conflict arrives as an exception,
    // not as a false result.
    EXPECT_THROW(docs.AddRow(), CThrownText);

    CDokuTbl search(db.getHandle());
    search.open(sql::Filter::Contains(QStringLiteral("LcDescription"), QStringLiteral("törvény")),
                sql::Order::By(QStringLiteral("Description"), QStringLiteral("STRINGCOMP")));
    EXPECT_EQ(search.recordCount(), 3);
    search.open(sql::Filter::Contains(QStringLiteral("LcDescription"), QStringLiteral("%")));
    // "%" is searched as a plain character. As a LIKE wildcard it would match all three documents;
    // only b.doc, with "100%", contains it.
    ASSERT_EQ(search.recordCount(), 1);
    search.getTopRecord();
    EXPECT_EQ(search.m_Name, QStringLiteral("b.doc"));
    EXPECT_EQ(search.m_DbId, 3);
}

TEST_F(DefinitionTablesTest, MetaTypesCreatedWithDefaults)
{
    CMetaTypeDefinitionTbl meta;
    // The object has no handle yet; CheckTable takes the database, and the calls after it work on
    // that one.
    ASSERT_TRUE(meta.CheckTable(db));
    meta.open({}, sql::Order::By(QStringLiteral("Position")));
    ASSERT_EQ(meta.recordCount(), 3);
    const char* names[] = {"Irat dátuma", "Irat típusa", "Ügyfél neve"};
    for (int i = 0; i < 3; ++i) {
        meta.getRecord(i);
        // The ids of the default rows start at 1, their positions at 0.
        EXPECT_EQ(meta.m_ID, i + 1);
        EXPECT_EQ(meta.m_MetaTypeName, QString::fromUtf8(names[i]));
        EXPECT_EQ(meta.m_Position, i);
    }
    ASSERT_TRUE(meta.CheckTable(db)); // current layout: nothing to do
    // A second check must not add the three defaults again.
    EXPECT_EQ(meta.totalRecordCount(), 3);
}

TEST_F(DefinitionTablesTest, MetaTypesMigratedByColumnName)
{
    // An older layout with an unknown column in front of the known ones.
    sql::RecordSet rs(db.getHandle());
    // With Regi in front, copying by position would put 'x' where the id belongs. The values must
    // therefore be matched by column name, and Regi has no place in the new table.
    rs.query(QStringLiteral("create table MetaTypeDescription (Regi TEXT, _ID INTEGER PRIMARY KEY, MetaTypeName TEXT);"
                            "insert into MetaTypeDescription values ('x', 5, 'Ügyszám'), ('y', 9, 'Határidő')"));
    CMetaTypeDefinitionTbl meta(db.getHandle());
    ASSERT_TRUE(meta.CheckTable(db));
    EXPECT_EQ(meta.columnNames().join(u','), QStringLiteral("_ID,MetaTypeName,Position"));
    meta.open({}, sql::Order::By(QStringLiteral("_ID")));
    ASSERT_EQ(meta.recordCount(), 2);
    meta.getRecord(1);
    EXPECT_EQ(meta.m_MetaTypeName, QStringLiteral("Határidő"));
    // The old table had no Position, which then reads as 0.
    EXPECT_EQ(meta.m_Position, 0);
    EXPECT_EQ(meta.m_ID, 2); // new ids
    sql::Table bak(db.getHandle(), QStringLiteral("MetaTypeDescription_bak"), CMetaTypeDefinitionTbl::Fields());
    // The old rows stay available under the "_bak" name after the move.
    EXPECT_EQ(bak.totalRecordCount(), 2);
}

TEST_F(DefinitionTablesTest, MetaTypeCheckFailureIsReportedAndClosesTheDatabase)
{
    platform::CHeadlessAppServices services;
    platform::IAppServices* previous = platform::SetAppServices(&services);
    // A view of that name: the table is missing, yet it cannot be created.
    sql::RecordSet rs(db.getHandle());
    rs.query(QStringLiteral("create view MetaTypeDescription as select 1"));
    CMetaTypeDefinitionTbl meta(db.getHandle());
    EXPECT_FALSE(meta.CheckTable(db));
    // A failed check closes the caller's own database, so after false nothing more can be done
    // through this connection.
    EXPECT_FALSE(db.isOpen());
    const auto boxes = services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Hiba a 'MetaTypeDefinition' tábla módosításakor a '' adatbázisban!"));
    EXPECT_TRUE(boxes[0].content.startsWith(u"\"CMetaTypeDefinitionTbl::CheckTable\" initialization failed with error"));
    EXPECT_TRUE(boxes[0].content.endsWith(u"catched in line 231"));
    EXPECT_EQ(boxes[0].icon, platform::TD_ERROR_ICON);
    // The local services object is about to go out of scope, so the earlier one must be back in
    // place first.
    platform::SetAppServices(previous);
}
