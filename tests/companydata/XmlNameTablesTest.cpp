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
    // Null to begin with, because a failed Parse is only recorded here: ASSERT macros return
    // without a value and so can't be used in a function that returns a QString.
    XMLNode* root = nullptr;
    EXPECT_EQ(XMLTree::Shared().Parse(xml, root), 0);
    // The root has no parent to hand a prefix down, so the walk starts from an empty one.
    AddXmlNamespacePrefixes(root, QString());
    QString text;
    XMLTree::Shared().ToString(root, text, {}, {}, -1);
    // Line breaks inside text or attributes would vanish here too, so a case can't use them to
    // tell two results apart.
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
    // Stops at once when the list can't be opened, since the loop below would then have nothing
    // real to compare.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A newline at the end of the file makes split return one empty piece after the last row.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> columns = line.split('\t');
        // Has to stop the test, not just record a failure, because columns[1] is read next and a
        // line without a tab has no second column.
        ASSERT_EQ(columns.size(), 2);
        const QString local = QString::fromUtf8(columns[0]);
        const QString qualified = QString::fromUtf8(columns[1]);
        // Each row is checked twice, by direct lookup and through the walk on a document of one
        // element. With nothing handed down to that element, the prefix must come from the table:
        // a row pairing Nyomtatvány with ny:Nyomtatvány needs <Nyomtatvány/> to come back as
        // <ny:Nyomtatvány/>.
        EXPECT_EQ(LookupXmlPrefixedName(local), qualified);
        EXPECT_EQ(Prefixed(u"<"_s + local + u"/>"_s), u"<"_s + qualified + u"/>"_s);
        ++rows;
    }
    // Catches a shortened list, which the loop alone would pass. The number has to change together
    // with the data file.
    EXPECT_EQ(rows, 271);
    // Adatlap has no row because its prefix depends on the element above it. The table is keyed by
    // bare names, so a name that already carries a prefix finds nothing either.
    EXPECT_TRUE(LookupXmlPrefixedName(u"Adatlap"_s).isEmpty());
    EXPECT_TRUE(LookupXmlPrefixedName(u"ck:KérelmezőAdatai"_s).isEmpty());
}

// An element may take its prefix from the table or from what its ancestors hand down. Adatlap
// shows the second way: it becomes ck:Adatlap below CégbejegyzésiKérelem, and <:Adatlap/>, with
// nothing before the colon, when no prefix was handed down. An unlisted name such as Egyéb stays
// bare.
TEST(XmlNameTablesTest, PrefixRules)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // The handed-down prefix can also override the table or change the name itself.
    // SzavazatiJogMértéke gets szjm below the unlisted x but r0109 inside KftTagokAdatai.
    // Megnevezés turns into r9:TevékenységiKörMegnevezés within CégTevékenységiKöre, yet keeps its
    // name within Melléklet.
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
    // One child per level, so a walk that called itself for each level would need 200000 nested
    // calls and could exhaust the stack.
    const int depth = 200000;
    XMLNode* root = XMLTree::Shared().CreateNode(u"Nyomtatvány"_s);
    XMLNode* current = root;
    // AppendChild returns the new child, so current moves down one level each time. The last i is
    // 199999, an odd number, so the deepest node is an Alrovat whose parent is a KftTagokAdatai.
    for (int i = 0; i < depth; ++i)
        current = current->AppendChild(XMLTree::Shared().CreateNode(i % 2 ? u"Alrovat"_s : u"KftTagokAdatai"_s));
    AddXmlNamespacePrefixes(root, QString());
    EXPECT_EQ(root->GetName(), u"ny:Nyomtatvány"_s);
    // Alrovat can only get r0109 from its parent, so this shows that prefixes are still handed
    // down on the very last level.
    EXPECT_EQ(current->GetName(), u"r0109:Alrovat"_s);
    // Only the root is deleted; the nodes below it have no other release in this test.
    delete root;
}

namespace {

QString Labels(const QString& path)
{
    // XmlPathToLabels rewrites its argument in place, so it works on a copy.
    QString text = path;
    XmlPathToLabels(text);
    return text;
}

} // namespace

TEST(XmlNameTablesTest, EveryLabelKeyGivesItsLabel)
{
    // The golden list was written from the published key lists and rules, not by the code.
    QFile file(testsupport::DataPath(u"companydata/xml-labels.tsv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int rows = 0;
    // A null string sorts before every non-empty key, so the first row passes the order check
    // below.
    QString previous;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> columns = line.split('\t');
        // A key with an empty label still needs its tab, otherwise the line has one column and the
        // test stops here.
        ASSERT_EQ(columns.size(), 2) << line.toStdString();
        const QString key = QString::fromUtf8(columns[0]);
        const QString label = QString::fromUtf8(columns[1]);
        EXPECT_LT(previous, key); // UTF-16 order, no key twice
        previous = key;
        // On its own, an empty label would look the same as a dropped segment. Between two
        // unlisted names the difference shows: the segment turns empty but both separators stay,
        // giving a//b.
        if (label.isEmpty())
            EXPECT_EQ(Labels(u"a/"_s + key + u"/b"_s), u"a//b"_s) << key.toStdString();
        else
            EXPECT_EQ(Labels(key), label) << key.toStdString();
        ++rows;
    }
    // Rows are distinct by the order check, so the two counts tie the list to the table: a key
    // added to the table without a row here fails the second check.
    EXPECT_EQ(rows, 364);
    EXPECT_EQ(XmlLabelTableSize(), 364);
}

TEST(XmlNameTablesTest, PathRules)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Empty segments of the input are dropped, but a listed key with an empty label still counts
    // as a segment. A separator appears only once there is text before it: the empty label leaves
    // no slash at the start, a double slash in the middle and a single one at the end. The prefix
    // is part of the key, so TagoltCím and tc:TagoltCím give different labels, and case matters,
    // so CK:Adatlap stays as it is.
    const Case cases[] = {
        {u""_s, u""_s},
        {u"///"_s, u""_s},
        {u"/ck:CégbejegyzésiKérelem//ck:Adatlap/"_s, u"Cégbejegyzési Kérelem/Adatlap"_s},
        {u"ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r1:Cégforma"_s, u"Cégbejegyzési Kérelem/Általános Adatok/Cégforma"_s},
        {u"r0101:Alrovat"_s, u"Alrovat"_s},
        {u"r9:Alrovat1/r9:Főtevékenység"_s, u"Alrovat/Főtevékenység"_s},
        // ":Alrovat" anywhere in a segment, also where the table would know the name.
        {u"x:AlrovatVégrehajtó/Alrovat"_s, u"Alrovat/Alrovat"_s},
        {u"r0209:CégjegyzékAlrovatszám"_s, u"Cégjegyzék Alrovatszám"_s},
        {u"ck:KisadózóiNyilatkozat"_s, u"Kisadózói nyilatkozat"_s},
        {u"TagoltCím"_s, u"A cég székhelye"_s},
        {u"tc:TagoltCím"_s, u"Tagolt Cím"_s},
        {u"CK:Adatlap"_s, u"CK:Adatlap"_s},
        {u"ck:adatlap/Egyéb/ck:Adatlap"_s, u"ck:adatlap/Egyéb/Adatlap"_s},
        {u"vk:VáltozásbejegyzésiKérelem/KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete/Név"_s,
         u"Változásbejegyzési Kérelem//A cég elnevezése"_s},
        {u"KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete/Név"_s, u"A cég elnevezése"_s},
        {u"Név/KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete"_s, u"A cég elnevezése/"_s},
        // Split rule: accented capitals after lower-case letters; none after a digit, hyphen or capital.
        {u"aj:AdóazonosítóJel"_s, u"Adóazonosító Jel"_s},
        {u"r0119:EuGazdaságiEgyesülésTagjai"_s, u"Eu Gazdasági Egyesülés Tagjai"_s},
        {u"ck:b-pont-G"_s, u"b-pont-G"_s},
        {u"teaor:TEÁOR08"_s, u"TEÁOR08"_s},
        {u"ck:ÁtvevőTársaság"_s, u"Átvevő Társaság"_s},
        // Sentence rule, "Eu" found before lower-casing.
        {u"KftTagokAdatai"_s, u"Kft tagok adatai"_s},
        {u"EuRtRészvény"_s, u"EU rt részvény"_s},
        {u"KülföldiSzékhelyűEuGazdaságiEgyesülés"_s, u"Külföldi székhelyű EU gazdasági egyesülés"_s},
        // Fixed labels keep their misspellings.
        {u"anev:AnyjaNeve"_s, u"Anyj aNeve"_s},
        {u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság"_s,
         u"Külföldi Vállalkozás Fióktelepé tNyilvántartó Hatósság"_s},
        {u"an:AnyjaNeve"_s, u"Anyja Neve"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Labels(c.in), c.out) << c.in.toStdString();
}
