#pragma once
// The fixture and XML builders of the content-rule tests: a checker over a tiny definitions
// database (lists 20, 31, 34, 35, 39, 40), a stub document and table runners.

#include "ValidationTestSupport.h"

#include "tests/config/ConfigTestSupport.h"

#include <functional>

namespace rulestest {

// A Hungarian address that passes every step.
inline QString GoodAddress()
{
    return QStringLiteral("<tc:TagoltCím><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                          "<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz></tc:TagoltCím>");
}

// A foreign address (settlement and country only).
inline QString ForeignAddress()
{
    return QStringLiteral("<tc:TagoltCím><tc:Hely>Wien</tc:Hely><orszag:Ország>AT</orszag:Ország></tc:TagoltCím>");
}

// Person data with a residence; the extra text goes in before the residence.
inline QString PersonData(const QString& extra = {}, const QString& residence = QStringLiteral("szm:Lakóhely"),
                          const QString& address = GoodAddress())
{
    return QStringLiteral("<szm:Személymutató><nev:Név>Kiss Anna</nev:Név><szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő>"
                          "<anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve><aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel>%1"
                          "<%2>%3</%2></szm:Személymutató>")
        .arg(extra, residence, address);
}

inline QString NaturalPerson(const QString& inside = PersonData())
{
    return QStringLiteral("<tsz:TermészetesSzemély>%1</tsz:TermészetesSzemély>").arg(inside);
}

// A company identifier that passes; the extra text goes in at its end.
inline QString CompanyId(const QString& extra = {}, const QString& number = QStringLiteral("0109123456"))
{
    return QStringLiteral("<ca:CégAzonosító><cgjsz:Cégjegyzékszám>%1</cgjsz:Cégjegyzékszám><nev:Név>Minta Kft.</nev:Név>"
                          "%2<ca:Adószám>12345676242</ca:Adószám>%3</ca:CégAzonosító>")
        .arg(number, GoodAddress(), extra);
}

inline QString CompanyReference(const QString& inside = CompanyId())
{
    return QStringLiteral("<cm:Cégmutató>%1</cm:Cégmutató>").arg(inside);
}

// A sub-section with its serial number (and attributes).
inline QString Sub(int number, const QString& body, const QString& attributes = {})
{
    return QStringLiteral("<x:Alrovat sorszám=\"%1\"%2>%3</x:Alrovat>").arg(number).arg(attributes, body);
}

// A section element with its "rovat" number.
inline QString Section(const QString& name, int rovat, const QString& subsections)
{
    return QStringLiteral("<%1 rovat=\"%2\">%3</%1>").arg(name).arg(rovat).arg(subsections);
}

// The rows of a stub list as "text|position|severity|message".
inline QStringList FullRows(const validationtest::CStubList& list)
{
    QStringList rows;
    for (const CCheckListRow& row : list.rows)
        rows << QStringLiteral("%1|%2|%3|%4").arg(row.text, row.position).arg(row.image).arg(row.message);
    return rows;
}

using RuleFunction = std::function<int(CXmlChecker&, XMLTree&, XMLNode*, const QString&, ICheckListControl*)>;

// One row of a rule table: the section XML, quick mode or list, the expected rows
// ("position|severity|message") and result.
struct RuleCase
{
    QString what;
    QString xml;
    QStringList rows;
    int result;
    bool quick = false;
};

class RulesFixture : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        m_checker.SetConfig(m_config.get());
        CXmlChecker::SetShowWarningProvider({});
    }
    void TearDown() override
    {
        CXmlChecker::SetShowWarningProvider({});
        m_checker.m_pDoc = nullptr;
        ConfigFixture::TearDown();
    }

    void LoadLists()
    {
        auto list = [&](int id, const char* file, const char* text) {
            CConfig::ParseListDefinition(*m_config, configtest::Utf16(QString::fromUtf8(text)), QString::fromUtf8(file), id);
        };
        list(34, "orszagok.lst", "#Columns=2\n#ColumnName=ország kód,Név\nHU|Magyarország\nAT|Ausztria\n");
        list(35, "iranyitoszamok.lst", "#Columns=2\n#ColumnName=Irsz,Helység\n1011|Budapest\n9021|Győr\n");
        list(31, "jellegek.lst", "#Columns=1\n#ColumnName=Jelleg\nutca\ntér\nhrsz\n");
        list(20, "jogutodlas.lst", "#Columns=2\n#ColumnName=Típus,Megnevezés\nbeolvadás|Beolvadás\nszétválás|Szétválás\n");
        list(39, "teaor.lst",
             "#Columns=2\n#ColumnName=TEÁOR kód,Megnevezés\n6201|Számítógépes programozás\n"
             "4711|Élelmiszer jellegű bolti vegyes kiskereskedelem\n9999|Egyik\n9999|Másik\n");
        list(40, "tokeegyesites.lst", "#Columns=1\n#ColumnName=Típus\negyesülés\n");
    }

    static QStringList Findings(const CheckMessageList& findings)
    {
        QStringList out;
        for (const CheckMessage& m : findings)
            out << QStringLiteral("%1 %2").arg(m.m_nSeverity).arg(m.m_strMessage);
        return out;
    }

    // Runs the rule on each case's section element (row text: the element's name).
    void RunRules(const RuleFunction& rule, const std::vector<RuleCase>& cases)
    {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.what.toStdString());
            XMLNode* section = m_doc.Load(c.xml);
            ASSERT_TRUE(section);
            const QString rowText = section->GetName();
            validationtest::CStubList list;
            const int result = rule(m_checker, m_doc.m_tree, section, rowText, c.quick ? nullptr : &list);
            QStringList rows;
            for (const CCheckListRow& row : list.rows) {
                EXPECT_EQ(row.text, rowText);
                rows << QStringLiteral("%1|%2|%3").arg(row.position).arg(row.image).arg(row.message);
            }
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(result, c.result);
        }
    }

    validationtest::CStubDocument m_doc{0};
    CXmlChecker m_checker;
};

// A rule with the plain signature.
template <int (CXmlChecker::*Rule)(XMLTree&, XMLNode*, const QString&, ICheckListControl*)>
RuleFunction Plain()
{
    return [](CXmlChecker& c, XMLTree& t, XMLNode* s, const QString& r, ICheckListControl* l) { return (c.*Rule)(t, s, r, l); };
}

} // namespace rulestest
