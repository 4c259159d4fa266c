// The company-registration request: the data-sheet, general and form-dependent dispatchers and
// the walk over the groups in report, quick and walk mode.

#include "RulesTestSupport.h"

#include <QFile>

using namespace rulestest;

namespace {

// Checks a company-registration request from single sections up to a whole document. Table-driven
// tests hand one section at a time to the three dispatchers and compare result and list rows;
// later tests run the request walk over its groups, directly and through CheckContent. A row reads
// "section|position|level|message", and the result is the gravest level found. The walk depends on
// the list and the checker's walk flag: with a list and no flag it reports on all groups, without
// a list it stops at the first error, and with the flag it follows the sections present in the
// document.
class CkRequest : public RulesFixture
{
protected:
    // The base fixture makes the checker and its surroundings first; the lists are loaded on top
    // of it.
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }

    // One section dispatcher call per case: code, section XML (null: absent), rows, result.
    struct SectionCase
    {
        // The section's number, by which the dispatcher chooses the check.
        int code;
        // A null string, written as {} in the tables, stands for a section that is absent; "<x/>"
        // is one that is there but empty. The two can give different results.
        QString xml;
        // Expected rows in the order they are added; empty when the check must stay silent.
        QStringList rows;
        int result;
        // Matters to the form-dependent dispatcher only, so the other tables leave it out.
        QString companyForm = {};
    };
    // The dispatchers take different arguments; the lambda handed in brings them to one shape and
    // drops what its dispatcher does not use.
    void RunSections(const std::function<int(int, XMLNode*, ICheckListControl*, const QString&)>& dispatch,
                     const std::vector<SectionCase>& cases)
    {
        for (const SectionCase& c : cases) {
            // Puts the code and the XML into the failure output, as all cases share the same two
            // expectations.
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.code).arg(c.xml).toStdString());
            XMLNode* section = c.xml.isNull() ? nullptr : m_doc.Load(c.xml);
            // A new list per case, so rows of an earlier case cannot be taken for this one's.
            validationtest::CStubList list;
            EXPECT_EQ(dispatch(c.code, section, &list, c.companyForm), c.result);
            EXPECT_EQ(FullRows(list), c.rows);
        }
    }

    // A request with the three groups.
    static QString Request(const QString& sheet, const QString& general, const QString& dependent,
                           const QString& attributes = QStringLiteral(" Cégforma=\"13\""))
    {
        // The four texts go in with a single arg() call, which does not look for places inside the
        // text it has just inserted. A chain of calls would.
        return QStringLiteral("<urlap><ck:CégbejegyzésiKérelem%1><ck:Adatlap>%2</ck:Adatlap><ck:ÁltalánosAdatok>%3"
                              "</ck:ÁltalánosAdatok><ck:CégformátólFüggőAdatok>%4</ck:CégformátólFüggőAdatok>"
                              "</ck:CégbejegyzésiKérelem></urlap>")
            .arg(attributes, sheet, general, dependent);
    }
};

// A complete representative section: it must pass alone as code 9, and it fills the data sheet of
// the walk tests.
const QString kCkRepresentative = QStringLiteral(
    "<jka:JogiKépviselőAdatai rovat=\"9\"><nev:Név>Dr. Ügyvéd</nev:Név><tc:TagoltCím><tc:Hely>Budapest</tc:Hely>"
    "<tc:Irsz>1011</tc:Irsz></tc:TagoltCím><jka:E-mail>iroda@ugyved.hu</jka:E-mail></jka:JogiKépviselőAdatai>");

} // namespace

// Covers codes 0 to 9. An absent section gives 0 or 1 where it may be missing, and an error row
// without a position where it is required (1, 7 and 9).
TEST_F(CkRequest, DataSheetSections)
{
    // "%1" takes the address, so the same applicant serves with a full one and with one that lacks
    // the house number.
    const QString applicant = QStringLiteral("<ck:KérelmezőAdatai rovat=\"1\"><nev:Név>Minta Kft.</nev:Név>%1</ck:KérelmezőAdatai>");
    // For code 0, the 10-character "0100123456" passes. The 9-character "010012345" is an error
    // alone but only a warning beside a decision. Two findings of level 3 and 2 give the result 3.
    // For code 4 the stated number is 2 and one attachment follows, which is one warning; its
    // missing piece count is the second. Code 10 belongs to the next group and -1 to none, so both
    // give 0.
    RunSections([this](int code, XMLNode* s, ICheckListControl* l, const QString&) {
        return m_checker.CheckCkSheetSection(code, m_doc.m_tree, s, l);
    },
                {
                    {0, {}, {}, 0},
                    {0, "<ck:EljárásAdatai><nk:Névfoglalás>0100123456</nk:Névfoglalás></ck:EljárásAdatai>", {}, 1},
                    {0, "<ck:EljárásAdatai><nfh:NévfoglalásiHatározat>2000123456</nfh:NévfoglalásiHatározat></ck:EljárásAdatai>", {}, 1},
                    // A 9-character reservation without a decision is kept for the pattern test.
                    {0, "<ck:EljárásAdatai><nk:Névfoglalás>010012345</nk:Névfoglalás></ck:EljárásAdatai>",
                     {"ck:EljárásAdatai||3|Hibás névfoglalási azonosító"}, 3},
                    {0, "<ck:EljárásAdatai><nk:Névfoglalás>010012345</nk:Névfoglalás><nfh:NévfoglalásiHatározat>1"
                        "</nfh:NévfoglalásiHatározat></ck:EljárásAdatai>",
                     {"ck:EljárásAdatai||2|Hibás névfoglalási azonosító"}, 2},
                    {0, "<ck:EljárásAdatai><nk:Névfoglalás>0109123456</nk:Névfoglalás><cgjsz:Cégjegyzékszám>x</cgjsz:Cégjegyzékszám>"
                        "</ck:EljárásAdatai>",
                     {"ck:EljárásAdatai||3|Hibás névfoglalási azonosító", "ck:EljárásAdatai||2|Hibás cégjegyzékszám"}, 3},
                    {1, {}, {"ck:KérelmezőAdatai||3|Hiányzó rovat!"}, 3},
                    {1, applicant.arg(GoodAddress()), {}, 1},
                    {1, "<ck:KérelmezőAdatai rovat=\"1\"/>",
                     {"ck:KérelmezőAdatai|1|3|A cég neve nincs megadva", "ck:KérelmezőAdatai|1|3|A cég címe nincs megadva"}, 3},
                    {1, applicant.arg(QString(GoodAddress()).replace("<tc:Hsz>1</tc:Hsz>", "")),
                     {"ck:KérelmezőAdatai|1|3|A házszám nincs megadva!"}, 3},
                    {2, {}, {}, 0},
                    {2, "<io:IlletékÖsszeg rovat=\"2\">12a</io:IlletékÖsszeg>", {"io:IlletékÖsszeg|2|2|Hiányzó vagy hibás illetékösszeg"}, 2},
                    {2, "<io:IlletékÖsszeg rovat=\"2\"/>", {}, 1},
                    {3, "<ko:KöltségtérítésÖsszeg>1 000</ko:KöltségtérítésÖsszeg>",
                     {"ko:KöltségtérítésÖsszeg||2|Hiányzó vagy hibás Költségtérítési összeg"}, 2},
                    {3, "<ko:KöltségtérítésÖsszeg>5000</ko:KöltségtérítésÖsszeg>", {}, 1},
                    {4, {}, {}, 1},
                    {4, "<melleklet:Mellékletek rovat=\"4\"><melleklet:MellékletekSzáma>2</melleklet:MellékletekSzáma><m>"
                        "<melleklet:Megnevezés>A</melleklet:Megnevezés></m></melleklet:Mellékletek>",
                     {"melleklet:Mellékletek|4|2|Hibás a mellékletek száma",
                      "melleklet:Mellékletek|4|2|A(z) 1. melléklet darabszáma hiányzik"},
                     2},
                    {5, "<NemCsatoltOkiratok><o><db:Darab>1</db:Darab></o></NemCsatoltOkiratok>",
                     {"NemCsatoltOkiratok||3|A(z) 1. melléklet megnevezése hiányzik"}, 3},
                    {6, {}, {}, 1},
                    {7, {}, {"afa:ÁfaNyilatkozat||3|Hiányzó rovat!"}, 3},
                    {8, {}, {}, 0},
                    {9, {}, {"jka:JogiKépviselőAdatai||3|Hiányzó rovat!"}, 3},
                    {9, kCkRepresentative, {}, 1},
                    {10, "<r1:Cégforma/>", {}, 0},
                    {-1, {}, {}, 0},
                });
}

// The two other dispatchers, each also called with codes on either side of its range, which must
// give 0 and no row.
TEST_F(CkRequest, GeneralAndFormDependentSections)
{
    // A section whose first child is empty counts as missing, with the section's own position
    // ("10"). Once the subsection has content, its findings carry both numbers: for code 11 a
    // missing name and a bad date both stand at "11/1". For code 29 an empty subsection is
    // accepted.
    RunSections([this](int code, XMLNode* s, ICheckListControl* l, const QString&) {
        return m_checker.CheckCkGeneralSection(code, m_doc.m_tree, nullptr, s, l);
    },
                {
                    {10, {}, {"r1:Cégforma||3|Hiányzó rovat!"}, 3},
                    {10, "<r1:Cégforma rovat=\"10\"><x/></r1:Cégforma>", {"r1:Cégforma|10|3|Hiányzó rovat!"}, 3},
                    {10, "<r1:Cégforma rovat=\"10\"><r1:Cégforma>13</r1:Cégforma></r1:Cégforma>",
                     {"r1:Cégforma|10|3|A cégforma nincs megadva"}, 3},
                    {10, "<r1:Cégforma rovat=\"10\"><r1:CégformaMegnevezés>Kft.</r1:CégformaMegnevezés></r1:Cégforma>", {}, 1},
                    {10, "<r1:Cégforma rovat=\"10\"><melleklet:Megnevezés>Kft.</melleklet:Megnevezés></r1:Cégforma>", {}, 1},
                    {11, "<r2:Cégnév rovat=\"11\"><x sorszám=\"1\"/></r2:Cégnév>", {"r2:Cégnév|11|3|Hiányzó rovat!"}, 3},
                    {11, "<r2:Cégnév rovat=\"11\"><x sorszám=\"1\"><vi:VáltozásIdőpontja>x</vi:VáltozásIdőpontja></x></r2:Cégnév>",
                     {"r2:Cégnév|11/1|3|A cég neve nincs megadva", "r2:Cégnév|11/1|2|A változás időpontja hibás"}, 3},
                    {12, {}, {}, 1},
                    {19, "<r10:MűködésBefejezése rovat=\"19\"><x sorszám=\"1\"/></r10:MűködésBefejezése>",
                     {"r10:MűködésBefejezése|19/1|3|A megsz\u00FBnés dátuma nincs megadva vagy hibás"}, 3},
                    {29, "<r48:KözhasznúságiFokozat rovat=\"29\"><x sorszám=\"1\"/></r48:KözhasznúságiFokozat>", {}, 1},
                    {9, {}, {}, 0},
                    {38, {}, {}, 0},
                });
    // A representative given as a person and as a company at once. Whether that is an error
    // depends on the company form alone, which makes it a probe for the form that reached the
    // check.
    const QString both = QStringLiteral("<r0312:KülföldiVállalkozásKépviselője rovat=\"58\"><x sorszám=\"1\">%1%2</x>"
                                        "</r0312:KülföldiVállalkozásKépviselője>")
                             .arg(NaturalPerson(), CompanyReference());
    // The same XML passes with form "12" and fails with "13".
    RunSections([this](int code, XMLNode* s, ICheckListControl* l, const QString& form) {
        return m_checker.CheckCkFormDependentSection(code, m_doc.m_tree, s, l, form);
    },
                {
                    {40, {}, {}, 1},
                    {55, {}, {}, 1},
                    {45, {}, {}, 1},
                    {58, both, {}, 1, "12"},
                    {58, both, {"r0312:KülföldiVállalkozásKépviselője|58/1|3|Tagként nem adható meg egyidejüleg személy és cég"}, 3, "13"},
                    {64, "<r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés><x/></r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés>",
                     {}, 1},
                    {37, {}, {}, 0},
                    {82, {}, {}, 0},
                });
}

// Walks whole requests. Some have faults planted behind the point where a mode must stop; a row
// from such a fault would show that the walk went too far.
TEST_F(CkRequest, TheRequestWalk)
{
    // A data sheet with nothing to complain about, so rows in the tests below come from the other
    // groups.
    const QString sheet = QStringLiteral("<ck:EljárásAdatai><nk:Névfoglalás>0100123456</nk:Névfoglalás></ck:EljárásAdatai>")
        + "<ck:KérelmezőAdatai rovat=\"1\"><nev:Név>Minta Kft.</nev:Név>" + GoodAddress() + "</ck:KérelmezőAdatai>"
        + "<afa:ÁfaNyilatkozat rovat=\"7\"><afa:a-pont>true</afa:a-pont></afa:ÁfaNyilatkozat>" + kCkRepresentative;
    // The first two general sections, good when a name is given. The required ones after them are
    // left out, which is what report mode has to notice.
    auto general = [](const QString& name) {
        return QStringLiteral("<r1:Cégforma rovat=\"10\"><r1:CégformaMegnevezés>Kft.</r1:CégformaMegnevezés><x><y/></x></r1:Cégforma>"
                              "<r2:Cégnév rovat=\"11\"><x sorszám=\"1\"><nev:Név>%1</nev:Név></x></r2:Cégnév>")
            .arg(name);
    };
    const QString both = QStringLiteral("<r0312:KülföldiVállalkozásKépviselője rovat=\"58\"><x sorszám=\"1\">%1%2</x>"
                                        "</r0312:KülföldiVállalkozásKépviselője>")
                             .arg(NaturalPerson(), CompanyReference());

    // Loads the request, sets the mode and returns the result; rows are copied out only when asked
    // for.
    auto run = [&](const QString& xml, bool withList, bool walk, QStringList* rows) {
        XMLNode* root = m_doc.Load(xml);
        validationtest::CStubList list;
        // Set on each run because the checker outlives it and the flag of the last run would
        // decide the next one's mode.
        m_checker.m_bWalk = walk;
        // A null list selects quick mode, where the result alone tells what happened.
        const int result = m_checker.CheckCkRequest(m_doc.m_tree, root, withList ? &list : nullptr);
        if (rows)
            *rows = FullRows(list);
        return result;
    };

    QStringList rows;
    // There is no request element under the root, so nothing is checked.
    EXPECT_EQ(run("<urlap><más/></urlap>", true, false, &rows), 0);
    // Report mode: every code is visited; the unfilled required general sections are missing.
    EXPECT_EQ(run(Request(sheet, general("Minta Kft."), both), true, false, &rows), 3);
    // Rows follow the section codes: six required general sections are absent and have no
    // position, then comes the form-dependent error of section 58.
    EXPECT_EQ(rows, (QStringList{"r5:CégSzékhelye||3|Hiányzó rovat!", "r8:AlapítóOkiratKelte||3|Hiányzó rovat!",
                                 "r9:CégTevékenységiKöre||3|Hiányzó rovat!", "r11:JegyzettTőke||3|Hiányzó rovat!",
                                 "r13:KépviseletreJogosultak||3|Hiányzó rovat!", "r45:ElektronikusElérhetőség||3|Hiányzó rovat!",
                                 "r0312:KülföldiVállalkozásKépviselője|58/1|3|Tagként nem adható meg egyidejüleg személy és cég"}));
    // The request's "Cégforma" comes first, "r1:Cégforma" when it is missing.
    run(Request(sheet, general("Minta Kft."), both, " Cégforma=\"12\" r1:Cégforma=\"13\""), true, false, &rows);
    EXPECT_FALSE(rows.join(u'\n').contains(QStringLiteral("egyidejüleg")));
    run(Request(sheet, general("Minta Kft."), both, " r1:Cégforma=\"17\""), true, false, &rows);
    EXPECT_FALSE(rows.join(u'\n').contains(QStringLiteral("egyidejüleg")));

    // Document walk with a list: groups in order, an unknown section ends its group with 0.
    EXPECT_EQ(run(Request(sheet, general("Minta Kft."), {}), true, false, nullptr), 3);
    m_checker.m_bWalk = false;
    // The general group stands before the data sheet, and the rows show that the document's order
    // is followed. Taking the name out leaves the subsection empty, which is the one error
    // expected. Absent sections are not reported in this mode, since only what is in the document
    // is visited.
    EXPECT_EQ(run("<urlap><ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok>" + general({}).replace("<nev:Név></nev:Név>", "")
                      + "</ck:ÁltalánosAdatok><ck:Adatlap><ck:KérelmezőAdatai/></ck:Adatlap></ck:CégbejegyzésiKérelem></urlap>",
                  true, true, &rows),
              3);
    // The walk flag ends the walk after the first group: the data sheet's error is not reached.
    EXPECT_EQ(rows, QStringList{"r2:Cégnév|11|3|Hiányzó rovat!"});
    // The second "r2:Cégnév" is empty and would be an error; it stands behind the unknown element
    // and must not be reached.
    EXPECT_EQ(run("<urlap><ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok><r2:Cégnév><x><nev:Név>A</nev:Név></x></r2:Cégnév>"
                  "<ismeretlen/><r2:Cégnév><x/></r2:Cégnév></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem></urlap>",
                  true, true, &rows),
              1)
        << "an unknown section ends the walk with 0, the request's result stays 1";
    EXPECT_TRUE(rows.isEmpty());
    // Quick mode stops at the first error: the later groups are not checked.
    EXPECT_EQ(run(Request("<ck:KérelmezőAdatai/>", general({}), both), false, false, nullptr), 3);
    // Back to report mode before the checks through CheckContent.
    m_checker.m_bWalk = false;

    // Through CheckContent of a company-registration document.
    validationtest::CStubDocument doc(0);
    XMLNode* root = doc.Load(Request(sheet, general("Minta Kft."), {}));
    validationtest::CStubList list;
    // The content check is now entered from the top, with the fixture's configuration handed to
    // the checker.
    m_checker.SetConfig(m_config.get());
    EXPECT_EQ(m_checker.CheckContent(root, &doc, &list, false), 3);
    // The six missing general sections from above; the seventh row is gone because the
    // form-dependent group is empty.
    EXPECT_EQ(list.rows.size(), 6);
    // Here a document without a request gives 1, while the walk itself gave 0 for one: for this
    // kind the content check does not go below 1.
    EXPECT_EQ(m_checker.CheckContent(doc.Load("<urlap/>"), &doc, &list, false), 1);
}

// A complete request from a fixture file must give no row. The same text with faults planted must
// give exactly their rows.
TEST_F(CkRequest, AuthoredFullRequest)
{
    QFile file(testsupport::DataPath(QStringLiteral("validation/cegbejegyzes.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    // Drops what stands before the root element, so only the element itself is loaded.
    xml = xml.mid(xml.indexOf(QStringLiteral("<urlap>")));
    validationtest::CStubDocument doc(0);
    validationtest::CStubList list;
    // The complete request passes in report mode and in quick mode.
    EXPECT_EQ(m_checker.CheckContent(doc.Load(xml), &doc, &list, false), 1);
    EXPECT_EQ(FullRows(list), QStringList());
    // The tree loaded a moment ago is checked again, now without a list.
    EXPECT_EQ(m_checker.CheckContent(doc.root, &doc, nullptr, false), 1);

    // Faults planted in each group are found in report mode.
    QString broken = xml;
    // The empty element becomes the first child, and that alone makes the section count as missing
    // although its real content still follows.
    broken.replace(QStringLiteral("<r5:CégSzékhelye rovat=\"14\">"), QStringLiteral("<r5:CégSzékhelye rovat=\"14\" x=\"\"><r5:Üres/>"));
    broken.replace(QStringLiteral("<io:IlletékÖsszeg rovat=\"2\">50000"), QStringLiteral("<io:IlletékÖsszeg rovat=\"2\">ötvenezer"));
    // Still four digits, so the code keeps its form and is refused for its value.
    broken.replace(QStringLiteral("<teaor:TEÁOR25>6201"), QStringLiteral("<teaor:TEÁOR25>6202"));
    // The long search text picks out one particular member. Swapping the tax number for the
    // statement that there is none adds no row; the company reference put beside the person does.
    // replace() does nothing when the text is not found, so fixture file and search texts have to
    // be changed together, or the expected row goes missing.
    broken.replace(QStringLiteral("<szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő><anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve>"
                                  "<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel><szm:Lakóhely><tc:TagoltCím><tc:Hely>Győr"
                                  "</tc:Hely><tc:Irsz>9021</tc:Irsz><tc:Terület>Baross Gábor</tc:Terület><tc:Jelleg>utca</tc:Jelleg>"
                                  "<tc:Hsz>12/B</tc:Hsz></tc:TagoltCím></szm:Lakóhely></szm:Személymutató></tsz:TermészetesSzemély>"
                                  "</r0109:Alrovat>"),
                   QStringLiteral("<szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő><anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve>"
                                  "<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel><szm:Lakóhely><tc:TagoltCím>"
                                  "<tc:Hely>Győr</tc:Hely><tc:Irsz>9021</tc:Irsz><tc:Terület>Baross Gábor</tc:Terület>"
                                  "<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>12/B</tc:Hsz></tc:TagoltCím></szm:Lakóhely></szm:Személymutató>"
                                  "</tsz:TermészetesSzemély><cm:Cégmutató/></r0109:Alrovat>"));
    EXPECT_EQ(m_checker.CheckContent(doc.Load(broken), &doc, &list, false), 3);
    // One row per planted fault, in the order of the section codes (2, 14, 18, 45) and not in the
    // order of the replacements above.
    EXPECT_EQ(FullRows(list), (QStringList{"io:IlletékÖsszeg|2|2|Hiányzó vagy hibás illetékösszeg",
                                         "r5:CégSzékhelye|14|3|Hiányzó rovat!",
                                         "r9:CégTevékenységiKöre|18/1|3|Hibás TEÁOR kód!",
                                         "r0109:KftTagokAdatai|45/1|3|Tagként nem adható meg egyidejüleg személy és cég"}));
}
