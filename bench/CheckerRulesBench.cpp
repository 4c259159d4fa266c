// bench_checker_rules: the member, officer and activity rules of the company requests over
// 2,000 member sub-sections (natural persons with tax ids and Hungarian addresses) and 500
// activities, against pick lists 31, 34, 35 and 39 loaded into the definitions database.
// Goal: one pass of the member and activity rules under 150 ms on one core.

#include "validation/CXmlChecker.h"

#include "config/CConfig.h"
#include "config/CConfigArchive.h"
#include "platform/ZipArchive.h"
#include "core/XMLTree.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace {

class CRulesBenchList : public ICheckListControl
{
public:
    void DeleteAllItems() override { rows = 0; }
    void AppendRow(const CCheckListRow&) override { ++rows; }
    void Redraw() override {}
    int GetItemCount() const override { return rows; }
    bool DeleteItem(int index) override
    {
        if (index < 0 || index >= rows)
            return false;
        --rows;
        return true;
    }
    int rows = 0;
};

QByteArray RulesBenchUtf16(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// A valid tax identifier for the birth date.
QString RulesBenchTaxId(const QDate& birth, int serial)
{
    const qint64 days = QDate(1867, 1, 1).daysTo(birth);
    for (int s = serial;; ++s) {
        const QString digits = QStringLiteral("8%1%2").arg(days, 5, 10, QChar(u'0')).arg(s % 1000, 3, 10, QChar(u'0'));
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += (digits.at(i).unicode() - u'0') * (i + 1);
        if (sum % 11 != 10)
            return digits + QChar(u'0' + sum % 11);
    }
}

struct CRulesBenchData
{
    QTemporaryDir dir;
    CConfig config;
    XMLTree tree;
    XMLNode* members = nullptr;
    XMLNode* activities = nullptr;
    bool ok = false;

    CRulesBenchData()
    {
        config.m_strTempDir = dir.path() + QStringLiteral("/");
        config.m_strCacheDir = config.m_strTempDir + QStringLiteral("cache/");
        CZipWriter writer(configarchive::ContainerPassword());
        writer.Add(configarchive::EntryName(configarchive::kManifestIndex),
                   configarchive::Encipher(configarchive::BuildManifest({}), configarchive::CipherKey()));
        config.SetArchives(writer.Finish(), QByteArray());
        if (config.ProcessList() != 0 || !config.WaitForWorker(60000))
            return;

        QString postal = QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helység\n");
        for (int i = 1000; i < 4000; ++i)
            postal += QStringLiteral("%1|Település %1\n").arg(i);
        QString activity = QStringLiteral("#Columns=2\n#ColumnName=TEÁOR kód,Megnevezés\n");
        for (int i = 0; i < 800; ++i)
            activity += QStringLiteral("%1|Tevékenység %2\n").arg(1000 + i).arg(i);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(postal), QStringLiteral("irsz.lst"), 35);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(activity), QStringLiteral("teaor.lst"), 39);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(QStringLiteral("#Columns=2\n#ColumnName=Kód,Név\nHU|Magyarország\nAT|Ausztria\n")),
                                     QStringLiteral("orszag.lst"), 34);
        CConfig::ParseListDefinition(config, RulesBenchUtf16(QStringLiteral("#Columns=1\n#ColumnName=Jelleg\nutca\ntér\nút\n")),
                                     QStringLiteral("jelleg.lst"), 31);

        QString xml = QStringLiteral("<r0109:KftTagokAdatai rovat=\"45\">");
        for (int i = 0; i < 2000; ++i) {
            const QDate birth = QDate(1950, 1, 1).addDays(i * 7);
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
        for (int i = 0; i < 500; ++i)
            activityXml += QStringLiteral("<r9:Alrovat%1 sorszám=\"%1\"><teaor:TEÁOR25>%2</teaor:TEÁOR25>"
                                          "<r9:TevékenységiKörMegnevezés>tevékenység %3</r9:TevékenységiKörMegnevezés>"
                                          "<r9:Főtevékenység>%4</r9:Főtevékenység></r9:Alrovat%1>")
                               .arg(i + 1)
                               .arg(1000 + i)
                               .arg(i)
                               .arg(i == 0 ? QStringLiteral("igen") : QStringLiteral("nem"));
        activityXml += QStringLiteral("</r9:CégTevékenységiKöre>");
        ok = tree.Parse(xml, members) == 0 && tree.Parse(activityXml, activities) == 0;
    }
    ~CRulesBenchData()
    {
        tree.DeleteNode(members);
        tree.DeleteNode(activities);
    }
};

CRulesBenchData& RulesBenchData()
{
    static CRulesBenchData data;
    return data;
}

void BM_MemberAndActivityRules(benchmark::State& state)
{
    CRulesBenchData& data = RulesBenchData();
    if (!data.ok) {
        state.SkipWithError("fixture failed");
        return;
    }
    CXmlChecker checker;
    checker.SetConfig(&data.config);
    int rows = 0;
    for (auto _ : state) {
        CRulesBenchList list;
        const int members = checker.CheckMembers(data.tree, data.members, QStringLiteral("r0109:KftTagokAdatai"), &list);
        const int activities =
            checker.CheckActivities(data.tree, data.activities, QStringLiteral("r9:CégTevékenységiKöre"), &list);
        benchmark::DoNotOptimize(members + activities);
        rows = list.rows;
    }
    state.counters["rows"] = rows; // the fixture is clean: 0
}
BENCHMARK(BM_MemberAndActivityRules)->Unit(benchmark::kMillisecond);

// The officer rule alone on the same sub-sections.
void BM_OfficerRule(benchmark::State& state)
{
    CRulesBenchData& data = RulesBenchData();
    if (!data.ok) {
        state.SkipWithError("fixture failed");
        return;
    }
    CXmlChecker checker;
    checker.SetConfig(&data.config);
    for (auto _ : state) {
        CRulesBenchList list;
        benchmark::DoNotOptimize(checker.CheckSupervisoryBoard(data.tree, data.members, QStringLiteral("r15"), &list));
    }
}
BENCHMARK(BM_OfficerRule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
