// The payment-order and enforcement-request forms: the section dispatchers, the parties against
// pick lists 12, 13, 34 and 35 (names with an apostrophe), the claim rows of both forms and the
// entry lists, and both authored fixtures in both walk modes.

#include "RulesTestSupport.h"

#include <QFile>

using namespace rulestest;

namespace {

// Returns a fixture's markup with everything up to the end of its first comment cut off, so a
// declaration in front of that comment goes too. The fixture therefore has to carry a comment
// before its root: with none, indexOf gives -1 and the cut at -1 + 3 = 2 would eat the first two
// characters of the markup.
QString PaymentFixture(const QString& name)
{
    QFile file(testsupport::DataPath(QStringLiteral("validation/") + name));
    // A failed open is recorded but does not stop the helper. The read then yields empty text, and
    // the calling test goes on with an empty document, so this failure is the one to look at
    // first.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString xml = QString::fromUtf8(file.readAll());
    xml = xml.mid(xml.indexOf(u"-->") + 3);
    return xml.trimmed();
}

// Adds small pick lists to the common rules fixture, so that the party checks have known names to
// match, and a runner that turns one section text into a result and its rows. The tests wrap a
// checker method in a lambda and pass it to that runner.
class PaymentForms : public RulesFixture
{
protected:
    // The base setup has to come first, because the lists are parsed into the configuration that
    // the fixture already holds.
    void SetUp() override
    {
        RulesFixture::SetUp();
        auto list = [&](int id, const char* file, const char* text) {
            CConfig::ParseListDefinition(*m_config, configtest::Utf16(QString::fromUtf8(text)), QString::fromUtf8(file), id);
        };
        list(12, "cegbirosagok.lst", "#Columns=1\n#ColumnName=Megnevezés\nFővárosi Törvényszék Cégbírósága\nO'Brien Registry\n");
        // One name stands here twice on purpose: the party cases use it to show that two matching
        // records are refused just like none. The name with an apostrophe shows that a quote in
        // the data does not upset the lookup.
        list(13, "orszagnevek.lst", "#Columns=1\n#ColumnName=Ország\nMagyarország\nCôte d'Ivoire\nKétszer\nKétszer\n");
        // Code and name are separate columns, so a case can give the code "CI" as a country and
        // expect it to be refused while the name from the same record is accepted.
        list(34, "orszagok.lst", "#Columns=2\n#ColumnName=ország kód,Név\nHU|Magyarország\nCI|Côte d'Ivoire\n");
        // Postcode and place are checked as a pair from one record. 1011 with Győr fails although
        // both values are listed, because they stand in different records.
        list(35, "iranyitoszamok.lst", "#Columns=2\n#ColumnName=Irsz,Helység\n1011|Budapest\n9021|Győr\n");
    }

    // A rule on the section parsed from the text: rows and result.
    int Run(const std::function<int(XMLNode*, ICheckListControl*)>& rule, const QString& xml, bool withList,
            QStringList& rows)
    {
        // A null text means that the section is absent and the rule gets a null node. An empty
        // element such as "<statements/>" is a different case, with a node but no children. In the
        // case tables "{}" in the text position gives the null text.
        XMLNode* section = xml.isNull() ? nullptr : m_doc.Load(xml);
        validationtest::CStubList list;
        // Without a list the rule gets a null control, which is the quick mode. Its findings then
        // show only in the result, and the rows handed back are empty.
        const int result = rule(section, withList ? &list : nullptr);
        // The rows are replaced on each run, so a test has to compare them before it calls the
        // runner again. Each row reads section, code, severity and message, parted by "|".
        rows = FullRows(list);
        return result;
    }
};

// A party of the payment-order form with the items given; the others pass.
QString Party(const std::map<QString, QString>& items, const QString& tag = QStringLiteral("person"))
{
    // The map sorts its keys, so the elements come out in alphabetical order, address before code
    // before country, and not in the order written here. The order of the expected rows therefore
    // comes from the checks and not from the markup.
    std::map<QString, QString> all = {{"person", "SZA/001"},        {"code", "jogosult"},   {"persontype", "jogi személy"},
                                      {"name", "Minta Kft."},       {"country", "Magyarország"}, {"postcode", "1011"},
                                      {"location", "Budapest"},     {"address", "Fő utca 1."}};
    // An item given by the caller replaces the default of the same name, and a name without a
    // default, such as client or phone, is added as a further element.
    for (const auto& [key, value] : items)
        all[key] = value;
    QString out = QStringLiteral("<%1>").arg(tag);
    for (const auto& [key, value] : all) {
        // Only a null value leaves the element out, which is how a case asks for a missing item.
        // An empty but non-null text would still write an empty element.
        if (!value.isNull())
            out += QStringLiteral("<%1>%2</%1>").arg(key, value);
    }
    // With the default tag the party element and its code element are both called "person", one
    // inside the other.
    return out + QStringLiteral("</%1>").arg(tag);
}

} // namespace

TEST_F(PaymentForms, PaymentOrderDispatcherAndParties)
{
    QStringList rows;
    // The number is captured by value because the inner lambda is used after the outer call has
    // returned.
    auto section = [this](int number) {
        return [this, number](XMLNode* s, ICheckListControl* l) {
            return m_checker.CheckPaymentOrderSection(number, m_doc.m_tree, s, nullptr, l);
        };
    };
    struct DispatchCase
    {
        int number;
        QString xml;
        QStringList rows;
        int result;
    };
    // The result is the highest severity among the rows, or 1 when there are none. Some sections
    // may be absent (1, 12 and 23 pass with a null node), others answer with a row of severity 3,
    // and 24 is already an unknown section. The mandatory statements take the exact text "true":
    // "True" and "1" are refused. Two faulty account numbers give two equal rows, so rows are not
    // merged.
    const std::vector<DispatchCase> cases = {
        {0, {}, {"version||3|A nyomtatvány verziószáma nincs megadva, vagy hibás"}, 3},
        {0, "<version>2.8.5</version>", {}, 1},
        {1, {}, {}, 1},
        {4, {}, {"header||3|A közjegyző adatai hiányoznak"}, 3},
        {4, "<header><preliminarycase>1/Ü/2</preliminarycase><preliminarycase2>K12345/Ü/12345/2023</preliminarycase2></header>",
         {"header|Fejléc|2|A korábban elutasított ügy száma hibásan van kitöltve"}, 2},
        {5, {}, {"persons||3|A személyi adatok hiányoznak"}, 3},
        {5, "<persons>" + Party({}) + "</persons>", {"persons||3|Nincs elég személyi adat kitöltve"}, 3},
        {6, {}, {"jurisdictionbase||3|Az illetékes bíróság rovata hiányzik"}, 3},
        {7, "<bank><iban>HU 1234</iban><iban2>HU1234X</iban2></bank>",
         {"bank|A jogosult banki adatai|2|A nemzetközi bankszámlaszám hibásan van kitöltve",
          "bank|A jogosult banki adatai|2|A nemzetközi bankszámlaszám hibásan van kitöltve"},
         2},
        {7, "<bank><iban>DE1234567890123456789012345678901234</iban></bank>", {}, 1},
        {11, {}, {"evidence||3|A rendelkezésre álló bizonyítékok hiányoznak"}, 3},
        {12, {}, {}, 1},
        {13, "<statement1>true</statement1>", {}, 1},
        {13, "<statement1>True</statement1>", {"statement1||3|A kötelező checkbox nincs bejelölve"}, 3},
        {14, "<statement2>1</statement2>", {"statement2||3|A kötelező checkbox nincs bejelölve"}, 3},
        {14, {}, {"statement2||3|A kötelező checkbox nincs bejelölve"}, 3},
        {23, {}, {}, 1},
        {24, {}, {"||3|Ismeretlen rovat"}, 3},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number).arg(c.xml).toStdString());
        // The run has to stand before the row comparison, since it is the call that fills the
        // rows.
        EXPECT_EQ(Run(section(c.number), c.xml, true, rows), c.result);
        EXPECT_EQ(rows, c.rows);
    }

    // The parties: one row per finding at the party's code, in the order of the checks.
    struct PartyCase
    {
        std::map<QString, QString> items;
        // These rows leave out the leading "persons|", which the loop below puts back.
        QStringList rows;
    };
    // Used as an item value, this removes the element from the party.
    const QString null;
    // A missing party code leaves the code field of its rows blank. The code itself must match in
    // full, so "SZA/1234" fails, while the represented person's code may be followed by other
    // text. Postcode and place are not looked up for a foreign country: 9999 with Abidjan passes.
    // When both are missing, only the two missing-item rows appear and no row about the pair.
    // Quotes in the registry name are compared as plain text and simply match no record.
    const std::vector<PartyCase> parties = {
        {{}, {}},
        {{{"person", "SZA/1234"}}, {"SZA/1234|2|Az ügyfélkód hibásan van kitöltve"}},
        {{{"person", null}, {"code", null}, {"persontype", null}},
         {"|3|Az ügyfélkód nincs megadva", "|3|A jogállás nincs megadva", "|3|A személytípus nincs megadva"}},
        {{{"client", "SZA/123 bármi"}}, {}},
        {{{"client", "XYZ"}}, {"SZA/001|2|A képviselt személy kódja hibásan van kitöltve"}},
        {{{"name", null}, {"address", null}}, {"SZA/001|3|A név nincs megadva", "SZA/001|3|A cím nincs megadva"}},
        {{{"country", "Atlantisz"}}, {"SZA/001|2|Az országnév hibás!"}},
        // A name listed twice is not exactly one record.
        {{{"country", "Kétszer"}}, {"SZA/001|2|Az országnév hibás!"}},
        {{{"country", "Côte d'Ivoire"}, {"postcode", "9999"}, {"location", "Abidjan"}}, {}},
        {{{"postcode", "1011"}, {"location", "Győr"}}, {"SZA/001|2|Az irányítószám, és/vagy a helység neve hibás!"}},
        {{{"postcode", null}, {"location", null}},
         {"SZA/001|3|Az irányítószám nincs megadva", "SZA/001|3|A települes nincs megadva"}},
        {{{"regoffice", "O'Brien Registry"}}, {}},
        {{{"regoffice", "' OR '1'='1"}}, {"SZA/001|2|A nyilvántartó hatóság megnevezése hibás!"}},
        {{{"phone", "+36 (1) 123-4567"}, {"email", "a.b@minta.hu-"}}, {}},
        {{{"phone", "+36#1"}, {"email", "a@b"}},
         {"SZA/001|2|A telefonszám hibásan van kitöltve", "SZA/001|2|Az e-mail cím hibásan van kitöltve"}},
        {{{"bailiffdelivery", "A fizetési meghagyás végrehajtói kézbesítését kérem; A kötelezett 14 év alatti személy;  "
                              "A kötelezett írástudatlan;"}},
         {}},
        {{{"bailiffdelivery", "A kötelezett írástudatlan;"}}, {"SZA/001|2|A végrehajtói kézbesítési igény szövege hibás!"}},
    };
    for (const PartyCase& c : parties) {
        // A faultless second party is always added, because a section with one party earns a row
        // of its own for too few persons and would blur the row under test.
        const QString xml = "<persons>" + Party(c.items) + Party({{"person", "SZA/002"}}) + "</persons>";
        SCOPED_TRACE(xml.toStdString());
        QStringList expected;
        int result = 1;
        for (const QString& row : c.rows) {
            expected << "persons|" + row;
            // Field 1 of a row is the severity: "SZA/001|2|..." gives 2. Starting from 1, the
            // maximum over the rows is the result the dispatcher must return, so a case with rows
            // of 2 and 3 expects 3.
            result = std::max(result, row.section(u'|', 1, 1).toInt());
        }
        EXPECT_EQ(Run(section(5), xml, true, rows), result);
        EXPECT_EQ(rows, expected);
    }
    // Quick mode stops after the first party with an error.
    EXPECT_EQ(Run(section(5), "<persons>" + Party({{"name", null}}) + Party({{"code", null}, {"person", "SZA/002"}}) + "</persons>",
                  false, rows),
              3);
}

TEST_F(PaymentForms, ClaimRowsOfBothForms)
{
    QStringList rows;
    validationtest::CStubDocument doc(4);
    // The version is captured by value but written to the shared document only when the rule runs.
    // Rules made for different versions can therefore be built in any order without disturbing
    // each other. The document is held by reference and has to outlive them.
    auto poPrincipal = [&](const QString& version) {
        return [this, &doc, version](XMLNode* s, ICheckListControl* l) {
            doc.m_version = version;
            return m_checker.CheckPaymentOrderPrincipal(m_doc.m_tree, s, QStringLiteral("principal"), &doc, l);
        };
    };
    // The enforcement rule takes no document, so its currency check cannot depend on a form
    // version.
    auto enfPrincipal = [this](XMLNode* s, ICheckListControl* l) {
        return m_checker.CheckEnforcementPrincipal(m_doc.m_tree, s, QStringLiteral("principal"), l);
    };
    const QString row = QStringLiteral("<row><demandid>FKA/001</demandid><defendant>%1</defendant><rightbase>%2</rightbase>"
                                       "<rightvalidation>1 - vételár</rightvalidation><from>%3</from>%4<amount>%5</amount>"
                                       "<extradata>x</extradata></row>");
    // The end date is passed as a whole element and not as text, so that a case can write it
    // filled or empty. All five markers are filled in one call, so a value containing a percent
    // marker would not be expanded again.
    auto principalRow = [&](const QString& defendant = "SZA/002", const QString& base = "1 - adásvétel",
                            const QString& from = "2023-01-10", const QString& to = "<to>2023-02-10</to>",
                            const QString& amount = "100") { return row.arg(defendant, base, from, to, amount); };

    // Version 2.8.4 asks the section for a currency; 2.8.5 each row. No "row": the section error.
    EXPECT_EQ(Run(poPrincipal("2.8.4"), "<principal>" + principalRow() + "</principal>", true, rows), 3);
    // The code field is empty because this currency belongs to the section. The next version
    // reports the same message at FKA/001, the code of the row that lacks it.
    EXPECT_EQ(rows, QStringList{"principal||3|A pénznem nincs megadva"});
    EXPECT_EQ(Run(poPrincipal("2.8.5"), "<principal>" + principalRow() + "</principal>", true, rows), 3);
    EXPECT_EQ(rows, QStringList{"principal|FKA/001|3|A pénznem nincs megadva"});
    // A child of another name does not count as a claim row while no "row" has come before it, so
    // this section is treated like one without claims.
    EXPECT_EQ(Run(poPrincipal("2.8.4"), "<principal><currency>HUF</currency><x/></principal>", false, rows), 3);
    EXPECT_EQ(Run(enfPrincipal, "<principal><currency>HUF</currency></principal>", false, rows), 3);
    EXPECT_EQ(Run(enfPrincipal, "<principal><currency>HUF</currency></principal>", true, rows), 3);
    EXPECT_EQ(rows, QStringList{"principal||3|A követelésrész nincs megadva"});
    // The rows begin at the first "row"; a later child of another name is a row too.
    EXPECT_EQ(Run(poPrincipal("2.8.4"), "<principal><currency>HUF</currency><x/>" + principalRow() + "<y/></principal>", true, rows), 3);
    // All eight rows come from the empty "y" element: "x" stands before the first "row" and is
    // passed over, and the filled row has no findings. The code field is blank because "y" has no
    // demandid. The missing amount is only severity 2, but the others raise the result to 3.
    EXPECT_EQ(rows, (QStringList{"principal||3|A követelésrész kód nincs megadva", "principal||3|A kötelezett nincs megadva",
                                 "principal||3|A követelés alapjául szolgáló jogviszony nincs megadva",
                                 "principal||3|Az érvényesíteni kívánt jog nincs megadva",
                                 "principal||3|A jogviszony létrejötte nincs megadva",
                                 "principal||3|A követelés lejárata hiányzik", "principal||2|Nincs részösszeg megadva",
                                 "principal||3|A követelés azonosításához szükséges adatok hiányoznak"}));

    // One row per form: payment order on 2.8.4 (section currency), enforcement.
    struct RowCase
    {
        QString row;
        QStringList paymentOrder;
        QStringList enforcement;
    };
    // The two forms differ in what they accept and in how severe a fault is. "SZA/1" fails only in
    // the payment order, an amount of 0 only in enforcement, and 12.555 only in the payment order.
    // A bad start date is 2 in the first and 3 in the second. An empty end date passes in both.
    // Some messages end in a space, which is part of the expected text.
    const std::vector<RowCase> cases = {
        {principalRow(), {}, {}},
        {principalRow("SZA/1"), {"2|A kötelezett kódja hibásan van megadva"}, {}},
        {principalRow("mindenki"), {"2|A kötelezett kódja hibásan van megadva"}, {"2|A kötelezett kódja hibásan van megadva"}},
        {principalRow("SZA/002", "999 - egyéb (kérjük nevezze meg)"),
         {"3|A követelési alapjául szolgáló jogviszony pontosítása nincs megadva"},
         {"3|A követelési alapjául szolgáló jogviszony pontosítása nincs megadva"}},
        {principalRow("x", "1", "tegnap"),
         {"2|A kötelezett kódja hibásan van megadva", "2|A jogviszony létrejöttének dátuma hibás "},
         {"2|A kötelezett kódja hibásan van megadva", "3|A jogviszony létrejöttének dátuma hibás "}},
        {principalRow("SZA/002", "1", "2023-01-10", "<to/>"), {}, {}},
        {principalRow("SZA/002", "1", "2023-01-10", "<to>x</to>"), {"2|A követelés lejárati dátuma hibás "},
         {"2|A követelés lejárati dátuma hibás "}},
        {principalRow("SZA/002", "1", "2023-01-10", "<to>2023-02-10</to>", "0"), {}, {"3|A részösszeg hibásan van megadva"}},
        {principalRow("SZA/002", "1", "2023-01-10", "<to>2023-02-10</to>", "12,5"), {"2|A részösszeg hibásan van kitöltve"},
         {"3|A részösszeg hibásan van megadva"}},
        {principalRow("SZA/002", "1", "2023-01-10", "<to>2023-02-10</to>", "12.555"), {"2|A részösszeg hibásan van kitöltve"}, {}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const QString xml = "<principal><currency>HUF</currency>" + c.row + "</principal>";
        for (int form = 0; form < 2; ++form) {
            const QStringList& wanted = form == 0 ? c.paymentOrder : c.enforcement;
            QStringList expected;
            int result = 1;
            for (const QString& r : wanted) {
                expected << "principal|FKA/001|" + r;
                // These rows start with the severity, so the first character is enough, unlike in
                // the party rows, where a code stands before it.
                result = std::max(result, r.left(1).toInt());
            }
            // The two lambdas have unrelated types, so the conditional needs one side turned into
            // a std::function; the other then converts to it.
            EXPECT_EQ(Run(form == 0 ? poPrincipal("2.8.4") : std::function<int(XMLNode*, ICheckListControl*)>(enfPrincipal), xml,
                          true, rows),
                      result)
                << form;
            EXPECT_EQ(rows, expected) << form;
        }
    }
}

TEST_F(PaymentForms, InterestCostsAndEvidence)
{
    QStringList rows;
    auto rule = [this](int kind) {
        return [this, kind](XMLNode* s, ICheckListControl* l) {
            XMLTree& t = m_doc.m_tree;
            // The checkers receive the section name as a separate argument and use it as the first
            // field of each row. Taking it from the node keeps it equal to the markup, and a null
            // node gives an empty name.
            const QString name = s ? s->GetName() : QString();
            switch (kind) {
            case 0: return m_checker.CheckPaymentOrderInterest(t, s, name, l);
            case 1: return m_checker.CheckEnforcementInterest(t, s, name, l);
            case 2: return m_checker.CheckPaymentOrderCosts(t, s, name, l);
            case 3: return m_checker.CheckEnforcementCosts(t, s, name, l);
            default: return m_checker.CheckPaymentOrderEvidence(t, s, name, l);
            }
        };
    };
    struct RowCase
    {
        int kind;
        QString xml;
        QStringList rows;
    };
    // The payment-order row leaves type and dates to each case, since both decide which checks
    // apply. The enforcement template below fixes a valid start date, an empty end date and type
    // 1, so filling it with nothing gives a row without findings.
    const QString po = QStringLiteral("<interest><row><interestid>KMT/001</interestid><id>FKA/001</id>%1</row></interest>");
    const QString enf = QStringLiteral("<interest><row><interestid>KMT/001</interestid><id>FKA/001</id><from>2023-01-01</from>"
                                       "<to/><type>1</type>%1</row></interest>");
    // Type decides whether a start date is needed: type 1 requires it, type 5 forbids it. A bad
    // end date is severity 2, but 3 under type 999. 4294968295 is 2^32 + 999, so a wrapped number
    // would read as 999 and bring the missing-detail row and the higher severity. A fixed sum
    // excludes rate and period and calls for a currency. In enforcement the empty end date passes
    // until a sum of 12 is given. In the evidence list a child of another name, and the empty row
    // behind it, add nothing.
    const std::vector<RowCase> cases = {
        {0, po.arg("<type>1 - késedelmi</type><from>2023-01-01</from>"), {}},
        {0, po.arg("<type>5 - átalány</type><from>2023-01-01</from>"),
         {"KMT/001|3|A kamatkövetelés kezdetének időpontja behajtási költségátalány jogcím esetén nem kitöltendő"}},
        {0, po.arg("<type>5 - átalány</type>"), {}},
        {0, po.arg("<type>1</type>"), {"KMT/001|3|A kamatkövetelés kezdetének időpontja nincs megadva"}},
        {0, po.arg("<type>999 - egyéb</type><from>2023-01-01</from><to>x</to>"),
         {"KMT/001|3|A kamattípus pontosítása nincs megadva", "KMT/001|3|A követelés lejárati dátuma hibás"}},
        {0, po.arg("<type>1</type><from>2023-01-01</from><to>x</to>"), {"KMT/001|2|A követelés lejárati dátuma hibás"}},
        // Digits beyond 32 bits saturate: this is no type 999.
        {0, po.arg("<type>4294968295</type><from>2023-01-01</from><to>x</to>"), {"KMT/001|2|A követelés lejárati dátuma hibás"}},
        {0, po.arg("<type>1</type><from>2023-01-01</from><sum>100</sum><interestrate>5</interestrate><frequ>1</frequ>"),
         {"KMT/001|3|Összegszerű kamatkövetelés esetén a kamatláb kitöltése nem megengedett",
          "KMT/001|3|A pénznem nincs megadva", "KMT/001|3|Összegszerűen megadott kamat esetén kötelezően kitöltendő",
          "KMT/001|3|Összegszerű kamatkövetelés esetén a kamatperiódus kitöltése nem megengedett"}},
        {0, po.arg("<type>2 - törvényes</type><from>2023-01-01</from><interestrate>5</interestrate><frequ>4 - havi</frequ>"),
         {"KMT/001|3|Törvényes kamat esetén a kamatperiódus kötelezően '1 - éves'"}},
        {0, po.arg("<type>1</type><from>2023-01-01</from><interestrate>5</interestrate>"),
         {"KMT/001|3|kamatlábbal meghatározott kamatkövetelés esetén a kamatperiódus kötelezően kitöltendő"}},
        {0, po.arg("<type>1</type><from>2023-01-01</from><frequ>999</frequ><amount>1,5</amount><currency>huf</currency>"),
         {"KMT/001|2|A tőkeösszeg hibásan van kitöltve", "KMT/001|2|A pénznem hibásan van kitöltve",
          "KMT/001|3|A kamatperiódus pontosítása nincs megadva"}},
        {0, "<interest><row><interestid>KMT/1</interestid><id>teljes</id><type>1</type><from>2023-01-01</from></row></interest>",
         {"KMT/1|2|A kamatrész kód hibásan van kitöltve", "KMT/1|2|A követelésrész kód hibásan van kitöltve"}},
        {1, enf.arg(QString()), {}},
        {1, enf.arg("<sum>0</sum>"), {"KMT/001|2|Az összegszerűen megadott kamat hibásan van megadva"}},
        {1, enf.arg("<sum>12</sum>"), {"KMT/001|3|A pénznem nincs megadva", "KMT/001|3|A követelés lejárati dátuma hibás "}},
        {1, "<interest><row><interestid>KMT/9 x</interestid><id>KMT/9</id><to>x</to><frequ>999 - egyéb (kérjük nevezze meg)</frequ>"
            "<type>999 - egyéb (kérjük nevezze meg)</type></row></interest>",
         {"KMT/9 x|3|A jogviszony létrejötte nincs megadva", "KMT/9 x|2|A követelés lejárati dátuma hibás ",
          "KMT/9 x|3|A kamatperiódus pontosítása nincs megadva", "KMT/9 x|3|A kamattípus pontosítása nincs megadva"}},
        {2, "<cost><row><defendant>egyetemleges</defendant><code>1</code><currency>HUF</currency><amount>10.5</amount></row></cost>", {}},
        {2, "<cost><row><defendant>SZB/1</defendant><code>999 - egyéb (kérjük nevezze meg)</code><currency>Ft</currency>"
            "<amount>1,5</amount></row></cost>",
         {"SZB/1|2|A kötelezett kódja hibásan van kitöltve", "SZB/1|3|A pontosítás nincs megadva",
          "SZB/1|2|A pénznem hibásan van megadva", "SZB/1|2|Az összeg hibásan van megadva"}},
        {2, "<cost><row/></cost>",
         {"|3|A kötelezett kódja nincs megadva", "|3|A költség jellege nincs megadva", "|3|A pénznem nincs megadva",
          "|3|Az összeg nincs megadva"}},
        {3, "<cost><row><defendant>egyetemleges</defendant><code>1</code><currency>Ft</currency><amount>0</amount></row></cost>",
         {"egyetemleges|2|A kötelezett kódja hibásan van kitöltve", "egyetemleges|3|Az összeg hiányzik vagy hibásan van megadva"}},
        {4, "<evidence><row><id>FKA/001</id><code>999 - egyéb (kérjük nevezze meg)</code><date>x</date></row>"
            "<más><id>x</id></más><row/></evidence>",
         {"FKA/001|3|A bizonyíték pontasítása nincs megadva", "FKA/001|2|A dátum hibás "}},
        {4, "<evidence><más/><row/></evidence>", {}},
        {4, "<evidence><row><id>KMT/001</id><code>1</code></row></evidence>",
         {"KMT/001|2|A követelésrész kódja hibásan van kitöltve"}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.kind).arg(c.xml).toStdString());
        // Takes the name between the first "<" and the first ">": for "<cost><row>" the ">" is at
        // 5, so 4 characters give "cost". This holds only while the section element has no
        // attributes.
        const QString name = c.xml.mid(1, c.xml.indexOf(u'>') - 1);
        QStringList expected;
        int result = 1;
        for (const QString& r : c.rows) {
            expected << name + u'|' + r;
            result = std::max(result, r.section(u'|', 1, 1).toInt());
        }
        EXPECT_EQ(Run(rule(c.kind), c.xml, true, rows), result);
        EXPECT_EQ(rows, expected);
    }
    // Leading blanks and a sign are accepted and reading ends at the first character that is no
    // digit. Text without a number gives 0, and a number too large for an int gives INT_MAX
    // instead of wrapping round.
    EXPECT_EQ(CXmlChecker::LeadingInteger(QStringLiteral("  -12abc")), -12);
    EXPECT_EQ(CXmlChecker::LeadingInteger(QStringLiteral("abc")), 0);
    EXPECT_EQ(CXmlChecker::LeadingInteger(QStringLiteral("99999999999999999999999")), INT_MAX);
}

TEST_F(PaymentForms, EnforcementDispatcherAndEntryLists)
{
    QStringList rows;
    auto section = [this](int number) {
        return [this, number](XMLNode* s, ICheckListControl* l) {
            return m_checker.CheckEnforcementSection(number, m_doc.m_tree, s, l);
        };
    };
    // A complete address that passes, with a postcode and place that belong together in list 35,
    // so that entries using it show only their own faults.
    const QString address = QStringLiteral("<country>Magyarország</country><postcode>1011</postcode><location>Budapest</location>"
                                           "<address>Fő utca 3.</address>");
    struct EnforcementCase
    {
        int number;
        QString xml;
        QStringList rows;
        int result;
    };
    // In the entry lists the code field is the position of the row, counted from 1, as in
    // "financialData|2". The party checks are looser here than in the payment order: "SZA/1 bárki"
    // and the phone "#" pass. The execution mode must stand in a child of the same name; text
    // directly in the section does not count. A statement only has to be present, so "false"
    // passes. Section 26 may be absent and 27 is unknown.
    const std::vector<EnforcementCase> cases = {
        {4, "<header/>", {}, 1},
        {4, {}, {"header||3|A közjegyző adatai hiányoznak"}, 3},
        {5, "<persons>" + Party({{"person", "SZA/1 bárki"}, {"phone", "#"}}) + Party({{"person", "SZB"}, {"client", "X"}}) + "</persons>",
         {"persons|SZB|2|Az ügyfélkód hibásan van kitöltve", "persons|SZB|2|A képviselt személy kódja hibásan van kitöltve"}, 2},
        {5, "<persons>" + Party({{"country", "Côte d'Ivoire"}, {"postcode", "1"}}) + Party({{"country", "CI"}}) + "</persons>",
         {"persons|SZA/001|2|Az országnév hibás!"}, 2},
        {6, "<basedocument><basefmhdate>x</basefmhdate></basedocument>",
         {"basedocument||3|A fizetési meghagyásos eljárás ügyszáma nincs megadva",
          "basedocument||3|A fizetési meghagyás jogerőre emelkedésének napja hibás "},
         3},
        {9, {}, {"cost||3|A eljárási költségek adatai hiányoznak"}, 3},
        {10, "<codeptor><row/></codeptor>", {}, 1},
        {10, {}, {"codeptor||3|Az adós tartozásáért felelős egyéb szamélyekre vonatkozó adatok hiányoznak"}, 3},
        {12, "<financialData><row><accountholder>1</accountholder></row><row><bic>B</bic><text>t</text></row></financialData>",
         {"financialData|1|3|A szolgáltató neve nincs megadva", "financialData|1|3|A követelés nincs megadva",
          "financialData|2|3|A számlaszám nincs megadva"},
         3},
        {13, "<employers><row><name>M</name>" + address + "</row></employers>",
         {"employers|1|3|A munkáltató nyilvántartási száma nincs megadva"}, 3},
        {14, "<properties><row><name>Autó</name><identifiercode>A</identifiercode><country>Ausztria</country><postcode>1</postcode>"
             "<location>Wien</location><address>Ring 1</address></row></properties>",
         {"properties|1|2|Az országnév hibás!"}, 2},
        {15, "<realestate><row><name>hrsz</name><identifiercode>1</identifiercode>" + address + "</row></realestate>", {}, 1},
        {15, "<realestate><row><name>hrsz</name><country>Magyarország</country><postcode>1011</postcode><location>Győr</location>"
             "</row></realestate>",
         {"realestate|1|3|A tulajdoni lap száma nincs megadva",
          "realestate|1|2|Az irányítószám, és/vagy a helység neve hibás!",
          "realestate|1|3|Az ingatlan természetbeni megjelölése nincs megadva"},
         3},
        {16, "<executionmode>teljes</executionmode>",
         {"executionmode||3|A végrehajtási terjedelem nincs megadva vagy hiányos"}, 3},
        {16, "<executionmode><executionmode>teljes</executionmode></executionmode>", {}, 1},
        {17, "<vhcost><row><code>1</code></row><row><code>999 - egyéb (kérjük nevezze meg)</code><amount>0</amount></row></vhcost>",
         {"vhcost|2|3|A pontosítás nincs megadva", "vhcost|2|2|Az összeg hiányzik vagy hibásan van megadva"}, 3},
        {20, "<statements><statement0>false</statement0></statements>", {}, 1},
        {20, "<statements/>", {"statements|statement0|3|A kötelező checkbox nincs bejelölve"}, 3},
        {26, {}, {}, 1},
        {27, {}, {"||3|Ismeretlen rovat"}, 3},
    };
    for (const EnforcementCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number).arg(c.xml).toStdString());
        EXPECT_EQ(Run(section(c.number), c.xml, true, rows), c.result);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(PaymentForms, AuthoredFormsInBothWalkModes)
{
    struct FormCase
    {
        int kind;
        const char* file;
        QString fault;     // replaced text
        QString broken;    // its replacement
        QStringList reportRows;
    };
    // The fault text must occur in the fixture character for character. Otherwise the replacement
    // changes nothing and the report run gives 1 where 3 is expected. The foreign element goes in
    // before the damaged statement, which is what lets the two modes give different answers for
    // the same document.
    const FormCase forms[] = {
        {4, "fizetesi_meghagyas.xml", "<statement2>true</statement2>", "<idegen/><statement2>igen</statement2>",
         {"statement2||3|A kötelező checkbox nincs bejelölve"}},
        {5, "vegrehajtas.xml", "<statements><statement0>false</statement0></statements>", "<idegen/><statements/>",
         {"statements|statement0|3|A kötelező checkbox nincs bejelölve"}},
    };
    for (const FormCase& f : forms) {
        SCOPED_TRACE(f.file);
        // Each form gets its own document of the matching kind, 4 for the payment order and 5 for
        // enforcement. The version has to be set before the checks, because the payment-order
        // claim rows look for the currency in a different place depending on it.
        validationtest::CStubDocument doc(f.kind);
        doc.m_version = QStringLiteral("2.8.5");
        const QString xml = PaymentFixture(QString::fromLatin1(f.file));
        validationtest::CStubList list;
        EXPECT_EQ(m_checker.CheckContent(doc.Load(xml), &doc, &list, false), 1);
        EXPECT_EQ(FullRows(list), QStringList());
        // The same tree is checked again, first without a list and then as a document walk, so a
        // check must leave the document as it found it.
        EXPECT_EQ(m_checker.CheckContent(doc.root, &doc, nullptr, false), 1);
        EXPECT_EQ(m_checker.CheckContent(doc.root, &doc, &list, true), 1);
        // Report mode visits every section: the foreign element is not looked at; a document
        // walk ends at it with 0 (reported as 1) before the broken statement.
        QString broken = xml;
        // The edit is made on a copy, and loading the copy replaces the document's root for the
        // two runs that follow.
        broken.replace(f.fault, f.broken);
        EXPECT_EQ(m_checker.CheckContent(doc.Load(broken), &doc, &list, false), 3);
        EXPECT_EQ(FullRows(list), f.reportRows);
        EXPECT_EQ(m_checker.CheckContent(doc.root, &doc, &list, true), 1);
        // The list still held the statement row from the report run. Expecting it empty means that
        // each check must drop the rows of the run before it.
        EXPECT_EQ(FullRows(list), QStringList());
    }
}

TEST_F(PaymentForms, OddInputNeverBreaksAKind)
{
    // Every kind with rules on odd filings: no request element, empty and unknown groups,
    // sections with foreign children, missing "Cégforma"/"sorszám", huge texts and numbers,
    // quotes in pick-list texts, deep nesting, text-only sections; in report, walk and quick mode.
    QString deep;
    // Builds 2000 nested elements around a single character, enough to strain code that descends
    // into children by recursion. Opening and closing loops must have the same count, or the text
    // no longer loads.
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("<d>");
    deep += QStringLiteral("x");
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("</d>");
    // 20000 digits serve as a code, postcode, amount, sum, type and date at once, far beyond any
    // integer type, so conversions have to cope with overflow. The period gets the same digits
    // with a minus sign for the lower end.
    const QString huge(20000, u'9');
    const QString items = QStringLiteral("<person>%1</person><country>' OR ''='</country><postcode>%1</postcode>"
                                         "<location>Budapest'</location><amount>%1</amount><sum>%1</sum><type>%1</type>"
                                         "<frequ>-%1</frequ><to>%1</to><from/><demandid/><row>%2</row>")
                              .arg(huge, deep);
    QString sections;
    // Each section holds the odd items twice, once directly and once inside a row, followed by an
    // empty row and loose text. Both the checks on the section and those on its rows therefore
    // meet them.
    for (const char* name : {"version", "header", "persons", "bank", "principal", "interest", "cost", "evidence",
                                "statement1", "basedocument", "codeptor", "financialData", "employers", "properties",
                                "realestate", "executionmode", "vhcost", "statements"})
        sections += QStringLiteral("<%1>%2<row>%2</row><row/>csak szöveg</%1>").arg(QString::fromLatin1(name), items);
    // The prefixes are declared nowhere, so the loader has to accept such names as they are. The
    // markers are filled the other way round than in the items above: here %1 is the deep nesting
    // and %2 the long number.
    const QString groups = QStringLiteral("<ck:Adatlap>%1<afa:ÁfaNyilatkozat><afa:i-pont/></afa:ÁfaNyilatkozat>"
                                          "<ck:KisadózóiNyilatkozat><x>%2</x><y/></ck:KisadózóiNyilatkozat></ck:Adatlap>"
                                          "<vk:Adatlap><vk:EljárásAdatai><Névfoglalás>%2</Névfoglalás></vk:EljárásAdatai></vk:Adatlap>"
                                          "<nk:Adatlap><tc:TagoltCím>%1</tc:TagoltCím></nk:Adatlap><nk:Névfoglalások>x</nk:Névfoglalások>"
                                          "<ck:CégformátólFüggőAdatok><r0103:KözkeresetiTársaságTagjai>%1</r0103:KözkeresetiTársaságTagjai>"
                                          "</ck:CégformátólFüggőAdatok><ismeretlen/>")
                               .arg(deep, huge);
    const QStringList filings = {
        "<urlap/>",
        "<urlap>csak szöveg</urlap>",
        "<urlap>" + sections + "</urlap>",
        "<urlap><ck:CégbejegyzésiKérelem Cégforma=\"" + huge + "\">" + groups + "</ck:CégbejegyzésiKérelem></urlap>",
        "<urlap><vk:VáltozásbejegyzésiKérelem>" + groups + "</vk:VáltozásbejegyzésiKérelem></urlap>",
        "<urlap><NévfoglalásiKérelem>" + groups + "</NévfoglalásiKérelem></urlap>",
        "<urlap><cgt:Kérelem>" + sections + "<cgt:Nyilatkozat>" + huge + "\u2019</cgt:Nyilatkozat></cgt:Kérelem></urlap>",
    };
    // Every filing goes through every kind listed, so most kinds meet a form that is not theirs.
    // With 6 kinds, 7 filings and 3 modes that makes 126 checks.
    for (int kind : {0, 1, 2, 4, 5, 7}) {
        validationtest::CStubDocument doc(kind);
        // The major part is too long for an integer, so a version comparison has to survive it as
        // well.
        doc.m_version = QStringLiteral("99999999999999999999.1");
        for (const QString& filing : filings) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(kind).arg(filing.left(80)).toStdString());
            XMLNode* root = doc.Load(filing);
            // Stops the test instead of going on, because the checks below need a root and a
            // filing that did not load would say nothing about the rules.
            ASSERT_TRUE(root);
            for (int mode = 0; mode < 3; ++mode) {
                validationtest::CStubList list;
                // Mode 0 is the report with a list, mode 1 the document walk with a list, and mode
                // 2 the quick check, which has no list.
                const int result = m_checker.CheckContent(root, &doc, mode == 2 ? nullptr : &list, mode == 1);
                // Only the range is fixed, since the findings differ by kind and filing. The lower
                // bound also covers a walk that ends early at an unknown element: its inner 0 must
                // come out as 1.
                EXPECT_GE(result, 1);
                EXPECT_LE(result, 3);
            }
        }
    }
}
