// Sections reading the "a:" vocabulary: which entries are in force, how they are numbered and
// ordered, and that every section class has a reader for its subsections.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgReadAxml.h"
#include "tests/companydata/AxmlTestSupport.h"
#include "tests/companydata/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace tamrel;
using axmltest::El;
using axmltest::Fixture;
using axmltest::Nil;
using axmltest::Section;

namespace {

// "sorszám" and "nev:Név" of each subsection of the company-name section, in order.
std::vector<std::pair<QString, QString>> Names(const cgRovat& rovat)
{
    std::vector<std::pair<QString, QString>> out;
    for (const auto& alrovat : rovat.alrovats)
        out.emplace_back(alrovat->sorszam.value, dynamic_cast<const cgCegnevAlrovat&>(*alrovat).nev.value);
    return out;
}

} // namespace

TEST(AxmlSectionTest, OnlyEntriesInForceBecomeSubsections)
{
    Fixture f;
    cgRovat& rovat = f.Rovat(u"2"_s);
    auto section = Section({
        El(u"a:Nev"_s, u"Nil vége"_s) + Nil(u"a:HatalyossagVege"_s),
        El(u"a:Nev"_s, u"Lejárt"_s) + El(u"a:HatalyossagVege"_s, u"2010-01-01"_s),
        El(u"a:Nev"_s, u"Nincs vége"_s),
        // A nil marker with another value still means "no end of validity".
        El(u"a:Nev"_s, u"Hamis nil"_s) + u"<a:HatalyossagVege i:nil=\"false\"/>"_s,
    });
    EXPECT_TRUE(ReadCompanyDataXml(rovat, section.get()));
    using P = std::pair<QString, QString>;
    EXPECT_EQ(Names(rovat), (std::vector<P>{{u""_s, u"Nil vége"_s}, {u""_s, u"Nincs vége"_s},
                                            {u""_s, u"Hamis nil"_s}}));
}

TEST(AxmlSectionTest, UnnumberedFirstInDocumentOrderThenAscendingNumbers)
{
    Fixture f;
    cgRovat& rovat = f.Rovat(u"2"_s);
    auto section = Section({
        El(u"a:Alrovat"_s, u"3"_s) + El(u"a:Nev"_s, u"C"_s),
        El(u"a:Nev"_s, u"nincs szám"_s),
        El(u"a:Alrovat"_s, u"1"_s) + El(u"a:Nev"_s, u"A"_s),
        El(u"a:Alrovat"_s, u"0"_s) + El(u"a:Nev"_s, u"nulla"_s),
        El(u"a:Alrovat"_s, u"2"_s) + El(u"a:Nev"_s, u"B első"_s),
        El(u"a:Alrovat"_s, u"x"_s) + El(u"a:Nev"_s, u"betű"_s),
        El(u"a:Alrovat"_s, u"2"_s) + El(u"a:Nev"_s, u"B második"_s),
        Nil(u"a:Alrovat"_s) + El(u"a:Nev"_s, u"nil szám"_s),
    });
    ReadCompanyDataXml(rovat, section.get());
    using P = std::pair<QString, QString>;
    EXPECT_EQ(Names(rovat), (std::vector<P>{{u""_s, u"nincs szám"_s},
                                            {u"0"_s, u"nulla"_s},
                                            {u"x"_s, u"betű"_s},
                                            {u""_s, u"nil szám"_s},
                                            {u"1"_s, u"A"_s},
                                            {u"2"_s, u"B második"_s},
                                            {u"3"_s, u"C"_s}}));
    // The number is stored without marking: it alone writes nothing.
    Fixture g;
    cgRovat& empty = g.Rovat(u"2"_s);
    auto onlyNumber = Section({El(u"a:Alrovat"_s, u"4"_s)});
    ReadCompanyDataXml(empty, onlyNumber.get());
    ASSERT_EQ(empty.alrovats.size(), 1u);
    EXPECT_EQ(empty.alrovats[0]->sorszam.value, u"4"_s);
    EXPECT_FALSE(empty.hasData);
    EXPECT_TRUE(modeltest::Written(empty).isEmpty());
}

TEST(AxmlSectionTest, FalseAnswersDoNotStopTheNumberedEntries)
{
    // The share-transfer subsection of "10(20)" always answers false; every entry is still read.
    Fixture f;
    cgRovat& rovat = f.Rovat(u"10(20)"_s);
    auto section = Section({
        El(u"a:Alrovat"_s, u"2"_s) + Nil(u"a:Korlatozas"_s) + El(u"a:KorlatozasNem"_s, u"1"_s),
        El(u"a:Alrovat"_s, u"1"_s) + El(u"a:Korlatozas"_s, u"1"_s),
        El(u"a:Alrovat"_s, u"3"_s) + El(u"a:Korlatozas"_s, u"1"_s),
    });
    EXPECT_TRUE(ReadCompanyDataXml(rovat, section.get()));
    ASSERT_EQ(rovat.alrovats.size(), 3u);
    std::vector<int> indexes;
    for (const auto& alrovat : rovat.alrovats)
        indexes.push_back(dynamic_cast<const cgReszvenyAtruhazasAlrovat&>(*alrovat).korlatozas.index);
    EXPECT_EQ(indexes, (std::vector<int>{1, 0, 1}));
}

TEST(AxmlSectionTest, NullElementsTextAndRepeatedReadsAreHandled)
{
    Fixture f;
    cgRovat& rovat = f.Rovat(u"2"_s);
    EXPECT_TRUE(ReadCompanyDataXml(rovat, nullptr));
    EXPECT_FALSE(ReadCompanyDataXml(static_cast<cgTag&>(rovat), nullptr));
    EXPECT_TRUE(rovat.alrovats.empty());

    // Text between entries is not an entry; reading twice appends.
    auto section = axmltest::Parse(u"<a:Rovat>szöveg<a:Elem><a:Nev>X</a:Nev></a:Elem>még</a:Rovat>"_s);
    ReadCompanyDataXml(rovat, section.get());
    ReadCompanyDataXml(static_cast<cgTag&>(rovat), section.get());
    EXPECT_EQ(rovat.alrovats.size(), 2u);
}

TEST(AxmlSectionTest, EverySectionReadsARichEntry)
{
    // One entry carrying elements of many subsection kinds goes into each of the 70 sections:
    // every subsection class has a reader, none trips over elements meant for another.
    const QString cim = El(u"a:Helyseg"_s, u"Budapest"_s) + El(u"a:Iranyitoszam"_s, u"1011"_s);
    const QString rich =
        El(u"a:Alrovat"_s, u"1"_s) + El(u"a:Nev"_s, u"Név"_s) + El(u"a:Cim"_s, cim) +
        El(u"a:Datum"_s, u"2012-03-05"_s) + El(u"a:Szam"_s, u"1000"_s) + El(u"a:Penz"_s, u"HUF"_s) +
        El(u"a:SzemelyNev"_s, u"Kiss Anna"_s) + El(u"a:TagCegNev"_s, u"Tag Kft."_s) +
        El(u"a:SzemelyCim"_s, cim) + El(u"a:TagElemCim"_s, cim) + El(u"a:Tisztseg"_s, u"ügyvezető"_s) +
        El(u"a:TagsagKezdete"_s, u"2010-01-01"_s) + El(u"a:Darabszam"_s, u"10"_s) +
        El(u"a:ForduloNap"_s, u"12.31."_s) + El(u"a:Korlatozas"_s, u"1"_s) +
        El(u"a:Hirdetmeny"_s, u"1"_s) + El(u"a:Igazgatosag"_s, u"1"_s) +
        El(u"a:TorvenyesKepviseloSzemelyNev"_s, u"Kiss Béla"_s) +
        El(u"a:MegbizottCegNev"_s, u"Megbízott Kft."_s) + El(u"a:BirosagJelzoszama"_s, u"12"_s);

    Fixture f;
    ASSERT_EQ(f.root.request.rovatByNumber.size(), 70u);
    for (const auto& [number, rovat] : f.root.request.rovatByNumber) {
        SCOPED_TRACE(number.toStdString());
        EXPECT_TRUE(HasCompanyDataXmlReader(*rovat->CreateAlrovat()));
        auto section = Section({rich});
        EXPECT_TRUE(ReadCompanyDataXml(*rovat, section.get()));
        ASSERT_EQ(rovat->alrovats.size(), 1u);
        EXPECT_EQ(rovat->alrovats[0]->sorszam.value, u"1"_s);
    }
    // Subsections that read nothing answer false and leave their section unwritten.
    EXPECT_FALSE(f.Rovat(u"3(12)"_s).hasData);
    EXPECT_TRUE(f.Rovat(u"13"_s).hasData);
}
