// Tagged addresses: the one-line formatter and the rebuilding through the splitter.

#include "patterns/TaggedAddress.h"

#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/HeadlessAppServices.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the tagged-address formatter and the splitter on small XML snippets. A test builds a
// tc:TagoltCím element as text, parses it into the shared XMLTree, then either prints it with
// FormatTagoltCim or lets SplitTaggedAddresses rewrite the tree in place and compares the
// serialised XML. The fixture owns the one parsed tree through m_root, so a node pointer is good
// only until the next Parse. The application services and the address pattern folder are set
// outside the fixture, so SetUp must run before the splitter is used and TearDown must put the
// services back.
class TaggedAddressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        // The folder is set before every test because DeepTreesAndSingleTexts leaves it pointing
        // at a folder without patterns and TearDown does not restore it. Without this line the
        // results would depend on the order in which the tests run.
        SetAddressPatternFolder(QStringLiteral(QUILLON_PATTERN_FOLDER));
    }
    void TearDown() override
    {
        // m_services is a member and dies with the fixture, so the former services must be back in
        // place before that; otherwise the application would keep a pointer to a destroyed object.
        platform::SetAppServices(m_previous);
        XMLTree::Shared().DeleteNode(m_root);
    }
    // Frees the tree of the previous call before it parses the next, so a loop over many cases
    // holds one tree at a time. Nodes got from an earlier call must not be used afterwards. A
    // parse error is recorded with EXPECT and does not stop the test, so a caller that would
    // dereference the result has to check it first.
    XMLNode* Parse(const QString& xml)
    {
        XMLTree::Shared().DeleteNode(m_root);
        EXPECT_EQ(XMLTree::Shared().Parse(xml, m_root), 0);
        return m_root;
    }
    // Carriage returns and line feeds are removed after serialising, so the expected strings can
    // be written as one unbroken line whatever line ends the writer puts between elements.
    QString Xml(const XMLNode* node)
    {
        QString out;
        XMLTree::Shared().ToString(node, out, {}, {}, -1);
        out.remove(u'\r');
        out.remove(u'\n');
        return out;
    }
    XMLNode* m_root = nullptr;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

// The children are inserted as they stand, without escaping, so they must already be well-formed
// XML.
QString Address(const QString& children)
{
    return u"<tc:TagoltCím>"_s + children + u"</tc:TagoltCím>"_s;
}

} // namespace

TEST_F(TaggedAddressTest, FormatTemplates)
{
    struct Case
    {
        QString children;
        QString text;
    };
    // The rows differ in which parts are present: a country goes before the postcode with a hyphen
    // (HU-1055), a numeric floor 3 becomes "3. em.", "fsz" gets only a dot and "Földszint"
    // nothing. An empty tc:Ker counts as absent, so the text goes from "Budapest" straight to "B
    // ép." with no stray "ker.".
    const Case cases[] = {
        {u"<tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Fő</tc:Terület><tc:Jelleg>utca</tc:Jelleg>"
         u"<tc:Hsz>2</tc:Hsz><tc:Szint>3</tc:Szint>"_s,
         u"1055 Budapest Fő utca 2. 3. em."_s},
        {u"<orszag:Ország>HU</orszag:Ország><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Fő</tc:Terület>"
         u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>2</tc:Hsz><tc:Szint>3</tc:Szint>"_s,
         u"HU-1055 Budapest Fő utca 2. 3. em."_s},
        {u"<tc:Hely>Pécs</tc:Hely><tc:Szint>Földszint</tc:Szint><tc:Ajtó>1</tc:Ajtó>"_s, u"Pécs Földszint 1."_s},
        {u"<tc:Hely>Pécs</tc:Hely><tc:Szint>fsz</tc:Szint>"_s, u"Pécs fsz."_s},
        {u"<tc:Hely>Budapest</tc:Hely><tc:Ker></tc:Ker><tc:Épület>B</tc:Épület><tc:Lépcsőház>2</tc:Lépcsőház>"_s,
         u"Budapest B ép. 2 lh."_s},
        {u"<tc:Hely>Budapest</tc:Hely><tc:Ker>XIII</tc:Ker>"_s, u"Budapest XIII. ker."_s},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_TRUE(FormatTagoltCim(Parse(Address(c.children)), text));
        EXPECT_EQ(text, c.text);
    }
    // The text starts out non-empty so that the check below proves the formatter clears its output
    // even when it gets no node.
    QString text = u"x"_s;
    EXPECT_FALSE(FormatTagoltCim(nullptr, text));
    EXPECT_TRUE(text.isEmpty());
    // Without a tc:Hely the formatter returns false, but what it wrote before that stays in the
    // text: here the postcode and its space. Callers must go by the return value, not by whether
    // the text is empty.
    EXPECT_FALSE(FormatTagoltCim(Parse(Address(u"<tc:Irsz>1055</tc:Irsz><tc:Terület>Fő</tc:Terület>"_s)), text));
    EXPECT_EQ(text, u"1055 "_s);
}

TEST_F(TaggedAddressTest, AValueEndingInADotGetsNoSecondDot)
{
    // The templates put a "." after the house number, district, floor and door; a value that ends
    // with one already (as the company data write "7.") keeps the one it has.
    const QString street = u"<tc:Irsz>1051</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Nádor</tc:Terület>"
                           u"<tc:Jelleg>utca</tc:Jelleg>"_s;
    struct Case
    {
        QString children;
        QString text;
    };
    // Most rows come in pairs, with and without the dot, and both must print alike: "7." and "7"
    // give "7.", "V." and "V" give "V. ker.".
    const Case cases[] = {
        {street + u"<tc:Hsz>7.</tc:Hsz>"_s, u"1051 Budapest Nádor utca 7."_s},
        {street + u"<tc:Hsz>7</tc:Hsz>"_s, u"1051 Budapest Nádor utca 7."_s},
        {u"<orszag:Ország>HU</orszag:Ország>"_s + street + u"<tc:Hsz>7.</tc:Hsz>"_s, u"HU-1051 Budapest Nádor utca 7."_s},
        {u"<tc:Hely>Budapest</tc:Hely><tc:Ker>V.</tc:Ker>"_s, u"Budapest V. ker."_s},
        {u"<tc:Hely>Budapest</tc:Hely><tc:Ker>V</tc:Ker>"_s, u"Budapest V. ker."_s},
        {street + u"<tc:Hsz>7.</tc:Hsz><tc:Szint>3.</tc:Szint><tc:Ajtó>12.</tc:Ajtó>"_s,
         u"1051 Budapest Nádor utca 7. 3. em. 12."_s},
        {street + u"<tc:Hsz>7</tc:Hsz><tc:Szint>3</tc:Szint><tc:Ajtó>12</tc:Ajtó>"_s, u"1051 Budapest Nádor utca 7. 3. em. 12."_s},
        {u"<tc:Hely>Pécs</tc:Hely><tc:Szint>fszt.</tc:Szint><tc:Ajtó>1.</tc:Ajtó>"_s, u"Pécs fszt. 1."_s},
        {u"<tc:Hely>Pécs</tc:Hely><tc:Szint>fszt</tc:Szint><tc:Ajtó>1</tc:Ajtó>"_s, u"Pécs fszt. 1."_s},
        {u"<tc:Hely>Pécs</tc:Hely><tc:Szint>földszint</tc:Szint><tc:Ajtó>2.</tc:Ajtó>"_s, u"Pécs földszint 2."_s},
        // Only a final dot counts; a dot inside the value stays as it is.
        {street + u"<tc:Hsz>7.a</tc:Hsz>"_s, u"1051 Budapest Nádor utca 7.a."_s},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_TRUE(FormatTagoltCim(Parse(Address(c.children)), text));
        EXPECT_EQ(text, c.text) << c.children.toStdString();
    }
}

// One table of floor words serves the template: a number takes ". em.", an abbreviation its dot
// (once), a word written out nothing.
TEST_F(TaggedAddressTest, FloorWordsTakeTheirDotOrNothing)
{
    // The first string is the floor as stored, the second as printed. The word at the end decides,
    // not a number before it: "7. em" takes just a dot and "3. emelet" stays as it is, while a
    // bare "3" takes the whole ". em.".
    const std::pair<QString, QString> floors[] = {
        {u"3"_s, u"3. em."_s},           {u"3."_s, u"3. em."_s},           {u"II"_s, u"II. em."_s},
        {u"em."_s, u"em."_s},            {u"7. em."_s, u"7. em."_s},       {u"7. em"_s, u"7. em."_s},
        {u"emelet"_s, u"emelet"_s},      {u"3. emelet"_s, u"3. emelet"_s}, {u"mfsz."_s, u"mfsz."_s},
        {u"mfsz"_s, u"mfsz."_s},         {u"mfszt."_s, u"mfszt."_s},       {u"fszt."_s, u"fszt."_s},
        {u"fsz"_s, u"fsz."_s},           {u"földszint"_s, u"földszint"_s}, {u"Magasföldszint"_s, u"Magasföldszint"_s},
        {u"alagsor"_s, u"alagsor"_s},    {u"Alagsor"_s, u"Alagsor"_s},     {u"pince"_s, u"pince"_s},
        {u"tetőtér"_s, u"tetőtér"_s},    {u"félemelet"_s, u"félemelet"_s}, {u"f"_s, u"f."_s},
    };
    // The null string stands for an address without a door. Both forms are run because the floor's
    // ending must come out the same whether it closes the text or a door follows it.
    for (const QString& door : {QString(), u"1"_s}) {
        for (const auto& [floor, shown] : floors) {
            QString text;
            const QString children = u"<tc:Hely>Szeged</tc:Hely><tc:Hsz>4</tc:Hsz><tc:Szint>%1</tc:Szint>"_s.arg(floor) +
                                     (door.isEmpty() ? QString() : u"<tc:Ajtó>"_s + door + u"</tc:Ajtó>"_s);
            EXPECT_TRUE(FormatTagoltCim(Parse(Address(children)), text));
            EXPECT_EQ(text, u"Szeged 4. "_s + shown + (door.isEmpty() ? QString() : u" 1."_s)) << floor.toStdString();
        }
    }
    // Every floor word the splitter recognises is in the table, so a split address prints as it
    // was written ("mfszt?" in the pattern file stands for "mfsz" and "mfszt").
    QFile patterns(QStringLiteral(QUILLON_PATTERN_FOLDER "/SplitAddress.txt"));
    ASSERT_TRUE(patterns.open(QIODevice::ReadOnly));
    QStringList words;
    // The pattern file is in Windows-1250 and must be decoded before its accented words are
    // compared. Splitting at the line feed may leave a carriage return at the line's end; it lies
    // behind the closing bracket and so never gets into a word.
    for (const QString& line : platform::Cp1250ToWide(patterns.readAll()).split(u'\n')) {
        if (!line.startsWith(u"<SZINTSZO>"))
            continue;
        // The words are the alternatives between "(?:" and the line's last bracket. For
        // "(?:em|fsz)" open is 0 and close is 9, so mid(3, 6) yields "em|fsz". This holds only
        // while the alternatives contain no group of their own, since the split at the bars does
        // not look at brackets.
        const qsizetype open = line.indexOf(u"(?:");
        const qsizetype close = line.lastIndexOf(u')');
        for (const QString& word : line.mid(open + 3, close - open - 3).split(u'|')) {
            // A final question mark makes the letter before it optional, so both spellings are
            // added: "mfszt?" loses two characters for "mfsz" and one for "mfszt".
            if (word.endsWith(u'?')) {
                words << word.chopped(2) << word.chopped(1);
            } else {
                words << word;
            }
        }
    }
    // Guards the loop below, which would pass without checking anything if the macro's line were
    // missing or written in another form.
    EXPECT_GE(words.size(), 10);
    // Level is the ending of plain floor numbers. A floor word classed as Level would be printed
    // with a second floor word after it, such as "fszt. em.".
    for (const QString& word : words)
        EXPECT_NE(FloorEndingOf(word), FloorEnding::Level) << word.toStdString();
    // Edge cases of the classification: an empty floor counts as a number, a word glued to its
    // number ("1.em.") is still recognised, and capitals make no difference.
    EXPECT_EQ(FloorEndingOf(u""), FloorEnding::Level);
    EXPECT_EQ(FloorEndingOf(u"1.em."), FloorEnding::Dot);
    EXPECT_EQ(FloorEndingOf(u"2 EMELET"), FloorEnding::Nothing);
}

// The import rebuilds every tagged address through the splitter. An address given in parts keeps
// them when the split would lose or change its house number, floor or door; one given as a single
// free text is split. The printed text has one floor word and one dot.
TEST_F(TaggedAddressTest, TheRebuildKeepsThePartsGivenAndSplitsAFreeText)
{
    const QString street = u"<tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület>"
                           u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>7.</tc:Hsz>"_s;
    const std::pair<QString, QString> floors[] = {
        {u"em."_s, u"em."_s},         {u"7. em."_s, u"7. em."_s}, {u"emelet"_s, u"emelet"_s},
        {u"mfsz."_s, u"mfsz."_s},     {u"mfszt."_s, u"mfszt."_s}, {u"fszt."_s, u"fszt."_s},
        {u"alagsor"_s, u"alagsor"_s}, {u"3"_s, u"3. em."_s},
    };
    for (const QString& door : {QString(), u"4"_s}) {
        for (const auto& [floor, shown] : floors) {
            const QString given = street + u"<tc:Szint>"_s + floor + u"</tc:Szint>"_s +
                                  (door.isEmpty() ? QString() : u"<tc:Ajtó>"_s + door + u"</tc:Ajtó>"_s);
            // The address is put under a root element so that it can be fetched again from its
            // parent after the rebuild, instead of through a pointer taken before it.
            XMLNode* root = Parse(u"<a>"_s + Address(given) + u"</a>"_s);
            SplitTaggedAddresses(root);
            SCOPED_TRACE(floor.toStdString() + (door.isEmpty() ? " without a door" : " with a door"));
            // The XML must come back unchanged, dots included: the house number stays "7."
            // although the splitter gives a bare 7 for a free text.
            EXPECT_EQ(Xml(root->GetChild(0)), Address(given));
            QString text;
            EXPECT_TRUE(FormatTagoltCim(root->GetChild(0), text));
            EXPECT_EQ(text, u"6720 Szeged Kárász utca 7. "_s + shown + (door.isEmpty() ? QString() : u" 4."_s));
        }
    }
    // Parts the split gives back in another spelling (or case) keep their own; the kind of
    // public place takes the splitter's.
    for (const QString& name : {u"Kárász"_s, u"kárász"_s}) {
        XMLNode* root = Parse(u"<a>"_s +
                              Address(u"<tc:Hely>Szeged</tc:Hely><tc:Terület>"_s + name +
                                      u"</tc:Terület><tc:Jelleg>u.</tc:Jelleg><tc:Hsz>5 / B</tc:Hsz><tc:Szint>II.</tc:Szint>"_s) +
                              u"</a>"_s);
        SplitTaggedAddresses(root);
        // Only tc:Jelleg changes, from "u." to "utca". The house number "5 / B" keeps its spaces
        // here, whereas the same number in a free text is rebuilt as "5/B".
        EXPECT_EQ(Xml(root->GetChild(0)),
                  Address(u"<tc:Hely>Szeged</tc:Hely><tc:Terület>"_s + name +
                          u"</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>5 / B</tc:Hsz><tc:Szint>II.</tc:Szint>"_s));
    }
    XMLNode* root = nullptr;

    // Given in parts, an address whose text the splitter reads otherwise is left as given: a
    // settlement before a kind of public place without a name, a settlement written small, and
    // "Alsó rakpart" (read as one kind) would each lose the settlement to the public place; a
    // settlement of two words would give its second word to the public place's name.
    const QString keptAsGiven[] = {
        u"<tc:Irsz>6044</tc:Irsz><tc:Hely>Kecskemét Hetényegyháza</tc:Hely><tc:Terület>Kossuth Lajos</tc:Terület>"
        u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>12.</tc:Hsz>"_s,
        u"<tc:Irsz>6044</tc:Irsz><tc:Hely>Kecskemét Hetényegyháza</tc:Hely><tc:Terület>Kossuth Lajos</tc:Terület>"
        u"<tc:Jelleg>u.</tc:Jelleg><tc:Hsz>12.</tc:Hsz>"_s,
        u"<tc:Irsz>6060</tc:Irsz><tc:Hely>Tiszakécske Kerekdomb</tc:Hely><tc:Terület>Petőfi Sándor</tc:Terület>"
        u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>3.</tc:Hsz>"_s,
        u"<tc:Irsz>6728</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Jelleg>tanya</tc:Jelleg><tc:Hsz>12.</tc:Hsz>"_s,
        u"<tc:Irsz>6720</tc:Irsz><tc:Hely>szeged</tc:Hely><tc:Terület>Kárász</tc:Terület><tc:Jelleg>utca</tc:Jelleg>"
        u"<tc:Hsz>7.</tc:Hsz>"_s,
        u"<tc:Irsz>1011</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Alsó</tc:Terület><tc:Jelleg>rakpart</tc:Jelleg>"
        u"<tc:Hsz>3.</tc:Hsz>"_s,
    };
    for (const QString& parts : keptAsGiven) {
        SCOPED_TRACE(parts.toStdString());
        root = Parse(u"<a>"_s + Address(parts) + u"</a>"_s);
        SplitTaggedAddresses(root);
        // A refused split changes nothing at all: in the row with "u." even the kind of public
        // place stays abbreviated, though an accepted split would have turned it into "utca".
        EXPECT_EQ(Xml(root->GetChild(0)), Address(parts));
    }

    // One free-text part is split; a part the splitter did not recognise is left out.
    const std::pair<QString, QString> texts[] = {
        {u"6720 Szeged, Kárász u. 7. mfsz. 1."_s,
         u"<tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület><tc:Jelleg>utca</tc:Jelleg>"
         u"<tc:Hsz>7</tc:Hsz><tc:Szint>mfsz</tc:Szint><tc:Ajtó>1</tc:Ajtó>"_s},
        {u"6720 Szeged, Kárász utca 7. alagsor"_s,
         u"<tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely><tc:Terület>Kárász</tc:Terület><tc:Jelleg>utca</tc:Jelleg>"
         u"<tc:Hsz>7</tc:Hsz><tc:Szint>alagsor</tc:Szint>"_s},
        {u"1052 Budapest"_s, u"<tc:Irsz>1052</tc:Irsz><tc:Hely>Budapest</tc:Hely>"_s},
    };
    // Paired with texts by index, so a row added to one array needs its counterpart in the other
    // and a new bound in the loop below.
    const QString printed[] = {u"6720 Szeged Kárász utca 7. mfsz. 1."_s, u"6720 Szeged Kárász utca 7. alagsor"_s,
                               u"1052 Budapest"_s};
    for (int i = 0; i < 3; ++i) {
        // The whole address stands in tc:Hely as the only part, which is what makes it a free
        // text. The split drops the comma and the dots, and the formatter puts the dots back: "7.
        // mfsz. 1." becomes 7, mfsz and 1, then prints as before.
        root = Parse(u"<a>"_s + Address(u"<tc:Hely>"_s + texts[i].first + u"</tc:Hely>"_s) + u"</a>"_s);
        SplitTaggedAddresses(root);
        EXPECT_EQ(Xml(root->GetChild(0)), Address(texts[i].second));
        QString text;
        EXPECT_TRUE(FormatTagoltCim(root->GetChild(0), text));
        EXPECT_EQ(text, printed[i]);
    }
}

TEST_F(TaggedAddressTest, RebuildsHungarianAddressesOnly)
{
    // Four addresses side by side below a nested element, so one call has to find them all and
    // keep their order: one without a country, one Hungarian, one Austrian and one Hungarian with
    // a tail the splitter cannot place.
    XMLNode* root = Parse(
        u"<a><b>"_s +
        Address(u"<tc:Hely>1137 Budapest, Szent István krt. 12. II. em. 5.</tc:Hely>"_s) +
        Address(u"<orszag:Ország>HU</orszag:Ország><tc:Hely>6720 Szeged, Kárász u. 5 / B</tc:Hely>"_s) +
        Address(u"<orszag:Ország>AT</orszag:Ország><tc:Hely>Wien, Ring 1</tc:Hely>"_s) +
        Address(u"<orszag:Ország>HU</orszag:Ország><tc:Hely>Szeged, Kárász u. 5 ismeretlen</tc:Hely>"_s) +
        u"</b></a>"_s);
    SplitTaggedAddresses(root);
    XMLNode* b = root->GetChild(0);
    // An ASSERT, because the checks below read the children by index and must not run if one was
    // lost or added.
    ASSERT_EQ(b->GetChildCount(), 4);
    EXPECT_EQ(Xml(b->GetChild(0)),
              u"<tc:TagoltCím><tc:Irsz>1137</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Szent István</tc:Terület>"
              u"<tc:Jelleg>körút</tc:Jelleg><tc:Hsz>12</tc:Hsz><tc:Szint>II</tc:Szint><tc:Ajtó>5</tc:Ajtó></tc:TagoltCím>"_s);
    // The country stays in front and the new parts follow it, starting with the postcode cut from
    // the free text.
    EXPECT_EQ(Xml(b->GetChild(1)),
              u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország><tc:Irsz>6720</tc:Irsz><tc:Hely>Szeged</tc:Hely>"
              u"<tc:Terület>Kárász</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>5/B</tc:Hsz></tc:TagoltCím>"_s);
    EXPECT_EQ(Xml(b->GetChild(2)),
              u"<tc:TagoltCím><orszag:Ország>AT</orszag:Ország><tc:Hely>Wien, Ring 1</tc:Hely></tc:TagoltCím>"_s);
    // Not understood: every child stays, the country first as it was.
    EXPECT_EQ(Xml(b->GetChild(3)),
              u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország><tc:Hely>Szeged, Kárász u. 5 ismeretlen</tc:Hely>"
              u"</tc:TagoltCím>"_s);
}

TEST_F(TaggedAddressTest, DeepTreesAndSingleTexts)
{
    // The address lies under 20000 nested elements, so parsing, rebuilding, searching and finally
    // deleting the tree must all cope with that depth.
    QString xml;
    for (int i = 0; i < 20000; ++i)
        xml += u"<n>"_s;
    xml += Address(u"<tc:Hely>Szeged, Kárász utca 5.</tc:Hely>"_s);
    for (int i = 0; i < 20000; ++i)
        xml += u"</n>"_s;
    XMLNode* root = Parse(xml);
    ASSERT_NE(root, nullptr);
    SplitTaggedAddresses(root);
    XMLNode* found = nullptr;
    QString path;
    // The root is itself the outermost "n", so the path below it has one step fewer, 19999.
    for (int i = 1; i < 20000; ++i)
        path += u"n/"_s;
    // The input holds only a tc:Hely, so finding a tc:Jelleg proves that the address at the bottom
    // was split.
    ASSERT_EQ(XMLTree::Shared().FindNode(root, found, path + u"tc:TagoltCím/tc:Jelleg"_s), 0);

    CTagoltcimParts parts;
    EXPECT_TRUE(SplitAddressText(u"1052 Budapest, Párizsi utca 6/A"_s, parts));
    EXPECT_EQ(parts.Hsz, u"6/A"_s);
    // The same text was split a moment ago, so the failure below shows that a change of folder
    // takes effect at once and that patterns loaded earlier are not used on.
    SetAddressPatternFolder(u"/nincs/ilyen"_s);
    EXPECT_FALSE(SplitAddressText(u"1052 Budapest, Párizsi utca 6/A"_s, parts));
}
