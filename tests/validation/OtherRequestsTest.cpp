// The other request kinds: the section tables, the change-registration request (both form
// versions, the company identifier's control check), the name-reservation request and the
// company-legality request (its statement through the ISO-8859-2 report check).

#include "HeadStubs.h"
#include "RulesTestSupport.h"

#include "companydata/FilingSectionCodes.h"

#include <QFile>
#include <QRegularExpression>

using namespace rulestest;

namespace {

// The request of an authored fixture (from its root element on).
QString OtherFixture(const QString& name)
{
    QFile file(testsupport::DataPath(QStringLiteral("validation/") + name));
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string. A file that does not open therefore fails here and again in the
    // checks that use the text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString xml = QString::fromUtf8(file.readAll());
    // Cuts off what stands before the root, such as an XML declaration or a comment. The bare tag
    // is searched for, so a fixture's root has to be written exactly as "<urlap>", without
    // attributes.
    return xml.mid(xml.indexOf(QStringLiteral("<urlap>")));
}

// Tests run at two levels here. RunSections feeds single sections to a dispatcher that the test
// passes in, while Content sends a whole request through CheckContent. Both compare the findings
// as text rows of the form element|section|level|message, where the section part is empty if the
// element is absent and reads like "14/1" when there is a numbered sub-section.
class OtherRequests : public RulesFixture
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base class has to be called by
        // hand, and before the lists are loaded into what it prepares.
        RulesFixture::SetUp();
        LoadLists();
    }

    // One dispatcher call per case: number, section XML (null: absent), rows, result.
    struct SectionCase
    {
        int number;
        QString xml;
        QStringList rows;
        int result;
        // Plain text that RunSections hands on without reading it, except for the trace. The
        // change-registration tests use it for the form version, for "-" as a sign to pass no
        // document, and in the last table for the company form.
        QString version = QStringLiteral("3.16.0");
    };
    void RunSections(const std::function<int(int, XMLNode*, ICheckListControl*, const SectionCase&)>& dispatch,
                     const std::vector<SectionCase>& cases)
    {
        for (const SectionCase& c : cases) {
            // The arg() call with two strings fills %2 and %3 in one pass, so a percent sign
            // inside the XML cannot be taken for a place marker.
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.number).arg(c.version, c.xml).toStdString());
            // The test is isNull(), not isEmpty(): an xml written as {} is a null string and gives
            // the dispatcher a null section, which is how a missing section is checked. An empty
            // element such as "<nev:Név rovat=\"3\"/>" is a different case and often has a
            // different result.
            XMLNode* section = c.xml.isNull() ? nullptr : m_doc.Load(c.xml);
            // A new list for each case, so rows of one case cannot turn up in the next.
            validationtest::CStubList list;
            // The call must come before the row check, as it is the call that fills the list. The
            // result is the highest level found: a case with rows of level 2 and 3 expects 3.
            EXPECT_EQ(dispatch(c.number, section, &list, c), c.result);
            EXPECT_EQ(FullRows(list), c.rows);
        }
    }

    // The whole content check of a document of the kind: rows and result.
    int Content(validationtest::CStubDocument& doc, const QString& xml, bool withList, bool walk, QStringList* rows = nullptr)
    {
        validationtest::CStubList list;
        // A null list selects the quick mode, which gives a result but no rows. With a list, walk
        // decides whether absent sections are reported: false is the report mode that lists them,
        // true is the document walk that may pass over them.
        const int result = m_checker.CheckContent(doc.Load(xml), &doc, withList ? &list : nullptr, walk);
        if (rows)
            *rows = FullRows(list);
        return result;
    }
};

} // namespace

TEST(SectionTables, NamesAndNumbersBothWays)
{
    // The position of a name in names is the section number expected for it, so a name inserted in
    // the middle shifts the numbers of those after it. The dispatchers take these numbers, so the
    // order matters beyond this test.
    struct TableCase
    {
        const std::map<QString, int>& map;
        const QString& (*nameOf)(int);
        QStringList names;
    };
    const TableCase tables[] = {
        {GetCgtSectionMap(), &GetCgtSectionName, {"cgt:CgtÜgyAdatai", "cgt:BenyújtóFélAdatai", "cgt:Nyilatkozat"}},
        {GetNkSectionMap(), &GetNkSectionName,
         {"cgjsz:Cégjegyzékszám", "nk:Elnevezése", "tc:TagoltCím", "io:IlletékÖsszeg", "jka:JogiKépviselőAdatai",
          "nk:Névfoglalás"}},
        {GetEnforcementSectionMap(), &GetEnforcementSectionName,
         {"version", "related", "relatedType", "type", "header", "persons", "basedocument", "principal", "interest", "cost",
          "codeptor", "estatelocation", "financialData", "employers", "properties", "realestate", "executionmode", "vhcost",
          "additionaltext", "mbvk", "statements", "calculatedfee", "technicalid", "creationdate", "notarysignature1",
          "notarysignature2", "notarysignature3"}},
        {GetPaymentOrderSectionMap(), &GetPaymentOrderSectionName,
         {"version", "related", "relatedType", "type", "header", "persons", "jurisdictionbase", "bank", "principal",
          "interest", "cost", "evidence", "statement0", "statement1", "statement2", "statement4", "statement6",
          "statement7", "statement8", "statement9", "statement11", "statement12", "calculatedfee", "technicalid"}},
    };
    for (const TableCase& t : tables) {
        SCOPED_TRACE(t.names.first().toStdString());
        // Together with the lookups below this proves that the map holds these names and no
        // others: equal size rules out an extra entry, and at() throws for a missing one. The
        // ASSERT also stops the test before lookups that could throw after a size mismatch.
        ASSERT_EQ(t.map.size(), std::size_t(t.names.size()));
        for (int i = 0; i < t.names.size(); ++i) {
            EXPECT_EQ(t.map.at(t.names[i]), i);
            EXPECT_EQ(t.nameOf(i), t.names[i]);
        }
        // Numbers just outside the range, -1 and the count itself, give an empty name, so a caller
        // can pass an unchecked number.
        EXPECT_TRUE(t.nameOf(-1).isEmpty());
        EXPECT_TRUE(t.nameOf(int(t.names.size())).isEmpty());
        // The keys are case-sensitive: "technicalid" is found but "TECHNICALID" is not.
        EXPECT_EQ(t.map.count(t.names.last().toUpper()), 0u);
    }
    int number = -1;
    EXPECT_TRUE(FindPaymentOrderSection(number, QStringLiteral("bank")));
    EXPECT_EQ(number, 7);
    // A failed search leaves the output number as it was, here still 7 from "bank". A caller has
    // to look at the returned bool, because the number alone may be left over from an earlier
    // search.
    EXPECT_FALSE(FindPaymentOrderSection(number, QStringLiteral("Bank")));
    EXPECT_EQ(number, 7);
}

TEST_F(OtherRequests, CompanyLegalitySections)
{
    // %1 takes the identification of the company, between its role and its name; %2 takes the
    // contact data after the address. The cases fill them independently, so each finding can be
    // tied to one of the two places.
    const QString submitter = QStringLiteral(
        "<cgt:BenyújtóFélAdatai rovat=\"1\"><cgt:EljárásbeliSzerep>hitelező</cgt:EljárásbeliSzerep>%1<cg:Név>Hitelező Zrt.</cg:Név>"
        "<cg:TagoltCím><cg:Hely>Budapest</cg:Hely><cg:Irsz>1011</cg:Irsz><cg:Terület>Fő</cg:Terület><cg:Jelleg>utca</cg:Jelleg>"
        "<cg:Hsz>2</cg:Hsz></cg:TagoltCím>%2</cgt:BenyújtóFélAdatai>");
    const QString other = QStringLiteral("<cgt:BenyújtóFélEgyébAdatai><cgt:E-mail>%1</cgt:E-mail></cgt:BenyújtóFélEgyébAdatai>");
    const QString representative = QStringLiteral(
        "<cg:JogiKépviselőAdatai><cg:Név>Dr. Ügyvéd</cg:Név><cg:TagoltCím><cg:Hely>Győr</cg:Hely><cg:Irsz>9021</cg:Irsz>"
        "<cg:Terület>Fő</cg:Terület><cg:Jelleg>utca</cg:Jelleg><cg:Hsz>3</cg:Hsz></cg:TagoltCím></cg:JogiKépviselőAdatai>");
    const QString number = QStringLiteral("<cg:Cégjegyzékszám>%1</cg:Cégjegyzékszám>");
    const QString mail = other.arg("jog@hitelezo.hu");
    // Section 0 may be absent or empty and then gives 0, while an absent section 1 gives a row for
    // each missing part. In the registry number 10 characters are expected: "01-09-123456" has 12
    // and is refused, "abcdefghij" passes and leaves the missing name as the finding. A foreign
    // registration needs both the authority and its number, and may not stand beside a registry
    // number. In the statement U+2019 is refused, but the quotes U+201E and U+201D and the dash
    // U+2013 are accepted.
    RunSections([this](int n, XMLNode* s, ICheckListControl* l, const SectionCase&) {
        return m_checker.CheckCgtSection(n, m_doc.m_tree, s, l);
    },
                {
                    {0, {}, {}, 0},
                    {0, "<cgt:CgtÜgyAdatai rovat=\"0\"/>", {}, 0},
                    {0, "<cgt:CgtÜgyAdatai rovat=\"0\"><cgt:EljárásAláVontCég><cg:Cégjegyzékszám>01-09-123456</cg:Cégjegyzékszám>"
                        "<cg:Név>Minta</cg:Név></cgt:EljárásAláVontCég></cgt:CgtÜgyAdatai>",
                     {"cgt:CgtÜgyAdatai|0|2|A cég cégjegyzékszáma hibás"}, 2},
                    // Only the length counts.
                    {0, "<cgt:CgtÜgyAdatai rovat=\"0\"><cgt:EljárásAláVontCég><cg:Cégjegyzékszám>abcdefghij</cg:Cégjegyzékszám>"
                        "</cgt:EljárásAláVontCég></cgt:CgtÜgyAdatai>",
                     {"cgt:CgtÜgyAdatai|0|3|A cég neve nincs megadva"}, 3},
                    {1, {},
                     {"cgt:BenyújtóFélAdatai||3|A benyújtó fél eljárásbeli szerepe nincs kiválasztva",
                      "cgt:BenyújtóFélAdatai||3|A cég neve nincs megadva", "cgt:BenyújtóFélAdatai||3|A cég címe nincs megadva",
                      "cgt:BenyújtóFélAdatai||3|A benyujtó fél egyéb adatai vagy a jogi képviselő adatai nincsenek kitöltve"},
                     3},
                    {1, submitter.arg(number.arg("0109123456"), mail), {}, 1},
                    // Neither a registry number nor a foreign registration: no identification finding.
                    {1, submitter.arg(QString(), mail), {}, 1},
                    {1, submitter.arg(number.arg("0109123456") + "<cgt:NyilvántartóHatóságNeve>Registry</cgt:NyilvántartóHatóságNeve>", mail),
                     {"cgt:BenyújtóFélAdatai|1|2|A cég nyilvántartási száma nincs megadva",
                      "cgt:BenyújtóFélAdatai|1|3|A cégjegyzékszám/nyilvántartási szám hibásan van megadva"},
                     3},
                    {1, submitter.arg(number.arg("123") + "<cgt:NyilvántartásiSzám>HRB 1</cgt:NyilvántartásiSzám>", mail),
                     {"cgt:BenyújtóFélAdatai|1|2|A cég cégjegyzékszáma hibás",
                      "cgt:BenyújtóFélAdatai|1|2|A céget nyilvántartó hatóság neve nincs megadva",
                      "cgt:BenyújtóFélAdatai|1|3|A cégjegyzékszám/nyilvántartási szám hibásan van megadva"},
                     3},
                    {1, submitter.arg(QString(), representative + mail),
                     {"cgt:BenyújtóFélAdatai|1|3|A \"Jogi képviselő adatai\" és a \"Benyujtó fél egyéb adatai\" egyidejúleg nem jelölhető be"},
                     3},
                    {1, submitter.arg(QString(), representative),
                     {"cgt:BenyújtóFélAdatai|1|3|A jogi képviselő 'E-mail' adata nincs megadva"}, 3},
                    {1, submitter.arg(QString(), other.arg(QString())),
                     {"cgt:BenyújtóFélAdatai|1|3|Az 'Elektronikus kézbesítési cím' nincs megadva"}, 3},
                    {1, submitter.arg(QString(), other.arg("a+b@hitelezo.hu")),
                     {"cgt:BenyújtóFélAdatai|1|2|Az 'Elektronikus kézbesítési cím' hibásan van megadva"}, 2},
                    {1, submitter.arg(QString(), other.arg("jog@hitelezo.hungary")),
                     {"cgt:BenyújtóFélAdatai|1|2|Az 'Elektronikus kézbesítési cím' hibásan van megadva"}, 2},
                    {2, {}, {"cgt:Nyilatkozat||3|A Nyilatkozat nincs kitöltve"}, 3},
                    {2, "<cgt:Nyilatkozat rovat=\"2\"/>", {"cgt:Nyilatkozat|2|3|A Nyilatkozat nincs kitöltve"}, 3},
                    {2, "<cgt:Nyilatkozat rovat=\"2\">A cég \u2019neve\u2019 hibás.</cgt:Nyilatkozat>",
                     {"cgt:Nyilatkozat|2|2|A 'Nyilatkozat' hibásan van megadva"}, 2},
                    {2, "<cgt:Nyilatkozat rovat=\"2\">\u201EIdézet\u201D \u2013 ÁÉÍÓÖŐÚÜŰ äÄß [1] {2} §3 ~^|</cgt:Nyilatkozat>", {}, 1},
                    {3, {}, {"||3|Ismeretlen rovat"}, 3},
                });
}

TEST_F(OtherRequests, CompanyLegalityRequestWalkAndIsoReport)
{
    validationtest::CStubDocument doc(7);
    const QString xml = OtherFixture(QStringLiteral("torvenyessegi.xml"));
    QStringList rows;
    EXPECT_EQ(Content(doc, xml, true, false, &rows), 1);
    EXPECT_EQ(rows, QStringList());
    // The quick mode has to agree with the listed check on the same document.
    EXPECT_EQ(Content(doc, xml, false, false), 1);
    // No "cgt:Kérelem": an error without a row.
    EXPECT_EQ(Content(doc, "<urlap/>", true, false, &rows), 3);
    EXPECT_EQ(rows, QStringList());
    // Report mode: the absent sections are listed; a document walk reports nothing for them.
    EXPECT_EQ(Content(doc, "<urlap><cgt:Kérelem/></urlap>", true, false, &rows), 3);
    // The case data section is absent too but has no row here, which fits the 0 that the section
    // check gives for it. The submitter accounts for four rows and the statement for one.
    EXPECT_EQ(rows, (QStringList{"cgt:BenyújtóFélAdatai||3|A benyújtó fél eljárásbeli szerepe nincs kiválasztva",
                                 "cgt:BenyújtóFélAdatai||3|A cég neve nincs megadva",
                                 "cgt:BenyújtóFélAdatai||3|A cég címe nincs megadva",
                                 "cgt:BenyújtóFélAdatai||3|A benyujtó fél egyéb adatai vagy a jogi képviselő adatai nincsenek kitöltve",
                                 "cgt:Nyilatkozat||3|A Nyilatkozat nincs kitöltve"}));
    // The same document as above: a walk visits the elements that are present, and an empty
    // request has none, so the result stays 1.
    EXPECT_EQ(Content(doc, "<urlap><cgt:Kérelem/></urlap>", true, true, &rows), 1);
    EXPECT_EQ(rows, QStringList());
    // A foreign element ends a document walk: the broken statement after it is not reached.
    const QString foreign = QString(xml)
                                .replace("<cgt:Nyilatkozat rovat=\"2\">", "<idegen/><cgt:Nyilatkozat rovat=\"2\">\u2019")
                                .replace("<cg:Név>Minta Kft.</cg:Név>", "");
    // The text lacks the company name, has a foreign element before the statement and a refused
    // U+2019 inside it. The name is checked before the walk stops, so its row and the 3 are kept,
    // while the statement adds nothing.
    EXPECT_EQ(Content(doc, foreign, true, true, &rows), 3);
    EXPECT_EQ(rows, QStringList{"cgt:CgtÜgyAdatai|0|3|A cég neve nincs megadva"});
    EXPECT_EQ(Content(doc, QString(foreign).replace("<cg:Név>Hitelező", "<cg:Név>Hitelező"), false, false), 3);
    // Now the name is in place and the statement is the one broken part. It lies behind the
    // foreign element, so the result is 1 and not 2.
    EXPECT_EQ(Content(doc, QString(xml).replace("<cgt:Nyilatkozat rovat=\"2\">", "<idegen/><cgt:Nyilatkozat rovat=\"2\">\u2019"),
                      true, true, &rows),
              1)
        << "the walk ends with 0 at the foreign element";

    // The report check writes the statement's quotes and dash, which ISO-8859-2 lacks, as
    // character references; the content rules see the characters themselves.
    ASSERT_TRUE(m_checker.Init());
    validationtest::CStubReport report;
    // The header names the encoding in which the checker has to write the text that the next
    // checks read from m_strLastXml.
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<!-- Quillon teszt -->\r\n");
    m_checker.CheckWithReport(doc.Load(xml), &doc, &report, &header);
    EXPECT_EQ(FullRows(report.list), QStringList());
    // These are bytes, not characters: in ISO-8859-2 é is E9 and ö is F6. The references are
    // decimal, so U+201E appears as 8222 and U+201D as 8221. A hex escape takes in every hex digit
    // after it, so a letter from a to f directly behind one would need a split literal.
    EXPECT_TRUE(m_checker.m_strLastXml.contains("K\xE9rem a &#8222;Minta Kft.&#8221; t\xF6rv\xE9nyess\xE9gi"))
        << m_checker.m_strLastXml.toStdString();
    EXPECT_TRUE(m_checker.m_strLastXml.contains(" &#8211; a 2024."));
    // Pairs with the Init above and comes after the last look at m_strLastXml.
    m_checker.Terminate();
}

TEST_F(OtherRequests, NameReservationSectionsAndReservations)
{
    // Sections 0, 1 and 3 may be absent, 2 and 4 may not. An empty name element is an error though
    // an absent one is not, while an empty fee element is accepted. Section 5 gives 0 with no row,
    // because the reserved names are checked as a group by CheckNkReservations below.
    RunSections([this](int n, XMLNode* s, ICheckListControl* l, const SectionCase&) {
        return m_checker.CheckNkSection(n, m_doc.m_tree, s, l);
    },
                {
                    {0, {}, {}, 1},
                    {0, "<cgjsz:Cégjegyzékszám rovat=\"0\">0109123456</cgjsz:Cégjegyzékszám>", {}, 1},
                    {0, "<cgjsz:Cégjegyzékszám rovat=\"0\">01-09-123456</cgjsz:Cégjegyzékszám>",
                     {"cgjsz:Cégjegyzékszám|0|2|A megadott cégjegyzékszám hibás"}, 2},
                    {1, {}, {}, 1},
                    {1, "<nk:Elnevezése rovat=\"1\"/>", {"nk:Elnevezése|1|3|Az elnevezés hibás vagy hiányzik"}, 3},
                    {2, {}, {"tc:TagoltCím||3|Hiányzó cím"}, 3},
                    {2, "<tc:TagoltCím rovat=\"2\"><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                        "<tc:Jelleg>utca</tc:Jelleg></tc:TagoltCím>",
                     {"tc:TagoltCím|2|3|A házszám nincs megadva!"}, 3},
                    {3, "<io:IlletékÖsszeg rovat=\"3\">ötezer</io:IlletékÖsszeg>",
                     {"io:IlletékÖsszeg|3|2|Hiányzó vagy hibás illetékösszeg"}, 2},
                    {3, "<io:IlletékÖsszeg rovat=\"3\"/>", {}, 1},
                    {4, {}, {"jka:JogiKépviselőAdatai||3|Hiányzó rovat!"}, 3},
                    {5, "<nk:Névfoglalás rovat=\"5\"/>", {}, 0},
                    {-1, {}, {}, 0},
                });

    // The reserved names.
    auto reservations = [this](const QString& inside, bool withList, QStringList& rows) {
        XMLNode* group = m_doc.Load("<nk:Névfoglalások>" + inside + "</nk:Névfoglalások>");
        validationtest::CStubList list;
        // The group is checked on its own, without the request around it, so the results below
        // come from the entries alone.
        const int result = m_checker.CheckNkReservations(m_doc.m_tree, group, withList ? &list : nullptr);
        // Assigned in quick mode as well, where it becomes empty, so rows of an earlier call do
        // not survive.
        rows = FullRows(list);
        return result;
    };
    const QString named = QStringLiteral("<nk:Névfoglalás rovat=\"5\"><nev:Név>Minta Kft.</nev:Név></nk:Névfoglalás>");
    const QString unnamed = QStringLiteral("<nk:Névfoglalás rovat=\"5\"><nev:Név/></nk:Névfoglalás>");
    QStringList rows;
    // An empty group is an error of 3, but the row that explains it carries level 0. The result
    // therefore cannot be worked out from the rows.
    EXPECT_EQ(reservations({}, true, rows), 3);
    EXPECT_EQ(rows, QStringList{"nk:Névfoglalások||0|Nincs megadva névfoglalás"});
    EXPECT_EQ(reservations({}, false, rows), 3);
    // A correct entry after a faulty one does not lower the result, and both are visited.
    EXPECT_EQ(reservations(unnamed + named, true, rows), 3);
    EXPECT_EQ(rows, QStringList{"nk:Névfoglalás|5|3|A név hibás vagy hiányzik"});
    // An unknown entry ends the list, but the error listed before it is not lost.
    EXPECT_EQ(reservations(unnamed + "<nk:Más/>" + unnamed, true, rows), 3);
    EXPECT_EQ(rows, QStringList{"nk:Névfoglalás|5|3|A név hibás vagy hiányzik"});
    // With the unknown entry in front the list ends before the faulty name is reached. The result
    // is 1 and not the 3 of an empty group, since the group does have a child.
    EXPECT_EQ(reservations("<nk:Más/>" + unnamed, true, rows), 1);
    EXPECT_EQ(rows, QStringList());
    EXPECT_EQ(reservations(unnamed + unnamed, false, rows), 3);

    // The whole request, with and without the request element's prefix.
    validationtest::CStubDocument doc(2);
    const QString xml = OtherFixture(QStringLiteral("nevfoglalas.xml"));
    // replace() changes each occurrence, so the start tag and the end tag lose the prefix together
    // and the XML stays well formed.
    const QString bare = QString(xml).replace(QStringLiteral("nk:NévfoglalásiKérelem"), QStringLiteral("NévfoglalásiKérelem"));
    for (const QString& request : {xml, bare}) {
        EXPECT_EQ(Content(doc, request, true, false, &rows), 1);
        EXPECT_EQ(rows, QStringList());
        EXPECT_EQ(Content(doc, request, false, false), 1);
    }
    // Called directly, the request check gives 0 when the request element is not there, which
    // differs from the 1 of a request without findings.
    EXPECT_EQ(m_checker.CheckNkRequest(doc.m_tree, doc.Load("<urlap/>"), nullptr), 0);
    // Report mode lists the absent address; a document walk does not.
    QString broken = bare;
    // The pattern stops at the first end tag because of the lazy ".*?". A dot does not match a
    // line break by default, so the address in the fixture has to stay on one line; otherwise
    // nothing is removed and the expected row for the address does not appear.
    broken.remove(QRegularExpression(QStringLiteral("<tc:TagoltCím rovat=\"2\">.*?</tc:TagoltCím>")));
    broken.replace(QStringLiteral("<nev:Név>Minta Korlátolt Felelősségű Társaság</nev:Név>"), QStringLiteral("<nev:Név/>"));
    EXPECT_EQ(Content(doc, broken, true, false, &rows), 3);
    EXPECT_EQ(rows, (QStringList{"tc:TagoltCím||3|Hiányzó cím", "nk:Névfoglalás|5|3|A név hibás vagy hiányzik"}));
    // The absent address no longer counts, but the result is still 3, now from the empty name
    // alone.
    EXPECT_EQ(Content(doc, broken, true, true, &rows), 3);
    EXPECT_EQ(rows, QStringList{"nk:Névfoglalás|5|3|A név hibás vagy hiányzik"});
}

TEST_F(OtherRequests, ChangeRegistrationSheetByVersion)
{
    validationtest::CStubDocument doc(1);
    RunSections([this, &doc](int n, XMLNode* s, ICheckListControl* l, const SectionCase& c) {
        // One document serves all cases, so its version is written before each call; otherwise a
        // case would run with the version of the one before it.
        doc.m_version = c.version;
        // The version moves the required sections. Without section 0 the result is 3 at 3.16.0 and
        // 1 at 3.15.9; for section 2 it is the reverse. Without a document section 4 is not
        // required. The registry number is tested by content here: "0199123456" has ten digits and
        // still gives 3. A fee must be plain digits, so "1500.5" and "15 000" are refused, while
        // an empty fee element passes.
        return m_checker.CheckVkSheetSection(n, m_doc.m_tree, s, c.version == "-" ? nullptr : &doc, l);
    },
                {
                    {0, {}, {"cgjsz:Cégjegyzékszám||3|Hiányzó cégjegyzékszám"}, 3},
                    {0, {}, {}, 1, "3.15.9"},
                    {0, "<cgjsz:Cégjegyzékszám rovat=\"0\">0109123456</cgjsz:Cégjegyzékszám>", {}, 1},
                    {0, "<cgjsz:Cégjegyzékszám rovat=\"0\">0199123456</cgjsz:Cégjegyzékszám>",
                     {"cgjsz:Cégjegyzékszám|0|3|A cégjegyzékszám hibás"}, 3},
                    {2, {}, {}, 1},
                    {2, {}, {"ca:CégAzonosító||3|Hiányzó rovat!"}, 3, "3.15.9"},
                    {2, CompanyId(), {}, 1, "3.15.9"},
                    {2, CompanyId({}, "12"), {"ca:CégAzonosító||2|A cég cégjegyzékszáma hibás"}, 2, "3.15.9"},
                    {3, {}, {"nev:Név||3|Hiányzó rovat!"}, 3},
                    {3, "<nev:Név rovat=\"3\"/>", {"nev:Név|3|3|A cég neve nincs megadva"}, 3},
                    {3, {}, {}, 1, "3.15.9"},
                    {4, {}, {"tc:TagoltCím||3|Hiányzó rovat!"}, 3, "3.16.1"},
                    {4, {}, {}, 1, "-"},
                    {4, GoodAddress(), {}, 1},
                    {5, {}, {}, 1},
                    {5, "<io:IlletékÖsszeg rovat=\"5\">1500</io:IlletékÖsszeg>", {}, 1},
                    {5, "<io:IlletékÖsszeg rovat=\"5\"/>", {}, 1},
                    {5, "<io:IlletékÖsszeg rovat=\"5\">1500.5</io:IlletékÖsszeg>", {"io:IlletékÖsszeg|5|3|Hiányzó vagy hibás illetékösszeg"}, 3},
                    {5, "<io:IlletékÖsszeg rovat=\"5\">15 000</io:IlletékÖsszeg>", {"io:IlletékÖsszeg|5|3|Hiányzó vagy hibás illetékösszeg"}, 3},
                    {6, "<ko:KöltségtérítésÖsszeg rovat=\"6\">x</ko:KöltségtérítésÖsszeg>",
                     {"ko:KöltségtérítésÖsszeg|6|3|Hiányzó vagy hibás Költségtérítési összeg"}, 3},
                    {7, {}, {}, 1},
                    {9, {}, {}, 1},
                    {10, {}, {"jka:JogiKépviselőAdatai||3|Hiányzó rovat!"}, 3},
                    {11, {}, {}, 0},
                    {-1, {}, {}, 0},
                });

    // The name-reservation identifier: the unprefixed names first, then the filing's prefixed ones.
    const QString procedure = QStringLiteral("<vk:EljárásAdatai rovat=\"1\">%1</vk:EljárásAdatai>");
    const QString bad = QStringLiteral("vk:EljárásAdatai|1|3|Hibás névfoglalási azonosító");
    // The same message as above at level 2. It is expected when the unprefixed identifier has the
    // wrong length but a decision element stands beside it.
    const QString badLength = QStringLiteral("vk:EljárásAdatai|1|2|Hibás névfoglalási azonosító");
    // This dispatcher does not set the version, so the document keeps 3.16.0 from the last case of
    // the table above. Without a decision "010012345678" gives 3 for its 12 digits, and
    // "0109123456" gives 3 in spite of its ten. The prefixed names follow a milder rule: the nine
    // digits of "010012345" are an error alone but pass once the prefixed decision is present.
    RunSections([this, &doc](int n, XMLNode* s, ICheckListControl* l, const SectionCase&) {
        return m_checker.CheckVkSheetSection(n, m_doc.m_tree, s, &doc, l);
    },
                {
                    {1, {}, {}, 1},
                    {1, procedure.arg("<Névfoglalás>0100123456</Névfoglalás>"), {}, 1},
                    {1, procedure.arg("<Névfoglalás>010012345678</Névfoglalás>"), {bad}, 3},
                    {1, procedure.arg("<Névfoglalás>010012345678</Névfoglalás><NévfoglalásiHatározat>1</NévfoglalásiHatározat>"),
                     {badLength}, 2},
                    {1, procedure.arg("<NévfoglalásiHatározat>1</NévfoglalásiHatározat>"), {}, 1},
                    {1, procedure.arg("<Névfoglalás>0109123456</Névfoglalás>"), {bad}, 3},
                    {1, procedure.arg("<nk:Névfoglalás>010012345</nk:Névfoglalás>"), {bad}, 3},
                    {1, procedure.arg("<nk:Névfoglalás>010012345</nk:Névfoglalás><nfh:NévfoglalásiHatározat>2000123456"
                                      "</nfh:NévfoglalásiHatározat>"),
                     {}, 1},
                    {1, procedure.arg("<nk:Névfoglalás>0100123456</nk:Névfoglalás>"), {}, 1},
                });
}

TEST_F(OtherRequests, ChangeRegistrationRequestAndTheCompanyIdentifierCheck)
{
    // A document with heads is needed here, because the later part of the test looks for the head
    // of the company identifier. Its constructor passes 0 to the base, so the kind is set
    // separately.
    validationtest::CHeadDocument doc(m_checker);
    doc.m_kind = 1;
    const QString xml = OtherFixture(QStringLiteral("valtozasbejegyzes.xml"));
    QStringList rows;
    // The two versions lie on either side of the change of required sections, and the fixture
    // fills enough sections to satisfy both.
    for (const char* version : {"3.15.9", "3.16.0"}) {
        SCOPED_TRACE(version);
        doc.m_version = QString::fromLatin1(version);
        EXPECT_EQ(Content(doc, xml, true, false, &rows), 1);
        EXPECT_EQ(rows, QStringList());
        EXPECT_EQ(Content(doc, xml, false, false), 1);
    }
    // Without the company identifier: missing only before 3.16.0.
    QString noId = xml;
    // As with the address in the name-reservation test, the element has to stand on one line of
    // the fixture for the pattern to match it.
    noId.remove(QRegularExpression(QStringLiteral("<ca:CégAzonosító rovat=\"2\">.*?</ca:CégAzonosító>")));
    doc.m_version = QStringLiteral("3.15.9");
    EXPECT_EQ(Content(doc, noId, true, false, &rows), 3);
    EXPECT_EQ(rows, QStringList{"ca:CégAzonosító||3|Hiányzó rovat!"});
    doc.m_version = QStringLiteral("3.16.0");
    EXPECT_EQ(Content(doc, noId, true, false, &rows), 1);

    // Every group is walked whatever the walk flag; quick mode stops after the first group at 3.
    QString broken = xml;
    // The angle brackets limit the change to an element whose whole content is 15000. The space
    // makes the fee invalid, as in the section table above.
    broken.replace(QStringLiteral(">15000<"), QStringLiteral(">15 000<"));
    broken.replace(QStringLiteral("<nev:Név>Minta Korlátolt Felelősségű Társaság</nev:Név>"), QStringLiteral("<nev:Név/><x/>"));
    EXPECT_EQ(Content(doc, broken, true, true, &rows), 3);
    // One finding comes from the sheet and one from the general part, so the error in the first
    // group did not keep the second from being checked.
    EXPECT_EQ(rows, (QStringList{"io:IlletékÖsszeg|5|3|Hiányzó vagy hibás illetékösszeg",
                                 "r2:Cégnév|11/1|3|A cég neve nincs megadva"}));
    EXPECT_EQ(m_checker.CheckVkRequest(doc.m_tree, doc.Load(broken), nullptr, &doc), 3);
    EXPECT_EQ(m_checker.CheckVkRequest(doc.m_tree, doc.Load("<urlap/>"), nullptr, &doc), 0);

    // Code 14 runs the company identifier's control check first ("CégAzonosító" before
    // "ca:CégAzonosító"); the flags of the outer check are the same after it.
    validationtest::CStubHead& prefixed = doc.AddHead(QStringLiteral("ca:CégAzonosító"), {});
    // The stub parses this text as a document of its own and sends its root through the checker
    // again, which is why the identifier is wrapped in a whole request.
    prefixed.fragment = QStringLiteral("<urlap><vk:VáltozásbejegyzésiKérelem><vk:Adatlap>") + CompanyId()
        + QStringLiteral("<r5:CégSzékhelye/></vk:Adatlap></vk:VáltozásbejegyzésiKérelem></urlap>");
    XMLNode* section = m_doc.Load("<r5:CégSzékhelye rovat=\"14\"><r5:Alrovat sorszám=\"1\"/></r5:CégSzékhelye>");
    validationtest::CStubList list;
    // The three fields are given values that a nested check would disturb: the stub's inner
    // content check runs with the walk on, against the false set here. Without saving and
    // restoring them, the outer check would go on with the inner settings.
    m_checker.m_bWalk = false;
    m_checker.m_bSkippedDeleted = true;
    m_checker.m_pDoc = &doc;
    // The section is null and the result is 1, yet the control check has run once: it does not
    // depend on the section being there.
    EXPECT_EQ(m_checker.CheckVkGeneralSection(14, m_doc.m_tree, nullptr, nullptr, &doc, &list), 1);
    EXPECT_EQ(prefixed.checks, 1);
    // The stub records this flag just when it is called without a list. True therefore shows two
    // things: the inner check ran with the walk on, and the outer list was not handed to the
    // control.
    EXPECT_TRUE(prefixed.walkSeen);
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_TRUE(m_checker.m_bSkippedDeleted);
    EXPECT_EQ(m_checker.m_pDoc, &doc);
    EXPECT_EQ(m_checker.CheckVkGeneralSection(14, m_doc.m_tree, nullptr, section, &doc, &list), 3);
    // The list was also passed to the call before, so this single row shows that neither control
    // check added findings to it.
    EXPECT_EQ(FullRows(list), QStringList{"r5:CégSzékhelye|14/1|3|A cég székhelye nincs megadva"});
    EXPECT_EQ(prefixed.checks, 2);
    // The heads are held by unique_ptr, so the reference to the first one stays valid even if the
    // vector grows here.
    validationtest::CStubHead& bare = doc.AddHead(QStringLiteral("CégAzonosító"), {});
    // The new head was added second but is used first, since the order of the names searched
    // decides and not the order of the heads. The prefixed one stays at 2 calls. The list is null,
    // so the control check belongs to the quick mode as well.
    EXPECT_EQ(m_checker.CheckVkGeneralSection(14, m_doc.m_tree, nullptr, section, &doc, nullptr), 3);
    EXPECT_EQ(bare.checks, 1);
    EXPECT_EQ(prefixed.checks, 2);
    // Without a document no control check.
    EXPECT_EQ(m_checker.CheckVkGeneralSection(14, m_doc.m_tree, nullptr, section, nullptr, nullptr), 3);
    EXPECT_EQ(bare.checks, 1);

    // The change codes reach the company request's rules with their labels and company form.
    const QString both = QStringLiteral("<r0312:KülföldiVállalkozásKépviselője rovat=\"64\"><x sorszám=\"1\">%1%2</x>"
                                        "</r0312:KülföldiVállalkozásKépviselője>")
                             .arg(NaturalPerson(), CompanyReference());
    RunSections([this](int n, XMLNode* s, ICheckListControl* l, const SectionCase& c) {
        // Codes up to 40 go to the general check and higher ones to the form-dependent check,
        // which gets the version field as its last argument. Section 64 with a person and a
        // company together passes with "12" and gives 3 with "13". Codes 10 and 84 give 0 without
        // a row, whereas the absent section 11 gives 1.
        return n <= 40 ? m_checker.CheckVkGeneralSection(n, m_doc.m_tree, nullptr, s, nullptr, l)
                       : m_checker.CheckVkFormDependentSection(n, m_doc.m_tree, s, l, c.version);
    },
                {
                    {18, "<r10:MűködésBefejezése rovat=\"18\"><x sorszám=\"1\"/></r10:MűködésBefejezése>",
                     {"r10:MűködésBefejezése|18/1|3|A megsz\u00FBnés dátuma nincs megadva vagy hibás"}, 3},
                    {11, {}, {}, 1},
                    {64, both, {}, 1, "12"},
                    {64, both, {"r0312:KülföldiVállalkozásKépviselője|64/1|3|Tagként nem adható meg egyidejüleg személy és cég"}, 3, "13"},
                    {10, {}, {}, 0},
                    {84, {}, {}, 0},
                });
}
