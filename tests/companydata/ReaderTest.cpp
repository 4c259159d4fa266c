// Reading the company-extract answer: the request, the numbering and ordering of entries, the
// subsection readers and the person, company, address and share readers.

#include "companydata/cgAlrovatok.h"
#include "patterns/TaggedAddress.h"
#include "tests/companydata/XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tamrel;
using xmltest::Answer;
using xmltest::Section;
using xmltest::Sub;
using xmltest::SubjectEntry;

namespace {

// Both placeholders are filled in a single pass, so a "%1" inside the number would not be filled
// again by the content. Nothing is escaped: the content is inserted as markup, which lets callers
// pass whole child elements, and plain text must already be valid XML.
QString Entry(const QString& number, const QString& content)
{
    return u"<ns1:Alrovat alrovatszam=\"%1\">%2</ns1:Alrovat>"_s.arg(number, content);
}

// Takes the complete attribute text with its leading space, for example ` alrovatszam="3"`, rather
// than the bare number. That way a test can tell a missing attribute (pass {}) from one that is
// present but empty, which the reader numbers differently.
QString NameEntry(const QString& numberAttribute, const QString& name)
{
    return u"<ns1:Alrovat%1><ns1:Ertek>%2</ns1:Ertek></ns1:Alrovat>"_s.arg(numberAttribute, name);
}

// Collects the number texts in stored order, so comparing the list checks numbering and ordering
// together. An unnumbered entry shows up as an empty string, which compares equal to QString().
QStringList Numbers(const cgRovat& rovat)
{
    QStringList numbers;
    for (const auto& alrovat : rovat.alrovats)
        numbers << alrovat->sorszam.value;
    return numbers;
}

// Usable on the company name section only, because each subsection is taken as a cgCegnevAlrovat.
// Read next to Numbers, it shows which source entry ended up under which number.
QStringList Names(const cgRovat& rovat)
{
    QStringList names;
    for (size_t i = 0; i < rovat.alrovats.size(); ++i)
        names << Sub<cgCegnevAlrovat>(rovat, i)->nev.value;
    return names;
}

} // namespace

TEST(CompanyExtractReaderTest, RegistrationNumberAndCompanyForm)
{
    // Spaces are dropped from the number, and the form is its third and fourth digits: "01 09
    // 123456" becomes "0109123456" with form "09". "13" is too short to hold a form, so the number
    // is kept and the form stays empty.
    struct Case { QString element; QString number; QString form; };
    const Case cases[] = {
        {u"<ns1:Cegjegyzekszam>01 09 123456</ns1:Cegjegyzekszam>"_s, u"0109123456"_s, u"09"_s},
        {u"<ns1:Cegjegyzekszam>13</ns1:Cegjegyzekszam>"_s, u"13"_s, QString()},
        {u"<ns1:Cegjegyzekszam/>"_s, QString(), QString()},
    };
    for (const Case& c : cases) {
        // Each case needs a new root, since values read for one case would otherwise still be
        // there in the next.
        cgNyomtatvany root;
        QString answer = Answer(Section(u"999"_s, NameEntry({}, u"x"_s)));
        // The replacement works only while Answer writes exactly this element. If its default
        // number changes, the text is left alone and the cases fail on the wrong number, so the
        // two must be changed together.
        answer.replace(u"<ns1:Cegjegyzekszam>01 09 123456</ns1:Cegjegyzekszam>"_s, c.element);
        EXPECT_FALSE(xmltest::Read(answer, root));
        // No section matched: the root stays empty, the numbers are read all the same.
        EXPECT_TRUE(root.empty);
        // The number is stored twice, in the request and in its data sheet; both copies have to
        // agree.
        EXPECT_EQ(root.request.cegjegyzekszam.value, c.number);
        EXPECT_EQ(root.request.cegforma.value, c.form);
        EXPECT_EQ(root.request.adatlap.cegjegyzekszam.value, c.number);
    }
}

TEST(CompanyExtractReaderTest, MissingSectionsReadNothing)
{
    // Starts from an answer with an empty section list and then cuts the list element itself out.
    // This differs from the unmatched section number in the test above: here reading stops with an
    // error text, and even the registration number in the answer is not taken over.
    cgNyomtatvany root;
    QString answer = Answer(QString());
    answer.replace(u"<ns1:Rovatok></ns1:Rovatok>"_s, QString());
    QString error;
    // Called directly instead of through xmltest::Read because the error text is checked as well.
    EXPECT_FALSE(ReadCompanyExtract(answer, root, error));
    EXPECT_TRUE(root.empty);
    EXPECT_EQ(error, u"Valószínűleg a cég még nem került bejegyzésre, vagy törölték"_s);
    EXPECT_TRUE(root.request.adatlap.cegjegyzekszam.value.isEmpty());
}

TEST(CompanyExtractReaderTest, EntriesAreNumberedAndOrdered)
{
    // Each name says what is special about its entry, so the surviving names tell which entries
    // were kept. "" and "0" both count as unnumbered. Number 5 has an end date in the past and is
    // dropped, while number 6 has an empty HatalyosIg element, which does not end the entry.
    cgNyomtatvany root;
    const QString entries =
        NameEntry(u" alrovatszam=\"3\""_s, u"három"_s) + NameEntry(u" alrovatszam=\"\""_s, u"üres"_s) +
        NameEntry(u" alrovatszam=\"1\""_s, u"egy"_s) + NameEntry(u" alrovatszam=\"1\""_s, u"egy újra"_s) +
        NameEntry(u" alrovatszam=\"0\""_s, u"nulla"_s) + NameEntry({}, u"hiányzó"_s) +
        u"<ns1:Alrovat alrovatszam=\"5\"><ns1:Ertek>lejárt</ns1:Ertek><ns1:HatalyosIg>2020-01-01</ns1:HatalyosIg></ns1:Alrovat>"_s +
        u"<ns1:Alrovat alrovatszam=\"6\"><ns1:Ertek>hatályos</ns1:Ertek><ns1:HatalyosIg/></ns1:Alrovat>"_s +
        u"<ns1:Masik alrovatszam=\"7\"><ns1:Ertek>más</ns1:Ertek></ns1:Masik>"_s;
    ASSERT_TRUE(xmltest::Read(Answer(Section(u"2"_s, entries)), root));
    // How the missing number becomes 3: by then "3" and "1" are the numbered entries held, the
    // second "1" having replaced the first instead of adding to the count. Two plus one gives 3,
    // so "hiányzó" takes the place of "három".
    const cgRovat& names = root.request.altalanosAdatok.cegnev;
    // Unnumbered first in document order, then ascending numbers; a missing number is the count
    // of numbered entries so far + 1 (here 3, replacing the first "3"); a repeated number keeps
    // the later entry; entries out of force and other elements give no subsection.
    EXPECT_EQ(Numbers(names), (QStringList{QString(), u"0"_s, u"1"_s, u"3"_s, u"6"_s}));
    EXPECT_EQ(Names(names), (QStringList{u"üres"_s, u"nulla"_s, u"egy újra"_s, u"hiányzó"_s, u"hatályos"_s}));
    // The data sheet takes the first subsection's name.
    EXPECT_EQ(root.request.adatlap.nev.value, u"üres"_s);
}

TEST(CompanyExtractReaderTest, FailingEntryDoesNotDropTheLaterOnes)
{
    // The three entries differ in what they lack: the first has a currency but no amount, the
    // second has both and a change date, and the third has an amount without a currency. Only the
    // missing amount makes an entry fail; without a currency the amount is spelled out with
    // nothing after it.
    cgNyomtatvany root;
    const QString entries =
        Entry(u"1"_s, u"<ns1:Ertek leiro=\"penznem\">HUF</ns1:Ertek>"_s) +
        Entry(u"2"_s, u"<ns1:Ertek leiro=\"osszesen\">3000000</ns1:Ertek><ns1:Ertek leiro=\"penznem\">HUF</ns1:Ertek>"
                      u"<ns1:Szemely><ns1:alrovat_adatok><ns1:valtozas><ns1:kezdet>2021-04-05</ns1:kezdet>"
                      u"</ns1:valtozas></ns1:alrovat_adatok></ns1:Szemely>"_s) +
        Entry(u"3"_s, u"<ns1:Ertek leiro=\"osszesen\">1234.56</ns1:Ertek>"_s);
    // The read as a whole still succeeds although one of its entries fails.
    ASSERT_TRUE(xmltest::Read(Answer(Section(u"11"_s, entries)), root));
    const cgRovat& capital = root.request.altalanosAdatok.jegyzettToke;
    // The failed entry keeps its place in the section, so the indexes below match the entry order.
    // The size must be asserted before any subsection is fetched by index.
    ASSERT_EQ(capital.alrovats.size(), 3u);
    const auto* failed = Sub<cgJegyzettTokeAlrovat>(capital, 0);
    EXPECT_FALSE(failed->osszeg.hasData);
    EXPECT_TRUE(failed->szovegesen.value.isEmpty());
    const auto* second = Sub<cgJegyzettTokeAlrovat>(capital, 1);
    // The text joins the amount in words with the currency code exactly as it came. It is built
    // from two separate Ertek elements that are told apart by their leiro attribute.
    EXPECT_EQ(second->szovegesen.value, u"Hárommillió HUF"_s);
    // The change date is not a direct child of the entry; it is picked up from the start of the
    // change record inside the subject's alrovat_adatok.
    EXPECT_EQ(second->valtozasIdopontja.value, u"2021-04-05"_s);
    // Amounts from the service carry a decimal point.
    EXPECT_EQ(Sub<cgJegyzettTokeAlrovat>(capital, 2)->szovegesen.value,
              u"Egyezerkétszázharmincnégy egész ötvenhat század"_s);
}

TEST(CompanyExtractReaderTest, PersonsNamesTaxIdsAndAddresses)
{
    struct Case { QString subject; QString name; };
    // A title goes in front of the name it belongs to. With a birth name present, the birth name's
    // title is placed inside the married name, so "Kovácsné Kiss Anna" with "ifj." gives "Kovácsné
    // ifj. Kiss Anna". Without a birth name the same title goes before the whole name. A company
    // subject leaves the person's name empty.
    const Case names[] = {
        {u"<ns1:szemely_nev>Kiss Anna</ns1:szemely_nev><ns1:szemely_elotagnev>Dr.</ns1:szemely_elotagnev>"_s,
         u"Dr. Kiss Anna"_s},
        {u"<ns1:szemely_nev>Kovácsné Kiss Anna</ns1:szemely_nev><ns1:szemely_elotagszulnev>ifj.</ns1:szemely_elotagszulnev>"
         u"<ns1:szemely_szulnev>Kiss Anna</ns1:szemely_szulnev>"_s,
         u"Kovácsné ifj. Kiss Anna"_s},
        {u"<ns1:szemely_nev>Kiss Anna</ns1:szemely_nev><ns1:szemely_elotagszulnev>Dr.</ns1:szemely_elotagszulnev>"_s,
         u"Dr. Kiss Anna"_s},
        {u"<ns1:alanytipus>cég</ns1:alanytipus><ns1:szemely_nev>Cég Kft.</ns1:szemely_nev>"_s, QString()},
    };
    for (const Case& c : names) {
        cgNyomtatvany root;
        // The first three subjects carry no alanytipus and are still read as persons in this
        // section. The member list of section 1(09) is stricter and rejects such an entry.
        xmltest::Read(Answer(Section(u"15"_s, SubjectEntry(u"1"_s, c.subject))), root);
        const auto* member = Sub<cgFelugyelobizottsagiTagokAlrovat>(root.request.altalanosAdatok.felugyelobizottsagiTagok, 0);
        ASSERT_TRUE(member);
        EXPECT_EQ(member->termeszetesSzemely.szemelymutato.nev.value, c.name);
    }

    cgNyomtatvany root;
    // The subject holds pairs that are easily mixed up: a domestic and a foreign tax number, and a
    // domestic and a foreign address. The home address has an empty place element, while the
    // foreign one has no place element at all.
    const QString subject =
        u"<ns1:alanytipus>személy</ns1:alanytipus><ns1:szemely_nev>Hans Huber</ns1:szemely_nev>"
        u"<ns1:szemely_adoazonosito>8000000000</ns1:szemely_adoazonosito>"
        u"<ns1:szemely_kulfoldi_adoazonosito>AT1</ns1:szemely_kulfoldi_adoazonosito>"
        u"<ns1:szemely_szuldat>1980-02-29</ns1:szemely_szuldat>"
        u"<ns1:cim><ns1:cim_varos/><ns1:orszagkod>HU</ns1:orszagkod><ns1:cim_hsz>5</ns1:cim_hsz></ns1:cim>"
        u"<ns1:kulfoldi_cim><ns1:orszagkod>AT</ns1:orszagkod><ns1:cim_utca>Graben</ns1:cim_utca></ns1:kulfoldi_cim>"_s;
    // Gives the relationship an end date only, to show that the end alone does not fill it.
    const QString relationship =
        u"<ns1:alrovat_adatok><ns1:jogviszony><ns1:veg>2020-01-01</ns1:veg></ns1:jogviszony></ns1:alrovat_adatok>"_s;
    xmltest::Read(Answer(Section(u"15"_s, SubjectEntry(u"1"_s, subject, relationship))), root);
    const auto* member = Sub<cgFelugyelobizottsagiTagokAlrovat>(root.request.altalanosAdatok.felugyelobizottsagiTagok, 0);
    ASSERT_TRUE(member);
    const cgSzemelymutato& person = member->termeszetesSzemely.szemelymutato;
    EXPECT_EQ(person.choice, 0);
    // When both tax numbers are present the domestic one is taken and the foreign one is left
    // unmarked, so just one of the two is filled.
    EXPECT_EQ(person.adoazonositoJel.value, u"8000000000"_s);
    EXPECT_FALSE(person.kulfoldiAdoazonositoJel.hasData);
    EXPECT_EQ(person.szuletesiIdo.value, u"1980-02-29"_s);
    const cgTagoltCim& home = person.lakohely.tagoltCim;
    // An empty source element still marks the item as having data, with an empty value, whereas an
    // absent element leaves it unmarked, as the foreign address shows further down. Checking the
    // value alone could not tell these two states apart.
    EXPECT_TRUE(home.hely.hasData);
    EXPECT_TRUE(home.hely.value.isEmpty());
    // The country code HU is not carried into the home address, although AT is kept in the foreign
    // one.
    EXPECT_FALSE(home.orszag.hasData);
    EXPECT_EQ(home.hsz.value, u"5"_s);
    EXPECT_EQ(person.kulfoldiLakohely.tagoltCim.orszag.value, u"AT"_s);
    EXPECT_FALSE(person.kulfoldiLakohely.tagoltCim.hely.hasData);
    // A relationship without a start stays empty.
    EXPECT_FALSE(member->jogviszony.hasData);
    // The source says nothing about posted employment, so "nem" is a default filled in by the
    // reader.
    EXPECT_EQ(member->munkavallaloKuldott.value, u"nem"_s);
}

TEST(CompanyExtractReaderTest, OfficesAgentsAndRepresentativesOfMinors)
{
    struct Case { QString office; int choice; QString executive; QString officer; QString free; };
    // The choice tells which one of three fields holds the office: 0 for an executive, 1 for an
    // officer, 2 for free text. The bracketed ending is cut off first, and the remaining title
    // decides. "főfelügyelő (vezető tisztségviselő)" therefore ends up as free text, in spite of
    // its ending.
    const Case offices[] = {
        {u"ügyvezető (vezető tisztségviselő)"_s, 0, u"ügyvezető"_s, {}, {}},
        {u"cégvezető"_s, 1, {}, u"cégvezető"_s, {}},
        {u"főfelügyelő (vezető tisztségviselő)"_s, 2, {}, {}, u"főfelügyelő"_s},
        {u"kapus"_s, 2, {}, {}, u"kapus"_s},
    };
    for (const Case& c : offices) {
        cgNyomtatvany root;
        const QString subject = u"<ns1:alanytipus>személy</ns1:alanytipus><ns1:szemely_nev>X</ns1:szemely_nev>"
                                u"<ns1:szemely_tisztseg_tipus>%1</ns1:szemely_tisztseg_tipus>"_s.arg(c.office);
        xmltest::Read(Answer(Section(u"13"_s, SubjectEntry(u"1"_s, subject))), root);
        const auto* officer = Sub<cgKepviseletreJogosultakAlrovat>(root.request.altalanosAdatok.kepviseletreJogosultak, 0);
        ASSERT_TRUE(officer);
        EXPECT_EQ(officer->tisztseg.choice, c.choice) << c.office.toStdString();
        // All three fields are compared in each case, so a title written to a second field besides
        // the chosen one would be noticed.
        EXPECT_EQ(officer->tisztseg.vezetoTisztsegviselo.value, c.executive);
        EXPECT_EQ(officer->tisztseg.tisztsegviselo.value, c.officer);
        EXPECT_EQ(officer->tisztseg.tisztseg.value, c.free);
    }

    cgNyomtatvany root;
    // Nested subjects are assigned by the text of their role element. Two are delivery agents, one
    // a person and one a company, two represent the minor, and the last has no role.
    const QString nested = u"<ns1:alany><ns1:szemely_tipus>Kézbesítési megbízott</ns1:szemely_tipus>"
                           u"<ns1:szemely_nev>Első Ügynök</ns1:szemely_nev></ns1:alany>"
                           u"<ns1:alany><ns1:szemely_tipus>Kézbesítési megbízott cége</ns1:szemely_tipus>"
                           u"<ns1:alanytipus>cég</ns1:alanytipus><ns1:szemely_nev>Ügynök Kft.</ns1:szemely_nev></ns1:alany>"
                           u"<ns1:alany><ns1:szemely_tipus>Kiskorú törvényes képviselője</ns1:szemely_tipus>"
                           u"<ns1:szemely_nev>Anya</ns1:szemely_nev></ns1:alany>"
                           u"<ns1:alany><ns1:szemely_tipus>Kiskorú törvényes képviselője</ns1:szemely_tipus>"
                           u"<ns1:szemely_nev>Apa</ns1:szemely_nev></ns1:alany>"
                           u"<ns1:alany><ns1:szemely_nev>Szerep nélkül</ns1:szemely_nev></ns1:alany>"_s;
    xmltest::Read(Answer(Section(u"2(06)"_s, SubjectEntry(u"1"_s, u"<ns1:alanytipus>személy</ns1:alanytipus>"
                                                                  u"<ns1:szemely_nev>Gyerek</ns1:szemely_nev>"_s + nested))),
                  root);
    const auto* member = Sub<cgBetetiTarsasagKultagjaAlrovat>(root.request.cegformatolFuggoAdatok.betetiTarsasagKultagja, 0);
    ASSERT_TRUE(member);
    // The outer subject decides the member's choice; the company among the nested subjects must
    // not turn the member itself into a company.
    EXPECT_EQ(member->choice, 0);
    const cgTermeszetesSzemely& person = member->termeszetesSzemely;
    // The later of two delivery agents wins.
    EXPECT_EQ(person.kezbesitesiMegbizott.choice, 1);
    EXPECT_EQ(person.kezbesitesiMegbizott.cegAzonosito.nev.value, u"Ügynök Kft."_s);
    // Representatives are collected in document order, while a later delivery agent replaces the
    // earlier one. The size of 2 also proves that the subject without a role was not added as a
    // representative.
    ASSERT_EQ(person.kiskoruKepviseloje.kepviseloAdatai.size(), 2u);
    EXPECT_EQ(person.kiskoruKepviseloje.kepviseloAdatai[1]->nev.value, u"Apa"_s);
}

TEST(CompanyExtractReaderTest, MembersAsPersonsOrCompanies)
{
    cgNyomtatvany root;
    const QString company = u"<ns1:alanytipus>cég</ns1:alanytipus><ns1:szemely_nev>Tag Zrt.</ns1:szemely_nev>"
                            u"<ns1:szemely_cegjegyzekszam>0110000000</ns1:szemely_cegjegyzekszam>"
                            u"<ns1:szavazati_jog_merteke>minősített többség</ns1:szavazati_jog_merteke>"_s;
    // The untyped subject stands between two good ones on purpose, so the test shows both that it
    // fails and that reading goes on after it.
    const QString entries = SubjectEntry(u"1"_s, company) +
                            SubjectEntry(u"2"_s, u"<ns1:szemely_nev>Típus nélkül</ns1:szemely_nev>"_s) +
                            SubjectEntry(u"3"_s, u"<ns1:alanytipus>személy</ns1:alanytipus><ns1:szemely_nev>Harmadik</ns1:szemely_nev>"_s);
    xmltest::Read(Answer(Section(u"1(09)"_s, entries)), root);
    const cgRovat& members = root.request.cegformatolFuggoAdatok.kftTagokAdatai;
    ASSERT_EQ(members.alrovats.size(), 3u);
    const auto* first = Sub<cgKftTagokAdataiAlrovat>(members, 0);
    // Choice 1 stands for a company member, and -1 further down means that neither kind was
    // chosen.
    EXPECT_EQ(first->choice, 1);
    // The registration number given in the subject selects the first way of identifying the
    // company.
    EXPECT_EQ(first->cegmutato.cegAzonosito.idChoice, 0);
    EXPECT_EQ(first->cegmutato.cegAzonosito.cegjegyzekszam.value, u"0110000000"_s);
    EXPECT_EQ(first->szavazatiJogMerteke.index, 1);
    // Without a subject type the entry answers false and keeps only its number; it is not
    // written, and the member after it is still read.
    const auto* second = Sub<cgKftTagokAdataiAlrovat>(members, 1);
    EXPECT_EQ(second->choice, -1);
    EXPECT_FALSE(second->hasData);
    EXPECT_EQ(Sub<cgKftTagokAdataiAlrovat>(members, 2)->termeszetesSzemely.szemelymutato.nev.value, u"Harmadik"_s);
    // The document is written out because the rejected entry still sits in the model. With no data
    // marked, writing skips it, and the numbers in the text go from 1 to 3 without being closed
    // up.
    const QString text = CompanyDataDocumentText(root);
    EXPECT_FALSE(text.contains(u"sorszám=\"2\""_s));
    EXPECT_TRUE(text.contains(u"sorszám=\"3\""_s));
}

TEST(CompanyExtractReaderTest, BalanceSheetDate)
{
    struct Case { QStringList values; QString month; QString day; };
    // Month and day are the digit groups of the text: "12.31." gives 12 and 31, and "12 hó" gives
    // a month only. Of several values the last one is used, so "06.15." overrides "12.30". A month
    // written as a word gives neither part.
    const Case cases[] = {
        {{u"12.31."_s}, u"12"_s, u"31"_s},
        {{u"12"_s}, u"12"_s, QString()},
        {{u"12 hó"_s}, u"12"_s, QString()},
        {{u"12.30"_s, u"06.15."_s}, u"06"_s, u"15"_s},
        {{u"december"_s}, QString(), QString()},
    };
    for (const Case& c : cases) {
        QString values;
        for (const QString& v : c.values)
            values += u"<ns1:Ertek>%1</ns1:Ertek>"_s.arg(v);
        cgNyomtatvany root;
        xmltest::Read(Answer(Section(u"53"_s, Entry(u"1"_s, values))), root);
        const auto* date = Sub<cgMerlegfordulonapAlrovat>(root.request.altalanosAdatok.merlegfordulonap, 0);
        ASSERT_TRUE(date);
        // The joined values are printed on failure, since all cases run through this same check
        // and would look alike.
        EXPECT_EQ(date->merlegfordulonapHonap.value, c.month) << c.values.join(u'|').toStdString();
        EXPECT_EQ(date->merlegfordulonapNap.value, c.day) << c.values.join(u'|').toStdString();
    }
}

TEST(CompanyExtractReaderTest, CentralAdministrationAddressHasNoPlaceholders)
{
    // An address the splitter understands gives its parts; one it does not is kept whole as the
    // place. Neither ever holds the splitter's "??" placeholder.
    struct Case { QString text; QString irsz; QString hely; };
    // The first text can be split into postcode, place and street, the second has no such
    // structure. The expected parts of the second case describe the fallback, where the whole text
    // serves as the place.
    const Case cases[] = {
        {u"2120 Dunakeszi, Fóti út 3."_s, u"2120"_s, u"Dunakeszi"_s},
        {u"valahol a Duna mellett"_s, QString(), u"valahol a Duna mellett"_s},
    };
    // The splitter's pattern files as they ship.
    SetAddressPatternFolder(QStringLiteral(QUILLON_SOURCE_FOLDER "/resources/patterns"));
    // The pattern folder has to be set before this loop, because the splitting happens while each
    // answer is being read.
    for (const Case& c : cases) {
        cgNyomtatvany root;
        xmltest::Read(Answer(Section(u"50"_s, Entry(u"1"_s, u"<ns1:Ertek>%1</ns1:Ertek>"_s.arg(c.text)))), root);
        const auto* place = Sub<cgKozpontiUgyintezesHelyeAlrovat>(root.request.altalanosAdatok.kozpontiUgyintezesHelye, 0);
        ASSERT_TRUE(place);
        const cgTagoltCim& cim = place->tagoltCim;
        // All ten parts are checked, not just the two with expected values, since a placeholder
        // could be left in any part the splitter did not find.
        for (const cgItem* item : {&cim.irsz, &cim.hely, &cim.ker, &cim.terulet, &cim.jelleg, &cim.hsz, &cim.epulet,
                                   &cim.lepcsohaz, &cim.szint, &cim.ajto})
            EXPECT_NE(item->value, u"??"_s) << c.text.toStdString();
        // The branch follows the result and not the case: a place equal to the whole input means
        // the text was kept whole, and then the postcode, street and house number must be empty.
        if (cim.hely.value == c.text) {
            // Not understood (or no splitter patterns): the text whole, nothing else.
            for (const cgItem* item : {&cim.irsz, &cim.terulet, &cim.jelleg, &cim.hsz})
                EXPECT_TRUE(item->value.isEmpty()) << c.text.toStdString();
        } else {
            EXPECT_EQ(cim.irsz.value, c.irsz) << c.text.toStdString();
            EXPECT_EQ(cim.hely.value, c.hely) << c.text.toStdString();
        }
    }
}

TEST(CompanyExtractReaderTest, SharesAndOtherValues)
{
    cgNyomtatvany root;
    // Values are told apart by leiro alone. The unknown descriptor and the value without one are
    // passed over and do not spoil the entry.
    const QString shares = u"<ns1:Ertek leiro=\"reszvenyfajta\">elsőbbségi</ns1:Ertek>"
                           u"<ns1:Ertek leiro=\"darabszam\">10</ns1:Ertek>"
                           u"<ns1:Ertek leiro=\"nevertek\">1000.5</ns1:Ertek>"
                           u"<ns1:Ertek leiro=\"ismeretlen\">?</ns1:Ertek>"
                           u"<ns1:Ertek>leíró nélkül</ns1:Ertek>"_s;
    // Has a count but no nominal value, so no total can be worked out for these shares.
    const QString bearer = u"<ns1:Ertek leiro=\"darabszam\">5</ns1:Ertek><ns1:Ertek leiro=\"penznem\">EUR</ns1:Ertek>"_s;
    const QString answer = Answer(
        Section(u"5(10)"_s, Entry(u"1"_s, shares)) + Section(u"4(10)"_s, Entry(u"1"_s, bearer)) +
        Section(u"3(10)"_s, Entry(u"1"_s, u"<ns1:Ertek/>"_s)) +
        Section(u"8(10)"_s, Entry(u"1"_s, u"<ns1:Ertek/>"_s) + Entry(u"2"_s, u"<ns1:Ertek>Cégközlöny</ns1:Ertek>"_s)) +
        Section(u"16"_s, Entry(u"1"_s, u"<ns1:Ertek leiro=\"cegjegyzekszam\">01-09-111 222</ns1:Ertek>"_s)) +
        Section(u"51"_s, Entry(u"1"_s, u"<ns1:Ertek>A cég leányvállalat</ns1:Ertek>"_s)));
    xmltest::Read(answer, root);
    const auto& form = root.request.cegformatolFuggoAdatok;
    const cgReszveny& registered = Sub<cgNevreSzoloReszvenyekAlrovat>(form.nevreSzoloReszvenyek, 0)->reszveny;
    EXPECT_EQ(registered.reszvenyfajta.value, u"elsőbbségi"_s);
    // The text is the total value, count times nominal value: 10 * 1000.5 = 10005, "Tízezer öt".
    // No currency was given, so none follows.
    EXPECT_EQ(registered.szovegesen.value, u"Tízezer öt"_s);
    const auto& bearerShares = Sub<cgBemutatoraSzoloReszvenyekAlrovat>(form.bemutatoraSzoloReszvenyek, 0)->reszveny;
    EXPECT_EQ(bearerShares.penznem.value, u"EUR"_s);
    // With the nominal value missing the total stays unset, yet the currency read from the same
    // entry is kept.
    EXPECT_FALSE(bearerShares.szovegesen.hasData);
    // An empty value in the share transfer section is read as "nem", not as an unset item.
    EXPECT_EQ(Sub<cgReszvenyatruhazasAlrovat>(form.reszvenyatruhazas, 0)->korlatozas.value, u"nem"_s);
    // Index 1 is right because the empty first entry still takes up a place in the section.
    EXPECT_EQ(Sub<cgHirdetmenyekKozzeteteleAlrovat>(form.hirdetmenyekKozzetetele, 1)->kozzetetelModja.value,
              u"Cégközlöny"_s);
    // Hyphens and spaces are both removed: "01-09-111 222" becomes "0109111222".
    EXPECT_EQ(Sub<cgJogelodAlrovat>(root.request.altalanosAdatok.jogelod, 0)->cegjegyzekszam.value, u"0109111222"_s);
    const auto* consolidated = Sub<cgOsszevontBeszamoloAdataiAlrovat>(root.request.altalanosAdatok.osszevontBeszamoloAdatai, 0);
    // The sentence names the subsidiary only, so that choice is set and the parent company's stays
    // at -1, meaning nothing chosen.
    EXPECT_EQ(consolidated->anyavallalat.index, -1);
    EXPECT_EQ(consolidated->leanyvallalat.index, 0);
}

TEST(CompanyExtractReaderTest, DeepAndHostileInputIsSurvived)
{
    // Subjects nested a hundred thousand deep: nothing walks the nesting.
    const int depth = 100000;
    QString deep;
    // One level takes 23 characters, 11 to open and 12 to close, so 30 per level covers the text
    // without growing the buffer again.
    deep.reserve(depth * 30);
    // All opening tags come before the first closing tag; writing them in pairs would give
    // siblings instead of nesting.
    for (int i = 0; i < depth; ++i)
        deep += u"<ns1:alany>"_s;
    for (int i = 0; i < depth; ++i)
        deep += u"</ns1:alany>"_s;
    cgNyomtatvany root;
    xmltest::Read(Answer(Section(u"1(09)"_s, SubjectEntry(u"1"_s, u"<ns1:alanytipus>személy</ns1:alanytipus>"_s + deep))),
                  root);
    EXPECT_FALSE(root.empty);

    // Numbers far out of range, and a section number that is not a section.
    cgNyomtatvany other;
    // The huge number is held at the largest int and sorts last, while -3 is not positive and
    // counts as unnumbered, so it comes first. The result is therefore the reverse of the document
    // order.
    const QString entries = NameEntry(u" alrovatszam=\"99999999999999999999\""_s, u"nagy"_s) +
                            NameEntry(u" alrovatszam=\"-3\""_s, u"negatív"_s);
    // The same entries are also sent under 2(99). Only two names are expected afterwards, which
    // shows that the unknown section added nothing to section 2.
    xmltest::Read(Answer(Section(u"2"_s, entries) + Section(u"2(99)"_s, entries)), other);
    EXPECT_EQ(Names(other.request.altalanosAdatok.cegnev), (QStringList{u"negatív"_s, u"nagy"_s}));
}

TEST(CompanyExtractReaderTest, RepeatedSectionsRepresentativesAndAuthorities)
{
    cgNyomtatvany root;
    // The company subject carries no mode of representation itself; the mode is found only on the
    // natural person nested in it.
    const QString officer =
        u"<ns1:alanytipus>cég</ns1:alanytipus><ns1:szemely_nev>Képviselő Kft.</ns1:szemely_nev>"
        u"<ns1:alany><ns1:szemely_tipus>Természetes személy</ns1:szemely_tipus><ns1:szemely_nev>Nagy Béla</ns1:szemely_nev>"
        u"<ns1:szemely_kepviselet_mod>együttes</ns1:szemely_kepviselet_mod></ns1:alany>"_s;
    // A company-type authority without a name or address still gives a written entry.
    const QString authority = u"<ns1:alanytipus>cég</ns1:alanytipus>"_s;
    // Both entries of section 2 have number 1 on purpose. An equal number replaces an earlier one
    // only within the same section element, so "A" and "B" both remain.
    xmltest::Read(Answer(Section(u"2"_s, NameEntry(u" alrovatszam=\"1\""_s, u"A"_s)) +
                         Section(u"2"_s, NameEntry(u" alrovatszam=\"1\""_s, u"B"_s)) +
                         Section(u"13"_s, SubjectEntry(u"1"_s, officer)) +
                         Section(u"2(12)"_s, SubjectEntry(u"1"_s, authority))),
                  root);
    // A section number given twice is read twice into the same section.
    EXPECT_EQ(Names(root.request.altalanosAdatok.cegnev), (QStringList{u"A"_s, u"B"_s}));
    // A company as representative: its natural person gives the mode and the person.
    const auto* o = Sub<cgKepviseletreJogosultakAlrovat>(root.request.altalanosAdatok.kepviseletreJogosultak, 0);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kepviseletModja.index, 1);
    EXPECT_EQ(o->termeszetesSzemely.szemelymutato.nev.value, u"Nagy Béla"_s);
    // The company is kept next to its natural person; filling one does not clear the other.
    EXPECT_EQ(o->cegmutato.cegAzonosito.nev.value, u"Képviselő Kft."_s);
    const auto* hatosag = Sub<cgKulfoldiVallalkozastNyilvantartoHatosagAlrovat>(
        root.request.cegformatolFuggoAdatok.kulfoldiVallalkozastNyilvantartoHatosag, 0);
    ASSERT_TRUE(hatosag);
    // The name is marked although the source has none. Without that mark the entry would hold no
    // data and would be left out of the document; with it, an empty name element is written.
    EXPECT_TRUE(hatosag->nev.hasData);
    EXPECT_TRUE(CompanyDataDocumentText(root).contains(u"<r0212:Alrovat sorszám=\"1\">\n     <nev:Név/>\n"_s));
}
