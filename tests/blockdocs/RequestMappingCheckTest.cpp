// A complete registration and change request read into a Kft contract template by its request
// mapper, exported back, and the exported sections put in place of the request's own: the
// content rules find only what no contract template holds.

#include "RequestMappingSupport.h"

#include "tests/validation/RulesTestSupport.h"

using namespace Qt::StringLiterals;
using mappingtest::CMappingDoc;
using namespace requesttest;

namespace {

class RequestMappingCheck : public rulestest::RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }
};

// The request with each section of the export in place of the request's section of that name in
// the same group.
void PutInPlace(XMLNode* request, const XMLNode* exported)
{
    for (int g = 0; g < exported->GetChildCount(); ++g) {
        const XMLNode* group = exported->GetChild(g);
        XMLNode* target = const_cast<XMLNode*>(Child(request, group->GetName()));
        ASSERT_TRUE(target) << group->GetName().toStdString();
        for (int s = 0; s < group->GetChildCount(); ++s) {
            const XMLNode* section = group->GetChild(s);
            const XMLNode* own = Child(target, section->GetName());
            ASSERT_TRUE(own) << section->GetName().toStdString();
            const int at = target->IndexOfChild(own);
            target->DeleteChild(at);
            target->InsertChildAt(section->Clone(), at);
        }
    }
}

} // namespace

TEST_F(RequestMappingCheck, KftTemplateExportPassesTheContentRules)
{
    const struct
    {
        const char* fixture;
        int kind;
        QStringList rows;
    } cases[] = {
        // Not kept by the template: the applicant's name where the rules read it (it is written
        // without a prefix), the officer's office where the rules read it, a person's mother's name
        // and tax identifier, and the electronic contacts ("r45" is written with its attributes only).
        {"validation/cegbejegyzes.xml",
         0,
         {u"ck:KérelmezőAdatai|1|3|A cég neve nincs megadva"_s, u"r13:KépviseletreJogosultak|21/1|3|A tisztség nincs megadva"_s,
          u"r13:KépviseletreJogosultak|21/1|3|Képviseletre jogosult: A személy anyja neve nincs megadva"_s,
          u"r13:KépviseletreJogosultak|21/1|3|Képviseletre jogosult: Tartalmi hiba: A személy adóazonosító blokkja nincs "
          u"kitöltve"_s,
          u"r45:ElektronikusElérhetőség|26|3|Hiányzó rovat!"_s, u"r0109:KftTagokAdatai|45/1|3|A személy anyja neve nincs megadva"_s,
          u"r0109:KftTagokAdatai|45/1|3|Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s}},
        {"validation/valtozasbejegyzes.xml",
         1,
         {u"r0109:KftTagokAdatai|48/1|3|A személy anyja neve nincs megadva"_s,
          u"r0109:KftTagokAdatai|48/1|3|Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString kind = c.kind ? u"vk"_s : u"ck"_s;
        QString xml = mappingtest::ReadFixture(QString::fromUtf8(c.fixture));
        xml = xml.mid(xml.indexOf(u"<urlap>"_s));
        validationtest::CStubDocument source(c.kind);
        source.m_version = u"3.16.0"_s;
        XMLNode* urlap = source.Load(xml);
        ASSERT_TRUE(urlap);
        XMLNode* request = urlap->GetChild(0);

        CMappingDoc doc(FormTemplate(u"kft"_s));
        MakeMapper(u"kft"_s, kind, &doc.doc)->ImportFromXml(request);
        EXPECT_EQ(doc.ChildTexts(u"Tagok"_s, u"Név"_s).first(), u"Kiss Anna"_s);
        std::unique_ptr<XMLNode> exported = MakeMapper(u"kft"_s, kind, &doc.doc)->ExportToXml(request);
        ASSERT_TRUE(exported);

        // Read back into a blank template: the same blocks.
        CMappingDoc again(FormTemplate(u"kft"_s));
        MakeMapper(u"kft"_s, kind, &again.doc)->ImportFromXml(exported.get());
        EXPECT_EQ(DataText(again.doc), DataText(doc.doc));

        PutInPlace(request, exported.get());
        validationtest::CStubList list;
        m_checker.SetConfig(m_config.get());
        m_checker.CheckContent(urlap, &source, &list, false);
        EXPECT_EQ(rulestest::FullRows(list), c.rows);
    }
}
