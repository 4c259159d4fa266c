// The tax statements of the company-registration request: the VAT statement's box rules and its
// point i), the small-taxpayer statement against the members, and the control checks they run
// from inside a check (the outer check's state kept, never nested deeper than one level).

#include "HeadStubs.h"
#include "RulesTestSupport.h"

#include <map>
#include <memory>

using namespace rulestest;
using validationtest::CHeadDocument;
using validationtest::CStubHead;

namespace {

const QString kStatementName = QStringLiteral("ck:KisadózóiNyilatkozat");

// A request with the data sheet's content and the form-dependent group's content.
QString Request(const QString& sheet, const QString& dependent = {}, const QString& form = QStringLiteral("3"))
{
    const QString attribute = form.isNull() ? QString() : QStringLiteral(" Cégforma=\"%1\"").arg(form);
    return QStringLiteral("<urlap><ck:CégbejegyzésiKérelem%1><ck:Adatlap>%2</ck:Adatlap>%3</ck:CégbejegyzésiKérelem></urlap>")
        .arg(attribute, sheet,
             dependent.isNull() ? QString()
                                : QStringLiteral("<ck:CégformátólFüggőAdatok>%1</ck:CégformátólFüggőAdatok>").arg(dependent));
}

QString Vat(const QStringList& boxes, const QString& prefix = QStringLiteral("afa:"))
{
    QString inside;
    for (const QString& box : boxes)
        inside += QStringLiteral("<%1%2>true</%1%2>").arg(prefix, box);
    return QStringLiteral("<afa:ÁfaNyilatkozat rovat=\"7\">%1</afa:ÁfaNyilatkozat>").arg(inside);
}

// A small taxpayer; address empty: none.
QString Taxpayer(const QString& name, const QString& taxId = QStringLiteral("8365031230"),
                 const QString& address = GoodAddress(), const QString& ssn = QStringLiteral("123456789"),
                 const QString& extra = {}, const QString& attributes = {})
{
    QString out = QStringLiteral("<ck:Kisadózó%1>").arg(attributes);
    if (!name.isNull())
        out += QStringLiteral("<nev:Név>%1</nev:Név>").arg(name);
    if (!taxId.isNull())
        out += QStringLiteral("<aj:AdóazonosítóJel>%1</aj:AdóazonosítóJel>").arg(taxId);
    if (!ssn.isNull())
        out += QStringLiteral("<ck:TársadalombiztosításiAzonosítóJel>%1</ck:TársadalombiztosításiAzonosítóJel>").arg(ssn);
    return out + address + extra + QStringLiteral("</ck:Kisadózó>");
}

QString Statement(const QString& taxpayers)
{
    return QStringLiteral("<ck:KisadózóiNyilatkozat rovat=\"8\">%1</ck:KisadózóiNyilatkozat>").arg(taxpayers);
}

// A partner sub-section (forms 3 and 6): name, tax id and residence.
QString Partner(int number, const QString& name, const QString& taxId = QStringLiteral("8365031230"),
                const QString& residence = QStringLiteral("szm:Lakóhely"), const QString& address = GoodAddress())
{
    const QString home = residence.isEmpty() ? QString() : QStringLiteral("<%1>%2</%1>").arg(residence, address);
    return Sub(number, QStringLiteral("<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>%1</nev:Név>"
                                      "<aj:AdóazonosítóJel>%2</aj:AdóazonosítóJel>%3</szm:Személymutató></tsz:TermészetesSzemély>")
                           .arg(name, taxId, home));
}

class Statements : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }

    // The statement section of a loaded request.
    XMLNode* Find(QStringView path)
    {
        XMLNode* found = nullptr;
        m_doc.m_tree.FindNode(m_doc.root, found, path);
        return found;
    }

    // Runs the small-taxpayer rule on the request's statement.
    int RunStatement(validationtest::CStubDocument& doc, const QString& xml, bool withList, QStringList& rows)
    {
        doc.Load(xml);
        XMLNode* statement = nullptr;
        doc.m_tree.FindNode(doc.root, statement, u"ck:CégbejegyzésiKérelem/ck:Adatlap/ck:KisadózóiNyilatkozat");
        EXPECT_TRUE(statement);
        validationtest::CStubList list;
        m_checker.m_pDoc = &doc;
        const int result = m_checker.CheckSmallTaxpayerStatement(doc.m_tree, statement, kStatementName,
                                                                 withList ? &list : nullptr, QStringLiteral("ck:"));
        rows.clear();
        for (const CCheckListRow& row : list.rows)
            rows << QStringLiteral("%1|%2|%3").arg(row.position).arg(row.image).arg(row.message);
        return result;
    }
};

const QString kKiva = QStringLiteral("Kisvállalati adóalanyiság (KIVA) és a kisadózó vállalkozások tételes adója szerinti "
                                     "adóalanyiság (KATA) egyidejűleg nem választható");

// The start of each rule's message, by rule number (X1 and X2 of rule 3 as "3" and "3b").
const std::map<QString, QString> kRuleStarts = {
    {"1", "Az összes közül legalább"},
    {"2", "Az áfa-alanyiságra, illetve"},
    {"3", "Ha az áfa-alanyiság kizárása rovat"},
    {"3b", "Kivéve: az 1-es kód"},
    {"4", "Ha különös adózási mód"},
    {"5", "Az I-kóddal vagy J-kóddal"},
    {"6", "A viszonteladói tevékenység"},
    {"7", "Az ingatlan bérbeadása"},
    {"8", "Az ingatlan értékesítése"},
    {"9", "Kompenzációs rendszer melletti"},
    {"10", "Az áfa-mentességre vonatkozóválasztás"},
    {"11", "Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovat következő"},
    {"12", "Áfa- mentességre"},
    {"13", "Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovatban az S-"},
    {"14", "Áfa-mentességre és áfa-fizetési kötelezettségre vonatkozó választás együttesen nem jelölhető. (Ha \"Az áfa-fizetési kötelezettség megállapításának módja\" rovat N-kódja"},
    {"15", "Ellentmondó nyilatkozat"},
    {"16", "Pénzforgalmi elszámolás választása"},
    {"17", "A 12-es cégformához csak az a) választható! "},
    {"18", "A 16-os cégformához b) és/vagy c) nem választható! "},
    {"19", "Bejelentés az Áfa tv. 49/A."},
    {"20", "Az MNB- vagy EKB-árfolyam"},
    {"21", "Társasági adó devizában"},
};

QStringList RulesOf(const CheckMessageList& findings)
{
    QStringList out;
    for (const CheckMessage& f : findings) {
        QString rule = QStringLiteral("?");
        for (const auto& [number, start] : kRuleStarts) {
            if (f.m_strMessage.startsWith(start))
                rule = number;
        }
        EXPECT_EQ(f.m_nSeverity, 3) << f.m_strMessage.toStdString();
        out << rule;
    }
    return out;
}

} // namespace

TEST_F(Statements, VatBoxCombinationsAndForms)
{
    struct VatCase
    {
        QStringList boxes;
        QString form;
        QStringList rules;
    };
    const std::vector<VatCase> cases = {
        {{"l-pont-1"}, "13", {"1", "2"}},
        {{"l-pont-azonosito"}, "13", {"1", "2"}},
        {{"a-pont", "e-pont-8"}, "13", {}},
        {{"a-pont", "e-pont-1"}, "13", {"3", "3b"}},
        {{"a-pont", "f-pont-penzforgalom"}, "13", {"3", "3b"}},
        {{"b-pont-S"}, "13", {"4"}},
        {{"b-pont-S", "b-pont-1"}, "13", {}},
        {{"b-pont-1", "b-pont-I"}, "13", {"5"}},
        {{"b-pont-1", "b-pont-H", "b-pont-G"}, "13", {"6"}},
        {{"b-pont-1", "b-pont-S", "b-pont-T"}, "13", {"7"}},
        {{"b-pont-1", "b-pont-V", "b-pont-P"}, "13", {"8"}},
        {{"c-pont-8"}, "13", {"9"}},
        {{"c-pont-6", "c-pont-7"}, "13", {"10"}},
        {{"b-pont-G", "c-pont-7"}, "13", {}},
        {{"b-pont-G", "c-pont-7", "c-pont-8"}, "13", {"11"}},
        {{"b-pont-1", "c-pont-2"}, "13", {"12"}},
        {{"b-pont-1", "c-pont-7"}, "13", {}},
        {{"b-pont-1", "b-pont-S", "c-pont-6"}, "13", {"13"}},
        {{"b-pont-1", "b-pont-N", "c-pont-7"}, "13", {"14"}},
        {{"a-pont", "e-pont-8", "e-pont-9"}, "13", {"15"}},
        {{"b-pont-1", "c-pont-7", "c-pont-2", "f-pont-penzforgalom"}, "13", {"10", "12", "16"}},
        {{"a-pont", "m-pont-1"}, "12", {}},
        {{"a-pont", "l-pont-1"}, "12", {"17"}},
        {{"b-pont-1"}, "16", {"18"}},
        {{"b-pont-1"}, {}, {}},
        {{"b-pont-1"}, "x", {}},
        {{"b-pont-1", "j-pont", "j-pont-2"}, "13", {"19"}},
        {{"b-pont-1", "k-pont-1", "k-pont-2"}, "13", {"20"}},
        {{"b-pont-1", "m-pont-1", "m-pont-2"}, "13", {"21"}},
        // Every rule at once keeps the table's order.
        {{"a-pont", "b-pont-H", "b-pont-G", "b-pont-I", "b-pont-S", "b-pont-T", "b-pont-V", "b-pont-P", "b-pont-N",
          "c-pont-6", "c-pont-8", "e-pont-8", "e-pont-9", "f-pont-penzforgalom", "j-pont", "j-pont-2", "k-pont-1",
          "k-pont-2", "m-pont-1", "m-pont-2"},
         "12",
         {"3", "3b", "4", "6", "7", "8", "9", "10", "11", "13", "14", "15", "16", "17", "19", "20", "21"}},
    };
    for (const VatCase& c : cases) {
        SCOPED_TRACE((c.boxes.join(u',') + u' ' + c.form).toStdString());
        m_doc.Load(Request(Vat(c.boxes), {}, c.form));
        CheckMessageList findings;
        m_checker.CheckAfaNyilatkozat(m_doc.m_tree, Find(u"ck:CégbejegyzésiKérelem/ck:Adatlap/afa:ÁfaNyilatkozat"),
                                      findings, QStringLiteral("afa:"));
        EXPECT_EQ(RulesOf(findings), c.rules);
    }

    // Boxes of another prefix are not ticked; the texts are kept with their typos and blanks.
    m_doc.Load(Request(Vat({"a-pont", "b-pont-1", "c-pont-6", "c-pont-2"}, QStringLiteral("ck:"))));
    CheckMessageList findings;
    m_checker.CheckAfaNyilatkozat(m_doc.m_tree, Find(u"ck:CégbejegyzésiKérelem/ck:Adatlap/afa:ÁfaNyilatkozat"),
                                  findings, QStringLiteral("afa:"));
    EXPECT_EQ(RulesOf(findings), (QStringList{"1", "2"}));
    m_doc.Load(Request(Vat({"a-pont", "b-pont-1", "c-pont-6", "c-pont-2"})));
    findings.clear();
    m_checker.CheckAfaNyilatkozat(m_doc.m_tree, Find(u"ck:CégbejegyzésiKérelem/ck:Adatlap/afa:ÁfaNyilatkozat"),
                                  findings, QStringLiteral("afa:"));
    ASSERT_EQ(RulesOf(findings), (QStringList{"3", "3b", "10", "12"}));
    EXPECT_TRUE(findings[0].m_strMessage.endsWith(QStringLiteral("kapcsolatos nyilatkozat'.\n")));
    EXPECT_TRUE(findings[0].m_strMessage.contains(QStringLiteral("Közösségi adószém igénylése")));
    EXPECT_TRUE(findings[1].m_strMessage.contains(QStringLiteral("megállapÁtását")));
    EXPECT_TRUE(findings[2].m_strMessage.endsWith(QStringLiteral("másik nem jelölhető.) ")));
    EXPECT_TRUE(findings[3].m_strMessage.endsWith(QStringLiteral("kizárólag a 7-es kód lehet jelölt. ) ")));
    CheckMessageList none;
    m_checker.CheckAfaNyilatkozat(m_doc.m_tree, nullptr, none, QStringLiteral("afa:"));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(Statements, VatPointIAndTheSmallTaxpayerHeads)
{
    CHeadDocument doc(m_checker);
    CStubHead& first = doc.AddHead(kStatementName, {});
    CStubHead& second = doc.AddHead(kStatementName, {});
    CStubHead& emptyOne = doc.AddHead(kStatementName, {}, true);
    CStubHead& afterEmpty = doc.AddHead(kStatementName, {});
    doc.AddHead(QStringLiteral("ck:Más"), {});
    m_checker.m_pDoc = &doc;
    auto run = [&](const QStringList& boxes) {
        doc.Load(Request(Vat(boxes)));
        XMLNode* section = nullptr;
        doc.m_tree.FindNode(doc.root, section, u"ck:CégbejegyzésiKérelem/ck:Adatlap/afa:ÁfaNyilatkozat");
        CheckMessageList findings;
        m_checker.CheckAfaNyilatkozat(doc.m_tree, section, findings, QStringLiteral("afa:"));
        QStringList out;
        for (const CheckMessage& f : findings)
            out << f.m_strMessage;
        return out;
    };
    // Point i) with filled statement heads: the message once; without a structure tree no icons.
    EXPECT_EQ(run({"a-pont", "i-pont"}), QStringList{kKiva});
    EXPECT_EQ(first.image, 0);
    doc.structureTree = true;
    EXPECT_EQ(run({"a-pont", "i-pont"}), QStringList{kKiva});
    EXPECT_EQ((QList<int>{first.image, second.image, emptyOne.image, afterEmpty.image}), (QList<int>{3, 3, 0, 0}));
    EXPECT_EQ(first.checks + second.checks, 0);
    // Without point i) the heads up to the first empty one get their control check.
    EXPECT_TRUE(run({"a-pont"}).isEmpty());
    EXPECT_EQ((QList<int>{first.checks, second.checks, emptyOne.checks, afterEmpty.checks}), (QList<int>{1, 1, 0, 0}));
    // An empty first head: no message, nothing checked; no document: nothing of the heads.
    first.empty = true;
    EXPECT_TRUE(run({"a-pont", "i-pont"}).isEmpty());
    first.empty = false;
    m_checker.m_pDoc = nullptr;
    EXPECT_TRUE(run({"a-pont", "i-pont"}).isEmpty());
}

TEST_F(Statements, SmallTaxpayerMatchesTheMembers)
{
    validationtest::CStubDocument doc(0);
    QStringList rows;
    const QString anna = QStringLiteral("Kiss Anna");
    const QString partners = Section("r0103:KözkeresetiTársaságTagjai", 40, Partner(1, anna));

    // A matching partner, and position texts by k or the item's own "sorszám".
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna)), partners), true, rows), 1);
    EXPECT_EQ(rows, QStringList());
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer("Nagy Béla") + Taxpayer({}, {}, {}, "12345678", {}, " sorszám=\"7\"")),
                                        partners),
                           true, rows),
              3);
    EXPECT_EQ(rows, (QStringList{"8/1|3|Nagy Béla - Nincs ilyen nevü tag megadva",
                                 "8/7|3|A kisadózó neve nincs megadva",
                                 "8/7|3|Hibás vagy hiányzó adóazonosító jel",
                                 "8/7|3|A kisadózó társadalombiztosítási aonosító jele hiányzik, vagy hibásan van megadva",
                                 "8/7|3|A kisadózó címe nincs megadva"}));
    // Social-security number: 9 letters pass, 8 or 10 digits fail; the full-time mark.
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna, "8365031230", GoodAddress(), "abcdefghi")), partners), true, rows), 1);
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna, "8365031230", GoodAddress(), "1234567890",
                                                           "<ck:BiztosításLétrejön>true</ck:BiztosításLétrejön>")),
                                        partners),
                           true, rows),
              3);
    EXPECT_EQ(rows, (QStringList{"8/1|3|A kisadózó társadalombiztosítási aonosító jele hiányzik, vagy hibásan van megadva",
                                 "8/1|3|Nincs bejelölve, hogy a kisadózó tag főállású"}));

    // Two partners of one name: either matches; when neither does, both are reported.
    const QString other = QStringLiteral("<tc:TagoltCím><tc:Hely>Győr</tc:Hely><tc:Irsz>9021</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                                         "<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>2</tc:Hsz></tc:TagoltCím>");
    const QString twins = Section("r0103:KözkeresetiTársaságTagjai", 40,
                                  Partner(1, anna, "1111111111") + Partner(2, anna, "8365031230", "szm:Lakóhely", other)
                                      + Partner(3, "Zoltán", "8365031230", {}));
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna, "8365031230", other)), twins), true, rows), 1);
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna)), twins), true, rows), 3);
    EXPECT_EQ(rows, (QStringList{"8/1|3|40/1 A tag adóazonosító jele nem egyezik meg a kisadózó adóazonosítójával",
                                 "8/1|3|40/2 A tag cime nem egyezik meg a kisadozó címével"}));
    // No address at all; an address differing only in element order counts as different.
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer("Zoltán")), twins), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8/1|3|40/3 A tag cime nincs kitöltve"});
    QString reordered = GoodAddress();
    reordered.replace("<tc:Hsz>1</tc:Hsz>", "").replace("<tc:Hely>", "<tc:Hsz>1</tc:Hsz><tc:Hely>");
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna, "8365031230", reordered)), partners), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8/1|3|40/1 A tag cime nem egyezik meg a kisadozó címével"});

    // A limited partnership: the limited partner matches, with a foreign residence.
    const QString limited = Section("r0106:BetétiTársaságBeltagja", 41, Partner(1, "Beltag Béla"))
        + Section("r0206:BetétiTársaságKültagja", 42,
                  Partner(1, anna, "8365031230", "szm:KülföldiLakóhely", ForeignAddress()) + Sub(2, "<x/>", " Törölve=\"true\""));
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna, "8365031230", ForeignAddress())), limited, "6"), true, rows), 1);
    // A sole proprietorship reads its owner's person data.
    const QString owner = Section("r0111:Cégtulajdonos", 55,
                                  Sub(1, QStringLiteral("<szm:Személymutató><nev:Név>%1</nev:Név><aj:AdóazonosítóJel>8365031230"
                                                        "</aj:AdóazonosítóJel><szm:Lakóhely>%2</szm:Lakóhely></szm:Személymutató>")
                                             .arg(anna, GoodAddress())));
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna)), owner, "11"), true, rows), 1);
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer(anna)), owner, "3"), true, rows), 3);
    // Quick mode checks every small taxpayer; an empty statement passes.
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer("X") + Taxpayer(anna)), partners), false, rows), 3);
    EXPECT_EQ(RunStatement(doc, Request(Statement({}), partners), true, rows), 1);
}

TEST_F(Statements, SmallTaxpayerFormAndKivaFallbacks)
{
    CHeadDocument doc(m_checker);
    QStringList rows;
    const QString statement = Statement(Taxpayer("Kiss Anna") + Taxpayer({}));
    // The KIVA tick beside the statement: one row, whatever the statement holds ("ck:" names too).
    EXPECT_EQ(RunStatement(doc, Request(Vat({"i-pont"}) + statement, {}, "4"), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8|3|" + kKiva});
    EXPECT_EQ(RunStatement(doc, Request("<ck:ÁfaNyilatkozat><ck:i-pont/></ck:ÁfaNyilatkozat>" + statement), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8|3|" + kKiva});
    // Company form 4, or none: one row with a list, 3 and no row without.
    EXPECT_EQ(RunStatement(doc, Request(statement, {}, "4"), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8|3|A kérelem nem tartalmazhat kisadózói nyilatkozatot!"});
    EXPECT_EQ(RunStatement(doc, Request(statement, {}, QString()), true, rows), 3);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(RunStatement(doc, Request(statement, {}, "4"), false, rows), 3);
    EXPECT_TRUE(rows.isEmpty());

    // No VAT statement in the XML: the document's head is built, read and freed.
    CStubHead& vat = doc.AddHead(QStringLiteral("afa:ÁfaNyilatkozat"), "<afa:ÁfaNyilatkozat><afa:i-pont/></afa:ÁfaNyilatkozat>");
    EXPECT_EQ(RunStatement(doc, Request(statement, {}, "4"), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8|3|" + kKiva});
    EXPECT_EQ(vat.builds, 1);
    vat.xml.clear(); // builds nothing
    EXPECT_EQ(RunStatement(doc, Request(statement, {}, "4"), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8|3|A kérelem nem tartalmazhat kisadózói nyilatkozatot!"});

    // No member group in the XML: the document's group is built for the match and not left in
    // the checked request.
    auto group = std::make_unique<CStubHead>(doc, QStringLiteral("ck:CégformátólFüggőAdatok"),
                                             "<ck:CégformátólFüggőAdatok>"
                                                 + Section("r0103:KözkeresetiTársaságTagjai", 40, Partner(1, "Kiss Anna"))
                                                 + "</ck:CégformátólFüggőAdatok>");
    CStubHead* groupNode = group.get();
    doc.requestChildren.push_back(std::move(group));
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer("Kiss Anna"))), true, rows), 1);
    EXPECT_EQ(groupNode->builds, 1);
    XMLNode* request = nullptr;
    doc.m_tree.FindNode(doc.root, request, u"ck:CégbejegyzésiKérelem");
    EXPECT_EQ(request->GetChildCount(), 1);
    groupNode->xml.clear();
    EXPECT_EQ(RunStatement(doc, Request(Statement(Taxpayer("Kiss Anna"))), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8/1|3|Kiss Anna - Nincs ilyen nevü tag megadva"});
    // Without a document: no fallbacks.
    validationtest::CStubDocument plain(0);
    EXPECT_EQ(RunStatement(plain, Request(Statement(Taxpayer("Kiss Anna"))), true, rows), 3);
    EXPECT_EQ(rows, QStringList{"8/1|3|Kiss Anna - Nincs ilyen nevü tag megadva"});
}

TEST_F(Statements, NestedControlChecksKeepTheOuterCheck)
{
    CHeadDocument doc(m_checker);
    // The statement head's control check checks a fragment with a VAT statement of its own, whose
    // point i) check would run the head again: the second level is refused.
    CStubHead& head = doc.AddHead(kStatementName, {});
    head.fragment = Request(Vat({"a-pont"}) + Statement(Taxpayer("Kiss Anna")), {}, "3");
    const QString general = QStringLiteral("<ck:ÁltalánosAdatok><r2:Cégnév rovat=\"11\"><x sorszám=\"1\"/></r2:Cégnév></ck:ÁltalánosAdatok>");
    const QString dependent = QStringLiteral("<ck:CégformátólFüggőAdatok>")
        + Section("r0103:KözkeresetiTársaságTagjai", 40, Partner(1, "Kiss Anna")) + "</ck:CégformátólFüggőAdatok>";
    // The VAT statement runs in the data sheet, the refresh in the form-dependent group, which
    // stands before the general group here: both groups after a re-entry are still checked.
    const QString xml = QStringLiteral("<urlap><ck:CégbejegyzésiKérelem Cégforma=\"3\"><ck:Adatlap>%1</ck:Adatlap>%2%3"
                                       "</ck:CégbejegyzésiKérelem></urlap>")
                            .arg(Vat({"a-pont"}), dependent, general);
    validationtest::CStubList list;
    m_checker.m_Messages = QStringList{"outer message"};
    m_checker.m_bError = true;
    m_checker.m_nFirstErrorLine = 4;
    EXPECT_EQ(m_checker.CheckContent(doc.Load(xml), &doc, &list, false), 3);
    QStringList rows;
    for (const CCheckListRow& row : list.rows)
        rows << row.text + u'|' + row.message;
    // Rows of every group after the re-entries: the data sheet's, the general group's.
    EXPECT_TRUE(rows.contains("ck:KérelmezőAdatai|Hiányzó rovat!")) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains("r2:Cégnév|Hiányzó rovat!")) << rows.join(u'\n').toStdString();
    EXPECT_EQ(head.checks, 2) << "once from the VAT statement, once before the partners; never nested";
    EXPECT_TRUE(head.walkSeen);
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_pDoc, &doc);
    EXPECT_EQ(m_checker.m_Messages, QStringList{"outer message"});
    EXPECT_TRUE(m_checker.m_bError);
    EXPECT_FALSE(m_checker.m_bException);
    EXPECT_EQ(m_checker.m_nFirstErrorLine, 4);

    // With the statement in the request, the partners need no refresh.
    head.checks = 0;
    const QString withStatement = QString(xml).replace(Vat({"a-pont"}), Vat({"a-pont"}) + Statement(Taxpayer("Kiss Anna")));
    m_checker.CheckContent(doc.Load(withStatement), &doc, &list, false);
    EXPECT_EQ(head.checks, 1);
    // Outside a check the head runs (its schema check fails: this checker has no reader).
    head.fragment = QStringLiteral("<urlap/>");
    EXPECT_EQ(m_checker.RunNestedControlCheck(&head), 3);
    EXPECT_EQ(m_checker.RunNestedControlCheck(nullptr), 0);
}
