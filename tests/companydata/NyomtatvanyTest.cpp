// The request and its roots: binding of the whole tree, the section catalogue and its number
// index, the document frame, and freeing a filled tree.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgNyomtatvany.h"
#include "tests/companydata/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>
#include <typeinfo>

using namespace Qt::StringLiterals;
using namespace tamrel;
using modeltest::Written;

namespace {

QString Document(const cgNyomtatvany& root)
{
    QString out;
    QTextStream stream(&out);
    root.WriteDocument(stream, QString());
    stream.flush();
    return out;
}

// What an untouched tree writes. The always-write parts of the data sheet appear as empty
// elements. The two section groups are missing because they are neither always-write nor marked,
// and the request's two items are missing because attributes need a value. Each level indents by
// one space.
const QString kFreshDocument =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    u"<?xml-stylesheet type=\"text/xsl\" href=\"Pemdor.xslt\"?>\n"
    u"<ny:Nyomtatvány>\n"
    u" <vk:VáltozásbejegyzésiKérelem>\n"
    u"  <vk:Adatlap>\n"
    u"   <cgjsz:Cégjegyzékszám/>\n"
    u"   <nev:Név/>\n"
    u"   <tc:TagoltCím>\n"
    u"    <tc:Hely/>\n"
    u"   </tc:TagoltCím>\n"
    u"  </vk:Adatlap>\n"
    u" </vk:VáltozásbejegyzésiKérelem>\n"
    u"</ny:Nyomtatvány>\n"_s;

} // namespace

TEST(cgNyomtatvanyTest, FreshRootWritesTheFrameOnly)
{
    cgNyomtatvany root;
    EXPECT_TRUE(root.empty);
    EXPECT_FALSE(root.hasData);
    EXPECT_EQ(Document(root), kFreshDocument);

    // Attributes: only non-empty request items; root entries in key order, unescaped.
    root.request.cegjegyzekszam.SetValue(u"0109123456"_s, true);
    // The entries are added against their key order, so the expected text below proves sorting
    // rather than order of insertion.
    root.attributes[u"xmlns:vk"_s] = u"urn:a&b"_s;
    root.attributes[u"b"_s] = u"2"_s;
    const QString written = Document(root);
    EXPECT_TRUE(written.contains(u"<ny:Nyomtatvány b=\"2\" xmlns:vk=\"urn:a&b\">\n"_s)) << written.toStdString();
    EXPECT_TRUE(written.contains(u" <vk:VáltozásbejegyzésiKérelem cégjegyzékszám=\"0109123456\">\n"_s));
    // This item is set after the register number yet written before it: the order of request
    // attributes is fixed by the writer, not by the order of the calls. Writing leaves the tree
    // unchanged, so it can be written again after each change.
    root.request.cegforma.SetValue(u"09"_s, true);
    EXPECT_TRUE(Document(root).contains(
        u" <vk:VáltozásbejegyzésiKérelem Cégforma=\"09\" cégjegyzékszám=\"0109123456\">\n"_s));
}

TEST(cgNyomtatvanyTest, TreeIsNamedAndLinked)
{
    cgNyomtatvany root;
    const auto& request = root.request;
    // Each row gives the name, parent and always-write flag that a node must have straight after
    // construction. Parents are compared by address, so they must be the nodes of this very tree.
    struct Case { const cgTag* node; QString name; const cgTag* parent; bool alwaysWrite; };
    const Case cases[] = {
        {&root, u"ny:Nyomtatvány"_s, nullptr, true},
        {&request, u"vk:VáltozásbejegyzésiKérelem"_s, &root, true},
        {&request.cegforma, u"Cégforma"_s, &request, true},
        {&request.cegjegyzekszam, u"cégjegyzékszám"_s, &request, true},
        {&request.adatlap, u"vk:Adatlap"_s, &request, true},
        {&request.adatlap.cegjegyzekszam, u"cgjsz:Cégjegyzékszám"_s, &request.adatlap, true},
        {&request.adatlap.nev, u"nev:Név"_s, &request.adatlap, true},
        {&request.adatlap.cim, u"tc:TagoltCím"_s, &request.adatlap, true},
        {&request.altalanosAdatok, u"vk:ÁltalánosAdatok"_s, &request, false},
        {&request.cegformatolFuggoAdatok, u"vk:CégformátólFüggőAdatok"_s, &request, false},
        {&request.altalanosAdatok.cegnev, u"r2:Cégnév"_s, &request.altalanosAdatok, false},
        {&request.altalanosAdatok.cegnev.rovat, u"rovat"_s, &request.altalanosAdatok.cegnev, true},
        {&request.altalanosAdatok.cegnev.fejlec, u"fejléc"_s, &request.altalanosAdatok.cegnev, true},
        {&request.altalanosAdatok.cegnev.code, QString(), nullptr, false},
        {&request.cegformatolFuggoAdatok.euSzovUgyvezetesTipusa, u"r0223:EuSzövÜgyvezetésTípusa"_s,
         &request.cegformatolFuggoAdatok, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->name, c.name);
        EXPECT_EQ(c.node->parent, c.parent) << c.name.toStdString();
        EXPECT_EQ(c.node->alwaysWrite, c.alwaysWrite) << c.name.toStdString();
        // Sections already hold their number and heading at this point, but these were set without
        // marking; otherwise every section would appear in an empty document.
        EXPECT_FALSE(c.node->hasData) << c.name.toStdString();
    }
}

TEST(cgNyomtatvanyTest, CatalogueIndexHoldsSeventySections)
{
    cgNyomtatvany root;
    const auto& request = root.request;
    // The index covers both groups: 28 general sections and 42 that depend on the company form.
    ASSERT_EQ(request.rovatByNumber.size(), 70u);

    // The joined text checks the order of Sections() as well as its content.
    QStringList general;
    for (const cgRovat* section : request.altalanosAdatok.Sections())
        general << section->rovat.value;
    EXPECT_EQ(general.join(u' '),
              u"2 3 4 5 6 7 8 10 11 13 14 15 16 18 22 25 26 45 46 47 48 50 51 52 53 54 56 59"_s);

    // Company forms and their section numbers, from the parenthesised keys.
    std::map<QString, QStringList> forms;
    // Splits a key such as "4(10)" into the section number 4 and the company form 10. The form has
    // exactly two digits, while the section number is not padded.
    const QRegularExpression label(u"^(\\d+)\\((\\d\\d)\\)$"_s);
    for (const cgRovat* section : request.cegformatolFuggoAdatok.Sections()) {
        const auto match = label.match(section->rovat.value);
        ASSERT_TRUE(match.hasMatch()) << section->rovat.value.toStdString();
        forms[match.captured(2)] << match.captured(1);
        // The code: N to two digits, then the company form; the element carries it after "r".
        const QString code = match.captured(1).rightJustified(2, u'0') + match.captured(2);
        // For example "4(10)" gives "0410" and "10(20)" gives "1020". Only the section number
        // needs padding, and the element name repeats the code, as in "r1020:".
        EXPECT_EQ(section->code.value, code);
        EXPECT_TRUE(section->name.startsWith(u'r' + code + u':')) << section->name.toStdString();
    }
    // The map sorts the company forms, while the numbers within one form keep the order in which
    // Sections() lists them.
    QStringList formText;
    for (const auto& [form, numbers] : forms)
        formText << form + u": "_s + numbers.join(u", "_s);
    EXPECT_EQ(formText.join(u"; "_s),
              u"01: 1, 2; 03: 1; 06: 1, 2; 07: 1; 08: 1; 09: 1, 2, 3; 10: 1, 3, 4, 5, 6, 7, 8, 9, 10; "
              u"11: 1; 12: 1, 2, 3; 16: 1, 2; 17: 1, 2, 3; 18: 1, 2; 19: 1; 20: 1, 3, 4, 5, 6, 8, 10; "
              u"21: 1; 22: 1, 2; 23: 2"_s);

    // Every key leads to the section that carries it, and general codes are their numbers.
    std::set<const cgRovat*> seen;
    // Two keys that led to one section would fail at the insertion into the set, so the index must
    // reach 70 different sections.
    for (const auto& [number, section] : request.rovatByNumber) {
        EXPECT_EQ(section->rovat.value, number);
        EXPECT_FALSE(section->fejlec.value.isEmpty());
        EXPECT_TRUE(seen.insert(section).second);
    }
    // General sections have no company form, so their code is the plain number without padding:
    // "2", not "02".
    for (const cgRovat* section : request.altalanosAdatok.Sections())
        EXPECT_EQ(section->code.value, section->rovat.value);

    EXPECT_EQ(request.FindRovat(u"4(10)"_s), &request.cegformatolFuggoAdatok.bemutatoraSzoloReszvenyek);
    EXPECT_EQ(request.FindRovat(u"59"_s), &request.altalanosAdatok.cegHivatalosElektronikusElerhetosege);
    // The next two members differ only in the case of one letter but are separate sections:
    // reszvenyAtruhazas is 10(20) and reszvenyatruhazas is 3(10). The names checked further down
    // keep them apart too.
    EXPECT_EQ(request.FindRovat(u"10(20)"_s), &request.cegformatolFuggoAdatok.reszvenyAtruhazas);
    EXPECT_EQ(request.FindRovat(u"3(10)"_s), &request.cegformatolFuggoAdatok.reszvenyatruhazas);
    EXPECT_EQ(request.FindRovat(u"10(10)"_s)->code.value, u"1010"_s);
    // Unknown keys give a null pointer, which callers must check. Section 1 exists only together
    // with a company form, and the form must have both digits, so "4(1)" finds nothing.
    EXPECT_EQ(request.FindRovat(u"1"_s), nullptr);
    EXPECT_EQ(request.FindRovat(u"4(1)"_s), nullptr);

    const cgRovat& unprefixed = request.altalanosAdatok.cegHivatalosElektronikusElerhetosege;
    EXPECT_EQ(unprefixed.name, u"CégHivatalosElektronikusElérhetősége"_s);
    EXPECT_EQ(request.cegformatolFuggoAdatok.reszvenyAtruhazas.name, u"r1020:RészvényÁtruházás"_s);
    EXPECT_EQ(request.cegformatolFuggoAdatok.reszvenyatruhazas.name, u"r0310:Részvényátruházás"_s);
    EXPECT_EQ(request.altalanosAdatok.kepviseletreJogosultak.fejlec.value, u"A képviseletre jogosult(ak) adatai"_s);
}

TEST(cgNyomtatvanyTest, EverySectionCreatesItsOwnSubsectionClass)
{
    cgNyomtatvany root;
    // Holds a reference because std::type_info objects cannot be copied.
    struct Case { const cgRovat* section; const std::type_info& type; };
    const auto& general = root.request.altalanosAdatok;
    const auto& form = root.request.cegformatolFuggoAdatok;
    const Case cases[] = {
        {&general.cegnev, typeid(cgCegnevAlrovat)},
        {&general.cegHivatalosElektronikusElerhetosege, typeid(cgCegHivatalosElektronikusElerhetosegeAlrovat)},
        {&form.vallalatTipusa, typeid(cgVallalatTipusaAlrovat)},
        {&form.bemutatoraSzoloReszvenyek, typeid(cgBemutatoraSzoloReszvenyekAlrovat)},
        {&form.reszvenyatruhazas, typeid(cgReszvenyatruhazasAlrovat)},
        {&form.reszvenyAtruhazas, typeid(cgReszvenyAtruhazasAlrovat)},
        {&form.euSzovUgyvezetesTipusa, typeid(cgEuSzovUgyvezetesTipusaAlrovat)},
    };
    for (const Case& c : cases) {
        // The caller owns the new subsection; here it is never appended, so it is freed at the end
        // of each round.
        std::unique_ptr<cgAlrovat> alrovat = c.section->CreateAlrovat();
        // Applied to the object itself, typeid gives the class actually created, not the base
        // class of the pointer.
        EXPECT_EQ(typeid(*alrovat), c.type) << c.section->name.toStdString();
        EXPECT_TRUE(alrovat->name.isEmpty());     // constructed unbound
        EXPECT_EQ(alrovat->parent, nullptr);
    }

    // All seventy: distinct classes, named after their section's prefix once bound.
    std::set<std::string> types;
    for (auto& [number, section] : root.request.rovatByNumber) {
        std::unique_ptr<cgAlrovat> alrovat = section->CreateAlrovat();
        types.insert(typeid(*alrovat).name());
        alrovat->Bind(section, false);
        // A section without a prefix has no colon, so indexOf gives -1, left(0) is empty and the
        // subsection is named plain "Alrovat". With "r2:Cégnév" the first three characters are
        // kept, giving "r2:Alrovat".
        const qsizetype colon = section->name.indexOf(u':');
        EXPECT_EQ(alrovat->name, section->name.left(colon + 1) + u"Alrovat"_s);
    }
    EXPECT_EQ(types.size(), 70u);
}

TEST(cgNyomtatvanyTest, OnlyPartsWithDataAreWritten)
{
    {
        cgNyomtatvany root;
        cgRovat& section = root.request.altalanosAdatok.cegnev;
        auto& alrovat = static_cast<cgCegnevAlrovat&>(section.AppendAlrovat(section.CreateAlrovat()));
        alrovat.Bind(&section, false);
        // Set without marking, the number alone would not bring the section into the document. The
        // name below marks the whole path, and the number is then written along with it as an
        // attribute.
        alrovat.sorszam.SetValue(u"1"_s, false);
        alrovat.nev.SetValue(u"Példa & Társa Kft."_s, true);
        const QString written = Document(root);
        EXPECT_TRUE(written.contains(u"  <vk:ÁltalánosAdatok>\n"
                                     u"   <r2:Cégnév rovat=\"2\" fejléc=\"A cég elnevezése\">\n"
                                     u"    <r2:Alrovat sorszám=\"1\">\n"
                                     u"     <nev:Név>Példa &amp; Társa Kft.</nev:Név>\n"
                                     u"    </r2:Alrovat>\n"
                                     u"   </r2:Cégnév>\n"
                                     u"  </vk:ÁltalánosAdatok>\n"
                                     u" </vk:VáltozásbejegyzésiKérelem>\n"_s))
            << written.toStdString();
        EXPECT_FALSE(written.contains(u"vk:CégformátólFüggőAdatok"_s));
        // All sections carry a number, so a second "rovat" attribute would mean that an unmarked
        // section had been written.
        EXPECT_EQ(written.count(u"rovat=\""_s), 1);     // unmarked sections stay out
    }
    {
        cgNyomtatvany root;
        cgRovat& section = root.request.cegformatolFuggoAdatok.ugyvezetesTipusa;
        auto& alrovat = static_cast<cgUgyvezetesTipusaAlrovat&>(section.AppendAlrovat(section.CreateAlrovat()));
        alrovat.Bind(&section, false);
        // SetText marks the tree because the text matches a table value, so no separate marking is
        // needed. The subsection number is never set, which is why the expected element has no
        // attribute.
        alrovat.rtUgyvezetesTipusa.SetText(u"igazgatóság"_s);
        const QString written = Document(root);
        EXPECT_FALSE(written.contains(u"vk:ÁltalánosAdatok"_s));
        EXPECT_TRUE(written.contains(u"  <vk:CégformátólFüggőAdatok>\n"
                                     u"   <r0910:ÜgyvezetésTípusa rovat=\"9(10)\" fejléc=\"Az ügyvezetés típusa\">\n"
                                     u"    <r0910:Alrovat>\n"
                                     u"     <rtut:RtÜgyvezetésTípusa>igazgatóság</rtut:RtÜgyvezetésTípusa>\n"
                                     u"    </r0910:Alrovat>\n"
                                     u"   </r0910:ÜgyvezetésTípusa>\n"
                                     u"  </vk:CégformátólFüggőAdatok>\n"_s))
            << written.toStdString();
    }
}

TEST(cgNyomtatvanyTest, FilledRootFreesEverySubsectionOnce)
{
    // The sanitizer build reports any leak or double free here.
    auto root = std::make_unique<cgNyomtatvany>();
    // The index holds plain pointers to sections that are members of the tree. It serves to reach
    // them, and they are freed with the tree.
    for (auto& [number, section] : root->request.rovatByNumber) {
        cgEntryReading reading;
        // Entries 0 to 4 get the numbers 5, 4, 3, 2, 1, and entry 5 gets 2 again. The numbers thus
        // arrive in descending order and one is repeated, at entry 3 and entry 5.
        reading.number = [](int entry) {
            return std::optional<QString>(QString::number(entry == 5 ? 2 : 5 - entry));
        };
        reading.read = [](int, cgAlrovat& alrovat) {
            // The date marks each subsection that is read, so all the sections are written below.
            alrovat.valtozasIdopontja.SetDate(u"2015.06.30"_s);
            // The cast gives null for the other sections, so only this one gets nested
            // representative records.
            if (auto* person = dynamic_cast<cgKepviseletreJogosultakAlrovat*>(&alrovat)) {
                // The first record stays empty and the second gets a name, so that freeing covers
                // both an unused and a filled record.
                person->termeszetesSzemely.kiskoruKepviseloje.AddKepviseloAdatai();
                person->termeszetesSzemely.kiskoruKepviseloje.AddKepviseloAdatai().nev.SetValue(u"K"_s, true);
            }
            return true;
        };
        // Six entries for five numbers: the last replaces one, which must be freed unread.
        section->ReadEntries(6, reading);
        // Six entries leave five subsections, because the repeated number does not add a second
        // one.
        EXPECT_EQ(section->alrovats.size(), 5u) << number.toStdString();
    }
    const QString written = Document(*root);
    // Seventy sections with five subsections each would give 350 dates; the expected count takes
    // off 40 for eight sections, leaving 310. Adding a section, or changing which subsections
    // write this element, changes the figure.
    EXPECT_EQ(written.count(u"<vi:VáltozásIdőpontja>2015-06-30</vi:VáltozásIdőpontja>"_s), 70 * 5 - 8 * 5);
    // Destroys the filled tree within the test, after the last use of its sections.
    root.reset();
}
