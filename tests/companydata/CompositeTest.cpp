// Composite items: binding, choice selectors, address assignment and the representative list.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgComposite.h"
#include "patterns/CTagoltcimParts.h"
#include "tests/companydata/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tamrel;
using modeltest::CTestNode;
using modeltest::Written;

// All identifiers keep their values throughout and only the selector changes, so the test shows
// that unchosen ones are withheld by the writer and not cleared. Values outside the known choices,
// such as -1 and 7, write none of them.
TEST(CompositeTest, PersonWritesOnlyTheChosenTaxIdentifier)
{
    CTestNode owner;
    cgSzemelymutato person;
    // The second argument is the always-write flag. It is why the mother's name appears as an
    // empty element although it was never set.
    person.Bind(&owner, true);
    person.nev.SetValue(u"Kiss Anna"_s, true);
    person.adoazonositoJel.SetValue(u"8123456789"_s, true);
    person.kulfoldiAdoazonositoJel.SetValue(u"DE123"_s, true);

    const QString head = u"<szm:Személymutató>\n <nev:Név>Kiss Anna</nev:Név>\n <anev:AnyjaNeve/>\n"_s;
    const QString tail = u"</szm:Személymutató>\n"_s;
    struct Case { int choice; QString middle; };
    const Case cases[] = {
        {-1, QString()},
        {0, u" <aj:AdóazonosítóJel>8123456789</aj:AdóazonosítóJel>\n"_s},
        {1, u" <szm:KülföldiAdóazonosítóJel>DE123</szm:KülföldiAdóazonosítóJel>\n"_s},   // country unset
        {2, QString()},   // no-tax-number flag never set: not written
        {7, QString()},
    };
    for (const Case& c : cases) {
        person.choice = c.choice;
        EXPECT_EQ(Written(person), head + c.middle + tail) << c.choice;
    }
    // The flag item writes "true" for index 0. This must come after the loop, whose row for choice
    // 2 relies on the flag being unset; the loop leaves the selector at 7, so it is set again
    // below.
    person.nincsAdoazonositoJel.SetIndex(0);
    person.choice = 2;
    EXPECT_EQ(Written(person), head + u" <naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel>\n"_s + tail);
}

// Identification and tax number have separate selectors. With idChoice 2 the foreign number and
// its authority are written and the domestic number is withheld, although it has a value; with
// taxChoice still unset no tax number appears.
TEST(CompositeTest, CompanyIdentifierChoices)
{
    CTestNode owner;
    cgCegAzonosito company;
    company.Bind(&owner, true);
    company.cegjegyzekszam.SetValue(u"0109123456"_s, true);
    company.kulfoldiNyilvantartasiSzam.SetValue(u"HRB 1"_s, true);
    company.kulfoldiNyilvantartoHatosagNeve.SetValue(u"Amtsgericht"_s, true);
    company.idChoice = 2;
    const QString written = Written(company);
    // Compared in full because the order of elements is part of the format. Of the untouched
    // address only the locality is written empty, even under the always-write flag.
    EXPECT_EQ(written,
              u"<ca:CégAzonosító>\n"
              u" <kny:KülföldiNyilvántartásiSzám>HRB 1</kny:KülföldiNyilvántartásiSzám>\n"
              u" <kny:KülföldiNyilvántartóHatóságNeve>Amtsgericht</kny:KülföldiNyilvántartóHatóságNeve>\n"
              u" <nev:Név/>\n"
              u" <tc:TagoltCím>\n"
              u"  <tc:Hely/>\n"
              u" </tc:TagoltCím>\n"
              u"</ca:CégAzonosító>\n"_s);
    company.idChoice = 0;
    company.taxChoice = 0;
    company.adoszam.SetValue(u"12345678-2-41"_s, true);
    EXPECT_TRUE(Written(company).contains(u"<cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>\n"_s));
    // Checks the end of the text, since the tax number has to follow the name and the address as
    // the last element.
    EXPECT_TRUE(Written(company).endsWith(u" <ca:Adószám>12345678-2-41</ca:Adószám>\n</ca:CégAzonosító>\n"_s));
}

// An untouched address bound without the always-write flag writes nothing, while an assigned one
// writes all its items, including the five that received no text.
TEST(CompositeTest, AddressAssignmentWritesAllElevenItems)
{
    CTestNode owner;
    owner.Bind(u"o:Tulaj"_s, nullptr, false);
    cgTagoltCim address;
    address.Bind(&owner, false);
    EXPECT_EQ(Written(address), QString());

    CTagoltcimParts parts;
    parts.Irsz = u"1051"_s;
    parts.Hely = u"Budapest"_s;
    parts.Ker = u"V."_s;
    parts.Terulet = u"Nádor"_s;
    parts.Jelleg = u"utca"_s;
    parts.Hsz = u"7"_s;
    // Assign stores and marks each item, even an empty one: the country has hasData set and an
    // empty value. That mark also climbs to the owner, which had no data of its own.
    EXPECT_TRUE(address.Assign(parts));
    EXPECT_TRUE(owner.hasData);
    EXPECT_TRUE(address.orszag.hasData);
    EXPECT_EQ(address.orszag.value, QString());
    // The second argument is the starting indent, so the address sits one space in and its items
    // two.
    EXPECT_EQ(Written(address, u" "_s),
              u" <tc:TagoltCím>\n"
              u"  <orszag:Ország/>\n"
              u"  <tc:Irsz>1051</tc:Irsz>\n"
              u"  <tc:Hely>Budapest</tc:Hely>\n"
              u"  <tc:Ker>V.</tc:Ker>\n"
              u"  <tc:Terület>Nádor</tc:Terület>\n"
              u"  <tc:Jelleg>utca</tc:Jelleg>\n"
              u"  <tc:Hsz>7</tc:Hsz>\n"
              u"  <tc:Épület/>\n"
              u"  <tc:Lépcsőház/>\n"
              u"  <tc:Szint/>\n"
              u"  <tc:Ajtó/>\n"
              u" </tc:TagoltCím>\n"_s);
}

TEST(CompositeTest, PledgorWithoutChoiceIsAnEmptyPair)
{
    // A typed variable makes the argument a cgRovat pointer, where a bare nullptr would carry no
    // type to choose a Bind by.
    cgRovat* none = nullptr;
    cgUzletreszenJelzalogAlrovat alrovat;
    alrovat.Bind(none, false);
    EXPECT_EQ(alrovat.zalogkotelezett.name, u"r0209:Zálogkötelezett"_s);
    EXPECT_EQ(alrovat.zalogjogosult.name, u"r0209:Zálogjogosult"_s);
    // With no choice the element still appears, as an opening and closing pair and not in the
    // short "/>" form. Setting the choice adds only the chosen subject between the two.
    EXPECT_EQ(Written(alrovat.zalogkotelezett), u"<r0209:Zálogkötelezett>\n</r0209:Zálogkötelezett>\n"_s);
    alrovat.zalogkotelezett.choice = 1;
    EXPECT_TRUE(Written(alrovat.zalogkotelezett).contains(u" <cm:Cégmutató>\n"_s));
    EXPECT_FALSE(Written(alrovat.zalogkotelezett).contains(u"tsz:"_s));
}

// The list owns a growing number of entries that share one element name, so only their order tells
// them apart. Each added entry is returned by reference to be filled in, already bound to the list
// as its parent.
TEST(CompositeTest, MinorsRepresentativesInInsertionOrder)
{
    CTestNode owner;
    cgKiskoruKepviseloje list;
    list.Bind(&owner, false);
    EXPECT_EQ(Written(list), QString());
    list.alwaysWrite = true;
    EXPECT_EQ(Written(list), u"<szat:KiskorúKépviselője>\n</szat:KiskorúKépviselője>\n"_s);

    list.AddKepviseloAdatai().nev.SetValue(u"Első"_s, true);
    auto& second = list.AddKepviseloAdatai();
    second.nev.SetValue(u"Második"_s, true);
    EXPECT_EQ(second.parent, &list);
    EXPECT_EQ(second.name, u"szat:KépviselőAdatai"_s);
    EXPECT_TRUE(second.alwaysWrite);
    const QString written = Written(list);
    const auto first = written.indexOf(u"<nev:Név>Első</nev:Név>"_s);
    const auto next = written.indexOf(u"<nev:Név>Második</nev:Név>"_s);
    // Needed beside the next check: indexOf gives -1 for a missing text, and a missing first entry
    // would otherwise still satisfy "next is greater than first".
    EXPECT_GE(first, 0);
    EXPECT_GT(next, first);
    EXPECT_EQ(written.count(u"<szat:KépviselőAdatai>"_s), 2);
}

// The flag reaches the children at binding, but the choice still outranks it: with no choice made,
// children marked as always written are left out and only the outer pair remains.
TEST(CompositeTest, OfficeBindsItsChildrenWithTheOwnersFlag)
{
    CTestNode owner;
    cgTisztseg office;
    office.Bind(&owner, true);
    EXPECT_TRUE(office.vezetoTisztsegviselo.alwaysWrite);
    EXPECT_TRUE(office.tisztseg.alwaysWrite);
    EXPECT_EQ(Written(office), u"<tisztseg:Tisztség>\n</tisztseg:Tisztség>\n"_s);
    office.choice = 1;
    EXPECT_EQ(Written(office), u"<tisztseg:Tisztség>\n <tisztseg:Tisztségviselő/>\n</tisztseg:Tisztség>\n"_s);
    office.tisztsegviselo.SetText(u"Cégvezető"_s);
    // The text set as "Cégvezető" is written as "cégvezető", so the item does not keep the capital
    // it was given.
    EXPECT_EQ(Written(office), u"<tisztseg:Tisztség>\n <tisztseg:Tisztségviselő>cégvezető</tisztseg:Tisztségviselő>\n</tisztseg:Tisztség>\n"_s);
}

// The selector alone decides which subject is written: choice 1 outputs the company and choice 0
// the person even though neither was filled in, and an unset choice outputs neither.
TEST(CompositeTest, MemberSubsectionsWriteThePersonOrTheCompany)
{
    cgKozkeresetiTarsasagTagjaiAlrovat alrovat;
    cgRovat* none = nullptr;
    alrovat.Bind(none, false);
    // Stored without marking, so the number does not by itself cause the subsection to be written;
    // it shows up as an attribute once something else does.
    alrovat.sorszam.SetValue(u"1"_s, false);
    // This is the value that marks the subsection. Index 0 stands for "nem" here, while for the
    // no-tax-number flag it stands for "true": the meaning of an index belongs to the item.
    alrovat.bizalmiVagyonkezelo.SetIndex(0);

    EXPECT_EQ(Written(alrovat), u"<Alrovat sorszám=\"1\">\n <bv:BizalmiVagyonkezelő>nem</bv:BizalmiVagyonkezelő>\n</Alrovat>\n"_s);
    alrovat.choice = 1;
    const QString company = Written(alrovat);
    EXPECT_TRUE(company.contains(u" <cm:Cégmutató>\n"_s));
    EXPECT_FALSE(company.contains(u"tsz:TermészetesSzemély"_s));
    alrovat.choice = 0;
    const QString person = Written(alrovat);
    EXPECT_TRUE(person.contains(u" <tsz:TermészetesSzemély>\n"_s));
    EXPECT_FALSE(person.contains(u"cm:Cégmutató"_s));

    // "r13:Alrovat" has no selector: the person always, the company when marked.
    cgKepviseletreJogosultakAlrovat representative;
    representative.Bind(none, true);
    EXPECT_TRUE(Written(representative).contains(u"tsz:TermészetesSzemély"_s));
    EXPECT_FALSE(Written(representative).contains(u"cm:Cégmutató"_s));
    representative.cegmutato.cegAzonosito.nev.SetValue(u"Cég"_s, true);
    EXPECT_TRUE(Written(representative).contains(u"cm:Cégmutató"_s));
}

// Values are set in a different order from the one expected in the output, so the sequence must
// come from the writer. The change date belongs after the legal relationship and before the
// trustee flag.
TEST(CompositeTest, KftMemberOrderKeepsTheChangeDateInside)
{
    cgKftTagokAdataiAlrovat alrovat;
    cgRovat* none = nullptr;
    alrovat.Bind(none, false);
    alrovat.szavazatiJogMerteke.SetText(u"egyedüli"_s);
    alrovat.kozosKepviselo.SetIndex(1);
    alrovat.jogviszony.kezdete.SetDate(u"2010.01.01"_s);
    alrovat.valtozasIdopontja.SetDate(u"2011.02.03"_s);
    alrovat.bizalmiVagyonkezelo.SetIndex(0);
    alrovat.choice = 0;
    const QString written = Written(alrovat);
    const QStringList order = {u"szjm:SzavazatiJogMértéke"_s, u"tsz:TermészetesSzemély"_s,
                               u"r0109:KözösKépviselő"_s, u"jv:Jogviszony"_s, u"vi:VáltozásIdőpontja"_s,
                               u"bv:BizalmiVagyonkezelő"_s};
    // Starting at -1 makes a missing first element fail as well, because indexOf then returns -1,
    // which is not greater. Searching for "<" plus the name finds opening tags and skips closing
    // ones.
    qsizetype last = -1;
    for (const QString& element : order) {
        const qsizetype at = written.indexOf(u'<' + element);
        EXPECT_GT(at, last) << element.toStdString();
        last = at;
    }
}
