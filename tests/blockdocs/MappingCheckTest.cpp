// A complete company-registration request imported into a blank contract template and its
// standard sections (or a company form's own sections) exported back in place of the request's
// own: the content rules find only what no contract template holds.

#include "MappingTestSupport.h"

#include "blockdocs/SzerzodesmintaCommonXml.h"
#include "tests/validation/RulesTestSupport.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using mappingtest::CMappingDoc;
using mappingtest::CTestMapper;

namespace {

// Brings the content rules into the mapping tests. m_checker and m_config come from the rules
// fixture, so a test here can import a request, export it again and run the checker over the
// result within one body.
class MappingCheck : public rulestest::RulesFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp has to be called by hand, because this override replaces it for the
        // framework. LoadLists follows it, so the lists are in place before a test body starts.
        RulesFixture::SetUp();
        LoadLists();
    }
};

} // namespace

TEST_F(MappingCheck, StandardSectionsOfTheTemplatePassTheContentRules)
{
    // The request is cut to start at its urlap element, which drops whatever precedes the root in
    // the fixture. If the element were not found, indexOf would give -1 and mid would return the
    // text uncut.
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
    // request and sourceActivities below are raw pointers to nodes loaded through this object, so
    // it has to live until the last comparison with them.
    validationtest::CStubDocument source(0);
    XMLNode* urlap = source.Load(xml);
    // ASSERT rather than EXPECT, because the next line would dereference a null root.
    ASSERT_TRUE(urlap);
    const XMLNode* request = urlap->GetChild(0);

    // The mapper keeps working on doc->doc through the pointer it is given, so doc is declared
    // first and outlives it. Mode 0 is the one in which exports carry no change dates, as the
    // ChangeDates test in MappingTest.cpp shows.
    auto doc = CMappingDoc::FromFixture("template_copies.xml");
    CTestMapper mapper(&doc->doc, 0);
    mapper.ImportFromXml(request);
    EXPECT_EQ(doc->Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Minta Korlátolt Felelősségű Társaság"_s);
    EXPECT_EQ(doc->Text(u"Cégazonosítók/Székhely"_s, u"CégSzékhelye"_s), u"1011 Budapest Fő utca 1."_s);
    // The deed date appears in the request's own form, 2024-03-01. Dates that pass through
    // SetDateControl are shown differently, for example as "2024. március 5.".
    EXPECT_EQ(doc->Text(u"EgyébRendelkezések/TörvényiUtalás"_s, u"OkiratDátuma"_s), u"2024-03-01"_s);
    // One field holds both parts of an activity: the code 6201 from its own element, the suffix
    // '25, a blank, then the name.
    EXPECT_EQ(doc->Text(u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s), u"6201'25 Számítógépes programozás"_s);
    EXPECT_EQ(doc->Text(u"Törzstőke/TörzstőkeAdatok"_s, u"Szövegesen"_s), u"Hárommillió"_s);
    EXPECT_EQ(doc->ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s}));
    // The manager is an independent representative as well.
    EXPECT_EQ(doc->ChildTexts(u"Cégjegyzés/ÖnállóCégjegyzők"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s, u"Vezető Viktor"_s}));
    // Viktor's office in the inserted entry is cégvezető, which puts him into this list as well as
    // among the independent signatories. Kiss Anna is missing here, so the office decides and not
    // the way of representation.
    EXPECT_EQ(doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"Név"_s), (QStringList{u"Vezető Viktor"_s}));

    // The same request is passed again, now as the pattern of the export: its sections are written
    // anew from the template's fields.
    std::unique_ptr<XMLNode> exported = mapper.ExportToXml(request);
    ASSERT_TRUE(exported);
    // The activities come back as they were.
    XMLNode* general = nullptr;
    // FindNode returns 0 when the path was found and sets the node through its second argument.
    // The path starts below the node given, so the request element itself is not named in it.
    ASSERT_EQ(XMLTree::Shared().FindNode(exported.get(), general, u"ck:ÁltalánosAdatok/r9:CégTevékenységiKöre"), 0);
    XMLNode* sourceActivities = nullptr;
    ASSERT_EQ(XMLTree::Shared().FindNode(request, sourceActivities, u"ck:ÁltalánosAdatok/r9:CégTevékenységiKöre"), 0);
    // Both sides go through the same writer, so the comparison covers content and order and is not
    // disturbed by how the fixture was formatted.
    EXPECT_EQ(mappingtest::WriteRequest(general), mappingtest::WriteRequest(sourceActivities));

    // The checker gets a document of its own, with a fresh urlap root around the exported request.
    // Nothing of the source document is in it, so a finding can only concern what the export
    // wrote.
    validationtest::CStubDocument checked(0);
    checked.root = checked.m_tree.CreateNode(u"urlap"_s);
    // release hands the node over to the new root. Keeping it in the unique_ptr as well would
    // delete it twice.
    checked.root->AppendChild(exported.release());
    validationtest::CStubList list;
    m_checker.SetConfig(m_config.get());
    m_checker.CheckContent(checked.root, &checked, &list, false);
    // What no contract template holds: the office of a mere signatory, a person's mother's name and
    // tax identifier (the manager first, whose office is written where the rules read it, then the
    // independent representative, then the member).
    const QString person = u"Képviseletre jogosult: "_s;
    // The lists are compared whole and in order, so an additional, missing or moved finding fails
    // the test. In "21/2" the first number is the section's rovat and the second the entry. The
    // outer parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rulestest::FullRows(list),
              (QStringList{u"r13:KépviseletreJogosultak|21/1|3|"_s + person + u"A személy anyja neve nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/1|3|"_s + person +
                               u"Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|A tisztség nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|"_s + person + u"A személy anyja neve nincs megadva"_s,
                           u"r13:KépviseletreJogosultak|21/2|3|"_s + person +
                               u"Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s,
                           u"r0109:KftTagokAdatai|45/1|3|A személy anyja neve nincs megadva"_s,
                           u"r0109:KftTagokAdatai|45/1|3|Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s}));
}

// ---- The company forms' own mappers: their officer, member and share sections exported in place
// of an authored request's and checked by the same content rules.

namespace {

// A form mapper whose request operations run the form's own section handlers; the other
// sections are copied.
template <typename Base>
class CFormCheckMapper : public Base
{
public:
    using Import = std::function<void(const XMLNode*)>;
    using Export = std::function<void(XMLNode*, const XMLNode*)>;

    CFormCheckMapper(CSzerzodesmintaDoc* doc, int mode) : Base(doc, mode) {}

    // Goes two levels down, through the request's groups to their sections, and looks up each
    // section by its full name with prefix. The import half of the pair found is run on the source
    // section.
    void ImportFromXml(const XMLNode* request) override
    {
        for (int i = 0; i < request->GetChildCount(); ++i)
            for (int k = 0; k < request->GetChild(i)->GetChildCount(); ++k) {
                const XMLNode* section = request->GetChild(i)->GetChild(k);
                auto it = sections.find(section->GetName());
                // A section without handlers is passed over here without notice. ExportToXml
                // copies the same section, so nothing of it is lost from the result.
                if (it != sections.end())
                    it->second.first(section);
            }
    }
    // Builds a new request of the same shape: heads of the request and its groups are copied, then
    // each section is either cloned or written by its handler. Sections keep their order, because
    // they are appended in the order of the source.
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override
    {
        // Only the head is needed, since the children are appended in the loops below. Copying
        // them here too would leave the old sections beside the new ones.
        std::unique_ptr<XMLNode> out = Base::CopyElementHead(request);
        for (int i = 0; i < request->GetChildCount(); ++i) {
            const XMLNode* group = request->GetChild(i);
            // AppendChild returns the node it was given, which is now owned by out. The raw
            // pointer is good for as long as out exists.
            XMLNode* copy = out->AppendChild(Base::CopyElementHead(group).release());
            for (int k = 0; k < group->GetChildCount(); ++k) {
                const XMLNode* section = group->GetChild(k);
                auto it = sections.find(section->GetName());
                if (it == sections.end()) {
                    // A clone, because the source section stays part of the request it came from
                    // and a node can have only one parent to delete it.
                    copy->AppendChild(section->Clone());
                    continue;
                }
                // The new section takes over the source's name and attributes, such as rovat="21",
                // which the rules' rows show. It is appended before its handler runs, so it
                // already stands in the right place when it is filled.
                XMLNode* written =
                    copy->AppendChild(mappingtest::RequestTree().CreateNode(section->GetName(), section->GetAttributes()));
                // The handler writes into the new element and is also given the source section,
                // for handlers that need to look at the original.
                it->second.second(written, section);
            }
        }
        return out;
    }

    // Section name to its import and export handlers, first and second of the pair. It is filled
    // after construction because the handlers capture the mapper by reference. For the same reason
    // a mapper with handlers must not be copied or moved.
    std::map<QString, std::pair<Import, Export>> sections;
};

// A natural person entry of a section (its own prefix), with the person's data complete.
QString FormPerson(const QString& prefix, const QString& name, const QString& inside = {})
{
    // The three-argument arg fills all places in one pass, so a "%" sequence in a name is not
    // expanded again. The address is joined on afterwards and the closing tag has its own arg.
    // Birth date, mother's name and tax identifier are all present, so a finding about them after
    // the export comes from the round trip.
    return u"<%1:Alrovat sorszám=\"1\">%3<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>%2</nev:Név>"
           u"<szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő><anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve>"
           u"<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel><szm:Lakóhely>"_s.arg(prefix, name, inside) +
           rulestest::GoodAddress() + u"</szm:Lakóhely></szm:Személymutató></tsz:TermészetesSzemély></%1:Alrovat>"_s.arg(prefix);
}

// An officer entry of the representatives' section.
QString FormOfficer(const QString& name, const QString& office)
{
    // Each arg applies to its own literal, so %1 is the name in the first and the office in the
    // last. Every officer gets sorszám 1, even when several are joined into one section. Unlike in
    // FormPerson, mother's name and tax identifier are absent from the start.
    return u"<r13:Alrovat sorszám=\"1\"><r13:KépviseletMódja>önálló</r13:KépviseletMódja><tsz:TermészetesSzemély>"
           u"<szm:Személymutató><nev:Név>%1</nev:Név><szm:Lakóhely>"_s.arg(name) +
           rulestest::GoodAddress() +
           u"</szm:Lakóhely></szm:Személymutató><tisztseg:Tisztség><tisztseg:VezetőTisztségviselő>%1</tisztseg:VezetőTisztségviselő>"
           u"</tisztseg:Tisztség></tsz:TermészetesSzemély><jv:Jogviszony><jv:Kezdete>2024-03-01</jv:Kezdete></jv:Jogviszony>"
           u"</r13:Alrovat>"_s.arg(office);
}

// Carries one company form through the whole path: Request builds the source in m_source, Doc
// opens an empty template, the form's mapper imports and exports, and Check runs the rules over
// the result.
class FormMappingCheck : public MappingCheck
{
protected:
    // What no contract template holds of an exported officer: the mother's name and the tax
    // identifier (the office is written in the entry, where the rules read it).
    static QStringList OfficerFindings(int count)
    {
        // Two rows per officer, mother's name before tax identifier, in the order in which the
        // checker reports them. A count of 2 gives 21/1, 21/1, 21/2, 21/2.
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << u"r13:KépviseletreJogosultak|21/%1|3|Képviseletre jogosult: A személy anyja neve nincs megadva"_s.arg(i)
                 << u"r13:KépviseletreJogosultak|21/%1|3|Képviseletre jogosult: Tartalmi hiba: A személy adóazonosító "
                    u"blokkja nincs kitöltve"_s.arg(i);
        return rows;
    }
    // Nor of an exported member.
    static QStringList MemberFindings(const QString& section)
    {
        // The argument already holds rovat and entry number, for example
        // "r0109:KftTagokAdatai|45/1". The mother's name has to stay first, because the Ec case
        // drops that row with mid(1).
        return {section + u"|3|A személy anyja neve nincs megadva"_s,
                section + u"|3|Tartalmi hiba: A személy adóazonosító blokkja nincs kitöltve"_s};
    }
    // The complete request with its form-dependent sections replaced, and its representatives when
    // given.
    XMLNode* Request(const QString& representatives, const QString& formSections)
    {
        QString xml = mappingtest::ReadFixture(u"validation/cegbejegyzes.xml"_s);
        xml = xml.mid(xml.indexOf(u"<urlap>"_s));
        // Null and empty differ here: a null text keeps the fixture's representatives, while an
        // empty one would empty the section. The pattern has no option for line breaks, so the
        // section must stand on one line in the fixture to be found.
        if (!representatives.isNull())
            xml.replace(QRegularExpression(u"<r13:KépviseletreJogosultak rovat=\"21\">.*</r13:KépviseletreJogosultak>"_s),
                        u"<r13:KépviseletreJogosultak rovat=\"21\">"_s + representatives + u"</r13:KépviseletreJogosultak>"_s);
        // This part of the fixture may span several lines, hence the option that lets the dot
        // match line breaks. Qt reads "\1" and the like in the replacement as back references, so
        // the section texts must not contain them.
        xml.replace(QRegularExpression(u"<ck:CégformátólFüggőAdatok>.*</ck:CégformátólFüggőAdatok>"_s,
                                       QRegularExpression::DotMatchesEverythingOption),
                    u"<ck:CégformátólFüggőAdatok>"_s + formSections + u"</ck:CégformátólFüggőAdatok>"_s);
        XMLNode* urlap = m_source.Load(xml);
        // EXPECT, because ASSERT needs a function returning void. The null result is passed on,
        // and the caller's ASSERT stops the test.
        EXPECT_TRUE(urlap);
        return urlap ? urlap->GetChild(0) : nullptr;
    }
    std::unique_ptr<mappingtest::CMappingDoc> Doc(const char* fixture)
    {
        // A new document on every call, so that a second import starts from an empty template and
        // cannot pass on values left by the first.
        return std::make_unique<mappingtest::CMappingDoc>(
            mappingtest::ReadFixture(u"blockdocs/forms/"_s + QString::fromUtf8(fixture)));
    }
    // The content rules' rows over the exported request.
    QStringList Check(std::unique_ptr<XMLNode> exported)
    {
        // Takes the exported request by value and puts it into the checked document. The caller's
        // pointer is empty afterwards, so anything else to be read from the export has to be read
        // before.
        validationtest::CStubDocument checked(0);
        checked.root = checked.m_tree.CreateNode(u"urlap"_s);
        checked.root->AppendChild(exported.release());
        validationtest::CStubList list;
        m_checker.SetConfig(m_config.get());
        m_checker.CheckContent(checked.root, &checked, &list, false);
        return rulestest::FullRows(list);
    }

    // A member and not a local of Request, because the node that Request returns belongs to what
    // was loaded here.
    validationtest::CStubDocument m_source{0};
};

} // namespace

// Each company form: its sections imported into its contract template and exported again; a
// second round gives the same request, and the content rules find only what no template keeps.
TEST_F(FormMappingCheck, FormsRoundTripAndCheck)
{
    // Used twice: as part of the Zrt request and as the expected text of the exported section. The
    // figures agree with each other: 10000 shares of 500 make the five million given in words.
    const QString shares = u"<r1010:RészvényekSzámaNévértéke rovat=\"54\"><r1010:Alrovat sorszám=\"1\"><reszveny:RészvényAdatok>"
                           u"<reszveny:Részvényfajta>Törzsrészvény</reszveny:Részvényfajta><db:Darab>10000</db:Darab>"
                           u"<nevertek:Névérték>500</nevertek:Névérték><pn:Pénznem>HUF</pn:Pénznem>"
                           u"<szovegesen:Szövegesen>Ötmillió</szovegesen:Szövegesen></reszveny:RészvényAdatok></r1010:Alrovat>"
                           u"</r1010:RészvényekSzámaNévértéke>"_s;
    using RoundTrip = std::function<std::unique_ptr<XMLNode>(mappingtest::CMappingDoc& doc, const XMLNode* from)>;
    // One company form. roundTrip runs twice, first on the authored request and then on its own
    // export, so the expectations inside it may name only data that survive the export.
    struct Case
    {
        const char* name;
        QString representatives; // null: as the complete request has them
        QString formSections;
        const char* fixture;
        // Imports the request into the template, checks what the import shows, exports it again.
        RoundTrip roundTrip;
        QStringList findings;
    };
    const Case cases[] = {
        {"Kft: officers and members",
         FormOfficer(u"Kiss Anna"_s, u"ügyvezető"_s) + FormOfficer(u"Nagy Béla"_s, u"ügyvezető"_s),
         u"<r0109:KftTagokAdatai rovat=\"45\">"_s + FormPerson(u"r0109"_s, u"Kiss Anna"_s) + u"</r0109:KftTagokAdatai>"_s,
         "kft_copies.xml",
         [](mappingtest::CMappingDoc& doc, const XMLNode* from) {
             // Local to the call, as are the handlers that refer to it. The exported tree is
             // returned by unique_ptr and outlives both the mapper and the document.
             CFormCheckMapper<CKftCommonXml> mapper(&doc.doc, 0);
             mapper.sections = {
                 {u"r13:KépviseletreJogosultak"_s,
                  {[&](const XMLNode* s) { mapper.ImportSignatories(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportKepviseletreJogosultak(o, s); }}},
                 {u"r0109:KftTagokAdatai"_s,
                  {[&](const XMLNode* s) { mapper.ImportTagok(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportTagok(o, s); }}},
             };
             mapper.ImportFromXml(from);
             // Kiss Anna is given as an officer and as a member, and shows up in both lists
             // independently.
             EXPECT_EQ(doc.ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s, u"Nagy Béla"_s}));
             EXPECT_EQ(doc.ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s}));
             return mapper.ExportToXml(from);
         },
         OfficerFindings(2) + MemberFindings(u"r0109:KftTagokAdatai|45/1"_s)},
        // The management type and the shares pass as they are.
        {"Zrt: board, management type and shares",
         FormOfficer(u"Elnök Elek"_s, u"igazgatósági tag"_s) + FormOfficer(u"Tag Antal"_s, u"igazgatósági tag"_s) +
             FormOfficer(u"Tag Béla"_s, u"igazgatósági tag"_s),
         u"<r0910:ÜgyvezetésTípusa rovat=\"53\"><r0910:Alrovat sorszám=\"1\"><Típus>igazgatóság"
         u"</Típus></r0910:Alrovat></r0910:ÜgyvezetésTípusa>"_s + shares,
         "zrt.xml",
         [](mappingtest::CMappingDoc& doc, const XMLNode* from) {
             CFormCheckMapper<CZrtCommonXml> mapper(&doc.doc, 0);
             mapper.sections = {
                 {u"r13:KépviseletreJogosultak"_s,
                  {[&](const XMLNode* s) { mapper.ImportSignatories(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportKepviseletreJogosultak(o, s); }}},
                 {u"r0910:ÜgyvezetésTípusa"_s,
                  {[&](const XMLNode* s) { mapper.ImportUgyvezetesTipusa(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportUgyvezetesTipusa(o, s); }}},
                 {u"r1010:RészvényekSzámaNévértéke"_s,
                  {[&](const XMLNode* s) { mapper.ImportReszvenyekSzama(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportReszvenyekSzama(o, s); }}},
             };
             mapper.ImportFromXml(from);
             // The three officers carry the same office, so it is their order that counts: the
             // first fills the chair's block and the other two the list of members.
             EXPECT_EQ(doc.Text(u"IgazgatóságVezérigazgató/IgazgatóságiElnökAdatai"_s, u"Név"_s), u"Elnök Elek"_s);
             EXPECT_EQ(doc.ChildTexts(u"IgazgatóságVezérigazgató/IgazgatóságiTagok"_s, u"Név"_s),
                       (QStringList{u"Tag Antal"_s, u"Tag Béla"_s}));
             // The management type arrives as the word "igazgatóság" and is kept as a chosen
             // option. Underline marks an option as chosen.
             EXPECT_TRUE(doc.Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Igazgatóság"_s)->Underline);
             EXPECT_EQ(doc.Text(u"Törzstőke/TörzsRészvények"_s, u"Darab"_s), u"10000"_s);
             EXPECT_EQ(doc.Text(u"Törzstőke/TörzsRészvények"_s, u"Névérték"_s), u"500"_s);
             return mapper.ExportToXml(from);
         },
         OfficerFindings(3)},
        // The partners' mother's name and tax identifier are not kept by the template.
        {"Bt: partners", QString(),
         u"<r0106:BetétiTársaságBeltagja rovat=\"41\">"_s + FormPerson(u"r0106"_s, u"Kiss Anna"_s) +
             u"</r0106:BetétiTársaságBeltagja><r0206:BetétiTársaságKültagja rovat=\"42\"><r0206:Alrovat sorszám=\"1\">"_s +
             rulestest::CompanyReference() + u"</r0206:Alrovat></r0206:BetétiTársaságKültagja>"_s,
         "bt.xml",
         [](mappingtest::CMappingDoc& doc, const XMLNode* from) {
             CFormCheckMapper<CBtCommonXml> mapper(&doc.doc, 0);
             // No handler is registered for the representatives, so that section is copied from
             // the fixture as it is. Its people are complete there, and the expected rows name the
             // partner alone.
             mapper.sections = {
                 {u"r0106:BetétiTársaságBeltagja"_s,
                  {[&](const XMLNode* s) { mapper.ImportBeltagok(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportBeltagok(o, s); }}},
                 {u"r0206:BetétiTársaságKültagja"_s,
                  {[&](const XMLNode* s) { mapper.ImportKultagok(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportKultagok(o, s); }}},
             };
             mapper.ImportFromXml(from);
             EXPECT_EQ(doc.ChildTexts(u"Beltagok"_s, u"Név"_s), (QStringList{u"Kiss Anna"_s}));
             // A partner that is a company fills "Cégnév" instead of "Név" and causes no finding.
             EXPECT_EQ(doc.ChildTexts(u"Kültagok"_s, u"Cégnév"_s), (QStringList{u"Minta Kft."_s}));
             return mapper.ExportToXml(from);
         },
         MemberFindings(u"r0106:BetétiTársaságBeltagja|41/1"_s)},
        // The owner keeps the mother's name; only the tax identifier is not kept.
        {"Ec: owner", QString(),
         u"<r0111:Cégtulajdonos rovat=\"55\"><r0111:Alrovat sorszám=\"1\"><szm:Személymutató><nev:Név>Egyéni Erika"
         u"</nev:Név><szm:SzületésiIdő>1966-12-11</szm:SzületésiIdő><anev:AnyjaNeve>Nagy Éva</anev:AnyjaNeve>"
         u"<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel><szm:Lakóhely>"_s +
             rulestest::GoodAddress() + u"</szm:Lakóhely></szm:Személymutató></r0111:Alrovat></r0111:Cégtulajdonos>"_s,
         "ec.xml",
         [](mappingtest::CMappingDoc& doc, const XMLNode* from) {
             CFormCheckMapper<CEcCommonXml> mapper(&doc.doc, 0);
             // The owner's entry holds szm:Személymutató directly, without the natural person
             // element that FormPerson puts around it. It still goes into the "Tagok" block,
             // through the handlers used for members.
             mapper.sections = {
                 {u"r0111:Cégtulajdonos"_s,
                  {[&](const XMLNode* s) { mapper.ImportTagok(s); },
                   [&](XMLNode* o, const XMLNode* s) { mapper.ExportTagok(o, s); }}},
             };
             mapper.ImportFromXml(from);
             EXPECT_EQ(doc.ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Egyéni Erika"_s}));
             return mapper.ExportToXml(from);
         },
         MemberFindings(u"r0111:Cégtulajdonos|55/1"_s).mid(1)},
    };
    for (const Case& c : cases) {
        // Names the form in failure messages, since the same lines run for each of them. A failed
        // ASSERT below ends the whole test, not just the current form.
        SCOPED_TRACE(c.name);
        const XMLNode* request = Request(c.representatives, c.formSections);
        ASSERT_TRUE(request);
        // The template document is a temporary and is gone at the end of this statement, so the
        // exported tree must not refer to anything in it.
        std::unique_ptr<XMLNode> exported = c.roundTrip(*Doc(c.fixture), request);
        ASSERT_TRUE(exported);
        // True for the Zrt case alone, the one whose sections include the shares.
        if (c.formSections.contains(u"r1010:"_s)) {
            // The share data come back as authored.
            XMLNode* written = nullptr;
            ASSERT_EQ(XMLTree::Shared().FindNode(exported.get(), written,
                                                 u"ck:CégformátólFüggőAdatok/r1010:RészvényekSzámaNévértéke"),
                      0);
            // written points into exported, so this comparison has to come before Check takes the
            // tree away.
            EXPECT_EQ(mappingtest::WriteRequest(written), mappingtest::WriteRequest(mappingtest::ParseRequest(shares).get()));
        }
        // Imported back, the same blocks.
        std::unique_ptr<XMLNode> again = c.roundTrip(*Doc(c.fixture), exported.get());
        // Compared with the first export and not with the request, because the first pass already
        // drops what the template has no field for. From then on nothing more may change.
        EXPECT_EQ(mappingtest::WriteRequest(again.get()), mappingtest::WriteRequest(exported.get()));
        // Stands last, as the move leaves exported empty.
        EXPECT_EQ(Check(std::move(exported)), c.findings);
    }
}
