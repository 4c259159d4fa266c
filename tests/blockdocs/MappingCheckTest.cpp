// A complete company-registration request imported into a blank contract template and its
// standard sections exported back in place of the request's own: the content rules find only
// what no contract template holds.

#include "MappingTestSupport.h"

#include "tests/validation/RulesTestSupport.h"

using namespace Qt::StringLiterals;
using mappingtest::CMappingDoc;
using mappingtest::CTestMapper;

namespace {

class MappingCheck : public rulestest::RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }
};

} // namespace

TEST_F(MappingCheck, StandardSectionsOfTheTemplatePassTheContentRules)
{
    QString xml = mappingtest::ReadFixture(u"validation/cegbejegyzes.xml"_s);
    xml = xml.mid(xml.indexOf(u"<urlap>"_s));
    // A second independent representative who is also an appointed manager.
    xml.replace(u"</r13:Alrovat></r13:KépviseletreJogosultak>"_s,
                u"</r13:Alrovat><r13:Alrovat sorszám=\"2\"><r13:KépviseletMódja>önálló</r13:KépviseletMódja>"
                u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Vezető Viktor</nev:Név><szm:Lakóhely>"
                u"<tc:TagoltCím><tc:Hely>Győr</tc:Hely><tc:Irsz>9021</tc:Irsz><tc:Terület>Baross Gábor</tc:Terület>"
                u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz></tc:TagoltCím></szm:Lakóhely></szm:Személymutató>"
                u"<tisztseg:Tisztség><tisztseg:Tisztségviselő>cégvezető</tisztseg:Tisztségviselő></tisztseg:Tisztség>"
                u"</tsz:TermészetesSzemély></r13:Alrovat></r13:KépviseletreJogosultak>"_s);
    validationtest::CStubDocument source(0);
    XMLNode* urlap = source.Load(xml);
    ASSERT_TRUE(urlap);
    const XMLNode* request = urlap->GetChild(0);

    auto doc = CMappingDoc::FromFixture("template_copies.xml");
    CTestMapper mapper(&doc->doc, 0);
    mapper.ImportFromXml(request);
    EXPECT_EQ(doc->Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Minta Korlátolt Felelősségű Társaság"_s);
    EXPECT_EQ(doc->Text(u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s), u"1011 Budapest Fő utca 1."_s);
    EXPECT_EQ(doc->Text(u"EgyébRendelkezések/TörvényiUtalás"_s, u"OkiratDátuma"_s), u"2024-03-01"_s);
    EXPECT_EQ(doc->Text(u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), u"6201'25 Számítógépes programozás"_s);
    EXPECT_EQ(doc->Text(u"Törzstőke/TörzstőkeAdatok"_s, u"Szövegesen"_s), u"Hárommillió"_s);
    EXPECT_EQ(doc->ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s}));
    // The manager is an independent representative as well.
    EXPECT_EQ(doc->ChildTexts(u"Cégjegyzés/ÖnállóCégjegyzők"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s, u"Vezető Viktor"_s}));
    EXPECT_EQ(doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"Név"_s), (QStringList{u"Vezető Viktor"_s}));

    std::unique_ptr<XMLNode> exported = mapper.ExportToXml(request);
    ASSERT_TRUE(exported);
    // The activities come back as they were.
    XMLNode* general = nullptr;
    ASSERT_EQ(XMLTree::Shared().FindNode(exported.get(), general, u"ck:ÁltalánosAdatok/r9:CégTevékenységiKöre"), 0);
    XMLNode* sourceActivities = nullptr;
    ASSERT_EQ(XMLTree::Shared().FindNode(request, sourceActivities, u"ck:ÁltalánosAdatok/r9:CégTevékenységiKöre"), 0);
    EXPECT_EQ(mappingtest::WriteRequest(general), mappingtest::WriteRequest(sourceActivities));

    validationtest::CStubDocument checked(0);
    checked.root = checked.m_tree.CreateNode(u"urlap"_s);
    checked.root->AppendChild(exported.release());
    validationtest::CStubList list;
    m_checker.SetConfig(m_config.get());
    m_checker.CheckContent(checked.root, &checked, &list, false);
    // What no contract template holds: the office of a representative, a person's mother's name and
    // tax identifier (the manager first, then the independent representative, then the member).
    const QString person = u"Képviseletre jogosult: "_s;
    EXPECT_EQ(rulestest::FullRows(list),
              (QStringList{u"r13:KépviseletreJogosultak|21/1|3|A tisztség nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/1|3|"_s + person + u"A személy anyja neve nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/1|3|"_s + person +
                               u"Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|A tisztség nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|"_s + person + u"A személy anyja neve nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|"_s + person +
                               u"Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s,
                           u"r0109:KftTagokAdatai|45/1|3|A személy anyja neve nincs megadva"_s,
                           u"r0109:KftTagokAdatai|45/1|3|Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s}));
}
