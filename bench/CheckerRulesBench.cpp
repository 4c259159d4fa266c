// bench_checker_rules: the member, officer and activity rules of the company requests over
// 2,000 member sub-sections (natural persons with tax ids and Hungarian addresses) and 500
// activities, against pick lists 31, 34, 35 and 39 loaded into the definitions database.
// Goal: one pass of the member and activity rules under 150 ms on one core.
// Beside it: the report-mode content check of a whole company-registration request (a general
// partnership with 2,000 partners and a small-taxpayer statement of 200 entries matched by name,
// tax id and address; goal under 250 ms) and the statement rule alone (goal under 20 ms); and
// the payment-order form with 1,000 parties and the enforcement form with 1,000 real-estate
// entries, Hungarian addresses against lists 12/13/34/35 (goal under 50 ms each).

#include "validation/CXmlChecker.h"

#include "config/CConfig.h"
#include "config/CConfigArchive.h"
#include "platform/ZipArchive.h"
#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times CXmlChecker rules one by one against generated XML. Each fixture struct builds its XML
// text and parses it in its constructor, and a function-local static keeps it for the whole run.
// RulesBenchData matters to every benchmark, because its config holds the pick lists the checker
// looks values up in; the generated addresses, codes and court names are derived from the same
// number ranges as those lists. Each benchmark passes a lambda with one rule call to
// RunRulesBench, which owns the checker and the timing loop. This class stands in for the report
// list and only counts rows, which is how a run shows whether the fixture still passes.
class CRulesBenchList : public ICheckListControl
{
public:
    void DeleteAllItems() override { rows = 0; }
    // The row's content is dropped, so the cost of storing a report stays out of the measurement.
    void AppendRow(const CCheckListRow&) override { ++rows; }
    void Redraw() override {}
    int GetItemCount() const override { return rows; }
    bool DeleteItem(int index) override
    {
        // Only 0 to rows - 1 is accepted, so the count cannot fall below zero: with 3 rows, index
        // 3 is refused and index 2 leaves 2 rows.
        if (index < 0 || index >= rows)
            return false;
        --rows;
        return true;
    }
    int rows = 0;
};

QByteArray RulesBenchUtf16(const QString& text)
{
    // The two bytes are the little-endian UTF-16 mark, and the code units follow as they lie in
    // memory, so the text matches its mark on a little-endian host. The length is given because
    // size() counts 16-bit units, not bytes.
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// A valid tax identifier for the birth date.
QString RulesBenchTaxId(const QDate& birth, int serial)
{
    // Days since 1867-01-01 fill five digits: 1950-01-01 gives 30315, and the last birth date used
    // here, 13,993 days later, gives 44308.
    const qint64 days = QDate(1867, 1, 1).daysTo(birth);
    for (int s = serial;; ++s) {
        const QString digits = QStringLiteral("8%1%2").arg(days, 5, 10, QChar(u'0')).arg(s % 1000, 3, 10, QChar(u'0'));
        // The tenth digit is the sum of each digit times its position, modulo 11. For 1950-01-01
        // and serial 0 the digits are 830315000, the sum is 8 + 6 + 0 + 12 + 5 + 30 = 61, and 61 %
        // 11 = 6 completes 8303150006.
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += (digits.at(i).unicode() - u'0') * (i + 1);
        // A remainder of 10 does not fit in one digit, so the next serial is tried. One step of
        // the serial always changes the remainder, so the second try succeeds at the latest.
        if (sum % 11 != 10)
            return digits + QChar(u'0' + sum % 11);
    }
}

struct CRulesBenchData
{
    // Declared before config, so it is destroyed after it and the folder exists for as long as the
    // config that points into it.
    QTemporaryDir dir;
    CConfig config;
    XMLTree tree;
    XMLNode* members = nullptr;
    XMLNode* activities = nullptr;
    // Stays false when the constructor returns early; RunRulesBench then skips the benchmark
    // instead of timing a half-built fixture.
    bool ok = false;

    CRulesBenchData()
    {
        // The folders are set before ProcessList runs, so that the config works inside the
        // temporary directory.
        config.m_strTempDir = dir.path() + QStringLiteral("/");
        config.m_strCacheDir = config.m_strTempDir + QStringLiteral("cache/");
        CZipWriter writer(configarchive::ContainerPassword());
        // The archive holds a single entry, an enciphered manifest built from an empty list. The
        // definitions themselves are added below by ParseListDefinition.
        writer.Add(configarchive::EntryName(configarchive::kManifestIndex),
                   configarchive::Encipher(configarchive::BuildManifest({}), configarchive::CipherKey()));
        config.SetArchives(writer.Finish(), QByteArray());
        // The lists go in only after the worker has been waited for. If either step fails, no XML
        // is built and both node pointers stay null.
        if (config.ProcessList() != 0 || !config.WaitForWorker(60000))
            return;

        // Codes 1000 to 3999, each with a settlement named after its code ("1000|Település 1000").
        // The addresses derive both values from one number in this range, so code and settlement
        // always agree.
        QString postal = QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helység\n");
        for (int i = 1000; i < 4000; ++i)
            postal += QStringLiteral("%1|Település %1\n").arg(i);
        QString activity = QStringLiteral("#Columns=2\n#ColumnName=TEÁOR kód,Megnevezés\n");
        // Codes 1000 to 1799. The 500 activities below use 1000 to 1499, so each of them is found;
        // raising their number above 800 needs a longer list here.
        for (int i = 0; i < 800; ++i)
            activity += QStringLiteral("%1|Tevékenység %2\n").arg(1000 + i).arg(i);
        // The last argument is the list number: 35 for postcodes, 39 for activities, 34 for
        // country codes and 31 for street types. The street type "utca" must stay in list 31, as
        // every member address uses it.
        CConfig::ParseListDefinition(config, RulesBenchUtf16(postal), QStringLiteral("irsz.lst"), 35);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(activity), QStringLiteral("teaor.lst"), 39);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(QStringLiteral("#Columns=2\n#ColumnName=Kód,Név\nHU|Magyarország\nAT|Ausztria\n")),
                                     QStringLiteral("orszag.lst"), 34);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(QStringLiteral("#Columns=1\n#ColumnName=Jelleg\nutca\ntér\nút\n")),
                                     QStringLiteral("jelleg.lst"), 31);
        // The payment and enforcement forms give the country by name, so "Magyarország" has to be
        // in this list; the 200 other names only give the lookup some length.
        QString countries = QStringLiteral("#Columns=1\n#ColumnName=Ország\nMagyarország\n");
        QString authorities = QStringLiteral("#Columns=1\n#ColumnName=Megnevezés\n");
        for (int i = 0; i < 200; ++i)
            countries += QStringLiteral("Ország %1\n").arg(i);
        // Thirty courts, numbered 0 to 29, to match the i % 30 in the payment-order parties.
        for (int i = 0; i < 30; ++i)
            authorities += QStringLiteral("Törvényszék %1\n").arg(i);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(countries), QStringLiteral("orszagnev.lst"), 13);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(authorities), QStringLiteral("cegbirosag.lst"), 12);

        QString xml = QStringLiteral("<r0109:KftTagokAdatai rovat=\"45\">");
        for (int i = 0; i < 2000; ++i) {
            // Births are a week apart, from 1950-01-01 to 1988-04-24. The tax id is computed from
            // the same date, so the two fields of a member agree.
            const QDate birth = QDate(1950, 1, 1).addDays(i * 7);
            // %1 stands in three places, so number, name and mother's name move together. Date and
            // tax id go in through one arg call, then %4 sets settlement and postcode alike. For i
            // = 250 that is member 251, settlement 1250, house number 51.
            xml += QStringLiteral("<r0109:Alrovat sorszám=\"%1\"><tsz:TermészetesSzemély><szm:Személymutató>"
                                  "<nev:Név>Tag %1</nev:Név><szm:SzületésiIdő>%2</szm:SzületésiIdő>"
                                  "<anev:AnyjaNeve>Anya %1</anev:AnyjaNeve><aj:AdóazonosítóJel>%3</aj:AdóazonosítóJel>"
                                  "<szm:Lakóhely><tc:TagoltCím><tc:Hely>Település %4</tc:Hely><tc:Irsz>%4</tc:Irsz>"
                                  "<tc:Terület>Fő</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>%5</tc:Hsz></tc:TagoltCím>"
                                  "</szm:Lakóhely></szm:Személymutató></tsz:TermészetesSzemély>"
                                  "<jv:Jogviszony><jv:Kezdete>2020-01-01</jv:Kezdete></jv:Jogviszony></r0109:Alrovat>")
                       .arg(i + 1)
                       .arg(birth.toString(Qt::ISODate), RulesBenchTaxId(birth, i))
                       .arg(1000 + i % 3000)
                       .arg(i % 200 + 1);
        }
        xml += QStringLiteral("</r0109:KftTagokAdatai>");
        QString activityXml = QStringLiteral("<r9:CégTevékenységiKöre rovat=\"18\">");
        // The number is part of the element name as well as an attribute, so the first entry is
        // Alrovat1 with code 1000. It alone is marked as the main activity.
        for (int i = 0; i < 500; ++i)
            activityXml += QStringLiteral("<r9:Alrovat%1 sorszám=\"%1\"><teaor:TEÁOR25>%2</teaor:TEÁOR25>"
                                          "<r9:TevékenységiKörMegnevezés>tevékenység %3</r9:TevékenységiKörMegnevezés>"
                                          "<r9:Főtevékenység>%4</r9:Főtevékenység></r9:Alrovat%1>")
                               .arg(i + 1)
                               .arg(1000 + i)
                               .arg(i)
                               .arg(i == 0 ? QStringLiteral("igen") : QStringLiteral("nem"));
        activityXml += QStringLiteral("</r9:CégTevékenységiKöre>");
        // Parse returns 0 on success. The second text is parsed only if the first one was, and ok
        // needs both.
        ok = tree.Parse(xml, members) == 0 && tree.Parse(activityXml, activities) == 0;
    }
    ~CRulesBenchData()
    {
        // The nodes belong to this fixture and are released through the tree that made them; the
        // tree is still alive here, since members are destroyed after this body.
        tree.DeleteNode(members);
        tree.DeleteNode(activities);
    }
};

CRulesBenchData& RulesBenchData()
{
    // Built on the first call and shared afterwards. The library may enter a benchmark function
    // several times to settle the iteration count, and this keeps it from rebuilding the fixture
    // each time.
    static CRulesBenchData data;
    return data;
}

// The loop of every benchmark here: a checker over the pick lists (with the document, when one is
// given) runs `check` once an iteration into a fresh report list; the "rows" counter is the last
// report's row count. A failed fixture skips the benchmark.
template <typename Check>
void RunRulesBench(benchmark::State& state, bool fixturesOk, Check check, IFormDocument* doc = nullptr)
{
    if (!fixturesOk) {
        state.SkipWithError("fixture failed");
        return;
    }
    CXmlChecker checker;
    // The lists come from this one config whichever fixture supplies the XML, so benchmarks with
    // their own fixture must check RulesBenchData().ok as well.
    checker.SetConfig(&RulesBenchData().config);
    // Set only for a rule that is called directly and has no document parameter; the full-request
    // benchmark hands its document to CheckContent itself.
    if (doc)
        checker.m_pDoc = doc;
    int rows = 0;
    for (auto _ : state) {
        CRulesBenchList list;
        // Keeps the result in use, so the compiler cannot drop the call. The list is new in each
        // iteration, otherwise the row count would add up over the run.
        benchmark::DoNotOptimize(check(checker, list));
        rows = list.rows;
    }
    state.counters["rows"] = rows;
}

void BM_MemberAndActivityRules(benchmark::State& state)
{
    // The fixture is clean: 0 rows.
    CRulesBenchData& data = RulesBenchData();
    // Both rules write to the same list, so one row counter covers the two. The lambda captures by
    // reference, which is fine because RunRulesBench calls it before returning.
    RunRulesBench(state, data.ok, [&](CXmlChecker& checker, CRulesBenchList& list) {
        const int members = checker.CheckMembers(data.tree, data.members, QStringLiteral("r0109:KftTagokAdatai"), &list);
        const int activities =
            checker.CheckActivities(data.tree, data.activities, QStringLiteral("r9:CégTevékenységiKöre"), &list);
        return members + activities;
    });
}
BENCHMARK(BM_MemberAndActivityRules)->Unit(benchmark::kMillisecond);

// The officer rule alone on the same sub-sections.
void BM_OfficerRule(benchmark::State& state)
{
    CRulesBenchData& data = RulesBenchData();
    RunRulesBench(state, data.ok, [&](CXmlChecker& checker, CRulesBenchList& list) {
        return checker.CheckSupervisoryBoard(data.tree, data.members, QStringLiteral("r15"), &list);
    });
}
BENCHMARK(BM_OfficerRule)->Unit(benchmark::kMillisecond);

// A company-registration document for the full-request check.
class CRulesBenchDocument : public IFormDocument
{
public:
    int FormDocType() const override { return 0; }
    QString Version() const override { return QStringLiteral("3.18.1"); }
    QString OrigVersion() const override { return QStringLiteral("3.18.1"); }
    QString LocalSchemaPath() const override { return {}; }
    XMLTree& XmlTree() override { return tree; }
    // The document owns the tree; the fixture parses straight into it, so the nodes and the
    // XmlTree() the checker sees belong together.
    XMLTree tree;
};

struct CFullRequestBenchData
{
    CRulesBenchDocument doc;
    XMLNode* root = nullptr;
    // Points into the tree under root and is not owned separately, which is why the destructor
    // deletes root alone.
    XMLNode* statement = nullptr;
    bool ok = false;

    CFullRequestBenchData()
    {
        // Follows the same ranges as the pick lists. The text depends only on i, so a partner and
        // the small taxpayer made from the same i get identical addresses.
        auto address = [](int i) {
            return QStringLiteral("<tc:TagoltCím><tc:Hely>Település %1</tc:Hely><tc:Irsz>%1</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                                  "<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>%2</tc:Hsz></tc:TagoltCím>")
                .arg(1000 + i % 3000)
                .arg(i % 200 + 1);
        };
        QString members = QStringLiteral("<r0103:KözkeresetiTársaságTagjai rovat=\"40\">");
        QString taxpayers = QStringLiteral("<ck:KisadózóiNyilatkozat rovat=\"8\">");
        for (int i = 0; i < 2000; ++i) {
            const QDate birth = QDate(1950, 1, 1).addDays(i * 7);
            const QString taxId = RulesBenchTaxId(birth, i);
            // No Jogviszony element is written here, unlike in the member fixture above; the row
            // count noted at BM_FullRequestReport depends on that.
            members += QStringLiteral("<r0103:Alrovat sorszám=\"%1\"><tsz:TermészetesSzemély><szm:Személymutató>"
                                      "<nev:Név>Tag %1</nev:Név><szm:SzületésiIdő>%2</szm:SzületésiIdő>"
                                      "<anev:AnyjaNeve>Anya %1</anev:AnyjaNeve><aj:AdóazonosítóJel>%3</aj:AdóazonosítóJel>"
                                      "<szm:Lakóhely>%4</szm:Lakóhely></szm:Személymutató></tsz:TermészetesSzemély>"
                                      "</r0103:Alrovat>")
                           .arg(i + 1)
                           .arg(birth.toString(Qt::ISODate), taxId, address(i));
            // The first 200 partners are repeated in the statement with the same name, tax id and
            // address, so each entry has exactly one partner built from the same values.
            if (i < 200)
                taxpayers += QStringLiteral("<ck:Kisadózó><nev:Név>Tag %1</nev:Név><aj:AdóazonosítóJel>%2</aj:AdóazonosítóJel>"
                                            "<ck:TársadalombiztosításiAzonosítóJel>123456789</ck:TársadalombiztosításiAzonosítóJel>"
                                            "%3<ck:Főállású>true</ck:Főállású></ck:Kisadózó>")
                                 .arg(i + 1)
                                 .arg(taxId, address(i));
        }
        members += QStringLiteral("</r0103:KözkeresetiTársaságTagjai>");
        taxpayers += QStringLiteral("</ck:KisadózóiNyilatkozat>");
        // The three large pieces go in through one arg call, which replaces all markers in a
        // single pass and does not search the inserted text again. ÁltalánosAdatok is left empty
        // on purpose of the row count expected below.
        const QString xml =
            QStringLiteral("<urlap><ck:CégbejegyzésiKérelem Cégforma=\"3\"><ck:Adatlap>"
                           "<ck:KérelmezőAdatai rovat=\"1\"><nev:Név>Minta Kkt.</nev:Név>%1</ck:KérelmezőAdatai>"
                           "<afa:ÁfaNyilatkozat rovat=\"7\"><afa:a-pont>true</afa:a-pont></afa:ÁfaNyilatkozat>%2"
                           "</ck:Adatlap><ck:ÁltalánosAdatok/><ck:CégformátólFüggőAdatok>%3</ck:CégformátólFüggőAdatok>"
                           "</ck:CégbejegyzésiKérelem></urlap>")
                .arg(address(0), taxpayers, members);
        // The search starts at the parsed root, so the path begins below urlap. It runs only after
        // a successful parse, when root is set.
        ok = doc.tree.Parse(xml, root) == 0
            && doc.tree.FindNode(root, statement, u"ck:CégbejegyzésiKérelem/ck:Adatlap/ck:KisadózóiNyilatkozat") == 0;
    }
    ~CFullRequestBenchData() { doc.tree.DeleteNode(root); }
};

CFullRequestBenchData& FullRequestBenchData()
{
    static CFullRequestBenchData data;
    return data;
}

// The report check's content rules over the whole request.
void BM_FullRequestReport(benchmark::State& state)
{
    // The general sections are missing, the partners lack their relation: 9 rows.
    CFullRequestBenchData& data = FullRequestBenchData();
    // Naming RulesBenchData() first builds the pick lists before the loop starts, so their loading
    // is not timed.
    RunRulesBench(state, RulesBenchData().ok && data.ok, [&](CXmlChecker& checker, CRulesBenchList& list) {
        return checker.CheckContent(data.root, &data.doc, &list, false);
    });
}
BENCHMARK(BM_FullRequestReport)->Unit(benchmark::kMillisecond);

// The small-taxpayer statement rule alone.
void BM_SmallTaxpayerStatement(benchmark::State& state)
{
    // Every small taxpayer matches: 0 rows.
    CFullRequestBenchData& data = FullRequestBenchData();
    RunRulesBench(
        state, RulesBenchData().ok && data.ok,
        [&](CXmlChecker& checker, CRulesBenchList& list) {
            // The scope needs a name: an unnamed temporary would end at its own semicolon, before
            // the rule runs. It is opened anew in each iteration and so is part of the measured
            // time.
            CXmlChecker::CListScope scope(checker);
            return checker.CheckSmallTaxpayerStatement(data.doc.tree, data.statement,
                                                       QStringLiteral("ck:KisadózóiNyilatkozat"), &list,
                                                       QStringLiteral("ck:"));
        },
        &data.doc);
}
BENCHMARK(BM_SmallTaxpayerStatement)->Unit(benchmark::kMillisecond);

// The payment-order form with 1,000 parties and the enforcement form with 1,000 real-estate
// entries, every address Hungarian (country, postcode and settlement looked up).
struct CPaymentBenchData
{
    XMLTree tree;
    XMLNode* persons = nullptr;
    XMLNode* realEstate = nullptr;
    bool ok = false;

    CPaymentBenchData()
    {
        QString persons = QStringLiteral("<persons>");
        QString estates = QStringLiteral("<realestate>");
        for (int i = 0; i < 1000; ++i) {
            // Used by the party and the property of the same i. The step of 7 shares no factor
            // with 3000, so the 1,000 postcodes all differ and jump about the list: i = 500 gives
            // 3500 % 3000 = 500, postcode 1500.
            const QString address = QStringLiteral("<country>Magyarország</country><postcode>%1</postcode>"
                                                   "<location>Település %1</location><address>Fő utca %2.</address>")
                                        .arg(1000 + (i * 7) % 3000)
                                        .arg(i % 200 + 1);
            // For i = 7 this is SZA/007, "Adós 7", postcode 1049 and "Törvényszék 7". The address
            // is inserted before %4 is filled, so it must not contain a percent marker of its own.
            persons += QStringLiteral("<person><person>SZA/%1</person><code>kötelezett</code><persontype>természetes személy"
                                      "</persontype><name>Adós %2</name>%3<regoffice>Törvényszék %4</regoffice>"
                                      "<phone>+36 1 %2</phone><email>adosok%2@pelda.hu</email></person>")
                           .arg(i % 1000, 3, 10, QChar(u'0'))
                           .arg(i)
                           .arg(address)
                           .arg(i % 30);
            // The identifier code repeats the part of the name before the slash: i = 10 gives name
            // 10010/2 and code 10010.
            estates += QStringLiteral("<row><name>%1/%2</name><identifiercode>%1</identifiercode>%3</row>")
                           .arg(10000 + i)
                           .arg(i % 9 + 1)
                           .arg(address);
        }
        persons += QStringLiteral("</persons>");
        estates += QStringLiteral("</realestate>");
        // The local string hides the member of the same name, hence this->persons for the node
        // that Parse fills in.
        ok = tree.Parse(persons, this->persons) == 0 && tree.Parse(estates, realEstate) == 0;
    }
    ~CPaymentBenchData()
    {
        tree.DeleteNode(persons);
        tree.DeleteNode(realEstate);
    }
};

CPaymentBenchData& PaymentBenchData()
{
    static CPaymentBenchData data;
    return data;
}

void BM_PaymentOrderParties(benchmark::State& state)
{
    // Every party passes: 0 rows.
    CPaymentBenchData& data = PaymentBenchData();
    // Country, postcode, settlement and court are looked up in the shared lists, so both fixtures
    // have to be good.
    RunRulesBench(state, RulesBenchData().ok && data.ok, [&](CXmlChecker& checker, CRulesBenchList& list) {
        return checker.CheckPaymentOrderPersons(data.tree, data.persons, QStringLiteral("persons"), &list);
    });
}
BENCHMARK(BM_PaymentOrderParties)->Unit(benchmark::kMillisecond);

void BM_EnforcementRealEstate(benchmark::State& state)
{
    // Every entry passes: 0 rows.
    CPaymentBenchData& data = PaymentBenchData();
    RunRulesBench(state, RulesBenchData().ok && data.ok, [&](CXmlChecker& checker, CRulesBenchList& list) {
        return checker.CheckEnforcementRealEstate(data.tree, data.realEstate, QStringLiteral("realestate"), &list);
    });
}
BENCHMARK(BM_EnforcementRealEstate)->Unit(benchmark::kMillisecond);

} // namespace
