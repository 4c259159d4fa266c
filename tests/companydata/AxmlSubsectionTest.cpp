// Subsections reading their entries in the "a:" vocabulary: plain values, flags tested for
// presence, choices between elements, members with their subject, shares and bonds.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgReadAxml.h"
#include "tests/companydata/AxmlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tamrel;
using axmltest::El;
using axmltest::Entry;
using axmltest::Fixture;
using axmltest::Nil;

// Each row pairs a section and a one-element entry with an accessor for the item that should
// receive it. One loop then proves two things per row: the text arrives and marks both the item
// and its section, and the same element marked nil changes neither. A new plain value needs only a
// new row, as long as its entry stays a single element.
TEST(AxmlSubsectionTest, PlainValuesReachTheirItems)
{
    struct Case
    {
        QString section;
        QString entry;
        // Returns a reference into the subsection, so the lambdas spell out their return type.
        // Without it a lambda would return a copy, and the reference handed back here would
        // dangle. Each lambda also casts to the concrete class by reference, so a section that
        // creates another class ends in std::bad_cast.
        std::function<const cgItem&(cgAlrovat&)> item;
        QString expected;
    };
    // Carries a time of day on purpose: both rows using it expect "2012-03-05", so the date item
    // must drop the part from "T" on.
    const QString datum = El(u"a:Datum"_s, u"2012-03-05T00:00:00"_s);
    const Case cases[] = {
        {u"2"_s, El(u"a:Nev"_s, u"Példa Kft."_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgCegnevAlrovat&>(a).nev; }, u"Példa Kft."_s},
        {u"1(01)"_s, El(u"a:Nev"_s, u"típus"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgVallalatTipusaAlrovat&>(a).vallalatTipus; },
         u"típus"_s},
        {u"8"_s, datum,
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgAlapitoOkiratKelteAlrovat&>(a).okiratDatuma; },
         u"2012-03-05"_s},
        {u"10"_s, datum,
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgMukodesBefejezeseAlrovat&>(a).befejezesIdeje; },
         u"2012-03-05"_s},
        {u"16"_s, El(u"a:JogelodCegjegyzekszam"_s, u"01-09-123456"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgJogelodAlrovat&>(a).cegjegyzekszam; },
         u"01-09-123456"_s},
        {u"22"_s, El(u"a:JogutodCegNev"_s, u"Utód Zrt."_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgJogutodAlrovat&>(a).jogutodElnevezese; },
         u"Utód Zrt."_s},
        {u"18"_s, El(u"a:KamaraiAzonositoSzam"_s, u"K-12"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgKamaraiTagsagAlrovat&>(a).szamjel; }, u"K-12"_s},
        {u"25"_s, El(u"a:MegszunesElhatarozasanakDatum"_s, u"2020-12-31"_s),
         [](cgAlrovat& a) -> const cgItem& {
             return dynamic_cast<cgJogutodNelkuliMegszunesAlrovat&>(a).elhatarozasDatuma;
         },
         u"2020-12-31"_s},
        {u"26"_s, El(u"a:VegelszamolasVege"_s, u"2021-02-01"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgVegelszamolasAlrovat&>(a).vegelszamolasVege; },
         u"2021-02-01"_s},
        {u"45"_s, El(u"a:KezbesitesiEmail"_s, u"k@pelda.hu"_s),
         [](cgAlrovat& a) -> const cgItem& {
             return dynamic_cast<cgElektronikusElerhetosegAlrovat&>(a).elektronikusKezbesitesiCim;
         },
         u"k@pelda.hu"_s},
        {u"48"_s, El(u"a:TorlesKelte"_s, u"2019-05-06"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgKozhasznusagiFokozatAlrovat&>(a).torlesDatuma; },
         u"2019-05-06"_s},
        {u"56"_s, El(u"a:CégiratNyelve"_s, u"ANGOL"_s),
         [](cgAlrovat& a) -> const cgItem& { return dynamic_cast<cgCegiratokForditasaAlrovat&>(a).cegiratNyelve; },
         u"angol"_s},
        {u"59"_s, El(u"a:HivatalosElektronikusElérhetőség"_s, u"hivatal@pelda.hu"_s),
         [](cgAlrovat& a) -> const cgItem& {
             return dynamic_cast<cgCegHivatalosElektronikusElerhetosegeAlrovat&>(a).hivatalosElektronikusElerhetoseg;
         },
         u"hivatal@pelda.hu"_s},
        {u"1(17)"_s, El(u"a:Cegforma"_s, u"GmbH"_s),
         [](cgAlrovat& a) -> const cgItem& {
             return dynamic_cast<cgKulfoldiVallalkozasFioktelepeAdataiAlrovat&>(a).kulfoldiCegforma;
         },
         u"GmbH"_s},
        {u"2(17)"_s, El(u"a:TagCegNev"_s, u"Registergericht"_s),
         [](cgAlrovat& a) -> const cgItem& {
             // The registering authority's name arrives in "a:TagCegNev", the element that carries
             // a company's name in the member sections, so the same element means different things
             // depending on the section being read.
             return dynamic_cast<cgKulfoldiVallalkozasFioktelepetNyilvantartoHatosagAlrovat&>(a).nev;
         },
         u"Registergericht"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.toStdString());
        // A new request for each row keeps the section's hasData clear beforehand; a shared one
        // could carry a mark from an earlier read and make the later check meaningless.
        Fixture f;
        // Asks only for the base class, because the rows have different subsection types; the
        // concrete cast is left to the accessor.
        cgAlrovat& a = f.ReadOne<cgAlrovat>(c.section, c.entry);
        EXPECT_EQ(c.item(a).value, c.expected);
        EXPECT_TRUE(c.item(a).hasData);
        // Nobody sets this directly: storing the item's value marks the section above it too,
        // which is what gets the section written.
        EXPECT_TRUE(f.Rovat(c.section).hasData);

        // The same element marked nil, or a bad date, leaves the item untouched.
        Fixture g;
        QString nilEntry = c.entry;
        // Splices the attribute into the opening tag. For "<a:Nev>Példa Kft.</a:Nev>" the first
        // ">" is at 6, so left(6) gives "<a:Nev" and mid(7) gives "Példa Kft.</a:Nev>". The text
        // stays in place, which shows that the nil marker outweighs it. This works only while the
        // entry's outer element is its sole child of the entry.
        const qsizetype close = nilEntry.indexOf(u'>');
        nilEntry = nilEntry.left(close) + u" i:nil=\"true\">"_s + nilEntry.mid(close + 1);
        cgAlrovat& n = g.ReadOne<cgAlrovat>(c.section, nilEntry);
        EXPECT_TRUE(c.item(n).value.isEmpty());
        EXPECT_FALSE(g.Rovat(c.section).hasData);
    }
}

// The words are derived from the amount while the entry is read; no element supplies them. All
// three entries go into the same section "11", each appended as its own subsection, so the earlier
// references are still usable.
TEST(AxmlSubsectionTest, SubscribedCapitalIsWrittenOutInWords)
{
    Fixture f;
    auto& a = f.ReadOne<cgJegyzettTokeAlrovat>(u"11"_s, El(u"a:Szam"_s, u"3000000"_s) + El(u"a:Penz"_s, u"HUF"_s));
    EXPECT_EQ(a.osszeg.value, u"3000000"_s);
    EXPECT_EQ(a.penznem.value, u"HUF"_s);
    EXPECT_EQ(a.szovegesen.value, u"Hárommillió"_s);   // without the currency

    // No amount: still the words of zero; a fraction gives hundredths.
    auto& none = f.ReadOne<cgJegyzettTokeAlrovat>(u"11"_s, Nil(u"a:Szam"_s));
    EXPECT_EQ(none.szovegesen.value, u"Nulla"_s);
    // Leading blank and trailing currency text are tolerated. The fraction is rounded to two
    // digits: .567 becomes 57 hundredths, hence "ötvenhét század" after the words for 1234.
    auto& fraction = f.ReadOne<cgJegyzettTokeAlrovat>(u"11"_s, El(u"a:Szam"_s, u" 1234.567 Ft"_s));
    EXPECT_EQ(fraction.szovegesen.value, u"Egyezerkétszázharmincnégy egész ötvenhét század"_s);
}

// Two independent answers come from the entry: the mode from a pair of flags, the signatory from a
// single one. An index of -1 means that nothing was chosen, which differs from 0, a real first
// choice.
TEST(AxmlSubsectionTest, RepresentationModeAndSignatory)
{
    struct Case
    {
        QString entry;
        int mode;
        int signatory;
    };
    // Joint representation, index 1, takes precedence over sole representation, index 0, when both
    // flags are "1". A flag holding "0" does not select its mode, so the third row ends at -1. For
    // the signatory "0" is an actual answer, index 0, while "igen" gives 1 and nil leaves -1.
    const Case cases[] = {
        {El(u"a:KepviselesModjaEgyuttes"_s, u"0"_s) + El(u"a:KepviselesModjaOnallo"_s, u"1"_s), 0, -1},
        {El(u"a:KepviselesModjaEgyuttes"_s, u"1"_s) + El(u"a:KepviselesModjaOnallo"_s, u"1"_s), 1, -1},
        {Nil(u"a:KepviselesModjaEgyuttes"_s) + El(u"a:KepviselesModjaOnallo"_s, u"0"_s), -1, -1},
        {El(u"a:MindigAlairo"_s, u"0"_s), -1, 0},
        {El(u"a:MindigAlairo"_s, u"igen"_s), -1, 1},
        {Nil(u"a:MindigAlairo"_s), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        Fixture f;
        auto& a = f.ReadOne<cgKepviseletreJogosultakAlrovat>(u"13"_s, c.entry);
        EXPECT_EQ(a.kepviseletModja.index, c.mode);
        EXPECT_EQ(a.meghatarozoAlairo.index, c.signatory);
    }

    // The compounds all read the same entry.
    Fixture f;
    // One flat entry feeds several nested items: the office, the person, the other signatory and
    // the legal relationship each pick out their own elements and ignore the rest.
    auto& a = f.ReadOne<cgKepviseletreJogosultakAlrovat>(
        u"13"_s, El(u"a:Tisztseg"_s, u"ügyvezető (vezető tisztségviselő)"_s) +
                     El(u"a:SzemelyNev"_s, u"Kiss Anna"_s) + El(u"a:MasikAlairoNeve"_s, u"Nagy Béla"_s) +
                     El(u"a:JogviszonyKezdete"_s, u"2015-06-01"_s));
    // The bracketed ending "(vezető tisztségviselő)" selects the executive branch, choice 0, and
    // is cut off before the value is stored, leaving only "ügyvezető".
    EXPECT_EQ(a.tisztseg.choice, 0);
    EXPECT_EQ(a.tisztseg.vezetoTisztsegviselo.value, u"ügyvezető"_s);
    EXPECT_EQ(a.termeszetesSzemely.szemelymutato.nev.value, u"Kiss Anna"_s);
    EXPECT_EQ(a.masikAlairoNeve.value, u"Nagy Béla"_s);
    EXPECT_EQ(a.jogviszony.kezdete.value, u"2015-06-01"_s);
}

// Here a nil element is an answer, index 0, unlike the signatory flag, where nil leaves the item
// at -1. Treating the two kinds of flag alike would turn missing answers into "nem" or lose real
// ones.
TEST(AxmlSubsectionTest, FlagsTestedForPresence)
{
    // Missing: untouched; nil: "nem"; present: "igen".
    const std::pair<QString, int> cases[] = {{QString(), -1}, {u"nil"_s, 0}, {u"1"_s, 1}};
    for (const auto& [value, index] : cases) {
        SCOPED_TRACE(value.toStdString());
        // Turns the row into XML: an empty value yields no element at all, "nil" yields the nil
        // form, anything else becomes the element's text. The entry may therefore be empty, and it
        // must still produce a subsection.
        auto flag = [&](const QString& name) {
            return value.isEmpty() ? QString() : value == u"nil"_s ? Nil(name) : El(name, value);
        };
        Fixture f;
        EXPECT_EQ(f.ReadOne<cgFelugyelobizottsagiTagokAlrovat>(u"15"_s, flag(u"a:MunkavallaloiKuldott"_s))
                      .munkavallaloKuldott.index,
                  index);
        EXPECT_EQ(f.ReadOne<cgElektronikusElerhetosegAlrovat>(u"45"_s, flag(u"a:Kozzeteendo"_s))
                      .kozvetlenKozlemenyAHonlapon.index,
                  index);
        // This class belongs to "3(10)" and differs from cgReszvenyAtruhazasAlrovat of "10(20)"
        // only in the case of one letter. The other class uses a separate "a:KorlatozasNem"
        // element for its "no", so the two are easy to mix up and not interchangeable.
        EXPECT_EQ(f.ReadOne<cgReszvenyatruhazasAlrovat>(u"3(10)"_s, flag(u"a:Korlatozas"_s)).korlatozas.index, index);
    }
}

// Covers subsections where several elements compete for one answer. Precedence is not uniform: in
// group membership the element tested last overrides, in consolidated accounts the first one found
// decides, so each reader's order of tests matters.
TEST(AxmlSubsectionTest, ChoicesBetweenElements)
{
    Fixture f;
    // Group membership: the later test wins.
    EXPECT_EQ(f.ReadOne<cgVallalatcsoportiTagsagAlrovat>(u"46"_s, El(u"a:UralkodoTag"_s, u"1"_s)).minoseg.index, 1);
    // "a:UralkodoTag" alone gives 1; with "a:Tag" also present the result falls to 0, because the
    // second test overwrites the first.
    EXPECT_EQ(f.ReadOne<cgVallalatcsoportiTagsagAlrovat>(
                       u"46"_s, El(u"a:UralkodoTag"_s, u"1"_s) + El(u"a:Tag"_s, u"1"_s))
                  .minoseg.index,
              0);
    // Consolidated accounts: parent, else subsidiary.
    auto& anya = f.ReadOne<cgOsszevontBeszamoloAdataiAlrovat>(
        u"51"_s, El(u"a:AnyaVallalat"_s, u"1"_s) + El(u"a:LeanyVallalat"_s, u"1"_s));
    // Parent and subsidiary are two separate items, and 0 is the selected state of each. Only one
    // of them may leave -1, even when both elements are present.
    EXPECT_EQ(anya.anyavallalat.index, 0);
    EXPECT_EQ(anya.leanyvallalat.index, -1);
    auto& leany = f.ReadOne<cgOsszevontBeszamoloAdataiAlrovat>(
        u"51"_s, Nil(u"a:AnyaVallalat"_s) + El(u"a:LeanyVallalat"_s, u"1"_s));
    EXPECT_EQ(leany.anyavallalat.index, -1);
    EXPECT_EQ(leany.leanyvallalat.index, 0);
    // Water associations.
    EXPECT_EQ(f.ReadOne<cgVizgazdalkodasiTarsulatTipusaAlrovat>(u"1(16)"_s, El(u"a:VizkozmuTarsulat"_s, u"1"_s))
                  .vizgazdalkodasiTarsulatTipus.value,
              u"Víziközmű-társulat"_s);
    // Share transfer of an EU company answers false, yet reads its flag.
    auto& atruhazas = f.ReadOne<cgReszvenyAtruhazasAlrovat>(u"10(20)"_s, El(u"a:KorlatozasNem"_s, u"1"_s));
    // ReadOne has just expected true from the section although this subsection answers false, so a
    // subsection's answer does not decide the section's.
    EXPECT_EQ(atruhazas.korlatozas.index, 0);
    auto entry = Entry(El(u"a:Korlatozas"_s, u"1"_s));
    // The cast picks the cgTag overload, which hands back the subsection's own answer. Reading
    // into the same object again replaces the earlier 0 with 1, so a reader may be run twice on
    // one subsection and the later entry counts.
    EXPECT_FALSE(ReadCompanyDataXml(static_cast<cgTag&>(atruhazas), entry.get()));
    EXPECT_EQ(atruhazas.korlatozas.index, 1);
}

// Three classes read the same elements but store their own wording. The tables agree except in the
// last column of "2(23)", where the one-person board becomes "ügyvezető elnök"; sharing one table
// among the readers would break that section.
TEST(AxmlSubsectionTest, ManagementTypesFollowEachTable)
{
    // Listed in order of precedence. The index selects the column in the value tables, and the
    // last element doubles as the competitor added to the first two entries.
    const QString elements[] = {u"a:Igazgatosag"_s, u"a:IgazgatoTanacs"_s, u"a:EgyszemelyesIgazgatosag"_s};
    const QString values[3][3] = {
        {u"igazgatóság"_s, u"igazgatótanács"_s, u"egyszemélyes igazgatóság"_s},   // "9(10)"
        {u"igazgatóság"_s, u"igazgatótanács"_s, u"egyszemélyes igazgatóság"_s},   // "8(20)"
        {u"igazgatóság"_s, u"igazgatótanács"_s, u"ügyvezető elnök"_s},            // "2(23)"
    };
    // For i = 0 the entry holds "a:Igazgatosag" and "a:EgyszemelyesIgazgatosag" and must give
    // "igazgatóság". For i = 2 the last element stands alone, the only case in which its own
    // wording may appear.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(elements[i].toStdString());
        // The earlier element wins when several are there.
        const QString entry = El(elements[i], u"1"_s) + (i < 2 ? El(elements[2], u"1"_s) : QString());
        Fixture f;
        EXPECT_EQ(f.ReadOne<cgUgyvezetesTipusaAlrovat>(u"9(10)"_s, entry).rtUgyvezetesTipusa.value, values[0][i]);
        EXPECT_EQ(f.ReadOne<cgEuRtUgyvezetesTipusaAlrovat>(u"8(20)"_s, entry).rtUgyvezetesTipusa.value, values[1][i]);
        EXPECT_EQ(f.ReadOne<cgEuSzovUgyvezetesTipusaAlrovat>(u"2(23)"_s, entry).tipus.value, values[2][i]);
    }
}

// The date is free text split into month and day digits. The parts are judged separately: "13.01"
// loses its month but keeps day "01", and a missing month does not make the answer false.
TEST(AxmlSubsectionTest, BalanceSheetDate)
{
    struct Case
    {
        QString text;
        bool answer;
        QString month;
        QString day;
    };
    // "12" and "12 hó" store the same month and no day, yet answer differently: the text may end
    // after the month, but leftover text without digits is a failure. Even then the month already
    // stored stays.
    const Case cases[] = {
        {u"12.31."_s, true, u"12"_s, u"31"_s},
        {u"12"_s, true, u"12"_s, QString()},
        {u"03-05"_s, true, u"03"_s, u"05"_s},
        {u"12 hó"_s, false, u"12"_s, QString()},     // no day digits after the month
        {u"13.01"_s, true, QString(), u"01"_s},      // no such month
        {u"dec. 31"_s, true, QString(), u"31"_s},    // no leading digits: no month
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Fixture f;
        auto& a = f.ReadOne<cgMerlegfordulonapAlrovat>(u"53"_s, El(u"a:ForduloNap"_s, c.text));
        EXPECT_EQ(a.merlegfordulonapHonap.value, c.month);
        EXPECT_EQ(a.merlegfordulonapNap.value, c.day);
        auto entry = Entry(El(u"a:ForduloNap"_s, c.text));
        // Needs a second read, since ReadOne exposes only the section's answer, which is true even
        // for "12 hó". It comes after the checks on month and day because it writes into the same
        // subsection again.
        EXPECT_EQ(ReadCompanyDataXml(static_cast<cgTag&>(a), entry.get()), c.answer);
    }
}

// The kind is never stored alone: it is put before the name with a fixed run of spaces, and a nil
// name gives no text even when the notice flag is set. A nil flag counts as absent, so the
// invitation flag is tried next.
TEST(AxmlSubsectionTest, PublicationModeIsPrefixedByItsKind)
{
    const QString cases[][2] = {
        {El(u"a:Hirdetmeny"_s, u"1"_s) + El(u"a:Nev"_s, u"Cégközlöny"_s), u"Hirdetmény       Cégközlöny"_s},
        {Nil(u"a:Hirdetmeny"_s) + El(u"a:Meghivo"_s, u"1"_s) + El(u"a:Nev"_s, u"honlap"_s),
         u"Meghívó       honlap"_s},
        {El(u"a:Nev"_s, u"honlap"_s), u"honlap"_s},
        {El(u"a:Hirdetmeny"_s, u"1"_s) + Nil(u"a:Nev"_s), QString()},
    };
    for (const auto& [entry, expected] : cases) {
        SCOPED_TRACE(entry.toStdString());
        Fixture f;
        // Both classes must agree on each row, including the exact number of spaces. The empty
        // expectation is a null QString, which Qt compares equal to an empty one.
        EXPECT_EQ(f.ReadOne<cgHirdetmenyekKozzeteteleAlrovat>(u"8(10)"_s, entry).kozzetetelModja.value, expected);
        EXPECT_EQ(f.ReadOne<cgEuRtHirdetmenyekKozzeteteleAlrovat>(u"6(20)"_s, entry).kozzetetelModja.value, expected);
    }
}

// The member's kind follows from which name is present: a person's name gives choice 0, otherwise
// a company's name gives 1, otherwise it stays -1. The choice matters later because the writer
// uses it to decide which of the two subjects is output.
TEST(AxmlSubsectionTest, MembersArePersonsOrCompanies)
{
    Fixture f;
    // Both names: a natural person.
    auto& both = f.ReadOne<cgKozkeresetiTarsasagTagjaiAlrovat>(
        u"1(03)"_s, El(u"a:SzemelyNev"_s, u"Kiss Anna"_s) + El(u"a:TagCegNev"_s, u"Tag Kft."_s) +
                        El(u"a:TagsagKezdete"_s, u"2001-02-03"_s) + El(u"a:TagsagVege"_s, u"2004-05-06"_s));
    EXPECT_EQ(both.choice, 0);
    EXPECT_EQ(both.termeszetesSzemely.szemelymutato.nev.value, u"Kiss Anna"_s);
    // Membership dates belong to the legal relationship and not to the person, so they are read
    // alongside whichever subject is chosen.
    EXPECT_EQ(both.jogviszony.kezdete.value, u"2001-02-03"_s);
    EXPECT_EQ(both.jogviszony.vege.value, u"2004-05-06"_s);

    auto& ceg = f.ReadOne<cgBetetiTarsasagKultagjaAlrovat>(
        u"2(06)"_s, Nil(u"a:SzemelyNev"_s) + El(u"a:TagCegNev"_s, u"Tag Kft."_s) +
                        El(u"a:TagCegjegyzekszam"_s, u"0109111111"_s));
    // A nil person's name does not count as a name, so the company is taken.
    EXPECT_EQ(ceg.choice, 1);
    EXPECT_EQ(ceg.cegmutato.cegAzonosito.nev.value, u"Tag Kft."_s);
    EXPECT_EQ(ceg.cegmutato.cegAzonosito.cegjegyzekszam.value, u"0109111111"_s);
    // 0 marks identification by the domestic register number, selected because
    // "a:TagCegjegyzekszam" has text.
    EXPECT_EQ(ceg.cegmutato.cegAzonosito.idChoice, 0);

    auto& neither = f.ReadOne<cgKozosVallalatTagjaiAlrovat>(u"1(08)"_s, Nil(u"a:SzemelyNev"_s));
    EXPECT_EQ(neither.choice, -1);

    // An EU grouping member also reads its joining date and liability.
    auto& eu = f.ReadOne<cgEuGazdasagiEgyesulesTagjaiAlrovat>(
        u"1(19)"_s, El(u"a:CsatlakozasDatum"_s, u"2018-01-02"_s) + El(u"a:Korlatozas"_s, u"korlátozott"_s) +
                        El(u"a:TagCegNev"_s, u"EU Tag"_s));
    EXPECT_EQ(eu.csatlakozasIdopontja.value, u"2018-01-02"_s);
    // Here "a:Korlatozas" is plain text, whereas the share-transfer subsections test the same
    // element as a flag.
    EXPECT_EQ(eu.felelossegKorlatozasa.value, u"korlátozott"_s);
    EXPECT_EQ(eu.choice, 1);

    // Voting rights: the first flag that is present and not "0".
    auto& kft = f.ReadOne<cgKftTagokAdataiAlrovat>(
        u"1(09)"_s, El(u"a:SzavazatiJog1"_s, u"0"_s) + El(u"a:SzavazatiJog2"_s, u"1"_s) +
                        El(u"a:SzemelyNev"_s, u"Kiss Anna"_s));
    // "a:SzavazatiJog1" is present but "0", so it is passed over and the second flag gives index
    // 1. The index is the flag's number less one, so "a:SzavazatiJog3" gives 2 for shareholders.
    EXPECT_EQ(kft.szavazatiJogMerteke.index, 1);
    EXPECT_EQ(kft.choice, 0);
    auto& rt = f.ReadOne<cgReszvenyesekAdataiAlrovat>(
        u"1(10)"_s, Nil(u"a:SzavazatiJog1"_s) + El(u"a:SzavazatiJog3"_s, u"1"_s));
    EXPECT_EQ(rt.szavazatiJogMerteke.index, 2);
    auto& kft3 = f.ReadOne<cgKftTagokAdataiAlrovat>(u"1(09)"_s, El(u"a:SzavazatiJog3"_s, u"1"_s));
    EXPECT_EQ(kft3.szavazatiJogMerteke.index, -1);   // a limited company knows two extents only

    // The owner of a sole proprietorship is read only with a name.
    auto& owner = f.ReadOne<cgCegtulajdonosAlrovat>(u"1(11)"_s, Nil(u"a:SzemelyNev"_s) +
                                                                    El(u"a:SzuletesiIdo"_s, u"1970-01-02"_s));
    // The birth date was in the entry, but the nil name stops the whole person from being read, so
    // no nameless owner is left half filled.
    EXPECT_TRUE(owner.szemelymutato.szuletesiIdo.value.isEmpty());

    // A pledge: the pledgee is a person or a company, the pledgor reads nothing.
    auto& zalog = f.ReadOne<cgUzletreszenJelzalogAlrovat>(u"2(09)"_s, El(u"a:TagCegNev"_s, u"Bank Zrt."_s));
    // The entry describes the pledgee alone. The pledgor has the same shape, so checking that it
    // stays unselected and unmarked guards against both sides taking the same name.
    EXPECT_EQ(zalog.zalogjogosult.choice, 1);
    EXPECT_EQ(zalog.zalogjogosult.cegmutato.cegAzonosito.nev.value, u"Bank Zrt."_s);
    EXPECT_EQ(zalog.zalogkotelezett.choice, -1);
    EXPECT_FALSE(zalog.zalogkotelezett.hasData);
}

// An auditor entry may carry a person and a company together, and both are read, unlike members,
// where one excludes the other. The company's identification is then chosen by which register
// number has a value.
TEST(AxmlSubsectionTest, AuditorCompanyIdentifiers)
{
    Fixture f;
    auto& a = f.ReadOne<cgKonyvvizsgalokAlrovat>(
        u"14"_s, El(u"a:SzemelyNev"_s, u"Kiss Anna"_s) + El(u"a:JogosultCegNev"_s, u"Audit GmbH"_s) +
                     Nil(u"a:JogosultCegjegyzekszam"_s) + El(u"a:KulfoldiSzervezetNyilvSzam"_s, u"HRB 1"_s) +
                     El(u"a:KulfoldiSzervezetNyilvHatosag"_s, u"Amtsgericht"_s) +
                     El(u"a:JogosultElemCim"_s, El(u"a:Helyseg"_s, u"Wien"_s) + El(u"a:OrszagKod"_s, u"AT"_s)));
    const cgCegAzonosito& ceg = a.cegmutato.cegAzonosito;
    EXPECT_EQ(a.termeszetesSzemely.szemelymutato.nev.value, u"Kiss Anna"_s);
    EXPECT_EQ(ceg.nev.value, u"Audit GmbH"_s);
    // The domestic number is nil, so the foreign number decides and gives 2. A test for mere
    // presence of the element would have chosen 0.
    EXPECT_EQ(ceg.idChoice, 2);
    EXPECT_EQ(ceg.kulfoldiNyilvantartasiSzam.value, u"HRB 1"_s);
    EXPECT_EQ(ceg.kulfoldiNyilvantartoHatosagNeve.value, u"Amtsgericht"_s);
    EXPECT_EQ(ceg.tagoltCim.hely.value, u"Wien"_s);
    EXPECT_EQ(ceg.tagoltCim.orszag.value, u"AT"_s);

    // Related companies of a group, consolidation and state ownership.
    auto& kapcsolodo = f.ReadOne<cgVallalatcsoportCegeiAlrovat>(
        u"47"_s, El(u"a:KapcsolodoCegjegyzekszam"_s, u"0110222222"_s) + El(u"a:KapcsolodoCegNev"_s, u"Rt"_s));
    EXPECT_EQ(kapcsolodo.cegmutato.cegAzonosito.idChoice, 0);
    EXPECT_EQ(kapcsolodo.cegmutato.cegAzonosito.nev.value, u"Rt"_s);
    auto& joggyakorlo = f.ReadOne<cgTulajdonosiJoggyakorloAlrovat>(
        u"54"_s, Nil(u"a:JoggyakorloCegjegyzekszam"_s) + El(u"a:JoggyakorloCegNev"_s, u"Vagyonkezelő"_s));
    // Without any register number the identification stays unselected, but the company's name is
    // still read.
    EXPECT_EQ(joggyakorlo.cegmutato.cegAzonosito.idChoice, -1);
    EXPECT_EQ(joggyakorlo.cegmutato.cegAzonosito.nev.value, u"Vagyonkezelő"_s);
}

// The words spell the total, count times face value, and not the face value: 100 × 1000 = 100000
// gives "Egyszázezer". The currency is left out of them.
TEST(AxmlSubsectionTest, SharesAndBondsGetTheirValueInWords)
{
    Fixture f;
    auto& nevre = f.ReadOne<cgNevreSzoloReszvenyekAlrovat>(
        u"5(10)"_s, El(u"a:Reszvenyfajta"_s, u"törzsrészvény"_s) + El(u"a:Sorozat"_s, u"A"_s) +
                        El(u"a:Darabszam"_s, u"100"_s) + El(u"a:Szam"_s, u"1000"_s) + El(u"a:Penz"_s, u"HUF"_s) +
                        El(u"a:Nev"_s, u"Törzs"_s));
    EXPECT_EQ(nevre.reszveny.reszvenyfajta.value, u"törzsrészvény"_s);
    EXPECT_EQ(nevre.reszveny.sorozatszam.value, u"A"_s);
    EXPECT_EQ(nevre.reszveny.szovegesen.value, u"Egyszázezer"_s);
    EXPECT_EQ(nevre.reszveny.nev.value, u"Törzs"_s);

    // A bond without a count: the words of zero.
    auto& kotveny = f.ReadOne<cgAtvaltoztathatoKotvenyekAlrovat>(u"6(10)"_s, El(u"a:Szam"_s, u"5000"_s));
    // A missing count acts as zero, so the total is 0 × 5000. The words are stored and marked all
    // the same, which means this subsection has data to write.
    EXPECT_EQ(kotveny.kotveny.szovegesen.value, u"Nulla"_s);
    EXPECT_TRUE(kotveny.kotveny.szovegesen.hasData);

    auto& bemutatora = f.ReadOne<cgBemutatoraSzoloReszvenyekAlrovat>(
        u"4(10)"_s, El(u"a:Darabszam"_s, u"2"_s) + El(u"a:Szam"_s, u"1000"_s) + El(u"a:Nev"_s, u"B"_s));
    EXPECT_EQ(bemutatora.reszveny.szovegesen.value, u"Kettőezer"_s);
    EXPECT_EQ(bemutatora.reszveny.nev.value, u"B"_s);

    auto& eu = f.ReadOne<cgEuRtReszvenyAlrovat>(u"3(20)"_s, El(u"a:Darabszam"_s, u"3"_s) + El(u"a:Szam"_s, u"7"_s));
    // 3 × 7 = 21, a product that neither factor could be mistaken for.
    EXPECT_EQ(eu.reszvenyAdatok.szovegesen.value, u"Huszonegy"_s);
}

// The same "a:Cim" element lands in a different place in each class: the notary's own data, the
// bailiff's place of service, or directly the subsection's address.
TEST(AxmlSubsectionTest, OfficesAndNotaryAndBailiffMembers)
{
    Fixture f;
    const QString cim = El(u"a:Cim"_s, El(u"a:Helyseg"_s, u"Pécs"_s));
    auto& kozjegyzo = f.ReadOne<cgKozjegyzoiIrodaTagjaiAlrovat>(u"1(21)"_s, El(u"a:SzemelyNev"_s, u"Dr. K"_s) + cim);
    EXPECT_EQ(kozjegyzo.termeszetesSzemely.szemelymutato.nev.value, u"Dr. K"_s);
    EXPECT_EQ(kozjegyzo.kozjegyzoTagokAdatai.tagoltCim.hely.value, u"Pécs"_s);

    auto& vegrehajto = f.ReadOne<cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat>(
        u"2(18)"_s, El(u"a:SzemelyNev"_s, u"V. B."_s) + El(u"a:BirosagJelzoszama"_s, u"Pécsi Járásbíróság"_s) + cim);
    EXPECT_EQ(vegrehajto.szemelymutato.nev.value, u"V. B."_s);
    // "a:BirosagJelzoszama" holds a court's name here rather than a number, so the text goes to
    // the name and the number item stays empty.
    EXPECT_EQ(vegrehajto.szolgalatiHely.birosagNeve.value, u"Pécsi Járásbíróság"_s);
    EXPECT_TRUE(vegrehajto.szolgalatiHely.jelzoSzam.value.isEmpty());
    EXPECT_EQ(vegrehajto.szolgalatiHely.tagoltCim.hely.value, u"Pécs"_s);

    // Seats and sites read their "a:Cim".
    EXPECT_EQ(f.ReadOne<cgCegTelephelyeAlrovat>(u"6"_s, cim).tagoltCim.hely.value, u"Pécs"_s);
    EXPECT_EQ(f.ReadOne<cgKozpontiUgyintezesHelyeAlrovat>(u"50"_s, cim).tagoltCim.hely.value, u"Pécs"_s);
}
