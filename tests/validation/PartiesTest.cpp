// The sub-checks of parties (company identifier, delivery agent, company reference, officer,
// member, representatives of a minor) and of the attachment, unattached-document and legal
// representative blocks.

#include "RulesTestSupport.h"

using namespace rulestest;

namespace {

// Drives the rule checker's party sub-checks with small XML snippets held in tables. A row gives a
// snippet, the expected findings as ordered strings and, in most tests, the expected return value
// and a label. Run loads a snippet into the shared m_doc, hands its tree and root to a lambda that
// binds one m_checker method, then compares both outcomes. The string builders below nest inside
// one another, so a row can break a single detail of a block. The last two tests loop over tables
// of their own, because their checks take other arguments and no return value is compared.
class Parties : public RulesFixture
{
protected:
    // The base setup has to run before LoadLists, which works on the fixture it prepares.
    // GoogleTest builds a new fixture object for each TEST_F, so changes that a test makes to
    // m_doc or m_checker do not reach the next test.
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }

    // Runs the sub-check on the root of the XML; compares findings and result.
    struct Case
    {
        QString xml;
        // Compared as a whole list, so order and count matter. An entry is a severity digit, a
        // space, the label with ": " if there is one, then the message. The order is that in which
        // the check reports, not that of the XML: one row in CompanyIdentifier has the EUID after
        // the address but expects its finding first.
        QStringList findings;
        // Defaults to false, so rows that expect a failure may leave it out. A row that expects
        // success must say true, even when its findings list is empty.
        bool result = false;
        // Prefix expected in front of the messages. The default is an empty label, and the
        // messages then start without any prefix or colon.
        QString label = {};
    };
    // Taking a std::function lets checks with extra parameters share this loop: the caller's
    // lambda captures the extras, such as the allowed flag in CompanyReference and Member.
    void Run(const std::function<bool(const XMLTree&, const XMLNode*, CheckMessageList&, const QString&)>& check,
             const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // The assertions below sit in one loop, so the snippet itself is what identifies the
            // failing row in the test output.
            SCOPED_TRACE(c.xml.toStdString());
            XMLNode* root = m_doc.Load(c.xml);
            // A fatal assertion returns from Run, not from the test that called it. A snippet that
            // does not load therefore skips the remaining rows of this call, while the caller goes
            // on, for instance with its next allowed value.
            ASSERT_TRUE(root);
            // A fresh list for each row; the checks append to it, so a shared one would carry
            // findings over into the next comparison.
            CheckMessageList findings;
            const bool result = check(m_doc.m_tree, root, findings, c.label);
            EXPECT_EQ(Findings(findings), c.findings);
            EXPECT_EQ(result, c.result);
        }
    }
};

// Holds nothing but what is passed in, so rows can leave out the name or address. PartyId({}) is
// an empty block, for which the Member test expects both to be reported missing. CompanyId() from
// the test support, by contrast, yields a block that passes without findings.
QString PartyId(const QString& inside)
{
    return QStringLiteral("<ca:CégAzonosító>%1</ca:CégAzonosító>").arg(inside);
}

const QString kPartyName = QStringLiteral("<nev:Név>Minta Kft.</nev:Név>");

// PartyAgent({}) gives an agent element that is present but empty, which the checks report
// differently from an agent that is absent.
QString PartyAgent(const QString& inside)
{
    return QStringLiteral("<km:KézbesítésiMegbízott>%1</km:KézbesítésiMegbízott>").arg(inside);
}

// The name x:Képviselő does not turn up in any expected label: the labels in MinorsRepresentatives
// stop at the enclosing szat:KiskorúKépviselője.
QString PartyMinor(const QString& inside)
{
    return QStringLiteral("<x:Képviselő>%1</x:Képviselő>").arg(inside);
}

// Everything a minor's representative needs except a residence, so each row can add the home or
// foreign address it wants to test, or none.
const QString kPartyMinorBase = QStringLiteral("<nev:Név>Kiss Béla</nev:Név><anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve>"
                                               "<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel>");

// The body contains "+", "/", "=" and line breaks, so the accepted row shows that all of these are
// allowed. The Officer test replaces the text "Abc" to plant a forbidden character; keep that text
// here, or those rows would silently test the unchanged certificate.
const QString kPartyCertificate =
    QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU+/=\nAbc\n-----END CERTIFICATE-----");

} // namespace

// A finding of severity 2 is enough to make this check return false: the row with registry number
// 2109123456 has just that warning and still expects failure. Callers therefore cannot read false
// as "an error of severity 3 was found".
TEST_F(Parties, CompanyIdentifier)
{
    const QString address = GoodAddress();
    // The foreign tax number and the country must come as a pair. ATU1 with AT passes, whereas AT
    // without a number, or ATU1 with an empty country element, gives the same finding. An
    // identifier block without any registry number is accepted as far as that number goes, as the
    // rows built on PartyId show.
    Run([this](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
        return m_checker.CheckCompanyId(t, n, f, l);
    },
        {
            {CompanyId(), {}, true},
            // Registry number and another number: several identifications; the number's shape
            // is still checked, and a wrong shape is only a warning.
            {CompanyId("<nysz:NyilvántartásiSzám>X-1</nysz:NyilvántartásiSzám>"),
             {"3 A cégjegyzékszám/nyilvántartási szám többszörösen van megadva"}},
            {CompanyId("<nysz:NyilvántartásiSzám>X-1</nysz:NyilvántartásiSzám>", "01-09-123456"),
             {"2 A cég cégjegyzékszáma hibás", "3 A cégjegyzékszám/nyilvántartási szám többszörösen van megadva"}},
            {CompanyId({}, "2109123456"), {"2 A cég cégjegyzékszáma hibás"}},
            // A foreign authority name alone counts as an identification.
            {CompanyId("<kny:KülföldiNyilvántartóHatóságNeve>Handelsgericht</kny:KülföldiNyilvántartóHatóságNeve>"),
             {"3 A cég külföldi nyilvántartási száma/nyilvántartó hatóság hibás",
              "3 A cégjegyzékszám/nyilvántartási szám többszörösen van megadva"}},
            {PartyId("<kny:KülföldiNyilvántartásiSzám>FN 1</kny:KülföldiNyilvántartásiSzám>"
                     "<kny:KülföldiNyilvántartóHatóságNeve>HG</kny:KülföldiNyilvántartóHatóságNeve>"
                     + kPartyName + address
                     + "<ca:KülföldiAdószám>ATU1</ca:KülföldiAdószám><orszag:Ország>AT</orszag:Ország>"),
             {}, true},
            {PartyId(kPartyName + address + "<orszag:Ország>AT</orszag:Ország>"),
             {"3 A cég külföldi közteherviselési azonosítója/Ország hibás"}},
            {PartyId(kPartyName + address + "<ca:KülföldiAdószám>ATU1</ca:KülföldiAdószám><orszag:Ország/>"),
             {"3 A cég külföldi közteherviselési azonosítója/Ország hibás"}},
            {PartyId("<ca:Adószám>12345678242</ca:Adószám>"),
             {"3 A cég neve nincs megadva", "3 A cég címe nincs megadva", "3 A cég adószáma hibás"}},
            // The label reaches the nested address and EUID checks.
            {PartyId(kPartyName + "<tc:TagoltCím><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz>"
                                  "<tc:Terület>Fő</tc:Terület><tc:Jelleg>utca</tc:Jelleg></tc:TagoltCím>"
                     + "<euid:EUID>hu 1</euid:EUID>"),
             {"3 Cég: Hibás EUID azonosító", "3 Cég: A házszám nincs megadva!"}, false, "Cég"},
        });
}

// Nested checks get a longer label: the given one, a slash and the agent's element name, so "L"
// becomes "L/km:KézbesítésiMegbízott". With an empty label the slash is dropped too. An agent with
// no content is reported under the plain label, since no nested check is reached.
TEST_F(Parties, DeliveryAgent)
{
    // In the second row the agent holds an empty person block and a company with the number "bad".
    // Only the person's four findings are expected, so the person block takes precedence. For a
    // company agent the number 99 yields two warnings, one per label, and both must stay in the
    // expected list.
    Run([this](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
        return m_checker.CheckDeliveryAgent(t, n, f, l);
    },
        {
            {PartyAgent(PersonData()), {}, true, "L"},
            // A person agent is checked as a person only, under the agent's label.
            {PartyAgent("<szm:Személymutató/>" + CompanyId({}, "bad")),
             {"3 L/km:KézbesítésiMegbízott: A személy neve nincs megadva",
              "3 L/km:KézbesítésiMegbízott: A személy anyja neve nincs megadva",
              "3 L/km:KézbesítésiMegbízott: Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve",
              "3 L/km:KézbesítésiMegbízott: A személy lakóhelye nincs megadva"},
             false, "L"},
            // A company agent's wrong registry number is warned under both labels.
            {PartyAgent(CompanyId({}, "99")),
             {"2 L: A cég cégjegyzékszáma hibás", "2 L/km:KézbesítésiMegbízott: A cég cégjegyzékszáma hibás"}, false, "L"},
            {PartyAgent(CompanyId({}, "99")),
             {"2 A cég cégjegyzékszáma hibás", "2 km:KézbesítésiMegbízott: A cég cégjegyzékszáma hibás"}, false},
            {PartyAgent(CompanyId()), {}, true},
            {PartyAgent({}), {"3 L: A kézbesítési megbízott adatai nincsenek megadva"}, false, "L"},
        });
}

// The first two rows separate absence from emptiness: with no reference element the check returns
// false without a finding, while an empty reference is reported under the label. A caller that
// must complain about absence has to do so itself, as the last row of Member expects.
TEST_F(Parties, CompanyReference)
{
    const QString foreignId = CompanyId("<orszag:Ország/>");
    // Each row runs with both values of the flag. Rows whose expectation does not mention allowed
    // thereby show that the flag has no effect on them.
    for (const bool allowed : {false, true}) {
        // The snippets are the same in both passes, so without this trace a failure would not tell
        // which value of the flag was in use.
        SCOPED_TRACE(allowed);
        // For the foreign company without an agent the flag decides both outcomes: false gives one
        // finding and a false result, true gives no finding and a true result. Adding an agent
        // makes the same company pass either way.
        Run([this, allowed](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
            return m_checker.CheckCompanyReference(t, n, f, l, allowed);
        },
            {
                {"<e/>", {}, false},
                {"<e><cm:Cégmutató/></e>", {"3 r14:Könyvvizsgáló: A cég adatai nincsenek megadva"}, false,
                 "r14:Könyvvizsgáló"},
                {"<e>" + CompanyReference() + "</e>", {}, true},
                // An empty country element is foreign data: an agent is needed unless allowed.
                {"<e>" + CompanyReference(foreignId) + "</e>",
                 allowed ? QStringList() : QStringList{"3 Külföldi cím esetén meg kell adni kézbesítési megbízottat"},
                 allowed},
                {"<e>" + CompanyReference(foreignId + PartyAgent(CompanyId())) + "</e>", {}, true},
                // The nested findings do not change the result.
                {"<e>" + CompanyReference(PartyId(kPartyName + GoodAddress() + "<ca:Adószám>1</ca:Adószám>")) + "</e>",
                 {"3 A cég adószáma hibás"}, true},
            });
    }
}

// Covers how an officer combines the person, office, certificate, agent and minor's representative
// checks. Faults do not weigh the same: a certificate with unusable characters leaves the result
// true, but an empty certificate element makes it false.
TEST_F(Parties, Officer)
{
    // The outer office block and its free-text child have the same element name, so a row with the
    // text field nests tisztseg:Tisztség in itself.
    auto office = [](const QString& inside) { return QStringLiteral("<tisztseg:Tisztség>%1</tisztseg:Tisztség>").arg(inside); };
    // The certificate goes inside the natural person element, after otherwise valid person data,
    // so that any finding in these rows comes from the certificate.
    auto certificate = [](const QString& text) {
        return NaturalPerson(PersonData() + "<szat:AláíróTanúsítvány>" + text + "</szat:AláíróTanúsítvány>");
    };
    // Free text does not count as an office. Alone it gives the "missing office" finding; next to
    // the code 01 it gives the finding that text is allowed only for deletions. An empty officer
    // element is reported by its kind, while 02 passes. BEGIN and END markers with nothing between
    // them are treated like unusable characters, not like a missing certificate.
    Run([this](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
        return m_checker.CheckOfficer(t, n, f, l);
    },
        {
            {"<e>" + NaturalPerson() + "</e>", {}, true},
            {"<e>" + CompanyReference() + "</e>", {"3 L: A személy adatai nincsenek megadva"}, false, "L"},
            // Without person data the other steps still run.
            {"<e>" + NaturalPerson({}) + office("<tisztseg:Tisztség>ügyvezető</tisztseg:Tisztség>") + "</e>",
             {"3 A személy adatai nincsenek megadva", "3 A személy tisztsége nincsenek megadva"}},
            {"<e>" + NaturalPerson(PersonData({}, "szm:KülföldiLakóhely", ForeignAddress())) + "</e>",
             {"3 Külföldi cím esetén meg kell adni kézbesítési megbízottat"}},
            {"<e>" + NaturalPerson(PersonData({}, "szm:KülföldiLakóhely", ForeignAddress()) + PartyAgent(CompanyId())) + "</e>",
             {}, true},
            {"<e>" + NaturalPerson() + office("<tisztseg:VezetőTisztségviselő>01</tisztseg:VezetőTisztségviselő>"
                                             "<tisztseg:Tisztség>elnök</tisztseg:Tisztség>") + "</e>",
             {"3 A szöveges tisztség mezőt csak törlésnél lehet kitölteni"}},
            {"<e>" + NaturalPerson() + office("<tisztseg:VezetőTisztségviselő/>") + "</e>",
             {"3 A vezető tisztségviselő funkciója nincs megadva"}},
            {"<e>" + NaturalPerson() + office("<tisztseg:Tisztségviselő/>") + "</e>",
             {"3 A tisztségviselő funkciója nincs megadva"}},
            {"<e>" + NaturalPerson() + office("<tisztseg:Tisztségviselő>02</tisztseg:Tisztségviselő>") + "</e>", {}, true},
            {"<e>" + certificate(kPartyCertificate) + "</e>", {}, true},
            // A certificate with characters outside the block is reported but does not fail the officer.
            {"<e>" + certificate(QString(kPartyCertificate).replace("Abc", "A bc")) + "</e>",
             {"3 Az aláíró tanusítvány nem használható karaktert tartalmaz"}, true},
            {"<e>" + certificate(QString(kPartyCertificate).replace("Abc", "A\tbc")) + "</e>",
             {"3 Az aláíró tanusítvány nem használható karaktert tartalmaz"}, true},
            {"<e>" + certificate("x\n" + kPartyCertificate) + "</e>",
             {"3 Az aláíró tanusítvány nem használható karaktert tartalmaz"}, true},
            {"<e>" + certificate(QStringLiteral("-----BEGIN CERTIFICATE----------END CERTIFICATE-----")) + "</e>",
             {"3 Az aláíró tanusítvány nem használható karaktert tartalmaz"}, true},
            {"<e>" + certificate({}) + "</e>", {"3 Az aláíró tanusítvány nincs megadva"}},
            {"<e>" + NaturalPerson(PersonData() + PartyAgent({})) + "</e>",
             {"3 K: A kézbesítési megbízott adatai nincsenek megadva"}, false, "K"},
            {"<e>" + NaturalPerson(PersonData() + "<szat:KiskorúKépviselője>" + PartyMinor({}) + "</szat:KiskorúKépviselője>") + "</e>",
             {"3 K: A kiskorú képviselőjének neve nincs megadva", "3 K: A kiskorú képviselőjének anyja neve nincs megadva",
              "3 K: A személy adóazonosító blokkja nincs kitöltve",
              "3 K: A kiskorú képviselőjének lakóhelye vagy külföldi lakóhelye nincs megadva"},
             false, "K"},
        });
}

// A member is either a person or a company. A faulty company still gives true: the row with an
// empty identifier expects two findings and success, in line with CompanyReference, so the
// findings have to be looked at as well as the result.
TEST_F(Parties, Member)
{
    // The flag matters in one row, the one with both blocks. When false, the pair is rejected with
    // a single finding; when true, the same empty blocks pass with none. Having neither block
    // fails in both passes.
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        Run([this, allowed](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
            return m_checker.CheckMember(t, n, f, l, allowed);
        },
            {
                {"<e>" + NaturalPerson() + "</e>", {}, true},
                {"<e>" + CompanyReference() + "</e>", {}, true},
                {"<e>" + CompanyReference(PartyId({})) + "</e>",
                 {"3 T: A cég neve nincs megadva", "3 T: A cég címe nincs megadva"}, true, "T"},
                // Both, allowed: nothing checked, even empty blocks.
                {"<e><tsz:TermészetesSzemély/><cm:Cégmutató/></e>",
                 allowed ? QStringList() : QStringList{"3 Zálogkötelezett: Tagként nem adható meg egyidejüleg személy és cég"},
                 allowed, "Zálogkötelezett"},
                {"<e/>", {"3 Nincs megadva tagként személy vagy cég"}, false},
            });
    }
}

// The block may hold several representatives, and one faulty entry makes the whole result false:
// the last row pairs a complete one with one that lacks a residence.
TEST_F(Parties, MinorsRepresentatives)
{
    auto minors = [](const QStringList& representatives) {
        return "<szat:KiskorúKépviselője>" + representatives.join(QString()) + "</szat:KiskorúKépviselője>";
    };
    // The two-argument arg() fills both places marked %1 with the element name in a single pass,
    // and does not search the inserted address for further markers. Chained one-argument calls
    // would lose that second property.
    auto residence = [](const QString& element, const QString& address) {
        return QStringLiteral("<%1>%2</%1>").arg(element, address);
    };
    const QString home = residence("szat:Lakóhely", GoodAddress());
    const QString abroad = residence("szat:KülföldiLakóhely", ForeignAddress());
    // A residence element that is present but empty is "wrongly given", and one that is absent is
    // "missing", so the two messages must not be merged. An identifier together with the element
    // that denies having one is an error besides the warning about the changed last digit. The
    // agent row shows the label growing twice, from "L" to "L/szat:KiskorúKépviselője" and then by
    // the agent's name, with the same doubled warning as in DeliveryAgent.
    Run([this](const XMLTree& t, const XMLNode* n, CheckMessageList& f, const QString& l) {
        return m_checker.CheckMinorsRepresentatives(t, n, f, l);
    },
        {
            {minors({PartyMinor(kPartyMinorBase + home)}), {}, true},
            {minors({PartyMinor("<nev:Név>B</nev:Név><anev:AnyjaNeve>C</anev:AnyjaNeve><aj:AdóazonosítóJel>8365031231</aj:AdóazonosítóJel>"
                                "<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel>" + home)}),
             {"2 A személy adóazonosító jele hibás", "3 A személy adóazonosítója hibásan van megadva"}},
            {minors({PartyMinor(kPartyMinorBase + "<szat:Lakóhely/>")}),
             {"3 A kiskorú képviselőjének lakóhelye/külföldi lakóhelye hibásan van megadva"}},
            // Abroad with a valid address and no agent; a Hungarian or a rejected address needs none.
            {minors({PartyMinor(kPartyMinorBase + abroad)}),
             {"3 L: A kiskorú képviselője kézbesítési megbízottjának adatai nincs megadva"}, false, "L"},
            {minors({PartyMinor(kPartyMinorBase + residence("szat:KülföldiLakóhely", "<tc:TagoltCím><orszag:Ország>AT</orszag:Ország></tc:TagoltCím>"))}),
             {"3 L/szat:KiskorúKépviselője: A helység neve hiányzik!"}, false, "L"},
            {minors({PartyMinor(kPartyMinorBase + abroad + PartyAgent(CompanyId({}, "1")))}),
             {"2 L/szat:KiskorúKépviselője: A cég cégjegyzékszáma hibás",
              "2 L/szat:KiskorúKépviselője/km:KézbesítésiMegbízott: A cég cégjegyzékszáma hibás"},
             false, "L"},
            // Every representative is checked, none skipped.
            {minors({PartyMinor(kPartyMinorBase + home), PartyMinor(kPartyMinorBase)}),
             {"3 A kiskorú képviselőjének lakóhelye vagy külföldi lakóhelye nincs megadva"}},
        });
}

TEST_F(Parties, AttachmentsAndUnattachedDocuments)
{
    // A null pointer leaves the element out altogether. This lets rows tell a missing number of
    // copies from a given "0", for which the same finding is expected.
    auto entry = [](const char* name, const char* copies) {
        QString xml = QStringLiteral("<melleklet:Melléklet>");
        if (name)
            xml += QStringLiteral("<melleklet:Megnevezés>%1</melleklet:Megnevezés>").arg(QString::fromUtf8(name));
        if (copies)
            xml += QStringLiteral("<db:Darab>%1</db:Darab>").arg(QString::fromUtf8(copies));
        return xml + QStringLiteral("</melleklet:Melléklet>");
    };
    auto list = [](const QString& count, const QStringList& entries) {
        QString xml = QStringLiteral("<melleklet:Mellékletek>");
        // Tests for null, not for emptiness: {} converts to a null QString and omits the count
        // element, whereas an empty but non-null string would still write it, with no content.
        if (!count.isNull())
            xml += QStringLiteral("<melleklet:MellékletekSzáma>%1</melleklet:MellékletekSzáma>").arg(count);
        return xml + entries.join(QString()) + QStringLiteral("</melleklet:Mellékletek>");
    };
    const QString ok = entry("Okirat", "1");
    // Hides the fixture's Case within this test. It carries the creation version in place of a
    // result and label, since the outcome here depends on the version.
    struct Case
    {
        QString xml;
        // Selects the rule that applies. At 1.1.3, 1.1.4 and with an empty version the copies of
        // each entry are checked; from 1.1.5 on, the rows expect a total count instead. So an
        // entry without copies gives "copies missing" at 1.1.4, but "count missing" at 1.1.5. With
        // no entries at all, a missing count is accepted at 1.2.0.
        const char* origVersion;
        QStringList findings;
    } cases[] = {
        {list("2", {ok, ok}), "1.2.0", {}},
        {list("2", {ok}), "1.2.0", {"2 Hibás a mellékletek száma"}},
        {list("kettő", {ok, ok}), "1.2.0", {"2 Hibás a mellékletek száma"}},
        // Counts near and beyond the integer range are simply wrong.
        {list("2147483647", {ok}), "1.2.0", {"2 Hibás a mellékletek száma"}},
        {list("99999999999999999999", {ok}), "1.2.0", {"2 Hibás a mellékletek száma"}},
        {list("-1", {}), "1.2.0", {"2 Hibás a mellékletek száma"}},
        {list({}, {ok}), "1.2.0", {"2 Nincs megadva a mellékletek száma"}},
        {list({}, {}), "1.2.0", {}},
        {list({}, {ok, entry("B", nullptr)}), "1.1.4", {"2 A(z) 2. melléklet darabszáma hiányzik"}},
        {list({}, {ok, entry("B", "0")}), "1.1.3", {"2 A(z) 2. melléklet darabszáma hiányzik"}},
        {list({}, {ok, entry("B", nullptr)}), "1.1.5", {"2 Nincs megadva a mellékletek száma"}},
        // The third entry's number is 3 with or without a count before it.
        {list("3", {ok, ok, entry(nullptr, nullptr)}), "1.2.0", {"3 A(z) 3. melléklet megnevezése hiányzik"}},
        {list({}, {ok, ok, entry(nullptr, nullptr)}), "1.1.4",
         {"3 A(z) 3. melléklet megnevezése hiányzik", "2 A(z) 3. melléklet darabszáma hiányzik"}},
        {list("1", {ok}), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        // Must be set before the check runs, because the checker reads the version through m_pDoc
        // and not from the tree passed to it.
        m_doc.m_origVersion = QString::fromUtf8(c.origVersion);
        m_checker.m_pDoc = &m_doc;
        CheckMessageList findings;
        m_checker.CheckAttachments(m_doc.m_tree, m_doc.Load(c.xml), findings);
        EXPECT_EQ(Findings(findings), c.findings);
    }
    // Without a document the creation version reads as empty (old): copies are counted.
    m_checker.m_pDoc = nullptr;
    CheckMessageList findings;
    m_checker.CheckAttachments(m_doc.m_tree, m_doc.Load(list({}, {entry("A", nullptr)})), findings);
    EXPECT_EQ(Findings(findings), QStringList{"2 A(z) 1. melléklet darabszáma hiányzik"});
    // The list still holds the finding just compared, and the assertion below expects that neither
    // call with a null node adds one. An absent block is no fault for these two checks.
    findings.clear();
    m_checker.CheckAttachments(m_doc.m_tree, nullptr, findings);
    m_checker.CheckUnattachedDocuments(m_doc.m_tree, nullptr, findings);
    EXPECT_TRUE(findings.isEmpty());

    // Documents not attached: unprefixed names, copies whatever the version.
    m_doc.m_origVersion = QStringLiteral("9.0");
    // The document was detached above, so it is attached again here; otherwise version 9.0 would
    // not reach the checker, and the rows could not show that copies are checked for a new version
    // too.
    m_checker.m_pDoc = &m_doc;
    m_checker.CheckUnattachedDocuments(m_doc.m_tree, m_doc.Load("<NemCsatoltOkiratok/>"), findings);
    EXPECT_TRUE(findings.isEmpty());
    // The list is not cleared before this call, which works because it was just found empty.
    // Entries are numbered from 1, so the two complete ones yield nothing and the last is reported
    // as number 3, first for its name and then for its copies, where "0" counts as missing.
    m_checker.CheckUnattachedDocuments(
        m_doc.m_tree,
        m_doc.Load("<NemCsatoltOkiratok><o><Megnevezés>A</Megnevezés><db:Darab>1</db:Darab></o>"
                   "<o><Megnevezés>B</Megnevezés><db:Darab>2</db:Darab></o><o><db:Darab>0</db:Darab></o></NemCsatoltOkiratok>"),
        findings);
    EXPECT_EQ(Findings(findings),
              (QStringList{"3 A(z) 3. melléklet megnevezése hiányzik", "2 A(z) 3. melléklet darabszáma hiányzik"}));
}

// An e-mail address that is malformed is a warning of severity 2, while a missing one is an error
// of severity 3. Both email:E-mail and jka:E-mail are accepted when the first prefix is given.
TEST_F(Parties, LegalRepresentative)
{
    struct Case
    {
        QString xml;
        const char* first;
        // Set in the rows where first is empty. The name, address and e-mail are then looked up
        // under this prefix alone: the last row has valid data under the usual prefixes and still
        // expects all three to be reported missing.
        const char* second;
        QStringList findings;
    } cases[] = {
        {"<jka:JogiKépviselőAdatai><nev:Név>Dr. Ügyvéd</nev:Név>" + GoodAddress()
             + "<email:E-mail>iroda@ugyved.hu</email:E-mail></jka:JogiKépviselőAdatai>",
         "ck:", "", {}},
        // Inside the representative's block the address check ends after the kind of public space.
        {"<jka:JogiKépviselőAdatai><nev:Név>Dr. Ügyvéd</nev:Név><tc:TagoltCím><tc:Hely>Budapest</tc:Hely>"
         "<tc:Irsz>1011</tc:Irsz></tc:TagoltCím><jka:E-mail>a.b@c.hu</jka:E-mail></jka:JogiKépviselőAdatai>",
         "vb:", "", {}},
        {"<jka:JogiKépviselőAdatai><jka:E-mail>rossz cím@x</jka:E-mail></jka:JogiKépviselőAdatai>", "nk:", "",
         {"3 A jogi képviselő neve nincs megadva", "3 A jogi képviselő címe nincs megadva",
          "2 A jogi képviselő 'E-mail' adata hibás"}},
        {"<jka:JogiKépviselőAdatai><nev:Név>X</nev:Név>" + GoodAddress() + "</jka:JogiKépviselőAdatai>", "ck:", "",
         {"3 A jogi képviselő 'E-mail' adata nincs megadva"}},
        // The company-legality request: every name with the second prefix.
        {"<cg:Képviselő><cg:Név>X</cg:Név><cg:TagoltCím><cg:Hely>Wien</cg:Hely><cg:Ország>AT</cg:Ország></cg:TagoltCím>"
         "<cg:E-mail>x@y.at</cg:E-mail></cg:Képviselő>",
         "", "cg:", {}},
        {"<cg:Képviselő><nev:Név>X</nev:Név>" + GoodAddress() + "<jka:E-mail>x@y.at</jka:E-mail></cg:Képviselő>", "",
         "cg:",
         {"3 A jogi képviselő neve nincs megadva", "3 A jogi képviselő címe nincs megadva",
          "3 A jogi képviselő 'E-mail' adata nincs megadva"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        CheckMessageList findings;
        m_checker.CheckLegalRepresentative(m_doc.m_tree, m_doc.Load(c.xml), findings, QString::fromUtf8(c.first),
                                           QString::fromUtf8(c.second));
        EXPECT_EQ(Findings(findings), c.findings);
    }
    CheckMessageList findings;
    // Unlike the attachment checks, a null node is itself a finding here, so callers should pass
    // null only where the block is required.
    m_checker.CheckLegalRepresentative(m_doc.m_tree, nullptr, findings, QStringLiteral("ck:"), {});
    EXPECT_EQ(Findings(findings), QStringList{"3 Hiányzó rovat!"});
}
