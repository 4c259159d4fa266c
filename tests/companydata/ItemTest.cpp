// Items, dates and enumerations: values, has-data marking up the tree, paths and leaf writing.

#include "companydata/cgNyomtatvany.h"
#include "companydata/cgAlrovatok.h"
#include "tests/companydata/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tamrel;
using modeltest::CTestNode;

namespace {

// A little chain root -> middle -> item, to watch the marking climb.
struct CChain
{
    CTestNode root;
    CTestNode middle;
    cgItem item;
    // Each Bind gives a node its name, its parent and its always-write flag. The parents are
    // addresses of sibling members, so the chain is built and used in place.
    CChain()
    {
        root.Bind(u"ny:Gyökér"_s, nullptr, false);
        middle.Bind(u"k:Közép"_s, &root, false);
        item.Bind(u"nev:Név"_s, &middle, false);
    }
};

// Mode 0 asks for the element form with indent and line end, mode 1 for the attribute form with a
// leading space; other modes write nothing.
QString Leaf(const cgItem& item, int mode)
{
    QString out;
    QTextStream stream(&out);
    item.WriteTag(stream, u"  "_s, mode);
    stream.flush();
    return out;
}

} // namespace

TEST(cgItemTest, MarkingClimbsToTheRootOnlyWhenAsked)
{
    CChain chain;
    EXPECT_FALSE(chain.item.hasData);
    EXPECT_EQ(Leaf(chain.item, 0), QString());   // never set, not always-write: not written

    // The second argument decides on marking. With false the text is stored, but neither the item
    // nor its ancestors learn of it, so a caller that wants the surrounding elements written must
    // mark something below them.
    chain.item.SetValue(u"Kovács Kft."_s, false);
    EXPECT_EQ(chain.item.value, u"Kovács Kft."_s);
    EXPECT_FALSE(chain.item.hasData);
    EXPECT_FALSE(chain.middle.hasData);
    EXPECT_FALSE(chain.root.hasData);
    // A value set without marking is still written as a leaf.
    EXPECT_EQ(Leaf(chain.item, 0), u"  <nev:Név>Kovács Kft.</nev:Név>\n"_s);

    // The integer form stores the number as decimal text and marks by default; this single call
    // sets the flag on all three levels.
    chain.item.SetValue(-5);
    EXPECT_EQ(chain.item.value, u"-5"_s);
    EXPECT_TRUE(chain.item.hasData);
    EXPECT_TRUE(chain.middle.hasData);
    EXPECT_TRUE(chain.root.hasData);
}

TEST(cgItemTest, MarkingGoesPastTheSectionToTheDocumentRoot)
{
    cgNyomtatvany root;
    cgRovat& section = root.request.altalanosAdatok.cegnev;
    // CreateAlrovat hands over a new subsection and AppendAlrovat returns a reference to it inside
    // the section. The cast holds because this section creates cgCegnevAlrovat objects.
    auto& alrovat = static_cast<cgCegnevAlrovat&>(section.AppendAlrovat(section.CreateAlrovat()));
    // A new subsection has no name and no parent. It must be bound before values are set, or a
    // mark would have no way up to the section.
    alrovat.Bind(&section, false);
    // Appending and binding alone mark nothing; only a value does.
    EXPECT_FALSE(root.hasData);

    alrovat.nev.SetValue(u"Példa Kft."_s, true);
    for (const cgTag* node : {static_cast<const cgTag*>(&alrovat), static_cast<const cgTag*>(&section),
                              static_cast<const cgTag*>(&root.request.altalanosAdatok),
                              static_cast<const cgTag*>(&root.request), static_cast<const cgTag*>(&root)})
        EXPECT_TRUE(node->hasData) << node->name.toStdString();
    // Marks climb through ancestors only, so the sibling group stays unmarked and is left out of
    // the document.
    EXPECT_FALSE(root.request.cegformatolFuggoAdatok.hasData);
}

TEST(cgItemTest, LeafWritingForms)
{
    CTestNode owner;
    cgItem item;
    // The last argument, true, is the always-write flag; the chain above binds with false, which
    // is why its unset item wrote nothing.
    item.Bind(u"r2:Név"_s, &owner, true);
    EXPECT_EQ(Leaf(item, 0), u"  <r2:Név/>\n"_s);     // always-write, empty: empty element
    EXPECT_EQ(Leaf(item, 1), QString());               // attributes need a value
    // The text contains all five characters that XML reserves; both the element form and the
    // attribute form must escape each of them.
    item.SetValue(u"A & B <C> \"D\" 'E'"_s, false);
    EXPECT_EQ(Leaf(item, 0), u"  <r2:Név>A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;</r2:Név>\n"_s);
    EXPECT_EQ(Leaf(item, 1), u" r2:Név=\"A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;\""_s);
    EXPECT_EQ(Leaf(item, 2), QString());
    EXPECT_EQ(Leaf(item, -1), QString());
}

TEST(cgDateTest, StoresParsedDatesAndIgnoresTheRest)
{
    CChain chain;
    cgDate date;
    date.Bind(u"vi:VáltozásIdőpontja"_s, &chain.middle, false);

    // An empty text and an unreadable one are both ignored: no value, no mark, no error to the
    // caller.
    date.SetDate(QString());
    EXPECT_EQ(date.value, QString());
    EXPECT_FALSE(date.hasData);
    date.SetDate(u"nem dátum"_s);
    EXPECT_EQ(date.value, QString());
    EXPECT_FALSE(chain.root.hasData);

    // Dates are stored in year-month-day form with hyphens whatever the input form was, and a
    // successful parse marks the chain.
    date.SetDate(u"2012.03.05"_s);
    EXPECT_EQ(date.value, u"2012-03-05"_s);
    EXPECT_TRUE(chain.root.hasData);

    // The time part is dropped and the new date replaces the earlier one.
    date.SetDate(u"2001-12-31T00:00:00"_s);
    EXPECT_EQ(date.value, u"2001-12-31"_s);
    date.SetDate(u"szemét"_s);                       // a bad text leaves the last date alone
    EXPECT_EQ(date.value, u"2001-12-31"_s);
    date.SetDate(u"2012.02.30"_s);                   // recognised, but no such day: ignored
    EXPECT_EQ(date.value, u"2001-12-31"_s);
}

TEST(cgEnumTest, SetIndexInsideAndOutsideTheTable)
{
    // The table has two values, so 2 is the first index past its end; any index outside is stored
    // as -1 with an empty value.
    struct Case { int index; int expectedIndex; QString expectedValue; };
    const Case cases[] = {
        {0, 0, u"nem"_s}, {1, 1, u"igen"_s}, {2, -1, QString()}, {-1, -1, QString()}, {1000, -1, QString()},
    };
    for (const Case& c : cases) {
        CChain chain;
        cgEnumBool flag;
        flag.Bind(u"Törölve"_s, &chain.middle, false);
        flag.SetIndex(c.index);
        EXPECT_EQ(flag.index, c.expectedIndex) << c.index;
        EXPECT_EQ(flag.value, c.expectedValue) << c.index;
        // Also an index outside the table marks data: the element is then written empty.
        EXPECT_TRUE(flag.hasData) << c.index;
        EXPECT_TRUE(chain.root.hasData) << c.index;
    }

    // Table indexes start at 0, so index 11 is the twelfth month, "12". Passing a month number as
    // the index would be off by one.
    cgEnum month(MonthValues);
    month.SetValue(11);                                 // SetValue (int) is SetIndex
    EXPECT_EQ(month.value, u"12"_s);
    month.SetValue(u"szabad szöveg"_s, false);          // the text form leaves index alone
    EXPECT_EQ(month.value, u"szabad szöveg"_s);
    EXPECT_EQ(month.index, 11);
}

TEST(cgEnumTest, SetTextPicksTheValue)
{
    struct Case
    {
        // Points to one of the shared tables, so each row can test another table through the same
        // cgEnum class.
        const cgEnumTable* table;
        QString text;
        int index;
        QString value;
    };
    // The value stored is the table's own spelling, not the input: "IGEN" gives "igen". Indexes
    // belong to one table only: "igazgatóság" is 0 in the first management table and 1 in the EuRt
    // one. A text holding "egyszemélyes igazgatóság" must give 2 although it also contains the
    // word for 0.
    const Case cases[] = {
        // Whole-value comparison, case ignored.
        {&BoolValues, u"IGEN"_s, 1, u"igen"_s},
        {&BoolValues, u"Nem"_s, 0, u"nem"_s},
        {&BoolValues, u"i"_s, -1, QString()},
        {&BoolValues, QString(), -1, QString()},
        {&NyelvValues, u"MAGYAR"_s, 13, u"magyar"_s},
        {&DayValues, u"31"_s, 30, u"31"_s},
        {&DayValues, u"1"_s, -1, QString()},
        {&KepviseletModjaValues, u"Együttes"_s, 1, u"együttes"_s},
        // Recognisers, in table order, anywhere in the text.
        {&UgyvezetesTipusaValues, u"egyszemélyes igazgatóság"_s, 2, u"egyszemélyes igazgatóság"_s},
        {&UgyvezetesTipusaValues, u"Igazgatóság"_s, 0, u"igazgatóság"_s},
        {&UgyvezetesTipusaValues, u"az igazgatótanács dönt"_s, 1, u"igazgatótanács"_s},
        {&EuRtUgyvezetesTipusaValues, u"igazgatótanács"_s, 0, u"igazgatótanács"_s},
        {&EuRtUgyvezetesTipusaValues, u"igazgatóság"_s, 1, u"igazgatóság"_s},
        {&EuRtUgyvezetesTipusaValues, u"EGYSZEMÉLYES"_s, 2, u"egyszemélyes igazgatóság"_s},
        {&VizgazdalkodasiTarsulatTipusaValues, u"Vizitársulat"_s, 0, u"Vízitársulat"_s},
        {&VizgazdalkodasiTarsulatTipusaValues, u"Víziközmű-társulat"_s, 1, u"Víziközmű-társulat"_s},
        {&SzavazatiJogValues, u"meghaladja az 50%-ot"_s, 0,
         u"A szavazati jog mértéke meghaladja az 50%-ot"_s},
        {&SzavazatiJogValues, u"egyedüli részvényes"_s, 2, u"A részvényes egyedüli részvényes"_s},
        {&AnyavallalatValues, u"konszolidált beszámolót készítő anyavállalat"_s, 0,
         u"A cég összevont (konszolidált) éves beszámolót készítő anyavállalat"_s},
        {&AnyavallalatValues, u"leányvállalat"_s, -1, QString()},
        {&LeanyvallalatValues, u"Leányvállalat"_s, 0,
         u"A cég összevont (konszolidált) éves beszámolóba bevont leányvállalat"_s},
        {&SzavazatiJogValues, QString(), -1, QString()},
    };
    for (const Case& c : cases) {
        // A new chain for each row keeps marks from one row out of the next, since marks are never
        // taken back.
        CChain chain;
        cgEnum item(*c.table);
        item.Bind(u"e:Érték"_s, &chain.middle, false);
        // Run twice: the compiled recognisers come from the cache the second time.
        for (int round = 0; round < 2; ++round) {
            item.SetText(c.text);
            EXPECT_EQ(item.index, c.index) << c.text.toStdString();
            EXPECT_EQ(item.value, c.value) << c.text.toStdString();
            // A text without a match leaves the item unmarked, unlike SetIndex, which marks even
            // for an index outside the table.
            EXPECT_EQ(item.hasData, c.index != -1) << c.text.toStdString();
            EXPECT_EQ(chain.root.hasData, c.index != -1) << c.text.toStdString();
        }
    }
}

TEST(cgEnumTest, NoMatchEmptiesTheValueButKeepsEarlierMarks)
{
    cgEnumBool flag;
    flag.SetText(u"igen"_s);
    ASSERT_TRUE(flag.hasData);
    // The failed match clears index and value, but the mark from "igen" stays, so hasData alone
    // does not prove that a value is present.
    flag.SetText(u"talán"_s);
    EXPECT_EQ(flag.index, -1);
    EXPECT_EQ(flag.value, QString());
    EXPECT_TRUE(flag.hasData);   // nothing is ever unmarked
}

TEST(cgTagTest, PathsStopAtTheSection)
{
    cgNyomtatvany root;
    cgRovat& cegnev = root.request.altalanosAdatok.cegnev;
    // The path starts with the section's own name and leaves out the groups and the request above
    // it.
    EXPECT_EQ(cegnev.rovat.GetPath(), u"r2:Cégnév/rovat"_s);
    EXPECT_EQ(cegnev.GetPath(), u"r2:Cégnév"_s);

    cgRovat& kepviselet = root.request.altalanosAdatok.kepviseletreJogosultak;
    auto& alrovat = static_cast<cgKepviseletreJogosultakAlrovat&>(kepviselet.AppendAlrovat(kepviselet.CreateAlrovat()));
    // Without this Bind the subsection would have neither name nor parent, and the paths below
    // would lose their first parts.
    alrovat.Bind(&kepviselet, false);
    EXPECT_EQ(alrovat.kepviseletModja.GetPath(), u"r13:KépviseletreJogosultak/r13:Alrovat/r13:KépviseletMódja"_s);
    EXPECT_EQ(alrovat.termeszetesSzemely.szemelymutato.lakohely.tagoltCim.hely.GetPath(),
              u"r13:KépviseletreJogosultak/r13:Alrovat/tsz:TermészetesSzemély/szm:Személymutató/"
              u"szm:Lakóhely/tc:TagoltCím/tc:Hely"_s);

    // Outside any section the path runs from the document root.
    EXPECT_EQ(root.request.adatlap.nev.GetPath(), u"ny:Nyomtatvány/vk:VáltozásbejegyzésiKérelem/vk:Adatlap/nev:Név"_s);
    // An item never bound has no name and no parent, so its path is empty.
    cgItem loose;
    EXPECT_EQ(loose.GetPath(), QString());
}
