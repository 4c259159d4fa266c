// The list and tree definition formats.

#include "ConfigTestSupport.h"

#include "core/UrlEncoding.h"
#include "core/XMLTree.h"

using namespace configtest;

namespace {

// Gives each test an m_config whose definitions database was filled by the normal loading path,
// but from an archive holding nothing except its manifest. The tests then parse their own texts
// into it and read the rows back through m_config or Db().
class ConfigLists : public ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(Pack({})); // an empty archive: the definition tables exist and stay empty
    }
    // The id is the FileType under which GetListDefinition finds the list again. The file name
    // without its last extension becomes the table name, so "cegek.v2.lst" gives "cegek.v2"; list
    // 39 is the exception, as SpecialCases shows.
    void ParseList(const QString& text, const QString& fileName, int id)
    {
        CConfig::ParseListDefinition(*m_config, Utf16(text), fileName, id);
    }
    // The handle belongs to m_config, so a table built on it must be gone before TearDown resets
    // m_config.
    sqlite3* Db() { return m_config->m_DefinitionsDb.getHandle(); }
};

} // namespace

TEST(ConfigMaps, KeywordsAlignmentsAndTreeColumns)
{
    // Starts at a value no keyword has, so a lookup that returned true without setting the id
    // would show.
    int id = -1;
    EXPECT_TRUE(CConfig::FindListKeyword(QStringLiteral("#IgnoreCase"), id));
    EXPECT_EQ(id, 12);
    // The list format knows this keyword in exactly this spelling. "#Alignment" below finds
    // nothing, so correcting the spelling in the map would stop existing list texts from matching.
    EXPECT_TRUE(CConfig::FindListKeyword(QStringLiteral("#Aligment"), id));
    EXPECT_EQ(id, 9);
    EXPECT_FALSE(CConfig::FindListKeyword(QStringLiteral("#caption"), id)); // exact case
    EXPECT_FALSE(CConfig::FindListKeyword(QStringLiteral("#Alignment"), id));
    EXPECT_EQ(CConfig::ListKeywordMap().size(), 13u);
    int value = -1;
    EXPECT_TRUE(CConfig::FindListFormat(QStringLiteral("LVCFMT_CENTER"), value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(CConfig::FindListFormat(QStringLiteral("lvcfmt_left"), value));
    // The position itself is returned here, so 0 is a valid column and only a negative result
    // means "not found".
    EXPECT_GE(CConfig::FindTreeColumn(QStringLiteral("OutLevel")), 0);
    EXPECT_EQ(CConfig::FindTreeColumn(QStringLiteral("Nothing")), -1);

    // A run of blanks is dropped and the letter after it raised: "a  b" gives "aB" and "első őrs"
    // gives "elsőŐrs", so accented letters are raised too. The first letter keeps its case, and a
    // digit after a blank simply moves up, as in "sor2".
    struct { const char16_t* name; const char16_t* column; } names[] = {
        {u"cég neve", u"cégNeve"}, {u"Kód", u"Kód"}, {u"a b c", u"aBC"}, {u"sor 2", u"sor2"},
        {u"első őrs", u"elsőŐrs"}, {u"a  b", u"aB"},
    };
    for (const auto& n : names)
        EXPECT_EQ(CConfig::DataColumnName(QString::fromUtf16(n.name)), QString::fromUtf16(n.column));
}

TEST_F(ConfigLists, HeaderColumnsAndDataLines)
{
    // One text holds the awkward header cases together: a blank first line, an empty name between
    // two others, fewer widths and flags than columns, an unknown alignment, flags without a value
    // and an unknown keyword. None of them may stop the parser from reaching the data lines.
    ParseList(QStringLiteral("\r\n#Caption=Cégek\r\n#Columns=5\r\n#ColumnName=Kód,cég neve,,Város\r\n"
                             "#ColumnWidth=10,20\r\n#VisibleColumn=1,0\r\n#Aligment=LVCFMT_RIGHT,LVCFMT_CENTER,BAD\r\n"
                             "#IgnoreCase=1,0\r\n#SortBy=\r\n#EditCtrl=\r\n#TitleBar=\r\n#Unknown=1\r\n"
                             "\r\n\r\n  a||b  \r\n|x\t\ty|z|extra|more\r\nGy\u010F\u017C\u02DDr\r\n"),
              QStringLiteral("cegek.v2.lst"), 8);
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    ASSERT_TRUE(m_config->GetListDefinition(columns, list, 8));
    EXPECT_EQ(list.m_TableName, QStringLiteral("cegek.v2"));
    EXPECT_EQ(list.m_Caption, QStringLiteral("Cégek"));
    // The count written in the header holds, although only three of the names are not empty.
    EXPECT_EQ(list.m_Columns, 5);
    // The header has no #OutFormat, so this is the default.
    EXPECT_EQ(list.m_OutFormat, QStringLiteral("%0"));
    // A flag without a value counts as on for SortBy and EditCtrl but as off for TitleBar.
    // SpecialCases shows the explicit values: "0" switches the first two off, "1" switches the
    // title bar on.
    EXPECT_TRUE(list.m_SortBy);
    EXPECT_TRUE(list.m_EditCtrl);
    EXPECT_FALSE(list.m_TitleBar);
    EXPECT_FALSE(list.m_Header);

    ASSERT_EQ(columns.recordCount(), 5);
    // Values go to columns by position after the empty name is dropped. Város is therefore the
    // third column and takes the third alignment, BAD, which becomes 0. A missing width becomes 0
    // and a missing visible flag true; the two columns needed to reach the count of 5 have empty
    // names.
    struct { const char16_t* name; int width; bool visible; int align; } expected[] = {
        {u"Kód", 10, true, 1}, {u"cég neve", 20, false, 2}, {u"Város", 0, true, 0}, {u"", 0, true, 0}, {u"", 0, true, 0},
    };
    for (int k = 0; k < 5; ++k) {
        columns.getRecord(k);
        EXPECT_EQ(columns.m_Name, QString::fromUtf16(expected[k].name)) << k;
        EXPECT_EQ(columns.m_Width, expected[k].width) << k;
        EXPECT_EQ(columns.m_Visible, expected[k].visible) << k;
        EXPECT_EQ(columns.m_Aligment, expected[k].align) << k;
        // Column rows are tied to their list by the list row's _ID, not by the file type.
        EXPECT_EQ(columns.m_ListIdx, list.m_ID);
    }

    // Only named columns get a place in the data table: _ID and three columns here, although the
    // list counts five.
    sql::Table data(Db(), QStringLiteral("cegek.v2"), sql::FieldList{});
    EXPECT_EQ(data.columnNames(), (QStringList{QStringLiteral("_ID"), QStringLiteral("Kód"), QStringLiteral("cégNeve"),
                                              QStringLiteral("Város")}));
    sql::Table table;
    ASSERT_TRUE(m_config->GetListTable(table, columns, 8));
    ASSERT_TRUE(table.open({}, sql::Order::By(QStringLiteral("_ID"))));
    ASSERT_EQ(table.recordCount(), 3);
    // Keeps a null cell apart from an empty text, which asString alone might not show.
    auto cell = [&](int row, int col) {
        const sql::Value* v = table.getRecord(row)->getValue(col);
        return v->isNull() ? QStringLiteral("<null>") : v->asString();
    };
    // "  a||b  " is trimmed, and two separators in a row make no empty cell. So b lands in the
    // second column and the third stays null.
    EXPECT_EQ(cell(0, 1), QStringLiteral("a"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("b"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("<null>"));
    // The leading separator is skipped, tabs separate cells just as "|" does, and the two cells
    // beyond the third column are dropped.
    EXPECT_EQ(cell(1, 1), QStringLiteral("x"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("z"));
    // The three odd characters in the source line are read back as the single letter ő.
    EXPECT_EQ(cell(2, 1), QStringLiteral("Győr"));

    // Kód is compared without case, cég neve (IgnoreCase 0) with case.
    EXPECT_EQ(table.totalRecordCount(sql::Filter::Equals(QStringLiteral("Kód"), QStringLiteral("A"))), 1);
    EXPECT_EQ(table.totalRecordCount(sql::Filter::Equals(QStringLiteral("cégNeve"), QStringLiteral("B"))), 0);

    // A column whose name holds a blank is reached by its blank-free name: in a where and an
    // order text, by name in the rows, and in writes through the table.
    sql::Table named;
    ASSERT_TRUE(m_config->GetListTable(named, columns, 8));
    ASSERT_TRUE(named.open(sql::Filter::Raw(QStringLiteral("\"cégNeve\" is not null")),
                           sql::Order::By(QStringLiteral("cégNeve"), {}, true)));
    // Of the three rows the last has no second cell and falls out as null. That leaves "b" and
    // "y"; the order is descending, so "y" comes first.
    ASSERT_EQ(named.recordCount(), 2);
    sql::Record* first = named.getRecord(0);
    ASSERT_NE(first->getValue(QStringLiteral("cégNeve")), nullptr);
    EXPECT_EQ(first->getValue(QStringLiteral("cégNeve"))->asString(), QStringLiteral("y"));
    EXPECT_EQ(first->getValue(QStringLiteral("Kód"))->asString(), QStringLiteral("x"));
    first->getValue(QStringLiteral("cégNeve"))->setString(QStringLiteral("új név"));
    // setString changes only the record in memory; updateRecord writes it. The count below asks
    // the database, so it proves the write and not just the changed record.
    EXPECT_TRUE(named.updateRecord(first));
    EXPECT_EQ(named.totalRecordCount(sql::Filter::Equals(QStringLiteral("cégNeve"), QStringLiteral("új név"))), 1);
}

TEST_F(ConfigLists, SpecialCases)
{
    // No column count: nothing is stored.
    ParseList(QStringLiteral("#Caption=Üres\nadat\n"), QStringLiteral("ures.lst"), 2);
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    EXPECT_FALSE(m_config->GetListDefinition(columns, list, 2));
    // Neither #Columns nor #ColumnName is given, and a caption with a data line does not make a
    // list. Not even a list row may be left behind.
    EXPECT_EQ(CListDefinitionTbl(Db()).totalRecordCount(), 0);

    // List 39 always uses "teaor25"; the flags' "1" values; #Columns not a number.
    ParseList(QStringLiteral("#Columns=x\n#ColumnName=Kód,Név\n#SortBy=0\n#EditCtrl=0\n#TitleBar=1\n#Header=1\n"
                             "#SortColumn=1\n#OutFormat=%0 - %1\n0111|Gabona\n"),
              QStringLiteral("teaor.lst"), 39);
    ASSERT_TRUE(m_config->GetListDefinition(columns, list, 39));
    EXPECT_EQ(list.m_TableName, QStringLiteral("teaor25"));
    // "x" is no number, so the count is taken from the two column names.
    EXPECT_EQ(list.m_Columns, 2);
    EXPECT_FALSE(list.m_SortBy);
    EXPECT_FALSE(list.m_EditCtrl);
    EXPECT_TRUE(list.m_TitleBar);
    EXPECT_TRUE(list.m_Header);
    EXPECT_EQ(list.m_SortColumn, 1);
    EXPECT_EQ(list.m_OutFormat, QStringLiteral("%0 - %1"));

    // Two lists with one table name share the data table.
    ParseList(QStringLiteral("#ColumnName=Kód,Név\n1|A\n"), QStringLiteral("kozos.lst"), 3);
    ParseList(QStringLiteral("#ColumnName=Kód,Név\n2|B\n3|C\n"), QStringLiteral("kozos.txt"), 4);
    sql::Table shared;
    ASSERT_TRUE(m_config->GetListTable(shared, columns, 4));
    // "kozos.lst" and "kozos.txt" both give the table name "kozos". One row from the first and two
    // from the second make three, seen here through list 4.
    EXPECT_EQ(shared.totalRecordCount(), 3);

    // Hand-made rows: fewer column rows than Columns is "not found".
    CListDefinitionTbl manual(Db());
    manual.ClearRow();
    manual.m_FileType = 30;
    manual.m_TableName = QStringLiteral("kezi");
    manual.m_Columns = 3;
    ASSERT_TRUE(manual.AddRow());
    // Not one of the three promised column rows exists. A success here would let a caller that
    // counts up to m_Columns read past the rows.
    EXPECT_FALSE(m_config->GetListDefinition(columns, list, 30));
}

TEST_F(ConfigLists, TreeDefinitions)
{
    // The header cases: a doubled "#" is accepted, #Xml cannot replace the XML built from the
    // items, and an unknown keyword is passed over. Leading tabs give an item's level; leading
    // blanks do not count, so the last item is on level 0.
    CConfig::ParseTreeDefinition(*m_config,
                                 Utf16(QStringLiteral("##Caption=Bíróságok\n#OutLevel=1\n#Xml=ignored\n#Other=1\n"
                                                      "Fővárosi Törvényszék\n\t\tPesti Központi Kerületi Bíróság\n"
                                                      "\tBudai\n  Győri Törvényszék   \n\n")),
                                 QStringLiteral("birosag.fa.tree"), 6);
    CTreeDefinitionTbl tree(Db());
    ASSERT_TRUE(tree.open(sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(6))));
    ASSERT_EQ(tree.recordCount(), 1);
    tree.getRecord(0);
    EXPECT_EQ(tree.m_TableName, QStringLiteral("birosag.fa"));
    EXPECT_EQ(tree.m_Caption, QStringLiteral("Bíróságok"));
    EXPECT_EQ(tree.m_OutLevel, 1);
    EXPECT_FALSE(tree.m_Xml.contains(u'\n'));

    XMLNode* root = nullptr;
    ASSERT_EQ(XMLTree::Shared().Parse(tree.m_Xml, root), 0) << tree.m_Xml.toStdString();
    // Parse hands over the root as a plain pointer; the owner frees it even when an assertion
    // below ends the test early.
    std::unique_ptr<XMLNode> owner(root);
    EXPECT_EQ(root->GetName(), QStringLiteral("birosag.fa"));
    // Levels 0, 2: the second item goes one level down only. The current level is then 2, so
    // the level-1 item after it climbs one parent from there: back to the root.
    ASSERT_EQ(root->GetChildCount(), 3);
    const XMLNode* first = root->GetChild(0);
    // Item texts become element names, so they are URL-encoded; "Budai" needs no encoding and
    // stays as it is.
    EXPECT_EQ(first->GetName(), UrlEncode(QStringLiteral("Fővárosi Törvényszék"), true));
    ASSERT_EQ(first->GetChildCount(), 1);
    EXPECT_EQ(first->GetChild(0)->GetName(), UrlEncode(QStringLiteral("Pesti Központi Kerületi Bíróság"), true));
    EXPECT_EQ(root->GetChild(1)->GetName(), QStringLiteral("Budai"));
    EXPECT_EQ(root->GetChild(2)->GetName(), UrlEncode(QStringLiteral("Győri Törvényszék"), true));
}

TEST_F(ConfigLists, DeepTreeNeedsNoRecursion)
{
    QString text;
    // Item i is indented by i tabs, so each one is the child of the one before and the tree is
    // 4000 levels deep.
    for (int i = 0; i < 4000; ++i)
        text += QString(i, u'\t') + QStringLiteral("n%1\n").arg(i);
    CConfig::ParseTreeDefinition(*m_config, Utf16(text), QStringLiteral("deep.tree"), 33);
    CTreeDefinitionTbl tree(Db());
    ASSERT_TRUE(tree.open(sql::Filter::Equals(QStringLiteral("FileType"), std::int64_t(33))));
    ASSERT_EQ(tree.recordCount(), 1);
    tree.getRecord(0);
    EXPECT_TRUE(tree.m_Xml.startsWith(QStringLiteral("<deep><n0><n1>")));
    // Only the innermost item has no child and closes itself; a second "/>" would mean that the
    // chain broke somewhere.
    EXPECT_EQ(tree.m_Xml.count(QStringLiteral("/>")), 1);
}
