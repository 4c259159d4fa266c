// The shared sub-checks: address, person, tax identifier, amount and share data, EUID; the
// address check reads lists 31, 34 and 35 of a tiny definitions database made here.

#include "ValidationTestSupport.h"

#include "tests/config/ConfigTestSupport.h"

using namespace validationtest;

namespace {

// Gives each test its own checker wired to a freshly loaded configuration. The pick lists are not
// part of the setup: a test that wants the lookups calls LoadLists first, and without that call
// the address lookups are skipped. Findings are compared through Messages, which turns them into
// plain strings.
class SubChecks : public configtest::ConfigFixture
{
protected:
    // The order matters: SetConfig gets the raw pointer that m_config holds at that moment, so the
    // base setup and Load have to run before it. A Load placed after it could leave the checker
    // with an outdated pointer.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        m_checker.SetConfig(m_config.get());
        // The provider is set on the class, not on m_checker, so it outlives a single test. It is
        // emptied here and again in TearDown, so that a provider set by one test cannot change
        // which warnings the next one sees.
        CXmlChecker::SetShowWarningProvider({});
    }
    // Undoes the setup in reverse: the class-wide provider goes first, then the base fixture.
    void TearDown() override
    {
        CXmlChecker::SetShowWarningProvider({});
        ConfigFixture::TearDown();
    }
    // Registers the three lists under the numbers passed as last argument: 34 for countries, 35
    // for postal codes with settlements, 31 for kinds of public place. The expected messages of
    // the tests depend on these few rows, so adding or removing a row can turn a failing case into
    // a passing one. The row X'Y is there for the case with an apostrophe in the country code.
    void LoadLists()
    {
        // Column names with a blank: the data column is named from the definition ("ország kód"
        // becomes "országKód").
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=ország kód,Név\n"
                                                                      "HU|Magyarország\nAT|Ausztria\nX'Y|Próba\n")),
                                     QStringLiteral("orszagok.lst"), 34);
        // Two rows are needed to show that code and settlement are matched as a pair: 1011 and
        // Győr both occur in the list, but not in the same row, so the address with 1011 and Győr
        // gets a finding.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helység\n"
                                                                      "1011|Budapest\n9021|Győr\n")),
                                     QStringLiteral("iranyitoszamok.lst"), 35);
        // "hrsz" has to be listed, since the case with lot number 1234/5 and no street name uses
        // it as its kind. "sugárút" is absent, which is what makes the case using it fail.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=1\n#ColumnName=Jelleg\nutca\ntér\nhrsz\n")),
                                     QStringLiteral("jellegek.lst"), 31);
    }

    // Writes each finding as severity, blank, text, for example "3 A házszám nincs megadva!". One
    // list comparison then covers severity, wording, number and order of the findings, so the
    // expected strings in the tables start with the severity digit.
    QStringList Messages(const CheckMessageList& findings)
    {
        QStringList out;
        for (const CheckMessage& m : findings)
            out << QStringLiteral("%1 %2").arg(m.m_nSeverity).arg(m.m_strMessage);
        return out;
    }

    // A tc:TagoltCím element with the given parts, inside a container element.
    XMLNode* Address(CStubDocument& doc, const QString& parts, const QString& container = QStringLiteral("szm:Lakóhely"))
    {
        // Both placeholders are filled by one arg call, so a percent sign inside the parts would
        // not be taken for a placeholder. The container name becomes the parent of the address,
        // which matters because CheckAddress treats some parents differently.
        XMLNode* root = doc.Load(QStringLiteral("<%1><tc:TagoltCím>%2</tc:TagoltCím></%1>").arg(container, parts));
        // Returns the address element, not its container, and null if the text did not load. The
        // node belongs to the tree of the given document, so that document has to stay alive while
        // the node is used.
        return root ? root->GetChild(0) : nullptr;
    }

    // Keeps its state for the whole test, including m_pDoc, so a test that points it at a local
    // document must reset it before that document goes away.
    CXmlChecker m_checker;
};

// Builds the inner XML of an address. A null argument, written {} in the tables, leaves the
// element out, which is how the tests express a missing part. The extra text is appended as raw
// XML after the five standard parts and carries the country, building, staircase, floor or door.
QString SubCheckParts(const QString& settlement, const QString& postalCode, const QString& street, const QString& kind,
              const QString& houseNumber, const QString& extra = {})
{
    QString xml;
    auto add = [&](const char16_t* name, const QString& value) {
        // Tests for null, not for empty: an empty but non-null string would still write an element
        // without content, which is a different input from a missing one.
        if (!value.isNull())
            xml += QStringLiteral("<tc:%1>%2</tc:%1>").arg(QString::fromUtf16(name), value);
    };
    add(u"Hely", settlement);
    add(u"Irsz", postalCode);
    add(u"Terület", street);
    add(u"Jelleg", kind);
    add(u"Hsz", houseNumber);
    return xml + extra;
}

// The settlement that belongs to postal code 1011 in the list. A case using both passes the pair
// lookup, so its finding comes from the part that the case varies.
const QString kSubCheckGood = QStringLiteral("Budapest");

} // namespace

// Runs one address per table row and compares three results: the findings, the return value and
// the Hungarian flag. Most rows change one part of a valid address, so a changed row shows which
// step of CheckAddress moved.
TEST_F(SubChecks, AddressSteps)
{
    LoadLists();
    // The leading 2 is the severity that Messages puts in front, not part of the text that
    // CheckAddress writes.
    const QString noKindWarning = QStringLiteral(
        "2 A közterület jellege nincs megadva! Amennyiben az SZL szerinti cím nem tartalmaz közterület jellege elemet, "
        "abban az esetben hagyja üresen ezt a mezőt. Az XML generálása így is lehetséges.");
    struct Case
    {
        QString parts;
        QStringList messages;
        // The expected value of the output flag. A missing country counts as Hungarian, as does
        // the exact code HU; "hu" passes the country lookup but gives false, so the postal code
        // and street are not asked for.
        bool hungarian;
    } cases[] = {
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<orszag:Ország>HU</orszag:Ország>"), {}, true},
        // Foreign: settlement and the country list only.
        {SubCheckParts({}, {}, {}, {}, {}, "<orszag:Ország>AT</orszag:Ország>"), {"3 A helység neve hiányzik!"}, false},
        // The list compares without case; the address still counts as foreign.
        {SubCheckParts(kSubCheckGood, {}, {}, {}, {}, "<orszag:Ország>hu</orszag:Ország>"), {}, false},
        {SubCheckParts(kSubCheckGood, {}, {}, {}, {}, "<orszag:Ország>XX</orszag:Ország>"), {"2 Az országkód hibás!"}, false},
        // The apostrophe is one value of the query.
        {SubCheckParts(kSubCheckGood, {}, {}, {}, {}, "<orszag:Ország>X'Y</orszag:Ország>"), {}, false},
        {SubCheckParts(kSubCheckGood, {}, {}, {}, {}, "<orszag:Ország>' OR '1'='1</orszag:Ország>"), {"2 Az országkód hibás!"}, false},
        {SubCheckParts(kSubCheckGood, {}, "Fő", "utca", "1"), {"2 Az irányítószám hiányzik!"}, true},
        {SubCheckParts("Győr", "1011", "Fő", "utca", "1"), {"3 Az irányítószám, és/vagy a helység neve hibás!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", {}, "1"), {noKindWarning}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "sugárút", "1"), {"2 A közterület jellege megnevezés hibás!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", {}, "hrsz", "1234/5"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", {}, "utca", "1"), {"2 A közterület neve nincs megadva!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "-Fő", "utca", "1"), {"3 A közterület neve csak betűvel vagy számmal kezdődhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő/Mellék", "utca", "1"), {"3 A közterület nevében csak betű, szám, kötőjel, pont, szóköz lehet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő-", "utca", "1"), {"3 A közterület neve csak betűvel, számmal vagy ponttal végződhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Szt. István krt.", "utca", "1"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", {}), {"3 A házszám nincs megadva!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1/A-2 B"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1.", {}),
         {"3 A Házszámban/Hrsz-ben csak betű, szám, kötőjel, perjel, szóköz lehet!", "3 A Házszám/Hrsz csak betűvel vagy számmal végződhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "/1"), {"3 A Házszám/Hrsz csak betűvel vagy számmal kezdődhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "é1"), {"3 A Házszámban/Hrsz-ben csak betű, szám, kötőjel, perjel, szóköz lehet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Épület>A-1</tc:Épület><tc:Lépcsőház>B/2</tc:Lépcsőház>"),
         {"3 A épületben csak betű vagy szám lehet!", "3 A lépcsőházban csak betű vagy szám lehet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Szint>-1</tc:Szint><tc:Ajtó>3/a.</tc:Ajtó>"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Szint>2.</tc:Szint>"), {}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Szint>É</tc:Szint>"), {"3 Az emelet csak betűvel vagy számmal kezdődhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Szint>1/2</tc:Szint>"), {"3 Az emeletben csak betű, szám vagy pont lehet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Ajtó>.3</tc:Ajtó>"), {"3 Az ajto csak betűvel vagy számmal kezdődhet!"}, true},
        {SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1", "<tc:Ajtó>3-4</tc:Ajtó>"), {"3 Az ajtóban csak betű, szám, perjel vagy pont lehet!"}, true},
    };
    for (const Case& c : cases) {
        CStubDocument doc;
        XMLNode* address = Address(doc, c.parts);
        CheckMessageList findings;
        // Starts with the opposite of the expected value, so the comparison below passes only if
        // CheckAddress really writes the flag. A row expecting true starts with false, and an
        // untouched flag would fail.
        bool hungarian = !c.hungarian;
        const bool ok = m_checker.CheckAddress(doc.m_tree, address, findings, {}, true, &hungarian);
        EXPECT_EQ(Messages(findings), c.messages) << c.parts.toStdString();
        // Findings of severity 2 make the result false as well: a missing postal code is only a 2,
        // yet the address does not pass.
        EXPECT_EQ(ok, c.messages.isEmpty()) << c.parts.toStdString();
        EXPECT_EQ(hungarian, c.hungarian) << c.parts.toStdString();
    }
}

TEST_F(SubChecks, AddressLabelsGatingAndTheRepresentativeContainer)
{
    LoadLists();
    CStubDocument doc;
    // Record warnings off: the gated warnings vanish but still fail; the street-name warning stays.
    XMLNode* address = Address(doc, SubCheckParts(kSubCheckGood, {}, {}, {}, "1"));
    CheckMessageList findings;
    // The address lacks postal code, street name and kind, but with the warning argument false
    // only the street name is reported. The label is followed by a colon and a blank. The null
    // last argument shows that a caller may decline the Hungarian flag.
    EXPECT_FALSE(m_checker.CheckAddress(doc.m_tree, address, findings, QStringLiteral("Tag"), false, nullptr));
    EXPECT_EQ(Messages(findings), QStringList{QStringLiteral("2 Tag: A közterület neve nincs megadva!")});
    // The four calls in this test share one list, so it is emptied between them; otherwise earlier
    // findings would show up in later comparisons.
    findings.clear();
    address = Address(doc, SubCheckParts(kSubCheckGood, {}, "Fő", "utca", "1"));
    // Only the postal code is missing here. The result is false with an empty list, so callers
    // have to look at the return value and cannot conclude from the absence of findings that the
    // address passed.
    EXPECT_FALSE(m_checker.CheckAddress(doc.m_tree, address, findings, {}, false, nullptr));
    EXPECT_TRUE(findings.isEmpty());

    // The legal representative's address: no kind, no house number, no street — no message.
    findings.clear();
    // The exemption comes from the parent element, not from the address parts: under szm:Lakóhely,
    // as in AddressSteps, a missing street name or house number is a finding.
    address = Address(doc, SubCheckParts(kSubCheckGood, "1011", {}, {}, {}), QStringLiteral("jka:JogiKépviselőAdatai"));
    EXPECT_TRUE(m_checker.CheckAddress(doc.m_tree, address, findings, {}, true, nullptr));
    EXPECT_TRUE(findings.isEmpty());

    // The company-legality prefixes.
    findings.clear();
    // The parts stand directly in the root, and the last two arguments replace the usual tc: and
    // orszag: prefixes. The empty result also shows that the country was read: without AT the
    // address would count as Hungarian and the missing postal code and street would be reported.
    XMLNode* root = doc.Load(QStringLiteral("<c><cg:Hely>Budapest</cg:Hely><cg:Ország>AT</cg:Ország></c>"));
    EXPECT_TRUE(m_checker.CheckAddress(doc.m_tree, root, findings, {}, true, nullptr, QStringLiteral("cg:"),
                                       QStringLiteral("cg:")));
    EXPECT_TRUE(findings.isEmpty());
}

TEST_F(SubChecks, AddressWithoutPickListsSkipsTheLookups)
{
    CStubDocument doc;
    // Neither 9999 nor this kind occurs in the rows of LoadLists, so with the lists loaded both
    // would be findings. Here they pass, because a missing list switches its lookup off instead of
    // rejecting the value.
    XMLNode* address = Address(doc, SubCheckParts(kSubCheckGood, "9999", "Fő", "nemlétező", "1", "<orszag:Ország>HU</orszag:Ország>"));
    CheckMessageList findings;
    EXPECT_TRUE(m_checker.CheckAddress(doc.m_tree, address, findings, {}, true, nullptr));
    EXPECT_TRUE(findings.isEmpty());
}

// Covers name, mother's name, birth date, tax identifier and residence together, because
// CheckPerson compares some of them with each other and hands the residence on to the address
// rules. That is why this test needs the lists too.
TEST_F(SubChecks, Person)
{
    LoadLists();
    const QString residence = QStringLiteral("<szm:Lakóhely><tc:TagoltCím>") + SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", "1") +
                              QStringLiteral("</tc:TagoltCím></szm:Lakóhely>");
    auto person = [&](const QString& parts) {
        return QStringLiteral("<szm:Személy>%1</szm:Személy>").arg(parts);
    };
    // Name and mother's name, both required. Cases that start with this text keep those two
    // findings out of their expected list.
    const QString base = QStringLiteral("<nev:Név>Kiss Éva</nev:Név><anev:AnyjaNeve>Nagy Ilona</anev:AnyjaNeve>");
    // The birth date may be absent, but if given it must fit the tax identifier: 1966-12-11 goes
    // with 8365031230, and one day later is a finding. An impossible date gets a different
    // message. Exactly one answer about the tax identifier is expected: none at all is an error,
    // and so is a number together with the mark that there is none. A foreign identifier needs a
    // country beside it.
    struct Case
    {
        QString xml;
        QStringList messages;
    } cases[] = {
        {person(base + "<szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő><aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel>" + residence), {}},
        {person(base + "<szm:SzületésiIdő>1966-12-12</szm:SzületésiIdő><aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel>" + residence),
         {"3 A személy születési időpontja hibás"}},
        {person(base + "<szm:SzületésiIdő>1966-13-45</szm:SzületésiIdő><aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel>" + residence),
         {"3 A személy születési időpontja hibás vagy nincs megadva"}},
        {person(base + "<aj:AdóazonosítóJel>8365031231</aj:AdóazonosítóJel>" + residence), {"2 A személy adóazonosító jele hibás"}},
        {person(base + "<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel><naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel>" + residence),
         {"3 A személy adóazonosítója hibásan van megadva"}},
        {person(base + "<szm:KülföldiAdóazonosítóJel>AT123</szm:KülföldiAdóazonosítóJel>" + residence),
         {"2 A személy külföldi adóazonosító jele hibás"}},
        {person(base + "<szm:KülföldiAdóazonosítóJel>AT123</szm:KülföldiAdóazonosítóJel><orszag:Ország>AT</orszag:Ország>" + residence), {}},
        {person(base + residence), {"3 Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"}},
        {person("<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel>"),
         {"3 A személy neve nincs megadva", "3 A személy anyja neve nincs megadva", "3 A személy lakóhelye nincs megadva"}},
        {person(base + "<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel><szm:KülföldiLakóhely><tc:TagoltCím>"
                       "<tc:Hely>Wien</tc:Hely><orszag:Ország>AT</orszag:Ország></tc:TagoltCím></szm:KülföldiLakóhely>"), {}},
        {person(base + "<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel><szm:Lakóhely><tc:TagoltCím>" +
                SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", {}) + "</tc:TagoltCím></szm:Lakóhely>"), {"3 A házszám nincs megadva!"}},
    };
    for (const Case& c : cases) {
        CStubDocument doc;
        XMLNode* root = doc.Load(c.xml);
        CheckMessageList findings;
        // The result is true only when nothing was found. A severity 2 finding and a finding from
        // the nested address check both make it false.
        EXPECT_EQ(m_checker.CheckPerson(doc.m_tree, root, findings, {}), c.messages.isEmpty()) << c.xml.toStdString();
        EXPECT_EQ(Messages(findings), c.messages) << c.xml.toStdString();
    }
    // The label goes in front of every message, the address's too.
    CStubDocument doc;
    // Leaves out both names and the house number, so findings from the person rules and from the
    // address rules appear in one list, in that order.
    XMLNode* root = doc.Load(person("<naj:NincsAdóazonosítóJel>true</naj:NincsAdóazonosítóJel><szm:Lakóhely><tc:TagoltCím>" +
                                    SubCheckParts(kSubCheckGood, "1011", "Fő", "utca", {}) + "</tc:TagoltCím></szm:Lakóhely>"));
    CheckMessageList findings;
    m_checker.CheckPerson(doc.m_tree, root, findings, QStringLiteral("Tag"));
    EXPECT_EQ(Messages(findings), (QStringList{QStringLiteral("3 Tag: A személy neve nincs megadva"),
                                               QStringLiteral("3 Tag: A személy anyja neve nincs megadva"),
                                               QStringLiteral("3 Tag: A házszám nincs megadva!")}));
}

// These four checks share a test because they need no pick lists. Labels differ between them:
// CheckTaxIdText puts the label directly in front of the text, while CheckEuid adds a colon and a
// blank unless the label ends with a slash.
TEST_F(SubChecks, TaxIdAmountShareDataAndEuid)
{
    CStubDocument doc;
    // An empty path reads the text of the given element itself, otherwise the named child is read.
    // There are two messages: 8365031231 has ten digits but is not valid, whereas the nine digits
    // of 836503123 and a missing child give the "wrong or missing" text. A null message means no
    // finding.
    const struct { const char* xml; const char* path; const char* message; } taxIds[] = {
        {"<a>8365031230</a>", "", nullptr},
        {"<a>8365031231</a>", "", "3 Tag/aj:Hibás adóazonosító jel"},
        {"<a>836503123</a>", "", "3 Tag/aj:Hibás vagy hiányzó adóazonosító jel"},
        {"<a><b>8365031230</b></a>", "b", nullptr},
        {"<a/>", "b", "3 Tag/aj:Hibás vagy hiányzó adóazonosító jel"},
    };
    for (const auto& t : taxIds) {
        XMLNode* root = doc.Load(QString::fromUtf8(t.xml));
        CheckMessageList findings;
        m_checker.CheckTaxIdText(doc.m_tree, root, QString::fromUtf8(t.path), findings, QStringLiteral("Tag/aj:"));
        EXPECT_EQ(Messages(findings), t.message ? QStringList{QString::fromUtf8(t.message)} : QStringList()) << t.xml;
    }

    // The amount in words, added to the rows that are not about it, since leaving it out is a
    // finding of its own.
    const QString words = QStringLiteral("<szovegesen:Szövegesen>egymillió</szovegesen:Szövegesen>");
    // A nominal value of 0.00 is treated like a missing one, while 1000.5 passes. The currency
    // code is case sensitive, unlike the country lookup of the address: "huf" is rejected. A
    // missing currency gives the same message as a wrong one.
    const struct { QString xml; QStringList messages; } amounts[] = {
        {"<db:Darab>1</db:Darab><nevertek:Névérték>1000.5</nevertek:Névérték><pn:Pénznem>HUF</pn:Pénznem>" + words, {}},
        {"<nevertek:Névérték>0.00</nevertek:Névérték><pn:Pénznem>huf</pn:Pénznem>",
         {"3 A darabszám nincs megadva, vagy hibás", "3 A névérték nincs megadva, vagy hibás", "3 Hibás pénznem kód",
          "3 Az összeg szövegesen nincs megadva, vagy hibás"}},
        {"<db:Darab>1</db:Darab><nevertek:Névérték>5</nevertek:Névérték><pn:Pénznem>HUFF</pn:Pénznem>" + words,
         {"3 Hibás pénznem kód"}},
        {"<db:Darab>1</db:Darab><nevertek:Névérték>5</nevertek:Névérték>" + words, {"3 Hibás pénznem kód"}},
    };
    for (const auto& a : amounts) {
        XMLNode* root = doc.Load(QStringLiteral("<a>%1</a>").arg(a.xml));
        CheckMessageList findings;
        m_checker.CheckAmount(doc.m_tree, root, findings);
        EXPECT_EQ(Messages(findings), a.messages) << a.xml.toStdString();
        findings.clear();
        // None of the rows contains a share type, so CheckShareData is expected to report that
        // first and then repeat exactly the findings of CheckAmount for the same element.
        m_checker.CheckShareData(doc.m_tree, root, findings);
        EXPECT_EQ(Messages(findings), QStringList{QStringLiteral("3 A részvény fajtája nincs megadva, vagy hibás")} + a.messages);
    }

    // The document version matters only when the EUID and the mark for its absence are both
    // missing: 3.16.0 accepts that, 3.16.1 does not. An EUID that is present is checked under old
    // versions too, as the row with version 1.0 shows. Giving both is an error, and the mark has
    // to be a valid truth value, which "igen" is not.
    const struct { const char* xml; const char* version; const char* label; const char* message; } euids[] = {
        {"<euid:EUID>HUOCCSZ.01-09-123456</euid:EUID>", "3.16.1", "", nullptr},
        {"<euid:EUID>HU OCCSZ.01-09-123456</euid:EUID>", "3.16.1", "", "3 Hibás EUID azonosító"},
        {"<euid:EUID>HUOCCSZ.01-09-123456</euid:EUID>", "3.16.1", "Cég", nullptr},
        {"<euid:EUID>huOCCSZ.01</euid:EUID>", "1.0", "Cég", "3 Cég: Hibás EUID azonosító"},
        {"<euid:EUID>HUOCCSZ.012</euid:EUID><euid:NincsEUID>true</euid:NincsEUID>", "", "Cég",
         "3 Cég: Az EUID és annak hiánya egyidejüleg nem adható meg"},
        {"<euid:NincsEUID>true</euid:NincsEUID>", "3.18.1", "", nullptr},
        {"<euid:NincsEUID>igen</euid:NincsEUID>", "", "", "3 euid:NincsEUID: Hibás XML tag"},
        {"<euid:NincsEUID>igen</euid:NincsEUID>", "", "Cég/", "3 Cég/euid:NincsEUID: Hibás XML tag"},
        {"<x/>", "3.16.0", "", nullptr},
        {"<x/>", "3.16.1", "Cég/", "3 Cég/Hibás vagy hiányzó EUID azonosító"},
    };
    for (const auto& e : euids) {
        CStubDocument euidDoc(0);
        euidDoc.m_version = QString::fromLatin1(e.version);
        XMLNode* root = euidDoc.Load(QStringLiteral("<c>%1</c>").arg(QString::fromUtf8(e.xml)));
        // CheckEuid takes the version from m_pDoc, not from the tree it is given, so the pointer
        // has to be set before the call. It points to a document local to this pass of the loop
        // and must be cleared once the loop ends, before the checker is used again.
        m_checker.m_pDoc = &euidDoc;
        CheckMessageList findings;
        EXPECT_EQ(m_checker.CheckEuid(euidDoc.m_tree, root, findings, QString::fromUtf8(e.label)), e.message == nullptr);
        EXPECT_EQ(Messages(findings), e.message ? QStringList{QString::fromUtf8(e.message)} : QStringList()) << e.xml;
    }
    // Without a document (a sub-check called directly) the version reads as empty.
    m_checker.m_pDoc = nullptr;
    // The same empty element would be a finding under 3.16.1. It passes here because an empty
    // version does not make the EUID mandatory.
    XMLNode* root = doc.Load(QStringLiteral("<c/>"));
    CheckMessageList findings;
    EXPECT_TRUE(m_checker.CheckEuid(doc.m_tree, root, findings, {}));
}
