// Compounds reading the "a:" vocabulary: addresses, persons, the four shapes of a company
// identity, agents for service, representatives of a minor, offices and relationships.

#include "companydata/cgReadAxml.h"
#include "tests/companydata/AxmlTestSupport.h"
#include "tests/companydata/ModelTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tamrel;
using axmltest::El;
using axmltest::Entry;
using axmltest::Nil;

namespace {

// A compound bound under a test parent, so that marking has somewhere to go.
template <class T>
struct Bound
{
    // The parent is declared before the node, so it is built first and destroyed last, and the
    // node never outlives the object it was bound to. Swapping the two members would reverse that
    // order.
    modeltest::CTestNode parent;
    T node;
    // Binding has to come before any read, because the tests look at parent.hasData afterwards to
    // learn whether the reader stored anything in the node.
    Bound() { node.Bind(&parent, false); }
};

} // namespace

TEST(AxmlCompoundTest, AddressParts)
{
    Bound<cgTagoltCim> b;
    // The elements and the fields don't share names throughout: a:Emelet ends up in szint,
    // a:TeruletJelleg in jelleg and a:Iranyitoszam in irsz. Every element has a different text, so
    // a value that lands in the wrong field fails its check.
    auto e = Entry(El(u"a:Helyseg"_s, u"Budapest"_s) + El(u"a:OrszagKod"_s, u"HU"_s) +
                   El(u"a:Iranyitoszam"_s, u"1011"_s) + El(u"a:Terulet"_s, u"Fő"_s) +
                   El(u"a:TeruletJelleg"_s, u"utca"_s) + El(u"a:Hazszam"_s, u"1"_s) + El(u"a:Epulet"_s, u"B"_s) +
                   El(u"a:Lepcsohaz"_s, u"II"_s) + El(u"a:Emelet"_s, u"3"_s) + El(u"a:Ajto"_s, u"12"_s) +
                   El(u"a:Kerulet"_s, u"I"_s));
    EXPECT_TRUE(ReadCompanyDataXml(b.node, e.get()));
    const cgTagoltCim& c = b.node;
    EXPECT_EQ(c.hely.value, u"Budapest"_s);
    EXPECT_FALSE(c.orszag.hasData);   // the home country stays empty
    EXPECT_EQ(c.irsz.value, u"1011"_s);
    EXPECT_EQ(c.terulet.value, u"Fő"_s);
    EXPECT_EQ(c.jelleg.value, u"utca"_s);
    EXPECT_EQ(c.hsz.value, u"1"_s);
    EXPECT_EQ(c.epulet.value, u"B"_s);
    EXPECT_EQ(c.lepcsohaz.value, u"II"_s);
    EXPECT_EQ(c.szint.value, u"3"_s);
    EXPECT_EQ(c.ajto.value, u"12"_s);
    EXPECT_TRUE(c.ker.value.isEmpty());   // the district is not read
    // The fields are marked inside the compound, and the mark has to climb through it to the
    // parent.
    EXPECT_TRUE(b.parent.hasData);

    // No settlement (missing or nil): it stays untouched and the rest is still read. An empty
    // settlement or country element sets an empty value.
    const QString cases[] = {El(u"a:Iranyitoszam"_s, u"7621"_s),
                             Nil(u"a:Helyseg"_s) + El(u"a:Iranyitoszam"_s, u"7621"_s)};
    for (const QString& entry : cases) {
        Bound<cgTagoltCim> n;
        // The old value tells an untouched field from one overwritten with an empty text. The
        // false argument stores it without marking the field, so hasData can only become true
        // below if the reader itself writes the settlement.
        n.node.hely.SetValue(u"régi"_s, false);
        auto ne = Entry(entry);
        ReadCompanyDataXml(n.node, ne.get());
        EXPECT_EQ(n.node.hely.value, u"régi"_s);
        EXPECT_FALSE(n.node.hely.hasData);
        EXPECT_EQ(n.node.irsz.value, u"7621"_s);
    }
    Bound<cgTagoltCim> empty;
    auto ee = Entry(u"<a:Helyseg/><a:OrszagKod/>"_s);
    ReadCompanyDataXml(empty.node, ee.get());
    EXPECT_TRUE(empty.node.hely.hasData);
    // Only the home country's code is dropped. An empty code is not "HU", so it is stored as an
    // empty value and counts as data.
    EXPECT_TRUE(empty.node.orszag.hasData);
    EXPECT_TRUE(empty.node.orszag.value.isEmpty());
}

TEST(AxmlCompoundTest, PersonIdentification)
{
    Bound<cgSzemelymutato> b;
    auto e = Entry(El(u"a:SzemelyNev"_s, u"Kiss Anna"_s) + El(u"a:SzuletesiIdo"_s, u"1980-04-05T00:00:00"_s) +
                   El(u"a:SzemelyAnyjaNeve"_s, u"Nagy Éva"_s) +
                   El(u"a:SzemelyCim"_s, El(u"a:Helyseg"_s, u"Szeged"_s)) +
                   El(u"a:SzemelyKulfoldiCim"_s, El(u"a:Helyseg"_s, u"Wien"_s) + El(u"a:OrszagKod"_s, u"AT"_s)) +
                   El(u"a:Adoazonosito"_s, u"8123456789"_s));
    EXPECT_TRUE(ReadCompanyDataXml(b.node, e.get()));
    EXPECT_EQ(b.node.nev.value, u"Kiss Anna"_s);
    // Only the date part of the timestamp is kept: 1980-04-05T00:00:00 becomes 1980-04-05.
    EXPECT_EQ(b.node.szuletesiIdo.value, u"1980-04-05"_s);
    EXPECT_EQ(b.node.anyjaNeve.value, u"Nagy Éva"_s);
    EXPECT_EQ(b.node.lakohely.tagoltCim.hely.value, u"Szeged"_s);
    // The two address elements fill separate places, a:SzemelyCim the lakohely and
    // a:SzemelyKulfoldiCim the kulfoldiLakohely. A country other than the home one is kept, so AT
    // arrives here while HU is dropped in the address test.
    EXPECT_EQ(b.node.kulfoldiLakohely.tagoltCim.orszag.value, u"AT"_s);
    EXPECT_EQ(b.node.adoazonositoJel.value, u"8123456789"_s);
    // The choice follows the tax number: 0 once a:Adoazonosito has been read, -1 as long as it is
    // nil, as the second half of the test shows.
    EXPECT_EQ(b.node.choice, 0);

    // A nil tax number, a nil address and an unreadable date leave everything alone.
    Bound<cgSzemelymutato> n;
    // The date here is a plain word that no date can be read from. With all three elements
    // unusable, not even the parent may be marked.
    auto ne = Entry(Nil(u"a:Adoazonosito"_s) + Nil(u"a:SzemelyCim"_s) + El(u"a:SzuletesiIdo"_s, u"hamarosan"_s));
    ReadCompanyDataXml(n.node, ne.get());
    EXPECT_EQ(n.node.choice, -1);
    EXPECT_FALSE(n.parent.hasData);
}

TEST(AxmlCompoundTest, CompanyIdentityShapes)
{
    // One row of the table: an entry, the answer expected from the reader, and the state the
    // identity must have afterwards. An empty QString stands for a field that must stay empty.
    struct Case
    {
        const char* name;
        QString entry;
        bool answer;
        // Which identifier is in use: 0 for the registration number, 1 for the organisation
        // number, 2 for the foreign identifier, and -1 when none has been chosen.
        int idChoice;
        // 0 when the entry has an a:Adoszam, -1 when it has none.
        int taxChoice;
        QString nev;
        QString hely;
    };
    // The shape is recognised by its leading element: a:CimHelyseg, a:TagCegNev,
    // a:VallalkozasCegNev or a:Cegnev. A missing identifier is treated differently by shape:
    // member and entitled companies fall back to 2, while address items and the enterprise stay at
    // -1. A nil name refuses the address items as a whole, so not even Győr is stored, but
    // i:nil="false" counts as an ordinary name. The spelling a:VallakozasElemCim has to stay as it
    // is, since Vác is expected to be read through it.
    const Case cases[] = {
        {"address items", El(u"a:CimHelyseg"_s, u"Győr"_s) + El(u"a:Nev"_s, u"Győri Kft."_s) +
                              El(u"a:Cegjegyzekszam"_s, u"0809000001"_s) + El(u"a:CimOrszagKod"_s, u"HU"_s) +
                              El(u"a:Adoszam"_s, u"12345678-2-08"_s),
         true, 0, 0, u"Győri Kft."_s, u"Győr"_s},
        {"address items, nil name", El(u"a:CimHelyseg"_s, u"Győr"_s) + Nil(u"a:Nev"_s), false, -1, -1, QString(),
         QString()},
        {"address items, name nil false",
         El(u"a:CimHelyseg"_s, u"Győr"_s) + u"<a:Nev i:nil=\"false\">Győri Bt.</a:Nev>"_s, true, -1, -1,
         u"Győri Bt."_s, u"Győr"_s},
        {"member company", El(u"a:TagCegNev"_s, u"Tag Kft."_s) + El(u"a:TarsSzervezetNyilvSzam"_s, u"NY-1"_s) +
                               El(u"a:TagElemCim"_s, El(u"a:Helyseg"_s, u"Eger"_s)),
         true, 1, -1, u"Tag Kft."_s, u"Eger"_s},
        {"member company abroad", El(u"a:TagCegNev"_s, u"Ext"_s) + El(u"a:KulfoldiSzervezetNyilvHatosag"_s, u"Court"_s),
         true, 2, -1, u"Ext"_s, QString()},
        // Neither a registration nor an organisation number: the foreign identifier is chosen,
        // its items filled only from the elements that are there.
        {"member company, no identifier", El(u"a:TagCegNev"_s, u"Tag Bt."_s) + Nil(u"a:TagCegjegyzekszam"_s),
         true, 2, -1, u"Tag Bt."_s, QString()},
        {"entitled company, no identifier", El(u"a:Cegnev"_s, u"Jogosult Bt."_s), true, 2, -1, u"Jogosult Bt."_s,
         QString()},
        {"enterprise", El(u"a:VallalkozasCegNev"_s, u"Vállalkozás"_s) +
                           El(u"a:VallakozasElemCim"_s, El(u"a:Helyseg"_s, u"Vác"_s)),
         true, -1, -1, u"Vállalkozás"_s, u"Vác"_s},
        {"entitled company", El(u"a:Cegnev"_s, u"Jogosult Zrt."_s) + El(u"a:Cegjegyzekszam"_s, u"0110000002"_s) +
                                 El(u"a:Adoszam"_s, u"1"_s) + El(u"a:JogosultElemCim"_s, El(u"a:Helyseg"_s, u"Ózd"_s)),
         true, 0, 0, u"Jogosult Zrt."_s, u"Ózd"_s},
        {"nothing", Nil(u"a:Cegnev"_s) + El(u"a:Nev"_s, u"X"_s), false, -1, -1, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each row, so that no choice or name from an earlier row can satisfy a
        // later one.
        Bound<cgCegAzonosito> b;
        auto e = Entry(c.entry);
        // The state is compared for refused rows too: besides the answer false, the choices must
        // stay at -1 and the texts empty.
        EXPECT_EQ(ReadCompanyDataXml(b.node, e.get()), c.answer);
        EXPECT_EQ(b.node.idChoice, c.idChoice);
        EXPECT_EQ(b.node.taxChoice, c.taxChoice);
        EXPECT_EQ(b.node.nev.value, c.nev);
        EXPECT_EQ(b.node.tagoltCim.hely.value, c.hely);
    }

    // A company the identity refuses gets no delivery agent either.
    Bound<cgCegmutato> refused;
    auto r = Entry(El(u"a:CimHelyseg"_s, u"Győr"_s) + Nil(u"a:Nev"_s) + El(u"a:MegbizottSzemelyNev"_s, u"Ügynök"_s));
    // The outer compound answers true although the identity inside it refused the entry. A caller
    // therefore can't tell from this answer whether a company was read.
    EXPECT_TRUE(ReadCompanyDataXml(refused.node, r.get()));
    EXPECT_EQ(refused.node.kezbesitesiMegbizott.choice, -1);
    EXPECT_TRUE(refused.node.kezbesitesiMegbizott.szemelymutato.nev.value.isEmpty());
    Bound<cgCegmutato> accepted;
    // The agent's elements lie beside the company's in the same flat entry. Once the identity
    // accepts a:TagCegNev, the agent is read from that entry as well.
    auto a = Entry(El(u"a:TagCegNev"_s, u"Tag"_s) + El(u"a:MegbizottSzemelyNev"_s, u"Ügynök"_s));
    ReadCompanyDataXml(accepted.node, a.get());
    EXPECT_EQ(accepted.node.kezbesitesiMegbizott.choice, 0);
    EXPECT_EQ(accepted.node.kezbesitesiMegbizott.szemelymutato.nev.value, u"Ügynök"_s);
}

TEST(AxmlCompoundTest, DeliveryAgent)
{
    Bound<cgKezbesitesiMegbizott> person;
    // A person and a company are both offered. a:MegbizottSzemelyNev wins, and the company's name
    // is then not even stored.
    auto p = Entry(El(u"a:MegbizottSzemelyNev"_s, u"Kovács"_s) + El(u"a:MegbizottSzemelyAnyjaNeve"_s, u"Anya"_s) +
                   El(u"a:MegbizottSzemelyCim"_s, El(u"a:Helyseg"_s, u"Eger"_s)) +
                   El(u"a:MegbizottCegNev"_s, u"nem olvasott"_s));
    ReadCompanyDataXml(person.node, p.get());
    EXPECT_EQ(person.node.choice, 0);
    EXPECT_EQ(person.node.szemelymutato.anyjaNeve.value, u"Anya"_s);
    EXPECT_EQ(person.node.szemelymutato.lakohely.tagoltCim.hely.value, u"Eger"_s);
    EXPECT_TRUE(person.node.cegAzonosito.nev.value.isEmpty());

    Bound<cgKezbesitesiMegbizott> company;
    // Both company addresses go into the one tagoltCim, so Eger is written first and then replaced
    // by Graz. A company agent has no separate place for a foreign address here.
    auto c = Entry(El(u"a:MegbizottCegNev"_s, u"Posta Kft."_s) + El(u"a:MegbizottCegjegyzekszam"_s, u"01"_s) +
                   El(u"a:MegbizottElemCim"_s, El(u"a:Helyseg"_s, u"Eger"_s)) +
                   El(u"a:MegbizottElemKulfoldiCim"_s, El(u"a:Helyseg"_s, u"Graz"_s)));
    ReadCompanyDataXml(company.node, c.get());
    EXPECT_EQ(company.node.choice, 1);
    EXPECT_EQ(company.node.cegAzonosito.idChoice, 0);
    EXPECT_EQ(company.node.cegAzonosito.nev.value, u"Posta Kft."_s);
    EXPECT_EQ(company.node.cegAzonosito.tagoltCim.hely.value, u"Graz"_s);   // the foreign address comes last

    // A related person after a company agent: the person is chosen, the company stays filled.
    Bound<cgKezbesitesiMegbizott> both;
    auto bo = Entry(El(u"a:MegbizottCegNev"_s, u"Posta Kft."_s) +
                    El(u"a:HozzatartozoMegbizottSzemelyNev"_s, u"Hozzátartozó"_s) +
                    El(u"a:HozzatartozoMegbizottKulfoldiCim"_s, El(u"a:Helyseg"_s, u"Linz"_s)));
    // Unlike a:MegbizottSzemelyNev, the related person's name does not keep the company from being
    // read. The choice moves to 0, so code that uses the agent must go by choice and not by which
    // fields hold text.
    ReadCompanyDataXml(both.node, bo.get());
    EXPECT_EQ(both.node.choice, 0);
    EXPECT_EQ(both.node.szemelymutato.nev.value, u"Hozzátartozó"_s);
    EXPECT_EQ(both.node.szemelymutato.kulfoldiLakohely.tagoltCim.hely.value, u"Linz"_s);
    EXPECT_EQ(both.node.cegAzonosito.nev.value, u"Posta Kft."_s);
}

TEST(AxmlCompoundTest, NaturalPersonWithMinorsRepresentative)
{
    Bound<cgTermeszetesSzemely> b;
    // One flat entry feeds three compounds: the person, the person's delivery agent and the
    // representative of the minor. The prefixes of the element names decide what goes where.
    auto e = Entry(El(u"a:SzemelyNev"_s, u"Kis Péter"_s) + El(u"a:TorvenyesKepviseloSzemelyNev"_s, u"Kis Pál"_s) +
                   El(u"a:TorvenyesKepviseloSzemelyAnyjaNeve"_s, u"Nagy Ilona"_s) +
                   Nil(u"a:TorvenyesKepviseloSzemelyCim"_s) +
                   El(u"a:HozzatartozoKulfoldiCim"_s, El(u"a:Helyseg"_s, u"Bécs"_s)) +
                   El(u"a:MegbizottSzemelyNev"_s, u"Ügynök"_s));
    EXPECT_TRUE(ReadCompanyDataXml(b.node, e.get()));
    EXPECT_EQ(b.node.szemelymutato.nev.value, u"Kis Péter"_s);
    EXPECT_EQ(b.node.kezbesitesiMegbizott.choice, 0);
    // An assertion that ends the test, because indexing the first element of an empty list on the
    // next line would be undefined.
    ASSERT_EQ(b.node.kiskoruKepviseloje.kepviseloAdatai.size(), 1u);
    const auto& k = *b.node.kiskoruKepviseloje.kepviseloAdatai[0];
    EXPECT_EQ(k.nev.value, u"Kis Pál"_s);
    EXPECT_EQ(k.anyjaNeve.value, u"Nagy Ilona"_s);
    // The representative has a single address. The home address is nil, so the foreign one,
    // a:HozzatartozoKulfoldiCim, fills it.
    EXPECT_EQ(k.tagoltCim.hely.value, u"Bécs"_s);
    // The same a:MegbizottSzemelyNev is read twice, once for the person above and once for the
    // representative.
    EXPECT_EQ(k.kezbesitesiMegbizott.szemelymutato.nev.value, u"Ügynök"_s);

    // Without a representative's name no entry is added.
    Bound<cgKiskoruKepviseloje> none;
    // A nil name counts as no name, just like a missing element.
    auto n = Entry(Nil(u"a:TorvenyesKepviseloSzemelyNev"_s));
    ReadCompanyDataXml(none.node, n.get());
    EXPECT_TRUE(none.node.kepviseloAdatai.empty());
}

TEST(AxmlCompoundTest, OfficeFromItsText)
{
    struct Case
    {
        QString text;
        // 0 stands for vezetoTisztsegviselo, 1 for tisztsegviselo and 2 for the free text in
        // tisztseg. Each row fills just the field its choice points to.
        int choice;
        QString vezeto, tisztsegviselo, szabad;
    };
    // The bracketed suffix is cut off, and the spaces around the name go with it. The second row
    // is also lower-cased: "  Vezérigazgató   (vezető tisztségviselő) " gives "vezérigazgató". The
    // suffix alone does not make an office choice 0: "elnök" carries it and still becomes free
    // text, without the suffix.
    const Case cases[] = {
        {u"ügyvezető (vezető tisztségviselő)"_s, 0, u"ügyvezető"_s, QString(), QString()},
        {u"  Vezérigazgató   (vezető tisztségviselő) "_s, 0, u"vezérigazgató"_s, QString(), QString()},
        {u"elnök (vezető tisztségviselő)"_s, 2, QString(), QString(), u"elnök"_s},
        {u"cégvezető"_s, 1, QString(), u"cégvezető"_s, QString()},
        {u"gondnok"_s, 2, QString(), QString(), u"gondnok"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Bound<cgTisztseg> b;
        auto e = Entry(El(u"a:Tisztseg"_s, c.text));
        ReadCompanyDataXml(b.node, e.get());
        EXPECT_EQ(b.node.choice, c.choice);
        EXPECT_EQ(b.node.vezetoTisztsegviselo.value, c.vezeto);
        EXPECT_EQ(b.node.tisztsegviselo.value, c.tisztsegviselo);
        EXPECT_EQ(b.node.tisztseg.value, c.szabad);
    }
    // An empty office element is a free-text office with no text; a nil one reads nothing.
    Bound<cgTisztseg> empty;
    // Empty and nil differ here: the empty element still selects choice 2, the nil one leaves
    // choice at -1.
    auto ee = Entry(u"<a:Tisztseg/>"_s);
    ReadCompanyDataXml(empty.node, ee.get());
    EXPECT_EQ(empty.node.choice, 2);
    Bound<cgTisztseg> nil;
    auto ne = Entry(Nil(u"a:Tisztseg"_s));
    ReadCompanyDataXml(nil.node, ne.get());
    EXPECT_EQ(nil.node.choice, -1);
}

TEST(AxmlCompoundTest, RelationshipPeriod)
{
    // Each row holds the entry, the expected start and the expected end. The start element selects
    // the pair, and pairs are never mixed: in the second row a:TagsagKezdete is nil, so its end
    // 2002-02-02 is passed over and both dates come from the a:Jogviszony pair. An end without a
    // start reads nothing.
    const QString cases[][3] = {
        {El(u"a:TagsagKezdete"_s, u"2001-01-01"_s) + El(u"a:TagsagVege"_s, u"2002-02-02"_s) +
             El(u"a:JogviszonyKezdete"_s, u"2003-03-03"_s),
         u"2001-01-01"_s, u"2002-02-02"_s},
        {Nil(u"a:TagsagKezdete"_s) + El(u"a:TagsagVege"_s, u"2002-02-02"_s) +
             El(u"a:JogviszonyKezdete"_s, u"2003-03-03"_s) + El(u"a:JogviszonyVege"_s, u"2004-04-04"_s),
         u"2003-03-03"_s, u"2004-04-04"_s},
        {El(u"a:JogviszonyVege"_s, u"2004-04-04"_s), QString(), QString()},
    };
    for (const auto& [entry, kezdete, vege] : cases) {
        SCOPED_TRACE(entry.toStdString());
        Bound<cgJogviszony> b;
        auto e = Entry(entry);
        ReadCompanyDataXml(b.node, e.get());
        EXPECT_EQ(b.node.kezdete.value, kezdete);
        EXPECT_EQ(b.node.vege.value, vege);
    }
}

TEST(AxmlCompoundTest, GenericDispatchFollowsTheClass)
{
    // One entry serves both classes: the address takes a:Helyseg from it, the bond a:Darabszam.
    auto e = Entry(El(u"a:Helyseg"_s, u"Tata"_s) + El(u"a:Darabszam"_s, u"1"_s));
    Bound<cgTagoltCim> cim;
    // The cast leaves cgTag as the static type, so the right reader has to be found from the
    // object's class at run time.
    EXPECT_TRUE(ReadCompanyDataXml(static_cast<cgTag&>(cim.node), e.get()));
    EXPECT_EQ(cim.node.hely.value, u"Tata"_s);
    Bound<cgKotveny> kotveny;
    EXPECT_TRUE(ReadCompanyDataXml(static_cast<cgTag&>(kotveny.node), e.get()));
    EXPECT_EQ(kotveny.node.darab.value, u"1"_s);
    // Classes that read nothing answer false.
    Bound<cgNyilvantartoHatosag> hatosag;
    EXPECT_FALSE(ReadCompanyDataXml(static_cast<cgTag&>(hatosag.node), e.get()));
    cgItem item;
    EXPECT_FALSE(ReadCompanyDataXml(item, e.get()));
    cgNyomtatvany root;
    EXPECT_FALSE(ReadCompanyDataXml(root, e.get()));
    EXPECT_FALSE(ReadCompanyDataXml(root.request, e.get()));
    // Having a reader and reading something are separate questions: the request has one, yet it
    // answered false for this entry just above.
    EXPECT_TRUE(HasCompanyDataXmlReader(root.request));
}
