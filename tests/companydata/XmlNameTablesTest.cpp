// The namespace-prefix table and the walk that gives filing XML its prefixed names.

#include "companydata/XmlNameTables.h"
#include "core/XMLTree.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tree written back on one line.
QString Prefixed(const QString& xml)
{
    XMLNode* root = nullptr;
    EXPECT_EQ(XMLTree::Shared().Parse(xml, root), 0);
    AddXmlNamespacePrefixes(root, QString());
    QString text;
    XMLTree::Shared().ToString(root, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    delete root;
    return text;
}

} // namespace

TEST(XmlNameTablesTest, EveryListedNameGetsItsPrefix)
{
    // The golden list was written from the published table, not by the code.
    QFile file(testsupport::DataPath(u"companydata/xml-prefixes.tsv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> columns = line.split('\t');
        ASSERT_EQ(columns.size(), 2);
        const QString local = QString::fromUtf8(columns[0]);
        const QString qualified = QString::fromUtf8(columns[1]);
        EXPECT_EQ(LookupXmlPrefixedName(local), qualified);
        EXPECT_EQ(Prefixed(u"<"_s + local + u"/>"_s), u"<"_s + qualified + u"/>"_s);
        ++rows;
    }
    EXPECT_EQ(rows, 271);
    EXPECT_TRUE(LookupXmlPrefixedName(u"Adatlap"_s).isEmpty());
    EXPECT_TRUE(LookupXmlPrefixedName(u"ck:KérelmezőAdatai"_s).isEmpty());
}

TEST(XmlNameTablesTest, PrefixRules)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {u"<Nyomtatvány><CégbejegyzésiKérelem><Adatlap><KérelmezőAdatai/></Adatlap></CégbejegyzésiKérelem></Nyomtatvány>"_s,
         u"<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:Adatlap><ck:KérelmezőAdatai/></ck:Adatlap></ck:CégbejegyzésiKérelem></ny:Nyomtatvány>"_s},
        {u"<CégbejegyzésiKérelem><ÁltalánosAdatok><CégRövidNeve><Alrovat><Név>x</Név></Alrovat></CégRövidNeve></ÁltalánosAdatok></CégbejegyzésiKérelem>"_s,
         u"<ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok><r3:CégRövidNeve><r3:Alrovat><nev:Név>x</nev:Név></r3:Alrovat></r3:CégRövidNeve></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>"_s},
        {u"<VáltozásbejegyzésiKérelem><ÁltalánosAdatok/></VáltozásbejegyzésiKérelem>"_s,
         u"<vk:VáltozásbejegyzésiKérelem><vk:ÁltalánosAdatok/></vk:VáltozásbejegyzésiKérelem>"_s},
        // Documents already in the program's form are left alone, with everything below them.
        {u"<ny:Nyomtatvány><Adatlap/></ny:Nyomtatvány>"_s, u"<ny:Nyomtatvány><Adatlap/></ny:Nyomtatvány>"_s},
        {u"<Nyomtatvány><lo:LétesítőOkirat><Név/></lo:LétesítőOkirat><Név/></Nyomtatvány>"_s,
         u"<ny:Nyomtatvány><lo:LétesítőOkirat><Név/></lo:LétesítőOkirat><nev:Név/></ny:Nyomtatvány>"_s},
        {u"<Adatlap/>"_s, u"<:Adatlap/>"_s},
        {u"<Egyéb><Adatlap/></Egyéb>"_s, u"<Egyéb><:Adatlap/></Egyéb>"_s},
        {u"<KftTagokAdatai><Alrovat><SzavazatiJogMértéke/></Alrovat></KftTagokAdatai>"_s,
         u"<r0109:KftTagokAdatai><r0109:Alrovat><r0109:SzavazatiJogMértéke/></r0109:Alrovat></r0109:KftTagokAdatai>"_s},
        {u"<x><SzavazatiJogMértéke/></x>"_s, u"<x><szjm:SzavazatiJogMértéke/></x>"_s},
        {u"<CégTevékenységiKöre><Alrovat><Megnevezés/></Alrovat></CégTevékenységiKöre>"_s,
         u"<r9:CégTevékenységiKöre><r9:Alrovat><r9:TevékenységiKörMegnevezés/></r9:Alrovat></r9:CégTevékenységiKöre>"_s},
        {u"<Melléklet><Megnevezés/></Melléklet>"_s, u"<melleklet:Melléklet><melleklet:Megnevezés/></melleklet:Melléklet>"_s},
        // A prefixed element passes on the prefix it received, not its own.
        {u"<CégbejegyzésiKérelem><ck:KérelmezőAdatai><Adatlap/></ck:KérelmezőAdatai></CégbejegyzésiKérelem>"_s,
         u"<ck:CégbejegyzésiKérelem><ck:KérelmezőAdatai><ck:Adatlap/></ck:KérelmezőAdatai></ck:CégbejegyzésiKérelem>"_s},
        {u"<KftTagokAdatai><ck:X><Alrovat/></ck:X></KftTagokAdatai>"_s,
         u"<r0109:KftTagokAdatai><ck:X><r0109:Alrovat/></ck:X></r0109:KftTagokAdatai>"_s},
        // Other case, attributes and text are untouched.
        {u"<adatlap Név=\"Név\">Név</adatlap>"_s, u"<adatlap Név=\"Név\">Név</adatlap>"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Prefixed(c.in), c.out) << c.in.toStdString();
    AddXmlNamespacePrefixes(nullptr, QString()); // does nothing
}

TEST(XmlNameTablesTest, DeepTreeWithoutRecursion)
{
    const int depth = 200000;
    XMLNode* root = XMLTree::Shared().CreateNode(u"Nyomtatvány"_s);
    XMLNode* current = root;
    for (int i = 0; i < depth; ++i)
        current = current->AppendChild(XMLTree::Shared().CreateNode(i % 2 ? u"Alrovat"_s : u"KftTagokAdatai"_s));
    AddXmlNamespacePrefixes(root, QString());
    EXPECT_EQ(root->GetName(), u"ny:Nyomtatvány"_s);
    EXPECT_EQ(current->GetName(), u"r0109:Alrovat"_s);
    delete root;
}
